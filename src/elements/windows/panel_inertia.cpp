#include "elements/windows/panel_inertia.h"

#include "elements/windows/panel.h"

namespace qv {

fmx::TScrollCalculations* THtPanel::CreateAniCalculations() { return new THtScrollCalculations(this); }

void THtPanel::UpdateAniCalculations() {
  fmx::TScrollBox::UpdateAniCalculations();
  fmx::TScrollCalculations* a = AniCalculations();
  // A drag only moves the view when the panel scrolls by touch, along its scrolling directions.
  fmx::TTouchTracking t;
  if (FTouchScroll && ScrollingDirections.Contains(sdVertical)) t.Include(fmx::ttVertical);
  if (FTouchScroll && ScrollingDirections.Contains(sdHorizontal)) t.Include(fmx::ttHorizontal);
  a->TouchTracking = t;
  if (DocumentDragging()) a->TouchTracking = fmx::TTouchTracking();
}

}  // namespace qv
