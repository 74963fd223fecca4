/*
 * Turns PDF bytes into tokens kept in a reusable history. NextToken skips blanks, looks up the
 * class of the next byte and either finishes the token itself or passes its record to a Read
 * method. FPos is the shared cursor, so a Read method must leave it behind what it consumed. Names
 * copy their text into the record, while keywords keep offsets that TokenText resolves against the
 * array set by SetData.
 */
#include "formats/pdf/pdf_tokenizer.h"

#include <array>
#include <charconv>
#include <cstring>

#include "office/office_exceptions.h"

namespace qv {

namespace {

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> C{};
  // Bytes not assigned below count as blanks, so NUL, braces and bytes from 0x80 up are skipped
  // between tokens. The numbers are TPDFTokenType values, because NextToken casts a class straight
  // to a kind; reordering that enum means renumbering here.
  for (auto& c : C) c = 12;
  C['%'] = 0;
  C['('] = 1;
  C['['] = 3;
  C[']'] = 4;
  C['/'] = 5;
  C['+'] = 6;
  C['-'] = 6;
  C['.'] = 6;
  for (int c = '0'; c <= '9'; ++c) C[c] = 6;
  C['<'] = 7;
  C['>'] = 8;
  C['\''] = 19;
  C['"'] = 19;
  for (int c = 'A'; c <= 'Z'; ++c) C[c] = 20;
  for (int c = 'a'; c <= 'z'; ++c) C[c] = 20;
  return C;
}

constexpr std::array<uint8_t, 256> Classes = MakeClasses();

// The bytes that end a keyword or a name (a name also ends at NUL).
constexpr std::array<bool, 256> MakeDelimiters() {
  std::array<bool, 256> D{};
  for (uint8_t c : {'\t', '\n', '\f', '\r', ' ', '%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) D[c] = true;
  return D;
}

constexpr std::array<bool, 256> Delimiters = MakeDelimiters();

// Being constexpr lets the result serve as a case label. Pack("obj") is 0x6F | 0x62 << 8 | 0x6A <<
// 16 = 0x6A626F; a shorter word leaves the upper bytes zero.
constexpr uint32_t Pack(const char* s) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && s[i]; ++i) v |= uint32_t(uint8_t(s[i])) << (8 * i);
  return v;
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const uint8_t PDFCharClasses[256] = {
#define QV_ROW(i) Classes[i], Classes[i + 1], Classes[i + 2], Classes[i + 3], Classes[i + 4], Classes[i + 5], \
                  Classes[i + 6], Classes[i + 7]
    QV_ROW(0),   QV_ROW(8),   QV_ROW(16),  QV_ROW(24),  QV_ROW(32),  QV_ROW(40),  QV_ROW(48),  QV_ROW(56),
    QV_ROW(64),  QV_ROW(72),  QV_ROW(80),  QV_ROW(88),  QV_ROW(96),  QV_ROW(104), QV_ROW(112), QV_ROW(120),
    QV_ROW(128), QV_ROW(136), QV_ROW(144), QV_ROW(152), QV_ROW(160), QV_ROW(168), QV_ROW(176), QV_ROW(184),
    QV_ROW(192), QV_ROW(200), QV_ROW(208), QV_ROW(216), QV_ROW(224), QV_ROW(232), QV_ROW(240), QV_ROW(248),
#undef QV_ROW
};

void InitPDFCharClasses() {}

// Without bytes FPos equals FEnd, which stops the scans before they touch the null FBegin. Fetch a
// keyword's text before calling this, since its offsets would then point into the new array.
void TPDFTokenizer::SetData(std::shared_ptr<const TBytes> AData) {
  FData = std::move(AData);
  FBegin = FData && !FData->empty() ? FData->data() : nullptr;
  FPos = 0;
  FEnd = FData ? int64_t(FData->size()) : 0;
  AtEnd = FEnd == 0;
}

const TPDFToken& TPDFTokenizer::Token(int32_t Index) const {
  // With five tokens, Index -1 gives i = 3, the fourth record. Records left over from before
  // ClearHistory are refused although FTokens still holds them.
  int64_t i = int64_t(FTokenCount) + Index - 1;
  if (i < 0 || i >= FTokenCount) throw EHtOfficeException("PDF token index is outside token history");
  return FTokens[size_t(i)];
}

String TPDFTokenizer::TokenText(const TPDFToken& T) const {
  if (T.Kind == pttName) return T.Text;
  if (T.Kind == pttCommand && T.EndPos >= T.StartPos && T.StartPos >= 0 && T.EndPos < FEnd) {
    String S;
    S.reserve(size_t(T.EndPos - T.StartPos + 1));
    for (int64_t i = T.StartPos; i <= T.EndPos; ++i) S.push_back(char16_t(FBegin[i]));
    return S;
  }
  return String();
}

bool TPDFTokenizer::NextToken() {
  const uint8_t* p = FBegin;
  while (FPos < FEnd && Classes[p[FPos]] == 12) ++FPos;
  // One comment is dropped here with its line end. If another follows directly, its '%' reaches
  // the switch and comes back as a pttComment token.
  if (FPos < FEnd && p[FPos] == '%') {
    while (FPos < FEnd && p[FPos] != '\r' && p[FPos] != '\n') ++FPos;
    if (FPos < FEnd && p[FPos] == '\r') ++FPos;
    if (FPos < FEnd && p[FPos] == '\n') ++FPos;
    while (FPos < FEnd && Classes[p[FPos]] == 12) ++FPos;
  }
  if (FPos >= FEnd) {
    AtEnd = true;
    return false;
  }
  ++FTokenCount;
  // After ClearHistory old records are filled again. Otherwise the vector grows, which can move
  // the records and invalidate references obtained from Current or Token.
  if (FTokens.size() < size_t(FTokenCount)) FTokens.emplace_back();
  FCurrent = size_t(FTokenCount - 1);
  TPDFToken& T = FTokens[FCurrent];
  uint8_t c = p[FPos];
  uint8_t cls = Classes[c];
  T.Kind = TPDFTokenType(cls);
  T.Code = 0;
  T.Data.clear();
  switch (cls) {
    case 0: ReadComment(T); break;
    case 1: ReadLiteralString(T); break;
    case 5: ReadName(T); break;
    case 6: ReadNumber(T); break;
    case 7:
      if (FPos + 1 < FEnd && p[FPos + 1] == '<') {
        T.Kind = pttDictionaryStart;
        FPos += 2;
      } else {
        ReadHexString(T);
      }
      break;
    case 8:
      if (FPos + 1 < FEnd && p[FPos + 1] == '>') {
        T.Kind = pttDictionaryEnd;
        FPos += 2;
      } else {
        T.Kind = pttString;
        FPos += 1;
      }
      break;
    case 20: ReadKeyword(T); break;
    default:
      T.Code = c;
      FPos += 1;
      break;
  }
  return true;
}

void TPDFTokenizer::ReadComment(TPDFToken& T) {
  const uint8_t* p = FBegin;
  ++FPos;
  T.StartPos = FPos;
  while (FPos < FEnd && p[FPos] != '\r' && p[FPos] != '\n') ++FPos;
  T.EndPos = FPos - 1;
  if (FPos < FEnd) ++FPos;
  if (FPos < FEnd && p[FPos] == '\n') ++FPos;
}

// Plain bytes are copied in runs: an escape flushes the run before it and starts a new one behind
// itself. In (a(b)\051) the inner pair moves Depth to 1 and back to 0, the run a(b) is flushed,
// and 051 gives 5 * 8 + 1 = 41, a closing parenthesis that is data and leaves Depth alone.
void TPDFTokenizer::ReadLiteralString(TPDFToken& T) {
  const uint8_t* p = FBegin;
  TBytes& D = T.Data;
  ++FPos;
  int64_t RunStart = FPos;
  int64_t Depth = 0;
  auto Flush = [&](int64_t To) { D.insert(D.end(), p + RunStart, p + To); };
  while (FPos < FEnd) {
    uint8_t c = p[FPos];
    if (c == '(') {
      ++Depth;
      ++FPos;
    } else if (c == ')') {
      if (Depth == 0 || (FPos + 1 < FEnd && p[FPos + 1] == '\n')) {
        Flush(FPos);
        ++FPos;
        return;
      }
      --Depth;
      ++FPos;
    } else if (c == '\\') {
      Flush(FPos);
      ++FPos;
      if (FPos >= FEnd) {
        // Everything up to the backslash is already in D; without this the last Flush would append
        // that run again.
        RunStart = FPos;
        break;
      }
      uint8_t e = p[FPos++];
      switch (e) {
        case 'n': D.push_back('\n'); break;
        case 'r': D.push_back('\r'); break;
        case 't': D.push_back('\t'); break;
        case 'b': D.push_back('\b'); break;
        case 'f': D.push_back('\f'); break;
        case '\r':
          if (FPos < FEnd && p[FPos] == '\n') ++FPos;
          break;
        case '\n': break;
        default:
          if (e >= '0' && e <= '9') {
            uint32_t v = e - '0';
            for (int k = 0; k < 2 && FPos < FEnd && p[FPos] >= '0' && p[FPos] <= '9'; ++k) v = v * 8 + (p[FPos++] - '0');
            // Three digits can exceed a byte: 777 is 511, and the mask keeps 255.
            D.push_back(uint8_t(v & 0xFF));
          } else {
            D.push_back(e);  // "(", ")", "\" and any other byte stand for themselves
          }
          break;
      }
      RunStart = FPos;
    } else {
      ++FPos;
    }
  }
  Flush(FPos);  // unterminated: the string ends with the data
}

void TPDFTokenizer::ReadHexString(TPDFToken& T) {
  const uint8_t* p = FBegin;
  ++FPos;
  const void* Close = std::memchr(p + FPos, '>', size_t(FEnd - FPos));
  int64_t Span = Close ? static_cast<const uint8_t*>(Close) - (p + FPos) : FEnd - FPos;
  TBytes& D = T.Data;
  // A last single digit still needs a byte, hence the rounding up. For <48 6> Span is 4 and D gets
  // 2 bytes: 48, then 60, as the missing digit counts as 0. Blanks can make the size too large, so
  // it is trimmed after the loop.
  D.resize(size_t((Span + 1) / 2));
  size_t n = 0;
  while (FPos < FEnd) {
    uint8_t c = p[FPos];
    if (c == '>') break;
    int hi = HexValue(c);
    ++FPos;
    if (hi < 0) continue;
    while (FPos < FEnd && p[FPos] <= 32) ++FPos;
    int lo = FPos < FEnd ? HexValue(p[FPos]) : -1;
    if (n < D.size()) D[n] = uint8_t(hi << 4 | (lo < 0 ? 0 : lo));
    ++n;
    if (lo < 0) break;
    ++FPos;
  }
  D.resize(n < D.size() ? n : D.size());
  T.Kind = pttHexString;
  if (FPos < FEnd) ++FPos;
}

void TPDFTokenizer::ReadName(TPDFToken& T) {
  const uint8_t* p = FBegin;
  ++FPos;
  // NextToken does not clear Text, so a reused record could still hold an older name.
  T.Text.clear();
  while (FPos < FEnd) {
    uint8_t c = p[FPos];
    if (c == 0 || Delimiters[c]) break;
    // An escaped byte does not end the name even when it is a delimiter: /A#20B becomes "A B".
    if (c == '#') {
      int hi = FPos + 1 < FEnd ? HexValue(p[FPos + 1]) : -1;
      int lo = FPos + 2 < FEnd ? HexValue(p[FPos + 2]) : -1;
      if (hi < 0 || lo < 0) throw EHtOfficeException("Incorrect Hex string");
      T.Text.push_back(char16_t(hi << 4 | lo));
      FPos += 3;
    } else {
      T.Text.push_back(char16_t(c));
      ++FPos;
    }
  }
  T.Kind = pttName;
}

void TPDFTokenizer::ReadNumber(TPDFToken& T) {
  const uint8_t* p = FBegin;
  bool Negative = false;
  if (p[FPos] == '+' || p[FPos] == '-') {
    Negative = p[FPos] == '-';
    ++FPos;
  }
  // The sign stays outside the text given to from_chars, which accepts no plus, and is applied to
  // both results: -12.75 gives IntValue -12 and Value -12.75.
  int64_t DigitsStart = FPos;
  int64_t V = 0;
  while (FPos < FEnd && p[FPos] >= '0' && p[FPos] <= '9' && V < 0xFFFFFFFFFFFFLL) V = V * 10 + (p[FPos++] - '0');
  T.Kind = pttNumber;
  if (FPos < FEnd && p[FPos] == '.') {
    ++FPos;
    while (FPos < FEnd && p[FPos] >= '0' && p[FPos] <= '9') ++FPos;
    double D = 0;
    // Every fraction digit counts; the text is read without regard to the locale.
    auto r = std::from_chars(reinterpret_cast<const char*>(p + DigitsStart), reinterpret_cast<const char*>(p + FPos), D,
                             std::chars_format::fixed);
    if (r.ec != std::errc()) D = double(V);
    T.IntValue = Negative ? -V : V;
    T.Value = Negative ? -D : D;
  } else {
    T.IntValue = Negative ? -V : V;
    T.Value = double(T.IntValue);
  }
}

void TPDFTokenizer::ReadKeyword(TPDFToken& T) {
  const uint8_t* p = FBegin;
  T.StartPos = FPos;
  uint32_t Code = 0;
  int k = 0;
  while (FPos < FEnd && !Delimiters[p[FPos]]) {
    if (k < 4) Code |= uint32_t(p[FPos]) << (8 * k++);
    ++FPos;
  }
  T.EndPos = FPos - 1;
  T.Code = Code;
  T.Kind = pttCommand;
  // Four bytes decide, so "stream" matches as "stre" and "endstream" as "ends", while "startxref"
  // packs to "star" and stays pttCommand.
  switch (Code) {
    case Pack("R"): T.Kind = pttObjectRef; break;
    case Pack("obj"): T.Kind = pttObject; break;
    case Pack("stre"): T.Kind = pttStream; break;
    case Pack("true"): T.Kind = pttTrue; break;
    case Pack("null"): T.Kind = pttNull; break;
    case Pack("endo"): T.Kind = pttEndObject; break;
    case Pack("ends"): T.Kind = pttStreamEnd; break;
    case Pack("fals"): T.Kind = pttFalse; break;
    default: break;
  }
}

}  // namespace qv
