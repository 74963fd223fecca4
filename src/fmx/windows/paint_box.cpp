/*
 * Connects a GtkDrawingArea's signals to a control's handlers and helps with drawing on it.
 * WidgetCreated hooks up captureless callbacks that receive the box as their data and pass each
 * event to a Do method, or to PaintTo by way of PaintWithCanvas. FPressed carries the state from
 * press to release that decides whether a click happened.
 */
#include "fmx/windows/paint_box.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace fmx {

void TPaintBox::PaintTo(TCanvas& Canvas) {
  if (OnPaint) OnPaint(Canvas, rtl::TRectF(0, 0, Width(), Height()));
}

void TPaintBox::DoMouseDown(float X, float Y, float ScreenX, float ScreenY) {
  FPressed = true;
  if (OnMouseDown) OnMouseDown(X, Y, ScreenX, ScreenY);
}

void TPaintBox::DoMouseMove(float X, float Y, float ScreenX, float ScreenY) {
  if (OnMouseMove) OnMouseMove(X, Y, ScreenX, ScreenY);
}

void TPaintBox::DoMouseUp(float X, float Y, float ScreenX, float ScreenY) {
  // Read before FPressed is cleared. The right and bottom edges are outside: in a box 100 wide, a
  // release at X = 99.5 clicks and one at X = 100 does not. OnClick then runs after OnMouseUp.
  const bool click = FPressed && X >= 0 && Y >= 0 && X < Width() && Y < Height();
  FPressed = false;
  if (OnMouseUp) OnMouseUp(X, Y, ScreenX, ScreenY);
  if (click && OnClick) OnClick();
}

GtkWidget* TPaintBox::CreateWidget() {
  GtkWidget* w = gtk_drawing_area_new();
  // A drawing area gets no button or motion events unless they are asked for here.
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  return w;
}

void TPaintBox::WidgetCreated() {
  auto draw = +[](GtkWidget*, cairo_t* Cr, TPaintBox* B) -> gboolean {
    PaintWithCanvas(Cr, [B](TCanvas& C) { B->PaintTo(C); });
    return FALSE;
  };
  g_signal_connect(Widget(), "draw", G_CALLBACK(draw), this);
  auto press = +[](GtkWidget*, GdkEventButton* E, TPaintBox* B) -> gboolean {
    // GDK adds a GDK_2BUTTON_PRESS event to the normal presses of a double click; testing the type
    // keeps OnMouseDown at one call per press.
    if (E->type == GDK_BUTTON_PRESS && E->button == 1)
      B->DoMouseDown(float(E->x), float(E->y), float(E->x_root), float(E->y_root));
    return TRUE;
  };
  auto release = +[](GtkWidget*, GdkEventButton* E, TPaintBox* B) -> gboolean {
    if (E->button == 1) B->DoMouseUp(float(E->x), float(E->y), float(E->x_root), float(E->y_root));
    return TRUE;
  };
  auto motion = +[](GtkWidget*, GdkEventMotion* E, TPaintBox* B) -> gboolean {
    B->DoMouseMove(float(E->x), float(E->y), float(E->x_root), float(E->y_root));
    return TRUE;
  };
  auto enter = +[](GtkWidget*, GdkEventCrossing*, TPaintBox* B) -> gboolean {
    B->DoMouseEnter();
    return FALSE;
  };
  auto leave = +[](GtkWidget*, GdkEventCrossing*, TPaintBox* B) -> gboolean {
    B->DoMouseLeave();
    return FALSE;
  };
  g_signal_connect(Widget(), "button-press-event", G_CALLBACK(press), this);
  g_signal_connect(Widget(), "button-release-event", G_CALLBACK(release), this);
  g_signal_connect(Widget(), "motion-notify-event", G_CALLBACK(motion), this);
  g_signal_connect(Widget(), "enter-notify-event", G_CALLBACK(enter), this);
  g_signal_connect(Widget(), "leave-notify-event", G_CALLBACK(leave), this);
}

void PaintWithCanvas(cairo_t* Cr, const std::function<void(TCanvas& Canvas)>& Paint) {
  cairo_matrix_t m;
  cairo_get_matrix(Cr, &m);
  // The group target, since the context may be drawing into a pushed group rather than its base
  // surface.
  cairo_surface_t* target = cairo_get_group_target(Cr);
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(target, &dx, &dy);
  // For a widget at (30, 12) with no earlier offset, the target's offset becomes (30, 12), so
  // canvas point (5, 5) lands at (35, 17) although the matrix is the identity. Both are put back
  // after the canvas has gone out of scope.
  cairo_surface_set_device_offset(target, dx + m.x0, dy + m.y0);
  cairo_identity_matrix(Cr);
  {
    TCanvas c(Cr);
    Paint(c);
  }
  cairo_surface_set_device_offset(target, dx, dy);
  cairo_set_matrix(Cr, &m);
}

bool DrawThemeIcon(TCanvas& Canvas, const rtl::String& Name, const rtl::TRectF& R) {
  if (!gdk_display_get_default() || R.Width() < 1 || R.Height() < 1) return false;
  // The icon is square, cut to whole pixels and placed at R's top left: a 40 by 24.7 rectangle
  // gives size 24. Sides under 1 were refused above, as they would give size 0.
  const int size = int(std::min(R.Width(), R.Height()));
  GError* err = nullptr;
  cairo_surface_t* icon = gtk_icon_theme_load_surface(gtk_icon_theme_get_default(), rtl::UTF16ToUTF8(Name).c_str(),
                                                      size, 1, nullptr, GTK_ICON_LOOKUP_FORCE_SIZE, &err);
  if (err) g_error_free(err);
  if (!icon) return false;
  // The result tells that the theme had the icon; it stays true when Prepare fails and nothing is
  // painted.
  if (Canvas.Prepare()) {
    cairo_t* cr = Canvas.Context();
    cairo_save(cr);
    cairo_set_source_surface(cr, icon, R.Left, R.Top);
    cairo_rectangle(cr, R.Left, R.Top, size, size);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(icon);
  return true;
}

}  // namespace fmx
