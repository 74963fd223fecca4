// The largest length the engine works with, and the checks that keep not-a-number and infinite
// values (from a document, a division by zero, a hostile size) out of layout, painting and output.
#pragma once

#include <algorithm>
#include <cmath>

#include "rtl/geometry.h"

namespace rtl {

// Lengths in px, positions and sizes from a document are clamped to +-2^30 before they size
// anything; 2^30 also stands for "no limit" where a size has none.
inline constexpr float kMaxLength = 1073741824.0f;

// Whether every coordinate is a number (neither NaN nor infinite).
inline bool IsFinite(float V) { return std::isfinite(V); }
inline bool IsFinite(const TPointF& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }
inline bool IsFinite(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

// V, or Fallback where V is NaN or infinite. Both have one type, so a double is never narrowed
// after the check.
template <class F>
F FiniteOr(F V, F Fallback) {
  return std::isfinite(V) ? V : Fallback;
}

// V within +-Limit; NaN and infinities give 0.
template <class F>
F ClampFinite(F V, F Limit) {
  return std::isfinite(V) ? std::clamp(V, -Limit, Limit) : F(0);
}

// A length within +-kMaxLength; NaN and infinities give 0.
inline float ClampLength(float V) { return ClampFinite(V, kMaxLength); }

}  // namespace rtl
