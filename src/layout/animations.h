// Animated values: what a CSS transition, a CSS animation or an animated picture moves while the
// user looks at a document. The document keeps its running animations in one owning list and
// steps them on the GUI thread by the time the animation clock measured (THtDocument::Animate);
// each step writes the new value where the style reads it (a transition's current value) and
// says whether the element must be restyled or the document relaid out.
#pragma once

#include <cstdint>
#include <functional>

#include "css/css_keyword_enums.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class TCSSTransition;
class TCSSAnimation;

// Durations and delays from a document are kept within a day.
inline constexpr int32_t MaxAnimationTime = 24 * 60 * 60 * 1000;
// A time from a document within [0, MaxAnimationTime].
int32_t ClampAnimationTime(int64_t Ms);

class TAbstractAnimation {
 public:
  TAbstractAnimation() = default;
  virtual ~TAbstractAnimation() = default;
  TAbstractAnimation(const TAbstractAnimation&) = delete;
  TAbstractAnimation& operator=(const TAbstractAnimation&) = delete;

  TElement* Element = nullptr;            // whose value moves; not owned
  bool NeedRecalc = false;                // a step needs a relayout of the document
  bool ChangeStyle = false;               // a step needs the element's style computed again
  TCSSTiming Timing = tmEase;
  TCSSTransition* Transition = nullptr;   // the transition this animation runs; not owned
  TCSSAnimation* Animation = nullptr;     // the CSS animation it follows; not owned

  virtual bool Active() = 0;
  // Advances by StepTime ms (at least 1); True when the value changed.
  virtual bool NextStep(int32_t StepTime) = 0;
  virtual String AsString() { return String(); }
};

// A value that moves from a start to an end over a time, after a delay.
class TAnimatedProperty : public TAbstractAnimation {
 public:
  int32_t AllTime = 0;     // the duration in ms
  int32_t Steps = 0;
  int32_t Delay = 0;       // ms still to wait
  int32_t StartDelay = 0;
  float Position = 0;      // 0 to 1; 1 is the end

  bool Active() override { return Position != 1; }
  virtual bool StepValue(int32_t AllSteps) = 0;
};

// A colour (ARGB), interpolated in time with premultiplied alpha.
class TAnimatedColor : public TAnimatedProperty {
 public:
  uint32_t StartValue = 0, EndValue = 0;
  uint32_t* Value = nullptr;  // the colour being animated; not owned
  int32_t TimeSum = 0;        // ms elapsed after the delay
  uint32_t LastValue = 0;

  void Start(uint32_t AStartValue, uint32_t AEndValue, int32_t ATime, int32_t ADelay, uint32_t* AValue);
  void SetValue(uint32_t AValue);
  bool NextStep(int32_t StepTime) override;
  bool StepValue(int32_t T) override;
};

// An integer that moves in equal steps, one per tick.
class TAnimatedInt : public TAnimatedProperty {
 public:
  int32_t StartValue = 0, EndValue = 0;
  int32_t* Value = nullptr;  // not owned

  void Start(int32_t AStartValue, int32_t AEndValue, int32_t ATime, int32_t ADelay, int32_t* AValue);
  bool NextStep(int32_t StepTime) override;
  bool StepValue(int32_t N) override;
};

// A number or length that follows the timing function; the last half percent snaps to the end.
class TAnimatedFloat : public TAnimatedProperty {
 public:
  float StartValue = 0, EndValue = 0;
  int32_t TimeSum = 0;
  float* Value = nullptr;  // not owned

  void Start(float AStartValue, float AEndValue, int32_t ATime, int32_t ADelay, float* AValue);
  void SetValue(float AValue);
  bool NextStep(int32_t StepTime) override;
  bool StepValue(int32_t T) override;
  String AsString() override;
};

// A picture's frames: NextFrameProc advances it by the step time and answers whether the
// frame changed.
class TAnimatedImage : public TAbstractAnimation {
 public:
  std::function<bool(int32_t StepTime)> NextFrameProc;
  bool Active() override { return true; }
  bool NextStep(int32_t StepTime) override { return NextFrameProc ? NextFrameProc(StepTime) : false; }
};

// The CSS animation of its element's style.
class TAnimatedElement : public TAbstractAnimation {
 public:
  bool Active() override;
  bool NextStep(int32_t StepTime) override;
};

}  // namespace qv
