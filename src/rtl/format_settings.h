// The locale settings that picture formatting of numbers and dates takes, so that no output
// depends on the process locale. DefaultFormatSettings is the one fixed set the readers use:
// short date "M/d/yyyy", "/" and ":" as separators, English month and day names, "." as the
// decimal point and "," as the thousands separator.
#pragma once

#include <cstdint>

#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace rtl {

struct TFormatSettings {
  Char DecimalSeparator = u'.';
  Char ThousandSeparator = u',';
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  String ShortDateFormat = u"M/d/yyyy";
  String LongDateFormat = u"dddd, MMMM d, yyyy";
  String ShortTimeFormat = u"h:mm AMPM";
  String LongTimeFormat = u"h:mm:ss AMPM";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  String ShortMonthNames[12];
  String LongMonthNames[12];
  String ShortDayNames[7];  // Sunday first
  String LongDayNames[7];
  TFormatSettings();
};

const TFormatSettings& DefaultFormatSettings();
// The settings for numbers shown to the user (a program may set its own separators at start-up).
// Nothing that writes a document, HTML or CSS takes these: those keep DefaultFormatSettings.
TFormatSettings& UserFormatSettings();

// The parts of a calendar date and time of day, so that a caller can format a date the calendar
// arithmetic cannot express (a day 0 or a 29 February of a year that has none).
struct TDateTimeParts {
  int32_t Year = 1899, Month = 12, Day = 30;
  int32_t DayOfWeek = 7;  // 1 = Sunday ... 7 = Saturday
  int32_t Hour = 0, Minute = 0, Second = 0, MSec = 0;
  // Whole hours, minutes and seconds since day 0, for the elapsed-time codes.
  int64_t TotalHours = 0, TotalMinutes = 0, TotalSeconds = 0;
};

// The parts of a day count from 1899-12-30 with the time as the fraction; false when the value is
// outside the years 1 to 9999 or not a number.
bool DateTimeToParts(TDateTime Value, TDateTimeParts& Parts);

// Picture formatting of a date and time. Codes (any case): d dd ddd dddd, ddddd (short date),
// dddddd (long date), m mm mmm mmmm (minutes when "m" or "mm" follows an hour or precedes
// seconds), y yy yyyy (yyy and longer count as yyyy), e (the year), h hh, n nn, s ss, z zzz,
// "am/pm" and "a/p" (a 12-hour clock, written in the case of the code), "ampm" (the settings'
// AM and PM texts), [h] [m] [s] (elapsed hours, minutes, seconds), c (short date and long
// time), t and tt (short and long time); "/" and ":" are the settings' separators; text in
// single or double quotes is copied without its quotes; every other character is copied.
// One pass over the picture: the time is linear in its length.
String FormatDateTime(StringView Format, const TDateTimeParts& Parts, const TFormatSettings& Settings);
String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings);
// Picture formatting of a number with the settings' separators (FormatFloat of numbers.h).
String FormatFloat(StringView Format, double Value, const TFormatSettings& Settings);

}  // namespace rtl
