// A recorded page played on the screen canvas: what `qvtool meta --png` paints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "canvas/fmx_test_support.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "canvas/screen_canvas.h"
#include "rtl/files.h"
#include "rtl/stream.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using qv::test::Near;
using qv::test::TFMXScene;

namespace {

// Recording and playback use the same scene, so recorded coordinates mean the same place on the
// page. No bitmap is set here; a caller that paints pixels adds its own.
THtCanvasScene PageScene() {
  THtCanvasScene S;
  S.ViewPort = TRect(0, 0, 794, 1123);
  S.ClipRect = S.ViewPort;
  return S;
}

// A small page: a background, a framed box with round corners, a gradient, a dashed rule and
// two lines of text.
TBytes RecordPage(THtFontCollection* Fonts) {
  THtMetaCanvas C;
  C.BeginScene(PageScene());
  std::unique_ptr<THtBrush> Bg(C.BrushClass()->Create(0xFFF4F0E8));
  C.FillRectangle(Bg.get(), 0, 0, 794, 1123);
  std::unique_ptr<THtBrush> Box(C.BrushClass()->Create(0xFF2050A0));
  C.FillRoundRect(Box.get(), TRectF(40, 40, 400, 200), 16, 16);
  std::unique_ptr<THtPen> Frame(C.PenClass()->Create(0xFF000000, 4));
  C.DrawRectangle(Frame.get(), 440, 40, 300, 160);
  // The first rectangle has no height: it is the gradient line, from x = 440 to 740, and the two
  // zero colours give way to the stops set next.
  std::unique_ptr<THtBrush> G(C.BrushClass()->CreateGradient(TRectF(440, 240, 740, 240), 0, 0, 0,
                                                             TRectF(440, 240, 740, 340)));
  G->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  C.FillRectangle(G.get(), 440, 240, 300, 100);
  std::unique_ptr<THtPen> Dash(C.PenClass()->Create(0xFF404040, 2));
  Dash->SetDashes({8, 4});
  C.DrawLine(Dash.get(), 40, 380, 740, 380);
  // The collection keeps its fonts; unlike the brushes and pens, they are not freed here.
  THtFont* F = Fonts->GetFont(u"DejaVu Sans", {}, {}, 24);
  THtTextStyle T;
  T.Color = 0xFF000000;
  C.DrawString(u"Dateibetrachter", TRectF(40, 420, 740, 450), F, T, 1, -1);
  THtFont* L = Fonts->GetFont(u"Liberation Serif", THtFontStyles{hfsItalic}, {}, 20);
  C.DrawString(u"Größe: 12 × 3 €", TRectF(40, 460, 740, 485), L, T, 1, -1);
  // The scene is closed before its records are saved.
  C.EndScene();
  TBytesStream S;
  C.Meta()->SavetoStream(S);
  return S.Bytes();
}

}  // namespace

TEST(FMXMeta, RecordedPagePlaysOnTheScreenCanvas) {
  std::unique_ptr<THtFontCollection> Fonts(THtCanvasFMX::ClassRef()->CreateFontCollection());
  TBytes Page = RecordPage(Fonts.get());
  // With the variable set, the recorded page is also written to that file, and the test goes on as
  // usual.
  if (const char* Out = std::getenv("QV_WRITE_META_FIXTURE")) {
    FILE* f = std::fopen(Out, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(Page.data(), 1, Page.size(), f);
    std::fclose(f);
  }
  THtMetaList List(true);
  TBytesStream S(Page);
  List.LoadfromStream(S, THtCanvasFMX::ClassRef(), Fonts.get());
  // RecordPage makes seven drawing calls, so at least seven records must come back.
  ASSERT_GT(List.Count(), 6);
  for (float Scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(Scale);
    TFMXScene P(int(794 * Scale), int(1123 * Scale));
    // The enlargement comes from the screen scale alone: the scene keeps page units and Play gets
    // 1 both times, while the bitmap grows to 1588 x 2246 at scale 2.
    P.C->SetScreenScale(Scale);
    THtCanvasScene Sc = PageScene();
    Sc.Bitmap = P.Bmp.get();
    P.C->BeginScene(Sc);
    List.Play(*P.C, 1);
    P.C->EndScene();
    // Takes a point in page units: (441, 120) reads pixel (882, 240) at scale 2.
    auto px = [&](float x, float y) { return P.Px(int(x * Scale), int(y * Scale)); };
    EXPECT_TRUE(Near(px(20, 20), 0xFFF4F0E8));
    EXPECT_TRUE(Near(px(200, 120), 0xFF2050A0));
    EXPECT_TRUE(Near(px(41, 41), 0xFFF4F0E8, 8));  // the round corner
    // The frame starts at x = 440 with a pen of 4: 441 is in the line, 445 past it, where the
    // unfilled inside shows the background.
    EXPECT_TRUE(Near(px(441, 120), 0xFF000000));
    EXPECT_TRUE(Near(px(445, 120), 0xFFF4F0E8));
    // At 5 of 300 along the gradient red is still about 251, and so is blue at 295 of 300.
    EXPECT_GT(qv::test::Red(px(445, 290)), 230);
    EXPECT_GT(qv::test::Blue(px(735, 290)), 230);
    int Ink = 0;
    for (int y = int(420 * Scale); y < int(450 * Scale); ++y)
      for (int x = int(40 * Scale); x < int(300 * Scale); ++x) Ink += qv::test::Red(P.Px(x, y)) < 100;
    // Dark pixels cover an area, so the threshold grows with the square of the scale: 300, then
    // 1200.
    EXPECT_GT(Ink, 300 * Scale * Scale);
  }
}

TEST(FMXMeta, VectorImagesScaleBothAxesByTheWidth) {
  THtMetaCanvas R;
  R.BeginScene(PageScene());
  std::unique_ptr<THtBrush> B(R.BrushClass()->Create(0xFF0000FF));
  R.FillRectangle(B.get(), 0, 0, 100, 100);
  R.EndScene();
  THtImage I;
  I.IsMeta = true;
  I.Meta = R.Meta();
  // The records belong to R, which is declared before the image and so outlives it; MetaBorrowed
  // marks them as not the image's own.
  I.MetaBorrowed = true;
  I.Width = I.Height = 100;
  TFMXScene S(100, 100);
  S.Begin();
  // The factor is 50 / 100 on both axes, so the picture covers 50 x 50 and the rest of the 80 high
  // target stays empty, as (25, 60) shows.
  S.C->DrawImage(&I, TRectF(0, 0, 50, 80), 1);
  THtBrushFMX Red(0xFFFF0000);
  // With the factor of 0.5 still in force this square would land at 45, and a clip left behind
  // would cut it off.
  S.C->FillRectangle(&Red, 90, 90, 10, 10);  // state and clip are back
  S.End();
  EXPECT_TRUE(Near(S.Px(25, 25), 0xFF0000FF));
  EXPECT_TRUE(Near(S.Px(48, 48), 0xFF0000FF));
  EXPECT_EQ(S.Px(25, 60), 0u);
  EXPECT_EQ(S.Px(60, 25), 0u);
  EXPECT_TRUE(Near(S.Px(95, 95), 0xFFFF0000));
}

// The recorded fixture page against its reference picture: at most 0.1 % of the pixels may
// differ by more than 48 in a channel (antialiasing and glyph rasterisation may vary a little).
TEST(FMXMeta, FixturePageMatchesItsReference) {
  TBytes Page;
  {
    TFileStream F(rtl::UTF8ToUTF16(QV_SOURCE_DIR "/tests/tools/fixtures/screen_page.meta"), rtl::fmOpenRead);
    Page.resize(size_t(F.Size()));
    F.ReadBuffer(Page.data(), int64_t(Page.size()));
  }
  std::unique_ptr<THtFontCollection> Fonts(THtCanvasFMX::ClassRef()->CreateFontCollection());
  THtMetaList List(true);
  TBytesStream S(Page);
  List.LoadfromStream(S, THtCanvasFMX::ClassRef(), Fonts.get());
  TFMXScene P(794, 1123);
  THtCanvasScene Sc = PageScene();
  Sc.Bitmap = P.Bmp.get();
  P.C->BeginScene(Sc);
  List.Play(*P.C, 1);
  P.C->EndScene();
  fmx::TBitmap Ref;
  Ref.LoadFromFile(rtl::UTF8ToUTF16(QV_TEST_DIR "/fixtures/fmx/screen_page.png"));
  // The comparison loop reads both pictures with the same coordinates, so a reference of another
  // size must end the test first.
  ASSERT_EQ(Ref.Width(), 794);
  ASSERT_EQ(Ref.Height(), 1123);
  int64_t Off = 0;
  for (int y = 0; y < 1123; ++y)
    for (int x = 0; x < 794; ++x) Off += !Near(P.Px(x, y), TFMXScene::PixelOf(Ref, x, y), 48);
  // Whole-number division makes the limit 891, so up to 890 differing pixels pass.
  EXPECT_LT(Off, 794 * 1123 / 1000);
}
