// The cursor with which every value reader walks the tokens of a compiled value, and the colour
// reader that works at the cursor (colour names, hashes, bare hexadecimal numbers, rgb()/rgba()).
#pragma once

#include <cstdint>

#include "css/css_tokenizer.h"

namespace qv {

// A cursor over a token array. The sequence does not own the array it reads (it must outlive
// the sequence), except after InitStore, which keeps the array in FOwnTokens and reads that.
// Readers may write into the tokens (the colour reader caches colours in their value field).
struct TCSSTokenSequence {
  int32_t Index = 0;             // the current token's position in the array
  PCSSTokens FPTokens = nullptr;  // the array read
  TCSSTokens FOwnTokens;          // the sequence's own array (InitStore)
  int32_t Count = 0;              // the number of tokens in the array
  PCSSToken T = nullptr;          // the current token; null past the end
  bool Eof = true;                // the cursor is past the last token

  TCSSTokenSequence() = default;
  // Copies keep reading their own copy of FOwnTokens when the original read its own.
  TCSSTokenSequence(const TCSSTokenSequence& o);
  TCSSTokenSequence(TCSSTokenSequence&& o) noexcept;
  TCSSTokenSequence& operator=(const TCSSTokenSequence& o);
  TCSSTokenSequence& operator=(TCSSTokenSequence&& o) noexcept;

  // Starts at the first token of PTokens (null or empty: at the end).
  void Init(PCSSTokens PTokens);
  // Takes ATokens as the sequence's own array and starts at its first token.
  void InitStore(TCSSTokens ATokens);
  // Moves Steps tokens on; false (T null, Eof set) when that is past the end.
  bool Next(int32_t Steps = 1);
  // The index of the current token; the last index when the cursor is past the end.
  int32_t Position() const;

  // Reads the colour at the cursor into Color (written only when a colour was found). The
  // answer depends on the kind of the current token:
  //  - identifier: True (also for a name that is no colour, Color then unchanged), False for
  //    "inherit"; the colour is cached in the token's value field (system colours are read
  //    again every time, since they can change);
  //  - hash: True when the token carries a colour (the compile step stores it);
  //  - number: a colour written without its "#" is stored, but the answer is False;
  //  - rgb()/rgba(): True; the components are read up to the ")", leaving the cursor there;
  //  - hsl()/hsla(): True with the colour, False for fewer than three or more than four values;
  //  - var(): True, Color unchanged (var() is resolved by the computed style);
  //  - anything else: False.
  bool ReadColor(uint32_t& Color);

 private:
  void RepointAfterCopy(const TCSSTokenSequence& o);
  // The identifier rule of ReadColor (also used inside rgb()).
  bool ReadIdentColor(TCSSToken& Tok, uint32_t& Color);
};

}  // namespace qv
