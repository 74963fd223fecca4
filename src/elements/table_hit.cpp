// What of a table lies under a document point: the table answers for its border rectangle,
// a row for its rectangle stretched over the rows its spanning cells cover (and only where one
// of its cells is hit), and the nearest run of a point beside the table comes from the row at
// that height.
#include <algorithm>

#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/hit_test.h"

namespace qv {

std::vector<TTableRow*> TTableElement::RowsNear(float Y, float Reach) {
  std::vector<TTableRow*> rows;
  // Rows stand top to bottom: the first whose bottom is not above the band, then every row
  // that starts in it.
  int32_t lo = 0, hi = FRowCount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TTableRow* r = Row(mid);
    if (r && r->GetRealTop() + r->OuterRect.Bottom < Y - Reach)
      lo = mid + 1;
    else
      hi = mid;
  }
  int32_t last = lo;
  while (last < FRowCount) {
    TTableRow* r = Row(last);
    if (r && r->GetRealTop() + r->OuterRect.Top > Y + Reach) break;
    ++last;
  }
  for (int32_t i = last; i-- > lo;)
    if (TTableRow* r = Row(i); r && !r->Hidden()) rows.push_back(r);
  // Above them the rows whose spanning cells reach down into the band: among the rows that
  // start spanning cells (found once per layout), those no farther up than the longest span.
  const int64_t generation = Document ? Document->LayoutGeneration : -1;
  if (SpanRowsGeneration != generation || generation < 0) {
    SpanRows.clear();
    LongestSpan = 1;
    for (int32_t i = 0; i < FRowCount; ++i)
      if (TTableRow* r = Row(i); r && r->MaxRowSpan() > 1) {
        SpanRows.push_back(i);
        LongestSpan = std::max(LongestSpan, r->MaxRowSpan());
      }
    SpanRowsGeneration = generation;
  }
  auto it = std::lower_bound(SpanRows.begin(), SpanRows.end(), lo);
  while (it != SpanRows.begin()) {
    const int32_t i = *--it;
    if (lo - i >= LongestSpan) break;
    if (TTableRow* r = Row(i); r && !r->Hidden() && r->MaxRowSpan() > lo - i &&
                               r->GetRealTop() + r->SpannedBottom() >= Y - Reach)
      rows.push_back(r);
  }
  return rows;
}

void TTableElement::CellsNear(float Y, std::vector<TElement*>& Cells) {
  for (TTableRow* r : RowsNear(Y, 0))
    for (int32_t i = r->ChildCount(); i-- > 0;)
      if (auto* c = dynamic_cast<TTableCell*>(r->GetChild(i)); c && c->InGrid && !c->Hidden()) Cells.push_back(c);
}

bool TTableElement::ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) {
  if (DisplayOf() == dsNone) return false;
  // A box being sized is answered as any element's.
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking))
    return TElement::ContainsPoint(SelfOnly, Outside, X, Y, OriginX, OriginY);
  // Outside its container's clip only boxes taken out of the flow are asked: a table in the
  // flow is not hit there.
  if (Outside && FStyle) {
    const TElementPosition p = FStyle->FPosition;
    if (p == epStatic || p == epRelative || p == epSticky) return false;
  }
  if (!HitTestable()) return false;
  return RectHolds(BorderRect(), X - OriginX, Y - OriginY);
}

THtLineBlock* TTableElement::GetNearestLineBlockAt(float X, float Y) {
  // Rows stand top to bottom: the first whose bottom is not above the point.
  int32_t lo = 0, hi = FRowCount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TTableRow* r = Row(mid);
    if (r && r->GetRealTop() + r->OuterRect.Bottom < Y)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (TTableRow* r = lo < FRowCount ? Row(lo) : nullptr;
      r && !r->Hidden() && Y >= r->GetRealTop() + r->OuterRect.Top && Y <= r->GetRealTop() + r->OuterRect.Bottom)
    if (THtLineBlock* b = r->NearestCellRun(X, Y)) return b;
  return TElement::GetNearestLineBlockAt(X, Y);
}

THtLineBlock* TTableRow::NearestCellRun(float X, float Y) {
  // The row has no flow of its own: its cells' runs, from the cell horizontally nearest.
  TTableCell* best = nullptr;
  float bestDist = 0;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    auto* c = dynamic_cast<TTableCell*>(GetChild(i));
    if (!c || !c->InGrid || c->Hidden()) continue;
    const rtl::TRectF b = c->BorderRect();
    const float l = c->GetRealLeft() + b.Left, r = c->GetRealLeft() + b.Right;
    const float d = X < l ? l - X : X > r ? X - r : 0;
    if (!best || d < bestDist) {
      best = c;
      bestDist = d;
    }
  }
  return best ? best->GetNearestLineBlockAt(X, Y) : nullptr;
}

TTableCell* TTableRow::CellAtPoint(float X, float Y) {
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* c = dynamic_cast<TTableCell*>(GetChild(i)); c && c->InGrid && !c->Hidden()) {
      const rtl::TRectF b = c->BorderRect();
      const float dx = c->GetRealLeft(), dy = c->GetRealTop();
      if (RectHolds(rtl::TRectF(b.Left + dx, b.Top + dy, b.Right + dx, b.Bottom + dy), X, Y)) return c;
    }
  return nullptr;
}

float TTableRow::SpannedBottom() {
  float bottom = OuterRect.Bottom;
  TTableElement* t = Table();
  if (!t) return bottom;
  const int32_t span = MaxRowSpan();
  if (span < 2) return bottom;
  const int32_t last = std::min(FRow + span - 1, t->RowCount() - 1);
  if (TTableRow* r = t->Row(last); r && r != this)
    bottom = std::max(bottom, r->GetRealTop() + r->OuterRect.Bottom - GetRealTop());
  return bottom;
}

bool TTableRow::ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) {
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  if (DisplayOf() == dsNone || !HitTestable()) return false;
  rtl::TRectF r = OuterRect;
  r.Bottom = SpannedBottom();
  if (!RectHolds(r, X - OriginX, Y - OriginY)) return false;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TElement* c = GetChild(i); c && !c->IsText() && c->HitTest(X, Y, false, Outside)) return true;
  return false;
}

}  // namespace qv
