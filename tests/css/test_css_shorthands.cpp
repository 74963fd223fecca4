/*
 * Checks how shorthand declarations are split into longhands. Expanded parses one rule and runs
 * the expansion over it; that reads the rule's Values and fills CompiledValues, the list the tests
 * look at. Compiled turns that list into lines of text, and RunCases compares them with a table,
 * so order, duplicates and importance are covered as well as the values. Colours, measures and
 * flags do not appear in that text and are checked on the tokens and records themselves, often
 * through Find.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_shorthands.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// The first rule of "x { Decls }", expanded (with References, shorthands holding var() split
// as they stand, as a style splits them once it has replaced the references).
std::unique_ptr<TCSSSection> Expanded(const std::string& Decls, bool References = false) {
  TCSSParser p(rtl::UTF8ToUTF16("x { " + Decls + " }"));
  if (!p.NextSection()) return nullptr;
  std::unique_ptr<TCSSSection> rule(p.TakeSection());
  if (References)
    ExpandShorthandsWithReferences(*rule);
  else
    ExpandShorthands(*rule);
  return rule;
}

// "name: tok tok tok" for each compiled value, "!" appended when important.
std::vector<std::string> Compiled(const TCSSSection& rule) {
  std::vector<std::string> out;
  for (const TCSSValue& v : rule.CompiledValues) {
    std::string s = U8(v.Name) + ":";
    // Only token names are joined, which explains the look of the expected texts: #00f appears as
    // 00f, url(a.png) as a.png, a string without its quotes, and a function as separate tokens, as
    // in calc ( 1px + 2px ).
    for (const TCSSToken& t : v.Tokens) s += " " + U8(t.Name);
    if (v.Important) s += " !";
    out.push_back(s);
  }
  return out;
}

const TCSSValue* Find(const TCSSSection& rule, const char16_t* name, int nth = 0) {
  // The decrement runs only when the name matches, so nth counts the matches to be passed over; 0
  // gives the first one. The pointer leads into CompiledValues and must not be used after the rule
  // is expanded again.
  for (const TCSSValue& v : rule.CompiledValues)
    if (v.Name == name && nth-- == 0) return &v;
  return nullptr;
}

struct TCase {
  const char* Decls;
  std::vector<std::string> Expected;
};

void RunCases(const std::vector<TCase>& cases, bool References = false) {
  for (const TCase& c : cases) {
    auto rule = Expanded(c.Decls, References);
    // ASSERT leaves only this helper, not the test that called it, so that test carries on after a
    // failed case here.
    ASSERT_TRUE(rule) << c.Decls;
    EXPECT_EQ(Compiled(*rule), c.Expected) << c.Decls;
  }
}

TEST(CSSShorthands, FourSidesByValueCount) {
  // One to four values go clockwise from the top, and a side without its own value takes the
  // opposite one: with 1px 2px 3px the left side gets the 2px of the right. A single value serves
  // every side, and a fifth value is ignored.
  RunCases({
      {"margin: 1px", {"margin-top: 1px", "margin-right: 1px", "margin-bottom: 1px", "margin-left: 1px"}},
      {"margin: 1px 2px", {"margin-top: 1px", "margin-right: 2px", "margin-bottom: 1px", "margin-left: 2px"}},
      {"margin: 1px 2px 3px", {"margin-top: 1px", "margin-right: 2px", "margin-bottom: 3px", "margin-left: 2px"}},
      {"margin: 1px 2px 3px 4px 5px", {"margin-top: 1px", "margin-right: 2px", "margin-bottom: 3px", "margin-left: 4px"}},
      {"padding: 0 auto", {"padding-top: 0", "padding-right: auto", "padding-bottom: 0", "padding-left: auto"}},
      // Arithmetic without calc() cannot be divided among the sides.
      {"padding: 2px + 3px", {"padding: 2px + 3px"}},
      {"border-radius: 4px 8px", {"border-top-left-radius: 4px", "border-top-right-radius: 8px",
                                  "border-bottom-right-radius: 4px", "border-bottom-left-radius: 8px"}},
      {"border-width: thin 2px 3px", {"border-top-width: thin", "border-right-width: 2px",
                                      "border-bottom-width: 3px", "border-left-width: 2px"}},
      {"border-color: red #00f", {"border-top-color: red", "border-right-color: 00f",
                                  "border-bottom-color: red", "border-left-color: 00f"}},
      // wavy is no line style: those sides are dropped, the others stay.
      {"border-style: dotted wavy", {"border-top-style: dotted", "border-bottom-style: dotted"}},
  });
}

TEST(CSSShorthands, TwoAxes) {
  RunCases({
      {"overflow: hidden", {"overflow-x: hidden", "overflow-y: hidden"}},
      {"overflow: hidden scroll", {"overflow-x: hidden", "overflow-y: scroll"}},
      {"background-position: center", {"background-position-x: center", "background-position-y: center"}},
      {"background-position: 10px 20%", {"background-position-x: 10px", "background-position-y: 20%"}},
      {"background-position: left top", {"background-position-x: left", "background-position-y: top"}},
  });
}

// A position keyword goes to its own axis wherever it is written; a lone one centres the
// other axis.
TEST(CSSShorthands, BackgroundPositionKeywordsFindTheirAxis) {
  // In "bottom 10px" the keyword takes y and the length is left for x; in "top center", center
  // fits either axis and takes the one that is free. In "right 10px" the written order already
  // fits.
  RunCases({
      {"background-position: bottom 10px", {"background-position-x: 10px", "background-position-y: bottom"}},
      {"background-position: top left", {"background-position-x: left", "background-position-y: top"}},
      {"background-position: top center", {"background-position-x: center", "background-position-y: top"}},
      {"background-position: center left", {"background-position-x: left", "background-position-y: center"}},
      {"background-position: center bottom", {"background-position-x: center", "background-position-y: bottom"}},
      {"background-position: top", {"background-position-x: center", "background-position-y: top"}},
      {"background-position: right", {"background-position-x: right", "background-position-y: center"}},
      {"background-position: right 10px", {"background-position-x: right", "background-position-y: 10px"}},
  });
  // The vertical keyword compiles as the bottom edge of the y axis.
  auto rule = Expanded("background-position: bottom 10px");
  ASSERT_TRUE(rule);
  const TCSSValue* y = Find(*rule, u"background-position-y");
  ASSERT_TRUE(y);
  EXPECT_TRUE(y->Measure.Flags.Contains(mfBottom));
  EXPECT_EQ(y->Measure.FValue, 100);
}

// "H / V": each corner gets its horizontal and its vertical radius, spread over the corners by
// the one-to-four-value rule on either side of the slash.
TEST(CSSShorthands, BorderRadiusSlash) {
  // Each side of the slash is spread by itself. In 1px 2px 3px 4px / 5px 6px 7px the vertical list
  // has no fourth value and reuses its second, so the bottom left corner gets 4px / 6px. A second
  // slash ends the vertical list, and without a horizontal radius nothing is produced.
  RunCases({
      {"border-radius: 4px / 6px",
       {"border-top-left-radius: 4px / 6px", "border-top-right-radius: 4px / 6px",
        "border-bottom-right-radius: 4px / 6px", "border-bottom-left-radius: 4px / 6px"}},
      {"border-radius: 4px 8px / 2px",
       {"border-top-left-radius: 4px / 2px", "border-top-right-radius: 8px / 2px",
        "border-bottom-right-radius: 4px / 2px", "border-bottom-left-radius: 8px / 2px"}},
      {"border-radius: 1px 2px 3px 4px / 5px 6px 7px",
       {"border-top-left-radius: 1px / 5px", "border-top-right-radius: 2px / 6px",
        "border-bottom-right-radius: 3px / 7px", "border-bottom-left-radius: 4px / 6px"}},
      {"border-radius: 10% / 5% 1px",
       {"border-top-left-radius: 10% / 5%", "border-top-right-radius: 10% / 1px",
        "border-bottom-right-radius: 10% / 5%", "border-bottom-left-radius: 10% / 1px"}},
      {"border-radius: calc(1px + 2px) / 3px",
       {"border-top-left-radius: calc ( 1px + 2px ) / 3px", "border-top-right-radius: calc ( 1px + 2px ) / 3px",
        "border-bottom-right-radius: calc ( 1px + 2px ) / 3px",
        "border-bottom-left-radius: calc ( 1px + 2px ) / 3px"}},
      // No vertical radii: circular corners of the horizontal ones, never a "/" of its own.
      {"border-radius: 4px 8px /", {"border-top-left-radius: 4px", "border-top-right-radius: 8px",
                                    "border-bottom-right-radius: 4px", "border-bottom-left-radius: 8px"}},
      {"border-radius: / 4px", {}},
      {"border-radius: 1px / 2px / 3px",
       {"border-top-left-radius: 1px / 2px", "border-top-right-radius: 1px / 2px",
        "border-bottom-right-radius: 1px / 2px", "border-bottom-left-radius: 1px / 2px"}},
  });
  // Both radii of a corner are compiled.
  auto rule = Expanded("border-radius: 4px 8px / 6px");
  ASSERT_TRUE(rule);
  const TCSSValue* tr = Find(*rule, u"border-top-right-radius");
  ASSERT_TRUE(tr);
  // Measure is the horizontal radius and Measure2 the vertical one: the top right corner takes the
  // second value, 8px, from before the slash and the only value, 6px, from behind it.
  EXPECT_EQ(tr->Measure.FValue, 8);
  EXPECT_EQ(tr->Measure2->FValue, 6);
  EXPECT_FALSE(tr->Measure2->Flags.Contains(mfInitial));
}

// A var() among several values may stand for any number of sides: every side keeps the whole
// value, and the style picks its own part once the reference is replaced (CSSSideRun).
TEST(CSSShorthands, ReferencesAmongSidesKeepTheWholeValue) {
  // A calc() counts as one value whatever it contains, so the number of values is known and the
  // split is done at once; a var() leaves that number open.
  RunCases({
      {"margin: var(--a) 0", {"margin-top: var ( --a ) 0", "margin-right: var ( --a ) 0",
                              "margin-bottom: var ( --a ) 0", "margin-left: var ( --a ) 0"}},
      {"padding: calc(1px + 2px) 3px", {"padding-top: calc ( 1px + 2px )", "padding-right: 3px",
                                        "padding-bottom: calc ( 1px + 2px )", "padding-left: 3px"}},
  });
  // Other shorthands keep a value with a reference whole: which part it stands for is known only
  // once it is replaced. Split as it stands, a reference in a border stands for the colour.
  RunCases({
      {"border: 1px var(--c) solid", {"border: 1px var ( --c ) solid"}},
      {"font: var(--f) serif", {"font: var ( --f ) serif"}},
      {"overflow: var(--o)", {"overflow: var ( --o )"}},
      {"outline: thin var(--s) red !important", {"outline: thin var ( --s ) red !"}},
  });
  RunCases({{"border: 1px var(--c) solid", {"border-width: 1px", "border-color: var ( --c )", "border-top-style: solid",
                                            "border-right-style: solid", "border-bottom-style: solid",
                                            "border-left-style: solid"}}},
           true);
  struct TSide {
    const char* Value;
    int32_t Side;
    const char* Run;
  } cases[] = {{"1px", 3, "1px"},           {"1px 2px", 1, "2px"},  {"1px 2px", 2, "1px"},
               {"1px 2px 3px", 3, "2px"},   {"1px 2px 3px 4px", 3, "4px"},
               {"calc(1px + 2px) 5px", 2, "calc ( 1px + 2px )"}};
  for (const TSide& c : cases) {
    SCOPED_TRACE(c.Value);
    auto rule = Expanded(std::string("x: ") + c.Value);
    ASSERT_TRUE(rule);
    ASSERT_FALSE(rule->Values.empty());
    const TCSSTokens& t = rule->Values[0].Tokens;
    // CSSSideRun reports the first and the last token of the side's value, both included. For
    // calc(1px + 2px) 5px and side 2 there are two values, so the bottom repeats the top and the
    // run covers the whole calc with its parentheses.
    int32_t first = -1, last = -1;
    ASSERT_TRUE(CSSSideRun(t, c.Side, first, last));
    std::string run;
    for (int32_t i = first; i <= last; ++i) run += (i > first ? " " : "") + U8(t[size_t(i)].Name);
    EXPECT_EQ(run, c.Run);
  }
  int32_t first = 0, last = 0;
  EXPECT_FALSE(CSSSideRun(TCSSTokens(), 0, first, last));
}

// A function and its arguments are one value of a side, not one side per token.
TEST(CSSShorthands, FunctionsStayWholeOnEachSide) {
  RunCases({
      {"margin: calc(1px + 2%) 3px",
       {"margin-top: calc ( 1px + 2% )", "margin-right: 3px", "margin-bottom: calc ( 1px + 2% )",
        "margin-left: 3px"}},
      {"padding: var(--gap)", {"padding-top: var ( --gap )", "padding-right: var ( --gap )",
                               "padding-bottom: var ( --gap )", "padding-left: var ( --gap )"}},
  });
  auto rule = Expanded("border-color: rgb(0, 0, 255) red");
  ASSERT_TRUE(rule);
  ASSERT_EQ(rule->CompiledValues.size(), 4u);
  // Colours are 0xAARRGGBB, so opaque blue is 0xFF0000FF. The resolved colour of a function is on
  // its first token. Sides 0 and 2 share the rgb() value, and side 1 takes red.
  EXPECT_EQ(rule->CompiledValues[0].Tokens[0].Color(), 0xFF0000FFu);
  EXPECT_EQ(rule->CompiledValues[2].Tokens[0].Color(), 0xFF0000FFu);
  EXPECT_EQ(rule->CompiledValues[1].Tokens[0].Color(), 0xFFFF0000u);
  // The compiled measure of a calc() side sees the whole expression.
  rule = Expanded("margin: calc(10px + 5px)");
  ASSERT_TRUE(rule);
  const TCSSValue* top = Find(*rule, u"margin-top");
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->Measure.Calc);
}

TEST(CSSShorthands, Font) {
  // Longhands come in the order their parts are written, and a style or weight that was not given
  // is added at the end as normal, so that an earlier italic or bold does not last. Of two normal
  // keywords the first is the style and the second the weight. A comma at the end of the family
  // list is dropped.
  RunCases({
      // The family list stays one value, commas and all, as font-family holds it.
      {"font: italic bold 12px/1.5 Georgia, serif",
       {"font-style: italic", "font-weight: bold", "font-size: 12px", "line-height: 1.5",
        "font-family: Georgia , serif"}},
      {"font: bold 12px/1.5 Georgia, serif",
       {"font-weight: bold", "font-size: 12px", "line-height: 1.5", "font-family: Georgia , serif",
        "font-style: normal"}},
      {"font: 12px Times New Roman, 'DejaVu Sans', serif",
       {"font-size: 12px", "font-family: Times New Roman , DejaVu Sans , serif", "font-style: normal",
        "font-weight: normal"}},
      {"font: 12px Arial,", {"font-size: 12px", "font-family: Arial", "font-style: normal", "font-weight: normal"}},
      // A style or weight keyword not yet taken ends a list; the later list wins the cascade.
      {"font: small-caps bold 12px Arial",
       {"font-family: small-caps", "font-weight: bold", "font-size: 12px", "font-family: Arial",
        "font-style: normal"}},
      {"font: 12px Arial", {"font-size: 12px", "font-family: Arial", "font-style: normal", "font-weight: normal"}},
      {"font: normal normal 12px x", {"font-style: normal", "font-weight: normal", "font-size: 12px", "font-family: x"}},
      {"font: 700 12px Arial", {"font-size: 700", "font-size: 12px", "font-family: Arial",
                                "font-style: normal", "font-weight: normal"}},
      {"font: bold 10pt 'Times New Roman'", {"font-weight: bold", "font-size: 10pt",
                                             "font-family: Times New Roman", "font-style: normal"}},
  });
}

TEST(CSSShorthands, Border) {
  // The style is spread over four longhands, while width and colour stay whole. Unlike font, a
  // border gets no entries for parts left out: thin alone gives just a width. The order of the
  // parts is free and decides the order of the result.
  RunCases({
      {"border: 1px solid red", {"border-width: 1px", "border-top-style: solid", "border-right-style: solid",
                                 "border-bottom-style: solid", "border-left-style: solid", "border-color: red"}},
      {"border: thin", {"border-width: thin"}},
      {"border: #abc 0", {"border-color: abc", "border-width: 0"}},
  });
  auto rule = Expanded("border: 2px dashed rgb(0, 0, 255)");
  ASSERT_TRUE(rule);
  const TCSSValue* color = Find(*rule, u"border-color");
  ASSERT_TRUE(color);
  // The colour is already resolved and held in the function token alone, so the arguments are not
  // carried along.
  ASSERT_EQ(color->Tokens.size(), 1u);
  EXPECT_EQ(color->Tokens[0].CType, ctFunction);
  EXPECT_EQ(color->Tokens[0].Color(), 0xFF0000FFu);
  EXPECT_EQ(Compiled(*rule).size(), 6u);  // width, four styles, colour: nothing from the arguments
}

// The numbers inside a colour function are no border widths.
TEST(CSSShorthands, BorderFunctionArgumentsAreNoWidths) {
  auto rule = Expanded("border: 2px solid hsl(0, 100%, 50%)");
  ASSERT_TRUE(rule);
  int widths = 0;
  // Adds 1 for each match. Find returns the first width and would hide a second one made from an
  // argument such as 100%.
  for (const TCSSValue& v : rule->CompiledValues) widths += v.Name == u"border-width";
  EXPECT_EQ(widths, 1);
  EXPECT_EQ(U8(Find(*rule, u"border-width")->Tokens[0].Name), "2px");
}

TEST(CSSShorthands, Background) {
  // A value without an image still yields background-image: none, so that an image set by an
  // earlier rule does not show through; with a url() no such entry is added.
  RunCases({
      {"background: #fff url(a.png) no-repeat left top",
       {"background-color: fff", "background-image: a.png", "background-repeat: no-repeat",
        "background-position-x: left", "background-position-y: top"}},
      {"background: red", {"background-color: red", "background-image: none"}},
      {"background: none", {"background-color: none", "background-image: none"}},
      {"background: url(a.png) 50% 50%", {"background-image: a.png"}},
      {"background: url(a.png) 10px 20px", {"background-image: a.png", "background-position-x: 10px",
                                             "background-position-y: 20px"}},
      {"background: center fixed padding-box", {"background-position-x: center",
                                                "background-attachment: fixed",
                                                "background-origin: padding-box",
                                                "background-image: none"}},
      {"background: linear-gradient(red, blue) no-repeat",
       {"background-image: linear-gradient ( red , blue ) no-repeat"}},
  });
}

// A colour function ends at its own ")": what follows it is still read.
TEST(CSSShorthands, BackgroundColourFunctionKeepsTheImage) {
  RunCases({
      {"background: rgb(255, 0, 0) url(a.png)",
       {"background-color: rgb ( 255 , 0 , 0 )", "background-image: a.png"}},
      {"background: rgba(0, 0, 0, 0.5) url(b.png) no-repeat",
       {"background-color: rgba ( 0 , 0 , 0 , 0.5 )", "background-image: b.png",
        "background-repeat: no-repeat"}},
  });
  // With References the var() is passed over together with its arguments, and the image and repeat
  // after it are read as usual.
  RunCases({{"background: var(--c) url(a.png) repeat-x", {"background-image: a.png", "background-repeat: repeat-x"}}},
           true);
  auto rule = Expanded("background: rgb(255, 0, 0) url(a.png)");
  ASSERT_TRUE(rule);
  EXPECT_EQ(Find(*rule, u"background-color")->Tokens[0].Color(), 0xFFFF0000u);
}

TEST(CSSShorthands, TextDecoration) {
  RunCases({
      {"text-decoration: underline dotted #f00",
       {"text-decoration-line: underline", "text-decoration-style: dotted", "text-decoration-color: f00"}},
      {"text-decoration: underline red", {"text-decoration-line: underline"}},
  });
  auto rule = Expanded("text-decoration: inherit");
  ASSERT_TRUE(rule);
  ASSERT_EQ(rule->CompiledValues.size(), 1u);
  // The keyword inherit is not split into line, style and colour: one value is left, and the
  // keyword is stored in the same slot as a colour.
  EXPECT_EQ(rule->CompiledValues[0].Tokens[0].Color(), CSSInheritValue);
}

TEST(CSSShorthands, ByTokenKind) {
  // Plain numbers of flex fill grow first and then shrink, so 2 0 100px gives grow 2, shrink 0 and
  // the length as basis.
  RunCases({
      {"flex: 1 1 auto", {"flex-grow: 1", "flex-shrink: 1"}},
      {"flex: 2 0 100px", {"flex-grow: 2", "flex-shrink: 0", "flex-basis: 100px"}},
      {"outline: solid red 1px", {"outline-style: solid", "outline-color: red", "outline-width: 1px"}},
      {"outline: dashed #0f0", {"outline-style: dashed", "outline-color: 0f0"}},
      {"list-style: square inside", {"list-style-type: square"}},
  });
}

// The parts of outline, list-style and flex may come in any order: each token goes to the
// longhand its kind fits, and a function with its arguments counts as one.
TEST(CSSShorthands, ByTokenKindInAnyOrder) {
  // The result has a fixed order whatever order was written: style, colour, width for outline and
  // grow, shrink, basis for flex. In flex: 30px 2 the plain number fits grow and the length fits
  // basis. Once solid has filled the style of an outline, dotted is ignored.
  RunCases({
      {"outline: thick dotted red", {"outline-style: dotted", "outline-color: red", "outline-width: thick"}},
      {"outline: 1px solid red", {"outline-style: solid", "outline-color: red", "outline-width: 1px"}},
      {"outline: red 2px", {"outline-color: red", "outline-width: 2px"}},
      {"outline: #00f medium", {"outline-color: 00f", "outline-width: medium"}},
      {"outline: rgb(0, 0, 255) dashed 1px",
       {"outline-style: dashed", "outline-color: rgb ( 0 , 0 , 255 )", "outline-width: 1px"}},
      {"outline: solid dotted", {"outline-style: solid"}},  // one style only
      {"list-style: inside square", {"list-style-type: square"}},
      {"list-style: disc inside", {"list-style-type: disc"}},
      {"flex: 30px 2", {"flex-grow: 2", "flex-basis: 30px"}},
      // The numbers inside calc() are no grow or shrink factors.
      {"flex: 1 calc(10px + 5%)", {"flex-grow: 1", "flex-basis: calc ( 10px + 5% )"}},
  });
  auto rule = Expanded("outline: dotted 2px rgb(255, 0, 0)");
  ASSERT_TRUE(rule);
  const TCSSValue* color = Find(*rule, u"outline-color");
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Tokens[0].Color(), 0xFFFF0000u);
  const TCSSValue* style = Find(*rule, u"outline-style");
  ASSERT_TRUE(style);
  // Color() also carries a keyword as its enumeration value, so what the number means depends on
  // the property.
  EXPECT_EQ(style->Tokens[0].Color(), uint32_t(lsDotted));
}

TEST(CSSShorthands, CarriedOverAndLeftOut) {
  // An unknown name or a keyword the property does not have leaves no entry. border-top is known
  // but kept whole and not split. Declarations stay in their written order, so margin-top: 2px
  // comes behind the 1px from margin and wins.
  RunCases({
      {"-webkit-transition: all 1s", {}},
      {"foo: bar", {}},
      {"color: red", {"color: red"}},
      {"border-top: 1px solid red", {"border-top: 1px solid red"}},
      {"display: blockish", {}},  // a keyword outside its enumeration
      {"font-weight: 600", {"font-weight: 600"}},
      {"margin: 1px; margin-top: 2px", {"margin-top: 1px", "margin-right: 1px", "margin-bottom: 1px",
                                        "margin-left: 1px", "margin-top: 2px"}},
  });
}

TEST(CSSShorthands, LonghandRecords) {
  auto rule = Expanded("margin: 1px !important; color: red");
  ASSERT_TRUE(rule);
  ASSERT_EQ(rule->CompiledValues.size(), 5u);
  // A longhand made from a shorthand has no place in the source text: its name token is ctUnknown,
  // its position is 0 and Section is null, so code that walks compiled values has to allow for a
  // null Section. Importance and the property record are filled in for each one.
  for (int i = 0; i < 4; ++i) {
    const TCSSValue& v = rule->CompiledValues[size_t(i)];
    EXPECT_TRUE(v.Important);
    EXPECT_EQ(v.NameToken.CType, ctUnknown);
    EXPECT_EQ(v.NameToken.StartPos, 0);
    EXPECT_EQ(v.Section, nullptr);
    ASSERT_TRUE(v.PropRec);
    EXPECT_EQ(v.PropRec->Name, v.Name);
  }
  EXPECT_EQ(rule->CompiledValues[0].PropRec->Id, cspMarginTop);
  EXPECT_EQ(rule->CompiledValues[0].Measure.FValue, 1.0f);
  // A declaration that needs no split is carried over with its own name token, position and
  // Section. The !important of the margin before it does not spread to it.
  const TCSSValue& kept = rule->CompiledValues[4];
  EXPECT_EQ(kept.Section, rule.get());
  EXPECT_FALSE(kept.Important);
  EXPECT_GT(kept.NameToken.StartPos, 0);
  EXPECT_EQ(kept.Tokens[0].Color(), 0xFFFF0000u);
}

// Each run rebuilds the list from nothing.
TEST(CSSShorthands, RunsAgainFromNothing) {
  auto rule = Expanded("margin: 1px 2px; border: 1px solid rgb(1, 2, 3)");
  ASSERT_TRUE(rule);
  std::vector<std::string> first = Compiled(*rule);
  // The second run starts from the same Values, so the expansion must leave them usable and clear
  // its list first; appending would give twenty entries instead of ten.
  ExpandShorthands(*rule);
  EXPECT_EQ(Compiled(*rule), first);
  rule->Values.erase(rule->Values.begin());
  ExpandShorthands(*rule);
  EXPECT_EQ(Compiled(*rule).size(), 6u);
}

TEST(CSSShorthands, FunctionEnd) {
  TCSSParser p(u"x { a: f(g(1), 2) h(3 }");
  ASSERT_TRUE(p.NextSection());
  // The rule is read in place and still belongs to the parser, so p has to live as long as t.
  const TCSSTokens& t = p.Section->Values[0].Tokens;
  // f ( g ( 1 ) , 2 ) h ( 3
  ASSERT_EQ(t.size(), 12u);
  // Nested parentheses are counted: from f at 0, the ")" at 5 belongs to g, and the one at 8 is
  // the match.
  EXPECT_EQ(CSSFunctionEnd(t, 0), 8);
  EXPECT_EQ(CSSFunctionEnd(t, 2), 5);
  EXPECT_EQ(CSSFunctionEnd(t, 9), 11);  // unclosed: the last index
  TCSSTokens lone(1);
  lone[0].CType = ctFunction;
  // With no "(" behind it, a function ends at its own index.
  EXPECT_EQ(CSSFunctionEnd(lone, 0), 0);
}

}  // namespace
