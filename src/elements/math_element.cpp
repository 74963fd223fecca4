/*
 * Joins the formula's box tree to the life cycle of an HTML element. Parsing and a change of the
 * inner markup both rebuild the tree from the outer HTML. CalcBoxes then measures it at the zoomed
 * font size, which supplies the numbers for the intrinsic size, and DrawContent paints the
 * measured tree. A missing tree is a normal state that sizing, layout and painting each handle.
 */
#include "elements/math_element.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/element_style.h"
#include "rtl/exceptions.h"

namespace qv {

QV_DEFINE_NODE_CLASS(THtMathElement, TElement)

void RegisterMathElement() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMathElementClasses();
    RegisterElementClass(u"math", &THtMathElement::ClassRef);
  });
}

THtMathElement::~THtMathElement() {
  std::unique_ptr<TMathDocument> d = std::move(MathDocument);
}

void THtMathElement::RebuildFormula() {
  std::unique_ptr<TMathDocument> old = std::move(MathDocument);
  // The old tree is gone before the new one is built, so a refused markup cannot leave the former
  // formula showing.
  old.reset();
  try {
    MathDocument = std::make_unique<TMathDocument>(GetOuterHTML());
  } catch (const rtl::Exception&) {
    // Markup the XML reader refuses gives an empty formula; the rest of the document stands.
    MathDocument.reset();
  }
}

void THtMathElement::AfterParse() {
  TElement::AfterParse();
  RebuildFormula();
}

void THtMathElement::SetInnerHTML(const String& Value) {
  TElement::SetInnerHTML(Value);
  RebuildFormula();
}

bool THtMathElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (!MathDocument) {
    W = H = 0;
    return true;
  }
  W = float(RoundInt(MathDocument->OuterWidth()));
  H = float(RoundInt(MathDocument->InnerHeight));
  return true;
}

void THtMathElement::CalcBoxes(TFlow* Flow) {
  if (MathDocument && FStyle && Document && !Hidden()) {
    // The computed font size in whole device pixels, zoom included (halves away from zero).
    const float zoom = std::isfinite(FStyle->Zoom) && FStyle->Zoom > 0 ? FStyle->Zoom : 1.0f;
    float size = std::round(Style()->FontSizePx() * zoom);
    // A NaN would pass through clamp and has no defined conversion to an integer.
    if (!std::isfinite(size)) size = MaxMathFontSize;
    MathDocument->InitialFontSize = int32_t(std::clamp(size, MinMathFontSize, MaxMathFontSize));
    // Measured ahead of the base class step, because HasIntrinsicSize reports what Calc leaves
    // behind.
    MathDocument->Calc(Document->CanvasClass);
  }
  TElement::CalcBoxes(Flow);
}

bool THtMathElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!MathDocument) return true;
  const rtl::TRectF inner = InnerRect();
  C.SaveState();
  // Whole pixels keep the origin of the formula off fractional positions.
  C.TranslateTransform(float(RoundInt(DI.CX + GetRealLeft() + inner.Left)),
                       float(RoundInt(DI.CY + GetRealTop() + inner.Top)));
  MathDocument->Color = FStyle ? TextColor(*FStyle) : 0xFF000000;
  MathDocument->Paint(&C, rtl::TRectF(0, 0, InnerWidth, InnerHeight));
  C.RestoreState();
  return true;
}

}  // namespace qv
