/*
 * Converts between numbers and text without using the locale, and rounds and saturates
 * floating-point values to integers. Floating-point output goes through TDecimal: ToDecimal
 * produces the digits, RoundDecimal shortens them, and GeneralText, FixedText or the picture
 * functions lay them out. FormatFloat picks a section of its picture, analyses it, prepares digits
 * to suit and then writes them in a second pass over the same section. The parsers write their
 * result only on success, which the raising, defaulting and Try wrappers depend on. Format reads
 * its pattern from left to right and builds each field with the same helpers.
 */
#include "rtl/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

// A finite number as decimal digits: value = 0.Digits * 10^Exponent. Digits has no leading
// or trailing zeros and is empty for zero.
struct TDecimal {
  // 12.5 is held as "125" with Exponent 2, and 0.05 as "5" with Exponent -1.
  std::string Digits;
  int32_t Exponent = 0;
  bool Negative = false;
};

void StripTrailingZeros(TDecimal& d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  // Zero has one form, no digits and Exponent 0, so callers can test for it with Digits.empty().
  if (d.Digits.empty()) d.Exponent = 0;
}

// The value with `precision` significant digits, correctly rounded from its binary form.
// std::to_chars never looks at the locale.
template <typename F>
TDecimal ToDecimal(F v, int precision) {
  TDecimal d;
  d.Negative = std::signbit(v);
  if (v == 0) {
    // Negative zero loses its sign, so it never prints as "-0".
    d.Negative = false;
    return d;
  }
  char buf[128];
  // The precision counts digits after the point, hence one less than the significant digits; the
  // caller must pass at least 1. 1234.5 with 15 digits becomes "1.23450000000000e+03".
  auto res = std::to_chars(buf, buf + sizeof(buf), std::fabs(v), std::chars_format::scientific, precision - 1);
  const char* p = buf;
  const char* end = res.ptr;
  while (p < end && *p != 'e') {
    if (*p >= '0' && *p <= '9') d.Digits.push_back(*p);
    ++p;
  }
  int32_t e = 0;
  // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
  if (p < end) std::from_chars(p + 1 + (p[1] == '+'), end, e);
  // Scientific text has one digit before the point and TDecimal has none, so the exponent goes up
  // by one: 1234.5 has e = 3 and is stored as 0.12345 with Exponent 4.
  d.Exponent = e + 1;
  StripTrailingZeros(d);
  return d;
}

// Keeps `keep` significant digits, rounding the decimal digits half up (away from zero),
// as the runtime rounds its digit strings.
void RoundDecimal(TDecimal& d, int64_t keep) {
  if (keep >= int64_t(d.Digits.size())) return;
  // The value is then below a tenth of the last kept unit and cannot round up to it. A keep of
  // exactly 0 still can: 0.06 to one decimal has digit '6' at index 0 and becomes 0.1.
  if (keep < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  bool up = d.Digits[size_t(keep)] >= '5';
  d.Digits.resize(size_t(keep));
  // Trailing nines turn into zeros, which are not stored, and the carry goes to the digit before
  // them. When only nines were kept the number gains a place: 9.96 to one decimal keeps "99",
  // which becomes "1" with Exponent 2, or 10.
  if (up) {
    while (!d.Digits.empty() && d.Digits.back() == '9') d.Digits.pop_back();
    if (d.Digits.empty()) {
      d.Digits = "1";
      ++d.Exponent;
    } else {
      ++d.Digits.back();
    }
  }
  StripTrailingZeros(d);
}

void AppendAscii(String& s, std::string_view a) {
  // Going through uint8_t keeps a char above 127 from being sign-extended.
  for (char c : a) s.push_back(Char(uint8_t(c)));
}

void AppendInt(String& s, int64_t v, int minDigits = 0) {
  char buf[32];
  // Negating in unsigned arithmetic also works for the lowest int64_t, which has no positive
  // counterpart.
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  auto r = std::to_chars(buf, buf + sizeof(buf), u);
  if (v < 0) s.push_back(u'-');
  // minDigits does not count the sign: -5 with 3 digits gives "-005".
  for (int n = int(r.ptr - buf); n < minDigits; ++n) s.push_back(u'0');
  AppendAscii(s, std::string_view(buf, size_t(r.ptr - buf)));
}

// "NAN", "INF", "-INF" for non-finite values; false when v is finite.
template <typename F>
bool NonFiniteText(F v, String& out) {
  if (std::isnan(v)) {
    out = u"NAN";
    return true;
  }
  if (std::isinf(v)) {
    out = v < 0 ? u"-INF" : u"INF";
    return true;
  }
  return false;
}

// The runtime's general format: fixed notation unless the number has more integer digits
// than `precision` or is below 1E-4 in magnitude; scientific as "1.5E20" / "1E-5".
String GeneralText(const TDecimal& d, int precision, Char decimalSep = u'.') {
  if (d.Digits.empty()) return u"0";
  String s;
  if (d.Negative) s.push_back(u'-');
  const std::string& g = d.Digits;
  // An Exponent of -3 is 0.0001, the last magnitude written in fixed form; 0.00001 has Exponent -4
  // and becomes "1E-5". At the upper end, with precision 15, 1E14 is written out in full and 1E15
  // is not.
  if (d.Exponent > precision || d.Exponent < -3) {
    s.push_back(Char(g[0]));
    if (g.size() > 1) {
      s.push_back(decimalSep);
      AppendAscii(s, std::string_view(g).substr(1));
    }
    s.push_back(u'E');
    AppendInt(s, int64_t(d.Exponent) - 1);
    return s;
  }
  if (d.Exponent <= 0) {
    s.push_back(u'0');
    s.push_back(decimalSep);
    // Restores the zeros between the point and the first digit: 0.05 has Exponent -1 and needs
    // one.
    s.append(size_t(-d.Exponent), u'0');
    AppendAscii(s, g);
    return s;
  }
  size_t intLen = size_t(d.Exponent);
  // Zeros stripped from the end of a whole number are put back here, so "12" with Exponent 4
  // prints as 1200.
  for (size_t i = 0; i < intLen; ++i) s.push_back(i < g.size() ? Char(g[i]) : u'0');
  if (g.size() > intLen) {
    s.push_back(decimalSep);
    AppendAscii(s, std::string_view(g).substr(intLen));
  }
  return s;
}

// Integer digits and fraction digits of a decimal already rounded to its decimals.
void SplitFixed(const TDecimal& d, std::string& intPart, std::string& frac) {
  intPart.clear();
  frac.clear();
  if (d.Digits.empty()) return;
  // Below 1 the integer part stays empty, and the caller decides whether to show a zero there.
  if (d.Exponent <= 0) {
    frac.assign(size_t(-d.Exponent), '0');
    frac += d.Digits;
  } else {
    size_t n = size_t(d.Exponent);
    intPart = d.Digits.substr(0, std::min(n, d.Digits.size()));
    intPart.append(n - intPart.size(), '0');
    if (d.Digits.size() > n) frac = d.Digits.substr(n);
  }
}

// Appends digits with a thousands separator between groups of three.
void AppendGrouped(String& s, const std::string& digits, Char thousandSep, bool group) {
  for (size_t i = 0; i < digits.size(); ++i) {
    s.push_back(Char(digits[i]));
    // Counting the digits still to come places the separators from the right: 1234567 gets one
    // after the 1 and one after the 4.
    size_t left = digits.size() - 1 - i;
    if (group && left > 0 && left % 3 == 0) s.push_back(thousandSep);
  }
}

// Fixed notation with exactly `decimals` decimals (ffFixed / ffNumber); numbers with more
// than 15 integer digits fall back to the general format, as the runtime does.
String FixedText(double v, int decimals, bool thousands, Char decimalSep = u'.', Char thousandSep = u',') {
  String s;
  if (NonFiniteText(v, s)) return s;
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // Rounds in two steps, first to 15 significant digits and then half up in decimal. 1.005 is
  // stored slightly below its written value, yet the first step yields "1005", so with two
  // decimals the result is 1.01.
  TDecimal d = ToDecimal(v, 15);
  if (d.Exponent > 15) return GeneralText(d, 15, decimalSep);
  RoundDecimal(d, int64_t(d.Exponent) + decimals);
  std::string ip, fp;
  SplitFixed(d, ip, fp);
  // Tested after rounding, so -0.004 with two decimals prints "0.00" without a sign.
  if (!d.Digits.empty() && d.Negative) s.push_back(u'-');
  if (ip.empty()) ip = "0";
  AppendGrouped(s, ip, thousandSep, thousands);
  if (decimals > 0) {
    s.push_back(decimalSep);
    fp.resize(size_t(decimals), '0');
    AppendAscii(s, fp);
  }
  return s;
}

// ---------------------------------------------------------------------------------------
// Picture formats

struct TPicture {
  // For "#,##0.00" there are 4 integer placeholders of which 1 is required, 2 decimal placeholders
  // both required, and Thousands is set.
  int IntPlaceholders = 0;
  int IntMinDigits = 0;     // placeholders from the first '0' to the decimal point
  int DecPlaceholders = 0;
  int DecMinDigits = 0;     // placeholders up to the last '0' after the decimal point
  bool HasDecimalPoint = false;
  bool Thousands = false;
  bool Scientific = false;
  bool HasPlaceholder = false;
};

// Reads one section; placeholders after the exponent's digits are not counted.
TPicture AnalysePicture(StringView sec) {
  TPicture p;
  bool inDec = false, afterExp = false;
  int firstZero = -1;
  for (size_t i = 0; i < sec.size(); ++i) {
    Char c = sec[i];
    if (c == u'"' || c == u'\'') {
      size_t j = sec.find(c, i + 1);
      // Quoted text holds no placeholders. A quote that is never closed runs to the end of the
      // section.
      i = j == StringView::npos ? sec.size() : j;
      continue;
    }
    if (afterExp) continue;
    if (c == u'0' || c == u'#') {
      p.HasPlaceholder = true;
      if (inDec) {
        ++p.DecPlaceholders;
        // Updated at each '0', so a '#' that follows one stays optional: "0.0#" asks for at least
        // one decimal and allows two.
        if (c == u'0') p.DecMinDigits = p.DecPlaceholders;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = p.IntPlaceholders;
        ++p.IntPlaceholders;
      }
    } else if (c == u'.') {
      if (!inDec) p.HasDecimalPoint = true;
      inDec = true;
    } else if (c == u',') {
      if (!inDec) p.Thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < sec.size() && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
      p.Scientific = true;
      afterExp = true;
      ++i;
      while (i + 1 < sec.size() && sec[i + 1] == u'0') ++i;
    }
  }
  // Every placeholder from the first '0' onwards is required, even a '#'.
  if (firstZero >= 0) p.IntMinDigits = p.IntPlaceholders - firstZero;
  return p;
}

std::vector<StringView> SplitSections(StringView format) {
  std::vector<StringView> out;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    Char c = format[i];
    if (c == u'"' || c == u'\'') {
      size_t j = format.find(c, i + 1);
      // Moves to the closing quote so that a ';' inside quotes does not split; an unclosed quote
      // ends the scan.
      i = j == StringView::npos ? format.size() - 1 : j;
    } else if (c == u';') {
      out.push_back(format.substr(start, i - start));
      start = i + 1;
      // Three sections are the most a format can have, and text after the third ';' is dropped.
      if (out.size() == 3) return out;
    }
  }
  out.push_back(format.substr(start));
  return out;
}

struct TPictureDigits {
  std::string Int;   // integer digits, zero-padded to the picture's minimum
  std::string Frac;  // fraction digits, zero-padded to the picture's minimum
  int64_t Exp = 0;   // exponent of a scientific picture
  bool Zero = true;  // every digit is zero
};

TPictureDigits PictureDigits(double absValue, const TPicture& p) {
  TPictureDigits r;
  TDecimal d = ToDecimal(absValue, 15);
  if (p.Scientific) {
    int intPh = p.IntPlaceholders;
    // A picture with an exponent but no placeholders still gets one mantissa digit.
    if (intPh == 0 && p.DecPlaceholders == 0) intPh = 1;
    RoundDecimal(d, int64_t(intPh) + p.DecPlaceholders);
    if (!d.Digits.empty()) {
      // The mantissa takes intPh digits before the point and the exponent makes up for them.
      // 1234.5 under "0.00E+00" is rounded to "123" and Exp is 4 - 1 = 3, giving 1.23E+03; with
      // two integer placeholders and one decimal it would be 12.3 and exponent 2.
      r.Exp = int64_t(d.Exponent) - intPh;
      r.Int = d.Digits.substr(0, std::min(size_t(intPh), d.Digits.size()));
      r.Int.append(size_t(intPh) - r.Int.size(), '0');
      size_t skip = std::min(size_t(intPh), d.Digits.size());
      r.Frac = d.Digits.substr(skip);
      // Leading zeros of the mantissa's integer part are shown only where '0' asks.
      size_t nz = r.Int.find_first_not_of('0');
      r.Int.erase(0, nz == std::string::npos ? r.Int.size() : nz);
    }
  } else {
    // Exponent is the number of integer digits, so adding the decimal placeholders gives the count
    // of significant digits to keep.
    RoundDecimal(d, int64_t(d.Exponent) + p.DecPlaceholders);
    SplitFixed(d, r.Int, r.Frac);
  }
  // Judged on the rounded digits, so 0.001 under "0.00" counts as zero.
  r.Zero = d.Digits.empty();
  // Padding on the left lets ApplyPicture line the digits up with the placeholders from the right:
  // 123 under "00-00" becomes "0123" and prints as "01-23".
  if (int(r.Int.size()) < p.IntMinDigits) r.Int.insert(0, size_t(p.IntMinDigits) - r.Int.size(), '0');
  if (int(r.Frac.size()) < p.DecMinDigits) r.Frac.append(size_t(p.DecMinDigits) - r.Frac.size(), '0');
  return r;
}

String ApplyPicture(StringView sec, const TPicture& p, const TPictureDigits& dg, bool minus, Char decimalSep,
                    Char thousandSep) {
  String s;
  if (minus) s.push_back(u'-');
  const std::string& ip = dg.Int;
  int intSeen = 0, decSeen = 0;
  bool inDec = false, afterExp = false;
  // Writes the integer digit at position k from the right (1-based) with its separator.
  auto putIntDigit = [&](size_t k) {
    s.push_back(Char(ip[ip.size() - k]));
    // Position k has k - 1 digits to its right, so 1234 gets its separator after the digit at k =
    // 4.
    if (p.Thousands && k > 1 && (k - 1) % 3 == 0) s.push_back(thousandSep);
  };
  auto putExtraDigits = [&]() {
    // Digits beyond the placeholders go before the first placeholder.
    for (size_t k = ip.size(); k > size_t(p.IntPlaceholders); --k) putIntDigit(k);
  };
  for (size_t i = 0; i < sec.size(); ++i) {
    Char c = sec[i];
    if (c == u'"' || c == u'\'') {
      size_t j = sec.find(c, i + 1);
      if (j == StringView::npos) j = sec.size();
      s.append(sec.substr(i + 1, j - i - 1));
      i = j;
      continue;
    }
    if (afterExp && (c == u'0' || c == u'#')) continue;
    if ((c == u'0' || c == u'#') && !inDec) {
      // A number may be longer than its picture and is never cut: 123 under "0" writes 1 and 2
      // here, and the placeholder itself writes 3.
      if (intSeen == 0) putExtraDigits();
      size_t k = size_t(p.IntPlaceholders - intSeen);
      // When the number has no digit for this position, an optional '#' writes nothing.
      if (k <= ip.size()) putIntDigit(k);
      ++intSeen;
    } else if ((c == u'0' || c == u'#') && inDec) {
      if (size_t(decSeen) < dg.Frac.size()) s.push_back(Char(dg.Frac[size_t(decSeen)]));
      ++decSeen;
    } else if (c == u'.') {
      if (!inDec) {
        // Without integer placeholders the whole integer part is written just before the point:
        // 12.5 under ".00" gives "12.50".
        if (p.IntPlaceholders == 0) putExtraDigits();
        // The point is shown only when a fraction digit follows, so 5 under "0.##" is "5".
        if (!dg.Frac.empty()) s.push_back(decimalSep);
      }
      inDec = true;
    } else if (c == u',') {
      // a flag, never written itself
    } else if ((c == u'E' || c == u'e') && !afterExp && i + 1 < sec.size() && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
      // Covers pictures such as "E+0", where neither a placeholder nor a point has written the
      // mantissa yet.
      if (!inDec && p.IntPlaceholders == 0) putExtraDigits();
      afterExp = true;
      bool plus = sec[i + 1] == u'+';
      ++i;
      int expDigits = 0;
      while (i + 1 < sec.size() && sec[i + 1] == u'0') {
        ++i;
        ++expDigits;
      }
      // Limits only the zero padding; a longer exponent is still written in full.
      if (expDigits > 4) expDigits = 4;
      s.push_back(c);
      // A negative exponent shows its sign in both forms, a positive one only with "E+": 5 under
      // "0E-0" is "5E0".
      if (dg.Exp < 0) s.push_back(u'-');
      else if (plus) s.push_back(u'+');
      AppendInt(s, dg.Exp < 0 ? -dg.Exp : dg.Exp, expDigits);
    } else {
      s.push_back(c);
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------
// Parsing

inline bool IsBlank(Char c) { return c <= u' '; }

StringView TrimBlanks(StringView s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Integer text: blanks, sign, then decimal digits, or hexadecimal digits after '$' or "0x".
// Hexadecimal text may use the whole unsigned range and wraps into the signed type, as the
// runtime's Val does ("$FFFFFFFF" is -1 as a 32-bit integer).
template <typename T>
bool ParseInt(StringView s, T& out) {
  using U = std::make_unsigned_t<T>;
  // Surrounding blanks, including control characters, are dropped; anything unexpected between the
  // digits makes the parse fail.
  s = TrimBlanks(s);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  bool hex = false;
  if (i < s.size() && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digit after it fails here; the loops below would otherwise accept it
  // as zero.
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  const uint64_t umax = std::numeric_limits<U>::max();
  if (hex) {
    for (; i < s.size(); ++i) {
      Char c = s[i];
      int dgt;
      if (c >= u'0' && c <= u'9') dgt = c - u'0';
      else if (c >= u'a' && c <= u'f') dgt = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') dgt = c - u'A' + 10;
      else return false;
      // The next shift would push set bits out of the type. Leading zeros never trigger this, so
      // the number of hexadecimal digits is not limited.
      if (acc > (umax >> 4)) return false;
      acc = (acc << 4) | uint64_t(dgt);
    }
    U u = U(acc);
    if (neg) u = U(0) - u;
    out = T(u);
    return true;
  }
  // The negative range reaches one further, so "-2147483648" fits in 32 bits and "2147483648" does
  // not.
  const uint64_t limit = neg ? uint64_t(std::numeric_limits<T>::max()) + 1 : uint64_t(std::numeric_limits<T>::max());
  for (; i < s.size(); ++i) {
    Char c = s[i];
    if (c < u'0' || c > u'9') return false;
    uint64_t dgt = uint64_t(c - u'0');
    // Tests before multiplying, so acc cannot overflow. With limit 2147483647 and acc 214748364, a
    // 7 passes because 2147483640 / 10 is 214748364, and an 8 fails because the quotient is one
    // less.
    if (acc > (limit - dgt) / 10) return false;
    acc = acc * 10 + dgt;
  }
  // The sign is applied in unsigned arithmetic because the lowest value has no positive form in T.
  out = neg ? T(U(0) - U(acc)) : T(acc);
  return true;
}

// Float text: blanks, sign, digits with an optional '.' fraction (at least one digit in all),
// an optional exponent 'e'/'E' with an optional sign. Values too small for the type read as
// zero; values too large fail.
template <typename F>
bool ParseFloat(StringView s, F& out) {
  s = TrimBlanks(s);
  std::string a;
  a.reserve(s.size());
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  // The text is rebuilt in ASCII for from_chars, which rejects a leading plus, so only a minus is
  // copied.
  if (neg) a.push_back('-');
  size_t mantissaDigits = 0;
  int64_t magnitude = 0;   // position of the first non-zero digit relative to the point
  bool seenNonZero = false, inFrac = false;
  int64_t intDigits = 0, leadingFracZeros = 0;
  for (; i < s.size(); ++i) {
    Char c = s[i];
    if (c >= u'0' && c <= u'9') {
      ++mantissaDigits;
      if (c != u'0' && !seenNonZero) {
        seenNonZero = true;
        // Together with the integer digit count this gives the decimal order of the number:
        // "123.4" has magnitude 3 and "0.001" has -2. It is needed only to tell underflow from
        // overflow further down.
        magnitude = inFrac ? -leadingFracZeros : 0;
      }
      if (!inFrac && seenNonZero) ++intDigits;
      if (inFrac && !seenNonZero) ++leadingFracZeros;
      a.push_back(char(c));
    } else if (c == u'.' && !inFrac) {
      inFrac = true;
      a.push_back('.');
    } else {
      break;
    }
  }
  // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" pass.
  if (mantissaDigits == 0) return false;
  if (seenNonZero && intDigits > 0) magnitude = intDigits;
  int64_t exp = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    a.push_back('e');
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) eneg = s[i++] == u'-';
    if (eneg) a.push_back('-');
    size_t expDigits = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
      ++expDigits;
      a.push_back(char(s[i]));
      // Stops growing once it is large, so a very long exponent cannot overflow the counter; its
      // sign and rough size are enough for the later test.
      if (exp < 100000000) exp = exp * 10 + (s[i] - u'0');
    }
    if (expDigits == 0) return false;
    if (eneg) exp = -exp;
  }
  if (i != s.size()) return false;
  F v{};
  auto r = std::from_chars(a.data(), a.data() + a.size(), v);
  if (r.ptr != a.data() + a.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars reports both too small and too large as out of range. "1e-400" has 1 - 400, below
    // zero, and reads as zero with its sign kept; "1e400" has 401 and fails.
    if (!seenNonZero || magnitude + exp < 0) {
      out = neg ? -F(0) : F(0);
      return true;
    }
    return false;
  }
  if (r.ec != std::errc()) return false;
  out = v;
  return true;
}

[[noreturn]] void RaiseInvalidInt(StringView s) {
  throw EConvertError(u"'" + String(s) + u"' is not a valid integer value");
}

template <typename F>
int64_t SaturateToInt64(F r) {
  if (std::isnan(r)) return 0;
  // The largest int64_t is not exact as a double and would round up to 2^63, so the comparison is
  // with 2^63 itself and includes equality.
  if (r >= F(9223372036854775808.0)) return std::numeric_limits<int64_t>::max();
  if (r < F(-9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return int64_t(r);
}

template <typename F>
int64_t BankersRound(F v) {
  // Infinity minus its own floor would be NaN, so non-finite values go straight to saturation.
  if (!std::isfinite(v)) return SaturateToInt64(v);
  F fl = std::floor(v);
  F diff = v - fl;  // exact: the fraction of a binary float
  F r = fl;
  if (diff > F(0.5)) r = fl + 1;
  else if (diff == F(0.5) && std::fmod(fl, F(2)) != 0) r = fl + 1;
  return SaturateToInt64(r);
}

// ---------------------------------------------------------------------------------------
// Format

[[noreturn]] void RaiseInvalidFormat(StringView format) {
  throw EConvertError(u"Format '" + String(format) + u"' invalid or incompatible with argument");
}

[[noreturn]] void RaiseMissingArg(StringView format) {
  throw EConvertError(u"No argument for format '" + String(format) + u"'");
}

void AppendHex(String& s, uint64_t v, int minDigits) {
  static const char kHex[] = "0123456789ABCDEF";
  // Sixteen digits hold a full 64-bit value. They are collected lowest first and written out in
  // reverse, and the do loop makes sure that 0 yields one digit.
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kHex[v & 15];
    v >>= 4;
  } while (v);
  for (int k = n; k < minDigits; ++k) s.push_back(u'0');
  while (n > 0) s.push_back(Char(buf[--n]));
}

// Scientific text with `digits` significant digits and an exponent of at least three digits
// with its sign, as the runtime's %e.
String ExponentText(double v, int digits) {
  String s;
  if (NonFiniteText(v, s)) return s;
  TDecimal d = ToDecimal(v, std::min(digits, 17));
  if (d.Negative) s.push_back(u'-');
  std::string g = d.Digits.empty() ? std::string("0") : d.Digits;
  // Puts back the stripped zeros and fills up beyond the 17 digits requested: 1234.5 with 15
  // digits is "1.23450000000000E+003".
  g.resize(size_t(digits), '0');
  s.push_back(Char(g[0]));
  if (digits > 1) {
    s.push_back(u'.');
    AppendAscii(s, std::string_view(g).substr(1));
  }
  int64_t e = d.Digits.empty() ? 0 : int64_t(d.Exponent) - 1;
  s.push_back(u'E');
  s.push_back(e < 0 ? u'-' : u'+');
  AppendInt(s, e < 0 ? -e : e, 3);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------

String FloatToStr(double v) {
  String s;
  if (NonFiniteText(v, s)) return s;
  // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as "0.3", but the text does not always
  // read back to the same double.
  return GeneralText(ToDecimal(v, 15), 15);
}

String FloatToStr(long double v) {
  String s;
  if (NonFiniteText(v, s)) return s;
  return GeneralText(ToDecimal(v, 15), 15);
}

String FormatFloat(StringView format, double v) { return FormatFloat(format, v, u'.', u','); }

String FormatFloat(StringView format, double v, Char decimalSep, Char thousandSep) {
  String s;
  if (NonFiniteText(v, s)) return s;
  std::vector<StringView> sections = SplitSections(format);
  StringView sec = sections[0];
  bool negSection = false;
  // An empty negative section falls back to the first one, and the minus sign is then written
  // automatically. With "0.00;(0.00)" the value -1.5 prints as "(1.50)", the parentheses standing
  // in for the sign.
  if (v < 0 && sections.size() >= 2 && !sections[1].empty()) {
    sec = sections[1];
    negSection = true;
  }
  if (sec.empty()) return GeneralText(ToDecimal(v, 15), 15, decimalSep);
  TPicture p = AnalysePicture(sec);
  double a = std::fabs(v);
  // Beyond 18 integer digits a picture makes no sense; the runtime writes the general form.
  if (!p.Scientific && a >= 1e18) return GeneralText(ToDecimal(v, 15), 15, decimalSep);
  TPictureDigits dg = PictureDigits(a, p);
  // Chosen by the rounded digits and not by v itself: 0.001 under "0.00;;none" prints "none". The
  // section is analysed afresh because its placeholders may differ.
  if (dg.Zero && sections.size() >= 3 && !sections[2].empty()) {
    sec = sections[2];
    p = AnalysePicture(sec);
    dg = PictureDigits(0, p);
    negSection = true;  // no sign on the zero section
  }
  // A negative value that rounds to zero gets no sign.
  bool minus = v < 0 && !negSection && !dg.Zero;
  return ApplyPicture(sec, p, dg, minus, decimalSep, thousandSep);
}

String FloatToStrFixed(double v, int32_t decimals) { return FixedText(v, decimals, false); }

String IntToStr(int64_t v) {
  String s;
  AppendInt(s, v);
  return s;
}

String UIntToStr(uint64_t v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  String s;
  AppendAscii(s, std::string_view(buf, size_t(r.ptr - buf)));
  return s;
}

String IntToHex(uint64_t v, int32_t digits) {
  String s;
  // Digits is a minimum, so a longer value is not cut: 255 gives "00FF" with 4 and "FF" with 1.
  AppendHex(s, v, std::clamp(digits, 0, 64));
  return s;
}

int32_t StrToInt(StringView s) {
  int32_t v;
  // v has no value until ParseInt succeeds, so the failure path must not read it.
  if (!ParseInt(s, v)) RaiseInvalidInt(s);
  return v;
}

int64_t StrToInt64(StringView s) {
  int64_t v;
  if (!ParseInt(s, v)) RaiseInvalidInt(s);
  return v;
}

double StrToFloat(StringView s) {
  double v;
  if (!ParseFloat(s, v)) throw EConvertError(u"'" + String(s) + u"' is not a valid floating point value");
  return v;
}

int32_t StrToIntDef(StringView s, int32_t def) {
  int32_t v;
  return ParseInt(s, v) ? v : def;
}

int64_t StrToInt64Def(StringView s, int64_t def) {
  int64_t v;
  return ParseInt(s, v) ? v : def;
}

double StrToFloatDef(StringView s, double def) {
  double v;
  return ParseFloat(s, v) ? v : def;
}

bool TryStrToInt(StringView s, int32_t& v) { return ParseInt(s, v); }
bool TryStrToInt64(StringView s, int64_t& v) { return ParseInt(s, v); }
bool TryStrToFloat(StringView s, double& v) { return ParseFloat(s, v); }
bool TryStrToFloat(StringView s, long double& v) { return ParseFloat(s, v); }

// Out-of-range results saturate and NaN gives 0, where the runtime would raise an invalid
// floating-point operation: values read from files must never make the conversion undefined.
int64_t Round(double v) { return BankersRound(v); }
int64_t Round(long double v) { return BankersRound(v); }
// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, where Round gives 2 and -2.
int64_t RoundHalfAway(double v) { return SaturateToInt64(std::round(v)); }
int64_t Trunc(double v) { return SaturateToInt64(std::trunc(v)); }
int64_t Ceil(double v) { return SaturateToInt64(std::ceil(v)); }
int64_t Floor(double v) { return SaturateToInt64(std::floor(v)); }
// The fraction keeps the sign of v: -1.25 gives -0.25. An infinite v gives NaN.
double Frac(double v) { return v - std::trunc(v); }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // -1 reports a zero divisor or a result out of range, but it can also be a genuine result, so
  // callers cannot tell them apart by the value alone.
  if (c == 0) return -1;
  // The product of two 32-bit values fits in 64 bits with room for the rounding term. Half the
  // divisor is added in the direction of the sign: 7 * 1 / 2 becomes 8 / 2 = 4, and -7 * 1 / 2
  // becomes -4.
  int64_t num = int64_t(a) * int64_t(b);
  int64_t den = c;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Nearest, halves away from zero.
  int64_t r = num >= 0 ? (num + den / 2) / den : (num - den / 2) / den;
  // The lowest int32_t is treated as out of range too, so accepted results are symmetric around
  // zero.
  if (r > std::numeric_limits<int32_t>::max() || r < -int64_t(std::numeric_limits<int32_t>::max())) return -1;
  return int32_t(r);
}

int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  // Both limits are exact as doubles; values between them are cut towards zero by the cast.
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

String Format(StringView format, std::initializer_list<TFormatArg> args) {
  String out;
  out.reserve(format.size() + 16);
  const TFormatArg* argv = args.begin();
  const size_t argc = args.size();
  size_t next = 0;
  const size_t n = format.size();
  constexpr int64_t kMaxField = 1000000;  // width and precision beyond this are a bad format

  auto takeArg = [&]() -> const TFormatArg& {
    // An index taken from the pattern can point past the arguments as well, and it is caught here
    // when the argument is fetched.
    if (next >= argc) RaiseMissingArg(format);
    return argv[next++];
  };
  // A number or '*' at i; -1 when there is neither.
  auto readNumber = [&](size_t& i) -> int64_t {
    if (i < n && format[i] == u'*') {
      ++i;
      const TFormatArg& a = takeArg();
      const int64_t* pv = std::get_if<int64_t>(&a);
      if (!pv) RaiseInvalidFormat(format);
      if (*pv > kMaxField) RaiseInvalidFormat(format);
      // A negative '*' argument counts as 0; returning it unchanged could be mistaken for the -1
      // that means no number.
      return *pv < 0 ? 0 : *pv;
    }
    if (i >= n || format[i] < u'0' || format[i] > u'9') return -1;
    int64_t v = 0;
    while (i < n && format[i] >= u'0' && format[i] <= u'9') {
      v = v * 10 + (format[i] - u'0');
      // Checked at each digit, so a long run of digits cannot overflow v.
      if (v > kMaxField) RaiseInvalidFormat(format);
      ++i;
    }
    return v;
  };

  for (size_t i = 0; i < n; ++i) {
    Char c = format[i];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    ++i;
    if (i >= n) RaiseInvalidFormat(format);
    if (format[i] == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool left = false;
    int64_t width = -1, prec = -1;
    // A leading number is an argument index when ':' follows and otherwise the width, so it is
    // read before its meaning is known.
    int64_t num = readNumber(i);
    if (num >= 0 && i < n && format[i] == u':') {
      // Later fields carry on from here: "%1:s %s" uses arguments 1 and 2, counted from 0.
      next = size_t(num);
      ++i;
      num = -1;
    }
    if (num < 0) {
      if (i < n && format[i] == u'-') {
        left = true;
        ++i;
      }
      num = readNumber(i);
    }
    width = num;
    if (i < n && format[i] == u'.') {
      ++i;
      prec = readNumber(i);
      // A point without a number after it means precision 0, which differs from no precision at
      // all.
      if (prec < 0) prec = 0;
    }
    if (i >= n) RaiseInvalidFormat(format);
    Char type = AsciiLower(format[i]);
    String field;
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        const int64_t* pv = std::get_if<int64_t>(&takeArg());
        // Argument types are not converted: a floating-point argument for %d raises, and so does
        // an integer for %f.
        if (!pv) RaiseInvalidFormat(format);
        int minDigits = prec < 0 ? 0 : int(prec);
        if (type == u'd') {
          AppendInt(field, *pv, minDigits);
        } else if (type == u'u') {
          // A negative argument is shown as its unsigned 64-bit pattern, so -1 prints as
          // 18446744073709551615.
          String digits = UIntToStr(uint64_t(*pv));
          for (size_t k = digits.size(); k < size_t(minDigits); ++k) field.push_back(u'0');
          field += digits;
        } else {
          AppendHex(field, uint64_t(*pv), minDigits);
        }
        break;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        const double* pv = std::get_if<double>(&takeArg());
        if (!pv) RaiseInvalidFormat(format);
        double v = *pv;
        if (type == u'e') {
          field = ExponentText(v, prec < 1 ? 15 : int(std::min<int64_t>(prec, 18)));
        } else if (type == u'f') {
          field = FixedText(v, prec < 0 ? 2 : int(prec), false);
        } else if (type == u'n') {
          field = FixedText(v, prec < 0 ? 2 : int(prec), true);
        } else if (type == u'g') {
          int p = prec < 1 ? 15 : int(std::min<int64_t>(prec, 18));
          // At most 17 digits are produced, while the switch to scientific notation still follows
          // the precision asked for.
          if (!NonFiniteText(v, field)) field = GeneralText(ToDecimal(v, std::min(p, 17)), p);
        } else {
          // Currency with the invariant settings: the generic currency sign in front, a
          // negative amount in parentheses.
          if (!NonFiniteText(v, field)) {
            String amount = FixedText(std::fabs(v), prec < 0 ? 2 : int(prec), true);
            // Looks for a non-zero digit in the finished text, so an amount that rounds to zero
            // gets no parentheses.
            bool neg = v < 0 && amount.find_first_not_of(u"0.,") != String::npos;
            field = (neg ? u"(\u00A4" : u"\u00A4") + amount + (neg ? u")" : u"");
          }
        }
        break;
      }
      case u's': {
        const TFormatArg& a = takeArg();
        if (const String* ps = std::get_if<String>(&a)) field = *ps;
        else if (const char16_t* pc = std::get_if<char16_t>(&a)) field.assign(1, *pc);
        else if (const char16_t* const* pz = std::get_if<const char16_t*>(&a)) field = *pz ? String(*pz) : String();
        else RaiseInvalidFormat(format);
        // For strings the precision is a maximum length in UTF-16 units.
        if (prec >= 0 && size_t(prec) < field.size()) field.resize(size_t(prec));
        break;
      }
      case u'p': {
        const void* const* pp = std::get_if<const void*>(&takeArg());
        if (!pp) RaiseInvalidFormat(format);
        AppendHex(field, uint64_t(reinterpret_cast<uintptr_t>(*pp)), 16);
        break;
      }
      default:
        RaiseInvalidFormat(format);
    }
    // The width only pads, on the left unless '-' was given; a longer field is kept whole.
    if (width > 0 && size_t(width) > field.size()) {
      size_t pad = size_t(width) - field.size();
      if (left) field.append(pad, u' ');
      else field.insert(0, pad, u' ');
    }
    out += field;
  }
  return out;
}

}  // namespace rtl
