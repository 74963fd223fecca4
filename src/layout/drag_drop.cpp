// Dragging elements with the pointer: the press starts a drag, moves past a dead zone of 10 px
// make it real and displace the element as it is painted, and the release makes the move
// permanent: inside a "sortable" container the element moves in the tree and its siblings glide
// to their new places, a positioned element gets new left and top, an element with a transform
// a new translation. A "group-tag" dropped on a table header cell ungroups the table.
#include <cmath>
#include <cstdlib>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "layout/document.h"
#include "layout/element_pointer.h"
#include "layout/flow.h"
#include "layout/table_interface.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr int32_t kDeadZone = 10;

// The current value of left (Horizontal) or top in px: a running transition's value, else the
// declared one; 0 when the style sets none. Percentages refer to the container's inner size.
float CurrentOffset(TElement* E, bool Horizontal) {
  if (!E->FStyle) return 0;
  const TCSSProperty prop = Horizontal ? cspLeft : cspTop;
  TStyledHTMLNode* c = E->Container;
  float base = c ? (Horizontal ? c->InnerWidth : c->InnerHeight) : 0;
  TMeasure m;
  if (!E->FStyle->GetMeasureProp(prop, m, &base, false, true) || m.GetAuto()) return 0;
  float v = m.Px();
  return std::isfinite(v) ? v : 0;
}

String WholePx(double V) {
  if (!std::isfinite(V)) V = 0;
  V = std::clamp(V, -double(rtl::kMaxLength), double(rtl::kMaxLength));
  return rtl::IntToStr(int64_t(std::nearbyint(V))) + u"px";
}

// The child of Flow's owner on Line that lies horizontally nearest to x (0 inside its box);
// null when none is on that line.
TElement* LineElementAt(TFlow& Flow, int32_t Line, float X) {
  TElement* owner = Flow.Owner;
  if (!owner) return nullptr;
  TElement* best = nullptr;
  float bestDist = 10000;
  for (int32_t i = 0; i < owner->ChildCount(); ++i) {
    TElement* c = AsElement(owner->GetNode(i));
    if (!c || !c->FStyle || c->Hidden() || !c->Visible()) continue;
    const TElementPosition p = c->OwnPosition();
    if (p == epAbsolute || p == epFixed || p == epRunning) continue;
    if (c->LineBlocks.Count() == 0 || c->StartLine() > Line || c->EndLine() < Line) continue;
    rtl::TRectF r = c->Rects(Line - c->StartLine());
    float d = X < r.Left ? r.Left - X : X > r.Right ? X - r.Right : 0;
    if (d < bestDist) {
      bestDist = d;
      best = c;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

void TElement::BeginDrag(int32_t X, int32_t Y) {
  THtDocument* doc = Document;
  if (!doc || !FStyle) return;
  Flags.Include(efDrag);
  Flags.Exclude(efDragMoved);
  doc->DragPoint = rtl::TPoint(X, Y);
  doc->DragElement = this;
  doc->DragX = doc->DragY = 0;
  doc->DragSavedPosition = FStyle->FPosition;
  if (FStyle->FPosition == epStatic) FStyle->FPosition = epRelative;
  doc->RecalcStyles();
  // The restyle computes the position again; the drag keeps the element relative meanwhile.
  if (FStyle->FPosition == epStatic) FStyle->FPosition = epRelative;
}

void TElement::DragMove(int32_t X, int32_t Y, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc || !Flags.Contains(efDrag) || X <= 0) return;
  const int64_t dx = int64_t(X) - doc->DragPoint.X, dy = int64_t(Y) - doc->DragPoint.Y;
  if (!Flags.Contains(efDragMoved)) {
    if (std::llabs(dx) <= kDeadZone && std::llabs(dy) <= kDeadZone) return;
    Flags.Include(efDragMoved);
    RunEvent(u"dragstart", Shift);
  }
  doc->DragX = int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX));
  doc->DragY = int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX));
  doc->InvalidatePaint();
}

void TElement::EndDrag(int32_t X, int32_t Y) {
  THtDocument* doc = Document;
  if (!doc || !FStyle) return;
  TElementWatch self(doc, this);
  Flags.Exclude(efDrag);
  const bool moved = Flags.Contains(efDragMoved);
  Flags.Exclude(efDragMoved);
  TElement* container = AsElement(Container);
  if (moved && container && container != this && container->HasClass(u"sortable") &&
      FStyle->FPosition != epAbsolute) {
    SortableDrop(X, Y);
  } else if (moved) {
    if (doc->DragSavedPosition != epStatic && FStyle->FPosition != epStatic) {
      const float L = CurrentOffset(this, true), T = CurrentOffset(this, false);
      AddCSS(u"left: " + WholePx(double(L) + doc->DragX) + u";", true, 0);
      AddCSS(u"top: " + WholePx(double(T) + doc->DragY) + u";", true, 0);
      doc->MarkChanged();
    } else if (HasTransform(*FStyle)) {
      TTransform t;
      GetTransform(*FStyle, t, true);
      float tx = 0, ty = 0;
      if (TMeasure* m = t.TranslateX(false)) tx = m->Px();
      if (TMeasure* m = t.TranslateY(false)) ty = m->Px();
      if (!std::isfinite(tx)) tx = 0;
      if (!std::isfinite(ty)) ty = 0;
      // Each number carries its unit: a translation of bare numbers is no valid CSS.
      AddCSS(u"transform: translate(" + WholePx(std::nearbyint(tx) + doc->DragX) + u", " +
                 WholePx(std::nearbyint(ty) + doc->DragY) + u");",
             false, 0);
      doc->MarkChanged();
    }
  }
  if (!self.Get()) return;
  doc->InvalidatePaint();
  if (moved) {
    THtLineBlock* run = DropRunAt(*doc, X, Y, u"*");
    doc->Event.Target = run ? run->E : nullptr;
    for (TElement* e = doc->Event.Target; e; e = e->GetParent()) e->RunEvent(u"drop", TShiftState());
    RunEvent(u"dragend", TShiftState());
  }
  FStyle->FPosition = doc->DragSavedPosition;
  if (moved && doc->OnElementDragEnd) {
    rtl::TPoint p(X, Y);
    doc->OnElementDragEnd(this, p);
    if (!self.Get()) return;
  }
  doc->DragX = doc->DragY = 0;
  if (GetAttribute(u"class") == u"group-tag") {
    THtLineBlock* run = DropRunAt(*doc, X, Y, u"th");
    if (ITableCell* cell = run ? AsTableCell(run->E) : nullptr)
      if (ITableElement* table = AsTableElement(cell->CellTable())) table->Ungroup(GetAttribute(u"field"), cell->CellCol());
    if (!self.Get()) return;
    StyleChanged(true);
    doc->MarkNeedsLayout();
    // The release is still walking up from the target, perhaps through this element: it
    // leaves the tree once the release has been handled.
    if (GetParent()) doc->FDeferredRemovals.push_back(this);
  }
}

void TElement::SortableDrop(int32_t X, int32_t Y) {
  THtDocument* doc = Document;
  TElement* old = AsElement(Container);
  if (!doc || !old || !FStyle) return;
  SaveSortablePositions(old);
  Flags.Exclude(efDrag);
  TElement* target = SortableContainerAt(*doc, X, Y);
  if (target && (target == this || target->HasAsParent(this))) return;
  if (target && target != old)
    SaveSortablePositions(target);
  else
    target = old;
  const float L = CurrentOffset(this, true), T = CurrentOffset(this, false);
  float DX = (L + GetRealLeft() + OuterRect.Left + float(doc->DragX)) - target->GetRealLeft() - target->OuterRect.Left;
  float DY = (T + GetRealTop() + OuterRect.Top + float(doc->DragY)) - target->GetRealTop() - target->OuterRect.Top;
  DX += float(target->GetScrollLeft());
  DY += float(target->GetScrollTop());
  TElement* near = nullptr;
  if (TFlow* f = target->SelfFlow.get(); f && !f->Lines.empty()) {
    int32_t line = 0;
    float best = std::fabs(f->Lines[0].Y - DY);
    for (size_t i = 1; i < f->Lines.size(); ++i)
      if (f->Lines[i].Height > 0 && std::fabs(f->Lines[i].Y - DY) < best) {
        best = std::fabs(f->Lines[i].Y - DY);
        line = int32_t(i);
      }
    near = LineElementAt(*f, line, DX);
  }
  if (near && near != this) {
    if (target == old) {
      if (DX + CalcWidth() / 2 < near->GetRealLeft() + near->OuterRect.Right)
        old->InsertBefore(near, this);
      else
        old->InsertAfter(near, this);
    } else {
      target->InsertBefore(near, this);
    }
  } else if (!HasAsParent(target)) {
    target->Add(this);
  }
  doc->CancelRestyle();
  doc->Recalc();
  StartSortableTransitions(old);
  if (target != old) StartSortableTransitions(target);
  doc->RecalcStyles();
  doc->Recalc();
}

void TElement::SaveSortablePositions(TElement* List) {
  THtDocument* doc = Document;
  if (!doc || !List) return;
  for (int32_t i = 0; i < List->ChildCount(); ++i) {
    TElement* c = AsElement(List->GetNode(i));
    if (!c || !c->FStyle || c->FTag != FTag) continue;
    if (!c->FStyle->FindOwnProp(cspLeft)) {
      c->AddCSS(u"left:0px;top:0px", false, 0);
      c->RecalcStyle();
    }
    rtl::TPointF p = c->ClienttoDocument(rtl::TPointF(0, 0));
    if (c == this) {
      p.X += float(doc->DragX);
      p.Y += float(doc->DragY);
    }
    c->FStyle->SaveLastProps();
    c->FStyle->SetLastPropValue(u"left", rtl::Variant(double(p.X)));
    c->FStyle->SetLastPropValue(u"top", rtl::Variant(double(p.Y)));
  }
}

void TElement::StartSortableTransitions(TElement* List) {
  if (!List) return;
  for (int32_t i = 0; i < List->ChildCount(); ++i) {
    TElement* c = AsElement(List->GetNode(i));
    if (!c || !c->FStyle || c->FTag != FTag) continue;
    rtl::TPointF p = c->ClienttoDocument(rtl::TPointF(0, 0));
    float ox = 0, oy = 0;
    c->FStyle->GetLastNumberProp(cspLeft, ox, false);
    c->FStyle->GetLastNumberProp(cspTop, oy, false);
    c->FStyle->SetLastPropValue(u"left", rtl::Variant(double(ox - p.X)));
    c->FStyle->SetLastPropValue(u"top", rtl::Variant(double(oy - p.Y)));
    c->AddCSS(u"left: 0;", false, 0);
    c->AddCSS(u"top: 0", false, 0);
  }
}

}  // namespace qv
