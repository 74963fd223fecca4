#include "fmx/controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace fmx {

namespace {

int Px(float v) {
  if (!std::isfinite(v)) return 0;
  return int(std::lround(std::clamp(v, -1.0e6f, 1.0e6f)));
}

}  // namespace

const char* CursorName(TCursor C) {
  switch (C) {
    case crNone: return "none";
    case crArrow: return "default";
    case crCross: return "crosshair";
    case crIBeam: return "text";
    case crSize:
    case crSizeAll: return "move";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crUpArrow: return "default";
    case crHourGlass:
    case crSQLWait: return "wait";
    case crDrag:
    case crMultiDrag: return "grabbing";
    case crNoDrop:
    case crNo: return "not-allowed";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    case crAppStart: return "progress";
    case crHelp: return "help";
    case crHandPoint: return "pointer";
    default: return "default";
  }
}

TControl::~TControl() {
  // Children are not owned: they stay alive, detached.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  if (FParent) {
    auto& sib = FParent->FControls;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    FParent = nullptr;
  }
  DestroyWidget();
}

void TControl::SetParent(TControl* AParent) {
  if (AParent == FParent) return;
  for (TControl* p = AParent; p; p = p->FParent)
    if (p == this) return;  // a control cannot hold itself
  if (FParent) {
    auto& sib = FParent->FControls;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  FParent = AParent;
  if (FParent) FParent->FControls.push_back(this);
  UpdateWidget();
}

void TControl::SetBounds(float X, float Y, float W, float H) {
  FBounds = rtl::TRectF(X, Y, X + std::max(0.0f, W), Y + std::max(0.0f, H));
  if (FWidget && FPlacedIn) PlaceWidget();
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FWidget) gtk_widget_set_visible(FWidget, Value);
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FWidget) gtk_widget_set_sensitive(FWidget, Value);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  ApplyCursor();
}

void TControl::Repaint() {
  if (FWidget) gtk_widget_queue_draw(FWidget);
}

void TControl::AdoptWidget(GtkWidget* Widget) {
  if (FWidget == Widget) return;
  if (FWidget && FAdopted) {
    WidgetDestroying();
    g_object_unref(FWidget);
  }
  FWidget = Widget;
  FAdopted = Widget != nullptr;
  FPlacedIn = nullptr;
  if (FWidget) {
    g_object_ref(FWidget);
    g_signal_connect_swapped(FWidget, "realize", G_CALLBACK(+[](TControl* c) { c->ApplyCursor(); }), this);
    WidgetCreated();
  }
  for (TControl* c : FControls) c->UpdateWidget();
}

void TControl::UpdateWidget() {
  if (FAdopted) {
    for (TControl* c : FControls) c->UpdateWidget();
    return;
  }
  GtkWidget* container = FParent ? FParent->ChildContainer() : nullptr;
  if (!container) {
    DestroyWidget();
  } else if (!FWidget || FPlacedIn != container) {
    DestroyWidget();
    FWidget = CreateWidget();
    if (FWidget) {
      g_object_ref_sink(FWidget);
      g_signal_connect_swapped(FWidget, "realize", G_CALLBACK(+[](TControl* c) { c->ApplyCursor(); }), this);
      FPlacedIn = container;
      PlaceWidget();
      gtk_widget_set_sensitive(FWidget, FEnabled);
      gtk_widget_set_visible(FWidget, FVisible);
      WidgetCreated();
    }
  }
  for (TControl* c : FControls) c->UpdateWidget();
}

void TControl::PlaceWidget() {
  const int x = Px(FBounds.Left), y = Px(FBounds.Top);
  const int w = std::max(1, Px(FBounds.Width())), h = std::max(1, Px(FBounds.Height()));
  gtk_widget_set_size_request(FWidget, w, h);
  GtkWidget* parent = gtk_widget_get_parent(FWidget);
  if (GTK_IS_LAYOUT(FPlacedIn)) {
    if (parent == FPlacedIn) {
      gint cx = 0, cy = 0;
      gtk_container_child_get(GTK_CONTAINER(FPlacedIn), FWidget, "x", &cx, "y", &cy, nullptr);
      if (cx != x || cy != y) {
        gtk_layout_move(GTK_LAYOUT(FPlacedIn), FWidget, x, y);
        // The layout places its children only when it is allocated itself: a moved child asks
        // for that, or it would stay where it was until the layout's size changes.
        gtk_widget_queue_allocate(FPlacedIn);
      }
    } else
      gtk_layout_put(GTK_LAYOUT(FPlacedIn), FWidget, x, y);
  } else if (GTK_IS_FIXED(FPlacedIn)) {
    if (parent == FPlacedIn)
      gtk_fixed_move(GTK_FIXED(FPlacedIn), FWidget, x, y);
    else
      gtk_fixed_put(GTK_FIXED(FPlacedIn), FWidget, x, y);
  } else if (GTK_IS_CONTAINER(FPlacedIn) && parent != FPlacedIn) {
    gtk_container_add(GTK_CONTAINER(FPlacedIn), FWidget);
  }
}

void TControl::DestroyWidget() {
  if (!FWidget) return;
  if (FAdopted) {
    AdoptWidget(nullptr);
    return;
  }
  for (TControl* c : FControls) c->DestroyWidget();
  WidgetDestroying();
  GtkWidget* w = FWidget;
  FWidget = nullptr;
  FPlacedIn = nullptr;
  g_signal_handlers_disconnect_by_data(w, this);
  if (GtkWidget* p = gtk_widget_get_parent(w)) gtk_container_remove(GTK_CONTAINER(p), w);
  g_object_unref(w);
}

void TControl::ApplyCursor() {
  if (!FWidget || !gtk_widget_get_realized(FWidget)) return;
  GdkWindow* win = gtk_widget_get_window(FWidget);
  if (!win) return;
  GdkCursor* cur = FCursor == crDefault
                       ? nullptr
                       : gdk_cursor_new_from_name(gtk_widget_get_display(FWidget), CursorName(FCursor));
  gdk_window_set_cursor(win, cur);
  if (cur) g_object_unref(cur);
}

}  // namespace fmx
