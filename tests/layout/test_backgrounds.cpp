// Background pictures: placed, sized and repeated as the background properties say, painted on
// the screen canvas (pixels read back), fetched once per address through the document's picture
// service, and bounded when a tiny picture repeats over a long page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "screen_pixels.h"
#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_background.h"
#include "layout/element_paint.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using namespace qv::test;

namespace {

constexpr uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF;
// What the bitmap scene holds where nothing was painted.
constexpr uint32_t Empty = 0;

// A PNG of W x H: the left half red, the right half blue.
TBytes HalvesPng(int32_t W, int32_t H) {
  THtBitmapFMX B(W, H, false);
  B.FillRect(TRect(0, 0, W, H), Red);
  B.FillRect(TRect(W / 2, 0, W, H), Blue);
  rtl::TBytesStream S;
  B.Bitmap->SaveToStream(S, u".png");
  return S.Bytes();
}

std::string DataUrl(const TBytes& B) { return "data:image/png;base64," + rtl::UTF16ToUTF8(rtl::EncodeBase64(B)); }

std::string Page(const std::string& Css, const std::string& Body = "<div></div>") {
  return "<!doctype html><html><head><style>body{margin:0}" + Css + "</style></head><body>" + Body +
         "</body></html>";
}

// Paints Doc through the screen canvas on a bitmap of W x H.
std::unique_ptr<THtBitmapFMX> Render(THtDocument& Doc, int32_t W, int32_t H) {
  Doc.CalcSize(W, H);
  auto bmp = std::make_unique<THtBitmapFMX>(W, H, false);
    THtCanvasScene scene;
  scene.Init(TRect(0, 0, W, H), nullptr);
  scene.Bitmap = bmp.get();
  THtCanvasFMX c;
  c.BeginScene(scene);
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(W), float(H));
  PaintDocument(Doc, c, o);
  c.EndScene();
  return bmp;
}

std::string Hex32(uint32_t V) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", V);
  return b;
}

struct TProbe {
  int32_t X, Y;
  uint32_t Color;
};

struct TPlacementCase {
  const char* Css;  // for the div, whose background is the 10 x 10 picture at "@"
  std::vector<TProbe> Probes;
};

// Replaces every "@" in the CSS by url(Url).
std::string WithPicture(const std::string& Css, const std::string& Url) {
  std::string s;
  for (char c : Css) s += c == '@' ? "url(" + Url + ")" : std::string(1, c);
  return s;
}

TEST(Backgrounds, PicturesArePlacedSizedAndRepeated) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  const TPlacementCase Cases[] = {
      // Repeated both ways from the padding box's corner.
      {"background:@", {{2, 2, Red}, {7, 2, Blue}, {12, 42, Red}, {97, 47, Blue}}},
      {"background:@ no-repeat", {{2, 2, Red}, {7, 2, Blue}, {12, 2, Empty}, {2, 12, Empty}}},
      // Percentages place the picture inside the free space: 45 .. 55 across, 20 .. 30 down.
      {"background:@ no-repeat;background-position:50% 50%", {{47, 25, Red}, {52, 25, Blue}, {2, 2, Empty}, {47, 35, Empty}}},
      {"background:@ no-repeat right bottom", {{92, 45, Red}, {97, 45, Blue}, {87, 45, Empty}}},
      {"background:@ repeat-x", {{12, 2, Red}, {97, 2, Blue}, {2, 15, Empty}}},
      {"background:@ repeat-y", {{2, 42, Red}, {12, 2, Empty}}},
      {"background:@ no-repeat;background-size:20px 20px", {{8, 18, Red}, {12, 18, Blue}, {22, 8, Empty}}},
      // One length: the height keeps the picture's ratio.
      {"background:@ no-repeat;background-size:20px", {{8, 18, Red}, {12, 18, Blue}, {8, 22, Empty}}},
      // Scaled tiles repeat at their scaled size.
      {"background:@;background-size:20px 20px", {{8, 2, Red}, {12, 2, Blue}, {28, 22, Red}, {32, 2, Blue}}},
      {"background:@ no-repeat;background-size:cover", {{40, 2, Red}, {60, 2, Blue}, {60, 47, Blue}}},
      {"background:@ no-repeat;background-size:contain", {{20, 2, Red}, {30, 2, Blue}, {60, 2, Empty}}},
      {"background:@ no-repeat 10px 5px", {{12, 7, Red}, {17, 7, Blue}, {7, 7, Empty}, {12, 3, Empty}}},
      // A tiled picture moved by 3 px: the tile to its left shows from the box's edge.
      {"background:@ 3px 0", {{1, 1, Blue}, {4, 1, Red}, {9, 1, Blue}}},
      // The border takes no picture; the padding box starts inside it.
      {"background:@ no-repeat;border:5px solid #000", {{7, 7, Red}, {12, 7, Blue}, {2, 25, 0xFF000000}}},
      {"background:@ no-repeat;padding:10px;background-origin:content-box", {{12, 12, Red}, {5, 5, Empty}}},
      {"background:#00ff00 @ no-repeat", {{2, 2, Red}, {12, 2, 0xFF00FF00}}},
  };
  for (const TPlacementCase& c : Cases) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16(Page("div{width:100px;height:50px;" + WithPicture(c.Css, P) + "}")));
    auto bmp = Render(doc, 160, 100);
    for (const TProbe& p : c.Probes)
      EXPECT_EQ(Hex32(PixelAt(*bmp, p.X, p.Y)), Hex32(p.Color)) << c.Css << " at " << p.X << "," << p.Y;
  }
}

TEST(Backgrounds, AnInlineBoxTakesThePictureOnItsFirstLine) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("body{font-size:10px;line-height:20px}span{padding:0 20px;background:" +
                                  WithPicture("@", P) + " no-repeat}",
                                  "<p style=\"margin:0\">ab<span>cd</span></p>")));
  auto bmp = Render(doc, 100, 40);
  TElement* span = nullptr;
  for (TElement* e = doc.NextElement(); e; e = e->NextElement())
    if (e->FTag == u"span") span = e;
  ASSERT_TRUE(span);
  // The picture starts at the span's padding edge, after the text "ab", once.
  int32_t x = -1;
  for (int32_t i = 0; i < 100 && x < 0; ++i)
    if (PixelAt(*bmp, i, 10) == Red) x = i;
  ASSERT_GE(x, 5);
  EXPECT_EQ(Hex32(PixelAt(*bmp, x + 7, 10)), Hex32(Blue));
  EXPECT_EQ(Hex32(PixelAt(*bmp, x + 12, 10)), Hex32(Empty));
}

TEST(Backgrounds, AFixedPictureIsPlacedInTheView) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  for (bool fixed : {false, true}) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16(Page("div{margin:10px 0 0 10px;width:30px;height:20px;background:" +
                                    WithPicture("@", P) + " no-repeat 15px 15px" +
                                    (fixed ? " fixed" : "") + "}")));
    auto bmp = Render(doc, 60, 50);
    // Scrolling with the box, the picture's corner is at 25, 25 of the view; fixed, at 15, 15,
    // still clipped to the box.
    EXPECT_EQ(Hex32(PixelAt(*bmp, 27, 27)), Hex32(fixed ? Empty : Red)) << fixed;
    EXPECT_EQ(Hex32(PixelAt(*bmp, 17, 17)), Hex32(fixed ? Red : Empty)) << fixed;
  }
}

TEST(Backgrounds, TheBodysPictureCoversTheCanvas) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("body{background:" + WithPicture("@", P) + "}", "<p style=\"height:10px\"></p>")));
  auto bmp = Render(doc, 60, 40);
  // The whole canvas, beyond the body's own box.
  EXPECT_EQ(Hex32(PixelAt(*bmp, 2, 32)), Hex32(Red));
  EXPECT_EQ(Hex32(PixelAt(*bmp, 57, 37)), Hex32(Blue));
}

TEST(Backgrounds, EachAddressIsAskedOnceAndACacheResetIsSafe) {
  const TBytes Png = HalvesPng(10, 10);
  THtDocument doc;
  int asked = 0, missing = 0;
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    if (Url == u"pic.png") {
      ++asked;
      return Png;
    }
    ++missing;
    return TBytes();
  };
  doc.Parse(rtl::UTF8ToUTF16(Page(".a{width:20px;height:10px;background:url(pic.png)}"
                                  ".b{width:20px;height:10px;background:url(gone.png)}",
                                  "<div class=a></div><div class=a></div><div class=b></div>")));
  auto bmp = Render(doc, 40, 40);
  EXPECT_EQ(Hex32(PixelAt(*bmp, 2, 12)), Hex32(Red));
  Render(doc, 40, 40);
  EXPECT_EQ(asked, 1);
  // A missing picture is remembered as missing.
  EXPECT_EQ(missing, 1);
  // Emptying the cache drops the elements' pictures; the next paint asks again.
  doc.ResetImageCache();
  bmp = Render(doc, 40, 40);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Hex32(PixelAt(*bmp, 7, 2)), Hex32(Blue));
  // Another document keeps a cache of its own.
  THtDocument other;
  other.OnGetImage = doc.OnGetImage;
  other.Parse(rtl::UTF8ToUTF16(Page("div{width:20px;height:10px;background:url(pic.png)}")));
  Render(other, 40, 40);
  EXPECT_EQ(asked, 3);
}

TEST(Backgrounds, AddressesInALinkedSheetAreRelativeToIt) {
  char t[] = "/tmp/qv_backgrounds_XXXXXX";
  const std::string dir = mkdtemp(t);
  auto write = [&](const std::string& Rel, const TBytes& B) {
    String path = rtl::UTF8ToUTF16(dir + "/" + Rel);
    rtl::ForceDirectories(rtl::ExtractFileDir(path));
    rtl::WriteAllBytes(path, B);
  };
  auto text = [](const std::string& S) { return TBytes(S.begin(), S.end()); };
  write("img/p.png", HalvesPng(10, 10));
  write("css/site.css", text("div{width:20px;height:10px;background-image:url(../img/p.png)}"
                             "p{width:20px;height:10px;margin:0;background-image:url(img/p.png)}"));
  write("doc.html", text("<!doctype html><html><head><link rel=stylesheet href=\"css/site.css\">"
                         "<style>body{margin:0}span{display:block;width:20px;height:10px;"
                         "background:url(img/p.png)}</style></head><body><div></div><p></p><span></span></body></html>"));
  THtDocument doc;
  doc.LoadfromFile(rtl::UTF8ToUTF16(dir + "/doc.html"));
  auto bmp = Render(doc, 40, 40);
  // The sheet's "../img" is the document's "img"; its "img/p.png" would be css/img (none).
  EXPECT_EQ(Hex32(PixelAt(*bmp, 2, 2)), Hex32(Red));
  EXPECT_EQ(Hex32(PixelAt(*bmp, 2, 12)), Hex32(Empty));
  // The document's own sheet is relative to the document.
  EXPECT_EQ(Hex32(PixelAt(*bmp, 7, 22)), Hex32(Blue));
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Backgrounds, ImagesOffPaintsNoPicture) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  THtDocument doc;
  doc.ShowImages = false;
  doc.Parse(rtl::UTF8ToUTF16(Page("div{width:20px;height:10px;background:" + WithPicture("@", P) + "}")));
  auto bmp = Render(doc, 40, 40);
  EXPECT_EQ(Hex32(PixelAt(*bmp, 2, 2)), Hex32(Empty));
}

TEST(Backgrounds, ATinyPictureOverALongPageStaysBounded) {
  const std::string P = DataUrl(HalvesPng(1, 1));
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("div{width:800px;height:16384px;background:" + WithPicture("@", P) + "}")));
  doc.CalcSize(800, 600);
  // The tiling canvas draws tiles one by one: only those of the view, within its cap.
  RecLog().clear();
  {
    TRecCanvas C;
    C.BeginScene(RecScene(800, 600));
    TPaintOptions o;
    o.View = rtl::TRectF(0, 0, 800, 600);
    PaintDocument(doc, C, o);
  }
  size_t tiles = RecLines("DrawImage").size();
  RecLog().clear();
  EXPECT_GT(tiles, 0u);
  EXPECT_LE(int64_t(tiles), THtCanvas::MaxTilesPerCall);
  // The screen canvas fills the whole page with one pattern.
  THtDocument doc2;
  doc2.Parse(rtl::UTF8ToUTF16(Page("div{width:64px;height:16384px;background:" + WithPicture("@", P) + "}")));
  auto bmp = Render(doc2, 64, 16384);
  EXPECT_EQ(Hex32(PixelAt(*bmp, 63, 16383)), Hex32(Blue));
}

// Sizes and positions from a hostile page: nothing overflows (the sanitizers watch the
// conversions), a size of zero or below paints nothing, and the rest stays inside the box.
TEST(Backgrounds, HostileSizesAndPositionsStayInTheBox) {
  const std::string P = DataUrl(HalvesPng(10, 10));
  const char* Values[] = {
      "background-size:1e30px 1e30px", "background-size:-10px", "background-size:0 0",
      "background-size:100000000% 1px", "background-size:1px 1e30px", "background-position:-1e30px 1e30px",
      "background-position:1e30% -1e30%", "background-size:cover;background-position:1e30px 0",
      "background-size:contain;background-repeat:no-repeat;background-position:100% 100%",
  };
  for (const char* v : Values) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16(Page("div{margin:10px;width:30px;height:20px;background:" + WithPicture("@", P) + ";" +
                                    v + "}")));
    auto bmp = Render(doc, 60, 50);
    // Outside the box nothing was painted.
    for (const TProbe& p : {TProbe{5, 5, Empty}, TProbe{45, 35, Empty}, TProbe{5, 45, Empty}})
      EXPECT_EQ(Hex32(PixelAt(*bmp, p.X, p.Y)), Hex32(p.Color)) << v;
  }
  TElementBackground zero;
  zero.SizeWidth.SetPx(0.0f);
  EXPECT_FLOAT_EQ(BackgroundTileSize(zero, 10, 10, 100, 100).X, 0);
}

TEST(Backgrounds, TileSizeKeepsTheRatioForOneLength) {
  TElementBackground bg;
  bg.SizeWidth.SetPx(30.0f);
  rtl::TPointF s = BackgroundTileSize(bg, 10, 5, 100, 100);
  EXPECT_FLOAT_EQ(s.X, 30);
  EXPECT_FLOAT_EQ(s.Y, 15);
  TElementBackground cover;
  cover.Size = bsCover;
  s = BackgroundTileSize(cover, 10, 10, 100, 50);
  EXPECT_FLOAT_EQ(s.X, 100);
  EXPECT_FLOAT_EQ(s.Y, 100);
  TElementBackground contain;
  contain.Size = bsContain;
  s = BackgroundTileSize(contain, 10, 10, 100, 50);
  EXPECT_FLOAT_EQ(s.X, 50);
  EXPECT_FLOAT_EQ(s.Y, 50);
  TElementBackground none;
  s = BackgroundTileSize(none, 0, 10, 100, 50);
  EXPECT_FLOAT_EQ(s.X, 0);
}

}  // namespace
