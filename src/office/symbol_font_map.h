// The Unicode character that a code of the "Symbol" font shows: Greek letters, operators, arrows
// and bracket pieces written as single-byte codes 0x20..0xFF or their private-use alias
// 0xF020..0xF0FF. A pure lookup: no allocation, constant time.
#pragma once

#include "rtl/strings.h"

namespace qv {

// Codes outside both ranges are answered unchanged.
Char SymboltoUnicode(Char Ch);

}  // namespace qv
