// Reading dates and times by a picture mask: document properties, attribute values, German
// and American dates, router clock lines ("cisco") and texts without a given format.
#pragma once

#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace qv {

using rtl::TDateTime;

// Reads S by Mask. Mask letters: d day, m month (mmm by abbreviation, mmmm a full name,
// English or Russian), M (MMM) month by English name, yy/yyyy year, h hour, n minute,
// s second, p the am/pm marker; any other mask character skips one character of S without
// comparing. An empty S gives 0; an empty Mask picks a mask by the shape of S (0 when none
// fits); "cisco" reads a router clock line. A text that does not fit raises
// rtl::EConvertError naming S and Mask; an impossible calendar date raises rtl::EDateTimeError.
TDateTime StrToDateTimeMask(StringView S, StringView Mask);

}  // namespace qv
