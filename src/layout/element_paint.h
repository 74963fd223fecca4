// Painting of a laid-out element tree onto a canvas. The painter walks the tree without
// recursion inside a stacking layer: every element paints its box shadow, background, border
// and outline, clips its content when its overflow is not visible, and the text of its runs
// merged into one canvas call per run of like text on a line. Positioned elements are painted
// in the order of their z-index after the normal flow of the element that holds them (negative
// z-index before it); the layers are grouped once per pass.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "layout/element.h"
#include "rtl/geometry.h"

namespace qv {

class THtDocument;

// The vertical extent of every element's subtree in document coordinates (its boxes and text
// runs and those of all its descendants), found once for a laid-out document. Painting a part
// of the document (a page) with it skips the subtrees that lie wholly outside that part instead
// of walking the whole tree for every page.
class TPaintExtents {
 public:
  explicit TPaintExtents(THtDocument& Doc);
  // True when nothing of E's subtree lies between Top and Bottom (elements not measured, such as
  // ones added after the measuring, never miss).
  bool Misses(const TElement* E, float Top, float Bottom) const;
  // Narrows [Lo, Hi) to the children of E (as measured) that may meet the rows Top..Bottom:
  // the children before Lo end above them, those from Hi on start below them.
  void ChildRange(const TElement* E, float Top, float Bottom, int32_t& Lo, int32_t& Hi) const;
  // True when E's subtree (as measured, with the same children) holds no positioned element, so
  // no stacking layer is looked for in it.
  bool NoLayersBelow(const TElement* E) const;

 private:
  // Elements without positioned descendants, with their child count when measured.
  std::unordered_map<const TElement*, int32_t> FNoLayers;
  std::unordered_map<const TElement*, std::pair<float, float>> FExtents;
  // Elements with many children: the largest bottom of the children up to each one and the
  // smallest top from each one on.
  static constexpr int32_t MinIndexedChildren = 32;
  struct TChildIndex {
    int32_t Count = 0;
    std::vector<float> MaxBottom, MinTop;
  };
  std::unordered_map<const TElement*, TChildIndex> FChildren;
  void IndexChildren(TElement* E);
  void NoteLayers(TElement* E);
};

// Page by page output of a long document: which children of its large containers hold what a
// page printed, so that painting a page walks its own part of the tree instead of all of it.
// Tables (which paint their page's rows themselves) and what lies inside them are left whole.
class TPageChildRanges {
 public:
  // Indexes the children of Doc's containers with many children (each when a page first
  // reaches it).
  explicit TPageChildRanges(THtDocument& Doc);
  // Starts a page: Printed holds the elements of the runs the page printed.
  void SetPage(const std::vector<TElement*>& Printed);
  // Narrows [Lo, Hi) to the children of E that hold runs the current page printed (none when
  // it printed none of them); E not indexed, or with other children since, keeps its range.
  void ChildRange(const TElement* E, int32_t& Lo, int32_t& Hi) const;

 private:
  static constexpr int32_t MinIndexedChildren = 32;
  struct TContainer {
    int32_t Count = 0;
    uint32_t Page = 0;  // the page Lo and Hi belong to
    int32_t Lo = 0, Hi = 0;
  };
  // The entry of container E, indexed on first use (Count -1: not indexed).
  TContainer& Entry(const TElement* E) const;
  mutable std::unordered_map<const TElement*, TContainer> FContainers;
  mutable std::unordered_map<const TElement*, int32_t> FIndex;  // a child's index in its indexed container
  std::unordered_map<const TElement*, uint32_t> FSeenOn;  // ancestors walked up from, by page
  uint32_t FPage = 0;
};

struct TPaintOptions {
  // Added to document coordinates for canvas coordinates.
  float OffsetX = 0, OffsetY = 0;
  // The document rectangle that is painted; elements wholly outside it are skipped. An empty
  // rectangle paints everything.
  rtl::TRectF View;
  // Paged output: link areas and anchors go to the canvas.
  bool Paged = false;
  // The document's opacity.
  float Opacity = 1;
  // With View: the subtrees that miss it are skipped (not owned; may be null).
  const TPaintExtents* Extents = nullptr;
  // Page furniture: the running element (header, footer or footnote) being painted. Running
  // elements and footnotes are painted only as such, never in the flow of a page.
  const TElement* RunningRoot = nullptr;
  // ---- Page by page output ----
  // 0 or more: only what was printed on that page (the runs stamped with it, the boxes whose
  // own run was) is painted; boxes continued from an earlier page clip from the page top.
  int32_t PrintedPage = -1;
  // Boxes the page shows in slices: how much of each (from its margin-box top) it shows; each
  // is clipped there, the rest of the page is not (may be null).
  const std::unordered_map<const TElement*, float>* SliceHeights = nullptr;
  // With PrintedPage: the children that hold the page's runs (not owned; may be null).
  const TPageChildRanges* PageRanges = nullptr;
};

// Paints Doc (laid out already) on C.
void PaintDocument(THtDocument& Doc, THtCanvas& C, const TPaintOptions& Options);

// Paints one running element or footnote E of Doc as its own layer (no canvas background); the
// options' offsets place it, and their view (when not empty) keeps what is painted of it.
// Options.RunningRoot is set to E.
void PaintRunningElement(THtDocument& Doc, TElement* E, THtCanvas& C, const TPaintOptions& Options);

// Paints E's subtree as a layer of its own while a paint is under way (an element that paints
// some of its children itself, such as a table on a page, calls it from DrawContent); boxes and
// text wholly outside Options.View are not painted.
void PaintElementLayer(THtDocument& Doc, TElement* E, THtCanvas& C, const TPaintOptions& Options);

// Paints E's border as if its border box were Box (document coordinates): a table cell that
// spans onto a page from an earlier one is drawn again from the page's first row.
void PaintBorderAt(THtDocument& Doc, TElement* E, THtCanvas& C, const rtl::TRectF& Box, const TPaintOptions& Options);

// ---- Pieces, exposed for the tests ----

// Border widths limited to the box: the top and bottom widths together at most the height, the
// left and right widths at most the width (scaled down in proportion), never negative or NaN.
struct TBorderWidths {
  float Top = 0, Right = 0, Bottom = 0, Left = 0;
};
TBorderWidths LimitBorderWidths(TBorderWidths W, const rtl::TRectF& Box);

// Corner radii (horizontal, vertical) limited as CSS does: when the radii along a side add up
// to more than the side, all radii are scaled by the same factor.
struct TCornerRadii {
  float TLX = 0, TLY = 0, TRX = 0, TRY = 0, BRX = 0, BRY = 0, BLX = 0, BLY = 0;
  bool Any() const { return TLX > 0 || TLY > 0 || TRX > 0 || TRY > 0 || BRX > 0 || BRY > 0 || BLX > 0 || BLY > 0; }
};
TCornerRadii LimitRadii(TCornerRadii R, const rtl::TRectF& Box);

// Adds the rounded rectangle Box with radii R to Path as one closed figure (a plain rectangle
// when no corner is rounded).
void AddRoundedBox(THtPath& Path, const rtl::TRectF& Box, const TCornerRadii& R);

// Only http, https and mailto addresses and in-document anchors ("#name") become links.
bool IsLinkHref(const String& Href);

// Shadows larger than this (offsets and blur, px) are drawn with these values.
inline constexpr float MaxShadowExtent = 1000;

}  // namespace qv
