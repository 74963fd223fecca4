#include "fmx/scroll_bar.h"
#include "rtl/length_limits.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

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
  SetBounds(r.Left, r.Top, r.Height(), r.Width());
  if (Widget())
    gtk_orientable_set_orientation(GTK_ORIENTABLE(Widget()),
                                   Value == orHorizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
}

void TScrollBar::SetMax(double Value) {
  FMax = std::max(0.0, rtl::ClampFinite(Value, 1e9));
  SetValue(FValue);
  UpdateAdjustment();
}

void TScrollBar::SetViewportSize(double Value) {
  FViewportSize = std::max(0.0, rtl::ClampFinite(Value, 1e9));
  SetValue(FValue);
  UpdateAdjustment();
}

void TScrollBar::SetValue(double Value) {
  const double v = std::clamp(rtl::ClampFinite(Value, 1e9), 0.0, std::max(0.0, FMax - FViewportSize));
  if (v == FValue) return;
  FValue = v;
  UpdateAdjustment();
  if (OnChange) OnChange(this);
}

void TScrollBar::SetTabStop(bool Value) {
  FTabStop = Value;
  if (Widget()) gtk_widget_set_can_focus(Widget(), Value);
}

GtkWidget* TScrollBar::CreateWidget() {
  FAdjustment = gtk_adjustment_new(FValue, 0, FMax, 1, std::max(1.0, FViewportSize), FViewportSize);
  g_object_ref_sink(FAdjustment);
  return gtk_scrollbar_new(FOrientation == orHorizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                           FAdjustment);
}

void TScrollBar::WidgetCreated() {
  gtk_widget_set_can_focus(Widget(), FTabStop);
  g_signal_connect(FAdjustment, "value-changed", G_CALLBACK(OnValueChanged), this);
}

void TScrollBar::WidgetDestroying() {
  if (!FAdjustment) return;
  g_signal_handlers_disconnect_by_data(FAdjustment, this);
  g_object_unref(FAdjustment);
  FAdjustment = nullptr;
}

void TScrollBar::UpdateAdjustment() {
  if (!FAdjustment) return;
  FUpdating = true;
  gtk_adjustment_configure(FAdjustment, FValue, 0, FMax, 1, std::max(1.0, FViewportSize), FViewportSize);
  FUpdating = false;
}

void TScrollBar::OnValueChanged(GtkAdjustment* A, TScrollBar* Self) {
  if (Self->FUpdating) return;
  // The user moved the bar.
  Self->SetValue(gtk_adjustment_get_value(A));
}

}  // namespace fmx
