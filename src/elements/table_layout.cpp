// Table layout: the box pass of a table (its cells' content, its column collection and its
// intrinsic widths), the row layout (cells placed on their column ranges, row heights from
// the tallest cell, row spans stretching the rows they cover, collapsed borders halved), a
// definite table height shared among the rows, and the rows stacked below the caption.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "css/css_float_manager.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/paged_flow.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {


TTableCell* CellOf(TElement* E) {
  auto* c = dynamic_cast<TTableCell*>(E);
  return c && !c->Hidden() ? c : nullptr;
}

// Row groups and rows carry no box sides of their own: the cells and the table do.
void ClearSides(TElement* E) {
  E->MarginLeft = E->MarginRight = E->MarginTop = E->MarginBottom = 0;
  E->BorderLeft = E->BorderRight = E->BorderTop = E->BorderBottom = 0;
  E->FPaddingLeft = E->FPaddingRight = E->PaddingTop = E->PaddingBottom = 0;
  E->VDelta = 0;
}

// A height in px from the style when it is a fixed length (no percentage, no auto); -1 else.
float FixedHeight(TElement* E) {
  TMeasure h = E->FStyle->Height();
  if (h.GetAuto() || h.Relative()) return -1;
  float px = rtl::ClampLength(h.Px());
  if (BoxSizing(*E->FStyle) == bsBorderbox) px -= E->InnerDeltaY() + E->BorderTop + E->BorderBottom;
  return std::max(0.0f, px);
}

}  // namespace

// ---- The box pass -------------------------------------------------------------------------

void TTableElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  ContentWidth = ContentHeight = 0;
  if (Hidden()) {
    LineBlocks.Clear();
    return;
  }
  CalcSizeFlags(true);
  ClampBoxSides();
  // The lists and the grid follow the tree as it is now, every style computed.
  Prepare();
  if (FFloatMap) FFloatMap->Clear();
  if (SelfFlow)
    SelfFlow->Reset();
  else
    CreateFlow();
  const float h = InnerDeltaX() + OuterX();
  const float mn = MinWidth(), mx = MaxWidth();
  CalcContentSize(h, InnerDeltaY() + OuterY(), mn, mx);
  for (TElement* s : TBodies) ClearSides(s);
  if (THead) ClearSides(THead);
  if (TFoot) ClearSides(TFoot);
  if (Caption && Caption->GetParent() == this) Caption->CalcBoxes(nullptr);
  auto boxes = [&](TTableRow* r) {
    ClearSides(r);
    r->InnerWidth = InnerWidth;
    if (r->Hidden()) return;
    r->CalcSizeFlags(true);
    for (int32_t i = 0; i < r->ChildCount(); ++i)
      if (TTableCell* c = CellOf(r->GetChild(i))) {
        c->ApplyTableBoxSides(this);
        c->CalcBoxes(nullptr);
      }
  };
  for (TTableRow* r : Header) boxes(r);
  for (TTableRow* r : Body) boxes(r);
  CalcMinMax();
  CalcContentSize(h, InnerDeltaY() + OuterY(), mn, mx);
  OuterRect.Right = OuterRect.Left + InnerWidth + h;
  AddBoxRun(Flow, h);
}

void TTableElement::ResetPageState() {
  PageFirstRow = PageFirstHeaderRow = 0;
  PrevPageLastRow = PrevPageLastHeaderRow = -1;
  FirstRowContinues = false;
  ContinuedShown = SplitShown = 0;
  CarriedCells.clear();
  DoneCellsRow = -1;
  DoneCells.clear();
  HasPendingPage = false;
  CutRowStarts.clear();
  CutRowTables.clear();
  CommittedPage = -1;
}

void TTableElement::BeforeCalcLayout() {
  ResetPageState();
  PageLastHeaderRow = 0;
  HeaderRepeat = true;
  TElement::BeforeCalcLayout();
}

// ---- The table ----------------------------------------------------------------------------

bool TTableElement::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  PageFirstRow = std::max(PageFirstRow, 0);
  if (DisplayOf() == dsNone) return true;
  if (!HasLists || !Columns) return TElement::CalcLayout();
  CalcSizeFlags(false);
  ClampBoxSides();
  VDelta = 0;
  CalcContentSize(InnerDeltaX() + OuterX(), InnerDeltaY() + OuterY(), MinWidth(), MaxWidth());
  CalcTableColumns();
  // Auto side margins share the room beside the table.
  if (TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
      c && !IsFloated() && !IsOutOfFlow() && DisplayOf() == dsTable) {
    const bool la = FStyle->MarginLeft().GetAuto(), ra = FStyle->MarginRight().GetAuto();
    const float room = rtl::ClampLength(c->InnerWidth) - FFloatRoom - InnerWidth - InnerDeltaX() - BorderLeft - BorderRight;
    if (la && ra)
      MarginLeft = MarginRight = std::max(0.0f, room / 2);
    else if (la)
      MarginLeft = std::max(0.0f, room - MarginRight);
  }
  // Column edges, once.
  ColLefts.assign(size_t(Columns->Count()) + 1, 0);
  float x = CollapseBorders ? 0 : float(HCellSpacing);
  for (int32_t i = 0; i < Columns->Count(); ++i) {
    ColLefts[size_t(i)] = x;
    x += Columns->UsedWidth(i) + (CollapseBorders ? 0 : float(HCellSpacing));
  }
  ColLefts.back() = x;
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterX();
  return LayoutRows();
}

bool TTableElement::LayoutRows() {
  float captionH = 0;
  if (Caption && Caption->GetParent() == this && !Caption->Hidden()) {
    Caption->OuterRect = rtl::TRectF(0, 0, Caption->CalcWidth(), Caption->CalcHeight());
    Caption->CalcLayout();
    captionH = Caption->CalcHeight();
  }
  const int32_t H = int32_t(Header.size());
  // One page of a document laid out page by page takes the rows that go onto it (unless a box
  // around the table is laid out whole).
  PagedLayout = Document && Document->LayingOutPages() && PagedTableOwner(this);
  MovedWhole = false;
  bool result = true;
  if (PagedLayout) {
    result = LayoutPageRows(captionH);
  } else {
    PageCuts.clear();
    PageLastRow = FRowCount - 1;
    for (int32_t i = 0; i < FRowCount; ++i)
      if (TTableRow* r = Row(i)) {
        r->OuterRect = rtl::TRectF(0, 0, InnerWidth, 0);
        r->CalcLayout();
      }
    DistributeRowSpans(0, FRowCount - 1);
  }
  TBaseElementStyle& s = *FStyle;
  const float styleH = FixedHeight(this);
  // The rows laid out: all of them, or those of the page (only they are visited then).
  const std::vector<int32_t> rows = PageRows();
  if (styleH >= 0 && OverflowY(s) == eoVisible) DistributeTableHeight(rows);
  // The rows stacked below the caption. On a page the sums run within each window (the
  // header rows, then the body rows), which is as far as a span reaches there.
  if (RowHeightSums.size() != size_t(FRowCount) + 1) RowHeightSums.assign(size_t(FRowCount) + 1, 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int32_t i = rows[k];
    if (k == 0 || rows[k - 1] != i - 1) RowHeightSums[size_t(i)] = 0;
    TTableRow* r = Row(i);
    double h = r && !r->Hidden() ? double(r->CalcHeight()) + VCellSpacing : 0;
    RowHeightSums[size_t(i) + 1] = RowHeightSums[size_t(i)] + h;
  }
  float y = captionH;
  if (!CollapseBorders)
    y += float(VCellSpacing);
  else if (!rows.empty() && Row(rows.front()))
    y += Row(rows.front())->MaxTopBorder / 2;
  for (const int32_t i : rows) {
    TTableRow* r = Row(i);
    if (!r || r->Hidden()) continue;
    const float h = r->CalcHeight();
    r->OuterRect = rtl::TRectF(r->OuterRect.Left, y, r->OuterRect.Right, y + h);
    // A row cut on a page is fitted whole, then shows its part: its cells move up by what
    // earlier pages showed.
    auto cut = std::find_if(PageCuts.begin(), PageCuts.end(), [&](const auto& c) { return std::get<0>(c) == i; });
    if (cut == PageCuts.end()) {
      r->UpdateHeight(h);
    } else {
      const float full = std::get<1>(*cut), shown = std::get<2>(*cut);
      r->UpdateHeight(std::max(full, h + shown));
      for (int32_t k = 0; k < r->ChildCount(); ++k)
        if (TTableCell* c = CellOf(r->GetChild(k))) c->OffsetRects(0, -shown);
      r->OuterRect.Bottom = y + h;
      r->InnerHeight = h;
      CutAtLine(r);
    }
    y += r->CalcHeight() + float(VCellSpacing);
  }
  if (FRowCount == 0 && !CollapseBorders) y = captionH;
  InnerHeight = y;
  if (styleH > InnerHeight) InnerHeight = styleH;
  ContentWidth = InnerWidth;
  ContentHeight = InnerHeight;
  if (styleH >= 0 && OverflowY(s) != eoVisible && DisplayOf() == dsBlock) InnerHeight = std::min(styleH, y);
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterY();
  if (CollapseBorders) OuterRect.Right -= BorderRight / 2;
  PageLastRow -= H;
  PlaceSections(rows);
  if (SelfFlow) SelfFlow->ContentRect = rtl::TRectF(0, 0, CalcWidth(), CalcHeight());
  if (THtLineBlock* run = FirstRun()) {
    run->LogicalWidth = CalcWidth();
    run->LogicalHeight = CalcHeight();
    run->Ascent = run->LogicalHeight;
    // An inline table sits on the baseline of its first row: the first line of its first cell
    // that has one.
    if (IsAtomicInline() && FRowCount > 0)
      if (TTableRow* r = Row(0))
        for (int32_t i = 0; i < r->ChildCount(); ++i) {
          TTableCell* c = CellOf(r->GetChild(i));
          if (!c || !c->InGrid || !c->SelfFlow || c->SelfFlow->Lines.empty()) continue;
          const THtLineInfo& li = c->SelfFlow->Lines.front();
          const float top = c->GetRealTop() + c->OuterRect.Top + c->BorderTop + c->PaddingTop + c->VDelta -
                            (GetRealTop() + OuterRect.Top);
          run->Ascent = std::clamp(top + li.Y + li.Ascent, 0.0f, run->LogicalHeight);
          break;
        }
  }
  return result;
}

void TTableElement::DistributeRowSpans(int32_t First, int32_t Last, int32_t PageLast) {
  const double sp = VCellSpacing;
  First = std::max(0, First);
  Last = std::min(Last, FRowCount - 1);
  if (Last < First) return;
  const bool page = PageLast >= 0;
  const int32_t bottom = page ? std::min(PageLast, FRowCount - 1) : FRowCount - 1;
  // The row heights with their spacing in a Fenwick tree: every span sums its rows in a
  // logarithm however long it is, and growing a row updates the sums. On a page the tree holds
  // the page's rows only (indexes from First).
  const int32_t base = page ? First : 0;
  const size_t n = size_t(std::max(0, bottom - base + 1));
  std::vector<double> tree(n + 1, 0);
  auto add = [&](size_t i, double v) {
    i -= size_t(base);
    for (size_t k = i + 1; k <= n; k += k & (~k + 1)) tree[k] += v;
  };
  auto prefix = [&](size_t i) {  // rows base..i-1
    i -= size_t(base);
    double s = 0;
    for (size_t k = i; k > 0; k -= k & (~k + 1)) s += tree[k];
    return s;
  };
  for (int32_t k = base; k <= bottom; ++k)
    if (TTableRow* q = Row(k)) add(size_t(k), double(q->CalcHeight()) + sp);
  for (int32_t r = First; r <= Last; ++r) {
    TTableRow* row = Row(r);
    if (!row || row->MaxRowSpan() < 2 || !(row->MaxSpanHeight() > row->CalcHeight())) continue;
    for (const auto& e : row->SpanHeights) {
      if (e.second <= 0) continue;
      const int32_t last = std::min(r + e.first - 1, bottom);
      const double diff = double(e.second) - (prefix(size_t(last) + 1) - prefix(size_t(r)));
      if (diff <= 0) continue;
      const double share = std::round(diff / double(last - r + 1));
      if (share <= 0) continue;
      double rest = diff;
      for (int32_t k = r; k <= last && rest > 0; ++k) {
        TTableRow* q = Row(k);
        if (!q) continue;
        // The page's last row takes the whole rest.
        const float g = float(std::round(page && k == bottom ? rest : std::min(share, rest)));
        q->OuterRect.Bottom += g;
        q->InnerHeight += g;
        add(size_t(k), g);
        rest -= share;
      }
    }
  }
}

void TTableElement::DistributeTableHeight(const std::vector<int32_t>& Rows) {
  const float target = FixedHeight(this);
  int32_t n = 0, free = 0;
  double sum = 0, relative = 0;
  for (const int32_t i : Rows)
    if (TTableRow* r = Row(i); r && !r->Hidden()) {
      ++n;
      sum += r->CalcHeight();
      if (!r->HasHeight) ++free;
      if (r->HasHeight && r->HeightIsRelative) relative += r->CalcHeight();
    }
  if (n == 0) return;
  const double spacing = double(VCellSpacing) * (n + 1);
  const double extra = double(target) - sum - spacing;
  if (extra > 0) {
    const int32_t takers = free > 0 ? free : n;
    const double share = extra / takers;
    double rest = extra;
    for (const int32_t i : Rows)
      if (TTableRow* r = Row(i); rest > 0 && r && !r->Hidden() && (free == 0 || !r->HasHeight)) {
        const float g = float(std::min(share, rest));
        r->OuterRect.Bottom += g;
        r->InnerHeight += g;
        rest -= g;
      }
  } else if (relative > 0) {
    const double x = -extra;
    const double f = (relative - std::min(relative, x)) / std::max(relative, 1.0);
    for (const int32_t i : Rows)
      if (TTableRow* r = Row(i); r && !r->Hidden() && r->HasHeight && r->HeightIsRelative) {
        r->OuterRect.Bottom = r->OuterRect.Top + float(r->CalcHeight() * f);
        r->InnerHeight = r->CalcHeight();
      }
  }
}

void TTableElement::PlaceSections(const std::vector<int32_t>& Rows) {
  // Every section runs from its first row's box to its last row's bottom (among Rows); its
  // rows are placed inside it.
  struct TSection {
    TTableRow* First = nullptr;
    TTableRow* Last = nullptr;
  };
  std::unordered_map<TElement*, TSection> sections;
  auto clear = [&](TElement* S) {
    if (!S) return;
    ClearSides(S);
    S->OuterRect = rtl::TRectF(0, 0, 0, 0);
    S->InnerWidth = S->InnerHeight = 0;
    sections.emplace(S, TSection());
  };
  clear(THead);
  for (TElement* s : TBodies) clear(s);
  clear(TFoot);
  for (const int32_t i : Rows)
    if (TTableRow* r = Row(i); r && !r->Hidden())
      if (auto it = sections.find(r->GetParent()); it != sections.end()) {
        if (!it->second.First) it->second.First = r;
        it->second.Last = r;
      }
  for (auto& [s, rows] : sections) {
    if (!rows.First) continue;
    const float top = rows.First->OuterRect.Top, bottom = rows.Last->OuterRect.Bottom;
    const float left = rows.First->OuterRect.Left, right = rows.First->OuterRect.Right;
    s->OuterRect = rtl::TRectF(left, top, right, bottom);
    s->InnerWidth = right - left;
    s->InnerHeight = bottom - top;
    if (s->SelfFlow) s->SelfFlow->ContentRect = rtl::TRectF(0, 0, right - left, bottom - top);
  }
  for (const int32_t i : Rows)
    if (TTableRow* r = Row(i); r && !r->Hidden())
      if (auto it = sections.find(r->GetParent()); it != sections.end() && it->second.First)
        r->OffsetRects(-it->first->OuterRect.Left, -it->first->OuterRect.Top);
}

// ---- Rows ---------------------------------------------------------------------------------

bool TTableRow::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  if (DisplayOf() == dsNone) {
    InnerHeight = 0;
    OuterRect.Bottom = OuterRect.Top;
    return true;
  }
  TTableElement* t = Table();
  if (!t || !t->Columns) return TElement::CalcLayout();
  CalcSizeFlags(false);
  ClearSides(this);
  SpanHeights.clear();
  const float own = FixedHeight(this);
  ContentH = std::max(0.0f, own);
  MaxTopBorder = MaxBottomBorder = 0;
  TMeasure hm = FStyle->Height();
  HeightIsRelative = !hm.GetAuto() && hm.Relative();
  HasHeight = !hm.GetAuto() && !hm.Relative();
  const bool collapse = t->CollapseBorders;
  const bool tableBorders = collapse && t->FStyle->GeneralProps.Contains(cgBorder);
  float tb = tableBorders ? t->BorderTop : 0;
  const float rb = tableBorders ? t->BorderRight : 0;
  if (FRow > 0) tb = 0;
  const int32_t cols = t->ColCount();
  // The row runs from the first column's left edge to the last column's right edge; its cells
  // are placed relative to it.
  const float rowLeft = collapse ? 0 : float(t->HCellSpacing);
  bool first = true;
  bool any = false, changed = false;
  // On a page each cell's flow finds the page as the row found it (the cells stand side by
  // side): what one cell placed does not push another's first line to the next page.
  THtDocument* doc = Document;
  const bool paging = doc && doc->LayingOutPages();
  const bool hadContent = paging && doc->PageHasContent;
  bool content = hadContent;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TTableCell* c = CellOf(GetChild(i));
    if (!c) continue;
    if (!c->InGrid || c->Col() >= cols) {
      c->OuterRect = rtl::TRectF();
      c->InnerWidth = c->InnerHeight = 0;
      continue;
    }
    const bool cellBorders = c->FStyle->GeneralProps.Contains(cgBorder);
    const float bl = cellBorders ? c->BorderLeft : 0, br = cellBorders ? c->BorderRight : 0;
    const float tl = first && cellBorders && collapse ? t->BorderLeft : 0;
    float left = t->ColumnLeft(c->Col(), c->ColSpan());
    float right = left + t->ColWidth(c->Col(), c->ColSpan());
    if (collapse) {
      left -= (bl + tl) / 2;
      if (c->Col() + c->ColSpan() < cols)
        right += br / 2;
      else
        right += std::min(br, rb);
    }
    left -= rowLeft;
    right -= rowLeft;
    const float top = collapse ? -(c->BorderTop + tb) / 2 : 0;
    MaxTopBorder = std::max(MaxTopBorder, c->BorderTop);
    c->InnerWidth = std::max(0.0f, right - left - c->InnerDeltaX() - bl - br);
    c->SizeFlags.Include(sfDefiniteWidth);
    c->InnerHeight = 0;
    c->OuterRect = rtl::TRectF(left, top, right, top);
    any = true;
    if (paging) doc->PageHasContent = hadContent;
    if (c->CalcLayout()) changed = true;
    if (paging) content = content || doc->PageHasContent;
    float h = c->InnerHeight + c->InnerDeltaY();
    h += collapse ? (c->BorderTop + c->BorderBottom) / 2 : c->BorderTop + c->BorderBottom;
    const int32_t n = c->RowSpan();
    if (n > 1) {
      SetSpanHeight(n, std::max(GetSpanHeight(n), h));
    } else {
      ContentH = std::max(ContentH, h);
      MaxBottomBorder = std::max(MaxBottomBorder, c->BorderBottom);
      if (FixedHeight(c) >= 0) {
        HasHeight = true;
        HeightIsRelative = false;
      }
    }
    first = false;
  }
  if (paging) doc->PageHasContent = content;
  // Cells aligned to the baseline put their first lines on one baseline: the lowest of them.
  float baseline = -1;
  auto firstBaseline = [](TTableCell* c) {
    float b = c->BorderTop + c->PaddingTop;
    if (c->SelfFlow && !c->SelfFlow->Lines.empty()) return b + c->SelfFlow->Lines.front().Y + c->SelfFlow->Lines.front().Ascent;
    return b + c->InnerHeight;  // no line: the bottom of the content box
  };
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TTableCell* c = CellOf(GetChild(i)); c && c->InGrid && VerticalAlign(*c->FStyle) == vaBaseLine)
      baseline = std::max(baseline, firstBaseline(c));
  if (baseline >= 0)
    for (int32_t i = 0; i < ChildCount(); ++i)
      if (TTableCell* c = CellOf(GetChild(i)); c && c->InGrid && VerticalAlign(*c->FStyle) == vaBaseLine) {
        c->BaselineShift = baseline - firstBaseline(c);
        float h = c->InnerHeight + c->InnerDeltaY() + c->BaselineShift;
        h += collapse ? (c->BorderTop + c->BorderBottom) / 2 : c->BorderTop + c->BorderBottom;
        const int32_t n = c->RowSpan();
        if (n > 1)
          SetSpanHeight(n, std::max(GetSpanHeight(n), h));
        else
          ContentH = std::max(ContentH, h);
      }
  float inner = own >= 0 ? std::max(own, ContentH) : ContentH;
  inner = std::min(inner, std::max(MaxHeight(), ContentH));
  inner = std::max(inner, MinHeight());
  inner = std::max(inner, float(GetUserHeight()));
  InnerHeight = inner;
  InnerWidth = std::max(0.0f, t->InnerWidth - 2 * rowLeft);
  OuterRect.Left = rowLeft;
  OuterRect.Right = OuterRect.Left + InnerWidth;
  OuterRect.Bottom = OuterRect.Top + InnerHeight;
  return !any || changed;
}

void TTableRow::UpdateHeight(float Height) {
  OuterRect.Bottom = OuterRect.Top + Height;
  InnerHeight = Height;
  TTableElement* t = Table();
  if (!t) return;
  const bool collapse = t->CollapseBorders;
  const bool tableBorders = collapse && t->FStyle->GeneralProps.Contains(cgBorder);
  const float bb = tableBorders ? t->BorderBottom : 0;
  float tb = tableBorders ? t->BorderTop + MaxTopBorder : 0;
  if (FRow > 0) tb = 0;
  const int32_t rows = t->RowCount();
  const float sp = float(t->VCellSpacing);
  const bool sums = t->RowHeightSums.size() == size_t(rows) + 1;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TTableCell* c = CellOf(GetChild(i));
    if (!c || !c->InGrid) continue;
    int32_t n = c->RowSpan();
    int32_t end = std::min(FRow + n, rows);  // one past the last spanned row
    // On a page a span ends with the page's last row.
    if (t->PagedLayout) {
      end = std::min(end, t->LastRowOnPage + 1);
      if (const int32_t h = int32_t(t->Header.size()); FRow < h) end = std::min({end, h, t->PageLastHeaderRow + 1});
      end = std::max(FRow + 1, end);
    }
    float h;
    if (sums && FRow < rows)
      h = float(t->RowHeightSums[size_t(end)] - t->RowHeightSums[size_t(FRow)]) - sp;
    else
      h = Height;
    if (n <= 1) h = Height;
    float top = 0, bottom = h;
    if (collapse) {
      top = -(c->BorderTop + tb) / 2;
      if (end < rows && t->PagedLayout && end - 1 == t->LastRowOnPage)
        bottom += std::min(c->BorderBottom, bb) / 2;
      else if (end < rows)
        bottom += c->BorderBottom / 2;
      else
        bottom += (c->BorderBottom + bb) / 2;
    }
    c->OuterRect.Top = top;
    c->OuterRect.Bottom = std::max(top, bottom);
    c->UpdateVAlign();
  }
}

// ---- Cells --------------------------------------------------------------------------------

bool TTableCell::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  BaselineShift = 0;
  if (DisplayOf() == dsNone) return true;
  CalcSizeFlags(false);
  VDelta = 0;
  SizeFlags.Include(sfDefiniteWidth);
  SizeFlags.Exclude(sfDefiniteHeight);
  const float fixedH = FixedHeight(this);
  ContentHeight = 0;
  bool r = LayoutContent(true, true);
  if (fixedH > InnerHeight) InnerHeight = fixedH;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterY();
  return r;
}

void TTableCell::UpdateVAlign() {
  const float content = ContentHeight;  // the content's height as laid out
  InnerHeight = std::max(0.0f, CalcHeight() - InnerDeltaY() - BorderTop - BorderBottom);
  const float free = std::max(0.0f, InnerHeight - content);
  VDelta = 0;
  switch (VerticalAlign(*FStyle)) {
    case vaMiddle: VDelta = free / 2; break;
    case vaBottom: VDelta = free; break;
    case vaBaseLine: VDelta = std::min(free, BaselineShift); break;
    default: break;
  }
  // A cell reaching past the page's bottom shows its content from its top on the page.
  if (PagedCellKeepsTop(this)) VDelta = 0;
  if (SelfFlow) SelfFlow->ContentRect = rtl::TRectF(0, 0, CalcWidth(), CalcHeight());
}

}  // namespace qv
