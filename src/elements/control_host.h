// What the form elements need of the document panel that hosts their platform controls: its
// view and zoom, the list of elements with a control, and the way control events run. The panel
// (elements/windows/panel.h) is the host; a document without one (paged output, tools) has no
// controls.
#pragma once

#include <cstdint>
#include <functional>

#include "fmx/controls.h"
#include "fmx/input.h"

namespace qv {

// An element that shows a platform control on the panel (a form control). The panel counts a
// paint pass; an element whose control was not placed in the last pass (it lay out of view)
// is asked to hide it.
class IPanelHosted {
 public:
  virtual ~IPanelHosted() = default;
  virtual void HideHostedControl() = 0;
  int64_t PaintedPass = -1;
};

// Screen documents keep at most this many platform controls; further form elements are drawn
// as on paged output.
inline constexpr int32_t MaxHostedControls = 1000;

class THtControlHost {
 public:
  virtual ~THtControlHost() = default;
  // The control the hosted controls are placed on.
  virtual fmx::TControl* HostControl() = 0;
  virtual float ContentScale() const = 0;
  virtual float ClientWidth() const = 0;
  virtual float ClientHeight() const = 0;
  virtual float DocOffsetX() const = 0;
  virtual float DocOffsetY() const = 0;
  virtual void AddHosted(IPanelHosted* H) = 0;
  virtual void RemoveHosted(IPanelHosted* H) = 0;
  virtual int32_t HostedCount() const = 0;
  virtual int64_t PaintPass() const = 0;
  // Runs a control's event handler as the panel runs document events.
  virtual void RunControlEvent(const std::function<void()>& Fn) = 0;
  // A pointer move over a hosted control, in the host's pixels.
  virtual void ControlMouseMove(fmx::TShiftState Shift, float X, float Y) = 0;
  virtual void DoRepaint() = 0;
};

}  // namespace qv
