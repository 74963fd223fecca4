// The tokenizer of the small PostScript interpreter: it cuts a program (a Type 1 font program or
// a PDF calculator function) into tokens. It never fails: unknown bytes become empty comments,
// and an unterminated string, hexadecimal string or name ends at the end of the data.
#pragma once

#include <cstdint>
#include <deque>

#include "rtl/strings.h"

namespace qv {

enum TPSTokenType : uint8_t {
  pttComment, pttString, pttHexString, pttArrayStart, pttArrayEnd, pttName, pttNumber, pttDictionaryStart,
  pttDictionaryEnd, pttStream, pttStreamEnd, pttNull, pttTab, pttEOL, pttObject, pttEndObject, pttObjectRef,
  pttTrue, pttFalse, pttCommand, pttProcStart, pttProcEnd
};

struct TPSToken {
  TPSTokenType Kind = pttComment;
  String Text;   // names, commands, comments, the source text of numbers
  TBytes Bytes;  // string contents
  double Number = 0;
};
using PPSToken = TPSToken*;

class TPSTokenizer {
 public:
  // Keeps its own copy of Data; reading starts at the first byte.
  explicit TPSTokenizer(const TBytes& AData);
  TPSTokenizer(const uint8_t* AData, size_t ASize);

  // Reads the next token into a new entry of Tokens and points Token at it; false with Eof
  // set when the data are exhausted. With SkipWhitespace, LF, CR and blanks before the token
  // are skipped, otherwise only blanks.
  bool NextToken(bool SkipWhitespace);
  // The bytes between two positions widened to a string; empty when Start >= Stop.
  String GetText(int32_t AStart, int32_t AStop) const;

  TBytes Data;
  int32_t Cur = 0;
  int32_t Stop = 0;
  // Every token read so far (a deque, so that Token stays valid while it grows).
  std::deque<TPSToken> Tokens;
  int32_t TokenCount = 0;
  // The last number token rounded (halves to even) and clamped to 32 bits.
  int32_t LastInteger = 0;
  bool Eof = false;
  PPSToken Token = nullptr;

  // Reads a number at Data[Pos] (optional signs, up to ten integer digits, seven fraction
  // digits, an exponent of at most 37); Pos ends after it. Exposed for cvi and cvr, which read
  // strings as number tokens.
  static double ReadNumber(const uint8_t* P, int32_t Stop, int32_t& Pos);

 private:
  void ReadLiteralString(TPSToken& T);
  void ReadHexString(TPSToken& T);
  void ReadName(TPSToken& T);
  void ReadWord(TPSToken& T);
};

// True for the bytes that end a name or word: tab, LF, FF, CR, blank, %, (, ), /, <, >, [, ],
// {, }.
bool IsPSDelimiter(uint8_t C);

}  // namespace qv
