/*
 * Keeps a tree of controls in step with the native widgets that the current toolkit handles.
 * Changing a parent or adopting a widget runs UpdateWidget down the tree, and each control's
 * widget is created, kept or destroyed according to the container its parent offers. Setters store
 * their value first, so state set before a widget exists is applied when UpdateWidget creates one.
 */
#include "fmx/controls.h"

#include <algorithm>
#include <cmath>

#include "fmx/widget_toolkit.h"

namespace fmx {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN must be caught first, since the
// clamp would let it through to lround.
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
  // Walks up from the new parent; a cycle would make UpdateWidget recurse without end.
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
  // A negative size collapses to zero: X = 10 with W = -5 gives left and right both 10.
  FBounds = rtl::TRectF(X, Y, X + std::max(0.0f, W), Y + std::max(0.0f, H));
  if (FWidget && FPlacedIn) PlaceWidget();
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FWidget) WidgetToolkit().SetWidgetVisible(FWidget, Value);
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FWidget) WidgetToolkit().SetWidgetEnabled(FWidget, Value);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  ApplyCursor();
}

void TControl::Repaint() {
  if (FWidget) WidgetToolkit().RepaintWidget(FWidget);
}

void TControl::AdoptWidget(GtkWidget* Widget) {
  if (FWidget == Widget) return;
  if (FWidget && FAdopted) {
    WidgetDestroying();
    WidgetToolkit().ReleaseWidget(*this, FWidget, false);
  }
  FWidget = Widget;
  FAdopted = Widget != nullptr;
  // A null FPlacedIn makes SetBounds leave an adopted widget where it is.
  FPlacedIn = nullptr;
  if (FWidget) {
    WidgetToolkit().TakeWidget(*this, FWidget, false);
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
    // This takes down the children's widgets too, so the loop at the end rebuilds them in the new
    // container.
    DestroyWidget();
    FWidget = CreateWidget();
    if (FWidget) {
      TWidgetToolkit& t = WidgetToolkit();
      t.TakeWidget(*this, FWidget, true);
      FPlacedIn = container;
      PlaceWidget();
      t.SetWidgetEnabled(FWidget, FEnabled);
      t.SetWidgetVisible(FWidget, FVisible);
      WidgetCreated();
    }
  }
  for (TControl* c : FControls) c->UpdateWidget();
}

void TControl::PlaceWidget() {
  const int x = Px(FBounds.Left), y = Px(FBounds.Top);
  // A widget gets at least one pixel each way: a width of 0.4 rounds to 0 and becomes 1.
  const int w = std::max(1, Px(FBounds.Width())), h = std::max(1, Px(FBounds.Height()));
  WidgetToolkit().PlaceWidget(FWidget, FPlacedIn, x, y, w, h);
}

void TControl::DestroyWidget() {
  if (!FWidget) return;
  if (FAdopted) {
    AdoptWidget(nullptr);
    return;
  }
  // Children go first, while the widget that contains theirs still exists.
  for (TControl* c : FControls) c->DestroyWidget();
  WidgetDestroying();
  GtkWidget* w = FWidget;
  // Cleared before the release, so a call back into this control meanwhile finds no widget.
  FWidget = nullptr;
  FPlacedIn = nullptr;
  WidgetToolkit().ReleaseWidget(*this, w, true);
}

void TControl::ApplyCursor() {
  if (FWidget) WidgetToolkit().SetWidgetCursor(FWidget, FCursor);
}

// ---- The toolkit ----

namespace {

TWidgetToolkit gHeadless;
TWidgetToolkit* gToolkit = &gHeadless;

}  // namespace

TWidgetToolkit& WidgetToolkit() { return *gToolkit; }

// Null returns to the built-in headless toolkit. T is not owned and must outlive its use here.
void SetWidgetToolkit(TWidgetToolkit* T) { gToolkit = T ? T : &gHeadless; }

}  // namespace fmx
