#include "layout/footnote_marks.h"

#include "css/css_style_getters.h"
#include "layout/element.h"
#include "layout/flow.h"

namespace qv {

TElement* FootnoteMark(TElement* E) {
  if (!E || E->IsText() || !E->FStyle || Float(*E->FStyle) != fFootNote || E->FStyle->FPosition != epRunning)
    return nullptr;
  TElement* a = AsElement(E->After);
  return a && a->FStyle && !a->Hidden() ? a : nullptr;
}

void AddFootnoteMark(TElement* E, TFlow* Flow) {
  TElement* a = FootnoteMark(E);
  if (!a || !Flow || !Flow->Owner) return;
  // Placed by the flow it joins: its coordinates are those of the flow's owner.
  a->Container = Flow->Owner;
  a->CalcBoxes(Flow);
}

}  // namespace qv
