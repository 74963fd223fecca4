#include "fonts/truetype_glyph_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"

namespace qv {
namespace {

struct TPt {
  int32_t X, Y;
  bool On;
  bool operator==(const TPt&) const = default;
};

// Reads a simple glyph's data back the way a TrueType reader does: absolute points and the
// contour end indices.
void DecodeSimpleGlyph(const TOTFGlyph& G, std::vector<TPt>& Points, std::vector<uint16_t>& Ends) {
  const TBytes& d = G.Data;
  size_t p = 0;
  Ends.clear();
  for (int i = 0; i < G.numberOfContours; ++i, p += 2) Ends.push_back(GetU16BE(&d[p]));
  uint16_t ins = GetU16BE(&d[p]);
  p += 2 + ins;
  size_t n = Ends.empty() ? 0 : size_t(Ends.back()) + 1;
  std::vector<uint8_t> flags;
  while (flags.size() < n) {
    uint8_t f = d.at(p++);
    flags.push_back(f);
    if (f & 8)
      for (int r = d.at(p++); r > 0; --r) flags.push_back(f);
  }
  ASSERT_EQ(flags.size(), n);
  Points.assign(n, TPt{0, 0, false});
  for (int axis = 0; axis < 2; ++axis) {
    const uint8_t shortBit = axis ? 4 : 2, sameBit = axis ? 0x20 : 0x10;
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      uint8_t f = flags[i];
      if (f & shortBit) {
        int32_t b = d.at(p++);
        v += (f & sameBit) ? b : -b;
      } else if (!(f & sameBit)) {
        v += int16_t(GetU16BE(&d.at(p)));
        p += 2;
      }
      (axis ? Points[i].Y : Points[i].X) = v;
      Points[i].On = f & 1;
    }
  }
  EXPECT_EQ(p, d.size());
}

TEST(GlyphEncoding, Square) {
  THtCustomPath path(false);
  path.MoveTo(0, 0);
  path.LineTo(100, 0);
  path.LineTo(100, 100);
  path.LineTo(0, 100);
  path.CloseFigure();
  TOTFGlyph g;
  EncodeGlyphOutline(g, path);
  EXPECT_EQ(g.numberOfContours, 1);
  EXPECT_EQ(g.EndPoints, std::vector<uint16_t>{3});
  EXPECT_EQ(g.Data, (TBytes{0, 3, 0, 0, 0x31, 0x33, 0x35, 0x23, 0x64, 0x64, 0x64}));
  EXPECT_EQ(std::vector<int16_t>({g.xMin, g.yMin, g.xMax, g.yMax}), (std::vector<int16_t>{0, 0, 100, 100}));
  EXPECT_FALSE(g.Empty);
  EXPECT_EQ(g.Points.back().EndOfContour, 1);
}

TEST(GlyphEncoding, CubicBecomesTwoQuadratics) {
  THtCustomPath path(false);
  path.MoveTo(0, 0);
  path.AddBeziers({{0, 100}, {100, 100}, {100, 0}});
  // The two quadratics stray from this cubic by less than two units.
  TOTFGlyph g;
  EncodeGlyphOutline(g, path, 2.0f);
  std::vector<TPt> pts;
  std::vector<uint16_t> ends;
  DecodeSimpleGlyph(g, pts, ends);
  // The off-curve x values are 6.25 and 93.75 before rounding.
  const std::vector<TPt> want = {{0, 0, true}, {6, 75, false}, {50, 75, true}, {94, 75, false}, {100, 0, true}};
  EXPECT_EQ(pts, want);
  EXPECT_EQ(ends, std::vector<uint16_t>{4});
  TPointFArray q = CubicToQuadratic({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_FLOAT_EQ(q[1].X, 6.25f);
  EXPECT_FLOAT_EQ(q[3].X, 93.75f);
  EXPECT_EQ(CubicToQuadratic({{1, 2}, {3, 4}}).size(), 2u);
}

TPointF CubicAt(const TPointF* C, double T) {
  const double u = 1 - T, a = u * u * u, b = 3 * u * u * T, c = 3 * u * T * T, d = T * T * T;
  return TPointF(float(a * C[0].X + b * C[1].X + c * C[2].X + d * C[3].X),
                 float(a * C[0].Y + b * C[1].Y + c * C[2].Y + d * C[3].Y));
}

// The points of a decoded contour of quadratics (on-curve points only where they are written)
// as a fine polyline.
std::vector<TPointF> Flatten(const std::vector<TPt>& Pts) {
  std::vector<TPointF> r{TPointF(float(Pts[0].X), float(Pts[0].Y))};
  for (size_t i = 1; i + 1 < Pts.size(); i += 2) {
    EXPECT_TRUE(Pts[i + 1].On && !Pts[i].On);
    const TPt &s = Pts[i - 1], &c = Pts[i], &e = Pts[i + 1];
    for (int k = 1; k <= 64; ++k) {
      const double t = k / 64.0, u = 1 - t;
      r.emplace_back(float(u * u * s.X + 2 * u * t * c.X + t * t * e.X),
                     float(u * u * s.Y + 2 * u * t * c.Y + t * t * e.Y));
    }
  }
  return r;
}

double DistanceToPolyline(const TPointF& P, const std::vector<TPointF>& L) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < L.size(); ++i) {
    const double ax = L[i].X, ay = L[i].Y, dx = L[i + 1].X - ax, dy = L[i + 1].Y - ay;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((P.X - ax) * dx + (P.Y - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(P.X - (ax + t * dx), P.Y - (ay + t * dy)));
  }
  return best;
}

// The largest distance between a cubic and the quadratics it was encoded as, both ways.
double Stray(const TPointF* C, const std::vector<TPt>& Pts) {
  std::vector<TPointF> q = Flatten(Pts), c;
  for (int k = 0; k <= 512; ++k) c.push_back(CubicAt(C, k / 512.0));
  double d = 0;
  for (const TPointF& p : c) d = std::max(d, DistanceToPolyline(p, q));
  for (const TPointF& p : q) d = std::max(d, DistanceToPolyline(p, c));
  return d;
}

TEST(GlyphEncoding, CubicsSplitFurtherWhereTwoQuadraticsStray) {
  struct TCase {
    TPointF C[4];
    float Tolerance;
    size_t Points;  // 1 + 2 per quadratic
  };
  const TCase cases[] = {
      // The cubic above strays 1.2 units by the bound: within a unit takes four pieces.
      {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 1.0f, 9},
      // A long inflected curve: the two quadratics stray by tens of units.
      {{{0, 0}, {0, 1000}, {1000, -1000}, {1000, 0}}, 1.0f, 17},
      {{{0, 0}, {0, 1000}, {1000, -1000}, {1000, 0}}, 10.0f, 9},
      // A flat curve keeps its two quadratics at any tolerance.
      {{{0, 0}, {300, 10}, {600, 10}, {900, 0}}, 0.5f, 5},
      // The depth is bounded: a curve of the largest coordinates with no tolerance.
      {{{-16384, -16384}, {-16384, 16383}, {16383, -16384}, {16383, 16383}}, 0.0f, 1 + 2 * 64},
  };
  for (const TCase& c : cases) {
    THtCustomPath path(false);
    path.MoveTo(c.C[0].X, c.C[0].Y);
    path.AddBeziers({c.C[1], c.C[2], c.C[3]});
    TOTFGlyph g;
    EncodeGlyphOutline(g, path, c.Tolerance);
    std::vector<TPt> pts;
    std::vector<uint16_t> ends;
    DecodeSimpleGlyph(g, pts, ends);
    ASSERT_EQ(pts.size(), c.Points) << c.C[2].X;
    // Equal pieces: the on-curve point k lies on the cubic at k / n.
    const size_t n = pts.size() - 1;
    for (size_t k = 0; k <= n; k += 2) {
      const TPointF want = CubicAt(c.C, double(k) / double(n));
      EXPECT_NEAR(pts[k].X, want.X, 0.51) << k;
      EXPECT_NEAR(pts[k].Y, want.Y, 0.51) << k;
    }
    // Within the tolerance, and the rounding of the points to whole units.
    if (c.Tolerance > 0) {
      EXPECT_LE(Stray(c.C, pts), c.Tolerance + 0.71) << c.C[2].X;
    }
  }
  // The two quadratics of the long curve itself stray far: the split was needed.
  TOTFGlyph g;
  THtCustomPath path(false);
  path.MoveTo(0, 0);
  path.AddBeziers({{0, 1000}, {1000, -1000}, {1000, 0}});
  EncodeGlyphOutline(g, path, 1e9f);
  std::vector<TPt> pts;
  std::vector<uint16_t> ends;
  DecodeSimpleGlyph(g, pts, ends);
  ASSERT_EQ(pts.size(), 5u);
  const TPointF c[4] = {{0, 0}, {0, 1000}, {1000, -1000}, {1000, 0}};
  EXPECT_GT(Stray(c, pts), 20.0);
  // Coordinates that are not numbers do not deepen the split without end.
  EXPECT_EQ(CubicSplitLevel({0, 0}, {NAN, 0}, {0, 0}, {1, 1}, 1.0f), kMaxCubicSplitLevel);
  EXPECT_EQ(CubicSplitLevel({0, 0}, {0, 100}, {100, 100}, {100, 0}, NAN), kMaxCubicSplitLevel);
}

TEST(GlyphEncoding, BoxesDeltasAndContours) {
  // The first point is the rightmost; everything lies left of the origin.
  THtCustomPath path(false);
  path.MoveTo(-10, 5);
  path.LineTo(-300, 5);
  path.LineTo(-45, 260);
  path.LineTo(-300, 4);  // deltas of -290, 255 and -255 (two bytes, then one each)
  path.MoveTo(-20, -20);  // a second figure, no close: the move ends the first
  path.LineTo(-21, -30);
  TOTFGlyph g;
  EncodeGlyphOutline(g, path);
  EXPECT_EQ(g.xMax, -10);
  EXPECT_EQ(g.xMin, -300);
  EXPECT_EQ(g.numberOfContours, 2);
  EXPECT_EQ(g.EndPoints, (std::vector<uint16_t>{3, 5}));
  std::vector<TPt> pts;
  std::vector<uint16_t> ends;
  DecodeSimpleGlyph(g, pts, ends);
  const std::vector<TPt> want = {{-10, 5, true}, {-300, 5, true}, {-45, 260, true},
                                 {-300, 4, true}, {-20, -20, true}, {-21, -30, true}};
  EXPECT_EQ(pts, want);
  // -10 -> -300 is a delta of -290 (two bytes), -300 -> -45 is 255 (one byte, short flag).
  EXPECT_EQ(g.Flags[1] & 0x12, 0x00);
  EXPECT_EQ(g.Flags[2] & 0x12, 0x12);
  EXPECT_EQ(g.Flags[3] & 0x12, 0x02);
}

TEST(GlyphEncoding, FlagRuns) {
  // Five equal flags at indices 3 to 7 become flag 3 with the repeat bit and the count 4.
  THtCustomPath path(false);
  path.MoveTo(0, 0);
  path.LineTo(0, 50);
  path.LineTo(100, 50);
  for (int i = 1; i <= 5; ++i) path.LineTo(100.f + 10 * i, 50.f + 10 * i);
  TOTFGlyph g;
  EncodeGlyphOutline(g, path);
  EXPECT_EQ(g.Flags, (TBytes{0x31, 0x35, 0x33, 0x3F, 4}));
  std::vector<TPt> pts;
  std::vector<uint16_t> ends;
  DecodeSimpleGlyph(g, pts, ends);
  EXPECT_EQ(pts.size(), 8u);

  // A run of 601 equal flags: pieces of 256 from its end, the 89 left over first.
  THtCustomPath line(false);
  line.MoveTo(0, 0);
  for (int i = 1; i <= 601; ++i) line.LineTo(float(i), float(i));
  TOTFGlyph z;
  EncodeGlyphOutline(z, line);
  EXPECT_EQ(z.Flags, (TBytes{0x31, 0x3F, 88, 0x3F, 255, 0x3F, 255}));
  DecodeSimpleGlyph(z, pts, ends);
  ASSERT_EQ(pts.size(), 602u);
  EXPECT_EQ(pts[601], (TPt{601, 601, true}));
}

TEST(GlyphEncoding, EmptyPathsAndClamping) {
  THtCustomPath empty(false);
  TOTFGlyph e;
  EncodeGlyphOutline(e, empty);
  EXPECT_EQ(e.numberOfContours, 1);
  EXPECT_EQ(std::vector<int16_t>({e.xMin, e.yMin, e.xMax, e.yMax}), (std::vector<int16_t>{0, 0, 0, 0}));
  ASSERT_EQ(e.Points.size(), 1u);
  // Coordinates beyond the range are clamped, and every delta still fits its 16 bits.
  THtCustomPath far(false);
  far.MoveTo(-1e9f, 1e9f);
  far.LineTo(1e9f, -1e9f);
  far.CloseFigure();
  TOTFGlyph f;
  EncodeGlyphOutline(f, far);
  std::vector<TPt> pts;
  std::vector<uint16_t> ends;
  DecodeSimpleGlyph(f, pts, ends);
  EXPECT_EQ(pts, (std::vector<TPt>{{-16384, 16383, true}, {16383, -16384, true}}));
  // Halves round to even.
  std::vector<TOTFGlyphPoint> p;
  AddGlyphPoint(p, 1, 0, 2.5f, -3.5f);
  EXPECT_EQ(p[0].X, 2);
  EXPECT_EQ(p[0].Y, -4);
}

TEST(GlyphEncoding, ComponentsMarksAndHeader) {
  TOTFGlyph g;
  AddGlyphComponent(g, 5, 0, 0, false);
  AddGlyphComponent(g, 9, 120, 300, true);
  EXPECT_EQ(g.numberOfContours, -1);
  EXPECT_EQ(g.Data, (TBytes{0x00, 0x23, 0x00, 0x05, 0, 0, 0, 0, 0x00, 0x03, 0x00, 0x09, 0x00, 0x78, 0x01, 0x2C}));
  EXPECT_EQ(GetCompositeComponents(g), (std::vector<uint16_t>{5, 9}));

  TOTFGlyph m;
  m.Points.resize(4);
  m.EndPoints = {1, 3, 9};
  MarkContourEnds(m);
  EXPECT_EQ(m.Points[1].EndOfContour + m.Points[3].EndOfContour, 2);
  EXPECT_EQ(m.Points[0].EndOfContour + m.Points[2].EndOfContour, 0);

  TOTFGlyph h;
  h.numberOfContours = 0x0102;
  h.xMax = -2;
  SwapGlyphHeader(h);
  EXPECT_EQ(h.numberOfContours, 0x0201);
  EXPECT_EQ(uint16_t(h.xMax), 0xFEFF);
  SwapGlyphHeader(h);
  EXPECT_EQ(h.xMax, -2);
}

}  // namespace
}  // namespace qv
