// The text of a help page's linked style sheet as its style element holds it (kept apart from
// the container's header, whose names the style sheet classes do not share).
#pragma once

#include "rtl/strings.h"

namespace qv {

// The sheet parsed and written again, so that only CSS reaches the element and nothing in it
// closes the element early.
String CHMSheetText(const String& Sheet);

}  // namespace qv
