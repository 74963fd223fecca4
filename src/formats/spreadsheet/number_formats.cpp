#include "formats/spreadsheet/number_formats.h"

#include <cmath>
#include <vector>

#include "foundation/number_routines.h"
#include "rtl/format_settings.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

struct TBuiltInFormat {
  int32_t Id;
  const char16_t* Code;
  TExcelDataType Type;
};

constexpr TBuiltInFormat BuiltInFormats[] = {
    {1, u"0", edNumber},
    {2, u"0.00", edNumber},
    {3, u"#,##0", edNumber},
    {4, u"#,##0.00", edNumber},
    {9, u"0%", edNumber},
    {10, u"0.00%", edNumber},
    {11, u"0.00E+00", edNumber},
    {12, u"# ?/?", edNumber},
    {13, u"# ?\?/?\?", edNumber},
    {14, u"m/d/yyyy", edDate},
    {15, u"d-mmm-yy", edDate},
    {16, u"d-mmm", edDate},
    {17, u"mmm-yy", edDate},
    {18, u"h:mm AM/PM", edTime},
    {19, u"h:mm:ss AM/PM", edTime},
    {20, u"h:mm", edTime},
    {21, u"h:mm:ss", edTime},
    {22, u"m/d/yyyy h:mm", edDateTime},
    {27, u"[$-404]e/m/d", edDate},
    {30, u"m/d/yy", edDate},
    {36, u"[$-404]e/m/d", edDate},
    {37, u"#,##0_);(#,##0)", edNumber},
    {38, u"#,##0_);[Red]", edNumber},
    {39, u"#,##0.00_);(#,##0.00)", edNumber},
    {40, u"#,##0.00_);[Red]", edNumber},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)", edNumber},
    {45, u"mm:ss", edTime},
    {46, u"[h]:mm:ss", edTime},
    {47, u"mm:ss.0", edTime},
    {48, u"##0.0E+0", edNumber},
    {50, u"[$-404]e/m/d", edDate},
    {55, u"yyyy/mm/dd", edDate},
    {57, u"[$-404]e/m/d", edDate},
    {59, u"t0", edNumber},
    {60, u"t0.00", edNumber},
    {61, u"t#,##0", edNumber},
    {62, u"t#,##0.00", edNumber},
    {67, u"t0%", edNumber},
    {68, u"t0.00%", edNumber},
    {69, u"t# ?/?", edNumber},
    {70, u"t# ?\?/?\?", edNumber},
};

const TBuiltInFormat* FindBuiltIn(int32_t Id) {
  for (const TBuiltInFormat& f : BuiltInFormats)
    if (f.Id == Id) return &f;
  return nullptr;
}

// One piece of a format code: text outside quotes, a quoted text (without its quotes), one
// escaped character, or a bracketed prefix (without its brackets).
enum TPieceKind : uint8_t { pkPlain, pkQuoted, pkEscaped, pkBracket };

struct TPiece {
  TPieceKind Kind;
  String Text;
};

using TSection = std::vector<TPiece>;

// Splits the code into sections at every ";" outside quotes, escapes and brackets.
std::vector<TSection> ParseSections(const String& code) {
  std::vector<TSection> sections(1);
  auto plain = [&](Char c) {
    TSection& s = sections.back();
    if (s.empty() || s.back().Kind != pkPlain) s.push_back(TPiece{pkPlain, String()});
    s.back().Text += c;
  };
  size_t i = 0;
  while (i < code.size()) {
    const Char c = code[i];
    if (c == u';') {
      sections.emplace_back();
      ++i;
    } else if (c == u'\\') {
      if (i + 1 < code.size()) sections.back().push_back(TPiece{pkEscaped, String(1, code[i + 1])});
      i += 2;
    } else if (c == u'"') {
      size_t j = code.find(u'"', i + 1);
      if (j == String::npos) j = code.size();
      sections.back().push_back(TPiece{pkQuoted, code.substr(i + 1, j - i - 1)});
      i = j + 1;
    } else if (c == u'[') {
      size_t j = code.find(u']', i + 1);
      if (j == String::npos) {
        plain(c);
        ++i;
        continue;
      }
      sections.back().push_back(TPiece{pkBracket, code.substr(i + 1, j - i - 1)});
      i = j + 1;
    } else {
      plain(c);
      ++i;
    }
  }
  return sections;
}

bool IsElapsedBracket(const String& t) {
  if (t.empty()) return false;
  const Char e = Char(t[0] | 0x20);
  if (e != u'h' && e != u'm' && e != u's') return false;
  for (Char c : t)
    if (Char(c | 0x20) != e) return false;
  return true;
}

// What a bracketed prefix shows: "[$$-409]" a dollar sign and a space, a currency tag its
// symbol, elapsed-time codes themselves; colours, conditions and locale tags nothing.
void BracketPicture(const String& t, String& picture) {
  if (IsElapsedBracket(t)) {
    picture += u'[';
    picture += t;
    picture += u']';
    return;
  }
  if (t == u"$$-409") {
    picture += u"\"$ \"";
    return;
  }
  if (t.size() > 1 && t[0] == u'$') {
    const size_t dash = t.find(u'-');
    String symbol = t.substr(1, dash == String::npos ? String::npos : dash - 1);
    if (!symbol.empty()) {
      picture += u'"';
      for (Char c : symbol)
        if (c != u'"') picture += c;
      picture += u'"';
    }
  }
}

// Plain text as the pictures take it: "?" as "#", lower case, every "*" and "_" removed with
// the character after it.
String PlainPicture(const String& t) {
  String s;
  s.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const Char c = t[i];
    if (c == u'*' || c == u'_') {
      ++i;
      continue;
    }
    s += c == u'?' ? u'#' : c;
  }
  return rtl::LowerCase(s);
}

bool HasPlainChar(const TSection& sec, const char16_t* chars) {
  for (const TPiece& p : sec)
    if (p.Kind == pkPlain)
      for (size_t k = 0; chars[k]; ++k)
        if (PlainPicture(p.Text).find(chars[k]) != String::npos) return true;
  return false;
}

bool IsEmptySection(const TSection& sec) {
  for (const TPiece& p : sec)
    if (p.Kind != pkBracket || IsElapsedBracket(p.Text) || (p.Text.size() > 1 && p.Text[0] == u'$')) return false;
  return true;
}

bool ParseValue(const String& value, double& x) {
  if (rtl::TryStrToFloat(value, x) && std::isfinite(x)) return true;
  x = FastStrToFloat(value);
  return x != 0;
}

String FormatAsDate(double x, const String& picture, bool date1904, const String& value) {
  const double serial = x;
  if (date1904) x += 1462;
  rtl::TDateTimeParts p;
  const rtl::TFormatSettings& fs = rtl::DefaultFormatSettings();
  if (!date1904 && x >= 0 && x < 61) {
    // The 1900 date system counts a 29 February 1900 (serial 60) and starts at serial 1 with
    // 1 January, so the serials before 1 March 1900 lie one day off the calendar.
    const double day = std::floor(x);
    if (!rtl::DateTimeToParts(x + 1, p)) return value;
    if (day == 60) {
      p.Year = 1900, p.Month = 2, p.Day = 29;
    } else if (day == 0) {
      p.Year = 1900, p.Month = 1, p.Day = 0;
    }
    p.DayOfWeek = int32_t(int64_t(day + 6) % 7) + 1;
    const int64_t totalMs = std::llround(x * 86400000.0);
    p.TotalSeconds = totalMs / 1000;
    p.TotalMinutes = totalMs / 60000;
    p.TotalHours = totalMs / 3600000;
    return rtl::FormatDateTime(picture, p, fs);
  }
  if (!rtl::DateTimeToParts(x, p)) return value;
  if (date1904) {
    // Elapsed time ([h], [m], [s]) is the serial's own, whichever day the serials count from.
    const int64_t totalMs = std::llround(serial * 86400000.0);
    p.TotalSeconds = totalMs / 1000;
    p.TotalMinutes = totalMs / 60000;
    p.TotalHours = totalMs / 3600000;
  }
  return rtl::FormatDateTime(picture, p, fs);
}

}  // namespace

String BuiltInFormatCode(int32_t Id) {
  if (Id == 14) return rtl::DefaultFormatSettings().ShortDateFormat;
  const TBuiltInFormat* f = FindBuiltIn(Id);
  return f ? String(f->Code) : String();
}

TExcelDataType BuiltInFormatType(int32_t Id) {
  const TBuiltInFormat* f = FindBuiltIn(Id);
  return f ? f->Type : edString;
}

String FormatNumberCode(const String& Value, const String& Code, bool Date1904) {
  if (Code.empty() || Value.empty()) return Value;
  double x = 0;
  const bool parsed = ParseValue(Value, x);
  (void)parsed;
  if (!(x != 0 || rtl::Trim(Value).empty() || Value[0] == u'0')) return Value;
  if (Code.find(u'%') != String::npos) x *= 100;
  std::vector<TSection> sections = ParseSections(Code);
  // The section by sign. A negative or zero section shows the magnitude (its own text carries
  // any sign); a code whose sections run out shows the first with a minus sign.
  size_t chosen = 0;
  if (sections.size() < 3) {
    if (x < 0 && sections.size() == 2) chosen = 1;
  } else {
    chosen = x > 0 ? 0 : x < 0 ? 1 : 2;
  }
  if (chosen != 0 && IsEmptySection(sections[chosen]) && x < 0) chosen = 0;
  if (chosen != 0) x = std::fabs(x);
  const TSection& sec = sections[chosen];
  // The text placeholder: the code's text with the value in place of every "@".
  bool hasAt = false;
  for (const TPiece& p : sec)
    if (p.Kind == pkPlain && p.Text.find(u'@') != String::npos) hasAt = true;
  if (hasAt) {
    String s;
    for (const TPiece& p : sec) {
      if (p.Kind == pkPlain) {
        const String t = PlainPicture(p.Text);
        for (Char c : t)
          if (c == u'@') s += Value;
          else s += c;
      } else if (p.Kind == pkQuoted) {
        s += u'"';
        s += p.Text;
        s += u'"';
      } else if (p.Kind == pkEscaped) {
        s += p.Text;
      }
    }
    return s;
  }
  // The picture: plain text lower-cased, literals quoted (a quote inside a literal cannot be
  // quoted and is dropped), brackets as BracketPicture says.
  String picture;
  picture.reserve(Code.size() + 8);
  for (const TPiece& p : sec) {
    switch (p.Kind) {
      case pkPlain: picture += PlainPicture(p.Text); break;
      case pkQuoted:
      case pkEscaped:
        picture += u'"';
        for (Char c : p.Text)
          if (c != u'"') picture += c;
        picture += u'"';
        break;
      case pkBracket: BracketPicture(p.Text, picture); break;
    }
  }
  if (HasPlainChar(sec, u"ydm")) return FormatAsDate(x, picture, Date1904, Value);
  return rtl::FormatFloat(picture, x, u'.', u' ');
}

}  // namespace qv
