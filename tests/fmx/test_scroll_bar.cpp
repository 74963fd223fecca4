// The scroll bar headless: its range, page and value, and the change notifications.
#include <gtest/gtest.h>

#include "fmx/scroll_bar.h"

using namespace fmx;

TEST(ScrollBar, ValueStaysInTheRange) {
  TScrollBar b;
  int changes = 0;
  b.OnChange = [&](TControl* S) {
    EXPECT_EQ(S, &b);
    ++changes;
  };
  b.SetMax(300);
  b.SetViewportSize(100);
  EXPECT_EQ(changes, 0);
  struct {
    double Set, Stored;
  } cases[] = {{50, 50}, {-5, 0}, {250, 200}, {1e300, 200}, {0.0 / 0.0, 0}};
  for (const auto& c : cases) {
    b.SetValue(c.Set);
    EXPECT_EQ(b.Value(), c.Stored) << c.Set;
  }
  EXPECT_EQ(changes, 4);  // 50, 0, 200, 0: every change, none for the same value
  b.SetValue(0);
  EXPECT_EQ(changes, 4);
  // A smaller range pulls the value in; a page as large as the range leaves nothing to move.
  b.SetValue(200);
  b.SetMax(150);
  EXPECT_EQ(b.Value(), 50);
  b.SetViewportSize(400);
  EXPECT_EQ(b.Value(), 0);
  EXPECT_EQ(changes, 7);
}

TEST(ScrollBar, OrientationKeepsTheThickness) {
  TScrollBar b;
  EXPECT_EQ(b.Orientation(), orHorizontal);
  EXPECT_EQ(b.Height(), TScrollBar::DefaultThickness());
  EXPECT_TRUE(b.TabStop());
  b.SetOrientation(orVertical);
  EXPECT_EQ(b.Width(), TScrollBar::DefaultThickness());
  EXPECT_GT(b.Height(), b.Width());
  b.SetBounds(5, 6, b.Width(), 70);
  EXPECT_EQ(b.Position(), rtl::TPointF(5, 6));
  EXPECT_EQ(b.Widget(), nullptr);
}
