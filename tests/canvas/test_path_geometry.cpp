// Flattening, hit tests, transforms and the text round trip of record-list paths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "canvas/path.h"
#include "canvas/path_geometry.h"

using namespace qv;

namespace {

std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

// Points on the outline of a path, densely: vertices, curves evaluated, arcs sampled.
std::vector<TPointF> Outline(const THtCustomPath& p) {
  std::vector<TPointF> pts;
  TPointF pen;
  for (int32_t i = 0; i < p.Count(); ++i) {
    const THtPathRec& r = p.Recs(i);
    switch (r.Kind) {
      case prMoveTo:
      case prLineTo:
        pts.push_back(r.Point);
        pen = r.Point;
        break;
      case prCurveTo:
        // Each triple is one cubic that starts where the one before ended, so the pen moves on to
        // its last point after every segment.
        for (size_t k = 0; k + 3 <= r.Points.size(); k += 3) {
          const TPointF a = pen, b = r.Points[k], c = r.Points[k + 1], d = r.Points[k + 2];
          for (int j = 1; j <= 64; ++j) {
            const float t = j / 64.0f, u = 1 - t;
            pts.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
          }
          pen = d;
        }
        break;
      case prArc:
      case prEllipse: {
        // One geometry class serves arcs and ellipses: sampling from T0 to T1 in 256 steps follows
        // the sweep in its own direction, and End leaves the pen where the next record starts.
        const path_geometry::TArcGeometry g(r);
        for (int j = 0; j <= 256; ++j) pts.push_back(g.At(g.T0 + (g.T1 - g.T0) * j / 256));
        pen = g.End();
        break;
      }
      // Records without a drawn point, such as a close, add nothing, so the closing edge is not
      // part of the measured outline.
      default:
        break;
    }
  }
  return pts;
}

// Largest distance from a point of one outline to the polyline of the other.
double Distance(const std::vector<TPointF>& a, const std::vector<TPointF>& b) {
  // Measures one way only: extra parts of b go unnoticed, so callers also swap the arguments. An
  // empty b leaves the result at 1e30, an empty a gives 0.
  double worst = 0;
  for (const TPointF& p : a) {
    double best = 1e30;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
      const double dx = b[i + 1].X - b[i].X, dy = b[i + 1].Y - b[i].Y;
      const double len2 = dx * dx + dy * dy;
      // Projects the point on the segment and clamps to its ends. Repeated points give a segment
      // of length zero; t is then 0, which avoids the division and measures to that point.
      double t = len2 > 0 ? ((p.X - b[i].X) * dx + (p.Y - b[i].Y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(p.X - (b[i].X + t * dx), p.Y - (b[i].Y + t * dy)));
    }
    if (b.size() == 1) best = std::hypot(p.X - b[0].X, p.Y - b[0].Y);
    worst = std::max(worst, best);
  }
  return worst;
}

}  // namespace

TEST(PathGeometry, TextRoundTripKeepsEveryRecordKind) {
  const std::function<void(THtCustomPath&)> builders[] = {
      [](THtCustomPath& p) { p.AddRectangle(1.5f, 2.25f, 10, 20); },
      [](THtCustomPath& p) {
        p.MoveTo(0, 0);
        p.AddBeziers({{10, 0}, {20, 10}, {20, 20}, {20, 30}, {10, 40}, {0, 40}});
        p.LineTo(-5, 20);
        p.CloseFigure();
      },
      [](THtCustomPath& p) { p.AddEllipse(10, 20, 40, 16); },  // was lost in the text form
      [](THtCustomPath& p) {
        p.MoveTo(0, 0);
        p.LineTo(50, 0);
        p.AddArc(40, 10, 40, 20, 30, 120, 1);  // starts away from the pen: joined by a line
      },
      [](THtCustomPath& p) { p.AddArc(0, 0, 30, 10, 0, 360, 1); },  // a full turn as first record
      [](THtCustomPath& p) { p.AddArc(0, 0, 30, 10, 200, -250, 1); },
      [](THtCustomPath& p) { p.AddRoundRect(0, 0, 40, 30, 6, 4); },
      [](THtCustomPath& p) {
        p.MoveTo(5, 5);
        p.AddQBeziers({{10, 0}, {15, 5}, {20, 10}, {25, 5}});
      },
  };
  for (size_t i = 0; i < std::size(builders); ++i) {
    THtCustomPath p;
    builders[i](p);
    const String text = p.AsString();
    THtCustomPath q;
    q.Parse(text);
    const auto a = Outline(p), b = Outline(q);
    ASSERT_FALSE(b.empty()) << i << " " << U8(text);
    // Both directions are needed: the first finds outline lost in the text, the second finds
    // outline that the text added. The 0.02 leaves room for rounded numbers and sampling.
    EXPECT_LT(Distance(a, b), 0.02) << i << " " << U8(text);
    EXPECT_LT(Distance(b, a), 0.02) << i << " " << U8(text);
    TRectF ra, rb;
    p.GetBounds(ra, nullptr);
    q.GetBounds(rb, nullptr);
    EXPECT_NEAR(ra.Left, rb.Left, 0.02) << i;
    EXPECT_NEAR(ra.Top, rb.Top, 0.02) << i;
    EXPECT_NEAR(ra.Right, rb.Right, 0.02) << i;
    EXPECT_NEAR(ra.Bottom, rb.Bottom, 0.02) << i;
  }
}

TEST(PathGeometry, FlattenFollowsTheArcInBothDirections) {
  for (float sweep : {90.0f, -90.0f, 270.0f, -300.0f}) {
    THtCustomPath p;
    p.AddArc(-10, -10, 20, 20, 0, sweep, 1);
    THtCustomPath flat;
    p.Flatten(0.25f, flat);
    ASSERT_GE(flat.Count(), 3) << sweep;
    // Steps of at most ten degrees, in the sweep's direction.
    EXPECT_GE(flat.Count(), int(std::fabs(sweep) / 10)) << sweep;
    double prev = 0;
    for (int32_t i = 0; i < flat.Count(); ++i) {
      const TPointF q = flat.Recs(i).Point;
      EXPECT_NEAR(std::hypot(q.X, q.Y), 10, 1e-4);
      double a = std::atan2(q.Y, q.X) * 180 / M_PI;
      if (i > 0) {
        // Angles from atan2 jump from 180 to -180. The remainder brings the step back to between
        // -180 and 180, so 175 to -175 counts as +10 and not -350.
        double d = std::remainder(a - prev, 360.0);
        EXPECT_GT(d * sweep, 0) << sweep << " step " << i;
        EXPECT_LE(std::fabs(d), 10.0001) << sweep;
      }
      prev = a;
    }
    const double endAngle = std::atan2(flat.Recs(flat.Count() - 1).Point.Y, flat.Recs(flat.Count() - 1).Point.X);
    EXPECT_NEAR(std::remainder(endAngle * 180 / M_PI - sweep, 360.0), 0, 1e-3) << sweep;
  }
}

TEST(PathGeometry, FlattenBoundsHugeArcsAndCurves) {
  THtCustomPath p;
  p.AddArc(0, 0, 1e7f, 1e7f, 0, 360, 1);
  p.AddEllipse(0, 0, 1e7f, 5e6f);
  p.MoveTo(0, 0);
  p.AddBeziers({{1e7f, 0}, {1e7f, 1e7f}, {0, 1e7f}});
  THtCustomPath flat;
  p.Flatten(0.25f, flat);
  // The limit allows 4200 records for each of the three curved shapes, whatever their size.
  EXPECT_LT(flat.Count(), 3 * 4200);
  EXPECT_GT(flat.Count(), 1000);  // the step did shrink with the size

  // A curve: between 3 and 10 lines per segment.
  THtCustomPath c;
  c.MoveTo(0, 0);
  c.AddBeziers({{0, 1}, {1, 1}, {1, 0}});
  THtCustomPath fc;
  c.Flatten(0.25f, fc);
  // One move and 3 lines here, the lower limit; the same curve at 100 times the size reaches the
  // upper one with a move and 10 lines.
  EXPECT_EQ(fc.Count(), 4);
  THtCustomPath longc;
  longc.MoveTo(0, 0);
  longc.AddBeziers({{0, 100}, {100, 100}, {100, 0}});
  THtCustomPath fl;
  longc.Flatten(0.25f, fl);
  EXPECT_EQ(fl.Count(), 11);
}

TEST(PathGeometry, ContainsPoint) {
  THtCustomPath sq;
  sq.AddRectangle(0, 0, 10, 10);
  EXPECT_TRUE(sq.ContainsPoint(5, 5));
  EXPECT_FALSE(sq.ContainsPoint(15, 5));
  // The test line passes through vertices: a point level with a corner.
  THtCustomPath diamond;
  diamond.MoveTo(5, 0);
  diamond.LineTo(10, 5);
  diamond.LineTo(5, 10);
  diamond.LineTo(0, 5);
  diamond.CloseFigure();
  EXPECT_TRUE(diamond.ContainsPoint(5, 5));
  // At y 5 a test line meets the corners 0,5 and 10,5, each shared by two edges. Such a corner has
  // to count as one crossing, or the answer could flip for points beside the diamond.
  EXPECT_FALSE(diamond.ContainsPoint(11, 5));
  EXPECT_FALSE(diamond.ContainsPoint(-1, 5));

  // Nested squares: the first figure decides.
  THtCustomPath nested;
  nested.AddRectangle(0, 0, 10, 10);
  nested.AddRectangle(2, 2, 6, 6);
  // The point is in both squares; an even-odd count over both would give false.
  EXPECT_TRUE(nested.ContainsPoint(5, 5));

  // A figure without a close is closed implicitly.
  THtCustomPath open;
  open.MoveTo(0, 0);
  open.LineTo(10, 0);
  open.LineTo(10, 10);
  open.LineTo(0, 10);
  EXPECT_TRUE(open.ContainsPoint(5, 5));
  open.MoveTo(20, 20);
  open.LineTo(30, 20);
  open.LineTo(30, 30);
  EXPECT_TRUE(open.ContainsPoint(5, 5));
  EXPECT_TRUE(open.ContainsPoint(29, 25));
  // The implied closing edge runs along y = x from 30,30 to 20,20: 29,25 is on the inner side,
  // 21,25 is not.
  EXPECT_FALSE(open.ContainsPoint(21, 25));

  // Ellipses and arcs count by their outline.
  THtCustomPath e;
  e.AddEllipse(0, 0, 40, 20);
  EXPECT_TRUE(e.ContainsPoint(20, 10));
  EXPECT_TRUE(e.ContainsPoint(2, 10));
  // Inside the box but outside the outline: the centre is 20,10, and (17/20)² + (8/10)² = 1.36 is
  // more than 1, while 2,10 gives 0.81.
  EXPECT_FALSE(e.ContainsPoint(3, 2));
  EXPECT_FALSE(e.ContainsPoint(41, 10));
  THtCustomPath half;
  // Angles grow towards larger y, so the sweep from 0 to 180 passes 10,20 and the chord lies at y
  // 10.
  half.AddArc(0, 0, 20, 20, 0, 180, 1);  // the lower half, closed by its chord
  EXPECT_TRUE(half.ContainsPoint(10, 15));
  EXPECT_FALSE(half.ContainsPoint(10, 5));
  EXPECT_FALSE(THtCustomPath().ContainsPoint(0, 0));
}

TEST(PathGeometry, TransformKeepsArcsAndEllipsesOnTheirOutline) {
  THtMatrixData m;
  m.Reset();
  m.Rotate(30);
  m.Scale(2, 1);
  m.Translate(5, -3);
  const std::function<void(THtCustomPath&)> builders[] = {
      [](THtCustomPath& p) { p.AddEllipse(10, 20, 40, 16); },
      [](THtCustomPath& p) {
        p.MoveTo(0, 0);
        p.AddArc(0, 0, 40, 20, 20, 100, 1);
      },
      [](THtCustomPath& p) { p.AddArc(0, 0, 40, 20, 300, -200, 1); },
      [](THtCustomPath& p) {
        p.MoveTo(1, 1);
        p.AddBeziers({{2, 5}, {8, 5}, {9, 1}});
        p.CloseFigure();
      },
  };
  for (size_t i = 0; i < std::size(builders); ++i) {
    THtCustomPath p, q;
    builders[i](p);
    builders[i](q);
    // Only q is transformed as a path; the sampled points of p are transformed one by one and
    // serve as the reference. Rotation with uneven scaling tilts an ellipse, so an upright box
    // alone cannot describe the result.
    q.Transform(m);
    auto a = Outline(p);
    for (TPointF& pt : a) pt = m.TransformPoint(pt);
    const auto b = Outline(q);
    EXPECT_LT(Distance(a, b), 0.02) << i;
    EXPECT_LT(Distance(b, a), 0.02) << i;
  }
  // Under a translation an ellipse stays an ellipse record.
  THtCustomPath e;
  e.AddEllipse(0, 0, 4, 2);
  THtMatrixData t;
  t.Init(1, 0, 0, 1, 3, 4);
  e.Transform(t);
  ASSERT_EQ(e.Count(), 1);
  EXPECT_EQ(e.Recs(0).Kind, prEllipse);
  EXPECT_EQ(e.Recs(0).Points[0], TPointF(3, 4));
}

TEST(PathGeometry, TranslateMovesEveryKind) {
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{1, 1}, {2, 2}, {3, 0}});
  p.AddArc(0, 0, 2, 2, 0, 90, 1);
  p.AddEllipse(5, 5, 1, 1);
  TRectF before, after;
  p.GetBounds(before, nullptr);
  p.Translate(10, 20);
  p.GetBounds(after, nullptr);
  // Before the move the bounds are 0,0 to 6,6, after it 10,20 to 16,26. A record of any of the
  // four kinds left behind would hold the left edge below 10.
  EXPECT_EQ(after, TRectF(before.Left + 10, before.Top + 20, before.Right + 10, before.Bottom + 20));
}

TEST(PathGeometry, HitTestOfArcsMatchesTheirFlattenedOutline) {
  // Arcs far from the test line take short cuts; the answer must be that of the polygon the
  // arcs flatten to (at the hit test's own tolerance), for every point of a grid.
  THtCustomPath p;
  p.AddRoundRect(0, 0, 40, 30, 8, 6);
  p.CloseFigure();
  p.MoveTo(50, 0);
  p.LineTo(60, 0);
  p.AddArc(55, 5, 20, 10, 270, 180, 1);
  p.AddArc(45, 20, 30, 20, 0, -270, 1);
  p.LineTo(50, 40);
  p.MoveTo(90, 10);
  p.AddArc(80, 0, 30, 30, 90, 300, 1);
  p.AddEllipse(10, 40, 60, 20);
  THtCustomPath flat;
  // The tolerance has to match the one of the hit test; a coarser or finer polygon differs near
  // the curved edges, and points there could count as mismatches.
  p.Flatten(0.1f, flat);
  TRectF b;
  p.GetBounds(b, nullptr);
  int mismatches = 0, inside = 0, total = 0;
  for (float y = b.Top - 2.13f; y < b.Bottom + 2; y += 0.731f)
    for (float x = b.Left - 2.29f; x < b.Right + 2; x += 0.677f) {
      const bool a = p.ContainsPoint(x, y), f = flat.ContainsPoint(x, y);
      mismatches += a != f;
      inside += a;
      ++total;
    }
  EXPECT_EQ(mismatches, 0);
  // Without this, two hit tests that answer false everywhere would agree and pass.
  EXPECT_GT(inside, total / 10);
}
