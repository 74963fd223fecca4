// The positioned pass: after the flows are laid out, boxes positioned absolute or fixed move
// to the offsets they declare against their containing block (the nearest positioned
// ancestor's padding box, or the view), and relatively positioned boxes shift by theirs.
#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/paged_flow.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {
bool Set(const TMeasure& m) { return !m.GetAuto(); }

// Both offsets and the size given: auto margins share what is left between the offsets (one
// auto margin takes it all); no room left, or no auto margin, moves nothing.
float AutoMarginShift(const TMeasure& Start, const TMeasure& End, bool Constrained, float Room) {
  if (!Constrained || Room <= 0 || !Start.GetAuto()) return 0;
  return End.GetAuto() ? Room / 2 : Room;
}

// Gives a positioned box of auto height the outer height Outer (within its min and max
// heights, which hold paddings and borders under border-box sizing).
void StretchBetweenOffsets(TElement* E, float Outer) {
  const float dy = E->InnerDeltaY() + E->OuterY();
  const float sides = BoxSizing(*E->FStyle) == bsBorderbox ? E->InnerDeltaY() + E->BorderTop + E->BorderBottom : 0;
  float inner = rtl::ClampLength(Outer - dy);
  const float mx = E->MaxHeight();
  if (mx < rtl::kMaxLength) inner = std::min(inner, mx - sides);
  inner = std::max({inner, E->MinHeight() - sides, 0.0f});
  E->InnerHeight = inner;
  E->OuterRect.Bottom = E->OuterRect.Top + inner + dy;
  if (THtLineBlock* run = E->FirstRun()) run->LogicalHeight = E->CalcHeight();
}
}  // namespace

// Moves one positioned box E of Doc to its place (after its container's flow was laid out).
void PlacePositionedElement(TElement* e, THtDocument* Document) {
  TBaseElementStyle& s = *e->FStyle;
  TElementPosition p = s.FPosition;
  if (p == epAbsolute || p == epFixed) {
    // The containing block's padding box in document coordinates.
    rtl::TRectF cb(0, 0, Document ? Document->ViewRect.Width() : 0,
                   Document ? Document->ViewRect.Height() : 0);
    TStyledHTMLNode* pp = p == epAbsolute ? e->PositionedParent() : nullptr;
    if (auto* pe = AsElement(pp); pe && pe != Document) {
      rtl::TRectF r = pe->PaddingRect();
      float dx = pe->GetRealLeft(), dy = pe->GetRealTop();
      cb = rtl::TRectF(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
    }
    TMeasure l = s.Left(), t = s.Top(), r = s.Right(), b = s.Bottom();
    // Percentages of the offsets are of the containing block's padding box.
    auto px = [](TMeasure m, float base) {
      return m.FMUnit == muPercent ? rtl::ClampLength(m.FValue * base / 100) : rtl::ClampLength(m.Px());
    };
    const float cw = cb.Width(), ch = cb.Height();
    const float ox = e->GetRealLeft() + e->OuterRect.Left;
    const float oy = e->GetRealTop() + e->OuterRect.Top;
    // An auto height between given top and bottom offsets is the room between them; the
    // containing block's height is known only now, after its flow was laid out.
    // (Replaced boxes and tables keep the height of their content.)
    const TDisplayStyle d = e->DisplayOf();
    if (Set(t) && Set(b) && s.Height().GetAuto() && !e->IsReplacedElement() && d != dsTable && d != dsInlineTable)
      StretchBetweenOffsets(e, ch - px(t, ch) - px(b, ch));
    float x = ox, y = oy;
    if (Set(l))
      x = cb.Left + px(l, cw) + AutoMarginShift(s.MarginLeft(), s.MarginRight(), Set(r) && Set(s.Width()),
                                                cw - px(l, cw) - px(r, cw) - e->CalcWidth());
    else if (Set(r))
      x = cb.Right - px(r, cw) - e->CalcWidth();
    if (Set(t))
      y = cb.Top + px(t, ch) + AutoMarginShift(s.MarginTop(), s.MarginBottom(), Set(b) && Set(s.Height()),
                                               ch - px(t, ch) - px(b, ch) - e->CalcHeight());
    else if (Set(b))
      y = cb.Bottom - px(b, ch) - e->CalcHeight();
    e->OffsetRects(x - ox, y - oy);
  } else if (p == epRelative) {
    TMeasure l = s.Left(), t = s.Top(), r = s.Right(), b = s.Bottom();
    float dx = Set(l) ? rtl::ClampLength(l.Px()) : (Set(r) ? -rtl::ClampLength(r.Px()) : 0);
    float dy = Set(t) ? rtl::ClampLength(t.Px()) : (Set(b) ? -rtl::ClampLength(b.Px()) : 0);
    e->OffsetRects(dx, dy);
  }
}

void TElement::CalcPositionedElements() {
  // The node after this subtree ends the walk.
  THtNode* end = nullptr;
  for (const THtNode* a = this; a && !end; a = a->FParent) end = a->FNextSibling;
  THtNode* n = NextNode();
  while (n && n != end) {
    auto* e = AsElement(n);
    if (!e || e->IsText()) {
      n = n->NextNode();
      continue;
    }
    if (e->Hidden()) {
      THtNode* m = e;
      while (m && m != this && !m->FNextSibling) m = m->FParent;
      n = m && m != this ? m->FNextSibling : nullptr;
      if (n == end) break;
      continue;
    }
    PlacePositionedElement(e, Document);
    n = n->NextNode();
  }
}

}  // namespace qv
