#include "layout/paged_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/footnote_marks.h"
#include "layout/run_chain.h"
#include "layout/table_interface.h"

namespace qv {

namespace {

thread_local TPagedLayout* Current = nullptr;
// The room of the columns around the flow being laid out: a flow inside a multi-column box
// fills one long column that the box then sets into the columns of its page.
thread_local float ColumnExtra = 0;

constexpr float kOpacityZero = 0.0001f;

bool Absolute(const TElement* E) {
  const TElementPosition p = E->OwnPosition();
  return p == epAbsolute || p == epFixed || p == epRunning;
}

bool Furniture(const TElement* E) {
  TBaseElementStyle* S = E->OwnStyle();
  return S && (S->FPosition == epRunning || Float(*S) == fFootNote);
}

// E and its ancestors are no longer completely drawn: the next page continues them.
void ClearComplete(TElement* E) { ClearCompletelyDrawn(E, false); }

// Whether E lies in a table cell: the table, not the page's slices, cuts a row its cells'
// boxes carry past the page bottom.
bool InsideTableCell(TElement* E) {
  int32_t guard = 0;
  for (TElement* e = E; e && e != e->Document && guard < MaxElementDepth; e = e->GetParent(), ++guard)
    if (AsTableCell(e)) return true;
  return false;
}

// Whether E counts for the page's content flag: not inside a positioned or running box.
bool CountsAsContent(TElement* E) {
  int32_t guard = 0;
  for (TElement* e = E; e && e != e->Document && guard < MaxElementDepth; e = e->GetParent(), ++guard)
    if (Absolute(e)) return false;
  return true;
}

}  // namespace

// ---- The document's page bottom ----

float THtDocument::PageBottom() {
  if (LayingOutPages()) return PageLimit;
  return InnerRect().Bottom - GetScrollTop();
}

bool PagedCellKeepsTop(const TElement* E) {
  THtDocument* D = E->Document;
  if (!D || !D->LayingOutPages()) return false;
  if (E->InnerHeight >= D->PageBottom()) return true;
  // A cell of a table laid out page by page that reaches past the page's bottom, or goes on
  // from an earlier page, shows its content from its top: centred in a row running past the
  // page's end its content could stand below the page (printed where it cannot show), and a
  // row laid out again on the next page must place it where the page before did. (Cells of
  // boxes laid out whole and shown in slices keep one placement on all their pages.)
  TElement* e = const_cast<TElement*>(E);
  if (!PagedFlowOwner(e)) return false;
  if (E->StartPage >= 0 && E->StartPage < D->Page) return true;
  const float bottom = e->GetRealTop() + E->OuterRect.Bottom;
  return std::isfinite(bottom) && bottom > D->PageBottom() + 0.5f;
}

// ---- Paged layout state ----

void TPagedLayout::BeginPage(float PageLimit) {
  // A page laid out again undoes the breaks its earlier layout took.
  for (TElement* e : Marked) {
    e->Flags.Exclude(efPBBeforeProcessed);
    e->Flags.Exclude(efPBAfterProcessed);
  }
  Marked.clear();
  Breaks.clear();
  Doc.PageBreakCount = BreakCountAtStart;
  PendingShown.clear();
  ClipTop = 0;
  ClipBottom = PageLimit;
  HasHeader = false;
  HeaderBand = rtl::TRectF();
  HeaderAt = 0;
  Carried.clear();
  Continued.clear();
  Bands.clear();
  HeldRuns.clear();
  LineStarts.clear();
}

void PagedCutRows(TElement* E, float PageLimit, std::vector<std::pair<float, float>>& Rows) {
  std::vector<TElement*> stack{E};
  for (size_t guard = 0; !stack.empty() && guard < 10000000; ++guard) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || e->Depth >= MaxElementDepth) continue;
    const float y = e->GetRealTop();
    if (e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        const THtLineBlock* b = e->LineBlocks.GetBlock(i);
        if (b->Flags.Contains(trfHidden) || b->LogicalHeight <= 0) continue;
        Rows.emplace_back(y + b->Top, y + b->Top + b->LogicalHeight);
      }
      continue;
    }
    if (e != E && e->IsReplacedElement()) {
      Rows.emplace_back(y + e->OuterRect.Top, y + e->OuterRect.Bottom);
      continue;
    }
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  if (ITableElement* t = AsTableElement(E)) t->PageKeeps(std::max(1.0f, PageLimit), Rows);
}

float PagedCutThrough(const std::vector<std::pair<float, float>>& Rows, float Start, float Limit, float PageLimit,
                      float& First) {
  float cut = Limit;
  First = Limit;
  for (int32_t round = 0; round < 64; ++round) {
    float best = cut;
    for (const auto& r : Rows)
      if (std::isfinite(r.first) && std::isfinite(r.second) && r.first > Start + 0.01f && r.first < best &&
          r.second > cut + 0.01f && r.second - r.first <= PageLimit + 0.5f)
        best = r.first;
    if (!(best < cut)) break;
    cut = best;
    if (round == 0) First = cut;
  }
  return cut;
}

namespace {

// The cut Cut through a box's lines below Start (First: where its first move up put it): one
// that leaves less than half of the room (side by side columns of lines) goes through a line
// instead, and a page keeps something.
float KeepHalfRoom(float Cut, float First, float Start, float Limit) {
  const float half = Start + (Limit - Start) / 2;
  if (Cut < half) Cut = First >= half ? First : Limit;
  return Cut > Start ? Cut : Limit;
}

}  // namespace

bool TPagedLayout::Slice(TElement* E, float Top, float Limit, bool PageHasContent) {
  auto it = Shown.find(E);
  const float prior = it != Shown.end() ? it->second : 0;
  const float start = Top + prior;
  std::vector<std::pair<float, float>> rows;
  PagedCutRows(E, Doc.PageLimit, rows);
  float first;
  float cut = PagedCutThrough(rows, start, Limit, Doc.PageLimit, first);
  // Nothing fits below the page's content: the box starts the next page.
  if (cut < start + (Limit - start) / 2 && PageHasContent && prior <= 0 && cut <= start + 0.5f && Top > 0.5f)
    return false;
  cut = KeepHalfRoom(cut, first, start, Limit);
  PendingShown[E] = cut - Top;
  ClipBottom = std::min(ClipBottom, cut);
  return true;
}

float TPagedLayout::SliceLine(const std::vector<std::pair<TElement*, float>>& Boxes, float Start, float Limit) {
  std::vector<std::pair<float, float>> rows;
  for (const auto& b : Boxes) PagedCutRows(b.first, Doc.PageLimit, rows);
  float first;
  float cut = PagedCutThrough(rows, Start, Limit, Doc.PageLimit, first);
  cut = KeepHalfRoom(cut, first, Start, Limit);
  for (const auto& b : Boxes) PendingShown[b.first] = cut - b.second;
  ClipBottom = std::min(ClipBottom, cut);
  return cut;
}

void TPagedLayout::SliceBand(const TElement* E, float& Top, float& Bottom) const {
  TElement* e = const_cast<TElement*>(E);
  const float top = e->GetRealTop() + E->OuterRect.Top;
  Top = ClipTop;
  Bottom = std::numeric_limits<float>::infinity();
  if (auto it = Shown.find(E); it != Shown.end()) Top = std::max(Top, top + it->second);
  if (auto it = PendingShown.find(E); it != PendingShown.end()) Bottom = top + it->second;
  if (!std::isfinite(Top)) Top = ClipTop;
  if (std::isnan(Bottom)) Bottom = ClipBottom;
}

void TPagedLayout::CommitSlices() {
  for (const TElement* e : Continued)
    if (!PendingShown.count(e)) Shown.erase(e);
  for (const auto& p : PendingShown) Shown[p.first] = p.second;
  for (auto it = InCell.begin(); it != InCell.end();) it = Shown.count(*it) ? std::next(it) : InCell.erase(it);
}

bool TPagedLayout::SliceInCell(TElement* E, float Top, float Limit, bool PageHasContent) {
  const float clip = ClipBottom;
  if (!Slice(E, Top, Limit, PageHasContent)) return false;
  ClipBottom = clip;
  InCell.insert(E);
  auto band = Bands.try_emplace(E, -std::numeric_limits<float>::infinity(), 0.0f).first;
  band->second.second = PendingShown[E];
  return true;
}

bool PagedSliceBand(const TElement* E, float& Top, float& Bottom) {
  const TPagedLayout* L = Current;
  if (!L || L->Bands.empty() || E->Document != &L->Doc) return false;
  auto it = L->Bands.find(E);
  if (it == L->Bands.end()) return false;
  Top = it->second.first;
  Bottom = it->second.second;
  return true;
}

TPagedLayoutScope::TPagedLayoutScope(TPagedLayout& L) : FPrev(Current) { Current = &L; }
TPagedLayoutScope::~TPagedLayoutScope() { Current = FPrev; }

TPagedLayout* CurrentPagedLayout(const THtDocument* Doc) {
  return Current && Doc == &Current->Doc ? Current : nullptr;
}

bool PagedFlowOwner(TElement* E) {
  int32_t guard = 0;
  for (TElement* e = E; e && guard < MaxElementDepth; e = e->GetParent(), ++guard) {
    if (e == e->Document) return true;
    if (!e->FStyle || Absolute(e) || e->IsFloated() || Float(*e->FStyle) == fFootNote) return false;
    // A cell of a block table goes on from page to page as the table's rows do: its flow is
    // laid out page by page when the table's box is.
    if (ITableCell* c = AsTableCell(e); c && e->DisplayOf() == dsTableCell) {
      TElement* t = c->CellTable();
      if (!t || !AsTableElement(t) || !t->FStyle || t->DisplayOf() != dsTable || Absolute(t) || t->IsFloated())
        return false;
      e = t;
      continue;
    }
    switch (e->DisplayOf()) {
      case dsInlineBlock: case dsInlineFlex: case dsInlineTable: case dsTable: case dsTableRow:
      case dsTableRowGroup: case dsTableCell:
        return false;
      default:
        break;
    }
    if (e->IsReplacedElement() || AsTableElement(e) || AsTableCell(e) || AsTableRow(e)) return false;
  }
  return true;
}

bool PagedTableOwner(TElement* E) {
  int32_t guard = 0;
  for (TElement* e = E; e && guard < MaxElementDepth; e = e->GetParent(), ++guard) {
    if (e == e->Document) return true;
    if (!e->FStyle || Absolute(e) || e->IsFloated() || Float(*e->FStyle) == fFootNote) return false;
    // An inline box (an inline table too) is laid out whole and shown in slices with its line.
    switch (e->DisplayOf()) {
      case dsInlineBlock: case dsInlineFlex: case dsInlineTable:
        return false;
      default:
        break;
    }
  }
  return true;
}

// ---- The paged steps of the line breaker ----

void TFlow::ResetPrinted() {
  FirstNonPrintedBlock = FirstBlocktoPrint = LastBlocktoPrint = nullptr;
  PrintedAll = false;
  PagedReach = nullptr;
  PagedTouched = false;
}

float TFlow::PagedOriginY() {
  // Found again for every use: a first child's margin collapsing into the owner's moves it.
  const float y = Owner->GetRealTop() + Owner->InnerRect().Top + Owner->VDelta;
  return std::isfinite(y) ? y : 0;
}

THtLineBlock* TFlow::BeginPagedPass() {
  FPaged = TPagedPass();
  THtDocument* D = Owner->Document;
  if (!D || !D->LayingOutPages()) return FirstBlock;
  if (!PagedFlowOwner(Owner)) {
    // Laid out whole: every run is printed with the box.
    FirstBlocktoPrint = FirstBlock;
    LastBlocktoPrint = nullptr;
    return FirstBlock;
  }
  FPaged.On = true;
  THtLineBlock* start = PrintedAll ? nullptr : (FirstNonPrintedBlock ? FirstNonPrintedBlock : FirstBlock);
  // The text indent belongs to the first line of the content, not to a page's first.
  if (start != FirstBlock) FX0 = 0;
  // The runs an earlier pass laid out are laid out again.
  for (THtLineBlock* b = PagedTouched ? start : FirstBlock; b && !(PagedTouched && b == PagedReach);
       b = b->NextBlock)
    b->Flags.Exclude(trfProcessed);
  PagedTouched = true;
  FirstBlocktoPrint = start;
  while (FirstBlocktoPrint && FirstBlocktoPrint->Flags.Contains(trfHidden) && FirstBlocktoPrint->NextBlock)
    FirstBlocktoPrint = FirstBlocktoPrint->NextBlock;
  if (!start) FirstBlocktoPrint = nullptr;
  LastBlocktoPrint = nullptr;
  FPaged.HadContent = D->PageHasContent;
  FPaged.Avoid = Owner != D && Owner->FStyle && PageBreakInside(*Owner->FStyle) == pbAvoid;
  FPaged.OriginY = PagedOriginY();
  FPaged.PrevExtra = ColumnExtra;
  FPaged.Limit = D->PageBottom() + ColumnExtra;
  if (const int32_t cols = Columns(); cols > 1) {
    const float extra = float(cols - 1) * std::max(0.0f, FPaged.Limit - FPaged.OriginY - StartY);
    ColumnExtra += extra;
    FPaged.Limit += extra;
  }
  return start;
}

bool TFlow::PagedBreakBefore(THtLineBlock* C) {
  TElement* E = C->E;
  if (E->IsText() || C != E->FirstRun() || !E->FStyle || PageBreakBefore(*E->FStyle) != pbAlways ||
      E->Flags.Contains(efPBBeforeProcessed))
    return false;
  THtDocument* D = Owner->Document;
  E->Flags.Include(efPBBeforeProcessed);
  ++D->PageBreakCount;
  if (TPagedLayout* L = CurrentPagedLayout(D)) {
    L->Marked.push_back(E);
    L->Breaks.push_back(E);
  }
  if (!D->PageHasContent) return false;
  EndPage(Owner, C);
  return true;
}

bool TFlow::PagedFloatFits(THtLineBlock* C, float Top, float H) {
  THtDocument* D = Owner->Document;
  const float bottom = PagedOriginY() + Top + H;
  if (bottom <= FPaged.Limit + 0.5f || H >= D->PageLimit / 2 || !D->PageHasContent) return true;
  // Taken back: it starts the next page.
  C->Flags.Exclude(trfProcessed);
  EndPage(Owner, C);
  return false;
}

void TFlow::EndPage(TElement* Incomplete, THtLineBlock* Resume) {
  ClearComplete(Incomplete);
  LastBlocktoPrint = Resume;
  FPaged.Stop = true;
}

int32_t TFlow::PagedTallFloat(THtLineBlock* C) {
  TElement* E = C->E;
  THtDocument* D = Owner->Document;
  TPagedLayout* L = CurrentPagedLayout(D);
  if (!L) return 0;
  // A float an earlier page cut goes on with what that page did not show.
  PagedSliceShift(E);
  const float top = PagedOriginY() + E->OuterRect.Top;
  const float bottom = PagedOriginY() + E->OuterRect.Bottom - std::max(0.0f, E->MarginBottom);
  if (!(bottom > FPaged.Limit + 0.5f)) return 0;
  if (!L->Slice(E, top, FPaged.Limit, D->PageHasContent)) {
    // Nothing of it fits below the page's content: it starts the next page.
    C->Flags.Exclude(trfProcessed);
    EndPage(Owner, C);
    return 2;
  }
  // The page ends after the slice: what follows the float goes on beside the rest of it.
  EndPage(E, C == LastBlock ? nullptr : C->NextBlock);
  return 1;
}

bool TFlow::PagedRunAvoids(THtLineBlock* C, bool First, float LineH) {
  TElement* E = C->E;
  THtDocument* D = Owner->Document;
  if (E->IsText() || !E->FStyle || PageBreakInside(*E->FStyle) != pbAvoid || Absolute(Owner)) return false;
  const float h = C->LogicalHeight;
  // Only a run that makes the line taller can carry it past the page bottom.
  if (!(h > LineH + 1) || !D->PageHasContent || !(h < D->PageLimit / 2)) return false;
  if (!(PagedOriginY() + FY + h > FPaged.Limit + 0.5f)) return false;
  ClearComplete(Owner);
  if (First) {
    LastBlocktoPrint = C;
    FPaged.Stop = true;
  }
  return true;
}

void TFlow::SavePagedLine() {
  FPaged.SavedFY = FY;
  FPaged.SavedBottom = FBottom;
  FPaged.SavedWidth = ContentWidth;
  FPaged.SavedContent = Owner->Document->PageHasContent;
}

bool TFlow::PagedInlineLineCrosses(THtLineBlock* First) {
  float lineTop = 0;
  const bool continued = PagedInlineBox(lineTop);
  const THtLineInfo& li = Lines.back();
  const float bottom = PagedOriginY() + li.Y + li.Height;
  if (!(bottom > FPaged.Limit + 0.5f)) {
    // The line's last slice: what the earlier pages printed of it is not printed again.
    if (continued) PagedHoldLine(lineTop, std::numeric_limits<float>::infinity());
    return false;
  }
  THtLineBlock* next;
  if (FPaged.Avoid && FPaged.HadContent)
    next = FirstBlocktoPrint;  // the box that avoids breaks goes to the next page whole
  else if (FPaged.SavedContent)
    next = First;
  else  // the page's first content stays, cut when it is taller than the page
    return PagedSliceInline(lineTop, continued);
  FY = FPaged.SavedFY;
  FBottom = FPaged.SavedBottom;
  ContentWidth = FPaged.SavedWidth;
  Lines.pop_back();
  EndPage(Owner, next);
  return true;
}

namespace {

// Whether run B of a line is an inline box the pages may show in slices (laid out whole, not
// replaced).
bool SliceableInline(const THtLineBlock* B) {
  TElement* e = B->E;
  return !e->IsText() && !RunIsMarker(B) && !B->Flags.Contains(trfOutofFlow) && e->IsAtomicInline() &&
         !e->IsReplacedElement() && B == e->FirstRun();
}

}  // namespace

bool TFlow::PagedInlineBox(float& LineTop) {
  TPagedLayout* L = CurrentPagedLayout(Owner->Document);
  if (Lines.empty()) return false;
  THtLineInfo& li = Lines.back();
  LineTop = PagedOriginY() + li.Y;
  if (!L) return false;
  // The boxes of the line an earlier page cut were cut at one height: the line goes on from
  // there, moved up by what that page showed of it.
  float shift = 0;
  bool continued = false;
  int32_t guard = 0;
  for (THtLineBlock* b = li.FirstBox; b && guard < 10000000; b = b->NextBlock, ++guard) {
    if (SliceableInline(b))
      if (auto it = L->Shown.find(b->E); it != L->Shown.end()) {
        if (!continued) shift = it->second + (b->E->OuterRect.Top - li.Y);
        continued = true;
        L->Continued.push_back(b->E);
      }
    if (b == li.LastBox) break;
  }
  if (!continued || !std::isfinite(shift)) return false;
  L->ClipTop = std::max(L->ClipTop, LineTop);
  ShiftLine(Lines.size() - 1, 0, -shift);
  FY -= shift;
  FBottom = std::max(FPaged.SavedBottom, FY);
  return true;
}

void TFlow::PagedHoldLine(float Top, float Bottom) {
  TPagedLayout* L = CurrentPagedLayout(Owner->Document);
  if (!L || Lines.empty()) return;
  const THtLineInfo& li = Lines.back();
  const float origin = PagedOriginY();
  // Text and boxes of the line are printed on the page whose slice of it holds their middle;
  // the boxes shown in slices print their own slices.
  int32_t guard = 0;
  for (THtLineBlock* b = li.FirstBox; b && guard < 10000000; b = b->NextBlock, ++guard) {
    if (!(SliceableInline(b) && L->Sliced(b->E))) {
      const float mid = origin + b->Top + b->LogicalHeight / 2;
      if (!(mid >= Top && mid < Bottom)) L->HeldRuns.insert(b);
    }
    if (b == li.LastBox) break;
  }
}

bool TFlow::PagedSliceInline(float LineTop, bool Continued) {
  THtDocument* D = Owner->Document;
  TPagedLayout* L = CurrentPagedLayout(D);
  if (!L || Lines.empty()) return false;
  const THtLineInfo& li = Lines.back();
  const float origin = PagedOriginY();
  // The boxes of the line the page bottom cuts (a box beside them that ends above it is printed
  // whole on the page that holds its middle).
  std::vector<std::pair<TElement*, float>> cut;
  int32_t guard = 0;
  for (THtLineBlock* b = li.FirstBox; b && guard < 10000000; b = b->NextBlock, ++guard) {
    if (SliceableInline(b)) {
      TElement* e = b->E;
      const float top = origin + e->OuterRect.Top;
      const float bottom = origin + e->OuterRect.Bottom - std::max(0.0f, e->MarginBottom);
      if (std::isfinite(top) && bottom > FPaged.Limit + 0.5f) cut.emplace_back(e, top);
    }
    if (b == li.LastBox) break;
  }
  if (cut.empty()) {
    // Nothing on the line can be cut (it is kept and clipped at the page bottom).
    if (Continued) PagedHoldLine(LineTop, std::numeric_limits<float>::infinity());
    return false;
  }
  const float at = L->SliceLine(cut, LineTop, FPaged.Limit);
  PagedHoldLine(LineTop, at);
  // The next page lays the line out again from its start and goes on with the boxes' rest.
  L->LineStarts[this] = li.FirstBox;
  for (const auto& c : cut) ClearComplete(c.first);
  EndPage(Owner, li.LastBox == LastBlock ? nullptr : li.LastBox->NextBlock);
  return true;
}

bool TFlow::PagedBlockLine(THtLineBlock* C, bool Laid) {
  TElement* B = C->E;
  THtDocument* D = Owner->Document;
  TPagedLayout* L = CurrentPagedLayout(D);
  auto takeBack = [&](THtLineBlock* Next) {
    FY = FPaged.SavedFY;
    FBottom = FPaged.SavedBottom;
    ContentWidth = FPaged.SavedWidth;
    if (!Lines.empty()) Lines.pop_back();
    EndPage(Owner, Next);
    return true;
  };
  // A box that avoids breaks inside goes to the next page whole when the page held content.
  const bool moveOwner = FPaged.Avoid && FPaged.HadContent;
  if (!B->Flags.Contains(efCompletelyDrawn)) {
    // B stopped at the page bottom.
    if (moveOwner) return takeBack(FirstBlocktoPrint);
    const bool nothing = B->SelfFlow && PagedFlowOwner(B) ? B->SelfFlow->PrintedNothing() : !Laid;
    if (nothing) return takeBack(C);
    LastBlocktoPrint = C->NextBlock;
    FPaged.Stop = true;
    return true;
  }
  const float top = PagedOriginY() + B->OuterRect.Top;
  const float bottom = PagedOriginY() + B->OuterRect.Bottom - std::max(0.0f, B->MarginBottom);
  const bool ownLines = B->SelfFlow && B->SelfFlow->LastBlock && PagedFlowOwner(B);
  if (bottom > FPaged.Limit + 0.5f && !ownLines) {
    // A box laid out whole crosses the page bottom.
    if (moveOwner) return takeBack(FirstBlocktoPrint);
    const bool content = FPaged.SavedContent;
    const bool keep = B->IsReplacedElement() || (B->FStyle && PageBreakInside(*B->FStyle) == pbAvoid);
    if (content && keep && bottom - top <= D->PageLimit + 0.5f) return takeBack(C);
    if (L) {
      // Inside a table cell the box clips only itself (the cell's flow goes on after it on the
      // next page, with the rest of the box first).
      if (!(InsideTableCell(Owner) ? L->SliceInCell(B, top, FPaged.Limit, content)
                                   : L->Slice(B, top, FPaged.Limit, content)))
        return takeBack(C);
      EndPage(B, C->NextBlock);
      return true;
    }
  }
  // A forced break after B ends the page.
  if (B->FStyle && PageBreakAfter(*B->FStyle) == pbAlways && !B->Flags.Contains(efPBAfterProcessed)) {
    B->Flags.Include(efPBAfterProcessed);
    ++D->PageBreakCount;
    if (L) {
      L->Marked.push_back(B);
      L->Breaks.push_back(B);
    }
    D->PageHasContent = true;
    EndPage(Owner, C->NextBlock);
    return true;
  }
  return false;
}

bool TFlow::PagedLinePlaced(THtLineBlock* Next) {
  THtDocument* D = Owner->Document;
  if (!D || !D->LayingOutPages()) return false;
  if (FPaged.On || CountsAsContent(Owner)) D->PageHasContent = true;
  if (FPaged.On && !FPaged.Stop && !Owner->Flags.Contains(efCompletelyDrawn)) {
    LastBlocktoPrint = Next;
    FPaged.Stop = true;
  }
  return FPaged.Stop;
}

void TFlow::PagedPassDone(THtLineBlock* Next) {
  PagedReach = LastBlocktoPrint;
  if (!LastBlocktoPrint) return;
  for (THtLineBlock* b = LastBlocktoPrint; b; b = b->NextBlock) {
    b->Flags.Exclude(trfProcessed);
    if (b == Next) break;
  }
}

void TFlow::EndPagedPass() {
  if (!FPaged.On) return;
  if (!FPaged.Stop) LastBlocktoPrint = nullptr;
  if (Lines.empty()) {
    Lines.emplace_back();
    Lines.back().Y = StartY;
  }
  ColumnExtra = FPaged.PrevExtra;
}

bool TFlow::PagedTopMargin(TElement* B, int32_t A, int32_t& R) {
  THtDocument* D = Owner->Document;
  // A block continued from an earlier page does not collapse its margin again.
  if (B->SelfFlow && B->StartPage >= 0 && B->StartPage < D->Page) {
    R = 0;
    return true;
  }
  // Nothing on a later page yet: the margin falls at the page's top and is dropped.
  if (D->Page > 0 && !D->PageHasContent) {
    R = std::max(0, A);
    return true;
  }
  // The first line of a continued pass has nothing above it on this page to collapse with.
  if (Line == 0 && FirstBlocktoPrint != FirstBlock) {
    R = 0;
    return true;
  }
  return false;
}

void TFlow::PagedSliceShift(TElement* B) {
  TPagedLayout* L = CurrentPagedLayout(Owner->Document);
  if (!L) return;
  auto it = L->Shown.find(B);
  if (it == L->Shown.end()) return;
  const float shown = it->second;
  L->Continued.push_back(B);
  const float lineTop = PagedOriginY() + B->OuterRect.Top;
  if (L->InCell.count(B)) {
    // A box cut inside a cell shows the rest from where it stands in its cell.
    B->OffsetRects(0, -shown);
    L->Bands[B] = {shown, std::numeric_limits<float>::infinity()};
    return;
  }
  float band = 0;
  ITableElement* t = AsTableElement(B);
  rtl::TRectF header;
  if (t) {
    float bodyTop = 0, bodyBottom = 0;
    // A page that continues the table's body repeats its header rows first.
    if (t->RepeatedHeader(header, bodyTop, bodyBottom) && header.Height() > 0 &&
        header.Height() <= Owner->Document->PageLimit / 2 && shown >= header.Bottom - lineTop - 0.01f &&
        shown < bodyBottom - lineTop - 0.5f)
      band = header.Height();
  }
  const float dy = -(shown - band);
  B->OffsetRects(0, dy);
  const float start = lineTop + band;
  L->ClipTop = std::max(L->ClipTop, start);
  if (band > 0) {
    L->HasHeader = true;
    L->HeaderBand = rtl::TRectF(header.Left, header.Top + dy, header.Right, header.Bottom + dy);
    L->HeaderAt = lineTop;
  }
  if (t) {
    std::vector<std::pair<TElement*, rtl::TRectF>> cells;
    t->SpanningCells(cells);
    for (const auto& c : cells)
      if (c.second.Top < start - 0.5f && c.second.Bottom > start + 0.5f)
        L->Carried.emplace_back(c.first, rtl::TRectF(c.second.Left, start, c.second.Right, c.second.Bottom));
  }
}

// ---- Columns ----

bool TFlow::DistributePagedColumns(int32_t Columns, float Gap) { return PagedColumns(Columns, Gap); }

bool TFlow::PagedColumns(int32_t Columns, float Gap) {
  const size_t n = Lines.size();
  if (n == 0 || Columns < 2 || !Owner) return false;
  // A line whose block declares break-after: column ends its column.
  auto breakAfter = [&](size_t k) {
    const THtLineInfo& li = Lines[k];
    if (!li.IsBlock || !li.FirstBox || !li.FirstBox->E || li.FirstBox->E->IsText()) return false;
    TElement* e = li.FirstBox->E;
    return e->FStyle && BreakAfter(*e->FStyle) == cbaColumn;
  };
  bool breaks = false;
  for (size_t k = 0; k + 1 < n && !breaks; ++k) breaks = breakAfter(k);
  const float start = Lines[0].Y;
  // The room of the page's columns below the first line (unbounded on screen).
  const float room = FPaged.On ? std::max(0.0f, Owner->Document->PageBottom() + FPaged.PrevExtra -
                                                    (PagedOriginY() + start))
                               : std::numeric_limits<float>::infinity();
  // Balanced columns that fit on the page need nothing more than the balancing.
  if (!breaks && !FPaged.Stop && (FBottom - start) / float(Columns) + Lines[0].Height <= room) return false;
  auto lineEnd = [&](size_t k) { return k + 1 < n ? Lines[k + 1].Y : FBottom; };
  const float colW = ColumnWidth(Columns, Gap);
  const float rest = FBottom - start;
  // The last set of columns is balanced; the others fill their page.
  const bool last = !breaks && !FPaged.Stop && rest <= room * float(Columns);
  const float target = last ? std::ceil(rest / float(Columns)) : room;
  float setBottom = start;
  size_t i = 0;
  for (int32_t col = 0; col < Columns && i < n; ++col) {
    const float top = Lines[i].Y;
    size_t j = i + 1;
    if (col == Columns - 1 && (last || !FPaged.On))
      j = n;
    else
      while (j < n && !breakAfter(j - 1) && lineEnd(j) - top <= target + 0.5f) ++j;
    // A column that cannot hold its first line on a page with content leaves it to the next.
    if (FPaged.On && lineEnd(i) - top > room + 0.5f && (col > 0 || Owner->Document->PageHasContent)) break;
    const float dx = float(col) * (colW + Gap), dy = start - top;
    for (size_t k = i; k < j; ++k) ShiftLine(k, dx, dy);
    setBottom = std::max(setBottom, start + lineEnd(j - 1) - top);
    i = j;
  }
  if (i < n) {
    // The lines beyond the page's columns go to the next page.
    LastBlocktoPrint = Lines[i].FirstBox;
    Lines.resize(std::max<size_t>(i, 1));
    if (i == 0) {
      Lines[0] = THtLineInfo();
      Lines[0].Y = start;
      LastBlocktoPrint = FirstBlocktoPrint;
    }
    ClearComplete(Owner);
    FPaged.Stop = true;
  }
  FBottom = setBottom;
  return true;
}

// ---- What a page printed ----

namespace {

bool VisibleTextRun(const THtLineBlock* b) {
  return !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfBlank) && b->Count > 0 &&
         !b->Flags.Contains(trfLineBreak);
}

struct TWalk {
  int32_t Page;
  bool Commit;
  TPrintedPage& Out;
  const TPagedLayout* L;

  void Stamp(THtLineBlock* b) {
    ++Out.Runs;
    if (b->PrintedPage < 0) ++Out.NewRuns;
    if (TElement* e = b->E) {
      // Texts and generated boxes count at their element's place (the layout makes texts of its
      // own, numbered after every element of the tree).
      int32_t guard = 0;
      for (TElement* p = e->GetParent(); p && guard < MaxElementDepth && (e->IsText() || p->Before == e || p->After == e);
           p = p->GetParent(), ++guard)
        e = p;
      Out.LastIndex = std::max(Out.LastIndex, e->Index);
    }
    if (!Commit) return;
    b->PrintedPage = Page;
    if (b->E && (Out.Stamped.empty() || Out.Stamped.back() != b->E)) Out.Stamped.push_back(b->E);
  }
  void NoteContent(TElement* E, const THtLineBlock* b) {
    if (Out.FirstContent) return;
    if (E->IsText() ? VisibleTextRun(b) : E->IsReplacedElement()) Out.FirstContent = E;
  }
  // Whether the reference mark of footnote E (its place in the text) lies in the page's slice;
  // True for other page furniture.
  bool InSlice(TElement* E, float Top, float Bottom) const {
    TElement* m = FootnoteMark(E);
    const THtLineBlock* b = m ? m->FirstRun() : nullptr;
    if (!b) return true;
    const float mid = m->GetRealTop() + b->Top + b->LogicalHeight / 2;
    return mid >= Top && mid < Bottom;
  }

  // A box laid out whole: every run of its subtree is printed with it; of a box shown in
  // slices (not a table, whose rows are kept whole), the lines of text whose middle lies in
  // the page's slice only (a line of text is on one page, though its glyph box may reach
  // across the cut).
  void Whole(TElement* Root) {
    const bool slice = L && L->Sliced(Root) && !AsTableElement(Root);
    // The lines of the slice: between where the earlier pages left the box and its own cut (two
    // boxes cut on one page are cut at heights of their own), or in the band of a box cut in a
    // cell.
    float clipTop = 0, clipBottom = 0;
    if (slice) {
      L->SliceBand(Root, clipTop, clipBottom);
      if (auto band = L->Bands.find(Root); band != L->Bands.end()) {
        const float top = Root->GetRealTop() + Root->OuterRect.Top;
        clipTop = top + band->second.first;
        clipBottom = top + band->second.second;
      }
    }
    std::vector<TElement*> stack{Root}, rows;
    for (size_t guard = 0; !stack.empty() && guard < 10000000; ++guard) {
      TElement* e = stack.back();
      stack.pop_back();
      if (e->Depth >= MaxElementDepth) continue;
      if (e != Root && Furniture(e)) {
        // Of a box shown in slices, the page of the slice that holds the reference.
        if (!slice || InSlice(e, clipTop, clipBottom)) Out.Furniture.push_back(e);
        continue;
      }
      if (e != Root && !e->IsText()) {
        Out.Elements.push_back(e);
        if (Commit && e->StartPage < 0) e->StartPage = Page;
      }
      // A cell whose flow goes on page by page prints the runs its flow laid out on the page.
      const bool pagedCell = e != Root && e->SelfFlow && AsTableCell(e) && PagedFlowOwner(e);
      const float y = slice && e->IsText() ? e->GetRealTop() : 0;
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        THtLineBlock* b = e->LineBlocks.GetBlock(i);
        if (b->Flags.Contains(trfHidden)) {
          if (Commit) b->PrintedPage = Page;
          continue;
        }
        if (slice && e->IsText()) {
          const float mid = y + b->Top + b->LogicalHeight / 2;
          if (!(mid >= clipTop && mid < clipBottom)) continue;
        }
        Stamp(b);
        NoteContent(e, b);
      }
      if (e->IsText()) continue;
      if (pagedCell) {
        Run(e->SelfFlow.get());
        continue;
      }
      if (TElement* a = AsElement(e->After)) stack.push_back(a);
      // A table laid out for the page prints only the page's rows; committing the page moves
      // its windows on.
      rows.clear();
      if (ITableElement* t = AsTableElement(e); t && t->PageRowElements(rows)) {
        if (Commit) t->CommitPageRows(Page);
        stack.insert(stack.end(), rows.rbegin(), rows.rend());
      } else
        for (int32_t i = e->ChildCount(); i-- > 0;)
          if (TElement* c = e->GetChild(i)) stack.push_back(c);
      if (TElement* b = AsElement(e->Before)) stack.push_back(b);
    }
  }

  struct TFrame {
    TFlow* F;
    THtLineBlock* B;
    THtLineBlock* End;
    THtLineBlock* Resume;
    bool Incomplete;
    bool Any;
  };

  void Run(TFlow* Root) {
    std::vector<TFrame> st;
    auto push = [&](TFlow* F) {
      st.push_back({F, F->FirstBlocktoPrint, F->LastBlocktoPrint, F->FirstNonPrintedBlock, false, false});
    };
    push(Root);
    for (size_t guard = 0; !st.empty() && guard < 100000000; ++guard) {
      TFrame& f = st.back();
      if (!f.B || f.B == f.End) {
        // A flow that printed nothing is left as it is.
        if (Commit && f.Any) {
          f.F->FirstNonPrintedBlock = f.Incomplete ? f.Resume : f.End;
          if (L && L->LineStarts.count(f.F)) f.F->FirstNonPrintedBlock = L->LineStarts.at(f.F);
          f.F->PrintedAll = f.F->FirstNonPrintedBlock == nullptr;
        }
        st.pop_back();
        continue;
      }
      THtLineBlock* b = f.B;
      f.B = b->NextBlock;
      f.Any = true;
      TElement* E = b->E;
      if (b->Flags.Contains(trfHidden)) {
        if (Commit) b->PrintedPage = Page;
        if (!f.Incomplete) f.Resume = b->NextBlock;
        continue;
      }
      // The next page continues at the first run whose element was not completely drawn.
      if (!f.Incomplete) {
        if (!b->Flags.Contains(trfInlineEnd) && E->Flags.Contains(efCompletelyDrawn)) {
          f.Resume = b->NextBlock;
        } else if (!E->IsText() && !E->Flags.Contains(efCompletelyDrawn) &&
                   (E->SelfFlow || (L && L->Sliced(E))) && !Absolute(E) &&
                   !(E->FStyle && Opacity(*E->FStyle) <= kOpacityZero)) {
          f.Incomplete = true;
          f.Resume = b;
        }
      }
      if (L && L->HeldRuns.count(b)) continue;
      Stamp(b);
      NoteContent(E, b);
      if (E->IsText() || b != E->FirstRun()) continue;
      Out.Elements.push_back(E);
      if (Commit && E->StartPage < 0) E->StartPage = Page;
      if (Furniture(E)) {
        Out.Furniture.push_back(E);
        continue;
      }
      if (E->DisplayOf() == dsInline && !E->IsReplacedElement()) continue;
      if (E->SelfFlow && PagedFlowOwner(E)) {
        // Hidden content leaves nothing for later pages.
        if (E->FStyle && E->FStyle->Visibility == cvHidden) {
          if (Commit) {
            E->SelfFlow->FirstNonPrintedBlock = E->SelfFlow->LastBlocktoPrint;
            E->SelfFlow->PrintedAll = E->SelfFlow->FirstNonPrintedBlock == nullptr;
          }
          continue;
        }
        push(E->SelfFlow.get());  // f is not used after this
      } else {
        Whole(E);
      }
    }
  }
};

}  // namespace

void WalkPrintedPage(THtDocument& Doc, const TPagedLayout* L, int32_t Page, bool Commit, TPrintedPage& Out) {
  Out = TPrintedPage();
  if (!Doc.SelfFlow) return;
  TWalk w{Page, Commit, Out, L};
  w.Run(Doc.SelfFlow.get());
}

void ClearCompletelyDrawn(TElement* E, bool Subtree) {
  if (!E) return;
  THtDocument* D = E->Document;
  const bool track = D && D->TrackIncomplete;
  auto clear = [&](TStyledHTMLNode* N) {
    if (!N->Flags.Contains(efCompletelyDrawn)) return;
    N->Flags.Exclude(efCompletelyDrawn);
    if (track) D->Incomplete.push_back(N);
  };
  // The boxes around E: a box is complete only when everything inside it is.
  int32_t guard = 0;
  for (TStyledHTMLNode* n = E; n && guard <= MaxElementDepth; n = n->StyledParent(), ++guard) clear(n);
  if (!Subtree) return;
  std::vector<TStyledHTMLNode*> stack;
  auto push = [&stack](TStyledHTMLNode* N) {
    if (N->FNodes)
      for (THtNode* c : *N->FNodes)
        if (c->ClassType()->InheritsFrom(&TStyledHTMLNode::ClassRef)) stack.push_back(static_cast<TStyledHTMLNode*>(c));
    for (TStyledHTMLNode* p : {N->Before, N->After})
      if (p) stack.push_back(p);
  };
  for (TStyledHTMLNode* p : {E->Before, E->After})
    if (p) clear(p);
  push(E);
  for (size_t steps = 0; !stack.empty() && steps < 10000000; ++steps) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    clear(n);
    push(n);
  }
}

void MarkPageStart(THtDocument& Doc) {
  if (!Doc.TrackIncomplete) {
    // The first page of the pass: the whole tree, then only what the layouts clear.
    Doc.SetFlag(efCompletelyDrawn, true, false, true);
    Doc.Incomplete.clear();
    Doc.TrackIncomplete = true;
    return;
  }
  for (TStyledHTMLNode* n : Doc.Incomplete) n->Flags.Include(efCompletelyDrawn);
  Doc.Incomplete.clear();
}

void EndPageStarts(THtDocument& Doc) {
  Doc.TrackIncomplete = false;
  Doc.Incomplete.clear();
  Doc.Incomplete.shrink_to_fit();
}

void ClearPrintedStamp(TElement* E) {
  // The forced breaks of an earlier pass are taken again.
  E->Flags.Exclude(efPBBeforeProcessed);
  E->Flags.Exclude(efPBAfterProcessed);
  for (int32_t i = 0; i < E->LineBlocks.Count(); ++i) E->LineBlocks.GetBlock(i)->PrintedPage = -1;
  for (TStyledHTMLNode* p : {E->Before, E->After})
    if (TElement* pe = AsElement(p))
      for (int32_t i = 0; i < pe->LineBlocks.Count(); ++i) pe->LineBlocks.GetBlock(i)->PrintedPage = -1;
}

void ClearPrintedStamps(THtDocument& Doc) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (TElement* e = AsElement(n)) ClearPrintedStamp(e);
}

bool PrintedCompletely(TElement* E, const TPagedLayout& L) {
  if (!E) return true;
  // Inside a box shown in slices, or a table that goes on to a later page (its rows are stamped
  // with the table), nothing is complete before the box is.
  int32_t guard = 0;
  for (TElement* a = E->GetParent(); a && a != a->Document && guard < MaxElementDepth; a = a->GetParent(), ++guard)
    if (L.Shown.count(a) || (AsTableElement(a) && !a->Flags.Contains(efCompletelyDrawn))) return false;
  if (E->IsText()) {
    for (int32_t i = E->LineBlocks.Count(); i-- > 0;) {
      const THtLineBlock* b = E->LineBlocks.GetBlock(i);
      if (VisibleTextRun(b)) return b->PrintedPage >= 0;
    }
    return true;
  }
  const THtLineBlock* r = E->FirstRun();
  if (!r || r->PrintedPage < 0) return false;
  if (L.Shown.count(E)) return false;
  return E->Flags.Contains(efCompletelyDrawn);
}

}  // namespace qv
