// Paragraph properties of a binary Word file as CSS, with the small operand readers, unit
// conversions and colour texts the character, list and table converters share. Every operand
// read here is bounded by the bytes the property holds: what lies past them reads as 0.
#pragma once

#include <cstdint>

#include "css/css_style_set.h"
#include "formats/word/doc_structures.h"
#include "rtl/strings.h"

namespace qv {

// The property's group: 0 paragraph, 1 character, 2 picture, 3 section, 4 table (-1 for none).
int32_t PropertyGroup(uint16_t Op);
// The operand's first two bytes (callers read them signed or unsigned).
uint16_t OperandWord(const TWordProperty& P);
int16_t OperandSmallInt(const TWordProperty& P);
bool OperandIsOne(const TWordProperty& P);
// A toggle: the first byte is 1 or 0x81.
bool OperandBool(const TWordProperty& P);
// The signed 16-bit operand in pixels, rounded halves to even, + "px".
String TwipsCSS(const TWordProperty& P);
// As TwipsCSS, a negative length written as 0px.
String NonNegTwipsCSS(const TWordProperty& P);
// A 4-byte Brc80 at At of Bytes as CSS border text; empty for border type 0.
String Brc80CSS(TWordBytes Bytes, int64_t At);
String BorderCSS80(const TWordProperty& P);
// "#rrggbb" of three byte values.
String RGBtoCSS(uint8_t Red, uint8_t Green, uint8_t Blue);
String BGRtoCSS(uint8_t Blue, uint8_t Green, uint8_t Red);
// A colour of Word's 16-colour palette; empty for 0 and for indexes above 16.
String IcotoCSS(uint32_t Ico);
// A 4-byte colour reference (red, green, blue, flags) at At; empty when automatic (flags 0xFF)
// or black with no colour bytes set.
String ColorRefAtCSS(TWordBytes Bytes, int64_t At);
String ColorRefCSS(const TWordProperty& P);
String IcoCSS(const TWordProperty& P);
// The colour of a 10-byte shading descriptor at At (cvFore, cvBack, ipat): the foreground
// unless it is automatic or the pattern is clear, then the background; empty when automatic.
String ShdAtCSS(TWordBytes Bytes, int64_t At);
String ShdtoCSS(const TWordProperty& P);
// Adds the tab stops a tab-change property adds to "tab-stops".
void TabStopsCSS(const TWordProperty& P, TCSSStyleSet& Css);
// Number text with at most two decimals.
String ShortNumber(double Value);

}  // namespace qv
