// Text elements have no style object of their own: they read their parent's. The reference
// follows the parent through parsing, moves and freeing, text stays an inline run whatever box
// its parent is, and painting gives text its parent's colour and opacity once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "screen_pixels.h"
#include "canvas/canvas_fmx.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using namespace qv::test;

namespace {

std::unique_ptr<THtDocument> Load(const std::string& Body) {
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                              "</style></head><body>" + Body + "</body></html>"));
  doc->CalcSize(400, 300);
  return doc;
}

TTextElement* FirstText(TElement* E) {
  for (THtNode* n = E; n; n = n->NextNode())
    if (auto* t = dynamic_cast<TTextElement*>(n); t && !t->Flags.Contains(efLineBreak)) return t;
  return nullptr;
}

std::vector<std::string> Strings(THtDocument& Doc) {
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(Doc, C, TPaintOptions());
  std::vector<std::string> r;
  for (const std::string& l : RecLog())
    if (l.rfind("DrawString", 0) == 0) r.push_back(l);
  RecLog().clear();
  return r;
}

// The highest alpha the screen canvas paints anywhere for Body on a clear bitmap.
int MaxAlphaOnScreen(const std::string& Body) {
  // The document measures with the screen's fonts, which the screen canvas draws; the other
  // tests here keep the fixed metrics.
  const THtCanvasClass* was = RefCanvasClass;
  UseScreenCanvasClass();
  THtDocument doc;
  RefCanvasClass = was;
  doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font:bold 40px sans-serif}"
                             "</style></head><body>" + Body + "</body></html>"));
  constexpr int32_t W = 240, H = 140;
  doc.CalcSize(W, H);
  THtBitmapFMX bmp(W, H, false);
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, W, H), nullptr);
  scene.Bitmap = &bmp;
  THtCanvasFMX c;
  c.BeginScene(scene);
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(W), float(H));
  PaintDocument(doc, c, o);
  c.EndScene();
  int best = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) best = std::max(best, int(PixelAt(bmp, x, y) >> 24));
  return best;
}

}  // namespace

TEST(TextStyle, TextReadsItsParentsStyleAndStaysAnInlineRun) {
  // A floated, positioned, padded block parent: its text takes none of that box.
  auto doc = Load("<div id=d style='float:left;position:relative;padding:7px;border:3px solid;margin:5px;"
                  "white-space:pre;color:#ff0000;opacity:0.5'>a  b</div>");
  TElement* d = doc->GetElementbyId(u"d");
  ASSERT_TRUE(d);
  TTextElement* t = FirstText(d);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FStyle.get(), d->FStyle.get());
  EXPECT_FALSE(t->FStyle.Owned());
  EXPECT_TRUE(d->FStyle.Owned());
  EXPECT_EQ(t->WhiteSpaceMode(), wsPre);
  EXPECT_EQ(t->DisplayOf(), dsInline);
  EXPECT_FALSE(t->IsFloated());
  EXPECT_FALSE(t->IsOutOfFlow());
  EXPECT_EQ(t->PaddingTop + t->GetPaddingLeft() + t->BorderTop + t->BorderLeft + t->MarginLeft, 0.0f);
  // The pre-formatted text keeps both blanks, inside the padding and border.
  ASSERT_GT(t->LineBlocks.Count(), 0);
  EXPECT_EQ(t->GetRealLeft(), 5.0f + 3 + 7);
}

TEST(TextStyle, MovedDetachedAndFreedTextKeepsNoStyleOfAGoneParent) {
  auto doc = Load("<p id=a>moved</p><p id=b></p><p id=c><i>kept</i></p>");
  TElement* a = doc->GetElementbyId(u"a");
  TElement* b = doc->GetElementbyId(u"b");
  TElement* c = doc->GetElementbyId(u"c");
  ASSERT_TRUE(a && b && c);
  TTextElement* t = FirstText(a);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->FStyle.get(), a->FStyle.get());
  // Moved: it reads its new parent's style at once, before any style pass.
  b->Add(t);
  EXPECT_EQ(t->FStyle.get(), b->FStyle.get());
  // Its old parent goes; the text lays out and paints with the new one (ASan watches).
  a->GetParent()->DeleteChild(a);
  doc->RecalcStyles();
  doc->CalcSize(400, 300);
  std::vector<std::string> s = Strings(*doc);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].rfind("DrawString moved", 0), 0u) << s[0];
  // A text made by code has no style until it has a parent.
  auto* n = new TTextElement();
  EXPECT_FALSE(n->FStyle);
  n->SetContent(u"new");
  c->Add(n);
  EXPECT_EQ(n->FStyle.get(), c->FStyle.get());
  // A parent freed with its text: children go after their parent's style.
  c->DeleteChild(c->GetChild(0));
  doc->RecalcStyles();
  doc->CalcSize(400, 300);
  s = Strings(*doc);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].rfind("DrawString new", 0), 0u) << s[1];
}

TEST(TextStyle, TextPaintsOnceWithItsParentsColourAndOpacity) {
  auto doc = Load("<span style='position:relative;color:#0000ff'>rel</span> "
                  "<span style='opacity:0.5'>half</span> <span style='float:right'>flt</span> "
                  "<span style='position:absolute;top:50px'>abs</span>");
  std::vector<std::string> s = Strings(*doc);
  auto find = [&](const std::string& w) {
    int n = 0;
    std::string line;
    for (const std::string& l : s)
      if (l.rfind("DrawString " + w + " ", 0) == 0) ++n, line = l;
    EXPECT_EQ(n, 1) << w;
    return line;
  };
  EXPECT_NE(find("rel").find("FF0000FF"), std::string::npos);
  // Half of the span's opacity, not the span's opacity applied twice.
  const std::string half = find("half");
  EXPECT_NE(half.find(" 80000000"), std::string::npos) << half;
  find("flt");
  find("abs");
}

// On the screen a box's opacity reaches its text once, on every way text is drawn: black text
// in a box of opacity .5 covers its glyphs' cores at alpha one half, as a colour of alpha .5 does.
TEST(TextStyle, ScreenPaintsABoxsOpacityIntoItsTextOnce) {
  const struct {
    const char* Body;
    int Alpha;
  } cases[] = {
      {"<div style='opacity:.5'>HIM</div>", 128},
      {"<div style='color:rgba(0,0,0,.5)'>HIM</div>", 128},
      {"<div style='opacity:.5'><div style='opacity:.5'>HIM</div></div>", 64},
      {"<div style='opacity:.5;text-decoration:underline'>HIM</div>", 128},
      // Only the shadow shows: the text itself is transparent.
      {"<div style='opacity:.5;color:transparent;text-shadow:0 50px 0 #000'>HIM</div>", 128},
      {"<div style='opacity:.5;writing-mode:vertical-rl'>HIM</div>", 128},
      {"<div style='opacity:.5'>H<span style='text-shadow:0 50px 0 #000'>IM</span></div>", 128},
  };
  for (const auto& c : cases) EXPECT_NEAR(MaxAlphaOnScreen(c.Body), c.Alpha, 8) << c.Body;
}
