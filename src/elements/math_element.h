// THtMathElement: the "math" element of an HTML document. To the layout engine it is a replaced
// element, sized and painted like a picture: it keeps the box tree of its formula (a
// TMathDocument built from its own markup), measures it at the element's CSS font size and
// paints it centred in its content box in the element's CSS colour. Its MathML children stay in
// the element tree but are never laid out or painted as HTML.
#pragma once

#include <memory>

#include "elements/math_model.h"
#include "layout/element.h"

namespace qv {

class THtMathElement : public TElement {
  QV_NODE_CLASS(THtMathElement)

  ~THtMathElement() override;

  // The box tree of the formula; empty before the parse ends and when the markup is not
  // well-formed XML (the formula then takes no room and paints nothing).
  std::unique_ptr<TMathDocument> MathDocument;

  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  bool IsReplacedElement() override { return true; }
  // The formula's outer size rounded to whole pixels, 0 x 0 without a formula.
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  void CalcBoxes(TFlow* Flow) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }

  // Builds MathDocument again from the element's markup.
  void RebuildFormula();
};

// Registers the math tags with the layout engine and the math box classes with their own
// registry; later calls do nothing.
void RegisterMathElement();

}  // namespace qv
