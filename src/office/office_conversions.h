// Routines the office readers share: Office length units to CSS pixels (96 per inch), byte runs
// decoded in a code page, the CSS page-size value of a page, and colour mixing.
#pragma once

#include <cstdint>

#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// Twips / 15 and EMU / 9525, rounded halves to even.
int32_t TwipstoPixels(int32_t Twips);
int32_t EMUtoPixels(int32_t EMU);
float EMUtoPixelsF(float EMU);

// Count bytes from the stream's position decoded with CodePage (0: the default ANSI code page).
// Only the bytes the stream holds are decoded, so a Count read from a file never sizes more.
String ReadStreamString(rtl::TStream& Stream, int32_t Count, int32_t CodePage);
// The Count bytes from Start as US-ASCII.
String ASCIIBytestoString(const TBytes& Bytes, int32_t Start, int32_t Count);
// The Count bytes from Start in CodePage; Count -1 means to the end. The range is clipped to the
// bytes present.
String BytestoString(const TBytes& Bytes, int32_t CodePage, int32_t Start, int32_t Count);

// "A4 portrait", "letter landscape", or "Wpx Hpx" for a page of Width x Height CSS pixels.
String PageSizeCSS(float Width, float Height);

// Colours with blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
uint32_t RGBtoColor(uint8_t R, uint8_t G, uint8_t B);
// Each channel mixed by BlendByte, Factor being the weight of Color1.
uint32_t BlendColors(uint32_t Color1, uint32_t Color2, float Factor);
// Round(A * Factor + B * (1 - Factor)) clamped to 0..255.
uint8_t BlendByte(uint8_t A, uint8_t B, float Factor);

}  // namespace qv
