// THtDocument: the HTML document object and the root element of its tree. It parses HTML into
// elements of the registered classes, normalises the tree (one html root, one body), collects
// the document's style sheets, and runs the lazy style and layout passes: CalcStyle when the
// style changed, CalcSize for a view port. The document is the front door of the layout
// engine: tools and hosts go through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "css/css_style_sheet.h"
#include "layout/animations.h"
#include "layout/document_event.h"
#include "layout/element.h"
#include "layout/layout_font.h"
#include "rtl/stream.h"
#include "layout/pointer_events.h"

namespace fmx {
class TControl;
}

namespace qv {

class TDocSelection;
class THtSharedImages;
class THostedControl;
class THtMetaCanvas;
class THtMetaTextRec;
class THtImage;
class TBaseAnimationThread;
class THtScriptAdapter;
class TAbstractAnimation;
class TCSSTransition;
class THitTestIndex;

class THtDocument : public TElement {
  QV_NODE_CLASS(THtDocument)

  THtDocument();
  ~THtDocument() override;

  // ---- The lazy cycle ----
  // What is due before the next paint, asked for by hosts and element kinds and run by the
  // document: a restyle (Changed), a renumbering before it, a relayout, a repaint.
  void MarkChanged() { Changed = true; }
  void MarkNeedsReindex() { NeedReindex = true; }
  void MarkNeedsLayout() { NeedRecalc = true; }
  // Runs of Owner's flow were taken out (an element removed or moved): a layout is due, which a
  // layout of the places they left (RelayoutChildren, RelayoutSubtree) can stand in for.
  void RunsTakenOut(TElement* Owner);
  void InvalidatePaint() { NeedRepaint = true; }
  bool NeedsRestyle() const { return Changed; }
  bool NeedsReindex() const { return NeedReindex; }
  bool NeedsLayout() const { return NeedRecalc || FRunsTakenOut; }
  // A layout of the whole document is asked for (not only of places runs were taken out of).
  bool NeedsWholeLayout() const { return NeedRecalc; }
  // Withdraws the requests for a restyle and a layout of the whole document: for an edit that
  // asked for them while the caller styles and lays out again all it changed.
  void WithdrawLayoutRequests() {
    Changed = false;
    NeedRecalc = false;
  }
  bool NeedsRepaint() const { return NeedRepaint; }
  // Takes back what is due without running it (a host that keeps what it shows as it is).
  void CancelRestyle() { Changed = false; }
  void CancelLayout() { NeedRecalc = false; }
  void CancelRepaint() { NeedRepaint = false; }
  // While a paint runs the document is neither restyled nor laid out; a paint of the document
  // ends with PaintDone (no repaint due).
  bool IsPainting() const { return Painting; }
  bool IsCalculating() const { return Calculating; }
  void BeginPaint() { Painting = true; }
  void EndPaint() { Painting = false; }
  // A layout runs: CalcSize, or the layout of a page of paged output.
  void BeginLayout() { Calculating = true; }
  void EndLayout() { Calculating = false; }
  void PaintDone() { NeedRepaint = false; }

 private:
  bool Changed = true;      // restyle before the next layout
  bool NeedReindex = false; // renumber before the next restyle
  bool NeedRecalc = true;   // relayout before the next paint
  bool FRunsTakenOut = false;            // a layout is due where runs were taken out
  std::vector<TElement*> FTakenOutOwners;  // the owners of the flows that lost them
  // True, forgetting them, when no flow of FTakenOutOwners holds stale lines any more.
  bool TakenOutRunsLaidOut();
  bool NeedRepaint = true;
  bool Painting = false;
  bool Calculating = false;
  // The children that wait outside the tree while only the first screen is laid out: each
  // parent's children after the first part, in order; put back by PutBackWaitingChildren.
  struct TWaitingChildren {
    TElement* Parent;
    std::vector<THtNode*> Nodes;
  };
  std::vector<TWaitingChildren> FWaitingChildren;
  bool FFirstScreenPass = false;  // CalcSize of the first part runs
  void CalcPartSize(const rtl::TRect& AViewPort);
  // Puts the waiting children back; a style pass left unfinished is given up (the next layout
  // styles the whole document).
  void PutBackWaitingChildren();
  // The same, keeping an unfinished style pass to go on with.
  void RestoreWaitingChildren();
  // The style pass in steps, parents before children in document order, as CalcStyle runs it:
  // BeginStylePass styles the document itself, StyleOnward goes on with the elements and
  // EndStylePass finishes. FStyleNext is the next element to style, null at the end; between
  // steps the elements before it are styled (or in a hidden subtree), those after it not yet.
  void BeginStylePass(TCSSStyleSheet* AStyles);
  // Styles elements until Budget shown elements were styled in this call (the last of them
  // returned, its subtree not yet styled), until Until is styled, or to the end (null).
  THtNode* StyleOnward(TCSSStyleSheet* AStyles, int32_t Budget, const THtNode* Until);
  void EndStylePass();
  // Goes on with the waiting style pass to its end.
  void FinishStylePass();
  bool FStyleStepping = false;  // a style pass in steps is unfinished
  // The chain from the parent of Cut up to the document, and what follows Cut (and each chain
  // block's child on the way up) in each of them, innermost first.
  std::vector<TWaitingChildren> RestFrom(THtNode* Cut, std::vector<TElement*>& Chain);
  // Pages made from a part: takes the children after the part that ends before the styled
  // element Last out of the tree when nothing of them can move into it. False, with the tree
  // as it was, where they could (or nothing follows).
  // Before: the rest as it waited before (the part's boxes brought back since are looked at).
  bool TakeOutPagedRest(THtNode* Last, const std::vector<TWaitingChildren>* Before = nullptr);
  // The nodes of Before back in the tree, in document order.
  void BroughtBack(const std::vector<TWaitingChildren>& Before, std::vector<THtNode*>& Out);
  // Moves the part's tail back to the last quarter of the Budget shown elements from From.
  void MarkPartTail(THtNode* From, int32_t Budget);
  bool FPagedPart = false;    // the rest waits while pages are made from the part
  int64_t FPartTail = 0;      // the Index from which printed runs come near the part's end
  int64_t FPartEnd = 0;       // the Index from which printed runs reach it
  THtNode* FStyleNext = nullptr;
  int32_t FStyledShown = 0;  // shown elements styled in that pass so far
  int64_t FHitPreparedGeneration = -1;  // the layout whose paint reach was marked

 public:
  bool FQuirksMode = false;

  // ---- Geometry of the view ----
  float DPI = 96;
  rtl::TRectF ViewRect;  // the view port in CSS px
  int32_t ClientWidth = 0, ClientHeight = 0;
  int32_t DocumentWidth = 0, DocumentHeight = 0;
  float PageWidthPixels = 0, PageHeightPixels = 0;

  // ---- Content ----
  TCSSStyleSheet Styles;  // the document's sheets (style elements, linked and imported sheets)
  // The canvas class that measures text and makes fonts, and the fonts it made.
  const THtCanvasClass* CanvasClass = nullptr;
  std::unique_ptr<THtFontCollection> FontCollection;
  String Title;
  String CurrentFile;
  TElement* BodyElement = nullptr;  // not owned
  int64_t IndexCounter = 0;
  // A host's resolver for linked sheets; without one, links and imports load nothing.
  TDocumentEvent<bool(const String& URL, String& Text)> OnGetUrl;
  // Fired by CalcSize when the laid-out content's width or height changed (not while painting).
  TDocumentEvent<void(THtDocument* Sender)> OnSizeChanged;
  // The host control that shows the document (a panel in a window), or null headless; not owned.
  // Scroll bars of scrolling boxes and native controls of hosted elements go on it, and pointer
  // input sets its cursor.
  fmx::TControl* Control = nullptr;

  // ---- Parsing ----
  void Parse(const String& HTML) override;
  // Parse taking the text over (the parser reads it in place: a large page is not held twice
  // while its tree is built). Bypasses overrides of Parse in derived documents.
  void ParseText(String&& HTML);
  // Reads a file as text (byte-order mark, then UTF-8, then Windows-1252) and parses it; the
  // file's folder becomes the base of relative resources.
  void LoadfromFile(const String& FileName);
  void NormalizeDocumentTree();
  // Some author or user sheet has a rule on :hover, :active or :focus: hover changes then restyle
  // the subtree of the element entered or left (else only the elements the user-agent sheet's
  // hover rules name).
  bool DynamicPseudoRules = false;
  // Collects the sheets of style and link elements into Styles, then loads their web fonts.
  void ParseStyles();
  // Loads the fonts of the sheets' @font-face rules into FontCollection: data: URLs, files
  // inside the document's folder, names of its package (through OnGetImage); never addresses of
  // the web. Through the registered font service they load under generated family names that
  // the styles' font families resolve to (data: fonts need the service). A font that does not
  // load is passed over.
  void LoadFontFaces();
  // The text of URL through OnGetUrl; False when nothing answers.
  bool GetURL(const String& URL, String& Text);

  // ---- Style and layout ----
  bool QuirksMode() override { return FQuirksMode; }
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  const float* ViewportWidthBase() override { return &ViewWidth; }
  const float* ViewportHeightBase() override { return &ViewHeight; }
  float GetRealLeft() override { return 0; }
  float GetRealTop() override { return 0; }
  // Restyles the tree with Styles; False while painting.
  bool CalcStyle(TCSSStyleSheet* AStyles) override;
  void RecalcStyles();
  void RecalcIndexes();
  int64_t GenIndex() { return IndexCounter++ * 10000; }
  // Lays the document out for a view port in device pixels.
  void CalcSize(const rtl::TRect& AViewPort);
  void CalcSize(int32_t AWidth, int32_t AHeight) { CalcSize(rtl::TRect(0, 0, AWidth, AHeight)); }
  // Sets the view port (and the view and client sizes from it) as CalcSize does, without a
  // layout: a style pass after it sees the view the next CalcSize of that port lays out for, and
  // that CalcSize styles again only when the document changed.
  void SetViewPort(const rtl::TRect& AViewPort);
  void Recalc() { CalcSize(ViewPort); }
  // Drops what was kept of the last layout and painting (the hit-test index) and marks the
  // document for a new style pass.
  void ResetCache();
  void Refresh();
  // ---- The first screen before the rest ----
  // Styles the whole document for the view port, then lays out only the part of it that shows
  // above Bottom (document px) and whatever could reach into that part; the children after it
  // wait outside the tree. The boxes laid out are those a whole layout gives them. Where nothing
  // can be left out (the document is short, or something after the part could move into it or
  // change its size), it lays the whole document out as CalcSize does. True when the rest waits:
  // until CompleteLayout the tree holds only the first part, so whatever reads the whole
  // document (search, selection, copying, printing, saving, scroll ranges) completes it first.
  // CalcSize, a style pass and the destructor put the rest back themselves.
  bool LayOutFirstScreen(const rtl::TRect& AViewPort, float Bottom);
  // The same, its first try laying out FirstBudget shown elements (a view that shows a few
  // dozen blocks of a long document asks for fewer than a new document's first screen).
  bool LayOutFirstScreen(const rtl::TRect& AViewPort, float Bottom, int32_t FirstBudget);
  bool LayoutIncomplete() const { return !FWaitingChildren.empty(); }
  // Puts the waiting children back and lays the whole document out for the same view port.
  void CompleteLayout();
  // Whether N lies in the rest that waits outside the tree.
  bool WaitsForLayout(const THtNode* N) const;
  // Puts the waiting children back without a layout, for a change of the tree: the next layout
  // styles and lays out the whole document.
  void PutBackRest() { PutBackWaitingChildren(); }
  // ---- Pages made from a part of the document ----
  // The paged counterpart of LayOutFirstScreen for a pager that measures boxes without a layout
  // pass (SkipLayoutPass): BeginPartStyle starts the style pass for AViewPort (the document
  // itself styled, so that page rules can be read); MeasurePart styles the first Budget shown
  // elements (and whatever tells whether the rest could move into them), takes the children
  // after them out of the tree and measures the boxes of what is left. False, with the whole
  // document styled and measured, where nothing waits.
  void BeginPartStyle(const rtl::TRect& AViewPort);
  bool MeasurePart(const rtl::TRect& AViewPort, int32_t Budget);
  // While pages are made from a part: the rest waits; a page that printed a run of an element
  // whose Index is at least PartTail() comes near the part's end, one that printed one at or
  // after PartEnd() reaches it (what follows could go on on that page).
  bool PartWaiting() const { return FPagedPart && !FWaitingChildren.empty(); }
  int64_t PartTail() const { return FPartTail; }
  int64_t PartEnd() const { return FPartEnd; }
  // Brings about Budget more shown elements of the rest back into the tree, styled and with
  // their boxes measured into their parents' flows (all of the rest when what stays out could
  // move into the part); Brought gets the nodes brought back, in document order.
  void MeasureMoreOfPart(int32_t Budget, std::vector<THtNode*>& Brought);
  // Puts the waiting rest of a part back (the next layout styles the whole document).
  void EndPart() {
    if (FPagedPart) PutBackWaitingChildren();
  }
  // ---- A part of the laid-out document styled and laid out again (after an edit inside R) ----
  // Styles R's subtree again as CalcStyle would. False, with nothing styled, when the document
  // counts with CSS counters (a subtree counted again would count twice) or the document was
  // never styled: the caller styles the whole document.
  bool CalcSubtreeStyle(TElement* R);
  // How RelayoutSubtree went: Whole: nothing of the layout was kept and the caller lays the
  // whole document out; InPlace: R took its old size; Shifted: what follows R moved by the
  // change of its height.
  enum class TSubtreeLayout { Whole, InPlace, Shifted };
  // Lays out again R (or the nearest ancestor that forms a block line in a block's flow) and,
  // when its height changed, moves what follows it in the flows of its ancestors, as a layout
  // of the whole document would place it. Anything that could move otherwise (floats, boxes
  // out of flow, tables, flex and multi-column boxes, pages, turned lines, margins that
  // change how they join) answers Whole; the layout it leaves is then stale. LaidOut, when
  // given, receives the element laid out again.
  TSubtreeLayout RelayoutSubtree(TElement* R, TElement** LaidOut = nullptr);
  // The same after blocks were inserted into or removed from P: P's children From..To (indexes;
  // none when To < From) are new or changed and styled, the others keep their layout. The
  // lines of the blocks before them stay, the range and the block after it are laid out again
  // and what follows moves by the change of height. Whole where RelayoutSubtree would answer
  // it, and where P's children are not all blocks and blanks or no block follows the range.
  TSubtreeLayout RelayoutChildren(TElement* P, int32_t From, int32_t To);
  // How the rules of Styles read an element's siblings: srNone; srChildPosition: only by
  // first-child, last-child and only-child (blocks brought in or taken out restyle the block
  // after them, which may have become a first child); srSiblings: by +, ~, nth-child or the
  // -of-type classes (RelayoutChildren answers Whole). Kept until the sheet gains or loses rules.
  enum TSiblingRules { srNone, srChildPosition, srSiblings };
  TSiblingRules StylesReadSiblings();

  rtl::TRect ViewPort;

  // ---- Selection, queries under a point, text search and generated HTML (selection.cpp,
  // document_queries.cpp) ----
  std::unique_ptr<TDocSelection> Selection;  // created with the document
  // Elements being freed (Root's subtree, with Root when WithRoot) stop being ends of the selection.
  void SelectionSubtreeFreed(const TElement* Root, bool WithRoot);
  bool EnableSelection = true;
  // Set only while the selected HTML is written: elements then write only what is selected.
  bool SelectedMarkup = false;
  // The view's scale and scroll offset between view port and document coordinates.
  float SceneScale = 1;
  float FDocOffsetX = 0, FDocOffsetY = 0;
  rtl::TPointF ViewporttoDocument(rtl::TPointF P) const;
  rtl::TPointF DocumenttoViewport(rtl::TPointF P) const;
  TElement* GetElementbyId(const String& AID);
  void GetElementsbyID(const String& ID, THtNodeList& List);
  void GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList& List);
  TElement* ElementbyAbsoluteTagIndex(int32_t AIndex);
  // False when a form input of the document is in the invalid state.
  bool FormValid();
  TElement* GetElementbyAbsolutePosition(int32_t Value, bool SelectRight);
  THtLineBlock* GetLineBlockbyAbsoluteCharPosition(int32_t& CharPos);
  TElement* GetElementAt(int32_t X, int32_t Y, const String& ATag, const String& AStyleClass);
  void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  void GetNearestElement(int32_t X, int32_t Y, TElement*& E, int32_t& CharPos);
  // The elements under a view port point, topmost first, each after its descendants.
  TRef<IHtNodeList> ElementsFromPoint(float X, float Y);
  TElement* FindText(const String& AText, int32_t& TextPos, TElement* StartElement, bool Down, bool CaseSensitive);
  bool GetFirstWord(THtWord& W) override;
  bool GetNextWord(THtWord& W, bool LettersOnly);
  bool ReplaceWord(THtWord& W, const String& NewText);
  String GetSelectedText();
  String GetSelectedHTML();
  String SelectedText() { return GetSelectedText(); }
  String CreateSearchResult(const String& S, bool AllWords);
  String CreateTableofContents();
  String FormattedHTML(int32_t Spaces);
  static String SupportedCSSProperties();
  void ConvertAttributesToStyle();
  TElement* AddStyleElement(const String& StyleContent);
  TElement* AddScriptElement(const String& ScriptContent);
  // ---- Pictures, linked resources and saving (document_images.cpp, document_saving.cpp) ----
  using TGetImageEvent = std::function<TBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
  using TGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
  using TAfterImageLoadedEvent = std::function<void(THtImage* Image)>;
  // The host's sources of pictures: bytes, or a picture object the document takes over. With
  // BackgroundImageLoading OnGetImage runs on the loader thread and must be safe there.
  TDocumentEvent<TBytes(THtDocument* Sender, const String& Url, TElement* Element)> OnGetImage;
  TDocumentEvent<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>
      OnGetImageObject;
  // Fired on the GUI thread when a background load was taken in (TakeLoadedImages).
  TDocumentEvent<void(THtImage* Image)> AfterImageLoaded, OnImageLoadedFailed;
  bool BackgroundImageLoading = false;
  bool LazyImageLoading = false;
  bool ShowImages = true;
  bool Paged = false;
  bool EditorMode = false;
  // The folder or package root that local references resolve inside (LoadfromFile sets the
  // file's folder); empty: local references load nothing. PackageBase: the host's handlers
  // look names up in a package, and references are names inside it.
  String ResourceBase;
  bool PackageBase = false;
  // 0 for a top document; nested documents (frames, markup pictures) count their depth.
  int32_t NestingLevel = 0;
  // The document's pictures by URL (owning); see document_images.cpp.
  std::unique_ptr<THtSharedImages> SharedImages;
  // The picture for Url (null when nothing gives one; that answer is cached too).
  THtImage* GetImage(const String& Url, TElement* Element, bool SetURLOnly = false);
  bool AllImagesLoaded();
  void ClearSharedImages();
  void ResetImageCache();
  // Takes in the background loads that finished (decoding them here, on the GUI thread);
  // True when any arrived. Painting and the host's timer call it.
  bool TakeLoadedImages();
  static TBytes ImageFiletoBytes(const String& FileName);
  // Host-supplied controls for "control" elements (replaced_elements.h).
  TDocumentEvent<THostedControl*(THtDocument* Sender, TElement* Element)> OnCreateControl;
  TDocumentEvent<void(TElement* Element, THostedControl* Control)> AfterControlCreated;
  // Saving as HTML.
  enum THtmlEncoding : uint8_t { heDefault, heUTF8, heUTF16, heANSI };
  THtmlEncoding Encoding = heDefault;
  int32_t Codepage = 0;
  void SavetoFile(const String& FileName, THtmlEncoding AEncoding);
  void SaveToFileUTF8(const String& FileName);
  void SavetoFileUnicode(const String& FileName);
  void SaveToFileANSI(const String& FileName, uint32_t ACodePage);
  void SaveToFileANSIEncoded(const String& FileName);
  void SavetoStream(rtl::TStream& AStream, THtmlEncoding AEncoding);
  void SaveToStreamANSIEncoded(rtl::TStream& AStream);
  void SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding);
  void EmbedAllImages();
  // The first text record of recorded page Page of Canvas (the recording canvas the document
  // was paged on) whose rectangle, under the matrices recorded before it, holds (X, Y).
  THtMetaTextRec* GetMetaTextRecAt(THtMetaCanvas* Canvas, int32_t Page, float X, float Y);
  // The style pass is running (generated content is refreshed only then).
  bool InStylePass = false;
  // The page being laid out or painted, 0 for the first (counter(page) shows it plus one).
  int32_t Page = 0;
  // ---- Animations (document_animation.cpp) ----
  // The running animations, created with the first one; guarded by AnimationLock.
  std::unique_ptr<std::vector<std::unique_ptr<TAbstractAnimation>>> Animations;
  std::recursive_mutex AnimationLock;
  bool SubscribedtoAnimation = false;
  bool EnableAnimations = true;
  // An invisible document keeps its animations frozen.
  bool Visible = true;
  // Fired on the GUI thread when an animation has ended, before it is freed.
  TDocumentEvent<void(THtDocument* Sender, TAbstractAnimation* Animation)> OnAnimationEnd;
  // The clock the document subscribes to; null for the process's (GetAnimationThread).
  TBaseAnimationThread* AnimationThread = nullptr;
  // Steps every animation by Step ms; ended ones are announced and freed.
  void Animate(int32_t Step);
  void SubscribetoAnimation();
  // Takes A over and subscribes the document.
  void AddAnimation(TAbstractAnimation* A);
  void RemoveAnimation(TAbstractAnimation* A);
  void DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept);
  void DeleteAllAnimations();
  // An element of the tree is being freed: its animations go (called by ElementDestroyed).
  void ElementAnimationsDestroyed(TElement* E);
  size_t AnimationCount();
  // A document whose cached pictures include an animated one subscribes to the clock.
  void SubscribeAnimatedImages();

  // ---- Paged mode and hosted controls (overflow_scroll.cpp) ----
  // Paged (above): flex boxes lay out as blocks, scroll bars hide.
  // Shows, hides and places the scroll bars of every scrolling box on the host control.
  void UpdateScrollBarPositions();
  // Counts the layouts (CalcSize); the hit-test index of the current layout is built on first
  // use and answers null while a layout is due.
  int64_t LayoutGeneration = 0;
  THitTestIndex* CurrentHitIndex();
  // Marks what painting the current layout would draw (efDrawn; MarkPaintReach), once per layout
  // and before the first hit test on it, so that a document laid out but never painted answers
  // hit tests as a painted one does. Nothing on a document that was painted (its paints mark
  // what they show, as on the screen), while a layout is due or running, while painting and in
  // paged mode (paged output marks what its pages print).
  void PrepareHitTesting();
  std::unique_ptr<THitTestIndex> FHitIndex;
  int64_t FHitIndexGeneration = -1;

 private:
  // The end of a layout pass over the laid-out tree: the document's size, rectangles, scroll
  // bars, stacking layers, and OnSizeChanged when the content size changed.
  void FinishLayoutPass(float OldContentWidth, float OldContentHeight);
  // Grows the flows that hold X by DY, X's flow (XFlow, else found) first, up to the document;
  // False where a box on the way cannot be moved that way.
  bool GrowAncestors(TElement* X, float DY, TFlow* XFlow);
  int32_t FSiblingRulesSections = -1, FSiblingRulesCounter = -1;
  TSiblingRules FSiblingRules = srNone;
  // Styles one element in the style pass (CalcStyle and CalcSubtreeStyle).
  void StyleInPass(TElement* E, TCSSStyleSheet* AStyles);
  // The whole document was styled since its last layout: its box sides are those of the new
  // styles, its boxes those of the old ones, and only a layout of everything joins them.
  bool StyledSinceLayout = false;
  TBaseAnimationThread* FAnimationClock = nullptr;  // the clock the document registered with
  std::vector<std::unique_ptr<TAbstractAnimation>>* FEnding = nullptr;  // ended, being announced
  void StopAnimations();

 public:
  // ---- Pointer input, element events and the script adapter (document_pointer.cpp,
  // event_queue.cpp) ----
  // The host forwards its pointer input in view-port pixels; Down is True for a press.
  void OnMouseMove(int32_t X, int32_t Y, TShiftState State);
  void OnMouseDown(int32_t X, int32_t Y, bool Down, TShiftState Shift);
  void OnMouseWheel(TShiftState Shift, int32_t WheelDelta, rtl::TPoint MousePos);
  void DoOnClick(TElement* Sender, TShiftState Shift);
  void DoElementEnter(TElement* Sender);
  void DoElementExit(TElement* Sender);
  // Follows the pointer with the size of SizingElement (X, Y in document pixels).
  void SizeElementTo(int32_t X, int32_t Y);
  // Moves DragElement with the pointer and raises dragenter and dragleave on the elements under
  // it (X, Y in document pixels).
  void DragElementTo(int32_t X, int32_t Y, TShiftState Shift);
  // Marks the stacking contexts of the laid-out tree and the z-index layers each holds, which
  // the pointer search visits from the top down; run at the end of every layout.
  void UpdateStackingLayers();
  // The same for the subtrees of Roots, brought into the tree since (the contexts around them add
  // the layers they use).
  void UpdateStackingLayersOf(const std::vector<THtNode*>& Roots);
  // Asks the host to repaint (OnRepaint, else the host control).
  void Repaint();
  // The element queue: RunEvent appends, DispatchElementEvents runs what was queued.
  void AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift);
  void ClearElementsEvents();
  void DispatchElementEvents();
  // An animation ended: OnAnimationEnd, "transitionend" on its element, its transition stops.
  void AnimationEnded(TAbstractAnimation* A);
  // Called by every element as it is freed: no reference of the document keeps it.
  void ElementDestroyed(TElement* E);
  THtScriptAdapter* GetScriptAdapter();
  void SetScriptAdapter(THtScriptAdapter* Value);

  THtMouseEvent Event;
  TElement* HoverElement = nullptr;  // these element references are not owned
  TElement* ActiveElement = nullptr;
  TElement* DragElement = nullptr;
  TElement* SizingElement = nullptr;
  TElement* ActiveTable = nullptr;
  TSizingPointType SizingPoint = spNone;
  int32_t SizingWidth = 0, SizingHeight = 0;
  rtl::TPoint DragPoint;
  int32_t DragX = 0, DragY = 0;
  TElementPosition DragSavedPosition = epStatic;
  bool FreeAspectSizing = false;
  int32_t PressOffsetX = 0, PressOffsetY = 0;
  std::vector<TElement*> DropTargets;  // from the drop target up to the root
  TTouchMarkerTracking TouchMarkerTracking = tmNone;
  THtSelectHandleStyle SelectHandleStyle = shPlatform;  // the touch selection handles' look
  fmx::TCursor Cursor = fmx::crDefault;
  fmx::TCursor DefaultCursor = fmx::crDefault;
  bool TouchEnabled = false;
  bool EnableResize = false;
  bool ProportionalImageResize = false;
  bool HighlightCurrentBlock = false;
  uint32_t DesignerSelectionColor = 0x00000000;  // alpha 0: no designer marks
  bool NeedFullRestyle = false;
  bool FullRelayout = false;  // a display changed: Recalc rather than RecalcLayout
  std::vector<THtElementEvent> PendingEvents, ProcessingEvents;
  std::mutex EventLock;
  bool DispatchingEvents = false;
  bool OwnsScriptAdapter = false;
  bool ScriptLoaded = false;
  // At most this many records wait for a dispatch; the oldest "mousemove" records go first.
  static constexpr size_t MaxPendingEvents = 10000;
  TDocumentEvent<void(TElement* Sender)> OnClick;
  TDocumentEvent<void(THtDocument* Sender)> OnRepaint;
  TDocumentEvent<void(TElement* Sender)> OnURLEnter, OnURLExit, OnElementEnter, OnElementExit,
      OnElementResizeEnd, OnElementDeleted;
  TDocumentEvent<void(TElement* Element, rtl::TPoint& Point)> OnElementDragEnd;
  // ---- Table editing: the editor's table marks, the cell grid, column moves ----
  THtDocumentOptions Options;
  bool DesignerGrid = false;
  TDocumentEvent<void(TElement* Table, int32_t From, int32_t To)> AfterTableColumnMoved;

  // ---- Text overlays (text_overlays.cpp) ----
  // The search text whose matches are highlighted (kept lower-cased: set it through
  // SetHighlightText) and their colour; the selection hidden; the selection painted as one blend
  // per row from the rectangles a paint collects; the marks under misspelt words.
  String HighlightText;
  uint32_t HighlightTextColor = 0xFFFFEF80u;
  bool HideSelection = false;
  bool BlendedSelection = false;
  bool SpellChecking = false;
  // The word check of spell checking: answers whether Word, a word of Element, is spelled right.
  TDocumentEvent<bool(TElement* Element, const String& Word)> OnSpellCheck;
  std::vector<rtl::TRectF> SelectionRects;
  void SetHighlightText(const String& Value);
  // Inserts R into SelectionRects in reading order (rows from the top, left to right in a row).
  void AddSelectionRect(const rtl::TRectF& R);

  // ---- Defaults for elements and the host's settings (document_defaults.cpp) ----
  // Background and text colour, alignment and font where no rule gives one; with
  // DefaultColorOnly text is painted in DefaultTextColor whatever its style says. The root's
  // font size is DefaultFontSize (16 when 0).
  uint32_t DefaultBackgroundColor = 0x00FFFFFFu;
  uint32_t DefaultTextColor = 0xFF000000u;
  THAlign DefaultTextAlign = thStart;
  bool DefaultColorOnly = false;
  float DefaultFontSize = 16;
  String DefaultFontName = u"Times New Roman";
  int32_t MaxNonBreakPart = 10;
  // The screen width media queries see as the device width (0: the view's width).
  int32_t DeviceWidth = 0;
  // DoubleBuffered: a paint goes through the back buffer B (PaintDocumentScene); Transparent:
  // no background fill.
  bool DoubleBuffered = false;
  std::unique_ptr<THtBitmap> B;
  bool Transparent = false;
  bool AdaptiveZoom = false;
  // The text of a text element's template parameter, asked of the host.
  TDocumentEvent<String(TElement* Element, const String& Param)> OnGetParam;
  // The templates of text elements inside "xtemplate" elements, by element (text_template.cpp);
  // made with the first template, which few documents have.
  std::unique_ptr<std::unordered_map<const TElement*, String>> TextTemplates;
  // A native edit took the focus by a click.
  TDocumentEvent<void(TElement* Sender)> OnControlMouseUp;
  // How the quirks flag is chosen; a doctype always clears it.
  enum THtQuirksMode : uint8_t { qmAuto, qmDocType, qmQuirks };
  THtQuirksMode QuirksModeSelector = qmAuto;
  void SetQuirksMode(THtQuirksMode Value);
  // The quirks flag a parse of HTML starts from.
  bool ParseQuirksMode(bool HasDoctype) const;
  // The device width of media queries for a view Width pixels wide.
  int32_t MediaDeviceWidth(int32_t Width) const { return DeviceWidth > 0 ? DeviceWidth : Width; }
  // The root's em base.
  float RootFontSize() const { return DefaultFontSize > 0 ? DefaultFontSize : 16; }
  // AdaptiveZoom: the document is laid out for the view as its scene's scale shows it (the
  // root box is the view divided by SceneScale, so the content reflows when the zoom changes),
  // and DocumentHeight is in view pixels. The scale layout divides the view by: SceneScale with
  // AdaptiveZoom, else 1.
  float AdaptiveScale() const;
  // Sets the root box for a root RootWidth wide under AdaptiveZoom.
  void AdaptRootBox(float RootWidth);

  // ---- Page by page layout (paged_flow.cpp) ----
  // The pager lays a paged document out one page at a time: flows and tables stop at the
  // bottom of the current page and continue there on the next. PageLimit is that bottom in the
  // coordinates of the page's layout (the pager sets it for every page; 0 while no page is
  // being laid out), PageHasContent tells whether a line or row already went onto the page,
  // PageBreakCount counts the forced breaks taken.
  float PageLimit = 0;
  bool PageHasContent = false;
  int32_t PageBreakCount = 0;
  // CalcSize stops after the box and preparation passes, before the layout pass: the pager
  // then lays the pages out one by one, each only as far as it reaches.
  bool SkipLayoutPass = false;
  // Paged and a page is being laid out.
  bool LayingOutPages() const { return Paged && PageLimit > 0; }
  // While TrackIncomplete is set, every box whose efCompletelyDrawn flag the layout clears (see
  // ClearCompletelyDrawn) is listed in Incomplete, so that a page starts by marking only those
  // drawn again instead of walking the whole tree.
  bool TrackIncomplete = false;
  std::vector<TStyledHTMLNode*> Incomplete;
  // The bottom of the current page while pages are laid out; otherwise the bottom of the
  // document's inner box less its vertical scroll offset.
  float PageBottom();

 private:
  THtScriptAdapter* FScriptAdapter = nullptr;  // FOwnedAdapter, or one assigned from outside
  std::shared_ptr<THtScriptAdapter> FOwnedAdapter;
  // Elements a dropped group tag took out of the tree, freed once the release is handled.
  std::vector<TElement*> FDeferredRemovals;
  void RunDeferredRemovals();
  std::vector<class TElementWatch*> FWatches;
  friend class TElement;
  friend class TElementWatch;
  float ViewWidth = 0, ViewHeight = 0;
  int32_t FImports = 0;
  void AddSheet(const String& CSS, int32_t Level, int64_t Weight = TCSSStyleSheet::SpecificityWeight);
  std::unique_ptr<std::set<String>> FSeenImports;  // each address is imported once (made on the first)
};

// An element reference of a walk that handlers may interrupt by freeing elements: the document
// clears it when the element is freed.
class TElementWatch {
 public:
  TElementWatch(THtDocument* ADoc, TElement* E);
  ~TElementWatch();
  TElementWatch(const TElementWatch&) = delete;
  TElementWatch& operator=(const TElementWatch&) = delete;
  TElement* Get() const { return FE; }
  void Set(TElement* E) { FE = E; }

 private:
  THtDocument* FDoc;
  TElement* FE;
};

// A resource name made safe as a file name inside a folder: path separators, wildcards,
// "..", ":" and control characters become "_", and the answer is never "", "." or "..".
String SafeFileName(const String& S);

}  // namespace qv
