#include <gtest/gtest.h>

#include <climits>

#include "css/css_calc.h"
#include "css/css_length.h"
#include "css/css_tokenizer.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

class TFontStyle : public TMeasureContext {
 public:
  float FontSize = 10;
  float Zoom = 1;
  float MeasureFontSize() const override { return FontSize; }
  float MeasureZoom() const override { return Zoom; }
};

// The value tokens as the parser keeps them: without white space and comments.
TCSSTokens ValueTokens(const String& S) {
  TCSSTokenizer t(S);
  TCSSTokens tokens;
  for (;;) {
    bool more = t.NextToken();
    if (t.Eof) break;
    if (t.Token.CType != ctSpace && t.Token.CType != ctComment) tokens.push_back(t.Token);
    if (!more) break;
  }
  return tokens;
}

// A measure decoded from calc() tokens, as the compile step makes it.
TMeasure CalcMeasure(TCSSTokens& Tokens, const float* Base = nullptr,
                     TMeasureContext* Style = nullptr) {
  TCSSTokenSequence ts;
  ts.Init(&Tokens);
  TMeasure m;
  m.Decode(ts);
  m.Parent = Base;
  m.Style = Style;
  return m;
}

struct TCalcCase {
  const char16_t* Text;
  float Base;  // 0: no percent base
  float Px;
};

}  // namespace

TEST(CSSCalc, Expressions) {
  const TCalcCase cases[] = {
      {u"calc(100% - 20px)", 300, 280},
      {u"calc(100% - 20px)", 200, 180},
      {u"calc(2 * 10px + 5px)", 0, 25},
      {u"calc(2 * (10px + 5px))", 0, 30},
      {u"calc(-10px + 30px)", 0, 20},
      {u"calc(100% / 3)", 300, 100},
      {u"calc(1px + 2px * 3)", 0, 7},
      {u"calc((1px + 2px) * 3)", 0, 9},
      {u"calc(10px - 2px - 3px)", 0, 5},
      {u"calc(24px / 2 / 3)", 0, 4},
      {u"calc(- 2px * 3)", 0, -6},
      {u"calc(- (1px + 2px))", 0, -3},
      {u"calc(10px - -5px)", 0, 15},
      {u"calc(1in + 1cm * 0)", 0, 96},
      {u"calc(50% + 1em)", 100, 60},  // em through the measure's style (10 px)
      {u"calc([1px + 2px) * 2)", 0, 6},  // "[" opens a group
      // Nested calc() is a parenthesised group, never a second evaluation of the same list.
      {u"calc(2 * calc(10px + 5px))", 0, 30},
      {u"calc(calc(100% / 4) + calc(1px))", 400, 101},
      // Broken expressions never raise.
      {u"calc(10px / 0)", 0, 10},
      {u"calc(10px +)", 0, 10},
      {u"calc()", 0, 0},
      {u"calc(* 5px)", 0, 5},
      {u"calc(10px + 5px", 0, 5},  // no closing parenthesis: the last operand
      {u"calc())))", 0, 0},
      {u"calc(((((1px", 0, 1},
  };
  TFontStyle style;
  for (const TCalcCase& c : cases) {
    TCSSTokens tokens = ValueTokens(c.Text);
    float base = c.Base;
    TMeasure m = CalcMeasure(tokens, c.Base != 0 ? &base : nullptr, &style);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text));
    ASSERT_EQ(m.Calc, &tokens);
    EXPECT_FLOAT_EQ(m.Px(), c.Px);
  }
}

TEST(CSSCalc, EvaluatedAgainAtEveryResolution) {
  TCSSTokens tokens = ValueTokens(u"calc(100% - 20px)");
  float base = 300;
  TMeasure m = CalcMeasure(tokens, &base);
  EXPECT_FLOAT_EQ(m.Px(), 280);
  EXPECT_EQ(m.FMUnit, muPX);
  EXPECT_EQ(m.Calc, &tokens);  // kept for the next resolution
  EXPECT_FALSE(m.GetAuto());
  base = 100;
  EXPECT_FLOAT_EQ(m.Px(), 80);
}

TEST(CSSCalc, ScaledAndZoomed) {
  TCSSTokens tokens = ValueTokens(u"calc(10px + 5.25px)");
  TFontStyle style;
  style.Zoom = 2;
  TMeasure m = CalcMeasure(tokens, nullptr, &style);
  EXPECT_EQ(m.ScaledPx(), 31);  // 2 x 15.25 = 30.5, halves away from zero
  // A zero operand does not make the result zero.
  TCSSTokens zero = ValueTokens(u"calc(5px + 0px)");
  TMeasure z = CalcMeasure(zero);
  EXPECT_FLOAT_EQ(z.Px(), 5);
  EXPECT_FLOAT_EQ(z.Px(), 5);
  // Results beyond the integer range saturate; a result that is no number gives 0.
  TCSSTokens huge = ValueTokens(u"calc(1e37px * 1e37)");
  EXPECT_EQ(CalcMeasure(huge).ScaledPx(), INT32_MAX);
  TCSSTokens nan = ValueTokens(u"calc(1e37px * 1e37 - 1e37px * 1e37)");
  EXPECT_EQ(CalcMeasure(nan).ScaledPx(), 0);
}

TEST(CSSCalc, Stacks) {
  TCalcValueStack values;
  TCalcOperatorStack ops;
  PushCalcValue(values, 1.5f);
  PushCalcValue(values, 2);
  EXPECT_EQ(PopCalcValue(values), 2);
  EXPECT_EQ(PopCalcValue(values), 1.5f);
  try {
    PopCalcValue(values);
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Pop from empty val stack");
  }
  PushCalcOperator(ops, u'+');
  EXPECT_EQ(PopCalcOperator(ops), u'+');
  try {
    PopCalcOperator(ops);
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Pop from empty op stack");
  }
}

TEST(CSSCalc, Precedence) {
  struct {
    Char Op;
    int32_t Precedence;
  } const cases[] = {{u'(', -1}, {u'm', 0}, {u'*', 1}, {u'/', 1},
                     {u'+', 2},  {u'-', 2}, {u')', 3}, {u'x', 2}};
  for (const auto& c : cases) EXPECT_EQ(CalcPrecedence(c.Op), c.Precedence) << char(c.Op);
}
