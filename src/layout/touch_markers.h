// The handles of a touch selection: on a touch-enabled document the painter draws a handle below
// each end of a text selection (a disc under a line from the caret) and, while a handle is
// dragged, a magnifier over it showing its line at 1.5 times the size. In vertical text the
// marks are turned with the column: the caret's line crosses the column, the handle stands right
// of it and the magnifier left of it. The handle points are
// kept in the selection (LeftPoint for the start, RightPoint for the end, document coordinates),
// where a touch press finds them (TDocSelection::AtPoint).
#pragma once

#include "rtl/geometry.h"

namespace qv {

class THtCanvas;
class THtDocument;
class TTextElement;
struct TPaintOptions;

// The colour of handles and their lines.
inline constexpr uint32_t TouchMarkerColor = 0xA09090FEu;

// Draws the handles of Doc's selection after the document itself (screen output only; nothing
// unless the document is touch-enabled and the selection is not empty).
void DrawTouchMarkers(THtDocument& Doc, THtCanvas& C, const TPaintOptions& Options);

// One handle for the caret rectangle Caret (document coordinates) of T: the magnifier first when
// Dragging, the handle, and its point stored in the selection. Answers the point.
rtl::TPointF DrawTouchMarker(THtDocument& Doc, THtCanvas& C, const TPaintOptions& Options, TTextElement& T,
                             const rtl::TRectF& Caret, bool IsStart, bool Dragging);

}  // namespace qv
