// One paint pass of a document for a host's scene, through the document's back buffer when it
// is double-buffered.
#pragma once

#include "canvas/canvas.h"
#include "layout/element_paint.h"

namespace qv {

class THtDocument;

// Paints Doc (laid out already) with Surface for Scene, whose Canvas is the target: directly
// (BeginScene, PaintDocument, EndScene), or, when the document is double-buffered and not paged,
// into its back buffer B of the clip rectangle's device size (made with the surface's bitmap
// class, kept while the size stays, cleared before each pass), which is then drawn onto the
// target at the clip rectangle.
void PaintDocumentScene(THtDocument& Doc, THtCanvas& Surface, const THtCanvasScene& Scene,
                        const TPaintOptions& Options);

}  // namespace qv
