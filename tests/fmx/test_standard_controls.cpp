// The standard controls without a window: how a container aligns its children, the tab
// control's pages, and the events of check boxes, buttons and track bars.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "fmx/windows/standard_controls.h"

using namespace fmx;

namespace {

bool Same(const rtl::TRectF& R, float X, float Y, float W, float H) {
  return R.Left == X && R.Top == Y && R.Width() == W && R.Height() == H;
}

}  // namespace

TEST(AlignContainer, EdgesThenClientWithMargins) {
  TPanel p;
  p.SetBounds(0, 0, 400, 300);
  TControl top, bottom, left, right, client, free;
  for (TControl* c : {&top, &bottom, &left, &right, &client, &free}) c->SetParent(&p);
  top.SetBounds(0, 0, 10, 20);
  bottom.SetBounds(0, 0, 10, 29);
  left.SetBounds(0, 0, 25, 10);
  right.SetBounds(0, 0, 184, 10);
  free.SetBounds(33, 7, 144, 17);
  // Aligned in an order unlike the passes: edges first, the client last.
  p.AlignChild(&client, alClient, TMargins{1, 2, 3, 4});
  p.AlignChild(&right, alRight, TMargins{0, 0, 5, 0});
  p.AlignChild(&bottom, alBottom);
  p.AlignChild(&left, alLeft);
  p.AlignChild(&top, alTop);
  EXPECT_TRUE(Same(top.BoundsRect(), 0, 0, 400, 20));
  EXPECT_TRUE(Same(bottom.BoundsRect(), 0, 271, 400, 29));
  EXPECT_TRUE(Same(left.BoundsRect(), 0, 20, 25, 251));
  EXPECT_TRUE(Same(right.BoundsRect(), 211, 20, 184, 251));
  EXPECT_TRUE(Same(client.BoundsRect(), 26, 22, 400 - 25 - 189 - 4, 251 - 6));
  EXPECT_TRUE(Same(free.BoundsRect(), 33, 7, 144, 17));  // not aligned: stays

  // A hidden child takes no room; a new size realigns.
  bottom.SetVisible(false);
  p.SetBounds(0, 0, 200, 100);
  p.Realign();
  EXPECT_TRUE(Same(left.BoundsRect(), 0, 20, 25, 80));
  EXPECT_TRUE(Same(right.BoundsRect(), 11, 20, 184, 80));
  // Too small: sizes stop at zero.
  EXPECT_EQ(client.BoundsRect().Width(), 0);
  EXPECT_EQ(p.ChildAlign(&right), alRight);
  p.AlignChild(&right, alNone);
  EXPECT_EQ(p.ChildAlign(&right), alNone);
}

TEST(AlignContainer, NestedContainersFollowHeadless) {
  TPanel outer;
  TLabel bar;
  TControl button;
  bar.SetParent(&outer);
  button.SetParent(&bar);
  bar.SetBounds(0, 0, 0, 29);
  button.SetBounds(0, 0, 25, 0);
  bar.AlignChild(&button, alLeft);
  outer.AlignChild(&bar, alBottom);
  outer.SetBounds(0, 0, 300, 200);
  outer.Realign();
  EXPECT_TRUE(Same(bar.BoundsRect(), 0, 171, 300, 29));
  EXPECT_TRUE(Same(button.BoundsRect(), 0, 0, 25, 29));
  bar.SetText(u"  ACHTUNG");
  EXPECT_EQ(bar.Text(), u"  ACHTUNG");
}

TEST(TabControl, PagesSelectionAndFreedItems) {
  TTabControl tc;
  tc.SetBounds(0, 0, 300, 200);
  int changes = 0;
  tc.OnChange = [&] { ++changes; };
  auto a = std::make_unique<TTabItem>();
  TTabItem b;
  a->SetText(u"Seitenansicht");
  b.SetText(u"Textauswahl");
  tc.AddTab(a.get());
  tc.AddTab(&b);
  tc.AddTab(&b);  // once only
  ASSERT_EQ(tc.TabCount(), 2);
  EXPECT_EQ(tc.ActiveTab(), a.get());  // the first page is selected
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(Same(b.BoundsRect(), 0, 0, 300, 200));
  tc.SetActiveTab(&b);
  EXPECT_EQ(tc.ActiveTab(), &b);
  EXPECT_EQ(changes, 2);
  tc.SetActiveTab(&b);  // no change, no event
  EXPECT_EQ(changes, 2);
  TTabItem stranger;
  tc.SetActiveTab(&stranger);
  EXPECT_EQ(tc.ActiveTab(), &b);
  a.reset();  // a freed page leaves the control
  ASSERT_EQ(tc.TabCount(), 1);
  EXPECT_EQ(tc.Tabs(0), &b);
  EXPECT_EQ(tc.ActiveTab(), &b);
}

TEST(StandardControls, CheckBoxButtonAndTrackBarEvents) {
  TCheckBox box;
  std::vector<bool> seen;
  box.OnMouseUp = [&] { seen.push_back(box.IsChecked()); };
  box.SetIsChecked(true);  // the program's change fires nothing
  EXPECT_TRUE(seen.empty());
  box.UserToggle();  // the user's click: toggled before the event
  box.UserToggle();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));

  TSpeedButton b;
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  b.Click();
  EXPECT_EQ(clicks, 1);

  TTrackBar t;
  std::vector<float> values;
  t.OnChange = [&] { values.push_back(t.Value()); };
  t.SetRange(0.1f, 3);
  t.SetValue(1);
  t.SetValue(1);    // unchanged: no event
  t.SetValue(50);   // kept in the range
  t.SetValue(-2);
  t.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(values, (std::vector<float>{0.1f, 1, 3, 0.1f}));
  t.SetRange(5, 1);  // an upside-down range is one point
  EXPECT_EQ(t.Min(), 5);
  EXPECT_EQ(t.Max(), 5);
  EXPECT_EQ(t.Value(), 5);
}
