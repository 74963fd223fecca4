// Type 1 font programs (the cleartext part and its eexec-encrypted private part, as a PDF
// embeds them) loaded into the CFF model: the program runs in the PostScript interpreter, the
// font's dictionaries are picked from it, every charstring and subroutine is decrypted, and
// the charstrings become the font's glyphs (TCFFFont::LoadType1, declared in cff_font.h). The
// charstrings stay Type 1 charstrings (FIsCFF is false).
#pragma once

#include "fonts/cff_font.h"
#include "fonts/ps_processor.h"

namespace qv {

// Decrypts one charstring or subroutine (the charstring key 4330) and drops its first LenIV
// bytes; LenIV -1 (or any negative value) means the bytes are not encrypted and stay as they
// are. Empty bytes, or no more than LenIV, give empty bytes.
TBytes DecryptCharstring(const TBytes& Bytes, int32_t LenIV = 4);

// Runs the whole program and fills the processor's FontDict, FontInfo, Encoding or
// EncodingName, Private, CharStrings, Subrs and OtherSubrs; the strings of the charstrings and
// subroutines are decrypted in place with the Private dictionary's lenIV (4 when absent).
// Errors of the interpreter propagate.
void ReadType1Font(TPSProcessor& P);

// The Number of the item under Key, Default when the key is absent.
double GetDictNumber(const TPSDictionary* Dict, StringView Key, double Default);

}  // namespace qv
