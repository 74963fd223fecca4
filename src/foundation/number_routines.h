// Number parsing and formatting independent of the locale ('.' as decimal separator), and
// small integer helpers.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// Value of hexadecimal text: an optional leading "0x" (lower-case x) is skipped, a trailing
// 'h' or 'H' dropped; digits are 0-9 and a-z in either case (g..z count 16..35). The first
// character outside that alphabet ends the number. Empty text gives 0. Wraps at 32 bits.
int32_t HexToInt(StringView S);
// Lenient parse: leading spaces, a sign, digits, a '.' or ',' fraction (seven digits
// taken), an 'e'/'E' exponent with optional sign. 0 when S is not wholly a number or the
// value is out of the range of a double. Never raises, never allocates.
double FastStrToFloat(StringView S);
// Strict parse with the given separators; thousands separators are skipped in the integer
// part. Raises rtl::Exception "Invalid number <S>" on failure.
double StrToFloatSep(StringView S, Char DecimalSeparator, Char ThousandSeparator);
// A * B in wrapping 32-bit arithmetic, divided by C toward zero; C = 0 raises rtl::EDivByZero.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);
// Nearest integer, halves away from zero (extended precision, so 0.49999999999999994 gives 0).
int32_t RoundHalfAway(double X);
inline bool InRange(int32_t Value, int32_t Min, int32_t Max) { return Min <= Value && Value <= Max; }
inline bool InRangeF(float Value, float Min, float Max) { return Min <= Value && Value <= Max; }
// Writes Value into Count consecutive 32-bit words.
void FillDWord(uint32_t Value, uint32_t* Dest, int32_t Count);
// Picture formatting with '.' as decimal and a space as thousands separator.
String FormatFloatDot(StringView Format, double Value);
// Short decimal text with at most Digits decimals, no leading zero before the point
// (".05"), integer text when Value is within half a unit of the last decimal of an
// integer. A Digits whose power of ten overflows 64 bits raises rtl::EIntOverflow.
String FloatToShortStr(double Value, int32_t Digits);

}  // namespace qv
