// The paged output of a document: page geometry from the "@page" rule, the sections
// ("doc-section" elements with a size, margins and their own headers and footers) or the
// caller; the page loop that lays the document out page by page (each page takes what the
// earlier ones did not print and stops at its bottom) and paints each on a paged canvas (the
// recording canvas for printing, previews and PDF) with its page furniture: the running header
// ("heading") and footer ("footer") and the page's footnotes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_values.h"
#include "layout/paging.h"
#include "rtl/strings.h"

namespace qv {

class THtDocument;
class TElement;
class TPageChildRanges;
class TPaintExtents;
class TPagedLayout;
struct TPrintedPage;
class THtNode;

// Running names the converters write.
inline constexpr const char16_t* RunningHeading = u"heading";
inline constexpr const char16_t* RunningFooter = u"footer";

// The smallest zoom the fit-in-one-page loop shrinks a document to, and its step.
inline constexpr float MinFitZoom = 0.5f;
inline constexpr float FitZoomStep = 0.95f;
// The pages in a row that may show only what earlier pages printed (a row or box taller than a
// page going on) before the paging ends.
inline constexpr int32_t MaxPagesWithoutNewContent = 16;
// The shown elements of the first part paged without the rest, and the most that one step of the
// paging brings back of the rest.
inline constexpr int32_t FirstPartElements = 2000;
inline constexpr int32_t MaxPartStep = 32000;

class TDocumentPager {
 public:
  explicit TDocumentPager(THtDocument& ADoc);
  ~TDocumentPager();
  TDocumentPager(const TDocumentPager&) = delete;
  TDocumentPager& operator=(const TDocumentPager&) = delete;

  THtDocument& Doc;

  // ---- Page geometry ----
  float PageWidthMM = 0, PageHeightMM = 0;
  float PageWidthPixels = 0, PageHeightPixels = 0;  // CSS px
  TPageMargins PageMargins;                         // of the current page
  TCSSOrientation Orientation = coDefault;
  // What a host asks of the next paging over the document's own page geometry: an orientation
  // (coDefault keeps the document's) and a named page size (empty keeps the document's).
  TCSSOrientation AskedOrientation = coDefault;
  String AskedPageSize;
  // Sets the asks above (the page margins stay the document's, 15 px = 4 mm without a rule).
  void GetPageBounds(TCSSOrientation AOrientation, const String& APageSize) {
    AskedOrientation = AOrientation;
    AskedPageSize = APageSize;
  }
  bool FitInOnePage = false;
  // The scale of the page content (below 1 when a fitted document was shrunk).
  float Zoom = 1;
  float DPI = 96;

  // ---- Page state ----
  int32_t Page = -1;  // the page being laid out, 0-based; -1 before the first
  // The base of numbered page selectors (as ForcedPage + 1): the page being laid out unless a
  // host sets HostForcedPage.
  int32_t ForcedPage = 0;
  bool HostForcedPage = false;
  // The page being laid out is the last one.
  bool LastPage = false;
  // The total height of the current page's footnotes.
  float FootnoteHeight = 0;
  TElement* CurrentSection = nullptr;  // not owned
  std::vector<TElement*> RunningElements;  // not owned, in document order
  std::vector<TElement*> Footnotes;        // of the current page, in document order

  // An element that breaks the page and has orientation="portrait" or "landscape" turns the
  // pages after the break; other values change nothing.
  void ApplyPageOrientation(TElement* E);
  // Sets the page size and orientation from a size text: a named size or one or two lengths,
  // then "landscape" (else portrait); an unknown first word leaves the size as it is.
  void ApplyPageSize(const String& S);
  // The margins of the current page: the "@page" rule's (15 px without), the current section's
  // "margins" attribute, then room for the page's running header and footer and footnotes.
  void CalcPageMargins();
  void AddRunningElement(TElement* E);
  // Adds a footnote of the current page; the bottom margin grows by its height.
  void AddFootNote(TElement* E);
  // The first running element whose id is Id, or null.
  TElement* FindRunningElement(const String& Id) const;
  // The running header and footer a section selects for the current page (or the previous
  // section's), or null.
  TElement* Header(TElement* Section);
  TElement* Footer(TElement* Section);
  // The running elements drawn on the current page: the section's header and footer, or
  // without a section the last "heading" and the last "footer" up to this page.
  std::vector<TElement*> PageRunningElements();
  // Paints the running header and footer of the current page on C.
  void DrawRunningElements(THtCanvas& C);
  // Paints running element E with its margin box's top-left corner at (X, Y) on the page; of
  // it only what lies From..To (layout px from its margin-box top) when those are given.
  void DrawRunningElement(THtCanvas& C, TElement* E, float X, float Y, float From = 0,
                          float To = std::numeric_limits<float>::infinity());
  // Paints the current page's footnotes above the bottom margin, one below the other from the
  // left margin, then empties the list; while paging, at most the room the page keeps for them,
  // cut between their lines: the rest goes on on the next pages, before their own notes.
  void DrawFootnotes(THtCanvas& C);

  // ---- The page loop ----
  // Styles and lays the document out for pages of W x H mm (0: from the document, else A4)
  // and starts paging on C.
  void BeginPaging(THtCanvas& C, float W, float H, bool Fit, int32_t TopOffset = 0);
  // Lays out and paints the next page; True when another page follows.
  bool NextPage(THtCanvas& C, int32_t TopOffset = 0);
  // Ends the canvas's paging.
  void EndPaging(THtCanvas& C);
  // EndPaging leaves the document laid out whole at the pages' width (as the screen would lay it
  // out for them); a host that keeps only the pages (a preview, an export) turns it off and
  // saves that layout.
  bool LayOutWholeAfterPaging = true;
  // BeginPaging lays the document out whole before the first page. Without it (the default) a
  // document that is not fitted into one page gets only its boxes measured, and every page lays
  // out just what it shows; what the page decisions read comes from the pages laid out so far.
  // The pages are the same either way: where a decision would need the layout of boxes no page
  // reached yet (a trailing empty box with a background, whose height decides whether it ends
  // the document), the document is laid out whole first.
  bool LayOutWholeFirst = false;
  // The last BeginPaging laid the document out whole.
  bool LaidOutWholeFirst() const { return FLaidOutWhole; }
  // Without the whole layout, a document whose pages cannot be changed by what follows its first
  // part (no sections, no footnotes, nothing after the part that can be placed into it) is styled
  // and measured only as far as that part: the rest waits outside the tree, and the pages bring
  // more of it back, styled and measured, as they come near the part's end. The pages are the
  // same either way. True while the rest waits.
  bool PagingInParts() const;
  // All pages: BeginPaging, NextPage while it answers True, EndPaging.
  void GeneratePagesForPrint(THtCanvas& C, float W, float H, bool Fit, int32_t TopOffset = 0);
  // Prints the pages of Surface (paging the document into it first when it holds none) with
  // the document's title; a recording canvas of the screen back end prints them as bitmaps
  // with AsBitmap. False when the canvas prints nothing (a canvas without a printer).
  bool Print(THtCanvas& Surface, TObject* PrintDialog, bool AsBitmap);

  // The height a running element or footnote takes on a page.
  static float RunningHeight(TElement* E);

  // Asked before every page is laid out (Page is its 0-based index); False skips the page and
  // ends the paging.
  std::function<bool(THtDocument* Sender, int32_t Page)> OnNewPage;
  // The bottom of the current page's content area, in document coordinates (while paging; the
  // document's inner bottom otherwise).
  float PageBottom() const;

 private:
  struct TSection {
    int32_t FirstPage = 0;
    TElement* Previous = nullptr;
    bool Drawn = false;
  };
  std::unordered_map<TElement*, TSection> FSections;
  std::vector<TElement*> FSectionOrder;  // the "doc-section" elements in document order
  std::unordered_map<TElement*, TElement*> FSectionFirst;  // each section's first content
  std::unordered_set<TElement*> FFootnoteSet;
  // Running elements printed on the pages so far, and the ones the current page's layout met.
  std::unordered_set<TElement*> FReached;
  std::vector<TElement*> FPageRunning;
  // The last visible piece of content (text, a replaced box, a box with a background or border):
  // once it is printed completely no further page is made.
  TElement* FLastVisible = nullptr;
  // Without the whole layout: a box after FLastVisible whose height only a layout tells.
  bool FLastVisibleOpen = false;
  bool FLaidOutWhole = false;
  // ---- Positioned boxes below their page ----
  // Absolutely placed boxes the page that printed them placed wholly below its content, each
  // with its top on the next page (layout px from its content top): they are painted on the
  // page they fall on.
  std::vector<std::pair<TElement*, float>> FCarried;
  void CarryPositionedBoxes(const std::vector<TElement*>& Printed);
  void DrawCarriedBoxes(THtCanvas& C, bool Negative);
  // The most the current page's footnotes take (half its content room; 0: no limit).
  float FFootnoteRoom = 0;
  // The footnotes an earlier page could not show whole, and how much of the first of them (px
  // on the page) the earlier pages showed.
  std::vector<TElement*> FNotesRest;
  float FNotesShown = 0;
  // The height footnote E takes on a page, and what is left of the notes going on.
  float NoteHeight(TElement* E) const;
  float NotesRestHeight() const;
  std::unique_ptr<TPagedLayout> FLayout;
  std::unique_ptr<TPageChildRanges> FPageRanges;  // made at the first page
  TPageMargins FRuleMargins;
  float FLayoutWidth = 0;
  float FPageLimit = 0;      // the current page's content height in layout px
  float FContentBottom = 0;  // of the whole document's layout (fit in one page)
  bool FDone = false;
  int32_t FPagesWithoutNewContent = 0;  // pages in a row that printed nothing new
  size_t FNextSection = 0;

  // Lays the whole document out (measuring: fit in one page, running elements); with Whole
  // false it only styles and measures the boxes (the pages lay themselves out). Collect: the
  // running elements, footnotes, sections and last content are found again; ClearStamps: the
  // printed stamps and forced breaks of an earlier pass are forgotten with them.
  void LayOut(float ClientWidth, float ClientHeight, bool Whole = true, bool Collect = true, bool ClearStamps = false);
  // Styles and measures only the document's first part (a document without sections and
  // footnotes); False, with nothing done, for a fitted document or one laid out whole first.
  bool MeasureFirstPart(float ClientWidth, float ClientHeight);
  // Brings more of the waiting rest back (twice as much each time, up to MaxPartStep shown
  // elements) and finds the page elements in it.
  void MeasureMore();
  // The page just laid out printed runs of the part's last block (or printed the whole part,
  // or its last visible content): what waits could go on on it.
  bool ReachesPartEnd(const TPrintedPage& Printed) const;
  int32_t FPartBudget = 0;
  bool FNearPartEnd = false;  // the last page printed runs near the part's end
  // Lays out the current page: the content the earlier pages did not print, into a box of the
  // page's content size.
  void LayOutPage(float ClientWidth, float ClientHeight);
  // The page size in px from the size in mm (turned for landscape).
  void UpdatePagePixels();
  // The first page's size and orientation (and fit) from the page size W x H mm (0: none), the
  // asked ones, the first section's size text, the "@page" rule's size text Rule and its running
  // name Running, else A4.
  void ChoosePageSize(float W, float H, const String& Rule, const String& Running);
  // Sets the page's pixel size to WidthPx x HeightPx and its margins; W x H: the content size
  // inside them.
  void PageClientSize(float WidthPx, float HeightPx, float& W, float& H);
  // Styles (with Restyle) and lays a running element or footnote out for the current page (its
  // content may show the page number).
  void PrepareRunningElement(TElement* E, bool Restyle = true);
  // Footnotes carry the class "footnote" and show their number at their start on pages.
  void PrepareFootnotes();
  // LaidOut: the document was laid out whole (the heights of boxes are known). ClearStamps: the
  // same walk forgets every printed stamp and forced break taken (ClearPrintedStamps).
  void CollectPageElements(bool LaidOut, bool ClearStamps);
  // The same walk over Roots and their subtrees (in document order), adding to what was found.
  void CollectPageElementsOf(const std::vector<THtNode*>& Roots, bool LaidOut, bool ClearStamps);
  void DrawSection(TElement* Section, int32_t FirstPage);
  TElement* SectionChild(TElement* Section, const char16_t* Tag);
  float PageSelectorBase(TElement* Section);
};

inline constexpr const char16_t* SDefaultCanvasClassNull =
    u"FMX default canvas class is null: add fmx.htcanvasfmx to uses list";

// A PDF of the HTML text (with the extra style sheet text AStyles) paged on a canvas of the
// print canvas class of ACanvasClass (null: the measuring canvas class) and written by the
// registered "PDF" exporter.
TBytes HTMLtoPDF(const String& AHTML, const String& AStyles, const THtCanvasClass* ACanvasClass);
// The same into a file; a given canvas class is used as it is.
void HTMLtoPDFFile(const String& AHTML, const String& FileName, const THtCanvasClass* ACanvasClass);

// The picture a preview image's source names: the page of Surface whose 0-based index Src is,
// as a vector image (owned by the caller); null for any other text or an index past the last
// page (the last sheet may name pages that do not exist).
THtImage* PreviewPageImage(const THtCanvas& Surface, const String& Src, int32_t Width);

// The page blocks of the print preview, one a page of Surface (a paged canvas): a "page" div
// Zoom times the page's pixel size holding the page's picture (its source the 0-based page
// index) and its number; then "</div>" closing the preview's container.
String PreviewPageList(const THtCanvas& Surface, float Zoom);

// The HTML page with which the print preview shows Surface's recorded pages as pictures:
// HPages + VPages = 2 one page a sheet, 3 two, 4 four, 5 six; Zoom in percent. Empty without
// pages.
String GeneratePrintPreviewTemplate(const THtCanvas* Surface, int32_t Zoom, int32_t HPages, int32_t VPages,
                                    bool ColumnView);

}  // namespace qv
