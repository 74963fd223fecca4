/*
 * Feeds short pieces of CSS text to style sheets and checks what the parser leaves behind: where
 * selectors are filed, their order numbers and weights, which rules merge, and what comes back out
 * as text. Small helpers flatten a sheet's maps, variables and token lists into plain strings, so
 * that a test can compare a whole state with one literal. Most tests are tables that parse each
 * row into a fresh sheet, because parsing adds to what a sheet already holds. Tests that assign
 * one sheet to another also look at the source afterwards, since the two can share selectors. The
 * last test registers an extension in state that belongs to the whole program run, not to a sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"
#include "markup/html_tree_builder.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// Where a selector was filed: "group/map/key" (pseudo-class lists as the member name).
std::vector<std::string> Filing(const TCSSStyleSheet& sheet) {
  // The result follows the walk, not the CSS text: groups in the order below, then maps by index,
  // then lists, then selectors. That is why a marker rule written before an after rule is still
  // expected behind it.
  std::vector<std::string> out;
  const std::pair<const char*, const TCSSStyleMaps*> groups[] = {
      {"main", sheet.Main.get()}, {"before", sheet.Before.get()},
      {"after", sheet.After.get()}, {"marker", sheet.Marker.get()}};
  // The position of a name here must match the index that Map takes, and the loop bound of 5 must
  // match the number of names.
  const char* const maps[] = {"tag", "id", "pseudo", "class", "attr"};
  for (auto [gname, g] : groups) {
    // A group can be null, and so can a map within it; both are skipped and so look the same as
    // empty ones.
    if (!g) continue;
    for (int m = 0; m < 5; ++m) {
      const TCSSStyleMap* map = g->Map(m);
      if (!map) continue;
      for (int32_t l = 0; l < map->ListCount(); ++l) {
        const TCSSSelectors* list = map->ListAt(l);
        // Lists of the pseudo-class map are told apart by an enum value kept in PseudoLists at the
        // same index, so the key is taken from there and not from the list's own Key.
        std::string key = map->IsPseudoMap
                              ? U8(CSSPseudoClassNames.Name(map->PseudoLists[size_t(l)].PseudoClass))
                              : U8(list->Key);
        // One entry is written per selector, so a list without selectors leaves no trace in the
        // result.
        for (int32_t k = 0; k < list->Count(); ++k)
          out.push_back(std::string(gname) + "/" + maps[m] + "/" + key + " " +
                        U8(SelectorText(list->Items(k))));
      }
    }
  }
  return out;
}

std::string TokensText(const TCSSTokens& t) { return U8(CSSTokensText(t)); }

// Returns the same marker text whether the sheet has no variable table at all or just lacks this
// name. Names are passed without the two leading dashes.
std::string VariableText(const TCSSStyleSheet& sheet, StringView name) {
  if (!sheet.Variables) return "<none>";
  TObject* obj = nullptr;
  if (!sheet.Variables->TryGetValue(name, obj)) return "<none>";
  return TokensText(static_cast<TCSSVariable*>(obj)->Tokens);
}

// Selectors whose last part has no tag limit other than the star are looked up here; callers check
// for null before they use the list.
const TCSSSelectors* UniversalList(const TCSSStyleSheet& sheet) {
  return sheet.Main->TagMap->FindList(u"*");
}

}  // namespace

// Each selector is filed once, by the last compound alone: "#i b::before" goes under tag b of the
// before group and not under id i. Within that compound a tag is preferred to a class (a.x goes to
// tag a) and a class to a pseudo-class (.c:hover goes to class c). Tags and classes are folded to
// lower case, while the id Main keeps its capital.
TEST(StyleSheetFiling, SelectorsGoToTheMapOfTheirRightmostCompound) {
  struct Case {
    const char16_t* css;
    std::vector<std::string> filed;
  } cases[] = {
      {u"p {}", {}},
      {u"p { color: red }", {"main/tag/p p"}},
      {u"a.x, #i b::before { color: red }", {"main/tag/a a.x", "before/tag/b #i b:Before"}},
      {u".c:hover { color: red }", {"main/class/c .c:Hover"}},
      {u":hover { color: red }", {"main/pseudo/pcHover :Hover"}},
      {u"[title] { color: red }", {"main/attr/title [title]"}},
      {u"#Main { color: red }", {"main/id/Main #Main"}},
      {u"li::marker { color: red } p::after { color: red }",
       {"after/tag/p p:After", "marker/tag/li li:Marker"}},
      {u"DIV > SPAN.Big { color: red }", {"main/tag/span div>span.big"}},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet sheet;
    sheet.Parse(c.css);
    EXPECT_EQ(Filing(sheet), c.filed) << U8(c.css);
  }
}

// The three parses share one sheet, so the count of 1 at the end also shows that the empty rule
// and the blank text before it left nothing behind.
TEST(StyleSheetFiling, EmptyRulesAddNothingAndOneDeclarationAddsOneRule) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"p {}  ");
  EXPECT_EQ(sheet.SectionCount(), 0);
  sheet.Parse(u"   \r\n ");
  EXPECT_EQ(sheet.SectionCount(), 0);
  sheet.Parse(u"p { color: red }");
  EXPECT_EQ(sheet.SectionCount(), 1);
}

TEST(StyleSheetOrders, NewSheetsCountFrom10001AndAssignKeepsLowOrders) {
  TCSSStyleSheet doc;
  doc.Parse(u"p, div { color: red } span { color: blue }");
  ASSERT_EQ(doc.SectionCount(), 2);
  // Numbers are given per selector and not per rule: p and div of the first rule take 10001 and
  // 10002, so span in the second rule gets 10003.
  EXPECT_EQ(doc.Sections(0)->Selectors[0]->Order, 10001);
  EXPECT_EQ(doc.Sections(0)->Selectors[1]->Order, 10002);
  EXPECT_EQ(doc.Sections(1)->Selectors[0]->Order, 10003);

  TCSSStyleSheet ua;
  // Starting the counter at 0 yields orders 1 and 2, which lie below 10000 and must come through
  // Assign unchanged.
  ua.SelectorCounter = 0;
  ua.Parse(u"b { color: red } i { color: red }", 0);
  TCSSStyleSheet target;
  target.Assign(ua);
  EXPECT_EQ(ua.Sections(0)->Selectors[0]->Order, 1);
  EXPECT_EQ(ua.Sections(1)->Selectors[0]->Order, 2);
  EXPECT_EQ(Filing(target), (std::vector<std::string>{"main/tag/b b", "main/tag/i i"}));

  // Orders from 10000 up are given out anew by the receiving sheet.
  TCSSStyleSheet other;
  // From this start em is numbered 20001, a value that cannot be mistaken for one given out by the
  // target.
  other.SelectorCounter = 20000;
  other.Parse(u"em { color: red }");
  target.Assign(other);
  // The order is read through the source sheet, so this also shows that Assign writes the new
  // number into the selector that the source still holds.
  EXPECT_EQ(other.Sections(0)->Selectors[0]->Order, target.SelectorCounter);
  // The counter ends at 10000 plus the three selectors assigned so far, b, i and em, although b
  // and i kept their low orders.
  EXPECT_EQ(target.SelectorCounter, 10003);
}

TEST(StyleSheetWeights, SpecificityOrForcedWeight) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"#a.b p { color: red }");
  sheet.Parse(u"p { color: red }", 0xFF000000);
  sheet.Parse(u"p { color: red }", 0);
  // An id counts 256, a class 16 and a tag 1, so "#a.b p" weighs 273.
  EXPECT_EQ(sheet.Sections(0)->Selectors[0]->Weight, 256u + 16u + 1u);
  EXPECT_EQ(sheet.Sections(1)->Selectors[0]->Weight, 0xFF000000u);
  // Zero is a forced weight like any other and does not mean "work it out", which would give 1 for
  // a lone tag.
  EXPECT_EQ(sheet.Sections(2)->Selectors[0]->Weight, 0u);
}

TEST(StyleSheetMerge, InlineValuesOfEqualWeightStayOneRule) {
  TCSSStyleSheet sheet;
  // Bare declarations have no selector of their own; they end up in a rule for the universal
  // selector, which is why the list for the star is checked below.
  sheet.ParseValues(u"color: red", 0xFF000000);
  sheet.ParseValues(u"color: blue; margin: 0", 0xFF000000);
  ASSERT_EQ(sheet.SectionCount(), 1);
  // The second call names color again, so its value is replaced, while margin is new and is added
  // to the same rule.
  EXPECT_EQ(TokensText(sheet.ValuebyName(u"color")), "blue");
  EXPECT_EQ(TokensText(sheet.ValuebyName(u"margin")), "0");
  ASSERT_NE(UniversalList(sheet), nullptr);
  // A single entry shows that the merged rule did not file its selector a second time.
  EXPECT_EQ(UniversalList(sheet)->Count(), 1);

  // Repeated changes never grow the sheet.
  for (int i = 0; i < 50; ++i) sheet.Parse(u"*{width: " + rtl::ToString(std::to_string(i)) + u"px}", 0xFF000000);
  // The loop's full rule text for the star, at the same forced weight, merges into the rule that
  // ParseValues made. Its last pass has i = 49, hence the 49px below.
  EXPECT_EQ(sheet.SectionCount(), 1);
  EXPECT_EQ(TokensText(sheet.ValuebyName(u"width")), "49px");
  // The compiled values follow the merged declarations.
  EXPECT_EQ(TokensText(sheet.Sections(0)->CompiledValuebyName(u"width")), "49px");
}

// Only the first row merges, since both of its rules have the lone star as selector and no media
// block. A media block, pseudo-class, class, negation, attribute test or second selector on either
// side makes the rules apply to different elements or at different times, and joining them would
// change the result.
TEST(StyleSheetMerge, OnlyRulesThatApplyAlikeMerge) {
  struct Case {
    const char16_t* css;
    int32_t rules;  // rules left in the sheet
  } cases[] = {
      {u"* { color: red } * { margin: 0 }", 1},
      {u"* { color: red } @media print { * { color: blue } }", 2},
      {u"*:hover { color: red } *.x { color: blue }", 2},
      {u"*.a { color: red } *.b { color: blue }", 2},
      {u"*:not(.x) { color: red } * { color: blue }", 2},
      {u"*, p { color: red } * { color: blue }", 2},
      {u"* { color: red } *[x] { color: blue }", 2},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet sheet;
    sheet.Parse(c.css);
    EXPECT_EQ(sheet.SectionCount(), c.rules) << U8(c.css);
  }
  // Selector and weight are equal in both calls, so the third argument alone keeps these rules
  // apart.
  TCSSStyleSheet custom;
  custom.Parse(u"* { color: red }", TCSSStyleSheet::SpecificityWeight, true);
  custom.Parse(u"* { color: blue }", TCSSStyleSheet::SpecificityWeight, false);
  EXPECT_EQ(custom.SectionCount(), 2);
}

// An important value is not replaced by a later normal one; in the other three pairings the later
// value wins. The flag must travel with the value that was kept.
TEST(StyleSheetMerge, ImportanceSurvivesTheMerge) {
  struct Case {
    const char16_t* css;
    const char* color;
    bool important;
  } cases[] = {
      {u"* { color: red !important } * { color: blue }", "red", true},
      {u"* { color: red } * { color: blue !important }", "blue", true},
      {u"* { color: red !important } * { color: blue !important }", "blue", true},
      {u"* { color: red } * { color: blue }", "blue", false},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet sheet;
    sheet.Parse(c.css);
    ASSERT_EQ(sheet.SectionCount(), 1) << U8(c.css);
    const TCSSSection* rule = sheet.Sections(0);
    // A size of 1 shows that the losing declaration was dropped and not kept beside the winner; it
    // also guards the index 0 below.
    ASSERT_EQ(rule->Values.size(), 1u);
    EXPECT_EQ(TokensText(rule->Values[0].Tokens), c.color) << U8(c.css);
    EXPECT_EQ(rule->Values[0].Important, c.important) << U8(c.css);
    // Compiled values are a second list next to the declarations, so a merge has to bring the flag
    // into both.
    ASSERT_EQ(rule->CompiledValues.size(), 1u);
    EXPECT_EQ(rule->CompiledValues[0].Important, c.important) << U8(c.css);
  }
}

TEST(StyleSheetMerge, AssignNeverMovesDeclarationsOutOfTheSource) {
  TCSSStyleSheet source;
  // Weight 0 is forced in all three sheets, so these star rules would qualify for merging if they
  // were parsed into one sheet.
  source.Parse(u"* { color: red }", 0);
  TCSSStyleSheet a, b;
  a.Parse(u"* { margin: 0 }", 0);
  b.Parse(u"* { margin: 1px }", 0);
  // The source goes to two targets in turn. If the first Assign merged by moving declarations, the
  // source would be emptied and the second target would get nothing; instead each target lists its
  // own rule and the shared one, two in all.
  a.Assign(source);
  b.Assign(source);
  ASSERT_EQ(source.SectionCount(), 1);
  EXPECT_EQ(TokensText(source.ValuebyName(u"color")), "red");
  EXPECT_EQ(UniversalList(a)->Count(), 2);
  EXPECT_EQ(UniversalList(b)->Count(), 2);
}

TEST(StyleSheetContent, VariablesFontsKeyframesAndImports) {
  TCSSStyleSheet sheet;
  // The address is set before parsing, and the relative import names below are expected to come
  // out resolved against its directory.
  sheet.URL = u"http://example.org/css/main.css";
  sheet.Parse(
      u"@import url(base.css); @import 'print.css' print;"
      u"p { --main-color: red; color: var(--main-color) }"
      u"@font-face { font-family: Demo; src: url(d.woff) format('woff'), url(d.ttf) format('truetype') }"
      u"@font-face { font-family: 'Other'; src: url(o.woff) format('woff') }"
      u"@keyframes spin { from { opacity: 0 } 33.5% { opacity: 0.3 } 50% { opacity: 0.5 } "
      u"150% { opacity: 1 } abc% { opacity: 1 } to { opacity: 1 } }"
      u"div { color: blue }");
  EXPECT_EQ(VariableText(sheet, u"main-color"), "red");

  ASSERT_NE(sheet.CustomFonts, nullptr);
  TObject* obj = nullptr;
  // Family names are looked up in lower case: Demo is found as demo, and the quoted Other as
  // other.
  ASSERT_TRUE(sheet.CustomFonts->TryGetValue(u"demo", obj));
  // The truetype source wins although the woff source is written first; the next font shows that
  // woff is taken when it is the only one.
  EXPECT_EQ(U8(static_cast<TCSSCustomFont*>(obj)->URL), "d.ttf");
  ASSERT_TRUE(sheet.CustomFonts->TryGetValue(u"other", obj));
  EXPECT_EQ(U8(static_cast<TCSSCustomFont*>(obj)->URL), "o.woff");

  // Without a truetype or woff hint, the first source that names no format: the font's own
  // signature decides; sources of other formats are passed over.
  struct {
    const char16_t* Src;
    const char* URL;  // empty: no font
  } unhinted[] = {
      {u"url(plain.ttf)", "plain.ttf"},
      {u"url(a.woff2) format('woff2'), url(b.otf)", "b.otf"},
      {u"url(a.woff2) format('woff2'), url(b.svg) format('svg')", ""},
      {u"url(a.eot) FORMAT('embedded-opentype'), url(c.bin), url(d.bin)", "c.bin"},
  };
  for (const auto& c : unhinted) {
    TCSSStyleSheet s;
    s.Parse(u"@font-face { font-family: U; src: " + String(c.Src) + u" }");
    TObject* o = nullptr;
    // A sheet whose sources were all passed over may have no font table, so the pointer is tested
    // before the lookup.
    const bool found = s.CustomFonts && s.CustomFonts->TryGetValue(u"u", o);
    EXPECT_EQ(found ? U8(static_cast<TCSSCustomFont*>(o)->URL) : std::string(), c.URL) << U8(c.Src);
  }

  // The keyframe rules are no rules of the sheet; the two font rules are.
  std::vector<std::string> rules;
  for (int32_t i = 0; i < sheet.SectionCount(); ++i)
    rules.push_back(U8(SelectorText(sheet.Sections(i)->Selectors[0])));
  EXPECT_EQ(rules, (std::vector<std::string>{"p", "@font-face", "@font-face", "div"}));

  TCSSAnimationSteps steps;
  sheet.GetAnimationSteps(u"spin", steps);
  // The words from and to stand for 0 and 100, and 33.5 is rounded to 34. The entries 150% and
  // abc% add no step of their own.
  EXPECT_EQ(steps, (TCSSAnimationSteps{0, 34, 50, 100}));
  // The list is seeded with 7 so that a call for an unknown name can be seen to leave it alone,
  // not to clear it.
  TCSSAnimationSteps none{7};
  sheet.GetAnimationSteps(u"nothing", none);
  EXPECT_EQ(none, (TCSSAnimationSteps{7}));

  TCSSWeightList wl;
  // The number is an index into the steps, not a percentage: index 2 of 0, 34, 50, 100 is the 50%
  // step with opacity 0.5.
  sheet.GetAnimationSelectors(u"spin", 2, wl);
  ASSERT_EQ(wl.Count(), 1);
  EXPECT_EQ(wl.Weight(0), 0xFF000000u);
  EXPECT_EQ(TokensText(wl.Value(0)->Tokens), "0.5");
  // An index past the last step neither adds to the list nor clears it, so the entry from the call
  // before remains.
  sheet.GetAnimationSelectors(u"spin", 99, wl);
  EXPECT_EQ(wl.Count(), 1);

  // Both the url form and the quoted form are collected, and the medium after the second one is
  // not part of the address.
  ASSERT_EQ(sheet.Imports().Count(), 2);
  EXPECT_EQ(U8(sheet.Imports()[0]), "http://example.org/css/base.css");
  EXPECT_EQ(U8(sheet.Imports()[1]), "http://example.org/css/print.css");

  // With no address set on the sheet, an import name is kept as written.
  TCSSStyleSheet bare;
  bare.Parse(u"@import \"x/y.css\"; p { color: red }");
  ASSERT_EQ(bare.Imports().Count(), 1);
  EXPECT_EQ(U8(bare.Imports()[0]), "x/y.css");
}

TEST(StyleSheetContent, AssignTakesOverFontsKeyframesVariablesButNotImports) {
  TCSSStyleSheet source;
  source.Parse(
      u"@import url(a.css); :root { --gap: 4px } "
      u"@font-face { font-family: F; src: url(f.ttf) format('truetype') }"
      u"@keyframes k { from { opacity: 0 } to { opacity: 1 } }");
  TCSSStyleSheet target;
  target.Assign(source);
  EXPECT_EQ(VariableText(target, u"gap"), "4px");
  ASSERT_NE(target.CustomFonts, nullptr);
  EXPECT_TRUE(target.CustomFonts->ContainsKey(u"f"));
  TCSSAnimationSteps steps;
  target.GetAnimationSteps(u"k", steps);
  EXPECT_EQ(steps, (TCSSAnimationSteps{0, 100}));
  // Fonts, keyframes and variables are taken over, but the import list stays with the source.
  EXPECT_EQ(target.Imports().Count(), 0);
}

TEST(StyleSheetMedia, MediaSetsAreEvaluatedForMediumAndWidth) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"@media (min-width: 800px) { p { color: red } }");
  EXPECT_TRUE(sheet.HasMediaQueries);
  EXPECT_TRUE(sheet.HasMediaSizeQueries);
  // The result tells whether a media set changed state, not whether it applies. Width 600 switches
  // the set off (true), the same width again changes nothing (false), and 900 switches it back on
  // (true).
  EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 600, 0));
  EXPECT_FALSE(sheet.TestMediaSets(cmScreen, 600, 0));
  EXPECT_TRUE(sheet.Sections(0)->MediaSet->Disabled);
  EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 900, 0));
  EXPECT_FALSE(sheet.Sections(0)->MediaSet->Disabled);

  TCSSStyleSheet plain;
  plain.Parse(u"p { color: red }");
  EXPECT_FALSE(plain.HasMediaQueries);
  // Without media queries no set can change, so even a switch to another medium reports false.
  EXPECT_FALSE(plain.TestMediaSets(cmPrint, 600, 0));

  // A set applies if one of its listed media matches and the width condition holds too. The limit
  // is inclusive, so 700 meets max-width: 700px, and a matching width does not help a print rule
  // on screen.
  struct Case {
    const char16_t* css;
    TCSSMedia medium;
    int32_t width;
    bool applies;
  } cases[] = {
      {u"@media print { p { color: red } }", cmPrint, 800, true},
      {u"@media print { p { color: red } }", cmScreen, 800, false},
      {u"@media all { p { color: red } }", cmPrint, 800, true},
      {u"@media all { p { color: red } }", cmScreen, 800, true},
      {u"@media screen, print { p { color: red } }", cmPrint, 800, true},
      {u"@media screen and (max-width: 700px) { p { color: red } }", cmScreen, 800, false},
      {u"@media screen and (max-width: 700px) { p { color: red } }", cmScreen, 700, true},
      {u"@media print and (max-width: 700px) { p { color: red } }", cmScreen, 600, false},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet s;
    s.Parse(c.css);
    ASSERT_EQ(s.SectionCount(), 1);
    // The result is ignored because it only reports a change; the Disabled flag holds the answer
    // that the table asks for.
    s.TestMediaSets(c.medium, c.width, 0);
    EXPECT_EQ(!s.Sections(0)->MediaSet->Disabled, c.applies) << U8(c.css) << " " << c.width;
  }
}

TEST(StyleSheetEditing, ClearSectionAndClear) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"p { color: red } div, p { margin: 0 } p { width: 1px } span { color: red }");
  // Removes the two rules that have p as their only selector. The rule for "div, p" stays whole.
  sheet.ClearSection(u"p");
  std::vector<std::string> rules;
  for (int32_t i = 0; i < sheet.SectionCount(); ++i)
    rules.push_back(U8(SelectorText(sheet.Sections(i)->Selectors[0])));
  EXPECT_EQ(rules, (std::vector<std::string>{"div", "span"}));
  // The p entry comes from the remaining "div, p" rule, and it still stands first because the list
  // for p was created before the one for div.
  EXPECT_EQ(Filing(sheet), (std::vector<std::string>{"main/tag/p p", "main/tag/div div",
                                                     "main/tag/span span"}));
  int32_t counter = sheet.SelectorCounter;
  sheet.Clear();
  EXPECT_EQ(sheet.SectionCount(), 0);
  EXPECT_TRUE(Filing(sheet).empty());
  sheet.Parse(u"b { color: red }");
  // Clear empties the rules but does not reset the counter, so numbering goes on from the value
  // saved above.
  EXPECT_EQ(sheet.Sections(0)->Selectors[0]->Order, counter + 1);
}

TEST(StyleSheetOutput, MediaBlocksAndLineEnds) {
  TCSSStyleSheet sheet;
  sheet.Parse(
      u"p { color: red } @media print { h1 { color: blue } h2 { color: green } } "
      u"@media screen { h3 { margin: 0 } } div { width: 1px }");
  String text = sheet.AsString();
  String expected;
  for (int32_t i = 0; i < sheet.SectionCount(); ++i) {
    const TCSSSection* rule = sheet.Sections(i);
    // The rules are p, h1, h2, h3 and div at indexes 0 to 4. The neighbours h1 and h2 share one
    // block, opened at 1 and closed at 2, while h3 has a block to itself at 3.
    bool opens = i == 1 || i == 3;
    bool closes = i == 2 || i == 3;
    if (opens) expected += CSSMediaSetAsString(*rule->MediaSet) + u"{\r\n";
    expected += rule->AsString() + u"\r\n";
    if (closes) expected += u"}\r\n";
  }
  EXPECT_EQ(U8(text), U8(expected));
  // The expected text above is built with the same functions that the sheet can use, so it proves
  // the framing only. This literal pins the form of a rule, and the two searches below pin that
  // the media names are written at all.
  EXPECT_EQ(U8(sheet.Sections(0)->AsString()), "p\n{  color:red;\n}");
  EXPECT_NE(U8(text).find("print"), std::string::npos);
  EXPECT_NE(U8(text).find("screen"), std::string::npos);
}

// In HTML the end tag closes a style element wherever it occurs, even inside a CSS string. The
// rows put it into a string, a url, a media prelude and an attribute selector.
TEST(StyleSheetOutput, DocumentTextNeverEndsAStyleElement) {
  const char16_t* const cases[] = {
      u"p { content: '</style><script>x</script>' }",
      u"p { background: url(\"</STYLE>\") }",
      u"@media screen</style> { p { color: red } }",
      u"p[title='</style>'] { color: red }",
  };
  for (const char16_t* css : cases) {
    TCSSStyleSheet sheet;
    sheet.Parse(css);
    // HTML tag names ignore case, so the text is lowered first; otherwise the row with the capital
    // spelling could slip through.
    std::string text = U8(rtl::AsciiLowerCase(sheet.AsString()));
    EXPECT_EQ(text.find("</style"), std::string::npos) << U8(css) << " -> " << text;
    // This conversion works on the raw CSS text and not on the parsed sheet, so it needs its own
    // check.
    text = U8(rtl::AsciiLowerCase(TCSSStyleSheet::LighttoDark(css)));
    EXPECT_EQ(text.find("</style"), std::string::npos) << U8(css) << " -> " << text;
  }
}

TEST(StyleSheetOutput, InlineStringOfASelfSheet) {
  TCSSStyleSheet self;
  self.Parse(u"*{color: red}", 0xFF000000);
  self.Parse(u"*{margin: 0}", 0xFF000000);
  self.Parse(u"p::before{color: blue}", 0xFF000000);
  // The two star rules have merged and their declarations keep the order in which they were added;
  // the rule for p::before is no part of the inline text.
  EXPECT_EQ(U8(self.AsInlineString()), "color:red;margin:0;");

  TCSSStyleSheet empty;
  // A sheet without rules gives empty results here and is not an error.
  EXPECT_TRUE(empty.ValuebyName(u"color").empty());
  EXPECT_EQ(U8(empty.AsInlineString()), "");
}

TEST(StyleSheetEditing, InlineValuesAndDeletion) {
  TCSSStyleSheet sheet;
  sheet.AddInlineValue(u"color", u"red");  // no rule yet: nothing
  EXPECT_EQ(sheet.SectionCount(), 0);
  sheet.ParseValues(u"margin: 0", 0xFF000000);
  sheet.AddInlineValue(u"color", u"red");
  sheet.AddInlineValue(u"no-such-property", u"1");
  // The new value is appended after margin, and the unknown property name is ignored.
  EXPECT_EQ(U8(sheet.AsInlineString()), "margin:0;color:red;");
  EXPECT_FALSE(sheet.Sections(0)->CompiledValuebyName(u"color").empty());

  TCSSStyleSheet doc;
  doc.Parse(u"p { color: red; margin: 0 } div { COLOR: blue } span { width: 1px }");
  // Names match without regard to case in both directions: the capital argument removes the
  // lower-case declaration in p as well as the capital one in div.
  doc.DeleteValueFromSections(u"COLOR");
  EXPECT_TRUE(doc.Sections(0)->ValuebyName(u"color").empty());
  EXPECT_FALSE(doc.Sections(0)->ValuebyName(u"margin").empty());
  // The div rule stays in the sheet without declarations, so the index of the span rule does not
  // shift.
  EXPECT_TRUE(doc.Sections(1)->Values.empty());
  EXPECT_EQ(doc.Sections(2)->Values.size(), 1u);
}

TEST(StyleSheetEditing, ClassesAndIdsOfTheSelectors) {
  TCSSStyleSheet sheet;
  sheet.Parse(
      u"div.a span.b { color: red } #x .c::before { color: red } #y { color: red } "
      u".a { color: blue } li.m::marker { color: red }");
  rtl::TStringList classes, ids;
  sheet.GetAllClasses(classes);
  sheet.GetAllIds(ids);
  std::vector<std::string> c, i;
  for (int32_t k = 0; k < classes.Count(); ++k) c.push_back(U8(classes[k]));
  for (int32_t k = 0; k < ids.Count(); ++k) i.push_back(U8(ids[k]));
  // Sorting makes the check independent of the order in which the maps are walked. The class a is
  // used twice but listed once; c is found on a before selector, while m, used only with marker,
  // is not listed.
  std::sort(c.begin(), c.end());
  std::sort(i.begin(), i.end());
  EXPECT_EQ(c, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(i, (std::vector<std::string>{"x", "y"}));
}

TEST(StyleSheetEditing, ExtensionsAreTakenOverOnceWhenAKeyClassIsUsed) {
  // The registration is static and outlives this test, so the final count of 1 holds only while
  // nothing else in the same run registers an extension.
  TCSSExtension::RegisterExtension({u"chart", u"graph"}, u".chart { color: red } .graph { color: blue }");
  THtStringList used(16, false);
  used.Add(u"other", nullptr);
  TCSSStyleSheet unrelated;
  TCSSExtension::AddExtensions(used, unrelated);
  EXPECT_TRUE(Filing(unrelated).empty());

  // One matching key class is enough to bring in the whole extension, so the chart rule arrives
  // although only graph is used.
  used.Add(u"graph", nullptr);
  TCSSStyleSheet doc;
  TCSSExtension::AddExtensions(used, doc);
  EXPECT_EQ(Filing(doc),
            (std::vector<std::string>{"main/class/chart .chart", "main/class/graph .graph"}));
  EXPECT_EQ(TCSSExtension::Count(), 1);
}
