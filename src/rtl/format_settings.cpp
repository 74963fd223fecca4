#include "rtl/format_settings.h"

#include <cmath>
#include <utility>
#include <vector>

#include "rtl/numbers.h"

namespace rtl {

TFormatSettings::TFormatSettings() {
  static const char16_t* const longMonths[12] = {u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
  static const char16_t* const longDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};
  for (int i = 0; i < 12; ++i) {
    LongMonthNames[i] = longMonths[i];
    ShortMonthNames[i] = LongMonthNames[i].substr(0, 3);
  }
  for (int i = 0; i < 7; ++i) {
    LongDayNames[i] = longDays[i];
    ShortDayNames[i] = LongDayNames[i].substr(0, 3);
  }
}

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

TFormatSettings& UserFormatSettings() {
  static TFormatSettings settings;
  return settings;
}

bool DateTimeToParts(TDateTime Value, TDateTimeParts& Parts) {
  // 0001-01-01 is day -693593, 9999-12-31 day 2958465.
  if (!std::isfinite(Value) || Value < -693593.0 || Value >= 2958466.0) return false;
  // Milliseconds rounded, so that 0.75 is 18:00 and not 17:59:59.999.
  double whole = std::floor(Value);
  int64_t ms = int64_t(std::llround((Value - whole) * 86400000.0));
  int64_t day = int64_t(whole);
  if (ms >= 86400000) {
    ms -= 86400000;
    ++day;
  }
  DecodeDate(TDateTime(day), Parts.Year, Parts.Month, Parts.Day);
  Parts.DayOfWeek = DayOfWeek(TDateTime(day));
  Parts.Hour = int32_t(ms / 3600000);
  Parts.Minute = int32_t(ms / 60000 % 60);
  Parts.Second = int32_t(ms / 1000 % 60);
  Parts.MSec = int32_t(ms % 1000);
  const int64_t totalMs = day * 86400000 + ms;
  Parts.TotalSeconds = totalMs / 1000;
  Parts.TotalMinutes = totalMs / 60000;
  Parts.TotalHours = totalMs / 3600000;
  return true;
}

namespace {

enum TTokenKind : uint8_t {
  tkText, tkDay, tkMonth, tkYear, tkHour, tkMinute, tkSecond, tkMSec, tkAmPm, tkAP, tkAmPmText,
  tkElapsedH, tkElapsedM, tkElapsedS, tkDateSep, tkTimeSep, tkShortDate, tkLongDate, tkShortTime,
  tkLongTime, tkEra
};

struct TToken {
  TToken(TTokenKind AKind, int32_t ACount = 0, bool AUpper = false, String AText = String())
      : Kind(AKind), Count(ACount), Upper(AUpper), Text(std::move(AText)) {}
  TTokenKind Kind;
  int32_t Count;
  bool Upper;  // am/pm written in upper case
  String Text;
};

Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }

bool StartsNoCase(StringView s, size_t at, const char16_t* what) {
  for (size_t k = 0; what[k]; ++k)
    if (at + k >= s.size() || Lower(s[at + k]) != what[k]) return false;
  return true;
}

std::vector<TToken> Tokenize(StringView f) {
  std::vector<TToken> out;
  auto text = [&](Char c) {
    if (out.empty() || out.back().Kind != tkText) out.push_back(TToken{tkText});
    out.back().Text += c;
  };
  size_t i = 0;
  while (i < f.size()) {
    const Char c = f[i];
    const Char l = Lower(c);
    size_t run = 1;
    while (i + run < f.size() && Lower(f[i + run]) == l) ++run;
    if (c == u'"' || c == u'\'') {
      size_t j = i + 1;
      while (j < f.size() && f[j] != c) text(f[j++]);
      i = j < f.size() ? j + 1 : j;
      continue;
    }
    if (c == u'[' && i + 1 < f.size()) {
      const Char e = Lower(f[i + 1]);
      size_t j = i + 1;
      while (j < f.size() && Lower(f[j]) == e) ++j;
      if ((e == u'h' || e == u'm' || e == u's') && j < f.size() && f[j] == u']') {
        out.push_back(TToken{e == u'h' ? tkElapsedH : e == u'm' ? tkElapsedM : tkElapsedS, int32_t(j - i - 1)});
        i = j + 1;
        continue;
      }
    }
    if (StartsNoCase(f, i, u"am/pm")) {
      out.push_back(TToken{tkAmPm, 0, c == u'A'});
      i += 5;
      continue;
    }
    if (StartsNoCase(f, i, u"a/p")) {
      out.push_back(TToken{tkAP, 0, c == u'A'});
      i += 3;
      continue;
    }
    if (StartsNoCase(f, i, u"ampm")) {
      out.push_back(TToken{tkAmPmText});
      i += 4;
      continue;
    }
    switch (l) {
      case u'd':
        if (run == 5) out.push_back(TToken{tkShortDate});
        else if (run >= 6) out.push_back(TToken{tkLongDate});
        else out.push_back(TToken{tkDay, int32_t(run)});
        break;
      case u'm': out.push_back(TToken{tkMonth, int32_t(run > 4 ? 4 : run)}); break;
      case u'y': out.push_back(TToken{tkYear, int32_t(run <= 2 ? 2 : 4)}); break;
      case u'e': out.push_back(TToken{tkEra, int32_t(run)}); break;
      case u'h': out.push_back(TToken{tkHour, int32_t(run > 2 ? 2 : run)}); break;
      case u'n': out.push_back(TToken{tkMinute, int32_t(run > 2 ? 2 : run)}); break;
      case u's': out.push_back(TToken{tkSecond, int32_t(run > 2 ? 2 : run)}); break;
      case u'z': out.push_back(TToken{tkMSec, int32_t(run >= 3 ? 3 : 1)}); break;
      case u'c': out.push_back(TToken{tkShortDate}); out.push_back(TToken{tkText, 0, false, u" "});
        out.push_back(TToken{tkLongTime}); break;
      case u't': out.push_back(TToken{run >= 2 ? tkLongTime : tkShortTime}); break;
      case u'/': for (size_t k = 0; k < run; ++k) out.push_back(TToken{tkDateSep}); break;
      case u':': for (size_t k = 0; k < run; ++k) out.push_back(TToken{tkTimeSep}); break;
      default:
        for (size_t k = 0; k < run; ++k) text(c);
    }
    i += run;
  }
  // "m" and "mm" directly after an hour, or directly before seconds, are minutes (separators
  // and literal text between them do not count).
  int32_t lastKind = -1;
  size_t lastIndex = 0;
  for (size_t k = 0; k < out.size(); ++k) {
    TToken& t = out[k];
    if (t.Kind == tkText || t.Kind == tkDateSep || t.Kind == tkTimeSep) continue;
    if (t.Kind == tkMonth && t.Count <= 2 && (lastKind == tkHour || lastKind == tkElapsedH)) t.Kind = tkMinute;
    if ((t.Kind == tkSecond || t.Kind == tkElapsedS) && lastKind == tkMonth && out[lastIndex].Count <= 2)
      out[lastIndex].Kind = tkMinute;
    lastKind = t.Kind;
    lastIndex = k;
  }
  return out;
}

void AddNumber(String& s, int64_t v, int32_t digits) {
  String d = IntToStr(v < 0 ? -v : v);
  if (v < 0) s += u'-';
  for (int32_t k = int32_t(d.size()); k < digits; ++k) s += u'0';
  s += d;
}

void Render(const std::vector<TToken>& tokens, const TDateTimeParts& p, const TFormatSettings& fs, bool nested,
            String& s) {
  bool twelve = false;
  for (const TToken& t : tokens)
    if (t.Kind == tkAmPm || t.Kind == tkAP || t.Kind == tkAmPmText) twelve = true;
  for (const TToken& t : tokens) {
    switch (t.Kind) {
      case tkText: s += t.Text; break;
      case tkDay:
        if (t.Count <= 2) AddNumber(s, p.Day, t.Count);
        else if (p.DayOfWeek >= 1 && p.DayOfWeek <= 7)
          s += t.Count == 3 ? fs.ShortDayNames[p.DayOfWeek - 1] : fs.LongDayNames[p.DayOfWeek - 1];
        break;
      case tkMonth:
        if (t.Count <= 2) AddNumber(s, p.Month, t.Count);
        else if (p.Month >= 1 && p.Month <= 12)
          s += t.Count == 3 ? fs.ShortMonthNames[p.Month - 1] : fs.LongMonthNames[p.Month - 1];
        break;
      case tkYear: AddNumber(s, t.Count == 2 ? p.Year % 100 : p.Year, t.Count); break;
      case tkEra: AddNumber(s, p.Year, 0); break;
      case tkHour: {
        int32_t h = p.Hour;
        if (twelve) {
          h %= 12;
          if (h == 0) h = 12;
        }
        AddNumber(s, h, t.Count);
        break;
      }
      case tkMinute: AddNumber(s, p.Minute, t.Count); break;
      case tkSecond: AddNumber(s, p.Second, t.Count); break;
      case tkMSec: AddNumber(s, t.Count == 3 ? p.MSec : p.MSec / 100, t.Count); break;
      case tkElapsedH: AddNumber(s, p.TotalHours, t.Count); break;
      case tkElapsedM: AddNumber(s, p.TotalMinutes, t.Count); break;
      case tkElapsedS: AddNumber(s, p.TotalSeconds, t.Count); break;
      case tkAmPm: s += p.Hour < 12 ? (t.Upper ? u"AM" : u"am") : (t.Upper ? u"PM" : u"pm"); break;
      case tkAP: s += p.Hour < 12 ? (t.Upper ? u"A" : u"a") : (t.Upper ? u"P" : u"p"); break;
      case tkAmPmText: s += p.Hour < 12 ? fs.TimeAMString : fs.TimePMString; break;
      case tkDateSep: s += fs.DateSeparator; break;
      case tkTimeSep: s += fs.TimeSeparator; break;
      case tkShortDate:
      case tkLongDate:
      case tkShortTime:
      case tkLongTime:
        // The settings' own formats hold no such codes; a nested one is dropped, not expanded.
        if (!nested) {
          const String& f = t.Kind == tkShortDate  ? fs.ShortDateFormat
                            : t.Kind == tkLongDate ? fs.LongDateFormat
                            : t.Kind == tkShortTime ? fs.ShortTimeFormat
                                                    : fs.LongTimeFormat;
          Render(Tokenize(f), p, fs, true, s);
        }
        break;
    }
  }
}

}  // namespace

String FormatDateTime(StringView Format, const TDateTimeParts& Parts, const TFormatSettings& Settings) {
  String s;
  s.reserve(Format.size() + 16);
  Render(Tokenize(Format), Parts, Settings, false, s);
  return s;
}

String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings) {
  TDateTimeParts p;
  if (!DateTimeToParts(Value, p)) return String();
  return FormatDateTime(Format, p, Settings);
}

String FormatFloat(StringView Format, double Value, const TFormatSettings& Settings) {
  return FormatFloat(Format, Value, Settings.DecimalSeparator, Settings.ThousandSeparator);
}

}  // namespace rtl
