/*
 * Checks the parser on selectors, declarations and broken input. ParseRules reads a whole style
 * sheet and hands over the rules, and Compound, Chain and SelectorsOf turn their linked selectors
 * back into plain text that can be compared in one step. What that text does not show, such as
 * links, positions, hashes, compiled attribute tests and the chosen test routine, is checked field
 * by field. A selector is reached at its subject, the rightmost compound, and the rest of it is
 * found leftwards through Prev.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "foundation/robin_hood_dictionary.h"

using namespace qv;

namespace {

using TRules = std::vector<std::unique_ptr<TCSSSection>>;

// Each rule passes into the ownership of the list through TakeSection and outlives the parser,
// which ends with this function; callers can check the rules but no parser state.
TRules ParseRules(const String& css) {
  TCSSParser p(css);
  TRules rules;
  for (int guard = 0; guard < 100000 && p.NextSection(); ++guard)
    rules.emplace_back(p.TakeSection());
  return rules;
}

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// A compact text of one compound chain: combinators " > + ~", tag, #id, .classes, [tests],
// :PseudoNames, :not(...). Independent of the text output unit, so the parser is tested alone.
std::string Compound(const TCSSSelector* c) {
  std::string s = U8(c->Tag);
  if (!c->Id.empty()) s += "#" + U8(c->Id);
  for (const TCSSClassRec& k : c->Classes) s += "." + U8(k.s);
  // AttrText holds all tests of a compound in one string, parted by the character 1. For
  // input[type=text][disabled] the loop turns that character into "][", which gives
  // "[type=text][disabled]".
  if (!c->AttrText.empty()) {
    std::string a = U8(c->AttrText);
    s += "[";
    for (char ch : a) s += ch == '\x01' ? std::string("][") : std::string(1, ch);
    s += "]";
  }
  // Relies on pcNone and pcUnknown being the first and last values of the enumeration. The names
  // come out in its order, not in the order written, and substr(2) cuts the prefix, so pcHover
  // becomes Hover.
  for (int pc = pcNone; pc <= pcUnknown; ++pc)
    if (c->PseudoClasses.Contains(TCSSPseudoClass(pc)))
      s += ":" + U8(CSSPseudoClassNames.Name(pc)).substr(2);
  // Negations are printed last, so a:not( .x ).y reads "a.y:not(.x)". The recursion prints one
  // compound per negation and does not follow its Prev.
  for (const TCSSSelector* n : c->NotSelectors) s += ":not(" + Compound(n) + ")";
  return s;
}

std::string Chain(const TCSSSelector* s) {
  std::string text;
  // Walks from the subject to the left and puts each part in front of the text. Position belongs
  // to the right one of two compounds: for b > c the walk starts at c, whose Position is spChild,
  // makes ">c" and then "b>c".
  for (; s; s = s->Prev) {
    std::string part = Compound(s);
    if (s->Prev) {
      static const char* const comb[] = {" ", ">", "+", "~"};
      part = comb[s->Position] + part;
    }
    text = part + text;
  }
  return text;
}

std::vector<std::string> SelectorsOf(const TCSSSection& r) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < r.Selectors.Count(); ++i) out.push_back(Chain(r.Selectors[i]));
  return out;
}

struct TSelectorCase {
  const char16_t* Css;
  std::vector<std::string> Selectors;
};

TEST(CSSParser, SelectorsOfEveryKind) {
  // Tags and classes are expected in lower case while an id keeps its case, hence P.Note#Main
  // gives p#Main.note. A pseudo-element reads the same with one colon or two, and a pseudo name
  // the parser does not know becomes Unknown.
  const TSelectorCase cases[] = {
      {u"a, b > c { color: red }", {"a", "b>c"}},
      {u"div p {}", {"div p"}},
      {u"h1 + p {}", {"h1+p"}},
      {u"h1 ~ p {}", {"h1~p"}},
      {u"h1~p {}", {"h1~p"}},
      {u"* > p {}", {"*>p"}},
      {u"ul li a {}", {"ul li a"}},
      {u"P.Note#Main {}", {"p#Main.note"}},
      {u"#Main .Item {}", {"#Main .item"}},
      {u".a.b {}", {".a.b"}},
      {u"a:HOVER, a:hover {}", {"a:Hover", "a:Hover"}},
      {u"p::first-letter {}", {"p:FirstLetter"}},
      {u"p::before, p:after, li::marker {}", {"p:Before", "p:After", "li:Marker"}},
      {u"p:foo {}", {"p:Unknown"}},
      {u"a:hover > b {}", {"a:Hover>b"}},
      {u"li:first-child:last-child {}", {"li:FirstChild:LastChild"}},
      {u"input[type=text][disabled] {}", {"input[type=text][disabled]"}},
      {u"[href^='x'] {}", {"[href^=x]"}},
      {u"a:not(.x) {}", {"a:not(.x)"}},
      {u"a:not([href]) {}", {"a:not([href])"}},
      {u"a:not(p) {}", {"a:not(p)"}},
      {u"a:not( .x ).y {}", {"a.y:not(.x)"}},
      {u"a:not([a][b]) {}", {"a:not([a][b])"}},
      {u"a:not(:hover) {}", {"a:not(:Hover)"}},
      // A comment between blanks is one descendant combinator, not two.
      {u"a /* c */ b {}", {"a b"}},
      {u"a/**/b {}", {"a b"}},
      {u"td > p:first-child, th > p:first-child {}", {"td>p:FirstChild", "th>p:FirstChild"}},
  };
  for (const TSelectorCase& c : cases) {
    TRules rules = ParseRules(c.Css);
    ASSERT_EQ(rules.size(), 1u) << U8(c.Css);
    EXPECT_EQ(SelectorsOf(*rules[0]), c.Selectors) << U8(c.Css);
  }
}

TEST(CSSParser, ChainLinksAndFlags) {
  TRules rules = ParseRules(u"* > p.x, div p { color: red }");
  ASSERT_EQ(rules.size(), 1u);
  const TCSSSelector* s = rules[0]->Selectors[0];
  EXPECT_EQ(s->Tag, u"p");
  EXPECT_EQ(s->Position, spChild);
  EXPECT_EQ(s->Section, rules[0].get());
  ASSERT_NE(s->Prev, nullptr);
  EXPECT_EQ(s->Prev->Tag, u"*");
  EXPECT_TRUE(s->Prev->IsUniversal);
  EXPECT_EQ(s->Prev->Prev, nullptr);
  EXPECT_EQ(rules[0]->Selectors[1]->Position, spDescendant);
  EXPECT_EQ(s->Classes[0].hash, int32_t(HashChars(u"x", 1)));
}

TEST(CSSParser, Positions) {
  //            1234567890123456789012345
  String css = u"  a, b > c { color: red }";
  // Positions count from 1 and include the last character. The rule starts at its first selector,
  // after the two blanks, and not at "{"; it ends on the "}" at 25. The second selector covers 6
  // to 10, from b to c.
  TRules rules = ParseRules(css);
  ASSERT_EQ(rules.size(), 1u);
  const TCSSSection& r = *rules[0];
  EXPECT_EQ(r.BlockStartPos, 3);
  EXPECT_EQ(r.BlockEndPos, 25);
  EXPECT_EQ(r.Selectors.StartPos, 3);
  EXPECT_EQ(r.Selectors.EndPos, 10);
  EXPECT_EQ(r.Selectors[0]->StartPos, 3);
  EXPECT_EQ(r.Selectors[0]->EndPos, 3);
  EXPECT_EQ(r.Selectors[1]->StartPos, 6);
  EXPECT_EQ(r.Selectors[1]->EndPos, 10);
}

struct TNthCase {
  const char16_t* Arg;
  // A positive value is one fixed position, -1 stands for the odd and -2 for the even ones. With 0
  // either the general An+B form decides or the argument matches nothing, so 0 alone does not tell
  // whether the argument was valid.
  int32_t Nth;
  std::vector<int> Matches;  // positions 1..8 that match
};

TEST(CSSParser, NthArguments) {
  // For An+B, n runs from 0 upwards: 3n+2 gives 2, 5, 8, and -2n+5 gives 5, 3, 1 and then falls
  // below position 1. 2n+1 and 2n-1 name the same positions and are both folded into -1, and 0n+4
  // into the fixed position 4.
  const TNthCase cases[] = {
      {u"odd", -1, {1, 3, 5, 7}},
      {u"even", -2, {2, 4, 6, 8}},
      {u"ODD", -1, {1, 3, 5, 7}},
      {u"3", 3, {3}},
      {u"+3", 3, {3}},
      {u"2n+1", -1, {1, 3, 5, 7}},
      {u"2n-1", -1, {1, 3, 5, 7}},
      {u"2n", -2, {2, 4, 6, 8}},
      {u" 2n + 1 ", -1, {1, 3, 5, 7}},
      {u"n", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"-n+3", 0, {1, 2, 3}},
      {u"3n", 0, {3, 6}},
      {u"3n+2", 0, {2, 5, 8}},
      {u"-2n+5", 0, {1, 3, 5}},
      {u"0n+4", 4, {4}},
      // Never "odd" or "even" by accident, never a match below position 1.
      {u"-1", 0, {}},
      {u"0", 0, {}},
      {u"foo", 0, {}},
      {u"2n+", 0, {}},
      // Numbers beyond the integer range saturate instead of wrapping.
      {u"99999999999", INT32_MAX, {}},
      {u"99999999999n+1", 0, {1}},
      {u"1e10", INT32_MAX, {}},
  };
  for (const TNthCase& c : cases) {
    String css = String(u"li:nth-child(") + c.Arg + u") {}";
    TRules rules = ParseRules(css);
    ASSERT_EQ(rules.size(), 1u) << U8(c.Arg);
    ASSERT_EQ(rules[0]->Selectors.Count(), 1) << U8(c.Arg);
    const TCSSSelector* s = rules[0]->Selectors[0];
    EXPECT_TRUE(s->PseudoClasses.Contains(pcNthChild)) << U8(c.Arg);
    EXPECT_EQ(s->Nth, c.Nth) << U8(c.Arg);
    std::vector<int> matches;
    // Only positions 1 to 8 are tried, so a saturated number such as INT32_MAX shows an empty list
    // here although it names a position.
    for (int pos = 1; pos <= 8; ++pos)
      if (s->NthMatches(pos)) matches.push_back(pos);
    EXPECT_EQ(matches, c.Matches) << U8(c.Arg);
  }
}

TEST(CSSParser, NthOfTypeAndNegatedNth) {
  TRules rules = ParseRules(u"p:nth-of-type(2), tr:not(:nth-child(2n+1)) {}");
  ASSERT_EQ(rules.size(), 1u);
  const TCSSSelector* s = rules[0]->Selectors[0];
  EXPECT_TRUE(s->PseudoClasses.Contains(pcNthOfType));
  EXPECT_EQ(s->Nth, 2);
  const TCSSSelector* t = rules[0]->Selectors[1];
  ASSERT_EQ(t->NotSelectors.size(), 1u);
  EXPECT_TRUE(t->NotSelectors[0]->PseudoClasses.Contains(pcNthChild));
  // The formula belongs to the compound inside :not(), not to tr. A and B are kept as written even
  // though 2n+1 also has the short form -1.
  EXPECT_EQ(t->NotSelectors[0]->NthA, 2);
  EXPECT_EQ(t->NotSelectors[0]->NthB, 1);
  EXPECT_FALSE(t->PseudoClasses.Contains(pcNthChild));
}

TEST(CSSParser, PseudoClassBookkeeping) {
  TRules rules = ParseRules(u"a:hover:focus:hover::before {}");
  const TCSSSelector* s = rules.at(0)->Selectors[0];
  EXPECT_EQ(s->FirstPseudo, pcHover);
  EXPECT_EQ(s->PseudoCount, 3);  // hover counted once
}

struct TAttrCase {
  const char16_t* Css;
  std::vector<TCSSCondition> Tests;
};

TEST(CSSParser, AttributeTestsCompiled) {
  // [a] and [a=b] both compare with acMatch; only the empty Value tells the bare presence test
  // apart. Quotes and the blanks around the operator are gone, but a blank inside a quoted value
  // stays, as in "b c".
  const TAttrCase cases[] = {
      {u"[a] {}", {{u"a", u"", acMatch}}},
      {u"[a=b] {}", {{u"a", u"b", acMatch}}},
      {u"[a^=b] {}", {{u"a", u"b", acStarts}}},
      {u"[a$=b] {}", {{u"a", u"b", acEnds}}},
      {u"[a*=b] {}", {{u"a", u"b", acContains}}},
      {u"[a~=b] {}", {{u"a", u"b", acWord}}},
      {u"[lang|=en] {}", {{u"lang", u"en", acStarts2}}},
      {u"[a!=b] {}", {{u"a", u"b", acNotEq}}},
      {u"[ a ^= \"b c\" ] {}", {{u"a", u"b c", acStarts}}},
      {u"input[type=text][disabled] {}", {{u"type", u"text", acMatch}, {u"disabled", u"", acMatch}}},
  };
  for (const TAttrCase& c : cases) {
    TRules rules = ParseRules(c.Css);
    ASSERT_EQ(rules.size(), 1u) << U8(c.Css);
    const TCSSConditions& got = rules[0]->Selectors[0]->AttrTests;
    ASSERT_EQ(got.size(), c.Tests.size()) << U8(c.Css);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Name, c.Tests[i].Name) << U8(c.Css);
      EXPECT_EQ(got[i].Value, c.Tests[i].Value) << U8(c.Css);
      EXPECT_EQ(got[i].Compare, c.Tests[i].Compare) << U8(c.Css);
    }
  }
  // A negation's attribute tests are compiled too, so that :not([href]) tests href.
  TRules rules = ParseRules(u"a:not([href]) {}");
  ASSERT_EQ(rules.at(0)->Selectors[0]->NotSelectors.size(), 1u);
  const TCSSConditions& n = rules[0]->Selectors[0]->NotSelectors[0]->AttrTests;
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].Name, u"href");
}

TEST(CSSParser, TestRoutineByShape) {
  // The routine is chosen by which kinds of condition a compound has. A pseudo-element does not
  // count, so p::before is still stTag, while p:hover, *.x and p#x are mixtures that fall to
  // stGeneral.
  const std::pair<const char16_t*, TCSSSelectorTest> cases[] = {
      {u"*", stUniversal},        {u"p", stTag},           {u"#x", stId},
      {u".x", stClasses},         {u"p.x", stTagClasses},  {u"[a]:hover", stAttrPseudo},
      {u"[a]", stAttr},           {u".x:hover", stClassesPseudo},
      {u"p:hover", stGeneral},    {u"p::before", stTag},   {u"*.x", stGeneral},
      {u"p#x", stGeneral},        {u".x::after", stClasses},
  };
  for (auto& [sel, routine] : cases) {
    TRules rules = ParseRules(String(sel) + u" {}");
    ASSERT_EQ(rules.size(), 1u) << U8(sel);
    EXPECT_EQ(rules[0]->Selectors[0]->TestRoutine, routine) << U8(sel);
  }
  // Every compound of the chain is finished, not only the subject.
  TRules rules = ParseRules(u"div.a > p {}");
  EXPECT_EQ(rules.at(0)->Selectors[0]->Prev->TestRoutine, stTagClasses);
}

TEST(CSSParser, Declarations) {
  TRules rules = ParseRules(
      u"p { color: red; margin: 0; color: blue } "
      u"q { color: red !IMPORTANT; margin: 1px ! important } "
      u"r { *zoom: 1; color red; : x; width: 2px }");
  ASSERT_EQ(rules.size(), 3u);
  const TCSSValues& p = rules[0]->Values;
  ASSERT_EQ(p.size(), 2u);  // the later color replaces the earlier one, at the end
  EXPECT_EQ(p[0].NameToken.Name, u"margin");
  EXPECT_EQ(p[1].NameToken.Name, u"color");
  EXPECT_EQ(p[1].Tokens.at(0).Name, u"blue");
  EXPECT_EQ(p[1].Section, rules[0].get());
  const TCSSValues& q = rules[1]->Values;
  ASSERT_EQ(q.size(), 2u);
  // The mark is found in any letter case and with blanks after "!". It is kept as this flag and
  // not among the value tokens.
  EXPECT_TRUE(q[0].Important);
  EXPECT_TRUE(q[1].Important);
  EXPECT_EQ(q[0].Tokens.size(), 1u);
  const TCSSValues& r = rules[2]->Values;
  // Only width survives: "*zoom", "color red" without a colon and ": x" without a name are each
  // dropped up to their ";".
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Name, u"width");
}

TEST(CSSParser, ValueTokens) {
  TRules rules = ParseRules(u"p { color: red ! foo; font-family: 'A B', serif /* c */ ; x: a!}");
  ASSERT_EQ(rules.size(), 1u);
  const TCSSValues& v = rules[0]->Values;
  ASSERT_EQ(v.size(), 3u);
  // A "!" followed by a word other than important is dropped while the word stays in the value,
  // and the flag is not set.
  ASSERT_EQ(v[0].Tokens.size(), 2u);
  EXPECT_EQ(v[0].Tokens[0].Name, u"red");
  EXPECT_EQ(v[0].Tokens[1].Name, u"foo");
  EXPECT_FALSE(v[0].Important);
  ASSERT_EQ(v[1].Tokens.size(), 3u);  // no white space or comment tokens
  EXPECT_EQ(v[1].Tokens[0].CType, ctString);
  EXPECT_EQ(v[1].Tokens[1].CType, ctComma);
  ASSERT_EQ(v[2].Tokens.size(), 1u);
}

struct TRecoveryCase {
  const char16_t* Css;
  std::vector<std::string> Rules;  // first selector of each rule returned ("" for none)
  std::vector<size_t> ValueCounts;
};

TEST(CSSParser, ErrorRecovery) {
  // The skip after an error looks for the next "}" and starts behind the token that caused it. In
  // "a } b { color: red } c { color: blue }" the first "}" is the error, the skip ends at the one
  // that closes b, and c is the first rule read. At the end of the text, open blocks, parentheses
  // and brackets count as closed, so "a[x" still yields a selector.
  const TRecoveryCase cases[] = {
      {u"", {}, {}},
      {u"   ", {}, {}},
      {u"}}}", {}, {}},
      // A broken selector drops its rule up to the next "}".
      {u"a } b { color: red } c { color: blue }", {"c"}, {1}},
      {u"a url(x) { color: red } b { color: blue }", {"b"}, {1}},
      {u"a; b { color: red } c { color: blue }", {"c"}, {1}},
      // Stray tokens at rule level, and unknown at-rules.
      {u"; p { color: red } q { color: blue }", {"q"}, {1}},
      {u"'s' p { color: red } q { color: blue }", {"q"}, {1}},
      {u"@foo bar; p {x:y} q { color: red }", {"q"}, {1}},
      // A declaration with "{" or an at-keyword drops itself.
      {u"p { margin: 1px @x; color: red }", {"p"}, {1}},
      {u"p { margin: 1px { x } } q { color: red }", {"p", "q"}, {0, 1}},
      // "!" before the end of a value does not swallow the next rule.
      {u"p { color: red ! } q { color: blue }", {"p", "q"}, {1, 1}},
      // Unterminated text.
      {u"p { color: red", {"p"}, {1}},
      {u"p", {"p"}, {0}},
      {u"a:not(", {"a:Unknown"}, {0}},
      {u"a:nth-child(", {"a:NthChild"}, {0}},
      {u"a[x", {"a[x]"}, {0}},
      {u"@media", {}, {}},
      {u"@import", {}, {}},
      {u"p { color: red } @", {"p"}, {1}},
  };
  for (const TRecoveryCase& c : cases) {
    TRules rules = ParseRules(c.Css);
    std::vector<std::string> firsts;
    std::vector<size_t> counts;
    for (auto& r : rules) {
      firsts.push_back(r->Selectors.Count() ? Chain(r->Selectors[0]) : "");
      counts.push_back(r->Values.size());
    }
    EXPECT_EQ(firsts, c.Rules) << U8(c.Css);
    EXPECT_EQ(counts, c.ValueCounts) << U8(c.Css);
  }
}

TEST(CSSParser, OverlongSelectorChainIsDropped) {
  // The first chain has exactly the permitted number of compounds and must stay; the second has
  // 100001 and must go without taking the rule or its declaration along.
  String kept, dropped;
  for (int i = 0; i < TCSSParser::MaxSelectorCompounds; ++i) kept += u"a ";
  for (int i = 0; i < 100000; ++i) dropped += u"a>";
  TRules rules = ParseRules(kept + u", " + dropped + u"b { color: red }");
  ASSERT_EQ(rules.size(), 1u);
  ASSERT_EQ(rules[0]->Selectors.Count(), 1);
  int depth = 0;
  for (const TCSSSelector* s = rules[0]->Selectors[0]; s; s = s->Prev) ++depth;
  EXPECT_EQ(depth, TCSSParser::MaxSelectorCompounds);
  EXPECT_EQ(rules[0]->Values.size(), 1u);
}

TEST(CSSParser, ManyDuplicateDeclarationsKeepTheLast) {
  String css = u"p {";
  for (int i = 0; i < 50000; ++i) css += u"a:" + rtl::ToString(std::to_string(i)) + u"; b: 1;";
  css += u"}";
  TRules rules = ParseRules(css);
  ASSERT_EQ(rules.size(), 1u);
  // Each repeat moves its name to the end. In the last round a is written before b, so a with
  // 49999 comes first and b second.
  ASSERT_EQ(rules[0]->Values.size(), 2u);
  EXPECT_EQ(rules[0]->Values[0].Tokens[0].Name, u"49999");
  EXPECT_EQ(rules[0]->Values[1].NameToken.Name, u"b");
}

TEST(CSSParser, ReadDeclarationsWithoutSelector) {
  TCSSParser p(u"color: red; margin: 0 } width: 1px");
  // ReadDeclarations fills the section already in place, so the caller has to provide one when
  // NextSection has not run.
  p.Section = std::make_unique<TCSSSection>(true);
  p.ReadDeclarations();
  ASSERT_EQ(p.Section->Values.size(), 2u);
  EXPECT_EQ(p.Tokenizer->Token.CType, ctBlockEnd);  // the "}" stays current
}

TEST(CSSParser, ReadTokens) {
  TCSSParser p(u"a /* c */ b  ");
  // Unlike declaration values, this list keeps blanks and comments: a, blank, comment, blank, b.
  // The blanks at the end of the text are left out.
  TCSSTokens t = p.ReadTokens();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].CType, ctIdent);
  EXPECT_EQ(t[2].CType, ctComment);
  EXPECT_EQ(t[4].Name, u"b");
  TCSSParser empty(u"");
  EXPECT_TRUE(empty.ReadTokens().empty());
  EXPECT_FALSE(empty.NextSection());
}

TEST(CSSParser, MediaSetOfRulesOutsideMedia) {
  TRules rules = ParseRules(u"p { color: red }");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->MediaSet, CSSDefaultMediaSet());
  EXPECT_FALSE(rules[0]->FontFace);
}

}  // namespace
