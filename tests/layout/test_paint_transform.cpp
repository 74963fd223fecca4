// Transformed boxes and vertical text on the recording canvas: the matrix each part of a box and its content is
// painted under, nested and layered transforms, a flattening scale, the joint matrix, the draw
// origins and the inverse mapping. Layout measures with fixed metrics (half an em a character).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

// Logs the matrix text is drawn under too.
class TMatrixCanvas : public TRecCanvas {
 public:
  void DrawString(const String& s, const TRectF& R, THtFont*, const THtTextStyle& TS, int32_t AFirstChar,
                  int32_t ALength) override {
    Log("Text " + rtl::UTF16ToUTF8(s.substr(size_t(AFirstChar - 1), size_t(ALength))) + " " + RectText(R) + " " +
        M() + (TS.WritingMode != wmHorizontalTB ? " turned" : ""));
  }
  void SaveState() override {
    THtCanvas::SaveState();
    ++Depth;
  }
  void RestoreState() override {
    THtCanvas::RestoreState();
    --Depth;
  }
  int Depth = 0;
};

struct TPainted {
  std::unique_ptr<THtDocument> Doc;
  std::vector<std::string> Log;
  int Depth = 0;
};

TPainted Paint(const std::string& Body, const std::string& Css, TPaintOptions O = TPaintOptions()) {
  TPainted r;
  r.Doc = std::make_unique<THtDocument>();
  r.Doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" +
                                Css + "</style></head><body>" + Body + "</body></html>"));
  r.Doc->CalcSize(400, 300);
  RecLog().clear();
  TMatrixCanvas C;
  PaintDocument(*r.Doc, C, O);
  r.Log = RecLog();
  r.Depth = C.Depth;
  RecLog().clear();
  return r;
}

// The first line that contains S, or "".
std::string Line(const TPainted& P, const std::string& S) {
  for (const auto& l : P.Log)
    if (l.find(S) != std::string::npos) return l;
  return "";
}

std::string Dump(const TPainted& P) {
  std::string s;
  for (const auto& l : P.Log) s += l + "\n";
  return s;
}

const std::string Identity = "[1,0,0,1,0,0]";

TEST(PaintTransform, BoxAndContentUnderTheMatrixSiblingsWithout) {
  auto P = Paint("<div id=a>ab</div><p id=b>cd</p>",
                 "#a{width:50px;height:20px;background:#ff0000;transform:translate(10px,20px)}"
                 "p{margin:0;background:#00ff00;height:10px}");
  EXPECT_NE(Line(P, "FillPath FFFF0000").find("[1,0,0,1,10,20]"), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "Text ab").find("[1,0,0,1,10,20]"), std::string::npos) << Dump(P);
  // The next box is painted where it lies, and every saved state was restored.
  EXPECT_NE(Line(P, "FillPath FF00FF00").find(Identity), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "Text cd").find(Identity), std::string::npos) << Dump(P);
  EXPECT_EQ(P.Depth, 0);
}

TEST(PaintTransform, RotationAboutTheTopCentre) {
  // A 100 x 20 box at (0, 30) turned a quarter about (50, 30): x' = -y + 80, y' = x - 20.
  auto P = Paint("<div style='height:30px'></div><div id=a></div>",
                 "#a{width:100px;height:20px;background:#ff0000;transform:rotate(90deg);transform-origin:50% 0}");
  const std::string fill = Line(P, "FillPath FFFF0000");
  EXPECT_NE(fill.find(",1,-1,"), std::string::npos) << Dump(P);
  EXPECT_NE(fill.find(",80,-20]"), std::string::npos) << Dump(P);
  TElement* a = P.Doc->GetElementbyId(u"a");
  ASSERT_TRUE(a && a->MJoint);
  rtl::TPointF q = a->MJoint->TransformPoint(rtl::TPointF(50, 30));
  EXPECT_NEAR(q.X, 50, 1e-3);
  EXPECT_NEAR(q.Y, 30, 1e-3);
  q = a->MJoint->TransformPoint(rtl::TPointF(100, 30));  // the top right corner turns down
  EXPECT_NEAR(q.X, 50, 1e-3);
  EXPECT_NEAR(q.Y, 80, 1e-3);
}

TEST(PaintTransform, NestedTransformsJoin) {
  auto P = Paint("<div id=a><div id=b>x</div></div>",
                 "#a{transform:translate(10px,0)}#b{width:20px;height:10px;background:#ff0000;"
                 "transform:scale(2);transform-origin:0 0}");
  // The inner box is scaled about its own corner, then moved with its parent.
  EXPECT_NE(Line(P, "FillPath FFFF0000").find("[2,0,0,2,10,0]"), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "Text x").find("[2,0,0,2,10,0]"), std::string::npos) << Dump(P);
  TElement* a = P.Doc->GetElementbyId(u"a");
  TElement* b = P.Doc->GetElementbyId(u"b");
  ASSERT_TRUE(a && b && a->MJoint && b->MJoint);
  rtl::TPointF q = b->MJoint->TransformPoint(rtl::TPointF(5, 5));
  EXPECT_NEAR(q.X, 20, 1e-3);
  EXPECT_NEAR(q.Y, 10, 1e-3);
  EXPECT_EQ(P.Depth, 0);
  // ClearCache drops the joint matrices of the subtree.
  a->ClearCache();
  EXPECT_FALSE(a->MJoint);
  EXPECT_FALSE(b->MJoint);
}

TEST(PaintTransform, ScaleZeroPaintsNothingOfTheSubtree) {
  auto P = Paint("<div id=a>ab<span style='background:#0000ff'>c</span></div><p>d</p>",
                 "#a{height:20px;background:#ff0000;transform:scale(0)}p{margin:0}");
  EXPECT_EQ(Line(P, "FFFF0000"), "") << Dump(P);
  EXPECT_EQ(Line(P, "FF0000FF"), "") << Dump(P);
  EXPECT_EQ(Line(P, "Text ab"), "") << Dump(P);
  EXPECT_NE(Line(P, "Text d"), "") << Dump(P);
  EXPECT_EQ(P.Depth, 0);
  TElement* a = P.Doc->GetElementbyId(u"a");
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->CalcTransformMatrix(0, 0));
}

TEST(PaintTransform, PositionedLayerUnderItsMatrix) {
  auto P = Paint("<div id=a>ab</div><p>cd</p>",
                 "#a{position:absolute;left:30px;top:40px;width:20px;height:10px;background:#ff0000;"
                 "transform:translateY(5px)}p{margin:0}");
  EXPECT_NE(Line(P, "FillPath FFFF0000").find("[1,0,0,1,0,5]"), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "FillPath FFFF0000").find("M30,40"), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "Text ab").find("[1,0,0,1,0,5]"), std::string::npos) << Dump(P);
  EXPECT_NE(Line(P, "Text cd").find(Identity), std::string::npos) << Dump(P);
  EXPECT_EQ(P.Depth, 0);
}

TEST(PaintTransform, ABoxMovedIntoTheViewIsPainted) {
  // Laid out at y 200, below the painted rectangle, and moved up into it.
  TPaintOptions O;
  O.View = rtl::TRectF(0, 0, 400, 100);
  auto P = Paint("<div style='height:200px'></div><div id=a></div>",
                 "#a{width:20px;height:10px;background:#ff0000;transform:translateY(-150px)}", O);
  EXPECT_NE(Line(P, "FillPath FFFF0000"), "") << Dump(P);
}

TEST(PaintTransform, OriginsAndInverse) {
  auto P = Paint("<div id=a style='margin-left:7px'><i id=b style='position:relative;left:3px'>x</i></div>",
                 "#a{padding:4px;transform:translate(10px,0);width:50px}");
  TElement* a = P.Doc->GetElementbyId(u"a");
  TElement* b = P.Doc->GetElementbyId(u"b");
  ASSERT_TRUE(a && b);
  // The inverse takes the translation back off.
  rtl::TPointF p(25, 6);
  a->InverseTransform(p);
  EXPECT_NEAR(p.X, 15, 1e-3);
  EXPECT_NEAR(p.Y, 6, 1e-3);
  // Draw origins: the canvas origin of the coordinates of the box; a positioned box gives
  // its border box's inner corner to its absolutely positioned descendants.
  THtDrawInfo DI;
  DI.CX = DI.ACX = 100;
  DI.CY = DI.ACY = 50;
  b->CalcDrawOrigin(DI);
  EXPECT_FLOAT_EQ(DI.CX, 100 + b->GetRealLeft());
  EXPECT_FLOAT_EQ(DI.CY, 50 + b->GetRealTop());
  EXPECT_FLOAT_EQ(DI.ACX, DI.CX + b->OuterRect.Left + b->MarginLeft + b->BorderLeft);
  THtDrawInfo DA;
  DA.ACX = 1;
  a->CalcDrawOrigin(DA);
  EXPECT_FLOAT_EQ(DA.ACX, 1);  // a static box passes its descendants' origin on
  EXPECT_FLOAT_EQ(DA.CX, a->GetRealLeft());
}

TEST(PaintTransform, VerticalTextIsDrawnTurnedInItsColumn) {
  // Two lines 12.5 px thick in a 40 px tall box, the first at the right.
  auto P = Paint("<div id=v>aaaa bbbb</div>", "#v{writing-mode:vertical-rl;height:40px}");
  EXPECT_NE(Line(P, "Text aaaa"), "") << Dump(P);
  EXPECT_EQ(Line(P, "Text aaaa"), "Text aaaa 12.5,0,25,20 " + Identity + " turned") << Dump(P);
  EXPECT_EQ(Line(P, "Text bbbb"), "Text bbbb 0,0,12.5,20 " + Identity + " turned") << Dump(P);
}

TEST(PaintTransform, RunsAreHitWhereTheJointMatrixPaintsThem) {
  // A run inside a translated box inside a scaled one: painted through the joint matrix, and
  // hit where it is painted, not where it was laid out.
  auto P = Paint("<div id=a><div id=b>ab</div></div>",
                 "#a{width:100px;transform:scale(2);transform-origin:0 0}#b{transform:translateX(10px)}");
  TElement* b = P.Doc->GetElementbyId(u"b");
  ASSERT_TRUE(b && b->MJoint);
  // "ab" lies at 0..10 x 0..12.5 before the transforms: painted at 20..40 x 0..25.
  rtl::TPointF q = b->MJoint->TransformPoint(rtl::TPointF(5, 5));
  EXPECT_NEAR(q.X, 30, 1e-3);
  EXPECT_NEAR(q.Y, 10, 1e-3);
  EXPECT_NE(Line(P, "Text ab").find("[2,0,0,2,20,0]"), std::string::npos) << Dump(P);
  struct TCase {
    float X, Y;
    bool Hit;
  } cases[] = {{30, 10, true}, {39, 24, true}, {5, 5, false}, {41, 10, false}};
  for (const TCase& c : cases) {
    THtLineBlock* r = nullptr;
    P.Doc->GetLineBlockAt(c.X, c.Y, u"", u"", r);
    EXPECT_EQ(r != nullptr && r->E && r->E->IsText(), c.Hit) << c.X << "," << c.Y;
  }
}

}  // namespace
