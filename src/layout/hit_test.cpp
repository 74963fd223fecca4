// Hit testing and line navigation of elements: whether a point hits an element, in which part
// of it the point falls, which run lies under a point or nearest to it, and the neighbours of an
// element among the pieces of content that form lines.
#include "layout/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/overflow_scroll.h"
#include "layout/run_chain.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool InlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// A null element, or one without a style of its own, ranks as z-index 0, so it ties with ordinary
// content when hits are compared.
int32_t ZOf(const TElement* E) { return E && E->OwnStyle() ? E->FStyle->ZIndex : 0; }

bool Within(const TElement* E, const TElement* A) { return E && A && (E == A || E->HasAsParent(A)); }

// The flow whose lines hold the runs of E. An element that is its own container has no outer flow
// to ask, so the answer is null there and callers fall back to the plain box.
TFlow* ContainerFlow(TElement* E) {
  auto* c = AsElement(E->Container);
  return c && c != E ? c->SelfFlow.get() : nullptr;
}

}  // namespace

// ---- Geometry helpers ----------------------------------------------------------------------

rtl::TPointF ContentOrigin(TStyledHTMLNode* Owner) {
  // Walks up the containers and adds the corner of each content box, less what a scrolled
  // container has moved its content by. With inner corners (10, 20) and (5, 7), no VDelta, and the
  // nearer box scrolled down by 30, the origin is (15, -3). The walk ends at a container that
  // contains itself, and the guard bounds it should the chain ever form a loop.
  float x = 0, y = 0;
  TStyledHTMLNode* c = Owner;
  for (int32_t guard = 0; c && guard < 1 << 20; ++guard) {
    const rtl::TRectF in = c->InnerRect();
    x += in.Left;
    y += in.Top + c->VDelta;
    if (c->Flags.Contains(efHasOverflow))
      if (TElement* e = AsElement(c); e && e->OverflowData) {
        x -= float(e->OverflowData->HOffset());
        y -= float(e->OverflowData->VOffset());
      }
    if (c->Container == c) break;
    c = c->Container;
  }
  return rtl::TPointF(x, y);
}

rtl::TPointF FlowOrigin(TElement* Owner) {
  rtl::TRectF in = Owner->InnerRect();
  rtl::TPointF o(Owner->GetRealLeft() + in.Left, Owner->GetRealTop() + in.Top + Owner->VDelta);
  // The runs of a scrolled box move with its content, as the boxes inside it do.
  if (Owner->Flags.Contains(efHasOverflow) && Owner->OverflowData) {
    o.X -= float(Owner->OverflowData->HOffset());
    o.Y -= float(Owner->OverflowData->VOffset());
  }
  return o;
}

// Origin must be the content origin of the flow that holds the run, as both the run's place and a
// box's OuterRect are relative to it. A turned run swaps its sides: 80 long and 16 high becomes 16
// wide and 80 tall. Negative sizes count as 0, so the rectangle is never inverted.
rtl::TRectF RunDocRect(const THtLineBlock* B, rtl::TPointF Origin) {
  float w = B->LogicalWidth, h = B->LogicalHeight;
  if (B->Turned) std::swap(w, h);  // a run of vertical text
  // A box's run travels with the box (relative offsets move the box, not the run).
  float x = B->Left, y = B->Top;
  if (B->E && !B->E->IsText() && !RunIsMarker(B)) {
    x = B->E->OuterRect.Left;
    y = B->E->OuterRect.Top;
  }
  return rtl::TRectF(Origin.X + x, Origin.Y + y, Origin.X + x + std::max(0.0f, w), Origin.Y + y + std::max(0.0f, h));
}

// Applies the inverse of the element's transform, so that the untransformed layout rectangles
// inside it can be tested directly. For a scale of 2 moved right by 10, the determinant is 4 and
// the point (30, 8) becomes (10, 4). A map with no usable inverse, such as a scale to nothing,
// leaves the point as it is instead of dividing by zero.
rtl::TPointF UntransformPoint(TElement* E, float X, float Y) {
  TAffine m;
  if (!E->TransformMap(m)) return rtl::TPointF(X, Y);
  const float det = m.A * m.D - m.B * m.C;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return rtl::TPointF(X, Y);
  const float dx = X - m.E, dy = Y - m.F;
  return rtl::TPointF((m.D * dx - m.C * dy) / det, (-m.B * dx + m.A * dy) / det);
}

// Each axis clips for itself: with only the horizontal overflow restricted, a point far below the
// box is still in the visible area. The right and bottom edges lie outside, so a box padded from 0
// to 100 accepts 99.9 and refuses 100.
bool InVisibleArea(TElement* E, float X, float Y) {
  if (!E->FStyle || E == E->Document) return true;
  TElementOverflow ox = OverflowX(*E->FStyle), oy = OverflowY(*E->FStyle);
  if (ox == eoVisible && oy == eoVisible) return true;
  if (E->DisplayOf() == dsInline) return true;
  rtl::TRectF r = E->PaddingRect();
  const float dx = E->GetRealLeft(), dy = E->GetRealTop();
  if (ox != eoVisible && (X < r.Left + dx || X >= r.Right + dx)) return false;
  if (oy != eoVisible && (Y < r.Top + dy || Y >= r.Bottom + dy)) return false;
  return true;
}

// ---- The index of a layout -----------------------------------------------------------------

THitTestIndex::THitTestIndex(THtDocument& Doc) {
  // Built in three steps: the elements are listed in document order, each gets the vertical extent
  // of its whole subtree, and then each flow's runs get the extent they can reach, summarised in
  // blocks and in groups of blocks. An extent may be too large, which only costs a visit, but one
  // that is too small would make the search pass over a run that lies under the point.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Pre-order, then the extents gathered from the last element back to the first, each added to
  // its parent's.
  std::vector<TElement*> order;
  std::vector<int32_t> parent;
  {
    // An explicit stack keeps deep documents off the call stack. Children are pushed from last to
    // first, so they come off in document order, and a parent gets a smaller position than any of
    // its descendants. The backward pass over the extents relies on that.
    std::vector<std::pair<TElement*, int32_t>> stack{{&Doc, -1}};
    while (!stack.empty()) {
      auto [e, p] = stack.back();
      stack.pop_back();
      const int32_t me = int32_t(order.size());
      order.push_back(e);
      parent.push_back(p);
      // Elements at the depth limit are listed, but nothing below them is. A box run whose element
      // is missing from the list gets an unbounded reach further down and so is still visited.
      if (e->Depth >= MaxElementDepth) continue;
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back({c, me});
    }
  }
  // Elements are found by their order keys, which grow along the pre-order; when two keys do
  // not (a renumbering is due), by a table.
  bool sorted = true;
  for (size_t i = 1; i < order.size() && sorted; ++i) sorted = order[i - 1]->Index < order[i]->Index;
  std::unordered_map<const TElement*, size_t> table;
  if (!sorted) {
    table.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) table[order[i]] = i;
  }
  // Answers the element's position in the list, or -1. The binary search stops at the first key
  // that is not smaller, so the pointer comparison is needed to reject an element that is not
  // listed.
  auto find = [&](const TElement* E) -> ptrdiff_t {
    if (!sorted) {
      auto it = table.find(E);
      return it == table.end() ? -1 : ptrdiff_t(it->second);
    }
    auto it = std::lower_bound(order.begin(), order.end(), E->Index,
                               [](const TElement* A, int64_t K) { return A->Index < K; });
    return it != order.end() && *it == E ? it - order.begin() : -1;
  };
  // The origin of each element's box, its container's content origin: found once per
  // container (most elements share theirs with their neighbours), summed as GetRealLeft and
  // GetRealTop sum it.
  std::unordered_map<const TStyledHTMLNode*, rtl::TPointF> origins;
  const TStyledHTMLNode* lastContainer = nullptr;
  rtl::TPointF lastOrigin;
  auto originOf = [&](TElement* E) -> rtl::TPointF {
    TStyledHTMLNode* c = E->Container;
    if (!c) return rtl::TPointF(0, 0);
    if (c == lastContainer) return lastOrigin;
    auto it = origins.find(c);
    if (it == origins.end()) it = origins.emplace(c, ContentOrigin(c)).first;
    lastContainer = c;
    lastOrigin = it->second;
    return lastOrigin;
  };
  // An empty extent starts inverted, from plus to minus infinity, so the first real edge replaces
  // both ends. An element that places nothing hands its parent a range that changes nothing.
  std::vector<std::pair<float, float>> ext(order.size(), {kInf, -kInf});
  for (size_t k = order.size(); k-- > 0;) {
    TElement* e = order[k];
    auto& x = ext[k];
    auto add = [&x](float t, float b) {
      if (std::isnan(t) || std::isnan(b)) return;
      x.first = std::min(x.first, t);
      x.second = std::max(x.second, b);
    };
    // A hidden element adds no rectangles of its own, yet the extent gathered from its children
    // still goes on to its parent below.
    if (!e->Hidden() || e == &Doc) {
      const rtl::TPointF o = originOf(e);
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        rtl::TRectF r = RunDocRect(e->LineBlocks.GetBlock(i), o);
        add(r.Top, r.Bottom);
      }
      if (!e->IsText() && e != &Doc) {
        add(o.Y + e->OuterRect.Top, o.Y + e->OuterRect.Bottom);
        // Negative margins put the border box outside the margin box.
        const rtl::TRectF b = e->BorderRect();
        add(o.Y + b.Top, o.Y + b.Bottom);
      }
      // A transformed box can be anywhere: it is never passed over.
      TAffine m;
      // The unbounded extent also passes to every ancestor, so no box on the way down to the
      // transformed one is skipped either.
      if (!e->IsText() && e->FStyle && HasTransform(*e->FStyle) && e->TransformMap(m)) add(-kInf, kInf);
    }
    if (parent[k] >= 0) {
      auto& px = ext[size_t(parent[k])];
      px.first = std::min(px.first, x.first);
      px.second = std::max(px.second, x.second);
    }
  }
  size_t flows = 0;
  for (TElement* e : order) flows += e->SelfFlow && e->SelfFlow->FirstBlock ? 1 : 0;
  FFlows.reserve(flows);
  // Boxes of a flow come in document order: each is looked for from the last one found on.
  for (size_t k = 0; k < order.size(); ++k) {
    TElement* e = order[k];
    const TFlow* f = e->SelfFlow.get();
    // The search tests the same two things, a hidden owner and a flow without runs, before it
    // looks a flow up, so neither kind needs an entry.
    if (!f || !f->FirstBlock || e->Hidden()) continue;
    const rtl::TPointF o = FlowOrigin(e);
    TFlowRuns fr;
    fr.Run = FRuns.size();
    // Descendants of the owner follow it in the list, hence the start at k + 1. If one box stands
    // at 5 with its subtree up to 8 and the next box stands at 9, the search goes on from 6 and
    // finds 9. Only a box that directly follows the last one found is met without a binary search.
    size_t from = k + 1;
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
      std::pair<float, float> reach;
      if (b->E && !b->E->IsText() && RunIsMarker(b)) {
        // The start and end of an inline box reach as far as its lines: the pointer search asks
        // the box from them.
        const ptrdiff_t i = find(b->E);
        reach = i >= 0 ? ext[size_t(i)] : std::pair<float, float>(-kInf, kInf);
      } else if (b->E && !b->E->IsText()) {
        // A box reaches as far as its subtree; one not found is never passed over.
        ptrdiff_t i = -1;
        if (sorted && from < order.size()) {
          if (order[from] == b->E) {
            i = ptrdiff_t(from);
          } else {
            auto it = std::lower_bound(order.begin() + ptrdiff_t(from), order.end(), b->E->Index,
                                       [](const TElement* A, int64_t Key) { return A->Index < Key; });
            if (it != order.end() && *it == b->E) i = it - order.begin();
          }
        }
        // A box that is not ahead of the last one found, or any box when the keys are not sorted,
        // is looked up in the whole list.
        if (i < 0) i = find(b->E);
        if (i >= 0) from = size_t(i) + 1;
        reach = i >= 0 ? ext[size_t(i)] : std::pair<float, float>(-kInf, kInf);
      } else {
        rtl::TRectF r = RunDocRect(b, o);
        reach = {r.Top, r.Bottom};
      }
      // A reach that is not a number would fail every comparison and lose the run, so it is
      // widened to everything.
      if (std::isnan(reach.first) || std::isnan(reach.second)) reach = {-kInf, kInf};
      FRuns.push_back(b);
      FRunReach.push_back(reach);
    }
    fr.Runs = FRuns.size() - fr.Run;
    // Joins each stretch of BlockRuns ranges into one that covers them all; the last stretch may
    // be shorter. Were BlockRuns 4, ten ranges would give three: 0 to 3, 4 to 7 and 8 to 9.
    auto summarise = [](const std::vector<std::pair<float, float>>& From, size_t First, size_t Count,
                        std::vector<std::pair<float, float>>& To) {
      for (size_t i = 0; i < Count; i += BlockRuns) {
        std::pair<float, float> s = From[First + i];
        for (size_t j = i + 1; j < std::min(Count, i + BlockRuns); ++j) {
          s.first = std::min(s.first, From[First + j].first);
          s.second = std::max(s.second, From[First + j].second);
        }
        To.push_back(s);
      }
    };
    // The ranges of all flows stand one after another in shared vectors. The start has to be noted
    // before summarise appends and the count taken after it, and the groups can only be built once
    // this flow's blocks are complete.
    fr.Block = FBlockReach.size();
    summarise(FRunReach, fr.Run, fr.Runs, FBlockReach);
    fr.Blocks = FBlockReach.size() - fr.Block;
    fr.Group = FGroupReach.size();
    summarise(FBlockReach, fr.Block, fr.Blocks, FGroupReach);
    fr.Groups = FGroupReach.size() - fr.Group;
    FFlows.emplace(f, fr);
  }
}

// Null for a flow without an entry; the search then visits every run of the chain instead.
const THitTestIndex::TFlowRuns* THitTestIndex::Find(const TFlow* Flow) const {
  auto it = FFlows.find(Flow);
  return it == FFlows.end() ? nullptr : &it->second;
}


// ---- Hit tests -----------------------------------------------------------------------------

bool TElement::IsDrawn() const {
  // The document prepares its hit testing before the flag is read, so this query can set off work
  // there. Code that reads efDrawn directly goes without that step.
  if (Document) Document->PrepareHitTesting();
  return Flags.Contains(efDrawn);
}

bool TElement::HitTestable() const {
  // An element being dragged is left out, so that the point can find what lies beneath it.
  if (Flags.Contains(efDragMoved) || !Flags.Contains(efVisible)) return false;
  // The document is never painted as a box of its own; once laid out it holds every point.
  return this == Document || IsDrawn();
}

bool TElement::HitTest(float X, float Y, bool SelfOnly, bool Outside) {
  if (DisplayOf() == dsNone || !HitTestable()) return false;
  return ContainsPoint(SelfOnly, Outside, X, Y, GetRealLeft(), GetRealTop());
}

// Tests the element's own box first and, unless SelfOnly is set, asks the children. Outside tells
// that an ancestor clips the point away, so own boxes no longer count. An element whose size is
// being dragged claims every point, which keeps the pointer with it even when it leaves the box.
bool TElement::ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) {
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  if (!HitTestable()) return false;
  const float px = X - OriginX, py = Y - OriginY;
  bool result = false;
  if (!Outside) {
    TFlow* flow = ContainerFlow(this);
    if (DisplayOf() == dsInline && flow && FirstRun() && FirstRun()->Turned) {
      result = RectHolds(BorderRect(), px, py);  // vertical text: the box stands turned
    } else if (DisplayOf() == dsInline && flow) {
      // Rects(0) covers the first line only. An inline element that wraps is therefore tested line
      // by line, from its first run on the first line, from the line's first box on the lines
      // after it, and up to its closing run on the last.
      rtl::TRectF r = Rects(0);
      const int32_t first = StartLine(), last = EndLine();
      if (py < r.Top) {
        result = false;
      } else if (first == last) {
        result = RectHolds(r, px, py);
      } else if (first >= 0 && size_t(last) < flow->Lines.size() && first <= last) {
        // The height of the element's font box (its content height on each line).
        THtFont* f = GetFont();
        const float h = f ? f->Ascent + f->Descent : 0;
        const THtLineInfo& ll = flow->Lines[size_t(last)];
        THtLineBlock* open = FirstRun();
        THtLineBlock* close = LineBlocks.Count() > 1 ? LineBlocks.GetBlock(LineBlocks.Count() - 1) : open;
        if (py < ll.Y + ll.Ascent + h) {
          for (int32_t l = first; l <= last && !result; ++l) {
            const THtLineInfo& li = flow->Lines[size_t(l)];
            // Lines are taken from the top down, with one font height of tolerance on both sides.
            // Once the point is that far above a line the loop ends, while a line that lies too
            // far above the point is merely skipped.
            if (py < li.Y - h) break;
            if (py > li.Y + li.Ascent + h) continue;
            THtLineBlock* s = l == first ? open : li.FirstBox;
            if (!s || s->Line != l) continue;
            if (s->Left > px) continue;
            float right = s->Left + s->LogicalWidth;
            for (THtLineBlock* b = s; b && b->Line == l; b = b->NextBlock) {
              right = std::max(right, b->Left + b->LogicalWidth);
              if (b == close) break;
            }
            // The strip hangs from the baseline and not from the line's top, so taller neighbours
            // on the line do not stretch it. With the line at 40, its ascent 15, the run's ascent
            // 12 and a font height of 16, it reaches from 43 to 59.
            rtl::TRectF lr(s->Left, li.Y + li.Ascent - s->Ascent, right, li.Y + li.Ascent - s->Ascent + h);
            result = RectHolds(lr, px, py);
          }
        }
      }
    } else {
      rtl::TRectF r = Rects(0);
      // With collapsed borders the right and bottom border widths are taken off: a box from 0 to
      // 100 with a right border of 2 answers only up to 98.
      if (FStyle && BorderCollapse(*FStyle) == bcCollapse) {
        r.Right -= BorderRight;
        r.Bottom -= BorderBottom;
      }
      result = RectHolds(r, px, py);
    }
  }
  if (result || SelfOnly) return result;
  // Children are asked even when this box clips the point, but with Outside set for their whole
  // subtree. Only an element whose size is being dragged can still answer true there.
  const bool inside = InVisibleArea(this, X, Y);
  rtl::TPointF q = UntransformPoint(this, X, Y);
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TElement* c = GetChild(i);
    if (!c || c->ClassType() == &TTextElement::ClassRef) continue;
    if (c->HitTest(q.X, q.Y, false, Outside || !inside)) return true;
  }
  return false;
}

THitTestArea TElement::HitTestEx(int32_t X, int32_t Y) {
  if (DisplayOf() == dsNone || !IsDrawn()) return htOutside;
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return htInside;
  const float px = float(X) - GetRealLeft(), py = float(Y) - GetRealTop();
  if (DisplayOf() == dsInline) {
    const int32_t n = EndLine() - StartLine();
    for (int32_t i = 0; i <= n && i < (1 << 20); ++i)
      if (RectHolds(Rects(i), px, py)) return htInside;
    return htOutside;
  }
  rtl::TRectF in = InnerRect();
  if (RectHolds(in, px, py)) return htInside;
  if (!RectHolds(OuterRect, px, py)) return htOutside;
  // Height decides before the side does. With a content box from (10, 10) to (90, 40) in an outer
  // box of 100 by 50, the point (95, 5) is htBefore although it lies right of the content, and
  // (95, 20) is htAfter.
  if (py < in.Top) return htBefore;
  if (py >= in.Bottom) return htAfter;
  return px < in.Left ? htBefore : htAfter;
}

namespace {

// The tag and class filters of a run hit; a run that fails is replaced by the first run of its
// element's parent until one passes. Null when none does.
THtLineBlock* FilterHit(THtLineBlock* B, const String& ATag, const String& AStyleClass, THtDocument* Doc) {
  // B must have an element. Tag and class have to hold for the same element, and text satisfies
  // neither filter, so a filtered hit on text moves to an enclosing element. For text in a bold
  // element inside a link, the filter "a" fails twice and then yields the link's first run. The
  // climb ends without a hit at the document or at a parent that has no runs.
  for (int32_t guard = 0; B && guard <= MaxElementDepth + 2; ++guard) {
    TElement* e = B->E;
    bool ok = !e->Flags.Contains(efDragMoved);
    const bool text = e->IsText();
    if (ok && !ATag.empty()) {
      if (text)
        ok = false;
      else if (ATag == u"*")
        ok = !e->Tag().empty();
      else
        ok = rtl::SameText(e->Tag(), ATag);
    }
    if (ok && !AStyleClass.empty()) ok = !text && e->HasClass(AStyleClass);
    if (ok) return B;
    TElement* p = e->GetParent();
    if (!p || p == Doc) return nullptr;
    B = p->FirstRun();
  }
  return nullptr;
}

bool PassesOwnFilter(TElement* E, const String& ATag, const String& AStyleClass) {
  if (E->Flags.Contains(efDragMoved)) return false;
  if (!ATag.empty() && !(ATag == u"*" ? !E->Tag().empty() : rtl::SameText(E->Tag(), ATag))) return false;
  if (!AStyleClass.empty() && !E->HasClass(AStyleClass)) return false;
  return true;
}

}  // namespace

void TElement::GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                              const THtDrawInfo& DI, bool Outside) {
  if (Hidden() || Depth > MaxElementDepth) return;
  // From here on the point is in this element's untransformed coordinates. The same point is
  // handed down, and each box below undoes only its own transform.
  rtl::TPointF q = UntransformPoint(this, X, Y);
  X = q.X;
  Y = q.Y;
  const bool inside = InVisibleArea(this, X, Y);
  if (SelfFlow && SelfFlow->FirstBlock) {
    const rtl::TPointF origin = FlowOrigin(this);
    // One run of the flow: False ends the search of this flow.
    auto visit = [&](THtLineBlock* b) -> bool {
      TElement* e = b->E;
      if (!e) return true;
      if (RunIsLineElement(b)) {
        if (Outside || !inside || !e->Visible()) return true;
        if (!RectHolds(RunDocRect(b, origin), X, Y)) return true;
        THtLineBlock* hit = FilterHit(b, ATag, AStyleClass, Document);
        if (!hit) return true;
        // At equal z-index the later find replaces the earlier one. Even when the earlier hit is
        // kept, this flow's search ends here, and the element's own box is not considered after
        // it.
        if (!Res || ZOf(Res->E) <= ZOf(hit->E)) Res = hit;
        return false;
      }
      if (e->IsText() || RunIsMarker(b) || (e->FStyle && e->FStyle->FPosition == epRunning)) return true;
      // Each box is searched once, from its first run.
      if (b == e->FirstRun()) e->GetLineBlockAt(X, Y, ATag, AStyleClass, Res, DI, Outside || !inside);
      return true;
    };
    // With the layout's index only the runs that can reach the point are visited, in the same
    // order; without it, every run.
    THitTestIndex* index = Document ? Document->CurrentHitIndex() : nullptr;
    const THitTestIndex::TFlowRuns* runs = index ? index->Find(SelfFlow.get()) : nullptr;
    bool ended = false;
    if (runs) {
      index->ForRunsAt(*runs, Y, [&](THtLineBlock* b) { return !(ended = !visit(b)); });
    } else {
      for (THtLineBlock* b = SelfFlow->FirstBlock; b && !ended; b = b->NextBlock) ended = !visit(b);
    }
    if (ended) return;
  }
  if (ITableElement* t = AsTableElement(this)) {
    // Table rows and cells are no runs of a flow: the cells at the point's height are searched.
    std::vector<TElement*> cells;
    t->CellsNear(Y, cells);
    for (TElement* c : cells) c->GetLineBlockAt(X, Y, ATag, AStyleClass, Res, DI, Outside || !inside);
  }
  // The box itself is a hit only when nothing found so far ranks as high: a find with z-index -1
  // gives way to a box with 0, one with 0 stays. The filters are not passed up to the parent here,
  // because the parent makes the same test for itself when the search returns to it.
  if (Res && ZOf(Res->E) >= ZOf(this)) return;
  if (Outside || this == Document) return;
  rtl::TRectF r = OuterRect;
  const float dx = GetRealLeft(), dy = GetRealTop();
  r = rtl::TRectF(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  if (RectHolds(r, X, Y) && PassesOwnFilter(this, ATag, AStyleClass) && FirstRun()) Res = FirstRun();
}

// Falls back to the element's own first run, which may be null, whenever no better run is found. X
// and Y stay in document coordinates through the recursion into inner boxes; only px and py are
// relative to this flow.
THtLineBlock* TElement::GetNearestLineBlockAt(float X, float Y) {
  THtLineBlock* answer = FirstRun();
  if (IsVerticalOwner(this))  // vertical lines stand side by side
    if (THtLineBlock* r = NearestTurnedRun(this, X, Y)) return r;
  TFlow* flow = SelfFlow.get();
  if (!flow || !flow->FirstBlock || flow->Lines.empty()) return answer;
  const rtl::TPointF o = FlowOrigin(this);
  const float px = X - o.X, py = Y - o.Y;
  const bool columns = ColumnCount() >= 2;
  int32_t line = 0;
  // Searching from the last line back, the first one that starts at or above the point wins, so a
  // gap belongs to the line before it: with tops at 0, 20 and 40, a point at 35 picks the second
  // line. In columns the tops start over, so there the line must also span the point's height and
  // not begin right of it. Without a match the first line is used.
  for (size_t i = flow->Lines.size(); i-- > 0;) {
    const THtLineInfo& li = flow->Lines[i];
    if (columns ? (py >= li.Y && py <= li.Y + li.Height && px >= li.LeftOffset) : py >= li.Y) {
      line = int32_t(i);
      break;
    }
  }
  const THtLineInfo& li = flow->Lines[size_t(line)];
  auto usable = [](const THtLineBlock* b) {
    return !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfOutofFlow) && b->E && b->E->Visible();
  };
  // A box with lines of its own is searched in turn for its nearest run. Anything else, including
  // a box past the depth limit, is answered as it stands.
  auto descend = [&](THtLineBlock* b) -> THtLineBlock* {
    if (!RunIsLineElement(b) && b->E != this && b->E->SelfFlow && b->E->SelfFlow->FirstBlock &&
        b->E->Depth <= MaxElementDepth)
      return b->E->GetNearestLineBlockAt(X, Y);
    return b;
  };
  if (py > li.Y + li.Height && line + 1 == int32_t(flow->Lines.size())) {
    // Below the last line: the last visible run of the content, or the one before it on its
    // line that the point is not left of.
    THtLineBlock* r = RunLast(flow->LastBlock);
    if (!RunIsVisible(r)) r = PreviousVisible(r);
    if (!r || !Within(r->E, this)) return answer;
    // The runs compared may belong to different flows, so their left edges are brought into
    // document coordinates before X is held against them.
    auto left = [](THtLineBlock* B) {
      auto* owner = AsElement(B->E->Container);  // the owner of the flow that holds the run
      return owner ? RunDocRect(B, FlowOrigin(owner)).Left : B->Left;
    };
    for (int32_t guard = 0; guard < (1 << 24); ++guard) {
      THtLineBlock* p = PreviousVisible(r);
      if (!p || !RunSameLine(p, r) || !(X < left(r))) break;
      r = p;
    }
    return r;
  }
  THtLineBlock* b = flow->FirstBlock;
  while (b && b->Line < line) b = b->NextBlock;
  THtLineBlock* best = nullptr;
  float bestDist = 0;
  for (; b && b->Line == line; b = b->NextBlock) {
    if (!usable(b)) continue;
    const float l = b->Left, r = b->Left + std::max(0.0f, b->LogicalWidth);
    // The distance is horizontal only and 0 within the run: for a run from 50 to 80, a point at 90
    // is 10 away. At equal distances the earlier run stays.
    const float d = px < l ? l - px : (px > r ? px - r : 0);
    if (!best || d < bestDist) {
      best = b;
      bestDist = d;
      if (d == 0) break;
    }
  }
  return best ? descend(best) : answer;
}

// Knows two places only: the left edge of the first rectangle for an index below 2, and one pixel
// past its right edge for any other. The height is that of the element's line in its container
// when that line is known. Boxes that are not inline answer with their page position.
rtl::TPointF TElement::CharPoint(int32_t CharIndex, bool AfterPrevious) {
  TDisplayStyle d = DisplayOf();
  if (!InlineLevel(d)) return rtl::TPointF(PageX(), PageY());
  rtl::TRectF r = Rects(0);
  const float x = GetRealLeft() + (CharIndex < 2 ? r.Left : r.Right + 1);
  auto* c = AsElement(Container);
  if (!c || c == this) return rtl::TPointF(x, GetRealTop() + InnerRect().Top);
  TFlow* flow = c->SelfFlow.get();
  const int32_t line = StartLine();
  if (flow && line >= 0 && size_t(line) < flow->Lines.size()) return rtl::TPointF(x, c->PageY() + flow->Lines[size_t(line)].Y);
  return rtl::TPointF(x, c->PageY() + InnerRect().Top);
}

// ---- Runs of an element --------------------------------------------------------------------

namespace {
TElement* DeepestLast(TElement* E) {
  while (E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}
}  // namespace

// Goes backwards in document order from the deepest last descendant and lets the first text it
// meets answer. The walk must stop at this element, or it would run on into content before it.
// Without any text inside, the element's own first run is the answer.
THtLineBlock* TElement::LastRun() {
  for (TElement* e = DeepestLast(this); e; e = e->PreviousElement()) {
    if (e->IsText() && e != this) return e->LastRun();
    if (e == this) break;
  }
  return FirstRun();
}

THtLineBlock* TElement::LastVisibleRun() {
  for (TElement* e = DeepestLast(this); e; e = e->PreviousElement()) {
    if (e->IsText() && e != this) return e->LastVisibleRun();
    if (e == this) break;
  }
  return FirstRun();
}

int32_t TTextElement::LastChar() {
  if (LineBlocks.Count() == 0)
    return TextFlags.Contains(tfPictureText) ? int32_t(std::min<size_t>(FContent.size(), 1 << 30)) : 0;
  const THtLineBlock* b = LineBlocks.GetBlock(LineBlocks.Count() - 1);
  // The index is inclusive: a last run that starts at 10 with 5 characters gives 14. It is held to
  // the content's length, itself capped so that it fits the integer type.
  return std::min(b->Start + b->Count - 1, int32_t(std::min<size_t>(FContent.size(), 1 << 30)));
}

THtLineBlock* TTextElement::LastRun() {
  return LineBlocks.Count() > 0 ? LineBlocks.GetBlock(LineBlocks.Count() - 1) : nullptr;
}

// When all runs are hidden the first one is returned, so a caller may still receive a hidden run.
THtLineBlock* TTextElement::LastVisibleRun() {
  for (int32_t i = LineBlocks.Count(); i-- > 0;)
    if (!LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) return LineBlocks.GetBlock(i);
  return FirstRun();
}

bool TTextElement::ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) {
  if (Outside || DisplayOf() == dsNone || !IsDrawn() || LineBlocks.Count() == 0) return false;
  const float px = X - OriginX, py = Y - OriginY;
  const THtLineBlock* first = LineBlocks.GetBlock(0);
  const THtLineBlock* last = LineBlocks.GetBlock(LineBlocks.Count() - 1);
  // A quick test of the height from the first run to the last spares the loop below. Turned text
  // skips it, since its lines follow one another sideways. After that only the rectangles of the
  // runs count, so a point between two of them misses.
  if (!first->Turned && (py < first->Top || py >= last->Top + last->LogicalHeight)) return false;
  for (int32_t i = 0; i < LineBlocks.Count(); ++i)
    if (RectHolds(LineBlocks.GetBlock(i)->R(), px, py)) return true;
  return false;
}

// ---- Line elements -------------------------------------------------------------------------

bool TElement::IsLineElement() {
  if (IsText()) return Visible();
  if (!Visible() || !FStyle) return false;
  const TElementPosition p = FStyle->FPosition;
  if (p != epStatic && p != epRelative) return false;
  if (IsFloated() || !IsReplacedElement()) return false;
  return InlineLevel(DisplayOf());
}

namespace {

// A skip concerns this element alone. The walk goes on to the next element in document order, so
// text inside a skipped block is still found.
bool SkippedOnLineWalk(TElement* E) {
  if (!E->Visible() || E->Flags.Contains(efDestroying) || !E->FirstRun()) return true;
  const TElementPosition p = E->OwnPosition();
  if (p == epAbsolute || p == epFixed || p == epRunning) return true;
  if (E->IsFloated()) return true;
  if (!E->IsText()) {
    TDisplayStyle d = E->DisplayOf();
    if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsListItem || d == dsFlex)
      return true;
  }
  return false;
}

}  // namespace

TElement* TElement::NextLineElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    if (SkippedOnLineWalk(e)) continue;
    if (e->IsText()) {
      if (!static_cast<TTextElement*>(e)->Empty()) return e;
      continue;
    }
    TDisplayStyle d = e->DisplayOf();
    // An atomic inline box counts only when it has no children; otherwise the walk goes on to the
    // content inside it.
    if (e->ChildCount() == 0 && (d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable)) return e;
  }
  return nullptr;
}

TElement* TElement::PreviousLineElement() {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement()) {
    if (SkippedOnLineWalk(e)) continue;
    if (e->IsText()) {
      if (!static_cast<TTextElement*>(e)->Empty()) return e;
      continue;
    }
    TDisplayStyle d = e->DisplayOf();
    if (e->ChildCount() == 0 && (d == dsInlineBlock || d == dsInlineFlex)) return e;
  }
  return nullptr;
}

namespace {
// Line breaks and texts of blanks alone count as empty. Any sibling that is not text counts as
// content, even a box with nothing in it.
bool NonEmptySibling(TElement* S) {
  if (!S->IsText()) return true;
  auto* t = static_cast<TTextElement*>(S);
  return !t->Flags.Contains(efLineBreak) && !t->Empty() && !rtl::Trim(t->Text).empty();
}
}  // namespace

TElement* TElement::NextNonEmptySibling() {
  for (TElement* s = Next(); s; s = s->Next())
    if (NonEmptySibling(s)) return s;
  return nullptr;
}

TElement* TElement::PreviousNonEmptySibling() {
  for (TElement* s = Previous(); s; s = s->Previous())
    if (NonEmptySibling(s)) return s;
  return nullptr;
}

// ---- Words ---------------------------------------------------------------------------------

bool TElement::GetFirstWord(THtWord& W) {
  // Clearing the word leaves it without a start block, which makes the search below begin at the
  // flow's first run.
  W.Clear();
  return GetNextSiblingWord(W, true);
}

bool TElement::GetNextSiblingWord(THtWord& W, bool LettersOnly) {
  if (!SelfFlow) return false;
  // A word already found is continued behind its end block, so repeated calls with the same W step
  // through the flow. LettersOnly applies to the run a word starts with, not to the runs joined to
  // it.
  THtLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->NextBlock : nullptr) : SelfFlow->FirstBlock;
  while (b && !(RunIsPlainText(b) && (!LettersOnly || RunIsLetters(b)))) b = b->NextBlock;
  if (!b) return false;
  W.StartBlock = b;
  // Start and end markers of inline elements do not break a word: one whose second half is bold
  // stays in one piece. Markers at the end are then dropped again, and as b is text, that walk
  // back stops there at the latest.
  THtLineBlock* e = b;
  while (e->NextBlock && (RunIsPlainText(e->NextBlock) || RunIsMarker(e->NextBlock))) e = e->NextBlock;
  while (e != b && RunIsMarker(e)) e = e->PreviousBlock;
  W.EndBlock = e;
  return true;
}

// ---- Document positions --------------------------------------------------------------------

int32_t TElement::AbsolutePositionDelta() {
  // Pictures and other replaced boxes, and table cells, take one position each.
  if (IsReplacedElement()) return 1;
  return AsTableCell(this) ? 1 : 0;
}

int32_t TTextElement::AbsolutePositionDelta() {
  if (Flags.Contains(efLineBreak)) return 1;
  return VisibleLength();
}

// Adds up the positions of all elements before this one in document order, so the cost grows with
// the distance from the start. After a text of 5 visible characters, a line break and a picture,
// the next element stands at 7. The sum is kept in 64 bits and capped, so it cannot turn negative.
int32_t TElement::AbsoluteLinePosition() {
  if (!Document || this == Document) return 0;
  int64_t n = 0;
  for (TElement* e = Document->NextElement(); e && e != this; e = e->NextElement()) n += e->AbsolutePositionDelta();
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

}  // namespace qv
