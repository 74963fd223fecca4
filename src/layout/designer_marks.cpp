// The marks of a document used as a design surface: the frame and light fill of a selected
// element, its round sizing handles (following a size being dragged), the square and round
// handles the text-selection markers share, and the faint grid of table cells.
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "foundation/geometry_colour.h"
#include "layout/document.h"
#include "layout/element_pointer.h"

namespace qv {

namespace {
rtl::TRectF Moved(const rtl::TRectF& R, float dx, float dy) {
  return rtl::TRectF(R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy);
}
}  // namespace

int32_t DesignerHandleSize(float ScaleFactor) {
  // The negated test also catches NaN, which would pass a plain "<= 0" check.
  if (!(ScaleFactor > 0) || !std::isfinite(ScaleFactor)) ScaleFactor = 1;
  // Halves go to the even neighbour (2.5 at scale 4 gives 2).
  return int32_t(std::nearbyint(5 / std::sqrt(ScaleFactor)));
}

uint32_t DesignerHandleColor(bool FreeAspect) { return FreeAspect ? 0xA0FF5050u : 0xFFAAAAFEu; }

// While a handle is dragged, the edge on its side follows the user's size and the opposite edge
// stays put. With a box from 100 to 300 and a user width of 250, a left handle moves Left to 300 -
// 250 = 50. A user size of 0 leaves the edges alone.
rtl::TRectF TElement::DesignerFrameRect() {
  rtl::TRectF R = OuterRect;
  if (FStyle && FStyle->FDisplay == dsInline) R = Rects(0);
  if (!FStyle || !Document || Resize(*FStyle) == erNone) return R;
  TSizingPointType sp = Document->SizingPoint;
  if (sp == spNone) return R;
  if (int32_t w = GetUserWidth()) {
    if (IsLeftHandle(sp)) R.Left = R.Right - float(w);
    if (IsRightHandle(sp)) R.Right = R.Left + float(w);
  }
  if (int32_t h = GetUserHeight()) {
    if (IsTopHandle(sp)) R.Top = R.Bottom - float(h);
    if (IsBottomHandle(sp)) R.Bottom = R.Top + float(h);
  }
  return R;
}

// X and Y are the centre and Size is half the side, so a Size of 5 draws a mark 10 wide.
void TElement::DrawSizingHandle(THtCanvas& C, int32_t Size, uint32_t Color, bool Round, float X, float Y) {
  const float a = float(Size);
  if (Round) {
    C.FillEllipse(C.GetBrush(Color), X - a, Y - a, 2 * a, 2 * a);
    const float h = a / 2;
    // The lighter spot lies up and to the left of the centre: for a = 5 it starts at X - 3.5, is
    // 3.5 wide and ends at X.
    C.FillEllipse(C.GetBrush(LightenColor(Color, 60)), X - 1 - h, Y - 1 - h, h + 1, h + 1);
  } else {
    // The mask keeps the colour channels and cuts the alpha to at most 0x50, so the fill is
    // fainter than its outline.
    C.FillRectangle(C.GetBrush(Color & 0x50FFFFFFu), X - a, Y - a, 2 * a, 2 * a);
    C.DrawRectangle(C.GetPen(Color, 1), X - a, Y - a, 2 * a, 2 * a);
  }
}

void TElement::DrawDesignerSelection(THtCanvas& C, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  // A selection colour with zero alpha turns off the frame, the fill and the handles alike.
  if (!doc || !FStyle || (doc->DesignerSelectionColor >> 24) == 0) return;
  const uint32_t sel = doc->DesignerSelectionColor;
  // DI holds the canvas offsets of the pass; the frame is in the container's coordinates.
  const rtl::TRectF R = Moved(DesignerFrameRect(), GetRealLeft() + DI.CX, GetRealTop() + DI.CY);
  const float W = R.Width(), H = R.Height();
  const TElementResize rs = Resize(*FStyle);
  const bool cell = FStyle->FDisplay == dsTableCell;
  if (doc->HighlightCurrentBlock && DocumentSelectionEmpty(*doc)) {
    // The fill is inset by 1 on each side, so a box must be more than 2 wide and high to leave
    // anything to fill.
    if ((rs == erNone || cell) && W > 2 && H > 2)
      C.FillRectangle(C.GetBrush((sel & 0x00FFFFFFu) | 0x10000000u), R.Left + 1, R.Top + 1, W - 2, H - 2);
    C.SetSmoothingMode(false);
    if (!cell) {
      THtPen* pen = C.GetPen(sel & 0x80FFFFFFu, 1);
      pen->SetStyle(hpsSolid);
      C.DrawRectangle(pen, R);
    }
  }
  if (rs != erNone && !cell && doc->EnableResize) {
    const int32_t a = DesignerHandleSize(C.ScaleFactor());
    const uint32_t col = DesignerHandleColor(doc->FreeAspectSizing);
    // Pictures that keep their proportions get no handles on the edges, which would change one
    // dimension alone; the corners remain when both directions can be sized.
    const bool picture = IsImageElement(this) && doc->ProportionalImageResize;
    if (!picture) {
      if (rs == erBoth || rs == erHorizontal) {
        DrawSizingHandle(C, a, col, true, R.Left, R.Top + H / 2);
        DrawSizingHandle(C, a, col, true, R.Right, R.Top + H / 2);
      }
      if (rs == erBoth || rs == erVertical) {
        DrawSizingHandle(C, a, col, true, R.Left + W / 2, R.Top);
        DrawSizingHandle(C, a, col, true, R.Left + W / 2, R.Bottom);
      }
    }
    if (rs == erBoth) {
      C.DrawRectangle(C.GetPen(col, 1), R);
      DrawSizingHandle(C, a, col, true, R.Left + 1, R.Top + 1);
      DrawSizingHandle(C, a, col, true, R.Right - 1, R.Top + 1);
      DrawSizingHandle(C, a, col, true, R.Left + 1, R.Bottom - 1);
      DrawSizingHandle(C, a, col, true, R.Right - 1, R.Bottom - 1);
    }
  }
  // Smoothing is switched on whatever it was on entry, so drawing that follows must not count on
  // the earlier mode.
  C.SetSmoothingMode(true);
}

void TElement::DrawDesignerGrid(THtCanvas& C, const THtDrawInfo& DI) {
  rtl::TRectF R = Moved(BorderRect(), GetRealLeft() + DI.CX, GetRealTop() + DI.CY);
  // A border box from 10 to 50 gives a frame from 9.5 to 50.5, which centres the line half a unit
  // outside the box.
  R = rtl::TRectF(R.Left - 0.5f, R.Top - 0.5f, R.Right + 0.5f, R.Bottom + 0.5f);
  C.DrawRectangle(C.GetPen(0xA0E0E0FFu, 1), R);
}

}  // namespace qv
