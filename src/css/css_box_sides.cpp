// Box sides and size flags of a styled node: the margins, paddings and border widths copied
// from the computed style into the node's pixel fields before layout, the classification of
// which sizes the style already settles, and the small positioning and margin tests of block
// layout.
#include "css/css_box_sides.h"

#include <algorithm>
#include <cmath>

#include "css/styled_node.h"

namespace qv {

// Fills a node's pixel box sides and then classifies its sizes, in two passes. CalcBoxSides writes
// the sides that do not depend on the container and puts 0 in relative paddings and borders.
// CalcSizeFlags first has CalcRelativeBoxSides fill in those relative sides, then derives the
// flags from the style and from the container's own SizeFlags, so a container must be classified
// before its content. The margin tests also read the finished padding fields, while the position
// tests walk up the container or parent chain.
static const char16_t* const kCSSSizeFlagNames[] = {
    u"sfFixedWidth", u"sfDefiniteWidth", u"sfFixedOuterDelta", u"sfDefiniteOuterDelta",
    u"sfFixedMinWidth", u"sfDefiniteMinWidth", u"sfFixedMaxWidth", u"sfDefiniteMaxWidth",
    u"sfFixedHeight", u"sfDefiniteHeight", u"sfFixedOuterVDelta", u"sfDefiniteOuterVDelta",
    u"sfFixedMinHeight", u"sfDefiniteMinHeight", u"sfFixedMaxHeight", u"sfDefiniteMaxHeight",
    u"sfGrowToContainer",
};
// The names stand in the order of the TCSSSizeFlag enumerators, 17 in both lists; a flag added to
// one must be added at the same place in the other.
const rtl::TEnumNames CSSSizeFlagNames{kCSSSizeFlagNames};

namespace {

bool SameSingle(float a, float b) {
  // The tolerance is relative to the smaller magnitude, with a floor of 1e-4 for values near 0.
  // For 100 and 100.005 it is 0.01, so they count as equal; 1 and 1.005 do not.
  float tol = std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= tol;
}

bool IsPercent(const TMeasure& m) { return m.FMUnit == muPercent; }

// Table rows, row groups and plain inlines are left out on purpose: CalcSizeFlags has separate
// branches for them.
bool IsBlockLike(TDisplayStyle d) {
  switch (d) {
    case dsBlock: case dsInlineBlock: case dsTable: case dsTableCell: case dsListItem:
    case dsFlex: case dsInlineFlex: case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// Adds the fixed and definite flag of one size: fixed when not a percentage, else definite
// when the container's size is known.
void AddSizeFlags(TCSSSizeFlags& F, bool Percent, bool ContainerKnown, TCSSSizeFlag Fixed,
                  TCSSSizeFlag Definite) {
  // Flags are only added here. A percentage against a container of unknown size adds nothing, so
  // the size stays unsettled.
  if (!Percent) {
    F.Include(Fixed);
    F.Include(Definite);
  } else if (ContainerKnown) {
    F.Include(Definite);
  }
}

// Turns widths within 0.0001 px of zero, on either side, into an exact 0.
float Snap(float v) { return std::fabs(v) <= 0.0001f ? 0 : v; }

}  // namespace

bool TStyledHTMLNode::IsFloated() const {
  const TBaseElementStyle* s = OwnStyle();
  if (!s || !s->HasProp(cspFloat)) return false;
  PCSSValue v = s->FindOwnProp(cspFloat);
  // The keyword's ordinal is kept in the first token's colour, and only its low byte is compared.
  // A value without tokens counts as not floated.
  return v && !v->Tokens.empty() && (v->Tokens[0].Color() & 0xFF) != fNone;
}

// Floats are not included; callers that want both kinds excluded also ask IsFloated.
bool TStyledHTMLNode::IsOutOfFlow() const {
  const TElementPosition p = OwnPosition();
  return p == epAbsolute || p == epFixed || p == epRunning;
}

void TStyledHTMLNode::CalcBoxSides() {
  if (!FStyle) return;
  // A node without a style of its own, such as text, would otherwise take over the paddings and
  // borders of the parent style it reads.
  if (!OwnStyle()) {
    PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
    return;
  }
  TBaseElementStyle& s = *FStyle;
  const TCSSGeneralProperties& g = s.GeneralProps;
  const TCSSGeneralProperties& rel = s.RelativeProps;
  TDisplayStyle d = s.FDisplay;
  if (g.Contains(cgMargin) && !rel.Contains(cgMargin) && d != dsTableRow &&
      d != dsTableRowGroup && d != dsTableCell) {
    MarginRight = s.MarginRightPx();
    MarginLeft = s.MarginLeftPx();
  }
  // Relative paddings are held at 0 until CalcRelativeBoxSides resolves them; the borders below
  // follow the same scheme.
  if (!g.Contains(cgPadding) || rel.Contains(cgPadding)) {
    PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
  } else {
    PaddingTop = s.PaddingTopPx();
    FPaddingRight = s.PaddingRightPx();
    PaddingBottom = s.PaddingBottomPx();
    FPaddingLeft = s.PaddingLeftPx();
  }
  if (!g.Contains(cgBorder) || rel.Contains(cgBorder)) {
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
  } else {
    BorderTop = Snap(s.BorderTopWidthPx());
    BorderRight = Snap(s.BorderRightWidthPx());
    BorderBottom = Snap(s.BorderBottomWidthPx());
    BorderLeft = Snap(s.BorderLeftWidthPx());
  }
  // For vertical nodes top trades with left and bottom with right. Paddings of 1, 2, 3, 4 (top,
  // right, bottom, left) become 4, 3, 2, 1.
  if (Flags.Contains(efVertical)) {
    std::swap(MarginTop, MarginLeft);
    std::swap(MarginBottom, MarginRight);
    std::swap(PaddingTop, FPaddingLeft);
    std::swap(PaddingBottom, FPaddingRight);
    std::swap(BorderTop, BorderLeft);
    std::swap(BorderBottom, BorderRight);
  }
}

void TStyledHTMLNode::CalcRelativeBoxSides() {
  if (!OwnStyle()) return;
  TBaseElementStyle& s = *FStyle;
  const bool vertical = Flags.Contains(efVertical);
  if (s.RelativeProps.Contains(cgPadding)) {
    PaddingTop = s.PaddingTopPx();
    FPaddingRight = s.PaddingRightPx();
    PaddingBottom = s.PaddingBottomPx();
    FPaddingLeft = s.PaddingLeftPx();
    // Only the group just rewritten is swapped. The other one was already swapped by CalcBoxSides,
    // and a second swap would undo that.
    if (vertical) {
      std::swap(PaddingTop, FPaddingLeft);
      std::swap(PaddingBottom, FPaddingRight);
    }
  }
  if (s.RelativeProps.Contains(cgBorder)) {
    BorderTop = s.BorderTopWidthPx();
    BorderRight = s.BorderRightWidthPx();
    BorderBottom = s.BorderBottomWidthPx();
    BorderLeft = s.BorderLeftWidthPx();
    if (vertical) {
      std::swap(BorderTop, BorderLeft);
      std::swap(BorderBottom, BorderRight);
    }
  }
}

// Without ResetFlags the new flags are mostly added to those already present; only the running and
// table row cases below replace the whole set.
void TStyledHTMLNode::CalcSizeFlags(bool ResetFlags) {
  if (!FStyle) return;
  TBaseElementStyle& s = *FStyle;
  // Text reads its parent's style: it sizes as an inline run without box sides of its own.
  const bool text = !OwnStyle();
  // Comments, directives and undisplayed elements keep whatever flags they had.
  if (text ? TagType == htComment || TagType == htDirective : s.FDisplay == dsNone) return;
  CalcRelativeBoxSides();

  const bool own = Container == this;
  // A node that is its own container has no outer size to wait for, so its width counts as settled
  // from the start.
  if (ResetFlags) SizeFlags = own ? TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth} : TCSSSizeFlags();
  if (GetUserWidth() != 0) SizeFlags.Include(sfFixedWidth).Include(sfDefiniteWidth);
  // This copy must come after the reset above: for a node that is its own container, it reads the
  // flags just set there.
  const TCSSSizeFlags cf = Container ? Container->SizeFlags : TCSSSizeFlags();
  const bool cw = Container && cf.Contains(sfDefiniteWidth);

  TDisplayStyle d = text ? dsInline : s.FDisplay;
  // A replaced element has a width and height of its own to classify, so it takes the block branch
  // even when displayed inline.
  if (d == dsInline && IsReplacedElement()) d = dsInlineBlock;
  const bool blockLike = IsBlockLike(d);
  // Text sees empty property groups, so that margins and paddings of the parent's style do not
  // make its outer deltas relative.
  static const TCSSGeneralProperties NoProps;
  const TCSSGeneralProperties& g = text ? NoProps : s.GeneralProps;
  const TCSSGeneralProperties& rel = text ? NoProps : s.RelativeProps;
  const TElementPosition pos = text ? epStatic : s.FPosition;

  if (blockLike) {
    TMeasure minW = s.MinWidth(), maxW = s.MaxWidth(), w = s.Width();
    const bool minCounts = s.HasProp(cspMinWidth) && !minW.GetAuto();
    const bool maxCounts = s.HasProp(cspMaxWidth) && !maxW.GetAuto();
    const bool wSet = s.HasProp(cspWidth) && !w.GetAuto();
    if (wSet) {
      // A table cell never gets the fixed flag from its width property: a cell with a plain pixel
      // width becomes definite only when its container is.
      if (!w.Relative() && d != dsTableCell) SizeFlags.Include(sfFixedWidth).Include(sfDefiniteWidth);
      else if (cw) SizeFlags.Include(sfDefiniteWidth);
    } else if (minCounts && maxCounts && minW.FMUnit == maxW.FMUnit &&
               SameSingle(minW.FValue, maxW.FValue)) {
      // Equal minimum and maximum pin the width: both at 200px give a fixed width, both at 50% one
      // that is definite with the container. The units are compared first because 50% and 50px
      // hold the same number.
      AddSizeFlags(SizeFlags, IsPercent(minW), cw, sfFixedWidth, sfDefiniteWidth);
    }
    const TDisplayStyle cd =
        Container && Container->FStyle ? Container->FStyle->FDisplay : dsBlock;
    // An unfloated block in normal flow takes its width from the container and so inherits how
    // settled that is. Children of a flex container are excepted.
    if (cw && (d == dsBlock || d == dsListItem || d == dsFlex) && !IsFloated() &&
        (pos == epStatic || pos == epRelative) && cd != dsFlex) {
      SizeFlags.Include(sfDefiniteWidth);
      if (cf.Contains(sfFixedWidth)) SizeFlags.Include(sfFixedWidth);
    } else if (cw && (pos == epAbsolute || pos == epFixed) && !s.Left().GetAuto() &&
               !s.Right().GetAuto()) {
      // With both left and right given, the width follows from the container's, hence definite but
      // not fixed.
      SizeFlags.Include(sfDefiniteWidth);
    } else if (pos == epRunning) {
      // This assignment drops all flags gathered so far; the minimum and maximum flags are added
      // after it and survive.
      SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
    }
    if (minCounts) AddSizeFlags(SizeFlags, IsPercent(minW), cw, sfFixedMinWidth, sfDefiniteMinWidth);
    if (maxCounts) AddSizeFlags(SizeFlags, IsPercent(maxW), cw, sfFixedMaxWidth, sfDefiniteMaxWidth);

    TMeasure ml = s.MarginLeft(), mr = s.MarginRight(), pl = s.PaddingLeft(), pr = s.PaddingRight();
    // Any one of the three tests below is enough. The relative marks cover margins or paddings as
    // a whole, so the other two look at the left and right sides alone: a percentage on the
    // vertical sides need not unsettle the horizontal delta.
    const bool noRelative = !rel.Contains(cgMargin) && !rel.Contains(cgPadding);
    const bool noneSet = !s.HasProp(cspMarginLeft) && !s.HasProp(cspMarginRight) &&
                         !s.HasProp(cspPaddingLeft) && !s.HasProp(cspPaddingRight);
    const bool fixedSides = !mr.GetAuto() && !ml.GetAuto() && !IsPercent(mr) && !IsPercent(ml) &&
                            !IsPercent(pr) && !IsPercent(pl);
    if (noRelative || noneSet || fixedSides)
      SizeFlags.Include(sfFixedOuterDelta).Include(sfDefiniteOuterDelta);
    else if (cw)
      SizeFlags.Include(sfDefiniteOuterDelta);
  } else if (d == dsTableRow || d == dsTableRowGroup) {
    // Rows and row groups take over all the container's flags, heights included; no branch of the
    // height part below applies to them.
    SizeFlags = cf;
  } else if (d == dsInline) {
    SizeFlags.Include(sfFixedWidth).Include(sfDefiniteWidth);
    const bool relative =
        (g.Contains(cgMargin) && (IsPercent(s.MarginRight()) || IsPercent(s.MarginLeft()))) ||
        (g.Contains(cgPadding) && rel.Contains(cgPadding) &&
         (IsPercent(s.PaddingRight()) || IsPercent(s.PaddingLeft())));
    if (!relative) SizeFlags.Include(sfFixedOuterDelta).Include(sfDefiniteOuterDelta);
    else if (cw) SizeFlags.Include(sfDefiniteOuterDelta);
  }

  // The reset gives a node that is its own container width flags only, so its height has to be
  // accepted here explicitly.
  const bool ch = cf.Contains(sfDefiniteHeight) || own;
  if (d == dsInline) {
    SizeFlags.Include(sfFixedHeight).Include(sfDefiniteHeight).Include(sfFixedMinHeight);
    SizeFlags.Include(sfDefiniteMinHeight).Include(sfFixedMaxHeight).Include(sfDefiniteMaxHeight);
    const bool relative =
        (g.Contains(cgMargin) && (IsPercent(s.MarginTop()) || IsPercent(s.MarginBottom()))) ||
        (g.Contains(cgPadding) && (IsPercent(s.PaddingTop()) || IsPercent(s.PaddingBottom())));
    if (!relative) SizeFlags.Include(sfFixedOuterVDelta).Include(sfDefiniteOuterVDelta);
    else if (ch) SizeFlags.Include(sfDefiniteOuterVDelta);
  } else if (blockLike) {
    TMeasure h = s.Height(), minH = s.MinHeight(), maxH = s.MaxHeight();
    if (!h.GetAuto()) AddSizeFlags(SizeFlags, IsPercent(h), ch, sfFixedHeight, sfDefiniteHeight);
    // Unlike the width case, this is tried even when a height is set, and can add the fixed flag
    // to a percentage height.
    if (!minH.GetAuto() && !maxH.GetAuto() && minH.FMUnit == maxH.FMUnit &&
        SameSingle(minH.FValue, maxH.FValue))
      AddSizeFlags(SizeFlags, IsPercent(minH), ch, sfFixedHeight, sfDefiniteHeight);
    if (ch && (pos == epAbsolute || pos == epFixed) && !s.Top().GetAuto() && !s.Bottom().GetAuto())
      SizeFlags.Include(sfDefiniteHeight);
    if (!minH.GetAuto()) AddSizeFlags(SizeFlags, IsPercent(minH), ch, sfFixedMinHeight, sfDefiniteMinHeight);
    if (!maxH.GetAuto()) AddSizeFlags(SizeFlags, IsPercent(maxH), ch, sfFixedMaxHeight, sfDefiniteMaxHeight);

    TMeasure mt = s.MarginTop(), mb = s.MarginBottom(), pt = s.PaddingTop(), pb = s.PaddingBottom();
    const bool noRelative = !rel.Contains(cgMargin) && !rel.Contains(cgPadding);
    const bool noneSet = !s.HasProp(cspMarginTop) && !s.HasProp(cspMarginBottom) &&
                         !s.HasProp(cspPaddingTop) && !s.HasProp(cspPaddingBottom);
    const bool fixedSides = !mt.GetAuto() && !mb.GetAuto() && !IsPercent(mt) && !IsPercent(mb) &&
                            !IsPercent(pt) && !IsPercent(pb);
    if (noRelative || noneSet || fixedSides)
      SizeFlags.Include(sfFixedOuterVDelta).Include(sfDefiniteOuterVDelta);
    else if (ch)
      SizeFlags.Include(sfDefiniteOuterVDelta);
  }
}

namespace {

// Walks the container chain from N: True when a node's position is one of the wanted ones.
template <typename Pred>
bool ContainerChainHas(TStyledHTMLNode* N, Pred IsWanted) {
  // The step limit of 1,048,576 ends the walk with False should the container links form a cycle.
  for (int32_t guard = 0; N && guard < 1 << 20; ++guard) {
    // Nodes without a style of their own are passed over, since the position they would show is
    // their parent's.
    if (N->OwnStyle() && IsWanted(N->FStyle->FPosition)) return true;
    if (!N->Container || N->Container == N) return false;
    N = N->Container;
  }
  return false;
}

}  // namespace

bool TStyledHTMLNode::IsFixedPositioned() {
  return ContainerChainHas(this, [](TElementPosition p) { return p == epFixed || p == epRunning; });
}

// Accepts everything IsFixedPositioned accepts, plus absolute positions; the node itself counts as
// well as its containers.
bool TStyledHTMLNode::IsAbsolutePositioned() {
  return ContainerChainHas(
      this, [](TElementPosition p) { return p == epAbsolute || p == epFixed || p == epRunning; });
}

// Side is 0 for top and 2 for bottom; any other side answers False. The padding is read from the
// pixel fields, so the box sides must be computed first. A border style of hidden also prevents
// collapsing, as only lsNone passes.
bool TStyledHTMLNode::CanCollapseMargin(int32_t Side) {
  if (IsText() || !FStyle) return false;
  TDisplayStyle d = FStyle->FDisplay;
  if (d != dsBlock && d != dsTableRow && d != dsTableRowGroup && d != dsListItem) return false;
  if (IsOutOfFlow() || IsFloated()) return false;
  if (Side == 0)
    return FStyle->BorderTopStyle() == lsNone && !FStyle->MarginTop().GetAuto() && PaddingTop == 0;
  if (Side == 2)
    return FStyle->BorderBottomStyle() == lsNone && !FStyle->MarginBottom().GetAuto() &&
           PaddingBottom == 0;
  return false;
}

// Sides run 0 top, 1 right, 2 bottom, 3 left. Flex boxes are accepted here though
// CanCollapseMargin refuses them, and borders and paddings play no part.
bool TStyledHTMLNode::HasNonAutoMargin(int32_t Side) {
  if (IsText() || !FStyle) return false;
  TDisplayStyle d = FStyle->FDisplay;
  if (d != dsBlock && d != dsTableRow && d != dsTableRowGroup && d != dsListItem && d != dsFlex)
    return false;
  if (IsOutOfFlow() || IsFloated()) return false;
  switch (Side) {
    case 0: return !FStyle->MarginTop().GetAuto();
    case 1: return !FStyle->MarginRight().GetAuto();
    case 2: return !FStyle->MarginBottom().GetAuto();
    case 3: return !FStyle->MarginLeft().GetAuto();
    default: return false;
  }
}

// Climbs the tree parents, not the containers, and treats a floated ancestor like a positioned
// one.
TStyledHTMLNode* TStyledHTMLNode::PositionedParent() {
  for (THtNode* p = FParent; p; p = p->FParent) {
    auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
    if (!sp || !sp->FStyle) continue;
    TElementPosition pos = sp->FStyle->FPosition;
    if (pos == epRelative || pos == epAbsolute || pos == epFixed || pos == epRunning ||
        sp->IsFloated())
      return sp;
  }
  // With no such ancestor the root serves, whatever its position; the result is null when the root
  // is not a styled node.
  return dynamic_cast<TStyledHTMLNode*>(Root());
}

}  // namespace qv
