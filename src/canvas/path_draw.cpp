// The record-list path replayed as strokes on a canvas: the fallback for simple outlines.
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "canvas/path_geometry.h"

namespace qv {

void THtCustomPath::DrawPath(THtCanvas& Canvas, THtPen* Pen) const {
  TPointF P;  // the pen; a line before any move starts at the origin
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prMoveTo:
        P = r.Point;
        break;
      case prLineTo:
        Canvas.DrawLine(Pen, P.X, P.Y, r.Point.X, r.Point.Y);
        P = r.Point;
        break;
      case prArc:
        if (r.Points.size() < 3) break;
        Canvas.DrawArc(Pen, r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X,
                       r.Points[2].Y);
        P = path_geometry::TArcGeometry(r).End();  // the end of the polar sweep
        break;
      case prEllipse:
        if (r.Points.size() < 2) break;
        Canvas.DrawEllipse(Pen, r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y);
        break;
      default:
        break;
    }
  }
}

}  // namespace qv
