// Number formatting and parsing, independent of the process locale ('.' as decimal
// separator always), and the runtime's rounding and integer helpers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "rtl/strings.h"

namespace rtl {

// General format: up to 15 significant digits, no trailing zeros, exponent form
// ("1.5E20", "1E-5") where the runtime's ffGeneral uses it; "NAN", "INF", "-INF".
String FloatToStr(double v);
String FloatToStr(long double v);
// Picture format as the runtime's FormatFloat: "0", "0.#", "0.##" ... "0.########",
// "0.00", "#,##0.00", with '.' and ',' as decimal and thousands separators.
String FormatFloat(StringView format, double v);
// The same with explicit separators (e.g. '.' and ' ' for a blank as thousands separator).
String FormatFloat(StringView format, double v, Char decimalSep, Char thousandSep);
// Fixed number of decimals (ffFixed), e.g. FloatToStrF(1.005, 2) -> "1.01" when exact.
String FloatToStrFixed(double v, int32_t decimals);

String IntToStr(int64_t v);
String UIntToStr(uint64_t v);
String IntToHex(uint64_t v, int32_t digits);  // upper-case, zero-padded to digits

// Strict parsing: the whole text must be a number (leading and trailing blanks allowed);
// otherwise EConvertError "'x' is not a valid integer value" / "... floating point value".
int32_t StrToInt(StringView s);
int64_t StrToInt64(StringView s);
double StrToFloat(StringView s);
// Lenient forms: the default when the text is not wholly a number.
int32_t StrToIntDef(StringView s, int32_t def);
int64_t StrToInt64Def(StringView s, int64_t def);
double StrToFloatDef(StringView s, double def);
bool TryStrToInt(StringView s, int32_t& v);
bool TryStrToInt64(StringView s, int64_t& v);
bool TryStrToFloat(StringView s, double& v);
bool TryStrToFloat(StringView s, long double& v);
// Integer text may be decimal, or hexadecimal with '$' or "0x" prefix, as in the runtime.

// Banker's rounding (halves to even), as the runtime's Round.
int64_t Round(double v);
int64_t Round(long double v);
// Halves away from zero.
int64_t RoundHalfAway(double v);
int64_t Trunc(double v);
int64_t Ceil(double v);
int64_t Floor(double v);
double Frac(double v);
// a * b / c with a 64-bit intermediate, rounded to nearest; -1 when c is 0 (as the platform's MulDiv).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Saturating conversion of a double to int32 (NaN gives 0).
int32_t SaturateToInt32(double v);

// One argument of Format.
// A string literal (u"...") is taken as text, not as a pointer.
using TFormatArg = std::variant<int64_t, double, String, char16_t, const char16_t*, const void*>;
// The runtime's Format: %d %u %x %X %s %f %g %e %n %m %p %%, with width, precision, '-' and
// positional indexes ("%0:d", "%1:s", "%*d"). A bad format or argument raises EConvertError.
String Format(StringView format, std::initializer_list<TFormatArg> args);

}  // namespace rtl
