/*
 * Formats one fixed moment with custom separators to show how pictures use the settings, then
 * checks the default settings and how values outside the date range are handled.
 */
#include "rtl/format_settings.h"

#include <gtest/gtest.h>

#include "rtl/datetime.h"

namespace rtl {
namespace {

std::string U8(const String& S) { return UTF16ToUTF8(S); }

TEST(FormatSettings, DatePictures) {
  TFormatSettings fs;
  fs.DateSeparator = u'.';
  // A letter that is itself a format code: the inserted separator must come out as text and not be
  // read again as an hour.
  fs.TimeSeparator = u'h';
  // 2023-03-15 (a Wednesday) at 18:05:09.250.
  const TDateTime t = EncodeDate(2023, 3, 15) + EncodeTime(18, 5, 9, 250);
  // "[h]" counts all hours since day 0: 2023-03-15 is day 45000, and 45000 * 24 + 18 = 1080018.
  // "ddddd" uses the short date format, with its slashes replaced by the date separator.
  const struct {
    const char16_t* Picture;
    const char* Expected;
  } cases[] = {
      {u"d/m/yy", "15.3.23"},
      {u"dd mmm yyyy", "15 Mar 2023"},
      {u"dddd mmmm", "Wednesday March"},
      {u"ddd", "Wed"},
      {u"hh:mm:ss", "18h05h09"},
      {u"h:mm am/pm", "6h05 pm"},
      {u"h AM/PM", "6 PM"},
      {u"h a/p", "6 p"},
      {u"mm:ss.zzz", "05h09.250"},
      {u"[h]:mm", "1080018h05"},
      {u"'d' \"m\" d", "d m 15"},
      {u"ddddd", "3.15.2023"},
      {u"yyyy-mm-dd hh:nn", "2023-03-15 18h05"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(FormatDateTime(c.Picture, t, fs)), c.Expected) << U8(c.Picture);
}

TEST(FormatSettings, DefaultsAndRange) {
  const TFormatSettings& fs = DefaultFormatSettings();
  EXPECT_EQ(U8(fs.ShortDateFormat), "M/d/yyyy");
  EXPECT_EQ(U8(fs.LongMonthNames[11]), "December");
  EXPECT_EQ(U8(fs.ShortDayNames[0]), "Sun");
  EXPECT_EQ(U8(FormatFloat(u"#,##0.00", 1234.5, fs)), "1,234.50");
  TDateTimeParts p;
  EXPECT_FALSE(DateTimeToParts(1e308, p));
  EXPECT_FALSE(DateTimeToParts(-1e9, p));
  EXPECT_TRUE(DateTimeToParts(0.75, p));
  EXPECT_EQ(p.Hour, 18);
  EXPECT_EQ(p.Minute, 0);
  // Where DateTimeToParts refuses a value, formatting gives empty text and does not throw.
  EXPECT_TRUE(FormatDateTime(u"yyyy", 1e308, fs).empty());
}

}  // namespace
}  // namespace rtl
