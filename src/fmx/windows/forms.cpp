/*
 * Starts GTK, runs its main loop and keeps each form's window and stored state in step.
 * TApplication::Initialize has to come before a form is built: the constructor makes a window only
 * if the display is open, and a form built earlier stays without one. Setters store their value
 * first and then pass it to the window, so a form without a window still answers with what was
 * set. In the other direction, GTK's signals report size, place and state back through
 * AlignChildren, Configured and SetReportedState.
 */
#include "fmx/windows/forms.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fmx/windows/gtk_widgets.h"
#include "rtl/strings.h"

namespace fmx {

namespace {
bool gInitialized = false;
// Set at the first attempt, so a failed start is remembered and not repeated.
bool gTried = false;
int gLoopDepth = 0;
}  // namespace

bool TApplication::Initialize() {
  UseGtkWidgets();
  if (!gTried) {
    gTried = true;
    // Everything is drawn with cairo: the toolkit's OpenGL set-up (loading and asking the GL
    // driver while the display opens, the largest part of the start) is not needed. The choice
    // is read once here; programs started later get the environment as it was.
    const char* had = std::getenv("GDK_GL");
    // A GDK_GL already present in the environment is respected, and is neither changed here nor
    // removed below.
    if (!had) setenv("GDK_GL", "disable", 1);
    // Unlike gtk_init, this returns FALSE when no display opens instead of ending the program.
    gInitialized = gtk_init_check(nullptr, nullptr);
    if (!had) unsetenv("GDK_GL");
  }
  return gInitialized;
}

bool TApplication::Initialized() { return gInitialized; }

void TApplication::Run() {
  if (!gInitialized) return;
  ++gLoopDepth;
  gtk_main();
  --gLoopDepth;
}

void TApplication::Terminate() {
  // Quits only the innermost loop; the level check avoids quitting when no loop runs.
  if (gInitialized && gtk_main_level() > 0) gtk_main_quit();
}

// Does not wait for new events, but the handlers of pending ones run inside this call, so the
// caller's state can change under it.
void TApplication::ProcessMessages() {
  if (!gInitialized) return;
  while (gtk_events_pending()) gtk_main_iteration_do(false);
}

std::function<void(const std::exception& E)> TApplication::OnException;

void TApplication::ShowException(const std::exception& E) {
  if (OnException) {
    OnException(E);
    return;
  }
  std::fprintf(stderr, "%s\n", E.what());
  if (!gInitialized) return;
  // The message goes through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", E.what());
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

namespace {

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return nullptr;
  GdkMonitor* m = gdk_display_get_primary_monitor(d);
  // Some displays, such as Wayland ones, name no primary monitor; the first one then stands for
  // it.
  if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
  return m;
}

}  // namespace

rtl::TRect TScreen::PrimaryMonitorBounds() {
  if (!TApplication::Initialized()) return rtl::TRect(0, 0, 1920, 1080);
  GdkMonitor* m = PrimaryMonitor();
  if (!m) return rtl::TRect(0, 0, 1920, 1080);
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return rtl::TRect(g.x, g.y, g.x + g.width, g.y + g.height);
}

rtl::TRect TScreen::DesktopRect() {
  if (!TApplication::Initialized()) return rtl::TRect(0, 0, 1920, 1080);
  GdkDisplay* d = gdk_display_get_default();
  const int n = d ? gdk_display_get_n_monitors(d) : 0;
  if (n <= 0) return rtl::TRect(0, 0, 1920, 1080);
  rtl::TRect r;
  for (int i = 0; i < n; ++i) {
    GdkRectangle g;
    gdk_monitor_get_workarea(gdk_display_get_monitor(d, i), &g);
    const rtl::TRect a(g.x, g.y, g.x + g.width, g.y + g.height);
    // The first monitor is taken as it is, because joining it with the empty start rectangle would
    // pull in the origin. Monitors at 0..1920 and 1920..3840 give a width of 3840.
    r = i == 0 ? a : rtl::TRect(std::min(r.Left, a.Left), std::min(r.Top, a.Top), std::max(r.Right, a.Right),
                                std::max(r.Bottom, a.Bottom));
  }
  return r;
}

TForm::TForm() {
  // The controls placed on the form get their widgets from the GTK toolkit.
  UseGtkWidgets();
  if (!TApplication::Initialized()) return;
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Our own reference keeps FWindow a valid pointer even after the display has destroyed the
  // window; the destructor gives it back.
  g_object_ref_sink(FWindow);
  GtkWidget* client = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(FWindow), client);
  g_signal_connect(client, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* A, TForm* F) {
                     F->AlignChildren(A->width, A->height);
                   }),
                   this);
  g_signal_connect(FWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, TForm* F) -> gboolean {
                     if (F->OnClose) F->OnClose();
                     TApplication::Terminate();
                     return TRUE;  // the form is freed by its owner, not by GTK
                   }),
                   this);
  // A window the display destroyed (another client closing it) is closed as by the user; GTK
  // then lets the widgets go with it.
  g_signal_connect(FWindow, "destroy-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, TForm* F) -> gboolean {
                     // Its unmapping just before read as minimizing: the state before it stays.
                     if (F->FState == wsMinimized) F->FState = F->FPrevState;
                     if (F->OnClose) F->OnClose();
                     TApplication::Terminate();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(FWindow, "configure-event", G_CALLBACK(+[](GtkWidget* W, GdkEventConfigure*, TForm* F) -> gboolean {
                     gint x = 0;
                     gint y = 0;
                     gint w = 0;
                     gint h = 0;
                     // Read with the same calls as Left and WindowWidth rather than from the
                     // event, so that stored and live values are measured alike.
                     gtk_window_get_position(GTK_WINDOW(W), &x, &y);
                     gtk_window_get_size(GTK_WINDOW(W), &w, &h);
                     F->Configured(x, y, w, h);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(FWindow, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* E, TForm* F) -> gboolean {
                     // A window being withdrawn (unmapped or destroyed) keeps the state it had.
                     if (E->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) return FALSE;
                     // Other changes, such as focus, are ignored. Iconified is tested first, so a
                     // maximized window that is minimized counts as minimized.
                     if (E->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))
                       F->SetReportedState((E->new_window_state & GDK_WINDOW_STATE_ICONIFIED)   ? wsMinimized
                                   : (E->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) ? wsMaximized
                                                                                        : wsNormal);
                     return FALSE;
                   }),
                   this);
  // The layout, not the window, becomes the form's widget, so ClientWidth and ClientHeight measure
  // the client area.
  AdoptWidget(client);
}

// Takes the form apart from the inside out: child controls are detached, not deleted, then the
// client widget is given up and the window destroyed.
TForm::~TForm() {
  while (!Controls().empty()) Controls().back()->SetParent(nullptr);
  AdoptWidget(nullptr);
  if (FWindow) {
    // Destroying the window emits signals, which must not reach a form that is half torn down.
    g_signal_handlers_disconnect_by_data(FWindow, this);
    gtk_widget_destroy(FWindow);
    g_object_unref(FWindow);
  }
}

void TForm::SetCaption(const rtl::String& Value) {
  FCaption = Value;
  if (FWindow) gtk_window_set_title(GTK_WINDOW(FWindow), rtl::UTF16ToUTF8(Value).c_str());
}

// Keeps the normal top left corner and moves the other two edges. With a window, aligned controls
// follow when GTK allocates the new size; without one they are aligned directly.
void TForm::SetClientSize(int32_t W, int32_t H) {
  W = std::clamp(W, 1, 16384), H = std::clamp(H, 1, 16384);
  FNormal.Right = FNormal.Left + W, FNormal.Bottom = FNormal.Top + H;
  SetBounds(0, 0, float(W), float(H));
  if (FWindow)
    gtk_window_set_default_size(GTK_WINDOW(FWindow), W, H), gtk_window_resize(GTK_WINDOW(FWindow), W, H);
  else
    AlignChildren(W, H);
}

float TForm::ClientWidth() const {
  // Before the widget is realized its allocation says nothing useful, so the stored size answers.
  if (Widget() && gtk_widget_get_realized(Widget())) return float(gtk_widget_get_allocated_width(Widget()));
  return Width();
}

float TForm::ClientHeight() const {
  if (Widget() && gtk_widget_get_realized(Widget())) return float(gtk_widget_get_allocated_height(Widget()));
  return Height();
}

namespace {

// Showing a window shows every widget in it: the ones of hidden controls are hidden again.
void HideInvisible(TControl* C) {
  // Goes through the whole tree, also below a hidden control, so that nested hidden controls stay
  // hidden when their parent appears later.
  for (TControl* c : C->Controls()) {
    if (c->Widget() && !c->Visible()) gtk_widget_hide(c->Widget());
    HideInvisible(c);
  }
}

}  // namespace

void TForm::Show() {
  if (!FWindow) return;
  gtk_widget_show_all(FWindow);
  HideInvisible(this);
}

int32_t TForm::Left() const {
  // A hidden window has no dependable position, so the stored one is given.
  if (!FWindow || !gtk_widget_get_visible(FWindow)) return FNormal.Left;
  gint x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(FWindow), &x, &y);
  return x;
}

int32_t TForm::Top() const {
  if (!FWindow || !gtk_widget_get_visible(FWindow)) return FNormal.Top;
  gint x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(FWindow), &x, &y);
  return y;
}

int32_t TForm::WindowWidth() const {
  if (!FWindow) return FNormal.Width();
  gint w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(FWindow), &w, &h);
  return w;
}

int32_t TForm::WindowHeight() const {
  if (!FWindow) return FNormal.Height();
  gint w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(FWindow), &w, &h);
  return h;
}

void TForm::SetWindowBounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  W = std::clamp(W, 1, 16384), H = std::clamp(H, 1, 16384);
  L = std::clamp(L, -16384, 65536), T = std::clamp(T, -16384, 65536);
  // Stored before SetClientSize, which works out the right and bottom edges from this corner.
  FNormal = rtl::TRect(L, T, L + W, T + H);
  // An explicit place cancels centring.
  FPosition = poDesigned;
  if (FWindow) {
    gtk_window_set_position(GTK_WINDOW(FWindow), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(FWindow), L, T);
  }
  SetClientSize(W, H);
}

void TForm::SetPosition(TFormPosition Value) {
  FPosition = Value;
  if (Value != poScreenCenter) return;
  const rtl::TRect m = TScreen::PrimaryMonitorBounds();
  const int32_t w = FNormal.Width() > 0 ? FNormal.Width() : int32_t(Width()), h = FNormal.Height() > 0 ? FNormal.Height() : int32_t(Height());
  // For a width of 800 on a 1920 pixel monitor starting at 0, the left edge is 560.
  const int32_t l = m.Left + (m.Width() - w) / 2, t = m.Top + (m.Height() - h) / 2;
  FNormal = rtl::TRect(l, t, l + w, t + h);
  if (FWindow) gtk_window_set_position(GTK_WINDOW(FWindow), GTK_WIN_POS_CENTER);
}

// Leaves the old state before entering the new one, so minimized to maximized is deiconify, then
// maximize. The window manager may refuse; its reports then correct FState.
void TForm::SetWindowState(TWindowState Value) {
  if (Value == FState) return;
  const TWindowState old = FState;
  FState = Value;
  if (!FWindow) return;
  if (old == wsMinimized) gtk_window_deiconify(GTK_WINDOW(FWindow));
  if (old == wsMaximized) gtk_window_unmaximize(GTK_WINDOW(FWindow));
  if (Value == wsMinimized) gtk_window_iconify(GTK_WINDOW(FWindow));
  if (Value == wsMaximized) gtk_window_maximize(GTK_WINDOW(FWindow));
}

void TForm::SetReportedState(TWindowState S) {
  // Kept for the "destroy-event" handler: a maximized window destroyed from outside is first
  // reported as minimized, and this brings wsMaximized back.
  FPrevState = FState;
  FState = S;
}

void TForm::Configured(int32_t X, int32_t Y, int32_t W, int32_t H) {
  // The bounds of a maximized or minimized window must not replace the ones to return to.
  if (FState == wsNormal) FNormal = rtl::TRect(X, Y, X + W, Y + H);
}

// Only hides the window and fires OnClose; unlike the user's closing it does not end the main
// loop.
void TForm::Close() {
  if (FWindow) gtk_widget_hide(FWindow);
  if (OnClose) OnClose();
}

void TForm::AlignClient(TControl* C) {
  if (std::find(FAligned.begin(), FAligned.end(), C) == FAligned.end()) FAligned.push_back(C);
  // Uses the last size given to AlignChildren, else the form's own size; with neither, the control
  // waits for the first AlignChildren.
  if (FClientW > 0)
    C->SetBounds(0, 0, float(FClientW), float(FClientH));
  else if (Width() > 0)
    C->SetBounds(0, 0, Width(), Height());
}

// Walks Controls() and uses FAligned only for comparison, so a pointer left there by a removed
// control is not followed. Controls that already fit are skipped, which spares a further layout
// round.
void TForm::AlignChildren(int32_t W, int32_t H) {
  FClientW = W, FClientH = H;
  // Only controls still on this form follow.
  for (TControl* c : Controls())
    if (std::find(FAligned.begin(), FAligned.end(), c) != FAligned.end() &&
        (c->Width() != float(W) || c->Height() != float(H)))
      c->SetBounds(0, 0, float(W), float(H));
}

TForm* ParentForm(TControl* C) {
  for (; C; C = C->GetParent())
    if (auto* f = dynamic_cast<TForm*>(C)) return f;
  return nullptr;
}

}  // namespace fmx
