/*
 * Drives the timer through one GLib timeout source: Restart removes the old source before adding
 * another, so two never fire for the same object.
 */
#include "fmx/windows/timer.h"

#include <glib.h>

#include <algorithm>

namespace fmx {

TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  if (FEnabled) Restart();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FEnabled)
    Restart();
  else
    Stop();
}

void TTimer::Restart() {
  Stop();
  // An interval of 0 leaves an enabled timer silent until SetInterval changes it.
  if (!FEnabled || FInterval == 0) return;
  FSource = g_timeout_add(
      std::max<uint32_t>(FInterval, 1),
      +[](gpointer p) -> gboolean {
        static_cast<TTimer*>(p)->DoTimer();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void TTimer::Stop() {
  if (FSource) g_source_remove(FSource);
  FSource = 0;
}

int64_t MonotonicMilliseconds() { return g_get_monotonic_time() / 1000; }

}  // namespace fmx
