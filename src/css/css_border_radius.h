// What the border, background and clipping painters ask of a box's corners and border sides:
// the largest corner radius, whether one radius describes all four corners (so that a single
// rounded rectangle can be drawn), and whether all four sides carry the same border (so that
// it can be drawn as one outline). The answers are evaluated from the compiled values at every
// call; nothing is cached in the style.
#pragma once

#include <cstdint>

#include "css/css_computed_style.h"

namespace qv {

// The largest horizontal (RX) and vertical (RY) corner radius in pixels over the four corners;
// both 0 when no radius is declared.
void MaxBorderRadiusXY(TBaseElementStyle& S, float& RX, float& RY);
// The larger of the two radii of MaxBorderRadiusXY, rounded to an integer (halves to even).
int32_t MaxBorderRadius(TBaseElementStyle& S);
// True when every corner, its radii clamped to MaxRadius, has the horizontal radius RX and the
// vertical radius RY within 0.1 px. (0, 0) answers whether the corners are all square.
bool BorderOneRadius(TBaseElementStyle& S, float RX, float RY, float MaxRadius);
// True when all four sides have the same border style and width and, when a border colour is
// declared, the same colour; also True without any border.
bool BorderOneStyle(TBaseElementStyle& S);

}  // namespace qv
