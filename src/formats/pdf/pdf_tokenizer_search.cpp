// The searches of the tokenizer that find a file's header, its cross-reference section and its
// trailer.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/pdf/pdf_tokenizer.h"

namespace qv {

void TPDFTokenizer::FindHeader() {
  HeaderStart = 0;
  FPos = 0;
  if (!SearchForward("%PDF-")) return;
  HeaderStart = FPos;
  // Stepping over '%' keeps NextToken from skipping the header as a comment; "PDF-1.4" then
  // becomes one keyword token.
  FPos += 1;
  NextToken();
}

bool TPDFTokenizer::SearchForward(std::string_view Text) {
  int64_t n = int64_t(Text.size());
  if (n == 0 || FEnd - FPos < n) return false;
  const void* Hit = memmem(FBegin + FPos, size_t(FEnd - FPos), Text.data(), Text.size());
  if (!Hit) return false;
  FPos = static_cast<const uint8_t*>(Hit) - FBegin;
  return true;
}

bool TPDFTokenizer::SearchBackward(std::string_view Text) {
  int64_t n = int64_t(Text.size());
  if (n == 0 || FEnd < n) return false;
  // The start is capped so that the comparison stays inside the data: 7 bytes of text in 100 start
  // at 93 at most.
  int64_t p = std::min(FPos, FEnd - n);
  const char First = Text[0];
  for (; p >= 0; --p)
    if (FBegin[p] == uint8_t(First) && std::memcmp(FBegin + p, Text.data(), size_t(n)) == 0) {
      FPos = p;
      return true;
    }
  return false;
}

bool TPDFTokenizer::FindStartXRef() {
  FPos = FEnd;
  if (!SearchBackward("%%EOF") || !SearchBackward("startxref")) return false;
  FPos += 9;
  // An earlier read may have set this at the end of the data, and NextToken does not reset it.
  AtEnd = false;
  int64_t Value = -1;
  if (NextToken() && Current().Kind == pttNumber) Value = Current().IntValue;
  if (Value >= 0 && Value < FEnd - HeaderStart && Value <= INT32_MAX) {
    StartXRef = int32_t(Value);
    // The stored offset counts from the header: with HeaderStart 20, a value of 1000 leads to byte
    // 1020.
    FPos = HeaderStart + Value;
    return true;
  }
  FPos = FEnd;
  if (!SearchBackward("startxref") || !SearchBackward("xref")) return false;
  // The "xref" at the end of "startxref" itself is not a table.
  while (FPos >= 5 && std::memcmp(FBegin + FPos - 5, "start", 5) == 0) {
    // SearchBackward also tests the current position, so without this step it would find the same
    // hit forever.
    --FPos;
    if (!SearchBackward("xref")) return false;
  }
  if (FPos < HeaderStart || FPos - HeaderStart > INT32_MAX) return false;
  StartXRef = int32_t(FPos - HeaderStart);
  return true;
}

bool TPDFTokenizer::FindTrailer() {
  // When no trailer is found, the read position stays here instead of returning to its former
  // place.
  FPos = FEnd > 10 ? FEnd - 10 : 0;
  return SearchBackward("trailer");
}

void TPDFTokenizer::SkipSpaces() {
  while (FPos < FEnd && (FBegin[FPos] == '\n' || FBegin[FPos] == '\r' || FBegin[FPos] == ' ')) ++FPos;
}

}  // namespace qv
