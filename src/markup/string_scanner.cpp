/*
 * Walks a cursor through a zero-terminated UTF-16 text held in s and cuts it into words,
 * parameters, lines and numbers. Init sets the text and both pointers; after that each read starts
 * where the last one stopped, and p stays between the start of the text and pend. Text readers
 * copy the run from a saved start to the cursor, while number readers pass blanks and a sign, then
 * gather digits until another character ends them. Malformed numbers raise an error only in the
 * readers that consult RaiseException.
 */
#include "markup/string_scanner.h"

#include "markup/text_scan.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace qv {

namespace {

// False for the zero at pend, as HexDigit is -1 there, so digit loops end at the text's end
// without comparing p with pend.
inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

inline int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Ends a word for ReadWord only; ReadtoWordBreak uses IsWordBreak, where '-', '/' and CJK
// characters count but commas and parentheses do not.
inline bool IsWordDelimiter(Char c) {
  return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == u',' || c == u'(' || c == u')';
}

// Kana, CJK punctuation, unified ideographs and compatibility ideographs, by high byte.
inline bool IsCJKBreak(Char c) {
  unsigned hi = unsigned(c) >> 8;
  return hi == 0x30 || (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA;
}

inline bool IsWordBreak(Char c) { return c == u' ' || c == u'-' || c == u'/' || IsCJKBreak(c); }

// Characters that must not start a line: a CJK character before one of them stays with it.
constexpr char16_t kNoBreakChars[] = u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u00A8\u3003\u3005"
                                     u"\uFF5E\u2026\u2019\u201D\u3015\u3009\u300B\u300D\u300F\u3017\u3011";

inline bool IsNoBreak(Char c) {
  // ReadtoWordBreak passes p[1], which may be the closing zero.
  if (c == 0) return false;
  for (const char16_t* q = kNoBreakChars; *q; ++q)
    if (*q == c) return true;
  return false;
}

long double PowerOfTen(int32_t e) { return std::pow(10.0L, (long double)e); }

// Reads at most one sign at P, '+' or '-', as the integer readers take it (unlike
// ReadLooseSign, "+-" is not read as a minus); true for '-'.
bool ReadStrictSign(const Char*& P) {
  if (*P == u'+') {
    ++P;
  } else if (*P == u'-') {
    ++P;
    return true;
  }
  return false;
}

// Whether a strictly read number cannot start at P: no digit, or a leading zero before more.
bool IsBadNumberStart(const Char* P) { return !IsDigit(*P) || (*P == u'0' && IsDigit(P[1])); }

}  // namespace

TStringParser::TStringParser(const String& A) { Init(A); }

TStringParser::TStringParser(String&& A) { Init(std::move(A)); }

void TStringParser::Init(const String& A) {
  // A may alias our own text (Init(s)); copy before the pointers change. A whole document's
  // copy is asked to use huge pages before it is written (see AdviseHugePages).
  String copy;
  copy.reserve(A.size());
  AdviseHugePages(copy.data(), A.size() * sizeof(Char));
  copy.assign(A);
  Init(std::move(copy));
}

void TStringParser::Init(String&& A) {
  String taken = std::move(A);  // A may be our own text
  s.swap(taken);
  fNull = 0;
  // An empty text puts both pointers on fNull, so *p still reads as zero; Pos, Line and Skip
  // recognise an empty text by that address.
  if (s.empty()) {
    p = &fNull;
    pend = &fNull;
  } else {
    p = s.data();
    pend = p + s.size();
  }
}

int32_t TStringParser::Pos() const {
  if (p == &fNull) return 1;
  return int32_t(p - s.data()) + 1;
}

// Recounts from the start of the text on each call, so the cost grows with the cursor's position.
// The first line is 0.
int32_t TStringParser::Line() const {
  if (p == &fNull) return 0;
  int32_t n = 0;
  for (const Char* q = s.data(); q < p; ++q)
    if (*q == u'\n') ++n;
  return n;
}

String TStringParser::Tail() const {
  if (First()) return s;
  return String(p);  // up to the first zero character
}

int32_t TStringParser::CharPos(Char c) const {
  for (const Char* q = p; q < pend; ++q)
    if (*q == c) return int32_t(q - p) + 1;
  return 0;
}

// Only the text is folded, so a pattern holding A-Z never matches. A pattern longer than the
// remaining text fails at the closing zero, before q can run past it.
bool TStringParser::StartsWith(StringView pattern) const {
  if (pattern.empty() || Empty()) return false;
  const Char* q = p;
  for (Char want : pattern) {
    Char c = *q;
    if (c == 0) return false;
    if (rtl::AsciiLower(c) != want) return false;
    ++q;
  }
  return true;
}

Char TStringParser::Next() {
  if (p < pend) ++p;
  return *p;
}

void TStringParser::Skip(int32_t n) {
  if (p == &fNull) return;
  const Char* start = s.data();
  // Clamp to the text on both sides so that no call can move the cursor outside it.
  if (n >= 0) {
    p = (pend - p) < n ? pend : p + n;
  } else {
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    p = (p - start) < -int64_t(n) ? start : p + n;
  }
}

void TStringParser::Skipto(Char c) {
  while (p < pend && *p != c) ++p;
}

// Codes up to 32 include zero, so the test against pend is what stops the loop at the end.
void TStringParser::SkipBlanks() {
  while (p < pend && *p <= 32) ++p;
}

void TStringParser::SkipEndBlanks() {
  if (Empty()) return;
  // Kept as an index because the resize may invalidate p. A cursor that stood in the removed
  // blanks lands on the new end. The trimming loop leaves at least one character, so s never
  // becomes empty here and p can stay inside it.
  size_t index = size_t(p - s.data());
  size_t n = s.size();
  while (n > 1 && (s[n - 1] == u' ' || s[n - 1] == u'\r' || s[n - 1] == u'\n')) --n;
  s.resize(n);
  pend = s.data() + n;
  p = s.data() + (index < n ? index : n);
}

void TStringParser::ReadWord(String& out, bool DoSkipBlanks) {
  out.clear();
  if (DoSkipBlanks) SkipBlanks();
  if (Empty()) return;
  // The first character is taken whatever it is, so each call advances: "(a,b)" reads as "(a",
  // ",b" and ")".
  const Char* start = p++;
  while (p < pend && !IsWordDelimiter(*p)) ++p;
  out.assign(start, p);
}

// Passes one opening ',' or '(' and reads up to the next delimiter, which stays for the following
// call. "(a,b)" gives "a", then "b", then false once ')' is passed. Blanks are skipped only before
// the delimiter, so "a, b" gives " b" second.
bool TStringParser::ReadParam(String& out) {
  out.clear();
  SkipBlanks();
  if (Empty()) return false;
  if (*p == u',' || *p == u'(') ++p;
  if (*p == u')') {
    if (p < pend) ++p;
    return false;
  }
  const Char* start = p;
  while (p < pend && *p != u',' && *p != u'(' && *p != u')') ++p;
  out.assign(start, p);
  return true;
}

// A run of c at the cursor becomes part of the result, so a call that starts on c still advances.
// With DoSkipBlanks the result loses its trailing blanks and the ending c is passed: ";a ;b" read
// to ';' gives ";a" and leaves the cursor on 'b'. Without it the cursor stays on that c.
void TStringParser::ReadtoChar(Char c, String& out, bool DoSkipBlanks) {
  out.clear();
  if (DoSkipBlanks) SkipBlanks();
  if (Empty()) return;
  const Char* start = p;
  while (p < pend && *p == c) ++p;
  while (p < pend && *p != c) ++p;
  const Char* stop = p;
  if (DoSkipBlanks) {
    while (stop > start && stop[-1] <= 32) --stop;
    if (p < pend) ++p;
  }
  out.assign(start, stop);
}

void TStringParser::ReadtoWordBreak(String& out) {
  out.clear();
  if (Empty()) return;
  const Char* start = p;
  // A break character or blanks at the cursor open the piece, so "ab cd" splits into "ab" and "
  // cd" and the pieces joined give the text back.
  if (*p == u'-' || *p == u'/' || IsCJKBreak(*p)) ++p;
  while (p < pend && *p == u' ') ++p;
  while (p < pend && !IsWordBreak(*p)) ++p;
  if (p < pend && IsCJKBreak(*p) && IsNoBreak(p[1])) {
    ++p;
    while (p < pend && !IsWordBreak(*p)) ++p;
  }
  out.assign(start, p);
}

// The ending character is not consumed; a call that starts on a member of sc returns an empty
// string and stays there. The range test must precede the cast, or U+013B would be taken for ';'
// (0x3B).
void TStringParser::ReadtoChars(const TSysCharSet& sc, String& s1) {
  s1.clear();
  SkipBlanks();
  if (Empty()) return;
  const Char* start = p;
  while (p < pend && !(*p <= 0xFF && sc.Contains(uint8_t(*p)))) ++p;
  s1.assign(start, p);
}

// CR LF, a lone CR and a lone LF each end one line. A blank line also gives an empty string, so
// callers need Empty() to recognise the end.
void TStringParser::ReadLn(String& out) {
  out.clear();
  if (Empty()) return;
  const Char* start = p;
  while (p < pend && *p != u'\r' && *p != u'\n') ++p;
  out.assign(start, p);
  if (p < pend) {
    if (*p == u'\r') {
      ++p;
      if (p < pend && *p == u'\n') ++p;
    } else {
      ++p;
    }
  }
}

void TStringParser::RaiseIncorrectNumber() const { throw rtl::EConvertError(String(SIncorrectNumber)); }

// Lets repeated calls walk a list such as "1, 2, 3". Only one comma is passed, so a second one
// stays at the cursor.
void TStringParser::NumberPrologue() {
  SkipBlanks();
  if (p < pend && *p == u',') {
    ++p;
    SkipBlanks();
  }
}

bool TStringParser::ReadLooseSign() {
  if (*p == u'+') ++p;
  if (*p == u'-') {
    ++p;
    return true;
  }
  return false;
}

long double TStringParser::ReadFraction() {
  ++p;  // the '.'
  int64_t digits = 0;
  int64_t divisor = 1;
  while (IsDigit(*p)) {
    // Seven digits bring divisor to 10000000 and close this branch, which keeps both integers
    // small. ".25" gives 25 / 100; a '.' without digits gives 0 / 1.
    if (divisor <= 9999999) {
      digits = digits * 10 + (*p - u'0');
      divisor *= 10;
    }
    ++p;
  }
  return (long double)digits / (long double)divisor;
}

// Looking one character ahead keeps a unit apart from an exponent: in "1em" the 'e' is left
// unread.
bool TStringParser::AtExponent() const {
  if (*p != u'e' && *p != u'E') return false;
  Char n = p[1];  // the text is zero-terminated, so this is safe at the end too
  return n == u'+' || n == u'-' || IsDigit(n);
}

int32_t TStringParser::ReadInt() {
  NumberPrologue();
  if (Empty()) return 0;
  bool negative = ReadStrictSign(p);
  if (RaiseException && !IsDigit(*p)) RaiseIncorrectNumber();
  int32_t v = 0;
  // v is at most 214748363 before a step, so the result is at most 2147483639 and fits 32 bits.
  while (v < 214748364 && IsDigit(*p)) {
    v = v * 10 + (*p - u'0');
    ++p;
  }
  return negative ? -v : v;
}

// Reads a single digit, so "12" gives 1 and leaves the cursor on '2'.
int32_t TStringParser::ReadInt1() {
  NumberPrologue();
  if (Empty()) return 0;
  bool negative = ReadStrictSign(p);
  if (RaiseException && !IsDigit(*p)) RaiseIncorrectNumber();
  int32_t v = int32_t(*p) - int32_t(u'0');
  if (p < pend) ++p;
  return negative ? -v : v;
}

int64_t TStringParser::ReadHex() {
  NumberPrologue();
  if (Empty()) return 0;
  bool negative = ReadLooseSign();
  // Unsigned, so that extra digits and the negation below wrap with defined results: past 16
  // digits the low 64 bits remain, and "-FF" gives -255.
  uint64_t v = 0;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) v = v * 16 + uint64_t(d);
  if (negative) v = 0 - v;
  return int64_t(v);
}

int64_t TStringParser::ReadBin() {
  SkipBlanks();
  if (Empty()) return 0;
  bool negative = ReadLooseSign();
  uint64_t v = 0;
  while (*p == u'0' || *p == u'1') {
    v = (v << 1) | uint64_t(*p - u'0');
    ++p;
  }
  if (negative) v = 0 - v;
  return int64_t(v);
}

// Ignores RaiseException and knows no exponent: "1e3" gives 1 with the cursor on 'e'.
double TStringParser::ReadNum() {
  NumberPrologue();
  if (Empty()) return 0.0;
  bool negative = ReadLooseSign();
  int64_t iv = 0;
  while (IsDigit(*p)) {
    iv = iv * 10 + (*p - u'0');
    ++p;
    if (iv > 214748364) break;
  }
  long double v = (long double)iv;
  if (*p == u'.') v += ReadFraction();
  if (negative) v = -v;
  return double(v);
}

double TStringParser::ReadNumEx() {
  NumberPrologue();
  if (Empty()) {
    if (RaiseException) RaiseIncorrectNumber();
    return 0.0;
  }
  bool negative = ReadLooseSign();
  if (RaiseException && IsBadNumberStart(p)) RaiseIncorrectNumber();
  int64_t iv = 0;
  bool floating = false;
  long double v = 0;
  while (IsDigit(*p)) {
    int d = *p - u'0';
    if (!floating) {
      iv = iv * 10 + d;
      // Past this bound digits go on in v, trading exactness for range, so iv cannot overflow.
      if (iv > 214748364) {
        floating = true;
        v = (long double)iv;
      }
    } else {
      v = v * 10 + d;
    }
    ++p;
  }
  if (!floating) v = (long double)iv;
  if (*p == u'.') {
    if (RaiseException && !IsDigit(p[1])) RaiseIncorrectNumber();
    v += ReadFraction();
  }
  if (AtExponent()) {
    ++p;
    // AtExponent has seen a sign or digit here, so ReadInt's prologue skips nothing. "2.5e3"
    // becomes 2.5 * 1000. With RaiseException set, "1e+" raises there.
    int32_t e = ReadInt();
    // A larger exponent is consumed but not applied unless RaiseException is set.
    if (e < 38 || RaiseException) v *= PowerOfTen(e);
  }
  if (negative) v = -v;
  return double(v);
}

bool TStringParser::ReadIntOrFloat(int64_t& IntValue, long double& ExtValue) {
  SkipBlanks();
  if (Empty()) {
    if (RaiseException) RaiseIncorrectNumber();
    IntValue = 0;
    return true;
  }
  bool negative = ReadLooseSign();
  if (RaiseException && IsBadNumberStart(p)) RaiseIncorrectNumber();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t iv = 0;
  bool floating = false;
  long double ev = 0;
  while (IsDigit(*p)) {
    int d = *p - u'0';
    if (!floating) {
      // Tests for overflow before multiplying. With iv at 922337203685477580, a 7 still fits the
      // 64-bit maximum, while an 8 lowers the limit to 922337203685477579 and switches to ev.
      if (iv > (kMax - d) / 10) {
        floating = true;
        ev = (long double)iv * 10 + d;
      } else {
        iv = iv * 10 + d;
      }
    } else {
      ev = ev * 10 + d;
    }
    ++p;
  }
  // Writes only the output that matches the returned flag; the other keeps the caller's value.
  auto finish = [&]() {
    if (floating) {
      ExtValue = negative ? -ev : ev;
    } else {
      IntValue = negative ? -iv : iv;
    }
    return !floating;
  };
  // Must come before the '.' branch, which would take the first dot as a fraction or raise; the
  // cursor stays on that dot.
  if (*p == u'.' && p[1] == u'.') return finish();  // a range such as 1..5
  if (*p == u'.') {
    if (RaiseException && !IsDigit(p[1])) RaiseIncorrectNumber();
    if (!floating) {
      floating = true;
      ev = (long double)iv;
    }
    ev += ReadFraction();
  }
  if (AtExponent()) {
    if (!floating) {
      floating = true;
      ev = (long double)iv;
    }
    ++p;
    int32_t e = ReadInt();
    if (e <= 299) ev *= PowerOfTen(e);
  }
  return finish();
}

}  // namespace qv
