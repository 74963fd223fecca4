// The runs the caret stops in: the visible runs of the layout, less the runs of texts made only
// of collapsible white space (the line breaks and indentation between tags), which show nothing
// a caret could stand beside; such a text's space drawn between other content of its line
// counts as text.
#pragma once

#include "layout/line_block.h"

namespace qv {

class TElement;

bool CaretStopsIn(const THtLineBlock* R);
THtLineBlock* NextCaretRun(const THtLineBlock* R);
THtLineBlock* PreviousCaretRun(const THtLineBlock* R);

// The top of a run in document coordinates.
float RunDocTop(THtLineBlock* R);
// A box placed out of the flow: absolutely, fixed or running positioned, or floated.
bool OutOfFlowBox(TElement* E);
// E or one of its ancestors is such a box.
bool InOutOfFlowBox(TElement* E);
// The deepest last descendant of E (E itself without children).
TElement* DeepestLast(TElement* E);
inline bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }

}  // namespace qv
