/*
 * Parses hexadecimal and decimal text, and divides, rounds and formats numbers. Both decimal
 * readers share ScanFloat, whose strict flag decides which separators count; the lenient one turns
 * failure into 0, the strict one into an exception. Results too large for 32 bits are handled per
 * routine: hex digits and MulDiv products wrap, while RoundHalfAway saturates.
 */
#include "foundation/number_routines.h"

#include <cmath>
#include <limits>

#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

int32_t HexToInt(StringView S) {
  if (S.empty()) return 0;
  size_t b = 0, e = S.size();
  if (e >= 2 && S[0] == u'0' && S[1] == u'x') b = 2;
  // The suffix must go before the loop, which would read h as digit 17.
  if (e > b && (S[e - 1] == u'h' || S[e - 1] == u'H')) --e;
  uint32_t v = 0;
  for (size_t i = b; i < e; ++i) {
    Char c = S[i];
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'z')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
      d = c - u'A' + 10;
    else
      break;  // not a digit of the alphabet: the number ends here
    // Unsigned arithmetic wraps, so FFFFFFFF comes back as -1.
    v = v * 16 + d;
  }
  return int32_t(v);
}

namespace {

// value * 10^exp without intermediate overflow or underflow where the result is finite.
double ScaleByPow10(double value, int32_t exp) {
  if (value == 0 || exp == 0) return value;
  if (exp > 0) {
    // 10^309 is not a finite double, so large exponents go in steps: 400 multiplies by 1e308 and
    // then by 10^92.
    while (exp > 308) {
      value *= 1e308;
      exp -= 308;
    }
    return value * std::pow(10.0, exp);
  }
  exp = -exp;
  while (exp > 308) {
    value /= 1e308;
    exp -= 308;
  }
  return value / std::pow(10.0, exp);
}

inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// The grammar shared by the lenient and the strict reader. Returns false on failure.
bool ScanFloat(StringView S, bool strict, Char dec, Char thou, double& result) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] == u' ') ++i;
  if (i >= n) return false;
  Char c = S[i];
  if (strict) {
    if (!(c == u'+' || c == u'-' || IsDigit(c) || c == dec)) return false;
  } else if (!(c == u'+' || c == u'-' || c == u',' || c == u'.' || IsDigit(c))) {
    return false;
  }
  bool negative = false;
  if (c == u'+' || c == u'-') {
    negative = c == u'-';
    ++i;
  }
  double value = 0;
  while (i < n && (IsDigit(S[i]) || (strict && S[i] == thou))) {
    // Thousands separators are skipped wherever they stand among the integer digits; group sizes
    // are not checked.
    if (S[i] != thou || !strict) value = value * 10 + (S[i] - u'0');
    ++i;
  }
  if (i < n && (strict ? S[i] == dec : (S[i] == u'.' || S[i] == u','))) {
    ++i;
    int64_t frac = 0;
    int count = 0;
    while (i < n && IsDigit(S[i])) {
      // Digits after the seventh are read but dropped: 0.123456789 becomes 1234567 / 10^7.
      if (count < 7) {
        frac = frac * 10 + (S[i] - u'0');
        ++count;
      }
      ++i;
    }
    if (count) value += double(frac) / std::pow(10.0, count);
  }
  if (i < n && (S[i] == u'e' || S[i] == u'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (S[i] == u'-' || S[i] == u'+')) {
      expNegative = S[i] == u'-';
      ++i;
    }
    int32_t exp = 0;
    int digits = 0;
    // Seven digits keep exp far inside 32 bits and the scaling loop short; an eighth stays unread
    // and fails the end test.
    while (i < n && IsDigit(S[i]) && digits < 7) {
      exp = exp * 10 + (S[i] - u'0');
      ++digits;
      ++i;
    }
    value = ScaleByPow10(value, expNegative ? -exp : exp);
  }
  // Leftover text fails, and so does a value that overflowed to infinity; result is then
  // untouched.
  if (i != n || !std::isfinite(value)) return false;
  result = negative ? -value : value;
  return true;
}

}  // namespace

double FastStrToFloat(StringView S) {
  double v = 0;
  return ScanFloat(S, false, u'.', u' ', v) ? v : 0.0;
}

double StrToFloatSep(StringView S, Char DecimalSeparator, Char ThousandSeparator) {
  double v = 0;
  if (!ScanFloat(S, true, DecimalSeparator, ThousandSeparator, v))
    throw rtl::Exception(rtl::Format(u"Invalid number %s", {String(S)}));
  return v;
}

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) throw rtl::EDivByZero(u"Division by zero");
  // Only the low 32 bits of the product survive, so A * B must fit in int32_t for a true quotient.
  int32_t p = int32_t(uint32_t(A) * uint32_t(B));
  if (C == -1) return int32_t(0u - uint32_t(p));  // wraps for the most negative product
  return p / C;
}

int32_t RoundHalfAway(double X) {
  long double x = X;
  // -2.5 becomes -3.0 and is cut to -3; 2.5 gives 3.
  long double r = std::trunc(x < 0 ? x - 0.5L : x + 0.5L);
  if (!(r == r)) return 0;
  if (r >= 2147483647.0L) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0L) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

void FillDWord(uint32_t Value, uint32_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) Dest[i] = Value;
}

String FormatFloatDot(StringView Format, double Value) {
  // The runtime formats with ',' as thousands separator; this system writes a space.
  String s = rtl::FormatFloat(Format, Value);
  if (Format.find(u',') != StringView::npos)
    for (Char& c : s)
      if (c == u',') c = u' ';
  return s;
}

String FloatToShortStr(double Value, int32_t Digits) {
  int64_t m = 1;
  for (int32_t k = 0; k < Digits; ++k) {
    // Digits of 18 still fits; 19 throws.
    if (m > std::numeric_limits<int64_t>::max() / 10) throw rtl::EIntOverflow(u"Integer overflow");
    m *= 10;
  }
  // Beyond the range of 64-bit integers (and for NaN and infinities) there is no fraction
  // left to shorten.
  if (!(std::fabs(Value) * double(m) < 9.0e18)) return rtl::FloatToStr(Value);
  int64_t r = rtl::Round(Value);
  // Within half a unit of the last digit kept, the integer alone is the text: 2.0004 with 3 digits
  // gives 2.
  if (std::fabs((long double)Value - (long double)r) * (long double)m < 0.5L) return rtl::IntToStr(r);
  String t = rtl::IntToStr(rtl::Round(Value * double(m)));
  if (Digits <= 0) return t;
  size_t signLen = (!t.empty() && t[0] == u'-') ? 1 : 0;
  // Pads so that the dot can be placed: 0.05 with 3 digits goes 50, 050, .050 and ends as .05,
  // without a leading zero.
  if (t.size() - signLen < size_t(Digits)) t.insert(signLen, size_t(Digits) - (t.size() - signLen), u'0');
  t.insert(t.size() - size_t(Digits), 1, u'.');
  while (!t.empty() && t.back() == u'0') t.pop_back();
  if (!t.empty() && t.back() == u'.') t.pop_back();
  if (t.size() == signLen) return u"0";
  return t;
}

}  // namespace qv
