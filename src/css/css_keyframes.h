// The running state of one CSS animation of an element. An animation is played as discrete
// steps, one per keyframe of its @keyframes rule (the keyframes themselves are filed by
// TCSSKeyFrameList of the style sheet). The layout engine's animation thread advances it with
// NextStep on every tick; when the step changes, the element's style is computed again with the
// declarations of the new step's keyframe, and CalcStepTime tells how long that step lasts so
// that painting can interpolate within it.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_keyword_enums.h"
#include "foundation/object.h"
#include "rtl/strings.h"

namespace qv {

class TCSSAnimation : public TObject {
 public:
  // AppliedStep and CurrentStep 0, every other field zero or empty.
  TCSSAnimation() = default;

  int32_t AppliedStep = 0;  // the step whose keyframe the element's style currently shows
  int32_t CurrentStep = 0;  // the step the elapsed time falls in
  bool StepApplied = false; // the style has been computed for AppliedStep
  String Name;              // the @keyframes name
  int32_t Duration = 0;     // milliseconds of one iteration
  int32_t Delay = 0;        // milliseconds still to wait before the first iteration
  TCSSTiming Timing = tmEase;
  int32_t Elapsed = 0;      // milliseconds into the iteration; -1 just after one ended
  int32_t Iterations = 0;   // iterations still to run; -1 for infinite
  std::vector<int32_t> Steps;  // the keyframe positions in percent, ascending
  int32_t StepTime = 0;     // milliseconds of the current step
  // Set while the element's declarations ask for the animation; a new cascade clears it.
  bool Active = false;

  // The step the element shows now; sets StepTime to that step's length and marks the step as
  // applied.
  int32_t CalcStepTime();
  // Advances the animation by DeltaMs milliseconds; True when the element's style must be
  // computed again for a new step.
  bool NextStep(int32_t DeltaMs);
};

}  // namespace qv
