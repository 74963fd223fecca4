// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace rtl {

using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t year, int32_t month);
// Raise EDateTimeError ("Invalid argument to date encode" / "... time encode") on invalid values.
TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec);
bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& result);
bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& result);
void DecodeDate(TDateTime dt, int32_t& year, int32_t& month, int32_t& day);
void DecodeTime(TDateTime dt, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec);
// 1 = Sunday ... 7 = Saturday, as the runtime's DayOfWeek.
int32_t DayOfWeek(TDateTime dt);
TDateTime Now();  // local time
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);
// "yyyy-mm-dd hh:nn:ss" style formatting with the runtime's codes: yyyy yy mm m dd d hh h nn n ss s zzz.
String FormatDateTime(StringView format, TDateTime dt);

}  // namespace rtl
