#include <gtest/gtest.h>

#include "canvas/path.h"
#include "recording_canvas.h"

using namespace qv;
using qv::test::RecLog;

TEST(PathDraw, ReplaysLinesArcsAndEllipses) {
  test::TRecCanvas canvas;
  THtPen pen(0xFF000000, 1);
  THtCustomPath p;
  p.LineTo(3, 0);  // before any move: from the origin
  p.MoveTo(10, 10);
  p.LineTo(20, 10);
  p.AddArc(-20, -10, 40, 20, 0, 45, 1);
  p.LineTo(0, 0);
  p.AddEllipse(1, 2, 3, 4);
  p.AddBeziers({{1, 1}, {2, 2}, {3, 3}});  // curves are not drawn
  RecLog().clear();
  p.DrawPath(canvas, &pen);
  ASSERT_EQ(RecLog().size(), 5u);
  EXPECT_EQ(RecLog()[0].substr(0, 30), "DrawPath FF000000 w1 M0,0 L3,0");
  EXPECT_EQ(RecLog()[1].substr(0, 34), "DrawPath FF000000 w1 M10,10 L20,10");
  EXPECT_NE(RecLog()[2].find(" A-20,-10;40,20;0,45 "), std::string::npos) << RecLog()[2];
  // The line after the arc starts at the arc's end, 45 degrees from the centre.
  EXPECT_NE(RecLog()[3].find(" M8.94427,8.94427 L0,0 "), std::string::npos) << RecLog()[3];
  EXPECT_NE(RecLog()[4].find(" A1,2;3,4;0,360 Z "), std::string::npos) << RecLog()[4];
}
