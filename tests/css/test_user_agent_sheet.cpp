/*
 * Checks the built-in style sheets: their selector order and weight, the defaults they give common
 * tags, and how document rules override them. Winner collects the matching declarations from the
 * built-in sheet first and the document sheet second, then reads the list from its end to find the
 * one that counts. A built-in rule weighs 0, so an ordinary document rule beats it, unless the
 * built-in declaration is marked important. The last test applies the table-cell sheet through a
 * copy in a document sheet.
 */
#include <gtest/gtest.h>

#include <string>

#include "css/css_cascade.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"
#include "css/css_user_agent_sheet.h"
#include "markup/html_tree_builder.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// Searches depth first, starting with the node itself, and gives null when nothing matches. Nodes
// without attributes are passed over before the id is read.
const THtNode* FindById(const THtNode* n, StringView id) {
  if (n->Attributes() && n->GetAttribute(u"id") == id) return n;
  for (int32_t i = 0; i < n->GetCount(); ++i)
    if (const THtNode* r = FindById(n->GetNode(i), id)) return r;
  return nullptr;
}

// Text and weight of the winning declaration. An empty text with weight 0 means that no rule sets
// the property. The defaulted comparison checks both members, so a right value from the wrong rule
// fails.
struct TWinner {
  std::string value;
  uint32_t weight = 0;
  bool operator==(const TWinner&) const = default;
};

// The winner of a property for an element after the user-agent sheet and then the document
// sheet, as the layout engine collects them.
TWinner Winner(const THtNode* e, StringView prop, const TCSSStyleSheet* doc = nullptr) {
  TCSSWeightList wl;
  const TCSSStyleSheet& ua = DefaultStyleSheet();
  ua.GetElementSelectors(e, wl, ua.Main.get(), TCSSPseudo());
  if (doc) doc->GetElementSelectors(e, wl, doc->Main.get(), TCSSPseudo());
  // Reads from the end, because later entries override earlier ones. The first hit from there is
  // the winner.
  for (int32_t i = wl.Count() - 1; i >= 0; --i)
    if (wl.Value(i)->Name == prop) return {U8(CSSTokensText(wl.Value(i)->Tokens)), wl.Weight(i)};
  return {"", 0};
}

}  // namespace

TEST(UserAgentSheet, ParsedOnceWithLowOrdersAndWeightZero) {
  TCSSStyleSheet& first = DefaultStyleSheet();
  // Comparing addresses shows that repeated calls return one shared sheet.
  EXPECT_EQ(&first, &DefaultStyleSheet());
  ASSERT_GT(first.SectionCount(), 80);
  const TCSSSection* link = first.Sections(0);
  EXPECT_EQ(U8(SelectorText(link->Selectors[0])), ":Link");
  EXPECT_EQ(link->Selectors[0]->Order, 1);
  const TCSSSection* blocks = first.Sections(1);
  ASSERT_EQ(blocks->Selectors.Count(), 38);
  // Order counts selectors, not rules: the first rule takes 1, the 38 selectors of the second take
  // 2 to 39, and the third rule goes on with 40.
  EXPECT_EQ(blocks->Selectors[0]->Order, 2);
  EXPECT_EQ(blocks->Selectors[37]->Order, 39);
  EXPECT_EQ(first.Sections(2)->Selectors[0]->Order, 40);
  for (int32_t i = 0; i < first.SectionCount(); ++i)
    for (int32_t k = 0; k < first.Sections(i)->Selectors.Count(); ++k) {
      EXPECT_EQ(first.Sections(i)->Selectors[k]->Weight, 0u);
      EXPECT_LT(first.Sections(i)->Selectors[k]->Order, 10000);
    }
  EXPECT_LT(first.SelectorCounter, 10000);
  // The text is used as it stands.
  EXPECT_TRUE(String(UserAgentStyleSheetText).starts_with(u":link { color: blue; text-decoration"));
  EXPECT_TRUE(String(UserAgentStyleSheetText).ends_with(u"noframes {display:none}\n"));
}

TEST(UserAgentSheet, DefaultsOfCommonTags) {
  THtmlNode root;
  // Three nested lists test the marker by depth: disk, circle, square. The ids ola and olA differ
  // in case alone, as do their type attributes, which must give lower and upper letters.
  root.Parse(
      u"<html><body id=body><p id=p>x</p><h1 id=h1>t</h1><ul id=ul1><li id=li>a"
      u"<ul id=ul2><li><ul id=ul3></ul></li></ul></li></ul>"
      u"<ol id=ola type=a></ol><ol id=olA type=A></ol><ol id=ol></ol>"
      u"<table id=t><tr id=tr><td id=td>c</td><th id=th>h</th></tr></table>"
      u"<a id=a href='x'>l</a><input id=hidden type=hidden><b id=b>b</b><pre id=pre></pre>"
      u"<head id=head></head><span id=span>s</span></body></html>");
  auto at = [&root](const char16_t* id) {
    const THtNode* n = FindById(&root, id);
    EXPECT_NE(n, nullptr);
    return n;
  };
  // An empty value means that no rule of the sheet may set the property.
  struct Case {
    const char16_t* id;
    const char16_t* prop;
    const char* value;
  } cases[] = {
      {u"p", u"display", "block"},
      {u"p", u"margin-top", "1em"},
      {u"p", u"margin-bottom", "1em"},
      {u"h1", u"font-size", "2em"},
      {u"h1", u"font-weight", "bold"},
      {u"body", u"display", "block"},
      {u"body", u"margin", ""},  // "_body" matches nothing
      {u"li", u"display", "list-item"},
      {u"ul1", u"list-style-type", "disk"},
      {u"ul2", u"list-style-type", "circle"},
      {u"ul3", u"list-style-type", "square"},
      {u"ul2", u"margin-top", "0"},
      {u"ola", u"list-style-type", "lower-alpha"},
      {u"olA", u"list-style-type", "upper-alpha"},
      {u"ol", u"list-style-type", "decimal"},
      {u"t", u"display", "table"},
      {u"tr", u"display", "table-row"},
      {u"td", u"display", "table-cell"},
      {u"th", u"font-weight", "bold"},
      {u"hidden", u"display", "none"},
      {u"head", u"display", "none"},
      {u"b", u"font-weight", "bold"},
      {u"pre", u"white-space", "pre"},
      {u"a", u"color", ""},  // :link is never in force
      {u"span", u"display", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Winner(at(c.id), c.prop).value, c.value) << U8(c.id) << " " << U8(c.prop);

  TCSSStyleSheet doc;
  doc.Parse(u"p { margin-top: 0 } tr { padding-top: 5px } table tr { padding-top: 7px !important }");
  // One tag name in the selector weighs 1, enough to beat the built-in 0. The bottom margin is not
  // mentioned by the document and keeps its default.
  EXPECT_EQ(Winner(at(u"p"), u"margin-top", &doc), (TWinner{"0", 1}));
  EXPECT_EQ(Winner(at(u"p"), u"margin-bottom", &doc), (TWinner{"1em", 0}));

  // The one !important declaration of the sheet: tr padding, beaten only by an !important
  // rule of some specificity.
  TCSSStyleSheet plain;
  plain.Parse(u"tr { padding: 5px }");
  // An important declaration adds 0xFF000000 to the weight, so the built-in 0px beats the
  // document's ordinary 5px, whose weight is 1.
  EXPECT_EQ(Winner(at(u"tr"), u"padding-top", &plain), (TWinner{"0px", 0xFF000000u}));
  // Two tag names and the important mark give 0xFF000002, which is above the built-in 0xFF000000.
  // The plain tr rule in the same sheet loses.
  EXPECT_EQ(Winner(at(u"tr"), u"padding-top", &doc), (TWinner{"7px", 0xFF000002u}));
}

TEST(UserAgentSheet, TableCellParagraphSheet) {
  TCSSStyleSheet& cells = TableCellStyleSheet();
  EXPECT_EQ(&cells, &TableCellStyleSheet());
  ASSERT_EQ(cells.SectionCount(), 4);
  // This sheet numbers its selectors from 101, while the main sheet starts at 1. The weight is 0
  // in both.
  EXPECT_EQ(cells.Sections(0)->Selectors[0]->Order, 101);
  EXPECT_EQ(cells.Sections(0)->Selectors[0]->Weight, 0u);

  THtmlNode root;
  root.Parse(u"<table><tr><td><p id=first>a</p><p id=mid>b</p><p id=last>c</p></td></tr></table>");
  TCSSStyleSheet doc;
  // Works on a copy, so the shared sheet itself is not the one matched against.
  doc.Assign(cells);
  auto margin = [&](const char16_t* id, const char16_t* prop) {
    TCSSWeightList wl;
    doc.GetElementSelectors(FindById(&root, id), wl, doc.Main.get(), TCSSPseudo());
    for (int32_t i = wl.Count() - 1; i >= 0; --i)
      if (wl.Value(i)->Name == prop) return U8(CSSTokensText(wl.Value(i)->Tokens));
    return std::string();
  };
  // The first paragraph of the cell loses its top margin and the last one its bottom margin. The
  // middle one, and the inner side of the first, are left without a rule.
  EXPECT_EQ(margin(u"first", u"margin-top"), "0px");
  EXPECT_EQ(margin(u"mid", u"margin-top"), "");
  EXPECT_EQ(margin(u"last", u"margin-bottom"), "0px");
  EXPECT_EQ(margin(u"first", u"margin-bottom"), "");
}
