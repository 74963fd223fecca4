// A table on the pages of a document laid out one page at a time: each page takes the header
// rows again and the body rows from the first one not printed yet down to the page's bottom.
// A row that runs past the bottom is cut there and continues at the top of the next page, a
// short row or one that avoids breaks moves to the next page instead, a table that avoids
// breaks inside moves there whole, a body section that avoids breaks moves as a run of rows,
// and every page takes at least one row. Painting shows only the page's rows (a cell that
// spans onto the page from an earlier one gets its background and border again) and moves
// the windows on.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "css/css_style_getters.h"
#include "elements/table_model.h"
#include "foundation/geometry_colour.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/flow.h"
#include "layout/paged_flow.h"

namespace qv {

namespace {

bool Avoids(TElement* E) { return E && E->FStyle && PageBreakInside(*E->FStyle) == pbAvoid; }

bool Fixed(TElement* E) { return E->FStyle && E->FStyle->FPosition == epFixed; }

// Whether the element started on the page being laid out or painted (or on none yet).
bool StartedOnThisPage(TElement* E) {
  THtDocument* D = E->Document;
  return !D || !D->Paged || E->StartPage < 0 || E->StartPage >= D->Page;
}

// Whether every cell of R still counts as completely drawn.
bool CellsComplete(TTableRow* R) {
  for (int32_t i = 0; i < R->ChildCount(); ++i)
    if (auto* c = dynamic_cast<TTableCell*>(R->GetChild(i)); c && !c->Hidden() && !c->Flags.Contains(efCompletelyDrawn))
      return false;
  return true;
}

// While a row cut at a page's end or top is painted: its band (document coordinates), which the
// tables inside it paint within.
thread_local const rtl::TRectF* PaintView = nullptr;

// R and everything inside it count as completely drawn again before R is laid out for the
// page: what its flows clear then tells whether they stopped at the page's bottom.
void MarkDrawn(TElement* R) {
  std::vector<TElement*> stack{R};
  for (size_t guard = 0; !stack.empty() && guard < 10000000; ++guard) {
    TElement* e = stack.back();
    stack.pop_back();
    e->Flags.Include(efCompletelyDrawn);
    if (e->IsText() || e->Depth >= MaxElementDepth) continue;
    for (int32_t i = 0; i < e->ChildCount(); ++i)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
}

// The painting in progress is not interrupted by the border painter's own guard.
struct TPaintingPause {
  THtDocument& Doc;
  bool Was;
  explicit TPaintingPause(THtDocument& D) : Doc(D), Was(D.IsPainting()) { Doc.EndPaint(); }
  ~TPaintingPause() {
    if (Was) Doc.BeginPaint();
  }
};

// The lowest place at or above Cut (document coordinates) where R can be cut without cutting
// a line of text of its cells in two; lines that start above Top are not moved.
float LineSafeCut(TTableRow* R, float Top, float Cut) {
  struct TLine {
    float Top, Bottom;
  };
  std::vector<TLine> lines;
  std::vector<TElement*> stack{R};
  for (size_t guard = 0; !stack.empty() && guard < 1000000; ++guard) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || e->Depth >= MaxElementDepth) continue;
    if (e->IsText()) {
      const float y = e->GetRealTop();
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        const rtl::TRectF b = e->LineBlocks.GetBlock(i)->R();
        if (b.Bottom > b.Top && b.Top + y >= Top) lines.push_back({b.Top + y, b.Bottom + y});
      }
      continue;
    }
    for (int32_t i = 0; i < e->ChildCount(); ++i)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  // Each line the cut crosses moves it up to the line's top, until none is crossed.
  for (bool moved = true; moved;) {
    moved = false;
    for (const TLine& l : lines)
      if (l.Top < Cut && Cut < l.Bottom) {
        Cut = l.Top;
        moved = true;
      }
  }
  return Cut;
}

}  // namespace

void TTableElement::CutAtLine(TTableRow* R) {
  // Only a row the table cut itself at this page's end, unless it is alone on the page.
  if (LastRowComplete || !(SplitShown > 0) || SplitAnywhere || R->FRow != LastRowOnPage) return;
  const float top = R->GetRealTop() + R->OuterRect.Top;
  const float cut = LineSafeCut(R, top, top + R->CalcHeight());
  const float lost = top + R->CalcHeight() - std::max(cut, top);
  if (!(lost > 0)) return;
  R->OuterRect.Bottom -= lost;
  R->InnerHeight = R->CalcHeight();
  SplitShown -= lost;
}

bool TTableElement::OnPage(int32_t I) const {
  if (!PagedLayout) return true;
  const int32_t H = int32_t(Header.size());
  if (I < H) return PaintHeaderRows && I >= PageFirstHeaderRow && I <= PageLastHeaderRow;
  return I - H >= PageFirstRow && I <= LastRowOnPage;
}

std::vector<int32_t> TTableElement::PageRows() const {
  std::vector<int32_t> r;
  if (!PagedLayout) {
    r.reserve(size_t(std::max(FRowCount, 0)));
    for (int32_t i = 0; i < FRowCount; ++i) r.push_back(i);
    return r;
  }
  const int32_t H = int32_t(Header.size());
  if (PaintHeaderRows)
    for (int32_t i = std::max(PageFirstHeaderRow, 0); i <= std::min(PageLastHeaderRow, H - 1); ++i) r.push_back(i);
  for (int32_t i = H + std::max(PageFirstRow, 0); i <= std::min(LastRowOnPage, FRowCount - 1); ++i) r.push_back(i);
  return r;
}

bool TTableElement::CaptionOnPage() const {
  // The table's first page: its first row is on it and does not go on from an earlier page.
  return PageFirstRow < 1 && !FirstRowContinues && Caption && Caption->GetParent() == this;
}

bool TTableElement::PaintsPageRows() { return PagedLayout && HasLists && Document && Document->Paged; }

bool TTableElement::PageRowElements(std::vector<TElement*>& Out) {
  if (!PaintsPageRows()) return false;
  if (MovedWhole) return true;
  if (CaptionOnPage()) Out.push_back(Caption);
  for (int32_t i : PageRows())
    if (TTableRow* r = Row(i)) Out.push_back(r);
  return true;
}

bool TTableElement::RowCutOnPage(int32_t I) const {
  for (const auto& c : PageCuts)
    if (std::get<0>(c) == I) return true;
  return false;
}

bool TTableElement::LayoutPageRows(float CaptionH) {
  THtDocument* D = Document;
  const int32_t H = int32_t(Header.size()), B = int32_t(Body.size());
  const float sp = float(VCellSpacing);
  const bool fixed = Fixed(this);
  const bool hadContent = D->PageHasContent;
  TakePendingPage();
  PageCuts.clear();
  ++PageLayouts;
  // The first row's top on the page and the table's part below the last row.
  float Y0 = GetRealTop() + InnerRect().Top + CaptionH;
  if (!CollapseBorders) Y0 += sp;
  const float PB = D->PageBottom();
  const float PH = D->PageHeightPixels > 0 ? D->PageHeightPixels : PB;
  const float M = BorderBottom + PaddingBottom + (CollapseBorders ? 0 : sp);
  auto fits = [&](float Y, float Height) { return !(PB < Y0 + Y + Height + M); };
  auto keeps = [&](bool Avoid, float Height) {
    return (Avoid || Height < PH / 10) && !(Height > PB);
  };
  // Rows are laid out where they will stand on the page (the sections are placed around them
  // afterwards), so that what their cells ask of the page sees their real place.
  const float top0 = Y0 - (GetRealTop() + InnerRect().Top);
  for (TElement* s : {THead, TFoot})
    if (s) s->OuterRect = rtl::TRectF(0, 0, InnerWidth, 0);
  for (TElement* s : TBodies)
    if (s) s->OuterRect = rtl::TRectF(0, 0, InnerWidth, 0);
  bool contentBefore = D->PageHasContent;  // the page held content before the row
  auto place = [&](TTableRow* R, float Y) {
    contentBefore = D->PageHasContent;
    R->OuterRect = rtl::TRectF(0, top0 + Y, InnerWidth, top0 + Y);
    MarkDrawn(R);
    Flags.Include(efCompletelyDrawn);
    const bool tableHad = Flags.Contains(efCompletelyDrawn), cellsHad = CellsComplete(R);
    const bool result = R->CalcLayout();
    // The cells' flows stopped at the page's bottom with content left for the next page.
    const bool stopped = (tableHad && !Flags.Contains(efCompletelyDrawn)) || (cellsHad && !CellsComplete(R));
    return std::make_pair(result, stopped);
  };
  HeaderFit = true;
  LastRowComplete = true;
  AllHeaderRowsFit = true;
  SplitShown = 0;
  SplitAnywhere = false;
  HeaderAlone = false;
  // The page goes on after the rows the earlier pages printed.
  PageFirstRow = std::max(PrevPageLastRow + 1, 0);
  PageFirstHeaderRow = std::clamp(PrevPageLastHeaderRow + 1, 0, std::max(H - 1, 0));
  PageLastRow = PageFirstRow;
  PageLastHeaderRow = PageFirstHeaderRow - 1;
  bool continues = FirstRowContinues;
  float y = 0;
  // The header rows, again on every page.
  PaintHeaderRows = HeaderRepeat && H > 0;
  if (PaintHeaderRows) {
    for (int32_t h = PageFirstHeaderRow; h < H; ++h) {
      TTableRow* r = Header[size_t(h)];
      if (PageFirstHeaderRow == 0) r->BeforeCalcLayout();
      auto [result, stopped] = place(r, y);
      const float rh = r->CalcHeight();
      if (result && !fixed && (stopped || !fits(y, rh))) {
        // A short header row near the page's end waits for the next page; any other is cut.
        if (!(keeps(Avoids(r), rh) && contentBefore && (Y0 + y >= PB - PH / 6 || Avoids(r)))) {
          PageLastHeaderRow = h;
          AllHeaderRowsFit = false;
        }
        break;
      }
      if (!result) {
        if (stopped) {
          AllHeaderRowsFit = false;
          break;
        }
        if (!fixed && !fits(y, rh)) {
          if (keeps(Avoids(r), rh)) break;
          r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, r->OuterRect.Top + std::max(0.0f, PB - Y0 - y - M));
          PageLastHeaderRow = h;
          break;
        }
      }
      PageLastHeaderRow = h;
      y += rh + sp;
    }
    DistributeRowSpans(PageFirstHeaderRow, std::min(H - 1, PageLastHeaderRow), std::min(H - 1, PageLastHeaderRow));
    y = 0;
    for (int32_t h = PageFirstHeaderRow; h <= std::min(H - 1, PageLastHeaderRow); ++h) y += Header[size_t(h)]->CalcHeight() + sp;
  }
  HeaderFit = !PaintHeaderRows || (PageLastHeaderRow >= H - 1 && AllHeaderRowsFit);
  // Header rows that do not fit on a page holding nothing else never will: this page shows
  // them cut, and the next pages the body without them.
  HeaderAlone = !HeaderFit && !hadContent && B > 0;
  if (HeaderAlone) {
    D->PageHasContent = true;
    const int32_t last = std::min(H - 1, PageLastHeaderRow);
    if (last >= 0) {
      TTableRow* r = Header[size_t(last)];
      const float top = r->OuterRect.Top, full = r->CalcHeight();
      r->OuterRect.Bottom = top + std::max(0.0f, std::min(full, PB - Y0 - (top - top0) - M));
      PageCuts.emplace_back(last, full, 0.0f);
    }
  }
  // The body rows from the first one not printed yet.
  struct TPlaced {
    int32_t Row;
    float Top;
  };
  std::vector<TPlaced> spanning;  // rows of this page that start cells spanning down
  if (HeaderFit) {
    while (PageLastRow < B) {
      const int32_t i = PageLastRow;
      TTableRow* r = Body[size_t(i)];
      const bool first = i == PageFirstRow;
      auto [result, stopped] = place(r, y);
      const float full = r->CalcHeight();
      // What is left of a row cut at the end of the page before.
      const float shown = first && continues ? std::min(ContinuedShown, full) : 0;
      const float rh = full - shown;
      if (shown > 0) r->OuterRect.Bottom = r->OuterRect.Top + rh;
      if (result && !fixed && (stopped || !fits(y, rh))) {
        // The first row of a page ignores its page-break-inside (and is marked so for its
        // content's flows).
        if (first) r->Flags.Include(efPBInsideProcessed);
        const bool avoid = !first && Avoids(r);
        if (!keeps(avoid, rh) || (!contentBefore && first) || (Y0 + y < PB - PH / 6 && !avoid)) {
          // The row stays, cut at the page's bottom. Its cells' flows either stopped there
          // themselves or were laid out whole: then the rest is shown from the cut on.
          const float room = PB - Y0 - y - M;
          if (!stopped && room < 1) break;  // nothing of it would show here
          if (!stopped) {
            r->OuterRect.Bottom = r->OuterRect.Top + std::min(rh, room);
            SplitShown = shown + std::min(rh, room);
            SplitAnywhere = first && !contentBefore;
          }
          if (shown > 0 || !stopped) PageCuts.emplace_back(H + i, full, shown);
          ++PageLastRow;
          LastRowComplete = false;
          D->PageHasContent = true;
        }
        break;
      }
      if (!result) {
        if (stopped) break;
        // Nothing of a row continued from the page before is left.
        if (first && continues) {
          ++PageFirstRow;
          ++PageLastRow;
          continues = false;
          continue;
        }
        if (!fixed && !fits(y, rh)) {
          if (keeps(Avoids(r) && !first, rh)) break;
          r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, r->OuterRect.Top + std::max(0.0f, PB - Y0 - y - M));
          ++PageLastRow;
          D->PageHasContent = true;
          break;
        }
      }
      if (shown > 0) PageCuts.emplace_back(H + i, full, shown);
      ++PageLastRow;
      D->PageHasContent = true;
      const float top = y;
      y += r->CalcHeight() + sp;
      // A cell spanning down from a row above to this one needs its height.
      for (const TPlaced& p : spanning)
        if (TTableRow* s = Body[size_t(p.Row)]; s->MaxRowSpan() > i - p.Row)
          y = std::max(y, p.Top + s->GetSpanHeight(i - p.Row + 1) + sp);
      if (r->MaxRowSpan() > 1) spanning.push_back({i, top});
    }
  }
  --PageLastRow;
  // A table that avoids breaks inside and does not end here waits for the next page, when
  // it starts on this one below other content (a table that goes on from an earlier page, or
  // one at the top of an empty page, is cut: it would not fit on any page).
  // So does a table whose header rows would stand alone at the end of a page below other
  // content, no body row fitting below them.
  const bool orphanHeader = PaintHeaderRows && HeaderFit && B > 0 && hadContent && PageLastRow < PageFirstRow;
  if ((Avoids(this) && PageLastRow < B - 1 && !fixed && hadContent && PageFirstRow == 0 && PrevPageLastRow < 0) ||
      orphanHeader) {
    PageLastRow = -1;
    PageCuts.clear();
    LastRowComplete = true;
    SplitShown = 0;
    ClearCompletelyDrawn(this, true);
    if (!orphanHeader) PageFirstRow = 0;
    MovedWhole = true;
    D->PageHasContent = hadContent;
    PageLastRow += H;
    LastRowOnPage = PageLastRow;
    return false;
  }
  // A body section that avoids breaks inside moves on as a run of rows.
  if (PageFirstRow < PageLastRow && PageLastRow < B - 1) {
    TElement* sec = Body[size_t(PageLastRow)]->GetParent();
    if (sec && sec != this && Avoids(sec)) {
      int32_t k = PageLastRow;
      while (k > PageFirstRow && Body[size_t(k - 1)]->GetParent() == sec) --k;
      float run = 0;
      for (int32_t j = k; j <= PageLastRow; ++j) run += Body[size_t(j)]->CalcHeight() + sp;
      if (k > PageFirstRow && run < 0.8f * PH) {
        PageLastRow = k - 1;
        LastRowComplete = true;
        SplitShown = 0;
        PageCuts.erase(std::remove_if(PageCuts.begin(), PageCuts.end(),
                                      [&](const auto& c) { return std::get<0>(c) - H > PageLastRow; }),
                       PageCuts.end());
      }
    }
  }
  // Every page takes at least one row.
  if (PageLastRow < PageFirstRow && !D->PageHasContent && H == 0 && B > 0) {
    PageLastRow = std::min(B - 1, PageFirstRow);
    D->PageHasContent = true;
  }
  if (PageLastRow < B - 1 || !LastRowComplete) ClearCompletelyDrawn(this);
  // The row groups stay drawn (what goes on is the table and its rows, each marked again before
  // its layout), so a new page does not walk every row of a long body to mark it.
  for (TElement* s : {THead, TFoot})
    if (s) s->Flags.Include(efCompletelyDrawn);
  for (TElement* s : TBodies)
    if (s) s->Flags.Include(efCompletelyDrawn);
  if (PageLastRow < PageFirstRow) {
    if (!StartedOnThisPage(this))
      HeaderRepeat = false;
    else if (Caption && Caption->GetParent() == this && PageFirstRow == 0)
      Caption->BeforeCalcLayout();
  }
  DistributeRowSpans(H + PageFirstRow, H + PageLastRow, H + PageLastRow);
  PageLastRow += H;
  LastRowOnPage = PageLastRow;
  return true;
}

void TTableElement::PaintPageRows(THtCanvas& C, const THtDrawInfo& DI) {
  THtDocument* D = Document;
  if (!D) return;
  const int32_t H = int32_t(Header.size()), B = int32_t(Body.size());
  // A body row index after the layout (rows taken out since stay out).
  const int32_t lastBody = std::min(PageLastRow, B - 1);
  const bool body = lastBody >= PageFirstRow && PageFirstRow >= 0;
  const bool head = PaintHeaderRows && PageLastHeaderRow >= PageFirstHeaderRow;
  if (MovedWhole) return;
  // Nothing of the table on this page: it starts on a later one.
  if ((!HeaderFit && B > 0 && !HeaderAlone) || (!body && !head)) return;
  // The painter's opacity of the document: what the table's own opacity and its ancestors'
  // leave of its painted opacity.
  float chain = 1;
  int32_t guard = 0;
  for (TElement* e = this; e && e != D && guard < MaxElementDepth; e = e->GetParent(), ++guard)
    if (e->FStyle) chain *= std::clamp(Opacity(*e->FStyle), 0.0f, 1.0f);
  TPaintOptions o;
  if (PaintView) o.View = *PaintView;
  o.OffsetX = DI.CX;
  o.OffsetY = DI.CY;
  o.Paged = true;
  // Once the page is committed its cells show the runs their flows printed on it.
  if (CommittedPage == D->Page && PagesCommitted == PageLayouts) o.PrintedPage = D->Page;
  o.Opacity = chain > 0 ? std::clamp(FStyle->CalculatedOpacity / chain, 0.0f, 1.0f) : 1;
  const float op = FStyle->CalculatedOpacity;
  auto docBox = [](TElement* E) {
    rtl::TRectF r = E->BorderRect();
    const float x = E->GetRealLeft(), y = E->GetRealTop();
    return rtl::TRectF(r.Left + x, r.Top + y, r.Right + x, r.Bottom + y);
  };
  auto moved = [&](const rtl::TRectF& R) { return rtl::TRectF(R.Left + DI.CX, R.Top + DI.CY, R.Right + DI.CX, R.Bottom + DI.CY); };
  const std::vector<int32_t> pageRows = PageRows();
  // Row groups paint their backgrounds under the page's rows.
  auto sectionBackground = [&](TElement* S) {
    if (!S || S->Hidden() || !S->FStyle) return;
    const uint32_t bg = qv::BackgroundColor(*S->FStyle);
    if ((bg >> 24) == 0) return;
    rtl::TRectF box;
    bool any = false;
    for (int32_t i : pageRows)
      if (TTableRow* r = Row(i); r && r->GetParent() == S && !r->Hidden()) {
        const rtl::TRectF b = docBox(r);
        box = any ? rtl::TRectF(std::min(box.Left, b.Left), std::min(box.Top, b.Top), std::max(box.Right, b.Right),
                                std::max(box.Bottom, b.Bottom))
                  : b;
        any = true;
      }
    if (any) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), moved(box));
  };
  auto rowBackgrounds = [&](int32_t First, int32_t Last) {
    if (HCellSpacing != 0) return;
    for (int32_t i = First; i <= Last; ++i)
      if (TTableRow* r = Row(i); r && !r->Hidden() && r->FStyle) {
        const uint32_t bg = qv::BackgroundColor(*r->FStyle);
        if ((bg >> 24) == 0) continue;
        const rtl::TRectF box = docBox(r);
        if (box.Width() > 0 && box.Height() > 0) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), moved(box));
      }
  };
  auto paintRow = [&](int32_t I) {
    TTableRow* r = Row(I);
    if (!r || r->Hidden()) return;
    TPaintOptions ro = o;
    // A row cut at the page's bottom or continued from the page before shows its band only.
    const bool cut = RowCutOnPage(I) || (I == H + lastBody && !LastRowComplete);
    if (cut) {
      const rtl::TRectF band = docBox(r);
      if (ro.View.IsEmpty()) {
        ro.View = band;
      } else {
        ro.View = rtl::IntersectRect(ro.View, band);
        // Nothing of the band in the outer view: a place nothing meets (empty paints all).
        if (ro.View.IsEmpty()) ro.View = rtl::TRectF(-1e9f, -1e9f, -1e9f + 1, -1e9f + 1);
      }
      C.SaveState();
      C.IntersectClip(moved(band));
    }
    // Tables inside the row paint within its band too.
    const rtl::TRectF* outer = PaintView;
    if (cut) PaintView = &ro.View;
    struct TRestore {
      const rtl::TRectF*& V;
      const rtl::TRectF* Was;
      ~TRestore() { V = Was; }
    } restore{PaintView, outer};
    if (I == H + DoneCellsRow && I == H + PageFirstRow && FirstRowContinues && !DoneCells.empty()) {
      // The row goes on with its cells that did not end on the earlier pages; the others show
      // their background and border only.
      for (int32_t k = 0; k < r->ChildCount(); ++k) {
        TElement* c = r->GetChild(k);
        if (!c || c->Hidden()) continue;
        if (std::find(DoneCells.begin(), DoneCells.end(), c) == DoneCells.end()) {
          PaintElementLayer(*D, c, C, ro);
          continue;
        }
        const rtl::TRectF box = docBox(c);
        if (!(box.Height() > 0) || !c->FStyle) continue;
        const uint32_t bg = qv::BackgroundColor(*c->FStyle);
        if ((bg >> 24) != 0) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), moved(box));
        TPaintingPause pause(*D);
        PaintBorderAt(*D, c, C, box, o);
      }
    } else {
      PaintElementLayer(*D, r, C, ro);
    }
    if (cut) C.RestoreState();
  };
  if (StartPage < 0) StartPage = D->Page;
  // The caption on the table's first page.
  if (CaptionOnPage() && !Caption->Hidden())
    PaintElementLayer(*D, Caption, C, o);
  if (head || (!HeaderFit && H > 0)) {
    sectionBackground(THead);
    rowBackgrounds(PageFirstHeaderRow, std::min(H - 1, PageLastHeaderRow));
    for (int32_t h = PageFirstHeaderRow; h <= std::min(H - 1, PageLastHeaderRow); ++h) paintRow(h);
  }
  if (body) {
    // Cells that span onto the page from a row of an earlier page: their background and
    // border again, from the page's first row down to their last row on the page.
    if (PageFirstRow > 0) {
      const float top = docBox(Body[size_t(PageFirstRow)]).Top;
      for (const auto& [from, col] : CarriedCells) {
        TTableCell* cell = from >= 0 && from < PageFirstRow && from < B ? Body[size_t(from)]->Cells(col) : nullptr;
        if (!cell || cell->Hidden() || !cell->InGrid || cell->Col() != col) continue;
        const int32_t span = cell->RowSpan();
        if (span < 2 || from + span - 1 < PageFirstRow) continue;
        TTableRow* last = Body[size_t(std::min(from + span - 1, lastBody))];
        const rtl::TRectF cb = docBox(cell);
        const rtl::TRectF box(cb.Left, top, cb.Right, docBox(last).Bottom);
        if (!(box.Height() > 0)) continue;
        const uint32_t bg = qv::BackgroundColor(*cell->FStyle);
        if ((bg >> 24) != 0) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), moved(box));
        TPaintingPause pause(*D);
        PaintBorderAt(*D, cell, C, box, o);
      }
    }
    for (TElement* s : TBodies) sectionBackground(s);
    sectionBackground(TFoot);
    rowBackgrounds(H + PageFirstRow, H + lastBody);
    for (int32_t i = H + PageFirstRow; i <= H + lastBody; ++i) paintRow(i);
  }
}

void TTableElement::CommitPageRows(int32_t Page) {
  THtDocument* D = Document;
  // The windows move on once for each page's layout.
  if (!D || !PaintsPageRows() || PagesCommitted == PageLayouts) return;
  PagesCommitted = PageLayouts;
  CommittedPage = Page;
  if (MovedWhole) return;
  const int32_t H = int32_t(Header.size()), B = int32_t(Body.size());
  const int32_t lastBody = std::min(PageLastRow, B - 1);
  const bool body = lastBody >= PageFirstRow && PageFirstRow >= 0;
  const bool head = PaintHeaderRows && PageLastHeaderRow >= PageFirstHeaderRow;
  // Nothing of the table on this page: it starts on a later one.
  if ((!HeaderFit && B > 0 && !HeaderAlone) || (!body && !head)) return;
  const bool startedHere = StartedOnThisPage(this);
  if (HeaderAlone) HeaderRepeat = false;
  if (PaintHeaderRows || !HeaderFit) {
    if (!startedHere && PageFirstHeaderRow > 0 && PageLastHeaderRow == H - 1 && AllHeaderRowsFit) HeaderRepeat = false;
    int32_t next = PageLastHeaderRow;
    if (AllHeaderRowsFit) {
      next = PageLastHeaderRow + 1;
      if (HeaderRepeat && PageLastHeaderRow == H - 1) next = 0;
    }
    PrevPageLastHeaderRow = next - 1;
  }
  if (!body) return;
  const int32_t next = LastRowComplete ? lastBody + 1 : lastBody;
  PrevPageLastRow = next - 1;
  // The cells that span on into the next page's first row: those carried onto this page and
  // those of this page's rows.
  std::vector<std::pair<int32_t, int32_t>> carried;
  auto carry = [&](int32_t From, TTableCell* Cell) {
    if (Cell && Cell->InGrid && !Cell->Hidden() && From < next && From + Cell->RowSpan() - 1 >= next)
      carried.emplace_back(From, Cell->Col());
  };
  for (const auto& [from, col] : CarriedCells)
    if (from >= 0 && from < B) carry(from, Body[size_t(from)]->Cells(col));
  if (TableFlags.Contains(tfHasRowspans))
    for (int32_t i = PageFirstRow; i <= lastBody && i < next; ++i)
      for (int32_t k = 0; k < Body[size_t(i)]->ChildCount(); ++k)
        if (auto* c = dynamic_cast<TTableCell*>(Body[size_t(i)]->GetChild(k)); c && c->RowSpan() > 1) carry(i, c);
  PendingCarried = std::move(carried);
  // A row cut by its cells' own flows: the cells that ended are done on the next pages.
  PendingDone.clear();
  PendingDoneRow = -1;
  if (!LastRowComplete && !(SplitShown > 0) && next >= 0 && next < B) {
    if (DoneCellsRow == next) PendingDone = DoneCells;
    PendingDoneRow = next;
    TTableRow* r = Body[size_t(next)];
    for (int32_t k = 0; k < r->ChildCount(); ++k)
      if (TElement* c = r->GetChild(k); c && c->Flags.Contains(efCompletelyDrawn) &&
                                        std::find(PendingDone.begin(), PendingDone.end(), c) == PendingDone.end())
        PendingDone.push_back(c);
  }
  PendingContinues = !LastRowComplete;
  PendingShown = LastRowComplete ? 0 : SplitShown;
  // A row the table cut itself is laid out again whole on the next page: the flows inside it
  // start where they started on this one (every one of them was laid out on this page, as its
  // cells printed all they hold).
  CutRowStarts.clear();
  CutRowTables.clear();
  if (PendingShown > 0 && next >= 0 && next < B) {
    std::vector<TElement*> stack{Body[size_t(next)]};
    for (size_t guard = 0; !stack.empty() && guard < 10000000; ++guard) {
      TElement* e = stack.back();
      stack.pop_back();
      if (e->IsText() || e->Depth >= MaxElementDepth) continue;
      if (e->SelfFlow && e != Body[size_t(next)]) CutRowStarts.emplace_back(e, e->SelfFlow->FirstBlocktoPrint);
      // Tables inside it go on from where they stood on this page too (they commit after this).
      if (auto* t = dynamic_cast<TTableElement*>(e))
        CutRowTables.push_back({t, t->PrevPageLastRow, t->PrevPageLastHeaderRow, t->HeaderRepeat});
      for (int32_t k = 0; k < e->ChildCount(); ++k)
        if (TElement* c = e->GetChild(k)) stack.push_back(c);
    }
  }
  HasPendingPage = true;
}

void TTableElement::TakePendingPage() {
  if (!HasPendingPage) return;
  HasPendingPage = false;
  CarriedCells = std::move(PendingCarried);
  PendingCarried.clear();
  DoneCellsRow = PendingDoneRow;
  DoneCells = std::move(PendingDone);
  PendingDone.clear();
  FirstRowContinues = PendingContinues;
  ContinuedShown = PendingShown;
  for (const auto& [e, start] : CutRowStarts)
    if (TFlow* f = e->SelfFlow.get()) {
      f->FirstNonPrintedBlock = start;
      f->PrintedAll = start == nullptr;
    }
  CutRowStarts.clear();
  for (const TCutRowTable& c : CutRowTables) {
    c.Table->PrevPageLastRow = c.PrevPageLastRow;
    c.Table->PrevPageLastHeaderRow = c.PrevPageLastHeaderRow;
    c.Table->HeaderRepeat = c.HeaderRepeat;
    c.Table->HasPendingPage = false;
    c.Table->CutRowStarts.clear();
    c.Table->CutRowTables.clear();
  }
  CutRowTables.clear();
}

}  // namespace qv
