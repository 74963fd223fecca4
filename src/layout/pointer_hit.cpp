// The pointer handling that asks what lies under the pointer: the search for the target
// element through the stacking layers and flows (MouseMove), the wheel that scrolls the boxes
// under the pointer, the elements a drag is over, and the look-ups of a drop.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_pointer.h"
#include "layout/flow.h"
#include "layout/hit_test.h"
#include "layout/selection.h"
#include "markup/node_list.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

bool IsTableOrRow(TDisplayStyle D) { return D == dsTable || D == dsTableRow; }

// Whether pointer events reach E: the nearest of E and its ancestors that declares
// pointer-events decides; no declaration anywhere lets them through.
bool TakesPointerEvents(TElement* E) {
  int32_t guard = 0;
  for (TElement* p = E; p && guard <= MaxElementDepth + 1; p = p->GetParent(), ++guard)
    if (p->FStyle && p->FStyle->FindOwnProp(cspPointerEvents)) return PointerEvents(*p->FStyle) != peNone;
  return true;
}

bool Between(float V, float Lo, float Hi) { return V >= Lo && V <= Hi; }

// How far above and below a box the pointer still concerns it: the resize edges and designer
// handles reach 4 px outside the box.
constexpr float kPointerReach = 8;

}  // namespace

// ---- The target under the pointer -----------------------------------------------------------

bool TElement::MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TBaseElementStyle* s = FStyle.get();
  if (!doc || !s || Depth > MaxElementDepth) return false;
  if (Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) return false;
  if (!Flags.Contains(efVisible)) return false;
  // The origin of the element's box: its container's content origin in the document.
  THtDrawInfo DI2 = DI;
  if (DI.OriginOwner && Container == DI.OriginOwner) {
    DI2.CX = DI.OX;
    DI2.CY = DI.OY;
  } else {
    DI2.CX = GetRealLeft();
    DI2.CY = GetRealTop();
  }
  const TDisplayStyle d = s->FDisplay;
  const bool group = IsReplacedElement() || rtl::SameText(FTag, u"g");
  // The point in the element's own coordinates (through its transform); its children take it
  // rounded.
  const rtl::TPointF P = UntransformPoint(this, float(X), float(Y));
  auto whole = [](float v) {
    return int32_t(std::nearbyint(rtl::ClampLength(v)));
  };
  if (SelfFlow || (group && ChildCount() > 0)) {
    const float px = P.X - DI2.CX - OuterRect.Left, py = P.Y - DI2.CY - OuterRect.Top;
    bool inBox = true;
    if (OverflowX(*s) != eoVisible && d != dsTableRowGroup && !Between(px, MarginLeft, CalcWidth() - MarginRight))
      inBox = false;
    else if (OverflowY(*s) != eoVisible)
      inBox = Between(py, MarginTop, CalcHeight() - MarginBottom);
    if (Flags.Contains(efStackingContext)) {
      const std::vector<int32_t> layers = ZLayers();
      for (size_t i = layers.size(); i-- > 0;) {
        THtDrawInfo DI3 = DI2;
        DI3.ZIndex = layers[i];
        MouseMoveChildren(whole(P.X), whole(P.Y), Shift, Outside || !inBox, DI3);
        if (doc->Event.Target && !IsTableOrRow(d)) break;
      }
    } else {
      if (OverflowX(*s) == eoVisible && OverflowY(*s) == eoVisible && s->ZIndex < DI.ZIndex) inBox = true;
      MouseMoveChildren(whole(P.X), whole(P.Y), Shift, Outside || !inBox, DI2);
    }
  }
  if (s->ZIndex != DI.ZIndex) return false;
  const float x = float(X), y = float(Y);
  if (!doc->Event.Target && d != dsTable && d != dsTableRowGroup &&
      ContainsPoint(true, Outside, P.X, P.Y, DI2.CX, DI2.CY) && TakesPointerEvents(this))
    doc->Event.Target = this;
  const TElementResize rs = Resize(*s);
  if (!Outside && doc->EnableResize && !Shift.Contains(ssLeft) && rs != erNone) {
    const rtl::TRectF b = BorderRect();
    if ((rs == erBoth || rs == erHorizontal) && std::fabs(DI2.CX + OuterRect.Right - x) < 4 &&
        Between(y - DI2.CY, b.Top, b.Bottom)) {
      doc->Cursor = fmx::crHSplit;
      doc->SizingElement = this;
    }
    if ((rs == erBoth || rs == erVertical) && std::fabs(DI2.CY + OuterRect.Bottom - y) < 4 &&
        Between(x - DI2.CX, b.Left, b.Right)) {
      doc->Cursor = fmx::crVSplit;
      doc->SizingElement = this;
    }
  }
  // The handles of a selected element size it only where the document may be resized.
  if (Flags.Contains(efDesignerSelected) && d != dsTableCell && rs != erNone && doc->EnableResize) {
    rtl::TRectF R(OuterRect.Left + DI2.CX, OuterRect.Top + DI2.CY, OuterRect.Right + DI2.CX,
                  OuterRect.Bottom + DI2.CY);
    if (fmx::TCursor c = MapSizingCursor(SizingPointAt(R, X, Y)); c != fmx::crDefault) {
      doc->Cursor = c;
      doc->SizingElement = this;
    }
  }
  return false;
}

void TElement::MouseMoveChildren(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  const bool keepOn = FStyle && IsTableOrRow(FStyle->FDisplay);
  // The boxes this element contains take its content origin from here.
  THtDrawInfo DC = DI;
  const rtl::TPointF origin = ContentOrigin(this);
  DC.OriginOwner = this;
  DC.OX = origin.X;
  DC.OY = origin.Y;
  if (!SelfFlow || IsReplacedElement() || rtl::SameText(FTag, u"g")) {
    for (int32_t i = ChildCount(); i-- > 0;) {
      TElement* c = AsElement(GetNode(i));
      if (!c || c->IsText()) continue;
      c->MouseMove(X, Y, Shift, Outside, DC);
      if (doc->Event.Target && !keepOn) return;
    }
    return;
  }
  // Each run of the flow, last first; an element is asked once for each group of its runs
  // that stand together. With the layout's hit-test index only the runs whose box (with its
  // whole subtree) reaches near the point are looked at: the others cannot hold the target,
  // a resize edge or a handle under it.
  THitTestIndex* index = doc->CurrentHitIndex();
  const THitTestIndex::TFlowRuns* runs = index ? index->Find(SelfFlow.get()) : nullptr;
  if (!runs) {
    for (THtLineBlock* b = SelfFlow->LastBlock; b;) {
      TElement* e = b->E;
      if (e && !e->IsText() && !b->Flags.Contains(trfInlineEnd) && !b->Flags.Contains(trfHidden)) {
        e->MouseMove(X, Y, Shift, Outside, DC);
        if (doc->Event.Target && !keepOn) return;
      }
      THtLineBlock* p = b->PreviousBlock;
      while (p && e && p->E == e && !e->IsText()) p = p->PreviousBlock;
      b = p;
    }
    return;
  }
  std::vector<THtLineBlock*> near;
  index->ForRunsAcross(*runs, float(Y) - kPointerReach, float(Y) + kPointerReach, [&near](THtLineBlock* b) {
    if (b->E && !b->E->IsText()) near.push_back(b);
    return true;
  });
  // The last run of the group asked before (the next candidate's group, walking back).
  THtLineBlock* askedEnd = nullptr;
  for (size_t i = near.size(); i-- > 0;) {
    THtLineBlock* b = near[i];
    TElement* e = b->E;
    // The group's last run decides, as in the walk over every run.
    THtLineBlock* end = b;
    THtLineBlock* next = i + 1 < near.size() ? near[i + 1] : nullptr;
    while (end->NextBlock && end->NextBlock->E == e) {
      end = end->NextBlock;
      if (end == next) {
        end = askedEnd;
        break;
      }
    }
    if (end == askedEnd && askedEnd) continue;
    askedEnd = end;
    if (end->Flags.Contains(trfInlineEnd) || end->Flags.Contains(trfHidden)) continue;
    e->MouseMove(X, Y, Shift, Outside, DC);
    if (doc->Event.Target && !keepOn) return;
  }
}

// ---- Wheel ---------------------------------------------------------------------------------

void TElement::MouseWheel(TShiftState Shift, int32_t WheelDelta, rtl::TPoint MousePos) {
  if (!Flags.Contains(efHasOverflow) || Depth > MaxElementDepth) return;
  const float x = float(MousePos.X), y = float(MousePos.Y);
  if (!HitTest(x, y, false, false)) return;
  if (FStyle && HitTest(x, y, true, false)) {
    TElementOverflow oy = OverflowY(*FStyle);
    if (oy == eoScroll || oy == eoAuto) SetScrollTop(GetScrollTop() - WheelDelta / 10);
  }
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TElement* c = AsElement(GetNode(i)); c && c->DisplayOf() != dsNone) c->MouseWheel(Shift, WheelDelta, MousePos);
}

// ---- Drags ---------------------------------------------------------------------------------

void THtDocument::DragElementTo(int32_t X, int32_t Y, TShiftState Shift) {
  if (!DragElement) return;
  TElement* drag = DragElement;
  drag->DragMove(Event.PageX, Event.PageY, Shift);
  if (DragElement != drag || !drag->Flags.Contains(efDragMoved) || !GetScriptAdapter()) return;
  rtl::TPointF vp = DocumenttoViewport(rtl::TPointF(float(X), float(Y)));
  TRef<IHtNodeList> under = ElementsFromPoint(vp.X, vp.Y);
  TElement* target = nullptr;
  if (under)
    for (int32_t i = 0; i < under->GetCount() && !target; ++i) {
      TElement* e = AsElement(under->GetNode(i));
      if (e && e != drag && !e->HasAsParent(drag)) target = e;
    }
  if (!target) return;
  std::vector<TElement*> chain;
  for (TElement* e = target; e; e = e->GetParent()) chain.push_back(e);
  // The elements the drag was over, looked up in constant time so that a deep chain costs
  // one pass to compare.
  std::unordered_set<TElement*> over(DropTargets.begin(), DropTargets.end());
  for (TElement* e : chain) {
    if (over.erase(e)) continue;
    Event.Target = e;
    for (TElement* p = e; p; p = p->GetParent()) p->RunEvent(u"dragenter", Shift);
  }
  // What is left was left by the pointer; the list keeps the innermost first.
  for (TElement* e : DropTargets)
    if (over.count(e)) {
      Event.Target = e;
      for (TElement* p = e; p; p = p->GetParent()) p->RunEvent(u"dragleave", Shift);
      break;
    }
  DropTargets = std::move(chain);
}

THtLineBlock* DropRunAt(THtDocument& Doc, int32_t X, int32_t Y, const String& ATag) {
  THtLineBlock* run = nullptr;
  Doc.GetLineBlockAt(float(X), float(Y), ATag, String(), run);
  return run;
}

TElement* SortableContainerAt(THtDocument& Doc, int32_t X, int32_t Y) {
  rtl::TPointF vp = Doc.DocumenttoViewport(rtl::TPointF(float(X), float(Y)));
  return Doc.GetElementAt(int32_t(std::nearbyint(vp.X)), int32_t(std::nearbyint(vp.Y)), String(), u"sortable");
}

rtl::TPoint ViewportToPage(THtDocument& Doc, int32_t X, int32_t Y) {
  rtl::TPointF p = Doc.ViewporttoDocument(rtl::TPointF(float(X), float(Y)));
  auto r = [](float v) {
    return int32_t(std::nearbyint(rtl::ClampLength(v)));
  };
  return rtl::TPoint(r(p.X), r(p.Y));
}

bool DocumentSelectionEmpty(THtDocument& Doc) { return !Doc.Selection || Doc.Selection->Empty(); }

}  // namespace qv
