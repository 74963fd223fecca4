/*
 * Builds small documents from markup and a style sheet and checks what the layout getters return
 * for their elements. Each test hands both texts to a TStyledTree, fetches a style by element id
 * and compares the getter's result with a literal. Where a percentage is read, the test first sets
 * InnerWidth on the node it refers to, because the getter resolves against that field. Two
 * parameterized suites, for column counts and page selections, paste the value of each case into a
 * rule for one element.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "css/css_style_getters.h"
#include "styled_tree_fixture.h"

using namespace qv;
using qv::test::TStyledTree;

namespace {

// Serves the documents whose only element has the id a.
TBaseElementStyle& One(TStyledTree& T) { return T.Style(u"a"); }

// ---- Columns --------------------------------------------------------------------------------

TEST(ColumnRuleTest, WidthStyleAndColour) {
  TStyledTree t(u"<div id=a>x</div>", u"#a { column-rule: 2px dotted red }");
  TCSSColumnRule r = ColumnRule(One(t));
  EXPECT_FLOAT_EQ(r.Width.Px(), 2);
  EXPECT_EQ(r.Style, lsDotted);
  EXPECT_EQ(r.Color, 0xFFFF0000u);
}

TEST(ColumnRuleTest, KeywordsAndCommas) {
  TStyledTree t(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div><div id=d>w</div>",
                u"#a { column-rule: medium solid blue } #b { column-rule: thick double } "
                u"#c { column-rule: dashed, 4px #00ff00 } #d { color: red }");
  TCSSColumnRule a = ColumnRule(t.Style(u"a"));
  EXPECT_TRUE(a.Width.GetAuto());  // medium is offered to the colour reader
  // The blue that follows still wins, so the keyword medium neither ends the reading nor leaves a
  // colour of its own.
  EXPECT_EQ(a.Color, 0xFF0000FFu);
  // thick is 3 pixels for a column rule; the outline shorthand gives 5 for the same word.
  EXPECT_FLOAT_EQ(ColumnRule(t.Style(u"b")).Width.Px(), 3);
  TCSSColumnRule c = ColumnRule(t.Style(u"c"));
  // Only dashed stands before the comma, so 4px and #00ff00 are ignored and the width and colour
  // keep their unset values.
  EXPECT_EQ(c.Style, lsDashed);
  EXPECT_TRUE(c.Width.GetAuto());  // after the comma nothing counts
  EXPECT_EQ(c.Color, 0u);
  // An element without the property gets style none and an auto width.
  TCSSColumnRule d = ColumnRule(t.Style(u"d"));
  EXPECT_EQ(d.Style, lsNone);
  EXPECT_TRUE(d.Width.GetAuto());
}

struct CountCase {
  // A whole declaration rather than a value, so that "color: red" can stand for an element with no
  // column-count.
  const char16_t* Css;
  int32_t Count;
};

class ColumnCountCases : public ::testing::TestWithParam<CountCase> {};

// Compares the exact integer, so both the rounding direction and the clamping limit of a case are
// fixed.
TEST_P(ColumnCountCases, RoundAndSaturate) {
  TStyledTree t(u"<div id=a>x</div>", String(u"#a {") + GetParam().Css + u"}");
  EXPECT_EQ(ColumnCount(One(t)), GetParam().Count);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A missing declaration and auto
// both give 1. Numbers beyond 32 bits stop at the nearest limit instead of wrapping, and a
// negative one is not raised to 1: -99999999999 gives INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Values, ColumnCountCases,
    ::testing::Values(CountCase{u"color: red", 1}, CountCase{u"column-count: 3", 3},
                      CountCase{u"column-count: 2.5", 2}, CountCase{u"column-count: 3.5", 4},
                      CountCase{u"column-count: auto", 1},
                      CountCase{u"column-count: 1e12", INT32_MAX},
                      CountCase{u"column-count: 99999999999", INT32_MAX},
                      CountCase{u"column-count: -99999999999", INT32_MIN}));

TEST(ColumnTest, GapDefaultsToOneEm) {
  TStyledTree t(u"<div id=a>x</div><div id=b>y</div>",
                u"#b { column-gap: 10%; column-width: 200px }");
  // The unit is checked besides the pixels, since a default of 16px would give the same length at
  // this font size.
  TMeasure g = ColumnGap(One(t));
  EXPECT_EQ(g.FMUnit, muEM);
  EXPECT_FLOAT_EQ(g.Px(), 16);
  EXPECT_TRUE(ColumnWidth(One(t)).GetAuto());
  TStyledHTMLNode* b = t.Get(u"b");
  // The width has to be set before the gap is read: 10% of 500 is 50.
  b->InnerWidth = 500;
  EXPECT_FLOAT_EQ(ColumnGap(*b->FStyle).Px(), 50);  // of the element's own width
  EXPECT_FLOAT_EQ(ColumnWidth(*b->FStyle).Px(), 200);
}

// ---- Flexible boxes -------------------------------------------------------------------------

TEST(FlexTest, DefaultsAndValues) {
  // Element a declares every item property and b none, so b shows the defaults inside the same
  // container.
  TStyledTree t(u"<div id=c><div id=a>x</div><div id=b>y</div></div>",
                u"#c { display: flex; flex-direction: column; justify-content: center; "
                u"align-items: stretch; flex-wrap: wrap } "
                u"#a { flex-grow: 2; flex-shrink: 0; flex-basis: 25%; align-self: center }");
  TBaseElementStyle& c = t.Style(u"c");
  EXPECT_EQ(FlexDirection(c), fdColumn);
  EXPECT_EQ(JustifyContent(c), jcCenter);
  EXPECT_EQ(AlignItems(c), aiStretch);
  EXPECT_EQ(FlexWrap(c), fwWrap);
  TStyledHTMLNode* a = t.Get(u"a");
  // The base is set on the container, not on a itself as for column-gap: 25% of 400 is 100.
  a->Container->InnerWidth = 400;
  EXPECT_FLOAT_EQ(FlexGrow(*a->FStyle), 2);
  EXPECT_FLOAT_EQ(FlexShrink(*a->FStyle), 0);
  EXPECT_FLOAT_EQ(FlexBasis(*a->FStyle).Px(), 100);  // of the container's width
  EXPECT_EQ(AlignSelf(*a->FStyle), aiCenter);
  TBaseElementStyle& b = t.Style(u"b");
  EXPECT_FLOAT_EQ(FlexGrow(b), 0);
  EXPECT_FLOAT_EQ(FlexShrink(b), 1);
  EXPECT_TRUE(FlexBasis(b).GetAuto());
  EXPECT_EQ(AlignSelf(b), aiInherit);  // not aiNormal: the container decides
  // The container is a column, yet b answers row: the direction is not inherited.
  EXPECT_EQ(FlexDirection(b), fdRow);
}

// ---- Overflow, float, tables ----------------------------------------------------------------

TEST(OverflowTest, AxesAndShorthand) {
  TStyledTree t(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div>",
                u"#a { overflow: hidden } #b { overflow-x: scroll } "
                u"#c { float: right; table-layout: fixed }");
  // The shorthand sets both axes.
  EXPECT_EQ(OverflowX(t.Style(u"a")), eoHidden);
  EXPECT_EQ(OverflowY(t.Style(u"a")), eoHidden);
  EXPECT_EQ(OverflowX(t.Style(u"b")), eoScroll);
  // The axes are independent: scrolling in x leaves y at visible.
  EXPECT_EQ(OverflowY(t.Style(u"b")), eoVisible);
  EXPECT_EQ(Float(t.Style(u"c")), fRight);
  EXPECT_EQ(Float(t.Style(u"a")), fNone);
  EXPECT_EQ(TableLayout(t.Style(u"c")), tlFixed);
}

TEST(TableTest, BorderCollapseIsInherited) {
  TStyledTree t(u"<table id=t><tr><td id=a>x</td></tr></table><p id=p>y</p>",
                u"#t { border-collapse: collapse }");
  // The cell declares nothing itself; the value comes down from the table.
  EXPECT_EQ(BorderCollapse(t.Style(u"a")), bcCollapse);
  // The paragraph lies outside the table and gets the default.
  EXPECT_EQ(BorderCollapse(t.Style(u"p")), bcSeparate);
}

// ---- Paging ---------------------------------------------------------------------------------

struct PageCase {
  // The text pasted after "page:", taken as written, including its case.
  const char16_t* Value;
  int32_t Page;
};

class PageCases : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageCases, SelectionNumbers) {
  TStyledTree t(u"<div id=a>x</div>", String(u"#a { page: ") + GetParam().Value + u"}");
  EXPECT_EQ(Page(One(t)), GetParam().Page);
}

// Keywords have fixed negative codes and match by exact case, so Last gives 0, as do 2.5 and left.
// A single number is returned as it is; with a second number the first comes back negated, so "3
// 4" gives -3. Clamping also holds under the negation: "-99999999999 1" gives INT32_MAX, because
// the negative of INT32_MIN would not fit.
INSTANTIATE_TEST_SUITE_P(
    Values, PageCases,
    ::testing::Values(PageCase{u"first", 1}, PageCase{u"last", -9991}, PageCase{u"odd", -9992},
                      PageCase{u"even", -9993}, PageCase{u"3", 3}, PageCase{u"3 4", -3},
                      PageCase{u"Last", 0}, PageCase{u"2.5", 0}, PageCase{u"left", 0},
                      PageCase{u"99999999999", INT32_MAX},
                      PageCase{u"99999999999 1", -INT32_MAX},
                      PageCase{u"-99999999999 1", INT32_MAX}));

TEST(PagingTest, BreaksSizeAndRunningBlocks) {
  TStyledTree t(u"<div id=o><div id=a>x</div><div id=b>y</div></div><div id=h>z</div>",
                u"#o { page-break-inside: avoid } #a { page-break-before: always; "
                u"page-break-after: left; break-after: column; size: A4 landscape } "
                u"#h { position: running(header) } #b { position: absolute }");
  TBaseElementStyle& a = t.Style(u"a");
  EXPECT_EQ(PageBreakBefore(a), pbAlways);
  EXPECT_EQ(PageBreakAfter(a), pbLeft);
  // break-after and page-break-after are both set on a with different values, and neither
  // overwrites the other.
  EXPECT_EQ(BreakAfter(a), cbaColumn);
  // The size is returned as its text, not resolved to lengths; without a declaration the text is
  // empty.
  EXPECT_EQ(PageSize(a), u"A4 landscape");
  EXPECT_EQ(PageSize(t.Style(u"b")), u"");
  EXPECT_EQ(PageBreakInside(a), pbAvoid);  // inherited
  // h stands outside o, so nothing reaches it.
  EXPECT_EQ(PageBreakInside(t.Style(u"h")), pbAuto);
  // The flag on the node overrides the inherited avoid at the next call, with no new style
  // computation.
  t.Get(u"a")->FIgnorePageBreakInside = true;
  EXPECT_EQ(PageBreakInside(a), pbAuto);
  // The name is the argument of running(); any other position, such as absolute on b, gives an
  // empty name.
  EXPECT_EQ(RunningBlock(t.Style(u"h")), u"header");
  EXPECT_EQ(RunningBlock(t.Style(u"b")), u"");
}

// ---- Interaction ----------------------------------------------------------------------------

TEST(InteractionTest, ContentEditableComparesExactly) {
  TStyledTree t(u"<div id=f><p id=a>x</p></div><div id=u><p id=b>y</p></div><p id=c>z</p>",
                u"#f { contenteditable: false } #u { contenteditable: FALSE } "
                u"#c { draggable: true; resize: both; appearance: button }");
  // The paragraph inherits false from the div around it.
  EXPECT_FALSE(ContentEditable(t.Style(u"a")));
  // FALSE in capitals does not count as false, so the element stays editable, as it is by default.
  EXPECT_TRUE(ContentEditable(t.Style(u"b")));
  EXPECT_TRUE(ContentEditable(t.Style(u"c")));
  EXPECT_EQ(Draggable(t.Style(u"c")), dgTrue);
  EXPECT_EQ(Resize(t.Style(u"c")), erBoth);
  EXPECT_EQ(Appearance(t.Style(u"c")), caButton);
  EXPECT_EQ(Draggable(t.Style(u"a")), dgFalse);
}

}  // namespace
