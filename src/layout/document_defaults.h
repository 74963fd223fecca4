// The document's defaults at paint time: the background under the tree.
#pragma once

#include <cstdint>

namespace qv {

class THtDocument;
class THtCanvas;
struct TPaintOptions;
class TBaseElementStyle;

// Fills the painted area with the document's DefaultBackgroundColor unless the document is
// transparent or paged, its own style gives a background, or the colour is fully transparent.
void PaintDefaultBackground(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O);

// The colour text of style S is painted in: DefaultTextColor with DefaultColorOnly.
uint32_t TextPaintColor(THtDocument& Doc, TBaseElementStyle& S);

}  // namespace qv
