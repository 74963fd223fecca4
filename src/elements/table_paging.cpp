// Tables on pages: the engine cuts the laid-out document into pages; a table tells it which
// rows stay together (rows that ask for it and short rows), when it moves to the next page as
// a whole, and which header rows a page that continues its body repeats at the top.
#include <algorithm>

#include "css/css_style_getters.h"
#include "elements/table_model.h"

namespace qv {

namespace {

// The border box of E in document coordinates.
rtl::TRectF DocBox(TElement* E) {
  rtl::TRectF r = E->BorderRect();
  const float x = E->GetRealLeft(), y = E->GetRealTop();
  return rtl::TRectF(r.Left + x, r.Top + y, r.Right + x, r.Bottom + y);
}

}  // namespace

void TTableElement::PageKeeps(float PageHeight, std::vector<std::pair<float, float>>& Keeps) {
  if (Hidden() || !HasLists || !(PageHeight > 0)) return;
  const rtl::TRectF box = DocBox(this);
  // A table that avoids breaks inside moves to the next page whole, when it fits on one.
  if (PageBreakInside(*FStyle) == pbAvoid && box.Height() <= PageHeight) {
    Keeps.emplace_back(box.Top, box.Bottom);
    return;
  }
  // A body section that avoids breaks inside moves to the next page as a run of rows when it
  // is shorter than four fifths of a page.
  for (TElement* b : TBodies) {
    if (!b || b == this || b->Hidden() || !b->FStyle || PageBreakInside(*b->FStyle) != pbAvoid) continue;
    const rtl::TRectF sb = DocBox(b);
    if (sb.Height() > 0 && sb.Height() < 0.8f * PageHeight) Keeps.emplace_back(sb.Top, sb.Bottom);
  }
  // A row keeps together when it asks to or is short; a row taller than a page is cut.
  for (int32_t i = 0; i < FRowCount; ++i) {
    TTableRow* r = Row(i);
    if (!r || r->Hidden()) continue;
    const rtl::TRectF rb = DocBox(r);
    const float h = rb.Height();
    if (h <= 0 || h > PageHeight) continue;
    if (h < PageHeight / 10 || PageBreakInside(*r->FStyle) == pbAvoid) Keeps.emplace_back(rb.Top, rb.Bottom);
  }
}

bool TTableElement::RepeatedHeader(rtl::TRectF& Band, float& BodyTop, float& BodyBottom) {
  if (Hidden() || !HasLists || Header.empty() || Body.empty()) return false;
  TTableRow* first = Header.front();
  TTableRow* last = Header.back();
  const rtl::TRectF box = DocBox(this);
  const rtl::TRectF a = DocBox(first), b = DocBox(last);
  // The band runs over the table's width, from the first header row to the spacing below the
  // last one.
  Band = rtl::TRectF(box.Left, a.Top - float(VCellSpacing), box.Right, b.Bottom);
  BodyTop = DocBox(Body.front()).Top;
  BodyBottom = DocBox(Body.back()).Bottom;
  return BodyBottom > BodyTop;
}

void TTableElement::SpanningCells(std::vector<std::pair<TElement*, rtl::TRectF>>& Cells) {
  if (Hidden() || !HasLists) return;
  for (TTableRow* r : Body) {
    if (!r || r->Hidden()) continue;
    for (int32_t i = 0; i < r->ChildCount(); ++i) {
      auto* c = dynamic_cast<TTableCell*>(r->GetChild(i));
      if (c && c->InGrid && !c->Hidden() && c->RowSpan() >= 2) Cells.emplace_back(c, DocBox(c));
    }
  }
}

}  // namespace qv
