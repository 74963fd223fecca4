/*
 * Feeds path data text to Parse and checks the outcome at three levels: the building calls it
 * makes, the records they leave and the points that Flatten derives from them. The call log shows
 * how text is read even where records would merge or drop calls. Arc cases also check the
 * geometry, since several ellipses fit the same end points and the flags choose one. Malformed
 * text either raises an exception or yields finite numbers, and calls made before an exception are
 * not undone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "canvas/path.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

// Values below 5e-5 in size print as 0, so rounding residue of arc arithmetic, or a negative zero,
// does not change the expected text.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", std::fabs(v) < 5e-5 ? 0.0 : v);
  return b;
}

// Logs the building calls the parser makes, one word each, then builds as usual.
class TCallLog : public THtCustomPath {
 public:
  std::string Log;

  void MoveTo(float x, float y) override {
    Put("M" + Num(x) + "," + Num(y));
    THtCustomPath::MoveTo(x, y);
  }
  void LineTo(float x, float y) override {
    Put("L" + Num(x) + "," + Num(y));
    THtCustomPath::LineTo(x, y);
  }
  void AddBeziers(const TPointFArray& p) override {
    // The base AddQBeziers converts its points and calls AddBeziers, which arrives here again
    // through the virtual call. The flag is set for that time, so a quadratic is logged once as Q
    // and not a second time as C.
    if (!FInQuad) Put("C" + Pts(p));
    THtCustomPath::AddBeziers(p);
  }
  void AddQBeziers(const TPointFArray& p) override {
    Put("Q" + Pts(p));
    FInQuad = true;
    THtPath::AddQBeziers(p);  // hands the cubic form to AddBeziers
    FInQuad = false;
  }
  void AddArc(float X, float Y, float w, float h, float s, float sw, float W) override {
    Put("A" + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h) + "," + Num(s) + "," + Num(sw));
    THtCustomPath::AddArc(X, Y, w, h, s, sw, W);
  }
  void CloseFigure() override {
    Put("Z");
    THtCustomPath::CloseFigure();
  }

 private:
  bool FInQuad = false;
  void Put(const std::string& s) { Log += (Log.empty() ? "" : " ") + s; }
  static std::string Pts(const TPointFArray& p) {
    std::string s = "[";
    for (size_t i = 0; i < p.size(); ++i) s += (i ? " " : "") + Num(p[i].X) + "," + Num(p[i].Y);
    return s + "]";
  }
};

std::string Calls(const char16_t* d) {
  TCallLog p;
  p.Parse(d);
  return p.Log;
}

}  // namespace

// A missing number reads as 0, so a lone S still gives a curve. S and T mirror the previous
// control point about the current point: 10,10 about 10,0 gives 10,-10, and with no curve before,
// T takes the current point itself. Arc radii too small for their chord grow until it fits (1
// becomes 5 for a chord of 10); a zero radius gives a line, and an arc to the current point gives
// nothing.
TEST(PathData, CommandTable) {
  struct Case {
    const char16_t* d;
    const char* calls;
  } cases[] = {
      {u"M10 20 30 40", "M10,20 L30,40"},
      {u"m10 20 5 5", "M10,20 L15,25"},
      {u"M0 0 h10 v10 h-10 z", "M0,0 L10,0 L10,10 L0,10 Z"},
      {u"M0,0L10,10", "M0,0 L10,10"},
      {u"M1.5.5", "M1.5,0.5"},
      {u"M10-5", "M10,-5"},
      {u"M 1e2 0", "M100,0"},
      {u"M 1e40 0", "M1,0"},
      {u"M+3,+4", "M3,4"},
      {u"M0 0 C 10 0 10 10 0 10 20 10 20 20 10 20", "M0,0 C[10,0 10,10 0,10 20,10 20,20 10,20]"},
      {u"M0 0 c 10 0 10 10 0 10 10 0 10 10 0 10", "M0,0 C[10,0 10,10 0,10 10,10 10,20 0,20]"},
      {u"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M0,0 C[0,10 10,10 10,0] C[10,-10 20,-10 20,0]"},
      {u"M0 0 Q 5 10 10 0 T 20 0", "M0,0 Q[5,10 10,0] Q[15,-10 20,0]"},
      {u"M0 0 Q 5 10 10 0 T 20 0 30 0", "M0,0 Q[5,10 10,0] Q[15,-10 20,0 25,10 30,0]"},
      {u"M0 0 T 10 0", "M0,0 Q[0,0 10,0]"},
      {u"M0 0 A 5 5 0 0 1 10 0", "M0,0 A0,-5,10,10,180,180"},
      {u"M0 0 A 1 1 0 0 1 10 0", "M0,0 A0,-5,10,10,180,180"},
      {u"M0 0 A 0 5 0 0 1 10 0", "M0,0 L10,0"},
      {u"M3 3 A 5 5 0 0 1 3 3", "M3,3"},
      {u"M0 0 L5 5 z 7 8 9 L 1 1", "M0,0 L5,5 Z L1,1"},  // numbers after a close are skipped
      {u"M0 0 L5 5 z z", "M0,0 L5,5 Z"},
      {u"M 0 0 L - . 5", "M0,0 L0,0 L5,0"},
      {u"M0 0 S", "M0,0 C[0,0 0,0]"},
      {u"M0 0 Lz", "M0,0 L0,0 Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Calls(c.d), c.calls) << U8(c.d);
}

TEST(PathData, ArcFlagsReadOneCharacterEach) {
  THtCustomPath p;
  // The run 1120 holds both flags and the x value: 1, 1 and 20. Read as one number it would
  // swallow the flags and shift the target.
  p.Parse(u"M0 0 a10 10 0 1120 20");
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Recs(1).Kind, prArc);
  const TPointF e = p.LastPoint();
  EXPECT_NEAR(e.X, 20, 1e-3);
  EXPECT_NEAR(e.Y, 20, 1e-3);
}

TEST(PathData, CloseReturnsToTheSubpathStart) {
  THtCustomPath p;
  p.Parse(u"M2 3 l10 0 l0 10 z l5 0");
  // After z the current point is the start again; the line after the close starts a figure.
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.Recs(4).Kind, prMoveTo);
  // The step 5,0 counts from 2,3, not from 12,13 where the last line ended.
  EXPECT_EQ(p.Recs(4).Point, TPointF(7, 3));
}

TEST(PathData, Errors) {
  TCallLog p;
  try {
    p.Parse(u"M0 0 X 5");
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), String(u"Unknown path command X"));
  }
  EXPECT_EQ(p.Log, "M0,0");
  TCallLog q;
  try {
    q.Parse(u"5 5");
    FAIL();
  } catch (const rtl::Exception& e) {
    // No command letter precedes the numbers, so the message carries a zero character in its
    // place.
    EXPECT_EQ(e.Message(), String(u"Unknown path command ") + Char(0));
  }
}

TEST(PathData, ArcsLieOnTheirEllipse) {
  // Elliptic arcs: the recorded arc must start at the current point and end at the target,
  // and every flattened point must lie on the ellipse that the data names.
  struct Case {
    const char16_t* d;
    float x0, y0, x1, y1, rx, ry, cx, cy;
  } cases[] = {
      {u"M0 0 A 20 10 0 0 1 20 10", 0, 0, 20, 10, 20, 10, 0, 10},
      {u"M0 0 A 20 10 0 1 1 20 10", 0, 0, 20, 10, 20, 10, 20, 0},
      {u"M0 0 A 20 10 0 1 0 20 10", 0, 0, 20, 10, 20, 10, 0, 10},
      {u"M10 0 A 10 30 0 0 0 0 30", 10, 0, 0, 30, 10, 30, 10, 30},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    p.Parse(c.d);
    ASSERT_EQ(p.Count(), 2) << U8(c.d);
    const THtPathRec& a = p.Recs(1);
    ASSERT_EQ(a.Kind, prArc);
    // An arc record holds its box as corner and size, so corner plus half the size is the centre.
    // For 0,0 to 20,10 with radii 20 and 10, both 0,10 and 20,0 fit; the flags decide.
    EXPECT_NEAR(a.Points[0].X + a.Points[1].X / 2, c.cx, 1e-3) << U8(c.d);
    EXPECT_NEAR(a.Points[0].Y + a.Points[1].Y / 2, c.cy, 1e-3) << U8(c.d);
    const TPointF end = p.LastPoint();
    EXPECT_NEAR(end.X, c.x1, 1e-3) << U8(c.d);
    EXPECT_NEAR(end.Y, c.y1, 1e-3) << U8(c.d);
    THtCustomPath flat;
    p.Flatten(0.25f, flat);
    ASSERT_GT(flat.Count(), 3);
    EXPECT_NEAR(flat.Recs(0).Point.X, c.x0, 1e-3);
    EXPECT_NEAR(flat.Recs(0).Point.Y, c.y0, 1e-3);
    for (int32_t i = 0; i < flat.Count(); ++i) {
      const TPointF q = flat.Recs(i).Point;
      const double e = std::pow((q.X - c.cx) / c.rx, 2) + std::pow((q.Y - c.cy) / c.ry, 2);
      EXPECT_NEAR(e, 1, 1e-3) << U8(c.d) << " point " << i;
    }
    EXPECT_NEAR(flat.Recs(flat.Count() - 1).Point.X, c.x1, 1e-3);
    EXPECT_NEAR(flat.Recs(flat.Count() - 1).Point.Y, c.y1, 1e-3);
  }
}

TEST(PathData, RotatedArcBecomesCurves) {
  THtCustomPath p;
  p.Parse(u"M0 0 A 20 10 45 0 1 20 20 L 30 30");
  // The curves continue the figure: no move between the start and the line.
  ASSERT_GE(p.Count(), 3);
  EXPECT_EQ(p.Recs(0).Kind, prMoveTo);
  for (int32_t i = 1; i + 1 < p.Count(); ++i) EXPECT_EQ(p.Recs(i).Kind, prCurveTo);
  const THtPathRec& c = p.Recs(p.Count() - 2);
  EXPECT_NEAR(c.Points.back().X, 20, 1e-3);
  EXPECT_NEAR(c.Points.back().Y, 20, 1e-3);
}

TEST(PathData, CalcArcHalfCircle) {
  THtCustomPath p;
  float rx = 5, ry = 5, cx, cy, s, sw;
  p.CalcArc(0, 0, 10, 0, rx, ry, 0, false, true, cx, cy, s, sw);
  EXPECT_NEAR(cx, 5, 1e-5);
  EXPECT_NEAR(cy, 0, 1e-5);
  EXPECT_NEAR(s, 180, 1e-3);
  EXPECT_NEAR(sw, 180, 1e-3);
  // The radii are passed in and out: the sign of -1 is dropped and both grow to 5, half the
  // distance of 10. The cleared last flag turns the sweep to -180.
  rx = 1;
  ry = -1;
  p.CalcArc(0, 0, 10, 0, rx, ry, 0, false, false, cx, cy, s, sw);
  EXPECT_NEAR(rx, 5, 1e-4);
  EXPECT_NEAR(ry, 5, 1e-4);
  EXPECT_NEAR(sw, -180, 1e-3);
  p.CalcArc(3, 3, 3, 3, rx, ry, 0, false, false, cx, cy, s, sw);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(sw, 0);
}

TEST(PathData, HostileTextEnds) {
  // Every pass consumes text, huge numbers never become infinities, and nothing is written
  // as "nan".
  const char16_t* inputs[] = {u"M", u"M-", u"M.", u"M- - - -", u"M0 0 A", u"M0 0 a1 1 0 1 1",
                              u"M0 0 c1", u"M 0 0 z - . 5", u"M1e38 1e38 L-1e38 1e38 A1e38 1 0 1 1 0 0",
                              u"M0 0 A 1e-30 1e-30 0 0 1 1e30 1e30", u"M0 0 A 5 5 1e30 1 1 1 1",
                              u"M0 0 ,,,,;;;; L 1 1"};
  for (const char16_t* d : inputs) {
    THtCustomPath p;
    EXPECT_NO_THROW(p.Parse(d)) << U8(d);
    const std::string s = U8(p.AsString());
    EXPECT_EQ(s.find("nan"), std::string::npos) << U8(d);
    EXPECT_EQ(s.find("inf"), std::string::npos) << U8(d);
    THtCustomPath flat;
    p.Flatten(0.25f, flat);
    // Flattening has to stay bounded even for radii of 1e30.
    EXPECT_LT(flat.Count(), 10000) << U8(d);
  }
  THtCustomPath big;
  // Five thousand digits exceed the float range, yet the stored coordinate has to stay finite.
  big.Parse(String(u"M") + String(5000, u'9') + u" 1");
  ASSERT_EQ(big.Count(), 1);
  EXPECT_TRUE(std::isfinite(big.Recs(0).Point.X));
}
