// The obfuscation of fonts embedded in a DOCX package: a font file's first 32 bytes are XORed
// with the 16 bytes of its key, a GUID written in the font table.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// The 16 key bytes of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in the order their digit pairs are
// written; false (Key unchanged) for any other text.
bool ParseFontKey(const String& Text, uint8_t (&Key)[16]);
// Bytes[i] XOR Key[15 - i mod 16] for the first 32 bytes (fewer when the file is shorter); the
// operation is its own inverse.
void DeobfuscateFont(TBytes& Bytes, const uint8_t (&Key)[16]);

}  // namespace qv
