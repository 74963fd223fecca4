// The default colour palette of the Excel formats: colour indexes 0 to 63, indexes 0 to 7
// equal to 8 to 15; no colour for index 64 and above or below 0.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// The colour as opaque ARGB (0xFFRRGGBB); 0 for an index without a colour.
uint32_t DefaultPaletteColor(int32_t Index);
// "#RRGGBB" of DefaultPaletteColor; empty without a colour.
String DefaultPaletteColorCSS(int32_t Index);

}  // namespace qv
