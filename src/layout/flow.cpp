#include "layout/flow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "canvas/hyphenation.h"
#include "css/css_float_manager.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/formatting_context.h"
#include "layout/layout_font.h"
#include "layout/tab_stops.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// Column counts from a file are bounded before they divide the width.
constexpr int32_t kMaxColumns = 1000;

bool IsMarker(const THtLineBlock* B) {
  return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

bool Collapses(TWhiteSpace ws) { return ws == wsNormal || ws == wsNowrap || ws == wsPreLine; }

// The white-space value that decides breaks at a run: that of its element for text and
// inline-level boxes, no wrapping for anything else.
TWhiteSpace EffectiveWhiteSpace(const THtLineBlock* B) {
  TElement* e = B->E;
  if (e->IsLineBreak()) return wsPreLine;
  if (B->TextWhiteSpace >= 0) return TWhiteSpace(B->TextWhiteSpace);
  if (e->IsText()) return static_cast<TTextElement*>(e)->WhiteSpaceMode();
  TDisplayStyle d = e->DisplayOf();
  if (d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable)
    return e->FStyle->WhiteSpace;
  return wsNowrap;
}

bool IsCollapsibleBlank(const THtLineBlock* B) {
  return B->Flags.Contains(trfBlank) && !B->Flags.Contains(trfLineBreak) &&
         Collapses(EffectiveWhiteSpace(B));
}

}  // namespace

void TFlow::Reset() {
  FirstBlock = LastBlock = nullptr;
  ResetPrinted();
  Lines.clear();
  StaleFrom = 0;
  StaleTo = -1;
  Line = 0;
  FX = FY = StartY = FBottom = 0;
  ContentWidth = MinWidth = MaxContentWidth = 0;
}

bool TFlow::AddBlock(THtLineBlock* Run) {
  Run->PreviousBlock = LastBlock;
  Run->NextBlock = nullptr;
  if (LastBlock)
    LastBlock->NextBlock = Run;
  else
    FirstBlock = Run;
  LastBlock = Run;
  return true;
}

int32_t TFlow::Columns() const { return std::clamp(Owner->ColumnCount(), 1, kMaxColumns); }

float TFlow::ColumnWidth(int32_t Columns, float Gap) const {
  float w = std::round(rtl::ClampLength(LineRoom(Owner)));
  return std::max(0.0f, std::floor((w - float(Columns - 1) * Gap) / float(Columns)));
}

float TFlow::ColumnGapPx() const {
  TMeasure g = ColumnGap(*Owner->FStyle);
  if (g.GetAuto()) {
    const THtFont* f = Owner->GetFont();
    return f ? std::round(f->Height()) : 16;
  }
  return std::round(std::max(0.0f, rtl::ClampLength(g.Px())));
}

void TFlow::ShiftLine(size_t LineIndex, float DX, float DY) {
  THtLineInfo& li = Lines[LineIndex];
  li.Y += DY;
  for (THtLineBlock* b = li.FirstBox; b; b = b->NextBlock) {
    b->Left += DX;
    b->Top += DY;
    if (!b->E->IsText() && !IsMarker(b)) b->E->OffsetRects(DX, DY);
    if (b == li.LastBox) break;
  }
}

bool TFlow::CanRelayoutLines() const {
  if (FPaged.On || PagedTouched || Owner->InPagedDocument() || IsVerticalOwner(Owner)) return false;
  const TDisplayStyle d = Owner->DisplayOf();
  if (d == dsFlex || d == dsInlineFlex || Columns() > 1) return false;
  const TBlockFloats* fm = Owner->FFloatMap;
  return !fm || ((!fm->LeftSide || fm->LeftSide->Bands.empty()) && (!fm->RightSide || fm->RightSide->Bands.empty()));
}

bool TFlow::PlaceBlockAgain(THtLineBlock* Run) {
  if (!Run || Run->Line < 0 || size_t(Run->Line) >= Lines.size()) return false;
  const size_t L = size_t(Run->Line);
  if (!Lines[L].IsBlock || Lines[L].FirstBox != Run || !Run->Flags.Contains(trfBlock) ||
      Run->Flags.Contains(trfOutofFlow))
    return false;
  // Where the line started: the end of the line before it.
  float y = StartY;
  if (L > 0) {
    const THtLineInfo& prev = Lines[L - 1];
    if (prev.IsBlock) {
      // A block line ends at its block's margin box, unless the block was moved after it.
      TElement* B = prev.FirstBox ? prev.FirstBox->E : nullptr;
      if (!B || B->IsText() || B->FStyle->FPosition != epStatic) return false;
      y = B->OuterRect.Bottom;
    } else {
      y = prev.Y + prev.Height;
    }
  }
  // The last block of the flow gave its bottom margin to the owner: its line keeps that cut.
  const float cut = Run->LogicalHeight - Lines[L].Height;
  TLineLengthScope lineLength(Owner);
  const int32_t line = Line;
  const float fy = FY, bottom = FBottom, width = ContentWidth;
  Line = int32_t(L);
  FY = y;
  PlaceBlockLine(Run);
  Lines[L].Height -= cut;
  Line = line;
  FY = fy;
  FBottom = bottom;
  ContentWidth = width;
  return true;
}

void TFlow::BlockLineGrew(THtLineBlock* Run, float DY) {
  const size_t L = size_t(Run->Line);
  if (L >= Lines.size() || DY == 0) return;
  Lines[L].Height += DY;
  Lines[L].Ascent += DY;
  for (size_t k = L + 1; k < Lines.size(); ++k) {
    // Runs without content in front of a block stand on its line outside FirstBox..LastBox.
    if (Lines[k].IsBlock && Lines[k].FirstBox)
      for (THtLineBlock* b = Lines[k].FirstBox->PreviousBlock; b && b->Line == int32_t(k); b = b->PreviousBlock)
        if (!b->Flags.Contains(trfOutofFlow)) b->Top += DY;
    ShiftLine(k, 0, DY);
  }
  FBottom += DY;
}

bool TFlow::ChainOfBlocksAndTexts() const {
  if (Owner->Before || Owner->After || !Owner->FNodes) return false;
  const THtLineBlock* b = FirstBlock;
  for (int32_t i = 0; i < Owner->FNodes->Count(); ++i) {
    TElement* c = AsElement(Owner->FNodes->GetNode(i));
    if (!c || c->Hidden()) continue;
    if (!c->IsText()) {
      THtLineBlock* run = c->FirstRun();
      // (A box out of flow keeps one run too; what it changes is asked for apart.)
      if (!run || c->LineBlocks.Count() != 1 || c->Before || c->After ||
          !(run->Flags.Contains(trfBlock) || run->Flags.Contains(trfOutofFlow)))
        return false;
    }
    for (int32_t k = 0; k < c->LineBlocks.Count(); ++k) {
      if (b != c->LineBlocks.GetBlock(k)) return false;
      b = b->NextBlock;
    }
  }
  return b == nullptr;
}

bool TFlow::Chains(const THtLineBlock* Run) const {
  if (!Run) return false;
  // The search is bounded: a run not found within it counts as not chained here, and the caller
  // empties the flow for a whole layout, after which its runs are found at once. So a block of one
  // long line whose children go one by one stays linear.
  int32_t budget = 4096;
  // Where the run was placed first: its line, with the runs without content before it.
  if (Run->Line >= 0 && size_t(Run->Line) < Lines.size() && Lines[size_t(Run->Line)].FirstBox) {
    const THtLineInfo& li = Lines[size_t(Run->Line)];
    for (const THtLineBlock* b = li.FirstBox; b && b->Line == Run->Line && --budget > 0; b = b->PreviousBlock)
      if (b == Run) return true;
    // From both ends of the line at once: runs taken out in order, first to last or last to first,
    // are found at once on a line of many.
    for (const THtLineBlock *f = li.FirstBox, *l = li.LastBox; f && l && --budget > 0;) {
      if (f == Run || l == Run) return true;
      if (f == l || f->NextBlock == l) break;
      f = f->NextBlock;
      l = l->PreviousBlock;
    }
  }
  for (const THtLineBlock* b = FirstBlock; b && --budget > 0; b = b->NextBlock)
    if (b == Run) return true;
  return false;
}

bool TFlow::TakeOut(THtLineBlock* First, THtLineBlock* Last) {
  if (!First || !Last || PagedTouched || FirstNonPrintedBlock || PagedReach || Owner->InPagedDocument()) return false;
  const TDisplayStyle d = Owner->FStyle ? Owner->DisplayOf() : dsBlock;
  if (d == dsFlex || d == dsInlineFlex || !Chains(First)) return false;
  std::vector<THtLineBlock*> out;
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    if (!b) return false;
    out.push_back(b);
    if (b == Last) break;
  }
  // The lines that held the runs: those that begin or end with one lose it.
  int32_t lo = std::numeric_limits<int32_t>::max(), hi = -1;
  for (THtLineBlock* b : out)
    if (b->Line >= 0 && size_t(b->Line) < Lines.size()) {
      lo = std::min(lo, b->Line);
      hi = std::max(hi, b->Line);
    }
  THtLineBlock* prev = First->PreviousBlock;
  THtLineBlock* next = Last->NextBlock;
  if ((prev ? prev->NextBlock != First : FirstBlock != First) || (next ? next->PreviousBlock != Last : LastBlock != Last))
    return false;
  std::vector<const THtLineBlock*> sorted(out.begin(), out.end());
  std::sort(sorted.begin(), sorted.end());
  auto taken = [&sorted](const THtLineBlock* B) { return B && std::binary_search(sorted.begin(), sorted.end(), B); };
  for (int32_t k = lo; k <= hi; ++k) {
    THtLineInfo& li = Lines[size_t(k)];
    const bool first = taken(li.FirstBox), last = taken(li.LastBox);
    if (first && last) {
      li.FirstBox = li.LastBox = nullptr;
      li.IsBlock = false;
    } else if (first) {
      li.FirstBox = next;
    } else if (last) {
      li.LastBox = prev;
    }
  }
  if (prev)
    prev->NextBlock = next;
  else
    FirstBlock = next;
  if (next)
    next->PreviousBlock = prev;
  else
    LastBlock = prev;
  for (THtLineBlock* b : out) {
    b->NextBlock = b->PreviousBlock = nullptr;
    b->Line = -1;
  }
  if (hi < 0) {
    // Runs on no known line: every line is in doubt.
    lo = 0;
    hi = int32_t(Lines.size()) - 1;
  }
  if (hi >= lo) {
    StaleFrom = HasStaleLines() ? std::min(StaleFrom, lo) : lo;
    StaleTo = std::max(StaleTo, hi);
  }
  return true;
}

namespace {

// White space of a text between blocks: its runs join the next block's line and take no room.
bool IsBlankBetweenBlocks(TElement* C) {
  if (!C->IsText()) return false;
  auto* t = static_cast<TTextElement*>(C);
  const TWhiteSpace ws = t->WhiteSpaceMode();
  if (ws != wsNormal && ws != wsNowrap) return false;
  for (Char ch : t->Content())
    if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n' && ch != u'\f') return false;
  return true;
}

bool IsPlainChildBlock(TElement* C) {
  if (C->IsText() || !C->FStyle || C->Before || C->After || C->Flags.Contains(efVertical)) return false;
  if (C->FStyle->FPosition != epStatic || C->IsFloated() || C->IsOutOfFlow()) return false;
  const TDisplayStyle d = C->DisplayOf();
  return d == dsBlock || d == dsListItem;
}

}  // namespace

void TFlow::ChainRange(THtLineBlock* PrevRun, int32_t From, int32_t To, THtLineBlock* NextRun, THtLineBlock* LastRun) {
  if (PrevRun) {
    PrevRun->NextBlock = nullptr;
    LastBlock = PrevRun;
  } else {
    FirstBlock = LastBlock = nullptr;
  }
  for (int32_t i = std::max(From, 0); i <= To; ++i)
    if (TElement* c = AsElement(Owner->FNodes->GetNode(i)); c && !c->Hidden()) c->CalcBoxes(this);
  if (NextRun) {
    if (LastBlock)
      LastBlock->NextBlock = NextRun;
    else
      FirstBlock = NextRun;
    NextRun->PreviousBlock = LastBlock;
    LastBlock = LastRun;
  }
}

float TFlow::WidestLine() const {
  float w = 0;
  for (const THtLineInfo& li : Lines) w = std::max(w, li.IsBlock && li.FirstBox ? li.FirstBox->E->OuterRect.Right : li.Width);
  return w;
}

bool TFlow::RelayoutChildBlocks(int32_t From, int32_t To, float& DY) {
  DY = 0;
  if (!Owner->FNodes || Owner->Before || Owner->After) return false;
  const int32_t n = Owner->FNodes->Count();
  if (From < 0 || From > n || To >= n || To < From - 1) return false;
  auto child = [this](int32_t i) { return AsElement(Owner->FNodes->GetNode(i)); };
  // An unchanged block keeps the one run that opens its line.
  auto keptLine = [this](TElement* B) -> int32_t {
    THtLineBlock* r = B->FirstRun();
    if (!r || B->LineBlocks.Count() != 1 || !r->Flags.Contains(trfBlock) || r->Line < 0 ||
        size_t(r->Line) >= Lines.size() || !Lines[size_t(r->Line)].IsBlock || Lines[size_t(r->Line)].FirstBox != r)
      return -1;
    return r->Line;
  };
  TElement* before = nullptr;   // the last block before the range
  TElement* after = nullptr;    // the first block after it
  THtLineBlock* prevRun = nullptr;  // the last run before the range
  THtLineBlock* nextRun = nullptr;  // the first run after it
  TElement* lastChild = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    TElement* c = child(i);
    if (!c) return false;
    if (c->Hidden()) continue;
    if (!IsPlainChildBlock(c) && !IsBlankBetweenBlocks(c)) return false;
    lastChild = c;
    if (i >= From && i <= To) continue;
    if (c->LineBlocks.Count() == 0) return false;
    if (i < From) {
      prevRun = c->LineBlocks.GetBlock(c->LineBlocks.Count() - 1);
      if (!c->IsText()) before = c;
    } else {
      if (!nextRun) nextRun = c->LineBlocks.GetBlock(0);
      if (!c->IsText() && !after) after = c;
    }
  }
  if (!after) return RelayoutLastBlocks(From, To, before, before ? keptLine(before) : -1, prevRun, DY);
  if (!lastChild || lastChild->LineBlocks.Count() == 0) return false;
  const int32_t kAfter = keptLine(after);
  const int32_t kBefore = before ? keptLine(before) : -1;
  if (kAfter < 0 || (before && kBefore < 0) || kBefore >= kAfter || after->InnerHeight <= 0) return false;
  // Lines that lost runs since the layout are laid out again only here, between the blocks kept.
  if (HasStaleLines() && (StaleFrom <= kBefore || StaleTo > kAfter)) return false;
  const size_t kStart = size_t(kBefore + 1);
  THtLineBlock* afterRun = after->FirstRun();
  const rtl::TRectF oldRect = after->OuterRect;
  const float oldTop = after->MarginTop, oldBottom = after->MarginBottom;
  // The last block of the flow gave its bottom margin to the owner: its line keeps that cut.
  const float cut = afterRun->LogicalHeight - Lines[size_t(kAfter)].Height;
  std::vector<THtLineInfo> tail(Lines.begin() + kAfter + 1, Lines.end());
  // The chain: the runs before the range, the range's new runs, the runs after it.
  THtLineBlock* lastRun = lastChild->LineBlocks.GetBlock(lastChild->LineBlocks.Count() - 1);
  ChainRange(prevRun, From, To, nextRun, lastRun);
  const int32_t afterLine = afterRun->Line;
  after->CalcBoxes(nullptr);
  afterRun->Line = afterLine;
  for (int32_t i = From; i <= To; ++i)
    if (TElement* c = child(i); !c->Hidden()) c->BeforeCalcLayout();
  after->BeforeCalcLayout();
  if (!ChainOfBlocksAndTexts()) return false;
  // Where the range starts: the end of the line before it.
  float y = StartY;
  if (kStart > 0) {
    const THtLineInfo& prev = Lines[kStart - 1];
    if (prev.FirstBox->E->FStyle->FPosition != epStatic) return false;
    y = prev.FirstBox->E->OuterRect.Bottom;
  }
  TLineLengthScope lineLength(Owner);
  const int32_t line = Line;
  const float fy = FY, bottom = FBottom;
  Lines.resize(kStart);
  FY = y;
  THtLineBlock* placed = prevRun ? (before ? before->FirstRun() : nullptr) : nullptr;
  auto place = [&](THtLineBlock* Run) {
    Lines.emplace_back();
    Line = int32_t(Lines.size() - 1);
    // Runs without content before the block join its line and take no room.
    for (THtLineBlock* b = placed ? placed->NextBlock : FirstBlock; b && b != Run; b = b->NextBlock) {
      b->Line = Line;
      if (b->Flags.Contains(trfOutofFlow)) continue;
      b->Left = 0;
      b->Top = FY;
      if (IsCollapsibleBlank(b)) b->LogicalWidth = 0;
    }
    PlaceBlockLine(Run);
    placed = Run;
  };
  bool ok = true;
  for (int32_t i = From; i <= To && ok; ++i) {
    TElement* c = child(i);
    if (c->Hidden() || c->IsText()) continue;
    THtLineBlock* r = c->FirstRun();
    ok = r && c->LineBlocks.Count() == 1 && r->Flags.Contains(trfBlock) && !r->Flags.Contains(trfOutofFlow);
    if (ok) place(r);
  }
  if (ok) {
    place(afterRun);
    Lines.back().Height -= cut;
    DY = after->OuterRect.Bottom - oldRect.Bottom;
    // The lines after move by what the block's bottom moved.
    for (size_t j = 0; j < tail.size(); ++j) {
      const int32_t oldK = kAfter + 1 + int32_t(j);
      const int32_t k = int32_t(Lines.size());
      Lines.push_back(tail[j]);
      THtLineInfo& li = Lines.back();
      // Runs without content in front of the block, back to the line before (whose runs may
      // already carry the number this line had).
      const THtLineBlock* prevLast = Lines[size_t(k) - 1].LastBox;
      if (li.IsBlock && li.FirstBox)
        for (THtLineBlock* b = li.FirstBox->PreviousBlock;
             b && b != prevLast && b->Line == oldK && !(b->Flags.Contains(trfBlock) && !b->Flags.Contains(trfOutofFlow));
             b = b->PreviousBlock) {
          if (!b->Flags.Contains(trfOutofFlow)) b->Top += DY;
          b->Line = k;
        }
      if (DY != 0) ShiftLine(size_t(k), 0, DY);
      for (THtLineBlock* b = li.FirstBox; b; b = b->NextBlock) {
        b->Line = k;
        if (b == li.LastBox) break;
      }
    }
  }
  Line = line;
  FY = fy;
  FBottom = bottom + DY;
  if (ok) {
    StaleFrom = 0;
    StaleTo = -1;
  }
  ContentWidth = WidestLine();
  // The block after the range is the same box, moved (its height as its edges' difference).
  return ok && after->MarginTop == oldTop && after->MarginBottom == oldBottom &&
         after->OuterRect.Left == oldRect.Left && after->OuterRect.Right == oldRect.Right &&
         std::fabs(after->OuterRect.Height() - oldRect.Height()) <= 0.01f;
}

bool TFlow::RelayoutLastBlocks(int32_t From, int32_t To, TElement* Before, int32_t KBefore, THtLineBlock* PrevRun,
                               float& DY) {
  DY = 0;
  if ((Before && KBefore < 0) || (HasStaleLines() && StaleFrom <= KBefore)) return false;
  auto child = [this](int32_t i) { return AsElement(Owner->FNodes->GetNode(i)); };
  const int32_t n = Owner->FNodes->Count();
  // The blanks after the range keep their runs.
  THtLineBlock* nextRun = nullptr;
  THtLineBlock* tailRun = nullptr;
  for (int32_t i = To + 1; i < n; ++i)
    if (TElement* c = child(i); !c->Hidden() && c->LineBlocks.Count() > 0) {
      if (!nextRun) nextRun = c->FirstRun();
      tailRun = c->LineBlocks.GetBlock(c->LineBlocks.Count() - 1);
    }
  TElement* O = Owner;
  const float oldOwnerBottom = O->MarginBottom, oldBottom = FBottom;
  const size_t kStart = size_t(KBefore + 1);
  float y = StartY;
  if (kStart > 0) {
    TElement* B = Lines[kStart - 1].FirstBox->E;
    if (B->FStyle->FPosition != epStatic) return false;
    y = B->OuterRect.Bottom;
  }
  // The chain: the runs before the range, the range's new runs, the blanks after it.
  ChainRange(PrevRun, From, To, nextRun, tailRun);
  for (int32_t i = std::max(From, 0); i <= To; ++i)
    if (TElement* c = child(i); !c->Hidden()) c->BeforeCalcLayout();
  if (!ChainOfBlocksAndTexts()) return false;
  TLineLengthScope lineLength(Owner);
  const int32_t line = Line;
  const float fy = FY;
  // The block before is no longer the last one: its line takes its whole height again, and the
  // owner's bottom margin is its own until the last block joins it again.
  if (kStart > 0) Lines[kStart - 1].Height = Lines[kStart - 1].FirstBox->LogicalHeight;
  if (O->GetParent() && O->FStyle) {
    TBaseElementStyle& st = *O->FStyle;
    O->MarginBottom = st.GeneralProps.Contains(cgMargin) ? rtl::ClampLength(st.MarginBottomPx()) : 0;
  }
  Lines.resize(kStart);
  FY = y;
  FBottom = kStart > 0 ? y : 0;
  THtLineBlock* placed = PrevRun ? (Before ? Before->FirstRun() : nullptr) : nullptr;
  bool ok = true;
  for (int32_t i = std::max(From, 0); i <= To && ok; ++i) {
    TElement* c = child(i);
    if (c->Hidden() || c->IsText()) continue;
    THtLineBlock* r = c->FirstRun();
    ok = r && c->LineBlocks.Count() == 1 && r->Flags.Contains(trfBlock) && !r->Flags.Contains(trfOutofFlow);
    if (!ok) break;
    Lines.emplace_back();
    Line = int32_t(Lines.size() - 1);
    // Runs without content before the block join its line and take no room.
    for (THtLineBlock* b = placed ? placed->NextBlock : FirstBlock; b && b != r; b = b->NextBlock) {
      b->Line = Line;
      b->Left = 0;
      b->Top = FY;
      if (IsCollapsibleBlank(b)) b->LogicalWidth = 0;
    }
    PlaceBlockLine(r);
    placed = r;
  }
  // The blanks after the last block: one line that takes no room.
  if (THtLineBlock* first = placed ? placed->NextBlock : FirstBlock; ok && first) {
    Lines.emplace_back();
    Line = int32_t(Lines.size() - 1);
    LineSpace = CalcLineSpace();
    FX = Line == 0 ? FX0 : 0;
    for (THtLineBlock* b = first; b; b = b->NextBlock)
      if (IsCollapsibleBlank(b)) b->LogicalWidth = 0;
    CalcCurrentLine(first, LastBlock, true);
  }
  if (ok) TrailLastBlockMargin();
  Line = line;
  FY = fy;
  DY = FBottom - oldBottom;
  if (ok) {
    StaleFrom = 0;
    StaleTo = -1;
  }
  ContentWidth = WidestLine();
  // The owner's margin below stays what the flow's end gave it before.
  return ok && O->MarginBottom == oldOwnerBottom;
}

void TFlow::DistributeColumns(int32_t Columns, float Gap) {
  const size_t n = Lines.size();
  if (n == 0 || Columns < 2 || DistributePagedColumns(Columns, Gap)) return;
  const float colW = ColumnWidth(Columns, Gap);
  float target = std::floor(FBottom / float(Columns));
  float tallest = 0;
  size_t i = 0;
  for (int32_t col = 0; col < Columns && i < n; ++col) {
    const float top = Lines[i].Y;
    size_t j = i + 1;
    if (col == Columns - 1)
      j = n;
    else
      while (j < n && Lines[j].Y - top < target) ++j;
    const float bottom = j < n ? Lines[j].Y : FBottom;
    // The first column's height is the target of the others.
    if (col == 0) target = bottom - top;
    tallest = std::max(tallest, bottom - top);
    const float dx = float(col) * (colW + Gap);
    for (size_t k = i; k < j; ++k) ShiftLine(k, dx, -top);
    i = j;
  }
  FBottom = tallest;
}

float TFlow::CalcLineSpace() {
  float w = LineRoom(Owner);
  float space = std::round(w);
  if (int32_t cols = Columns(); cols > 1) space = ColumnWidth(cols, ColumnGapPx());
  if (Owner->FFloatMap) {
    float l = 0, r = 0;
    float h = std::max(1.0f, Lines.empty() ? 1.0f : Lines.back().Height);
    Owner->FFloatMap->GetEdges(l, r, FY, h);
    Lines.back().LeftOffset = std::round(l);
    Lines.back().RightOffset = std::round(r);
    space -= std::round(l) + std::round(r);
  }
  return std::max(0.0f, space);
}

void TFlow::AddRunMetrics(THtLineBlock* Run, THtLineSize& LS) {
  if (IsMarker(Run)) return;
  if (Run->Flags.Contains(trfBlank) && !Run->Flags.Contains(trfLineBreak) && IsCollapsibleBlank(Run))
    return;
  float a = Run->Ascent, d = Run->LogicalHeight - Run->Ascent;
  if (Run->E->IsText()) {
    // The used line height of the text's element spreads evenly above and below the run.
    TElement* p = Run->E->GetParent();
    float lh = p && p->Style() ? p->Style()->LineHeightPx() : -1;
    if (lh >= 0) {
      float half = (lh - (a + d)) / 2;
      a += half;
      d += half;
    }
  }
  LS.Ascent = std::max(LS.Ascent, a);
  LS.Descent = std::max(LS.Descent, d);
  LS.Any = true;
}

int32_t TFlow::CollapseTopMargin(TElement* B, int32_t A) {
  if (B->IsText() || B->IsFloated() || B->IsOutOfFlow()) return 0;
  if (FPaged.On) {
    int32_t r = 0;
    if (PagedTopMargin(B, A, r)) return r;
  }
  if (Line > 0) {
    const THtLineInfo& prev = Lines[size_t(Line - 1)];
    if (!prev.IsBlock || !prev.FirstBox) return 0;
    TElement* P = prev.FirstBox->E;
    // Margins collapse through an empty block: its own two margins and B's are one, as large
    // as the largest of them.
    if (P->InnerHeight <= 0 && P->BorderTop <= 0 && P->BorderBottom <= 0 && P->PaddingTop <= 0 &&
        P->PaddingBottom <= 0 && !P->FStyle->MarginBottom().GetAuto() && A >= 0 &&
        P->MarginTop >= 0 && P->MarginBottom >= 0) {
      float all = float(A) + P->MarginTop + P->MarginBottom;
      return int32_t(std::round(all - std::max({float(A), P->MarginTop, P->MarginBottom})));
    }
    // The joined margin is the largest positive one plus the most negative one: the flow moves
    // back by what the two would have taken apart beyond that.
    const int32_t t = A, b = int32_t(std::round(P->MarginBottom));
    return t + b - (std::max({t, b, 0}) + std::min({t, b, 0}));
  }
  // The first child's margin joins its container's when nothing separates them.
  TElement* C = Owner;
  if (C == B || C->GetParent() == nullptr) return 0;
  if (C->IsOutOfFlow() || C->IsFloated() || C->IsAtomicInline()) return 0;
  TDisplayStyle d = C->DisplayOf();
  if (d != dsBlock && d != dsListItem) return 0;
  if (C->BorderTop > 0 || C->PaddingTop > 0 || OverflowY(*C->FStyle) != eoVisible) return 0;
  if (A == 0) return 0;
  if (A < 0 || C->MarginTop < 0) {
    // With a negative margin among them the two are the largest positive one plus the most
    // negative one: the container's margin becomes that, and the child's moves it no further.
    const float c = C->MarginTop;
    const float joined = std::max({c, float(A), 0.0f}) + std::min({c, float(A), 0.0f});
    C->MarginTop = joined;
    C->OuterRect.Bottom += joined - c;
    return A;
  }
  if (C->MarginTop >= float(A)) return A;
  // The container's own top margin joins what lies above it in its container's flow (the
  // bottom margin of the block before it, or its container's top margin): only the part of A
  // that this does not take widens the container's margin. A page takes it where the screen
  // does: grown at an inner level instead, it would stand below the margin the outer box
  // still holds from the screen's layout, and the first lines would stand lower on paper.
  int32_t above = 0;
  if (auto* up = AsElement(C->Container); up && up != C && up->SelfFlow && up->SelfFlow.get() != this)
    if (THtLineBlock* run = C->FirstRun(); run && run->Line == up->SelfFlow->Line)
      above = up->SelfFlow->CollapseTopMargin(C, A);
  if (above >= A) return A;
  const float grow = std::max(0.0f, float(A - above) - std::round(C->MarginTop));
  // The margin box grows with the margin; the inner size stays what the box was given.
  if (grow > 0) {
    C->MarginTop += grow;
    C->OuterRect.Bottom += grow;
  }
  return A;
}

bool TFlow::StartsFormattingContext(TElement* B) {
  if (B->IsText()) return false;
  TBaseElementStyle& s = *B->FStyle;
  TDisplayStyle d = B->DisplayOf();
  return !B->GetParent() || d == dsInlineBlock || d == dsTable || d == dsTableRow || d == dsTableCell ||
         d == dsFlex || d == dsInlineFlex || d == dsInlineTable || s.FPosition == epAbsolute ||
         s.FPosition == epFixed || s.FPosition == epRunning || B->IsFloated() ||
         OverflowX(s) != eoVisible || OverflowY(s) != eoVisible || rtl::SameText(B->FTag, u"body") ||
         TurnsAgainstParent(B);
}

void TFlow::PlaceBlockLine(THtLineBlock* Run) {
  TElement* B = Run->E;
  THtLineInfo& li = Lines[size_t(Line)];
  li.IsBlock = true;
  li.FirstBox = li.LastBox = Run;
  // Clearance below floats.
  if (Owner->FFloatMap && B->FStyle->Clear != 0) {
    float lb = Owner->FFloatMap->LeftSide ? Owner->FFloatMap->LeftSide->LastBottom() : 0;
    float rb = Owner->FFloatMap->RightSide ? Owner->FFloatMap->RightSide->LastBottom() : 0;
    uint8_t c = B->FStyle->Clear;
    float y = FY;
    if (c & 1) y = std::max(y, lb);
    if (c & 2) y = std::max(y, rb);
    FY = y;
  }
  int32_t A = int32_t(std::round(B->MarginTop));
  FY -= float(CollapseTopMargin(B, A));
  li.Y = FY;
  // A box that starts its own formatting context keeps out of the floats beside it.
  float left = 0;
  B->FFloatRoom = 0;
  if (Owner->FFloatMap && StartsFormattingContext(B)) {
    float l = 0, r = 0;
    // (Across turned lines the box is as thick as it is wide.)
    Owner->FFloatMap->GetEdges(l, r, FY, std::max(1.0f, IsVerticalOwner(Owner) ? B->CalcWidth() : B->CalcHeight()));
    l = std::round(l);
    r = std::round(r);
    if (l + r > 0) {
      left = l;
      B->FFloatRoom = l + r;
    }
    if (!FPaged.On && (IsVerticalOwner(Owner) || !IsVerticalOwner(B)) && GoesBelowAllFloats(Owner, B, FY, left))
      li.Y = FY;
  }
  Run->Left = left;
  Run->Top = FY;
  Run->Line = Line;
  B->OuterRect = rtl::TRectF(left, FY, left + B->CalcWidth(), FY + B->CalcHeight());
  FPaged.LastLaid = B->CalcLayout();
  if (FPaged.On) PagedSliceShift(B);
  if (PlaceBelowFloats(Owner, B, FY, left)) {  // too wide for the room beside the floats
    li.Y = FY;
    Run->Left = left;
    Run->Top = FY;
  }
  // The room the floats take where the box stands (none once it went below them).
  const float floatRoom = B->FFloatRoom;
  B->FFloatRoom = 0;
  // A table with align=center, or any block in a centring (HTML center) container, is centred
  // in the room beside the floats.
  if ((B->DisplayOf() == dsTable && rtl::SameText(B->GetAttribute(u"align"), u"center")) ||
      TextAlign(*Owner->FStyle) == thXCenter) {
    float room = std::round(rtl::ClampLength(LineRoom(Owner))) - floatRoom;
    float dx = std::max(0.0f, (room - B->CalcWidth()) / 2);
    if (dx > 0 && B->MarginLeft <= 0 && B->MarginRight <= 0) {
      B->OffsetRects(dx, 0);
      Run->Left += dx;
    }
  }
  Run->LogicalWidth = B->CalcWidth();
  Run->LogicalHeight = B->CalcHeight();
  li.Height = Run->LogicalHeight;
  li.Ascent = Run->LogicalHeight;
  li.Width = Run->LogicalWidth;
  if (IsVerticalOwner(Owner)) TurnBlockLine(li, Run);
  ContentWidth = std::max(ContentWidth, B->OuterRect.Right);
  FY = B->OuterRect.Bottom;
  FBottom = std::max(FBottom, FY);
}

void TFlow::CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, bool IsLastLine) {
  THtLineInfo& li = Lines[size_t(Line)];
  li.FirstBox = FirstBox;
  li.LastBox = LastBox;
  li.Y = FY;
  THtLineSize ls;
  float w = 0, spaces = 0;
  float aligned = 0;  // the tallest run aligned to the line's top or bottom
  for (THtLineBlock* b = FirstBox; b; b = b->NextBlock) {
    b->Line = Line;
    if (!b->Flags.Contains(trfOutofFlow)) {
      if (b->VAlign == vaTop || b->VAlign == vaBottom || b->VAlign == vaMiddle) {
        if (!IsMarker(b)) aligned = std::max(aligned, b->LogicalHeight);
      } else if (b->VAlign == vaSub || b->VAlign == vaSuper) {
        THtLineSize sub;
        AddRunMetrics(b, sub);
        float shift = b->LogicalHeight / 4 * (b->VAlign == vaSuper ? 1 : -1);
        if (sub.Any) {
          ls.Ascent = std::max(ls.Ascent, sub.Ascent + shift);
          ls.Descent = std::max(ls.Descent, sub.Descent - shift);
          ls.Any = true;
        }
      } else {
        AddRunMetrics(b, ls);
      }
      w += b->LogicalWidth;
      if (b->Flags.Contains(trfSpace) && !b->Flags.Contains(trfTab)) spaces += b->LogicalWidth;
    }
    if (b == LastBox) break;
  }
  // Trailing spaces take part in neither the width nor the widening. TrailStart is the first run
  // of the line's tail of spaces and markers (null when the line does not end in one).
  float trailing = 0;
  THtLineBlock* trailStart = nullptr;
  for (THtLineBlock* b = LastBox; b; b = b->PreviousBlock) {
    if (b->Flags.Contains(trfSpace) || IsMarker(b)) {
      if (b->Flags.Contains(trfSpace)) trailing += b->LogicalWidth;
      trailStart = b;
    } else {
      break;
    }
    if (b == FirstBox) break;
  }
  w -= trailing;
  spaces -= trailing;
  li.Width = w;
  li.Ascent = ls.Any ? ls.Ascent : 0;
  li.Height = ls.Any ? ls.Ascent + ls.Descent : 0;
  // With a line-height on the owner the line is as tall as the largest line height of its
  // runs; the difference is shared above and below.
  if (TElementStyle* os = Owner->Style(); os && os->LineHeightPx() >= 0) {
    float inner = 0;
    for (THtLineBlock* b = FirstBox; b; b = b->NextBlock) {
      if (!b->Flags.Contains(trfOutofFlow) && !IsMarker(b) &&
          !(b->Flags.Contains(trfBlank) && IsCollapsibleBlank(b))) {
        TElement* e = b->E->IsText() ? b->E->GetParent() : b->E;
        float lh = e && e->Style() ? e->Style()->LineHeightPx() : -1;
        inner = std::max(inner, lh);
      }
      if (b == LastBox) break;
    }
    if (inner > li.Height) {
      float extra = inner - li.Height;
      li.Ascent += extra / 2;
      li.Height = inner;
    }
  }
  // Runs aligned to the top or bottom make the line at least as tall as they are.
  if (aligned > li.Height) li.Height = aligned;
  const float lineDescent = li.Height - li.Ascent;
  // Alignment.
  const float space = LineSpace - (Line == 0 ? FX0 : 0);
  float x = li.LeftOffset + (Line == 0 ? FX0 : 0);
  float factor = 1;
  THAlign align = TextAlign(*Owner->FStyle);
  const bool rtl = Owner->FStyle->CalculatedDirection == cdRTL;
  if (align == thStart) align = rtl ? thRight : thLeft;
  if (align == thEnd) align = rtl ? thLeft : thRight;
  if (align == thCenter || align == thXCenter)
    x += std::max(0.0f, (space - w) / 2);
  else if (align == thRight)
    x += std::max(0.0f, space - w);
  else if (align == thJustify && !IsLastLine && spaces > 0 && w < space)
    factor = (space - w + spaces) / spaces;
  // The alignment offset falls on a whole pixel.
  x = std::round(x);
  const THtFont* ownerFont = Owner->GetFont();
  const float ownerSize = ownerFont ? ownerFont->Height() : 0;
  bool inTrailing = false;
  for (THtLineBlock* b = FirstBox; b; b = b->NextBlock) {
    // Is b among the trailing spaces?
    if (b == trailStart) inTrailing = true;
    if (b->Flags.Contains(trfOutofFlow)) {
      if (b == LastBox) break;
      continue;
    }
    if (factor != 1 && !inTrailing && b->Flags.Contains(trfSpace) && !b->Flags.Contains(trfTab))
      b->LogicalWidth *= factor;
    b->Left = x;
    switch (b->VAlign) {
      case vaTop: b->Top = li.Y; break;
      case vaBottom: b->Top = li.Y + std::max(0.0f, li.Height - b->LogicalHeight); break;
      case vaMiddle:
        b->Top = li.Y + std::max(0.0f, li.Ascent - ownerSize / 3.5f - b->LogicalHeight / 2);
        if (b->Top + b->LogicalHeight > li.Y + li.Height) b->Top = std::max(li.Y, li.Y + li.Height - b->LogicalHeight);
        break;
      case vaSub: b->Top = li.Y + li.Ascent - b->Ascent + b->LogicalHeight / 4; break;
      case vaSuper: b->Top = li.Y + li.Ascent - b->Ascent - b->LogicalHeight / 4; break;
      case vaTextTop: b->Top = li.Y + li.Ascent - b->LogicalHeight; break;
      case vaTextBottom: b->Top = li.Y + li.Ascent + lineDescent - b->LogicalHeight; break;
      default: b->Top = li.Y + li.Ascent - b->Ascent; break;
    }
    if (!b->E->IsText() && !IsMarker(b)) {
      TElement* e = b->E;
      float dx = b->Left - e->OuterRect.Left, dy = b->Top - e->OuterRect.Top;
      e->OffsetRects(dx, dy);
    }
    x += b->LogicalWidth;
    if (b == LastBox) break;
  }
  ReorderBidi(FirstBox, LastBox);
  ContentWidth = std::max(ContentWidth, li.LeftOffset + (Line == 0 ? FX0 : 0) + w);
  FY = li.Y + li.Height;
  FBottom = std::max(FBottom, FY);
}

void TFlow::ReorderBidi(THtLineBlock* FirstBox, THtLineBlock* LastBox) {
  const bool ownerRTL = Owner->FStyle->CalculatedDirection == cdRTL;
  // A left-to-right line without right-to-left runs keeps its order: it is only looked at.
  size_t count = 0;
  bool anyRTL = false;
  for (THtLineBlock* b = FirstBox; b; b = b->NextBlock) {
    if (!b->Flags.Contains(trfOutofFlow)) {
      ++count;
      if (b->Bidi == bdRTL) anyRTL = true;
    }
    if (b == LastBox) break;
  }
  if (count < 2 || (!anyRTL && !ownerRTL)) return;
  std::vector<THtLineBlock*> runs;
  runs.reserve(count);
  for (THtLineBlock* b = FirstBox; b; b = b->NextBlock) {
    if (!b->Flags.Contains(trfOutofFlow)) runs.push_back(b);
    if (b == LastBox) break;
  }
  // Weak and neutral runs take the class of the strong runs around them; at the ends of the
  // line numbers are left to right and neutrals take the paragraph's direction.
  const size_t n = runs.size();
  std::vector<uint8_t> rtl(n);
  std::vector<int8_t> strong(n, -1);
  for (size_t i = 0; i < n; ++i)
    if (runs[i]->Bidi == bdRTL || runs[i]->Bidi == bdLTR) strong[i] = runs[i]->Bidi == bdRTL;
  bool lineRTL = ownerRTL;
  for (size_t i = 0; i < n; ++i)
    if (strong[i] >= 0 && runs[i]->E->IsText()) {
      lineRTL = ownerRTL || strong[i] == 1;
      break;
    }
  // The class of the next strong run after each run (-1 when none follows).
  std::vector<int8_t> next(n, -1);
  for (size_t i = n - 1; i > 0; --i) next[i - 1] = strong[i] >= 0 ? strong[i] : next[i];
  int8_t before = -1;
  for (size_t i = 0; i < n; ++i) {
    if (strong[i] >= 0) {
      rtl[i] = uint8_t(strong[i]);
      before = strong[i];
      continue;
    }
    const int8_t after = next[i];
    if (before >= 0 && before == after)
      rtl[i] = uint8_t(before);
    else if (runs[i]->Bidi == bdWeakLRT && (before < 0 || after < 0))
      rtl[i] = 0;
    else
      rtl[i] = lineRTL;
  }
  // Levels: right-to-left runs odd, left-to-right runs even above the paragraph's level.
  std::vector<uint8_t> level(n);
  for (size_t i = 0; i < n; ++i) level[i] = rtl[i] ? 1 : (lineRTL ? 2 : 0);
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  uint8_t top = *std::max_element(level.begin(), level.end());
  for (uint8_t l = top; l >= 1; --l) {
    size_t i = 0;
    while (i < n) {
      if (level[order[i]] < l) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && level[order[j]] >= l) ++j;
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  float x = runs[0]->Left;
  for (THtLineBlock* b : runs) x = std::min(x, b->Left);
  for (size_t k = 0; k < n; ++k) {
    THtLineBlock* b = runs[order[k]];
    float dx = x - b->Left;
    b->Left = x;
    if (!b->E->IsText() && !IsMarker(b)) b->E->OffsetRects(dx, 0);
    x += std::max(0.0f, b->LogicalWidth);
  }
}

void TFlow::TrailLastBlockMargin() {
  // The last block child's bottom margin joins its container's when nothing separates them
  // (lines of collapsed white space after it take no room and separate nothing).
  size_t last = Lines.size();
  while (last > 1 && !Lines[last - 1].IsBlock && Lines[last - 1].Height <= 0) --last;
  if (last > 0 && Lines[last - 1].IsBlock && Lines[last - 1].FirstBox) {
    THtLineInfo& lastLine = Lines[last - 1];
    TElement* B = lastLine.FirstBox->E;
    TElement* O = Owner;
    bool can = O->GetParent() && !O->IsOutOfFlow() &&
               !O->IsFloated() && !O->IsAtomicInline() &&
               (O->DisplayOf() == dsBlock || O->DisplayOf() == dsListItem) && O->BorderBottom <= 0 &&
               O->PaddingBottom <= 0 && OverflowY(*O->FStyle) == eoVisible &&
               !O->SizeFlags.Contains(sfFixedHeight) && !O->SizeFlags.Contains(sfDefiniteHeight) &&
               !B->IsText() && B->MarginBottom > 0 && !FPaged.Stop;
    if (can) {
      // The margin that trails the flow: the last block's own, or, where empty blocks let the
      // margins before them collapse through, the farther end those margins reach.
      float trail = B->MarginBottom;
      const float borderBottom = B->OuterRect.Bottom - B->MarginBottom;
      for (size_t k = last; k-- > 0 && Lines[k].IsBlock && Lines[k].FirstBox;)
        trail = std::max(trail, Lines[k].FirstBox->E->OuterRect.Bottom - borderBottom);
      trail = std::min(trail, FBottom - borderBottom);
      if (trail > O->MarginBottom) O->MarginBottom = trail;
      FBottom -= trail;
      lastLine.Height -= B->MarginBottom;
    }
  }
}

bool TFlow::CalcLines() {
  TLineLengthScope lineLength(Owner);
  FPaged.On = false;
  if (Owner->DisplayOf() == dsFlex && !Owner->InPagedDocument()) return CalcFlexLines();
  bool changed = false;
  Lines.clear();
  StaleFrom = 0;
  StaleTo = -1;
  Line = 0;
  FY = StartY;
  FBottom = 0;
  ContentWidth = 0;
  FX0 = 0;
  if (TMeasure ti = TextIndent(*Owner->FStyle); !ti.GetAuto()) FX0 = std::round(rtl::ClampLength(ti.Px()));
  // A marker inside the list item stands at the start of its first line: the line makes room.
  if (Owner->DisplayOf() == dsListItem && ListStylePosition(*Owner->FStyle) == lspInside &&
      (ListStyleType(*Owner->FStyle) != lstNone || Owner->HasMarkerContent()))
    FX0 += InsideMarkerRoom;
  const TCSSWordBreak wordBreak = Owner->FStyle->CalculatedWordBreak;
  THtLanguage* lang = nullptr;
  if (wordBreak == wbHyphens) {
    String code = Owner->Lang();
    if (!code.empty()) lang = THtLanguage::GetLanguage(rtl::AsciiLowerCase(code));
  }
  THtLineBlock* C = BeginPagedPass();
  THtLineBlock* lastFloat = nullptr;
  while (C) {
    if (FPaged.On) SavePagedLine();
    Lines.emplace_back();
    LineSpace = CalcLineSpace();
    FX = Line == 0 ? FX0 : 0;
    THtLineBlock* first = C;
    THtLineBlock* last = nullptr;
    THtLineBlock* opp = nullptr;
    THtLineBlock* prev = nullptr;
    bool content = false, forced = false, blockLine = false;
    float lastTab = -1;
    float runsH = 0;  // the tallest run of the line so far
    while (C) {
      // A forced page break before C: the line ends before it, or the pass ends.
      if (FPaged.On && PagedBreakBefore(C)) {
        if (C != first) last = prev;
        break;
      }
      const bool inFlowBlock = C->Flags.Contains(trfBlock) && !C->Flags.Contains(trfOutofFlow);
      if (inFlowBlock) {
        if (C != first && content) {
          last = prev;
          break;
        }
        // Runs without content before the block (blanks, markers, out-of-flow boxes) join the
        // block's line and take no room.
        for (THtLineBlock* b = first; b && b != C; b = b->NextBlock) {
          b->Line = Line;
          if (b->Flags.Contains(trfOutofFlow)) continue;
          b->Left = 0;
          b->Top = FY;
          if (IsCollapsibleBlank(b)) b->LogicalWidth = 0;
        }
        first = C;
        PlaceBlockLine(C);
        changed = true;
        last = C;
        blockLine = true;
        C = C->NextBlock;
        break;
      }
      if (C->Flags.Contains(trfOutofFlow)) {
        TElement* e = C->E;
        if (e->IsFloated() && e->FStyle->FPosition != epRunning) {
          // A float is laid out where it fits beside the floats placed before it.
          e->OuterRect = rtl::TRectF(0, 0, e->CalcWidth(), e->CalcHeight());
          e->CalcLayout();
          if (IsVerticalOwner(Owner)) TurnFloatBox(e);
          float w = e->CalcWidth(), h = e->CalcHeight();
          TBlockFloats* fm = Owner->GetFloatMap();
          const float room = LineRoom(Owner);
          float l = 0, r = 0;
          float y = FY;
          if (w > LineSpace - FX && content) y = FY + std::max(1.0f, Owner->GetFont() ? Owner->GetFont()->LineHeight : 1.0f);
          uint8_t clr = e->FStyle->Clear;
          y = fm->FindPlace(e, l, r, clr & 1, clr & 2, w, y, h);
          // A table on a page measures its rows against the page's bottom from where it stands.
          if (FPaged.On && y > 0 && AsTableElement(e)) {
            e->OuterRect = rtl::TRectF(0, y, w, y + h);
            e->CalcLayout();
            h = e->CalcHeight();
          }
          // A short float that would cross the page bottom goes to the next page.
          if (FPaged.On && !PagedFloatFits(C, y, h)) {
            if (C != first) last = prev;
            break;
          }
          bool right = Float(*e->FStyle) == fRight;
          float x = right ? std::round(rtl::ClampLength(room)) - r - w : l;
          e->OffsetRects(x - e->OuterRect.Left, y - e->OuterRect.Top);
          C->Left = x;
          C->Top = y;
          C->LogicalWidth = w;
          C->LogicalHeight = h;
          C->Flags.Include(trfProcessed);
          // A tall float crossing the page bottom is shown in slices.
          const int32_t sliced = FPaged.On ? PagedTallFloat(C) : 0;
          if (sliced == 2) {
            if (C != first) last = prev;
            break;
          }
          fm->AddFloat(e, false);
          Owner->ContentHeight = std::max(Owner->ContentHeight, e->OuterRect.Bottom);
          ContentWidth = std::max(ContentWidth, e->OuterRect.Right);
          FBottom = std::max(FBottom, e->OuterRect.Bottom);
          LineSpace = CalcLineSpace();
          lastFloat = C;
          if (sliced == 1) {
            last = C;
            C = C == LastBlock ? nullptr : C->NextBlock;
            break;
          }
        } else {
          // Absolute and fixed boxes start at their static place; the positioned pass moves them.
          e->OuterRect = rtl::TRectF(0, 0, e->CalcWidth(), e->CalcHeight());
          e->CalcLayout();
          C->Left = FX;
          C->Top = FY;
          e->OffsetRects(FX - e->OuterRect.Left, FY - e->OuterRect.Top);
        }
        C->Line = Line;
        prev = C;
        if (C == LastBlock) {
          last = C;
          C = nullptr;
          break;
        }
        C = C->NextBlock;
        continue;
      }
      if (C->Flags.Contains(trfLineBreak)) {
        last = C;
        forced = true;
        C = C->NextBlock;
        break;
      }
      // The run's white-space mode, read once for the checks below.
      const TWhiteSpace ws = EffectiveWhiteSpace(C);
      const bool collapsible = C->Flags.Contains(trfBlank) && !C->Flags.Contains(trfLineBreak) && Collapses(ws);
      if (prev && !prev->Flags.Contains(trfProhibitRightBreak) &&
          !C->Flags.Contains(trfProhibitLeftBreak) &&
          ((prev->Flags.Contains(trfBreakAfter) && EffectiveWhiteSpace(prev) != wsNowrap) ||
           (C->Flags.Contains(trfBreakBefore) && ws != wsNowrap)))
        opp = prev;
      if (!C->E->IsText() && !IsMarker(C) && !C->Flags.Contains(trfProcessed) && C->E->IsAtomicInline()) {
        TElement* e = C->E;
        e->OuterRect = rtl::TRectF(FX, FY, FX + e->CalcWidth(), FY + e->CalcHeight());
        e->CalcLayout();
        C->LogicalWidth = e->CalcWidth();
        C->LogicalHeight = e->CalcHeight();
        if (IsVerticalOwner(Owner)) TurnAtomicRun(C);
        C->Flags.Include(trfProcessed);
        changed = true;
      }
      // A tab reaches the next stop.
      if (C->Flags.Contains(trfTab) && C->E->IsText()) {
        float x = FX - (Line == 0 ? FX0 : 0);
        if (x == lastTab) x += 2;
        float stop = CustomTabStop(x);
        if (stop >= 0) stop = AlignTabStop(Owner, C, x, stop);  // right, centre and decimal stops
        if (stop >= 0) {
          C->LogicalWidth = std::max(0.0f, stop - x);
          lastTab = stop;
        }
      }
      // Collapsible white space at the start of a line takes no room; elsewhere it takes its
      // own width again, whatever an earlier breaking of these runs left.
      if (collapsible && C->BlankWidth >= 0) C->LogicalWidth = C->BlankWidth;
      if (!content && collapsible) C->LogicalWidth = 0;
      const bool wrap = ws == wsNormal || ws == wsPreLine || ws == wsPreWrap || C->E->IsAtomicInline();
      const bool overflows = FX + C->LogicalWidth - 0.5f > LineSpace;
      if (overflows && wrap && wordBreak == wbHyphens && C->E->IsText() && C->Count > 3 && lang) {
        // Hyphenation: the last break position of the word whose first part fits.
        auto* t = static_cast<TTextElement*>(C->E);
        if (THtLineBlock* rest = Hyphenate(t, C, lang)) {
          if (C == LastBlock) LastBlock = rest;
          FX += C->LogicalWidth;
          last = C;
          C = rest;
          break;
        }
      }
      if (overflows && wrap && content && !collapsible && !C->Flags.Contains(trfSpace)) {
        if (opp) {
          last = opp;
          C = opp->NextBlock;
          break;
        }
        if ((wordBreak == wbBreakAll || wordBreak == wbBreakWord) && C->E->IsText()) {
          auto* t = static_cast<TTextElement*>(C->E);
          THtLineBlock* rest = t->SplitRun(C, LineSpace - FX);
          if (rest) {
            if (C == LastBlock) LastBlock = rest;
            FX += C->LogicalWidth;
            last = C;
            C = rest;
            break;
          }
          last = prev;
          break;
        }
      } else if (overflows && wrap && !content && !C->Flags.Contains(trfSpace) &&
                 wordBreak == wbBreakAll && C->E->IsText()) {
        auto* t = static_cast<TTextElement*>(C->E);
        if (THtLineBlock* rest = t->SplitRun(C, LineSpace - FX)) {
          if (C == LastBlock) LastBlock = rest;
          FX += C->LogicalWidth;
          last = C;
          C = rest;
          break;
        }
      }
      // A short box avoiding breaks inside that would cross the page bottom goes to the next page.
      if (FPaged.On && PagedRunAvoids(C, C == first, runsH)) {
        if (C != first) last = prev;
        break;
      }
      runsH = std::max(runsH, C->LogicalHeight);
      FX += C->LogicalWidth;
      if (!IsMarker(C) && !(collapsible && !content)) content = true;
      prev = C;
      if (C == LastBlock) {
        last = C;
        C = nullptr;
        break;
      }
      C = C->NextBlock;
    }
    // The pass ends before the line's first run (a page break, a float taken back).
    if (FPaged.Stop && !last) {
      Lines.pop_back();
      break;
    }
    if (!last) last = prev ? prev : first;
    if (!blockLine) {
      // Collapsible blanks at the end of the line take no room.
      for (THtLineBlock* b = last; b; b = b->PreviousBlock) {
        if (IsCollapsibleBlank(b))
          b->LogicalWidth = 0;
        else if (!IsMarker(b))
          break;
        if (b == first) break;
      }
      // A forced break right behind a full line joins it.
      if (!forced && C && C->Flags.Contains(trfLineBreak) && C->PreviousBlock == last) {
        last = C;
        C = C->NextBlock;
      }
      CalcCurrentLine(first, last, !C || forced);
      changed = true;
      if (FPaged.On && PagedInlineLineCrosses(first)) break;
    } else if (FPaged.On && PagedBlockLine(last, FPaged.LastLaid)) {
      break;
    }
    if (PagedLinePlaced(C)) break;
    (void)lastFloat;
    if (!C) break;
    ++Line;
    if (Line > 50000000) break;
  }
  TrailLastBlockMargin();
  EndPagedPass();
  if (int32_t cols = Columns(); cols > 1) DistributeColumns(cols, ColumnGapPx());
  if (FPaged.On) PagedPassDone(C);
  UpdateInlineBoxes();
  MaxContentWidth = std::max(MaxContentWidth, ContentWidth);
  if (IsVerticalOwner(Owner))
    ApplyWritingMode(*this, WritingMode(*Owner->FStyle));
  else if (FirstBlock && FirstBlock->Turned)
    ClearTurnedRuns(*this);
  return changed;
}

THtLineBlock* TFlow::Hyphenate(TTextElement* T, THtLineBlock* Run, THtLanguage* Lang) {
  if (!T->Font || Run->Start < 1 || size_t(Run->Start - 1 + Run->Count) > T->Text.size()) return nullptr;
  String word = T->Text.substr(size_t(Run->Start - 1), size_t(Run->Count));
  TCardinalArray pos = Lang->GetHyphenationPositions(word);
  const float room = LineSpace - T->Font->SpaceWidth;
  THtTextStyle ts = T->MeasureStyle();
  for (size_t i = pos.size(); i-- > 0;) {
    int32_t n = int32_t(pos[i]) - 1;  // the characters before the break
    if (n < 1 || n >= Run->Count) continue;
    float w = T->Measurer()->MeasureString(T->Text, T->Font, ts, 1, Run->Start, n);
    if (FX + w <= room) {
      THtLineBlock* rest = T->SplitRunAt(Run, n);
      if (rest) Run->Flags.Include(trfHyphen);
      return rest;
    }
  }
  return nullptr;
}

float TFlow::CustomTabStop(float X) {
  TBaseElementStyle& s = *Owner->FStyle;
  // Stops listed by tab-stops: the first beyond X.
  if (PCSSValue v = TabStops(s)) {
    for (const TCSSToken& t : v->Tokens) {
      if (t.CType != ctDimension && t.CType != ctNumber) continue;
      TMeasure m;
      m.Init(&s);
      m.FValue = t.AsFloat();
      m.FMUnit = t.CType == ctDimension ? t.MUnit : muPX;
      m.Flags = TMeasureFlags{mfNotAuto};
      float stop = std::round(rtl::ClampLength(m.Px()));
      if (stop > X) return stop;
    }
  }
  TMeasure iv = TabInterval(s);
  if (iv.GetAuto()) return -1;
  float interval = rtl::ClampLength(iv.Px());
  if (interval < 2) return -1;
  return (std::trunc((X - 1) / interval) + 1) * interval;
}

void TFlow::CalcMinMax(float& AMin, float& AMax) {
  float piece = 0, line = 0, blanks = 0;
  AMin = AMax = 0;
  THtLineBlock* prev = nullptr;
  const bool flexRow = Owner->DisplayOf() == dsFlex && (FlexDirection(*Owner->FStyle) == fdRow ||
                                                        FlexDirection(*Owner->FStyle) == fdRowReverse);
  for (THtLineBlock* b = FirstBlock; b; b = b->NextBlock) {
    TElement* e = b->E;
    if (flexRow && !e->IsText() && b == e->FirstRun() && e->IsFlexItem()) {
      // The items of a flex row stand side by side.
      float h = e->InnerDeltaX() + e->OuterX();
      AMin = std::max(AMin, e->MinContentWidth() + h);
      line += e->MaxContentWidth() + h;
      continue;
    }
    if (b->Flags.Contains(trfBlock) && !b->Flags.Contains(trfOutofFlow)) {
      AMax = std::max(AMax, line);
      AMin = std::max(AMin, piece);
      line = piece = blanks = 0;
      float h = e->InnerDeltaX() + e->OuterX();
      AMin = std::max(AMin, e->MinContentWidth() + h);
      AMax = std::max(AMax, e->MaxContentWidth() + h);
      prev = nullptr;
      continue;
    }
    if (b->Flags.Contains(trfOutofFlow)) {
      if (e->IsFloated()) {
        float h = e->InnerDeltaX() + e->OuterX();
        AMin = std::max(AMin, e->MinContentWidth() + h);
        line += e->MaxContentWidth() + h;
      }
      continue;
    }
    if (b->Flags.Contains(trfLineBreak)) {
      AMax = std::max(AMax, line);
      AMin = std::max(AMin, piece);
      line = piece = blanks = 0;
      prev = nullptr;
      continue;
    }
    float w = b->LogicalWidth;
    // A tab reaches its stop on the unbroken line too.
    if (b->Flags.Contains(trfTab) && e->IsText())
      if (float stop = CustomTabStop(line); stop >= 0) w = std::max(0.0f, AlignTabStop(Owner, b, line, stop) - line);
    if (e->IsAtomicInline()) {
      float h = e->InnerDeltaX() + e->OuterX();
      bool fixed = e->SizeFlags.Contains(sfFixedWidth);
      float mn = fixed ? e->InnerWidth + h : e->MinContentWidth() + h;
      float mx = fixed ? e->InnerWidth + h : e->MaxContentWidth() + h;
      if (prev && !prev->Flags.Contains(trfProhibitRightBreak)) {
        AMin = std::max(AMin, piece);
        piece = blanks = 0;
      }
      piece += mn;
      line += mx;
      prev = b;
      continue;
    }
    bool opp = prev && !prev->Flags.Contains(trfProhibitRightBreak) &&
               !b->Flags.Contains(trfProhibitLeftBreak) &&
               ((prev->Flags.Contains(trfBreakAfter) && EffectiveWhiteSpace(prev) != wsNowrap) ||
                (b->Flags.Contains(trfBreakBefore) && EffectiveWhiteSpace(b) != wsNowrap));
    if (opp) {
      AMin = std::max(AMin, piece);
      piece = 0;
      blanks = 0;
    }
    if (IsCollapsibleBlank(b)) {
      line += w;
      // Blanks where the text may not wrap (nowrap) belong to the unbreakable piece once text
      // follows them.
      if (EffectiveWhiteSpace(b) == wsNowrap) blanks += w;
    } else {
      piece += blanks + w;
      blanks = 0;
      line += w;
    }
    prev = b;
  }
  AMax = std::max(AMax, line);
  AMin = std::max(AMin, piece);
}

}  // namespace qv

namespace qv {

void TFlow::UpdateInlineBoxes() {
  struct TOpen {
    TElement* E;
    float L, T, R, B;
    float Asc, Desc;
    int32_t FirstLine, LastLine;
  };
  std::vector<TOpen> open;
  auto baseline = [this](int32_t line) {
    if (line < 0 || size_t(line) >= Lines.size()) return 0.0f;
    return Lines[size_t(line)].Y + Lines[size_t(line)].Ascent;
  };
  auto extendLine = [&](TOpen& o, int32_t line) {
    float bl = baseline(line);
    o.T = std::min(o.T, bl - o.Asc);
    o.B = std::max(o.B, bl + o.Desc);
    o.FirstLine = std::min(o.FirstLine, line);
    o.LastLine = std::max(o.LastLine, line);
  };
  // A page's pass sets the boxes of the runs it laid out.
  THtLineBlock* const end = FPaged.On ? LastBlocktoPrint : nullptr;
  for (THtLineBlock* b = FPaged.On ? FirstBlocktoPrint : FirstBlock; b && b != end; b = b->NextBlock) {
    if (b->Flags.Contains(trfInlineStart)) {
      TElement* e = b->E;
      THtFont* f = e->GetFont();
      float asc = (f ? f->Ascent : 0) + e->BorderTop + e->PaddingTop;
      float desc = (f ? f->Descent : 0) + e->BorderBottom + e->PaddingBottom;
      open.push_back({e, b->Left, 1e30f, b->Left + b->LogicalWidth, -1e30f, asc, desc, b->Line, b->Line});
      extendLine(open.back(), b->Line);
    } else if (b->Flags.Contains(trfInlineEnd) && !open.empty() && open.back().E == b->E) {
      TOpen o = open.back();
      o.R = std::max(o.R, b->Left + b->LogicalWidth);
      o.L = std::min(o.L, b->Left);
      extendLine(o, b->Line);
      open.pop_back();
      o.E->OuterRect = rtl::TRectF(o.L, o.T, o.R, o.B);
      o.E->InnerHeight = o.B - o.T - o.E->BorderTop - o.E->BorderBottom - o.E->PaddingTop - o.E->PaddingBottom;
      if (!open.empty()) {
        TOpen& p = open.back();
        p.L = std::min(p.L, o.L);
        p.R = std::max(p.R, o.R);
        extendLine(p, o.FirstLine);
        extendLine(p, o.LastLine);
      }
    } else if (!open.empty() && !b->Flags.Contains(trfOutofFlow)) {
      TOpen& o = open.back();
      if (b->LogicalWidth > 0 || !b->Flags.Contains(trfBlank)) {
        o.L = std::min(o.L, b->Left);
        o.R = std::max(o.R, b->Left + std::max(0.0f, b->LogicalWidth));
      }
      extendLine(o, b->Line);
    }
  }
}

}  // namespace qv
