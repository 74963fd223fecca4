/*
 * Turns CSS text into tokens, measures and colours and compares the results with fixed numbers.
 * ValueTokens makes the token list, and Decoded runs a cursor over it to fill a measure; Measure
 * skips the text and sets number and unit directly. Resolving to pixels then reads the style and
 * the percent base through the pointers held in the measure, so those objects, and a token list
 * that calc() refers to, must outlive it. The last tests drive the token cursor itself and its
 * colour reading, which writes results back into the tokens.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

#include "css/css_length.h"
#include "css/css_token_sequence.h"
#include "css/css_tokenizer.h"
#include "markup/colour_values.h"

using namespace qv;

namespace {

// A computed style as far as lengths need one.
class TTestStyle : public TMeasureContext {
 public:
  float FontSize = 16;
  float Zoom = 1;
  bool HasParent = false;
  TMeasure RootFontSize;  // bound to RootStyle
  // Holds corner coordinates, not a size: the viewport test's (100, 50, 1100, 550) is 1000 wide
  // and 500 high.
  rtl::TRectF View;
  bool HasView = false;
  float Scale = 1;

  float MeasureFontSize() const override { return FontSize; }
  float MeasureZoom() const override { return Zoom; }
  // The copy takes the Style pointer of RootFontSize along, so a root size in em resolves against
  // that style and not this one. Returning false leaves M alone and makes rem fall back to 13 px.
  bool MeasureRootFontSize(TMeasure& M) const override {
    if (!HasParent) return false;
    M = RootFontSize;
    return true;
  }
  const rtl::TRectF* MeasureViewRect() const override { return HasView ? &View : nullptr; }
  float MeasurePixelScale() const override { return Scale; }
};

// The value tokens as the parser keeps them: without white space and comments.
TCSSTokens ValueTokens(const String& S) {
  TCSSTokenizer t(S);
  TCSSTokens tokens;
  for (;;) {
    // The final token can arrive together with a false result, so it is stored before "more" ends
    // the loop. Only Eof means that there is no token to keep.
    bool more = t.NextToken();
    if (t.Eof) break;
    if (t.Token.CType != ctSpace && t.Token.CType != ctComment) tokens.push_back(t.Token);
    if (!more) break;
  }
  return tokens;
}

// SetValue comes last because it also clears the auto state. A Value of 0 would leave the measure
// auto, since SetValue does nothing when the number equals the one already held; a test that needs
// a real zero sets another number first.
TMeasure Measure(float Value, TMeasureUnit Unit, TMeasureContext* Style = nullptr,
                 const float* Base = nullptr) {
  TMeasure m;
  m.Style = Style;
  m.Parent = Base;
  m.FMUnit = Unit;
  m.SetValue(Value);
  return m;
}

// Start is a copy, so the caller's measure stays as it was. For calc() the result points at Tokens
// itself, not at the local sequence, so the list must live as long as the returned measure.
TMeasure Decoded(TCSSTokens& Tokens, TMeasure Start = TMeasure()) {
  TCSSTokenSequence ts;
  ts.Init(&Tokens);
  Start.Decode(ts);
  return Start;
}

}  // namespace

TEST(CSSLength, AbsoluteUnits) {
  // Most rows are one inch written differently: 25.4 mm, 2.54 cm, 72 pt and 6 pc all give 96 px.
  // Without a style one ex counts as 11 px, hence 22 for two.
  struct {
    float Value;
    TMeasureUnit Unit;
    float Px;
  } const cases[] = {{1, muIN, 96},  {25.4f, muMM, 96}, {72, muPt, 96}, {2.54f, muCM, 96},
                     {6, muPC, 96},  {2, muEX, 22},     {10, muPX, 10}, {-3, muPX, -3}};
  for (const auto& c : cases) {
    TMeasure m = Measure(c.Value, c.Unit);
    EXPECT_NEAR(m.Px(), c.Px, 1e-3) << rtl::UTF16ToUTF8(MeasureUnitNames.Name(c.Unit));
  }
}

TEST(CSSLength, PercentBases) {
  float base = 300;
  // A percentage is a share of the base, 300 * 50 / 100 = 150, and gives 0 when there is no base.
  // A number without unit is a factor, 1.5 * 16 = 24, but without a base it is taken as pixels.
  EXPECT_FLOAT_EQ(Measure(50, muPercent, nullptr, &base).Px(), 150);
  EXPECT_FLOAT_EQ(Measure(50, muPercent).Px(), 0);
  float sixteen = 16;
  EXPECT_FLOAT_EQ(Measure(1.5f, muNone, nullptr, &sixteen).Px(), 24);
  EXPECT_FLOAT_EQ(Measure(1.5f, muNone).Px(), 1.5f);
  // The base is read at resolution time, not when the measure is made.
  TMeasure m = Measure(10, muPercent, nullptr, &base);
  base = 50;
  EXPECT_FLOAT_EQ(m.Px(), 5);
}

TEST(CSSLength, FontRelativeUnits) {
  TTestStyle style;
  style.FontSize = 12;
  EXPECT_FLOAT_EQ(Measure(2, muEM, &style).Px(), 24);
  // rem without a parent element: 13 px.
  EXPECT_FLOAT_EQ(Measure(1, muREM, &style).Px(), 13);
  TTestStyle root;
  root.FontSize = 20;
  style.HasParent = true;
  style.RootFontSize = Measure(20, muPX, &root);
  EXPECT_FLOAT_EQ(Measure(2, muREM, &style).Px(), 40);
  // The root's size in em resolves through the root's own style.
  style.RootFontSize = Measure(1.5f, muEM, &root);
  // 1.5em of the root's 20 px is 30, and twice that is 60. Resolving the em through the asking
  // style, with its 12 px, would give 36.
  EXPECT_FLOAT_EQ(Measure(2, muREM, &style).Px(), 60);
}

TEST(CSSLength, RemThatRefersToItselfEnds) {
  // html { font-size: 2rem } with the root being its own root: the chain is cut.
  TTestStyle style;
  style.HasParent = true;
  // The root size is itself in rem and bound to the same style, so resolving it asks for the root
  // size again. The checks below only demand a plausible finite result, not an exact one.
  style.RootFontSize = Measure(2, muREM, &style);
  float px = Measure(1, muREM, &style).Px();
  EXPECT_GT(px, 0);
  EXPECT_LT(px, 1000);
  EXPECT_GT(Measure(1, muREM, &style).ScaledPx(), 0);
}

TEST(CSSLength, ViewportUnits) {
  TTestStyle style;
  EXPECT_FLOAT_EQ(Measure(10, muVW, &style).Px(), 0);  // no element
  style.HasView = true;
  style.View = rtl::TRectF(100, 50, 1100, 550);
  style.Scale = 2;
  // A tenth of the width 1000 is 100, divided by the pixel scale 2 gives 50; for the height it is
  // 500 / 10 / 2 = 25. The left and top offsets of the view do not count.
  EXPECT_FLOAT_EQ(Measure(10, muVW, &style).Px(), 50);
  EXPECT_FLOAT_EQ(Measure(10, muVH, &style).Px(), 25);
  style.Scale = 0;  // a broken scale does not divide by zero
  EXPECT_FLOAT_EQ(Measure(10, muVW, &style).Px(), 100);
}

TEST(CSSLength, AutoAndZero) {
  TMeasure m = Measure(42, muPX);
  // Auto wins over the stored number: 42 stays in the measure but both resolutions give 0.
  m.SetAuto(true);
  EXPECT_EQ(m.Px(), 0);
  EXPECT_EQ(m.ScaledPx(), 0);
  TTestStyle style;
  TMeasure zero = Measure(5, muREM, &style);
  zero.SetValue(0);
  EXPECT_TRUE(zero.Flags.Contains(mfZero));
  EXPECT_EQ(zero.Px(), 0);
  // A zero is written without its unit, so the result is not "0rem".
  EXPECT_EQ(zero.AsString(), u"0");
}

TEST(CSSLength, ScaledPx) {
  TTestStyle style;
  // Zoom multiplies lengths but not percentages: 1in at 1.5 gives 144 and the fallback rem 13 * 2
  // = 26, while 50% of 200 stays 100. A plain number with a base is a factor only at zoom 1, where
  // 5 * 10 = 50; at zoom 2 it stays 5. Values beyond the integer range stop at its limits.
  struct {
    float Value;
    TMeasureUnit Unit;
    float Zoom, FontSize, Base;  // Base 0: no percent base
    int32_t Expected;
  } const cases[] = {
      {10.5f, muPX, 1, 16, 0, 11},    {-10.5f, muPX, 1, 16, 0, -11},
      {2.5f, muEM, 1, 1, 0, 2},       {3.5f, muEM, 1, 1, 0, 4},  // halves to even at zoom 1
      {1.25f, muEM, 2, 1, 0, 3},      // 2.5 away from zero
      {50, muPercent, 2, 16, 200, 100}, {50, muPercent, 2, 16, 0, 0},
      {3, muPX, 2, 16, 0, 6},         {1, muIN, 1.5f, 16, 0, 144},
      {5, muNone, 2, 16, 10, 5},      {5, muNone, 1, 16, 10, 50},
      {1, muREM, 2, 16, 0, 26},       {1e30f, muPX, 1, 16, 0, INT32_MAX},
      {-1e30f, muPX, 3, 16, 0, INT32_MIN},
  };
  for (const auto& c : cases) {
    style.Zoom = c.Zoom;
    style.FontSize = c.FontSize;
    float base = c.Base;
    TMeasure m = Measure(c.Value, c.Unit, &style, c.Base != 0 ? &base : nullptr);
    EXPECT_EQ(m.ScaledPx(), c.Expected)
        << c.Value << rtl::UTF16ToUTF8(MeasureUnitNames.Name(c.Unit)) << " zoom " << c.Zoom;
  }
  TMeasure plain = Measure(2.5f, muPX);  // no style: zoom 1
  // Pixels round halves away from zero even at zoom 1, whereas 2.5em at a 1 px font size gives 2
  // in the table above.
  EXPECT_EQ(plain.ScaledPx(), 3);
}

TEST(CSSLength, SetValueAndSetAuto) {
  TMeasure m;
  m.SetValue(0);  // equal to the fresh number: nothing happens
  EXPECT_TRUE(m.GetAuto());
  EXPECT_FALSE(m.Flags.Contains(mfZero));
  m.Flags.Include(mfInitial);
  TCSSTokens calc;
  m.Calc = &calc;
  // Setting a number replaces whatever stood for the value before: auto, the initial mark and the
  // calc() reference all go.
  m.SetValue(5);
  EXPECT_FALSE(m.GetAuto());
  EXPECT_FALSE(m.Flags.Contains(mfInitial));
  EXPECT_EQ(m.Calc, nullptr);
  m.SetValue(0);
  EXPECT_TRUE(m.Flags.Contains(mfZero));
  m.SetValue(1);
  EXPECT_FALSE(m.Flags.Contains(mfZero));
  m.Calc = &calc;
  // Clearing auto keeps the expression, while setting auto drops it. The plain number survives
  // both, so it is still 1 below.
  m.SetAuto(false);
  EXPECT_EQ(m.Calc, &calc);
  m.SetAuto(true);
  EXPECT_TRUE(m.GetAuto());
  EXPECT_EQ(m.Calc, nullptr);
  EXPECT_EQ(m.FValue, 1);
  m.FMUnit = muEM;
  m.SetPx(int32_t(7));
  EXPECT_EQ(m.FMUnit, muPX);
  EXPECT_FALSE(m.GetAuto());
  EXPECT_EQ(m.Px(), 7);

  TTestStyle style;
  TMeasure other = Measure(3, muEM, &style);
  TMeasure copy;
  copy.Assign(other);
  // Plain assignment does carry the style over, which the root font size depends on.
  EXPECT_EQ(copy.Style, nullptr);  // Assign keeps the own style
  EXPECT_EQ(copy.FMUnit, muEM);
  // Init puts the measure back to auto without a unit and binds it to the given style.
  copy.Init(&style);
  EXPECT_EQ(copy.FMUnit, muNone);
  EXPECT_TRUE(copy.GetAuto());
  EXPECT_EQ(copy.Style, &style);
}

TEST(CSSLength, Relative) {
  EXPECT_TRUE(Measure(5, muPercent).Relative());
  EXPECT_FALSE(Measure(5, muPX).Relative());
  EXPECT_TRUE(TMeasure().Relative());  // auto
  TMeasure m = Measure(5, muPX);
  TCSSTokens calc;
  m.Calc = &calc;
  // An expression makes even a px measure relative, because its operands may depend on a base or
  // font that is known only later.
  EXPECT_TRUE(m.Relative());
}

TEST(CSSLength, Decode) {
  // Position words become percentages: left 0, center 50, bottom 100. Case matters for "none"
  // alone among these rows: in lower case it gives auto, while "NONE" is treated like the unknown
  // word "foo" and gives a plain 0 px. A function other than calc(), such as rgb(), ends as auto.
  struct {
    const char16_t* Text;
    float Value;
    TMeasureUnit Unit;
    bool Auto;
    TMeasureFlag Flag;  // expected besides, mfChanged for none
  } const cases[] = {
      {u"12px", 12, muPX, false, mfChanged},     {u"50%", 50, muPercent, false, mfChanged},
      {u"7", 7, muPX, false, mfChanged},         {u"2em", 2, muEM, false, mfChanged},
      {u"AUTO", 0, muPX, true, mfChanged},       {u"Center", 50, muPercent, false, mfCenter},
      {u"left", 0, muPercent, false, mfLeft},    {u"bottom", 100, muPercent, false, mfBottom},
      {u"NONE", 0, muPX, false, mfChanged},      {u"none", 0, muPX, true, mfChanged},
      {u"normal", 0, muNone, false, mfInitial},  {u"foo", 0, muPX, false, mfChanged},
      {u"rgb(1,2,3)", 0, muPX, true, mfChanged}, {u"inherit", 0, muPX, false, mfInherit},
      {u"initial", 0, muPX, true, mfInitial},    {u"thick", 3, muPX, false, mfChanged},
      {u"medium", 2, muPX, false, mfChanged},    {u"XX-Large", 26, muPX, false, mfChanged},
      {u"larger", 120, muPercent, false, mfChanged}, {u"small", 14, muPX, false, mfChanged},
  };
  for (const auto& c : cases) {
    TCSSTokens tokens = ValueTokens(c.Text);
    TMeasure m = Decoded(tokens);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text));
    EXPECT_EQ(m.GetAuto(), c.Auto);
    EXPECT_FLOAT_EQ(m.FValue, c.Value);
    EXPECT_EQ(m.FMUnit, c.Unit);
    EXPECT_EQ(m.Calc, nullptr);
    // mfChanged serves as the "no flag expected" marker here, so it is never looked for in the
    // result.
    if (c.Flag != mfChanged) {
      EXPECT_TRUE(m.Flags.Contains(c.Flag));
    }
  }
  // "normal" is set and initial at once; "initial" is only initial.
  TCSSTokens normal = ValueTokens(u"normal");
  // The whole set is compared, so an extra flag fails too; the table only checks that the expected
  // one is present.
  EXPECT_EQ(Decoded(normal).Flags, (TMeasureFlags{mfNotAuto, mfInitial}));
  TCSSTokens initial = ValueTokens(u"initial");
  EXPECT_EQ(Decoded(initial).Flags, (TMeasureFlags{mfInitial}));
  // A keyword outside the table keeps the number of the measure.
  TCSSTokens foo = ValueTokens(u"foo");
  EXPECT_FLOAT_EQ(Decoded(foo, Measure(9, muEM)).FValue, 9);
  // calc keeps a reference to the whole token list.
  TCSSTokens calc = ValueTokens(u"CALC(1px + 2px)");
  TMeasure m = Decoded(calc);
  EXPECT_EQ(m.Calc, &calc);
  EXPECT_FALSE(m.GetAuto());
  // At the end of the sequence only the flags are reset.
  TCSSTokens none;
  // The list is empty, so Decode has no token to read and the 4 stays.
  TMeasure e = Decoded(none, Measure(4, muEM));
  EXPECT_EQ(e.FValue, 4);
  EXPECT_EQ(e.Flags, (TMeasureFlags{mfNotAuto}));
}

TEST(CSSLength, Parse) {
  // Parse works on raw text and is stricter about case than Decode: "12PX" keeps 12 but loses the
  // unit. A unit after an exponent is lost as well ("1e2px"), while "10r" is enough for rem and
  // "5sec" for seconds. "1-2px" is no valid number and gives 0, yet its unit is still read. Too
  // large an exponent stops at FLT_MAX.
  struct {
    const char16_t* Text;
    float Value;
    TMeasureUnit Unit;
  } const cases[] = {
      {u"12px", 12, muPX},      {u"12PX", 12, muNone},   {u"1.5e2", 150, muNone},
      {u"1e2px", 100, muNone},  {u"10r", 10, muREM},     {u"5ms", 5, muNone},
      {u"90deg", 90, muNone},   {u"-.5em", -0.5f, muEM}, {u"50%", 50, muPercent},
      {u"3in", 3, muIN},        {u"4mm", 4, muMM},       {u"2cm", 2, muCM},
      {u"1pt", 1, muPt},        {u"1pc", 1, muPC},       {u"2ex", 2, muEX},
      {u"5sec", 5, muS},        {u"7vw", 7, muVW},       {u"8vh", 8, muVH},
      {u"1.5", 1.5f, muNone},   {u"2e-1", 0.2f, muNone}, {u"3e--", 3, muNone},
      {u"1-2px", 0, muPX},      {u"0e99999", 0, muNone}, {u"1e99999", FLT_MAX, muNone},
  };
  for (const auto& c : cases) {
    TMeasure m;
    m.Parse(c.Text);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text));
    EXPECT_FLOAT_EQ(m.FValue, c.Value);
    EXPECT_EQ(m.FMUnit, c.Unit);
  }
  TMeasure px = Measure(5, muPX);
  px.Parse(u"+5px");  // no numeric prefix: nothing changes
  EXPECT_FALSE(px.GetAuto());
  EXPECT_EQ(px.FValue, 5);
  // Parsing "auto" also sets the number to 0, unlike SetAuto(true), which keeps it.
  px.Parse(u"auto");
  EXPECT_TRUE(px.GetAuto());
  EXPECT_EQ(px.FValue, 0);
  px.Parse(u"");
  EXPECT_TRUE(px.GetAuto());
  TMeasure inh;
  inh.Parse(u"inherit");
  EXPECT_TRUE(inh.Flags.Contains(mfInherit));
  EXPECT_FALSE(inh.GetAuto());
  TMeasure cap;
  cap.Parse(u"Inherit");  // no numeric prefix: the earlier auto state comes back
  EXPECT_TRUE(cap.GetAuto());
  EXPECT_FALSE(cap.Flags.Contains(mfInherit));
}

TEST(CSSLength, AsString) {
  EXPECT_EQ(Measure(1.5f, muPX).AsString(), u"1.5px");
  // At most three decimals are written, rounded, and trailing zeros are dropped: 0.6667 becomes
  // 0.667 and 100 has no point.
  EXPECT_EQ(Measure(2.0f / 3, muPX).AsString(), u"0.667px");
  EXPECT_EQ(Measure(100, muPercent).AsString(), u"100%");
  EXPECT_EQ(Measure(2, muNone).AsString(), u"2");
  EXPECT_EQ(Measure(3, muREM).AsString(), u"3rem");
  EXPECT_EQ(Measure(-1.25f, muDeg).AsString(), u"-1.25deg");
  EXPECT_EQ(TMeasure().AsString(), u"auto");
}

TEST(CSSTokenSequence, Cursor) {
  TCSSTokens tokens = ValueTokens(u"a b c");
  TCSSTokenSequence ts;
  ts.Init(&tokens);
  EXPECT_FALSE(ts.Eof);
  EXPECT_EQ(ts.T, &tokens[0]);
  EXPECT_EQ(ts.Count, 3);
  EXPECT_TRUE(ts.Next(2));
  EXPECT_EQ(ts.T->Name, u"c");
  EXPECT_FALSE(ts.Next(1));
  EXPECT_TRUE(ts.Eof);
  EXPECT_EQ(ts.T, nullptr);
  // A failed step leaves the position at the last token reached, index 2 of 3; Eof and the null T
  // tell that the sequence has ended.
  EXPECT_EQ(ts.Position(), 2);
  EXPECT_FALSE(ts.Next(-10));  // stepping before the start is the end too, never a wild read
  EXPECT_EQ(ts.T, nullptr);

  TCSSTokenSequence empty;
  // A null list counts as an empty one, so the sequence is at its end from the start.
  empty.Init(nullptr);
  EXPECT_TRUE(empty.Eof);
  EXPECT_EQ(empty.Count, 0);
  EXPECT_FALSE(empty.Next());

  // A sequence with its own tokens keeps reading them when copied.
  TCSSTokenSequence own;
  own.InitStore(ValueTokens(u"x y"));
  own.Next();
  TCSSTokenSequence copy = own;
  // Emptying the original shows that the copy's T and FPTokens were moved over to its own tokens;
  // pointers taken over unchanged would now lead into the cleared list.
  own.FOwnTokens.clear();
  ASSERT_NE(copy.T, nullptr);
  EXPECT_EQ(copy.T->Name, u"y");
  EXPECT_EQ(copy.FPTokens, &copy.FOwnTokens);
}

struct TColorCase {
  const char16_t* Text;
  bool Result;
  uint32_t Color;  // expected; 0xDEADBEEF: unchanged
};

TEST(CSSTokenSequence, ReadColor) {
  // Colours are alpha, red, green, blue from the top byte down. An alpha of 0.5 is 127.5, rounded
  // up to 0x80. The result and the colour are independent: "000000" returns false but still writes
  // black, and "var(--x)" returns true without writing. With two components the bytes are packed
  // as they come, so rgb(1, 2) gives 0x0102 with alpha 0. A hue of -120 wraps to 240, which is
  // blue.
  const TColorCase cases[] = {
      {u"red", true, 0xFFFF0000},
      {u"inherit", false, 0xDEADBEEF},
      {u"nosuchcolour", true, 0xDEADBEEF},
      {u"rgb(255, 0, 0)", true, 0xFFFF0000},
      {u"rgba(255, 0, 0, 0.5)", true, 0x80FF0000},
      {u"rgb(100%, 0%, 0%)", true, 0xFFFF0000},
      {u"rgba(255, 0, 0, 50%)", true, 0x80FF0000},
      {u"rgb(1, 2)", true, 0x00000102},
      {u"rgba(red, 0.5)", true, 0x80FF0000},
      {u"rgb(1e30, 0, -1e30)", true, 0xFFFF0000},  // out-of-range components saturate
      {u"000000", false, 0xFF000000},
      {u"var(--x)", true, 0xDEADBEEF},
      {u"hsl(120, 100%, 25%)", true, 0xFF008000},
      {u"hsla(240 100% 50% / 50%)", true, 0x800000FF},
      {u"hsl(-120deg, 100%, 50%)", true, 0xFF0000FF},
      {u"hsl(0, 50%)", false, 0xDEADBEEF},
      {u"hsl(0, 50%, 50%, 1, 1)", false, 0xDEADBEEF},
      {u"'red'", false, 0xDEADBEEF},
      {u"12px", false, 0xDEADBEEF},
  };
  for (const TColorCase& c : cases) {
    TCSSTokens tokens = ValueTokens(c.Text);
    TCSSTokenSequence ts;
    ts.Init(&tokens);
    // The marker is set again for every row, so a colour left by the previous row cannot pass as a
    // result.
    uint32_t color = 0xDEADBEEF;
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text));
    EXPECT_EQ(ts.ReadColor(color), c.Result);
    EXPECT_EQ(color, c.Color);
  }
}

TEST(CSSTokenSequence, ReadColorCachesInTheToken) {
  TCSSTokens tokens = ValueTokens(u"red");
  TCSSTokenSequence ts;
  ts.Init(&tokens);
  uint32_t color = 0;
  ts.ReadColor(color);
  EXPECT_EQ(tokens[0].Color(), 0xFFFF0000u);
  tokens[0].SetColor(0xFF00FF00);  // a cached value is used as it is
  ts.ReadColor(color);
  EXPECT_EQ(color, 0xFF00FF00u);

  // Hashes carry the colour the compile step stored; without one they are no colour.
  TCSSTokens hash = ValueTokens(u"rgba(#ff0000, 0.5)");
  TCSSTokenSequence hs;
  hs.Init(&hash);
  color = 0;
  EXPECT_TRUE(hs.ReadColor(color));
  EXPECT_EQ(color, 0x80000000u);
  // Token 2 is the hash. Without a stored colour it counted as 0, so only the alpha 0x80 came
  // through above; now red is kept and gets that alpha.
  hash[2].SetColor(ParseColor(u"#ff0000"));
  // The first read moved the cursor to the closing parenthesis, so the sequence has to start over.
  hs.Init(&hash);
  EXPECT_TRUE(hs.ReadColor(color));
  EXPECT_EQ(color, 0x80FF0000u);
  EXPECT_EQ(hs.T->CType, ctClosePar);  // the cursor stays on the ")"

  // A single function token (a longhand from a shorthand) carries its colour in the field.
  TCSSTokens single = ValueTokens(u"rgb(");
  // Cuts the list down to the function token, so there are no arguments and the colour can come
  // only from the token itself.
  single.resize(1);
  single[0].SetColor(0xFF123456);
  TCSSTokenSequence ss;
  ss.Init(&single);
  EXPECT_TRUE(ss.ReadColor(color));
  EXPECT_EQ(color, 0xFF123456u);
}

namespace {
// Ignores the requested system colour and answers opaque green, which makes a theme lookup easy to
// recognise.
uint32_t GreenTheme(int32_t) { return 0xFF00FF00; }
}  // namespace

TEST(CSSTokenSequence, SystemColoursFollowTheTheme) {
  TCSSTokens tokens = ValueTokens(u"ButtonFace");
  TCSSTokenSequence ts;
  ts.Init(&tokens);
  uint32_t color = 0;
  EXPECT_TRUE(ts.ReadColor(color));
  EXPECT_EQ(tokens[0].Flags, 1);
  uint32_t first = color;
  // Set after the first read on purpose: the same token must give the new theme's colour, where an
  // ordinary name like "red" would repeat its cached value.
  SetThemeColorProc(GreenTheme);
  EXPECT_TRUE(ts.ReadColor(color));
  // The hook is shared state outside this test, so it is removed before later tests read system
  // colours.
  SetThemeColorProc(nullptr);
  EXPECT_EQ(color, 0xFF00FF00u);
  EXPECT_NE(first, color);
}
