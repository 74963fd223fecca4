// Shadings as SVG paint: axial shadings become linear gradients and radial shadings radial
// gradients, both along their Coords in the shading's own space (userSpaceOnUse, the matrix to
// page pixels as gradientTransform), their colours sampled from the shading function through
// the shading's colour space, Extend honoured by clear ends. Function-based and mesh shadings
// are painted in their mean colour.
#pragma once

#include <cstdint>

#include "canvas/matrix.h"
#include "formats/pdf/pdf_objects.h"
#include "rtl/strings.h"

namespace qv {

class TPDFDocument;

struct TPDFShadingPaint {
  // The gradient element (for the output's definitions), empty when the shading is painted in
  // one colour or not at all.
  String Definition;
  // The one colour of a function-based or mesh shading (0xAARRGGBB), 0 when there is none.
  uint32_t Color = 0;
};

// The paint of a shading dictionary or stream whose coordinates map to page pixels by ToPixels;
// the gradient gets the id "grad" + Id.
TPDFShadingPaint ShadingPaint(TPDFDocument* Document, TPDFObject* Shading, const THtMatrixData& ToPixels, int32_t Id);

// Stops a gradient samples its function at (ends included) when the function is not a single
// linear interpolation.
constexpr int32_t ShadingStops = 33;

}  // namespace qv
