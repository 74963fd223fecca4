// The text-input service bound to GTK's input method on a widget, under a virtual X server: the
// input method's signals reach the line, a typed key passes the input method first, and the
// widget's end unbinds the service.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "fmx/windows/forms.h"
#include "fmx/windows/text_service.h"

namespace {

class TOwner : public fmx::ITextInput {
 public:
  fmx::TTextService* GetTextService() override { return nullptr; }
  void IMEStateUpdated() override { ++Updates; }
  int Updates = 0;
};

TEST(TextServiceWindow, TheInputMethodsSignalsAndKeysReachTheLine) {
  setenv("NO_AT_BRIDGE", "1", 1);
  // The input method that composes in the toolkit itself, whatever the machine's setting.
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* surface = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_can_focus(surface, TRUE);
  gtk_container_add(GTK_CONTAINER(window), surface);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(surface);

  TOwner owner;
  fmx::TTextService s(&owner);
  s.Attach(surface);
  ASSERT_TRUE(s.Attached());
  GtkIMContext* im = GTK_IM_CONTEXT(s.Context());
  s.SetText(u"h\u00E9llo");
  s.SetCaretPosition(rtl::TPoint(2, 0));

  g_signal_emit_by_name(im, "commit", "\xF0\x9F\x98\x80");
  EXPECT_EQ(s.Text(), u"h\u00E9\U0001F600llo");
  EXPECT_EQ(s.CaretPosition().X, 4);
  EXPECT_EQ(owner.Updates, 1);
  gboolean answered = FALSE;
  g_signal_emit_by_name(im, "retrieve-surrounding", &answered);
  EXPECT_TRUE(answered);
  // One character before the caret: the whole emoji.
  EXPECT_TRUE(gtk_im_context_delete_surrounding(im, -1, 1));
  EXPECT_EQ(s.Text(), u"h\u00E9llo");
  EXPECT_EQ(owner.Updates, 2);
  s.SetTargetClausePosition(rtl::TPointF(12, 30), 18);

  // A letter typed at the widget is the input method's first: it commits it at the caret.
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(surface)));
  key->key.keyval = GDK_KEY_a;
  key->key.send_event = TRUE;
  key->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  const gboolean taken = gtk_widget_event(surface, key);
  gdk_event_free(key);
  EXPECT_TRUE(taken);
  EXPECT_EQ(s.Text(), u"h\u00E9allo");
  EXPECT_EQ(owner.Updates, 3);

  gtk_widget_destroy(window);
  EXPECT_FALSE(s.Attached());
}

}  // namespace
