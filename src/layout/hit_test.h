// Where a point lies in the laid-out document and how the caret moves between the pieces of
// content that form lines. The operations are members of TElement and TTextElement (declared
// with them); this header holds the helpers the selection, the document queries and the tools
// share: the document rectangle of a run, the content origin of a flow's owner, and the
// inverse of an element's transform.
#pragma once

#include "layout/element.h"
#include "layout/line_block.h"
#include "rtl/geometry.h"

namespace qv {

// The document position of the origin of Owner's content box, in which the runs of its flow
// are placed.
rtl::TPointF FlowOrigin(TElement* Owner);
// The rectangle of run B in document coordinates; Origin is FlowOrigin of the flow's owner.
rtl::TRectF RunDocRect(const THtLineBlock* B, rtl::TPointF Origin);
// (X, Y) mapped back through E's own transform; unchanged without one or when the transform
// cannot be inverted.
rtl::TPointF UntransformPoint(TElement* E, float X, float Y);
// Whether (X, Y) lies in the part of E's box that E's overflow clip lets show (anywhere along
// an axis whose overflow is visible).
bool InVisibleArea(TElement* E, float X, float Y);
// Left <= x < Right and Top <= y < Bottom.
inline bool RectHolds(const rtl::TRectF& R, float X, float Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

}  // namespace qv
