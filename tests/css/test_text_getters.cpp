/*
 * Checks how text properties resolve from a parsed document to a final value: inheritance, units,
 * quirks mode, defaults and clamping. TDoc parses HTML and one sheet, then styles the nodes from
 * the root down, so a parent's style is complete before a child inherits from it. The tests fetch
 * a style by element id and pass it to the getter under test. TDoc applies no default sheet, so a
 * test whose result depends on display declares it. The node type is a template parameter, which
 * lets the same HTML and CSS run with and without quirks mode.
 */
#include <gtest/gtest.h>

#include <functional>

#include "css/css_cascade.h"
#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/styled_node.h"

using namespace qv;

namespace {

// Styled nodes of a document that is in standards mode, and of one with a default alignment
// of its own.
class TStandardsNode : public TStyledHTMLNode {
  // Differs from its base in the answer of QuirksMode alone, so a differing result between the two
  // documents comes from that mode.
  QV_NODE_CLASS(TStandardsNode)
  bool QuirksMode() override { return false; }
};

// Supplies a default alignment other than left, so a test can tell the node's own default from a
// plain left.
class TJustifiedNode : public TStyledHTMLNode {
  QV_NODE_CLASS(TJustifiedNode)
  THAlign DefaultAlign() override { return thJustify; }
};

}  // namespace

QV_DEFINE_NODE_CLASS(TStandardsNode, TStyledHTMLNode)
QV_DEFINE_NODE_CLASS(TJustifiedNode, TStyledHTMLNode)

namespace {

// HTML styled by one sheet in the layout engine's order: reset, inherit, rules, own sheet, and
// the font size in pixels as the em base of the next generation. The root (the document) has
// the font size 16.
template <class NodeT>
class TDoc {
 public:
  TDoc(const String& Html, const String& Css) {
    Root.Parse(Html);
    Sheet.Parse(Css);
    // NextNode visits a parent before its children. Inherit below reads the parent's finished
    // style, so this order must stay.
    for (THtNode* n = &Root; n; n = n->NextNode()) {
      auto* s = dynamic_cast<TStyledHTMLNode*>(n);
      // Text and other nodes that are not styled elements get no style.
      if (!s) continue;
      s->CreateStyle();
      TBaseElementStyle& st = *s->FStyle;
      s->ResetStyle(false);
      TStyledHTMLNode* p = s->StyledParent();
      // Inheritance comes after the reset and before the rules, so declared values replace
      // inherited ones. The root has no parent and skips this.
      if (p) st.Inherit(*p->FStyle);
      s->BuildSelfStyleSheet();
      TCSSWeightList wl;
      if (Sheet.Main) Sheet.GetElementSelectors(s, wl, Sheet.Main.get(), TCSSPseudo());
      // The element's own sheet is added after the rules of the document sheet, into the same
      // list; AssignProps then applies both in one pass.
      s->SelfStyleSheet->GetAllSelectors(wl);
      st.AssignProps(wl, false);
      // Must follow AssignProps, because FontSize reads the value just assigned. The pixel result
      // is what the children's em and percentage sizes multiply: 2em under a root of 20px stores
      // 40, and a child's 0.5em then gives 20.
      st.IntFontSize = p ? FontSize(st).Px() : 16;
    }
  }

  // Finds the first element in document order with this id. The cast relies on ids sitting on
  // styled elements. An unknown id records a failure and returns the root's style, so the
  // reference stays valid and the test can go on.
  TBaseElementStyle& operator[](const String& Id) {
    for (THtNode* n = &Root; n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) return *static_cast<TStyledHTMLNode*>(n)->FStyle;
    ADD_FAILURE() << "no element with that id";
    return *Root.FStyle;
  }

  // Members are destroyed in reverse order, so Root and its styles go before the sheet they point
  // into.
  TCSSStyleSheet Sheet;  // declared first: the styles borrow its compiled values
  NodeT Root;
};

using TQuirksDoc = TDoc<TStyledHTMLNode>;
using TStandardsDoc = TDoc<TStandardsNode>;

// ---- Font size ------------------------------------------------------------------------------

struct FontSizeCase {
  // Declarations without braces; the test puts them into the rule for #p, and those of ChildCss
  // into the rule for #c.
  const char16_t* ParentCss;
  const char16_t* ChildCss;
  // Expected size of the child in pixels.
  float Px;
};

class FontSizeBases : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(FontSizeBases, ResolveAgainstTheParent) {
  const FontSizeCase& c = GetParam();
  // The html rule sets 20px, which makes the rem base differ from the parent's size and from the
  // document's 16: 2rem gives 40, not 32.
  TQuirksDoc d(u"<html><body><div id=p><span id=c>x</span></div></body></html>",
               String(u"html { font-size: 20px } #p {") + c.ParentCss + u"} #c {" + c.ChildCss +
                   u"}");
  EXPECT_FLOAT_EQ(FontSize(d[u"c"]).Px(), c.Px);
}

// The keyword larger multiplies by 1.2, so 16 becomes 19.2, and 12pt is 12 * 96 / 72 = 16px. The
// last shorthand names no size, so the child keeps its parent's 10px.
INSTANTIATE_TEST_SUITE_P(
    Units, FontSizeBases,
    ::testing::Values(FontSizeCase{u"font-size: 16px", u"font-size: 150%", 24},
                      FontSizeCase{u"font-size: 16px", u"font-size: 2em", 32},
                      FontSizeCase{u"font-size: 2em", u"font-size: 0.5em", 20},  // 40 / 2
                      FontSizeCase{u"font-size: 16px", u"font-size: 2rem", 40},  // root 20
                      FontSizeCase{u"font-size: 16px", u"font-size: larger", 19.2f},
                      FontSizeCase{u"font-size: 16px", u"font-size: 12pt", 16},
                      FontSizeCase{u"font-size: 30px", u"font-size: inherit", 30},
                      FontSizeCase{u"font-size: 30px", u"color: red", 30},
                      FontSizeCase{u"font-size: 10px", u"font: bold 12px/1.5 Arial", 12},
                      FontSizeCase{u"font-size: 10px", u"font: italic Arial", 10}));

TEST(FontSizeTest, InheritsThroughGenerations) {
  TQuirksDoc d(u"<div id=a><p id=b><b id=c>x</b></p></div>",
               u"#a { font-size: 10px } #b { font-size: 200% }");
  // a is 10px, b doubles it to 20px. c must get the computed 20px and not the 200%, which would
  // double it once more.
  EXPECT_FLOAT_EQ(FontSize(d[u"a"]).Px(), 10);
  EXPECT_FLOAT_EQ(FontSize(d[u"b"]).Px(), 20);
  // Without a value of its own the parent's size in pixels.
  TMeasure m = FontSize(d[u"c"]);
  EXPECT_EQ(m.FMUnit, muPX);
  EXPECT_FLOAT_EQ(m.FValue, 20);
}

// ---- Line height ----------------------------------------------------------------------------

TEST(LineHeightTest, FontShorthandGivesFactor) {
  TQuirksDoc d(u"<p id=p>x</p>", u"#p { font: bold 12px/1.5 Arial }");
  TMeasure m = LineHeight(d[u"p"]);
  EXPECT_EQ(m.FMUnit, muNone);
  EXPECT_FLOAT_EQ(m.FValue, 1.5f);
  EXPECT_FLOAT_EQ(m.Px(), 18);  // a factor of the element's own font size
}

TEST(LineHeightTest, NormalAndDefaultAreOnePointTwo) {
  TQuirksDoc d(u"<p id=n>x</p><p id=d>y</p>", u"#n { line-height: normal; font-size: 10px }");
  for (const char16_t* id : {u"n", u"d"}) {
    TMeasure m = LineHeight(d[id]);
    EXPECT_EQ(m.FMUnit, muNone) << rtl::UTF16ToUTF8(id);
    EXPECT_FLOAT_EQ(m.FValue, 1.2f) << rtl::UTF16ToUTF8(id);
  }
  // The factor 1.2 times the element's own 10px.
  EXPECT_FLOAT_EQ(LineHeight(d[u"n"]).Px(), 12);
}

TEST(LineHeightTest, InheritedValueScalesWithTheChildFont) {
  // b has no line height of its own. The factor 1.5 meets b's 20px and gives 30, where the
  // computed length of a would have been 15.
  TQuirksDoc d(u"<div id=a><p id=b>x</p></div>",
               u"#a { line-height: 1.5; font-size: 10px } #b { font-size: 20px }");
  // A factor is inherited as a factor, a length as a length.
  EXPECT_FLOAT_EQ(LineHeight(d[u"b"]).Px(), 30);
  TQuirksDoc e(u"<div id=a><p id=b>x</p></div>",
               u"#a { line-height: 15px; font-size: 10px } #b { font-size: 20px }");
  EXPECT_FLOAT_EQ(LineHeight(e[u"b"]).Px(), 15);
}

TEST(LineHeightTest, SmallFactorOfInlineElementsOutsideQuirksMode) {
  // The div needs its display declared to count as a block; the span stays inline.
  const String css = u"#s, #d { line-height: 1.0 } div { display: block }";
  const String html = u"<div id=d>a<span id=s>b</span></div>";
  TStandardsDoc std(html, css);
  // In standards mode a factor below 1.2 is raised to 1.2 on an inline element. The block with the
  // same declaration keeps 1.0, and in quirks mode both keep it.
  EXPECT_FLOAT_EQ(LineHeight(std[u"s"]).FValue, 1.2f);
  EXPECT_FLOAT_EQ(LineHeight(std[u"d"]).FValue, 1.0f);
  TQuirksDoc quirks(html, css);
  EXPECT_FLOAT_EQ(LineHeight(quirks[u"s"]).FValue, 1.0f);
  EXPECT_FLOAT_EQ(LineHeight(quirks[u"d"]).FValue, 1.0f);
}

TEST(LineHeightTest, QuirksInlineStopsAtItsBlock) {
  const String css = u"body { line-height: 2 } div, p { display: block }";
  const String html = u"<body><div><p><span id=s>x</span></p></div></body>";
  TQuirksDoc quirks(html, css);
  // In quirks mode the search for an inherited value ends at p, the block around the span. p
  // declares none, so the factor 2 on body is not reached and the default 1.2 applies. Standards
  // mode goes on up to body.
  EXPECT_FLOAT_EQ(LineHeight(quirks[u"s"]).FValue, 1.2f);
  TStandardsDoc std(html, css);
  EXPECT_FLOAT_EQ(LineHeight(std[u"s"]).FValue, 2);
}

// ---- Spacings -------------------------------------------------------------------------------

TEST(SpacingTest, InheritedEmResolvesAgainstTheChild) {
  TQuirksDoc d(u"<div id=a><p id=b>x</p></div>",
               u"#a { letter-spacing: 0.5em; word-spacing: 1em; text-indent: 10%; "
               u"font-size: 10px } #b { font-size: 20px }");
  // The em is inherited as written and meets b's font of 20px: 0.5 * 20 = 10, not the 5 it means
  // on a.
  EXPECT_FLOAT_EQ(LetterSpacing(d[u"b"]).Px(), 10);
  EXPECT_FLOAT_EQ(WordSpacing(d[u"b"]).Px(), 20);
  TBaseElementStyle& b = d[u"b"];
  // No layout has run, so the width that the percentage refers to is set by hand: 10% of 300 is
  // 30.
  b.FElement->InnerWidth = 300;
  EXPECT_FLOAT_EQ(TextIndent(b).Px(), 30);  // this element's width
  EXPECT_TRUE(TabInterval(b).GetAuto());    // own only
}

// ---- Alignment ------------------------------------------------------------------------------

TEST(TextAlignTest, StartAndEndFollowTheDirection) {
  TDoc<TJustifiedNode> d(u"<p id=s>a</p><p id=e>b</p><p id=r>c</p><p id=n>d</p>",
                         u"#s { text-align: start } #e { text-align: end } "
                         u"#r { text-align: start; direction: rtl }");
  // In left-to-right text, start gives the node's default alignment, the same result as for n,
  // which declares nothing. With direction rtl, start is right.
  EXPECT_EQ(TextAlign(d[u"s"]), thJustify);  // the node's default alignment
  EXPECT_EQ(TextAlign(d[u"e"]), thRight);
  EXPECT_EQ(TextAlign(d[u"r"]), thRight);
  EXPECT_EQ(TextAlign(d[u"n"]), thJustify);
}

TEST(TextAlignTest, InheritedButXCenterStopsAtTables) {
  TQuirksDoc d(u"<div id=o><p id=p>x</p><table><tr><td><span id=c>y</span></td></tr></table>"
               u"</div><div id=q><p id=r>z</p></div>",
               u"#o { text-align: xcenter } #q { text-align: center } table { display: table }");
  EXPECT_EQ(TextAlign(d[u"p"]), thXCenter);
  // The span sits inside a table, and xcenter is declared outside it. The value does not pass the
  // table, so left applies.
  EXPECT_EQ(TextAlign(d[u"c"]), thLeft);
  EXPECT_EQ(TextAlign(d[u"r"]), thCenter);
}

TEST(VerticalAlignTest, SubAndSuperCarryThroughInlines) {
  TQuirksDoc d(u"<div id=blk><span id=sup><span id=a>x</span></span>"
               u"<span id=mid><span id=b>y</span></span><span id=c>z</span></div>",
               u"div { display: block } #blk { vertical-align: super } "
               u"#sup { vertical-align: super } #mid { vertical-align: middle }");
  // An inline parent hands down super, but not middle: b falls back to the baseline, although mid
  // itself reports middle.
  EXPECT_EQ(VerticalAlign(d[u"a"]), vaSuper);
  EXPECT_EQ(VerticalAlign(d[u"b"]), vaBaseLine);
  EXPECT_EQ(VerticalAlign(d[u"c"]), vaBaseLine);  // a block's value is not carried
  EXPECT_EQ(VerticalAlign(d[u"mid"]), vaMiddle);
}

TEST(KeywordTest, InheritanceAndInheritMarkers) {
  TQuirksDoc d(u"<ul id=u><li id=l>x</li></ul><p id=p>y</p>",
               u"#u { list-style-type: square; text-transform: uppercase; "
               u"text-decoration-line: underline; cursor: pointer } "
               u"#l { text-decoration-line: inherit } #p { pointer-events: none }");
  // Square comes from the list element; p lies outside the list and shows the default, disk.
  EXPECT_EQ(ListStyleType(d[u"l"]), lstSquare);
  EXPECT_EQ(ListStyleType(d[u"p"]), lstDisk);
  EXPECT_EQ(TextTransform(d[u"l"]), cttUpperCase);
  EXPECT_EQ(Cursor(d[u"l"]), ecPointer);
  // An own keyword is not inherited, but an inherit marker asks the parent.
  EXPECT_EQ(TextDecorationLine(d[u"l"]), tlUnderline);
  EXPECT_EQ(TextDecorationLine(d[u"p"]), tlNone);
  EXPECT_EQ(PointerEvents(d[u"p"]), peNone);
  EXPECT_EQ(PointerEvents(d[u"l"]), peAuto);
}

TEST(ColourTest, TextAndDecorationColours) {
  TQuirksDoc d(u"<div id=a><p id=b>x</p><p id=c>y</p></div>",
               u"#a { color: #102030 } #c { text-decoration-color: red }");
  // Colours are ARGB words, and a six-digit colour is opaque: #102030 becomes 0xFF102030. b
  // declares neither property, so its text colour is inherited from a, and its decoration colour
  // follows the text colour.
  EXPECT_EQ(TextColor(d[u"b"]), 0xFF102030u);
  EXPECT_EQ(TextDecorationColor(d[u"b"]), 0xFF102030u);
  EXPECT_EQ(TextDecorationColor(d[u"c"]), 0xFFFF0000u);
  TQuirksDoc e(u"<p id=p>x</p>", u"");
  EXPECT_EQ(TextColor(e[u"p"]), 0xFF000000u);  // the node's default colour
}

TEST(OpacityTest, NumbersPercentagesAndRange) {
  TQuirksDoc d(u"<p id=a>1</p><p id=b>2</p><p id=c>3</p><p id=d>4</p><p id=e>5</p>",
               u"#a { opacity: 0.25 } #b { opacity: 50% } #c { opacity: 7 } "
               u"#d { opacity: -1 }");
  EXPECT_FLOAT_EQ(Opacity(d[u"a"]), 0.25f);
  EXPECT_FLOAT_EQ(Opacity(d[u"b"]), 0.5f);
  // Values are clamped to the range 0 to 1: 7 becomes 1 and -1 becomes 0. Without a declaration
  // the element is opaque.
  EXPECT_FLOAT_EQ(Opacity(d[u"c"]), 1);
  EXPECT_FLOAT_EQ(Opacity(d[u"d"]), 0);
  EXPECT_FLOAT_EQ(Opacity(d[u"e"]), 1);
}

TEST(FontStyleTest, DecorationBitsAreLeftOut) {
  TQuirksDoc d(u"<p id=p>x</p>", u"#p { font-weight: bold; text-decoration: underline }");
  TBaseElementStyle& s = d[u"p"];
  EXPECT_TRUE(TextStyle(s).Contains(hfsBold));
  // The underline is present in the full set of bits; the checks below show that FontStyle drops
  // it and keeps bold.
  EXPECT_TRUE(TextStyle(s).Contains(hfsUnderline));
  EXPECT_TRUE(FontStyle(s).Contains(hfsBold));
  EXPECT_FALSE(FontStyle(s).Contains(hfsUnderline));
}

}  // namespace
