// The element side of pointer input that needs no search under the pointer: hover on and off,
// presses and releases, the start and end of user sizing and the writing of the size into the
// element's own style, and the light restyle that hover changes ask for.
#include "layout/element_pointer.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/overflow_scroll.h"
#include "rtl/numbers.h"

namespace qv {

bool InheritsFromClassName(const TElement* E, const char16_t* ClassName) {
  if (!E) return false;
  const StringView name(ClassName);
  for (const THtNodeClassRef* c = E->ClassType(); c; c = c->Parent)
    if (c->ClassName && name == c->ClassName) return true;
  return false;
}

// ---- User size: kept by the document while the element is sized ----------------------------

int32_t TElement::GetUserWidth() {
  return Document && Document->SizingElement == this ? Document->SizingWidth : 0;
}
int32_t TElement::GetUserHeight() {
  return Document && Document->SizingElement == this ? Document->SizingHeight : 0;
}
void TElement::SetUserWidth(int32_t Value) {
  if (Document) Document->SizingWidth = Value;
}
void TElement::SetUserHeight(int32_t Value) {
  if (Document) Document->SizingHeight = Value;
}

// ---- Scroll offsets of the overflow box ----------------------------------------------------

int32_t TElement::GetScrollLeft() { return OverflowData ? OverflowData->HOffset() : 0; }
int32_t TElement::GetScrollTop() { return OverflowData ? OverflowData->VOffset() : 0; }
void TElement::SetScrollLeft(int32_t Value) {
  if (OverflowData) OverflowData->SetHOffset(Value);
}
void TElement::SetScrollTop(int32_t Value) {
  if (OverflowData) OverflowData->SetVOffset(Value);
}

// ---- Hover ---------------------------------------------------------------------------------

void TElement::MouseEnter() {
  THtDocument* doc = Document;
  if (!doc || !FStyle) return;
  TElementWatch self(doc, this);
  if (FStyle->ApplyPseudoClass(pcHover, true)) {
    doc->MarkChanged();
    doc->DoElementEnter(this);
  }
  if (self.Get() && FStyle->CurrentPC.Contains(pcLink) && doc->OnURLEnter) doc->OnURLEnter(this);
}

void TElement::MouseLeave() {
  THtDocument* doc = Document;
  if (!doc || !FStyle || !FStyle->CurrentPC.Contains(pcHover)) return;
  TElementWatch self(doc, this);
  if (FStyle->ApplyPseudoClass(pcHover, false)) {
    doc->MarkChanged();
    doc->DoElementExit(this);
  }
  if (self.Get() && FStyle->CurrentPC.Contains(pcLink) && doc->OnURLExit) doc->OnURLExit(this);
}

// ---- Press and release ---------------------------------------------------------------------

void TElement::DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc || !FStyle) return;
  if (!Down) {
    if (FStyle->CurrentPC.Contains(pcActive)) {
      if (!Flags.Contains(efDragMoved) && !Ignore) {
        RunEvent(u"mouseup", Shift);
        doc->DoOnClick(this, Shift);
      }
      if (FStyle->ApplyPseudoClass(pcActive, false)) doc->MarkChanged();
    }
    if (Flags.Contains(efDrag)) EndDrag(X, Y);
    Flags.Exclude(efDragMoved);
    return;
  }
  if (FStyle->ApplyPseudoClass(pcActive, true)) {
    doc->MarkChanged();
    RunEvent(u"mousedown", Shift);
  }
  if (doc->SizingElement == this) {
    const float X0 = GetRealLeft(), Y0 = GetRealTop();
    const TElementResize rs = Resize(*FStyle);
    doc->FreeAspectSizing = IsImageElement(this) && Shift.Contains(ssShift);
    const float fx = float(X), fy = float(Y);
    if ((rs == erBoth || rs == erHorizontal) && std::fabs(X0 + OuterRect.Right - fx) < 5 &&
        fy - Y0 >= OuterRect.Top && fy - Y0 <= OuterRect.Bottom)
      BeginSizing(true, false, X, Y);
    if ((rs == erBoth || rs == erVertical) && std::fabs(Y0 + OuterRect.Bottom - fy) < 5 &&
        fx - X0 >= OuterRect.Left && fx - X0 <= OuterRect.Right)
      BeginSizing(Flags.Contains(efHSizeTracking), true, X, Y);
    if (Flags.Contains(efDesignerSelected) && FStyle->FDisplay != dsTableCell && doc->EnableResize) {
      rtl::TRectF R(OuterRect.Left + X0, OuterRect.Top + Y0, OuterRect.Right + X0, OuterRect.Bottom + Y0);
      TSizingPointType P = SizingPointAt(R, X, Y);
      if (P != spNone) {
        doc->SizingPoint = P;
        if (IsHorizontalHandle(P) && (rs == erBoth || rs == erHorizontal)) Flags.Include(efHSizeTracking);
        if (IsVerticalHandle(P) && (rs == erBoth || rs == erVertical)) Flags.Include(efVSizeTracking);
      }
    }
  }
  // A press on the text a picture draws selects that text instead of dragging the picture.
  TElement* textNode = nullptr;
  int32_t textPos = 0;
  if (!doc->SizingElement && !doc->DragElement &&
      (Draggable(*FStyle) == dgTrue || HasAttributeValue(u"draggable", u"true")) &&
      !(doc->EnableSelection && ContentTextAt(float(X), float(Y), false, textNode, textPos)))
    BeginDrag(doc->Event.PageX, doc->Event.PageY);
}

// ---- Sizing --------------------------------------------------------------------------------

TSizingPointType TElement::SizingPointAt(const rtl::TRectF& R, int32_t X, int32_t Y) {
  const float x = float(X), y = float(Y);
  const bool left = x >= R.Left - 4 && x <= R.Left + 8;
  const bool top = y >= R.Top - 4 && y <= R.Top + 8;
  const bool bottom = y >= R.Bottom - 8 && y <= R.Bottom + 4;
  const bool right = x >= R.Right - 8 && x <= R.Right + 4;
  const bool midRow = std::fabs(y - (R.Top + R.Bottom) / 2) <= 4;
  const bool midCol = std::fabs(x - (R.Left + R.Right) / 2) <= 4;
  if (left && top) return spLT;
  if (left && bottom) return spLB;
  if (right && top) return spRT;
  if (right && bottom) return spRB;
  if (left && midRow) return spLM;
  if (midCol && top) return spMT;
  if (right && midRow) return spRM;
  if (midCol && bottom) return spMB;
  return spNone;
}

void TElement::BeginSizing(bool Horizontal, bool Vertical, int32_t, int32_t) {
  THtDocument* doc = Document;
  if (!doc || !FStyle) return;
  doc->SizingElement = this;
  const TElementResize rs = Resize(*FStyle);
  if (Horizontal && (rs == erBoth || rs == erHorizontal)) Flags.Include(efHSizeTracking);
  if (Vertical && (rs == erBoth || rs == erVertical)) Flags.Include(efVSizeTracking);
  if (Horizontal && Vertical)
    doc->SizingPoint = spRB;
  else if (Vertical)
    doc->SizingPoint = spMB;
  else if (Horizontal)
    doc->SizingPoint = spRM;
}

void TElement::ApplyUserSize() {
  if (!FStyle) return;
  const TBoxSizing bs = BoxSizing(*FStyle);
  const bool outer = bs == bsBorderbox || bs == bsPaddingbox;
  String css;
  if (int32_t w = GetUserWidth(); w > 0) {
    int64_t v = int64_t(w) + (outer ? int64_t(std::nearbyint(InnerDeltaX())) : 0);
    css += u"width:" + rtl::IntToStr(v) + u"px;";
  }
  if (int32_t h = GetUserHeight(); h > 0) {
    int64_t v = int64_t(h) + (outer ? int64_t(std::nearbyint(InnerDeltaY())) : 0);
    css += u"height:" + rtl::IntToStr(v) + u"px;";
  }
  if (!css.empty()) {
    AddCSS(css, true, 0);
    if (Document) {
      Document->MarkChanged();
      Document->MarkNeedsLayout();
    }
  }
  EndSizing();
}

// ---- Stacking layers ------------------------------------------------------------------------

namespace {

// One pre-order pass from the boxes of Stack (each with the stacking context it is in): every
// element learns whether it starts a stacking context, and each context collects the z-index
// values used inside it.
void WalkStackingLayers(const TElement* Body, std::vector<std::pair<TElement*, TElement*>>& Stack) {
  auto addLayer = [](TElement* Ctx, int32_t Z) {
    std::vector<int32_t>& layers = Ctx->EditZLayers();
    auto it = std::lower_bound(layers.begin(), layers.end(), Z);
    if (it == layers.end() || *it != Z) layers.insert(it, Z);
  };
  while (!Stack.empty()) {
    const auto [e, context0] = Stack.back();
    Stack.pop_back();
    e->ClearZLayers();
    TBaseElementStyle* s = e->FStyle.get();
    if (!s || e->IsText() || e->Hidden()) {
      e->Flags.Exclude(efStackingContext);
      continue;
    }
    const bool context = s->HasProp(cspOpacity) || s->HasProp(cspTransform) || s->HasProp(cspZIndex) ||
                         s->FPosition == epAbsolute || s->FPosition == epFixed || e->IsReplacedElement() ||
                         e == Body;
    if (context) {
      e->Flags.Include(efStackingContext);
      e->EditZLayers().assign(1, 0);
      addLayer(context0, s->ZIndex);
    } else {
      e->Flags.Exclude(efStackingContext);
      if (s->ZIndex != 0) addLayer(context0, s->ZIndex);
    }
    if (e->Depth >= MaxElementDepth) continue;
    TElement* ctx = context ? e : context0;
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = AsElement(e->GetNode(i))) Stack.emplace_back(c, ctx);
  }
}

}  // namespace

void THtDocument::UpdateStackingLayers() {
  // (0 is a layer of every context.)
  EditZLayers().assign(1, 0);
  Flags.Include(efStackingContext);
  std::vector<std::pair<TElement*, TElement*>> stack;
  for (int32_t i = ChildCount(); i-- > 0;)
    if (TElement* c = AsElement(GetNode(i))) stack.emplace_back(c, this);
  WalkStackingLayers(BodyElement, stack);
}

void THtDocument::UpdateStackingLayersOf(const std::vector<THtNode*>& Roots) {
  std::vector<std::pair<TElement*, TElement*>> stack;
  for (size_t i = Roots.size(); i-- > 0;) {
    TElement* c = AsElement(Roots[i]);
    if (!c) continue;
    TElement* ctx = c->GetParent();
    int32_t guard = 0;
    while (ctx && ctx != this && !ctx->Flags.Contains(efStackingContext) && guard++ < MaxElementDepth)
      ctx = ctx->GetParent();
    stack.emplace_back(c, ctx ? ctx : this);
  }
  WalkStackingLayers(BodyElement, stack);
}

// ---- Cursors ----------------------------------------------------------------------------

fmx::TCursor MapCSSCursor(TCSSCursor C) {
  switch (C) {
    case ecCrossHair: return fmx::crCross;
    case ecPointer: return fmx::crHandPoint;
    case ecText: return fmx::crIBeam;
    case ecHelp: return fmx::crHelp;
    case ecWResize:
    case ecEResize: return fmx::crSizeWE;
    case ecNResize:
    case ecSResize: return fmx::crSizeNS;
    default: return fmx::crDefault;
  }
}

fmx::TCursor MapSizingCursor(TSizingPointType P) {
  switch (P) {
    case spLT:
    case spRB: return fmx::crSizeNWSE;
    case spMT:
    case spMB: return fmx::crSizeNS;
    case spRT:
    case spLB: return fmx::crSizeNESW;
    case spLM:
    case spRM: return fmx::crSizeWE;
    default: return fmx::crDefault;
  }
}

// ---- The document side of sizing -----------------------------------------------------------

namespace {
constexpr int32_t kMaxUserSize = 1 << 30;

int32_t UserSize(double V) {
  if (!std::isfinite(V)) return 1;
  return int32_t(std::clamp(std::nearbyint(V), 1.0, double(kMaxUserSize)));
}

}  // namespace

void THtDocument::SizeElementTo(int32_t X, int32_t Y) {
  TElement* e = SizingElement;
  if (!e || !e->FStyle) return;
  const double x = X, y = Y;
  const rtl::TRectF b = e->BorderRect();
  const bool designerImg = e->Flags.Contains(efDesignerSelected) && rtl::SameText(e->FTag, u"img");
  if (e->Flags.Contains(efHSizeTracking)) {
    double w = IsLeftHandle(SizingPoint) ? b.Right + e->GetSurfaceLeft() + e->InnerDeltaX() - x
                                         : x - b.Left - e->GetSurfaceLeft() - e->InnerDeltaX();
    int32_t nw = UserSize(w);
    const int32_t old = e->GetUserWidth();
    // A sudden collapse to a sliver is a slip of the pointer, not a size.
    if (old != 0 && nw <= 9 && old > nw + 20) nw = old;
    e->SetUserWidth(nw);
    if (ProportionalImageResize && (rtl::SameText(e->FTag, u"img") || rtl::SameText(e->FTag, u"svg")) &&
        !FreeAspectSizing && e->InnerWidth != 0)
      e->SetUserHeight(UserSize(double(e->GetUserWidth()) * e->InnerHeight / e->InnerWidth));
    Cursor = fmx::crSizeWE;
    if (!designerImg) NeedRecalc = true;
    NeedRepaint = true;
  }
  if (e->Flags.Contains(efVSizeTracking)) {
    double h = IsTopHandle(SizingPoint) ? b.Bottom + e->GetSurfaceTop() + e->InnerDeltaY() - y
                                        : y - b.Top - e->GetSurfaceTop() - e->InnerDeltaY();
    e->SetUserHeight(UserSize(h));
    if ((IsCornerHandle(SizingPoint) || ProportionalImageResize) && IsImageElement(e) && !FreeAspectSizing &&
        e->InnerWidth != 0 && e->InnerHeight != 0)
      e->SetUserWidth(UserSize(double(e->GetUserHeight()) * e->InnerWidth / e->InnerHeight));
    Cursor = fmx::crSizeNS;
    if (!e->Flags.Contains(efDesignerSelected)) NeedRecalc = true;
    NeedRepaint = true;
  }
}

// ---- Light restyle -------------------------------------------------------------------------

void TElement::RecalcStyle() {
  THtDocument* doc = Document;
  if (!doc || doc->IsPainting()) return;
  if (this == doc || !GetParent()) {
    // The whole document: anything may have changed.
    doc->RecalcStyles();
    doc->MarkNeedsLayout();
    doc->InvalidatePaint();
    return;
  }
  if (doc->NeedsReindex()) doc->RecalcIndexes();
  THtNode* end = nullptr;
  for (const THtNode* a = this; a && !end; a = a->FParent) end = a->FNextSibling;
  THtNode* n = this;
  while (n && n != end) {
    TElement* e = AsElement(n);
    if (!e) {
      n = n->NextNode();
      continue;
    }
    if (e->OwnStyle()) e->FStyle->SaveLastProps();
    e->CalcStyle(&doc->Styles);
    if (TElement* p = e->GetParent())
      e->Container = (p != doc && p->FStyle && p->FStyle->FDisplay == dsInline && !p->IsFloated())
                         ? p->Container
                         : p;
    e->CalcBoxSides();
    e->ClampBoxSides();
    bool recalc = false, repaint = false;
    if (e->OwnStyle() && e->FStyle->StyleChanged(recalc, repaint)) {
      if (recalc) doc->MarkNeedsLayout();
      if (repaint) doc->InvalidatePaint();
    }
    if (e->Hidden() && e->FNodes && e->FNodes->Count() > 0) {
      THtNode* m = e;
      while (m && m != end && !m->FNextSibling) m = m->FParent;
      n = m && m != end ? m->FNextSibling : nullptr;
      continue;
    }
    n = n->NextNode();
  }
}

}  // namespace qv
