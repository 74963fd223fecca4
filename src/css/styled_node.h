// TStyledHTMLNode: the HTML node that carries a computed style, an inline style sheet of its
// own, the hashes of its classes, its box in pixels, state flags, CSS counters and a float
// manager. It is the base of every layout element; the layout engine continues its virtual
// operations. Presentational HTML attributes (bgcolor, align, face, ...) become declarations of
// the node's "virtual" inline style, which the node's own sheet holds together with the style
// attribute.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_box_sides.h"
#include "css/css_computed_style.h"
#include "css/css_keyword_enums.h"
#include "css/css_selectors.h"
#include "css/node_style_ref.h"
#include "css/on_demand_list.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/enums.h"
#include "rtl/geometry.h"
#include "rtl/list.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TCSSStyleSheet;
class TBlockFloats;
class TCSSSection;

// The state flags of a styled node; the layout element uses most of them.
enum TElementFlag : uint8_t {
  efDrag, efDragMoved, efHasFloatElements, efHasAnimatedImages, efHSizeTracking, efVSizeTracking,
  efPBBeforeProcessed, efPBAfterProcessed, efPBInsideProcessed, efDrawn, efCompletelyDrawn,
  efSelfStyleProcessed, efDesignerSelected, efChecked, efMultiClass, efLineBreak, efNeedRecalc,
  efHasBlockElements, efHasBackground, efHasBorder, efVisible, efStyleCalculated, efHasCounters,
  efHasOutOfFlowElements, efText, efSpellChecked, efDestroying, efStackingContext, efTableCell,
  efVertical, efVMProcessed, efHasOverflow, efPseudoCalculated,
};
extern const rtl::TEnumNames ElementFlagNames;
using TElementFlags = rtl::Set<TElementFlag, 64>;

// One CSS counter of a node.
struct TCSSCounter {
  String Name;
  int32_t Value = 0;
};

// The weight of inline declarations in a node's own sheet.
inline constexpr uint32_t SelfStyleWeight = 0xFF000000u;

class TStyledHTMLNode : public THtmlNode {
  QV_NODE_CLASS(TStyledHTMLNode)

  TStyledHTMLNode();
  explicit TStyledHTMLNode(const String& ATag);
  // Frees the own sheet unless it is shared, then the float manager, then the style.
  ~TStyledHTMLNode() override;

  // ---- Fields ----
  // Owned by an element; a text node reads its parent's (node_style_ref.h).
  TNodeStyleRef FStyle;
  TBlockFloats* FFloatMap = nullptr;  // owned; created on first use
  // Declarations made from attributes and CSS(), as inline text (no storage until the first).
  THtNodeText FVirtualSelfStyle;
  // Built on first use (no storage for a node that has no class or was never matched).
  TOnDemandList<TClassesArray> FClassHashes;
  float FPaddingRight = 0;
  float FPaddingLeft = 0;
  // The node's own sheet (its inline style); owned unless shared (RefCounter above 0).
  TCSSStyleSheet* SelfStyleSheet = nullptr;
  int64_t Index = 0;  // fixed point, four decimal places; kept by the layout engine
  rtl::TRectF OuterRect;  // the margin box
  float MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
  float BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
  float PaddingTop = 0, PaddingBottom = 0;
  float VDelta = 0;
  bool FIgnorePageBreakInside = false;  // beside VDelta, where it fills the room before Container
  TStyledHTMLNode* Container = nullptr;  // not owned
  TElementFlags Flags;
  TCSSSizeFlags SizeFlags;
  TStyledHTMLNode* Before = nullptr;  // the ::before node; owned by the layout element
  TStyledHTMLNode* After = nullptr;
  TOnDemandList<std::vector<TCSSCounter>> Counters;  // no storage until the first
  float InnerWidth = 0, InnerHeight = 0;  // the content size

  // ---- Virtual operations, continuing those of THtmlNode ----
  virtual rtl::TRectF* OuterRectPtr() { return &OuterRect; }
  // Percent bases of the root element's width and height; none here.
  virtual const float* ViewportWidthBase() { return nullptr; }
  virtual const float* ViewportHeightBase() { return nullptr; }
  virtual int32_t GetUserWidth() { return 0; }
  virtual int32_t GetUserHeight() { return 0; }
  virtual void SetUserWidth(int32_t Value) {}
  virtual void SetUserHeight(int32_t Value) {}
  // FStyle becomes a new style of the class ElementStyleClass answers (the base style when it
  // answers none) whose element is this node.
  virtual void CreateStyle();
  virtual TElementStyleClass ElementStyleClass() { return nullptr; }
  virtual float GetRealLeft() { return 0; }
  virtual float GetRealTop() { return 0; }
  virtual float GetSurfaceLeft() { return 0; }
  virtual float GetSurfaceTop() { return 0; }
  virtual void FindContainer();
  virtual void CalcFontSize() {}
  virtual void ResetStyle(bool Full);
  virtual String TransformText(const String& s) { return s; }
  virtual void FreeSelfStyleSheet();
  virtual TStyledHTMLNode* HtmlRoot();
  virtual String DefaultFontFamily() { return u"Arial"; }
  virtual THAlign DefaultAlign() { return thStart; }
  virtual uint32_t DefaultBorderColor() { return 0xFF808080u; }
  virtual uint32_t DefaultColor() { return 0xFF000000u; }
  virtual void UpdatePseudoElements() {}
  virtual float ScaleFactor() { return 1; }
  // Sets InnerWidth and InnerHeight from OuterRect less the declared box sides.
  virtual void CalcRects();
  virtual int32_t VScrollBarWidth() { return 0; }
  virtual int32_t HScrollBarHeight() { return 0; }
  virtual float MinContentWidth() { return 0; }
  virtual float MaxContentWidth() { return 0; }
  // Turns a presentational attribute into a declaration of the virtual inline style.
  virtual void ParseAttribute(const String& Param, const String& Value);
  // Marks the style for recomputation.
  virtual void StyleChanged(bool ForceRecalc);
  virtual rtl::TRectF Rects(int32_t Line) { return BorderRect(); }
  virtual rtl::TRectF InnerRect();
  virtual bool RelativeWidth();
  virtual int32_t StartLine() { return 0; }
  virtual int32_t EndLine() { return 0; }
  virtual bool Visible() { return Flags.Contains(efVisible); }
  virtual bool IsText() { return false; }
  virtual bool IsReplacedElement() { return false; }
  virtual int32_t StyleHeight();
  virtual TObject* InternalObject() { return nullptr; }
  // The scale between CSS pixels and the drawing surface (vw and vh divide by it).
  virtual float PixelScale() { return 1; }

  // ---- Overrides of the markup node ----
  TRef<THtNodeList> GetJQueryList(const String& Query, bool FirstOnly) override;
  bool SetAttribute(const String& Name, const String& Value) override;
  THtNode* InternalParse(THtmlParser& HP) override;
  void SetOuterHTML(const String& Value) override;
  void SetStyleClass(const String& Value) override;
  String GetInnerText() override;
  void CSS(const String& Value) override;
  void AddClass(const String& CSSClass) override;
  void RemoveClass(const String& CSSClass) override;
  bool HasClass(const String& CSSClass) override;

  // ---- Properties ----
  TBaseElementStyle* BaseStyle() const { return FStyle.get(); }
  // The style of the node's own box: null for text, which reads its parent's style object and
  // has no box of its own (not floated, not positioned, no box sides or sizes).
  TBaseElementStyle* OwnStyle() const { return FStyle.Owned() ? FStyle.get() : nullptr; }
  TElementPosition OwnPosition() const { return FStyle.Owned() ? FStyle->FPosition : epStatic; }
  TBlockFloats* FloatMap() { return GetFloatMap(); }
  TBlockFloats* GetFloatMap();
  int32_t UserWidth() { return GetUserWidth(); }
  int32_t UserHeight() { return GetUserHeight(); }
  float RealLeft() { return GetRealLeft(); }
  float RealTop() { return GetRealTop(); }
  float SurfaceLeft() { return GetSurfaceLeft(); }
  float SurfaceTop() { return GetSurfaceTop(); }
  TStyledHTMLNode* StyledParent() const;

  // ---- Inline CSS ----
  // Adds declarations to the own sheet (weight AWeight, the inline weight for 0); with
  // UpdateStyleAttr the style attribute is rewritten from the sheet.
  void AddCSS(const String& css, bool UpdateStyleAttr, uint32_t AWeight = 0);
  void AddCSSRecursive(const String& CSS, bool UpdateStyleAttr);
  void ClearCSS(const String& PropName, bool UpdateStyleAttr);
  void ClearCSSRecursive(const String& PropName, bool UpdateStyleAttr);
  // Gives the node a sheet of its own when its sheet is shared.
  void UniqueSelfStyle();
  void AddVirtualCSS(const String& css);
  // Sets one declaration of the virtual style, replacing an earlier one of the same name.
  void AddVirtualCSS2(const String& CSSName, const String& CSSValue);
  // Builds the own sheet from the style attribute and the virtual style (replacing none).
  void BuildSelfStyleSheet();
  // ---- Queries ----
  TRef<IHtNodeList> JQuery(const String& Query, bool FirstOnly = false);
  void JQuery(const String& Query, const THtNodeProcRef& Proc);
  String Lang();
  void DebugPrint(const String& Offset, rtl::TStringList& L);

  // ---- Helpers of the style code ----
  // Rebuilds FClassHashes from the class attribute.
  void UpdateClassHashes();
  void SetCounter(const String& Name, int32_t Value);
  void IncrementCounter(const String& Name);
  // Sets or clears Flag; RecursiveUp carries it to the root, RecursiveDown into the subtree
  // (and the ::before and ::after nodes), stopping below StopElement.
  void SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp = false, bool RecursiveDown = false,
               TStyledHTMLNode* StopElement = nullptr);

  // ---- Presentational declarations of element kinds (table and SVG attributes and the like) ----
  // The virtual declaration CSSName: CSSValue, kept only when the value is plain text (nothing
  // that ends the declaration, opens a string or comment) that gives that one property.
  // A colour attribute's value as CSS reads it: bare hexadecimal of three or six digits (bgcolor
  // "003366") gets its '#', since CSS would read digits as a number or a dimension.
  static String LegacyColorText(const String& Value);
  void AddPresentationalCSS(const String& CSSName, const String& CSSValue);
  // font-family with the family written as a quoted CSS string.
  void AddPresentationalFontFamily(const String& Family);

  // ---- Box sides and size flags ----
  void CalcBoxSides();
  void CalcRelativeBoxSides();
  void CalcSizeFlags(bool ResetFlags);
  bool IsFixedPositioned();
  bool IsAbsolutePositioned();
  bool CanCollapseMargin(int32_t Side);
  bool HasNonAutoMargin(int32_t Side);
  TStyledHTMLNode* PositionedParent();
  // Its own float value is present and not none.
  bool IsFloated() const;
  // Position absolute, fixed or running.
  bool IsOutOfFlow() const;

  // ---- Box geometry ----
  // Left and right paddings as the direction reads them.
  float GetPaddingLeft() const;
  float GetPaddingRight() const;
  rtl::TRectF BorderRect() const;
  float LeftDelta() const;
  float TopDelta() const;
  // The padding box: the border box less the borders.
  rtl::TRectF PaddingRect() const;
  // Moves the outer rectangle by (dx, dy).
  void OffsetRects(float dx, float dy);
  // The content box's position in the document.
  float PageX();
  float PageY();
  float CalcWidth() const;
  float CalcHeight() const;
  // Scroll bar plus the paddings the style declares, across and down; 0 for text.
  float InnerDeltaX();
  float InnerDeltaY();
  // The margins and borders the style declares, across and down; 0 for text (and down for
  // inline boxes).
  float OuterDeltaX() const;
  float OuterDeltaY() const;
  float RightDelta();
  float BottomDelta();
  // Whole device pixels; MaxWidth and MaxHeight answer 2^30 for no limit.
  float MinWidth();
  float MaxWidth();
  float MinHeight();
  float MaxHeight();
  // Whether the height depends on the container.
  bool RelativeHeight();
  // ---- Flow classification ----
  bool IsBlock();
  bool IsBlockOrInlineBlock();
  // Positioned absolute, fixed or running, or floated.
  bool OutofFlow() const;
  bool InFlow() const;
  // The node starts its own block formatting context.
  bool IsBlockContainer();
  // The node is the containing block of absolutely placed descendants.
  bool IsAbsoluteContainer();
  // The first node up the container chain that is a block container; null when none.
  TStyledHTMLNode* BlockContainer();
  // The nearest ancestor that is not inline; null when none.
  TStyledHTMLNode* NearestBlockParent() const;
  // The background colour that shows through this node (ARGB), 0 when none.
  uint32_t BackgroundColor();
  bool IsLineBreak() const;
  // E has the same container and its line span does not overlap this node's.
  bool SameLine(TStyledHTMLNode* E);
  // The first (last) child that is no text, or is visible text that is not blank.
  TStyledHTMLNode* FirstNonEmptyChild();
  TStyledHTMLNode* LastNonEmptyChild();
  // Marks the node, and its containers up to the first with a fixed width, as growing to
  // their container.
  void GrowtoContainer();
  // X moved by Value in the direction of the text: back for right-to-left.
  void RTLInc(int32_t& X, int32_t Value) const;
  // The number of columns of multi-column text.
  int32_t ColumnCount();
  // ---- Floats ----
  // The room the left (right) floats take beside the rows y1 to y2; 0 without floats.
  float GetLeft(float y1, float y2) const;
  float GetRight(float y1, float y2) const;
  // The bottom of the last float on that side; LastElement is not read.
  float GetLeftClearTop(TStyledHTMLNode* LastElement) const;
  float GetRightClearTop(TStyledHTMLNode* LastElement) const;
  // ---- Floats in vertical writing (answered by the layout engine) ----
  // True when the node and its container both lay their lines out turned, so that their floats
  // share the container's line coordinates: the node's content box then starts AlongStart down
  // the container's lines and AcrossStart across them, and ends AlongEndGap before the end of
  // the container's lines. False: the content box is InnerRect() in the container's content.
  virtual bool TurnedFloatFrame(float& AlongStart, float& AcrossStart, float& AlongEndGap) {
    (void)AlongStart, (void)AcrossStart, (void)AlongEndGap;
    return false;
  }

 private:
  // A presentational declaration: kept only when the value gives that one property.
  void SetPresentational(const String& CSSName, const String& CSSValue);
  void ParseIntoSelfSheet(TCSSStyleSheet& Sheet);
  void AfterInlineChange(bool UpdateStyleAttr);
};

// The marker text of list item N in a list style: letters for the alpha and latin styles
// (a ... z, aa, ab, ... as CSS counts on), Roman numerals, otherwise decimal digits.
String ListCounterText(TListStyleType Style, int32_t N);
// Upper-case Roman numeral of N; empty for N <= 0.
String RomanNumeral(int32_t N);
// The pixel size of an HTML font size attribute ("3", "+1", "12pt").
int32_t FontSizeFromAttr(const String& Value);

// The selector query behind JQuery: the selectors of one rule parsed from the query text.
class TJQueryProcessor {
 public:
  explicit TJQueryProcessor(const String& Query);
  ~TJQueryProcessor();
  TJQueryProcessor(const TJQueryProcessor&) = delete;
  TJQueryProcessor& operator=(const TJQueryProcessor&) = delete;

  std::unique_ptr<TCSSSection> Section;  // null when the query held no rule
  // Adds the matching descendants of Node in document order; with FirstOnly only the first.
  void CollectMatches(THtNode* Node, THtNodeList& Result, bool FirstOnly) const;
  // Calls Proc for each matching descendant; False when Proc stopped the walk.
  bool VisitMatches(THtNode* Node, const THtNodeProcRef& Proc) const;

 private:
  bool Matches(const THtNode* Node) const;
};

}  // namespace qv
