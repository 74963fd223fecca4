/*
 * Shifts an element's content within its inner height by its first run's vertical alignment.
 */
#include "layout/document.h"
#include "layout/element.h"
#include "layout/paged_flow.h"

namespace qv {

void TElement::UpdateVAlign() {
  const THtLineBlock* run = FirstRun();
  const float free = InnerHeight - ContentHeight;
  VDelta = 0;
  // An element without a run is centred, as for baseline.
  switch (run ? run->VAlign : vaBaseLine) {
    case vaBaseLine:
    case vaMiddle: VDelta = free / 2; break;
    case vaBottom: VDelta = free; break;
    default: break;
  }
  if (PagedCellKeepsTop(this)) VDelta = 0;
}

}  // namespace qv
