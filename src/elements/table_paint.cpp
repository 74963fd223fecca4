// Table painting on top of the engine's painter: the painter paints every box (the table's,
// the cells' with their backgrounds and borders) and walks the rows and cells; the table adds
// the row backgrounds where the cells leave no room between them and the editor's add marks;
// cells outside the grid paint nothing, and a hovered table shows the designer grid of cells
// without borders. A table laid out for one page paints that page's rows itself.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "elements/table_model.h"
#include "foundation/geometry_colour.h"
#include "canvas/canvas.h"
#include "layout/document.h"

namespace qv {

namespace {

rtl::TRectF CanvasBox(TElement* E, const THtDrawInfo& DI) {
  rtl::TRectF r = E->BorderRect();
  const float x = E->GetRealLeft() + DI.CX, y = E->GetRealTop() + DI.CY;
  return rtl::TRectF(r.Left + x, r.Top + y, r.Right + x, r.Bottom + y);
}

}  // namespace

bool TTableElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!HasLists) return false;
  if (PagedLayout && Document && Document->Paged) {
    PaintPageRows(C, DI);
    return true;
  }
  const float op = FStyle->CalculatedOpacity;
  // Without room between the cells the rows paint their own backgrounds under them.
  if (HCellSpacing == 0)
    for (int32_t i = 0; i < FRowCount; ++i) {
      TTableRow* r = Row(i);
      if (!r || r->Hidden() || !r->FStyle) continue;
      uint32_t bg = qv::BackgroundColor(*r->FStyle);
      if ((bg >> 24) == 0) continue;
      rtl::TRectF box = CanvasBox(r, DI);
      if (box.Width() > 0 && box.Height() > 0) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), box);
    }
  // The add marks of the editor.
  const uint32_t col = Document ? Document->DesignerSelectionColor : 0;
  if (FRowCount > 0 && (AddRowMark >= 0 || AddColMark >= 0) && (col >> 24) != 0) {
    rtl::TRectF tb = CanvasBox(this, DI);
    auto plus = [&](float x, float y) {
      C.FillEllipse(C.GetBrush(col), x - 8, y - 8, 16, 16);
      THtPen* pen = C.GetPen(0xFFFFFFFFu, 3);
      C.DrawLine(pen, x - 5, y, x + 5, y);
      C.DrawLine(pen, x, y - 5, x, y + 5);
    };
    if (AddRowMark >= 0 && AddColMark < 0) {
      TTableRow* r = Row(std::min(AddRowMark, FRowCount - 1));
      if (r) {
        rtl::TRectF rb = CanvasBox(r, DI);
        float x = rb.Left, y = AddRowMark >= FRowCount ? rb.Bottom : rb.Top;
        C.DrawRectangle(C.GetPen(col, 1), rtl::TRectF(x, y - 1, x + tb.Width(), y + 2));
        plus(x, y);
      }
    } else if (AddColMark >= 0) {
      float x = tb.Left + BorderLeft + FPaddingLeft +
                (AddColMark < ColCount() ? ColumnLeft(AddColMark, 1) : (ColLefts.empty() ? 0 : ColLefts.back()));
      float y = tb.Top - 8;
      C.DrawRectangle(C.GetPen(col, 1), rtl::TRectF(x - 1, tb.Top, x + 2, tb.Bottom));
      plus(x, y);
    }
  }
  return false;
}

bool TTableCell::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  // A cell beyond the grid's last column has no box: nothing of it shows. The borders the
  // table's border attribute gives a cell are its style's, painted with its box.
  if (!InGrid) return true;
  // The designer grid frames the cells of a hovered table that leave a side without a border.
  TTableElement* t = Table();
  if (t && Document && Document->DesignerGrid && DisplayOf() == dsTableCell && t->FStyle &&
      t->FStyle->CurrentPC.Contains(pcHover) && t->SelectedColumn() != FCol) {
    TBaseElementStyle& s = *FStyle;
    if (s.BorderTopStyle() == lsNone || s.BorderRightStyle() == lsNone || s.BorderBottomStyle() == lsNone ||
        s.BorderLeftStyle() == lsNone)
      DrawDesignerGrid(C, DI);
  }
  return false;
}

}  // namespace qv
