/*
 * Cuts a byte program into tokens on demand. NextToken skips blanks, appends one entry to Tokens,
 * picks a case by the first byte and lets a helper read the rest into that entry. Cur is the
 * shared read position: the string and name readers expect it just past the opening byte, ReadWord
 * wants it on the first letter, and ReadNumber works on a position of its own that is copied back.
 * The loops are bounded by Stop, so broken input shortens a token instead of failing.
 */
#include "fonts/ps_tokenizer.h"

#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"

namespace qv {

namespace {

bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }
bool IsHex(uint8_t C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

// NaN and the range ends are handled before the cast, since converting an out-of-range double to
// an integer is undefined in C++. Halves go to even: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt32(double V) {
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return INT32_MAX;
  if (V <= -2147483648.0) return INT32_MIN;
  return int32_t(std::nearbyint(V));  // the default rounding mode: halves to even
}

}  // namespace

// Quotes, the bar and NUL are not in the list, so they stay inside a word that has already begun:
// a|b is one word.
bool IsPSDelimiter(uint8_t C) {
  switch (C) {
    case 9: case 10: case 12: case 13: case ' ': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// Positions are 32-bit: a program is read up to 2 GB.
TPSTokenizer::TPSTokenizer(const TBytes& AData)
    : Data(AData), Stop(int32_t(std::min<size_t>(Data.size(), INT32_MAX))) {}

// Stop is computed from Data, which is declared before it in the class and is therefore filled
// first; keep that order.
TPSTokenizer::TPSTokenizer(const uint8_t* AData, size_t ASize)
    : Data(AData, AData + ASize), Stop(int32_t(std::min<size_t>(Data.size(), INT32_MAX))) {}

String TPSTokenizer::GetText(int32_t AStart, int32_t AStop) const {
  String s;
  if (AStart < 0) AStart = 0;
  if (AStop > Stop) AStop = Stop;
  if (AStart >= AStop) return s;
  s.resize(size_t(AStop - AStart));
  for (int32_t i = AStart; i < AStop; ++i) s[size_t(i - AStart)] = Char(Data[size_t(i)]);
  return s;
}

double TPSTokenizer::ReadNumber(const uint8_t* P, int32_t Stop, int32_t& Pos) {
  bool negative = false;
  if (Pos < Stop && P[Pos] == '+') ++Pos;
  if (Pos < Stop && P[Pos] == '-') {
    negative = true;
    ++Pos;
  }
  // Up to ten digits: a digit is taken while the value is at most 214748364, so the value
  // can pass the 32-bit range; it is held in 64 bits.
  int64_t ipart = 0;
  while (Pos < Stop && IsDigit(P[Pos]) && ipart <= 214748364) ipart = ipart * 10 + (P[Pos++] - '0');
  double value = double(ipart);
  if (Pos < Stop && P[Pos] == '.') {
    ++Pos;
    int64_t frac = 0, scale = 1;
    int32_t digits = 0;
    // Digits after the seventh are passed over but not used, so that Pos still ends after the
    // whole number: 0.123456789 is read as 1234567 / 10000000.
    while (Pos < Stop && IsDigit(P[Pos])) {
      if (digits < 7) {
        frac = frac * 10 + (P[Pos] - '0');
        scale *= 10;
        ++digits;
      }
      ++Pos;
    }
    value += double(frac) / double(scale);
  }
  // An 'e' counts as an exponent only with a sign or digit behind it; otherwise it is left unread
  // and starts the next token, as in "12 endobj" written without the blank.
  if (Pos + 1 < Stop && (P[Pos] == 'e' || P[Pos] == 'E') &&
      (P[Pos + 1] == '+' || P[Pos + 1] == '-' || IsDigit(P[Pos + 1]))) {
    ++Pos;
    bool eneg = false;
    if (P[Pos] == '+') {
      ++Pos;
    } else if (P[Pos] == '-') {
      eneg = true;
      ++Pos;
    }
    int32_t e = 0;
    while (Pos < Stop && IsDigit(P[Pos])) {
      // Growth stops once e reaches 100000, which keeps it far from overflow however many digits
      // follow.
      if (e < 100000) e = e * 10 + (P[Pos] - '0');
      ++Pos;
    }
    if (eneg) e = -e;
    // A larger exponent is read but not applied: 5e40 yields 5. Negative exponents have no such
    // limit and run towards zero.
    if (e <= 37) value *= std::pow(10.0, double(e));
  }
  return negative ? -value : value;
}

// Inner parentheses are kept as content and only the one that brings depth to 0 is left out:
// (a(b)c) gives a(b)c. Escaped ones reach the push below without touching depth, so they need no
// partner.
void TPSTokenizer::ReadLiteralString(TPSToken& T) {
  // Cur stands after the opening parenthesis.
  int32_t depth = 1;
  while (Cur < Stop) {
    uint8_t c = Data[size_t(Cur++)];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    } else if (c == '\\') {
      if (Cur >= Stop) return;
      c = Data[size_t(Cur++)];
      switch (c) {
        // A backslash before a line end joins the lines: the CR, with its LF if there is one, adds
        // nothing to the string.
        case 13:
          if (Cur < Stop && Data[size_t(Cur)] == 10) ++Cur;
          continue;
        case '(': case ')': case '\\':
          break;
        case 'b': c = 8; break;
        case 'f': c = 12; break;
        case 'n': c = 10; break;
        case 'r': c = 13; break;
        case 't': c = 9; break;
        default:
          if (IsDigit(c)) {
            int32_t v = c - '0';
            // Up to two more digits join the first in base 8: \101 runs 1, 8, 65 and stores 'A'. A
            // value above 255 keeps its low byte, so \400 stores 0.
            for (int32_t k = 0; k < 2 && Cur < Stop && IsDigit(Data[size_t(Cur)]); ++k)
              v = v * 8 + (Data[size_t(Cur++)] - '0');
            c = uint8_t(v);
            break;
          }
          // Any other character: only the backslash is dropped.
          break;
      }
    }
    T.Bytes.push_back(c);
  }
}

void TPSTokenizer::ReadHexString(TPSToken& T) {
  // Cur stands after the '<'.
  while (Cur < Stop) {
    uint8_t c = Data[size_t(Cur)];
    if (c == '>') {
      ++Cur;
      return;
    }
    ++Cur;
    // Blanks, line ends and other bytes that are not hexadecimal are skipped while a high digit is
    // awaited.
    if (!IsHex(c)) continue;
    int32_t hi = HexDigitValue(Char(c));
    if (Cur >= Stop) {
      T.Bytes.push_back(uint8_t(hi * 16));
      return;
    }
    uint8_t c2 = Data[size_t(Cur)];
    // An odd number of digits is completed with a zero: <A> gives the single byte 160. The same
    // holds above when the data end after the high digit.
    if (c2 == '>') {
      T.Bytes.push_back(uint8_t(hi * 16));
      ++Cur;
      return;
    }
    ++Cur;
    T.Bytes.push_back(uint8_t(hi * 16 + HexDigitValue(Char(c2))));
  }
}

void TPSTokenizer::ReadName(TPSToken& T) {
  // Cur stands after the '/'.
  while (Cur < Stop && !IsPSDelimiter(Data[size_t(Cur)])) {
    uint8_t c = Data[size_t(Cur++)];
    // #42 becomes 'B', while a '#' without two hexadecimal digits behind it stays as it is. The
    // delimiter test sees the raw bytes, so a blank written as #20 becomes part of the name
    // instead of ending it.
    if (c == '#' && Cur + 1 < Stop && IsHex(Data[size_t(Cur)]) && IsHex(Data[size_t(Cur + 1)])) {
      c = uint8_t(HexDigitValue(Char(Data[size_t(Cur)])) * 16 + HexDigitValue(Char(Data[size_t(Cur + 1)])));
      Cur += 2;
    }
    T.Text.push_back(Char(c));
  }
}

void TPSTokenizer::ReadWord(TPSToken& T) {
  int32_t start = Cur;
  while (Cur < Stop && !IsPSDelimiter(Data[size_t(Cur)])) ++Cur;
  T.Text = GetText(start, Cur);
  T.Kind = pttCommand;
  const String& w = T.Text;
  // The longest keyword below, endstream, has nine letters, so a longer word can be left as a
  // plain command without comparing.
  if (w.size() > 9) return;
  if (w == u"R") T.Kind = pttObjectRef;
  else if (w == u"endstream") T.Kind = pttStreamEnd;
  else if (w == u"endobj") T.Kind = pttEndObject;
  else if (w == u"false") T.Kind = pttFalse;
  else if (w == u"null") T.Kind = pttNull;
  else if (w == u"obj") T.Kind = pttObject;
  else if (w == u"stream") T.Kind = pttStream;
  else if (w == u"true") T.Kind = pttTrue;
}

// When it returns false, Token and LastInteger keep the values of earlier tokens, so callers must
// test the result first.
bool TPSTokenizer::NextToken(bool SkipWhitespace) {
  while (Cur < Stop) {
    uint8_t c = Data[size_t(Cur)];
    // Tab and form feed are not skipped in either mode: a tab gets its own token and a form feed
    // ends up as an empty comment.
    if (c == ' ' || (SkipWhitespace && (c == 10 || c == 13))) {
      ++Cur;
    } else {
      break;
    }
  }
  if (Cur >= Stop) {
    Eof = true;
    return false;
  }
  Tokens.emplace_back();
  ++TokenCount;
  TPSToken& t = Tokens.back();
  Token = &t;
  // The first byte is consumed before the switch, so each successful call moves Cur forward and a
  // loop over NextToken comes to an end.
  uint8_t c = Data[size_t(Cur++)];
  switch (c) {
    case 9:
      t.Kind = pttTab;
      break;
    case 10:
      t.Kind = pttEOL;
      break;
    case 13:
      t.Kind = pttEOL;
      if (Cur < Stop && Data[size_t(Cur)] == 10) ++Cur;
      break;
    case '"': case '\'':
      t.Kind = pttCommand;
      t.Text = String(1, Char(c));
      break;
    // The text leaves out the '%' and the line end. The line end is consumed here too, so it
    // yields no pttEOL of its own.
    case '%': {
      t.Kind = pttComment;
      int32_t start = Cur;
      while (Cur < Stop && Data[size_t(Cur)] != 10 && Data[size_t(Cur)] != 13) ++Cur;
      t.Text = GetText(start, Cur);
      if (Cur < Stop) ++Cur;  // the line end
      if (Cur < Stop && Data[size_t(Cur)] == 10) ++Cur;
      break;
    }
    case '(':
      t.Kind = pttString;
      ReadLiteralString(t);
      break;
    case '|':
      t.Kind = pttCommand;
      if (Cur < Stop && Data[size_t(Cur)] == '-') {
        ++Cur;
        t.Text = u"|-";
      } else {
        t.Text = u"|";
      }
      break;
    case '-': case '.': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
    case '9':
      // This test must come before the number branch, which would take the minus sign as a number
      // by itself.
      if (c == '-' && Cur < Stop && Data[size_t(Cur)] == '|') {
        ++Cur;
        t.Kind = pttCommand;
        t.Text = u"-|";
        break;
      } else {
        // The first byte is already consumed, so the number is read again from there to include
        // its sign, point or first digit.
        int32_t start = Cur - 1;
        int32_t pos = start;
        t.Kind = pttNumber;
        t.Number = ReadNumber(Data.data(), Stop, pos);
        Cur = pos;
        t.Text = GetText(start, Cur);
        LastInteger = RoundToInt32(t.Number);
      }
      break;
    case '/':
      t.Kind = pttName;
      ReadName(t);
      break;
    case '<':
      if (Cur < Stop && Data[size_t(Cur)] == '<') {
        ++Cur;
        t.Kind = pttDictionaryStart;
      } else {
        t.Kind = pttHexString;
        ReadHexString(t);
      }
      break;
    case '>':
      if (Cur < Stop && Data[size_t(Cur)] == '>') {
        ++Cur;
        t.Kind = pttDictionaryEnd;
      } else {
        t.Kind = pttString;
      }
      break;
    case '[':
      t.Kind = pttArrayStart;
      t.Text = u"[";
      break;
    case ']':
      t.Kind = pttArrayEnd;
      t.Text = u"]";
      break;
    case '{':
      t.Kind = pttProcStart;
      t.Text = u"{";
      break;
    case '}':
      t.Kind = pttProcEnd;
      t.Text = u"}";
      break;
    default:
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        // Steps back so that ReadWord sees the first letter; being no delimiter, it guarantees a
        // word of at least one character.
        --Cur;
        ReadWord(t);
      } else {
        t.Kind = pttComment;  // an unknown byte: an empty comment
      }
      break;
  }
  return true;
}

}  // namespace qv
