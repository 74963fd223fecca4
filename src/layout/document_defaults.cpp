// The document's defaults for elements (colour, font family, alignment, root font size), the
// quirks selection and the default background under the painted tree.
#include "layout/document_defaults.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/length_limits.h"

namespace qv {

// An element outside a document falls back to the base class, as the font family and alignment
// below do.
uint32_t TElement::DefaultColor() { return Document ? Document->DefaultTextColor : TStyledHTMLNode::DefaultColor(); }

String TElement::DefaultFontFamily() {
  if (Document && !Document->DefaultFontName.empty()) return Document->DefaultFontName;
  return TStyledHTMLNode::DefaultFontFamily();
}

THAlign TElement::DefaultAlign() { return Document ? Document->DefaultTextAlign : TStyledHTMLNode::DefaultAlign(); }

void THtDocument::SetQuirksMode(THtQuirksMode Value) {
  // The selector is remembered for ParseQuirksMode. Values other than the two tested here leave
  // FQuirksMode as it was.
  QuirksModeSelector = Value;
  if (Value == qmQuirks)
    FQuirksMode = true;
  else if (Value == qmDocType)
    FQuirksMode = false;
}

bool THtDocument::ParseQuirksMode(bool HasDoctype) const {
  // A doctype gives false whatever the selector says; without one, only qmDocType does.
  if (HasDoctype) return false;
  return QuirksModeSelector != qmDocType;
}

float THtDocument::AdaptiveScale() const {
  // AdaptRootBox divides by this result, so a zero, negative or non-finite SceneScale becomes 1.
  return AdaptiveZoom && std::isfinite(SceneScale) && SceneScale > 0 ? SceneScale : 1;
}

void THtDocument::AdaptRootBox(float RootWidth) {
  const float s = AdaptiveScale();
  const float dpi = DPI > 0 && std::isfinite(DPI) ? DPI : 96;
  // The division is truncated before the DPI factor applies: 1000 at scale 1.5 gives 666, which at
  // 144 DPI becomes 999.
  const float w = std::clamp(std::trunc(RootWidth / s) * dpi / 96, 0.0f, rtl::kMaxLength);
  OuterRect = rtl::TRectF(0, 0, w, std::clamp(std::trunc(float(ClientHeight) / s), 0.0f, rtl::kMaxLength));
  // Deltas wider than the box give 0, never a negative width.
  InnerWidth = std::max(0.0f, w - InnerDeltaX() - OuterDeltaX());
}

uint32_t TextPaintColor(THtDocument& Doc, TBaseElementStyle& S) {
  return Doc.DefaultColorOnly ? Doc.DefaultTextColor : TextColor(S);
}

void PaintDefaultBackground(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O) {
  if (Doc.Transparent || Doc.Paged || O.Paged || O.RunningRoot) return;
  const uint32_t col = Doc.DefaultBackgroundColor;
  if ((col >> 24) == 0) return;
  if (Doc.FStyle && (((BackgroundColor(*Doc.FStyle) >> 24) != 0) || Doc.FStyle->HasProp(cspBackgroundImage)))
    return;
  // An empty view means the whole document: the larger of its content size and its root box, so a
  // short document still fills the box.
  const rtl::TRectF R =
      O.View.IsEmpty() ? rtl::TRectF(0, 0, std::max(float(Doc.DocumentWidth), Doc.OuterRect.Right),
                                     std::max(float(Doc.DocumentHeight), Doc.OuterRect.Bottom))
                       : O.View;
  if (R.IsEmpty()) return;
  const float op = std::clamp(std::isfinite(O.Opacity) ? O.Opacity : 1.0f, 0.0f, 1.0f);
  // Opacity scales only the alpha byte: 128 at 0.5 gives 64. A faint colour can round down to 0,
  // and then nothing is drawn.
  const uint32_t a = uint32_t(std::lround(float(col >> 24) * op));
  if (a == 0) return;
  // R is in document coordinates up to here; the paint offsets move it to its place on the canvas.
  C.FillRectangle(C.GetBrush((a << 24) | (col & 0x00FFFFFFu)),
                  rtl::TRectF(R.Left + O.OffsetX, R.Top + O.OffsetY, R.Right + O.OffsetX, R.Bottom + O.OffsetY));
}

}  // namespace qv
