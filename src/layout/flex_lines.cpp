// Flex layout: the children of a flex container gathered into flex lines, sized along the main
// axis from their flex bases with flex-grow and flex-shrink, spread by justify-content and
// aligned across the line by align-items and align-self. Each flex line becomes one entry of the
// container flow's Lines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/css_float_manager.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "layout/writing_mode.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// Lines longer than the room by no more than this still take the item.
constexpr float kWrapTolerance = 0.1f;
// Rounds of freezing in the flexible-length resolution; each round freezes at least one item,
// so normal lines need a handful. A hostile line stops here with every size clamped.
constexpr int32_t kMaxFlexRounds = 16;

// Grow and shrink factors from a document: not negative, not absurd.
float FlexFactor(float v) { return std::clamp(rtl::ClampLength(v), 0.0f, 1e6f); }

bool IsRow(TCSSFlexDirection d) { return d == fdRow || d == fdRowReverse; }
bool IsReverse(TCSSFlexDirection d) { return d == fdRowReverse || d == fdColumnReverse; }

// A blank run that white space collapses away at the ends of a line.
bool Collapses(const THtLineBlock* B) {
  TElement* p = B->E->GetParent();
  TWhiteSpace ws = p && p->FStyle ? p->FStyle->WhiteSpace : wsNormal;
  return !B->Flags.Contains(trfLineBreak) && (ws == wsNormal || ws == wsNowrap || ws == wsPreLine);
}

TCSSAlignItems ItemAlign(TElement* Item, TCSSAlignItems OwnerAlign) {
  TCSSAlignItems a = AlignSelf(*Item->FStyle);
  return a == aiInherit ? OwnerAlign : a;
}

bool Stretches(TCSSAlignItems a) { return a == aiNormal || a == aiStretch; }

// Boxes whose layout sizes them before it lays out their content.
bool MeasuredWithoutLayout(TElement* E) {
  const TDisplayStyle d = E->DisplayOf();
  return d == dsBlock || d == dsFlex || d == dsInlineBlock || d == dsInlineFlex || d == dsListItem;
}

// The sizes of a row's item as its layout finds them, without laying out its content.
void MeasureRowItem(TElement* E) {
  E->Flags.Exclude(efVMProcessed);
  E->CalcSizeFlags(false);
  E->ClampBoxSides();
  E->VDelta = 0;
  E->CalcContentSize(E->InnerDeltaX() + E->OuterX(), E->InnerDeltaY() + E->OuterY(), E->MinWidth(), E->MaxWidth());
  E->OuterRect.Right = E->OuterRect.Left + E->InnerWidth + E->InnerDeltaX() + E->OuterX();
  if (E->FFloatMap) E->FFloatMap->Clear();
  TStyledHTMLNode* c = E->Container;
  if (E->SelfFlow && c && c != E && c->FFloatMap && E->GetParent() && !TBlockFloats::ConfinesFloats(E))
    E->GetFloatMap()->PassToContainer();
}

// A column's item laid out already at the height the line gives it: a definite height changes
// nothing when no child takes a part of it.
bool KeepsColumnLayout(TElement* E, float Target) {
  if (Target != E->InnerHeight || !MeasuredWithoutLayout(E) || IsVerticalOwner(E)) return false;
  if (E->SizeFlags.Contains(sfDefiniteHeight)) return true;
  auto percent = [](const TMeasure& m) { return !m.GetAuto() && m.FMUnit == muPercent; };
  for (TStyledHTMLNode* n : {E->Before, E->After})
    if (n && !n->IsText()) return false;
  for (int32_t i = 0; i < E->ChildCount(); ++i) {
    auto* c = AsElement(E->FNodes->GetNode(i));
    if (!c || c->IsText()) continue;
    TBaseElementStyle& s = *c->FStyle;
    if (percent(s.Height()) || percent(FlexBasis(s)) || (s.HasProp(cspMinHeight) && percent(s.MinHeight())) ||
        (s.HasProp(cspMaxHeight) && percent(s.MaxHeight())))
      return false;
  }
  return true;
}

}  // namespace

// ---- Items ----------------------------------------------------------------------------------

bool TElement::IsFlexItem() const {
  if (const_cast<TElement*>(this)->IsText() || Hidden()) return false;
  auto* c = AsElement(Container);
  if (!c || c == this || c->DisplayOf() != dsFlex) return false;
  const TElementPosition p = FStyle->FPosition;
  return p != epAbsolute && p != epFixed && p != epRunning;
}

float TElement::FlexItemAutoWidth(float Avail) {
  auto* c = AsElement(Container);
  TCSSFlexDirection dir = c && c->FStyle ? PhysicalFlexDirection(c, FlexDirection(*c->FStyle)) : fdRow;
  // In a row the flex lines size the item: it starts from its max-content width.
  if (IsRow(dir)) return FMaxContent;
  // A single-line column stretches its items across the container.
  if (FlexWrap(*c->FStyle) == fwNowrap && Stretches(ItemAlign(this, AlignItems(*c->FStyle))))
    return Avail;
  return std::min(FMaxContent, std::max(FMinContent, Avail));
}

// One item of a flex line while the line is built.
struct TFlexItem {
  TElement* E = nullptr;
  float Base = 0;    // flex base size of the content box
  float Hyp = 0;     // hypothetical size: the base within the item's limits
  float Min = 0, Max = rtl::kMaxLength;
  float Delta = 0;   // paddings, borders and margins along the main axis
  float Grow = 0, Shrink = 1;
  float Target = 0;  // the size the line gives the content box
  bool Frozen = false;
  float Pos = 0;     // main-axis offset of the margin box in the line
  bool AutoStart = false, AutoEnd = false;  // auto margins on the main axis
  // Text straight inside the container forms an item of its own (E null): its runs stand on
  // one line.
  THtLineBlock* TextFirst = nullptr;
  THtLineBlock* TextLast = nullptr;
  float TextWidth = 0, TextHeight = 0, TextAscent = 0;
  float Outer() const { return Target + Delta; }
};

namespace {

struct TFlexLine {
  size_t First = 0, Last = 0;  // item range [First, Last)
  float Cross = 0;             // the line's cross size
  float CrossPos = 0;
  float Main = 0;              // the main size the items were spread over
};

}  // namespace

// ---- The flexible-length resolution ---------------------------------------------------------

// Sizes the items [First, Last) of one line to fill M: every item grows by its share of the
// free space in proportion to flex-grow, or shrinks in proportion to flex-shrink times its base
// size, never past its limits; an item clamped to a limit is frozen and the rest share what is
// left, round after round, until every item is frozen.
void TFlow::ResolveFlexibleLengths(std::vector<TFlexItem>& items, size_t First, size_t Last, float M) {
  float used = 0;
  for (size_t i = First; i < Last; ++i) used += items[i].Hyp + items[i].Delta;
  const bool growing = used < M;
  for (size_t i = First; i < Last; ++i) {
    TFlexItem& it = items[i];
    const float f = growing ? it.Grow : it.Shrink;
    it.Frozen = f <= 0 || (growing && it.Base > it.Hyp) || (!growing && it.Base < it.Hyp);
    it.Target = it.Frozen ? it.Hyp : it.Base;
  }
  auto freeSpace = [&]() {
    float s = 0;
    for (size_t i = First; i < Last; ++i) s += (items[i].Frozen ? items[i].Target : items[i].Base) + items[i].Delta;
    return M - s;
  };
  const float initialFree = freeSpace();
  for (int32_t round = 0; round < kMaxFlexRounds; ++round) {
    double factors = 0, scaled = 0;
    bool any = false;
    for (size_t i = First; i < Last; ++i)
      if (!items[i].Frozen) {
        any = true;
        factors += growing ? items[i].Grow : items[i].Shrink;
        scaled += double(items[i].Shrink) * items[i].Base;
      }
    if (!any) return;
    float free = freeSpace();
    // Factors that add up to less than one take only that part of the free space.
    if (factors < 1) {
      float part = float(double(initialFree) * factors);
      if (std::fabs(part) < std::fabs(free)) free = part;
    }
    float violation = 0;
    for (size_t i = First; i < Last; ++i) {
      TFlexItem& it = items[i];
      if (it.Frozen) continue;
      if (free != 0) {
        if (growing)
          it.Target = it.Base + float(double(free) * it.Grow / factors);
        else if (scaled > 0)
          it.Target = it.Base - float(double(std::fabs(free)) * it.Shrink * it.Base / scaled);
      }
      const float clamped = std::max(0.0f, std::clamp(rtl::ClampLength(it.Target), it.Min, std::max(it.Min, it.Max)));
      violation += clamped - it.Target;
      it.Pos = clamped - it.Target;  // the item's own violation, kept for the freezing below
      it.Target = clamped;
    }
    for (size_t i = First; i < Last; ++i) {
      TFlexItem& it = items[i];
      if (it.Frozen) continue;
      if (violation == 0 || (violation > 0 && it.Pos > 0) || (violation < 0 && it.Pos < 0)) it.Frozen = true;
      it.Pos = 0;
    }
  }
  // Rounds ran out: every size stays clamped as it is.
  for (size_t i = First; i < Last; ++i) items[i].Pos = 0;
}

// ---- Flex lines -----------------------------------------------------------------------------

namespace {

// The cross offset of an item of cross size Size in a line of cross size Cross.
float ItemOffset(TCSSAlignItems A, float Cross, float Size) {
  if (A == aiFlexEnd) return Cross - Size;
  if (A == aiCenter) return (Cross - Size) / 2;
  return 0;
}

}  // namespace

void TFlow::PlaceText(TFlexItem& It, float Offset, bool Row, float CrossPos, int32_t LineIndex) {
  float x = Row ? It.Pos : CrossPos + Offset;
  const float top = StartY + (Row ? CrossPos + Offset : It.Pos);
  for (THtLineBlock* b = It.TextFirst; b; b = b->NextBlock) {
    b->Line = LineIndex;
    b->Left = x;
    b->Top = top + It.TextAscent - b->Ascent;
    x += std::max(0.0f, b->LogicalWidth);
    if (b == It.TextLast) break;
  }
}

bool TFlow::CalcFlexLines() {
  TElement* O = Owner;
  TBaseElementStyle& os = *O->FStyle;
  const TCSSFlexDirection dir = PhysicalFlexDirection(O, FlexDirection(os));
  const TCSSFlexWrap wrap = PhysicalFlexWrap(O, FlexWrap(os));
  const TCSSJustifyContent justify = JustifyContent(os);
  const TCSSAlignItems alignItems = AlignItems(os);
  const bool row = IsRow(dir), reverse = IsReverse(dir);
  Lines.clear();
  Line = 0;
  FY = StartY;
  FBottom = 0;
  ContentWidth = 0;

  // The room along the main axis.
  bool lengthGiven = false;  // a vertical container's height is the length of its lines
  const bool vertical = PrepareVerticalFlex(O, lengthGiven);
  const bool definiteHeight = O->SizeFlags.Contains(sfDefiniteHeight) || lengthGiven;
  float M;
  if (row) {
    M = rtl::ClampLength(O->InnerWidth);
    if (O->IsFlexItem()) M = std::max(M, O->FMinContent);
  } else {
    M = definiteHeight ? rtl::ClampLength(O->InnerHeight) : std::min(O->MaxHeight(), rtl::kMaxLength);
  }
  M = std::max(0.0f, M);

  // Gather and measure the items; lay out the boxes that take no place in any line.
  std::vector<TFlexItem> items;
  THtLineBlock* textFirst = nullptr;
  THtLineBlock* textLast = nullptr;
  // A run of text between items becomes one item; white space alone takes no place.
  auto closeText = [&]() {
    if (!textFirst) return;
    TFlexItem it;
    bool any = false;
    for (THtLineBlock* b = textFirst;; b = b->NextBlock) {
      b->Left = b->Top = 0;
      b->Line = 0;
      if (!b->Flags.Contains(trfBlank) || !Collapses(b)) any = true;
      if (b == textLast) break;
    }
    // Blanks at either end collapse.
    THtLineBlock* first = textFirst;
    THtLineBlock* last = textLast;
    while (any && first != last && first->Flags.Contains(trfBlank) && Collapses(first)) {
      first->LogicalWidth = 0;
      first = first->NextBlock;
    }
    while (any && last != first && last->Flags.Contains(trfBlank) && Collapses(last)) {
      last->LogicalWidth = 0;
      last = last->PreviousBlock;
    }
    if (!any) {
      for (THtLineBlock* b = textFirst;; b = b->NextBlock) {
        b->Flags.Include(trfHidden);
        b->LogicalWidth = 0;
        if (b == textLast) break;
      }
    } else {
      it.TextFirst = textFirst;
      it.TextLast = textLast;
      for (THtLineBlock* b = first;; b = b->NextBlock) {
        it.TextWidth += std::max(0.0f, b->LogicalWidth);
        it.TextHeight = std::max(it.TextHeight, b->LogicalHeight);
        it.TextAscent = std::max(it.TextAscent, b->Ascent);
        if (b == last) break;
      }
      it.Base = it.Hyp = it.Min = row ? it.TextWidth : it.TextHeight;
      it.Max = rtl::kMaxLength;
      it.Grow = 0;
      it.Shrink = 0;
      items.push_back(it);
    }
    textFirst = textLast = nullptr;
  };
  for (THtLineBlock* b = FirstBlock; b; b = b->NextBlock) {
    TElement* e = b->E;
    if (e->IsText()) {
      if (!textFirst) textFirst = b;
      textLast = b;
      continue;
    }
    if (b != e->FirstRun()) continue;
    closeText();
    if (!e->IsFlexItem()) {
      if (!e->Hidden()) {
        // Absolute and fixed boxes start at the content box's corner; the positioned pass
        // moves them.
        e->OuterRect = rtl::TRectF(0, 0, e->CalcWidth(), e->CalcHeight());
        e->CalcLayout();
        e->OffsetRects(-e->OuterRect.Left, -e->OuterRect.Top);
        b->Left = b->Top = 0;
        b->Line = 0;
      }
      continue;
    }
    TFlexItem it;
    it.E = e;
    TBaseElementStyle& s = *e->FStyle;
    e->OuterRect = rtl::TRectF(0, 0, e->CalcWidth(), e->CalcHeight());
    e->InnerWidth = 0;
    e->SizeFlags.Exclude(sfFixedWidth);
    // A row reads only the item's width here: its content is laid out once, at its main size.
    if (row && !vertical && !IsVerticalOwner(e) && MeasuredWithoutLayout(e))
      MeasureRowItem(e);
    else
      e->CalcLayout();
    e->SizeFlags.Exclude(sfFixedWidth);
    const bool borderBox = BoxSizing(s) == bsBorderbox;
    TMeasure basis = FlexBasis(s);
    float content = row ? e->InnerWidth : e->InnerHeight;
    float base = content;
    if (!basis.GetAuto()) {
      float px;
      bool usable = true;
      if (basis.FMUnit == muPercent) {
        const bool baseDefinite = row || definiteHeight;
        px = rtl::ClampLength(basis.FValue) / 100 * (row ? rtl::ClampLength(O->InnerWidth) : rtl::ClampLength(O->InnerHeight));
        usable = baseDefinite;
      } else {
        px = rtl::ClampLength(basis.Px());
      }
      if (usable) {
        if (borderBox)
          px -= row ? e->InnerDeltaX() + e->BorderLeft + e->BorderRight : e->InnerDeltaY() + e->BorderTop + e->BorderBottom;
        base = std::max(0.0f, px);
      }
    }
    it.Base = base;
    it.Delta = row ? e->InnerDeltaX() + e->OuterX() : e->InnerDeltaY() + e->OuterY();
    // The automatic minimum of an item whose overflow is visible: its min-content size, or its
    // given size when that is smaller.
    const TMeasure w = s.Width(), h = s.Height();
    // Under border-box sizing the limits hold the item's paddings and borders too.
    const float limitSides = !borderBox ? 0
                             : row      ? e->InnerDeltaX() + e->BorderLeft + e->BorderRight
                                        : e->InnerDeltaY() + e->BorderTop + e->BorderBottom;
    auto lessSides = [limitSides](float v) { return v < rtl::kMaxLength ? std::max(0.0f, v - limitSides) : v; };
    if (row) {
      it.Max = lessSides(e->MaxWidth());
      if (s.HasProp(cspMinWidth) && !s.MinWidth().GetAuto())
        it.Min = lessSides(e->MinWidth());
      else if (OverflowX(s) == eoVisible)
        it.Min = std::min(w.GetAuto() ? rtl::kMaxLength : e->InnerWidth, std::min(e->FMinContent, it.Max));
      it.AutoStart = s.MarginLeft().GetAuto();
      it.AutoEnd = s.MarginRight().GetAuto();
    } else {
      it.Max = lessSides(e->MaxHeight());
      if (s.HasProp(cspMinHeight) && !s.MinHeight().GetAuto())
        it.Min = lessSides(e->MinHeight());
      else if (OverflowY(s) == eoVisible)
        it.Min = std::min(h.GetAuto() ? rtl::kMaxLength : e->InnerHeight, std::min(e->ContentHeight, it.Max));
      it.AutoStart = s.MarginTop().GetAuto();
      it.AutoEnd = s.MarginBottom().GetAuto();
    }
    it.Min = std::max(0.0f, rtl::ClampLength(it.Min));
    it.Max = std::max(it.Min, rtl::ClampLength(it.Max));
    it.Hyp = std::clamp(it.Base, it.Min, it.Max);
    it.Grow = FlexFactor(FlexGrow(s));
    it.Shrink = FlexFactor(FlexShrink(s));
    items.push_back(it);
  }
  closeText();

  // Break the items into lines and size each line's items along the main axis.
  std::vector<TFlexLine> lines;
  const bool wraps = wrap != fwNowrap;
  size_t i = 0;
  while (i < items.size()) {
    TFlexLine ln;
    ln.First = i;
    float used = 0;
    while (i < items.size()) {
      const float size = items[i].Hyp + items[i].Delta;
      if (wraps && i > ln.First && used + size > M + kWrapTolerance) break;
      used += size;
      ++i;
    }
    ln.Last = i;
    float m = M;
    // A column without a definite height is as tall as its items, within its limits.
    if (!row && !definiteHeight) m = std::clamp(used, O->MinHeight(), std::max(O->MinHeight(), O->MaxHeight()));
    // A vertical container's column across the page without a given width: as wide as its items.
    if (row && vertical && FlexCrossWidth(O) < 0) m = std::clamp(used, O->MinWidth(), std::max(O->MinWidth(), O->MaxWidth()));
    ln.Main = m;
    ResolveFlexibleLengths(items, ln.First, ln.Last, m);
    float u = 0;
    int32_t autos = 0;
    for (size_t k = ln.First; k < ln.Last; ++k) {
      u += items[k].Outer();
      autos += int32_t(items[k].AutoStart) + int32_t(items[k].AutoEnd);
    }
    const size_t n = ln.Last - ln.First;
    float free = m - u, lead = 0, gap = 0, autoShare = 0;
    if (autos > 0 && free > 0) {
      // Auto margins take the free space before justify-content sees it.
      autoShare = free / float(autos);
    } else {
      switch (justify) {
        case jcFlexEnd: lead = free; break;
        case jcCenter: lead = std::max(0.0f, free / 2); break;
        case jcSpaceBetween: gap = n >= 2 ? std::max(0.0f, free / float(n - 1)) : 0; break;
        case jcSpaceAround:
          gap = std::max(0.0f, free / float(n + 1));
          lead = gap;
          break;
        default: break;
      }
    }
    float cursor = lead;
    for (size_t k = ln.First; k < ln.Last; ++k) {
      TFlexItem& it = items[k];
      if (it.AutoStart) cursor += autoShare;
      // Reversed lines are laid out from the main end.
      it.Pos = reverse ? m - cursor - it.Outer() : cursor;
      cursor += it.Outer() + gap;
      if (it.AutoEnd) cursor += autoShare;
    }
    lines.push_back(ln);
  }

  // Lay each item out at its main size; its cross size follows from its content.
  for (TFlexItem& it : items) {
    TElement* e = it.E;
    if (!e) continue;
    if (!row && !vertical && KeepsColumnLayout(e, it.Target)) continue;
    const TCSSSizeFlags saved = e->SizeFlags;
    if (e->FFloatMap) e->FFloatMap->Clear();
    if (row) {
      e->InnerWidth = it.Target;
      e->SizeFlags.Include(sfFixedWidth).Include(sfDefiniteWidth);
      e->OuterRect = rtl::TRectF(0, 0, it.Outer(), e->CalcHeight());
    } else {
      e->InnerHeight = it.Target;
      e->SizeFlags.Include(sfDefiniteHeight);
      e->OuterRect = rtl::TRectF(0, 0, e->CalcWidth(), it.Outer());
    }
    e->LayoutContent(false, true);
    e->SizeFlags = saved;
  }

  // Cross sizes of the lines: one line fills a container of definite cross size; several lines
  // share the room left over.
  const float crossRoom = row ? (definiteHeight ? rtl::ClampLength(O->InnerHeight) : -1) : FlexCrossWidth(O);
  for (TFlexLine& ln : lines) {
    float c = 0;
    for (size_t k = ln.First; k < ln.Last; ++k)
      c = std::max(c, !items[k].E ? (row ? items[k].TextHeight : items[k].TextWidth)
                                  : row ? items[k].E->CalcHeight() : items[k].E->CalcWidth());
    ln.Cross = c;
  }
  if (crossRoom >= 0 && !lines.empty()) {
    if (!wraps) {
      lines[0].Cross = crossRoom;
    } else {
      float sum = 0;
      for (const TFlexLine& ln : lines) sum += ln.Cross;
      if (crossRoom > sum) {
        const float extra = (crossRoom - sum) / float(lines.size());
        for (TFlexLine& ln : lines) ln.Cross += extra;
      }
    }
  }
  float crossPos = 0;
  for (TFlexLine& ln : lines) {
    ln.CrossPos = crossPos;
    crossPos += ln.Cross;
  }
  if (wrap == fwReverse)
    for (TFlexLine& ln : lines) ln.CrossPos = crossPos - ln.CrossPos - ln.Cross;

  // Place the items and record the lines.
  for (size_t li = 0; li < lines.size(); ++li) {
    TFlexLine& ln = lines[li];
    THtLineInfo info;
    info.Y = row ? StartY + ln.CrossPos : StartY;
    info.Height = row ? ln.Cross : ln.Main;
    info.Ascent = info.Height;
    info.LeftOffset = row ? 0 : ln.CrossPos;
    info.Width = row ? ln.Main : ln.Cross;
    for (size_t k = ln.First; k < ln.Last; ++k) {
      TFlexItem& it = items[k];
      TElement* e = it.E;
      if (!e) {
        PlaceText(it, ItemOffset(PhysicalFlexAlign(O, alignItems, !row), ln.Cross, row ? it.TextHeight : it.TextWidth),
                  row, ln.CrossPos, int32_t(li));
        if (!info.FirstBox || (reverse ? k == ln.Last - 1 : k == ln.First)) info.FirstBox = it.TextFirst;
        if (!info.LastBox || (reverse ? k == ln.First : k == ln.Last - 1)) info.LastBox = it.TextLast;
        continue;
      }
      TBaseElementStyle& s = *e->FStyle;
      const TCSSAlignItems a = ItemAlign(e, alignItems);
      float outerCross = row ? e->CalcHeight() : e->CalcWidth();
      const bool autoCross = row ? s.Height().GetAuto() : s.Width().GetAuto();
      if (Stretches(a) && autoCross && std::fabs(outerCross - ln.Cross) > 0.001f) {
        // Stretched across the line: the content is laid out again at that size.
        const TCSSSizeFlags saved = e->SizeFlags;
        if (e->FFloatMap) e->FFloatMap->Clear();
        if (row) {
          float inner = ln.Cross - e->InnerDeltaY() - e->OuterY();
          e->InnerHeight = std::max(0.0f, std::clamp(inner, e->MinHeight(), std::max(e->MinHeight(), e->MaxHeight())));
          e->SizeFlags.Include(sfDefiniteHeight);
          HoldVerticalItemWidth(e);
        } else {
          float inner = ln.Cross - e->InnerDeltaX() - e->OuterX();
          e->InnerWidth = std::max(0.0f, std::clamp(inner, e->MinWidth(), std::max(e->MinWidth(), e->MaxWidth())));
          e->SizeFlags.Include(sfFixedWidth).Include(sfDefiniteWidth);
          e->OuterRect.Right = e->OuterRect.Left + e->InnerWidth + e->InnerDeltaX() + e->OuterX();
        }
        e->LayoutContent(false, true);
        e->SizeFlags = saved;
        outerCross = row ? e->CalcHeight() : e->CalcWidth();
      }
      const float off = ItemOffset(PhysicalFlexAlign(O, a, !row), ln.Cross, outerCross);
      const float x = row ? it.Pos : ln.CrossPos + off;
      const float y = row ? StartY + ln.CrossPos + off : StartY + it.Pos;
      e->OffsetRects(x - e->OuterRect.Left, y - e->OuterRect.Top);
      e->CalcRects();
      if (THtLineBlock* r = e->FirstRun()) {
        r->Left = e->OuterRect.Left;
        r->Top = e->OuterRect.Top;
        r->LogicalWidth = e->CalcWidth();
        r->LogicalHeight = e->CalcHeight();
        r->Line = int32_t(li);
        if (!info.FirstBox || (reverse ? k == ln.Last - 1 : k == ln.First)) info.FirstBox = r;
        if (!info.LastBox || (reverse ? k == ln.First : k == ln.Last - 1)) info.LastBox = r;
      }
    }
    Lines.push_back(info);
  }
  Line = Lines.empty() ? 0 : int32_t(Lines.size()) - 1;

  // The container's extent.
  if (row) {
    FBottom = StartY + crossPos;
    FY = FBottom;
    ContentWidth = std::round(M);
    for (const TFlexItem& it : items)
      ContentWidth = std::max(ContentWidth, it.E ? it.E->OuterRect.Right : it.Pos + it.Outer());
  } else {
    float main = 0;
    for (const TFlexLine& ln : lines) main = std::max(main, ln.Main);
    for (const TFlexItem& it : items) main = std::max(main, it.E ? it.E->OuterRect.Bottom - StartY : it.Pos + it.Outer());
    FBottom = StartY + main;
    FY = FBottom;
    ContentWidth = std::max(crossPos, rtl::ClampLength(O->InnerWidth));
  }
  if (vertical) {
    float mainExtent = 0;
    for (const TFlexLine& ln : lines) mainExtent = std::max(mainExtent, ln.Main);
    FinishVerticalFlex(*this, row ? mainExtent : crossPos);
  }
  MaxContentWidth = std::max(MaxContentWidth, ContentWidth);
  return true;
}

}  // namespace qv
