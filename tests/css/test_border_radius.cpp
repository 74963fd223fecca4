#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "css/css_border_radius.h"
#include "css/css_cascade.h"
#include "css/css_computed_style.h"
#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "css/css_transforms.h"
#include "css/styled_node.h"

using namespace qv;

namespace {

// A node of a 200 x 100 px border box (content 180 x 84, paddings 5 and 3, borders 5 and 5)
// whose style comes from declaration text. The sheets hold the compiled values the style
// borrows, so they are declared first and freed last.
class RadiusTest : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<TCSSStyleSheet>> sheets_;
  TStyledHTMLNode root_{u"html"};
  TStyledHTMLNode* node_ = nullptr;

  TBaseElementStyle& Style(const String& css) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(u"x { " + css + u" }");
    TCSSWeightList wl;
    if (sheet->SectionCount() > 0) {
      TCSSSection* sec = sheet->Sections(0);
      for (size_t i = 0; i < sec->CompiledValues.size(); ++i)
        wl.AddValue(1, int32_t(i), &sec->CompiledValues[i]);
    }
    node_->FStyle->AssignProps(wl, false);
    sheets_.push_back(std::move(sheet));
    return *node_->FStyle;
  }
  void SetUp() override {
    root_.CreateStyle();
    node_ = new TStyledHTMLNode(u"div");
    root_.AddNode(node_);
    node_->Container = &root_;
    node_->CreateStyle();
    node_->InnerWidth = 180;
    node_->InnerHeight = 84;
    node_->FPaddingLeft = node_->FPaddingRight = 5;
    node_->PaddingTop = node_->PaddingBottom = 3;
    node_->BorderLeft = node_->BorderRight = node_->BorderTop = node_->BorderBottom = 5;
  }
};

TEST_F(RadiusTest, SquareCorners) {
  TBaseElementStyle& s = Style(u"color: red");
  float rx = -1, ry = -1;
  MaxBorderRadiusXY(s, rx, ry);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(ry, 0);
  EXPECT_EQ(MaxBorderRadius(s), 0);
  EXPECT_TRUE(BorderOneRadius(s, 0, 0, 1000));
  EXPECT_FALSE(BorderOneRadius(s, 3, 3, 1000));
}

TEST_F(RadiusTest, MaxRadius) {
  struct Case {
    const char16_t* Css;
    float RX, RY;
    int32_t Max;
  };
  const Case cases[] = {
      {u"border-radius: 10px", 10, 10, 10},
      // Percentages of the border box, both radii against the width without a slash; no
      // corner is reduced although the vertical radii exceed the height together.
      {u"border-radius: 50%", 100, 100, 100},
      {u"border-top-left-radius: 10% / 20%", 20, 20, 20},
      {u"border-top-left-radius: 10px / 20px", 10, 20, 20},
      {u"border-top-left-radius: 10px 20px", 10, 10, 10},
      {u"border-top-left-radius: 2.5px / 1px", 2.5f, 1, 2},  // halves to even
      {u"border-top-right-radius: 3.5px", 3.5f, 3.5f, 4},
      {u"border-bottom-right-radius: 7px / 9px", 7, 9, 9},
      {u"border-bottom-left-radius: 1em", 16, 16, 16},
      {u"border-top-left-radius: calc(10px + 5%)", 20, 20, 20},
  };
  for (const Case& c : cases) {
    TBaseElementStyle& s = Style(c.Css);
    s.IntFontSize = 16;
    float rx = 0, ry = 0;
    MaxBorderRadiusXY(s, rx, ry);
    const std::string css = rtl::UTF16ToUTF8(c.Css);
    EXPECT_FLOAT_EQ(rx, c.RX) << css;
    EXPECT_FLOAT_EQ(ry, c.RY) << css;
    EXPECT_EQ(MaxBorderRadius(s), c.Max) << css;
  }
}

TEST_F(RadiusTest, OneRadius) {
  TBaseElementStyle& s = Style(u"border-radius: 10px");
  EXPECT_TRUE(BorderOneRadius(s, 10, 10, 1000));
  EXPECT_FALSE(BorderOneRadius(s, 10, 10, 5));  // each radius is clamped before comparing
  EXPECT_TRUE(BorderOneRadius(s, 5, 5, 5));
  EXPECT_FALSE(BorderOneRadius(s, 0, 0, 1000));

  struct Case {
    const char16_t* Css;
    bool One;
  };
  const Case cases[] = {
      {u"border-radius: 4.05px", true},
      {u"border-radius: 4.2px", false},
      {u"border-radius: 4px; border-bottom-right-radius: 4px / 5px", false},
      {u"border-radius: 4px; border-top-right-radius: 4px 9px", true},
      {u"border-radius: 2%", true},  // 4 px both: one percentage is of the width
      {u"border-radius: 4px; border-top-left-radius: 2% / 4%", true},
      {u"border-radius: 4px; border-top-left-radius: 4% / 2%", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BorderOneRadius(Style(c.Css), 4, 4, 1000), c.One) << rtl::UTF16ToUTF8(c.Css);
}

TEST_F(RadiusTest, RunningTransitionMakesCornersCircular) {
  TBaseElementStyle& s = Style(u"border-top-left-radius: 2px / 30px; transition: border-radius 1s");
  TCSSTransition* t = s.FindTransition(cspBorderRadius);
  ASSERT_NE(t, nullptr);
  float rx = 0, ry = 0;
  EXPECT_FALSE(BorderOneRadius(s, 6, 6, 1000));
  t->Running = true;
  t->CurrentValue = 12;
  s.Zoom = 2;
  // The top-left corner has a radius property, so it follows the transition; a corner without
  // one stays square.
  EXPECT_FALSE(BorderOneRadius(s, 6, 6, 1000));
  MaxBorderRadiusXY(s, rx, ry);
  EXPECT_FLOAT_EQ(rx, 6);
  EXPECT_FLOAT_EQ(ry, 6);
}

TEST_F(RadiusTest, ZeroSizedBoxGivesZeroPercentRadii) {
  node_->InnerWidth = node_->InnerHeight = 0;
  node_->FPaddingLeft = node_->FPaddingRight = node_->PaddingTop = node_->PaddingBottom = 0;
  node_->BorderLeft = node_->BorderRight = node_->BorderTop = node_->BorderBottom = 0;
  TBaseElementStyle& s = Style(u"border-radius: 50%");
  EXPECT_EQ(MaxBorderRadius(s), 0);
  EXPECT_TRUE(BorderOneRadius(s, 0, 0, 1000));
}

TEST_F(RadiusTest, OneStyle) {
  struct Case {
    const char16_t* Css;
    bool One;
  };
  const Case cases[] = {
      {u"color: red", true},
      {u"border: 1px solid", true},
      {u"border: 1px solid; border-top-width: 2px", false},
      {u"border: 1px solid; border-left-style: dashed", false},
      {u"border-style: solid", true},  // every width counts as 3 px
      {u"border-style: solid; border-bottom-width: 3px", true},
      {u"border-style: solid; border-bottom-width: 4px", false},
      {u"border: 1px solid; border-top-color: red; border-bottom-color: blue", false},
      {u"border: 1px solid; border-color: red", true},
      {u"border: 1px solid; border-color: red green", false},
      {u"border: 1px solid red", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BorderOneStyle(Style(c.Css)), c.One) << rtl::UTF16ToUTF8(c.Css);
}

}  // namespace
