// Runs of inline layout: one THtLineBlock is a piece of text, the box of an inline or atomic
// element, a forced break or a block-level child as it sits on one line of its container's
// flow. Every element owns its runs (THtLineBlocks); the flow chains all runs of its content in
// document order and gives each its line, position and size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/text_runs.h"
#include "css/css_keyword_enums.h"
#include "rtl/geometry.h"
#include "rtl/set.h"

namespace qv {

class TElement;

// A plain record (no virtual table; 72 bytes on 64-bit systems): a long text line has a run
// for every word and every blank, so each byte here counts many times over. The fields are
// ordered so that no padding sits between them.
class THtLineBlock {
 public:
  explicit THtLineBlock(TElement* AE) : E(AE) {}
  THtLineBlock(const THtLineBlock&) = delete;
  THtLineBlock& operator=(const THtLineBlock&) = delete;

  // The piece of text the run shows (1-based first character and count; none for the box of
  // an element), its line (0-based) and its width along the line.
  int32_t Start = 0;
  int32_t Count = 0;
  int32_t Line = 0;
  float LogicalWidth = 0;
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
  TVAlign VAlign = vaBaseLine;
  // Vertical writing (writing_mode.cpp): the run's line was turned, its logical width runs
  // down the page and its logical height across.
  bool Turned = false;
  // The white-space mode of the text the run was built from (TWhiteSpace), so that line
  // breaking need not find it again for every run; -1 for runs not built from text.
  int8_t TextWhiteSpace = -1;
  float Left = 0;
  float Top = 0;
  float LogicalHeight = 0;
  float Ascent = 0;
  // The width a collapsible blank was built with (-1: not built as one). A line's start or
  // end takes its room away for that line only; every later breaking of the lines starts
  // from this width again.
  float BlankWidth = -1;
  // ---- Page by page layout ----
  // The page (0-based) the run was printed on while a document is paged; -1 before.
  int32_t PrintedPage = -1;
  THtLineBlock* NextBlock = nullptr;      // next run of the same flow; not owned
  THtLineBlock* PreviousBlock = nullptr;  // previous run of the same flow; not owned
  TElement* E;                            // the owning element; not owned

  float Descent() const { return LogicalHeight - Ascent; }
  // The rectangle of the run in the coordinates of its flow.
  rtl::TRectF R() const {
    return Turned ? rtl::TRectF(Left, Top, Left + LogicalHeight, Top + LogicalWidth)
                  : rtl::TRectF(Left, Top, Left + LogicalWidth, Top + LogicalHeight);
  }
  // Refreshes the kind flags (block, out of flow) from the owning element's style.
  void UpdateFlags();
};

// The runs of one element; owns them. A text about to add many runs reserves them (Reserve):
// they are then built in the slots of one allocation instead of one by one, and the slot of such
// a run freed by Truncate is used again by the next new run. While the runs are the first slots
// of that one allocation in their order, the list is those slots and holds no pointer per run;
// the first run inserted between others or beyond the allocation makes it a list of pointers.
// A run never moves while it is in the list.
class THtLineBlocks {
 public:
  THtLineBlocks() = default;
  THtLineBlocks(const THtLineBlocks&) = delete;
  THtLineBlocks& operator=(const THtLineBlocks&) = delete;
  ~THtLineBlocks();

  // A new run of E, appended, its flags taken from E.
  THtLineBlock* CreateBlock(TElement* E);
  THtLineBlock* GetBlock(int32_t Index) const;
  int32_t Count() const;
  // The first run whose line is Line; null when none.
  THtLineBlock* GetLineBlock(int32_t Line) const;
  // Frees the runs from index N on.
  void Truncate(int32_t N);
  void Clear();
  // A new run of E placed right behind Run in the list.
  THtLineBlock* InsertAfter(THtLineBlock* Run, TElement* E);
  // Makes room for N more runs in one allocation (a few runs are allocated one by one).
  void Reserve(int32_t N);

 private:
  struct TSlots;
  THtLineBlock* NewBlock(TElement* E);
  void FreeBlock(THtLineBlock* B);
  // The runs held as the first slots become a list of pointers.
  void ListSlots();

  // The runs held as the first slots of one chunk (InSlots of TSlots), or null.
  TSlots* SlotList() const;

  std::vector<THtLineBlock*> FItems;
  TSlots* FSlots = nullptr;  // owned; made by the first Reserve of many runs
};

}  // namespace qv
