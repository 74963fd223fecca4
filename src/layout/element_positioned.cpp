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
    float x = ox, y = oy;
    if (Set(l))
      x = cb.Left + px(l, cw);
    else if (Set(r))
      x = cb.Right - px(r, cw) - e->CalcWidth();
    if (Set(t))
      y = cb.Top + px(t, ch);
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
