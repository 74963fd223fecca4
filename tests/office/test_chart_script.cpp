/*
 * Exercises the script expression engine: a text is parsed when TScriptExpression is constructed
 * and computed when Evaluate runs, so refused texts throw before evaluation starts. Variables are
 * resolved at evaluation, first from values given through SetVar and then through the
 * OnGetVariable callback, while functions come from a shared registry that must already hold them
 * at construction. Results are variants, which the tests mostly read through the ScriptTo
 * conversions. Tests that register functions also unregister them, since the registry outlives a
 * single expression.
 */
#include "office/charts/script_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// The callback is attached after parsing and before Evaluate, which is enough because names are
// looked up only during evaluation.
rtl::Variant Eval(const String& Text, const TScriptVariableEvent& Lookup = nullptr) {
  TScriptExpression e(Text);
  e.OnGetVariable = Lookup;
  return e.Evaluate();
}

// Texts that read as numbers act as numbers: '2'+'3' is 5 and '10' > '9' holds, though text order
// would put '1' before '9'. Otherwise + joins, so 'x'+1 is x1. 10-4-3 gives 3 by grouping from the
// left; from the right it would be 9.
TEST(ChartScript, OperatorsAndPrecedence) {
  struct Case {
    const char16_t* Text;
    const char* Result;  // VarToStr of the value
  } cases[] = {
      {u"1+2*3", "7"},          {u"(1+2)*3", "9"},         {u"-2*3", "-6"},        {u"--4", "4"},
      {u"7/2", "3.5"},          {u"10-4-3", "3"},          {u"12/3/2", "2"},       {u"2.5e1", "25"},
      {u"'a'+'b'", "ab"},       {u"'2'*'3'", "6"},         {u"'2'+'3'", "5"},      {u"'x'+1", "x1"},
      {u"'it''s'", "it's"},     {u"\"q\"", "q"},           {u"1 < 2", "True"},     {u"2 <= 1", "False"},
      {u"3 = 3.0", "True"},     {u"3 == '3'", "True"},     {u"1 <> 2", "True"},    {u"1 != 1", "False"},
      {u"'abc' < 'abd'", "True"}, {u"'10' > '9'", "True"}, {u"2 >= 2", "True"},
      {u"1 < 2 AND 2 < 3", "True"}, {u"1 > 2 or 2 > 3", "False"}, {u"not 1 = 2", "True"},
      {u"not (1 < 2 and true)", "False"}, {u"TRUE and not FALSE", "True"},
      {u"9223372036854775807 + 1", "9.22337203685478E18"},  // beyond 64 bits in doubles
      {u"1/0 > 1e308", "True"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(ScriptToStr(Eval(c.Text))), c.Result) << U8(c.Text);
}

TEST(ChartScript, VariablesComeFromSetVarThenTheLookup) {
  int asked = 0;
  auto lookup = [&asked](const String& Name, rtl::Variant& V) {
    ++asked;
    if (Name == u"price") {
      V = String(u"2");
      return true;
    }
    return false;
  };
  // Brackets let a name hold a hyphen that would otherwise read as a minus. With price answered as
  // the text 2, the sum is 2*3+1 = 7.
  TScriptExpression e(u"price * qty + [unit-count]");
  e.OnGetVariable = lookup;
  e.SetVar(u"qty", int64_t(3));
  e.SetVar(u"unit-count", int64_t(1));
  EXPECT_EQ(ScriptToFloat(e.Evaluate()), 7.0);
  EXPECT_EQ(asked, 1);  // only price went to the lookup
  // A variable nothing answers for is unassigned, and so is arithmetic or comparison with it;
  // conditions read it as False.
  EXPECT_TRUE(rtl::VarIsNull(Eval(u"missing + 1", lookup)));
  EXPECT_TRUE(rtl::VarIsNull(Eval(u"missing > 5", lookup)));
  EXPECT_EQ(U8(ScriptToStr(Eval(u"missing or 1 = 1", lookup))), "True");
  EXPECT_EQ(U8(ScriptToStr(Eval(u"not missing", lookup))), "True");
}

TEST(ChartScript, RegisteredFunctions) {
  RegisterScriptFunction(u"Twice", 1, 1, [](std::span<const rtl::Variant> a) {
    return rtl::Variant(ScriptToFloat(a[0]) * 2);
  });
  // A maximum of -1 sets no upper limit on the arguments.
  RegisterScriptFunction(u"count", 0, -1, [](std::span<const rtl::Variant> a) {
    return rtl::Variant(int64_t(a.size()));
  });
  // Names match in any letter case, and the text '1.5' is converted: 4*2 + 1.5*2 = 11.
  EXPECT_EQ(ScriptToFloat(Eval(u"twice(4) + TWICE('1.5')")), 11.0);
  EXPECT_EQ(ScriptToInt(Eval(u"count()")), 0);
  EXPECT_EQ(ScriptToInt(Eval(u"count(1, 'a', count(2, 3))")), 3);
  EXPECT_THROW(TScriptExpression(u"twice(1, 2)"), EScriptError);  // argument count
  EXPECT_THROW(TScriptExpression(u"twice()"), EScriptError);
  EXPECT_THROW(TScriptExpression(u"readfile('x')"), EScriptError);  // unknown function
  UnregisterScriptFunction(u"twice");
  EXPECT_THROW(TScriptExpression(u"twice(1)"), EScriptError);
  UnregisterScriptFunction(u"count");
}

TEST(ChartScript, SyntaxErrorsAreRefused) {
  // Braces are needed in the check: TScriptExpression(t) as a statement would declare a new
  // variable t instead of parsing the text.
  for (const char16_t* t : {u"1 +", u"(1", u"1 2", u"'abc", u"#", u"a b", u"*2", u"(", u")", u"1 and", u"!1",
                            u"[name", u"f(1,", u"and"})
    EXPECT_THROW(TScriptExpression{t}, EScriptError) << U8(t);
}

TEST(ChartScript, DepthAndLengthBounds) {
  auto nested = [](int n, const char16_t* open, const char16_t* close) {
    String s;
    for (int i = 0; i < n; ++i) s += open;
    s += u"1";
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  EXPECT_EQ(ScriptToInt(Eval(nested(200, u"(", u")"))), 1);
  EXPECT_THROW(TScriptExpression(nested(300, u"(", u")")), EScriptError);
  // The depth bound must stop the parser itself, or nesting this deep could exhaust the call
  // stack.
  EXPECT_THROW(TScriptExpression(nested(100000, u"(", u")")), EScriptError);
  EXPECT_THROW(TScriptExpression(nested(300, u"-", u"")), EScriptError);
  EXPECT_THROW(TScriptExpression(nested(300, u"not ", u"")), EScriptError);
  // A chain of operators is a tree as deep as it is long.
  String chain = u"1";
  for (int i = 0; i < 100; ++i) chain += u"+1";
  EXPECT_EQ(ScriptToInt(Eval(chain)), 101);
  // These extend the same chain, so it now holds 400 additions.
  for (int i = 0; i < 300; ++i) chain += u"+1";
  EXPECT_THROW(TScriptExpression{chain}, EScriptError);
  String many;
  for (int i = 0; i < 6000; ++i) many += u"f(";
  EXPECT_THROW(TScriptExpression{many}, EScriptError);
  // More tokens than the bound, however shallow.
  String flat = u"count(";
  for (int i = 0; i < 6000; ++i) flat += u"1,";
  flat += u"1)";
  // Registered so that the refusal can't come from an unknown name; the call itself is one level
  // deep with about 12,000 tokens.
  RegisterScriptFunction(u"count", 0, -1, [](std::span<const rtl::Variant> a) { return rtl::Variant(int64_t(a.size())); });
  EXPECT_THROW(TScriptExpression{flat}, EScriptError);
  UnregisterScriptFunction(u"count");
}

TEST(ChartScript, ConversionsAndComparison) {
  EXPECT_EQ(ScriptToFloat(String(u"2,5")), 2.5);
  EXPECT_EQ(ScriptToFloat(String(u"abc")), 0.0);
  EXPECT_EQ(ScriptToFloat(rtl::Variant()), 0.0);
  EXPECT_EQ(ScriptToInt(3.9), 3);
  EXPECT_EQ(ScriptToInt(-3.9), -3);
  EXPECT_EQ(ScriptToInt(String(u"42")), 42);
  // Values beyond 64 bits saturate instead of overflowing.
  EXPECT_EQ(ScriptToInt(1e300), INT64_MAX);
  EXPECT_EQ(ScriptToInt(std::nan("")), 0);
  EXPECT_TRUE(ScriptToBool(String(u"TRUE")));
  EXPECT_FALSE(ScriptToBool(String(u"0")));
  EXPECT_FALSE(ScriptToBool(rtl::Variant()));
  EXPECT_EQ(ScriptCompare(int64_t(2), String(u"10")), -1);      // numbers by value
  EXPECT_EQ(ScriptCompare(String(u"b"), String(u"a")), 1);       // texts by code unit
  EXPECT_EQ(ScriptCompare(rtl::Variant(), int64_t(-5)), -1);     // unassigned first
  EXPECT_EQ(ScriptCompare(std::nan(""), 1.0), -1);
  EXPECT_EQ(ScriptCompare(2.0, int64_t(2)), 0);
}

}  // namespace
}  // namespace qv
