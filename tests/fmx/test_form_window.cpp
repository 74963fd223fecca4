// The forms and standard controls in a window, under a virtual X server: aligned children get
// their places from GTK's allocation, hidden controls stay hidden when the window is shown, the
// widgets' own changes reach the controls' events, the window's bounds and state, the screen,
// and style sheets.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fmx/windows/forms.h"
#include "fmx/edit_controls.h"
#include "fmx/windows/grid_controls.h"
#include "fmx/windows/standard_controls.h"

using namespace fmx;

namespace {

// Drives real GTK widgets through the controls and reads the results back from GTK, so both
// directions are covered: a property set on a control shows in its widget, and a change in the
// widget reaches the control's event. Each test builds its own form on the stack after SetUp has
// started the toolkit, and is skipped where no display can be opened. Tests that look at layout or
// painting show the form and call Settle first; the others work on widgets that exist once the
// controls have a parent.
class FormWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the toolkit starts, since GTK looks for it while initializing; it keeps the
    // accessibility bridge from being loaded.
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!TApplication::Initialize()) GTEST_SKIP() << "no display";
  }
  // Lets GTK lay the window out and paint it.
  static void Settle() {
    // Twenty rounds with 10 ms between them give at least 200 ms. Layout and painting follow GTK's
    // frame clock, so emptying the event queue once could return before either has happened.
    for (int i = 0; i < 20; ++i) {
      TApplication::ProcessMessages();
      g_usleep(10000);
    }
  }
};

TEST_F(FormWindow, TheToolkitStartsWithoutOpenGLAndHandsOnTheEnvironmentAsItWas) {
  // The test's environment names no GL choice: the start's own choice does not stay in it, so
  // programs started from the window (the desktop's opener) get the environment they would.
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
  TForm form;
  form.SetClientSize(100, 80);
  form.Show();
  // Pumps events at most 200 times, so a window that never gets realized fails the assertion below
  // instead of hanging the test. A GL context can only be asked for on a realized window.
  for (int i = 0; i < 200 && !(form.Window() && gtk_widget_get_realized(form.Window())); ++i)
    TApplication::ProcessMessages();
  ASSERT_TRUE(form.Window() && gtk_widget_get_realized(form.Window()));
  GError* error = nullptr;
  // Asking GDK for a context is the probe: it returns null and fills the error when GL is turned
  // off. Whichever of the two comes back belongs to the caller and is released below.
  GdkGLContext* gl = gdk_window_create_gl_context(gtk_widget_get_window(form.Window()), &error);
  EXPECT_EQ(gl, nullptr) << "the window drew with OpenGL";
  if (gl) g_object_unref(gl);
  if (error) g_error_free(error);
}

TEST_F(FormWindow, AlignedChildrenTakeTheirPlacesAndHiddenOnesStayHidden) {
  TForm form;
  form.SetClientSize(400, 300);
  TPanel root;
  root.SetParent(&form);
  form.AlignClient(&root);
  TTabControl tabs;
  tabs.SetParent(&root);
  root.AlignChild(&tabs, alClient);
  TTabItem page, other;
  page.SetText(u"Seitenansicht");
  other.SetText(u"Textauswahl");
  tabs.AddTab(&page);
  tabs.AddTab(&other);
  TLabel bar;
  bar.SetParent(&page);
  bar.SetBounds(0, 0, 10, 29);
  // Bottom alignment keeps the bar's height of 29 but replaces its width of 10 with the page's, as
  // the allocation checks show.
  page.AlignChild(&bar, alBottom);
  TSpeedButton hidden;
  hidden.SetParent(&bar);
  hidden.SetBounds(0, 0, 25, 29);
  bar.AlignChild(&hidden, alLeft);
  // Hidden before the form is shown, so showing the whole window must not bring it back.
  hidden.SetVisible(false);
  TTrackBar zoom;
  zoom.SetParent(&bar);
  zoom.SetBounds(0, 0, 184, 29);
  bar.AlignChild(&zoom, alRight, TMargins{0, 0, 5, 0});
  form.Show();
  Settle();
  ASSERT_NE(bar.Widget(), nullptr);
  GtkAllocation pa, ba, za;
  gtk_widget_get_allocation(page.Widget(), &pa);
  gtk_widget_get_allocation(bar.Widget(), &ba);
  gtk_widget_get_allocation(zoom.Widget(), &za);
  EXPECT_GT(pa.width, 300);
  EXPECT_EQ(ba.width, pa.width);
  EXPECT_EQ(ba.height, 29);
  EXPECT_EQ(ba.y, pa.height - 29);
  EXPECT_EQ(za.width, 184);
  // The right margin of 5 lies between the track bar and the page's edge: a page 400 wide would
  // put it at 400 - 5 - 184 = 211.
  EXPECT_EQ(za.x, pa.width - 5 - 184);
  EXPECT_FALSE(gtk_widget_get_visible(hidden.Widget()));
  EXPECT_TRUE(gtk_widget_get_visible(zoom.Widget()));

  // The user's switch of tabs reaches the control.
  int changes = 0;
  tabs.OnChange = [&] { ++changes; };
  // Switching the page on the notebook itself stands in for the user's click, as GTK emits the
  // same signal for both.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(tabs.Widget()), 1);
  EXPECT_EQ(tabs.ActiveTab(), &other);
  EXPECT_EQ(changes, 1);
  tabs.SetActiveTab(&page);
  EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(tabs.Widget())), 0);
}

TEST_F(FormWindow, DrawnControlsPaintAtTheirPlaceAndLateLabelsShowTheirText) {
  TForm form;
  form.SetClientSize(300, 200);
  TPanel root, inner;
  root.SetParent(&form);
  form.AlignClient(&root);
  inner.SetParent(&root);
  inner.SetBounds(40, 30, 200, 120);
  form.Show();
  Settle();
  // Made after the window was shown, nested two containers deep.
  TSplitter bar;
  bar.SetParent(&inner);
  bar.SetBounds(50, 40, 20, 30);
  // The handler fills exactly the rectangle it is handed, so the red area shows where the control
  // believes it is.
  bar.OnPaint = [](TCanvas& C, const rtl::TRectF& R) {
    const TBrush red(TBrushKind::Solid, 0xFFFF0000u);
    C.FillRect(R, 0, 0, 0, 1, &red);
  };
  TLabel late;
  late.SetParent(&inner);
  late.SetBounds(0, 0, 100, 20);
  late.SetText(u"spät");
  Settle();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200);
  cairo_t* cr = cairo_create(s);
  // Draws the window into a memory image, so the pixels can be read without a screenshot of the
  // display.
  gtk_widget_draw(form.Window(), cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing; the flush is needed before the pixel bytes are read directly.
  cairo_surface_flush(s);
  // Joins the bytes of a pixel, stored as blue, green, red, alpha on a little-endian machine, into
  // 0xAARRGGBB. It reads the surface by reference, so the surface must outlive the last call.
  auto pixel = [&](int X, int Y) {
    const uint8_t* p = cairo_image_surface_get_data(s) + Y * cairo_image_surface_get_stride(s) + X * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // The inner panel's offset (40, 30) plus the bar's (50, 40) makes the bar cover x 90 to 110 and
  // y 70 to 100, so (100, 85) is inside it. The next point, (60, 55), would be red only if the
  // panel's offset were lost.
  EXPECT_EQ(pixel(40 + 50 + 10, 30 + 40 + 15), 0xFFFF0000u);  // inside the bar, at its place
  EXPECT_NE(pixel(50 + 10, 40 + 15), 0xFFFF0000u);            // not where the window's origin would put it
  cairo_surface_destroy(s);
  // The late label's text widget shows.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(late.Widget()));
  ASSERT_NE(kids, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(kids->data)));
  // The list belongs to the caller, the widgets in it to their container, so only the list is
  // freed.
  g_list_free(kids);
}

TEST_F(FormWindow, WidgetChangesReachTheEvents) {
  TForm form;
  TPanel root;
  root.SetParent(&form);
  form.AlignClient(&root);
  TCheckBox box;
  TSpeedButton button;
  TTrackBar track;
  for (TControl* c : std::vector<TControl*>{&box, &button, &track}) c->SetParent(&root);
  box.SetBounds(0, 0, 144, 17);
  button.SetBounds(0, 20, 25, 25);
  track.SetBounds(0, 50, 184, 29);
  track.SetRange(0.1f, 3);
  track.SetValue(1);
  std::vector<bool> checks;
  // Records the state as seen inside the event, which shows that the control is updated before its
  // handler runs.
  box.OnMouseUp = [&] { checks.push_back(box.IsChecked()); };
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  std::vector<float> values;
  track.OnChange = [&] { values.push_back(track.Value()); };
  ASSERT_NE(box.Widget(), nullptr);
  gtk_button_clicked(GTK_BUTTON(box.Widget()));
  box.SetIsChecked(false);  // the program's: no event, the widget follows
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box.Widget())));
  EXPECT_EQ(checks, std::vector<bool>{true});
  gtk_button_clicked(GTK_BUTTON(button.Widget()));
  EXPECT_EQ(clicks, 1);
  gtk_range_set_value(GTK_RANGE(track.Widget()), 2.5);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_FLOAT_EQ(values[0], 2.5f);
  // Above the range of 0.1 to 3, so the widget ends at 3.
  track.SetValue(9);
  EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(track.Widget())), 3.0);
}

TEST_F(FormWindow, ToolbarControlsInTheWindow) {
  TForm form;
  TPanel root;
  root.SetParent(&form);
  form.AlignClient(&root);
  TSpeedButton split;
  // Makes each click flip the pressed state: the first click below presses the button, the second
  // releases it.
  split.StaysPressed = true;
  split.SetHint(u"Seitenleiste");
  split.SetIconName(u"view-dual");
  TEdit page;
  page.NumberPad = true;
  TTabControl tabs;
  tabs.TabsAtBottom = true;
  TTabItem tab;
  tab.SetText(u"Thumbnails");
  tabs.AddTab(&tab);
  for (TControl* c : std::vector<TControl*>{&split, &page, &tabs}) c->SetParent(&root);
  split.SetBounds(0, 0, 27, 28);
  page.SetBounds(30, 0, 39, 28);
  tabs.SetBounds(0, 40, 193, 300);
  ASSERT_NE(split.Widget(), nullptr);
  int clicks = 0;
  split.OnClick = [&] { ++clicks; };
  gtk_button_clicked(GTK_BUTTON(split.Widget()));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(split.IsPressed());
  EXPECT_TRUE(gtk_widget_get_state_flags(split.Widget()) & GTK_STATE_FLAG_CHECKED);
  gtk_button_clicked(GTK_BUTTON(split.Widget()));
  EXPECT_FALSE(split.IsPressed());
  EXPECT_FALSE(gtk_widget_get_state_flags(split.Widget()) & GTK_STATE_FLAG_CHECKED);
  gchar* tip = gtk_widget_get_tooltip_text(split.Widget());
  ASSERT_NE(tip, nullptr);
  EXPECT_STREQ(tip, "Seitenleiste");
  g_free(tip);
  // Borrowed from the button, not owned. The pointer is kept to check later that a new hint or
  // label leaves the same image widget in place.
  GtkWidget* image = gtk_button_get_image(GTK_BUTTON(split.Widget()));
  EXPECT_NE(image, nullptr);
  // A new hint on the button that is there: its tooltip, with the image it had.
  split.SetHint(u"Seitenleiste zu");
  tip = gtk_widget_get_tooltip_text(split.Widget());
  ASSERT_NE(tip, nullptr);
  EXPECT_STREQ(tip, "Seitenleiste zu");
  g_free(tip);
  EXPECT_EQ(gtk_button_get_image(GTK_BUTTON(split.Widget())), image);
  split.SetHint(u"");
  EXPECT_EQ(gtk_widget_get_tooltip_text(split.Widget()), nullptr);
  // A label given later stands beside the icon.
  split.SetText(u"Seiten");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(split.Widget())), "Seiten");
  EXPECT_EQ(gtk_button_get_image(GTK_BUTTON(split.Widget())), image);
  // GTK may hide the image of a button that also has a label, depending on the user's settings,
  // unless this is set.
  EXPECT_TRUE(gtk_button_get_always_show_image(GTK_BUTTON(split.Widget())));
  ASSERT_NE(page.Widget(), nullptr);
  EXPECT_EQ(gtk_entry_get_input_purpose(GTK_ENTRY(page.Widget())), GTK_INPUT_PURPOSE_NUMBER);
  ASSERT_NE(tabs.Widget(), nullptr);
  EXPECT_EQ(gtk_notebook_get_tab_pos(GTK_NOTEBOOK(tabs.Widget())), GTK_POS_BOTTOM);
}

TEST_F(FormWindow, BoundsStateAndScreen) {
  const rtl::TRect screen = TScreen::PrimaryMonitorBounds(), desktop = TScreen::DesktopRect();
  EXPECT_GT(screen.Width(), 0);
  EXPECT_GT(screen.Height(), 0);
  EXPECT_LE(desktop.Left, screen.Left);
  EXPECT_GE(desktop.Right, screen.Left + 1);
  TForm form;
  form.SetClientSize(200, 100);
  form.SetPosition(poScreenCenter);
  // The client size is centred on the primary monitor: on one of 1280 x 1024 at the origin, left
  // is (1280 - 200) / 2 = 540 and top is (1024 - 100) / 2 = 462.
  EXPECT_EQ(form.NormalBounds(), rtl::TRect(screen.Left + (screen.Width() - 200) / 2, screen.Top + (screen.Height() - 100) / 2,
                                            screen.Left + (screen.Width() - 200) / 2 + 200,
                                            screen.Top + (screen.Height() - 100) / 2 + 100));
  // The arguments are left, top, width and height, so the right edge is -50 + 300 = 250. Explicit
  // bounds also end the centred placement.
  form.SetWindowBounds(-50, 0, 300, 200);
  EXPECT_EQ(form.Position(), poDesigned);
  EXPECT_EQ(form.NormalBounds(), rtl::TRect(-50, 0, 250, 200));
  form.SetWindowState(wsMaximized);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  // Maximizing leaves the normal bounds alone, so they can still be restored or saved.
  EXPECT_EQ(form.NormalBounds(), rtl::TRect(-50, 0, 250, 200));
  form.SetWindowBounds(1 << 30, -(1 << 30), 1 << 30, -5);  // kept to sizes the window can take
  // Left is cut to 65536, top to -16384 and width to 16384, while the negative height becomes 1.
  EXPECT_EQ(form.NormalBounds(), rtl::TRect(65536, -16384, 65536 + 16384, -16384 + 1));
}

TEST_F(FormWindow, StyleSheetsAndTheErrorDisplay) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("qv_style_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is loaded.
  std::ofstream(dir / "gtk.style") << "window { background-color: #d0d0d0; }\n";
  std::ofstream(dir / "fmx.style") << "object TStyleBook\n  Resource = {\x01\x02 binary }\nend\n";
  EXPECT_TRUE(TStyleManager::SetStyleFromFile(rtl::UTF8ToUTF16((dir / "gtk.style").string())));
  EXPECT_FALSE(TStyleManager::SetStyleFromFile(rtl::UTF8ToUTF16((dir / "fmx.style").string())));
  EXPECT_FALSE(TStyleManager::SetStyleFromFile(rtl::UTF8ToUTF16((dir / "missing.style").string())));
  EXPECT_FALSE(TStyleManager::SetStyleFromFile(rtl::UTF8ToUTF16(dir.string())));
  std::filesystem::remove_all(dir);

  std::vector<std::string> shown;
  TApplication::OnException = [&](const std::exception& E) { shown.push_back(E.what()); };
  TApplication::ShowException(std::runtime_error("kaputt"));
  // The handler is static and refers to the local vector, so it must be removed before the test
  // returns.
  TApplication::OnException = nullptr;
  EXPECT_EQ(shown, std::vector<std::string>{"kaputt"});
}

}  // namespace
