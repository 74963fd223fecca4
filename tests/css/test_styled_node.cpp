// Styled nodes: presentational attributes, the style attribute and inline CSS, classes, tag
// adjustments after parsing, list item text, queries and language.
#include <gtest/gtest.h>

#include "css/css_style_sheet.h"
#include "css/styled_node.h"
#include "styled_tree_fixture.h"

namespace qv {
namespace {

using test::TStyledTree;

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// One row of the table: a piece of HTML, the property to look up and the text expected. The token
// text leaves out the hash of a colour and the url wrapper of an image. Centred alignment is
// expected as xcenter, a keyword distinct from the CSS one, and align on a table gives no text
// alignment at all.
struct TAttrCase {
  const char16_t* Html;  // the element under test has id x
  TCSSProperty Prop;
  const char16_t* Expected;  // the value's tokens joined by blanks; empty for "not set"
};

class PresentationalAttribute : public testing::TestWithParam<TAttrCase> {};

TEST_P(PresentationalAttribute, BecomesDeclaration) {
  const TAttrCase& c = GetParam();
  TStyledTree t(c.Html);
  // Stops the row here if the parser did not keep the element, since the lookup below needs it.
  // Cells are wrapped in a table because HTML parsing drops a cell that stands outside one.
  ASSERT_NE(t.Get(u"x"), nullptr);
  EXPECT_EQ(U8(t.Value(u"x", c.Prop)), U8(c.Expected)) << U8(c.Html);
}

// Bare colours pass with three or six hexadecimal digits, so 0033 with four is refused. For fonts,
// size 3 is 16px and +1 is one step more, 18px; 9 lies beyond the seven steps and is used as
// pixels, and 12pt loses its unit. The row with 2147483647 holds the largest 32-bit integer, where
// adding a base size would overflow. Near the end, an unclosed comment or url in one attribute
// must not swallow the next attribute, and a double quote in an image address is written as %22.
INSTANTIATE_TEST_SUITE_P(
    Table, PresentationalAttribute,
    testing::Values(
        TAttrCase{u"<p id=x align=center>a</p>", cspTextAlign, u"xcenter"},
        TAttrCase{u"<p id=x align=Centre>a</p>", cspTextAlign, u"xcenter"},
        TAttrCase{u"<p id=x align=right>a</p>", cspTextAlign, u"right"},
        TAttrCase{u"<table id=x align=center><tr><td>a</td></tr></table>", cspTextAlign, u""},
        TAttrCase{u"<div id=x bgcolor=\"#ff0000\">a</div>", cspBackgroundColor, u"ff0000"},
        TAttrCase{u"<div id=x color=blue>a</div>", cspColor, u"blue"},
        // Bare hexadecimal colours, also those that read as numbers or dimensions in CSS.
        TAttrCase{u"<div id=x bgcolor=003366>a</div>", cspBackgroundColor, u"003366"},
        TAttrCase{u"<div id=x bgcolor=\" 00ff00 \">a</div>", cspBackgroundColor, u"00ff00"},
        TAttrCase{u"<div id=x color=3e3>a</div>", cspColor, u"3e3"},
        TAttrCase{u"<div id=x color=ff8000>a</div>", cspColor, u"ff8000"},
        TAttrCase{u"<div id=x bgcolor=0033>a</div>", cspBackgroundColor, u""},
        TAttrCase{u"<table><tr><td id=x width=120>a</td></tr></table>", cspWidth, u"120"},
        TAttrCase{u"<div id=x width=\"50%\">a</div>", cspWidth, u"50%"},
        TAttrCase{u"<div id=x height=30>a</div>", cspHeight, u"30"},
        TAttrCase{u"<font id=x face=\"Times New Roman\">a</font>", cspFontFamily, u"Times New Roman"},
        TAttrCase{u"<font id=x size=3>a</font>", cspFontSize, u"16px"},
        TAttrCase{u"<font id=x size=+1>a</font>", cspFontSize, u"18px"},
        TAttrCase{u"<font id=x size=7>a</font>", cspFontSize, u"48px"},
        TAttrCase{u"<font id=x size=0>a</font>", cspFontSize, u"10px"},
        TAttrCase{u"<font id=x size=-1>a</font>", cspFontSize, u"10px"},
        TAttrCase{u"<font id=x size=12pt>a</font>", cspFontSize, u"12px"},
        TAttrCase{u"<font id=x size=9>a</font>", cspFontSize, u"9px"},
        TAttrCase{u"<font id=x size=+2147483647>a</font>", cspFontSize, u"2147483647px"},
        TAttrCase{u"<div id=x size=3>a</div>", cspFontSize, u""},
        TAttrCase{u"<div id=x dir=RTL>a</div>", cspDirection, u"rtl"},
        TAttrCase{u"<table><tr><td id=x valign=Middle>a</td></tr></table>", cspVerticalAlign, u"middle"},
        TAttrCase{u"<table><tr><td id=x valign=centre>a</td></tr></table>", cspVerticalAlign, u""},
        TAttrCase{u"<div id=x nowrap>a</div>", cspWhiteSpace, u"nowrap"},
        TAttrCase{u"<textarea id=x wrap=soft>a</textarea>", cspWhiteSpace, u"pre-wrap"},
        TAttrCase{u"<textarea id=x wrap=hard>a</textarea>", cspWhiteSpace, u""},
        TAttrCase{u"<div id=x background=\"a b.png\">a</div>", cspBackgroundImage, u"a b.png"},
        TAttrCase{u"<div id=x leftmargin=5>a</div>", cspMarginLeft, u""},
        // A value may give its own property and nothing else.
        TAttrCase{u"<div id=x bgcolor=\"red;background-image:url(x.png)\">a</div>", cspBackgroundImage, u""},
        TAttrCase{u"<div id=x bgcolor=\"red;background-image:url(x.png)\">a</div>", cspBackgroundColor, u""},
        TAttrCase{u"<div id=x color=\"red}div{width:5px\">a</div>", cspWidth, u""},
        TAttrCase{u"<div id=x width=\"10px /*\" color=blue>a</div>", cspWidth, u""},
        TAttrCase{u"<div id=x width=\"10px /*\" color=blue>a</div>", cspColor, u"blue"},
        TAttrCase{u"<div id=x color=\"url(a\" width=5>a</div>", cspWidth, u"5"},
        TAttrCase{u"<font id=x face=\"A';color:red;b:'\">a</font>", cspColor, u""},
        TAttrCase{u"<font id=x face=\"A';color:red;b:'\">a</font>", cspFontFamily, u"A';color:red;b:'"},
        TAttrCase{u"<div id=x background='x.png\");color:red;(\"'>a</div>", cspColor, u""},
        TAttrCase{u"<div id=x background='x.png\");color:red;(\"'>a</div>", cspBackgroundImage,
                  u"x.png%22);color:red;(%22"}));

TEST(PresentationalAttributes, BodyMarginsAndText) {
  // The node stands alone without a tree, so the attributes are handed in one by one and the
  // declarations are read from the node's own style text.
  TStyledHTMLNode body(u"body");
  body.ParseAttribute(u"marginwidth", u"4");
  body.ParseAttribute(u"topmargin", u"7");
  body.ParseAttribute(u"text", u"green");
  body.BuildSelfStyleSheet();
  // The attribute marginwidth sets the left and the right margin, and a bare number gets the unit
  // px.
  for (const char16_t* decl : {u"margin-left:4px;", u"margin-right:4px;", u"margin-top:7px;", u"color:green;"})
    EXPECT_NE(body.FVirtualSelfStyle.find(decl), String::npos) << U8(decl);
  // The attribute topmargin must set the top only, without its counterpart at the bottom.
  EXPECT_EQ(body.FVirtualSelfStyle.find(u"margin-bottom"), String::npos);
}

TEST(PresentationalAttributes, DirectionAppliesEagerly) {
  TStyledTree t(u"<div id=x dir=rtl><p id=y>a</p></div>");
  // This reads the computed direction and not the declaration that the table above checks, so it
  // also covers what the child without a dir attribute receives.
  EXPECT_EQ(t.Style(u"x").CalculatedDirection, cdRTL);
  EXPECT_EQ(t.Style(u"y").CalculatedDirection, cdRTL);  // inherited by Inherit
}

TEST(StyleAttribute, ParsedIntoOwnSheetAndReparsedAfterChange) {
  // Width and colour come from the style attribute and the background from a presentational
  // attribute, so both sources have to be in force together.
  TStyledTree t(u"<div id=x style=\"width:10px;color:red\" bgcolor=yellow>a</div>");
  EXPECT_EQ(U8(t.Value(u"x", cspWidth)), "10px");
  EXPECT_EQ(U8(t.Value(u"x", cspColor)), "red");
  EXPECT_EQ(U8(t.Value(u"x", cspBackgroundColor)), "yellow");

  TStyledHTMLNode* x = t.Get(u"x");
  EXPECT_TRUE(x->SetAttribute(u"style", u"width:20px"));
  // Both flags must fall: the first makes the next pass parse the attribute again, the second
  // makes it calculate the style anew. If either stayed set, the old width could survive.
  EXPECT_FALSE(x->Flags.Contains(efSelfStyleProcessed));
  EXPECT_FALSE(x->Flags.Contains(efStyleCalculated));
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"x", cspWidth)), "20px");
  // The new attribute text replaces the old one as a whole, so the colour it no longer names is
  // gone, while the background from its own attribute remains.
  EXPECT_EQ(U8(t.Value(u"x", cspColor)), "");
  EXPECT_EQ(U8(t.Value(u"x", cspBackgroundColor)), "yellow");
}

TEST(InlineCSS, AddCSSReplacesEqualPropertiesAndRewritesAttribute) {
  TStyledTree t(u"<div id=x>a</div>");
  TStyledHTMLNode* x = t.Get(u"x");
  x->AddCSS(u"color:red", false);
  x->AddCSS(u"color:blue", true);
  EXPECT_FALSE(x->Flags.Contains(efStyleCalculated));
  // The change drops the computed properties together with the flag, so Compute has to run before
  // a value is looked up again.
  EXPECT_TRUE(x->FStyle->FProps.empty());
  ASSERT_NE(x->SelfStyleSheet, nullptr);
  // Two calls leave one rule, because the second declaration is merged into the first rule of the
  // node's sheet.
  EXPECT_EQ(x->SelfStyleSheet->SectionCount(), 1);
  String style = x->GetAttribute(u"style");
  EXPECT_NE(style.find(u"blue"), String::npos) << U8(style);
  // The replaced value must also vanish from the attribute, or a later parse of that text would
  // bring it back.
  EXPECT_EQ(style.find(u"red"), String::npos) << U8(style);
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"x", cspColor)), "blue");

  x->ClearCSS(u"color", true);
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"x", cspColor)), "");
}

TEST(InlineCSS, SharedSheetIsCopiedBeforeChange) {
  TStyledTree t(u"<div id=x style=\"color:red\">a</div>");
  TStyledHTMLNode* x = t.Get(u"x");
  TCSSStyleSheet* shared = x->SelfStyleSheet;
  ASSERT_NE(shared, nullptr);
  // The test takes over the sheet and frees it at the end of the scope, which works only if the
  // node has moved to a sheet of its own by then.
  std::unique_ptr<TCSSStyleSheet> owner(shared);  // another holder keeps the shared sheet
  // A count of 1 stands for one holder besides the first. When the node lets go, the count drops
  // to 0 and the test remains as the last holder.
  shared->RefCounter = 1;
  x->AddCSS(u"color:blue", false);
  EXPECT_NE(x->SelfStyleSheet, shared);
  EXPECT_EQ(shared->RefCounter, 0);
  // The change must land in the node's copy, so the other holder still sees red.
  EXPECT_NE(shared->AsInlineString().find(u"red"), String::npos);
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"x", cspColor)), "blue");
}

TEST(InlineCSS, VirtualStyleKeepsOneDeclarationPerName) {
  TStyledHTMLNode n(u"div");
  n.AddVirtualCSS2(u"width", u"10px");
  n.AddVirtualCSS2(u"width", u"20px");
  // A value made of blanks adds no declaration, as the search for color below confirms.
  n.AddVirtualCSS2(u"color", u"  ");
  // This is a reference, so the checks after the later CSS call see the changed text without
  // fetching it again.
  const String& v = n.FVirtualSelfStyle;
  // First and last position are equal if the name occurs once, but also if it is missing; the next
  // check rules that out.
  EXPECT_EQ(v.find(u"width"), v.rfind(u"width")) << U8(v);
  EXPECT_NE(v.find(u"20px"), String::npos);
  EXPECT_EQ(v.find(u"color"), String::npos);
  n.CSS(u"width:30px;height:5px");
  EXPECT_EQ(v.find(u"width"), v.rfind(u"width")) << U8(v);
  EXPECT_NE(v.find(u"30px"), String::npos);
}

TEST(InlineCSS, AddCSSRecursiveSkipsInlineSubtrees) {
  // The sheet makes div and p blocks and leaves span inline. The walk colours a and d but stops at
  // the span, so the i element inside it is not reached either.
  TStyledTree t(u"<div id=a><span id=b><i id=c>x</i></span><p id=d>y</p></div>", u"div,p{display:block}");
  t.Get(u"a")->AddCSSRecursive(u"color:red", false);
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"a", cspColor)), "red");
  EXPECT_EQ(U8(t.Value(u"d", cspColor)), "red");
  // Colour is inherited in CSS, yet nothing is expected here: the lookup gives what was declared
  // for the element itself, which is what shows that it was skipped.
  EXPECT_EQ(U8(t.Value(u"b", cspColor)), "");
  EXPECT_EQ(U8(t.Value(u"c", cspColor)), "");
}

TEST(Classes, AddRemoveHas) {
  TStyledTree t(u"<div id=x class=Big>a</div>");
  TStyledHTMLNode* x = t.Get(u"x");
  // Class names are kept for lookup in lower case and the argument is compared as given, so a
  // caller has to pass lower case.
  EXPECT_TRUE(x->HasClass(u"big"));
  EXPECT_FALSE(x->HasClass(u"Big"));
  x->AddClass(u"Big");
  // Adding a class the element already has does not repeat it in the attribute.
  EXPECT_EQ(U8(x->GetAttribute(u"class")), "Big");
  x->AddClass(u"red");
  EXPECT_EQ(U8(x->GetAttribute(u"class")), "Big red");
  EXPECT_TRUE(x->Flags.Contains(efMultiClass));
  EXPECT_TRUE(x->HasClass(u"red"));
  x->RemoveClass(u"Big");
  x->RemoveClass(u"red");
  // Removing the last class leaves an empty attribute behind and not a missing one; the list of
  // class hashes has to be emptied with it, or selectors would go on matching.
  EXPECT_TRUE(x->HasAttribute(u"class"));
  EXPECT_EQ(U8(x->GetAttribute(u"class")), "");
  EXPECT_TRUE(x->FClassHashes.empty());
  EXPECT_FALSE(x->HasClass(u"red"));
}

TEST(Classes, ClassChangeReachesSelectorMatching) {
  TStyledTree t(u"<div id=x class=a>a</div>", u".b{width:5px}");
  EXPECT_EQ(U8(t.Value(u"x", cspWidth)), "");
  // Setting the class text must also mark the style for recalculation, otherwise Compute would
  // keep the result from before the rule for b matched.
  t.Get(u"x")->SetStyleClass(u"a b");
  t.Compute();
  EXPECT_EQ(U8(t.Value(u"x", cspWidth)), "5px");
}

TEST(Parsing, TagAdjustments) {
  TStyledTree t(u"<html><body><div><body id=inner>a</body><svg><foreignobject><body id=fo>b</body>"
                u"</foreignobject></svg><c:red id=c>x</c:red></div></body></html>");
  // A body element nested in a div is renamed, so that it is not taken for the document's body.
  // Inside a foreignobject it keeps its name.
  EXPECT_EQ(U8(t.Get(u"inner")->FTag), "xbody");
  EXPECT_EQ(U8(t.Get(u"fo")->FTag), "body");
  TStyledHTMLNode* c = t.Get(u"c");
  EXPECT_EQ(U8(c->FTag), "span");
  // The part of the tag after the prefix has become a colour declaration on what is now a plain
  // span.
  EXPECT_EQ(U8(t.Value(u"c", cspColor)), "red");
}

TEST(InnerText, ListItems) {
  // The expected markers rest on the display and list types given here, so the rules are part of
  // the test's input.
  const String css = u"ul,ol{display:block} li{display:list-item} ul{list-style-type:disc} ol{list-style-type:decimal}"
                     u" ol.r{list-style-type:lower-roman} ol.n{list-style-type:none}";
  TStyledTree t(u"<ul><li id=u>one</li></ul><ol start=5><li>a</li><li>b</li><li id=o>c</li></ol>"
                u"<ol class=r><li>a</li><li>b</li><li>c</li><li id=r>d</li></ol>"
                u"<ol class=n><li id=n>z</li></ol><p style=\"display:none\" id=h>hidden</p>",
                css);
  // With start=5 the third item is number 7, and the fourth item of the roman list is iv. A disc
  // is written as a star, and the type none leaves just the line break and the text.
  struct {
    const char16_t* Id;
    const char* Prefix;
  } cases[] = {{u"u", "\n* one"}, {u"o", "\n7. c"}, {u"r", "\niv. d"}, {u"n", "\nz"}};
  // The marker replaces the item's paragraph break, never a character of its text.
  for (auto& c : cases) EXPECT_EQ(U8(t.Get(c.Id)->GetInnerText()), c.Prefix) << U8(c.Id);
  // An element that is not displayed gives no text at all, not even a line break.
  EXPECT_EQ(U8(t.Get(u"h")->GetInnerText()), "");
}

TEST(Queries, JQueryFirstOnlyAndCallback) {
  TStyledTree t(u"<div id=top class=k><p id=p1 class=k><b id=b1 class=k>x</b></p><p id=p2 class=k>y</p></div>");
  TStyledHTMLNode* top = t.Get(u"top");
  // The search covers descendants only: top has the class too but is not in the result. Matches
  // come in document order, so b1, nested in p1, stands before p2.
  TRef<IHtNodeList> all = top->JQuery(u".k");
  ASSERT_EQ(all->GetCount(), 3);
  EXPECT_EQ(all->GetNode(0), t.Get(u"p1"));
  EXPECT_EQ(all->GetNode(1), t.Get(u"b1"));
  EXPECT_EQ(all->GetNode(2), t.Get(u"p2"));
  TRef<IHtNodeList> first = top->JQuery(u".k", true);
  ASSERT_EQ(first->GetCount(), 1);
  EXPECT_EQ(first->GetNode(0), t.Get(u"p1"));
  // A selector that cannot be parsed gives an empty list and not a null one, so callers can ask
  // for the count directly.
  EXPECT_EQ(top->JQuery(u"{")->GetCount(), 0);

  std::vector<THtNode*> seen;
  top->JQuery(u"p", [&](THtNode* n, bool& cont) {
    seen.push_back(n);
    // Setting the flag to false ends the search. Both p elements match, so seeing just one shows
    // that it was obeyed.
    cont = false;
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], t.Get(u"p1"));
}

TEST(Lang, NearestAttributeOrEnglish) {
  TStyledTree t(u"<div lang=de><p id=a>x</p></div><p id=b>y</p>");
  // The language is taken from the nearest ancestor that has the attribute; b lies outside that
  // div and gets the fallback.
  EXPECT_EQ(U8(t.Get(u"a")->Lang()), "de");
  EXPECT_EQ(U8(t.Get(u"b")->Lang()), "en");
}

TEST(DebugPrint, OneLinePerNode) {
  TStyledTree t(u"<div id=a class=c><p>x</p></div>");
  t.Get(u"a")->OuterRect = rtl::TRectF(1.7f, 2, 30, 40);
  rtl::TStringList l;
  t.Get(u"a")->DebugPrint(u" ", l);
  ASSERT_EQ(l.Count(), 3);  // div, p, text
  // The blank passed as prefix is written as one non-breaking space, and the left edge of 1.7 is
  // cut to 1, not rounded to 2.
  EXPECT_EQ(U8(l[0]), "&nbsp;<b>div</b>.c#a<span color=\"green\"></span> [0, 0] (1, 2, 30, 40)<br>");
  // Each level adds two more spaces to the prefix. Three entities of six characters and an opening
  // tag of three make the 21 characters compared.
  EXPECT_EQ(U8(l[1]).substr(0, 21), "&nbsp;&nbsp;&nbsp;<b>");
}

}  // namespace
}  // namespace qv
