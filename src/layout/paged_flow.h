// Page by page layout of a paged document. The pager lays the document out once per page: every
// flow continues at the first run the earlier pages did not print and stops at the page bottom
// (THtDocument::PageBottom), clearing efCompletelyDrawn on its owner and the owner's ancestors;
// the runs a page laid out are then committed as printed on it (stamped with the page, which is
// what the page's painting shows) and each flow's FirstNonPrintedBlock moves past the runs whose
// elements were completely drawn. Boxes that lay their content out whole (tables without page
// windows of their own, boxes without lines) are shown in slices, one a page.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rtl/geometry.h"

namespace qv {

class THtDocument;
class TElement;
class TFlow;
class THtLineBlock;

// The state of a paging pass that outlives one page's layout; owned by the pager.
class TPagedLayout {
 public:
  explicit TPagedLayout(THtDocument& ADoc) : Doc(ADoc) {}
  THtDocument& Doc;

  // ---- Boxes shown in slices ----
  // How much of each sliced box (from its margin-box top) the earlier pages showed.
  std::unordered_map<const TElement*, float> Shown;
  // This page's layout: the new shown heights, and where the page's painting ends and starts
  // (page coordinates; the bottom of a slice, below a repeated table header).
  std::unordered_map<const TElement*, float> PendingShown;
  float ClipTop = 0, ClipBottom = 0;
  // A table continued on this page repeats its header rows: the band (page coordinates of this
  // layout) painted at HeaderAt.
  bool HasHeader = false;
  rtl::TRectF HeaderBand;
  float HeaderAt = 0;
  // Table cells spanning onto this page from an earlier one, with their border boxes from the
  // page's first row (page coordinates).
  std::vector<std::pair<TElement*, rtl::TRectF>> Carried;
  // The sliced boxes this page continued.
  std::vector<const TElement*> Continued;
  // A line holding inline boxes shown in slices: its other runs wait for the page whose part of
  // the line holds their middle, and the next page's flow goes on at the line's start.
  std::unordered_set<const THtLineBlock*> HeldRuns;
  std::unordered_map<const TFlow*, THtLineBlock*> LineStarts;

  // ---- Forced breaks ----
  // The elements whose forced break this page's layout took (their orientation turns the
  // pages after it), and the ones whose break flags it set (undone when the page is laid out
  // again).
  std::vector<TElement*> Breaks;
  std::vector<TElement*> Marked;
  int32_t BreakCountAtStart = 0;

  // Starts (or restarts) the layout of a page whose content is PageLimit px tall.
  void BeginPage(float PageLimit);
  // Whether an earlier page or this one cut E.
  bool Sliced(const TElement* E) const { return Shown.count(E) || PendingShown.count(E); }
  // E laid out whole at Top (page coordinates) crosses Limit: the page shows it down to a cut
  // (a row boundary of a table); False when nothing of it fits and it goes to the next page.
  bool Slice(TElement* E, float Top, float Limit, bool PageHasContent);
  // Inline boxes of a line laid out whole (each with its margin-box top, page coordinates) that
  // cross Limit, the line's part on this page starting at Start: the line is cut at one height
  // for all of them. Answers the cut.
  float SliceLine(const std::vector<std::pair<TElement*, float>>& Boxes, float Start, float Limit);
  // The part of sliced box E this page shows, in page coordinates: from where the earlier pages
  // left it (not above the page's clip) to its own cut (unbounded when the page shows its end).
  void SliceBand(const TElement* E, float& Top, float& Bottom) const;
  // The page is printed: its slices become the shown heights.
  void CommitSlices();

  // ---- Boxes shown in slices inside table cells ----
  // A box of a cell shows its slice clipped to a band of its own, so the header rows repeated
  // above it and the cells beside it are not clipped with it: the boxes cut in cells, and the
  // band of each (from its margin-box top, so it moves with the cell's vertical alignment) it
  // shows on this page.
  std::unordered_set<const TElement*> InCell;
  std::unordered_map<const TElement*, std::pair<float, float>> Bands;
  // Slice for a box E in a cell: the page's clip stays as it is.
  bool SliceInCell(TElement* E, float Top, float Limit, bool PageHasContent);
};

// Sets the document's paged layout state for the lifetime of the scope (one page's layout).
class TPagedLayoutScope {
 public:
  explicit TPagedLayoutScope(TPagedLayout& L);
  ~TPagedLayoutScope();
  TPagedLayoutScope(const TPagedLayoutScope&) = delete;
  TPagedLayoutScope& operator=(const TPagedLayoutScope&) = delete;

 private:
  TPagedLayout* FPrev;
};

// The paged layout state of Doc while one of its pages is laid out, else null.
TPagedLayout* CurrentPagedLayout(const THtDocument* Doc);

// Whether E's own flow is laid out page by page: not inside a box that is laid out whole (out
// of flow, floated, an atomic inline, a table or a replaced box).
bool PagedFlowOwner(TElement* E);

// What a page printed, found from the flows of its layout (in document order).
struct TPrintedPage {
  int32_t Runs = 0;                    // runs printed
  int32_t NewRuns = 0;                 // of them, runs no earlier page printed
  std::vector<TElement*> Furniture;    // running elements and footnotes reached
  TElement* FirstContent = nullptr;    // the first text or replaced box printed
  std::vector<TElement*> Elements;     // the elements whose box run was printed
  std::vector<TElement*> Stamped;      // with Commit: the element of every run stamped
  int64_t LastIndex = -1;              // the highest document Index of the runs' elements
};

// Walks the runs the page's layout took, from the document's flow down. With Commit the runs
// are stamped with Page, StartPage is set where it was not, and every flow's
// FirstNonPrintedBlock moves past the runs whose elements were completely drawn (to
// LastBlocktoPrint when all were); without, nothing changes.
// L: the paging pass's state (its sliced boxes are not complete yet).
void WalkPrintedPage(THtDocument& Doc, const TPagedLayout* L, int32_t Page, bool Commit, TPrintedPage& Out);

// E and every box around it (with Subtree also every box inside it) are no longer completely
// drawn: the next page continues them. The boxes whose flag this clears are listed in their
// document's Incomplete while it tracks them.
void ClearCompletelyDrawn(TElement* E, bool Subtree = false);
// Marks every box of Doc completely drawn before a page is laid out: the whole tree at the first
// page of a paging pass, afterwards only the boxes the earlier layouts cleared (so the work per
// page follows what the pages laid out, not the size of the document).
void MarkPageStart(THtDocument& Doc);
// Ends the tracking of MarkPageStart (the pass is over).
void EndPageStarts(THtDocument& Doc);

// Forgets every printed stamp of Doc's runs and every forced break taken (before a new paging
// pass).
void ClearPrintedStamps(THtDocument& Doc);
// The same for element E alone: its flags and runs and the runs of its generated boxes.
void ClearPrintedStamp(TElement* E);

// Moves positioned box E (absolute, fixed, relative) of Doc to its place once its container's
// flow is laid out: the step of the positioned pass for one box (the pager places only the
// boxes a page laid out).
void PlacePositionedElement(TElement* E, THtDocument* Doc);

// Whether table E lays its rows out page by page: neither it nor a box around it is out of
// flow, floated, an inline box or page furniture (such boxes are laid out whole; floats and
// inline boxes taller than the page are shown in slices).
bool PagedTableOwner(TElement* E);

// While a page is laid out, a cell at least as tall as the page bottom keeps its content at
// its top (its VDelta stays 0); so does a cell of a table laid out page by page that reaches
// past the page's bottom or goes on from an earlier page.
bool PagedCellKeepsTop(const TElement* E);

// While a page of E's document is painted: the band of E the page shows (from E's margin-box
// top), when E is a box cut inside a table cell.
bool PagedSliceBand(const TElement* E, float& Top, float& Bottom);

// What a cut through E must not go through: the lines of text and the replaced boxes inside it,
// and the rows a table keeps together (tops and bottoms in document coordinates).
void PagedCutRows(TElement* E, float PageLimit, std::vector<std::pair<float, float>>& Rows);
// The cut for the lines Rows crossing Limit, of which what lies above Start was shown already:
// moved up to the top of whatever crosses it (lines taller than PageLimit aside); First: where
// the first such move put it.
float PagedCutThrough(const std::vector<std::pair<float, float>>& Rows, float Start, float Limit, float PageLimit,
                      float& First);

// Whether E (a text element or a box) has been printed completely.
bool PrintedCompletely(TElement* E, const TPagedLayout& L);

}  // namespace qv
