// The DrawingML shape renderer shared by spreadsheet drawings and presentation slides: one
// shape of any TMSOShape kind as an absolutely placed HTML box with CSS fill, border, shadow and
// transform, an SVG geometry for presets and custom shapes, its text box and its picture.
#pragma once

#include <cstdint>

#include "office/drawing/mso_shape.h"

namespace qv {

// Own: the shape writes its own paragraphs. Counter: the document's SVG id counter, advanced
// for every gradient and picture pattern defined. AnchorRelative: the shape's left and top edges
// are moved to (X, Y); otherwise the shape is shifted by (X, Y). Raises EHtOfficeException
// "Unknown formula ..." for a geometry with an operator that is not known.
String ShapeToHTML(TMSOShape* Shape, bool Own, TOORelations* Relations, int32_t& Counter, bool AnchorRelative,
                   float X, float Y);

}  // namespace qv
