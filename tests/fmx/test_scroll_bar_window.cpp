// The scroll bar on a control that shows in a window: a GTK scroll bar whose moves reach
// OnChange, and whose range and value follow the properties.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "fmx/scroll_bar.h"
#include "fmx/widget_toolkit.h"
#include "fmx/windows/gtk_widgets.h"

using namespace fmx;

namespace {

// A control whose widget places children at pixel positions, as a window's client area does.
class TLayoutHost : public TControl {
 public:
  TLayoutHost() {
    FLayout = gtk_layout_new(nullptr, nullptr);
    g_object_ref_sink(FLayout);
    AdoptWidget(FLayout);
  }
  ~TLayoutHost() override {
    AdoptWidget(nullptr);
    g_object_unref(FLayout);
  }
  GtkWidget* ChildContainer() const override { return FLayout; }

 private:
  GtkWidget* FLayout;
};

}  // namespace

TEST(ScrollBarWindow, GtkBarFollowsAndReports) {
  // No accessibility bus for a test: its connection is never freed.
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display (run under xvfb-run)";
  // The host is no window of the framework: the GTK toolkit is installed as a window would.
  UseGtkWidgets();
  TLayoutHost host;
  TScrollBar b;
  b.SetOrientation(orVertical);
  b.SetMax(500);
  b.SetViewportSize(100);
  b.SetValue(40);
  int changes = 0;
  b.OnChange = [&](TControl*) { ++changes; };
  // Without the toolkit of the windows part the bar stays a plain object, even in a window.
  SetWidgetToolkit(nullptr);
  b.SetParent(&host);
  EXPECT_EQ(b.Widget(), nullptr);
  b.SetParent(nullptr);
  UseGtkWidgets();
  b.SetParent(&host);
  ASSERT_NE(b.Widget(), nullptr);
  ASSERT_TRUE(GTK_IS_SCROLLBAR(b.Widget()));
  EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(b.Widget())), GTK_ORIENTATION_VERTICAL);
  GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(b.Widget()));
  EXPECT_EQ(gtk_adjustment_get_upper(a), 500);
  EXPECT_EQ(gtk_adjustment_get_page_size(a), 100);
  EXPECT_EQ(gtk_adjustment_get_value(a), 40);
  EXPECT_EQ(bool(gtk_widget_get_can_focus(b.Widget())), b.TabStop());
  // The user drags the bar: one notification with the new value.
  gtk_adjustment_set_value(a, 120);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Value(), 120);
  // Code sets the value: the bar follows, and tells once.
  b.SetValue(300);
  EXPECT_EQ(gtk_adjustment_get_value(a), 300);
  EXPECT_EQ(changes, 2);
  b.SetTabStop(false);
  EXPECT_FALSE(gtk_widget_get_can_focus(b.Widget()));
  b.SetParent(nullptr);
  EXPECT_EQ(b.Widget(), nullptr);
}
