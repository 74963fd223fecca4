/*
 * Checks which elements a selector matches and which declaration wins when several apply. The
 * matching tests parse a small document and a one-rule sheet, then ask TestElement about single
 * elements. The order tests collect declarations into a weight list sorted from light to heavy and
 * read the winner from its end. A weight list points into the sheets that filled it, so both stay
 * alive for as long as the list is read. The hover test replaces the shared element info procedure
 * and fills a global set, and it puts both back before it ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// Searches depth first, the node before its children, so of two elements with the same id the
// first in document order is returned. The attribute list is tested first because a node may have
// none. The start node must not be null.
const THtNode* FindById(const THtNode* n, StringView id) {
  if (n->Attributes() && n->GetAttribute(u"id") == id) return n;
  for (int32_t i = 0; i < n->GetCount(); ++i)
    if (const THtNode* r = FindById(n->GetNode(i), id)) return r;
  return nullptr;
}

// A document, with the nodes that the test marks as hovered.
class TDoc {
 public:
  explicit TDoc(const String& html) { Root.Parse(html); }
  // An unknown id records a failure with the id in the message and returns null. It cannot stop
  // the test, since the ASSERT macros of gtest work only in functions that return void.
  const THtNode* operator[](StringView id) const {
    const THtNode* n = FindById(&Root, id);
    EXPECT_NE(n, nullptr) << U8(id);
    return n;
  }
  THtmlNode Root;
};

// Holds bare pointers into a document owned by the running test, so it has to be emptied before a
// later test could match against nodes that are gone.
std::set<const THtNode*> GHovered;

// The default procedure fills the record first and the hover state is added to its result, so tag,
// id and classes are found as usual.
void HoverInfo(const THtNode* E, TCSSElementInfo& Info) {
  CSSDefaultElementInfo(E, Info);
  if (GHovered.count(E)) Info.CurrentPC.Include(pcHover);
}

// The selector of a one-rule sheet.
struct TSelectorSheet {
  explicit TSelectorSheet(const String& selector) { Sheet.Parse(selector + u" { color: red }"); }
  // Null when the selector text gave no section, which is why the callers assert on it before use.
  // Of a selector list only the first is returned. The pointer belongs to Sheet and dies with this
  // object.
  const TCSSSelector* Selector() const {
    return Sheet.SectionCount() ? Sheet.Sections(0)->Selectors[0] : nullptr;
  }
  TCSSStyleSheet Sheet;
};

// The winning value of a property in a weight list, "" when none.
std::string Winner(const TCSSWeightList& wl, StringView prop) {
  // The heaviest and latest entry stands last, so the first hit from the end is the winner. With
  // color at weight 1 and again at weight 17, the loop meets the 17 first and stops.
  for (int32_t i = wl.Count() - 1; i >= 0; --i)
    if (wl.Value(i)->Name == prop) return U8(CSSTokensText(wl.Value(i)->Tokens));
  return "";
}

// A document sheet and the element's style attribute cascaded as the layout engine does; the
// self sheet lives as long as the list that points into it.
struct TCascade {
  TCascade(const TCSSStyleSheet& doc, const THtNode* e) {
    doc.GetElementSelectors(e, WL, doc.Main.get(), TCSSPseudo());
    String style = e->GetAttribute(u"style");
    if (style.empty()) return;
    // A style attribute holds bare declarations, so they are wrapped in a universal rule to make a
    // sheet. The weight 0xFF000000 puts them above the selector weights: an id counts 256.
    Self.Parse(u"*{" + style + u"}", 0xFF000000);
    Self.GetAllSelectors(WL);
  }
  // Declared before WL, so it is destroyed after it: members go in reverse order, and the list
  // does not outlive the values it points to.
  TCSSStyleSheet Self;
  TCSSWeightList WL;
};

}  // namespace

TEST(CascadeMatching, SelectorsAgainstElements) {
  // The element children of d1 are table, s0, p1, p2, e1 and p3. So p1 is child 3 but the first p,
  // and p2 follows p1 directly although a comment lies between them.
  const char16_t* html =
      u"<div id=d1 class='x'>"
      u"<table><tr id=r1><td>1</td></tr><tr id=r2></tr><tr id=r3></tr><tr id=r4></tr></table>"
      u"<span id=s0></span><p id=p1></p><!-- note --><p id=p2 class='b a c'></p>"
      u"<em id=e1></em><p id=p3 class='a'></p>"
      u"</div>"
      u"<div id=d2><section id=sec><p id=p4 lang='en-US' title='y x z'></p></section></div>"
      u"<x id=x1><y id=y1><y id=y2><z id=z1></z></y></y></x>"
      u"<div id=d3 class='x'><div id=d4><p id=p5></p></div></div>"
      u"<i id=i1></i><b id=b1><b id=b2><c id=c1></c></b></b>";
  TDoc doc(html);
  // Several cases need the matcher to go back and try another ancestor. For "i + b c" on c1 the
  // nearest b is b2, which has no i before it, so the search must go on to b1. "i ~ b > c" fails
  // because the parent of c1 is b2, and the sibling of i is b1.
  struct Case {
    const char16_t* selector;
    const char16_t* id;
    bool match;
  } cases[] = {
      {u"tr:nth-child(odd)", u"r1", true},   {u"tr:nth-child(odd)", u"r2", false},
      {u"tr:nth-child(odd)", u"r3", true},   {u"tr:nth-child(even)", u"r2", true},
      {u"tr:nth-child(even)", u"r3", false}, {u"tr:nth-child(3)", u"r3", true},
      {u"tr:nth-child(3)", u"r1", false},    {u"tr:nth-child(2n+2)", u"r4", true},
      {u"p:nth-of-type(2)", u"p2", true},    {u"p:nth-of-type(2)", u"p3", false},
      {u"p:nth-child(3)", u"p1", true},      {u"p:nth-child(2)", u"p1", false},
      // A comment is no sibling element.
      {u"p + p", u"p2", true},               {u"span + p", u"p1", true},
      {u"span + p", u"p2", false},           {u"div + p", u"p4", false},
      {u"span ~ p", u"p3", true},            {u"em ~ span", u"s0", false},
      {u"div > p", u"p1", true},             {u"div > p", u"p4", false},
      {u"x > y > z", u"z1", false},          {u"x > y z", u"z1", true},
      {u"x y > z", u"z1", true},            {u"i + b c", u"c1", true},
      {u"i ~ b > c", u"c1", false},          {u"i ~ b > b > c", u"c1", true},             {u"div p", u"p4", true},
      {u"div section p", u"p4", true},       {u"section div p", u"p4", false},
      {u"div:not(.x) p", u"p5", true},       {u"div:not(.x) > p", u"p5", true},
      {u"div.x > p", u"p5", false},          {u"div.x p", u"p5", true},
      {u".a.b", u"p2", true},                {u".a.b", u"p3", false},
      {u"p.c.a", u"p2", true},               {u".a", u"p3", true},
      {u"#p2.a", u"p2", true},               {u"#p2", u"p3", false},
      {u"*", u"p1", true},                   {u"p:not(.a)", u"p3", false},
      {u"p:not(#p3)", u"p3", false},         {u"p:not(#p3)", u"p1", true},
      {u"[lang|=en]", u"p4", true},          {u"[lang|=e]", u"p4", false},
      {u"[title~=x]", u"p4", true},          {u"[title~=w]", u"p4", false},
      {u"[title^=y]", u"p4", true},          {u"[title$=z]", u"p4", true},
      {u"[title*=q]", u"p4", false},     {u"[title*=x]", u"p4", true},
      {u"[title='y x z']", u"p4", true},     {u"[title]", u"p4", true},
      {u"[title]", u"p1", false},            {u"[foo!=1]", u"p1", true},
      {u"[foo!=1][title]", u"p1", false},    {u"[foo!=1][title]", u"p4", true},
      {u"p:first-child", u"p1", false},      {u"span:first-child", u"s0", false},
      {u"table:first-child", u"d1", false},  {u"td:first-child", u"r1", false},
      {u"p:last-child", u"p3", true},        {u"p:first-of-type", u"p1", true},
      {u"p:last-of-type", u"p3", true},      {u"z:only-child", u"z1", true},
      {u"tr:empty", u"r2", true},            {u"tr:empty", u"r1", false},
      {u"p:hover", u"p1", false},            {u"a:link", u"p1", false},
      {u"* > body", u"d1", false},
  };
  for (const Case& c : cases) {
    TSelectorSheet s(c.selector);
    // A selector that did not parse would hand TestElement a null pointer, so the test stops here
    // and names the selector.
    ASSERT_NE(s.Selector(), nullptr) << U8(c.selector);
    EXPECT_EQ(TCSSStyleSheet::TestElement(doc[c.id], s.Selector(), TCSSPseudo()), c.match)
        << U8(c.selector) << " on #" << U8(c.id);
  }
  // The section is the parent of p4, which is first among its siblings.
  TSelectorSheet first(u"p:first-child");
  EXPECT_TRUE(TCSSStyleSheet::TestElement(doc[u"p4"], first.Selector(), TCSSPseudo()));
  // The tag-less root of a document is no element for the combinators.
  TDoc page(u"<html id=h><body id=b></body></html>");
  TSelectorSheet anyParent(u"* > html");
  TSelectorSheet anyAncestor(u"* body");
  EXPECT_FALSE(TCSSStyleSheet::TestElement(page[u"h"], anyParent.Selector(), TCSSPseudo()));
  // Matches through the html element, which lies between body and the root and satisfies "*".
  EXPECT_TRUE(TCSSStyleSheet::TestElement(page[u"b"], anyAncestor.Selector(), TCSSPseudo()));
}

TEST(CascadeMatching, DynamicStateComesFromTheElementInfo) {
  TDoc doc(u"<table><tr id=r1></tr><tr id=r2></tr><tr id=r3></tr></table><p id=p><b id=b></b></p>");
  TSelectorSheet oddHover(u"tr:nth-child(odd):hover");
  TSelectorSheet hoverParent(u"p:hover b");
  SetCSSElementInfoProc(&HoverInfo);
  // Each row fails or passes for its own reason: r1 is odd but not hovered, r2 is hovered but
  // even, and r3 is both.
  GHovered = {doc[u"r2"], doc[u"r3"]};
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"r1"], oddHover.Selector(), TCSSPseudo()));
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"r2"], oddHover.Selector(), TCSSPseudo()));
  EXPECT_TRUE(TCSSStyleSheet::TestElement(doc[u"r3"], oddHover.Selector(), TCSSPseudo()));
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"b"], hoverParent.Selector(), TCSSPseudo()));
  // Only the parent is hovered now, so the match depends on the info procedure being asked about
  // the ancestor and not just about the tested element.
  GHovered = {doc[u"p"]};
  EXPECT_TRUE(TCSSStyleSheet::TestElement(doc[u"b"], hoverParent.Selector(), TCSSPseudo()));
  GHovered.clear();
  // Null brings back the default procedure, as the next line checks. Without this, later tests
  // would match through HoverInfo. The test uses only EXPECT, so a failure above still reaches
  // this point.
  SetCSSElementInfoProc(nullptr);
  EXPECT_EQ(GetCSSElementInfoProc(), &CSSDefaultElementInfo);
}

// A selector with a pseudo-element matches only a query that names the same one: an empty set is
// refused, and so is pcAfter for a ::before rule.
TEST(CascadeMatching, PseudoElementsMustBeRequested) {
  TDoc doc(u"<p id=p class=n></p>");
  TSelectorSheet before(u"p.n::before");
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"p"], before.Selector(), TCSSPseudo()));
  EXPECT_TRUE(TCSSStyleSheet::TestElement(doc[u"p"], before.Selector(), TCSSPseudo{pcBefore}));
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"p"], before.Selector(), TCSSPseudo{pcAfter}));

  TCSSStyleSheet sheet;
  sheet.Parse(u"p::before { content: 'a' } .n:hover::after { content: 'b' } div::marker { color: red }");
  TCSSPseudo pseudo;
  // Reports pseudo-elements that may come to apply, so .n:hover::after counts although p is not
  // hovered. The div::marker rule does not, because its tag differs.
  sheet.GetElementPseudoClasses(doc[u"p"], pseudo);
  EXPECT_EQ(pseudo, (TCSSPseudo{pcBefore, pcAfter}));

  TCSSWeightList wl;
  // The rules of a pseudo-element are kept in a set of their own, so the set and the requested
  // pseudo-element have to be passed as a pair.
  sheet.GetElementSelectors(doc[u"p"], wl, sheet.Before.get(), TCSSPseudo{pcBefore});
  EXPECT_EQ(Winner(wl, u"content"), "\"a\"");
  TCSSWeightList after;
  sheet.GetElementSelectors(doc[u"p"], after, sheet.After.get(), TCSSPseudo{pcAfter});
  EXPECT_EQ(after.Count(), 0);  // the :hover of the rule is not in force
}

TEST(CascadeMatching, HostileSelectorsFinish) {
  // A deep chain of the same tag and a selector of many descendant compounds whose leftmost
  // compound is nowhere: the backtracking must not explode.
  String html, close;
  // Builds 200 nested spans. Trying every way to lay 40 span compounds on them would mean 200
  // choose 40 attempts before the missing q is given up.
  for (int i = 0; i < 200; ++i) {
    html += u"<span>";
    close += u"</span>";
  }
  TDoc doc(html + u"<b id=deep></b>" + close);
  String selector = u"q";
  for (int i = 0; i < 40; ++i) selector += u" span";
  TSelectorSheet s(selector + u" b");
  EXPECT_FALSE(TCSSStyleSheet::TestElement(doc[u"deep"], s.Selector(), TCSSPseudo()));
  // Dropping the first two characters removes "q " and leaves 40 spans, which the 200 ancestors
  // satisfy. This shows that the quick refusal above is not simply a limit on selector length.
  TSelectorSheet t(selector.substr(2) + u" b");
  EXPECT_TRUE(TCSSStyleSheet::TestElement(doc[u"deep"], t.Selector(), TCSSPseudo()));

  String siblings;
  // The same trap along siblings: 30 "~ i" compounds have 200 preceding elements to choose from.
  for (int i = 0; i < 200; ++i) siblings += u"<i></i>";
  TDoc flat(siblings + u"<u id=last></u>");
  String chain = u"q";
  for (int i = 0; i < 30; ++i) chain += u" ~ i";
  TSelectorSheet sib(chain + u" ~ u");
  EXPECT_FALSE(TCSSStyleSheet::TestElement(flat[u"last"], sib.Selector(), TCSSPseudo()));
}

TEST(CascadeSpecificity, TableOfSelectors) {
  struct Case {
    const char16_t* selector;
    uint32_t specificity;
  } cases[] = {
      {u"*", 0},           {u"p", 1},          {u"p.x", 17},         {u"#a.b p", 273},
      {u"[a][b]", 16},     {u"p:hover", 17},   {u"p::before", 17},   {u"a:not(.b)", 1},
      {u"ul li a", 3},     {u"#a #b", 512},    {u".a.b.c", 48},      {u"p[x]:first-child", 33},
  };
  for (const Case& c : cases) {
    TSelectorSheet s(c.selector);
    ASSERT_NE(s.Selector(), nullptr) << U8(c.selector);
    EXPECT_EQ(CSSSpecificity(s.Selector()), c.specificity) << U8(c.selector);
  }
}

// Weights have to compare as unsigned: read as signed, 0x80000000 and 0xFF000000 would be negative
// and sort before 1. An entry is a duplicate only if weight, order and value pointer all agree, so
// v[4] stays beside v[0] while the second v[3] is dropped.
TEST(CascadeWeightList, SortedByWeightThenOrderWithoutDuplicates) {
  TCSSValue v[6];
  TCSSWeightList wl;
  wl.AddValue(16, 10005, &v[0]);
  wl.AddValue(1, 10009, &v[1]);
  wl.AddValue(0xFF000000u, 3, &v[2]);
  wl.AddValue(16, 10002, &v[3]);
  wl.AddValue(16, 10005, &v[4]);  // equal weight and order: after the earlier one
  wl.AddValue(16, 10002, &v[3]);  // already there
  wl.AddValue(0x80000000u, 1, &v[5]);
  std::vector<const TCSSValue*> got;
  for (int32_t i = 0; i < wl.Count(); ++i) got.push_back(wl.Value(i));
  EXPECT_EQ(got, (std::vector<const TCSSValue*>{&v[1], &v[3], &v[0], &v[4], &v[5], &v[2]}));
  EXPECT_EQ(wl.Weight(5), 0xFF000000u);
  EXPECT_EQ(wl.Order(1), 10002);
}

TEST(CascadeOrder, WinnersByWeightImportanceAndOrder) {
  TDoc doc(
      u"<div id=main class=box><p id=p class='note' style='color: green; margin: 1px'></p>"
      u"<p id=q class='note'></p></div>");
  struct Case {
    const char16_t* css;
    const char16_t* id;
    const char16_t* prop;
    const char* winner;
  } cases[] = {
      {u"#p { color: red }", u"p", u"color", "green"},
      {u".note { color: red !important }", u"p", u"color", "red"},
      {u"p { color: red } p { color: blue }", u"q", u"color", "blue"},
      {u".note { color: red } p { color: blue }", u"q", u"color", "red"},
      {u"div .note { color: red } .box p { color: blue }", u"q", u"color", "blue"},
      {u"p { color: red !important } #q { color: blue }", u"q", u"color", "red"},
      {u"#q { color: red !important } p { color: blue !important }", u"q", u"color", "red"},
      {u"p { margin: 2px }", u"p", u"margin-top", "1px"},
      {u"p { margin: 2px 3px }", u"q", u"margin-left", "3px"},
      {u"@media print { p { color: red } } p { color: blue }", u"q", u"color", "blue"},
      {u"p { color: blue } @media print { p { color: red } }", u"q", u"color", "blue"},
      {u"* { color: red } @media print { * { color: blue } }", u"q", u"color", "red"},
      {u"@media screen { p { color: red } }", u"q", u"color", "red"},
      {u":first-child { color: red }", u"main", u"color", "red"},
      {u":first-child { color: red }", u"q", u"color", ""},
      {u":last-child:hover { color: red }", u"q", u"color", ""},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet sheet;
    sheet.Parse(c.css);
    // Has to run after Parse and before the cascade: it settles which @media blocks are in force,
    // here for a screen 1024 wide, so the print rules drop out.
    sheet.TestMediaSets(cmScreen, 1024, 0);
    TCascade cascade(sheet, doc[c.id]);
    EXPECT_EQ(Winner(cascade.WL, c.prop), c.winner) << U8(c.css) << " #" << U8(c.id);
  }
}

// The rule has one declaration reached through three selectors. The third weighs 1 + 16 = 17, as
// :not(.z) adds nothing, so it does not merge with the two of weight 16.
TEST(CascadeOrder, OneDeclarationReachedTwiceIsCollectedOnce) {
  TDoc doc(u"<p id=p class=a></p>");
  TCSSStyleSheet sheet;
  sheet.Parse(u".a, p.a:not(.z), [id] { color: red }");
  TCSSWeightList wl;
  sheet.GetElementSelectors(doc[u"p"], wl, sheet.Main.get(), TCSSPseudo());
  // .a and [id] have the same weight: one entry; p.a:not(.z) weighs more: a second.
  EXPECT_EQ(wl.Count(), 2);
}

TEST(CascadeOrder, SelfSheetGivesItsFirstUniversalRule) {
  TCSSStyleSheet self;
  self.Parse(u"*{color: red; -webkit-thing: 1; foo: bar}", 0xFF000000);
  // A second Parse adds to the sheet and does not replace it: color comes from the first call and
  // margin-top from the second. The other two names leave no entry, which makes the count 2.
  self.Parse(u"*{margin-top: 3px}", 0xFF000000);
  TCSSWeightList wl;
  self.GetAllSelectors(wl);
  ASSERT_EQ(wl.Count(), 2);
  EXPECT_EQ(Winner(wl, u"color"), "red");
  EXPECT_EQ(Winner(wl, u"margin-top"), "3px");
  EXPECT_EQ(wl.Weight(0), 0xFF000000u);
}

// Names come out in lower case with either value of the flag, and the hash is taken of the lowered
// text. Each call replaces the contents of the array, so "One" leaves a single entry where there
// were two.
TEST(CascadeElementInfo, ClassHashes) {
  TClassesArray classes;
  BuildClassHashes(u"  Big  small ", true, classes);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(U8(classes[0].s), "big");
  EXPECT_EQ(U8(classes[1].s), "small");
  EXPECT_EQ(uint32_t(classes[1].hash), HashChars(u"small", 5));
  BuildClassHashes(u" One ", false, classes);
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(U8(classes[0].s), "one");
  BuildClassHashes(u"   ", true, classes);
  EXPECT_TRUE(classes.empty());
  // Control characters trim like blanks; a list longer than the usual attribute keeps every class.
  BuildClassHashes(u"\t\nA\r\n", false, classes);
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(U8(classes[0].s), "a");
  String many;
  for (int i = 0; i < 60; ++i) many += u"Cls" + rtl::IntToStr(i) + u" ";
  BuildClassHashes(many, true, classes);
  ASSERT_EQ(classes.size(), 60u);
  EXPECT_EQ(U8(classes[0].s), "cls0");
  EXPECT_EQ(U8(classes[59].s), "cls59");
  EXPECT_EQ(uint32_t(classes[59].hash), HashChars(u"cls59", 5));
}

TEST(CascadeMatching, LongSiblingListsMatchAlikeInASiblingScope) {
  // 70 children of mixed tags with comments and blanks between: every selector gives each of
  // them the same answer outside a scope, inside one in document order (where the places and
  // the scans of "~" are kept) and inside one backwards.
  String html = u"<div id=list>";
  // Every seventh element from c3 on is a p and every fifth from c0 on has class k, so positions
  // by type, by class and by child number run out of step.
  for (int i = 0; i < 70; ++i) {
    const std::string tag = i % 7 == 3 ? "p" : "li";
    html += rtl::UTF8ToUTF16("<" + tag + " id=c" + std::to_string(i) + (i % 5 == 0 ? " class=k" : "") + "></" + tag + "> ");
    if (i % 9 == 4) html += u"<!-- c -->";
  }
  TDoc doc(html + u"</div>");
  std::vector<const THtNode*> kids;
  for (int i = 0; i < 70; ++i) kids.push_back(doc[rtl::UTF8ToUTF16("c" + std::to_string(i))]);
  const char16_t* selectors[] = {
      u"li:first-child + li ~ li", u"li:nth-child(3n+1)", u"li:nth-of-type(4)", u"p:first-of-type",
      u"li:last-child",            u"p:last-of-type",     u"li:only-child",      u"p:only-of-type",
      u".k ~ p",                   u".k + li ~ .k",       u"p ~ p ~ li.k",       u"li:first-child ~ p + li",
  };
  for (const char16_t* sel : selectors) {
    TSelectorSheet s(sel);
    std::vector<bool> outside, inOrder, backwards;
    for (const THtNode* k : kids) outside.push_back(TCSSStyleSheet::TestElement(k, s.Selector(), TCSSPseudo()));
    {
      // What the scope keeps ends with this block, so the backwards run below starts with nothing
      // remembered from this one.
      TCSSSiblingScope scope;
      for (const THtNode* k : kids) inOrder.push_back(TCSSStyleSheet::TestElement(k, s.Selector(), TCSSPseudo()));
    }
    {
      TCSSSiblingScope scope;
      // Results are put in at the front, so the vector is in document order again and can be
      // compared with the others.
      for (auto k = kids.rbegin(); k != kids.rend(); ++k)
        backwards.insert(backwards.begin(), TCSSStyleSheet::TestElement(*k, s.Selector(), TCSSPseudo()));
    }
    EXPECT_EQ(inOrder, outside) << U8(sel);
    EXPECT_EQ(backwards, outside) << U8(sel);
  }
  // A few answers by hand: the list starts li li li p.
  TSelectorSheet sib(u"li:first-child + li ~ li");
  // c1 is itself the li that follows the first child, and "~ li" needs one more li after it, so c2
  // is the earliest match.
  EXPECT_FALSE(TCSSStyleSheet::TestElement(kids[1], sib.Selector(), TCSSPseudo()));
  EXPECT_TRUE(TCSSStyleSheet::TestElement(kids[2], sib.Selector(), TCSSPseudo()));
  TSelectorSheet last(u"li:last-child");
  EXPECT_TRUE(TCSSStyleSheet::TestElement(kids[69], last.Selector(), TCSSPseudo()));
  TSelectorSheet firstP(u"p:first-of-type");
  EXPECT_TRUE(TCSSStyleSheet::TestElement(kids[3], firstP.Selector(), TCSSPseudo()));
  // c10 is a p as well, since 10 % 7 is 3, but c3 comes before it.
  EXPECT_FALSE(TCSSStyleSheet::TestElement(kids[10], firstP.Selector(), TCSSPseudo()));
}
