// Background pictures: the picture of an element's background-image url(...), fetched once
// through the document's picture service and kept by the element, placed by background-origin,
// -position, -size and -attachment and repeated as background-repeat says. The canvas does the
// repeating (a pattern on the screen, a bounded number of tiles elsewhere).
#pragma once

#include "canvas/canvas.h"
#include "layout/element.h"
#include "layout/element_paint.h"
#include "rtl/geometry.h"

namespace qv {

class THtDocument;

// The picture of E's background image (null for none, or when the address gives none). It is
// asked of the document once per address: a changed address drops the old one.
THtImage* FetchBackgroundPicture(THtDocument& Doc, TElement* E);

// Paints E's background picture inside its box. BorderBox is E's border box on the canvas, R
// its corner radii. The picture is clipped to the box of background-origin (the padding box by
// default) and positioned in it, or in the view for a fixed attachment.
void PaintBackgroundPicture(THtDocument& Doc, THtCanvas& C, TElement* E, const rtl::TRectF& BorderBox,
                            const TCornerRadii& R, float Opacity, const TPaintOptions& O);

// The canvas background: the root's (or body's) picture over Area (canvas coordinates), placed
// against the document's whole extent, or the view for a fixed attachment.
void PaintCanvasBackgroundPicture(THtDocument& Doc, THtCanvas& C, TElement* E, const rtl::TRectF& Area,
                                  float Opacity, const TPaintOptions& O);

// Where a picture of W x H (its natural size) is drawn once in a positioning box of BoxW x
// BoxH: the size from background-size (cover, contain, lengths; one auto side keeps the ratio).
rtl::TPointF BackgroundTileSize(TElementBackground& Background, float W, float H, float BoxW, float BoxH);

}  // namespace qv
