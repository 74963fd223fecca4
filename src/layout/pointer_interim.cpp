// Stand-ins for the pointer handling that asks what lies under the pointer, until the
// document's hit tests, point queries and selection are in this tree: without them no target
// is found, nothing is under a drop, and the document's pointer entry points do nothing. The
// handling itself is written and waits for them (it replaces this file).
#include "layout/document.h"
#include "layout/element_pointer.h"

namespace qv {

bool DocumentSelectionEmpty(THtDocument&) { return true; }
bool TElement::MouseMove(int32_t, int32_t, TShiftState, bool, const THtDrawInfo&) { return false; }
void TElement::MouseMoveChildren(int32_t, int32_t, TShiftState, bool, const THtDrawInfo&) {}
void TElement::MouseWheel(TShiftState, int32_t, rtl::TPoint) {}
void THtDocument::DragElementTo(int32_t, int32_t, TShiftState Shift) {
  if (DragElement) DragElement->DragMove(Event.PageX, Event.PageY, Shift);
}
THtLineBlock* DropRunAt(THtDocument&, int32_t, int32_t, const String&) { return nullptr; }
TElement* SortableContainerAt(THtDocument&, int32_t, int32_t) { return nullptr; }
rtl::TPoint ViewportToPage(THtDocument&, int32_t X, int32_t Y) { return rtl::TPoint(X, Y); }
void THtDocument::OnMouseMove(int32_t, int32_t, TShiftState) {}
void THtDocument::OnMouseDown(int32_t, int32_t, bool, TShiftState) {}
void THtDocument::OnMouseWheel(TShiftState, int32_t, rtl::TPoint) {}

}  // namespace qv
