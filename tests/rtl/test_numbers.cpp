/*
 * Checks formatting, parsing and rounding of numbers, mostly through tables that pair an input
 * with its exact result. Two rules for halves meet here: Round and Currency::FromDouble go to the
 * even neighbour, while FormatFloat, FloatToStrFixed, RoundHalfAway and MulDiv go away from zero.
 * Texts are parsed through a form that returns a flag, one that falls back to a default and one
 * that raises EConvertError. A fixture switches the process to a German locale to show that the
 * results do not follow it.
 */
#include "rtl/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "test_support.h"

using namespace rtl;

namespace {

using qvtest::U8;

struct FloatCase {
  double Value;
  const char* Text;
};

// General format keeps 15 significant digits and drops trailing zeros, so 0.1 + 0.2, stored
// slightly above 0.3, prints as "0.3". Plain notation reaches up to 15 whole digits:
// 999999999999999 is written out, 1e15 becomes "1E15". At the small end 0.0001 is still plain and
// 0.00001 is not. Negative zero loses its sign.
const FloatCase kGeneralCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1.0, "1"},
    {-1.5, "-1.5"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {123456789012345.0, "123456789012345"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E15"},
    {1.5e20, "1.5E20"},
    {-2.5e100, "-2.5E100"},
    {1234567890123456.0, "1.23456789012346E15"},
    {0.0001, "0.0001"},
    {0.00012345, "0.00012345"},
    {0.00001, "1E-5"},
    {-0.000012, "-1.2E-5"},
    {1e-300, "1E-300"},
    {5e-324, "4.94065645841247E-324"},            // smallest denormal
    {2.2250738585072009e-308, "2.2250738585072E-308"},  // largest denormal
    {1.7976931348623157e308, "1.79769313486232E308"},
    {100.0, "100"},
    {3.14159265358979, "3.14159265358979"},
    {999999999999999.9, "1E15"},  // rounding to 15 digits carries into a new digit
};

// The locale belongs to the whole process, so it must be put back afterwards, or later tests would
// run with a decimal comma.
class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it points to. It
    // is stored before the switch, so TearDown, which runs even after a skip, has a valid name to
    // restore.
    FOld = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // The locale must really use a decimal comma, or the test shows nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, FOld.c_str()); }
  std::string FOld;
};

}  // namespace

TEST(FloatToStr, GeneralFormat) {
  for (const auto& c : kGeneralCases) EXPECT_EQ(U8(FloatToStr(c.Value)), c.Text) << c.Text;
}

TEST(FloatToStr, NonFinite) {
  EXPECT_EQ(U8(FloatToStr(std::numeric_limits<double>::quiet_NaN())), "NAN");
  EXPECT_EQ(U8(FloatToStr(std::numeric_limits<double>::infinity())), "INF");
  EXPECT_EQ(U8(FloatToStr(-std::numeric_limits<double>::infinity())), "-INF");
  EXPECT_EQ(U8(FloatToStr(std::numeric_limits<long double>::infinity())), "INF");
}

TEST(FloatToStr, LongDouble) {
  // The L suffix picks the long double overload, which must print the same 15 digits as the double
  // one.
  EXPECT_EQ(U8(FloatToStr(0.1L + 0.2L)), "0.3");
  EXPECT_EQ(U8(FloatToStr(1e15L)), "1E15");
  EXPECT_EQ(U8(FloatToStr(-1.25e-7L)), "-1.25E-7");
}

// A picture may have up to three sections, separated by semicolons, for positive, negative and
// zero values. The negative section gets the value without its sign, so -2.25 gives "(2.3)". An
// empty negative section falls back to the first one with a minus sign. The zero section is also
// chosen when the value rounds to zero in the picture, as 0.01 does with one decimal.
TEST(FormatFloat, Pictures) {
  struct Case {
    const char16_t* Format;
    double Value;
    const char* Text;
  };
  // Rounding comes before grouping, so 999.5 turns into "1,000". 2.675 is stored slightly below
  // the half, but its first 15 digits read 2.67500000000000, which gives "2.68". "E+00" writes the
  // sign of the exponent for both directions, "E-00" only when it is negative. An empty picture,
  // or a value as large as 1e300, ends up in general format.
  const Case cases[] = {
      {u"0", 2.5, "3"},  // the picture rounds halves away from zero
      {u"0", -2.5, "-3"},
      {u"0", 0.4, "0"},
      {u"0", -0.4, "0"},  // no sign on a value that rounds to zero
      {u"0", 1234567.0, "1234567"},
      {u"0.#", 1.25, "1.3"},
      {u"0.#", 1.0, "1"},
      {u"0.##", 0.64, "0.64"},
      {u"0.##", 1.0, "1"},
      {u"0.##", 0.005, "0.01"},
      {u"0.##", 1.005, "1.01"},  // 15 significant digits first, as the runtime does
      {u"0.####", 3.14159265, "3.1416"},
      {u"0.########", 0.1 + 0.2, "0.3"},
      {u"0.########", 1e-9, "0"},
      {u"0.######", -0.0000004, "0"},
      {u"0.######", -0.0000005, "-0.000001"},
      {u"0.00", 1.0, "1.00"},
      {u"0.00", -0.001, "0.00"},
      {u"0.00", 2.675, "2.68"},
      {u"#,##0.00", 1234567.891, "1,234,567.89"},
      {u"#,##0.00", 0.5, "0.50"},
      {u"#,##0.00", -1234.5, "-1,234.50"},
      {u"#,##0", 999.5, "1,000"},
      {u"0.###", 2.0005, "2.001"},
      {u"#.##", 0.5, ".5"},
      {u"000", 7.0, "007"},
      {u"0.0#", 1.5, "1.5"},
      {u"0.0#", 1.0, "1.0"},
      {u"# ### ##0.##", 1234.5, " 1 234.5"},  // literals stay where they stand
      {u"0 \"px\"", 12.0, "12 px"},
      {u"0.00E+00", 1234.0, "1.23E+03"},
      {u"0.00E+00", 0.00012345, "1.23E-04"},
      {u"0.00E-00", 1234.0, "1.23E03"},
      {u"0.00E+00", 0.0, "0.00E+00"},
      {u"0.0;(0.0)", -2.25, "(2.3)"},
      {u"0.0;(0.0)", 2.25, "2.3"},
      {u"0.0;(0.0);\"zero\"", 0.0, "zero"},
      {u"0.0;(0.0);\"zero\"", 0.01, "zero"},
      {u"0.0;;\"zero\"", -1.0, "-1.0"},
      {u"#,0.##;-#,0.##", 1234567.125, "1,234,567.13"},  // the charts' value format
      {u"#,0.##;-#,0.##", -1234.5, "-1,234.5"},
      {u"#,0.##;-#,0.##", 0.5, "0.5"},
      {u"#,0.##;-#,0.##", 999.999, "1,000"},
      {u"", 1.5e20, "1.5E20"},
      {u"0.00", 1e300, "1E300"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(FormatFloat(c.Format, c.Value)), c.Text) << U8(c.Format) << " " << c.Value;
}

TEST(FormatFloat, SeparatorsAndNonFinite) {
  EXPECT_EQ(U8(FormatFloat(u"#,##0.##", 1234567.5, u'.', u' ')), "1 234 567.5");
  // The last two arguments are the decimal and the grouping character of the output. In the
  // picture itself, '.' and ',' keep their roles whatever is passed.
  EXPECT_EQ(U8(FormatFloat(u"#,##0.##", 1234.5, u',', u'.')), "1.234,5");
  EXPECT_EQ(U8(FormatFloat(u"0.##", std::nan(""))), "NAN");
  EXPECT_EQ(U8(FormatFloat(u"0.##", -INFINITY)), "-INF");
}

TEST(FloatToStrFixed, Decimals) {
  // The same rules apply as for pictures: 1.005 is cut to 15 digits before the half is rounded up,
  // a result of zero has no minus sign, and 1e20 falls back to general format.
  EXPECT_EQ(U8(FloatToStrFixed(1.005, 2)), "1.01");
  EXPECT_EQ(U8(FloatToStrFixed(2.0, 3)), "2.000");
  EXPECT_EQ(U8(FloatToStrFixed(-0.004, 2)), "0.00");
  EXPECT_EQ(U8(FloatToStrFixed(-12.345, 1)), "-12.3");
  EXPECT_EQ(U8(FloatToStrFixed(0.5, 0)), "1");
  EXPECT_EQ(U8(FloatToStrFixed(1e20, 2)), "1E20");
}

TEST_F(GermanLocale, FormattingIgnoresTheProcessLocale) {
  EXPECT_EQ(U8(FloatToStr(1.5)), "1.5");
  EXPECT_EQ(U8(FloatToStr(1.5e-7)), "1.5E-7");
  EXPECT_EQ(U8(FormatFloat(u"#,##0.00", 1234.5)), "1,234.50");
  EXPECT_EQ(U8(FloatToStrFixed(3.25, 1)), "3.3");
  EXPECT_EQ(U8(Format(u"%f|%g|%e|%n", {2.5, 0.25, 1.5, 1234.5})), "2.50|0.25|1.50000000000000E+000|1,234.50");
  EXPECT_DOUBLE_EQ(StrToFloat(u"1.5"), 1.5);
  // The comma must be refused even though it is the decimal separator of the active locale.
  EXPECT_THROW(StrToFloat(u"1,5"), EConvertError);
  long double ld = 0;
  EXPECT_TRUE(TryStrToFloat(u"2.25", ld));
  // 2.25 has an exact binary form, so an exact comparison is sound.
  EXPECT_EQ(ld, 2.25L);
}

TEST(Round, BankersHalvesToEven) {
  struct Case {
    double Value;
    int64_t Expected;
  };
  // 0.49999999999999994 is the largest double below one half; adding 0.5 and rounding down would
  // give 1. The same trick would turn 2^52 + 1 into the next even number, as the sum no longer
  // fits the 53-bit mantissa. Values beyond the 64-bit range stop at its limits.
  const Case cases[] = {
      {0.5, 0},       {1.5, 2},          {2.5, 2},         {3.5, 4},         {-0.5, 0},
      {-1.5, -2},     {-2.5, -2},        {-3.5, -4},       {0.49999999999999994, 0},
      {2.5000000000000004, 3},           {-2.4999999999999996, -2},          {1e15 + 0.5, 1000000000000000},
      {4503599627370497.0, 4503599627370497},  // 2^52 + 1: already whole
      {-4503599627370495.5, -4503599627370496},
      {1e300, std::numeric_limits<int64_t>::max()},
      {-1e300, std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(Round(c.Value), c.Expected) << c.Value;
  // NaN has no nearest integer and is defined to give 0, as it does for Floor and SaturateToInt32
  // below.
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Round(2.5L), 2);
  EXPECT_EQ(Round(-3.5L), -4);
}

TEST(Round, OtherRoundings) {
  // The same 2.5 gives 2 with Round and 3 here, so the two functions cannot be swapped.
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(0.49999999999999994), 0);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Ceil(-2.7), -2);
  EXPECT_EQ(Ceil(2.1), 3);
  EXPECT_EQ(Floor(-2.1), -3);
  EXPECT_EQ(Trunc(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Floor(std::nan("")), 0);
  // The fraction keeps the sign of the value, since the whole part is cut toward zero: -2.75 minus
  // -2 is -0.75.
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_DOUBLE_EQ(Frac(3.25), 0.25);
}

TEST(MulDiv, RoundsAndFails) {
  EXPECT_EQ(MulDiv(10, 10, 3), 33);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);     // 1.5 -> 2
  EXPECT_EQ(MulDiv(5, 1, 2), 3);     // 2.5 -> 3, halves away from zero
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  // The sign of the exact quotient decides the direction, whichever operand carries it: 5 / -2 is
  // -2.5 and becomes -3.
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(-5, -1, -2), -3);
  EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);  // no 32-bit overflow in between
  // A zero divisor and a result outside 32 bits both give -1. Negating the smallest value is such
  // a case: 2147483648 is one more than an int32_t can hold.
  EXPECT_EQ(MulDiv(7, 3, 0), -1);
  EXPECT_EQ(MulDiv(std::numeric_limits<int32_t>::max(), 2, 1), -1);
  EXPECT_EQ(MulDiv(std::numeric_limits<int32_t>::min(), -1, 1), -1);
  EXPECT_EQ(MulDiv(std::numeric_limits<int32_t>::min(), 1, std::numeric_limits<int32_t>::min()), 1);
}

TEST(SaturateToInt32, Table) {
  // The fraction is cut off toward zero, not rounded, and values outside the range stop at the
  // nearest limit.
  EXPECT_EQ(SaturateToInt32(1.9), 1);
  EXPECT_EQ(SaturateToInt32(-1.9), -1);
  EXPECT_EQ(SaturateToInt32(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturateToInt32(-3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturateToInt32(INFINITY), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
}

TEST(IntText, ToStrAndHex) {
  // The smallest value has no positive counterpart in 64 bits, so the digits cannot be obtained by
  // simply negating it first.
  EXPECT_EQ(U8(IntToStr(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(U8(UIntToStr(std::numeric_limits<uint64_t>::max())), "18446744073709551615");
  // The second argument is a minimum number of digits: 255 is padded to four, ABCDEF is not
  // shortened to two, and zero still prints one digit.
  EXPECT_EQ(U8(IntToHex(255, 4)), "00FF");
  EXPECT_EQ(U8(IntToHex(0xABCDEF, 2)), "ABCDEF");
  EXPECT_EQ(U8(IntToHex(0, 0)), "0");
}

TEST(StrToInt, StrictAndLenient) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    int32_t Value;
  };
  // Decimal text must fit the signed range, so 2147483648 fails. Hexadecimal text may use all 32
  // bits, so $FFFFFFFF is accepted as -1, while $100000000 needs a 33rd bit and fails. Blanks
  // around the number are ignored, blanks inside it are not.
  const Case cases[] = {
      {u"42", true, 42},
      {u"  -17  ", true, -17},
      {u"+8", true, 8},
      {u"$1F", true, 31},
      {u"0x1f", true, 31},
      {u"0X10", true, 16},
      {u"-$10", true, -16},
      {u"$FFFFFFFF", true, -1},  // hexadecimal wraps into the signed range
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"$100000000", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"12px", false, 0},
      {u"1 2", false, 0},
      {u"1.0", false, 0},
      {u"--1", false, 0},
      {u"\uFF11", false, 0},  // a full-width digit is not a digit here
  };
  // The three entry points must agree on each text. For a refused text the Value column is not
  // used, and the content of v after the failed call is not checked.
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok) << U8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << U8(c.Text);
      EXPECT_EQ(StrToInt(c.Text), c.Value);
      EXPECT_EQ(StrToIntDef(c.Text, -99), c.Value);
    } else {
      EXPECT_EQ(StrToIntDef(c.Text, -99), -99) << U8(c.Text);
      EXPECT_THROW(StrToInt(c.Text), EConvertError) << U8(c.Text);
    }
  }
}

TEST(StrToInt, ErrorText) {
  try {
    StrToInt(u"abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(U8(e.Message()), "'abc' is not a valid integer value");
  }
}

TEST(StrToInt64, Range) {
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64(u"9223372036854775807"), std::numeric_limits<int64_t>::max());
  // Sixteen hexadecimal digits fill all 64 bits and wrap to -1; the 17-digit text at the end of
  // this test needs one bit more and fails.
  EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64(u"4294967296"), 4294967296LL);
  // This is one above the largest int64_t, while the next text does not even fit 64 unsigned bits.
  // Both must be detected, not wrapped.
  EXPECT_EQ(StrToInt64Def(u"9223372036854775808", 7), 7);
  EXPECT_EQ(StrToInt64Def(u"99999999999999999999", 7), 7);
  int64_t v = 0;
  EXPECT_FALSE(TryStrToInt64(u"0x10000000000000000", v));
}

TEST(StrToFloat, StrictAndLenient) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    double Value;
  };
  // A value too small for a double becomes zero and is accepted, but one too large is refused. The
  // texts for infinity and NaN are refused as well, so what FloatToStr writes for them cannot be
  // read back. A digit on one side of the point is enough, whereas an exponent needs digits of its
  // own.
  const Case cases[] = {
      {u"1.5", true, 1.5},
      {u"  -2.25 ", true, -2.25},
      {u"+3", true, 3},
      {u".5", true, 0.5},
      {u"5.", true, 5},
      {u"1e3", true, 1000},
      {u"1e+3", true, 1000},
      {u"1E-2", true, 0.01},
      {u"-1.5e-3", true, -0.0015},
      {u"0.1", true, 0.1},
      {u"1e-400", true, 0},  // too small: zero
      {u"4.9406564584124654e-324", true, 4.9406564584124654e-324},
      {u"1e400", false, 0},  // too large
      {u"", false, 0},
      {u".", false, 0},
      {u"e5", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"1,5", false, 0},
      {u"1.2.3", false, 0},
      {u"12px", false, 0},
      {u"0x10", false, 0},
      {u"inf", false, 0},
      {u"NAN", false, 0},
      {u"- 1", false, 0},
  };
  for (const auto& c : cases) {
    double v = 123;
    EXPECT_EQ(TryStrToFloat(c.Text, v), c.Ok) << U8(c.Text);
    if (c.Ok) {
      // The comparison is exact, so the parser must produce the same double as the literal in the
      // table.
      EXPECT_EQ(v, c.Value) << U8(c.Text);
      EXPECT_EQ(StrToFloat(c.Text), c.Value);
    } else {
      EXPECT_EQ(StrToFloatDef(c.Text, -7.5), -7.5) << U8(c.Text);
      EXPECT_THROW(StrToFloat(c.Text), EConvertError) << U8(c.Text);
    }
  }
  try {
    StrToFloat(u"x1");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(U8(e.Message()), "'x1' is not a valid floating point value");
  }
}

TEST(StrToFloat, RoundTripsFloatToStr) {
  for (double v : {0.1, -123.456, 1e-5, 6.02214076e23, 5e-324}) {
    double back = StrToFloat(FloatToStr(v));
    // FloatToStr writes 15 digits, fewer than some doubles need, so a small relative error is
    // allowed. For 5e-324 the tolerance itself underflows to zero, and the value must come back
    // exactly.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
  }
  long double ld = 0;
  // 1e4000 is far above the largest double, so this text cannot be parsed by way of a double.
  EXPECT_TRUE(TryStrToFloat(u"1e4000", ld));  // inside the extended range
  EXPECT_FALSE(TryStrToFloat(u"1e99999", ld));
}

TEST(Format, Conversions) {
  struct Case {
    const char16_t* Format;
    // An initializer_list only refers to its values. They live as long as the table because each
    // row is brace-initialized in its declaration; copying a row elsewhere would not extend that
    // lifetime.
    std::initializer_list<TFormatArg> Args;
    const char* Text;
  };
  // Precision depends on the conversion. For %d it is a minimum of digits, so -7 gives "-007"; for
  // %s it cuts the text; for %e it counts all digits, so %.3e gives "1.23E-004". An index such as
  // "%1:s" also moves the argument position: "%1:s %0:s %s" takes b, then a, then goes on with b.
  // A star takes the width or precision from the argument list, ahead of the value.
  const Case cases[] = {
      {u"%d", {int64_t(-42)}, "-42"},
      {u"<text x=\"%d\" y=\"%d\" ", {int64_t(3), int64_t(-4)}, "<text x=\"3\" y=\"-4\" "},
      {u"%5d|%-5d|%.3d|%.3d", {int64_t(42), int64_t(42), int64_t(7), int64_t(-7)}, "   42|42   |007|-007"},
      {u"%u", {int64_t(-1)}, "18446744073709551615"},
      {u"%x|%X|%.4x", {int64_t(255), int64_t(255), int64_t(10)}, "FF|FF|000A"},
      {u"%s and %s", {String(u"a"), u'b'}, "a and b"},
      {u"%s!", {u"literal"}, "literal!"},
      {u"[%6s][%-6s][%.2s]", {String(u"abc"), String(u"abc"), String(u"abc")}, "[   abc][abc   ][ab]"},
      {u"%f", {2.0 / 3.0}, "0.67"},
      {u"%.0f|%.3f", {2.5, -1.0005}, "3|-1.001"},
      {u"%8.2f|", {3.14159}, "    3.14|"},
      {u"%g|%g|%g", {0.1 + 0.2, 1e20, 0.00001}, "0.3|1E20|1E-5"},
      {u"%.3g", {3.14159}, "3.14"},
      {u"%e", {-1234.5}, "-1.23450000000000E+003"},
      {u"%.3e", {0.000123456}, "1.23E-004"},
      {u"%n", {1234567.891}, "1,234,567.89"},
      {u"%.0n", {-1234.5}, "-1,235"},
      {u"%m", {1234.5}, "\u00A41,234.50"},
      {u"%m", {-2.0}, "(\u00A42.00)"},
      {u"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
      {u"100%%", {}, "100%"},
      {u"%1:s %0:s %s", {String(u"a"), String(u"b")}, "b a b"},
      {u"%0:s-%0:s", {String(u"x")}, "x-x"},
      {u"%*d|%-*d|%.*f", {int64_t(4), int64_t(1), int64_t(3), int64_t(2), int64_t(1), 2.25}, "   1|2  |2.3"},
      {u"%D %S", {int64_t(1), String(u"z")}, "1 z"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(Format(c.Format, c.Args)), c.Text) << U8(c.Format);
}

TEST(Format, Errors) {
  // Returning a fixed text when nothing is raised turns a missing error into an ordinary mismatch
  // that shows what came back.
  auto message = [](StringView f, std::initializer_list<TFormatArg> args) -> std::string {
    try {
      Format(f, args);
    } catch (const EConvertError& e) {
      return U8(e.Message());
    }
    return "no error";
  };
  // Two messages are told apart: one for an argument that is not there, including an index past
  // the end as in "%5:d", and one for a wrong type or a malformed format. Both quote the whole
  // format string, not just the failing part. Integers and floating point values are not converted
  // into each other.
  EXPECT_EQ(message(u"%d", {}), "No argument for format '%d'");
  EXPECT_EQ(message(u"%s %s", {String(u"a")}), "No argument for format '%s %s'");
  EXPECT_EQ(message(u"%d", {1.5}), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(message(u"%f", {int64_t(1)}), "Format '%f' invalid or incompatible with argument");
  EXPECT_EQ(message(u"%s", {int64_t(1)}), "Format '%s' invalid or incompatible with argument");
  // A pointer that is not text must fail, not print an address.
  EXPECT_EQ(message(u"%s", {static_cast<const void*>(u"abc")}), "Format '%s' invalid or incompatible with argument");
  EXPECT_EQ(message(u"abc%", {}), "Format 'abc%' invalid or incompatible with argument");
  EXPECT_EQ(message(u"%q", {int64_t(1)}), "Format '%q' invalid or incompatible with argument");
  EXPECT_EQ(message(u"%5:d", {int64_t(1)}), "No argument for format '%5:d'");
  EXPECT_EQ(message(u"%*d", {String(u"x"), int64_t(1)}), "Format '%*d' invalid or incompatible with argument");
  EXPECT_EQ(message(u"%99999999999d", {int64_t(1)}), "Format '%99999999999d' invalid or incompatible with argument");
}

// Currency lives with the variants but is a number conversion at heart.
TEST(Currency, FromDoubleRoundsHalvesToEven) {
  struct Case {
    double Value;
    int64_t Scaled;
  };
  // Value counts ten-thousandths, so 1.5 is stored as 15000 and 123.45678, which is 1234567.8
  // units, becomes 1234568. Amounts beyond the 64-bit range stop at its limit.
  const Case cases[] = {
      {1.5, 15000},
      {0.03125, 312},    // 312.5 ten-thousandths, exactly: to even
      {0.09375, 938},    // 937.5: to even
      {-0.03125, -312},
      {-0.09375, -938},
      {0.00005, 1},      // the double is slightly above the half
      {123.45678, 1234568},
      {1e300, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.Value).Value, c.Scaled) << c.Value;
  EXPECT_EQ(Currency::FromDouble(std::nan("")).Value, 0);
}

TEST(Currency, ToText) {
  EXPECT_EQ(U8(CurrToStr(Currency{15000})), "1.5");
  // The whole part of -312 units is zero and carries no sign, so the minus has to be taken from
  // the full value.
  EXPECT_EQ(U8(CurrToStr(Currency{-312})), "-0.0312");
  EXPECT_EQ(U8(CurrToStr(Currency{10000})), "1");
  EXPECT_EQ(U8(CurrToStr(Currency{0})), "0");
  EXPECT_EQ(U8(CurrToStr(Currency{std::numeric_limits<int64_t>::min()})), "-922337203685477.5808");
  EXPECT_EQ(U8(VarToStr(Variant(Currency{12345}))), "1.2345");
  // An empty Variant converts to empty text without raising, and it counts as null, unlike one
  // that holds the number zero.
  EXPECT_EQ(U8(VarToStr(Variant())), "");
  EXPECT_EQ(U8(VarToStr(Variant(true))), "True");
  EXPECT_EQ(U8(VarToStr(Variant(int64_t(-5)))), "-5");
  EXPECT_EQ(U8(VarToStr(Variant(0.1 + 0.2))), "0.3");
  EXPECT_EQ(U8(VarToStr(Variant(String(u"x")))), "x");
  EXPECT_TRUE(VarIsNull(Variant()));
  EXPECT_FALSE(VarIsNull(Variant(int64_t(0))));
}
