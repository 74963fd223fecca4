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
  // The children take their styles again: the closed state hid them, and rules on the state
  // (the summary's marker) change.
  StyleChanged(true);
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TElement* c = GetChild(i)) c->StyleChanged(true);
  if (Document) {
    Document->MarkChanged();
    Document->MarkNeedsLayout();
    Document->InvalidatePaint();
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

void TDetailsElement::DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc) return TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  // A click: the press made the element active, the release ends it without a drag.
  const bool click = !Down && FStyle && FStyle->CurrentPC.Contains(pcActive) && !Flags.Contains(efDragMoved) &&
                     !Ignore;
  TElementWatch self(doc, this), target(doc, doc->Event.Target);
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  if (!click || !self.Get()) return;
  // Only the summary (or the element's own box) toggles: a click into the content of an open
  // element, such as selecting its text, leaves it open.
  TElement* t = target.Get();
  bool onSummary = t == this;
  for (TElement* e = t; e && e != this && !onSummary; e = e->GetParent())
    onSummary = e->GetParent() == this && rtl::SameText(e->FTag, u"summary");
  if (onSummary) Toggle();
}

}  // namespace qv
