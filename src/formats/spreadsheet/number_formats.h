// The built-in number formats of the spreadsheet readers (ids 0 to 70 with their codes and the
// kind of value a cell formatted with them holds) and the format-code renderer that turns a
// cell's raw value into the text the user sees: sections chosen by sign, percent scaling, digit
// placeholders, fractions, the text placeholder, dates and times.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

enum TExcelDataType : uint8_t { edString, edNumber, edBoolean, edError, edDate, edTime, edDateTime, edUnknown };

inline constexpr int32_t MaxBuiltInFormatId = 70;

// The code of a built-in id (empty for ids without one and above 70); id 14 answers the locale's
// short date format.
String BuiltInFormatCode(int32_t Id);
// The value kind of a built-in id; edString for ids without a code and above 70.
TExcelDataType BuiltInFormatType(int32_t Id);

// The value text (a decimal with ".", as a sheet stores it) shown through a format code.
// Date1904: the workbook counts its days from 1904-01-01. Linear in the length of the code.
String FormatNumberCode(const String& Value, const String& Code, bool Date1904 = false);

}  // namespace qv
