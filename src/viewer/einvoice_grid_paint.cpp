/*
 * Paints one grid cell in two steps, background then text, with the column number choosing colour,
 * weight and whether the stored text is replaced by its label.
 */
#include "viewer/einvoice_grid_paint.h"

#include "viewer/ebill_words.h"
#include "viewer/list_item_painters.h"

namespace qv {

using rtl::String;
using rtl::StringView;

String EInvoiceCellText(int32_t Column, StringView Stored) {
  return Column < 2 ? EBillDisplayText(Stored) : String(Stored);
}

void DrawEInvoiceGridCell(fmx::TCanvas& Canvas, const rtl::TRectF& Bounds, int32_t Column, StringView Stored,
                          bool Selected, const fmx::TFont& Font) {
  rtl::TRectF grown(Bounds.Left - 3, Bounds.Top - 3, Bounds.Right + 3, Bounds.Bottom + 3);
  // Clear would fill the whole canvas without the clip. Bounds from 10 to 50 are cleared from 7 to
  // 53; the clip is lifted again before the text is drawn.
  fmx::TCanvasSaveState* st = Canvas.SaveState();
  Canvas.IntersectClipRect(grown);
  Canvas.Clear(Selected ? EInvoiceCellSelected : EInvoiceCellBackground);
  Canvas.RestoreState(st);
  if (!Stored.empty()) {
    fmx::TFont font = Font;
    uint32_t color = EInvoiceValueColor;
    if (Column == 0) color = EInvoiceHeadingColor;
    else if (Column == 1) color = EInvoiceKeyColor;
    // Bold is added to a copy, so the caller's font stays as it was.
    if (Column != 1) font.Style |= fmx::FontStyleBit(fmx::fsBold);
    DrawShortenedText(Canvas, Bounds, EInvoiceCellText(Column, Stored), font, color, Bounds.Width());
  }
  Canvas.Fill = fmx::TBrush(fmx::TBrushKind::Solid, 0xFFFFFFFFu);
}

}  // namespace qv
