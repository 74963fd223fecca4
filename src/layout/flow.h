// TFlow: the inline formatting context of an element. Every run of the element's content is
// chained into the flow in document order (AddBlock); CalcLines breaks the chain into lines,
// laying out block-level children, floats and atomic inline boxes as it meets them, and places
// each line: its height and baseline from the runs on it, the runs' positions, the alignment.
// Positions are in the coordinates of the owner's content box.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/line_block.h"
#include "rtl/geometry.h"

namespace qv {

// The room a list marker inside its item takes at the start of the item's first line (px).
inline constexpr float InsideMarkerRoom = 20;

class TElement;
class TTextElement;
class THtLanguage;
struct TFlexItem;

struct THtLineInfo {
  float Y = 0;            // top of the line box
  float Height = 0;       // Ascent + descent
  float Ascent = 0;       // baseline below Y
  float TopMargin = 0;    // room above the line box (half-leading of taller runs)
  float BottomMargin = 0;
  float LeftOffset = 0;   // float room on the left
  float RightOffset = 0;
  float Width = 0;        // the width of the in-flow runs
  THtLineBlock* FirstBox = nullptr;
  THtLineBlock* LastBox = nullptr;
  bool IsBlock = false;   // a block-level child forms the line
};

// The height and baseline of a line as its runs are added.
struct THtLineSize {
  float Ascent = 0;
  float Descent = 0;
  float Inner = 0;        // the largest used line height
  float MarginAscent = 0;
  float MarginDescent = 0;
  bool Any = false;
  float MarginHeight() const { return MarginAscent + MarginDescent; }
};

class TFlow {
 public:
  explicit TFlow(TElement* AOwner) : Owner(AOwner) {}
  TFlow(const TFlow&) = delete;
  TFlow& operator=(const TFlow&) = delete;

  TElement* Owner;  // not owned
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  std::vector<THtLineInfo> Lines;
  int32_t Line = 0;
  float FX = 0, FY = 0, StartY = 0;
  float FBottom = 0;        // the bottom of the last line
  float ContentWidth = 0;   // the widest line
  float MinWidth = 0;       // the widest unbreakable piece (min-content)
  float MaxContentWidth = 0;
  rtl::TRectF ContentRect;

  // Empties the chain and the lines (the runs stay with their elements).
  void Reset();
  // Chains Run behind the last run; False when the flow refuses it (never for now).
  bool AddBlock(THtLineBlock* Run);
  // Breaks the chain into lines; True when a line of inline content was placed or a child's
  // layout reported a change.
  bool CalcLines();
  // The min-content and max-content widths of the chain without laying it out.
  void CalcMinMax(float& AMin, float& AMax);

  // ---- One block laid out again inside the laid-out chain ----
  // True when the lines can be changed one block line at a time: one column of horizontal
  // lines, no flex lines, no floats in the owner's flow, not laid out page by page.
  bool CanRelayoutLines() const;
  // Lays the in-flow block of Run out again on its line, from where the lines before it end,
  // as CalcLines placed it; False (nothing changed) when Run does not form a block line or
  // where its line starts is not known.
  bool PlaceBlockAgain(THtLineBlock* Run);
  // The block of Run became DY taller (shorter when negative): its line grows by DY and every
  // line after it moves down by DY. Only for a chain of blocks and texts (ChainOfBlocksAndTexts).
  void BlockLineGrew(THtLineBlock* Run, float DY);
  // True when the chain is exactly the runs of the owner's children as the tree holds them now,
  // each child a block, a box out of flow or a text (no inline boxes, generated content or
  // markers). Runs are
  // compared by address: nothing of a run is read before it is known to be one of theirs.
  bool ChainOfBlocksAndTexts() const;
  // The owner's children From..To (indexes into its child list; none when To < From: children
  // were removed there) are new or changed, every other child keeps its runs and lines from the
  // last layout. The children are blocks and blanks only and an unchanged block follows the
  // range. Builds the runs of the range into the chain, lays its blocks and the block after it
  // out again from where the lines before them end, and moves the lines after by DY, the change
  // of that block's bottom. False when the children or the lines are not of that form, or the
  // block after the range would stand otherwise than moved (the layout is then stale).
  bool RelayoutChildBlocks(int32_t From, int32_t To, float& DY);

  // ---- Runs taken out between layouts (an element removed or moved) ----
  // Takes the runs First..Last, a stretch of the chain as one element's subtree forms it, out of
  // the chain. The other runs and the lines keep their places; a line left without runs holds
  // none (FirstBox and LastBox null), and the lines that held them are stale until laid out
  // again. The runs taken out are linked to nothing and on no line (Line -1). False, with
  // nothing changed, when First is not in the chain, Last does not follow it, or the flow keeps
  // run pointers of its own (flex lines, pages).
  bool TakeOut(THtLineBlock* First, THtLineBlock* Last);
  // Whether Run is one of the chain's runs; compared by address, nothing of Run's links is read.
  bool Chains(const THtLineBlock* Run) const;
  // The lines StaleFrom..StaleTo lost runs since they were laid out (none when StaleTo <
  // StaleFrom): only a layout of those lines, or of the whole flow, makes the flow whole again.
  int32_t StaleFrom = 0, StaleTo = -1;
  bool HasStaleLines() const { return StaleTo >= StaleFrom; }

 private:
  // RelayoutChildBlocks where no block follows the range: the range's blocks and the blanks
  // after them end the flow, whose last block gives its bottom margin to the owner again.
  bool RelayoutLastBlocks(int32_t From, int32_t To, TElement* Before, int32_t KBefore, THtLineBlock* PrevRun,
                          float& DY);
  // The last block child's bottom margin joins the owner's when nothing separates them.
  void TrailLastBlockMargin();
  // The widest of the lines: a block line's box edge, an inline line's width.
  float WidestLine() const;
  // The chain as the runs up to PrevRun (none when null), the new runs of the owner's children
  // From..To, then the kept runs NextRun..LastRun (none when NextRun is null).
  void ChainRange(THtLineBlock* PrevRun, int32_t From, int32_t To, THtLineBlock* NextRun, THtLineBlock* LastRun);
  float CalcLineSpace();
  void AddRunMetrics(THtLineBlock* Run, THtLineSize& LS);
  // Places the runs FirstBox..LastBox as the current line.
  void CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, bool IsLastLine);
  void PlaceBlockLine(THtLineBlock* Run);
  static bool StartsFormattingContext(TElement* B);
  int32_t CollapseTopMargin(TElement* B, int32_t A);
  // Bounding boxes of the inline elements of the chain: the union of their line rectangles.
  void UpdateInlineBoxes();
  // The position of the next tab stop after X (tab-stops, else tab-interval); -1 without.
  float CustomTabStop(float X);
  // Multi-column text: the width of one column, the gap, and the finished lines moved into
  // columns of about equal height.
  int32_t Columns() const;
  float ColumnWidth(int32_t Columns, float Gap) const;
  float ColumnGapPx() const;
  void DistributeColumns(int32_t Columns, float Gap);
  // Splits the text run at the last hyphenation position of Lang whose first part fits on the
  // line; answers the new run holding the rest, or null.
  THtLineBlock* Hyphenate(TTextElement* T, THtLineBlock* Run, THtLanguage* Lang);
  // Puts the runs of a line with right-to-left text into visual order.
  void ReorderBidi(THtLineBlock* FirstBox, THtLineBlock* LastBox);
  // Moves the runs of a line, and the boxes of its elements, by (DX, DY).
  void ShiftLine(size_t LineIndex, float DX, float DY);
  float LineSpace = 0;
  float FX0 = 0;  // the text indent of the first line

  // ---- Flex layout (flex_lines.cpp) ----
 public:
  // Lays the children of a flex container out in flex lines instead of CalcLines; always True.
  bool CalcFlexLines();

 private:
  // Sizes the items [First, Last) of one flex line to fill the main size M.
  static void ResolveFlexibleLengths(std::vector<TFlexItem>& Items, size_t First, size_t Last, float M);
  // Puts the runs of a text item on its line.
  void PlaceText(TFlexItem& It, float Offset, bool Row, float CrossPos, int32_t LineIndex);

  // ---- Columns on pages and column breaks (paged_flow.cpp) ----
  // Moves the finished lines into columns that fill each page of the page grid before the
  // next, and starts a new column after a block with break-after: column; False when the
  // balanced columns of DistributeColumns do.
  bool DistributePagedColumns(int32_t Columns, float Gap);

  // ---- Page by page layout (paged_flow.cpp) ----
 public:
  // While a paged document is laid out page by page, a pass lays the chain out from
  // FirstNonPrintedBlock (the run the next page continues at; null once everything is printed,
  // unless the chain was never laid out on a page) and stops at the page bottom.
  // FirstBlocktoPrint..LastBlocktoPrint (exclusive; null = the chain's end) are the runs the
  // pass laid out on the page.
  THtLineBlock* FirstNonPrintedBlock = nullptr;
  THtLineBlock* FirstBlocktoPrint = nullptr;
  THtLineBlock* LastBlocktoPrint = nullptr;
  // FirstNonPrintedBlock is null because everything was printed (not because the chain is new).
  bool PrintedAll = false;
  // The end of what the last paged pass printed: the runs before it may carry trfProcessed from
  // that pass (the whole chain before the first pass).
  THtLineBlock* PagedReach = nullptr;
  bool PagedTouched = false;
  // Forgets what pages printed (a new layout of the whole document).
  void ResetPrinted();
  // The pass of this page printed nothing of the chain.
  bool PrintedNothing() const { return FirstBlocktoPrint == LastBlocktoPrint; }

 private:
  // The state of one paged pass of CalcLines.
  struct TPagedPass {
    bool On = false;          // the flow stops at the page bottom
    bool HadContent = false;  // the page held content when the pass began
    bool Stop = false;        // the pass ends (the rest goes to the next page)
    bool Avoid = false;       // the owner avoids breaks inside
    float OriginY = 0;        // the owner's content top in page coordinates
    float Limit = 0;          // the page bottom for this flow's lines
    float SavedFY = 0, SavedBottom = 0, SavedWidth = 0;
    bool SavedContent = false;  // the page held content before the line
    float PrevExtra = 0;      // the column room of the flows around this one
    bool LastLaid = true;     // the result of the last block child's layout
  };
  TPagedPass FPaged;
  // The owner's content top in page coordinates.
  float PagedOriginY();
  // Starts a pass: where it begins (null: nothing left) and the paged state.
  THtLineBlock* BeginPagedPass();
  // Page break before run C; True when the pass must stop or the line end before C.
  bool PagedBreakBefore(THtLineBlock* C);
  // A float placed at Top with height H: False when it is taken back to the next page.
  bool PagedFloatFits(THtLineBlock* C, float Top, float H);
  // The float of run C placed (an earlier page's slice of it continued first): 0 when it fits
  // on the page, 1 when it is shown in slices (the pass ends after it), 2 when nothing of it
  // fits and it is taken back to the next page.
  // Ends the pass for this page: Incomplete and its ancestors go on on the next page; the page
  // prints the flow's runs up to Resume (null: to the flow's end).
  void EndPage(TElement* Incomplete, THtLineBlock* Resume);
  int32_t PagedTallFloat(THtLineBlock* C);
  // Before and after an inline line is placed: True when the line is taken back.
  // Run C (First: it starts the line) of a box avoiding breaks inside, on a line whose runs so
  // far are LineH tall: True when it goes to the next page (the line ends before it, or the
  // pass stops when it is the line's first run).
  bool PagedRunAvoids(THtLineBlock* C, bool First, float LineH);
  void SavePagedLine();
  bool PagedInlineLineCrosses(THtLineBlock* First);
  // After a block line of run C (laid out with result Laid): True when the pass stops.
  bool PagedBlockLine(THtLineBlock* C, bool Laid);
  // A line was placed: the page holds content; True when the pass stops there (the owner is
  // not complete), the next page continuing at Next.
  bool PagedLinePlaced(THtLineBlock* Next);
  void EndPagedPass();
  // After the column step: the runs the pass laid out but left to the next page lose
  // trfProcessed (Next: the run after the last one the pass met).
  void PagedPassDone(THtLineBlock* Next);
  // The top margin of block B on a page: True with the collapsed amount in R when the page
  // decides it.
  bool PagedTopMargin(TElement* B, int32_t A, int32_t& R);
  // A box laid out whole that an earlier page cut continues where that page ended.
  void PagedSliceShift(TElement* B);
  // Columns on the page: the lines fill the columns of the page, the ones that do not fit go
  // to the next page; the last set is balanced.
  bool PagedColumns(int32_t Columns, float Gap);
  // Inline boxes taller than a page (paged_flow.cpp). The line just set goes on from where an
  // earlier page cut its boxes, moved up by what that page showed: True when it does; LineTop
  // (page coordinates) is where the line's part on this page starts.
  bool PagedInlineBox(float& LineTop);
  // The runs of the line whose middle lies outside Top..Bottom wait (the boxes cut in slices
  // aside): they are printed on the page whose part of the line holds them.
  void PagedHoldLine(float Top, float Bottom);
  // The line as the page's first content crosses the page bottom: its boxes the page bottom
  // cuts are cut at one height (True: the pass stops after the line), or nothing is cut.
  bool PagedSliceInline(float LineTop, bool Continued);
};

}  // namespace qv
