// Transforms as painting sees them: the origins with which an element is painted, its CSS
// transform as a canvas matrix, and the joint matrix of the element and its transformed
// ancestors, which maps the element's untransformed canvas coordinates to where they show.
#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "layout/element.h"

namespace qv {

void TElement::CalcDrawOrigin(THtDrawInfo& DI) {
  // The element's box coordinates are those of its container's content box; where that lies
  // in the document (fixed, running, absolute and dragged boxes included) GetRealLeft and
  // GetRealTop answer.
  DI.CX += GetRealLeft();
  DI.CY += GetRealTop();
  if (IsText() || !FStyle) return;
  const TElementPosition p = FStyle->FPosition;
  const bool positioned = p == epRelative || p == epAbsolute || p == epFixed || p == epRunning;
  if (!GetParent() || positioned || IsFloated() || FStyle->HasProp(cspBackgroundImage)) {
    DI.ACX = DI.CX + OuterRect.Left + MarginLeft + BorderLeft;
    DI.ACY = DI.CY + OuterRect.Top + MarginTop + BorderTop;
  }
}

bool TElement::CalcTransformMatrix(float X, float Y) {
  M.Reset();
  TAffine a;
  bool flat = false;
  if (!TransformMapAt(X, Y, a, &flat)) {
    MJoint.reset();
    return true;
  }
  M.Edit().Init(a.A, a.B, a.C, a.D, a.E, a.F);
  return !flat;
}

bool TElement::ApplyTransform(THtCanvas& C, float X, float Y) {
  const bool r = CalcTransformMatrix(X, Y);
  if (M.Get().Flags == mfIdentity) {
    MJoint.reset();
    return r;
  }
  // The joint matrix starts from the nearest transformed ancestor's; the walk is bounded by
  // the depth limit of the passes.
  const THtCustomMatrix* outer = nullptr;
  int32_t n = 0;
  for (TElement* e = GetParent(); e && !outer && n <= MaxElementDepth + 1; e = e->GetParent(), ++n)
    outer = e->MJoint.get();
  MJoint.reset(outer ? outer->Clone() : new THtCustomMatrix());
  // A point is mapped by the element's own matrix first, then by the ancestors'.
  MJoint->MultiplyData(M.Get());
  if (!r) return false;
  C.SaveState();
  C.MatrixTransform(M.Get(), true);
  return true;
}

void TElement::InverseTransform(rtl::TPointF& P) const {
  if (M.Get().Flags == mfIdentity) return;
  THtMatrixData inv = M.Get();
  if (!inv.Inverse()) return;
  P = rtl::TPointF(P.X * inv.a11() + P.Y * inv.a21() + inv.a31(), P.X * inv.a12() + P.Y * inv.a22() + inv.a32());
}

void TElement::ClearCache() {
  // Iterative: trees built by code may be deeper than the stack allows.
  std::vector<TElement*> stack{this};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    e->MJoint.reset();
    if (TElement* b = AsElement(e->Before)) stack.push_back(b);
    if (TElement* a = AsElement(e->After)) stack.push_back(a);
    for (int32_t i = 0; i < e->ChildCount(); ++i)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
}

}  // namespace qv
