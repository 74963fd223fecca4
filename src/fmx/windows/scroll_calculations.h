// The scroll box's inertial calculator. While the pointer is pressed it keeps the recent pointer
// positions; at the release their velocity (the view moves against the finger) starts a
// movement that carries on, decaying exponentially, on a 60 Hz timer, through the scroll box's
// viewport position (so ViewportPositionChange fires as for any scroll). It stops below
// StopVelocity, on the content's edge (per axis), and at a new press. Headless the timer never
// fires: callers set Clock and call Step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "fmx/windows/timer.h"
#include "rtl/geometry.h"
#include "rtl/set.h"

namespace fmx {

class TScrollBox;

enum TTouchTrack : uint8_t { ttVertical, ttHorizontal };
using TTouchTracking = rtl::Set<TTouchTrack, 8>;

class TScrollCalculations {
 public:
  explicit TScrollCalculations(TScrollBox* Owner);
  virtual ~TScrollCalculations();
  TScrollCalculations(const TScrollCalculations&) = delete;
  TScrollCalculations& operator=(const TScrollCalculations&) = delete;

  // ---- Configuration ----
  // The axes along which a drag is followed (an axis left out gets no inertia).
  TTouchTracking TouchTracking{ttVertical, ttHorizontal};
  // Off: a release starts no movement.
  bool Animation = true;
  // The decay of the velocity per second: v(t) = v0 * exp(-Deceleration * t).
  double Deceleration = 3.0;
  // Pixels per second: below it a movement does not start, or ends.
  double StopVelocity = 5.0;
  // Pixels per second: faster releases are limited to it.
  double MaxVelocity = 8000.0;
  // The time source in milliseconds (a monotonic clock unless a test sets another).
  std::function<int64_t()> Clock;

  // ---- Tracking ----
  // A press: stops a running movement and starts following the pointer (client coordinates).
  void MouseDown(float X, float Y);
  void MouseMove(float X, float Y);
  // The release: the view's velocity from the moves of the last 100 ms (pixels per second,
  // zero when the pointer rested before the release or nothing was tracked).
  rtl::TPointF MouseUp(float X, float Y);
  bool Tracking() const { return FTracking; }

  // ---- Movement ----
  // Starts moving the view at V pixels per second (nothing when Animation is off or V is
  // below StopVelocity).
  void Start(const rtl::TPointF& V);
  // Advances the movement to the clock's time.
  void Step();
  void Stop();
  bool Moving() const { return FMoving; }
  rtl::TPointF Velocity() const { return FVelocity; }

  static constexpr uint32_t FrameInterval = 16;  // ms, about 60 Hz
  static constexpr int64_t SampleWindow = 100;   // ms of moves that make the release velocity

 private:
  struct TSample {
    int64_t T;
    float X, Y;
  };
  int64_t Now() const;
  void AddSample(float X, float Y);

  TScrollBox* FOwner;
  TTimer FTimer;
  std::deque<TSample> FSamples;
  bool FTracking = false, FMoving = false;
  rtl::TPointF FVelocity;
  int64_t FLast = 0;
};

}  // namespace fmx
