/*
 * Keeps the position within the range and reports changed properties to the toolkit once a widget
 * exists. The range and page setters run the value through SetValue again, so they too can fire
 * OnChange.
 */
#include "fmx/scroll_bar.h"
#include "rtl/length_limits.h"

#include <algorithm>
#include <cmath>

#include "fmx/widget_toolkit.h"

namespace fmx {

namespace {


}  // namespace

float TScrollBar::DefaultThickness() { return 16; }

TScrollBar::TScrollBar() { SetBounds(0, 0, 100, DefaultThickness()); }

TScrollBar::~TScrollBar() {
  // The widget goes with the control: the signal must not reach a freed bar.
  SetParent(nullptr);
}

void TScrollBar::SetOrientation(TOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  const rtl::TRectF r = BoundsRect();
  // Width and height trade places: a 100 x 16 bar becomes 16 x 100 at the same corner.
  SetBounds(r.Left, r.Top, r.Height(), r.Width());
  if (Widget()) WidgetToolkit().ScrollBarChanged(*this);
}

void TScrollBar::SetMax(double Value) {
  FMax = std::max(0.0, rtl::ClampFinite(Value, 1e9));
  SetValue(FValue);
  // SetValue returns early when the value stays the same, so the toolkit would miss the new range
  // without this call.
  UpdateAdjustment();
}

void TScrollBar::SetViewportSize(double Value) {
  FViewportSize = std::max(0.0, rtl::ClampFinite(Value, 1e9));
  SetValue(FValue);
  UpdateAdjustment();
}

void TScrollBar::SetValue(double Value) {
  // Max 100 and page 30 cap the value at 70. While Max is still 0 the cap is 0, so the range must
  // be set before the value.
  const double v = std::clamp(rtl::ClampFinite(Value, 1e9), 0.0, std::max(0.0, FMax - FViewportSize));
  if (v == FValue) return;
  FValue = v;
  UpdateAdjustment();
  if (OnChange) OnChange(this);
}

void TScrollBar::SetTabStop(bool Value) {
  FTabStop = Value;
  if (Widget()) WidgetToolkit().ScrollBarChanged(*this);
}

GtkWidget* TScrollBar::CreateWidget() { return WidgetToolkit().CreateScrollBar(*this); }

void TScrollBar::WidgetCreated() { WidgetToolkit().ScrollBarCreated(*this); }

void TScrollBar::WidgetDestroying() { WidgetToolkit().ScrollBarDestroying(*this); }

void TScrollBar::UpdateAdjustment() {
  if (Widget()) WidgetToolkit().ScrollBarChanged(*this);
}

}  // namespace fmx
