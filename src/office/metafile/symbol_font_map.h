// Text set in the Symbol font shows Greek letters, operators, arrows and bracket pieces at the
// codes of Latin letters and punctuation; SymboltoUnicode gives the Unicode character each glyph
// depicts, for the single-byte codes 0x20-0xFF and their private-use alias 0xF020-0xF0FF.
#pragma once

namespace qv {

// The character the Symbol font shows for Ch; codes outside the two ranges come back unchanged.
char16_t SymboltoUnicode(char16_t Ch);

}  // namespace qv
