// List markers: the bullet or counter text of a list item, painted beside its first line.
#pragma once

#include <cstdint>

#include "canvas/canvas.h"
#include "css/css_keyword_enums.h"
#include "rtl/strings.h"

namespace qv {

class TElement;

// The counter text of N in the style Kind (decimal, alphabetic, roman); decimal for numbers
// that a style cannot show (roman beyond 3999, alphabetic below 1).
String ListCounterText(TListStyleType Kind, int64_t N);

// Paints the marker of the list item E whose container's content box has its document origin
// at (X, Y) moved by (OX, OY) onto C, with the element's opacity.
void DrawListMarker(TElement* E, THtCanvas& C, float X, float Y, float Opacity);

}  // namespace qv
