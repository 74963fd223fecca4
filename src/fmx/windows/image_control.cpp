/*
 * Fills a GtkImage from the bitmap at widget creation and again on request, and finds such
 * controls by name in a control tree.
 */
#include "fmx/windows/image_control.h"

#include <gtk/gtk.h>

namespace fmx {

GtkWidget* TImageControl::CreateWidget() {
  GtkWidget* w = gtk_image_new();
  if (!Bitmap.IsEmpty()) gtk_image_set_from_surface(GTK_IMAGE(w), Bitmap.Surface());
  return w;
}

void TImageControl::BitmapChanged() {
  if (Widget()) gtk_image_set_from_surface(GTK_IMAGE(Widget()), Bitmap.IsEmpty() ? nullptr : Bitmap.Surface());
}

TImageControl* FindImageControl(TControl* Root, const rtl::String& Name) {
  if (!Root) return nullptr;
  // Depth first: a child is tested before its own descendants, and Root itself is not tested.
  for (TControl* c : Root->Controls()) {
    if (auto* i = dynamic_cast<TImageControl*>(c); i && i->Name == Name) return i;
    if (TImageControl* i = FindImageControl(c, Name)) return i;
  }
  return nullptr;
}

}  // namespace fmx
