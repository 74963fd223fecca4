// The framework's scroll bar: a control with a range (Max, from 0), a page (ViewportSize) and a
// position (Value) within [0, Max - ViewportSize], that tells OnChange whenever its value changes,
// whether the user dragged it or code set it. In a window it is a GTK scroll bar; headless it is
// a plain object with the same properties.
#pragma once

#include <functional>

#include "fmx/controls.h"

typedef struct _GtkAdjustment GtkAdjustment;

namespace fmx {

enum TOrientation : uint8_t { orHorizontal, orVertical };

class TScrollBar : public TControl {
 public:
  // A horizontal bar of the toolkit's thickness, hidden nowhere, range and page 0.
  TScrollBar();
  ~TScrollBar() override;

  TOrientation Orientation() const { return FOrientation; }
  // The thickness follows the orientation: the bar keeps its thickness across its length.
  void SetOrientation(TOrientation Value);
  double Max() const { return FMax; }
  void SetMax(double Value);
  double ViewportSize() const { return FViewportSize; }
  void SetViewportSize(double Value);
  double Value() const { return FValue; }
  // Stores Value kept within [0, Max - ViewportSize] (0 when the page covers the range); fires
  // OnChange when the stored value changed.
  void SetValue(double Value);
  // The top-left corner in the parent's pixels.
  rtl::TPointF Position() const { return rtl::TPointF(BoundsRect().Left, BoundsRect().Top); }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);

  std::function<void(TControl* Sender)> OnChange;

  // The toolkit's thickness of a scroll bar in pixels.
  static float DefaultThickness();

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override;

 private:
  friend class TGtkWidgetToolkit;
  void UpdateAdjustment();

  TOrientation FOrientation = orHorizontal;
  double FMax = 0, FViewportSize = 0, FValue = 0;
  bool FTabStop = true;
  bool FUpdating = false;  // the adjustment is being set from the properties
  GtkAdjustment* FAdjustment = nullptr;
};

}  // namespace fmx
