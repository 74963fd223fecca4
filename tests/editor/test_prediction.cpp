// The pending word prediction as the editor paints it: the untyped part of the word, faint, in
// the run's font right after the run the caret is in, and gone once accepted or left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor_test_support.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "layout/document.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr int32_t kW = 800, kH = 600;

// The darkest blue level and the first and last rows holding ink (level below 0xF0) within a
// rectangle of a painted view.
struct TInk {
  uint32_t Darkest = 255;
  int32_t Top = -1, Bottom = -1;
  bool Any() const { return Top >= 0; }
};

class PredictionTest : public EditorTest {
 protected:
  void TearDown() override {
    THtmlEditor::WordPredictionService() = nullptr;
    EditorTest::TearDown();
  }
  void Key(char16_t C) {
    E->LastShiftState = {};
    E->KeyChar(C);
  }
  // Proposes Word for any non-empty prefix of it.
  static void Propose(const String& Word) {
    THtmlEditor::WordPredictionService() = [Word](const String&, const String& W) {
      return !W.empty() && Word.compare(0, W.size(), W) == 0 ? Word : String();
    };
  }
  void Paint() {
    view = std::make_unique<fmx::TBitmap>(kW, kH);
    fmx::TCanvas C(view->Surface());
    C.BeginScene();
    E->Painting(C, rtl::TRectF(0, 0, kW, kH));
    C.EndScene();
  }
  TInk InkIn(int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    TInk ink;
    fmx::TBitmapData d;
    if (!view->Map(fmx::TMapAccess::Read, d)) return ink;
    for (int32_t y = std::max(0, Y0); y < std::min(kH, Y1); ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(d.GetScanline(y));
      for (int32_t x = std::max(0, X0); x < std::min(kW, X1); ++x) {
        const uint32_t level = row[x] & 0xFFu;
        ink.Darkest = std::min(ink.Darkest, level);
        if (level < 0xF0u) {
          if (ink.Top < 0) ink.Top = y;
          ink.Bottom = y;
        }
      }
    }
    view->Unmap(d);
    return ink;
  }
  // The view column of character Pos of the first text holding Part.
  int32_t Column(const String& Part, int32_t Pos) { return int32_t(std::lround(PointOf(Text(Part), Pos).X)); }
  // The ink of the text from character 1 to End, and of the 200 pixels after End.
  TInk RunInk(const String& Part, int32_t End) { return InkIn(Column(Part, 1) - 1, Column(Part, End), 0, kH); }
  TInk AfterInk(const String& Part, int32_t End) {
    const int32_t x = Column(Part, End) + 1;
    return InkIn(x, x + 200, 0, kH);
  }

  std::unique_ptr<fmx::TBitmap> view;
};

const char kPage[] = "<body style=\"margin:20px\"><p style=\"font-size:40px;color:black\">hel</p></body>";

}  // namespace

TEST_F(PredictionTest, TheTailIsPaintedFaintInTheRunsFontRightAfterTheRun) {
  for (float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    Load(kPage);
    E->SetContentScale(zoom);
    E->Resize();
    Propose(u"helpful");
    CaretIn(u"hel", 4);
    Key(u'p');
    ASSERT_EQ(E->PredictedTail(), u"ful");
    Paint();
    const TInk run = RunInk(u"help", 5), tail = AfterInk(u"help", 5);
    ASSERT_TRUE(run.Any());
    ASSERT_TRUE(tail.Any());
    // Lighter than the run's own text, but ink all the same.
    EXPECT_LT(run.Darkest, 0x40u);
    EXPECT_GT(tail.Darkest, run.Darkest + 0x50u);
    EXPECT_LT(tail.Darkest, 0xC0u);
    // The run's 40-pixel font: the tail's ascenders reach as high as the run's, and as tall.
    EXPECT_NEAR(tail.Top, run.Top, 3 * zoom);
    EXPECT_GT(tail.Bottom - tail.Top, 20 * zoom);
  }
}

TEST_F(PredictionTest, ALongTailIsCutAtTheEdgeOfItsBox) {
  Load(kPage);
  Propose(u"helpmatesmanshipwidewordsmanship");
  CaretIn(u"hel", 4);
  Key(u'p');
  E->FocusGained();
  Paint();
  const int32_t end = Column(u"help", 5);
  // Ink runs up to the box's far edge and no further.
  EXPECT_TRUE(InkIn(end + 170, end + 200, 0, kH).Any());
  EXPECT_FALSE(InkIn(end + 203, kW, 0, kH).Any());
  // The cut leaves the view's own clip alone: the caret, painted after it, still shows in the
  // run's last column.
  const rtl::TPointF at = E->PlatformCaret()->Pos();
  const int32_t cx = int32_t(std::floor(at.X)), cy = int32_t(at.Y + E->PlatformCaret()->Size().Height() / 2);
  ASSERT_TRUE(E->PlatformCaret()->Visible());
  EXPECT_EQ(InkIn(cx, cx + 1, cy, cy + 1).Darkest, 0u);
}

TEST_F(PredictionTest, NothingIsPaintedWithoutAServiceAfterTabOrWhenTheCaretMoves) {
  Load(kPage);
  CaretIn(u"hel", 4);
  Key(u'p');
  Paint();
  EXPECT_TRUE(RunInk(u"help", 5).Any());
  EXPECT_FALSE(AfterInk(u"help", 5).Any());

  // Tab takes the tail and a space into the text: nothing is left to predict.
  Propose(u"helpful");
  E->UpdateWordPrediction();
  ASSERT_EQ(E->PredictedTail(), u"ful");
  Key(u'\t');
  ASSERT_EQ(BodyHTML(), u"<p style=\"font-size:40px;color:black\">helpful </p>");
  Paint();
  EXPECT_TRUE(RunInk(u"helpful", 8).Any());
  EXPECT_FALSE(AfterInk(u"helpful", 8).Any());

  // A prediction made at the end of the word is dropped when the caret goes to its start, and
  // Tab there no longer types it.
  Load(kPage);
  CaretIn(u"hel", 4);
  Key(u'p');
  ASSERT_EQ(E->PredictedTail(), u"ful");
  CaretIn(u"help", 1);
  Paint();
  EXPECT_FALSE(AfterInk(u"help", 5).Any());
  Key(u'\t');
  EXPECT_EQ(BodyHTML().find(u"ful"), String::npos);
}
