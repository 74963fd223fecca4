// The lexical scanner of the PDF reader: bytes of a file, an object stream or a content stream
// become tokens. One 256-entry class table decides how each token starts; keywords are
// classified by their first four bytes packed into one 32-bit value. The tokenizer keeps a
// history of the tokens read since the last clear so that readers can look back at operands.
//
// Every scan stops at the end of the data: an unterminated string, hex string or comment ends
// there. Literal strings are read whole, however long they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "rtl/strings.h"

namespace qv {

using rtl::String;
using rtl::TBytes;

enum TPDFTokenType : uint8_t {
  pttComment,
  pttString,
  pttHexString,
  pttArrayStart,
  pttArrayEnd,
  pttName,
  pttNumber,
  pttDictionaryStart,
  pttDictionaryEnd,
  pttStream,
  pttStreamEnd,
  pttNull,
  pttTab,
  pttEOL,
  pttObject,
  pttEndObject,
  pttObjectRef,
  pttTrue,
  pttFalse,
  pttCommand,
  pttCommandName,
  pttEOF
};

// The class of every byte value: "%" 0, "(" 1, "[" 3, "]" 4, "/" 5, "+-.0-9" 6, "<" 7, ">" 8,
// the quotes 19, letters 20, every other byte 12 (skipped between tokens).
extern const uint8_t PDFCharClasses[256];
// The table is a constant; kept as the call the start-up makes.
void InitPDFCharClasses();

struct TPDFToken {
  TPDFTokenType Kind = pttEOF;
  // Offsets into the data of the first and last byte of a comment or a keyword.
  int64_t StartPos = 0;
  int64_t EndPos = -1;
  // A keyword's first up to four bytes, the first in the low byte; a one-byte token's byte.
  uint32_t Code = 0;
  TBytes Data;  // a string's or hex string's bytes
  int64_t IntValue = 0;
  double Value = 0;
  String Text;  // a name's text, one character per byte
};

class TPDFTokenizer {
 public:
  TPDFTokenizer() { SetData(nullptr); }
  explicit TPDFTokenizer(std::shared_ptr<const TBytes> AData) { SetData(std::move(AData)); }
  explicit TPDFTokenizer(const TBytes& AData) { SetData(AData); }
  TPDFTokenizer(const TPDFTokenizer&) = delete;
  TPDFTokenizer& operator=(const TPDFTokenizer&) = delete;

  // Scans another array from its first byte; the token history is kept.
  void SetData(std::shared_ptr<const TBytes> AData);
  void SetData(const TBytes& AData) { SetData(std::make_shared<const TBytes>(AData)); }

  // Reads the next token into a new history record, which becomes Current. Returns false and
  // sets AtEnd when only blanks are left (Current then stays what it was).
  bool NextToken();

  // The history record at TokenCount + Index - 1: 0 is the current token, -1 the one before.
  // Raises EHtOfficeException for an index outside the history.
  const TPDFToken& Token(int32_t Index) const;
  // A name's text, a keyword's bytes; empty for other tokens.
  String TokenText(const TPDFToken& T) const;

  TPDFToken& Current() { return FTokens[FCurrent]; }
  const TPDFToken& Current() const { return FTokens[FCurrent]; }
  int32_t TokenCount() const { return FTokenCount; }
  // Starts the history anew; its records are reused.
  void ClearHistory() { FTokenCount = 0; }

  const std::shared_ptr<const TBytes>& Data() const { return FData; }
  const uint8_t* Bytes() const { return FBegin; }
  int64_t Position() const { return FPos; }
  void SetPosition(int64_t APos) { FPos = APos < 0 ? 0 : (APos > FEnd ? FEnd : APos); }
  int64_t DataEnd() const { return FEnd; }

  // File-structure searches. FindHeader looks for "%PDF-" from the start and reads the header
  // line (HeaderStart stays 0 without one, so offsets count from the first byte).
  void FindHeader();
  // The first byte-exact occurrence of Text from the read position on (or, backward, the last
  // one starting at or before it); the read position goes there. False, and the position
  // unchanged, when there is none.
  bool SearchForward(std::string_view Text);
  bool SearchBackward(std::string_view Text);
  // StartXRef from the last "startxref" before the last "%%EOF"; when it lies beyond the data,
  // the last "xref" keyword before the last "startxref". False when neither is found.
  bool FindStartXRef();
  // The last "trailer" keyword of the data.
  bool FindTrailer();
  // Skips line feeds, carriage returns and blanks.
  void SkipSpaces();

  int64_t HeaderStart = 0;
  int32_t StartXRef = 0;
  int32_t CurrentObject = 0;
  bool AtEnd = false;
  // How deep the object reader is inside arrays and dictionaries.
  int32_t NestingDepth = 0;

 private:
  void ReadComment(TPDFToken& T);
  void ReadLiteralString(TPDFToken& T);
  void ReadHexString(TPDFToken& T);
  void ReadName(TPDFToken& T);
  void ReadNumber(TPDFToken& T);
  void ReadKeyword(TPDFToken& T);

  std::shared_ptr<const TBytes> FData;
  const uint8_t* FBegin = nullptr;
  int64_t FPos = 0;
  int64_t FEnd = 0;
  std::vector<TPDFToken> FTokens{TPDFToken()};
  int32_t FTokenCount = 0;
  size_t FCurrent = 0;
};

}  // namespace qv
