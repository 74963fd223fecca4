// Formulas for the math tests: built from MathML text and laid out with the fixed metrics (every
// character half an em wide, ascent 0.8 em, line 1.25 em), so that every size follows from the
// font height alone.
#pragma once

#include <memory>
#include <string>

#include "elements/math_model.h"
#include "layout/layout_font.h"
#include "rtl/strings.h"

namespace qv::test {

inline std::unique_ptr<TMathDocument> MathOf(const std::string& XML, int32_t FontSize = 26) {
  auto d = std::make_unique<TMathDocument>(rtl::UTF8ToUTF16(XML));
  d->InitialFontSize = FontSize;
  d->Calc(FixedMetricsCanvasClass());
  return d;
}

// The N-th box (0-based, document order) with the tag; null when there is none.
inline TMathElement* Box(TMathElement* Root, const std::string& Tag, int32_t N = 0) {
  const String t = rtl::UTF8ToUTF16(Tag);
  for (THtNode* n = Root; n; n = n->NextNode())
    if (n->FTag == t && N-- == 0) return static_cast<TMathElement*>(n);
  return nullptr;
}

// The box's rectangle in the formula's coordinates.
inline rtl::TRectF InFormula(TMathElement* E) {
  rtl::TRectF r = E->OuterRect;
  if (TMathElement* p = E->Parent()) {
    rtl::TRectF o(0, 0, 0, 0);
    p->LocalToDocument(o);
    r = rtl::TRectF(r.Left + o.Left, r.Top + o.Top, r.Right + o.Left, r.Bottom + o.Top);
  }
  return r;
}

}  // namespace qv::test
