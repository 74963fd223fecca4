// Page geometry of paged documents: page sizes from size texts ("A4 landscape fit", "200mm
// 100mm"), the page selectors of running headers and footers, and the page margins of the
// "@page" rule. The document pager (document_pager.h) lays the pages out and paints them.
#pragma once

#include <cstdint>
#include <span>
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

// The named page sizes in their order (A5, A4, A3, A2, B5, B4, letter, legal, ledger, 9x11,
// 10x11, folio, executive), width and height in millimetres.
struct TNamedPageSize {
  const char16_t* Name;
  float W, H;
};
std::span<const TNamedPageSize> NamedPageSizes();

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

struct TPageMargins {
  float Top = 15, Right = 15, Bottom = 15, Left = 15;  // px
};

// The page margins of a styled document: 15 px on every side, each side the document's
// "@page" rule sets replaced by its value in whole pixels. The rule is read by styling a
// temporary element tagged "@page" under the document, freed again before this returns; since
// freeing an element empties the flows, call it before the document is laid out.
TPageMargins CalcPageMargins(THtDocument& Doc);

}  // namespace qv
