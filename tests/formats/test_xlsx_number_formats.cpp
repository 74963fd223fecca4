#include "formats/spreadsheet/number_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "rtl/format_settings.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {
namespace {

struct TCase {
  const char16_t* Value;
  const char16_t* Code;  // a built-in id's code when null
  int32_t Id;
  const char16_t* Expected;
};

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

TEST(XLSXNumberFormats, ValuesThroughCodes) {
  const TCase cases[] = {
      {u"1234.5", nullptr, 4, u"1 234.50"},
      {u"0.256", nullptr, 10, u"25.60%"},
      {u"12345", nullptr, 11, u"1.23e+04"},
      {u"45000", nullptr, 14, u"3/15/2023"},
      {u"0.75", nullptr, 20, u"18:00"},
      // "mm" before seconds is minutes: 0.5 + 90 s.
      {u"0.50104166666666667", nullptr, 45, u"01:30"},
      {u"1.5", nullptr, 46, u"36:00:00"},
      {u"-5", u"#,##0;(#,##0)", 0, u"(5)"},
      {u"-1234", nullptr, 37, u"(1 234)"},
      {u"-5", nullptr, 38, u"-5"},
      {u"-5", u"0;", 0, u"-5"},
      {u"0", u"0.0;-0.0;\"Zero\"", 0, u"Zero"},
      {u"-2", u"0.0;-0.0;\"Zero\"", 0, u"-2.0"},
      {u"7", u"@\"Units\"", 0, u"7\"Units\""},
      {u"abc", nullptr, 2, u"abc"},
      {u" ", nullptr, 2, u"0.00"},
      {u"012", nullptr, 1, u"12"},
      {u"x1", nullptr, 1, u"x1"},
      {u"3", u"[$$-409]#,##0.00", 0, u"$ 3.00"},
      {u"3", u"[Red]0.0", 0, u"3.0"},
      // The d of a colour name and escaped or quoted letters are no date codes.
      {u"3", u"\\d0", 0, u"d3"},
      {u"45000", u"yyyy\"-\"mm\"-\"dd", 0, u"2023-03-15"},
      {u"45000", u"dddd, mmmm d", 0, u"Wednesday, March 15"},
      {u"45000.25", u"h:mm AM/PM", 0, u"6:00 am"},
      {u"60", u"d-mmm-yyyy", 0, u"29-Feb-1900"},
      {u"1", u"m/d/yyyy", 0, u"1/1/1900"},
      {u"61", u"m/d/yyyy", 0, u"3/1/1900"},
      {u"12", u"", 0, u"12"},
      {u"", u"0.00", 0, u""},
  };
  for (const TCase& c : cases) {
    const String code = c.Code ? String(c.Code) : BuiltInFormatCode(c.Id);
    EXPECT_EQ(U8(FormatNumberCode(c.Value, code)), U8(c.Expected)) << U8(c.Value) << " with " << U8(code);
  }
}

// Fraction codes as a spreadsheet shows them (the table is what LibreOffice's CSV export of the
// same cells gives): the nearest fraction with at most as many denominator digits as the code
// has, or the fixed denominator; "#" an integer part, "?" a blank of a digit's width, a whole
// number blanking the fraction's place.
TEST(XLSXNumberFormats, FractionsThroughCodes) {
  const char16_t* const values[] = {u"0.25", u"0.5", u"1.25", u"0.3333333", u"2.75", u"-1.5", u"0", u"5", u"0.001", u"3.14159265", u"0.999", u"12.0625", u"-0.25", u"7.5", u"0.66"};
  const struct {
    const char16_t* Code;
    const char16_t* Expected[15];
  } cases[] = {
      {u"?/?", {u"1/4", u"1/2", u"5/4", u"1/3", u"11/4", u"-3/2", u"0/1", u"5/1", u"0/1", u"22/7", u"1/1", u"109/9", u"-1/4", u"15/2", u"2/3"}},
      {u"?\?/??", {u" 1/4 ", u" 1/2 ", u" 5/4 ", u" 1/3 ", u"11/4 ", u"- 3/2 ", u" 0/1 ", u" 5/1 ", u" 0/1 ", u"311/99", u" 1/1 ", u"193/16", u"- 1/4 ", u"15/2 ", u"33/50"}},
      {u"# ?/?", {u" 1/4", u" 1/2", u"1 1/4", u" 1/3", u"2 3/4", u"-1 1/2", u"0    ", u"5    ", u"0    ", u"3 1/7", u"1    ", u"12 1/9", u"- 1/4", u"7 1/2", u" 2/3"}},
      {u"# ?\?/??", {u"  1/4 ", u"  1/2 ", u"1  1/4 ", u"  1/3 ", u"2  3/4 ", u"-1  1/2 ", u"0      ", u"5      ", u"0      ", u"3 14/99", u"1      ", u"12  1/16", u"-  1/4 ", u"7  1/2 ", u" 33/50"}},
      {u"?/4", {u"1/4", u"2/4", u"5/4", u"1/4", u"11/4", u"-6/4", u"0/4", u"20/4", u"0/4", u"13/4", u"4/4", u"48/4", u"-1/4", u"30/4", u"3/4"}},
      {u"?/8", {u"2/8", u"4/8", u"10/8", u"3/8", u"22/8", u"-12/8", u"0/8", u"40/8", u"0/8", u"25/8", u"8/8", u"96/8", u"-2/8", u"60/8", u"5/8"}},
      {u"?/16", {u"4/16", u"8/16", u"20/16", u"5/16", u"44/16", u"-24/16", u"0/16", u"80/16", u"0/16", u"50/16", u"16/16", u"193/16", u"-4/16", u"120/16", u"11/16"}},
      {u"?/100", {u"25/100", u"50/100", u"125/100", u"33/100", u"275/100", u"-150/100", u"0/100", u"500/100", u"0/100", u"314/100", u"100/100", u"1206/100", u"-25/100", u"750/100", u"66/100"}},
      {u"# ?/4", {u" 1/4", u" 2/4", u"1 1/4", u" 1/4", u"2 3/4", u"-1 2/4", u"0   ", u"5   ", u"0   ", u"3 1/4", u"1   ", u"12   ", u"- 1/4", u"7 2/4", u" 3/4"}},
      {u"# ?/100", {u" 25/100", u" 50/100", u"1 25/100", u" 33/100", u"2 75/100", u"-1 50/100", u"0   ", u"5   ", u"0   ", u"3 14/100", u"1   ", u"12 6/100", u"- 25/100", u"7 50/100", u" 66/100"}},
      {u"# ??\?/???", {u"   1/4  ", u"   1/2  ", u"1   1/4  ", u"   1/3  ", u"2   3/4  ", u"-1   1/2  ", u"0        ", u"5        ", u"   1/999", u"3  16/113", u" 998/999", u"12   1/16 ", u"-   1/4  ", u"7   1/2  ", u"  33/50 "}},
      {u"0 ?/?", {u"0 1/4", u"0 1/2", u"1 1/4", u"0 1/3", u"2 3/4", u"-1 1/2", u"0    ", u"5    ", u"0    ", u"3 1/7", u"1    ", u"12 1/9", u"-0 1/4", u"7 1/2", u"0 2/3"}},
  };
  for (const auto& c : cases)
    for (size_t i = 0; i < std::size(values); ++i)
      EXPECT_EQ(U8(FormatNumberCode(values[i], c.Code)), U8(c.Expected[i])) << U8(values[i]) << " with " << U8(c.Code);
  // The built-in fraction ids, text around the fraction, and a value too large for one.
  EXPECT_EQ(U8(FormatNumberCode(u"0.25", BuiltInFormatCode(12))), " 1/4");
  EXPECT_EQ(U8(FormatNumberCode(u"1.25", BuiltInFormatCode(13))), "1  1/4 ");
  EXPECT_EQ(U8(FormatNumberCode(u"2.5", u"\"x\"# ?/? \"in\"")), "x2 1/2 in");
  EXPECT_EQ(U8(FormatNumberCode(u"1e300", u"?/?")), "1E300");
  EXPECT_EQ(U8(FormatNumberCode(u"1e11", u"?/?\?\?\?\?\?\?")), "100000000000/1      ");
  // "0" placeholders: zeros before the numerator, and a denominator that keeps its digits.
  EXPECT_EQ(U8(FormatNumberCode(u"2.25", u"# 00/00")), "2 01/4 ");
  // A fixed denominator rounds halves down.
  EXPECT_EQ(U8(FormatNumberCode(u"0.1875", u"?/8")), "1/8");
  EXPECT_EQ(U8(FormatNumberCode(u"1.375", u"?/4")), "5/4");
  EXPECT_EQ(U8(FormatNumberCode(u"0.75", u"# ?/2")), " 1/2");
  EXPECT_EQ(U8(FormatNumberCode(u"0.25", u"# ?/2")), "0   ");
}

TEST(XLSXNumberFormats, Date1904CountsFromItsOwnEpoch) {
  EXPECT_EQ(U8(FormatNumberCode(u"0", u"yyyy-mm-dd", true)), "1904-01-01");
  EXPECT_EQ(U8(FormatNumberCode(u"43538", u"yyyy-mm-dd", true)), "2023-03-15");
  // Elapsed time is the serial's, whichever system dates it.
  for (bool date1904 : {false, true}) {
    EXPECT_EQ(U8(FormatNumberCode(u"10.6320601852", u"[hh]:mm:ss", date1904)), "255:10:10") << date1904;
    EXPECT_EQ(U8(FormatNumberCode(u"0.5", u"[h]:mm", date1904)), "12:00") << date1904;
    EXPECT_EQ(U8(FormatNumberCode(u"10.625", u"[h]:mm:ss", date1904)), "255:00:00") << date1904;
  }
}

TEST(XLSXNumberFormats, BuiltInTable) {
  EXPECT_EQ(U8(BuiltInFormatCode(14)), U8(rtl::DefaultFormatSettings().ShortDateFormat));
  EXPECT_EQ(U8(BuiltInFormatCode(44)), "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
  EXPECT_EQ(BuiltInFormatType(22), edDateTime);
  EXPECT_EQ(BuiltInFormatType(45), edTime);
  EXPECT_EQ(BuiltInFormatType(5), edString);
  EXPECT_TRUE(BuiltInFormatCode(71).empty());
  EXPECT_EQ(U8(FormatNumberCode(u"-1234.5", BuiltInFormatCode(44))), "$(1 234.50)");
}

// Hostile codes and values finish and give some text.
TEST(XLSXNumberFormats, HostileInputIsBounded) {
  const String longCode(100000, u'0');
  EXPECT_EQ(FormatNumberCode(u"1", longCode).size(), 100000u);
  String sections;
  for (int i = 0; i < 10000; ++i) sections += u"0;";
  EXPECT_EQ(U8(FormatNumberCode(u"5", sections)), "5");
  EXPECT_FALSE(FormatNumberCode(u"1e308", u"0.00").empty());
  EXPECT_EQ(U8(FormatNumberCode(u"1e308", u"yyyy")), "1e308");
  EXPECT_EQ(U8(FormatNumberCode(u"NaN", u"0.00")), "NaN");
  // A zero whose text does not start with "0" is no number and stays as it is.
  EXPECT_EQ(U8(FormatNumberCode(u"-0", u"0.0")), "-0");
  EXPECT_EQ(U8(FormatNumberCode(u"0", u"0.0;-0.0")), "0.0");
}

// The decimals the sheet readers keep as they stand are exactly those that the general picture
// gives back unchanged, with the value float parsing gives.
TEST(XLSXNumberFormats, PlainDecimalsAreWhatTheGeneralPictureGivesBack) {
  const struct {
    const char16_t* Text;
    bool Plain;
  } cases[] = {
      {u"1.25", true},        {u"-125.5", true},      {u"0.5", true},         {u"-0.00001", true},
      {u"0.1", true},         {u"99999.99999", true}, {u"1234567890.12345", true},
      {u"0.3", true},         {u"12345678901234.5", true},
      {u"1.50", false},       {u"05.5", false},       {u"00.5", false},       {u".5", false},
      {u"5.", false},         {u"5", false},          {u"1.123456", false},   {u"+1.5", false},
      {u"1e5", false},        {u"1.5e2", false},      {u" 1.5", false},       {u"1.5 ", false},
      {u"-0.0", false},       {u"-", false},          {u"", false},           {u"1,5", false},
      {u"12345678901234.56", false},  // 16 digits
      {u"33.333333333333336", false},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(PlainDecimalValue(c.Text, v), c.Plain) << U8(c.Text);
    if (!c.Plain) continue;
    double parsed = 0;
    ASSERT_TRUE(rtl::TryStrToFloat(c.Text, parsed)) << U8(c.Text);
    EXPECT_EQ(v, parsed) << U8(c.Text);
    EXPECT_EQ(U8(rtl::FormatFloat(u"0.#####", parsed)), U8(c.Text));
  }
  // Random decimals of every length: whenever one is taken as plain, the picture and float
  // parsing agree with it; and those of the plain shape are all taken.
  std::mt19937_64 random(7);
  int plain = 0;
  for (int i = 0; i < 20000; ++i) {
    const int intDigits = int(random() % 15) + 1;
    const int decimals = int(random() % 7);
    String t;
    if (random() % 3 == 0) t += u'-';
    for (int k = 0; k < intDigits; ++k) t += Char(u'0' + random() % 10);
    if (decimals > 0) t += u'.';
    for (int k = 0; k < decimals; ++k) t += Char(u'0' + random() % 10);
    double v = 0;
    const bool shape = decimals >= 1 && decimals <= 5 && t.back() != u'0' && intDigits + decimals <= 15 &&
                       (intDigits == 1 || t[t[0] == u'-' ? 1 : 0] != u'0');
    EXPECT_EQ(PlainDecimalValue(t, v), shape) << U8(t);
    if (!shape) continue;
    ++plain;
    double parsed = 0;
    ASSERT_TRUE(rtl::TryStrToFloat(t, parsed));
    ASSERT_EQ(v, parsed) << U8(t);
    ASSERT_EQ(U8(rtl::FormatFloat(u"0.#####", parsed)), U8(t));
  }
  EXPECT_GT(plain, 1000);
}

// The memo finds a text only under the whole key it was added with, through growth, and keeps no
// more than its limit.
TEST(NumberTextMemo, FindsTextsUnderTheirWholeKeyOnly) {
  TNumberTextMemo memo(3000);
  auto text = [](int i) { return u"text " + rtl::IntToStr(i); };
  for (int i = 0; i < 2000; ++i) memo.Add(uint64_t(i % 7), uint64_t(i % 2), rtl::IntToStr(i), text(i));
  for (int i = 0; i < 2000; ++i) {
    const String* t = memo.Find(uint64_t(i % 7), uint64_t(i % 2), rtl::IntToStr(i));
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(*t, text(i));
    EXPECT_EQ(memo.Find(uint64_t(i % 7 + 1), uint64_t(i % 2), rtl::IntToStr(i)), nullptr) << i;
    EXPECT_EQ(memo.Find(uint64_t(i % 7), uint64_t(1 - i % 2), rtl::IntToStr(i)), nullptr) << i;
  }
  EXPECT_EQ(memo.Find(0, 0, u""), nullptr);
  memo.Add(9, 9, u"", u"empty");
  ASSERT_NE(memo.Find(9, 9, u""), nullptr);
  EXPECT_EQ(*memo.Find(9, 9, u""), u"empty");
  // Adding a key again keeps the first text.
  memo.Add(0, 0, u"0", u"other");
  EXPECT_EQ(*memo.Find(0, 0, u"0"), text(0));
  for (int i = 2000; i < 5000; ++i) memo.Add(1, 1, rtl::IntToStr(i), text(i));
  EXPECT_TRUE(memo.Full());
  EXPECT_NE(memo.Find(1, 1, u"2998"), nullptr);
  EXPECT_EQ(memo.Find(1, 1, u"4000"), nullptr);
  memo.Clear();
  EXPECT_FALSE(memo.Full());
  EXPECT_EQ(memo.Find(0, 0, u"0"), nullptr);
}

// The general picture's text for a value is the runtime picture's "0.#####" text, for values of
// every size and for the halves where its rounding shows.
TEST(XLSXNumberFormats, GeneralPictureTextIsTheRuntimePictures) {
  std::vector<double> values = {0.0,      -0.0,    1.0,       -1.0,     0.5,      0.000004, 0.000005,
                                0.000006, -0.000004, -0.000006, 1.000005, 2.000005, 0.123455, 0.1234549999999,
                                9.999995, 99999.999995, 999999999999999.0, 123456789012.345678, 1e-300,
                                1.0 / 3, -2.0 / 3, 202.3333333333333, 1e14 + 0.5, 4.35, 0.1 + 0.2};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 30000; ++i) {
    const int scale = int(random() % 30) - 12;
    double v = unit(random) * std::pow(10.0, scale);
    if (random() % 2) v = -v;
    values.push_back(v);
    // Texts of a few decimals, as sheets store them, and halves at the fifth decimal.
    values.push_back(double(int64_t(random() % 100000000)) / std::pow(10.0, int(random() % 9)));
    values.push_back((double(int64_t(random() % 1000000)) + 0.5) / 100000.0);
  }
  String text;
  for (double v : values) {
    if (std::fabs(v) >= 1e15) {
      EXPECT_FALSE(GeneralPictureText(v, text)) << v;
      continue;
    }
    ASSERT_TRUE(GeneralPictureText(v, text)) << v;
    ASSERT_EQ(U8(text), U8(rtl::FormatFloat(u"0.#####", v))) << v;
    // Other numbers of decimals ("0.######" for the binary workbooks' unformatted numbers).
    for (int32_t d : {1, 6, 8}) {
      ASSERT_TRUE(GeneralPictureText(v, text, d)) << v;
      ASSERT_EQ(U8(text), U8(rtl::FormatFloat(u"0." + String(size_t(d), u'#'), v))) << v << " " << d;
    }
  }
  EXPECT_FALSE(GeneralPictureText(1.5, text, 0));
  EXPECT_FALSE(GeneralPictureText(1.5, text, 9));
  EXPECT_FALSE(GeneralPictureText(1e15, text));
  EXPECT_FALSE(GeneralPictureText(std::nan(""), text));
  EXPECT_FALSE(GeneralPictureText(-INFINITY, text));
  // Decimal texts read as float parsing reads them; other shapes are left to it.
  for (const char16_t* t : {u"0.3333333333333333", u"-202.33333333333331", u"1.25", u"6666.666666666667", u"0.1",
                            u"0.000005", u"-0.0000049", u"1.00000000000000000001", u"123456789012345.678"}) {
    double v = 0;
    ASSERT_TRUE(rtl::TryStrToFloat(t, v));
    String fast;
    ASSERT_EQ(GeneralDecimalText(t, fast), std::fabs(v) < 1e15) << U8(t);
    if (std::fabs(v) < 1e15) {
      EXPECT_EQ(U8(fast), U8(rtl::FormatFloat(u"0.#####", v))) << U8(t);
    }
  }
  for (const char16_t* t : {u"1e5", u"1.5e-3", u" 1.5", u"+1.5", u".5", u"5.", u"5", u"1.5.5", u"-", u"", u"0x1p3",
                            u"12345678901234567890.12345678901234567890"}) {
    EXPECT_FALSE(GeneralDecimalText(t, text)) << U8(t);
  }
}

}  // namespace
}  // namespace qv
