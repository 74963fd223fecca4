// The document panel in a GTK window (under a virtual X server): it lays the document out for
// the allocated width, form controls become widgets placed over their boxes and hidden when
// scrolled out, typing into an edit reaches the element, and a title shows as a plain-text hint.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "elements/element_kinds.h"
#include "elements/form_controls.h"
#include "elements/windows/panel.h"
#include "fmx/edit_controls.h"
#include "fmx/windows/forms.h"
#include "fmx/scroll_bar.h"
#include "layout/overflow_scroll.h"
#include "rtl/strings.h"

using namespace qv;

// fontconfig, GLib and the accessibility bus (D-Bus) keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libdbus-1.so\n";
}

namespace {

// Runs the main loop until Done or about 5 s.
bool Pump(const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    if (Done()) return true;
    g_usleep(10000);
  }
  return Done();
}

template <class T>
T* Find(THtDocument* D, const char16_t* Id) {
  for (THtNode* n = D; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<T*>(n);
  return nullptr;
}

TEST(PanelGtk, ControlsAreWidgetsOverTheirBoxes) {
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  RegisterElementKinds();
  fmx::TForm form;
  form.SetCaption(u"Dateibetrachter <b>Test</b>");
  form.SetClientSize(500, 400);
  THtPanel panel;
  panel.SetParent(&form);
  form.AlignClient(&panel);
  panel.HTML().SetText(
      u"<body style='margin:0'><div style='height:50px'></div><input id=a value=Hallo>"
      u"<span id=t title='&lt;b&gt;Hinweis&lt;/b&gt;'>x</span><div style='height:3000px'></div></body>");
  form.Show();
  ASSERT_TRUE(Pump([&] { return panel.ChildContainer() && gtk_widget_get_realized(panel.ChildContainer()); }));
  ASSERT_TRUE(Pump([&] {
    auto* a = Find<TInputElement>(panel.Doc(), u"a");
    return a && a->Control() && a->Control()->Widget() && gtk_widget_get_mapped(a->Control()->Widget());
  }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(form.Window())), "Dateibetrachter <b>Test</b>");
  // Laid out for the allocated width, inside the scroll bar.
  EXPECT_GT(panel.ClientWidth(), 400);
  EXPECT_LT(panel.ClientWidth(), 500);
  EXPECT_EQ(panel.Doc()->ClientWidth, int32_t(panel.ClientWidth()));
  auto* a = Find<TInputElement>(panel.Doc(), u"a");
  GtkWidget* w = a->Control()->Widget();
  GtkAllocation al;
  ASSERT_TRUE(Pump([&] {
    gtk_widget_get_allocation(w, &al);
    return al.y > 0;
  }));
  const rtl::TRectF box = a->ContentBox();
  EXPECT_NEAR(al.x, box.Left, 1.5);
  EXPECT_NEAR(al.y, box.Top, 1.5);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w)), "Hallo");
  // Typing reaches the element's value.
  gtk_entry_set_text(GTK_ENTRY(w), "Köln");
  EXPECT_EQ(a->GetAttribute(u"value"), u"Köln");
  // A pointer move over the edit reaches the document as a move over the input (its hover).
  {
    GdkWindow* win = gtk_widget_get_window(w);
    gint ox = 0, oy = 0;
    gdk_window_get_origin(win, &ox, &oy);
    GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
    ev->motion.window = GDK_WINDOW(g_object_ref(win));
    ev->motion.send_event = TRUE;
    ev->motion.time = GDK_CURRENT_TIME;
    ev->motion.x = al.x + 4;
    ev->motion.y = al.y + 3;
    ev->motion.x_root = ox + al.x + 4;
    ev->motion.y_root = oy + al.y + 3;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w));
    gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    gtk_widget_event(w, ev);
    gdk_event_free(ev);
  }
  EXPECT_TRUE(a->FStyle->CurrentPC.Contains(pcHover));
  // Scrolled a little, the control moves with its box.
  panel.ScrollY(30);
  ASSERT_EQ(panel.OffsetY, 30);
  EXPECT_TRUE(Pump([&] {
    gtk_widget_get_allocation(w, &al);
    return std::fabs(al.y - (box.Top - 30)) <= 1.5;
  })) << al.y;
  panel.ScrollY(-30);
  // Scrolled far down, the control hides.
  panel.ScrollY(2000);
  ASSERT_TRUE(Pump([&] { return !gtk_widget_get_visible(w); }));
  panel.ScrollY(-2000);
  ASSERT_TRUE(Pump([&] { return gtk_widget_get_visible(w); }));
  // A title is a plain-text hint.
  panel.DoElementEnter(Find<TElement>(panel.Doc(), u"t"));
  gchar* tip = gtk_widget_get_tooltip_text(panel.ChildContainer());
  ASSERT_NE(tip, nullptr);
  EXPECT_STREQ(tip, "<b>Hinweis</b>");
  g_free(tip);
  panel.DoElementExit(Find<TElement>(panel.Doc(), u"t"));
  EXPECT_EQ(gtk_widget_get_tooltip_text(panel.ChildContainer()), nullptr);
  panel.SetParent(nullptr);
}

TEST(PanelGtk, ScrollBarsOfBoxesFollowTheScrolledView) {
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  RegisterElementKinds();
  fmx::TForm form;
  form.SetClientSize(500, 400);
  THtPanel panel;
  panel.SetParent(&form);
  form.AlignClient(&panel);
  panel.HTML().SetText(
      u"<body style='margin:0'><div style='height:300px'></div>"
      u"<div id=s style='overflow:auto;width:200px;height:100px;margin-left:20px'><div style='height:400px'></div></div>"
      u"<div style='height:3000px'></div></body>");
  form.Show();
  TElement* box = nullptr;
  GtkWidget* bar = nullptr;
  ASSERT_TRUE(Pump([&] {
    box = Find<TElement>(panel.Doc(), u"s");
    bar = box && box->OverflowData && box->OverflowData->VBar ? box->OverflowData->VBar->Widget() : nullptr;
    return bar && gtk_widget_get_mapped(bar);
  }));
  // The bar's place on the panel's surface for the view: inside the right edge of the box,
  // from its top, as tall as the box, at the panel's offset and zoom.
  auto expect = [&](const char* What) {
    const float s = panel.ContentScale();
    const rtl::TRectF b = box->BorderRect();
    const float right = (box->GetRealLeft() + b.Right) * s - panel.OffsetX;
    const float top = (box->GetRealTop() + b.Top) * s - panel.OffsetY;
    GtkAllocation al;
    const bool placed = Pump([&] {
      gtk_widget_get_allocation(bar, &al);
      return std::fabs(al.y - top) <= 1.5 && std::fabs(al.x + al.width - right) <= 1.5;
    });
    EXPECT_TRUE(placed) << What << ": bar at " << al.x << "," << al.y << " " << al.width << "x" << al.height
                        << ", box right " << right << " top " << top;
    EXPECT_NEAR(al.height, 100 * s, 1.5) << What;
  };
  expect("unscrolled");
  panel.ScrollY(250);
  ASSERT_EQ(panel.OffsetY, 250);
  expect("scrolled");
  panel.SetContentScale(1.5f);
  expect("zoomed");
  // The box's own scrolling still moves its content and keeps the bar where it is.
  box->OverflowData->SetVOffset(60);
  EXPECT_EQ(box->OverflowData->VBar->Value(), 60);
  expect("box scrolled");
  panel.SetParent(nullptr);
}

TEST(PanelGtk, ListItemsArePlainTextInTheElementsColour) {
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  RegisterElementKinds();
  fmx::TForm form;
  form.SetClientSize(500, 400);
  THtPanel panel;
  panel.SetParent(&form);
  form.AlignClient(&panel);
  panel.HTML().SetText(
      u"<body style='margin:0'><select id=c style='color:#c01020'><option>&lt;b&gt;Eins&lt;/b&gt;<option>Zwei</select>"
      u"<select id=l size=2 style='color:#008000'><option>&lt;i&gt;A<option>B &amp; C</select></body>");
  form.Show();
  auto* c = Find<TSelectElement>(panel.Doc(), u"c");
  auto* l = Find<TSelectElement>(panel.Doc(), u"l");
  ASSERT_TRUE(Pump([&] {
    return c->Control() && l->Control() && c->Control()->Widget() && l->Control()->Widget() &&
           gtk_widget_get_mapped(c->Control()->Widget()) && gtk_widget_get_mapped(l->Control()->Widget());
  }));
  // Each row of the widget's model holds the caption as it stands and the element's colour.
  auto rows = [](GtkListStore* S) {
    std::vector<std::pair<std::string, uint32_t>> r;
    GtkTreeIter it;
    for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(S), &it); ok;
         ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(S), &it)) {
      gchar* text = nullptr;
      GdkRGBA* rgba = nullptr;
      gtk_tree_model_get(GTK_TREE_MODEL(S), &it, 0, &text, 1, &rgba, -1);
      uint32_t argb = 0;
      if (rgba)
        argb = uint32_t(std::lround(rgba->alpha * 255)) << 24 | uint32_t(std::lround(rgba->red * 255)) << 16 |
               uint32_t(std::lround(rgba->green * 255)) << 8 | uint32_t(std::lround(rgba->blue * 255));
      r.push_back({text ? text : "", argb});
      g_free(text);
      if (rgba) gdk_rgba_free(rgba);
    }
    return r;
  };
  auto* combo = dynamic_cast<fmx::TComboBox*>(c->Control());
  auto* list = dynamic_cast<fmx::TListBox*>(l->Control());
  ASSERT_TRUE(combo && list && combo->Store() && list->Store());
  using TRows = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(rows(combo->Store()), (TRows{{"<b>Eins</b>", 0xFFC01020u}, {"Zwei", 0xFFC01020u}}));
  EXPECT_EQ(rows(list->Store()), (TRows{{"<i>A", 0xFF008000u}, {"B & C", 0xFF008000u}}));
  panel.SetParent(nullptr);
}

}  // namespace

// A long document in a panel that lays out its first screen first: the first paint shows the
// document laid out only as far as the view, the rest follows after that paint, and the whole
// layout is that of a layout in one call; a key that comes before the rest completes it first
// and scrolls in the whole document.
TEST(PanelGtk, FirstScreenFirstLaysOutTheRestAfterThePaint) {
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  fmx::TForm form;
  form.SetClientSize(500, 400);
  THtPanel panel;
  panel.FirstScreenFirst = true;
  panel.SetParent(&form);
  form.AlignClient(&panel);
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < 3000; ++i) html += "<p>Zeile " + std::to_string(i) + "</p>";
  panel.HTML().SetText(u"<p>x</p>");
  form.Show();
  ASSERT_TRUE(Pump([&] { return panel.ChildContainer() && gtk_widget_get_realized(panel.ChildContainer()); }));
  struct TSeen {
    THtPanel* Panel;
    bool SendKey = false;
    int Draws = 0;
    bool Incomplete = false, IncompleteAtKey = false;
    int32_t Height = 0;
  };
  auto drawn = +[](GtkWidget*, cairo_t*, gpointer P) -> gboolean {
    auto* s = static_cast<TSeen*>(P);
    if (s->Draws++ > 0 || !s->Panel->Doc()) return FALSE;
    s->Incomplete = s->Panel->Doc()->LayoutIncomplete();
    s->Height = s->Panel->Doc()->DocumentHeight;
    // A key that arrives before the idle moment after the paint.
    if (s->SendKey)
      g_idle_add_full(
          G_PRIORITY_HIGH,
          +[](gpointer Q) -> gboolean {
            auto* t = static_cast<TSeen*>(Q);
            t->IncompleteAtKey = t->Panel->Doc()->LayoutIncomplete();
            uint16_t key = fmx::vkEnd;
            char16_t ch = 0;
            t->Panel->KeyDown(key, ch, fmx::TShiftState{fmx::ssCtrl});
            return G_SOURCE_REMOVE;
          },
          s, nullptr);
    return FALSE;
  };
  int32_t height = 0, panelHeight = 0;
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "a key first" : "the idle moment");
    TSeen seen{&panel, key};
    const gulong hook = g_signal_connect_after(panel.Widget(), "draw", G_CALLBACK(drawn), &seen);
    panel.HTML().SetText(rtl::UTF8ToUTF16(html));
    gtk_widget_queue_draw(panel.Widget());
    EXPECT_TRUE(Pump([&] { return seen.Draws > 0 && panel.Doc() && !panel.Doc()->LayoutIncomplete(); }));
    g_signal_handler_disconnect(panel.Widget(), hook);
    EXPECT_TRUE(seen.Incomplete);
    EXPECT_GT(seen.Height, 400);
    if (!key) {
      height = panel.Doc()->DocumentHeight;
      panelHeight = panel.DocumentHeight();
      EXPECT_LT(seen.Height, height);
      // The completed layout is that of one whole layout.
      panel.Doc()->MarkChanged();
      panel.Doc()->Recalc();
      EXPECT_EQ(panel.Doc()->DocumentHeight, height);
      EXPECT_EQ(panel.DocumentHeight(), panelHeight);
    } else {
      EXPECT_TRUE(seen.IncompleteAtKey);
      EXPECT_EQ(panel.Doc()->DocumentHeight, height);
      EXPECT_GT(panel.OffsetY, float(seen.Height));
    }
  }
  panel.SetParent(nullptr);
}
