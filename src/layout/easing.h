// The timing functions of transitions and animations: the value at time T of a move from Start
// by Change over Duration.
#pragma once

#include "css/css_keyword_enums.h"

namespace qv {

// tmEase: quadratic in and out; tmEaseIn: quadratic in; tmEaseOut: quadratic out; tmEaseInOut:
// cubic in and out; tmLinear and anything else: linear. A duration of 0 or less gives the end.
float EaseValue(TCSSTiming Timing, float Time, float Start, float Change, float Duration);
// The value at Percent (0 to 100) of the way from StartValue to EndValue.
float EaseFloat(TCSSTiming Timing, float StartValue, float EndValue, float Percent);

}  // namespace qv
