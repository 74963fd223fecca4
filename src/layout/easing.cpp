/*
 * Computes eased values from closed formulas and keeps no state; the percent form runs the same
 * formulas with a duration of 100. Time is not clamped.
 */
#include "layout/easing.h"

#include <cmath>

namespace qv {

float EaseValue(TCSSTiming Timing, float t, float b, float c, float d) {
  // Negated so that a NaN duration also ends here, before the divisions.
  if (!(d > 0)) return b + c;
  switch (Timing) {
    case tmEase: {
      float u = t / (d / 2);
      if (u < 1) return c / 2 * u * u + b;
      u -= 1;
      return b - c / 2 * (u * (u - 2) - 1);
    }
    case tmEaseIn: {
      float u = t / d;
      return c * u * u + b;
    }
    case tmEaseOut: {
      float u = t / d;
      return b - c * u * (u - 2);
    }
    case tmEaseInOut: {
      float u = t / (d / 2);
      if (u < 1) return c / 2 * u * u * u + b;
      // Shifts u to -1..0: from 0 to 100, t = 75 of 100 gives u = -0.5 and 93.75.
      u -= 2;
      return c / 2 * (u * u * u + 2) + b;
    }
    default:
      return c * t / d + b;
  }
}

float EaseFloat(TCSSTiming Timing, float StartValue, float EndValue, float Percent) {
  return EaseValue(Timing, Percent, StartValue, EndValue - StartValue, 100);
}

}  // namespace qv
