// Cuts the bytes of an RTF file into tokens: braces, control words with their parameter, control
// symbols, runs of decoded text and semicolons. \'hh escapes are decoded in the current code page
// (one decode per run), \uN gives one UTF-16 unit and skips its fallback characters, and whatever
// lies between \htmlrtf and \htmlrtf0 is dropped. Malformed input ends as text or as the end of
// the data; the tokenizer reports no errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

enum TRTFTokenType : uint8_t {
  rtGroupStart,
  rtGroupEnd,
  rtString,
  rtUString,
  rtControlword,
  rtControlSymbol,
  rtCRLF,
  rtSemicolon,
  rtNone
};

// True when the runtime decodes code page CodePage (2, the Symbol font, included).
bool RTFCodePageUsable(int32_t CodePage);

class TRTFTokenizer {
 public:
  // The bytes stay the caller's and must outlive the tokenizer.
  TRTFTokenizer(const uint8_t* AData, size_t ASize) : Data(AData), Position(0), Limit(ASize) {}

  // False (and AtEnd set) when no bytes remain.
  bool NextToken();

  const uint8_t* Data;
  size_t Position;
  size_t Limit;
  // 0: none set (bytes read as ISO 8859-1, escapes as Windows-1252). 2: the Symbol font.
  int32_t CodePage = 0;
  // The code page of the current font; takes precedence over CodePage when not 0.
  int32_t FontCodePage = 0;
  int32_t SkipCount = 1;
  bool AtEnd = false;
  TRTFTokenType TokenType = rtNone;
  String Token;
  // -1 when the word has none; saturated at +-(2^31 - 1).
  int64_t Param = -1;
  // The bytes of the last \bin word, which the tokenizer steps over: its count of them, or all
  // that remain when the count is negative or larger.
  size_t BinStart = 0, BinLength = 0;

 private:
  bool ReadOne();
  void ReadControlWord();
  int64_t ReadNumber();
  void ReadText();
  void AppendRaw(size_t From, size_t To);
  void DecodeHexRun();
  int32_t EffectiveCodePage() const { return FontCodePage != 0 ? FontCodePage : CodePage; }
};

}  // namespace qv
