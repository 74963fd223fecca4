/*
 * Checks number parsing, formatting and integer arithmetic, mostly through tables of input and
 * expected result. The parsers differ in how they treat bad input: HexToInt stops at it,
 * FastStrToFloat returns 0 and StrToFloatSep raises. Rounding differs between functions too, so
 * the tables include exact halves.
 */
#include "foundation/number_routines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rtl/exceptions.h"

namespace qv {
namespace {

TEST(NumberRoutinesTest, HexToInt) {
  struct Case {
    String s;
    int32_t value;
  };
  // Digits run past F up to z = 35, each worth its place in base 16. That is why "0X1A" is not 26:
  // X counts as 33, then 33 * 16 + 1 = 529 and 529 * 16 + 10 = 8474, which is 0x2100 + 26.
  const Case cases[] = {
      {u"", 0},        {u"ff", 255},         {u"FF", 255},        {u"0x1A", 26},  {u"1Ah", 26},
      {u"1AH", 26},    {u"0X1A", 0x2100 + 26},  // capital X is the digit 33
      {u"F0B7", 0xF0B7}, {u"ffffffff", -1},  {u"100000000", 0},   // wraps at 32 bits
      {u"g", 16},       {u"z", 35},
      // A character outside the alphabet ends the number instead of counting -1.
      {u"12 ", 0x12},  {u"4.sc", 4},         {u"-1", 0},          {u"0x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToInt(c.s), c.value) << rtl::UTF16ToUTF8(c.s);
}

TEST(NumberRoutinesTest, FastStrToFloat) {
  struct Case {
    String s;
    double value;
  };
  // Comma and point both work as decimal separator, and leading spaces are skipped but a trailing
  // space or a tab makes the result 0. The fraction is cut after seven digits: 0.123456789 gives
  // 0.1234567, where rounding would give 0.1234568.
  const Case cases[] = {
      {u"12", 12},           {u" -2,5", -2.5},        {u".5", 0.5},      {u"1e3", 1000},
      {u"1E-2", 0.01},       {u"0.123456789", 0.1234567}, {u"12px", 0},   {u"", 0},
      {u"+4", 4},            {u"   7", 7},            {u"7 ", 0},        {u"\t7", 0},
      {u"abc", 0},           {u"1.5e2", 150},          {u"1e", 1},
      // The exponent takes a '+' sign and the whole range of a double.
      {u"1e+3", 1000},       {u"1e17", 1e17},          {u"2.5E+20", 2.5e20}, {u"1e308", 1e308},
      {u"1e-300", 1e-300},   {u"1e400", 0},            {u"1e12345678", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FastStrToFloat(c.s), c.value) << rtl::UTF16ToUTF8(c.s);
}

TEST(NumberRoutinesTest, StrToFloatSep) {
  // The second argument is the decimal separator and the third the thousands separator, which is
  // skipped.
  EXPECT_DOUBLE_EQ(StrToFloatSep(u"1 234.5", u'.', u' '), 1234.5);
  EXPECT_DOUBLE_EQ(StrToFloatSep(u"-3.25", u'.', u' '), -3.25);
  EXPECT_DOUBLE_EQ(StrToFloatSep(u".5", u'.', u' '), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloatSep(u"2e+3", u'.', u' '), 2000);
  EXPECT_DOUBLE_EQ(StrToFloatSep(u"1e17", u'.', u' '), 1e17);
  // An exponent out of range, as in 1e999, raises here, while FastStrToFloat turns 1e400 into 0.
  for (const char16_t* bad : {u"", u"1,5", u"abc", u"1.5x", u",5", u"1e999"}) {
    try {
      StrToFloatSep(bad, u'.', u' ');
      ADD_FAILURE() << rtl::UTF16ToUTF8(bad);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), u"Invalid number " + String(bad));
    }
  }
}

TEST(NumberRoutinesTest, FloatToShortStr) {
  struct Case {
    double v;
    int32_t digits;
    String text;
  };
  // Trailing zeros and the zero before the point are dropped, and halves go to even: 2.5 with no
  // digits gives 2 but -3.5 gives -4. A value that rounds to zero loses its sign, so -0.004 prints
  // as 0.
  const Case cases[] = {
      {3.14159, 2, u"3.14"}, {2.5, 1, u"2.5"},  {0.05, 2, u".05"}, {-0.5, 1, u"-.5"},  {7.0001, 2, u"7"},
      {1.05, 1, u"1"},       {0.05, 1, u"0"},   {-1.05, 1, u"-1"}, {12, 4, u"12"},     {-3.5, 0, u"-4"},
      {2.5, 0, u"2"},        {0.25, 6, u".25"}, {100.1, 1, u"100.1"}, {-0.004, 2, u"0"}, {1.23456, 4, u"1.2346"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToShortStr(c.v, c.digits), c.text) << c.v << " " << c.digits;
  // Nineteen digits need the factor 10^19, beyond the signed 64-bit maximum of about 9.22 * 10^18.
  EXPECT_THROW(FloatToShortStr(1.5, 19), rtl::EIntOverflow);
}

TEST(NumberRoutinesTest, RoundingAndIntegers) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(2.4999), 2);
  // This is the largest double below 0.5. Adding 0.5 to it rounds up to 1.0, so a plain floor(x +
  // 0.5) would return 1.
  EXPECT_EQ(RoundHalfAway(0.49999999999999994), 0);
  EXPECT_EQ(MulDiv(100000, 100000, 1), int32_t(1410065408));  // 10^10 wrapped to 32 bits
  // 21 / 2 = 10.5 yields 10 and -10.5 yields -10, unlike RoundHalfAway.
  EXPECT_EQ(MulDiv(7, 3, 2), 10);
  EXPECT_EQ(MulDiv(-7, 3, 2), -10);
  EXPECT_EQ(MulDiv(INT32_MIN, 1, -1), INT32_MIN);
  EXPECT_THROW(MulDiv(1, 1, 0), rtl::EDivByZero);
  EXPECT_TRUE(InRange(5, 5, 6));
  EXPECT_FALSE(InRange(7, 5, 6));
  EXPECT_TRUE(InRangeF(1.0f, 0.0f, 1.0f));
  EXPECT_FALSE(InRangeF(-0.1f, 0.0f, 1.0f));
  uint32_t words[4] = {};
  // The count is in 32-bit words, not bytes; the fourth word shows that nothing is written past
  // the third.
  FillDWord(0xDEADBEEF, words, 3);
  EXPECT_EQ(words[2], 0xDEADBEEFu);
  EXPECT_EQ(words[3], 0u);
}

TEST(NumberRoutinesTest, FormatFloatDot) {
  EXPECT_EQ(FormatFloatDot(u"0.#", 2.26), u"2.3");
  EXPECT_EQ(FormatFloatDot(u"0.####", 3.14159), u"3.1416");
  EXPECT_EQ(FormatFloatDot(u"0.######", 2), u"2");
  EXPECT_EQ(FormatFloatDot(u"0.########", 0.5), u"0.5");
  // The comma in the pattern asks for grouping, which is printed as a space; 0 forces a digit
  // where # would drop it.
  EXPECT_EQ(FormatFloatDot(u"#,##0.00", 1234567.891), u"1 234 567.89");
}

}  // namespace
}  // namespace qv
