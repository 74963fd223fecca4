/*
 * Checks the record list that the building calls leave behind, and what a path reports about
 * itself: bounds, shape, last point and text. Small paths are built and their record kinds, counts
 * and points compared, with Kinds giving one letter per record. The order of calls matters,
 * because a call can extend or replace the last record, or be dropped, depending on what precedes
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "canvas/path.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

// A path class of another kind, for the cast check of AddPath.
class TOtherPath : public THtPath {
 public:
  TOtherPath() : THtPath(false) {}
  void Clear() override {}
  THtPath* Clone() const override { return new TOtherPath(); }
  void AddArc(float, float, float, float, float, float, float) override {}
  void AddPath(const THtPath*) override {}
  void GetBounds(TRectF& R, const THtMatrixData*) const override { R = TRectF(); }
  void Transform(const THtMatrixData&) override {}
  void MoveTo(float, float) override {}
  void LineTo(float, float) override {}
};

// Uses the numeric value of the kind as an index into the letters, so their order has to follow
// the enum.
std::string Kinds(const THtCustomPath& p) {
  static const char* names = "MLCASZEQP";
  std::string s;
  for (int32_t i = 0; i < p.Count(); ++i) s += names[p.Recs(i).Kind];
  return s;
}

}  // namespace

TEST(Path, MovesCollapseAndLinesMerge) {
  THtCustomPath p;
  p.MoveTo(5, 5);
  p.MoveTo(5, 5);
  p.MoveTo(6, 6);
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.Recs(0).Point, TPointF(6, 6));

  THtCustomPath q;
  q.MoveTo(0, 0);
  q.LineTo(10, 0);
  q.LineTo(20, 0);
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Recs(1).Point, TPointF(20, 0));
  q.LineTo(20, 0);  // duplicate point
  q.LineTo(20, 5);
  q.LineTo(20, 9);  // vertical run extended
  EXPECT_EQ(Kinds(q), "MLL");
  EXPECT_EQ(q.Recs(2).Point, TPointF(20, 9));
  q.MoveTo(20, 9);  // the pen is already there
  EXPECT_EQ(q.Count(), 3);
  q.CloseFigure();
  // After a close, a line has no figure to continue, so it is recorded as a move to its target
  // 3,4.
  q.LineTo(3, 4);
  EXPECT_EQ(Kinds(q), "MLLZM");
  EXPECT_EQ(q.Recs(4).Point, TPointF(3, 4));
}

TEST(Path, BeziersAndQuadratics) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{1, 1}, {2, 2}, {0, 0.0000005f}});  // ends where it starts: a line rule
  EXPECT_EQ(Kinds(p), "ML");
  THtCustomPath q;
  q.MoveTo(0, 0);
  q.AddBeziers({{1, 1}, {2, 2}, {3, 0}, {4, 4}, {5, 5}});
  EXPECT_EQ(Kinds(q), "MC");
  EXPECT_EQ(q.Recs(1).Points.size(), 3u);

  THtCustomPath r;
  r.MoveTo(0, 0);
  r.AddQBeziers({{10, 0}, {20, 0}});
  ASSERT_EQ(Kinds(r), "MC");
  // The cubic control points lie two thirds of the way from each end to the quadratic one: 0 + 2/3
  // * 10 = 6.6667 and 20 - 2/3 * 10 = 13.3333.
  EXPECT_NEAR(r.Recs(1).Points[0].X, 6.6667, 1e-4);
  EXPECT_NEAR(r.Recs(1).Points[1].X, 13.3333, 1e-4);
  EXPECT_EQ(r.Recs(1).Points[2], TPointF(20, 0));
  r.AddQBeziers({{1, 1}});
  EXPECT_EQ(r.Count(), 2);
}

TEST(Path, RoundRectCapsTheCorners) {
  THtCustomPath p;
  p.AddRoundRect(0, 0, 10, 10, 8, 8);
  EXPECT_EQ(Kinds(p), "MLALALALA");
  EXPECT_EQ(p.Recs(0).Point, TPointF(8, 0));
  EXPECT_EQ(p.Recs(1).Point, TPointF(2, 0));
  // The second point of an arc holds the box size: twice the radius is 16, held to the side of 10.
  // The third holds start angle and sweep.
  EXPECT_EQ(p.Recs(2).Points[1], TPointF(10, 10));
  EXPECT_EQ(p.Recs(2).Points[2], TPointF(270, 90));
}

TEST(Path, Bounds) {
  TRectF r(1, 1, 1, 1);
  THtCustomPath empty;
  empty.GetBounds(r, nullptr);
  EXPECT_EQ(r, TRectF());
  THtCustomPath fig;
  fig.StartFigure();
  fig.GetBounds(r, nullptr);
  EXPECT_EQ(r, TRectF(0, 0, 0, 0));

  THtCustomPath arc;
  arc.AddArc(10, 20, 30, 40, 0, 90);  // a quarter: the whole ellipse box counts
  arc.GetBounds(r, nullptr);
  EXPECT_EQ(r, TRectF(10, 20, 40, 60));

  THtCustomPath c;
  c.MoveTo(0, 0);
  c.AddBeziers({{-5, 10}, {15, 10}, {10, 0}});  // control points count
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 1, 1);
  c.GetBounds(r, &m);
  // Control points span -5 to 15 and 0 to 10; doubled and moved by 1 they give -9 to 31 and 1 to
  // 21.
  EXPECT_EQ(r, TRectF(-9, 1, 31, 21));
}

TEST(Path, IsRectAndHasCurves) {
  THtCustomPath rect;
  rect.AddRectangle(0, 0, 10, 5);
  EXPECT_TRUE(rect.IsRect());
  EXPECT_FALSE(rect.HasCurves());
  THtCustomPath tri;
  tri.MoveTo(0, 0);
  tri.LineTo(10, 0);
  tri.LineTo(5, 5);
  tri.CloseFigure();
  EXPECT_FALSE(tri.IsRect());
  THtCustomPath e;
  e.AddEllipse(0, 0, 5, 5);
  EXPECT_TRUE(e.HasCurves());
  EXPECT_FALSE(e.IsRect());
}

TEST(Path, TextForm) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.LineTo(10, 10);
  p.LineTo(0, 0);
  EXPECT_EQ(U8(p.AsString()), "M0 0h10 v10 z");
  THtCustomPath q;
  q.MoveTo(0, 0);
  q.LineTo(10, 0);
  q.LineTo(10, 10);
  q.LineTo(0, 5);
  EXPECT_EQ(U8(q.AsString()), "M0 0h10 v10 l-10 -5 ");
  THtCustomPath c;
  c.MoveTo(1, 1);
  c.AddBeziers({{2, 1}, {3, 2}, {3, 3}, {3, 4}, {2, 5}, {1, 5}});
  c.AddBeziers({{0, 5}, {0, 4}, {0.5f, 3}});
  // Offsets count from the start of their own segment: the second starts at 3,3, so 3,4 becomes 0
  // 1.
  EXPECT_EQ(U8(c.AsString()), "M1 1c1 0,2 1,2 2 0 1,-1 2,-2 2 -1 0,-1 -1,-.5 -2");
  THtCustomPath a;
  a.AddArc(0, 0, 10, 10, 180, 180, 1);  // the upper half, from (0,5) to (10,5)
  EXPECT_EQ(U8(a.AsString()), "M0 5 A5 5 0 0 1 10 5 ");
  EXPECT_EQ(U8(THtCustomPath().AsString()), "");
}

TEST(Path, AddPathCopiesAndChecksTheClass) {
  THtCustomPath a, b;
  a.AddRectangle(0, 0, 1, 1);
  b.MoveTo(5, 5);
  b.AddPath(&a);
  EXPECT_EQ(Kinds(b), "MMLLLZ");
  // Adding a path to itself doubles its 6 records to 12; the copy has to stop at the count it
  // started with.
  b.AddPath(&b);
  EXPECT_EQ(b.Count(), 12);
  TOtherPath other;
  EXPECT_THROW(b.AddPath(&other), rtl::EInvalidCast);
  EXPECT_EQ(b.Count(), 12);
  std::unique_ptr<THtPath> c(b.Clone());
  EXPECT_EQ(U8(c->AsString()), U8(b.AsString()));
  EXPECT_EQ(c->CustomPath(), c.get());
}

TEST(Path, LastPointOfEachKind) {
  THtCustomPath p;
  EXPECT_EQ(p.LastPoint(), TPointF(0, 0));
  p.MoveTo(3, 4);
  p.CloseFigure();
  EXPECT_EQ(p.LastPoint(), TPointF(3, 4));
  // An elliptic arc ends at its polar end angle: 45 degrees from the centre.
  THtCustomPath a;
  // The radii are 20 and 10. A point at 45 degrees has x = y, so 5x² = 400 and x is about 8.944;
  // taking 45 as the ellipse parameter would give 14.14,7.07.
  a.AddArc(-20, -10, 40, 20, 0, 45, 1);
  const TPointF e = a.LastPoint();
  EXPECT_NEAR(e.X, e.Y, 1e-4);
  EXPECT_NEAR(e.X * e.X / 400 + e.Y * e.Y / 100, 1, 1e-5);
}

TEST(Path, ArcToBezierSegments) {
  TPointFArray pts;
  THtPath::ArctoBezier(0, 0, 1, 1, 0, M_PI / 2, pts);
  EXPECT_EQ(pts.size(), 4u);
  pts.clear();
  THtPath::ArctoBezier(0, 0, 1, 1, 0, 3 * M_PI / 2 + 0.001, pts);
  // One start point plus three per segment of at most a quarter turn: just over three quarters
  // needs a fourth segment, so 1 + 4 * 3 = 13.
  EXPECT_EQ(pts.size(), 13u);
  pts.clear();
  THtPath::ArctoBezier(0, 0, 1, 1, 0, 1e9, pts);  // clamped to one turn
  EXPECT_EQ(pts.size(), 13u);
  pts.clear();
  THtPath::ArctoBezier(0, 0, 1, 1, 0, 0, pts);
  EXPECT_TRUE(pts.empty());
  THtPath::ArctoBezier(0, 0, 1, 1, 0, NAN, pts);
  EXPECT_TRUE(pts.empty());
}
