/*
 * Checks the getters for shadows, outline, background, transform and a few small values against
 * sheets written in each test. Most tests compute their styles through a TStyledTree; the outline
 * shorthand test uses TRawStyle, which assigns compiled declarations directly, so the shorthand
 * reaches the getters unexpanded. Percentages refer to sizes that the test puts on the node or on
 * a TBoxTransform before reading. Colours are 32-bit values with alpha in the top byte, followed
 * by red, green and blue.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "css/css_cascade.h"
#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "styled_tree_fixture.h"

using namespace qv;
using qv::test::TStyledTree;

namespace {

// ---- Box shadows ----------------------------------------------------------------------------

struct ShadowCase {
  const char16_t* Value;
  // False when the value yields no shadow; the fields below are then not compared.
  bool Drawn;
  float X, Y, Blur;
  uint32_t Color;
  bool Inset;
};

constexpr uint32_t kText = 0xFF112233;  // the elements' text colour

class BoxShadowCases : public ::testing::TestWithParam<ShadowCase> {};

// Sets a text colour on each element, so that a shadow without a colour has a known one to fall
// back on.
TEST_P(BoxShadowCases, LengthsAndColoursByKind) {
  const ShadowCase& c = GetParam();
  TStyledTree t(u"<div id=a>x</div>",
                String(u"#a { color: #112233; box-shadow: ") + c.Value + u" }");
  TBaseElementStyle& s = t.Style(u"a");
  TElementShadow sh = BoxShadow(s);
  EXPECT_EQ(!sh.IsEmpty(), c.Drawn);
  // The quick test and the full reader must agree for each of these values.
  EXPECT_EQ(NoShadow(s), !c.Drawn);
  if (!c.Drawn) return;
  EXPECT_FLOAT_EQ(sh.OffsetX.Px(), c.X);
  EXPECT_FLOAT_EQ(sh.OffsetY.Px(), c.Y);
  EXPECT_FLOAT_EQ(sh.Blur.Px(), c.Blur);
  EXPECT_EQ(sh.Color, c.Color);
  EXPECT_EQ(sh.Inset, c.Inset);
  // Transparency written in the colour stays in Color: rgba(0, 0, 0, 0.5) gives alpha 0x80 there,
  // and Opacity is still 1.
  EXPECT_FLOAT_EQ(sh.Opacity, 1);
}

// The word inset may lead or trail, and a colour may stand before or after the lengths. At least
// two lengths are needed, so "2px red" draws nothing; four are accepted, with the last one
// dropped, and a fifth makes the whole value draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, BoxShadowCases,
    ::testing::Values(
        ShadowCase{u"2px 3px 4px red", true, 2, 3, 4, 0xFFFF0000, false},
        ShadowCase{u"inset 2px 3px 4px red", true, 2, 3, 4, 0xFFFF0000, true},
        ShadowCase{u"2px 3px 4px red inset", true, 2, 3, 4, 0xFFFF0000, true},
        // A colour right after the offsets is the colour, the blur is 0.
        ShadowCase{u"2px 3px red", true, 2, 3, 0, 0xFFFF0000, false},
        ShadowCase{u"red 2px 3px", true, 2, 3, 0, 0xFFFF0000, false},
        ShadowCase{u"2px 3px #00ff00", true, 2, 3, 0, 0xFF00FF00, false},
        ShadowCase{u"2px 3px 4px rgb(1, 2, 3)", true, 2, 3, 4, 0xFF010203, false},
        ShadowCase{u"0 0 5px rgba(0, 0, 0, 0.5)", true, 0, 0, 5, 0x80000000, false},
        // A spread is read and dropped; without a colour the text colour is taken.
        ShadowCase{u"2px 3px 4px 5px blue", true, 2, 3, 4, 0xFF0000FF, false},
        ShadowCase{u"2px 3px 4px 5px", true, 2, 3, 4, kText, false},
        ShadowCase{u"2px 3px", true, 2, 3, 0, kText, false},
        ShadowCase{u"1px 1px currentColor", true, 1, 1, 0, kText, false},
        // Only the first shadow of a list.
        ShadowCase{u"1px 2px 3px blue, 4px 5px 6px red", true, 1, 2, 3, 0xFF0000FF, false},
        ShadowCase{u"none", false, 0, 0, 0, 0, false},
        ShadowCase{u"2px red", false, 0, 0, 0, 0, false},
        ShadowCase{u"1px 2px 3px 4px 5px", false, 0, 0, 0, 0, false},
        ShadowCase{u"inset", false, 0, 0, 0, 0, false}));

TEST(ShadowTest, NoShadowWithoutValueOrWhenTransparent) {
  TStyledTree t(u"<div id=a>x</div><div id=b>y</div>",
                u"#a { color: red } #b { box-shadow: 1px 1px 1px red; opacity: 0 }");
  EXPECT_TRUE(NoShadow(t.Style(u"a")));
  EXPECT_TRUE(BoxShadow(t.Style(u"a")).IsEmpty());
  // The shadow of b is valid, but an element with opacity 0 shows none.
  EXPECT_TRUE(NoShadow(t.Style(u"b")));
}

TEST(ShadowTest, OffsetPercentagesReferToTheWidth) {
  TStyledTree t(u"<div id=a>x</div>", u"#a { box-shadow: 10% 20% 1px red }");
  TStyledHTMLNode* a = t.Get(u"a");
  a->InnerWidth = 200;
  // The height differs from the width so that a wrong base would show: the vertical 20% must give
  // 40 from the width, not 10 from the height.
  a->InnerHeight = 50;
  TElementShadow sh = BoxShadow(*a->FStyle);
  EXPECT_FLOAT_EQ(sh.OffsetX.Px(), 20);
  EXPECT_FLOAT_EQ(sh.OffsetY.Px(), 40);
}

// ---- Text shadows ---------------------------------------------------------------------------

TEST(TextShadowTest, LeadingOrTrailingColourAndInheritance) {
  TStyledTree t(u"<div id=p><span id=c>x</span></div><p id=q>y</p><div id=n><b id=m>z</b></div>",
                u"#p { text-shadow: red 1px 1px 2px } #q { text-shadow: 1px 2px blue } "
                u"#n { text-shadow: none }");
  TElementShadow c = TextShadow(t.Style(u"c"));  // from the parent
  // Stops here if the shadow is missing, since the fields below would say nothing.
  ASSERT_FALSE(c.IsEmpty());
  EXPECT_EQ(c.Color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(c.OffsetX.Px(), 1);
  EXPECT_FLOAT_EQ(c.Blur.Px(), 2);
  TElementShadow q = TextShadow(t.Style(u"q"));
  ASSERT_FALSE(q.IsEmpty());
  // Here the colour trails the lengths, while the rule for p puts it first.
  EXPECT_EQ(q.Color, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(q.OffsetY.Px(), 2);
  EXPECT_FLOAT_EQ(q.Blur.Px(), 0);
  EXPECT_FALSE(q.Inset);
  // The quick test only asks whether a text shadow is set somewhere up the tree.
  EXPECT_FALSE(NoTextShadow(t.Style(u"m")));
  // The parent's none is a declared value, so the quick test answers false while the full reader
  // finds nothing to draw. A false from NoTextShadow therefore does not promise a shadow.
  EXPECT_TRUE(TextShadow(t.Style(u"m")).IsEmpty());
}

// ---- Outline --------------------------------------------------------------------------------

// Declarations as they reach a style without shorthand expansion, lightest first.
class TRawStyle {
 public:
  // Parses the text as one rule, copies its values, compiles them and assigns those that compile
  // to the element a. All get the same weight and a rising order number, so order alone ranks
  // them.
  explicit TRawStyle(const String& Decls) {
    Sheet.Parse(u"x { " + Decls + u" }");
    // If the text gives no section, Values stays empty and the style is assigned an empty list.
    if (Sheet.SectionCount() > 0) Values = Sheet.Sections(0)->Values;
    TCSSWeightList wl;
    int32_t order = 0;
    // Must bind by reference: the weight list takes the address of each value, and a loop copy
    // would be gone after its turn.
    for (TCSSValue& v : Values)
      if (CompileValue(v, nullptr)) wl.AddValue(1, ++order, &v);
    Tree.Get(u"a")->FStyle->AssignProps(wl, false);
  }
  TBaseElementStyle& Style() { return Tree.Style(u"a"); }

 private:
  TCSSStyleSheet Sheet;
  // Declared before Tree, so it is destroyed after the tree whose style was given pointers to
  // these values.
  TCSSValues Values;
  TStyledTree Tree{u"<p id=a>x</p>"};
};

TEST(OutlineTest, Shorthand) {
  TRawStyle a(u"outline: thick dotted red");
  // thick is 5 pixels here.
  EXPECT_FLOAT_EQ(OutlineWidthPx(a.Style()), 5);
  EXPECT_EQ(OutlineStyle(a.Style()), lsDotted);
  EXPECT_EQ(OutlineColor(a.Style()), 0xFFFF0000u);
  // The parts are recognized by kind, not by place: here the style comes before the width.
  TRawStyle b(u"outline: solid 2px");
  EXPECT_EQ(OutlineColor(b.Style()), 0xFF808080u);  // the default border colour
  EXPECT_EQ(OutlineStyle(b.Style()), lsSolid);
  EXPECT_FLOAT_EQ(OutlineWidthPx(b.Style()), 2);
  TRawStyle c(u"outline: none");
  // The shorthand none also gives width 0, unlike the separate outline-width below.
  EXPECT_FLOAT_EQ(OutlineWidthPx(c.Style()), 0);
  EXPECT_EQ(OutlineStyle(c.Style()), lsNone);
}

TEST(OutlineTest, Longhands) {
  TStyledTree t(u"<p id=c>3</p><p id=d>4</p><p id=e>5</p>",
                u"#c { outline-width: 4px; outline-style: none } #d { color: red } "
                u"#e { outline-style: dashed; outline-color: #00ff00 }");
  EXPECT_FLOAT_EQ(OutlineWidthPx(t.Style(u"c")), 4);  // the style is not consulted
  EXPECT_EQ(OutlineStyle(t.Style(u"c")), lsNone);
  // With no outline declared the colour is 0, not the default border colour that a shorthand
  // without a colour gets.
  EXPECT_EQ(OutlineColor(t.Style(u"d")), 0u);
  EXPECT_FLOAT_EQ(OutlineWidthPx(t.Style(u"d")), 0);
  EXPECT_EQ(OutlineStyle(t.Style(u"e")), lsDashed);
  EXPECT_EQ(OutlineColor(t.Style(u"e")), 0xFF00FF00u);
}

// ---- Background -----------------------------------------------------------------------------

TEST(BackgroundTest, ColourKeywordsAndPositions) {
  TStyledTree t(u"<p id=a>1</p><p id=b>2</p><p id=c>3</p>",
                u"#a { background-color: yellow; background-repeat: no-repeat; "
                u"background-attachment: fixed; background-origin: content-box; "
                u"background-position-x: 10%; background-position-y: 50% } "
                u"#b { background-color: transparent } #c { color: red }");
  TStyledHTMLNode* a = t.Get(u"a");
  // Each axis has its own base: 10% of 300 is 30 and 50% of 40 is 20.
  a->InnerWidth = 300;
  a->InnerHeight = 40;
  TBaseElementStyle& s = *a->FStyle;
  EXPECT_EQ(BackgroundColor(s), 0xFFFFFF00u);
  EXPECT_EQ(BackgroundRepeat(s), brNoRepeat);
  EXPECT_EQ(BackgroundAttachment(s), baFixed);
  EXPECT_EQ(BackgroundOrigin(s), boContentBox);
  EXPECT_FLOAT_EQ(BackgroundPositionX(s).Px(), 30);
  EXPECT_FLOAT_EQ(BackgroundPositionY(s).Px(), 20);
  // transparent and a missing declaration both read as 0, so the result cannot tell them apart.
  EXPECT_EQ(BackgroundColor(t.Style(u"b")), 0u);
  EXPECT_EQ(BackgroundColor(t.Style(u"c")), 0u);
  EXPECT_EQ(BackgroundRepeat(t.Style(u"c")), brRepeat);
}

// ---- Transform ------------------------------------------------------------------------------

// A transform whose origin refers to a 200 x 100 box, as a painter sets it up.
struct TBoxTransform {
  // The origins in T point at these two fields, so an instance must not be copied: the copy's
  // origins would still refer to the first one's sizes.
  float W = 200, H = 100;
  TTransform T;
  TBoxTransform() {
    T.OriginX.FMUnit = T.OriginY.FMUnit = muPercent;
    // Percentages are resolved through this pointer when Px() is called, not when the value is
    // read from the sheet.
    T.OriginX.Parent = &W;
    T.OriginY.Parent = &H;
  }
};

TEST(TransformTest, FunctionsAndMissingArguments) {
  TStyledTree t(u"<p id=a>1</p><p id=b>2</p><p id=c>3</p><p id=d>4</p>",
                u"#a { transform: translate(10px) } #b { transform: scale(2) } "
                u"#c { transform: rotate(45deg) skewX(10deg) translateX(5px) } #d { color: red }");
  // One transform serves all four calls; each call has to replace the items left by the one
  // before.
  TBoxTransform x;
  GetTransform(t.Style(u"a"), x.T, false);
  ASSERT_EQ(x.T.Items.size(), 1u);
  EXPECT_EQ(x.T.Items[0].Kind, ttTranslate);
  ASSERT_EQ(x.T.Items[0].Args.size(), 2u);
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[0].Px(), 10);
  // A missing second argument of translate becomes 0.
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[1].Px(), 0);
  EXPECT_EQ(x.T.Style, &t.Style(u"a"));
  GetTransform(t.Style(u"b"), x.T, false);
  ASSERT_EQ(x.T.Items.size(), 1u);
  EXPECT_EQ(x.T.Items[0].Kind, ttScale);
  ASSERT_EQ(x.T.Items[0].Args.size(), 2u);
  // For scale the missing argument repeats the first instead, so scale(2) is 2 on both axes.
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[1].FValue, 2);
  GetTransform(t.Style(u"c"), x.T, false);
  ASSERT_EQ(x.T.Items.size(), 1u);  // skewX names no function: the list ends there
  // Only the rotate before skewX is kept; translateX is a known function but comes after the
  // break.
  EXPECT_EQ(x.T.Items[0].Kind, ttRotate);
  GetTransform(t.Style(u"d"), x.T, false);
  // Without a declaration the items of the previous call are gone and the origin is flagged as the
  // centre.
  EXPECT_TRUE(x.T.Items.empty());
  EXPECT_TRUE(x.T.OriginX.Flags.Contains(mfCenter));
  EXPECT_FALSE(HasTransform(t.Style(u"d")));
  EXPECT_TRUE(HasTransform(t.Style(u"a")));
}

struct OriginCase {
  const char16_t* Value;
  // Results after percentages and keywords are resolved, so 20% on the second axis is 20, from the
  // height of 100.
  float X, Y;  // pixels in the 200 x 100 box
};

class TransformOriginCases : public ::testing::TestWithParam<OriginCase> {};

// Reading an origin must leave the Parent pointers in place, or percentages would lose the box
// they refer to.
TEST_P(TransformOriginCases, EachAxisKeepsItsBase) {
  TStyledTree t(u"<p id=a>1</p>",
                String(u"#a { transform: rotate(1deg); transform-origin: ") + GetParam().Value +
                    u" }");
  TBoxTransform x;
  GetTransform(t.Style(u"a"), x.T, false);
  EXPECT_FLOAT_EQ(x.T.OriginX.Px(), GetParam().X);
  EXPECT_FLOAT_EQ(x.T.OriginY.Px(), GetParam().Y);
}

// Keywords go to their own axis whatever the order, so "top left" and "left top" agree. A single
// bottom leaves x at the centre, 100 of 200.
INSTANTIATE_TEST_SUITE_P(Values, TransformOriginCases,
                         ::testing::Values(OriginCase{u"top left", 0, 0},
                                           OriginCase{u"left top", 0, 0},
                                           OriginCase{u"bottom right", 200, 100},
                                           OriginCase{u"right bottom", 200, 100},
                                           OriginCase{u"10px 20%", 10, 20},
                                           OriginCase{u"bottom", 100, 100},
                                           OriginCase{u"right", 200, 0}));

TEST(TransformTest, OriginKeywordsAreKept) {
  TStyledTree t(u"<p id=a>1</p>", u"#a { transform: scale(1); transform-origin: top left }");
  TBoxTransform x;
  GetTransform(t.Style(u"a"), x.T, false);
  // The position alone would be 0 on both axes; the flags still tell which keyword was written.
  EXPECT_TRUE(x.T.OriginY.Flags.Contains(mfTop));
  EXPECT_TRUE(x.T.OriginX.Flags.Contains(mfLeft));
}

TEST(TransformTest, RunningTransitionsAddComponents) {
  TStyledTree t(u"<p id=a>1</p><p id=b>2</p>", u"#b { transform: scale(2) rotate(10deg) }");
  TCSSPropRec* transform = CSSPropertyRegistry().Find(u"transform");
  // The lambda below stores this pointer in each transition it makes.
  ASSERT_NE(transform, nullptr);
  // Gives the style a running transition for one component, such as transform.x, at a fixed
  // current value. The pointer is returned so that a test can stop the transition later.
  auto running = [&](TBaseElementStyle& s, const String& name, float value) {
    auto* tr = new TCSSTransition;
    tr->Prop = transform;
    tr->Running = true;
    tr->CurrentValue = value;
    s.SetTransition(name, tr);
    return tr;
  };
  TBaseElementStyle& a = t.Style(u"a");
  TCSSTransition* tx = running(a, u"transform.x", 12);
  EXPECT_TRUE(HasTransform(a));  // no transform of its own, but one is running
  TBoxTransform x;
  // The last argument decides whether running transitions count: with true the style yields a
  // translateX of 12, with false below it yields nothing.
  GetTransform(a, x.T, true);
  ASSERT_EQ(x.T.Items.size(), 1u);
  EXPECT_EQ(x.T.Items[0].Kind, ttTranslateX);
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[0].Px(), 12);
  GetTransform(a, x.T, false);
  EXPECT_TRUE(x.T.Items.empty());
  // The transition stays registered; clearing Running is enough for HasTransform to ignore it.
  tx->Running = false;
  EXPECT_FALSE(HasTransform(a));

  TBaseElementStyle& b = t.Style(u"b");
  running(b, u"transform.sy", 3);
  running(b, u"transform.r", 0);
  // The components replace arguments of the declared functions instead of adding new ones, so
  // scale(2) rotate(10deg) still gives two items.
  GetTransform(b, x.T, true);
  ASSERT_EQ(x.T.Items.size(), 2u);
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[0].FValue, 2);  // scale x as declared
  EXPECT_FLOAT_EQ(x.T.Items[0].Args[1].FValue, 3);  // scale y from the transition
  EXPECT_FLOAT_EQ(x.T.Items[1].Args[0].FValue, 0);
  // A current value of 0 is a real value: it overrides the declared 10deg and is flagged as zero.
  EXPECT_TRUE(x.T.Items[1].Args[0].Flags.Contains(mfZero));
}

// ---- Small values ---------------------------------------------------------------------------

TEST(SmallValuesTest, TransitionDelayFilterReflection) {
  TStyledTree t(u"<p id=a>1</p><p id=b>2</p><p id=c>3</p><p id=d>4</p>",
                u"#a { transition-delay: 0.25s; filter: blur(2px); box-reflect: below } "
                u"#b { transition-delay: 300ms } #c { transition-delay: 1e12s }");
  // Delays are returned in milliseconds, so 0.25s gives 250.
  EXPECT_EQ(TransitionDelay(t.Style(u"a")), 250);
  EXPECT_EQ(TransitionDelay(t.Style(u"b")), 300);
  // 1e12 seconds is 1e15 milliseconds, too much for 32 bits, so the result stops at the limit.
  EXPECT_EQ(TransitionDelay(t.Style(u"c")), INT32_MAX);
  EXPECT_EQ(TransitionDelay(t.Style(u"d")), 0);
  // The getter returns null for an element without a filter, as b shows below, so this is checked
  // before the tokens are read.
  ASSERT_NE(Filter(t.Style(u"a")), nullptr);
  EXPECT_EQ(Filter(t.Style(u"a"))->Tokens[0].Name, u"blur");
  ASSERT_NE(BoxReflect(t.Style(u"a")), nullptr);
  EXPECT_EQ(Filter(t.Style(u"b")), nullptr);
}

}  // namespace
