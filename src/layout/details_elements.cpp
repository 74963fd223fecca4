#include "layout/details_elements.h"

#include "layout/document.h"
#include "layout/replaced_elements.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDetailsElement, TElement)

bool TDetailsElement::IsOpen() const { return FStyle && FStyle->CurrentPC.Contains(pcChecked); }

void TDetailsElement::Toggle() {
  if (!FStyle) return;
  if (IsOpen())
    FStyle->CurrentPC.Exclude(pcChecked);
  else
    FStyle->CurrentPC.Include(pcChecked);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

void TDetailsElement::ParseAttribute(const String& Param, const String& Value) {
  // The open attribute gives the first state.
  if (Param == u"open" && FStyle && !Flags.Contains(efSelfStyleProcessed)) FStyle->CurrentPC.Include(pcChecked);
  TElement::ParseAttribute(Param, Value);
}

void TDetailsElement::CalcChildBoxes(TFlow* Flow) {
  if (IsOpen()) {
    TElement::CalcChildBoxes(Flow);
    return;
  }
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TElement* c = GetChild(i);
    if (!c) continue;
    if (rtl::SameText(c->FTag, u"summary") && !c->Hidden()) {
      c->CalcBoxes(Flow);
      continue;
    }
    // Everything else of a closed element is out of the layout until it opens.
    if (auto* ctl = dynamic_cast<TControlElement*>(c)) ctl->HideControls();
    c->LineBlocks.Clear();
    if (!c->IsText() && c->FStyle) c->FStyle->FDisplay = dsNone;
  }
}

}  // namespace qv
