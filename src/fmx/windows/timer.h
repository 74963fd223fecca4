// The framework's timer: OnTimer fires every Interval milliseconds while Enabled, from the GLib
// main loop of the GUI thread. Without a running main loop (headless) it never fires by itself;
// tests call DoTimer.
#pragma once

#include <cstdint>
#include <functional>

namespace fmx {

class TTimer {
 public:
  TTimer() = default;
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  std::function<void()> OnTimer;
  void DoTimer() {
    if (OnTimer) OnTimer();
  }

 private:
  void Restart();
  void Stop();
  uint32_t FInterval = 1000;
  bool FEnabled = false;
  unsigned FSource = 0;
};

// Milliseconds of a monotonic clock, for stopwatches.
int64_t MonotonicMilliseconds();

}  // namespace fmx
