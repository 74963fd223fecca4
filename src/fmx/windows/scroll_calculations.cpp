/*
 * Turns the pointer samples of a drag into a release velocity, then plays that velocity out as a
 * decaying movement of the owner's viewport. MouseDown, MouseMove and MouseUp fill and evaluate
 * the sample queue. Start arms the timer, and each Step reads the owner's bounds afresh, so
 * content that changes size during the movement is respected.
 */
#include "fmx/windows/scroll_calculations.h"

#include <algorithm>
#include <cmath>

#include "fmx/windows/scroll_box.h"

namespace fmx {

TScrollCalculations::TScrollCalculations(TScrollBox* Owner) : FOwner(Owner) {
  FTimer.SetInterval(FrameInterval);
  FTimer.OnTimer = [this] { Step(); };
}

TScrollCalculations::~TScrollCalculations() { FTimer.SetEnabled(false); }

int64_t TScrollCalculations::Now() const { return Clock ? Clock() : MonotonicMilliseconds(); }

void TScrollCalculations::AddSample(float X, float Y) {
  if (!std::isfinite(X) || !std::isfinite(Y)) return;
  const int64_t t = Now();
  FSamples.push_back({t, X, Y});
  while (FSamples.size() > 1 && t - FSamples.front().T > SampleWindow) FSamples.pop_front();
}

void TScrollCalculations::MouseDown(float X, float Y) {
  Stop();
  FSamples.clear();
  FTracking = !TouchTracking.Empty();
  if (FTracking) AddSample(X, Y);
}

void TScrollCalculations::MouseMove(float X, float Y) {
  if (FTracking) AddSample(X, Y);
}

rtl::TPointF TScrollCalculations::MouseUp(float X, float Y) {
  if (!FTracking) return rtl::TPointF(0, 0);
  FTracking = false;
  AddSample(X, Y);
  rtl::TPointF v(0, 0);
  if (FSamples.size() >= 2) {
    const TSample& a = FSamples.front();
    const TSample& b = FSamples.back();
    const int64_t dt = b.T - a.T;
    // Two samples with the same time give no usable speed and would divide by zero. A pointer
    // going from y 200 to y 150 in 50 ms gives v.Y = 1000.
    if (dt > 0 && dt <= SampleWindow) {
      // The view moves against the pointer.
      if (TouchTracking.Contains(ttHorizontal)) v.X = float(double(a.X - b.X) * 1000.0 / double(dt));
      if (TouchTracking.Contains(ttVertical)) v.Y = float(double(a.Y - b.Y) * 1000.0 / double(dt));
    }
  }
  FSamples.clear();
  return v;
}

void TScrollCalculations::Start(const rtl::TPointF& V) {
  Stop();
  if (!Animation || !std::isfinite(V.X) || !std::isfinite(V.Y)) return;
  const double m = std::max(0.0, MaxVelocity);
  // Each axis is limited on its own, so a fast diagonal release may change direction slightly.
  rtl::TPointF v(float(std::clamp(double(V.X), -m, m)), float(std::clamp(double(V.Y), -m, m)));
  if (std::hypot(double(v.X), double(v.Y)) < StopVelocity) return;
  FVelocity = v;
  FLast = Now();
  FMoving = true;
  FTimer.SetEnabled(true);
}

void TScrollCalculations::Stop() {
  FMoving = false;
  FVelocity = rtl::TPointF(0, 0);
  FTimer.SetEnabled(false);
}

void TScrollCalculations::Step() {
  if (!FMoving) return;
  const int64_t now = Now();
  // A late frame (a busy main loop) advances by at most 100 ms.
  const double dt = double(std::clamp<int64_t>(now - FLast, 0, 100)) / 1000.0;
  FLast = now;
  if (dt <= 0) return;
  const double k = Deceleration > 0 && std::isfinite(Deceleration) ? Deceleration : 3.0;
  const double decay = std::exp(-k * dt);
  // The distance covered by the decaying velocity over dt.
  const double travel = (1.0 - decay) / k;
  const rtl::TRectF& c = FOwner->ContentBounds();
  const double maxX = std::max(double(c.Left), double(c.Right) - FOwner->ClientWidth());
  const double maxY = std::max(double(c.Top), double(c.Bottom) - FOwner->ClientHeight());
  const rtl::TPointF p = FOwner->ViewportPosition();
  double x = double(p.X) + double(FVelocity.X) * travel;
  double y = double(p.Y) + double(FVelocity.Y) * travel;
  double vx = double(FVelocity.X) * decay, vy = double(FVelocity.Y) * decay;
  // An edge ends the movement along its axis.
  if (x <= c.Left || x >= maxX) x = std::clamp(x, double(c.Left), maxX), vx = 0;
  if (y <= c.Top || y >= maxY) y = std::clamp(y, double(c.Top), maxY), vy = 0;
  // An axis without velocity keeps its position even if that lies outside the edges, undoing the
  // clamp above.
  if (FVelocity.X == 0) x = p.X, vx = 0;
  if (FVelocity.Y == 0) y = p.Y, vy = 0;
  FVelocity = rtl::TPointF(float(vx), float(vy));
  // Stopping first means that a new movement started from the viewport hook is not cancelled here.
  if (std::hypot(vx, vy) < StopVelocity) Stop();
  FOwner->SetViewportPosition(rtl::TPointF(float(x), float(y)));
}

}  // namespace fmx
