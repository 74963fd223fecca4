// A control that its owner paints: OnPaint draws the control's rectangle through a TCanvas
// whenever the window asks (a GtkDrawingArea). Headless, PaintTo runs the same handler on any
// canvas, so painting is tested without a display.
#pragma once

#include <functional>

#include "fmx/canvas.h"
#include "fmx/controls.h"
#include "rtl/geometry.h"

namespace fmx {

class TPaintBox : public TControl {
 public:
  // Canvas and the rectangle to paint, in the control's own pixels (0, 0, Width, Height).
  std::function<void(TCanvas& Canvas, const rtl::TRectF& ARect)> OnPaint;
  // Runs OnPaint on Canvas for the control's whole rectangle.
  void PaintTo(TCanvas& Canvas);

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
};

}  // namespace fmx
