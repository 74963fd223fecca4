// Aligned tab stops: the stops of a tab-stops list carry an alignment keyword ("right",
// "center", "decimal") before their length. A right stop ends the text after the tab at the
// stop, a centre stop centres it there, and a decimal stop puts the decimal separator of the
// next text run on it. Line building asks here how far a tab reaches once the stop is found.
#pragma once

#include "layout/line_block.h"

namespace qv {

class TElement;

enum TTabAlign : uint8_t { taLeft, taRight, taCenter, taDecimal };

// The alignment of the first stop of Owner's tab-stops list beyond X; taLeft without a list,
// past its end (the interval's stops are left stops) or without a keyword before the stop.
TTabAlign TabStopAlign(TElement* Owner, float X);

// Where the tab run Tab, met at X, ends for the stop Stop found beyond X: before the text
// that follows it up to the next tab, line break or block (all of it for a right stop, half
// for a centre stop, up to and including the decimal separator of the next text run for a
// decimal stop), never before X.
float AlignTabStop(TElement* Owner, THtLineBlock* Tab, float X, float Stop);

}  // namespace qv
