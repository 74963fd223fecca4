// The runs the caret stops in: the visible runs of the layout, less the runs of texts made only
// of collapsible white space (the line breaks and indentation between tags), which show nothing
// a caret could stand beside.
#pragma once

#include "layout/line_block.h"

namespace qv {

bool CaretStopsIn(const THtLineBlock* R);
THtLineBlock* NextCaretRun(const THtLineBlock* R);
THtLineBlock* PreviousCaretRun(const THtLineBlock* R);

}  // namespace qv
