#include "fmx/windows/paint_box.h"

#include <gtk/gtk.h>

namespace fmx {

void TPaintBox::PaintTo(TCanvas& Canvas) {
  if (OnPaint) OnPaint(Canvas, rtl::TRectF(0, 0, Width(), Height()));
}

GtkWidget* TPaintBox::CreateWidget() { return gtk_drawing_area_new(); }

void TPaintBox::WidgetCreated() {
  auto draw = +[](GtkWidget*, cairo_t* Cr, TPaintBox* B) -> gboolean {
    TCanvas c(Cr);
    B->PaintTo(c);
    return FALSE;
  };
  g_signal_connect(Widget(), "draw", G_CALLBACK(draw), this);
}

}  // namespace fmx
