// The image control: a named control that shows a bitmap (a GtkImage in a window). Documents can
// refer to its picture by name.
#pragma once

#include "fmx/bitmap.h"
#include "fmx/controls.h"
#include "rtl/strings.h"

namespace fmx {

class TImageControl : public TControl {
 public:
  rtl::String Name;
  TBitmap Bitmap;
  // Shows the current bitmap again after it changed.
  void BitmapChanged();

 protected:
  GtkWidget* CreateWidget() override;
};

// The first image control named Name among the descendants of Root.
TImageControl* FindImageControl(TControl* Root, const rtl::String& Name);

}  // namespace fmx
