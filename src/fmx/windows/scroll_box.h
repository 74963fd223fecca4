// The scroll box: a control with a content rectangle larger than itself, a viewport position
// within it, and scroll bars. In a window it is a drawing surface (a GtkLayout that also holds
// the widgets of child controls at client positions) beside a vertical and a horizontal GTK
// scroll bar; its subclasses paint the surface and take its pointer, wheel and key input through
// the virtual operations below. Headless it keeps the same state: the client size is the
// control's size, and tests drive the operations directly.
#pragma once

#include <cstdint>
#include <memory>

#include "fmx/canvas.h"
#include "fmx/controls.h"
#include "fmx/input.h"
#include "fmx/windows/drag_drop.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GtkGesture GtkGesture;

namespace fmx {

class TScrollCalculations;

class TScrollBox : public TControl {
 public:
  TScrollBox();
  ~TScrollBox() override;

  // ---- Geometry ----
  // The size of the area inside the scroll bars.
  float ClientWidth() const;
  float ClientHeight() const;
  // The content rectangle of the last realign.
  const rtl::TRectF& ContentBounds() const { return FContentBounds; }
  rtl::TPointF ViewportPosition() const { return FViewport; }
  // Moves the view (clamped to the content); ViewportPositionChange follows when it moved.
  void SetViewportPosition(const rtl::TPointF& P);
  // Asks DoCalcContentBounds for the content and brings the scroll bars up to date.
  void RealignContent();
  // The platform's resize step: the client size changed (GTK calls it on a new allocation;
  // headless callers call it after SetBounds).
  virtual void Resize();
  // Scroll bars: the vertical one is always there in a window, the horizontal one only while the
  // content is wider than the client.
  bool HasVScrollBar() const { return FVScroll != nullptr; }
  float VScrollMax() const { return FContentBounds.Height(); }

  // ---- Focus and painting ----
  void SetFocus();
  bool IsFocused() const;
  bool CanFocus = true;
  // Opened by a right-button press (not owned).
  class TPopupMenu* PopupMenu = nullptr;
  // Redraws the whole client area.
  void Repaint() override;
  // The pointer position in client coordinates (a screen position comes from the last event).
  rtl::TPointF ScreenToLocal(const rtl::TPointF& P) const;
  rtl::TPointF LocalToScreen(const rtl::TPointF& P) const;
  // The tooltip of the surface, as plain text (empty: none).
  void SetHint(const rtl::String& Text);
  // The screen's width in pixels (the primary monitor's; 1920 headless).
  static int32_t ScreenWidth();

  GtkWidget* ChildContainer() const override { return FSurface; }

  // ---- Drag and drop from other programs (drag_drop.h) ----
  // A drag moves over the client: Operation answers what a drop would do (none by default).
  virtual void DragOver(const TDragObject& Data, const rtl::TPointF& Point, TDragOperation& Operation) {
    Operation = doNone;
  }
  virtual void DragDrop(const TDragObject& Data, const rtl::TPointF& Point) {}
  // The drag left the client without a drop.
  virtual void DragLeave() {}
  // The drag is over, dropped or not.
  virtual void DragEnd() {}

  // ---- Inertial scrolling ----
  // The calculator, made by CreateAniCalculations on first use and owned by the scroll box.
  TScrollCalculations* AniCalculations();
  // The platform's input around the subclass's pointer hooks: after a press (the calculator is
  // configured by UpdateAniCalculations, a running movement stops), after a move, and before a
  // release, whose velocity reaches CMGesture as the end of a pan with inertia. Headless tests
  // call them beside MouseDown, MouseMove and MouseUp.
  void TrackPress(float X, float Y);
  void TrackMove(float X, float Y);
  void TrackRelease(float X, float Y);

 protected:
  // ---- Hooks for subclasses ----
  virtual void Painting(TCanvas& Canvas, const rtl::TRectF& ARect) {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {}
  virtual void MouseMove(TShiftState Shift, float X, float Y) {}
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {}
  virtual void MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {}
  virtual void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {}
  // A key released: its key code, no character.
  virtual void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {}
  // A key the platform would use to move the focus (Tab), before it does: clearing Key keeps
  // the focus here and the key goes no further.
  virtual void DialogKey(uint16_t& Key, TShiftState Shift) {}
  virtual void DoMouseLeave() {}
  // The platform's gesture handling: the end of a pan with inertia moves the view on.
  virtual void CMGesture(const TGestureEventInfo& EventInfo);
  virtual TScrollCalculations* CreateAniCalculations();
  // Configures the calculator before each press: touch tracking along both axes, animation on.
  virtual void UpdateAniCalculations();
  // The content rectangle; the base answers the client rectangle.
  virtual rtl::TRectF DoCalcContentBounds();
  virtual void ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) {}
  virtual void HScrollChange() {}
  virtual void VScrollChange() {}
  // The value of a scroll bar (in a window) or the viewport position (headless).
  float HScrollValue() const;
  float VScrollValue() const;

  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override;

 private:
  void UpdateScrollBars();
  static void ZoomEvent(TScrollBox* B, GtkGesture* G, TInteractiveGestureFlag F, double Scale);
  static void SyncAdjustment(GtkAdjustment* A, float Upper, float Page, float Value);

  GtkWidget* FSurface = nullptr;  // the GtkLayout, inside the widget (a grid)
  GtkWidget* FVScroll = nullptr;
  GtkWidget* FHScroll = nullptr;
  void* FZoomGesture = nullptr;  // GtkGesture objects of the surface, owned
  void* FLongPress = nullptr;
  double FZoomBase = 0;
  rtl::TRectF FContentBounds;
  rtl::TPointF FViewport;
  bool FSyncing = false;  // the scroll bars are being set from the viewport
  float FLastW = -1, FLastH = -1;
  rtl::TPointF FLastScreenOrigin;  // the surface's origin on the screen at the last event
  std::unique_ptr<TScrollCalculations> FAni;
};

}  // namespace fmx
