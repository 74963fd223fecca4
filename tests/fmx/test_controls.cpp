// Controls without a window: the parent tree, bounds and properties that hosted controls and
// scroll bars rely on headless, and the cursor names GTK is given.
#include <gtest/gtest.h>

#include <memory>

#include "fmx/controls.h"

using namespace fmx;

TEST(Controls, TreeDetachesOnFreeAndRefusesCycles) {
  auto parent = std::make_unique<TControl>();
  TControl a, b;
  a.SetParent(parent.get());
  b.SetParent(&a);
  ASSERT_EQ(parent->Controls().size(), 1u);
  b.SetParent(parent.get());  // moves, never duplicates
  EXPECT_TRUE(a.Controls().empty());
  EXPECT_EQ(parent->Controls().size(), 2u);
  a.SetParent(&b);
  b.SetParent(&a);  // b holds a already: refused
  EXPECT_EQ(b.GetParent(), parent.get());
  parent.reset();  // children survive, detached
  EXPECT_EQ(b.GetParent(), nullptr);
  EXPECT_EQ(a.GetParent(), &b);
  EXPECT_EQ(a.Widget(), nullptr);
}

TEST(Controls, PropertiesHeadless) {
  TControl c;
  c.SetBounds(10, 20, -5, 30);
  EXPECT_FLOAT_EQ(c.Width(), 0);
  EXPECT_FLOAT_EQ(c.Height(), 30);
  EXPECT_FLOAT_EQ(c.BoundsRect().Top, 20);
  c.SetVisible(false);
  c.SetCursor(crHSplit);
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.Cursor(), crHSplit);
  struct {
    TCursor C;
    const char* Name;
  } names[] = {{crHSplit, "col-resize"}, {crVSplit, "row-resize"}, {crHandPoint, "pointer"},
               {crIBeam, "text"},        {crSizeNWSE, "nwse-resize"}, {1234, "default"}};
  for (const auto& n : names) EXPECT_STREQ(CursorName(n.C), n.Name) << n.C;
}
