/*
 * Runs a TForm as a dialog in a nested GLib main loop. ShowModal blocks in that loop, with FLoop
 * set meanwhile, until SetModalResult stores a result other than mrNone and quits it; closing the
 * window takes the same path with mrCancel. Key events of the window go to OnKeyDown and OnKeyUp.
 */
#include "fmx/windows/modal_form.h"

#include <gtk/gtk.h>

#include "fmx/windows/keys.h"

namespace fmx {

namespace {

gboolean Key(GtkWidget*, GdkEventKey* E, TModalForm* F) {
  auto& handler = E->type == GDK_KEY_PRESS ? F->OnKeyDown : F->OnKeyUp;
  if (!handler) return FALSE;
  uint16_t key = VirtualKeyFromKeyval(E->keyval);
  char16_t ch = KeyCharFromKeyval(E->keyval);
  // The handler takes key and character by reference: setting both to zero makes the return TRUE,
  // which stops GTK from handling the event further.
  handler(key, ch, ShiftStateFromModifiers(E->state));
  return key == 0 && ch == 0;
}

gboolean Closed(GtkWidget* W, GdkEvent*, TModalForm* F) {
  // Closing a dialog ends its modal run (mrCancel); it never ends the application.
  if (F->InModal()) F->SetModalResult(mrCancel);
  else gtk_widget_hide(W);
  // TRUE keeps GTK from its default answer to delete-event, which destroys the window.
  return TRUE;
}

}  // namespace

TModalForm::TModalForm() {
  if (GtkWidget* w = Window()) {
    // Matches on signal and data, not on the function, so it has to run before Closed is connected
    // with this same object.
    g_signal_handlers_disconnect_matched(w, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0, nullptr, nullptr,
                                         static_cast<TForm*>(this));
    g_signal_connect(w, "delete-event", G_CALLBACK(Closed), this);
    g_signal_connect(w, "key-press-event", G_CALLBACK(Key), this);
    g_signal_connect(w, "key-release-event", G_CALLBACK(Key), this);
  }
}

TModalForm::~TModalForm() {
  if (GtkWidget* w = Window()) {
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(Key), this);
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(Closed), this);
  }
  if (FLoop) g_main_loop_quit(reinterpret_cast<GMainLoop*>(FLoop));
}

void TModalForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (Value != mrNone && FLoop) g_main_loop_quit(reinterpret_cast<GMainLoop*>(FLoop));
}

TModalResult TModalForm::ShowModal() {
  // Clears the result of an earlier run; with no window, mrNone is what the caller gets.
  FModalResult = mrNone;
  GtkWidget* w = Window();
  if (!w) return FModalResult;
  gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  Show();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  FLoop = reinterpret_cast<_GMainLoop*>(loop);
  g_main_loop_run(loop);
  FLoop = nullptr;
  g_main_loop_unref(loop);
  gtk_window_set_modal(GTK_WINDOW(w), FALSE);
  gtk_widget_hide(w);
  return FModalResult;
}

void TModalForm::SetBorderless(bool Value) {
  if (GtkWidget* w = Window()) gtk_window_set_decorated(GTK_WINDOW(w), !Value);
}

void TModalForm::MoveBy(int32_t DX, int32_t DY) { SetWindowBounds(Left() + DX, Top() + DY, WindowWidth(), WindowHeight()); }

}  // namespace fmx
