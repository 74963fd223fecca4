/*
 * Exercises StrToDateTimeMask in its three modes: an explicit mask, an empty mask where the format
 * is picked from the shape of the text, and the word "cisco" for a router clock line. Expected
 * values are built by At and held in MaskCase tables. The tests also fix how failure shows itself:
 * some texts give 0, a mismatch raises EConvertError, and a day missing from the calendar raises
 * EDateTimeError.
 */
#include "foundation/date_parsing.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace qv {
namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // Year 0 stands for a time without a date, since there is no date to encode. At(0, 0, 0, 15, 15)
  // is 54900 / 86400, about 0.635.
  TDateTime date = y ? rtl::EncodeDate(y, mo, d) : 0;
  return date + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

struct MaskCase {
  const char16_t* s;
  const char16_t* mask;
  TDateTime expected;
};

TEST(StrToDateTimeMaskTest, ReadsByMask) {
  // Two-digit years split at 60: 59 is 2059 and 60 is 1960, and a yyyy mask accepts two digits in
  // the same way. A "pm" in the mask matches "am" as well; pm adds twelve hours except to 12:30,
  // which stays as it is. Minutes are nn, because mm is the month. Lower-case mmm reads short
  // month names, while upper-case MMM reads July and June in full.
  const MaskCase cases[] = {
      {u"2024-02-29", u"yyyy-mm-dd", At(2024, 2, 29)},
      {u"1.2.2024", u"d.m.yyyy", At(2024, 2, 1)},
      {u"01.02.24", u"dd.mm.yyyy", At(2024, 2, 1)},
      {u"01.02.75", u"dd.mm.yyyy", At(1975, 2, 1)},
      {u"01.02.59", u"dd.mm.yy", At(2059, 2, 1)},
      {u"01.02.60", u"dd.mm.yy", At(1960, 2, 1)},
      {u"2021-03-04T05:06:07Z", u"yyyy-mm-ddThh:nn:ssZ", At(2021, 3, 4, 5, 6, 7)},
      {u"03:15 pm", u"hh:nn pm", At(0, 0, 0, 15, 15)},
      {u"03:15 am", u"hh:nn pm", At(0, 0, 0, 3, 15)},
      {u"12:30 pm", u"hh:nn pm", At(0, 0, 0, 12, 30)},
      {u"9:30", u"h:nn", At(0, 0, 0, 9, 30)},
      {u"05 Mar 2020", u"dd mmm yyyy", At(2020, 3, 5)},
      {u"05 may 2020", u"dd mmm yyyy", At(2020, 5, 5)},
      {u"05 марта 2020", u"dd mmmm yyyy", At(2020, 3, 5)},
      {u"05 мая 2020", u"dd mmmm yyyy", At(2020, 5, 5)},
      {u"05 September 2020", u"dd mmmm yyyy", At(2020, 9, 5)},
      {u"July 4, 1976", u"MMM d, yyyy", At(1976, 7, 4)},
      {u"June 30, 1976", u"MMM dd, yyyy", At(1976, 6, 30)},
      {u" 5/ 7/2001", u"dd/mm/yyyy", At(2001, 7, 5)},  // spaces trimmed in two-digit fields
      {u"1/7/2001 9", u"d/m/yyyy h", At(2001, 7, 1, 9)},  // single h at the last character
  };
  for (const MaskCase& c : cases)
    EXPECT_DOUBLE_EQ(StrToDateTimeMask(c.s, c.mask), c.expected)
        << rtl::UTF16ToUTF8(c.s) << " / " << rtl::UTF16ToUTF8(c.mask);
}

TEST(StrToDateTimeMaskTest, ChoosesMaskByShape) {
  // Dots mean day first and slashes month first, so 1/4/2023 is January 4. A text with no fitting
  // shape gives 0 and raises nothing, as 24.12.202 does. The last row shows that empty text gives
  // 0 even with a mask.
  const MaskCase cases[] = {
      {u"24.12.2023", u"", At(2023, 12, 24)},
      {u"2023-12-24", u"", At(2023, 12, 24)},
      {u"12/24/2023", u"", At(2023, 12, 24)},
      {u"24-Dec-2023", u"", At(2023, 12, 24)},
      {u"24-Dec-23", u"", At(2023, 12, 24)},
      {u"1/24/2023", u"", At(2023, 1, 24)},
      {u"12/4/2023", u"", At(2023, 12, 4)},
      {u"1/4/2023", u"", At(2023, 1, 4)},
      {u"24.12.23", u"", At(2023, 12, 24)},
      {u"24.12.2023 10:11:12", u"", At(2023, 12, 24, 10, 11, 12)},
      {u"24.12.2023 9:11:12", u"", At(2023, 12, 24, 9, 11, 12)},
      {u"24.12.2023 10:11", u"", At(2023, 12, 24, 10, 11)},
      {u"24.12.2023 9:11", u"", At(2023, 12, 24, 9, 11)},
      {u"24.12.23 10:11", u"", At(2023, 12, 24, 10, 11)},
      {u"24.12.23 9:11", u"", At(2023, 12, 24, 9, 11)},
      {u"2023-12-24 10:11:12", u"", At(2023, 12, 24, 10, 11, 12)},
      {u"24-Dec-2023 10:11:12", u"", At(2023, 12, 24, 10, 11, 12)},
      {u"24.12.2023 10:11:12:1", u"", 0},
      {u"24.12.202", u"", 0},
      {u"", u"yyyy", 0},
  };
  for (const MaskCase& c : cases)
    EXPECT_DOUBLE_EQ(StrToDateTimeMask(c.s, c.mask), c.expected) << rtl::UTF16ToUTF8(c.s);
  // A 17-character text with '.' third gives 0 without an error.
  EXPECT_EQ(StrToDateTimeMask(u"24.12.2023 10:11X", u""), 0);
}

TEST(StrToDateTimeMaskTest, CiscoClockLine) {
  // The text up to the equals sign, the star, the zone and the weekday do not affect the value,
  // and the fraction .651 is dropped: the expected time ends at 14 whole seconds.
  EXPECT_DOUBLE_EQ(StrToDateTimeMask(u"clock=*10:38:14.651 UTC Tue Dec 15 2020", u"cisco"),
                   At(2020, 12, 15, 10, 38, 14));
  // Both the star and the second digit of the day are optional; the next check adds a trailing
  // line break.
  EXPECT_DOUBLE_EQ(StrToDateTimeMask(u"t=10:38:14.651 UTC Tue Dec 5 2020", u"cisco"), At(2020, 12, 5, 10, 38, 14));
  EXPECT_DOUBLE_EQ(StrToDateTimeMask(u"t=*10:38:14.651 UTC Tue Dec 15 2020\r\n", u"cisco"),
                   At(2020, 12, 15, 10, 38, 14));
  // Lines too short to hold a time and a date do not match; they must not be read past.
  for (const char16_t* s : {u"x=", u"x=*", u"x=*10:3", u"=", u"*", u"10:38:14"})
    EXPECT_THROW(StrToDateTimeMask(s, u"cisco"), rtl::EConvertError) << rtl::UTF16ToUTF8(s);
}

TEST(StrToDateTimeMaskTest, Errors) {
  try {
    // A single-digit day does not satisfy dd, although the same text is read with d.m.yyyy above.
    StrToDateTimeMask(u"1.2.2024", u"dd.mm.yyyy");
    FAIL();
  } catch (const rtl::EDateTimeError&) {
    // The narrower handler comes first, so an EDateTimeError is reported here even if the
    // EConvertError handler could catch it too.
    FAIL() << "wrong class";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Date/time string '1.2.2024' does not match mask 'dd.mm.yyyy'");
  }
  // Day 29 is in range for the mask, so this text gets through matching and fails when the date is
  // encoded. Day 32, in the table below, is already a mismatch.
  EXPECT_THROW(StrToDateTimeMask(u"2023-02-29", u"yyyy-mm-dd"), rtl::EDateTimeError);
  // Number fields must hold digits within range: hour 24, minute 60, month 13 or 0, and a signed
  // month are refused. A space is refused in ss, though dd and mm accept one above. MAR shows that
  // month names are not matched in any letter case. The third member is not used here.
  const MaskCase bad[] = {
      {u"05 MAR 2020", u"dd mmm yyyy", 0}, {u"24:00", u"hh:nn", 0},      {u"10:60", u"hh:nn", 0},
      {u"10:10: 5", u"hh:nn:ss", 0},       {u"2024-13-01", u"yyyy-mm-dd", 0}, {u"2024-00-01", u"yyyy-mm-dd", 0},
      {u"2024-01-32", u"yyyy-mm-dd", 0},   {u"ab-01-01", u"yy-mm-dd", 0}, {u"202", u"yyyy", 0},
      {u"2024--1-01", u"yyyy-mm-dd", 0},
  };
  for (const MaskCase& c : bad) {
    try {
      StrToDateTimeMask(c.s, c.mask);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test at
      // the first one.
      ADD_FAILURE() << rtl::UTF16ToUTF8(c.s);
    } catch (const rtl::EDateTimeError&) {
      ADD_FAILURE() << "date-encoding error for " << rtl::UTF16ToUTF8(c.s);
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(e.Message().find(u"does not match mask '" + String(c.mask) + u"'"), String::npos);
    }
  }
}

}  // namespace
}  // namespace qv
