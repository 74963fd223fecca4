// Overlays painted with the runs of text elements: the matches of the document's search text,
// the selection background, the blended selection collected over a paint, and the marks under
// misspelt words.
#pragma once

#include <cstdint>

#include "canvas/canvas.h"
#include "rtl/geometry.h"

namespace qv {

class THtDocument;
class THtLineBlock;
class TTextElement;

// The selection fill: the platform's highlight colour, never more than a quarter opaque, so the
// text stays readable under it.
uint32_t SelectionFillColor();
// Paints the overlays that lie under the text of runs First..Last (indexes into T's line blocks,
// all on one line) placed at the painting offset (X, Y): the search matches and the selection
// background, or, with the blended selection, collects the selected part as one rectangle.
void DrawRunOverlaysUnder(THtCanvas& C, TTextElement* T, int32_t First, int32_t Last, float X, float Y);
// Paints the overlays over the text of those runs: the marks under misspelt words.
void DrawRunOverlaysOver(THtCanvas& C, TTextElement* T, int32_t First, int32_t Last, float X, float Y);
// After a paint with the blended selection: merges the collected rectangles into rows and
// fills them once each, then empties the list.
void DrawBlendedSelection(THtDocument& Doc, THtCanvas& C);

}  // namespace qv
