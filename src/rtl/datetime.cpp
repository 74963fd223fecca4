/*
 * Converts between TDateTime values, calendar fields, Unix seconds and formatted text. Dates pass
 * through a whole day number: DaysFromCivil and CivilFromDays work relative to 1970-01-01, and
 * kUnixDateDelta shifts that to the 1899-12-30 base of TDateTime. The decoders, DayOfWeek and
 * FormatDateTime take a value apart through SplitDateTime, so they agree on rounding and on which
 * values are refused. FormatDateTime gathers the fields in a TDateParts and hands them to
 * FormatParts, which walks the format text and calls itself for composite codes. No state is kept
 * between calls.
 */
#include "rtl/datetime.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

// Integer counterpart of MSecsPerDay: values are rounded to milliseconds with the double, then
// split exactly with integer / and %.
constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kUnixDateDelta = 25569;  // 1970-01-01 as a TDateTime
// Day numbers relative to 1899-12-30 of 0001-01-01 and 9999-12-31.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;

// Days from 1970-01-01 of a proleptic Gregorian date (valid for any year).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the counted year.
  y -= m <= 2;
  // A plain division would truncate toward zero; subtracting 399 first makes negative years round
  // down, so yoe stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of a year that starts on 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5
  // = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 itself era is 4 and doe
  // 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, using the same 400-year eras and years that begin in March.
void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days passed so far, so that the last day of a leap year does
  // not spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int32_t(doy - (153 * mp + 2) / 5 + 1);
  month = int32_t(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their calendar year back
  // here.
  year = int32_t(yoe + era * 400 + (month <= 2));
}

// A TDateTime as a whole day number (relative to 1899-12-30) and milliseconds of the day.
// The time is rounded to the millisecond first; for dates before 1899-12-30 the fraction is
// the time of day in absolute value (-1.25 is 1899-12-29 06:00), as the runtime stores them.
// False when the value is not a date between the years 1 and 9999.
bool SplitDateTime(TDateTime dt, int64_t& dayNum, int64_t& msOfDay) {
  if (!std::isfinite(dt)) return false;
  double ms = std::nearbyint(dt * MSecsPerDay);
  // A coarse limit that keeps the conversion to int64 defined for huge values; the exact range is
  // tested on the day number below.
  if (std::fabs(ms) > double(kMaxDay + 2) * MSecsPerDay * 2) return false;
  int64_t t = int64_t(ms);
  dayNum = t / kMSecsPerDay;  // truncates toward zero
  // The sign belongs to the day alone: -0.25 gives day 0 and 06:00, the same moment as 0.25.
  msOfDay = (t < 0 ? -t : t) % kMSecsPerDay;
  return dayNum >= kMinDay && dayNum <= kMaxDay;
}

// The TDateTime of a day number and a time of day, with the runtime's sign convention.
TDateTime ComposeDateTime(int64_t dayNum, int64_t msOfDay) {
  double frac = double(msOfDay) / MSecsPerDay;
  // Mirrors SplitDateTime: day -1 with 21600000 ms gives -1.25, not -0.75.
  return dayNum < 0 ? double(dayNum) - frac : double(dayNum) + frac;
}

const char16_t* const kShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t* const kLongMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                             u"May",     u"June",     u"July",      u"August",
                                             u"September", u"October", u"November", u"December"};
// Sunday comes first, so a DayOfWeek result minus 1 is the index.
const char16_t* const kShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kLongDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};

// The invariant format settings: the texts that the composite codes stand for.
constexpr const char16_t* kShortDateFormat = u"mm/dd/yyyy";
constexpr const char16_t* kLongDateFormat = u"dddd, dd mmmm yyyy";
constexpr const char16_t* kShortTimeFormat = u"hh:nn";
constexpr const char16_t* kLongTimeFormat = u"hh:nn:ss";

// Pads with zeros up to minDigits but does not shorten: 5 with two digits gives "05", 123 gives
// "123".
void AppendNumber(String& s, int64_t v, int minDigits) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (v < 0) s.push_back(u'-');
  for (int n = int(digits.size()); n < minDigits; ++n) s.push_back(u'0');
  for (char c : digits) s.push_back(Char(c));
}

struct TDateParts {
  // The zero defaults are what gets formatted when a value cannot be split.
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, DayOfWeek = 0;  // 1 = Sunday
  bool HasTime = false;
};

// Only s is lowered, so what must be given in lower case. The caller keeps i within s, as the
// unsigned subtraction would wrap otherwise.
bool StartsWithText(StringView s, size_t i, StringView what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (AsciiLower(s[i + k]) != what[k]) return false;
  return true;
}

// True when the format (outside quoted text) asks for a 12-hour clock.
bool UsesAmPm(StringView f) {
  for (size_t i = 0; i < f.size(); ++i) {
    Char c = f[i];
    if (c == u'"' || c == u'\'') {
      size_t j = f.find(c, i + 1);
      // An unclosed quote makes the rest of the text literal, just as FormatParts treats it.
      if (j == StringView::npos) return false;
      i = j;
      continue;
    }
    if (StartsWithText(f, i, u"am/pm") || StartsWithText(f, i, u"a/p") || StartsWithText(f, i, u"ampm")) return true;
  }
  return false;
}

// Appends f to out, one run of equal letters at a time. depth counts the nested expansions of
// composite codes, which stop at 2.
void FormatParts(String& out, StringView f, const TDateParts& p, int depth) {
  const bool twelve = UsesAmPm(f);
  // Separators and literal text leave this unchanged, so in "hh:mm" the 'm' still sees the hour,
  // while a second "mm" after it is the month again.
  Char lastToken = 0;  // 'h' after an hour code, so that a following 'm' means minutes
  size_t i = 0;
  while (i < f.size()) {
    Char c = f[i];
    Char lc = AsciiLower(c);
    // Runs ignore case, so "Mm" is one code of length 2.
    size_t count = 1;
    while (i + count < f.size() && AsciiLower(f[i + count]) == lc) ++count;
    switch (lc) {
      case u'y':
        if (count <= 2) AppendNumber(out, p.Year % 100, 2);
        else AppendNumber(out, p.Year, 4);
        break;
      case u'm':
        if (lastToken == u'h' && count <= 2) {
          AppendNumber(out, p.Min, int(count));
        } else if (count <= 2) {
          AppendNumber(out, p.Month, int(count));
        } else if (p.Month >= 1 && p.Month <= 12) {
          // Month 0, from a value that could not be split, writes no name instead of indexing
          // before the table.
          out += count == 3 ? kShortMonthNames[p.Month - 1] : kLongMonthNames[p.Month - 1];
        }
        break;
      case u'd':
        if (count <= 2) {
          AppendNumber(out, p.Day, int(count));
        } else if (count <= 4) {
          if (p.DayOfWeek >= 1 && p.DayOfWeek <= 7)
            out += count == 3 ? kShortDayNames[p.DayOfWeek - 1] : kLongDayNames[p.DayOfWeek - 1];
        } else if (depth < 2) {
          // Five letters stand for the short date, six or more for the long one.
          FormatParts(out, count == 5 ? kShortDateFormat : kLongDateFormat, p, depth + 1);
        }
        break;
      case u'h': {
        int32_t h = p.Hour;
        if (twelve) {
          // Hour 0 becomes 12 and hour 13 becomes 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, count >= 2 ? 2 : 1);
        break;
      }
      case u'n':
        AppendNumber(out, p.Min, count >= 2 ? 2 : 1);
        break;
      case u's':
        AppendNumber(out, p.Sec, count >= 2 ? 2 : 1);
        break;
      case u'z':
        // One or two letters write the plain number, three or more pad it: 5 ms gives "5" or
        // "005".
        AppendNumber(out, p.MSec, count >= 3 ? 3 : 1);
        break;
      case u't':
        if (depth < 2) FormatParts(out, count == 1 ? kShortTimeFormat : kLongTimeFormat, p, depth + 1);
        break;
      case u'c':
        if (depth < 2) {
          FormatParts(out, kShortDateFormat, p, depth + 1);
          if (p.HasTime) {
            out.push_back(u' ');
            FormatParts(out, kLongTimeFormat, p, depth + 1);
          }
        }
        // Consumes a single letter, so a run such as "cc" is expanded once per letter.
        count = 1;
        break;
      case u'a':
        count = 1;
        if (StartsWithText(f, i, u"am/pm")) {
          // The text is cut from the format itself, which keeps its case: at 15:00 "AM/PM" yields
          // "PM" and "am/pm" yields "pm". The count of 5 skips the whole marker, or its 'm'
          // letters would be read as codes.
          out.append(f.substr(i + (p.Hour >= 12 ? 3 : 0), 2));
          count = 5;
        } else if (StartsWithText(f, i, u"a/p")) {
          out.push_back(f[i + (p.Hour >= 12 ? 2 : 0)]);
          count = 3;
        } else if (StartsWithText(f, i, u"ampm")) {
          // This marker has no separate halves to copy by offset, so the text is fixed in upper
          // case.
          out += p.Hour >= 12 ? u"PM" : u"AM";
          count = 4;
        } else {
          out.push_back(c);
        }
        break;
      case u'/':
      case u':':
        count = 1;
        out.push_back(c);
        break;
      case u'"':
      case u'\'': {
        size_t j = f.find(c, i + 1);
        if (j == StringView::npos) j = f.size();
        out.append(f.substr(i + 1, j - i - 1));
        // Skips both quotes when the closing one exists, otherwise everything to the end.
        count = j < f.size() ? j - i + 1 : j - i;
        break;
      }
      default:
        out.append(f.substr(i, count));
        break;
    }
    if (lc == u'h') lastToken = u'h';
    else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'n' || lc == u's' || lc == u'z' || lc == u't' ||
             lc == u'c')
      lastToken = lc;
    i += count;
  }
}

}  // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// Gives 0 for a month outside 1..12. February has 29 days in 2000 but 28 in 1900.
int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& result) {
  // On failure result is left untouched. The month is tested before DaysInMonth is asked about it.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  result = double(DaysFromCivil(year, month, day) + kUnixDateDelta);
  return true;
}

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // Noon gives 43200000 / 86400000 = 0.5; the largest accepted time stays below 1.
  result = double(((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EDateTimeError(u"Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EDateTimeError(u"Invalid argument to time encode");
  return r;
}

// Values outside the years 1 to 9999 (and NaN) decode as year, month and day 0.
void DecodeDate(TDateTime dt, int32_t& year, int32_t& month, int32_t& day) {
  int64_t dayNum, ms;
  if (!SplitDateTime(dt, dayNum, ms)) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(dayNum - kUnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec) {
  int64_t dayNum, ms;
  if (!SplitDateTime(dt, dayNum, ms)) {
    hour = min = sec = msec = 0;
    return;
  }
  // For example 45296789 ms decodes as 12:34:56.789.
  hour = int32_t(ms / 3600000);
  min = int32_t(ms / 60000 % 60);
  sec = int32_t(ms / 1000 % 60);
  msec = int32_t(ms % 1000);
}

int32_t DayOfWeek(TDateTime dt) {
  int64_t dayNum, ms;
  if (!SplitDateTime(dt, dayNum, ms)) return 0;
  // 1899-12-30 was a Saturday.
  int64_t r = (dayNum + 6) % 7;
  // The remainder takes the sign of the dividend: day -8 gives -2, corrected to 5, and so returns
  // 6, a Friday.
  if (r < 0) r += 7;
  return int32_t(r + 1);
}

// Date and time of day come from one clock reading, so they cannot fall on different sides of
// midnight. The plain sum at the end fits days from 1899-12-30 on; earlier ones would need the
// fraction subtracted, as ComposeDateTime does.
TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  tm lt{};
  localtime_r(&t, &lt);
  TDateTime d = EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  // A leap second (tm_sec 60) is folded into the last second of the minute.
  TDateTime tod = EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, int32_t(ts.tv_nsec / 1000000));
  return d + tod;
}

// Builds the value from whole days and seconds, so that moments before 1899-12-30 get the
// time of day as a positive fraction too (a plain seconds / 86400 would put them a day off).
TDateTime UnixToDateTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t sod = seconds % 86400;
  // Second -1 becomes day -1 with 86399 seconds, which is 1969-12-31 23:59:59.
  if (sod < 0) {
    sod += 86400;
    --days;
  }
  return ComposeDateTime(days + kUnixDateDelta, sod * 1000);
}

// Splits like SplitDateTime but without its limit to the years 1 to 9999. NaN and infinities give
// 0, and values too large for int64 milliseconds give the nearest int64 limit.
int64_t DateTimeToUnix(TDateTime dt) {
  if (!std::isfinite(dt)) return 0;
  double ms = std::nearbyint(dt * MSecsPerDay);
  if (std::fabs(ms) >= 9.2e18) return dt < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  int64_t t = int64_t(ms);
  int64_t dayNum = t / kMSecsPerDay;
  int64_t msOfDay = (t < 0 ? -t : t) % kMSecsPerDay;
  // Rounds to the nearest second, halves up. The result may be 86400, which the sum below carries
  // into the next day.
  int64_t secs = (msOfDay + 500) / 1000;
  // Whole days times 86400 stay far inside int64 for |dayNum| < 1.1e14.
  return (dayNum - kUnixDateDelta) * 86400 + secs;
}

String FormatDateTime(StringView format, TDateTime dt) {
  TDateParts p;
  int64_t dayNum, ms;
  // When this fails the parts stay zero, so "yyyy-mm-dd" gives "0000-00-00".
  if (SplitDateTime(dt, dayNum, ms)) {
    CivilFromDays(dayNum - kUnixDateDelta, p.Year, p.Month, p.Day);
    p.Hour = int32_t(ms / 3600000);
    p.Min = int32_t(ms / 60000 % 60);
    p.Sec = int32_t(ms / 1000 % 60);
    p.MSec = int32_t(ms % 1000);
    p.DayOfWeek = DayOfWeek(dt);
    // At exact midnight the 'c' code leaves the time out.
    p.HasTime = ms != 0;
  }
  String out;
  FormatParts(out, format.empty() ? StringView(u"c") : format, p, 0);
  return out;
}

}  // namespace rtl
