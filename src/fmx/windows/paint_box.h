// A control that its owner paints: OnPaint draws the control's rectangle through a TCanvas
// whenever the window asks (a GtkDrawingArea). Headless, PaintTo runs the same handler on any
// canvas, so painting is tested without a display.
#pragma once

#include <functional>

#include "fmx/canvas.h"
#include "fmx/controls.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

class TPaintBox : public TControl {
 public:
  // Canvas and the rectangle to paint, in the control's own pixels (0, 0, Width, Height).
  std::function<void(TCanvas& Canvas, const rtl::TRectF& ARect)> OnPaint;
  // Runs OnPaint on Canvas for the control's whole rectangle.
  void PaintTo(TCanvas& Canvas);
  // The pointer over the box: positions in the box's own pixels, and on the screen for moves
  // that drag a window (ScreenX, ScreenY). A release inside the box after a press in it is a
  // click. Headless, tests call the Do methods.
  std::function<void(float X, float Y, float ScreenX, float ScreenY)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnMouseEnter, OnMouseLeave, OnClick;
  void DoMouseDown(float X, float Y, float ScreenX, float ScreenY);
  void DoMouseMove(float X, float Y, float ScreenX, float ScreenY);
  void DoMouseUp(float X, float Y, float ScreenX, float ScreenY);
  void DoMouseEnter() { if (OnMouseEnter) OnMouseEnter(); }
  void DoMouseLeave() { if (OnMouseLeave) OnMouseLeave(); }

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  bool FPressed = false;
};

// Runs Paint on a canvas over a GTK draw handler's context. The canvas sets whole matrices, so
// the widget's place in the window, which GTK gives as the context's translation, becomes the
// target's device offset for the paint (the clip stays where GTK put it).
void PaintWithCanvas(cairo_t* Cr, const std::function<void(TCanvas& Canvas)>& Paint);

// Draws the icon of the desktop's icon theme named Name ("dialog-warning") into R of Canvas;
// False when the theme has no such icon (or there is no display).
bool DrawThemeIcon(TCanvas& Canvas, const rtl::String& Name, const rtl::TRectF& R);

}  // namespace fmx
