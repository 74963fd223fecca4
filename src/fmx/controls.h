// The framework's control: a rectangle of the window that can hold child controls, with
// visibility, a mouse cursor and the GTK widget that shows it on screen. Headless (no display, or
// a control whose parent chain does not reach a window) a control is a plain object that keeps
// its properties, so that documents, tests and qvtool drive hosted controls without GTK.
//
// A control shows in a window when its parent has a child container (a widget that places
// children at pixel positions): the control then makes its widget (CreateWidget) and puts it there
// at its bounds. Children are not owned: whoever creates a control frees it; freeing a parent
// detaches its children first.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace fmx {

// Mouse cursors, numbered as the framework numbers them.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSize = -5;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The CSS/freedesktop cursor name GTK shows for C ("default" for unknown numbers).
const char* CursorName(TCursor C);

class TControl {
  friend class TGtkWidgetToolkit;

 public:
  TControl() = default;
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // ---- Tree ----
  TControl* GetParent() const { return FParent; }
  // Moves the control under AParent (null detaches it); its widget follows.
  void SetParent(TControl* AParent);
  const std::vector<TControl*>& Controls() const { return FControls; }

  // ---- Properties ----
  // The bounds in the parent's pixels.
  rtl::TRectF BoundsRect() const { return FBounds; }
  void SetBounds(float X, float Y, float W, float H);
  void SetBoundsRect(const rtl::TRectF& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  float Width() const { return FBounds.Width(); }
  float Height() const { return FBounds.Height(); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Asks for the control to be painted again (a queued redraw of its widget; nothing headless).
  virtual void Repaint();

  // ---- Widgets ----
  // The widget that shows the control, or null while it shows in no window.
  GtkWidget* Widget() const { return FWidget; }
  // The widget into which the widgets of child controls are placed, or null (then the children
  // show nowhere). The base answers null; containers (a window's client area, a panel) answer
  // theirs.
  virtual GtkWidget* ChildContainer() const { return nullptr; }

 protected:
  // Makes the widget of the control when it comes to show in a window; null for a control
  // without one (the base). The control owns a reference to the widget it answers.
  virtual GtkWidget* CreateWidget() { return nullptr; }
  // Called after the widget was made and placed, for the subclass to connect its signals.
  virtual void WidgetCreated() {}
  // Called before the widget is destroyed (the control leaves its window or is freed).
  virtual void WidgetDestroying() {}
  // Sets the widget of a control that makes it itself (a window's client area); Widget may be
  // null to forget it.
  void AdoptWidget(GtkWidget* Widget);
  // Makes, places or drops the widget as the parent chain now allows, and does the same for the
  // children.
  void UpdateWidget();

 private:
  void PlaceWidget();
  void DestroyWidget();
  void ApplyCursor();

  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  rtl::TRectF FBounds;
  bool FVisible = true;
  bool FEnabled = true;
  TCursor FCursor = crDefault;
  GtkWidget* FWidget = nullptr;
  GtkWidget* FPlacedIn = nullptr;  // the container the widget was put into
  bool FAdopted = false;
};

}  // namespace fmx
