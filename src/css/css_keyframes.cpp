#include "css/css_keyframes.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Times are 32-bit milliseconds; sums and products of them are taken in 64 bits and kept in
// range, so that a huge duration or tick from a document never wraps around.
int32_t ClampMs(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t TCSSAnimation::CalcStepTime() {
  StepApplied = true;
  const int32_t count = int32_t(Steps.size());
  int32_t step;
  if (Elapsed != 0) {
    step = CurrentStep;
    // A step past the last keyframe (the elapsed time beyond every position) has no length.
    if (step > 0 && step < count)
      StepTime = ClampMs(int64_t(Steps[size_t(step)] - int64_t(Steps[size_t(step) - 1])) *
                         Duration / 100);
    else
      StepTime = 0;
  } else {
    step = 0;
    if (count < 2)
      StepTime = Duration;
    else
      StepTime = ClampMs((int64_t(Steps[1]) - Steps[0]) * Duration / 100);
  }
  return step;
}

bool TCSSAnimation::NextStep(int32_t DeltaMs) {
  const int32_t count = int32_t(Steps.size());
  if (Duration == 0 || count < 2) return false;
  if (Delay > 0) {
    Delay = ClampMs(int64_t(Delay) - DeltaMs);
    if (Delay > 0) return false;
  }
  if (Elapsed > 0) {
    const double share = double(Elapsed) * 100 / Duration;
    CurrentStep = count;
    for (int32_t i = 1; i < count; ++i)
      if (Steps[size_t(i)] >= share) {
        CurrentStep = i;
        break;
      }
  }
  const bool valid = CurrentStep >= 0 && CurrentStep < count;
  bool result = valid && CurrentStep != AppliedStep ? true : Elapsed < 0;
  if (valid && StepApplied && CurrentStep != AppliedStep) {
    AppliedStep = CurrentStep;
    StepApplied = false;
  }
  Elapsed = std::max<int32_t>(1, ClampMs(int64_t(Elapsed) + DeltaMs));
  if (Elapsed > Duration) {
    // The iteration is over: the next call starts again from the first step.
    if (Iterations > 0) --Iterations;
    Elapsed = -1;
    if (Iterations != 0) result = true;
    CurrentStep = 0;
    if (StepApplied && AppliedStep != 0) {
      AppliedStep = 0;
      StepApplied = false;
    }
  }
  if (AppliedStep != CurrentStep && Iterations != 0) result = true;
  return result;
}

}  // namespace qv
