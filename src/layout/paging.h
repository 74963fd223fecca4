// Paging of a laid-out document: page sizes from size texts ("A4 landscape fit", "200mm 100mm"),
// the page selectors of running headers and footers, and the cutting of the document into
// pages at line boundaries (forced breaks honoured), each page then painted on a paged canvas
// with its margins.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/canvas.h"
#include "rtl/geometry.h"
#include "css/css_values.h"
#include "rtl/strings.h"

namespace qv {

class THtDocument;
class TElement;

// No page side is larger than this (5 m); larger sizes are cut to it.
inline constexpr float MaxPageSideMM = 5000;
// A paging pass makes at most this many pages.
inline constexpr int32_t MaxPages = 10000;

struct TPageSize {
  float WidthMM = 0, HeightMM = 0;
  TCSSOrientation Orientation = coDefault;
  bool Fit = false;
};

// Reads a size text: a named size (A5, A4, A3, A2, B5, B4, letter, legal, ledger, 9x11, 10x11,
// folio, executive; case matters) or one or two lengths (mm, cm, in, pt, px at DPI), then an
// orientation token ("landscape", anything else portrait), then "fit". With landscape the
// width and height are swapped. Sides are cut to MaxPageSideMM. False when the text names no
// size (Size keeps its size then, the orientation and fit are still read).
bool ParsePageSize(const String& Text, TPageSize& Size, float DPI = 96);

// Whether a running element with the page selector Selector (the computed page property: 0,
// CSSPageFirst, CSSPageLast, ..., N or -N for "N+") is shown on page Page (0-based) of a
// section that starts on SectionFirstPage. ForcedPage is the page number base of numbered
// selectors: the index of the page being laid out unless a host set another. LastPage: the page
// being laid out is the last.
bool ShownOnPage(int32_t Selector, int32_t Page, int32_t SectionFirstPage, int32_t ForcedPage, bool LastPage);

// One page of a paged document: the document rows [Top, Bottom).
struct TPageSlice {
  float Top = 0, Bottom = 0;
  // ---- Repeated table headers ----
  // Bands of the document (document coordinates) painted at the top of the page, one below the
  // other, before the rows of the slice: the header rows of the tables the page continues.
  std::vector<rtl::TRectF> Repeat;
  // Table cells spanning onto the page from an earlier one, with their border boxes from the
  // page's first row: their borders are drawn again.
  std::vector<std::pair<TElement*, rtl::TRectF>> Carried;
  float RepeatHeight() const {
    float h = 0;
    for (const rtl::TRectF& b : Repeat) h += b.Height();
    return h;
  }
};

// The rows of a laid-out document that a page must not cut (text lines, replaced boxes) and its
// forced breaks, gathered once; running elements and footnotes are not content of the pages.
// With a page height, a box that avoids breaks inside and fits on a page, and a float less than
// half a page tall, move to the next page whole instead of being cut.
class TPageCutter {
 public:
  // With a PageHeight, tables keep their rows together and repeat their header rows on pages of
  // that height.
  explicit TPageCutter(THtDocument& Doc, float PageHeight = 0);
  // The bottom of the content, in document coordinates.
  float ContentBottom() const { return FBottom; }
  // The bottom of what a page shows: text lines, replaced boxes and boxes with a background or
  // border (empty room below them makes no page).
  float VisibleBottom() const { return FVisibleBottom; }
  // Where the page that starts at Top ends with PageHeight px of content (always below Top).
  // A page after the first that continues a table's body takes its header rows first: their
  // bands go to Repeat and the room for the slice shrinks by their height.
  float NextCut(float Top, float PageHeight, bool FirstPage = true, std::vector<rtl::TRectF>* Repeat = nullptr) const;
  // The element whose forced break (before or after it) ends a page at Cut, or null.
  TElement* BreakAt(float Cut) const;
  // The table cells spanning several rows that a page starting at Top begins inside, each with
  // its border box from Top down.
  void CellsCarriedOn(float Top, std::vector<std::pair<TElement*, rtl::TRectF>>& Cells) const;

 private:
  struct TRow {
    float Top, Bottom;
  };
  std::vector<TRow> FRows;
  // Boxes a page does not cut when they fit on one: blocks that avoid breaks inside, short
  // floats.
  std::vector<TRow> FKeeps;
  std::vector<float> FBreaks;
  std::vector<std::pair<float, TElement*>> FBreakElements;  // by place
  struct THeader {
    rtl::TRectF Band;
    float BodyTop, BodyBottom;
  };
  std::vector<THeader> FHeaders;
  std::vector<std::pair<TElement*, rtl::TRectF>> FSpanningCells;
  float FBottom = 0;
  float FVisibleBottom = 0;
};

// Cuts the laid-out document into pages of PageHeight px of content: a page ends above the
// first text line or replaced box that would cross its bottom, or at a forced break (page-break-before: always,
// page-break-after: always); a line taller than a page is cut. Every page takes some content,
// and at most MaxPages pages are made. Tables keep their rows (or themselves) together where
// they ask to, and a page that starts inside a table's body repeats its header rows at the top
// (in Repeat, taking that much of the page), unless they take more than half a page.
std::vector<TPageSlice> PaginateDocument(THtDocument& Doc, float PageHeight);

struct TPageMargins {
  float Top = 15, Right = 15, Bottom = 15, Left = 15;  // px
};

// The page margins of a styled document: 15 px on every side, each side the document's
// "@page" rule sets replaced by its value in whole pixels. The rule is read by styling a
// temporary element tagged "@page" under the document, freed again before this returns; since
// freeing an element empties the flows, call it before the document is laid out.
TPageMargins CalcPageMargins(THtDocument& Doc);

// Paints one page on C: a scene of the page's size, the slice clipped to the area inside the
// margins.
// Extents, when given, lets the page skip the subtrees outside it.
class TPaintExtents;
void PaintPage(THtDocument& Doc, THtCanvas& C, const TPageSlice& Page, float PageWidth, float PageHeight,
               const TPageMargins& Margins, const TPaintExtents* Extents = nullptr);

// Paints the pages on C (which is paging already, BeginPaging called): a new page before every
// page but the first, the page's slice clipped to the area inside the margins.
void PaintPages(THtDocument& Doc, THtCanvas& C, const std::vector<TPageSlice>& Pages, float PageWidth,
                float PageHeight, const TPageMargins& Margins);

}  // namespace qv
