#include "layout/writing_mode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "css/css_float_manager.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "layout/hit_test.h"
#include "layout/run_chain.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {



// Bit for bit the same (a length that changed by any amount, or a NaN that stayed).
bool SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

bool IsMarker(const THtLineBlock* B) {
  return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

// A height written for the box, or one its flex container gave it.
bool HeightGiven(TElement* E) {
  return E->SizeFlags.Contains(sfDefiniteHeight) && (!E->FStyle->Height().GetAuto() || E->IsFlexItem());
}

// A block-level box in the flow of a vertical container.
bool FillsLines(TElement* E) {
  TStyledHTMLNode* c = E->Container;
  if (!c || c == E || !c->Flags.Contains(efVertical) || E->IsOutOfFlow() || E->IsFloated() || E->IsFlexItem())
    return false;
  const TDisplayStyle d = E->DisplayOf();
  return d == dsBlock || d == dsListItem || d == dsFlex;
}

}  // namespace

bool RunsUpward(const THtLineBlock* B) {
  return B && B->Turned && B->E && B->E->FStyle && WritingMode(*B->E->FStyle) == wmSidewaysLR;
}

bool TurnsAgainstParent(TElement* E) {
  TElement* p = E->GetParent();
  return E->FStyle && p && p->FStyle && WritingMode(*E->FStyle) != WritingMode(*p->FStyle);
}

bool IsVerticalOwner(const TElement* Owner) {
  return Owner && Owner->FStyle && Owner->Flags.Contains(efVertical) && !const_cast<TElement*>(Owner)->IsText();
}

namespace {

// The page's lines are vertical when the root element's are, or, with a horizontal root, when
// the body's are (the body's writing mode then stands for the document's, as browsers take it).
TElement* VerticalRoot(THtDocument* D) {
  if (!D || !D->FStyle) return nullptr;
  if (IsVerticalOwner(D)) return D;
  TElement* b = D->BodyElement;
  return b && b->GetParent() == D && IsVerticalOwner(b) ? b : nullptr;
}

// The length given to the lines of Owner: the inner height of the nearest of Owner and its
// vertical containers whose height is given, or the viewport's height when that chain reaches
// the vertical root of the page (its lines fill the viewport's height as a horizontal root's
// fill its width); -1 when none is (the walk is bounded by the depth limit).
float WalkGivenLength(TElement* Owner) {
  int32_t n = 0;
  TElement* root = VerticalRoot(Owner->Document);
  // The margins, borders and paddings along the lines of the boxes between Owner and the box
  // whose length is given.
  float below = 0;
  for (TElement* e = Owner; e && n <= MaxElementDepth + 1; ++n) {
    if (!e->FStyle || !e->Flags.Contains(efVertical)) break;
    if (HeightGiven(e)) return std::max(0.0f, rtl::ClampLength(e->InnerHeight - below));
    below += rtl::ClampLength(e->InnerDeltaY() + e->OuterDeltaY());
    // A box of its own formatting context stands beside the floats of its vertical container:
    // its lines are as long as the room they leave.
    TStyledHTMLNode* c = e->Container;
    if (c && c != e && IsVerticalOwner(AsElement(c))) below += rtl::ClampLength(e->FFloatRoom);
    if (e == root) {
      const float h = e->Document->ViewRect.Height();
      return std::max(0.0f, rtl::ClampLength((h > 0 ? h : 600) - below));
    }
    e = c && c != e ? AsElement(c) : nullptr;
  }
  return -1;
}

// GivenLength, kept while Owner's lines are built (TLineLengthScope).
float GivenLength(TElement* Owner) {
  TLineLengthScope* c = TLineLengthScope::Of(Owner);
  if (!c) return WalkGivenLength(Owner);
  const float sides = Owner->InnerDeltaY() + Owner->OuterDeltaY();
  const bool definite = Owner->SizeFlags.Contains(sfDefiniteHeight);
  if (!c->Known || c->DefiniteHeight != definite || !SameBits(c->Sides, sides) ||
      !SameBits(c->Height, Owner->InnerHeight) || !SameBits(c->FloatRoom, Owner->FFloatRoom)) {
    c->Length = WalkGivenLength(Owner);
    c->Sides = sides;
    c->Height = Owner->InnerHeight;
    c->FloatRoom = Owner->FFloatRoom;
    c->DefiniteHeight = definite;
    c->Known = true;
  }
  return c->Length;
}

// The latest scope of this thread.
thread_local TLineLengthScope* LatestLineLengthScope = nullptr;

}  // namespace

TLineLengthScope::TLineLengthScope(TElement* Owner) : FOwner(Owner) {
  if (!FOwner) return;
  FOuter = LatestLineLengthScope;
  LatestLineLengthScope = this;
}

TLineLengthScope::~TLineLengthScope() {
  if (!FOwner) return;
  LatestLineLengthScope = FOuter;
  // The end of a build drops what an outer build of the same box kept.
  if (TLineLengthScope* outer = Of(FOwner)) outer->Known = false;
}

TLineLengthScope* TLineLengthScope::Of(const TElement* Owner) {
  for (TLineLengthScope* s = LatestLineLengthScope; s; s = s->FOuter)
    if (s->FOwner == Owner) return s;
  return nullptr;
}

float VerticalLineSpace(TElement* Owner) {
  // A vertical box inside vertical boxes takes the line length of the nearest one whose
  // height is given.
  if (const float len = GivenLength(Owner); len >= 0) return std::round(len);
  // A vertical box in horizontal surroundings: its lines may be as long as the viewport is
  // tall (the initial containing block's height, as browsers do).
  THtDocument* d = Owner->Document;
  const float h = d ? d->ViewRect.Height() : 0;
  return std::max(0.0f, std::round(rtl::ClampLength(h > 0 ? h : 600)));
}

float LineRoom(TElement* Owner) {
  const bool vertical = IsVerticalOwner(Owner);
  const float room = vertical ? VerticalLineSpace(Owner) : rtl::ClampLength(Owner->InnerWidth);
  if (Owner->FFloatMap) Owner->FFloatMap->LineLength = vertical ? room : -1;
  return room;
}

void TurnFloatBox(TElement* E) {
  const float w = E->CalcWidth(), h = E->CalcHeight();
  const float l = E->OuterRect.Left, t = E->OuterRect.Top;
  E->OuterRect = rtl::TRectF(l, t, l + h, t + w);
}

void TurnBlockLine(THtLineInfo& Li, THtLineBlock* Run) {
  TElement* B = Run->E;
  // Across the lines the box is as thick as it is wide; along them as long as it is tall.
  const float w = B->CalcWidth(), h = B->CalcHeight();
  TurnFloatBox(B);
  Run->LogicalWidth = h;
  Run->LogicalHeight = w;
  Li.Height = Li.Ascent = w;
  Li.Width = h;
}

void TurnAtomicRun(THtLineBlock* Run) {
  TElement* B = Run->E;
  const float w = B->CalcWidth(), h = B->CalcHeight();
  TurnFloatBox(B);
  Run->LogicalWidth = h;
  Run->LogicalHeight = w;
  // The box's middle on the middle of the text around it.
  TElement* owner = AsElement(B->Container);
  const THtFont* f = owner ? owner->GetFont() : nullptr;
  const float mid = f ? f->Ascent - f->LineHeight / 2 : 0;
  Run->Ascent = std::clamp(w / 2 + mid, 0.0f, w);
}

void ApplyWritingMode(TFlow& F, TCSSWritingMode Mode) {
  TElement* O = F.Owner;
  if (!IsVerticalOwner(O) || Mode == wmHorizontalTB) return;
  // Right to left: the first line stands at the right, every run mirrored across the lines
  // (the side above a baseline faces right). Left to right: the lines follow from the left,
  // each mirrored within itself so that glyph tops face right as well; sideways-lr turns the
  // other way and needs no mirror.
  const bool rl = Mode == wmVerticalRL || Mode == wmSidewaysRL;
  const bool mirrorLines = Mode == wmVerticalLR;
  // A box of a given width keeps its lines against its right edge (vertical-rl).
  // (A flex item stretched across its line has a width given by its container.)
  const bool widthGiven = !O->FStyle->Width().GetAuto() || (O->IsFlexItem() && O->SizeFlags.Contains(sfFixedWidth));
  // Lines and floats that reach past the given width overflow on the side the lines run to.
  const float H = widthGiven ? rtl::ClampLength(O->InnerWidth) : F.FBottom;
  auto across = [&](float top, float thick, const THtLineInfo* li) {
    if (rl) return H - top - thick;
    if (mirrorLines && li) return 2 * li->Y + li->Height - top - thick;
    return top;
  };
  // A box as long as its longest line aligns its lines within that length, not within the
  // room it was given (centred and right-aligned lines move back by the unused room).
  const bool lengthGiven = GivenLength(O) >= 0;
  if (!lengthGiven) {
    THAlign align = TextAlign(*O->FStyle);
    const bool rtlDir = O->FStyle->CalculatedDirection == cdRTL;
    if (align == thStart) align = rtlDir ? thRight : thLeft;
    if (align == thEnd) align = rtlDir ? thLeft : thRight;
    const float factor = align == thCenter || align == thXCenter ? 0.5f : align == thRight ? 1.0f : 0.0f;
    const float unused = std::round(VerticalLineSpace(O)) - F.ContentWidth;
    if (factor > 0 && unused > 0) {
      // Only lines of inline content were aligned; blocks and floats stay where they are.
      const float dx = -std::round(unused * factor);
      for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
        const bool inlineLine = b->Line >= 0 && size_t(b->Line) < F.Lines.size() && !F.Lines[size_t(b->Line)].IsBlock;
        if (inlineLine && !b->Flags.Contains(trfOutofFlow)) {
          b->Left += dx;
          TElement* e = b->E;
          if (e && !e->IsText() && (!IsMarker(b) || b->Flags.Contains(trfInlineStart))) e->OffsetRects(dx, 0);
        }
        if (b == F.LastBlock) break;
      }
    }
  }
  const size_t nLines = F.Lines.size();
  // sideways-lr lines run up the page: their places along the line are mirrored at the end,
  // once the box's length is known.
  const bool upward = Mode == wmSidewaysLR;
  std::vector<TElement*> turnedBoxes;
  // Inline boxes are no layout of their own that would clear their mark: they are turned
  // afresh in every pass.
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
    if (b->Flags.Contains(trfInlineStart) && b->E) b->E->Flags.Exclude(efVMProcessed);
    if (b == F.LastBlock) break;
  }
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
    const THtLineInfo* li = b->Line >= 0 && size_t(b->Line) < nLines ? &F.Lines[size_t(b->Line)] : nullptr;
    TElement* e = b->E;
    if (e && !e->IsText() && !e->Flags.Contains(efVMProcessed) &&
        (!IsMarker(b) || b->Flags.Contains(trfInlineStart))) {
      // The element's box, once: block children were given logical sizes as their line was
      // placed, atomic inline boxes as they were laid out, and get their own back; inline boxes
      // are logical unions of their runs; out-of-flow boxes keep the size they were laid out
      // with.
      const rtl::TRectF r = e->OuterRect;
      const bool outOfFlow = b->Flags.Contains(trfOutofFlow);
      const bool logical = (b->Flags.Contains(trfBlock) && !outOfFlow) || e->DisplayOf() == dsInline ||
                           (e->IsAtomicInline() && !outOfFlow) || (outOfFlow && e->IsFloated());
      const float w = logical ? r.Height() : r.Width(), h = logical ? r.Width() : r.Height();
      // A float stands across the lines where it was placed, and a positioned box's static
      // place starts at the side of its line that comes first: both outside any line's mirror.
      const float x = across(r.Top, logical ? r.Height() : r.Width(), outOfFlow ? nullptr : li);
      e->OuterRect = rtl::TRectF(x, r.Left, x + w, r.Left + h);
      e->Flags.Include(efVMProcessed);
      if (upward) turnedBoxes.push_back(e);
    }
    const float left = across(b->Top, b->LogicalHeight, li);
    b->Top = b->Left;
    b->Left = left;
    b->Turned = true;
    if (b == F.LastBlock) break;
  }
  // The owner's box takes the turned extent of its lines unless its size is given.
  const float lines = F.FBottom, longest = F.ContentWidth;
  if (!widthGiven) O->InnerWidth = lines;
  // Along its lines a block inside a vertical box fills the room of its lines, as blocks fill
  // the width of a horizontal one; without a given length anywhere a vertical box is as long as
  // its longest line, and its blocks are stretched to that length.
  float along = longest;
  if (lengthGiven && FillsLines(O)) along = std::max(longest, VerticalLineSpace(O));
  if (!HeightGiven(O)) O->InnerHeight = along;
  F.FBottom = along;
  if (!lengthGiven)
    for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
      TElement* e = b->E;
      if (b->Flags.Contains(trfBlock) && e && FillsLines(e) && !HeightGiven(e) && e->OuterRect.Bottom < along) {
        e->InnerHeight += along - e->OuterRect.Bottom;
        e->OuterRect.Bottom = along;
      }
      if (b == F.LastBlock) break;
    }
  F.ContentWidth = F.MinWidth = F.MaxContentWidth = std::round(lines);
  if (upward) {
    const float len = rtl::ClampLength(O->InnerHeight);
    for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
      b->Top = len - b->Top - std::max(0.0f, b->LogicalWidth);
      if (b == F.LastBlock) break;
    }
    for (TElement* e : turnedBoxes) {
      const float h = e->OuterRect.Height();
      e->OuterRect.Top = len - e->OuterRect.Bottom;
      e->OuterRect.Bottom = e->OuterRect.Top + h;
    }
  }
}

namespace {

// A block in the flow of a vertical container measures nothing of its own that is read: its
// widths count in no shrink-to-fit, flex or table sizing, its container's are the extent of
// the container's lines, and the container's measuring pass lays this box out again with its
// lines (nested, each box would be laid out once for every vertical box above it).
bool MeasuredWithContainer(TElement* E) {
  TElement* c = AsElement(E->Container);
  if (!c || c == E || !IsVerticalOwner(c) || !c->SelfFlow) return false;
  const TDisplayStyle d = E->DisplayOf();
  return (d == dsBlock || d == dsListItem) && !E->IsFloated() && !E->IsOutOfFlow() && !E->IsFlexItem() &&
         !E->IsAtomicInline() && !E->Flags.Contains(efTableCell);
}

}  // namespace

void VerticalContentWidths(TFlow& F, float& Min, float& Max) {
  if (MeasuredWithContainer(F.Owner)) return;
  // Line building narrows blanks at line ends and tabs to their stops: the measuring pass
  // gives the runs their widths back for the layout that follows. It lays out the flows of the
  // boxes inside as well (their lines may break elsewhere in the real layout, beside floats),
  // so theirs are given back too.
  std::vector<std::pair<THtLineBlock*, float>> widths;
  std::vector<std::pair<TFlow*, int32_t>> flows{{&F, 0}};
  while (!flows.empty()) {
    const auto [f, depth] = flows.back();
    flows.pop_back();
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
      widths.emplace_back(b, b->LogicalWidth);
      TElement* e = b->E;
      if (e && !e->IsText() && b == e->FirstRun() && e->SelfFlow && e->SelfFlow.get() != f &&
          depth < MaxElementDepth)
        flows.emplace_back(e->SelfFlow.get(), depth + 1);
      if (b == f->LastBlock) break;
    }
  }
  F.StartY = 0;
  F.CalcLines();
  Min = Max = F.ContentWidth;
  for (auto& [b, w] : widths) b->LogicalWidth = w;
}

TCSSFlexDirection PhysicalFlexDirection(const TElement* Owner, TCSSFlexDirection D) {
  if (!IsVerticalOwner(Owner)) return D;
  const TCSSWritingMode m = WritingMode(*Owner->FStyle);
  const bool rl = m == wmVerticalRL || m == wmSidewaysRL;
  switch (D) {
    case fdRow: return fdColumn;
    case fdRowReverse: return fdColumnReverse;
    case fdColumn: return rl ? fdRowReverse : fdRow;
    case fdColumnReverse: return rl ? fdRow : fdRowReverse;
  }
  return D;
}

TCSSFlexWrap PhysicalFlexWrap(const TElement* Owner, TCSSFlexWrap W) {
  if (!IsVerticalOwner(Owner) || W == fwNowrap) return W;
  const TCSSWritingMode m = WritingMode(*Owner->FStyle);
  if (m != wmVerticalRL && m != wmSidewaysRL) return W;
  // Lines of a vertical-rl box follow each other from the right.
  return W == fwReverse ? fwWrap : fwReverse;
}

TCSSAlignItems PhysicalFlexAlign(const TElement* Owner, TCSSAlignItems A, bool Across) {
  if (!Across || !IsVerticalOwner(Owner) || A == aiCenter) return A;
  const TCSSWritingMode m = WritingMode(*Owner->FStyle);
  if (m != wmVerticalRL && m != wmSidewaysRL) return A;
  return A == aiFlexEnd ? aiFlexStart : aiFlexEnd;
}

bool PrepareVerticalFlex(TElement* Owner, bool& LengthGiven) {
  LengthGiven = false;
  if (!IsVerticalOwner(Owner)) return false;
  // Without a given length anywhere (a vertical container in horizontal surroundings) it is as
  // long as its items, as a vertical block is as long as its longest line.
  LengthGiven = GivenLength(Owner) >= 0;
  if (LengthGiven && !HeightGiven(Owner)) Owner->InnerHeight = VerticalLineSpace(Owner);
  return true;
}

float FlexCrossWidth(TElement* Owner) {
  if (IsVerticalOwner(Owner) && Owner->FStyle->Width().GetAuto()) return -1;
  return rtl::ClampLength(Owner->InnerWidth);
}

void FinishVerticalFlex(TFlow& F, float Across) {
  TElement* O = F.Owner;
  if (O->FStyle->Width().GetAuto()) {
    O->InnerWidth = std::max(0.0f, rtl::ClampLength(Across));
    F.ContentWidth = F.MaxContentWidth = F.MinWidth = std::round(O->InnerWidth);
  }
  if (GivenLength(O) >= 0) F.FBottom = std::max(F.FBottom, F.StartY + rtl::ClampLength(O->InnerHeight));
  F.FY = F.FBottom;
}

void PlaceVerticalRoot(THtDocument& D) {
  TElement* root = VerticalRoot(&D);
  if (!root || !root->FStyle) return;
  const TCSSWritingMode m = WritingMode(*root->FStyle);
  if (m != wmVerticalRL && m != wmSidewaysRL) return;
  const float view = rtl::ClampLength(float(D.ClientWidth));
  if (root != &D) {
    // The body's writing mode stands for the root's: the root is as wide as the body's box.
    const float w = rtl::ClampLength(root->OuterRect.Right) + D.InnerDeltaX() + D.OuterDeltaX();
    if (D.FStyle->Width().GetAuto() && w < D.CalcWidth()) {
      D.OuterRect.Right = D.OuterRect.Left + w;
      D.InnerWidth = std::max(0.0f, rtl::ClampLength(root->OuterRect.Right));
    }
  }
  // The lines start at the right edge of the view. Content wider than the view stays at the
  // left, so that scrolling reaches all of it.
  const float dx = view - D.CalcWidth();
  if (dx > 0) {
    D.OuterRect.Left += dx;
    D.OuterRect.Right += dx;
  }
}

void HoldVerticalItemWidth(TElement* Item) {
  if (IsVerticalOwner(Item)) Item->SizeFlags.Include(sfFixedWidth);
}

THtLineBlock* NearestTurnedRun(TElement* Owner, float X, float Y) {
  TFlow* flow = Owner->SelfFlow.get();
  if (!flow || !flow->FirstBlock) return nullptr;
  const rtl::TPointF o = FlowOrigin(Owner);
  THtLineBlock* best = nullptr;
  float bestAcross = 0, bestAlong = 0;
  auto gap = [](float p, float lo, float hi) { return p < lo ? lo - p : p > hi ? p - hi : 0.0f; };
  for (THtLineBlock* b = flow->FirstBlock; b; b = b->NextBlock) {
    const bool usable = !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow) && b->E &&
                        b->E->Visible() && !IsMarker(b);
    if (usable) {
      const rtl::TRectF r = RunDocRect(b, o);
      const float across = gap(X, r.Left, r.Right), along = gap(Y, r.Top, r.Bottom);
      // Columns first: a run of a nearer column wins; within one, the nearer run down it.
      if (!best || across < bestAcross || (across == bestAcross && along < bestAlong)) {
        best = b;
        bestAcross = across;
        bestAlong = along;
      }
    }
    if (b == flow->LastBlock) break;
  }
  if (best && !RunIsLineElement(best) && best->E != Owner && best->E->SelfFlow && best->E->SelfFlow->FirstBlock &&
      best->E->Depth <= MaxElementDepth)
    return best->E->GetNearestLineBlockAt(X, Y);
  return best;
}

bool TElement::TurnedFloatFrame(float& AlongStart, float& AcrossStart, float& AlongEndGap) {
  TElement* c = AsElement(Container);
  if (IsText() || !c || c == this || !IsVerticalOwner(this) || !IsVerticalOwner(c)) return false;
  // (The writing mode is looked up through the ancestors: once here, and compared with the
  // container's only when inline boxes stand between them; a box whose mode differs from its
  // parent's keeps its floats and never gets here.)
  const TCSSWritingMode m = WritingMode(*FStyle);
  if (c != GetParent() && m != WritingMode(*c->FStyle)) return false;
  // While its container's lines are built the box stands at its logical place among them
  // (OuterRect's left along the lines, its top across them); its lines start past its sides
  // that the turn puts first: its top (its bottom when the lines run up the page), and across
  // the lines its right side in right-to-left modes, its left side otherwise.
  const bool rl = m == wmVerticalRL || m == wmSidewaysRL;
  AlongStart = rtl::ClampLength(OuterRect.Left + (m == wmSidewaysLR ? BottomDelta() : TopDelta()));
  AcrossStart = rtl::ClampLength(OuterRect.Top + (rl ? RightDelta() : LeftDelta()));
  // The line lengths as the float managers last saw them (each box's lines set them as they
  // start), else worked out afresh: floats are handed up through every level, so the walk up
  // the boxes that finds a length is not repeated at each.
  auto length = [](TElement* E) {
    return E->FFloatMap && E->FFloatMap->LineLength >= 0 ? E->FFloatMap->LineLength : LineRoom(E);
  };
  AlongEndGap = rtl::ClampLength(length(c) - AlongStart - length(this));
  return true;
}

void ClearTurnedRuns(TFlow& F) {
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
    b->Turned = false;
    if (b == F.LastBlock) break;
  }
}

}  // namespace qv
