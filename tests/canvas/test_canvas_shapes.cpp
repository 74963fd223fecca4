// The default shapes, form-control glyphs and the wavy line of the abstract canvas, as the
// recording canvas sees them.
#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"

namespace qv {
namespace {

using test::RecLog;
using test::RecLines;
using test::RecScene;
using test::TRecCanvas;

// Calls the canvas's drawing methods and compares the text lines they leave in a shared log. The
// fixture opens a 400 by 400 scene and then empties the log, so a test sees just its own calls;
// tests that check several drawings empty it again in between. A path line holds the colour, the
// pen width for strokes, the path and the matrix. In the path, an arc reads as A with the corner
// and size of its box, then start angle and sweep.
class CanvasShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    C.BeginScene(RecScene(400, 400));
    RecLog().clear();
  }
  TRecCanvas C;
  THtPen Pen{0xFF0000FF, 1};
  THtBrush Brush{0xFF00FF00};
};

TEST_F(CanvasShapes, EachShapeIsOnePath) {
  C.FillEllipse(&Brush, 1, 2, 30, 40);
  C.DrawEllipse(&Pen, 1, 2, 30, 40);
  C.DrawArc(&Pen, 0, 0, 10, 10, 45, 90);
  C.DrawLine(&Pen, 1, 2, 3, 4);
  // This call takes a corner and a size, DrawRectangle takes edges: 1,2 with size 3,4 ends at 4,6,
  // so both must log the same outline.
  C.FillRectangle(&Brush, 1, 2, 3, 4);
  C.DrawRectangle(&Pen, TRectF(1, 2, 4, 6));
  const std::vector<std::string> Expected = {
      // A fill sweeps 359.9 degrees, a stroke the whole 360.
      "FillPath FF00FF00 A1,2;30,40;0,359.9 Z [1,0,0,1,0,0]",
      "DrawPath FF0000FF w1 A1,2;30,40;0,360 Z [1,0,0,1,0,0]",
      "DrawPath FF0000FF w1 A0,0;10,10;45,90 [1,0,0,1,0,0]",
      "DrawPath FF0000FF w1 M1,2 L3,4 [1,0,0,1,0,0]",
      "FillPath FF00FF00 M1,2 L4,2 L4,6 L1,6 Z [1,0,0,1,0,0]",
      "DrawPath FF0000FF w1 M1,2 L4,2 L4,6 L1,6 Z [1,0,0,1,0,0]",
  };
  EXPECT_EQ(RecLog(), Expected);
}

TEST_F(CanvasShapes, RoundRectangles) {
  C.FillRoundRect(&Brush, TRectF(0, 0, 20, 10), 0.00001f, 0);  // radii 0: a plain rectangle
  // Radius 2 makes arc boxes of 4 by 4, so the right-hand ones start at 20 - 4 = 16 and the top
  // edge runs from 2 to 18.
  C.FillRoundRect(&Brush, TRectF(0, 0, 20, 10), 2, 2);
  C.RoundRect(&Pen, TRectF(0, 0, 20, 10), 2, 3);
  ASSERT_EQ(RecLog().size(), 4u);
  EXPECT_EQ(RecLog()[0], "FillPath FF00FF00 M0,0 L20,0 L20,10 L0,10 Z [1,0,0,1,0,0]");
  EXPECT_EQ(RecLog()[1],
            "FillPath FF00FF00 M2,0 L18,0 A16,0;4,4;270,90 L20,8 A16,6;4,4;360,90 L2,10 A0,6;4,4;90,90 L0,2 "
            "A0,0;4,4;180,90 [1,0,0,1,0,0]");
  EXPECT_EQ(RecLog()[2], "Smoothing on");  // a stroked round rectangle is smoothed first
  // The compared 30 characters end before the first arc, so they pin the horizontal radius 2 but
  // not the vertical 3.
  EXPECT_EQ(RecLog()[3].substr(0, 30), "DrawPath FF0000FF w1 M2,0 L18,");
}

TEST_F(CanvasShapes, CheckBox) {
  // The outline lies one unit inside the rectangle on each side: 10..23 becomes 11..22 and 20..33
  // becomes 21..32.
  C.DrawCheck(TRectF(10, 20, 23, 33), 96, false, false, false, false);
  EXPECT_EQ(RecLog(), std::vector<std::string>{"DrawPath FF000000 w1 M11,21 L22,21 L22,32 L11,32 Z [1,0,0,1,0,0]"});
  RecLog().clear();
  // The first flag adds the tick, drawn as two strokes of width 2 that meet at 16,28; the third is
  // hover and the fourth disabled.
  C.DrawCheck(TRectF(10, 20, 23, 33), 96, true, false, true, true);  // disabled wins over hover
  const std::vector<std::string> Expected = {
      "DrawPath FFAAAAAA w1 M11,21 L22,21 L22,32 L11,32 Z [1,0,0,1,0,0]",
      "DrawPath FFAAAAAA w2 M14,25 L16,28 [1,0,0,1,0,0]",
      "DrawPath FFAAAAAA w2 M16,28 L21,23 [1,0,0,1,0,0]",
  };
  EXPECT_EQ(RecLog(), Expected);
  RecLog().clear();
  C.DrawCheck(TRectF(10, 20, 23, 33), 96, false, false, true, false);
  EXPECT_EQ(RecLog()[0].substr(0, 17), "DrawPath FF000050");
}

TEST_F(CanvasShapes, RadioButton) {
  // The dot is centred in the ring: 3 + 6 + 3 makes up the ring's 12.
  C.DrawRadio(TRectF(0, 0, 15, 15), 96, true, false, false, false);
  const std::vector<std::string> Expected = {
      "DrawPath FF000000 w1 A0,0;12,12;0,360 Z [1,0,0,1,0,0]",
      "FillPath FF000000 A3,3;6,6;0,359.9 Z [1,0,0,1,0,0]",
  };
  EXPECT_EQ(RecLog(), Expected);
}

TEST_F(CanvasShapes, PushButtonFace) {
  struct Case {
    bool Active, HOver;
    const char* Pen;
    // Two stops at 0.5 with different colours give a hard edge, so the face has a flat upper and a
    // flat lower half. Hover changes both halves; being active as well changes the lower half and
    // the pen.
    const char* Stops;
  } cases[] = {
      {true, true, "FF505090", "gradient1 0:FFE3F9FF 0.5:FFE3F9FF 0.5:FFA5D0E5 1:FFA5D0E5"},
      {false, true, "FF909090", "gradient1 0:FFE3F9FF 0.5:FFE3F9FF 0.5:FFBADFF0 1:FFBADFF0"},
      {false, false, "FF909090", "gradient1 0:FFEEEEEE 0.5:FFEEEEEE 0.5:FFDDDDDD 1:FFDDDDDD"}};
  for (const Case& c : cases) {
    RecLog().clear();
    C.DrawButton(TRectF(0, 0, 60, 20), 96, false, c.Active, c.HOver, false);
    auto Fills = RecLines("FillPath");
    auto Strokes = RecLines("DrawPath");
    ASSERT_EQ(Fills.size(), 1u);
    ASSERT_EQ(Strokes.size(), 1u);
    // Skips the nine characters of "DrawPath " and takes the eight hex digits of the colour.
    EXPECT_EQ(Strokes[0].substr(9, 8), c.Pen);
    EXPECT_NE(Fills[0].find(c.Stops), std::string::npos) << Fills[0];
    EXPECT_NE(Fills[0].find("A0,0;10,10;180,90"), std::string::npos);  // radius 5
  }
}

TEST_F(CanvasShapes, WavyLine) {
  // The points swing one unit below and above y = 10 in steps of 3; the last step is cut to 1 so
  // that the line ends at x = 7.
  C.DrawWavyLine(0, 10, 7, 10, &Pen);
  EXPECT_EQ(RecLog(), std::vector<std::string>{"DrawPath FF0000FF w1 M0,11 L3,9 L6,11 L7,9 [1,0,0,1,0,0]"});
  RecLog().clear();
  // The end's y of 99 leaves no trace: the logged y is the start's 0 plus 1.
  C.DrawWavyLine(5, 0, 5, 99, &Pen);  // no length: just the start
  EXPECT_EQ(RecLog(), std::vector<std::string>{"DrawPath FF0000FF w1 M5,1 [1,0,0,1,0,0]"});
}

TEST_F(CanvasShapes, TextShadowDrawsTheShadowFirst) {
  THtTextStyle TS;
  TS.Color = 0xFF000000;
  // The shadow's rectangle is the text's moved by 2,3, so 0,0,50,10 becomes 2,3,52,13. It has to
  // be logged first, or it would be painted over the text.
  C.DrawTextShadow(u"Grüße", TRectF(0, 0, 50, 10), TS, nullptr, 2, 3, 4, 0x80808080);
  const std::vector<std::string> Expected = {"DrawString Grüße 2,3,52,13 80808080",
                                             "DrawString Grüße 0,0,50,10 FF000000"};
  EXPECT_EQ(RecLog(), Expected);
}

}  // namespace
}  // namespace qv
