/*
 * Tests and converts rectangles and points, and computes on colours packed in 32 bits. Conversions
 * to integer coordinates, HSB channels and scaled alpha share one rounding helper that saturates,
 * so an out-of-range value never reaches the integer cast. Lightening and darkening use the
 * integer MulDiv instead, which drops fractions, and then clamp to a byte.
 */
#include "foundation/geometry_colour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/number_routines.h"

namespace qv {

namespace {

// Nearest integer, halves to even (the default rounding mode), saturated to 32 bits.
int32_t RoundEven(double v) {
  double r = std::nearbyint(v);
  // Only NaN differs from itself; it would slip past both comparisons below and make the cast
  // undefined.
  if (!(r == r)) return 0;
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

inline uint8_t ClampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// A rectangle of zero width still counts when it lies strictly inside: 5..5 against 0..10 passes
// both horizontal tests.
bool RectsIntersect(const TRectF& A, const TRectF& B) {
  return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

bool RectsIntersect(const TRect& A, const TRect& B) {
  return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

bool RectsIntersect(const TRectF& A, const TRect& B) { return RectsIntersect(A, RectToRectF(B)); }

bool RectInRect(const TRect& A, const TRect& B) {
  return A.Left >= B.Left && A.Right <= B.Right && A.Top >= B.Top && A.Bottom <= B.Bottom;
}

// Disjoint input inverts the result: 0..10 with 20..30 gives Left 20 and Right 10, so test Left <
// Right before using it.
TRectF IntersectRectF(const TRectF& A, const TRectF& B) {
  return TRectF(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom));
}

bool PtInRectF(const TRectF& R, const TPoint& P) { return PtInRectF(R, PointToPointF(P)); }

bool PtInRectF(const TRectF& R, const TPointF& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

TRect RectFToRect(const TRectF& R) {
  return TRect(RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom));
}

TPoint PointFToPoint(const TPointF& P) { return TPoint(RoundEven(P.X), RoundEven(P.Y)); }

TRectF RectToRectF(const TRect& R) { return TRectF(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)); }

TPointF PointToPointF(const TPoint& P) { return TPointF(float(P.X), float(P.Y)); }

TRectF BoundsF(float X, float Y, float W, float H) { return TRectF(X, Y, X + W, Y + H); }

uint32_t RGBToColor(uint8_t R, uint8_t G, uint8_t B) { return (uint32_t(R) << 16) | (uint32_t(G) << 8) | B; }

uint32_t LightenColor(uint32_t Color, int32_t Percent) {
  uint32_t out = Color & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t v = int32_t((Color >> shift) & 0xFF);
    // The quotient is cut, not rounded: channel 100 at 50 per cent adds 7750 / 100 = 77 and
    // becomes 177. The clamp matters for percentages above 100 or below 0.
    out |= uint32_t(ClampByte(v + MulDiv(255 - v, Percent, 100))) << shift;
  }
  return out;
}

uint32_t DarkenColor(uint32_t Color, int32_t Percent) {
  uint32_t out = Color & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t v = int32_t((Color >> shift) & 0xFF);
    out |= uint32_t(ClampByte(v - MulDiv(v, Percent, 100))) << shift;
  }
  return out;
}

THSBColor ColorToHSB(uint32_t Color) {
  double r = (Color >> 16) & 0xFF, g = (Color >> 8) & 0xFF, b = Color & 0xFF;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double delta = mx - mn;
  // Saturation is held as 0..255 until the end. Black skips the division, and greys get 0, which
  // also keeps delta = 0 out of the hue divisions.
  double s = mx != 0 ? delta * 255 / mx : 0;
  double h;
  if (s != 0) {
    if (r == mx)
      h = (g - b) / delta;
    else if (g == mx)
      h = (b - r) / delta + 2;
    else
      h = (r - g) / delta + 4;
  } else {
    h = -1;
  }
  THSBColor res;
  res.Hue = h * 60;
  // Red as maximum with more blue than green gives a negative hue; the -1 of greys passes here
  // too, -60 becoming 300.
  if (res.Hue < 0) res.Hue += 360;
  res.Saturation = s * 100 / 255;
  res.Brightness = mx * 100 / 255;
  return res;
}

uint32_t HSBToColor(double Hue, double Saturation, double Brightness) {
  uint32_t V = uint32_t(RoundEven(Brightness * 255 / 100)) & 0xFF;
  if (Saturation == 0) return V * 0x010101u;
  // Hue in sixths of a degree: 90 gives 540, so sector 1 (60 degrees wide) with f = 180, half way
  // through it.
  int32_t c = RoundEven(Hue * 6);
  int32_t f = c % 360;
  int32_t sector = c / 360;
  const double b = Brightness * 2.55;
  // Across a sector p is the constant low channel, q falls from V towards p and t rises from p
  // towards V.
  uint32_t p = uint32_t(std::min(255, RoundEven(b * (100 - Saturation) / 100))) & 0xFF;
  uint32_t q = uint32_t(RoundEven(b * (100 - Saturation * f / 360) / 100)) & 0xFF;
  uint32_t t = uint32_t(RoundEven(b * (100 - Saturation * (360 - f) / 360) / 100)) & 0xFF;
  uint32_t r, g, bl;
  switch (sector) {
    case 0: r = V; g = t; bl = p; break;
    case 1: r = q; g = V; bl = p; break;
    case 2: r = p; g = V; bl = t; break;
    case 3: r = p; g = q; bl = V; break;
    case 4: r = t; g = p; bl = V; break;
    default: r = V; g = p; bl = q; break;
  }
  return (r << 16) | (g << 8) | bl;
}

uint32_t HSBToColor(const THSBColor& HSB) { return HSBToColor(HSB.Hue, HSB.Saturation, HSB.Brightness); }

uint32_t HSBtoRGBColor(double Hue, double Saturation, double Brightness) {
  return HSBToColor(Hue, Saturation, Brightness);
}

uint32_t ApplyOpacity(uint32_t Color, float Opacity) {
  // The runtime's default tolerance for singles near 1.
  if (std::fabs(Opacity - 1.0f) <= 1e-4f) return Color;
  // 0xFF at 0.5 gives 127.5, rounded to 128.
  int32_t a = RoundEven(double(Color >> 24) * double(Opacity));
  return (uint32_t(ClampByte(a)) << 24) | (Color & 0x00FFFFFFu);
}

uint32_t SwapRedBlue(uint32_t Color) {
  return ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

uint32_t ColorRefToAlphaColor(uint32_t Color) { return SwapRedBlue(Color) | 0xFF000000u; }

}  // namespace qv
