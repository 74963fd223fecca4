// The CSS tokenizer: CSS text to a stream of tokens, and the token record that is also the stored
// form of every declared value (value readers work on token arrays, never on text).
//
// The tokenizer is forgiving: it never raises and never rejects a character; every character of
// the input ends up in some token. The text ends at its last character or at its first U+0000.
// Positions are 1-based UTF-16 indexes into the tokenized text.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "css/css_small_array.h"
#include "css/css_token_text.h"
#include "css/css_units.h"
#include "markup/string_scanner.h"
#include "rtl/enums.h"
#include "rtl/strings.h"

namespace qv {

enum TCSSTokenType : uint8_t {
  ctUnknown,     // never produced; the type of a zeroed token
  ctIdent,       // identifiers, and numbers followed by letters that are no unit
  ctAtKeyword,   // "@" + identifier; Name includes the "@"
  ctString,      // quoted text; Name without the quotes, escapes processed
  ctBlockStart,  // {
  ctBlockEnd,    // }
  ctHash,        // "#" + identifier; Name without the "#"
  ctNumber,      // a number without unit; Name as written
  ctPercentage,  // a number followed by "%"; Name includes the "%"
  ctDimension,   // a number followed by a known unit; Name includes the unit
  ctURI,         // url(...); Name is the address without quotes and parentheses
  ctCDO,         // never produced by the tokenizer
  ctCDC,         // never produced by the tokenizer
  ctComment,     // /* ... */; Name is the text between the markers
  ctFunction,    // an identifier directly followed by "("; Name lower-cased
  ctColon,
  ctSemicolon,
  ctComma,
  ctOpenPar,
  ctClosePar,
  ctDelimiter,   // any other single character up to U+00FF
  ctOpenBr,      // [
  ctCloseBr,     // ]
  ctSlash,       // "/" not followed by "*"
  ctSpace,       // a run of white space
};

extern const rtl::TEnumNames CSSTokenTypeNames;

// One token (the kind, CType, is stored after the text to keep the record small). Its text
// shares the tokenized text where it was taken as written, so copies are cheap. The 32-bit value
// field holds the number of a numeric token as a float; later the compile step and the colour
// reader keep a 32-bit result in the same storage (an ARGB colour, a keyword's ordinal, 888 for
// "inherit", 999 for a keyword outside the property's enumeration).
struct TCSSToken {
  TCSSTokenText Name;
  int32_t StartPos = 0;  // 1-based index of the first character
  int32_t EndPos = 0;    // 1-based index of the last consumed character
  uint32_t FValueBits = 0;  // the storage of AsFloat / Color
  // 0 from the tokenizer; 1 when a keyword named a system colour. One byte beside the kind and
  // unit keeps the token at 40 bytes (two of them in every declaration).
  uint8_t Flags = 0;
  TCSSTokenType CType = ctUnknown;
  TMeasureUnit MUnit = muPX;  // the unit of a ctPercentage or ctDimension token

  float AsFloat() const { return std::bit_cast<float>(FValueBits); }
  void SetAsFloat(float v) { FValueBits = std::bit_cast<uint32_t>(v); }
  uint32_t Color() const { return FValueBits; }
  void SetColor(uint32_t c) { FValueBits = c; }
};
static_assert(sizeof(TCSSToken) <= 40);

// A token array: a single token (the most common value) needs no allocation of its own.
using TCSSTokens = TCSSSmallArray<TCSSToken, 1>;
using PCSSTokens = TCSSTokens*;
using PCSSToken = TCSSToken*;

class TCSSTokenizer {
 public:
  // Creates the scanner over S and skips the leading characters below U+0021. With
  // AReadNumbers, numbers are converted into the tokens' AsFloat.
  explicit TCSSTokenizer(const String& S, bool AReadNumbers = true);
  // The same over text the caller gives up: the scanner takes it over without a copy.
  explicit TCSSTokenizer(String&& S, bool AReadNumbers = true);
  TCSSTokenizer(const TCSSTokenizer&) = delete;
  TCSSTokenizer& operator=(const TCSSTokenizer&) = delete;

  // Reads the next token into Token. False at the end of the text (then Eof is set and Token is
  // left unchanged), and also when the token read is white space running to the end of the text
  // (then Token holds that ctSpace token and Eof stays clear). True otherwise.
  bool NextToken();

  // The token read by the last NextToken, and the end flag; callers read them directly.
  TCSSToken Token;
  bool Eof = false;

 private:
  TStringParserRef FScanner;
  bool FReadNumbers;
  const Char* FStart;  // the first character of the text, for positions

  int32_t PosOf(const Char* p) const { return int32_t(p - FStart) + 1; }
  bool ReadWhiteSpace();
  // Reads an identifier at the cursor into Token; with AtKeyword, the "@" before the cursor
  // belongs to the token's text.
  void ReadIdentifier(bool AtKeyword);
  // The characters from First up to Last as a token text sharing the scanner's copy of the text.
  TCSSTokenText Text(const Char* First, const Char* Last) const {
    return TCSSTokenText(First, size_t(Last - First), FScanner.get());
  }
  void ReadEscape(String& out);
  void ReadURL();
  void ReadString();
  void ReadNumber();
  void ReadComment();
};

}  // namespace qv
