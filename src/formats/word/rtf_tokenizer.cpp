/*
 * Splits RTF bytes into tokens, one per call of NextToken. ReadOne looks at the byte at Position
 * and handles single-character tokens itself or hands over to ReadControlWord or ReadText, which
 * move Position past what they took. Token and TokenType are overwritten by the next read, so
 * callers must copy what they want to keep. CodePage, FontCodePage and SkipCount are set from
 * outside between calls and act on the bytes not yet read.
 */
#include "formats/word/rtf_tokenizer.h"

#include <unordered_map>
#include <vector>

#include "formats/word/rtf_text_routines.h"
#include "office/symbol_font_map.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

constexpr int64_t kParamLimit = 2147483647;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Code pages the runtime cannot decode are read as Windows-1252.
String Decode(const uint8_t* p, size_t n, int32_t cp) {
  if (cp == 2) {
    String s(n, u'\0');
    for (size_t i = 0; i < n; ++i) s[i] = SymboltoUnicode(Char(p[i]));
    return s;
  }
  // Zero gets here from DecodeHexRun; AppendRaw widens bytes itself when no code page is set.
  if (cp <= 0 || !RTFCodePageUsable(cp)) cp = int32_t(rtl::CP_WINDOWS1252);
  String s = rtl::DecodeCodePage(p, n, uint32_t(cp));
  if (s.empty() && n > 0) s = rtl::DecodeCodePage(p, n, rtl::CP_WINDOWS1252);
  return s;
}

}  // namespace

bool RTFCodePageUsable(int32_t CodePage) {
  if (CodePage == 2) return true;
  if (CodePage <= 0) return false;
  // Asking the runtime opens a converter: the answer is kept per thread.
  thread_local std::unordered_map<int32_t, bool> known;
  const auto it = known.find(CodePage);
  if (it != known.end()) return it->second;
  // Bounds the map however many different numbers are asked for; a dropped answer is simply asked
  // again.
  if (known.size() > 4096) known.clear();
  const bool usable = rtl::IsCodePageSupported(uint32_t(CodePage));
  known.emplace(CodePage, usable);
  return usable;
}

bool TRTFTokenizer::NextToken() {
  if (!ReadOne()) return false;
  // A bare \htmlrtf has Param -1 and so opens a dropped stretch just as \htmlrtf1 does. The
  // closing \htmlrtf0 is itself handed to the caller as a control word.
  if (TokenType == rtControlword && Param != 0 && Token == u"htmlrtf") {
    // RTF-only content of an HTML-encapsulated file: dropped up to \htmlrtf0.
    for (;;) {
      if (!ReadOne()) return false;
      if (TokenType == rtControlword && Param == 0 && Token == u"htmlrtf") break;
    }
  }
  return true;
}

bool TRTFTokenizer::ReadOne() {
  if (Position >= Limit) {
    AtEnd = true;
    return false;
  }
  const uint8_t c = Data[Position];
  switch (c) {
    // A semicolon is a token of its own only where a token begins: ";Arial;" gives a semicolon and
    // then the text "Arial;".
    case ';':
      TokenType = rtSemicolon;
      Token = u";";
      Param = -1;
      ++Position;
      break;
    case '\\': {
      // With this check ReadControlWord can rely on one byte after the backslash.
      if (Position + 1 >= Limit) {
        Position = Limit;
        AtEnd = true;
        return false;
      }
      const uint8_t n = Data[Position + 1];
      // These four escapes begin text. Others, such as \* or \~, are control symbols here but
      // become characters when ReadText meets them inside a run.
      if (n == '\'' || n == '\\' || n == '{' || n == '}')
        ReadText();
      else
        ReadControlWord();
      break;
    }
    case '{':
      TokenType = rtGroupStart;
      Token = u"{";
      Param = -1;
      // Line breaks after the brace are skipped here; left to ReadText they would come out as an
      // empty text token.
      ++Position;
      while (Position < Limit && (Data[Position] == 13 || Data[Position] == 10)) ++Position;
      break;
    case '}':
      TokenType = rtGroupEnd;
      Token = u"}";
      Param = -1;
      ++Position;
      break;
    default:
      ReadText();
  }
  return true;
}

int64_t TRTFTokenizer::ReadNumber() {
  bool negative = false;
  if (Position < Limit && (Data[Position] == '-' || Data[Position] == '+')) {
    negative = Data[Position] == '-';
    ++Position;
  }
  int64_t v = 0;
  while (Position < Limit && IsDigit(Data[Position])) {
    // Digits beyond the limit are still consumed, so none are left behind as text: 2147483650 is
    // cut to 2147483647.
    if (v < kParamLimit) v = v * 10 + (Data[Position] - '0');
    if (v > kParamLimit) v = kParamLimit;
    ++Position;
  }
  return negative ? -v : v;
}

void TRTFTokenizer::ReadControlWord() {
  ++Position;  // the backslash
  const size_t start = Position;
  while (Position < Limit && IsLetter(Data[Position])) ++Position;
  Param = -1;
  if (Position == start) {
    TokenType = rtControlSymbol;
    Token.assign(1, Char(Data[Position]));
    ++Position;
    if (Position < Limit && Data[Position] == ' ') ++Position;
    return;
  }
  TokenType = rtControlword;
  Token.resize(Position - start);
  for (size_t i = start; i < Position; ++i) Token[i - start] = Char(Data[i]);
  if (Position < Limit) {
    // One space ends the word and belongs to it; a second one is text.
    if (Data[Position] == ' ') {
      ++Position;
    } else if (Data[Position] == '-' || IsDigit(Data[Position])) {
      Param = ReadNumber();
      if (Position < Limit && Data[Position] == ' ') ++Position;
    }
  }
  if (Token == u"bin") {
    // Binary data follows: never read as tokens, never past the input.
    const size_t left = Limit - Position;
    BinStart = Position;
    BinLength = Param < 0 || uint64_t(Param) > left ? left : size_t(Param);
    Position += BinLength;
    return;
  }
  if (Token == u"u" && Position < Limit) {
    TokenType = rtUString;
    Token.assign(1, Param < 0 ? Char(Param + 65536) : Char(Param & 0xFFFF));
    // An escape \'hh counts as one fallback character although it takes four bytes.
    for (int32_t i = 0; i < SkipCount && Position < Limit; ++i) {
      if (Data[Position] == '\\' && Position + 1 < Limit && Data[Position + 1] == '\'')
        Position = Position + 4 < Limit ? Position + 4 : Limit;
      else
        ++Position;
    }
  }
}

void TRTFTokenizer::AppendRaw(size_t From, size_t To) {
  if (To <= From) return;
  const int32_t cp = EffectiveCodePage();
  if (cp == 0) {
    const size_t at = Token.size();
    Token.resize(at + (To - From));
    for (size_t i = From; i < To; ++i) Token[at + i - From] = Char(Data[i]);
    return;
  }
  Token += Decode(Data + From, To - From, cp);
}

void TRTFTokenizer::DecodeHexRun() {
  // Bytes are collected before decoding because a character may span two escapes: in code page 932
  // \'82\'a0 is the single character U+3042.
  std::vector<uint8_t> bytes;
  bytes.reserve(64);
  while (Position + 2 <= Limit) {
    const int hi = RTFHexValue(Data[Position]), lo = RTFHexValue(Data[Position + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(uint8_t(hi * 16 + lo));
    Position += 2;
    if (Position < Limit && Data[Position] == ' ') {
      bytes.push_back(32);
      ++Position;
    }
    if (Position + 2 < Limit && Data[Position] == '\\' && Data[Position + 1] == '\'')
      Position += 2;
    else
      break;
  }
  Token += Decode(bytes.data(), bytes.size(), EffectiveCodePage());
}

void TRTFTokenizer::ReadText() {
  TokenType = rtString;
  Token.clear();
  // run marks the first byte not yet appended. Whatever interrupts plain text flushes up to
  // Position first and then restarts run, which keeps the characters in order.
  size_t run = Position;
  while (Position < Limit) {
    const uint8_t c = Data[Position];
    if (c == '\\') {
      if (Position + 2 > Limit) break;
      const uint8_t e = Data[Position + 1];
      if (e != '\'' && e != '*' && e != '-' && e != ':' && e != '\\' && e != '_' && e != '{' &&
          e != '|' && e != '}' && e != '~')
        break;
      AppendRaw(run, Position);
      Position += 2;
      if (e == '\'') {
        DecodeHexRun();
        TokenType = rtUString;
      } else if (e == '-' || e == '_') {
        Token += u'-';
      } else if (e == '~') {
        Token += Char(0xA0);
      } else {
        Token += Char(e);
      }
      run = Position;
    } else if (c == 0 || c == '{' || c == '}') {
      break;
    } else if (c == 13 || c == 10) {
      AppendRaw(run, Position);
      ++Position;
      if (Position < Limit && Data[Position] == 10) ++Position;
      run = Position;
    } else {
      ++Position;
    }
  }
  AppendRaw(run, Position);
  // The NUL that ended the run must be consumed, or the next call would stop at the same byte
  // again.
  if (Position < Limit && Data[Position] == 0) ++Position;
}

}  // namespace qv
