// Measuring many short texts once each (the entries of a chart legend): the width a canvas
// class's MeasureString gives for a whole text in the default text style, taken where the class
// can by a road that lays out no text of its own for every call.
#pragma once

#include "canvas/canvas.h"

namespace qv {

// The width of the whole of s in Font, as Class->MeasureString(s, Font, THtTextStyle(), 1, 1,
// length of s) gives it, with the same entry in the font's width cache.
float MeasureWholeString(const THtCanvasClass* Class, const String& s, THtFont* Font);

}  // namespace qv
