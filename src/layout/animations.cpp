/*
 * Moves colours, integers and floats from a start to an end value, writing each intermediate value
 * through a pointer that must stay valid while steps run. Start clamps the times and writes the
 * first value; NextStep then uses up the delay and normally hands the elapsed time, or for
 * integers a step count, to StepValue. A Position of exactly 1 makes Active false and ends the
 * run, so the paths that write the final value also set it. CSS animations keep no progress here:
 * their calls go to the animation held by the element's style.
 */
#include "layout/animations.h"

#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_keyframes.h"
#include "layout/easing.h"
#include "layout/element.h"
#include "rtl/numbers.h"

namespace qv {

// A negative delay becomes 0, so the animation starts at once. The 64-bit parameter lets callers
// pass a sum that would overflow 32 bits.
int32_t ClampAnimationTime(int64_t Ms) { return int32_t(std::clamp<int64_t>(Ms, 0, MaxAnimationTime)); }

// ---- Colours --------------------------------------------------------------------------------

void TAnimatedColor::Start(uint32_t AStartValue, uint32_t AEndValue, int32_t ATime, int32_t ADelay,
                           uint32_t* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  LastValue = AStartValue;
  AllTime = ClampAnimationTime(ATime);
  Delay = ClampAnimationTime(ADelay);
  StartDelay = Delay;
  Value = AValue;
  SetValue(AStartValue);
  Position = 0;
  TimeSum = 0;
  // Without a delay the colour for 10 ms is written at once; a duration of 10 ms or less therefore
  // ends here.
  if (Delay == 0) StepValue(10);
}

void TAnimatedColor::SetValue(uint32_t AValue) {
  if (Value) *Value = AValue;
  LastValue = AValue;
}

bool TAnimatedColor::NextStep(int32_t StepTime) {
  if (!Active()) return false;
  StepTime = std::max(1, StepTime);
  if (AllTime / StepTime == 0) {
    // The whole animation is shorter than one step.
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  if (Delay <= 0) {
    TimeSum = ClampAnimationTime(int64_t(TimeSum) + StepTime);
  } else {
    Delay -= StepTime;
    if (Delay > 0) return false;
    // The part of the step that outlasted the delay counts as elapsed time: 30 ms left and a step
    // of 50 give a TimeSum of 20.
    TimeSum = -Delay;
    Delay = 0;
  }
  return StepValue(TimeSum);
}

bool TAnimatedColor::StepValue(int32_t T) {
  Position = AllTime > 0 ? std::min(float(T) / float(AllTime), 1.0f) : 1.0f;
  // In float the quotient can round up to 1 while T is still below AllTime (86399999 of 86400000).
  // Active would then be false, so the end value has to be written now.
  if (T < AllTime && Position < 1) {
    auto channel = [](uint32_t c, int shift) { return int32_t((c >> shift) & 0xFF); };
    const int32_t sa = channel(StartValue, 24), ea = channel(EndValue, 24);
    const int32_t a = sa - rtl::MulDiv(sa - ea, T, AllTime);
    uint32_t v;
    if (a < 2) {
      // Next to nothing is left to see: no colour, only the alpha.
      v = uint32_t(std::max(0, a)) << 24;
    } else {
      v = uint32_t(std::min(255, a)) << 24;
      for (int shift : {16, 8, 0}) {
        // Each channel is weighted by its alpha, interpolated, then divided by the new alpha. From
        // 0x00000000 to 0xFFFF0000 at 200 of 1000 ms, a is 51 and red's p is 51, which gives 51 *
        // 255 / 51 = 255: the red stays pure while it fades in.
        const int32_t ps = rtl::MulDiv(channel(StartValue, shift), sa, 255);
        const int32_t pe = rtl::MulDiv(channel(EndValue, shift), ea, 255);
        const int32_t p = ps - rtl::MulDiv(ps - pe, T, AllTime);
        v |= uint32_t(std::clamp(rtl::MulDiv(p, 255, a), 0, 255)) << shift;
      }
    }
    SetValue(v);
  } else {
    SetValue(EndValue);
    Position = 1;
  }
  return true;
}

// ---- Integers -------------------------------------------------------------------------------

void TAnimatedInt::Start(int32_t AStartValue, int32_t AEndValue, int32_t ATime, int32_t ADelay, int32_t* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  AllTime = ClampAnimationTime(ATime);
  Delay = ClampAnimationTime(ADelay);
  StartDelay = Delay;
  Value = AValue;
  if (Value) *Value = AStartValue;
  Position = 0;
  StepValue(10);
}

bool TAnimatedInt::NextStep(int32_t StepTime) {
  if (!Active()) return false;
  StepTime = std::max(1, StepTime);
  // Time beyond the end of the delay is dropped here, because progress is counted in steps and not
  // in elapsed ms.
  if (Delay > 0) {
    Delay -= StepTime;
    if (Delay > 0) return false;
    Delay = 0;
  }
  const int32_t n = AllTime / StepTime;
  if (n == 0) {
    if (Value) *Value = EndValue;
    Position = 1;
    return true;
  }
  return StepValue(n);
}

// N is the step count for the current step time, so the index k is found again from Position on
// each call. Position already holds the fraction for the next step. From 0 to 100 with N = 4 and
// Position 0.25, k is 1, (-100 - 2) / 4 truncates to -25, 25 is written and Position becomes 0.5.
bool TAnimatedInt::StepValue(int32_t N) {
  N = std::max(1, N);
  const int32_t k = int32_t(std::lround(double(N) * Position));
  if (k > N) {
    if (Value) *Value = EndValue;
    Position = 1;
  } else {
    // The difference is taken in 64 bits: the ends may lie far apart.
    const int64_t diff = int64_t(StartValue) - EndValue;
    const int64_t v = int64_t(StartValue) - (diff * k + (diff >= 0 ? N / 2 : -(N / 2))) / N;
    if (Value) *Value = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    // The end is reached by writing the end value: a step that would make the position 1
    // before that stops just short of it, so the next step writes the end.
    Position = k >= N ? 1.0f : std::min(float(k + 1) / float(N), std::nextafter(1.0f, 0.0f));
  }
  return true;
}

// ---- Numbers and lengths --------------------------------------------------------------------

void TAnimatedFloat::Start(float AStartValue, float AEndValue, int32_t ATime, int32_t ADelay, float* AValue) {
  StartValue = std::isfinite(AStartValue) ? AStartValue : 0;
  EndValue = std::isfinite(AEndValue) ? AEndValue : 0;
  Value = AValue;
  Delay = ClampAnimationTime(ADelay);
  StartDelay = Delay;
  // Ends this close need no run: the end value is written without waiting for the delay, and
  // Position 1 keeps NextStep from doing anything.
  if (std::fabs(EndValue - StartValue) < 0.00001f) {
    SetValue(EndValue);
    Position = 1;
    return;
  }
  AllTime = ClampAnimationTime(ATime);
  SetValue(StartValue);
  Position = 0;
  TimeSum = 0;
  if (Delay == 0) StepValue(0);
}

void TAnimatedFloat::SetValue(float AValue) {
  // From 0 to 100 the threshold is 0.5, so 99.6 is written as 100. The start value itself is never
  // snapped, since its distance is the full range.
  if (std::fabs(AValue - EndValue) < std::fabs(StartValue - EndValue) / 200) AValue = EndValue;
  if (Value) *Value = AValue;
}

bool TAnimatedFloat::NextStep(int32_t StepTime) {
  if (!Active()) return false;
  StepTime = std::max(1, StepTime);
  if (Delay <= 0) {
    TimeSum = ClampAnimationTime(int64_t(TimeSum) + StepTime);
  } else {
    Delay -= StepTime;
    if (Delay > 0) return false;
    TimeSum = -Delay;
    Delay = 0;
  }
  return StepValue(TimeSum);
}

bool TAnimatedFloat::StepValue(int32_t T) {
  if (T < AllTime) {
    Position = std::min(float(T) / float(AllTime), 1.0f);
    // The easing function takes its progress as a percentage, hence the factor 100.
    SetValue(EaseFloat(Timing, StartValue, EndValue, Position * 100));
  } else {
    SetValue(EndValue);
    Position = 1;
  }
  return true;
}

String TAnimatedFloat::AsString() {
  return u"from " + rtl::FormatFloat(u"0.######", StartValue) + u" to " + rtl::FormatFloat(u"0.######", EndValue) +
         u", time " + rtl::IntToStr(AllTime);
}

// ---- CSS animations -------------------------------------------------------------------------

bool TAnimatedElement::Active() {
  TBaseElementStyle* s = Element ? Element->FStyle.get() : nullptr;
  // Any iteration count but 0 keeps the animation running, negative ones included.
  return s && s->Animation && s->Animation->Active && s->Animation->Iterations != 0;
}

bool TAnimatedElement::NextStep(int32_t StepTime) {
  TBaseElementStyle* s = Element ? Element->FStyle.get() : nullptr;
  if (!s || !s->Animation) return false;
  return s->Animation->NextStep(std::max(1, StepTime));
}

}  // namespace qv
