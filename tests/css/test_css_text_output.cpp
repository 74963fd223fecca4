/*
 * Checks that parsed selectors, declarations and rules can be written back as CSS text, and that
 * this text parses to the same thing again. The helpers wrap a fragment in a rule, parse it and
 * return either the written text or a Meaning string built from the parsed fields. Table tests
 * compare the written text with an exact spelling, while the read-back tests parse, write, parse
 * again and compare the two Meaning strings, so a mere change of spelling passes there. The tests
 * after them cover token comparison and Minify, which folds four equal side declarations into one
 * shorthand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_shorthands.h"
#include "css/css_text_output.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }
String U16(const std::string& s) { return rtl::UTF8ToUTF16(s); }

// Gives null when the parser finds no section. TakeSection hands over the section, so the returned
// rule outlives the local parser and must not depend on it.
std::unique_ptr<TCSSSection> FirstRule(const std::string& css) {
  TCSSParser p(U16(css));
  if (!p.NextSection()) return nullptr;
  return std::unique_ptr<TCSSSection>(p.TakeSection());
}

std::string SelectorOf(const std::string& selector) {
  auto rule = FirstRule(selector + " {}");
  if (!rule || rule->Selectors.Count() == 0) return "<none>";
  return U8(SelectorText(rule->Selectors[0]));
}

// The x is a filler selector: "color: red" is parsed as "x { color: red }" and comes back as
// "color:red;". Further declarations in the same string are ignored.
std::string ValueOf(const std::string& decl) {
  auto rule = FirstRule("x { " + decl + " }");
  if (!rule || rule->Values.empty()) return "<none>";
  return U8(CSSValueToString(rule->Values[0]));
}

// What a selector means to matching, independent of the text output: combinators, tag, id,
// classes, attribute tests, pseudo-classes with the nth argument, negations.
std::string Meaning(const TCSSSelector* s) {
  std::string out;
  for (; s; s = s->Prev) {
    // The bars keep the fields apart: a tag named a gives "a||" while an id named a gives "|a|",
    // so text that moves from one field to another changes the result.
    std::string c = "{" + std::to_string(s->Position) + "|" + U8(s->Tag) + "|" + U8(s->Id) + "|";
    for (const TCSSClassRec& k : s->Classes) c += U8(k.s) + ",";
    c += "|";
    for (const TCSSCondition& t : s->AttrTests)
      c += U8(t.Name) + std::to_string(t.Compare) + U8(t.Value) + ",";
    c += "|" + std::to_string(s->PseudoClasses.Contains(pcNone)) + "/" + std::to_string(s->PseudoCount);
    // Walking the enumerators in numeric order makes the result independent of the order in the
    // source, so ":first-child:hover" and ":Hover:FirstChild" compare equal. An enumerator placed
    // after pcUnknown would not be compared.
    for (int pc = pcNone; pc <= pcUnknown; ++pc)
      if (s->PseudoClasses.Contains(TCSSPseudoClass(pc))) c += "," + std::to_string(pc);
    c += "|" + std::to_string(s->NthA) + "n" + std::to_string(s->NthB) + "/" + std::to_string(s->Nth);
    // A negation holds a selector of its own, so the function calls itself for it. The order of
    // several negations does count.
    for (const TCSSSelector* n : s->NotSelectors) c += "|not" + Meaning(n);
    // The walk follows Prev backwards, so each part is put in front of those already collected and
    // the string ends with the selector passed in.
    out = c + "}" + out;
  }
  return out;
}

// What a declaration means: its name, its tokens (kind and text) and its importance.
std::string Meaning(const TCSSValue& v) {
  // NameToken.Name is the name with the case it was written in, so a writer that turned COLOR into
  // color would be caught here.
  std::string out = U8(v.NameToken.Name) + (v.Important ? "!" : "");
  // The token kind goes in front of the text because text alone is ambiguous: the string 'x' and
  // the identifier x have the same Name but different kinds.
  for (const TCSSToken& t : v.Tokens) out += " " + std::to_string(t.CType) + ":" + U8(t.Name);
  return out;
}

// The expected spellings fix what the writer normalises: tags and classes become lower case, an id
// keeps its case, a double colon becomes a single one, and pseudo-classes appear under the
// writer's own names in its own order. An nth argument is written from its two numbers, so odd
// becomes 2n+1 and even becomes 2n.
TEST(CSSTextOutput, SelectorText) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"div > p.x:hover", "div>p.x:Hover"},
      {"ul li a", "ul li a"},
      {"h1 + h2", "h1+h2"},
      {"h1 ~ p", "h1~p"},
      {"a:hover > b", "a:Hover>b"},
      {"input[type=text][disabled]", "input[type=text][disabled]"},
      {"[href^='x']", "[href^=x]"},
      {"p::before", "p:Before"},
      {"a:not(.b)", "a:not(.b)"},
      {"#Main .Item", "#Main .item"},
      {"DIV:first-child:hover", "div:Hover:FirstChild"},
      {"a:lang(en)", "a:Unknown"},
      {"*", "*"},
      // Pseudo-classes keep their arguments.
      {"li:nth-child(2)", "li:NthChild(2)"},
      {"li:nth-child(odd)", "li:NthChild(2n+1)"},
      {"li:nth-child(even)", "li:NthChild(2n)"},
      {"tr:nth-of-type(-n+3)", "tr:NthOfType(-n+3)"},
      {"tr:nth-of-type(3n-1)", "tr:NthOfType(3n-1)"},
      {"li:nth-child(n)", "li:NthChild(n)"},
      // Attribute values that are no plain identifier are quoted.
      {"[title='a]b']", "[title=\"a]b\"]"},
      {"a[href$='.pdf']", "a[href$=\".pdf\"]"},
      {"a[href=\"</style>\"]", "a[href=\"\\3C /style>\"]"},
      {"a.b\\:c", "a.b\\3A c"},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectorOf(c.In), c.Out) << c.In;
}

// No spelling is expected here, just an unchanged meaning. For "li:nth-child(odd)" the text is
// "li:NthChild(2n+1)", so the parser has to accept the writer's names too and arrive at 2 and 1
// for the nth numbers again.
TEST(CSSTextOutput, SelectorTextReadsBackWithTheSameMeaning) {
  const char* selectors[] = {
      "div > p.x:hover",        "ul li a",          "h1 + h2 ~ p",
      "input[type=text][disabled]", "[href ^= 'x y']", "li:nth-child(2n+1)",
      "li:nth-child(odd)",      "li:nth-of-type(-n+3)", "p::before",
      "a:not(.b):not([x])",     "#Main .Item",      "a[title='say \"hi\"']",
      "a.b\\:c",                "tr:nth-child(0)",  "li:nth-child(-5)",
      "a[data-x='</style>']",   "td:nth-child(2.6)", "@page",
  };
  for (const char* in : selectors) {
    auto rule = FirstRule(std::string(in) + " {}");
    // The count must be exactly one before index 0 is used; an input that is dropped or split at a
    // comma stops the test with its text.
    ASSERT_TRUE(rule && rule->Selectors.Count() == 1) << in;
    String text = SelectorText(rule->Selectors[0]);
    auto again = FirstRule(U8(text) + " {}");
    ASSERT_TRUE(again && again->Selectors.Count() == 1) << in << " -> " << U8(text);
    EXPECT_EQ(Meaning(again->Selectors[0]), Meaning(rule->Selectors[0])) << in << " -> " << U8(text);
    // An HTML style element ends at its closing tag even inside a CSS string, so the writer must
    // not emit "</". It writes the first character as \3C and a blank, which reads back as "<".
    EXPECT_EQ(text.find(u"</"), String::npos) << U8(text);
  }
}

// Inputs are escaped twice, for C++ and for CSS: the four backslashes in the third content row are
// two in the CSS and one in the parsed string. A url gets single quotes unless its address
// contains one, and then double quotes. A value starting with a hash keeps a blank after the
// colon.
TEST(CSSTextOutput, CSSValueToString) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"color: red", "color:red;"},
      {"COLOR: #FFF", "COLOR: #FFF;"},
      {"margin: 0 auto", "margin:0 auto;"},
      {"color: red !important", "color:red!important;"},
      {"background: #fff url(a.png) no-repeat", "background: #fff url('a.png') no-repeat;"},
      {"background: url(a.png)", "background:url('a.png');"},
      {"background: url(\"it's.png\")", "background:url(\"it's.png\");"},
      {"color: rgb(1, 2, 3)", "color:rgb( 1, 2, 3);"},
      {"font: 12px/1.5 Arial", "font:12px / 1.5 Arial;"},
      // Strings stay strings, quoted and escaped.
      {"font-family: 'Times New Roman', serif", "font-family:\"Times New Roman\", serif;"},
      {"content: 'x'", "content:\"x\";"},
      {"content: 'a\"b\\\\c</style>'", "content:\"a\\\"b\\\\c\\3C /style>\";"},
      {"content: '\\A'", "content:\"\\A \";"},
      // Identifier characters that need an escape keep it.
      {"font-family: Times\\ New", "font-family:Times\\20 New;"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.In), c.Out) << c.In;
}

// Includes unknown properties and units, escapes at the end of a value and a trailing semicolon,
// which must not add a second declaration.
TEST(CSSTextOutput, DeclarationsReadBackWithTheSameMeaning) {
  const char* decls[] = {
      "font-family: 'Times New Roman', serif",
      "content: 'x'",
      "content: \"it's \\\"quoted\\\" \\\\ </style> <b>\"",
      "content: 'line\\A next' counter(item, '.')",
      "background: #fff url(a.png) no-repeat left top",
      "background: url('a b.png')",
      "background: linear-gradient(to right, #fff 0%, rgba(0, 0, 0, 0.5) 100%)",
      "margin: calc(100% - 2em) auto !important",
      "font: italic bold 12px/1.5 Georgia, serif",
      "font-family: Times\\ New, caf\\E9",
      "quotes: '\\201C' '\\201D'",
      "grid-area: 1 / 2 / 3",
      "color: 0f0; ",
      "x-odd: 1.5foo +2bar",
  };
  for (const char* in : decls) {
    auto rule = FirstRule(std::string("x { ") + in + " }");
    ASSERT_TRUE(rule && rule->Values.size() == 1) << in;
    String text = CSSValueToString(rule->Values[0]);
    auto again = FirstRule("x { " + U8(text) + " }");
    // A quote or semicolon written without its escape would end the string early and change the
    // number of declarations, which is caught here before index 0 is read.
    ASSERT_TRUE(again && again->Values.size() == 1) << in << " -> " << U8(text);
    EXPECT_EQ(Meaning(again->Values[0]), Meaning(rule->Values[0])) << in << " -> " << U8(text);
    EXPECT_EQ(text.find(u"</"), String::npos) << U8(text);
  }
}

TEST(CSSTextOutput, QuotedString) {
  EXPECT_EQ(U8(CSSQuotedString(u"")), "\"\"");
  // The blank after \3C ends the escape. Without it the following d, itself a hex digit, would be
  // read as part of the number and give the single character 3CD.
  EXPECT_EQ(U8(CSSQuotedString(u"a\"b\\c<d")), "\"a\\\"b\\\\c\\3C d\"");
  EXPECT_EQ(U8(CSSQuotedString(u"x\ny\r")), "\"x\\A y\\D \"");
}

TEST(CSSTextOutput, RuleText) {
  auto rule = FirstRule("h1, h2 { color: red; margin: 0 }");
  ASSERT_TRUE(rule);
  EXPECT_EQ(U8(rule->AsString()), "h1, h2\n{  color:red;\n  margin:0;\n}");
  EXPECT_EQ(U8(rule->AsInlineString()), "color:red;margin:0;");

  // With neither selectors nor declarations, the line break that follows the selector list and the
  // braces are still written, while the inline form is empty.
  TCSSSection empty(true);
  EXPECT_EQ(U8(empty.AsString()), "\n{}");
  EXPECT_EQ(U8(empty.AsInlineString()), "");
  // A leading hash's blank is trimmed off an inline style.
  auto hash = FirstRule("p { color: #fff }");
  ASSERT_TRUE(hash);
  EXPECT_EQ(U8(hash->AsInlineString()), "color: #fff;");
}

// A rule written out and read again gives the same selectors and declarations.
TEST(CSSTextOutput, RuleReadsBackWithTheSameMeaning) {
  auto rule = FirstRule(
      "ul > li:nth-child(3n+1), a[href*='</style>'] { font-family: 'A B', serif; "
      "content: '<\\\\>'; color: red !important; background: rgb(1, 2, 3) url(x.png) }");
  ASSERT_TRUE(rule);
  String text = rule->AsString();
  EXPECT_EQ(text.find(u"</"), String::npos) << U8(text);
  auto again = FirstRule(U8(text));
  ASSERT_TRUE(again);
  // The counts are asserted first because the loop takes its bound from the first rule and uses it
  // to index the second.
  ASSERT_EQ(again->Selectors.Count(), rule->Selectors.Count());
  for (int32_t i = 0; i < rule->Selectors.Count(); ++i)
    EXPECT_EQ(Meaning(again->Selectors[i]), Meaning(rule->Selectors[i]));
  ASSERT_EQ(again->Values.size(), rule->Values.size());
  for (size_t i = 0; i < rule->Values.size(); ++i)
    EXPECT_EQ(Meaning(again->Values[i]), Meaning(rule->Values[i]));

  // The inline form read back as a style attribute is read.
  auto inl = FirstRule("* {" + U8(rule->AsInlineString()) + "}");
  ASSERT_TRUE(inl);
  ASSERT_EQ(inl->Values.size(), rule->Values.size());
  for (size_t i = 0; i < rule->Values.size(); ++i)
    EXPECT_EQ(Meaning(inl->Values[i]), Meaning(rule->Values[i]));
}

// Property names play no part, since a and b have equal tokens under different names. Case counts
// (red against RED), so does length (d lacks the third part), and two empty lists are equal.
TEST(CSSTextOutput, SameTokens) {
  auto a = FirstRule("x { a: 1px solid red; b: 1px solid red; c: 1px solid RED; d: 1px solid }");
  ASSERT_TRUE(a);
  // The indexes 0 to 3 rely on Values holding the declarations in source order, even under names
  // that are no CSS property.
  const TCSSValues& v = a->Values;
  EXPECT_TRUE(SameTokens(v[0].Tokens, v[1].Tokens));
  EXPECT_FALSE(SameTokens(v[0].Tokens, v[2].Tokens));
  EXPECT_FALSE(SameTokens(v[0].Tokens, v[3].Tokens));
  EXPECT_TRUE(SameTokens(TCSSTokens(), TCSSTokens()));
}

std::vector<std::string> ValueTexts(const TCSSSection& rule) {
  std::vector<std::string> out;
  for (const TCSSValue& v : rule.Values) out.push_back(U8(CSSValueToString(v)));
  return out;
}

std::vector<std::string> CompiledNames(const TCSSSection& rule) {
  std::vector<std::string> out;
  for (const TCSSValue& v : rule.CompiledValues) out.push_back(U8(v.Name));
  return out;
}

// Five declarations shrink to two, with color still in front. ExpandShorthands then has to turn
// the folded declaration into entries that cover the four sides again.
TEST(CSSTextOutput, MinifyFoldsFourEqualSides) {
  auto rule = FirstRule(
      "p { color: blue; border-top: 1px solid red; border-right: 1px solid red; "
      "border-bottom: 1px solid red; border-left: 1px solid red }");
  ASSERT_TRUE(rule);
  rule->Minify();
  EXPECT_EQ(ValueTexts(*rule), (std::vector<std::string>{"color:blue;", "border:1px solid red;"}));
  // The folded declaration styles all four sides, as the four declarations did.
  ExpandShorthands(*rule);
  // A border shorthand expands unevenly: width and color stay one entry each, while the style is
  // split into four sides. The padding shorthand below is split into four entries.
  EXPECT_EQ(CompiledNames(*rule),
            (std::vector<std::string>{"color", "border-width", "border-top-style",
                                      "border-right-style", "border-bottom-style",
                                      "border-left-style", "border-color"}));

  auto padding = FirstRule(
      "p { padding-top: 0; padding-right: 0; padding-bottom: 0; padding-left: 0 }");
  ASSERT_TRUE(padding);
  padding->Minify();
  EXPECT_EQ(ValueTexts(*padding), (std::vector<std::string>{"padding:0;"}));
  ExpandShorthands(*padding);
  EXPECT_EQ(CompiledNames(*padding),
            (std::vector<std::string>{"padding-top", "padding-right", "padding-bottom",
                                      "padding-left"}));
}

// One shorthand carries one value and one importance for four sides, so folding is right when the
// sides agree completely and none is missing. Here too a difference in case counts as a
// difference.
TEST(CSSTextOutput, MinifyLeavesUnequalSidesAlone) {
  const char* rules[] = {
      // one side differs in case
      "p { border-top: 1px solid red; border-right: 1px solid RED; border-bottom: 1px solid red; "
      "border-left: 1px solid red }",
      // a border declaration is there already
      "p { border: 0; border-top: 1px solid red; border-right: 1px solid red; "
      "border-bottom: 1px solid red; border-left: 1px solid red }",
      // a side is missing
      "p { padding-top: 0; padding-right: 0; padding-bottom: 0 }",
      // a side of another importance
      "p { padding-top: 0; padding-right: 0 !important; padding-bottom: 0; padding-left: 0 }",
  };
  for (const char* css : rules) {
    auto rule = FirstRule(css);
    ASSERT_TRUE(rule) << css;
    // Minify changes the rule in place, so the texts are copied out beforehand.
    std::vector<std::string> before = ValueTexts(*rule);
    rule->Minify();
    EXPECT_EQ(ValueTexts(*rule), before) << css;
  }
}

}  // namespace
