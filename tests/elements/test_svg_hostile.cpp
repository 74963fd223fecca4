// Hostile SVG: use cycles through groups and clip paths, fan-out of use elements, singular and
// unusable matrices, huge sizes and tiny view boxes, many elements, long paths and deep
// nesting. Each finishes, draws what it may and hands the canvas nothing it cannot take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// Counts drawing calls and checks every matrix the content sets.
class TCountCanvas : public THtCanvas {
 public:
  // Totals run over the whole life of the canvas, so a test that wants one drawing's count starts
  // with a new canvas. BadMatrix is never cleared, which lets a single check after painting cover
  // all the transforms set on the way.
  int64_t Fills = 0, Strokes = 0, Clips = 0;
  bool BadMatrix = false;
  void DrawPath(THtPen*, const THtPath*) override { ++Strokes; }
  void FillPath(THtBrush*, const THtPath*) override { ++Fills; }
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, int32_t, int32_t) override {}
  void IntersectClip(const THtPath*) override { ++Clips; }
  void MatrixTransform(const THtMatrixData& M, bool Add) override {
    // The base runs first because the checks below read FCurrentMatrix, the matrix in force after
    // the call, and not the argument M.
    THtCanvas::MatrixTransform(M, Add);
    for (float v : FCurrentMatrix.Data)
      if (!std::isfinite(v)) BadMatrix = true;
    const THtMatrixData& C = FCurrentMatrix;
    // A zero determinant flattens the plane to a line or a point: the values 1 2 2 4 give 1*4 -
    // 2*2 = 0. NaN never equals 0, so the finiteness loop above has to catch that case.
    if (C.a11() * C.a22() - C.a12() * C.a21() == 0) BadMatrix = true;
  }
};

void Paint(TSVGDoc& D, TCountCanvas& C) {
  TPaintOptions O;
  PaintDocument(*D.Doc, C, O);
}

// Paints on a canvas of its own, so counts from repeated calls do not add up.
int64_t Fills(TSVGDoc& D) {
  TCountCanvas C;
  Paint(D, C);
  return C.Fills;
}

std::string Svg(const std::string& Content) {
  return "<svg width='200' height='200' xmlns:xlink='http://www.w3.org/1999/xlink'>" + Content + "</svg>";
}

TEST(SVGHostile, UseCyclesThroughGroupsEnd) {
  TSVGDoc d(Svg("<g id='a'><rect width='5' height='5' fill='red'/><use xlink:href='#b'/></g>"
                "<g id='b'><rect width='5' height='5' fill='blue'/><use xlink:href='#a'/></g>"));
  TCountCanvas C;
  Paint(d, C);
  // a, with b inside it, then b, with a inside it: no element inside its own drawing.
  EXPECT_EQ(C.Fills, 4);
}

TEST(SVGHostile, UseCyclesThroughClipPathsEnd) {
  // The clip path reaches itself in two ways: directly, by a use of c, and through g, which is
  // clipped by c.
  TSVGDoc d(Svg("<clipPath id='c'><use xlink:href='#g'/><use xlink:href='#c'/></clipPath>"
                "<g id='g' clip-path='url(#c)'><rect width='50' height='50' fill='red' clip-path='url(#c)'/></g>"));
  TCountCanvas C;
  Paint(d, C);
  // Only the rect drawn as content counts as a fill; shapes that serve as a clip arrive through
  // IntersectClip.
  EXPECT_EQ(C.Fills, 1);
  EXPECT_GE(C.Clips, 2);
}

TEST(SVGHostile, FanOutOfUsesStopsAtTheBudget) {
  // Ten uses of ten uses, nine levels deep: a billion rectangles by reference.
  std::string s = "<defs><rect id='l0' width='1' height='1' fill='red'/>";
  // Each level refers ten times to the one below, so l9 stands for 10^9 rects although the markup
  // holds only 91 use elements.
  for (int level = 1; level <= 9; ++level) {
    s += "<g id='l" + std::to_string(level) + "'>";
    for (int k = 0; k < 10; ++k) s += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
    s += "</g>";
  }
  s += "</defs><use xlink:href='#l9'/>";
  TSVGDoc d(Svg(s));
  TCountCanvas C;
  Paint(d, C);
  // The lower bound makes sure that drawing really got going and was then cut, rather than refused
  // at the start.
  EXPECT_GT(C.Fills, 1000);
  EXPECT_LE(C.Fills, MaxSVGDrawnElements);
}

TEST(SVGHostile, SingularAndNonFiniteMatricesSkipTheirElement) {
  // The first two have determinant 0. In the third 1e38 * 1e38 overflows a float to infinity. In
  // the fourth the group's matrix is singular and takes its child with it. rotate(135) has
  // negative diagonal entries but determinant 1, so it must still draw.
  TSVGDoc d(Svg("<rect width='5' height='5' fill='red' transform='scale(0)'/>"
                "<rect width='5' height='5' fill='red' transform='matrix(1 2 2 4 0 0)'/>"
                "<rect width='5' height='5' fill='red' transform='scale(1e38) scale(1e38)'/>"
                "<g transform='scale(0,1)'><rect width='5' height='5' fill='red'/></g>"
                "<rect width='5' height='5' fill='blue' transform='rotate(135)'/>"));
  TCountCanvas C;
  Paint(d, C);
  EXPECT_EQ(C.Fills, 1);  // only the rotated one
  EXPECT_FALSE(C.BadMatrix);
}

TEST(SVGHostile, HugeSizesAndTinyViewBoxes) {
  for (const char* svg : {"<svg width='1e9' height='1e9'><rect width='1e9' height='1e9' fill='red'/></svg>",
                          "<svg width='100' height='100' viewBox='0 0 1e-9 1e-9'><rect width='1' height='1'/></svg>",
                          "<svg viewBox='0 0 0 0'><rect width='1' height='1'/></svg>",
                          "<svg width='100' height='100' viewBox='0 0 -5 10'><circle r='1e30'/></svg>"}) {
    TSVGDoc d(svg);
    ASSERT_NE(d.Svg, nullptr) << svg;
    // The limit is 2^30, a little above the 1e9 that the first case asks for. A non-finite width
    // or ratio would spread into each matrix built from it.
    EXPECT_TRUE(std::isfinite(d.Svg->InnerWidth) && d.Svg->InnerWidth <= 1073741824.0f) << svg;
    EXPECT_TRUE(std::isfinite(d.Svg->VXRatio) && std::isfinite(d.Svg->VYRatio)) << svg;
    TCountCanvas C;
  Paint(d, C);
    EXPECT_FALSE(C.BadMatrix) << svg;
  }
}

TEST(SVGHostile, ManyElementsLongPathsDeepNesting) {
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "<rect x='" + std::to_string(i % 200) + "' width='1' height='1'/>";
  TSVGDoc a(Svg(many));
  // Plain elements without any use must all be drawn, so the drawing budget has to leave room for
  // this many.
  EXPECT_EQ(Fills(a), 20000);

  std::string d = "M0 0";
  for (int i = 0; i < 200000; ++i) d += " L" + std::to_string(i % 200) + " " + std::to_string(i % 97);
  TSVGDoc b(Svg("<path id='p' d='" + d + "' fill='red'/>"));
  // However many segments it has, the path goes to the canvas as one fill.
  EXPECT_EQ(Fills(b), 1);

  std::string deep;
  // The groups are never closed, so the parser meets the closing svg tag with 20000 of them open.
  for (int i = 0; i < 20000; ++i) deep += "<g>";
  deep += "<rect width='1' height='1'/>";
  TSVGDoc c(Svg(deep));
  TCountCanvas C;
  Paint(c, C);
  // The innermost rect may be drawn or dropped; what matters is that parsing, painting and
  // destroying the tree all come to an end.
  EXPECT_LE(C.Fills, 1);
}

TEST(SVGHostile, OverlongPathDataIsCut) {
  std::string d = "M0 0";
  d.reserve(size_t(MaxSVGPathNumbers) * 3 + 64);
  // Each L brings two numbers, so with the two of M0 0 the data holds about 22 more numbers than
  // MaxSVGPathNumbers.
  for (size_t i = 0; i < MaxSVGPathNumbers / 2 + 10; ++i) d += " L1 1";
  TSVGDoc b(Svg("<path id='p' d='" + d + "' fill='red'/>"));
  Fills(b);
  auto* p = b.ById<TSVGPathElement>(u"p");
  ASSERT_TRUE(p && p->BasePath);
  // Two numbers make one point, so the limit allows about half as many points as numbers, with one
  // to spare.
  EXPECT_LE(size_t(p->BasePath->Count()), MaxSVGPathNumbers / 2 + 1);
}

}  // namespace
