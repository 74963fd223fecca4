#include "layout/overflow_scroll.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "css/css_style_getters.h"
#include "fmx/scroll_bar.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

int32_t ScrollRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

bool Scrolls(TElementOverflow o) { return o == eoScroll || o == eoAuto; }

// Device pixels of the host control per document pixel: the zoom the host shows the document
// at, times the screen's density.
float ScaleFactor(TElement* E) {
  THtDocument* d = E->Document;
  if (!d) return 1;
  const float dpi = d->DPI > 0 && std::isfinite(d->DPI) ? d->DPI / 96 : 1;
  const float zoom = d->SceneScale > 0 && std::isfinite(d->SceneScale) ? d->SceneScale : 1;
  return std::clamp(dpi * zoom, 0.001f, 1000.0f);
}

// The document's view offset (its scroll position, negated, in document pixels).
float ViewOffset(float V) { return rtl::ClampLength(V); }

// Whether a scrolling box around E has scrolled E's border box wholly out of its padding box.
bool ScrolledOut(TElement* E) {
  rtl::TRectF b = E->BorderRect();
  b.Offset(E->GetRealLeft(), E->GetRealTop());
  TElement* a = E->GetParent();
  for (int32_t depth = 0; a && depth < MaxElementDepth; ++depth, a = a->GetParent()) {
    if (!a->OverflowData) continue;
    rtl::TRectF v = a->PaddingRect();
    v.Offset(a->GetRealLeft(), a->GetRealTop());
    if (b.Bottom <= v.Top || b.Top >= v.Bottom || b.Right <= v.Left || b.Left >= v.Right) return true;
  }
  return false;
}

// Places the bars of the scrolling boxes below Root, walking only the branches marked as
// holding one.
void UpdateScrollBarsBelow(TElement* Root) {
  std::vector<TElement*> stack;
  auto pushMarked = [&](TElement* e) {
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = AsElement(e->GetNode(i)); c && c->Flags.Contains(efHasOverflow)) stack.push_back(c);
  };
  pushMarked(Root);
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->OverflowData) e->OverflowData->Updatepos();
    pushMarked(e);
  }
}

}  // namespace

TOverflowData::TOverflowData(TElement* E) : Element(E) {
  THtDocument* d = E ? E->Document : nullptr;
  if (!d || !d->Control) return;
  HBar = std::make_unique<fmx::TScrollBar>();
  HBar->SetVisible(false);
  HBar->SetOrientation(fmx::orHorizontal);
  HBar->OnChange = [this](fmx::TControl* S) { Change(S); };
  HBar->SetParent(d->Control);
  VBar = std::make_unique<fmx::TScrollBar>();
  VBar->SetVisible(false);
  VBar->OnChange = [this](fmx::TControl* S) { Change(S); };
  VBar->SetOrientation(fmx::orVertical);
  VBar->SetParent(d->Control);
  // The bars never take the keyboard focus.
  HBar->SetTabStop(false);
  VBar->SetTabStop(false);
}

TOverflowData::~TOverflowData() = default;

void TOverflowData::SetHOffset(int32_t Value) { SetOffset(HBar.get(), FHOffset, Value, true); }

void TOverflowData::SetVOffset(int32_t Value) { SetOffset(VBar.get(), FVOffset, Value, false); }

void TOverflowData::SetOffset(fmx::TScrollBar* Bar, int32_t& Offset, int32_t Value, bool Horizontal) {
  (void)Horizontal;
  int32_t v = Value;
  // The upper bound first, then 0: a range smaller than the page leaves the offset at 0.
  if (Bar && double(v) > Bar->Max() - Bar->ViewportSize()) v = ScrollRound(Bar->Max() - Bar->ViewportSize());
  v = std::max(0, v);
  if (v == Offset) return;
  if (Bar) {
    auto handler = std::move(Bar->OnChange);
    Bar->OnChange = nullptr;
    Bar->SetValue(v);
    Bar->OnChange = std::move(handler);
  }
  Offset = v;
  // The bars of scrolling boxes inside move with the content.
  if (Element) UpdateScrollBarsBelow(Element);
  if (THtDocument* d = Element ? Element->Document : nullptr) {
    // The hit-test index placed the scrolled content at the old offset.
    ++d->LayoutGeneration;
    d->InvalidatePaint();
    if (d->Control) d->Control->Repaint();
  }
}

void TOverflowData::Change(fmx::TControl* Sender) {
  (void)Sender;
  if (VBar) SetVOffset(ScrollRound(VBar->Value()));
  if (HBar) SetHOffset(ScrollRound(HBar->Value()));
  if (Element && Element->Document) Element->Document->InvalidatePaint();
  if (Element) Element->RunImmediateEvent(u"scroll");
}

void TOverflowData::Updatepos() {
  if (!HBar || !VBar || !Element) return;
  THtDocument* d = Element->Document;
  TBaseElementStyle* s = Element->FStyle.get();
  if (!s || !d || !Element->Flags.Contains(efVisible) || Element->Hidden() || d->Paged) {
    HBar->SetVisible(false);
    VBar->SetVisible(false);
    return;
  }
  const float scale = ScaleFactor(Element);
  // The border box in the host control's pixels, where the host shows it: moved by the view's
  // offsets (a scrolled panel) and zoomed.
  const rtl::TRectF b = Element->BorderRect();
  const float x0 = Element->GetRealLeft() + ViewOffset(d->FDocOffsetX);
  const float y0 = Element->GetRealTop() + ViewOffset(d->FDocOffsetY);
  const int32_t left = ScrollRound(std::round(x0 + b.Left) * scale), top = ScrollRound(std::round(y0 + b.Top) * scale);
  const int32_t right = ScrollRound(std::round(x0 + b.Right) * scale), bottom = ScrollRound(std::round(y0 + b.Bottom) * scale);
  const TElementOverflow ox = OverflowX(*s), oy = OverflowY(*s);
  // The bars are the host's widgets, drawn over everything: a box that a scrolling box around it
  // has scrolled wholly out of its view shows none.
  const bool shown = !ScrolledOut(Element);
  HBar->SetVisible(shown && (ox == eoScroll || (ox == eoAuto && HBar->Max() > HBar->ViewportSize())));
  VBar->SetVisible(shown && (oy == eoScroll || (oy == eoAuto && VBar->Max() > VBar->ViewportSize())));
  if (HBar->Visible()) {
    float w = std::round(Element->CalcWidth() * scale);
    if (VBar->Visible()) w -= std::round(VBar->Width());
    const float y = float(bottom) - HBar->Height();
    HBar->SetBounds(float(left), y, std::max(0.0f, w), HBar->Height());
  }
  if (VBar->Visible()) {
    const float h = std::round((Element->InnerHeight + Element->PaddingTop + Element->PaddingBottom) * scale);
    const float x = std::round(float(right) - VBar->Width());
    const float y = float(top);
    const rtl::TPointF p = VBar->Position();
    if (p.X != x || p.Y != y || VBar->Height() != h) {
      VBar->SetBounds(x, y, VBar->Width(), std::max(0.0f, h));
      d->InvalidatePaint();
    }
  }
}

// ---- The element's side ---------------------------------------------------------------------

int32_t TElement::VScrollBarWidth() {
  return OverflowData && OverflowData->VVisible && OverflowData->VBar ? ScrollRound(OverflowData->VBar->Width()) : 0;
}

int32_t TElement::HScrollBarHeight() {
  return OverflowData && OverflowData->HVisible && OverflowData->HBar ? ScrollRound(OverflowData->HBar->Height()) : 0;
}

void TElement::UpdateOverflow() {
  if (!FStyle) return;
  const TElementOverflow ox = OverflowX(*FStyle), oy = OverflowY(*FStyle);
  if ((Scrolls(ox) || Scrolls(oy)) && !OverflowData && Document && Document->Control) {
    OverflowData = std::make_unique<TOverflowData>(this);
  }
  // The wheel and the bars' placing descend only into branches that hold a scrolling box (marked
  // at every layout, so a box moved elsewhere in the tree is still found).
  if (OverflowData)
    for (TElement* e = this; e; e = e->GetParent()) e->Flags.Include(efHasOverflow);
  if (!OverflowData || !OverflowData->HBar || !OverflowData->VBar) return;
  TOverflowData& o = *OverflowData;
  fmx::TScrollBar& v = *o.VBar;
  fmx::TScrollBar& h = *o.HBar;
  o.VVisible = o.HVisible = false;
  if (ContentHeight > InnerHeight && Scrolls(oy)) {
    const int32_t page = std::max(0, ScrollRound(InnerHeight));
    v.SetViewportSize(page);
    v.SetMax(std::max(ScrollRound(ContentHeight), page));
    o.VVisible = true;
  } else if (Scrolls(oy)) {
    v.SetViewportSize(std::max(0, ScrollRound(InnerHeight)));
    v.SetMax(std::max(0, ScrollRound(CalcHeight())));
    o.VVisible = oy == eoScroll;
  }
  float avail = CalcWidth() - OuterX();
  if (o.VVisible && v.Max() > v.ViewportSize()) avail -= v.Width();
  if ((avail < ContentWidth - 1 && ox == eoAuto) || ox == eoScroll) {
    h.SetMax(std::max(0, ScrollRound(ContentWidth)));
    h.SetViewportSize(std::max(0, ScrollRound(avail)));
    o.HVisible = true;
    if (o.VVisible) v.SetViewportSize(std::max(0, ScrollRound(InnerHeight - h.Height())));
  } else {
    h.SetMax(h.ViewportSize());
  }
}

void TElement::UpdateScrollBars() {
  const int32_t before = VScrollBarWidth();
  UpdateOverflow();
  const int32_t after = VScrollBarWidth();
  if (after == before || !SelfFlow) return;
  // The vertical bar takes room beside the content (or gives it back): the lines are broken
  // again for the new width; the border box keeps its width.
  InnerWidth = std::max(0.0f, InnerWidth - float(after - before));
  const float innerHeight = InnerHeight;
  CalcRects();
  InnerHeight = innerHeight;
  SelfFlow->StartY = 0;
  SelfFlow->CalcLines();
  ContentHeight = std::max(0.0f, SelfFlow->FBottom);
  if (OverflowX(*FStyle) != eoHidden) ContentWidth = SelfFlow->ContentWidth;
  if (!SizeFlags.Contains(sfDefiniteHeight)) InnerHeight = std::clamp(ContentHeight, MinHeight(), std::max(MinHeight(), MaxHeight()));
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterY();
  // The ranges follow the content as it is now laid out.
  UpdateOverflow();
}

void THtDocument::UpdateScrollBarPositions() {
  // Only the branches that hold a scrolling box (marked when the box got its scroll state), so a
  // host can call this whenever its view moves.
  if (OverflowData) OverflowData->Updatepos();
  UpdateScrollBarsBelow(this);
}

}  // namespace qv
