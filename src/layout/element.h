// TElement: the node of the layout engine. A styled markup node that carries its runs in the
// flow of its container, its own inline formatting context (SelfFlow) and the hooks of the
// style, layout and paint passes. THtDocument is the root element; text nodes and "br" are
// TTextElement; the element kinds of higher layers derive from it and register their tags.
//
// Document order is kept by fractional keys (Index, ten-thousandths): an inserted element gets
// a key between its neighbours, and the document renumbers the tree when it is marked for it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "canvas/matrix.h"
#include "css/styled_node.h"
#include "layout/change_notify.h"
#include "layout/line_block.h"
#include "layout/pointer_events.h"
#include "rtl/geometry.h"

namespace qv {

class THtDocument;
class TFlow;
class THtFont;
class TElementStyle;
class TCSSStyleSheet;
class THtCanvas;
class THtImage;
class TFastString;
struct THtWord;

// Where a point falls in an element: outside it, in its margin, border or padding before or
// after its content, or inside its content.
enum THitTestArea : uint8_t { htOutside, htBefore, htInside, htAfter };
class TCSSWeightList;
class TOverflowData;
class TCSSTransition;
class TCSSPropRec;
class TObject;

// Elements nested deeper than this below the document take part in no pass: they are neither
// styled nor laid out, as if their display were none. The parser stops far above it; trees
// built by code may go deeper.
inline constexpr int32_t MaxElementDepth = 400;

// An affine map of document coordinates: x' = A x + C y + E, y' = B x + D y + F.
struct TAffine {
  float A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
  rtl::TPointF Map(rtl::TPointF P) const;
  // This map followed by O.
  TAffine Then(const TAffine& O) const;
};

// The origins with which painting and hit testing enter an element.
struct THtDrawInfo {
  int32_t ZIndex = 0;
  float CX = 0, CY = 0;    // added to document coordinates for canvas coordinates
  float ACX = 0, ACY = 0;  // the same for absolutely positioned descendants
  // The pointer search: the content origin of OriginOwner in document coordinates, which the
  // boxes it contains take instead of summing their container chain again.
  const TStyledHTMLNode* OriginOwner = nullptr;
  float OX = 0, OY = 0;
};

// What few elements ever hold: generated marker text, a background picture, script listeners,
// the layers of a stacking context. An element makes the record the first time one of them is
// set, so that the many elements without any carry a pointer instead of their room.
struct TElementRareFields {
  String MarkerContent;
  bool HasMarkerContent = false;
  THtImage* BackgroundPicture = nullptr;
  String BackgroundPictureURL;
  std::vector<std::pair<String, TObject*>> EventListeners;
  std::vector<int32_t> ZLayers;
};

// An element's own paint transform: the identity, with no storage, until one is set (few
// elements are transformed).
class TElementMatrix {
 public:
  const THtMatrixData& Get() const noexcept { return FData ? *FData : Identity(); }
  operator const THtMatrixData&() const noexcept { return Get(); }
  // The matrix itself, to change (made the identity when there is none yet).
  THtMatrixData& Edit() {
    if (!FData) FData = std::make_unique<THtMatrixData>(THtMatrixData::Identity());
    return *FData;
  }
  // Back to the identity, with the storage given back.
  void Reset() noexcept { FData.reset(); }

 private:
  static const THtMatrixData& Identity() noexcept {
    static const THtMatrixData identity = THtMatrixData::Identity();
    return identity;
  }
  std::unique_ptr<THtMatrixData> FData;
};

class TElement : public TStyledHTMLNode {
  QV_NODE_CLASS(TElement)

  TElement();
  ~TElement() override;

  // ---- Fields ----
  THtDocument* Document = nullptr;  // not owned; null while detached
  std::unique_ptr<TFlow> SelfFlow;  // created on demand
  THtLineBlocks LineBlocks;
  // The z-index values used inside the element when it is a stacking context (ascending, each
  // once; empty otherwise), and the same list to fill.
  const std::vector<int32_t>& ZLayers() const { return FRare ? FRare->ZLayers : NoLayers(); }
  std::vector<int32_t>& EditZLayers() { return Rare().ZLayers; }
  void ClearZLayers() {
    if (FRare) FRare->ZLayers.clear();
  }
  // The nesting depth below the document, set by the style pass.
  int32_t Depth = 0;
  // The min-content and max-content widths of the content, found by the box pass.
  float FMinContent = 0, FMaxContent = 0;
  // The room floats take beside the box while it is laid out, when it keeps out of them.
  float FFloatRoom = 0;
  // The laid-out content's width and height.
  float ContentWidth = 0, ContentHeight = 0;

  // ---- Overrides of the node ----
  void SetParent(THtNode* Value) override;
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  THtNode* CreateChild(THtNodeClass NodeClass) override;
  THtNode* AddChild(THtNodeClass NodeClass) override;
  bool QuirksMode() override;
  // Freeing children takes their runs out of the flows that chain them (TFlow::TakeOut), so
  // that no run of a freed element is reachable; the lines around stay for a layout of the
  // range alone. Where the runs cannot be taken out alone the flows around are emptied. Either
  // way a layout is asked for.
  void DeleteChild(THtNode* E) override;
  void DeleteAllChildren() override;
  // The same for E leaving its place without being freed (detached to be kept or moved).
  static void TakeRunsOut(TElement* E);
  TElementStyleClass ElementStyleClass() override;
  const float* ViewportWidthBase() override;
  const float* ViewportHeightBase() override;
  float GetRealLeft() override;
  float GetRealTop() override;
  float GetSurfaceLeft() override { return GetRealLeft(); }
  float GetSurfaceTop() override { return GetRealTop(); }
  rtl::TRectF Rects(int32_t Line) override;
  int32_t StartLine() override;
  int32_t EndLine() override;
  float MinContentWidth() override;
  float MaxContentWidth() override;

  // ---- Style pass ----
  // Computes this element's own style from the user-agent sheet, Styles and its own sheet,
  // its parent's style being computed already; the document walks the tree.
  virtual bool CalcStyle(TCSSStyleSheet* Styles);
  // Presentational attributes and the inline style, parsed once per markup change.
  void ParseOwnStyle();
  // :first-child and its kin, :link, from the element's place among its siblings.
  void CalcStructuralPseudoClasses();
  // Display fix-ups after the cascade: floated and placed boxes are blocks, stray row groups
  // and cells, inline children of flex boxes.
  void AdjustComputedStyle();

  // ---- Layout pass ----
  // Adds the element's runs to Flow (the flow of its container).
  virtual void CalcBoxes(TFlow* Flow);
  virtual void CalcChildBoxes(TFlow* Flow);
  virtual void CalcTableColumns() {}
  // Resets the element and its subtree for a layout pass.
  virtual void BeforeCalcLayout();
  // Lays the element out; True when it was not laid out (inline or hidden) or its content
  // reported a change.
  virtual bool CalcLayout();
  virtual float CalcElementHeight();
  // ---- Replaced elements ----
  // The natural size in px of a replaced element (a picture, an svg or math element, a form
  // control); KeepAspect asks the layout to keep W / H when only one side is given. The block
  // layout sizes a replaced box by it and lays none of its children out; the base answers False.
  virtual bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
    KeepAspect = false;
    return false;
  }

  // ---- Paint and hit-test slots (bodies belong to the painter) ----
  // Called by the painter for element kinds that paint content of their own (tables, svg and
  // math elements, pictures), after the box's shadow, background, border and outline and inside
  // its overflow clip. DI.CX and DI.CY added to document coordinates give canvas coordinates.
  // Answers True when the element painted its children itself (they are not walked), False to
  // let the painter walk them as usual.
  virtual bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) { return false; }
  // The same without a canvas, for the pass after layout that marks what painting reaches:
  // marks drawn (efDrawn) what DrawContent would draw inside the element, and answers as
  // DrawContent does on the screen. Opacity: the element's own with its ancestors'.
  virtual bool MarkContentDrawn(float Opacity) { return false; }
  virtual bool HitTest(float X, float Y) { return false; }
  // A replaced element that draws text of its own (an inline picture's text): the text node and
  // 1-based character boundary at the document point. Nearest takes the nearest boundary of
  // any of its text; without it only text under the point answers. False when none does.
  virtual bool ContentTextAt(float X, float Y, bool Nearest, TElement*& E, int32_t& Pos) { return false; }
  // The document point (top of the line) before character Pos of a text node the element draws.
  virtual bool ContentCharPoint(TElement* Node, int32_t Pos, rtl::TPointF& P) { return false; }
  // The character boundary nearest to document x X on the line of the element's own text below
  // (Down) or above the line of Node; without Node on its first (Down) or last line. False
  // when there is no such line.
  virtual bool ContentTextLine(TElement* Node, bool Down, float X, TElement*& E, int32_t& Pos) { return false; }
  // ---- Border painting hook (fieldsets) ----
  // Called before the painter draws the border of the box Box (canvas coordinates, DI as for
  // DrawContent). An element that answers True has saved the canvas state and narrowed the
  // clip; the painter restores the state after the border.
  virtual bool BeforeDrawBorder(THtCanvas& C, const rtl::TRectF& Box, const THtDrawInfo& DI) { return false; }

  // ---- Layout helpers ----
  bool LayoutContent(bool ResetFloats, bool UpdateHeight);
  // After the lines of the own flow moved without a new CalcLines (a block in it grew): the
  // content height, the box and the own run follow the flow's bottom, as LayoutContent sets them.
  void ContentFlowResized();
  void CalcInlineBoxes(TFlow* Flow);
  void CalcBlockBoxes(TFlow* Flow);
  // The box's own run in Flow (DeltaX: its horizontal paddings, borders and margins).
  void AddBoxRun(TFlow* Flow, float DeltaX);
  TFlow* CreateFlow();
  // The margins and borders around the box as the layout uses them (whatever set them).
  float OuterX() const { return MarginLeft + MarginRight + BorderLeft + BorderRight; }
  float OuterY() const { return MarginTop + MarginBottom + BorderTop + BorderBottom; }
  // Moves the absolutely positioned, fixed and relatively positioned boxes of the subtree to
  // the places their offsets give.
  void CalcPositionedElements();
  // Sets InnerWidth (and a definite height) from the style and the container.
  void CalcContentSize(float h, float v, float AMinWidth, float AMaxWidth);
  // Sizes a replaced element from HasIntrinsicSize where the style gave no width or height.
  void ApplyIntrinsicSize(bool WidthGiven, bool HeightGiven, float AMinWidth, float AMaxWidth);
  // An absolute or fixed box of auto width between given left and right offsets: sets
  // InnerWidth to the room between them and answers true.
  bool PlacedAcrossContainingBlock(float DeltaX, float AMinWidth, float AMaxWidth);
  // The font of the element's text.
  THtFont* GetFont();
  TElementStyle* Style() const;
  // Display none, hidden by depth, or not an element that is shown at all.
  bool Hidden() const;
  // The display as the layout reads it (none for hidden elements).
  TDisplayStyle DisplayOf() const;
  bool IsAtomicInline() const;
  THtLineBlock* FirstRun() const { return LineBlocks.Count() > 0 ? LineBlocks.GetBlock(0) : nullptr; }

  // ---- Tree ----
  TElement* GetParent() const;
  TElement* GetChild(int32_t I) const;
  int32_t ChildCount() const;
  // Appends E behind the children (taking it out of its old parent's list).
  TElement* Add(TElement* E);
  // E behind EAfter, or in front of all children when EAfter is null.
  TElement* InsertAfter(TElement* EAfter, TElement* E);
  TElement* InsertBefore(TElement* EBefore, TElement* E);
  TElement* AppendChild(TElement* E) { return InsertAfter(nullptr, E); }
  TElement* Previous() const;
  TElement* Next() const;
  TElement* NextElement() const;
  TElement* PreviousElement() const;
  TElement* CommonParentWith(TElement* AElement) const;
  int32_t AbsoluteTagIndex() const;

  // Clamps the box sides the style gave (margins, borders, paddings) to +-2^30 px, NaN to 0.
  void ClampBoxSides();
  // Parses HTML into elements inserted as the first children; answers the first of them.
  TElement* InsertHTML(const String& HTML);

  // ---- Services ----
  // Applies or removes a dynamic pseudo-class, with Recursive on the whole subtree.
  void SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive);
  // Sets or clears a text flag on text elements: RecursiveUp climbs the parents (stopping at
  // StopElement), RecursiveDown covers the subtree; both without recursion.
  void SetTextFlag(uint8_t TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                   TStyledHTMLNode* StopElement);
  // Marks the runs of this element's words misspelled or not as the document's word check
  // answers (only with spell checking on and a word check set), and records the element checked.
  void ProcessSpellcheck();

  // ---- Geometry ----
  // The border box in document coordinates, as the bounding box of its corners under the
  // transforms of the element and its ancestors.
  rtl::TRectF GetBoundingClientRect();
  // The element's own CSS transform about its origin, in document coordinates; False without.
  bool TransformMap(TAffine& M);
  // The same for a box whose coordinates lie at (DX, DY); Flat (when given) tells whether a
  // scale by 0 flattens it.
  bool TransformMapAt(float DX, float DY, TAffine& M, bool* Flat);
  rtl::TPointF ClienttoDocument(rtl::TPointF P);

  // ---- Hit testing, line navigation, document positions and copying (hit_test.cpp,
  // selection_markup.cpp) ----
  // Points are in document coordinates. HitTest: the element or (unless SelfOnly) one of its
  // descendants holds the point; Outside skips the element's own box (its overflow clip hides
  // it) and searches only the descendants.
  virtual int32_t LastChar() { return 0; }
  virtual bool HitTest(float X, float Y, bool SelfOnly, bool Outside);
  virtual bool ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY);
  virtual THtLineBlock* GetNearestLineBlockAt(float X, float Y);
  virtual rtl::TPointF CharPoint(int32_t CharIndex, bool AfterPrevious);
  virtual THtLineBlock* LastRun();
  virtual THtLineBlock* LastVisibleRun();
  virtual void Focus() {}
  virtual bool GetFirstWord(THtWord& W);
  // The number of linear document positions the element takes (pictures and cells 1, text its
  // visible length).
  virtual int32_t AbsolutePositionDelta();
  // In the document's selected-markup mode only the selected part is written.
  void FastInnerHTML(TFastString& FS) override;
  THitTestArea HitTestEx(int32_t X, int32_t Y);
  // The run under (X, Y) among this element's flows, filtered by tag ("*": any tagged element)
  // and class; Res keeps the best run found.
  void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                      const THtDrawInfo& DI, bool Outside);
  bool IsLineElement();
  TElement* NextLineElement();
  TElement* PreviousLineElement();
  TElement* NextNonEmptySibling();
  TElement* PreviousNonEmptySibling();
  bool GetNextSiblingWord(THtWord& W, bool LettersOnly);
  // The sum of AbsolutePositionDelta of every element before this one in document order.
  int32_t AbsoluteLinePosition();
  // Visible, hit-testable (painted, not being dragged).
  bool HitTestable() const;
  // Whether the element's document is laid out and painted page by page.
  bool InPagedDocument() const;
  // Whether the element counts as drawn for hit tests: painted, or reached by the marks of what
  // painting the current layout would draw (THtDocument::PrepareHitTesting, run here first).
  bool IsDrawn() const;
  // ---- Generated content (pseudo_elements.cpp) ----
  // ::before and ::after boxes (owned, in Before and After: their parent is this element but
  // they are in no child list) and the ::marker text of a list item.
  void UpdatePseudoElements() override;
  void UpdatePseudoElement(TStyledHTMLNode*& Field, TCSSWeightList& Matches);
  // The text of Target's computed content; Owner gives attributes, counters and the document.
  static String GenerateContent(TElement* Owner, TElement* Target);
  void FreePseudoElements();
  // The text the list item's ::marker content rules give, when they give one.
  bool HasMarkerContent() const { return FRare && FRare->HasMarkerContent; }
  const String& MarkerContent() const { return FRare ? FRare->MarkerContent : NoText(); }
  void SetMarkerContent(String Value) {
    Rare().MarkerContent = std::move(Value);
    FRare->HasMarkerContent = true;
  }
  void ClearMarkerContent() {
    if (FRare) FRare->HasMarkerContent = false;
  }
  // ---- Flex layout (flex_lines.cpp) ----
  // A displayed element, not text, neither absolute nor fixed, whose container is a flex box.
  bool IsFlexItem() const;
  // The content width of a flex item whose style gives none, Avail being the room beside it.
  float FlexItemAutoWidth(float Avail);

  // ---- CSS animations (element_animation.cpp) ----
  // Adds the animated value that steps the CSS animation of the element's style.
  void StartAnimation();
  // The style pass's part: starts the style's CSS animation when it first runs and applies the
  // declarations of its current keyframe; an animation the declarations dropped goes.
  void ApplyCSSAnimation(TCSSStyleSheet* Styles);

  // ---- CSS transitions (element_transitions.cpp) ----
  // Before a restyle: keeps the values in force for the transitions; True when there are any.
  bool SaveTransitionValues();
  // After a restyle: starts the transitions of the properties whose value changed.
  void ApplyTransitions();
  void StartTransition(TCSSTransition& T, TCSSPropRec& P);
  // The entry of the transition list that drives P, made from T when the list has none.
  TCSSTransition* TransitionEntry(TCSSTransition& T, TCSSPropRec& P);

  // ---- Overflow scrolling (overflow_scroll.cpp) ----
  // The scroll state of a box whose overflow scrolls, made by UpdateOverflow when the
  // document has a host control.
  std::unique_ptr<TOverflowData> OverflowData;
  // Creates the scroll state of a scrolling box and sets its bars' ranges and pages.
  void UpdateOverflow();
  // UpdateOverflow after the content was laid out; a box whose vertical bar came or went
  // breaks its lines again beside it.
  void UpdateScrollBars();
  int32_t VScrollBarWidth() override;
  int32_t HScrollBarHeight() override;
  // ---- Pointer input, element events, user sizing, dragging and designer marks
  // (element_pointer.cpp, event_queue.cpp, drag_drop.cpp, designer_marks.cpp) ----
  // Points are document pixels.
  virtual void MouseEnter();
  virtual void MouseLeave();
  // The scroll offsets of the element's overflow box; 0 and no effect without one.
  virtual int32_t GetScrollLeft();
  virtual int32_t GetScrollTop();
  virtual void SetScrollLeft(int32_t Value);
  virtual void SetScrollTop(int32_t Value);
  // A press (Down) or release, called for the target and each of its ancestors.
  virtual void DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift);
  // Looks for the target under (X, Y) in the layer DI.ZIndex; its effect is on the document's
  // Event.Target, Cursor and SizingElement, the answer is always False.
  virtual bool MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI);
  virtual void MouseWheel(TShiftState Shift, int32_t WheelDelta, rtl::TPoint MousePos);
  virtual void BeginSizing(bool Horizontal, bool Vertical, int32_t X, int32_t Y);
  // Writes the size tracked by user sizing into the element's own style and ends the sizing.
  virtual void ApplyUserSize();
  virtual void EndDrag(int32_t X, int32_t Y);
  // Queues a named event on the document; RunImmediateEvent runs its handlers at once.
  virtual void RunEvent(const String& Event, TShiftState Shift);
  virtual void RunImmediateEvent(const String& Event);
  // The size being tracked lives in the document while this element is being sized.
  int32_t GetUserWidth() override;
  int32_t GetUserHeight() override;
  void SetUserWidth(int32_t Value) override;
  void SetUserHeight(int32_t Value) override;
  void EndSizing() { Flags.Exclude(efHSizeTracking); Flags.Exclude(efVSizeTracking); }
  // The child pass of MouseMove for the layer DI.ZIndex.
  void MouseMoveChildren(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI);
  TSizingPointType SizingPointAt(const rtl::TRectF& R, int32_t X, int32_t Y);
  void BeginDrag(int32_t X, int32_t Y);
  void DragMove(int32_t X, int32_t Y, TShiftState Shift);
  void SortableDrop(int32_t X, int32_t Y);
  void SaveSortablePositions(TElement* List);
  void StartSortableTransitions(TElement* List);
  // Script listeners: (event name, function object of the script engine, not owned); the first
  // entry of a name is the one run.
  const std::vector<std::pair<String, TObject*>>& EventListeners() const {
    static const std::vector<std::pair<String, TObject*>> none;
    return FRare ? FRare->EventListeners : none;
  }
  void AddEventListener(const String& Event, TObject* AHandler) { Rare().EventListeners.emplace_back(Event, AHandler); }
  TObject* FindEventListener(const String& Event) const;
  // Restyles the element and its subtree with the document's sheets, marking the document for
  // relayout or repaint as the styles changed.
  void RecalcStyle();
  // Designer marks: the frame, fill and handles of a selected element, the grid of a table
  // cell, one handle. DI.CX and DI.CY added to document coordinates give canvas coordinates.
  void DrawDesignerSelection(THtCanvas& C, const THtDrawInfo& DI);
  rtl::TRectF DesignerFrameRect();
  void DrawSizingHandle(THtCanvas& C, int32_t Size, uint32_t Color, bool Round, float X, float Y);
  void DrawDesignerGrid(THtCanvas& C, const THtDrawInfo& DI);

  // ---- Background picture (element_background.cpp) ----
  // The picture of the style's background image (the document's cache owns it; null when the
  // address gave none) and the address it was fetched for.
  THtImage* BackgroundPicture() const { return FRare ? FRare->BackgroundPicture : nullptr; }
  const String& BackgroundPictureURL() const { return FRare ? FRare->BackgroundPictureURL : NoText(); }
  void SetBackgroundPicture(const String& URL, THtImage* Picture) {
    TElementRareFields& r = Rare();
    r.BackgroundPictureURL = URL;
    r.BackgroundPicture = Picture;
  }
  // Forgets the picture and its address (the cache that owned the picture is gone).
  void ForgetBackgroundPicture() {
    if (!FRare) return;
    FRare->BackgroundPicture = nullptr;
    FRare->BackgroundPictureURL.clear();
  }
  // ---- Paint-time transforms (element_transform_paint.cpp) ----
  // M: the element's own transform in canvas coordinates, set as it is painted (mfIdentity
  // without one); MJoint: M joined with the transforms of its transformed ancestors.
  TElementMatrix M;
  // Paged output: the page the box was first painted on.
  int32_t StartPage = 0;
  std::unique_ptr<THtCustomMatrix> MJoint;
  // The origins with which painting enters the element: CX, CY (canvas offsets of document
  // coordinates on entry) become the canvas origin of the coordinates its box lies in; ACX,
  // ACY the origin of its absolutely positioned descendants' containing box.
  void CalcDrawOrigin(THtDrawInfo& DI);
  // Computes M for a box whose coordinates lie at (X, Y) on the canvas; False when a scale
  // of 0 leaves nothing to paint.
  bool CalcTransformMatrix(float X, float Y);
  // Computes M and MJoint and, when there is a transform to apply, saves the canvas state
  // and applies M. False: the element must not be painted (the state is not saved then).
  bool ApplyTransform(THtCanvas& C, float X, float Y);
  // Maps a canvas point back through M; unchanged without a transform or when M is singular.
  void InverseTransform(rtl::TPointF& P) const;
  // Drops the joint matrices of the element and its subtree.
  void ClearCache();

  // ---- Change notifications (change_notify.cpp) ----
  // Tells the ancestors of a change of content, size, style or table structure (Index: the
  // row or column concerned); the base passes it on to the parent.
  virtual void NotifyChange(THtChangeOperation Op, int32_t Index);

  // ---- The document's defaults for elements (document_defaults.cpp) ----
  // Colour, font family and alignment where no rule gives one: the document's settings.
  uint32_t DefaultColor() override;
  String DefaultFontFamily() override;
  THAlign DefaultAlign() override;

  // ---- Vertical alignment in a cell (cell_valign.cpp) ----
  // Places the content of a box laid out as a table cell inside its height (VDelta) by the
  // vertical-align of its first run.
  virtual void UpdateVAlign();

  // ---- Floats shared by nested vertical boxes (writing_mode.cpp) ----
  bool TurnedFloatFrame(float& AlongStart, float& AcrossStart, float& AlongEndGap) override;

 protected:
  // The end of LayoutContent: the used height from the content (UpdateHeight), the box (DeltaX:
  // its horizontal sides as the layout began), the own run, cell alignment and scroll bars.
  void FinishContentLayout(bool UpdateHeight, float DeltaX);
  // ---- Elements without a style object of their own (text_element.cpp) ----
  // Text reads its parent's style object; this constructor makes none.
  struct TNoOwnStyle {};
  explicit TElement(TNoOwnStyle);
  // Detaches E from its parent's list (not freeing it) and clears its parent.
  static void Detach(TElement* E);
  void CheckChild(TElement* E) const;

 private:
  std::unique_ptr<TElementRareFields> FRare;
  TElementRareFields& Rare() {
    if (!FRare) FRare = std::make_unique<TElementRareFields>();
    return *FRare;
  }
  static const std::vector<int32_t>& NoLayers() {
    static const std::vector<int32_t> none;
    return none;
  }
  static const String& NoText() {
    static const String none;
    return none;
  }
};

// N as an element, or null when it is a node of another class: a walk up the class
// references, cheaper than a dynamic cast on the hot paths of layout.
inline TElement* AsElement(THtNode* N) {
  if (!N) return nullptr;
  for (const THtNodeClassRef* c = N->ClassType(); c; c = c->Parent)
    if (c == &TElement::ClassRef) return static_cast<TElement*>(N);
  return nullptr;
}
inline const TElement* AsElement(const THtNode* N) { return AsElement(const_cast<THtNode*>(N)); }

// The midpoint of two keys, rounded to the nearest ten-thousandth (the keys are already in
// ten-thousandths, so halves round to even).
int64_t MidIndex(int64_t A, int64_t B);

}  // namespace qv
