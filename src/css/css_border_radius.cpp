/*
 * Works out the corner radii of an element in pixels and tells whether its border is the same all
 * round. CornerRadius does the main work: it takes one corner from a running transition or from
 * the declared entries, with percentages measured against the border box. MaxBorderRadiusXY
 * collects the largest radii, and BorderOneRadius compares every corner with a given pair.
 * BorderOneStyle does the same kind of check for line style, width and colour.
 */
#include "css/css_border_radius.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/styled_node.h"

namespace qv {

namespace {

bool HasAnyRadius(const TBaseElementStyle& S) {
  return S.HasProp(cspBorderRadius) || S.HasProp(cspBorderTopLeftradius) ||
         S.HasProp(cspBorderTopRightRadius) || S.HasProp(cspBorderBottomLeftRadius) ||
         S.HasProp(cspBorderBottomRightRadius);
}

// The border box of the element: the percent bases of the horizontal and vertical radii.
struct TBorderBox {
  float W = 0;
  float H = 0;
  explicit TBorderBox(const TBaseElementStyle& S) {
    // Without an element both sizes stay 0, so percentages have nothing to be measured against.
    if (const TStyledHTMLNode* e = S.FElement) {
      W = e->InnerWidth + e->GetPaddingLeft() + e->GetPaddingRight() + e->BorderLeft +
          e->BorderRight;
      H = e->InnerHeight + e->PaddingTop + e->PaddingBottom + e->BorderTop + e->BorderBottom;
    }
  }
};

// A percentage, auto or calc() radius becomes pixels at once, against its own percent base.
void ResolveRelative(TMeasure& M) {
  if (M.FMUnit == muPercent || M.GetAuto() || M.Calc) {
    // Px() has to run before the fields below change, as it reads the unit, the flags and Calc
    // that they overwrite.
    const float px = M.Px();
    M.FValue = px;
    M.FMUnit = muPX;
    M.Flags = TMeasureFlags{mfNotAuto};
    M.Calc = nullptr;
  }
}

// The horizontal and vertical radius in pixels of the corner whose property is Corner.
void CornerRadius(TBaseElementStyle& S, const TBorderBox& Box, TCSSProperty Corner, float& H,
                  float& V) {
  H = 0;
  V = 0;
  if (!S.HasProp(cspBorderRadius) && !S.HasProp(Corner)) return;
  TMeasure x, y;
  x.Init(&S);
  x.FMUnit = muPX;
  x.Flags = TMeasureFlags{mfNotAuto, mfInitial};
  y = x;
  // Set after y = x, which would otherwise copy the same base to both. The measures keep these
  // addresses, so Box must outlive them.
  x.Parent = &Box.W;
  y.Parent = &Box.H;
  // A running transition makes the corner circular, whatever is declared.
  float t = 0;
  if (S.Transitions &&
      (S.GetTransitionValue(cspBorderRadius, t) || S.GetTransitionValue(Corner, t))) {
    x.FValue = S.Zoom != 0 ? t / S.Zoom : t;
    x.Flags = TMeasureFlags{mfNotAuto};
    y.Assign(x);
  } else {
    // Every matching entry is read: the last one in the list decides.
    for (PCSSValue v : S.FProps) {
      if (!v || !v->PropRec) continue;
      const TCSSProperty id = v->PropRec->Id;
      if (id != cspBorderRadius && id != Corner) continue;
      TCSSTokenSequence ts;
      ts.Init(&v->Tokens);
      x.Decode(ts);
      if (ts.Next() && ts.T->CType == ctSlash) {
        ts.Next();
        y.Decode(ts);
      } else {
        // Copied while x is still unresolved, so that y is worked out from the height: 10% in a
        // 200 by 100 box gives 20 across and 10 down. Resolving x first would give 20 for both.
        y.Assign(x);
      }
      ResolveRelative(x);
      ResolveRelative(y);
    }
  }
  H = x.Px();
  V = y.Px();
}

}  // namespace

// The two maxima are independent and may come from different corners: 10/4 and 6/8 give RX 10 and
// RY 8. With no radius property both stay 0 and no box is computed.
void MaxBorderRadiusXY(TBaseElementStyle& S, float& RX, float& RY) {
  RX = 0;
  RY = 0;
  if (!HasAnyRadius(S)) return;
  const TBorderBox box(S);
  auto take = [&](float h, float v) {
    RX = std::max(RX, h);
    RY = std::max(RY, v);
  };
  float h = 0, v = 0;
  CornerRadius(S, box, cspBorderTopLeftradius, h, v);
  take(h, v);
  CornerRadius(S, box, cspBorderTopRightRadius, h, v);
  take(h, v);
  TMeasure mx, my;
  BorderBottomLeftRadius(S, mx, my);
  take(mx.Px(), my.Px());
  BorderBottomRightRadius(S, mx, my);
  take(mx.Px(), my.Px());
}

int32_t MaxBorderRadius(TBaseElementStyle& S) {
  float rx = 0, ry = 0;
  MaxBorderRadiusXY(S, rx, ry);
  return SaturatedRound(std::max(rx, ry));
}

bool BorderOneRadius(TBaseElementStyle& S, float RX, float RY, float MaxRadius) {
  // Square corners are expected and none is declared, so the box and the corners need not be
  // computed.
  if (RX == 0 && RY == 0 && !HasAnyRadius(S)) return true;
  const TBorderBox box(S);
  for (TCSSProperty corner : {cspBorderTopLeftradius, cspBorderTopRightRadius,
                              cspBorderBottomLeftRadius, cspBorderBottomRightRadius}) {
    float h = 0, v = 0;
    CornerRadius(S, box, corner, h, v);
    // Each radius is capped before the comparison, so RX and RY must be capped values too: a
    // corner of 50 with MaxRadius 20 matches an RX of 20. The 0.1 tolerance absorbs rounding.
    if (std::fabs(std::min(h, MaxRadius) - RX) > 0.1f) return false;
    if (std::fabs(std::min(v, MaxRadius) - RY) > 0.1f) return false;
  }
  return true;
}

bool BorderOneStyle(TBaseElementStyle& S) {
  // Without the border group there is nothing that could differ, so the border counts as uniform.
  if (!S.GeneralProps.Contains(cgBorder)) return true;
  const TLineStyle top = S.BorderTopStyle();
  if (S.BorderRightStyle() != top || S.BorderBottomStyle() != top || S.BorderLeftStyle() != top)
    return false;
  const float w = S.BorderTopWidthPx();
  if (S.BorderRightWidthPx() != w || S.BorderBottomWidthPx() != w || S.BorderLeftWidthPx() != w)
    return false;
  if (!S.HasProp(cspBorderColor) && !S.HasProp(cspBorderTopColor) &&
      !S.HasProp(cspBorderRightColor) && !S.HasProp(cspBorderBottomColor) &&
      !S.HasProp(cspBorderLeftColor))
    return true;
  const uint32_t t = S.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle);
  const uint32_t r = S.BorderSideColor(cspBorderRight, cspBorderRightColor, cspBorderRightStyle);
  const uint32_t b =
      S.BorderSideColor(cspBorderBottom, cspBorderBottomColor, cspBorderBottomStyle);
  const uint32_t l = S.BorderSideColor(cspBorderLeft, cspBorderLeftColor, cspBorderLeftStyle);
  // Top equals right and bottom equals left at this point, so comparing one of each pair settles
  // all four.
  if (t != r || b != l) return false;
  return t == b;
}

}  // namespace qv
