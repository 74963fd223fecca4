// The document that qvtool's pointer commands (hit, select) ask: loaded and laid out for a view
// port; its boxes count as drawn the way they do on screen once painted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "layout/document.h"

namespace qvtool {

std::unique_ptr<qv::THtDocument> PaintedDocument(const std::string& File, int32_t Width);
// A number argument: a coordinate (any finite value) or a view width (1 to 1000000).
float ParseCoordinate(const std::string& S);
int32_t ParseWidth(const std::string& S);

}  // namespace qvtool
