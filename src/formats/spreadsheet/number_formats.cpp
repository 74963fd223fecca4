#include "formats/spreadsheet/number_formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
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


// ---- Fractions ---------------------------------------------------------------------------

bool IsDigitPlaceholder(Char c) { return c == u'#' || c == u'0' || c == u'?'; }

// A fraction in one plain piece: [integer placeholders, spaces] numerator placeholders "/"
// denominator placeholders or a fixed denominator. Positions index the piece's text.
struct TFractionCode {
  size_t Piece = 0, Begin = 0, End = 0;
  String Integer, Gap, Numerator, Denominator;
  int64_t FixedDenominator = 0;  // 0: the best denominator of at most Denominator's digits
};

bool FindFraction(const TSection& sec, TFractionCode& F) {
  for (size_t k = 0; k < sec.size(); ++k) {
    if (sec[k].Kind != pkPlain) continue;
    const String& t = sec[k].Text;
    for (size_t slash = t.find(u'/'); slash != String::npos; slash = t.find(u'/', slash + 1)) {
      size_t b = slash;
      while (b > 0 && IsDigitPlaceholder(t[b - 1])) --b;
      size_t e = slash + 1;
      const bool fixed = e < t.size() && t[e] >= u'1' && t[e] <= u'9';
      while (e < t.size() && (fixed ? t[e] >= u'0' && t[e] <= u'9' : IsDigitPlaceholder(t[e]))) ++e;
      if (b == slash || e == slash + 1) continue;
      F = TFractionCode();
      F.Piece = k;
      F.Numerator = t.substr(b, slash - b);
      F.Denominator = t.substr(slash + 1, e - slash - 1);
      size_t g = b;
      while (g > 0 && t[g - 1] == u' ') --g;
      size_t i = g;
      while (i > 0 && (IsDigitPlaceholder(t[i - 1]) || t[i - 1] == u',')) --i;
      if (g < b && i < g) {
        F.Integer = t.substr(i, g - i);
        F.Gap = t.substr(g, b - g);
        b = i;
      }
      F.Begin = b;
      F.End = e;
      if (fixed) {
        if (F.Denominator.size() > 9) return false;
        for (Char c : F.Denominator) F.FixedDenominator = F.FixedDenominator * 10 + (c - u'0');
      }
      return true;
    }
  }
  return false;
}

// The fraction P/Q nearest to X >= 0 with Q at most MaxQ (continued fractions, with the best
// intermediate fraction of the last step).
void BestFraction(double X, int64_t MaxQ, int64_t& P, int64_t& Q) {
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = X;
  for (int step = 0; step < 64; ++step) {
    const double a = std::floor(r);
    if (a > double(MaxQ) * 4 + 4) break;
    const int64_t ai = int64_t(a);
    const int64_t q2 = q0 + ai * q1;
    if (q2 > MaxQ) break;
    const int64_t p2 = p0 + ai * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double rest = r - a;
    if (rest < 1e-12 || std::fabs(X - double(p1) / double(q1)) < 1e-15 * std::max(1.0, X)) break;
    r = 1 / rest;
  }
  if (q1 == 0) {
    P = int64_t(std::llround(X)), Q = 1;
    return;
  }
  const int64_t k = (MaxQ - q0) / q1;
  const int64_t pb = p0 + k * p1, qb = q0 + k * q1;
  if (qb > 0 && std::fabs(X - double(pb) / double(qb)) < std::fabs(X - double(p1) / double(q1))) {
    P = pb, Q = qb;
  } else {
    P = p1, Q = q1;
  }
}

// Digits of V in the placeholders of Group, right-aligned (Left: padded on the left, where "0"
// pads with zeros and "?" with spaces) or left-aligned (padded on the right with spaces).
String PaddedDigits(int64_t V, const String& Group, bool Left) {
  String d = rtl::UTF8ToUTF16(std::to_string(V));
  size_t zeros = 0, blanks = 0;
  for (Char c : Group) zeros += c == u'0', blanks += c == u'?';
  if (Left && d.size() < zeros) d = String(zeros - d.size(), u'0') + d;
  if (d.size() < zeros + blanks) {
    const String pad(zeros + blanks - d.size(), u' ');
    d = Left ? pad + d : d + pad;
  }
  return d;
}

// The literal text a piece shows beside a fraction.
void AppendLiteral(const TPiece& p, String& out) {
  if (p.Kind == pkQuoted || p.Kind == pkEscaped) {
    out += p.Text;
  } else if (p.Kind == pkPlain) {
    for (size_t i = 0; i < p.Text.size(); ++i) {
      if (p.Text[i] == u'*' || p.Text[i] == u'_') {
        ++i;
        continue;
      }
      out += p.Text[i];
    }
  } else if (p.Text.size() > 1 && p.Text[0] == u'$') {
    const size_t dash = p.Text.find(u'-');
    out += p.Text.substr(1, dash == String::npos ? String::npos : dash - 1);
  }
}

// X shown through a section holding a fraction; False when X is too large for one.
bool FormatFraction(double x, const TSection& sec, const TFractionCode& F, String& out) {
  const double ax = std::fabs(x);
  if (!std::isfinite(ax) || ax >= 1e15) return false;
  const bool whole = !F.Integer.empty();
  int64_t ip = whole ? int64_t(std::floor(ax)) : 0, p = 0, q = 1;
  const double rest = whole ? ax - double(ip) : ax;
  if (F.FixedDenominator > 0) {
    q = F.FixedDenominator;
    if (rest * double(q) >= 9e18) return false;
    // Halves round down, as spreadsheets show them.
    p = int64_t(std::ceil(rest * double(q) - 0.5));
  } else {
    int64_t maxQ = 1;
    for (size_t i = 0; i < std::min<size_t>(F.Denominator.size(), 7); ++i) maxQ *= 10;
    if (rest * double(maxQ) >= 9e18) return false;
    BestFraction(rest, maxQ - 1, p, q);
  }
  if (whole && p >= q) ip += p / q, p %= q;
  String core;
  if (whole) {
    if (ip > 0 || p == 0) {
      core += PaddedDigits(ip, F.Integer, true);
    } else {
      for (Char c : F.Integer)
        if (c == u'0' || c == u'?') core += c == u'0' ? u'0' : u' ';
    }
  }
  if (whole && p == 0) {
    // No fraction left: its place stays blank.
    const size_t n = F.Gap.size() + F.Numerator.size() + 1 + (F.FixedDenominator > 0 ? 0 : F.Denominator.size());
    core += String(n, u' ');
  } else {
    core += F.Gap;
    core += PaddedDigits(p, F.Numerator, true);
    core += u'/';
    core += F.FixedDenominator > 0 ? F.Denominator : PaddedDigits(q, F.Denominator, false);
  }
  out.clear();
  if (x < 0 && (ip > 0 || p > 0)) out += u'-';
  for (size_t k = 0; k < sec.size(); ++k) {
    if (k != F.Piece) {
      AppendLiteral(sec[k], out);
      continue;
    }
    const String& t = sec[k].Text;
    AppendLiteral(TPiece{pkPlain, t.substr(0, F.Begin)}, out);
    out += core;
    AppendLiteral(TPiece{pkPlain, t.substr(F.End)}, out);
  }
  return true;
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
  if (TFractionCode f; !HasPlainChar(sec, u"ydm") && FindFraction(sec, f)) {
    String s;
    if (FormatFraction(x, sec, f, s)) return s;
  }
  if (HasPlainChar(sec, u"ydm")) return FormatAsDate(x, picture, Date1904, Value);
  return rtl::FormatFloat(picture, x, u'.', u' ');
}

// ---- Decimals shown as they stand ----

bool PlainDecimalValue(StringView Text, double& Value) {
  size_t i = 0;
  const size_t n = Text.size();
  const bool minus = n > 0 && Text[0] == u'-';
  if (minus) ++i;
  const size_t intStart = i;
  uint64_t m = 0;
  while (i < n && Text[i] >= u'0' && Text[i] <= u'9') m = m * 10 + uint64_t(Text[i++] - u'0');
  const size_t intDigits = i - intStart;
  if (intDigits == 0 || intDigits > 15 || (intDigits > 1 && Text[intStart] == u'0')) return false;
  if (i >= n || Text[i] != u'.') return false;
  const size_t fracStart = ++i;
  while (i < n && Text[i] >= u'0' && Text[i] <= u'9') m = m * 10 + uint64_t(Text[i++] - u'0');
  const size_t decimals = i - fracStart;
  if (i != n || decimals == 0 || decimals > 5 || Text[n - 1] == u'0' || intDigits + decimals > 15) return false;
  // Both the digits (below 10^15) and the power of ten are exact doubles, so one division gives
  // the correctly rounded value.
  static constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000};
  Value = double(m) / kPowers[decimals];
  if (minus) Value = -Value;
  return true;
}

// ---- The general picture ----

bool GeneralPictureText(double Value, String& Out, int32_t Decimals) {
  if (!std::isfinite(Value) || std::fabs(Value) >= 1e15 || Decimals < 1 || Decimals > 8) return false;
  Out.clear();
  if (Value == 0) {
    Out = u"0";
    return true;
  }
  // A value that is the nearest double to a decimal of at most Decimals places and 15 digits has
  // those digits as its 15 significant ones, and the picture shows them as they are.
  static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  for (int32_t k = 0; k <= Decimals; ++k) {
    const double m = std::nearbyint(std::fabs(Value) * kPowers[k]);
    if (m >= 1e15) break;
    if (m / kPowers[k] != std::fabs(Value)) continue;
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, uint64_t(m));
    const int32_t n = int32_t(r.ptr - digits);
    if (Value < 0) Out += u'-';
    if (n <= k) {
      Out += u"0.";
      for (int32_t i = n; i < k; ++i) Out += u'0';
      for (int32_t i = 0; i < n; ++i) Out += Char(digits[i]);
    } else {
      for (int32_t i = 0; i < n - k; ++i) Out += Char(digits[i]);
      if (k > 0) Out += u'.';
      for (int32_t i = n - k; i < n; ++i) Out += Char(digits[i]);
    }
    return true;
  }
  // 15 significant digits, d1.d2...d15e[+-]x: the value is 0.d1d2... times 10^(x + 1).
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
  char digits[20];
  int32_t n = 0;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  int32_t e = 0;
  if (p < r.ptr) std::from_chars(p + 1 + (p[1] == '+'), r.ptr, e);
  int32_t exponent = e + 1;
  while (n > 0 && digits[n - 1] == '0') --n;
  // The decimals are kept, the next digit rounding half up.
  const int32_t keep = exponent + Decimals;
  if (keep < 0) {
    n = 0;
  } else if (keep < n) {
    const bool up = digits[keep] >= '5';
    n = keep;
    if (up) {
      while (n > 0 && digits[n - 1] == '9') --n;
      if (n == 0) {
        digits[n++] = '1';
        ++exponent;
      } else {
        ++digits[n - 1];
      }
    }
  }
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) {
    Out = u"0";
    return true;
  }
  if (Value < 0) Out += u'-';
  if (exponent <= 0) {
    Out += u'0';
  } else {
    for (int32_t i = 0; i < exponent; ++i) Out += Char(i < n ? digits[i] : '0');
  }
  if (n > exponent) {
    Out += u'.';
    for (int32_t i = exponent; i < 0; ++i) Out += u'0';
    for (int32_t i = std::max(exponent, 0); i < n; ++i) Out += Char(digits[i]);
  }
  return true;
}

bool GeneralDecimalText(StringView Text, String& Out) {
  const size_t n = Text.size();
  if (n == 0 || n > 40) return false;
  char buf[40];
  size_t i = 0;
  if (Text[0] == u'-') buf[i++] = '-';
  const size_t intStart = i;
  while (i < n && Text[i] >= u'0' && Text[i] <= u'9') buf[i] = char(Text[i]), ++i;
  if (i == intStart || i >= n || Text[i] != u'.') return false;
  buf[i++] = '.';
  const size_t fracStart = i;
  while (i < n && Text[i] >= u'0' && Text[i] <= u'9') buf[i] = char(Text[i]), ++i;
  if (i != n || i == fracStart) return false;
  double v = 0;
  const auto r = std::from_chars(buf, buf + n, v);
  if (r.ec != std::errc() || r.ptr != buf + n) return false;
  return GeneralPictureText(v, Out);
}

// ---- The memo of formatted texts ----

uint64_t TNumberTextMemo::HashOf(uint64_t A, uint64_t B, StringView Value) {
  uint64_t h = (A * 0x9E3779B97F4A7C15ull) ^ (B + 0x632BE59BD9B4E019ull + (A << 6));
  for (Char c : Value) h = (h ^ c) * 0x100000001B3ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h == 0 ? 1 : h;
}

const String* TNumberTextMemo::Find(uint64_t A, uint64_t B, StringView Value) const {
  if (FTable.empty()) return nullptr;
  const uint64_t h = HashOf(A, B, Value);
  const size_t mask = FTable.size() - 1;
  for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
    const TEntry& e = FTable[i];
    if (e.Hash == 0) return nullptr;
    if (e.Hash == h && e.A == A && e.B == B && StringView(e.Value) == Value) return &e.Text;
  }
}

void TNumberTextMemo::Add(uint64_t A, uint64_t B, StringView Value, const String& Text) {
  if (FCount >= FLimit) return;
  // The table stays at most half full, so every probe ends at an empty entry.
  if (2 * (FCount + 1) > FTable.size()) {
    std::vector<TEntry> old;
    old.swap(FTable);
    FTable.resize(std::max<size_t>(1024, old.size() * 2));
    const size_t mask = FTable.size() - 1;
    for (TEntry& e : old) {
      if (e.Hash == 0) continue;
      size_t i = size_t(e.Hash) & mask;
      while (FTable[i].Hash != 0) i = (i + 1) & mask;
      FTable[i] = std::move(e);
    }
  }
  const uint64_t h = HashOf(A, B, Value);
  const size_t mask = FTable.size() - 1;
  size_t i = size_t(h) & mask;
  for (; FTable[i].Hash != 0; i = (i + 1) & mask)
    if (FTable[i].Hash == h && FTable[i].A == A && FTable[i].B == B && StringView(FTable[i].Value) == Value) return;
  TEntry& e = FTable[i];
  e.Hash = h;
  e.A = A;
  e.B = B;
  e.Value = String(Value);
  e.Text = Text;
  ++FCount;
}

void TNumberTextMemo::Clear() {
  FTable.clear();
  FCount = 0;
}

}  // namespace qv
