/*
 * Turns vector paths into TrueType glyph records. EncodeGlyphOutline collects rounded absolute
 * points, replacing each cubic by quadratics through AddCubic, then takes the bounding box,
 * changes the points to deltas and writes end points, flags and coordinates to Glyph.Data.
 * AddGlyphComponent instead builds a composite glyph, one appended record per call. Words in
 * Glyph.Data are stored high byte first, while the header fields stay in native order until
 * SwapGlyphHeader is called.
 */
#include "fonts/truetype_glyph_encoding.h"

#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"

namespace qv {

namespace {

// Two coordinates in this range differ by at most 32767, so every delta between points fits a
// signed 16-bit word.
constexpr int32_t kMinCoord = -16384, kMaxCoord = 16383;
// Contour end indices are 16-bit: an outline keeps at most this many points.
constexpr size_t kMaxPoints = 65535;

int16_t RoundCoord(float V) {
  if (std::isnan(V)) return 0;
  double r = std::nearbyint(double(V));
  return int16_t(std::clamp<double>(r, kMinCoord, kMaxCoord));
}

void PutWord(TBytes& B, uint16_t V) {
  B.push_back(uint8_t(V >> 8));
  B.push_back(uint8_t(V));
}

}  // namespace

// Points beyond the limit are dropped silently; the highest index is thus 65534.
void AddGlyphPoint(std::vector<TOTFGlyphPoint>& Points, uint8_t OnCurve, uint8_t EndOfContour, float X, float Y) {
  if (Points.size() >= kMaxPoints) return;
  Points.push_back(TOTFGlyphPoint{RoundCoord(X), RoundCoord(Y), OnCurve, EndOfContour});
}

// Halves the curve at its middle by repeated midpoints. Res[0..3] and Res[3..6] are the two halves
// and share Res[3]. X values 0, 0, 8, 8 give 0, 0, 2, 4, 6, 8, 8.
void SplitCubic(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3, TPointF (&Res)[7]) {
  auto mid = [](const TPointF& a, const TPointF& b) { return TPointF((a.X + b.X) * 0.5f, (a.Y + b.Y) * 0.5f); };
  TPointF a = mid(P0, P1), b = mid(P1, P2), c = mid(P2, P3);
  TPointF ab = mid(a, b), bc = mid(b, c);
  TPointF m = mid(ab, bc);
  Res[0] = P0;
  Res[1] = a;
  Res[2] = ab;
  Res[3] = m;
  Res[4] = bc;
  Res[5] = c;
  Res[6] = P3;
}

// Reads four consecutive points and returns (3 c1 + 3 c2 - s - e) / 4. For a cubic that is really
// a quadratic this restores its control point: 0, 4, 4, 0 gives 6.
TPointF QuadraticControlPoint(const TPointF* Half) {
  const TPointF& s = Half[0];
  const TPointF& c1 = Half[1];
  const TPointF& c2 = Half[2];
  const TPointF& e = Half[3];
  float cx = (c1.X + c2.X) / 2, cy = (c1.Y + c2.Y) / 2;
  float ex = (s.X + e.X) / 2, ey = (s.Y + e.Y) / 2;
  return TPointF((cx - ex) / 2 + cx, (cy - ey) / 2 + cy);
}

// The result is start, control, middle, control, end. Fewer than four points come back unchanged,
// and points after the fourth are ignored.
TPointFArray CubicToQuadratic(const TPointFArray& Points) {
  if (Points.size() < 4) return Points;
  TPointF h[7];
  SplitCubic(Points[0], Points[1], Points[2], Points[3], h);
  return {Points[0], QuadraticControlPoint(&h[0]), h[3], QuadraticControlPoint(&h[3]), Points[3]};
}

// Level n stands for 2^n quadratics, so each further level divides the error by 8. With a third
// difference of 1000 and a tolerance of 0.5 the error runs 6.01, 0.75, 0.09, which gives level 3.
int32_t CubicSplitLevel(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3, float Tolerance) {
  // A cubic of n equal pieces, each drawn by the quadratic of QuadraticControlPoint, strays from
  // it by at most sqrt(3) / 36 * |P3 - 3 P2 + 3 P1 - P0| / n^3 (the difference of the two curves
  // is that third difference times 3 t (1 - t) (1 - 2 t) / 6 on every piece).
  const double dx = double(P3.X) - 3.0 * P2.X + 3.0 * P1.X - P0.X;
  const double dy = double(P3.Y) - 3.0 * P2.Y + 3.0 * P1.Y - P0.Y;
  double err = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy) / 8.0;
  if (!std::isfinite(err)) return kMaxCubicSplitLevel;
  int32_t level = 1;
  // Written as a negation so that a NaN tolerance goes to the deepest level instead of ending the
  // loop at once.
  while (level < kMaxCubicSplitLevel && !(err <= double(Tolerance))) {
    err /= 8.0;
    ++level;
  }
  return level;
}

// P0 is not added: it must already be the last point of the list. The first half is handled before
// the second, which keeps the points in drawing order.
void AddCubic(std::vector<TOTFGlyphPoint>& Points, const TPointF& P0, const TPointF& P1, const TPointF& P2,
              const TPointF& P3, int32_t Level) {
  TPointF h[7];
  SplitCubic(P0, P1, P2, P3, h);
  if (Level <= 1) {
    const TPointF a = QuadraticControlPoint(&h[0]), b = QuadraticControlPoint(&h[3]);
    AddGlyphPoint(Points, 0, 0, a.X, a.Y);
    AddGlyphPoint(Points, 1, 0, h[3].X, h[3].Y);
    AddGlyphPoint(Points, 0, 0, b.X, b.Y);
    AddGlyphPoint(Points, 1, 0, P3.X, P3.Y);
    return;
  }
  AddCubic(Points, h[0], h[1], h[2], h[3], Level - 1);
  AddCubic(Points, h[3], h[4], h[5], h[6], Level - 1);
}

void EncodeGlyphOutline(TOTFGlyph& Glyph, const THtCustomPath& Path, float Tolerance) {
  // The points of the outline are counted first and room made for them once: a curve split
  // into many pieces (coordinates far out make every cubic split as deep as allowed) adds its
  // points without moving the list again and again.
  size_t count = 0;
  {
    TPointF last;
    for (int32_t r = 0; r < Path.Count() && count < kMaxPoints; ++r) {
      const THtPathRec& rec = Path.Recs(r);
      if (rec.Kind == prMoveTo || rec.Kind == prLineTo) {
        ++count;
        // Rounded just as AddGlyphPoint does it, so that this pass finds the same split levels as
        // the one that adds the points.
        last = TPointF(float(RoundCoord(rec.Point.X)), float(RoundCoord(rec.Point.Y)));
      } else if (rec.Kind == prCurveTo) {
        for (size_t k = 0; k + 3 <= rec.Points.size(); k += 3) {
          const TPointF& end = rec.Points[k + 2];
          // Level 1 adds four points and each further level doubles them: level 3 adds 16.
          count += size_t(4) << (CubicSplitLevel(last, rec.Points[k], rec.Points[k + 1], end, Tolerance) - 1);
          last = TPointF(float(RoundCoord(end.X)), float(RoundCoord(end.Y)));
        }
      }
    }
  }
  std::vector<TOTFGlyphPoint> pts;
  pts.reserve(std::min(count, kMaxPoints));
  for (int32_t r = 0; r < Path.Count(); ++r) {
    const THtPathRec& rec = Path.Recs(r);
    switch (rec.Kind) {
      case prMoveTo:
        AddGlyphPoint(pts, 1, 0, rec.Point.X, rec.Point.Y);
        // A new figure ends the contour before it, even if the path did not close that one.
        if (pts.size() >= 2) pts[pts.size() - 2].EndOfContour = 1;
        break;
      case prLineTo:
        AddGlyphPoint(pts, 1, 0, rec.Point.X, rec.Point.Y);
        break;
      case prCurveTo:
        for (size_t k = 0; k + 3 <= rec.Points.size(); k += 3) {
          // Starts from the stored, rounded point rather than the path's own, so that the pieces
          // join without a gap.
          TPointF start = pts.empty() ? TPointF() : TPointF(pts.back().X, pts.back().Y);
          const TPointF& c1 = rec.Points[k];
          const TPointF& c2 = rec.Points[k + 1];
          const TPointF& end = rec.Points[k + 2];
          AddCubic(pts, start, c1, c2, end, CubicSplitLevel(start, c1, c2, end, Tolerance));
        }
        break;
      case prCloseFigure:
        if (!pts.empty()) pts.back().EndOfContour = 1;
        break;
      default:
        break;
    }
  }
  pts.shrink_to_fit();

  // Bounding box over every point, off-curve ones included.
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // Must run before the deltas are formed, as they overwrite the absolute coordinates.
  if (!pts.empty()) {
    xMin = xMax = pts[0].X;
    yMin = yMax = pts[0].Y;
    for (const TOTFGlyphPoint& p : pts) {
      xMin = std::min(xMin, p.X);
      xMax = std::max(xMax, p.X);
      yMin = std::min(yMin, p.Y);
      yMax = std::max(yMax, p.Y);
    }
  }
  // Deltas from the previous point; point 0 keeps its delta from the origin.
  for (size_t i = pts.size(); i-- > 1;) {
    // Going from the end keeps the previous point absolute until it has been used: 10, 30, 25
    // becomes 10, 20, -5.
    pts[i].X = int16_t(pts[i].X - pts[i - 1].X);
    pts[i].Y = int16_t(pts[i].Y - pts[i - 1].Y);
  }
  // An empty outline is stored as one point at the origin; the code below relies on at least one
  // point for flags[0] and the last index.
  if (pts.empty()) pts.push_back(TOTFGlyphPoint{0, 0, 1, 1});

  TBytes flags, xs, ys;
  std::vector<uint16_t> ends;
  flags.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const TOTFGlyphPoint& p = pts[i];
    uint8_t f = p.OnCurve ? 1 : 0;
    // A zero delta sets one flag and writes no byte; up to 255 it writes the magnitude as one
    // byte, with the other flag bit telling a positive sign; beyond that it writes a signed word
    // and sets neither. So -5 writes 5 with the short flag alone, and 300 writes 01 2C.
    auto coord = [&f](int32_t d, uint8_t sameOrPositive, uint8_t shortFlag, TBytes& out) {
      if (d == 0) {
        f |= sameOrPositive;
      } else if (std::abs(d) > 255) {
        PutWord(out, uint16_t(int16_t(d)));
      } else {
        f |= shortFlag;
        out.push_back(uint8_t(std::abs(d)));
        if (d > 0) f |= sameOrPositive;
      }
    };
    coord(p.X, 0x10, 0x02, xs);
    coord(p.Y, 0x20, 0x04, ys);
    flags.push_back(f);
    if (p.EndOfContour) ends.push_back(uint16_t(i));
  }
  const uint16_t last = uint16_t(pts.size() - 1);
  // The last point ends a contour even when the path leaves its final figure open.
  if (ends.empty() || ends.back() != last) ends.push_back(last);

  // Runs of equal flags after flag 0 become a flag with the repeat bit and a count. A count
  // is one byte: a longer run is cut into pieces of 256 flags from its end, the piece left
  // over at its start first.
  TBytes packed;
  packed.reserve(flags.size());
  packed.push_back(flags[0]);
  for (size_t i = 1; i < flags.size();) {
    size_t j = i;
    while (j + 1 < flags.size() && flags[j + 1] == flags[i]) ++j;
    size_t len = j - i + 1;
    // A run of 300 has a head of 44 and one full piece, written as the flag with count 43, then
    // the flag with count 255. The count tells the repeats after the first flag.
    size_t head = len % 256;
    auto emit = [&](size_t n) {
      if (n == 1) {
        packed.push_back(flags[i]);
      } else {
        packed.push_back(uint8_t(flags[i] | 0x08));
        packed.push_back(uint8_t(n - 1));
      }
    };
    if (head) emit(head);
    for (size_t k = 0; k < len / 256; ++k) emit(256);
    i = j + 1;
  }

  Glyph.numberOfContours = int16_t(std::min<size_t>(ends.size(), 32767));
  Glyph.xMin = xMin;
  Glyph.yMin = yMin;
  Glyph.xMax = xMax;
  Glyph.yMax = yMax;
  Glyph.EndPoints = ends;
  Glyph.InstructionLength = 0;
  Glyph.Instructions.clear();
  Glyph.Data.clear();
  Glyph.Data.reserve(ends.size() * 2 + 2 + packed.size() + xs.size() + ys.size());
  for (uint16_t e : ends) PutWord(Glyph.Data, e);
  // The instruction length, zero, which has to stand between the end points and the flags.
  PutWord(Glyph.Data, 0);
  Glyph.Data.insert(Glyph.Data.end(), packed.begin(), packed.end());
  Glyph.Data.insert(Glyph.Data.end(), xs.begin(), xs.end());
  Glyph.Data.insert(Glyph.Data.end(), ys.begin(), ys.end());
  Glyph.Flags = std::move(packed);
  // From here on Glyph.Points holds deltas, not positions.
  Glyph.Points = std::move(pts);
  MarkContourEnds(Glyph);
  Glyph.Empty = Glyph.Points.empty() && Glyph.numberOfContours == 0;
}

// Call once per component in order, with Last set on the final one: bit 0x20 tells a reader that
// another record follows. The offsets are written as words, and the bounding box is left for the
// caller to set.
void AddGlyphComponent(TOTFGlyph& Glyph, uint16_t GlyphIndex, int16_t DX, int16_t DY, bool Last) {
  Glyph.numberOfContours = -1;
  PutWord(Glyph.Data, Last ? 0x0003 : 0x0023);
  PutWord(Glyph.Data, GlyphIndex);
  PutWord(Glyph.Data, uint16_t(DX));
  PutWord(Glyph.Data, uint16_t(DY));
  Glyph.Empty = false;
}

// Indices past the point list are skipped. Marks are added, but existing ones are not cleared.
void MarkContourEnds(TOTFGlyph& Glyph) {
  for (uint16_t e : Glyph.EndPoints)
    if (e < Glyph.Points.size()) Glyph.Points[e].EndOfContour = 1;
}

// Works in place, so a second call restores the values; between the two, numberOfContours and the
// box must not be used as numbers.
void SwapGlyphHeader(TOTFGlyph& Glyph) {
  for (int16_t* f : {&Glyph.numberOfContours, &Glyph.xMin, &Glyph.yMin, &Glyph.xMax, &Glyph.yMax})
    *f = int16_t(Swap16(uint16_t(*f)));
}

}  // namespace qv
