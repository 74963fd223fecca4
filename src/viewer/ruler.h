// The centimetre rulers along the print preview: RulerMarks works out where a ruler's labels,
// half-centimetre dots and the grey band before the first page go, for a ruler of a given
// length, offset of the first page, resolution, scroll offset and zoom; DrawVertRuler and
// DrawHorzRuler paint them. A resolution or zoom of 0, a length or scroll offset that is not a
// finite number, or a scroll position too far out to number gives a ruler without labels;
// there is never more than one label per pixel of the ruler.
#pragma once

#include <cstdint>
#include <vector>

#include "fmx/canvas.h"
#include "rtl/geometry.h"

namespace qv {

struct TRulerLabel {
  int64_t Value;  // the centimetre it shows
  double Pos;     // along the ruler, in the ruler's pixels
};

struct TRulerMarks {
  double Step = 0;    // screen pixels per centimetre
  double Scroll = 0;  // the scroll position in centimetres
  double BandEnd = 0; // the grey band before the first page ends here (from the ruler's start)
  std::vector<TRulerLabel> Labels;  // each with its dot at Pos + Step / 2
};

// Origin: the ruler's start (its top or left) in the canvas; Length its height or width.
TRulerMarks RulerMarks(double Offset, double DPI, double ScrollOffset, double Scale, double Origin, double Length);

// Paint one ruler into R of Canvas: Offset, the first page's distance from the ruler's start;
// DPI, the resolution; ScrollOffset, the preview's scroll offset along the ruler; Scale, the
// zoom (1 for 100 %); Marker, a position to mark with a line (-1: none).
void DrawVertRuler(fmx::TCanvas& Canvas, const rtl::TRectF& R, float Offset, float DPI, float ScrollOffset,
                   float Scale, float Marker);
void DrawHorzRuler(fmx::TCanvas& Canvas, const rtl::TRectF& R, float Offset, float DPI, float ScrollOffset,
                   float Scale, float Marker);

}  // namespace qv
