/*
 * Runs a scrollable GTK surface: input events become calls to the subclass hooks, and the view is
 * shared between FViewport and two scroll bar adjustments. A change made in code goes through
 * SetViewportPosition, which pushes it into the adjustments under FSyncing; a change made on a
 * scroll bar comes back through the value-changed handler. Left-button presses, moves and releases
 * also feed the inertial calculator, whose release velocity travels through CMGesture into a timed
 * movement. CreateWidget must run before WidgetCreated, which connects the handlers to the widgets
 * made there, and WidgetDestroying undoes both. With no surface the geometry methods fall back on
 * the control's own size and FViewport.
 */
#include "fmx/windows/scroll_box.h"

#include "fmx/windows/menus.h"
#include "fmx/windows/paint_box.h"
#include "fmx/windows/gtk_widgets.h"
#include "fmx/windows/keys.h"
#include "fmx/windows/scroll_calculations.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fmx {

namespace {

// Whether a pointer event comes from a touch screen (GTK reports touches as pointer events too).
bool FromTouchScreen(GdkEvent* E) {
  // The source device is the physical one. The event's plain device can be the master pointer,
  // which would hide that a touch screen is behind it. A null event counts as no touch.
  GdkDevice* d = E ? gdk_event_get_source_device(E) : nullptr;
  return d && gdk_device_get_source(d) == GDK_SOURCE_TOUCHSCREEN;
}

// Remembers one press so that the next can be tested as a double click. The far-off start position
// and button 0, which GDK does not use for a real button, keep the very first press from matching.
struct TPressTracker {
  guint32 Time = 0;
  double X = -1e9, Y = -1e9;
  guint Button = 0;
};

// GDK numbers the buttons 1 left, 2 middle, 3 right. Any other number, such as 8 for a side
// button, is reported as mbLeft.
TMouseButton ButtonOf(guint B) { return B == 3 ? mbRight : B == 2 ? mbMiddle : mbLeft; }

}  // namespace

// The controls placed in the box get their widgets from the GTK toolkit.
TScrollBox::TScrollBox() { UseGtkWidgets(); }

// Defined here, where TScrollCalculations is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TScrollBox::~TScrollBox() = default;

// Creation waits for the first use so that a subclass's CreateAniCalculations is reached. Called
// from the constructor, the virtual call would stop at the base version.
TScrollCalculations* TScrollBox::AniCalculations() {
  if (!FAni) FAni.reset(CreateAniCalculations());
  return FAni.get();
}

// The caller takes ownership of the returned object: AniCalculations puts it straight into FAni.
TScrollCalculations* TScrollBox::CreateAniCalculations() { return new TScrollCalculations(this); }

void TScrollBox::UpdateAniCalculations() {
  TScrollCalculations* a = AniCalculations();
  a->TouchTracking = TTouchTracking{ttVertical, ttHorizontal};
  a->Animation = true;
}

// The configuration comes before MouseDown because MouseDown reads TouchTracking to decide whether
// this press is followed at all. An override of UpdateAniCalculations that empties the set
// therefore turns inertia off for the press.
void TScrollBox::TrackPress(float X, float Y) {
  TScrollCalculations* a = AniCalculations();
  UpdateAniCalculations();
  a->MouseDown(X, Y);
}

void TScrollBox::TrackMove(float X, float Y) { AniCalculations()->MouseMove(X, Y); }

void TScrollBox::TrackRelease(float X, float Y) {
  TScrollCalculations* a = AniCalculations();
  // A release without a followed press produces no gesture.
  if (!a->Tracking()) return;
  // MouseUp ends the tracking and returns the view's velocity. Zero, as after a finger that
  // rested, means there is nothing to carry on, so no gesture is sent.
  const rtl::TPointF v = a->MouseUp(X, Y);
  if (v.X == 0 && v.Y == 0) return;
  TGestureEventInfo e;
  e.GestureID = igiPan;
  e.Flags = TInteractiveGestureFlags{gfInertia, gfEnd};
  e.Location = rtl::TPointF(X, Y);
  e.Velocity = v;
  CMGesture(e);
}

// Both flags and the pan identifier are required. Zoom updates carry gfInertia too and long
// presses carry gfEnd, and neither may start a movement.
void TScrollBox::CMGesture(const TGestureEventInfo& E) {
  if (E.GestureID == igiPan && E.Flags.Contains(gfInertia) && E.Flags.Contains(gfEnd))
    AniCalculations()->Start(E.Velocity);
}

float TScrollBox::ClientWidth() const {
  // The surface's allocation once it has one, else the control's size.
  return FSurface && FLastW >= 0 ? FLastW : Width();
}

float TScrollBox::ClientHeight() const { return FSurface && FLastH >= 0 ? FLastH : Height(); }

rtl::TRectF TScrollBox::DoCalcContentBounds() { return rtl::TRectF(0, 0, ClientWidth(), ClientHeight()); }

void TScrollBox::SetViewportPosition(const rtl::TPointF& P) {
  // A coordinate that is NaN or infinite becomes 0, so such a value does not reach the adjustments
  // or the hook.
  rtl::TPointF p(std::isfinite(P.X) ? P.X : 0, std::isfinite(P.Y) ? P.Y : 0);
  const rtl::TPointF old = FViewport;
  FViewport = p;
  // The bars are brought up to date before the hook runs, so a subclass reading HScrollValue or
  // VScrollValue there does not get the values of the old position. UpdateScrollBars mutes the
  // bars' own handler, which leaves the call below as the one notification.
  UpdateScrollBars();
  if (!(old == p)) ViewportPositionChange(old, p);
}

void TScrollBox::RealignContent() {
  // The new bounds must be stored first, because UpdateScrollBars takes its ranges from
  // FContentBounds.
  FContentBounds = DoCalcContentBounds();
  UpdateScrollBars();
}

void TScrollBox::Resize() { RealignContent(); }

// The largest value is Upper minus Page, since the slider itself covers a page. Content of 1000 in
// a client of 300 gives values 0 to 700 and a page step of 270. Content of 200 in the same client
// raises the upper bound to 300, which leaves 0 as the one possible value.
void TScrollBox::SyncAdjustment(GtkAdjustment* A, float Upper, float Page, float Value) {
  Upper = std::max(Upper, 0.0f);
  // A page of at least 1 keeps the adjustment usable while the client has no size yet.
  Page = std::max(Page, 1.0f);
  gtk_adjustment_configure(A, std::clamp(double(Value), 0.0, std::max(0.0, double(Upper) - Page)), 0,
                           std::max(double(Upper), double(Page)), 10, std::max(1.0, double(Page) * 0.9), Page);
}

void TScrollBox::UpdateScrollBars() {
  // Headless there are no bars to set. CreateWidget makes both together, so testing one is enough.
  if (!FVScroll) return;
  // Configuring an adjustment can emit value-changed. The flag makes that handler return at once,
  // otherwise setting the bars from the viewport would write back into the viewport.
  FSyncing = true;
  const float cw = ClientWidth(), ch = ClientHeight();
  SyncAdjustment(gtk_range_get_adjustment(GTK_RANGE(FVScroll)), FContentBounds.Bottom, ch, FViewport.Y);
  SyncAdjustment(gtk_range_get_adjustment(GTK_RANGE(FHScroll)), FContentBounds.Right, cw, FViewport.X);
  // Half a pixel of tolerance keeps rounding from showing the bar: in a client 300 wide, content
  // of 300.4 leaves it hidden and 301 shows it. Showing or hiding it changes the surface's height,
  // which comes back as a new allocation.
  const bool wide = FContentBounds.Right > cw + 0.5f;
  if (gtk_widget_get_visible(FHScroll) != wide) gtk_widget_set_visible(FHScroll, wide);
  FSyncing = false;
}

float TScrollBox::HScrollValue() const {
  return FHScroll ? float(gtk_adjustment_get_value(gtk_range_get_adjustment(GTK_RANGE(FHScroll)))) : FViewport.X;
}

float TScrollBox::VScrollValue() const {
  return FVScroll ? float(gtk_adjustment_get_value(gtk_range_get_adjustment(GTK_RANGE(FVScroll)))) : FViewport.Y;
}

void TScrollBox::SetFocus() {
  if (FSurface && CanFocus) gtk_widget_grab_focus(FSurface);
}

bool TScrollBox::IsFocused() const { return FSurface && gtk_widget_has_focus(FSurface); }

void TScrollBox::Repaint() {
  if (FSurface) gtk_widget_queue_draw(FSurface);
}

// Subtracts the screen origin of the layout's bin window, the one that is painted and receives the
// pointer. Before the surface is realized there is no such window, and the point is returned
// unchanged.
rtl::TPointF TScrollBox::ScreenToLocal(const rtl::TPointF& P) const {
  if (FSurface && gtk_widget_get_realized(FSurface)) {
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_layout_get_bin_window(GTK_LAYOUT(FSurface)), &x, &y);
    return rtl::TPointF(P.X - float(x), P.Y - float(y));
  }
  return P;
}

// Converting the screen's origin yields the negated surface origin, and subtracting that adds the
// origin back. With the surface at (100, 50), o is (-100, -50) and the local point (10, 10)
// becomes (110, 60).
rtl::TPointF TScrollBox::LocalToScreen(const rtl::TPointF& P) const {
  const rtl::TPointF o = ScreenToLocal(rtl::TPointF(0, 0));
  return rtl::TPointF(P.X - o.X, P.Y - o.Y);
}

void TScrollBox::SetHint(const rtl::String& Text) {
  if (!FSurface) return;
  // A null text removes the tooltip. The converted string is a temporary that lives until the call
  // has returned.
  gtk_widget_set_tooltip_text(FSurface, Text.empty() ? nullptr : rtl::UTF16ToUTF8(Text).c_str());
}

int32_t TScrollBox::ScreenWidth() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return 1920;
  // GDK may know no primary monitor, in which case the first one stands in for it. Without a
  // display, a monitor or a positive width the answer is 1920.
  GdkMonitor* m = gdk_display_get_primary_monitor(d);
  if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
  if (!m) return 1920;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return g.width > 0 ? g.width : 1920;
}

// Builds a two by two grid with the surface top left, the vertical bar to its right and the
// horizontal bar below. The surface expands both ways and so takes the room the bars leave.
GtkWidget* TScrollBox::CreateWidget() {
  GtkWidget* grid = gtk_grid_new();
  FSurface = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_hexpand(FSurface, TRUE);
  gtk_widget_set_vexpand(FSurface, TRUE);
  gtk_widget_set_can_focus(FSurface, CanFocus);
  gtk_widget_add_events(FSurface, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_FOCUS_CHANGE_MASK);
  FVScroll = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, gtk_adjustment_new(0, 0, 1, 10, 10, 1));
  FHScroll = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, gtk_adjustment_new(0, 0, 1, 10, 10, 1));
  gtk_grid_attach(GTK_GRID(grid), FSurface, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), FVScroll, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), FHScroll, 0, 1, 1, 1);
  gtk_widget_show(FSurface);
  gtk_widget_show(FVScroll);
  // Keeps a gtk_widget_show_all on an enclosing window from revealing the horizontal bar. Its
  // visibility belongs to UpdateScrollBars.
  gtk_widget_set_no_show_all(FHScroll, TRUE);
  return grid;
}

// Connects the surface, the gestures and the adjustments to this object. Each handler gets the
// scroll box as its data pointer, and WidgetDestroying relies on that to find and disconnect them.
void TScrollBox::WidgetCreated() {
  static TPressTracker press;  // the GUI thread's last press, for double clicks
  auto on1 = +[](GtkWidget* W, cairo_t* cr, TScrollBox* B) -> gboolean {
                     // The draw signal can arrive for more than one window of the layout. Painting
                     // is limited to the bin window, where the content lives.
                     if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(W)))) return FALSE;
                     PaintWithCanvas(cr, [B](TCanvas& C) {
                       B->Painting(C, rtl::TRectF(0, 0, B->ClientWidth(), B->ClientHeight()));
                     });
                     return FALSE;  // child widgets draw on top
                   };
  g_signal_connect(FSurface, "draw", G_CALLBACK(on1),
                   this);
  auto on2 = +[](GtkWidget*, GdkRectangle* A, TScrollBox* B) {
                     // GTK can allocate the same size again. Passing on just real changes spares a
                     // realign each time and ends the round trip that toggling the horizontal bar
                     // sets off.
                     if (float(A->width) == B->FLastW && float(A->height) == B->FLastH) return;
                     B->FLastW = float(A->width), B->FLastH = float(A->height);
                     B->Resize();
                   };
  g_signal_connect(FSurface, "size-allocate", G_CALLBACK(on2),
                   this);
  auto on3 = +[](GtkWidget* W, GdkEventButton* E, TScrollBox* B) -> gboolean {
                     // GTK sends a double click as two plain presses plus an extra 2BUTTON event.
                     // The extra one is swallowed here, as the second plain press is already
                     // marked ssDouble.
                     if (E->type != GDK_BUTTON_PRESS) return TRUE;  // double and triple presses: below
                     // A touch does not take the keyboard focus (that would raise an on-screen
                     // keyboard over the document).
                     const bool touch = FromTouchScreen(reinterpret_cast<GdkEvent*>(E));
                     if (B->CanFocus && !touch) gtk_widget_grab_focus(W);
                     // The state holds the buttons held before this press: the pressed one joins it.
                     TShiftState s = ShiftStateFromModifiers(E->state);
                     s.Include(E->button == 3 ? ssRight : E->button == 2 ? ssMiddle : ssLeft);
                     if (touch) s.Include(ssTouch);
                     // These start values are overwritten by the desktop's own double-click time
                     // and distance.
                     gint dct = 400, dcd = 5;
                     g_object_get(gtk_widget_get_settings(W), "gtk-double-click-time", &dct,
                                  "gtk-double-click-distance", &dcd, nullptr);
                     // The time difference is unsigned, so it stays correct when the server's
                     // 32-bit millisecond clock wraps between the two presses.
                     if (E->button == press.Button && E->time - press.Time <= guint32(dct) &&
                         std::fabs(E->x - press.X) <= dcd && std::fabs(E->y - press.Y) <= dcd) {
                       s.Include(ssDouble);
                       // Forgetting the time makes a third quick press count as a new first press
                       // instead of another double.
                       press.Time = 0;
                     } else {
                       press.Time = E->time;
                     }
                     press.X = E->x, press.Y = E->y, press.Button = E->button;
                     // This covers the right and middle buttons too, which do not go through
                     // TrackPress. FAni is tested directly so that a press does not create the
                     // calculator just to stop it.
                     if (B->FAni) B->FAni->Stop();  // a press holds the moving view
                     B->MouseDown(ButtonOf(E->button), s, float(E->x), float(E->y));
                     if (E->button == 1) B->TrackPress(float(E->x), float(E->y));
                     if (E->button == 3 && B->PopupMenu)
                       B->PopupMenu->Popup(rtl::TPointF(float(E->x_root), float(E->y_root)), E);
                     return TRUE;
                   };
  g_signal_connect(FSurface, "button-press-event",
                   G_CALLBACK(on3),
                   this);
  auto on4 = +[](GtkWidget*, GdkEventButton* E, TScrollBox* B) -> gboolean {
                     TShiftState s = ShiftStateFromModifiers(E->state);
                     if (FromTouchScreen(reinterpret_cast<GdkEvent*>(E))) s.Include(ssTouch);
                     // The state holds the buttons before the release.
                     s.Exclude(ssLeft), s.Exclude(ssRight), s.Exclude(ssMiddle);
                     // Inertia starts before the subclass sees the release, so a MouseUp override
                     // can still stop it.
                     if (E->button == 1) B->TrackRelease(float(E->x), float(E->y));
                     B->MouseUp(ButtonOf(E->button), s, float(E->x), float(E->y));
                     return TRUE;
                   };
  g_signal_connect(FSurface, "button-release-event",
                   G_CALLBACK(on4),
                   this);
  auto on5 = +[](GtkWidget*, GdkEventMotion* E, TScrollBox* B) -> gboolean {
                     TShiftState s = ShiftStateFromModifiers(E->state);
                     if (FromTouchScreen(reinterpret_cast<GdkEvent*>(E))) s.Include(ssTouch);
                     B->MouseMove(s, float(E->x), float(E->y));
                     if (E->state & GDK_BUTTON1_MASK) B->TrackMove(float(E->x), float(E->y));
                     return TRUE;
                   };
  g_signal_connect(FSurface, "motion-notify-event",
                   G_CALLBACK(on5),
                   this);
  auto on6 = +[](GtkWidget*, GdkEventCrossing* E, TScrollBox* B) -> gboolean {
                     // Grabs and ungrabs also produce leave events, with other modes, although the
                     // pointer has not moved away. Those are ignored.
                     if (E->mode == GDK_CROSSING_NORMAL) B->DoMouseLeave();
                     return FALSE;
                   };
  g_signal_connect(FSurface, "leave-notify-event",
                   G_CALLBACK(on6),
                   this);
  auto on7 = +[](GtkWidget*, GdkEventScroll* E, TScrollBox* B) -> gboolean {
                     // A wheel notch is 120, positive when scrolling up. Smooth events scale the
                     // same unit with the sign turned: a delta_y of 0.5 gives -60. Clamping to 100
                     // notches keeps the rounded value inside int32_t.
                     int32_t delta = 0;
                     if (E->direction == GDK_SCROLL_UP) delta = 120;
                     else if (E->direction == GDK_SCROLL_DOWN) delta = -120;
                     else if (E->direction == GDK_SCROLL_SMOOTH && std::isfinite(E->delta_y))
                       delta = int32_t(std::lround(std::clamp(-E->delta_y, -100.0, 100.0) * 120));
                     // Purely horizontal scrolling ends up here and is left to the enclosing
                     // widgets.
                     if (delta == 0) return FALSE;
                     bool handled = false;
                     B->MouseWheel(ShiftStateFromModifiers(E->state), delta, handled);
                     return TRUE;
                   };
  g_signal_connect(FSurface, "scroll-event", G_CALLBACK(on7),
                   this);
  auto on8 = +[](GtkWidget*, GdkEventKey* E, TScrollBox* B) -> gboolean {
                     // Tab is a dialog key first: what the control leaves of it moves the focus.
                     if (VirtualKeyFromKeyval(E->keyval) == vkTab) {
                       uint16_t key = vkTab;
                       B->DialogKey(key, ShiftStateFromModifiers(E->state));
                       // A key cleared by DialogKey was used, and TRUE stops the event. Otherwise
                       // FALSE lets GTK move the focus.
                       return key == 0;
                     }
                     return DeliverKeyPress(E->keyval, E->state, [B](uint16_t& K, char16_t& C, TShiftState S) {
                       B->KeyDown(K, C, S);
                     });
                   };
  g_signal_connect(FSurface, "key-press-event", G_CALLBACK(on8),
                   this);
  auto on9 = +[](GtkWidget*, GdkEventKey* E, TScrollBox* B) -> gboolean {
                     uint16_t key = VirtualKeyFromKeyval(E->keyval);
                     char16_t ch = 0;
                     B->KeyUp(key, ch, ShiftStateFromModifiers(E->state));
                     return key == 0;
                   };
  g_signal_connect(FSurface, "key-release-event", G_CALLBACK(on9),
                   this);
  EnableDropTarget(this, FSurface);
  // Takes a scroll bar movement made by the user into FViewport. One handler serves both bars and
  // tells them apart by the adjustment that sent the signal.
  auto onAdj = +[](GtkAdjustment* A, TScrollBox* B) {
    if (B->FSyncing) return;
    const bool vertical = A == gtk_range_get_adjustment(GTK_RANGE(B->FVScroll));
    const rtl::TPointF old = B->FViewport;
    if (vertical) {
      // The scroll hook runs before FViewport is updated: inside it VScrollValue already gives the
      // new value while ViewportPosition still gives the old one.
      B->VScrollChange();
      B->FViewport.Y = float(gtk_adjustment_get_value(A));
    } else {
      B->HScrollChange();
      B->FViewport.X = float(gtk_adjustment_get_value(A));
    }
    if (!(old == B->FViewport)) B->ViewportPositionChange(old, B->FViewport);
  };
  // Pinch zoom and long press, as the framework's gestures.
  GtkGesture* zoom = gtk_gesture_zoom_new(FSurface);
  FZoomGesture = zoom;
  auto zbegin = +[](GtkGesture* G, GdkEventSequence*, TScrollBox* B) {
    TScrollBox::ZoomEvent(B, G, gfBegin, 1);
  };
  auto zchange = +[](GtkGestureZoom* G, gdouble Scale, TScrollBox* B) {
    TScrollBox::ZoomEvent(B, GTK_GESTURE(G), gfInertia, Scale);
  };
  auto zend = +[](GtkGesture* G, GdkEventSequence*, TScrollBox* B) {
    TScrollBox::ZoomEvent(B, G, gfEnd, gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(G)));
  };
  g_signal_connect(zoom, "begin", G_CALLBACK(zbegin), this);
  g_signal_connect(zoom, "scale-changed", G_CALLBACK(zchange), this);
  g_signal_connect(zoom, "end", G_CALLBACK(zend), this);
  GtkGesture* lp = gtk_gesture_long_press_new(FSurface);
  FLongPress = lp;
  // GTK reports a long press once, so the begin and the end of the gesture are sent back to back
  // at the same place.
  auto pressed = +[](GtkGestureLongPress*, gdouble X, gdouble Y, TScrollBox* B) {
    TGestureEventInfo e;
    e.GestureID = igiLongTap;
    e.Location = rtl::TPointF(float(X), float(Y));
    e.Flags.Include(gfBegin);
    B->CMGesture(e);
    e.Flags = TInteractiveGestureFlags{gfEnd};
    B->CMGesture(e);
  };
  g_signal_connect(lp, "pressed", G_CALLBACK(pressed), this);
  g_signal_connect(gtk_range_get_adjustment(GTK_RANGE(FVScroll)), "value-changed", G_CALLBACK(onAdj), this);
  g_signal_connect(gtk_range_get_adjustment(GTK_RANGE(FHScroll)), "value-changed", G_CALLBACK(onAdj), this);
  // The handlers are in place and the bars still hold their placeholder ranges, so the current
  // content and viewport are put into them now.
  UpdateScrollBars();
}

// Distance is a percentage of the finger spread at the start: a pinch begins at 100, and a scale
// of 1.5 reports 150. A scale that is not finite counts as 1, and the result is held between 1 and
// 1000000 before it is rounded to an integer.
void TScrollBox::ZoomEvent(TScrollBox* B, GtkGesture* G, TInteractiveGestureFlag F, double Scale) {
  TGestureEventInfo e;
  e.GestureID = igiZoom;
  e.Flags.Include(F);
  double x = 0, y = 0;
  gtk_gesture_get_bounding_box_center(G, &x, &y);
  e.Location = rtl::TPointF(float(x), float(y));
  if (F == gfBegin) B->FZoomBase = 100;
  e.Distance = int32_t(std::lround(std::clamp(B->FZoomBase * (std::isfinite(Scale) ? Scale : 1.0), 1.0, 1.0e6)));
  B->CMGesture(e);
}

// Cuts each link from GTK back to this object before the widgets go. The movement is stopped
// first, since its timer would otherwise go on moving the view during the teardown.
void TScrollBox::WidgetDestroying() {
  if (FAni) FAni->Stop();
  for (void* g : {FZoomGesture, FLongPress})
    if (g) {
      g_signal_handlers_disconnect_by_data(g, this);
      // The gesture constructors hand their reference to the caller, so it is given back here,
      // after the handlers are gone.
      g_object_unref(g);
    }
  FZoomGesture = FLongPress = nullptr;
  if (FVScroll) g_signal_handlers_disconnect_by_data(gtk_range_get_adjustment(GTK_RANGE(FVScroll)), this);
  if (FHScroll) g_signal_handlers_disconnect_by_data(gtk_range_get_adjustment(GTK_RANGE(FHScroll)), this);
  if (FSurface) g_signal_handlers_disconnect_by_data(FSurface, this);
  FSurface = FVScroll = FHScroll = nullptr;
  // Returns to the state before the first allocation: ClientWidth and ClientHeight use the
  // control's size again, and the next surface's first allocation counts as a change.
  FLastW = FLastH = -1;
}

}  // namespace fmx
