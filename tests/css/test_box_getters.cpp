#include <gtest/gtest.h>

#include "css/css_cascade.h"
#include "css/css_style_getters.h"
#include "styled_tree_fixture.h"

using namespace qv;
using qv::test::TStyledTree;

namespace {

// ---- Border widths, colours and styles -----------------------------------------------------

struct SideCase {
  const char16_t* Css;
  float TopPx;
};

class BorderTopWidthCases : public ::testing::TestWithParam<SideCase> {};

TEST_P(BorderTopWidthCases, FollowTheLineStyle) {
  TStyledTree t(u"<div id=a>x</div>", String(u"#a {") + GetParam().Css + u"}");
  TMeasure m = BorderTopWidth(t.Style(u"a"));
  EXPECT_FALSE(m.GetAuto());
  EXPECT_FLOAT_EQ(m.Px(), GetParam().TopPx);
}

INSTANTIATE_TEST_SUITE_P(
    Shorthands, BorderTopWidthCases,
    ::testing::Values(SideCase{u"border-top: solid", 3}, SideCase{u"border-top: thin solid", 1},
                      SideCase{u"border-top: solid thick red", 5},
                      SideCase{u"border-top: 2px dashed", 2},
                      SideCase{u"border: 0.5em solid", 8},  // em of the style's 16 px
                      SideCase{u"border-top-style: none; border-top-width: 4px", 0},
                      SideCase{u"border-top-style: hidden; border-top-width: 4px", 0},
                      SideCase{u"border-top-width: 4px", 0},  // no style, no border
                      SideCase{u"color: red", 0}));

TEST(BorderSideTest, EachSideOnItsOwn) {
  TStyledTree t(u"<div id=a>x</div>",
                u"#a { border-left: 7px dotted blue; border-top-style: solid }");
  TBaseElementStyle& s = t.Style(u"a");
  EXPECT_FLOAT_EQ(BorderLeftWidth(s).Px(), 7);
  EXPECT_FLOAT_EQ(BorderTopWidth(s).Px(), 3);
  EXPECT_FLOAT_EQ(BorderRightWidth(s).Px(), 0);
  EXPECT_FLOAT_EQ(BorderBottomWidth(s).Px(), 0);
  EXPECT_EQ(BorderLeftColor(s), 0xFF0000FFu);
  EXPECT_EQ(BorderTopColor(s), 0xFF808080u);  // styled without a colour: the default colour
  EXPECT_EQ(BorderRightColor(s), 0u);         // nothing set on that side
  EXPECT_EQ(s.BorderLeftStyle(), lsDotted);
}

TEST(BorderSideTest, BorderColourShorthand) {
  TStyledTree t(u"<div id=a>x</div>", u"#a { border: 1px solid #00ff00 }");
  TBaseElementStyle& s = t.Style(u"a");
  for (uint32_t c : {BorderTopColor(s), BorderRightColor(s), BorderBottomColor(s),
                     BorderLeftColor(s)})
    EXPECT_EQ(c, 0xFF00FF00u);
}

// ---- Box sizing and border spacing ---------------------------------------------------------

TEST(BoxSizingTest, OwnWithInheritMarker) {
  TStyledTree t(u"<div id=a><p id=b>x</p><p id=c>y</p></div>",
                u"#a { box-sizing: border-box } #b { box-sizing: inherit }");
  EXPECT_EQ(BoxSizing(t.Style(u"a")), bsBorderbox);
  EXPECT_EQ(BoxSizing(t.Style(u"b")), bsBorderbox);
  EXPECT_EQ(BoxSizing(t.Style(u"c")), bsContentbox);  // not inherited without the marker
}

TEST(BorderSpacingTest, FirstAndSecondValue) {
  TStyledTree t(u"<table id=a></table><table id=b></table><table id=c></table>",
                u"#a { border-spacing: 2px 6px } #b { border-spacing: 4px }");
  EXPECT_FLOAT_EQ(BorderSpacingX(t.Style(u"a")).Px(), 2);
  EXPECT_FLOAT_EQ(BorderSpacingY(t.Style(u"a")).Px(), 6);
  EXPECT_FLOAT_EQ(BorderSpacingX(t.Style(u"b")).Px(), 4);
  EXPECT_FLOAT_EQ(BorderSpacingY(t.Style(u"b")).Px(), 4);
  EXPECT_TRUE(BorderSpacingX(t.Style(u"c")).GetAuto());
  EXPECT_TRUE(BorderSpacingY(t.Style(u"c")).GetAuto());
}

// ---- Corner radii --------------------------------------------------------------------------

// An element whose border box is 200 x 100 (content 180 x 84, paddings 5/3, borders 5).
class RadiusTest : public ::testing::Test {
 protected:
  TStyledHTMLNode* Box(TStyledTree& T) {
    TStyledHTMLNode* n = T.Get(u"a");
    n->InnerWidth = 180;
    n->InnerHeight = 84;
    n->FPaddingLeft = n->FPaddingRight = 5;
    n->PaddingTop = n->PaddingBottom = 3;
    n->BorderLeft = n->BorderRight = n->BorderTop = n->BorderBottom = 5;
    return n;
  }
  void Corner(const String& Css, float& X, float& Y) {
    TStyledTree t(u"<div id=a>x</div>", Css);
    TBaseElementStyle& s = *Box(t)->FStyle;
    TMeasure rx, ry;
    BorderTopLeftRadius(s, rx, ry);
    // Percentages come back in pixels: the base they had does not outlive the call.
    EXPECT_EQ(rx.Parent, nullptr);
    EXPECT_EQ(ry.Parent, nullptr);
    X = rx.Px();
    Y = ry.Px();
  }
};

TEST_F(RadiusTest, PercentagesOfTheBorderBox) {
  float x = 0, y = 0;
  Corner(u"#a { border-top-left-radius: 10% }", x, y);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, 20);  // a copy of the horizontal radius, base included
  Corner(u"#a { border-top-left-radius: 10% / 10% }", x, y);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, 10);
  Corner(u"#a { border-top-left-radius: 4px / 6px }", x, y);
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(y, 6);
  Corner(u"#a { color: red }", x, y);
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_FLOAT_EQ(y, 0);
}

// The shorthand and the corner's own property as they reach a style unexpanded (the cascade
// list, lightest first): the heavier value decides, whichever property it is.
TEST_F(RadiusTest, TheHeavierValueDecides) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"x { border-radius: 5px; border-top-left-radius: 10px }");
  ASSERT_EQ(sheet.SectionCount(), 1);
  TCSSValues values = sheet.Sections(0)->Values;
  ASSERT_EQ(values.size(), 2u);
  for (TCSSValue& v : values) ASSERT_TRUE(CompileValue(v, nullptr));
  TCSSValue& shorthand = values[0];
  TCSSValue& corner = values[1];
  ASSERT_EQ(shorthand.PropRec->Id, cspBorderRadius);
  for (bool cornerHeavier : {true, false}) {
    TStyledTree t(u"<div id=a>x</div>");
    TBaseElementStyle& s = *Box(t)->FStyle;
    TCSSWeightList wl;
    wl.AddValue(cornerHeavier ? 1 : 2, 1, &shorthand);
    wl.AddValue(cornerHeavier ? 2 : 1, 2, &corner);
    s.AssignProps(wl, false);
    TMeasure rx, ry;
    BorderTopLeftRadius(s, rx, ry);
    EXPECT_FLOAT_EQ(rx.Px(), cornerHeavier ? 10 : 5);
    EXPECT_FLOAT_EQ(ry.Px(), cornerHeavier ? 10 : 5);
    BorderTopRightRadius(s, rx, ry);  // only the shorthand applies there
    EXPECT_FLOAT_EQ(rx.Px(), 5);
    BorderRadius(s, rx, ry);
    EXPECT_FLOAT_EQ(rx.Px(), cornerHeavier ? 10 : 5);
  }
}

TEST_F(RadiusTest, OtherUnitsAreLeftToTheCaller) {
  TStyledTree t(u"<div id=a>x</div>", u"#a { border-bottom-right-radius: 2em }");
  TBaseElementStyle& s = *Box(t)->FStyle;
  TMeasure rx, ry;
  BorderBottomRightRadius(s, rx, ry);
  EXPECT_EQ(rx.FMUnit, muEM);
  EXPECT_FLOAT_EQ(rx.Px(), 32);
  BorderTopRightRadius(s, rx, ry);
  EXPECT_FLOAT_EQ(rx.Px(), 0);
}

TEST_F(RadiusTest, OneRadiusForTheWholeBox) {
  TStyledTree t(u"<div id=a>x</div>", u"#a { border-radius: 10% }");
  TBaseElementStyle& s = *Box(t)->FStyle;
  TMeasure rx, ry;
  BorderRadius(s, rx, ry);
  EXPECT_FLOAT_EQ(rx.Px(), 18);  // of the larger content side
  EXPECT_FLOAT_EQ(ry.Px(), 18);
}

}  // namespace
