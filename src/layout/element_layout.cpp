// The box and layout passes of an element: its runs in its container's flow, its used width
// and height, and the lines of its own flow.
#include <algorithm>
#include <cmath>

#include "css/css_float_manager.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/footnote_marks.h"
#include "layout/inline_alignment.h"
#include "layout/layout_font.h"
#include "layout/writing_mode.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {


float ClampSize(float v, float AMin, float AMax) {
  v = rtl::ClampLength(v);
  if (v > AMax) v = AMax;
  if (v < AMin) v = AMin;
  return std::max(0.0f, v);
}

bool IsBlockLike(TDisplayStyle d) {
  return d == dsBlock || d == dsListItem || d == dsFlex || d == dsTableRowGroup || d == dsTableRow;
}

// Auto side margins of a block share the room its container leaves beside its used width; with
// one auto side that side takes it all. Boxes wider than the room get no negative margin.
void ShareAutoMargins(TElement& E, float Avail) {
  TBaseElementStyle& s = *E.FStyle;
  const bool la = s.MarginLeft().GetAuto(), ra = s.MarginRight().GetAuto();
  const float room = Avail - E.InnerWidth - E.InnerDeltaX() - E.BorderLeft - E.BorderRight;
  if (la && ra) {
    E.MarginLeft = E.MarginRight = std::max(0.0f, room / 2);
  } else if (la) {
    E.MarginLeft = std::max(0.0f, room - E.MarginRight);
  }
}

// The width of the padding box that an absolutely positioned or fixed box is placed against:
// its positioned ancestor's padding box, or the view; negative when not known yet.
float ContainingBlockWidth(TElement& E) {
  THtDocument* doc = E.Document;
  if (E.FStyle->FPosition == epAbsolute)
    if (auto* p = AsElement(E.PositionedParent()); p && p != doc)
      return rtl::ClampLength(p->InnerWidth + p->InnerDeltaX());
  return doc ? rtl::ClampLength(doc->ViewRect.Width()) : -1;
}

// The box's content height by border-box sizing: min-height and max-height then hold the
// paddings and borders too.
float BoxSizingDeltaY(TElement& E) {
  return BoxSizing(*E.FStyle) == bsBorderbox ? E.InnerDeltaY() + E.BorderTop + E.BorderBottom : 0;
}
float UsedMinHeight(TElement& E) { return std::max(0.0f, E.MinHeight() - BoxSizingDeltaY(E)); }
float UsedMaxHeight(TElement& E) {
  const float mx = E.MaxHeight();
  return mx < rtl::kMaxLength ? std::max(0.0f, mx - BoxSizingDeltaY(E)) : mx;
}

}  // namespace

// An absolutely positioned or fixed box of auto width whose left and right offsets are both
// given spans its containing block between them (less its own margins, borders and paddings).
bool TElement::PlacedAcrossContainingBlock(float DeltaX, float AMinWidth, float AMaxWidth) {
  TBaseElementStyle& s = *FStyle;
  if ((s.FPosition != epAbsolute && s.FPosition != epFixed) || s.Left().GetAuto() || s.Right().GetAuto())
    return false;
  // Replaced boxes and tables take the width of their content.
  const TDisplayStyle d = DisplayOf();
  if (IsReplacedElement() || d == dsTable || d == dsInlineTable) return false;
  const float cw = ContainingBlockWidth(*this);
  if (cw < 0) return false;
  auto px = [cw](TMeasure m) { return m.FMUnit == muPercent ? rtl::ClampLength(m.FValue * cw / 100) : rtl::ClampLength(m.Px()); };
  InnerWidth = ClampSize(cw - px(s.Left()) - px(s.Right()) - DeltaX, AMinWidth, AMaxWidth);
  return true;
}

TFlow* TElement::CreateFlow() {
  if (!SelfFlow) SelfFlow = std::make_unique<TFlow>(this);
  return SelfFlow.get();
}

void TElement::CalcContentSize(float h, float v, float AMinWidth, float AMaxWidth) {
  TBaseElementStyle& s = *FStyle;
  TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
  float avail = c ? c->InnerWidth : (Document ? Document->ViewRect.Width() : 0);
  // The room floats take beside a box of its own formatting context; beside turned lines that
  // room lies along the lines and shortens the box's own lines instead (GivenLength).
  avail = rtl::ClampLength(avail) - (c && IsVerticalOwner(AsElement(c)) ? 0 : FFloatRoom);
  const TDisplayStyle d = DisplayOf();
  // Running headers and footers (not footnotes) span the page's content width like blocks.
  const bool running = s.FPosition == epRunning && Float(s) != fFootNote;
  const bool shrink = !IsBlockLike(d) || (IsFloated() && !running) || (IsOutOfFlow() && !running);
  TMeasure w = s.Width();
  bool wGiven = false, hGiven = false;
  const bool borderBox = BoxSizing(s) == bsBorderbox;
  // With border-box sizing the limits hold the border box too.
  if (borderBox) {
    const float sides = InnerDeltaX() + BorderLeft + BorderRight;
    if (AMaxWidth < rtl::kMaxLength) AMaxWidth = std::max(0.0f, AMaxWidth - sides);
    AMinWidth = std::max(0.0f, AMinWidth - sides);
  }
  if (!w.GetAuto() && (w.FMUnit != muPercent || c)) {
    float px = rtl::ClampLength(w.Px());
    if (borderBox) px -= InnerDeltaX() + BorderLeft + BorderRight;
    // A vertical scroll bar takes its room from the given width.
    else if (OverflowData) px -= float(VScrollBarWidth());
    InnerWidth = ClampSize(px, AMinWidth, AMaxWidth);
    SizeFlags.Include(sfDefiniteWidth);
    wGiven = true;
    if (!shrink && c && !IsFlexItem()) ShareAutoMargins(*this, avail);
  } else if (IsFlexItem()) {
    InnerWidth = ClampSize(FlexItemAutoWidth(avail - h), AMinWidth, AMaxWidth);
  } else if (!shrink) {
    // An auto width leaves auto margins at 0, unless a limit holds the width back: then they
    // share the room left beside it as they do beside a given width.
    // (A vertical box holds its top and bottom margins on these sides: they are left alone.)
    const bool autoMargins = c && !IsFlexItem() && !Flags.Contains(efVertical) &&
                             (s.MarginLeft().GetAuto() || s.MarginRight().GetAuto());
    if (autoMargins) {
      if (s.MarginLeft().GetAuto()) h -= MarginLeft, MarginLeft = 0;
      if (s.MarginRight().GetAuto()) h -= MarginRight, MarginRight = 0;
    }
    const float fill = rtl::ClampLength(avail - h);
    InnerWidth = ClampSize(fill, AMinWidth, AMaxWidth);
    if (autoMargins && InnerWidth != std::max(0.0f, fill)) ShareAutoMargins(*this, avail);
  } else if (PlacedAcrossContainingBlock(h, AMinWidth, AMaxWidth)) {
    SizeFlags.Include(sfDefiniteWidth);
  } else {
    float fit = std::min(FMaxContent, std::max(FMinContent, avail - h));
    InnerWidth = ClampSize(fit, AMinWidth, AMaxWidth);
  }
  TMeasure hh = s.Height();
  if (!hh.GetAuto() && (hh.FMUnit != muPercent || (c && c->SizeFlags.Contains(sfDefiniteHeight)))) {
    float px = rtl::ClampLength(hh.Px());
    if (borderBox) px -= InnerDeltaY() + BorderTop + BorderBottom;
    InnerHeight = ClampSize(px, UsedMinHeight(*this), UsedMaxHeight(*this));
    SizeFlags.Include(sfDefiniteHeight);
    hGiven = true;
  } else {
    SizeFlags.Exclude(sfDefiniteHeight);
  }
  if (IsReplacedElement()) ApplyIntrinsicSize(wGiven, hGiven, AMinWidth, AMaxWidth);
  (void)v;
}

void TElement::ApplyIntrinsicSize(bool WidthGiven, bool HeightGiven, float AMinWidth, float AMaxWidth) {
  float W = 0, H = 0;
  bool keep = false;
  if (!HasIntrinsicSize(W, H, keep)) return;
  W = std::max(0.0f, rtl::ClampLength(W));
  H = std::max(0.0f, rtl::ClampLength(H));
  if (!WidthGiven) InnerWidth = W;
  if (!HeightGiven) InnerHeight = H;
  if (keep) {
    if (WidthGiven && !HeightGiven && W > 0) InnerHeight = H / W * InnerWidth;
    if (HeightGiven && !WidthGiven && H > 0) InnerWidth = W / H * InnerHeight;
  }
  if (InnerWidth >= AMaxWidth) {
    InnerWidth = AMaxWidth;
    if (keep && !HeightGiven && W > 0) InnerHeight = H / W * InnerWidth;
  }
  const float maxH = MaxHeight();
  if (InnerHeight >= maxH) {
    InnerHeight = maxH;
    if (keep && !WidthGiven && H > 0) InnerWidth = W / H * InnerHeight;
  }
  InnerWidth = std::max(std::max(0.0f, AMinWidth), rtl::ClampLength(InnerWidth));
  InnerHeight = std::max(std::max(0.0f, MinHeight()), rtl::ClampLength(InnerHeight));
  SizeFlags.Include(sfDefiniteWidth);
  SizeFlags.Include(sfDefiniteHeight);
}

void TElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  ContentWidth = ContentHeight = 0;
  if (Hidden()) {
    LineBlocks.Clear();
    return;
  }
  CalcSizeFlags(true);
  ClampBoxSides();
  if (DisplayOf() == dsInline)
    CalcInlineBoxes(Flow);
  else
    CalcBlockBoxes(Flow);
  Flags.Exclude(efSpellChecked);
}

void TElement::CalcChildBoxes(TFlow* Flow) {
  if (TElement* b = AsElement(Before)) b->CalcBoxes(Flow);
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TElement* c = AsElement(FNodes->GetNode(i));
    if (c) c->CalcBoxes(Flow);
  }
  // A footnote's reference mark goes to the text instead (footnote_marks.h).
  if (TElement* a = AsElement(After); a && !FootnoteMark(this)) a->CalcBoxes(Flow);
}

void TElement::CalcInlineBoxes(TFlow* Flow) {
  THtFont* f = GetFont();
  const bool rtl = FStyle->CalculatedDirection == cdRTL;
  InnerHeight = f ? f->Ascent + f->Descent : 0;
  THtLineBlock* open = LineBlocks.Count() > 0 ? LineBlocks.GetBlock(0) : LineBlocks.CreateBlock(this);
  THtLineBlock* close = LineBlocks.Count() > 1 ? LineBlocks.GetBlock(1) : LineBlocks.CreateBlock(this);
  LineBlocks.Truncate(2);
  const TVAlign valign = InlineVerticalAlign(this);
  for (THtLineBlock* b : {open, close}) {
    b->UpdateFlags();
    b->Start = b->Count = 0;
    b->Bidi = bdNeutral;
    b->VAlign = valign;
    b->Line = 0;
  }
  open->Flags = {trfInlineStart, trfProhibitRightBreak};
  close->Flags = {trfInlineEnd};
  const bool empty = ChildCount() == 0 && !Before && !After;
  open->LogicalWidth = empty ? 0 : MarginLeft + BorderLeft + (rtl ? FPaddingRight : FPaddingLeft);
  open->LogicalHeight = empty ? 0 : InnerHeight;
  open->Ascent = empty ? 0 : (f ? f->Ascent : 0) + BorderTop;
  close->LogicalWidth = empty ? 0 : MarginRight + BorderRight + (rtl ? FPaddingLeft : FPaddingRight);
  close->LogicalHeight = open->LogicalHeight;
  close->Ascent = open->Ascent;
  if (Flow) Flow->AddBlock(open);
  {
    TInlineAlignmentScope scope(this, valign);
    CalcChildBoxes(Flow);
  }
  if (Flow) Flow->AddBlock(close);
}

// The box's own run: one atomic block of the box's width in the flow of its container (floats at
// least as wide as their content), breakable around it when inline in wrapping text.
void TElement::AddBoxRun(TFlow* Flow, float DeltaX) {
  THtLineBlock* run = LineBlocks.Count() > 0 ? LineBlocks.GetBlock(0) : LineBlocks.CreateBlock(this);
  LineBlocks.Truncate(1);
  run->Flags = THtTextRunFlags();
  run->UpdateFlags();
  run->LogicalWidth = CalcWidth();
  run->VAlign = InlineVerticalAlign(this);
  run->Bidi = bdNeutral;
  run->Line = 0;
  if (IsFloated()) run->LogicalWidth = std::max(run->LogicalWidth, FMinContent + DeltaX);
  if (IsAtomicInline()) {
    run->Start = run->Count = 1;
    TWhiteSpace ws = FStyle->WhiteSpace;
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
      run->Flags.Include(trfBreakBefore);
      run->Flags.Include(trfBreakAfter);
    }
  }
  if (Flow) Flow->AddBlock(run);
}

void TElement::CalcBlockBoxes(TFlow* Flow) {
  if (FFloatMap) FFloatMap->Clear();
  // A replaced element takes its size from outside; its children are not laid out.
  const bool replaced = IsReplacedElement();
  if (replaced) {
    SelfFlow.reset();
  } else if (ChildCount() > 0 || Before || After) {
    if (SelfFlow)
      SelfFlow->Reset();
    else
      CreateFlow();
  } else if (SelfFlow) {
    SelfFlow->Reset();
  }
  const float h = InnerDeltaX() + OuterX();
  const float mn = MinWidth(), mx = MaxWidth();
  CalcContentSize(h, InnerDeltaY() + OuterY(), mn, mx);
  if (SelfFlow && (ChildCount() > 0 || Before || After)) CalcChildBoxes(SelfFlow.get());
  FMinContent = FMaxContent = 0;
  if (SelfFlow) SelfFlow->CalcMinMax(FMinContent, FMaxContent);
  if (SelfFlow && IsVerticalOwner(this)) VerticalContentWidths(*SelfFlow, FMinContent, FMaxContent);
  if (replaced) FMinContent = FMaxContent = InnerWidth;
  // Shrink-to-fit boxes take their width from their content.
  CalcContentSize(h, InnerDeltaY() + OuterY(), mn, mx);
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterX();
  AddBoxRun(Flow, h);
  AddFootnoteMark(this, Flow);
}

void TElement::BeforeCalcLayout() {
  if (Hidden()) return;
  StartPage = -1;
  TDisplayStyle d = DisplayOf();
  TBaseElementStyle& s = *FStyle;
  if (!s.GeneralProps.Contains(cgMargin) || d == dsTableRow || d == dsTableRowGroup || d == dsTableCell) {
    MarginLeft = MarginRight = MarginTop = MarginBottom = 0;
  } else {
    if (!s.MarginLeft().GetAuto()) MarginLeft = rtl::ClampLength(s.MarginLeftPx());
    if (!s.MarginRight().GetAuto()) MarginRight = rtl::ClampLength(s.MarginRightPx());
    if (d != dsInline) {
      MarginTop = rtl::ClampLength(s.MarginTopPx());
      MarginBottom = rtl::ClampLength(s.MarginBottomPx());
    }
    // A vertical box is transposed: its top margin acts on its left, its right one below it.
    if (Flags.Contains(efVertical)) {
      std::swap(MarginTop, MarginLeft);
      std::swap(MarginBottom, MarginRight);
    }
  }
  if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
  // A new layout of the whole content: nothing of it is printed yet.
  if (SelfFlow) SelfFlow->ResetPrinted();
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* c = AsElement(FNodes->GetNode(i)); c && !c->Hidden()) c->BeforeCalcLayout();
  for (TStyledHTMLNode* p : {Before, After})
    if (auto* c = AsElement(p); c && !c->Hidden()) c->BeforeCalcLayout();
}

bool TElement::CalcLayout() {
  Flags.Exclude(efVMProcessed);
  TDisplayStyle d = DisplayOf();
  if (d == dsInline || d == dsNone) return true;
  CalcSizeFlags(false);
  ClampBoxSides();
  VDelta = 0;
  CalcContentSize(InnerDeltaX() + OuterX(), InnerDeltaY() + OuterY(), MinWidth(), MaxWidth());
  // Auto margins are known only now.
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterX();
  return LayoutContent(true, true);
}

bool TElement::LayoutContent(bool ResetFloats, bool UpdateHeight) {
  bool result = false;
  const float h = InnerDeltaX() + OuterX();
  if (SelfFlow) {
    ContentHeight = 0;
    if (ResetFloats) {
      if (FFloatMap) FFloatMap->Clear();
      // A block that does not confine floats lays its lines out beside its container's floats.
      if (Container && Container != this && Container->FFloatMap && GetParent() &&
          !TBlockFloats::ConfinesFloats(this)) {
        TBlockFloats* floats = GetFloatMap();
        LineRoom(this);  // the length of this box's lines in this layout, for the floats taken over
        floats->PassToContainer();
      }
    }
    SelfFlow->StartY = 0;
    result = SelfFlow->CalcLines();
    if (UpdateHeight) {
      ContentHeight = std::max(ContentHeight, SelfFlow->FBottom);
      if (OverflowX(*FStyle) != eoHidden) ContentWidth = std::max(ContentWidth, SelfFlow->ContentWidth);
    }
  }
  FinishContentLayout(UpdateHeight, h);
  return result;
}

void TElement::ContentFlowResized() {
  if (!SelfFlow) return;
  ContentHeight = std::max(0.0f, SelfFlow->FBottom);
  FinishContentLayout(true, InnerDeltaX() + OuterX());
}

void TElement::FinishContentLayout(bool UpdateHeight, float h) {
  if (UpdateHeight) {
    if (!SizeFlags.Contains(sfDefiniteHeight)) InnerHeight = ContentHeight;
    InnerHeight = ClampSize(InnerHeight, UsedMinHeight(*this), UsedMaxHeight(*this));
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + h;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterY();
  if (THtLineBlock* run = FirstRun()) {
    run->LogicalWidth = CalcWidth();
    run->LogicalHeight = CalcHeight();
    if (IsAtomicInline()) {
      // The baseline of an atomic inline is that of its last line of text.
      float asc = -1;
      if (SelfFlow)
        for (THtLineBlock* b = SelfFlow->LastBlock; b; b = b->PreviousBlock) {
          if (b->Flags.Contains(trfText) && !b->Flags.Contains(trfOutofFlow) &&
              !b->Flags.Contains(trfBlank) && size_t(b->Line) < SelfFlow->Lines.size()) {
            const THtLineInfo& li = SelfFlow->Lines[size_t(b->Line)];
            asc = li.Y + li.Ascent + PaddingTop + BorderTop + MarginTop;
            break;
          }
        }
      // A replaced box sits on the baseline with its bottom margin edge.
      if (IsReplacedElement()) asc = run->LogicalHeight;
      if (asc < 0) {
        THtFont* f = GetFont();
        asc = (f ? f->Ascent : 0) + PaddingTop + BorderTop + MarginTop;
      }
      run->Ascent = std::min(run->LogicalHeight, asc);
    } else {
      run->Ascent = run->LogicalHeight;
    }
  }
  if (Flags.Contains(efTableCell)) UpdateVAlign();
  // Scroll bars of a box whose overflow scrolls (only on a host control).
  if (OverflowData || (Document && Document->Control && (OverflowX(*FStyle) >= eoScroll || OverflowY(*FStyle) >= eoScroll)))
    UpdateScrollBars();
}

float TElement::CalcElementHeight() { return InnerHeight; }

float TElement::MinContentWidth() {
  if (SizeFlags.Contains(sfFixedWidth) && !FStyle->Width().GetAuto()) return InnerWidth;
  return FMinContent;
}

float TElement::MaxContentWidth() {
  if (SizeFlags.Contains(sfFixedWidth) && !FStyle->Width().GetAuto()) return InnerWidth;
  return FMaxContent;
}

rtl::TRectF TElement::Rects(int32_t Line) {
  // An inline element's rectangle on its Line-th line (0 = its first): the runs of its content
  // on that line, as tall as its font box with borders and paddings, in the coordinates of its
  // container's flow; any other element answers its border box.
  if (DisplayOf() != dsInline || LineBlocks.Count() < 2) return BorderRect();
  THtLineBlock* open = LineBlocks.GetBlock(0);
  THtLineBlock* close = LineBlocks.GetBlock(1);
  auto* c = AsElement(Container);
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  const int32_t line = open->Line + Line;
  if (!flow || line < 0 || size_t(line) >= flow->Lines.size()) return BorderRect();
  float l = 1e30f, r = -1e30f;
  for (THtLineBlock* b = open; b; b = b->NextBlock) {
    if (b->Line == line && !b->Flags.Contains(trfOutofFlow) &&
        !(b->Flags.Contains(trfBlank) && b->LogicalWidth <= 0)) {
      float bl = b->Left, br = b->Left + std::max(0.0f, b->LogicalWidth);
      if (b == open) bl += MarginLeft;
      if (b == close) br -= MarginRight;
      l = std::min(l, bl);
      r = std::max(r, br);
    }
    if (b == close) break;
  }
  if (l > r) return rtl::TRectF();
  const THtLineInfo& li = flow->Lines[size_t(line)];
  THtFont* f = GetFont();
  float top = li.Y + li.Ascent - (f ? f->Ascent : 0) - BorderTop - PaddingTop;
  float bottom = li.Y + li.Ascent + (f ? f->Descent : 0) + BorderBottom + PaddingBottom;
  return rtl::TRectF(l, top, r, bottom);
}

}  // namespace qv
