// What a paint of the whole laid-out document on the screen reaches, found without a canvas.
// Hit tests take only elements that are drawn (efDrawn), and so far only painting marked them;
// this pass marks the same elements right after a layout, so a document that was laid out but
// never painted answers hit tests as it does once painted. Painting goes on marking what it
// draws; the marks only ever grow, as they did before.
#pragma once

namespace qv {

class THtDocument;
class TElement;

// Marks efDrawn on every element that painting the document with nothing culled by the view
// would mark: the same stacking layers, hidden, transparent and invisible boxes, degenerate
// transforms, empty clipping boxes and element kinds that paint their own content (through
// TElement::MarkContentDrawn). The document's own mark stays the painter's: pointer input waits
// for the first paint.
void MarkPaintReach(THtDocument& Doc);

// Whether the painter paints E as a stacking layer of its own (after the normal flow of its
// layer root) rather than in the flow: positioned, not sticky, not text, not the root.
bool PaintedAsLayer(TElement* E);

}  // namespace qv
