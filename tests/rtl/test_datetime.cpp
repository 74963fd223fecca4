/*
 * Tests a date type kept as a double: whole days count from 1899-12-30 and the fraction is the
 * time of day. Tables of valid and invalid parts go through the encoders, and the valid ones are
 * decoded again to prove that nothing is lost. Further tests pin day serials, weekday numbers,
 * Unix seconds and the text of format pictures. Values below zero get their own cases, because
 * there the fraction still counts forward from midnight.
 */
#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "rtl/exceptions.h"
#include "test_support.h"

using namespace rtl;

namespace {

using qvtest::U8;

// 2024-02-29 13:05:09.007, a Thursday.
TDateTime Sample() { return EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 7); }

}  // namespace

TEST(EncodeDate, ValidationTable) {
  struct Case {
    int32_t Y, M, D;
    bool Ok;
  };
  // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February, while 2000 does. The
  // accepted years run from 1 to 9999, and the cases just outside both ends are refused.
  const Case cases[] = {
      {1900, 2, 29, false}, {2000, 2, 29, true}, {2024, 2, 29, true}, {2023, 2, 29, false}, {2100, 2, 29, false},
      {2023, 2, 28, true},  {2023, 13, 1, false}, {2023, 0, 1, false}, {2023, 4, 31, false}, {2023, 12, 31, true},
      {2023, 1, 0, false},  {2023, 1, 32, false}, {0, 1, 1, false},    {1, 1, 1, true},      {9999, 12, 31, true},
      {10000, 1, 1, false}, {-5, 1, 1, false},
  };
  for (const auto& c : cases) {
    // The seed lies outside the range that can be decoded. A call that reported success without
    // writing dt would therefore decode to zeros and fail the comparison below.
    TDateTime dt = -1e9;
    EXPECT_EQ(TryEncodeDate(c.Y, c.M, c.D, dt), c.Ok) << c.Y << "-" << c.M << "-" << c.D;
    if (c.Ok) {
      int32_t y, m, d;
      DecodeDate(dt, y, m, d);
      // Packs the three parts into one number, so 2024-02-29 becomes 20240229 and one comparison
      // covers them all.
      EXPECT_EQ(y * 10000 + m * 100 + d, c.Y * 10000 + c.M * 100 + c.D);
      EXPECT_NO_THROW(EncodeDate(c.Y, c.M, c.D));
    } else {
      EXPECT_THROW(EncodeDate(c.Y, c.M, c.D), EDateTimeError);
    }
  }
}

TEST(EncodeDate, Serials) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  // Day 0 is 30 December and day 1 is 31 December, so the new year starts at 2. Whole days are
  // exact in a double, which is why plain equality works here.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // A month outside 1 to 12 gives 0 days instead of an exception.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(EncodeTime, ValidationTable) {
  struct Case {
    int32_t H, M, S, Ms;
    bool Ok;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},    {23, 59, 59, 999, true}, {24, 0, 0, 0, false}, {12, 60, 0, 0, false},
      {12, 0, 60, 0, false}, {12, 0, 0, 1000, false}, {-1, 0, 0, 0, false}, {12, -1, 0, 0, false},
  };
  for (const auto& c : cases) {
    TDateTime t = -1;
    EXPECT_EQ(TryEncodeTime(c.H, c.M, c.S, c.Ms, t), c.Ok) << c.H << ":" << c.M << ":" << c.S << "." << c.Ms;
    if (c.Ok) {
      int32_t h, m, s, ms;
      DecodeTime(t, h, m, s, ms);
      // Both sides become milliseconds since midnight: 23:59:59.999 gives 86399999.
      EXPECT_EQ(((h * 60 + m) * 60 + s) * 1000 + ms, ((c.H * 60 + c.M) * 60 + c.S) * 1000 + c.Ms);
    }
  }
  try {
    EncodeTime(24, 0, 0, 0);
    // FAIL() returns from the test, so the date check below runs only if the time check did throw.
    FAIL() << "no exception";
  } catch (const EDateTimeError& e) {
    EXPECT_EQ(U8(e.Message()), "Invalid argument to time encode");
  }
  try {
    EncodeDate(2023, 2, 29);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {  // EDateTimeError is a conversion error
    EXPECT_EQ(U8(e.Message()), "Invalid argument to date encode");
  }
}

TEST(DecodeDateTime, NegativeDatesKeepTheTimeAsAbsoluteFraction) {
  struct Case {
    TDateTime Value;
    int32_t Y, M, D, H, N;
    // Weekdays count from 1 for Sunday to 7 for Saturday.
    int32_t Dow;
  };
  // The whole part picks the day and the size of the fraction gives the time. -1.25 is day -1,
  // 1899-12-29, plus 0.25 of a day, 06:00. Reading it as a plain number line would land on the
  // 28th at 18:00.
  const Case cases[] = {
      {-1.25, 1899, 12, 29, 6, 0, 6},    // Friday 06:00, not the 28th at 18:00
      {-0.5, 1899, 12, 30, 12, 0, 7},    // the day 0 on either side of zero
      {-2.75, 1899, 12, 28, 18, 0, 5},
      {0.25, 1899, 12, 30, 6, 0, 7},
      {-693593.0, 1, 1, 1, 0, 0, 2},    // 0001-01-01 was a Monday
      {36526.5, 2000, 1, 1, 12, 0, 7},
  };
  for (const auto& c : cases) {
    int32_t y, m, d, h, n, s, ms;
    DecodeDate(c.Value, y, m, d);
    DecodeTime(c.Value, h, n, s, ms);
    EXPECT_EQ(y, c.Y) << c.Value;
    EXPECT_EQ(m, c.M) << c.Value;
    EXPECT_EQ(d, c.D) << c.Value;
    EXPECT_EQ(h, c.H) << c.Value;
    EXPECT_EQ(n, c.N) << c.Value;
    EXPECT_EQ(DayOfWeek(c.Value), c.Dow) << c.Value;
  }
}

TEST(DecodeDateTime, RoundsToTheMillisecondAndRejectsOutOfRange) {
  int32_t y, m, d, h, n, s, ms;
  // Just below midnight rounds into the next day, date and time alike.
  TDateTime late = EncodeDate(2024, 2, 29) + 0.99999999999;
  DecodeDate(late, y, m, d);
  DecodeTime(late, h, n, s, ms);
  // Date and time must carry together. If only the time rounded up, the value would read as
  // 2024-02-29 00:00, almost a full day too early.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240301);
  EXPECT_EQ(h + n + s + ms, 0);
  DecodeTime(Sample(), h, n, s, ms);
  EXPECT_EQ(ms, 7);
  // 2958466 and -693594 are one day past 9999-12-31 and 0001-01-01. On the first pass y, m and d
  // still hold the date decoded above, so the zeros must come from the call itself.
  for (TDateTime bad : {std::nan(""), 1e300, -1e300, 2958466.0, -693594.0, double(INFINITY)}) {
    DecodeDate(bad, y, m, d);
    EXPECT_EQ(y + m + d, 0) << bad;
    EXPECT_EQ(DayOfWeek(bad), 0);
  }
}

TEST(DayOfWeek, KnownDays) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);   // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);    // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1970, 1, 1)), 5);    // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);  // Sunday, before day 0
}

TEST(UnixTime, RoundTrips) {
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1)), 946684800);
  // Seconds are rounded, not cut off: 1.6 seconds past midnight counts as 2.
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1) + EncodeTime(0, 0, 1, 600)), 946684802);
  // 1899-12-29 06:00 lies before day 0: its value is -1.25.
  EXPECT_EQ(UnixToDateTime(-2209226400), -1.25);
  EXPECT_EQ(DateTimeToUnix(-1.25), -2209226400);
  // The outer two values are the first second of year 1 and the last second of year 9999.
  for (int64_t t : {int64_t(-62135596800), int64_t(-1), int64_t(1709211909), int64_t(253402300799)}) {
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
  }
}

TEST(Now, IsLocalTime) {
  time_t before = time(nullptr);
  TDateTime now = Now();
  time_t after = time(nullptr);
  tm lt{};
  localtime_r(&after, &lt);
  // DateTimeToUnix applies no time zone, so the local offset is taken off here to get real Unix
  // time.
  int64_t local = DateTimeToUnix(now) - lt.tm_gmtoff;
  // The second of slack is needed because time() cuts off fractions while DateTimeToUnix rounds:
  // at 10.7 seconds one gives 10 and the other 11.
  EXPECT_GE(local, int64_t(before) - 1);
  EXPECT_LE(local, int64_t(after) + 1);
}

TEST(FormatDateTime, Codes) {
  struct Case {
    const char16_t* Format;
    TDateTime Value;
    const char* Text;
  };
  const TDateTime s = Sample();
  const TDateTime midnight30 = EncodeDate(2024, 2, 29) + EncodeTime(0, 30, 0, 0);
  // An am/pm marker switches the hour to the twelve-hour clock even though it stands after the h,
  // so 13 prints as 1 and hour 0 as 12. The empty picture acts like "c", and "c" leaves out the
  // time when the value is a whole day.
  const Case cases[] = {
      {u"yyyy-mm-dd hh:nn:ss.zzz", s, "2024-02-29 13:05:09.007"},
      {u"d.m.yy h:n:s z", s, "29.2.24 13:5:9 7"},
      {u"hh:mm", s, "13:05"},  // m after an hour is minutes
      {u"mm/dd", s, "02/29"},
      {u"dddd, d mmmm yyyy", s, "Thursday, 29 February 2024"},
      {u"ddd mmm", s, "Thu Feb"},
      {u"h:nn am/pm", s, "1:05 pm"},
      {u"h:nn AM/PM", s, "1:05 PM"},
      {u"h:nn am/pm", midnight30, "12:30 am"},
      {u"ha/p", s, "1p"},
      {u"hh ampm", midnight30, "12 AM"},
      {u"\"Datum:\" dd 'um' hh", s, "Datum: 29 um 13"},
      {u"c", s, "02/29/2024 13:05:09"},
      {u"c", EncodeDate(2024, 2, 29), "02/29/2024"},
      {u"", s, "02/29/2024 13:05:09"},
      {u"ddddd", s, "02/29/2024"},
      {u"t|tt", s, "13:05|13:05:09"},
      {u"YYYY-MM-DD", s, "2024-02-29"},
      {u"yyyy", EncodeDate(5, 3, 1), "0005"},
      {u"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(FormatDateTime(c.Format, c.Value)), c.Text) << U8(c.Format);
}
