// The box-model arithmetic and flow tests of a styled node that the layout engine uses while it
// lays out, paginates, paints and edits: the rectangles and side sums of the box, minimum and
// maximum sizes, whether sizes depend on the container, block and flow classification, the
// containing blocks, the float edges, flags that climb the container chain, and the column
// count. The box fields themselves are filled by the layout engine and by CalcBoxSides.
#include <algorithm>
#include <cmath>
#include <limits>

#include "css/css_computed_style.h"
#include "css/css_float_manager.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/styled_node.h"
#include "foundation/string_routines.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// The answer of MaxWidth and MaxHeight when no limit applies.
constexpr float NoSizeLimit = rtl::kMaxLength;

bool IsInlineBlockDisplay(TDisplayStyle d) {
  return d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

}  // namespace

// ---- Rectangles ----

rtl::TRectF TStyledHTMLNode::PaddingRect() const {
  rtl::TRectF r = BorderRect();
  return {r.Left + BorderLeft, r.Top + BorderTop, r.Right - BorderRight, r.Bottom - BorderBottom};
}

void TStyledHTMLNode::OffsetRects(float dx, float dy) { OuterRect.Offset(dx, dy); }

float TStyledHTMLNode::PageX() { return RealLeft() + InnerRect().Left; }

float TStyledHTMLNode::PageY() { return RealTop() + InnerRect().Top; }

// ---- Sizes and side sums ----

float TStyledHTMLNode::CalcWidth() const { return OuterRect.Right - OuterRect.Left; }

float TStyledHTMLNode::CalcHeight() const { return OuterRect.Bottom - OuterRect.Top; }

float TStyledHTMLNode::InnerDeltaX() {
  if (Flags.Contains(efText)) return 0;
  float r = float(VScrollBarWidth());
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) r += GetPaddingLeft() + GetPaddingRight();
  return r;
}

float TStyledHTMLNode::InnerDeltaY() {
  if (Flags.Contains(efText)) return 0;
  float r = float(HScrollBarHeight());
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) r += PaddingTop + PaddingBottom;
  return r;
}

float TStyledHTMLNode::OuterDeltaX() const {
  if (Flags.Contains(efText) || !FStyle) return 0;
  float r = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) r += MarginRight + MarginLeft;
  if (FStyle->GeneralProps.Contains(cgBorder)) r += BorderRight + BorderLeft;
  return r;
}

float TStyledHTMLNode::OuterDeltaY() const {
  // Vertical margins and borders of an inline box do not take part in the line's height.
  if (Flags.Contains(efText) || !FStyle || FStyle->FDisplay == dsInline) return 0;
  float r = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) r += MarginTop + MarginBottom;
  if (FStyle->GeneralProps.Contains(cgBorder)) r += BorderTop + BorderBottom;
  return r;
}

float TStyledHTMLNode::RightDelta() {
  return GetPaddingRight() + MarginRight + BorderRight + float(VScrollBarWidth());
}

float TStyledHTMLNode::BottomDelta() {
  return PaddingBottom + MarginBottom + BorderBottom + float(HScrollBarHeight());
}

float TStyledHTMLNode::MinWidth() {
  if (!OwnStyle()) return 0;
  float r = FStyle->HasProp(cspMinWidth) ? float(FStyle->MinWidth().ScaledPx()) : 0;
  // A table with a fixed width is never narrower than that width.
  if (FStyle->FDisplay == dsTable && SizeFlags.Contains(sfFixedWidth))
    r = std::max(r, float(FStyle->Width().ScaledPx()));
  return r;
}

float TStyledHTMLNode::MaxWidth() {
  if (!OwnStyle() || !FStyle->HasProp(cspMaxWidth)) return NoSizeLimit;
  TMeasure m = FStyle->MaxWidth();
  if (m.GetAuto()) return NoSizeLimit;
  // A relative limit means nothing while the container's width is still open.
  if (m.Relative() && !(Container && Container->SizeFlags.Contains(sfDefiniteWidth)))
    return NoSizeLimit;
  return float(m.ScaledPx());
}

float TStyledHTMLNode::MinHeight() {
  if (!OwnStyle() || !FStyle->HasProp(cspMinHeight)) return 0;
  return float(FStyle->MinHeight().ScaledPx());
}

float TStyledHTMLNode::MaxHeight() {
  if (!OwnStyle() || !FStyle->HasProp(cspMaxHeight)) return NoSizeLimit;
  TMeasure m = FStyle->MaxHeight();
  if (m.GetAuto()) return NoSizeLimit;
  // As for widths: a relative limit means nothing while the container's height is still open.
  if (m.Relative() && !(Container && Container->SizeFlags.Contains(sfDefiniteHeight)))
    return NoSizeLimit;
  return float(m.ScaledPx());
}

// ---- Dependence on the container ----

bool TStyledHTMLNode::RelativeHeight() {
  // A chain of percentage heights is followed up the containers without recursion.
  for (TStyledHTMLNode* n = this;;) {
    if (!n->FParent) return false;
    if (!n->OwnStyle() || !n->FStyle->HasProp(cspHeight)) return true;
    TMeasure h = n->FStyle->Height();
    if (h.GetAuto()) return true;
    if (h.FMUnit != muPercent || h.Calc) return false;
    if (!n->Container || n->Container == n) return false;
    n = n->Container;
  }
}

// ---- Flow classification ----

bool TStyledHTMLNode::IsBlock() {
  if (IsText() || !FStyle) return false;
  switch (FStyle->FDisplay) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex:
      return true;
    default:
      return false;
  }
}

bool TStyledHTMLNode::IsBlockOrInlineBlock() {
  if (IsText() || !FStyle) return false;
  switch (FStyle->FDisplay) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

bool TStyledHTMLNode::OutofFlow() const {
  if (!FStyle) return false;
  return IsOutOfFlow() || IsFloated();
}

bool TStyledHTMLNode::InFlow() const {
  if (!FStyle) return true;
  return !IsOutOfFlow() && !IsFloated();
}

bool TStyledHTMLNode::IsBlockContainer() {
  if (IsText()) return false;
  if (!FParent) return true;
  if (FStyle) {
    const TDisplayStyle d = FStyle->FDisplay;
    if (d == dsTable || d == dsTableRow || d == dsTableCell || d == dsFlex ||
        IsInlineBlockDisplay(d))
      return true;
    if (IsOutOfFlow() || IsFloated()) return true;
    if (OverflowX(*FStyle) != eoVisible || OverflowY(*FStyle) != eoVisible) return true;
  }
  return FTag == u"body";
}

bool TStyledHTMLNode::IsAbsoluteContainer() {
  if (IsText()) return false;
  if (!FParent) return true;
  if (!FStyle) return false;
  const TElementPosition p = FStyle->FPosition;
  return p == epRelative || p == epAbsolute || p == epFixed || p == epRunning || IsFloated() ||
         HasTransform(*FStyle);
}

TStyledHTMLNode* TStyledHTMLNode::BlockContainer() {
  for (TStyledHTMLNode* n = Container; n; n = n->Container) {
    if (n->IsBlockContainer()) return n;
    if (n->Container == n) break;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::NearestBlockParent() const {
  for (THtNode* p = FParent; p; p = p->FParent) {
    auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
    if (sp && sp->FStyle && sp->FStyle->FDisplay != dsInline) return sp;
  }
  return nullptr;
}

uint32_t TStyledHTMLNode::BackgroundColor() {
  // An inline box shows the background of what it sits in, up to the first box that is not
  // inline.
  for (THtNode* p = this; p; p = p->FParent) {
    auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
    if (!sp || !sp->FStyle) continue;
    if (sp->FStyle->GeneralProps.Contains(cgBackground)) return qv::BackgroundColor(*sp->FStyle);
    if (sp->FStyle->FDisplay != dsInline) return 0;
  }
  return 0;
}

bool TStyledHTMLNode::IsLineBreak() const { return Flags.Contains(efLineBreak); }

bool TStyledHTMLNode::SameLine(TStyledHTMLNode* E) {
  if (!E || E->Container != Container) return false;
  return E->StartLine() > EndLine() || E->EndLine() < StartLine();
}

namespace {

bool IsNonEmptyChild(TStyledHTMLNode* c) {
  return !c->IsText() || (c->Visible() && !IsBlankString(c->Content()));
}

}  // namespace

TStyledHTMLNode* TStyledHTMLNode::FirstNonEmptyChild() {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (auto* sc = dynamic_cast<TStyledHTMLNode*>(c); sc && IsNonEmptyChild(sc)) return sc;
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::LastNonEmptyChild() {
  TStyledHTMLNode* last = nullptr;
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (auto* sc = dynamic_cast<TStyledHTMLNode*>(c); sc && IsNonEmptyChild(sc)) last = sc;
  return last;
}

// ---- Flags and tree-wide state ----

void TStyledHTMLNode::GrowtoContainer() {
  for (TStyledHTMLNode* n = this;;) {
    n->SizeFlags.Include(sfGrowToContainer);
    if (n->SizeFlags.Contains(sfFixedWidth) || !n->Container || n->Container == n) break;
    n = n->Container;
  }
}

void TStyledHTMLNode::RTLInc(int32_t& X, int32_t Value) const {
  const bool rtl = FStyle && FStyle->CalculatedDirection == cdRTL;
  const int64_t v = rtl ? int64_t(X) - Value : int64_t(X) + Value;
  X = int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max()));
}

// ---- Columns ----

int32_t TStyledHTMLNode::ColumnCount() {
  if (!OwnStyle()) return 1;
  const int32_t declared = qv::ColumnCount(*FStyle);
  if (declared >= 2) return declared;
  TMeasure w = ColumnWidth(*FStyle);
  if (w.GetAuto()) return 1;
  TMeasure g = ColumnGap(*FStyle);
  const double gap = g.Px();
  const double span = double(w.Px()) + gap;
  // A column and its gap that take no room (or less) cannot divide the width: one column.
  if (!(span > 0)) return 1;
  const double n = std::trunc((double(InnerWidth) + gap) / span);
  if (!(n >= 1)) return 1;
  return n >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                          : int32_t(n);
}

// ---- Floats ----

float TStyledHTMLNode::GetLeft(float y1, float y2) const {
  return FFloatMap ? FFloatMap->LeftSide->EdgeBetween(y1, y2) : 0;
}

float TStyledHTMLNode::GetRight(float y1, float y2) const {
  return FFloatMap ? FFloatMap->RightSide->EdgeBetween(y1, y2) : 0;
}

float TStyledHTMLNode::GetLeftClearTop(TStyledHTMLNode* LastElement) const {
  return FFloatMap ? FFloatMap->LeftSide->LastBottom() : 0;
}

float TStyledHTMLNode::GetRightClearTop(TStyledHTMLNode* LastElement) const {
  return FFloatMap ? FFloatMap->RightSide->LastBottom() : 0;
}

}  // namespace qv
