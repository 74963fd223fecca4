// An editable editor in a GTK window (under a virtual X server): text typed at the desktop with
// xdotool reaches the document through GTK's input method, umlauts, a character outside the
// basic plane and a dead-key composition among it.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "fmx/windows/forms.h"
#include "fmx/windows/text_service.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libdbus-1.so\nleak:libX11.so\n";
}

namespace {

// Runs the main loop until Done or about 10 s.
bool Pump(const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    if (Done()) return true;
    g_usleep(10000);
  }
  return Done();
}

// Starts xdotool without waiting for it: its keys arrive while the loop runs.
void XdotoolAsync(const std::string& Args) {
  GError* error = nullptr;
  const std::string cmd = "xdotool " + Args;
  ASSERT_TRUE(g_spawn_command_line_async(cmd.c_str(), &error)) << (error ? error->message : "");
}

String ParagraphText(THtmlEditor& E) {
  TElement* body = E.Doc()->BodyElement;
  return body ? body->InnerText() : String();
}

TEST(EditorWindow, TextTypedAtTheDesktopGoesThroughTheInputMethod) {
  setenv("NO_AT_BRIDGE", "1", 1);
  // The toolkit's own composing input method, whatever the machine's setting.
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  RegisterElementKinds();
  fmx::TForm form;
  form.SetCaption(u"Editor typing");
  form.SetClientSize(500, 300);
  THtmlEditor editor;
  editor.SetParent(&form);
  form.AlignClient(&editor);
  editor.HTML().SetText(u"<p>&nbsp;</p>");
  form.Show();
  ASSERT_TRUE(Pump([&] { return editor.ChildContainer() && gtk_widget_get_realized(editor.ChildContainer()); }));
  ASSERT_TRUE(editor.GetTextService()->Attached());
  gtk_window_present(GTK_WINDOW(form.Window()));
  gtk_widget_grab_focus(editor.ChildContainer());
  ASSERT_TRUE(Pump([&] { return gtk_widget_has_focus(editor.ChildContainer()); }));
  editor.CaretStart();
  ASSERT_TRUE(editor.CurrentIsText());

  XdotoolAsync("search --sync --onlyvisible --name '^Editor typing$' windowfocus --sync %1");
  // The focus settles before the keys come.
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  Pump([&] { return std::chrono::steady_clock::now() > settle; });
  // xdotool maps a spare key code to each character the keymap lacks; the delay lets the
  // toolkit read the new mapping before the key arrives.
  XdotoolAsync("type --delay 150 'Z\xC3\xA4h\xC3\xB6 \xF0\x9F\x98\x80'");
  const String typed = u"Z\u00E4h\u00F6 \U0001F600";
  EXPECT_TRUE(Pump([&] { return ParagraphText(editor).find(typed) != String::npos; }))
      << rtl::UTF16ToUTF8(ParagraphText(editor));
  // A dead key composes with the letter after it.
  XdotoolAsync("key --delay 150 dead_acute e");
  EXPECT_TRUE(Pump([&] { return ParagraphText(editor).find(typed + u"\u00E9") != String::npos; }))
      << rtl::UTF16ToUTF8(ParagraphText(editor));
  EXPECT_EQ(ParagraphText(editor).find(u'\u00B4'), String::npos);
  EXPECT_TRUE(editor.Modified());
}

// Every paragraph of a long page made a list item: the window draws the view laid out alone, and
// the rest is laid out at the idle moment after that paint, as one whole layout lays it out.
TEST(EditorWindow, AListOverALongPageIsDrawnBeforeItsRestIsLaidOut) {
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  RegisterElementKinds();
  fmx::TForm form;
  form.SetClientSize(500, 400);
  THtmlEditor editor;
  editor.SetParent(&form);
  form.AlignClient(&editor);
  std::string html;
  for (int i = 0; i < 400; ++i) html += "<p id=p" + std::to_string(i) + ">Zeile " + std::to_string(i) + "</p>";
  editor.HTML().SetText(rtl::UTF8ToUTF16(html));
  form.Show();
  ASSERT_TRUE(Pump([&] { return editor.ChildContainer() && gtk_widget_get_realized(editor.ChildContainer()); }));
  Pump([&] { return editor.Doc() && !editor.Doc()->NeedsLayout(); });
  TElement* p0 = editor.Doc()->GetElementbyId(u"p0");
  TElement* p399 = editor.Doc()->GetElementbyId(u"p399");
  ASSERT_TRUE(p0 && p399 && p0->ChildCount() == 1 && p399->ChildCount() == 1);
  auto* first = static_cast<TTextElement*>(p0->GetChild(0));
  auto* last = static_cast<TTextElement*>(p399->GetChild(0));
  TDocSelection* sel = editor.Selection();
  sel->SetStartElement(first);
  sel->StartPos = 1;
  sel->SetEndElement(last);
  sel->EndPos = 2;
  editor.SetCurrent(last);
  editor.Caret.CurrentChar = 2;
  editor.SetListStyle(u"ul", u"");
  ASSERT_TRUE(editor.ViewLayoutWaits());
  struct TSeen {
    THtmlEditor* Editor;
    int Draws = 0;
    bool Waited = false;
  } seen{&editor};
  auto drawn = +[](GtkWidget*, cairo_t*, gpointer P) -> gboolean {
    auto* s = static_cast<TSeen*>(P);
    if (s->Draws++ == 0) s->Waited = s->Editor->ViewLayoutWaits();
    return FALSE;
  };
  const gulong hook = g_signal_connect_after(editor.Widget(), "draw", G_CALLBACK(drawn), &seen);
  gtk_widget_queue_draw(editor.Widget());
  EXPECT_TRUE(Pump([&] { return seen.Draws > 0 && !editor.ViewLayoutWaits(); }));
  g_signal_handler_disconnect(editor.Widget(), hook);
  EXPECT_TRUE(seen.Waited);
  const int32_t height = editor.Doc()->DocumentHeight;
  EXPECT_GT(height, 400 * 16);
  editor.Doc()->MarkChanged();
  editor.Doc()->Recalc();
  EXPECT_EQ(editor.Doc()->DocumentHeight, height);
  editor.SetParent(nullptr);
}

}  // namespace
