#include "rtl/geometry.h"

#include <algorithm>
#include <cmath>

#include "rtl/numbers.h"

namespace rtl {

float TPointF::Length() const { return std::hypot(X, Y); }

float TPointF::Distance(const TPointF& o) const { return std::hypot(X - o.X, Y - o.Y); }

bool TRectF::IntersectsWith(const TRectF& r) const {
  return Left < r.Right && Right > r.Left && Top < r.Bottom && Bottom > r.Top;
}

// Coordinates beyond the 32-bit range saturate; NaN becomes 0.
TRect TRectF::Round() const {
  return TRect(SaturateToInt32(std::round(double(Left))), SaturateToInt32(std::round(double(Top))),
               SaturateToInt32(std::round(double(Right))), SaturateToInt32(std::round(double(Bottom))));
}

namespace {

// Intersection and union for both rectangle types; emptiness is each type's own IsEmpty.
template <typename R>
R Intersection(const R& a, const R& b) {
  R r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  return r.IsEmpty() ? R() : r;
}

template <typename R>
R Union(const R& a, const R& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? R() : b;
  if (b.IsEmpty()) return a;
  return R(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
}

}  // namespace

TRectF IntersectRect(const TRectF& a, const TRectF& b) { return Intersection(a, b); }

TRectF UnionRect(const TRectF& a, const TRectF& b) { return Union(a, b); }

TRect IntersectRect(const TRect& a, const TRect& b) { return Intersection(a, b); }

TRect UnionRect(const TRect& a, const TRect& b) { return Union(a, b); }

TRectF NormalizeRect(const TRectF& r) {
  return TRectF(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::max(r.Top, r.Bottom));
}

TPointF PointF(float x, float y) { return TPointF(x, y); }

TRectF RectF(float l, float t, float r, float b) { return TRectF(l, t, r, b); }

}  // namespace rtl
