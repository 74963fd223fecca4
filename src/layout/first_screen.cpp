// THtDocument's first screen before the rest: the whole document is styled, then only its first
// part is laid out, down to the bottom of the first screen, while the children after that part
// wait outside the tree (PutBackWaitingChildren brings them back).
//
// The part ends before a block-level child of a chain of plain blocks (html, body, the blocks
// around the cut): what comes after such a child starts on a new line below the part and cannot
// change how the blocks before it are laid out, as long as nothing after it is positioned,
// transformed or pulled up by negative margins, and nothing in the part takes its place or size
// from the height of a block on the chain (absolute boxes placed from a bottom or by percentages).
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"

namespace qv {

namespace {

// How far below the screen the part must reach: room for what the rest may paint above its own
// box (shadows, outlines).
constexpr float kScreenSlack = 64;
// The number of shown elements the first try lays out; each further try takes four times as many.
constexpr int32_t kFirstBudget = 2000;
constexpr int32_t kTries = 6;

bool Set(const TMeasure& m) { return !m.GetAuto(); }

// A block on the chain around the cut: its lines are blocks stacked in a flow whose end does not
// matter to what it holds above the cut.
bool PlainChainBlock(TElement* A) {
  if (!A->FStyle || A->Hidden() || A->IsText() || A->IsFloated() || A->IsReplacedElement()) return false;
  const TDisplayStyle d = A->DisplayOf();
  if (d != dsBlock && d != dsListItem) return false;
  TBaseElementStyle& s = *A->FStyle;
  if (s.FPosition != epStatic && s.FPosition != epRelative) return false;
  if (s.FPosition == epRelative) {
    const TMeasure t = s.Top(), b = s.Bottom();
    if ((Set(t) && t.Relative()) || (Set(b) && b.Relative())) return false;
  }
  if (A->Flags.Contains(efVertical) || A->Flags.Contains(efTableCell) || HasTransform(s)) return false;
  if (OverflowX(s) != eoVisible || OverflowY(s) != eoVisible) return false;
  return A->ColumnCount() <= 1;
}

// A child that starts a new block line of its container's flow.
bool BlockLevelInFlow(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || e->IsText() || !e->FStyle || e->Hidden() || e->IsFloated() || e->IsOutOfFlow()) return false;
  const TDisplayStyle d = e->DisplayOf();
  return d == dsBlock || d == dsListItem || d == dsTable || d == dsFlex;
}

// The node after N's subtree in document order, or null.
THtNode* AfterSubtree(THtNode* N, THtNode* Root) {
  while (N && N != Root && !N->FNextSibling) N = N->FParent;
  return N && N != Root ? N->FNextSibling : nullptr;
}

// The budget-th shown element in document order (hidden subtrees skipped), or null when the
// document has fewer.
THtNode* NthShownElement(THtDocument& Doc, int32_t Budget) {
  int32_t count = 0;
  THtNode* n = Doc.NextNode();
  while (n) {
    TElement* e = AsElement(n);
    if (e && !e->IsText()) {
      if (e->Hidden()) {
        n = AfterSubtree(n, &Doc);
        continue;
      }
      if (++count >= Budget) return n;
    }
    n = n->NextNode();
  }
  return nullptr;
}

// The first node of the waiting rest at or after X: a block-level child in flow whose ancestors
// are all plain blocks. Null when the rest would be empty.
THtNode* CutAtOrAfter(THtDocument& Doc, THtNode* X) {
  while (X) {
    // The topmost ancestor that is no plain block: the cut moves behind it.
    THtNode* bad = nullptr;
    for (THtNode* a = X->FParent; a && a != &Doc; a = a->FParent)
      if (TElement* e = AsElement(a); !e || !PlainChainBlock(e)) bad = a;
    if (bad) {
      X = AfterSubtree(bad, &Doc);
      continue;
    }
    if (BlockLevelInFlow(X)) return X;
    // The next sibling that starts a block line, or behind the parent.
    THtNode* next = X->FNextSibling;
    while (next && !BlockLevelInFlow(next)) next = next->FNextSibling;
    if (next) return next;
    X = AfterSubtree(X->FParent, &Doc);
  }
  return nullptr;
}

// The nearest ancestor of E that places absolute boxes, or null for the document.
TElement* PositionedAncestor(TElement* E, THtDocument& Doc) {
  for (TElement* a = E->GetParent(); a && a != &Doc; a = a->GetParent())
    if (a->FStyle && a->FStyle->FPosition != epStatic) return a;
  return nullptr;
}

bool OnChain(const std::vector<TElement*>& Chain, const TElement* E) {
  return std::find(Chain.begin(), Chain.end(), E) != Chain.end();
}

// Whether a box of the first part takes its place or size from a block on the chain, whose
// height differs while the rest waits.
bool PartReadsChainHeights(THtDocument& Doc, const std::vector<TElement*>& Chain) {
  for (THtNode* n = Doc.NextNode(); n;) {
    TElement* e = AsElement(n);
    if (!e || e->IsText()) {
      n = n->NextNode();
      continue;
    }
    if (e->Hidden()) {
      n = AfterSubtree(n, &Doc);
      continue;
    }
    // The element and its generated boxes, whose containing block may be the element itself.
    for (TElement* x : {e, AsElement(e->Before), AsElement(e->After)}) {
      if (!x || !x->FStyle || x->FStyle->FPosition != epAbsolute) continue;
      TBaseElementStyle& s = *x->FStyle;
      TElement* cb = x == e ? PositionedAncestor(e, Doc) : (e->FStyle->FPosition != epStatic ? e : PositionedAncestor(e, Doc));
      if (!cb || OnChain(Chain, cb)) {
        const TMeasure t = s.Top(), b = s.Bottom(), h = s.Height();
        if (Set(b) || (Set(t) && t.Relative()) || (Set(h) && h.Relative())) return true;
      }
    }
    n = n->NextNode();
  }
  return false;
}

// How far up anything of the waiting rest could be moved from where it flows (relative offsets,
// added up through nested boxes); negative when something of it could go anywhere (fixed or
// absolute boxes placed by offsets outside the rest, transforms, negative margins).
float RestReachesUp(const std::vector<THtNode*>& Nodes) {
  struct TItem {
    THtNode* N;
    float Up;           // what the boxes around it moved up
    bool InPositioned;  // inside a positioned box of the rest
  };
  std::vector<TItem> stack;
  for (size_t i = Nodes.size(); i-- > 0;) stack.push_back({Nodes[i], 0, false});
  float reach = 0;
  while (!stack.empty()) {
    const TItem it = stack.back();
    stack.pop_back();
    TElement* e = AsElement(it.N);
    if (!e || e->IsText() || !e->FStyle || e->Hidden()) continue;
    TBaseElementStyle& s = *e->FStyle;
    if (HasTransform(s)) return -1;
    const TMeasure mt = s.MarginTop(), mb = s.MarginBottom();
    if ((Set(mt) && (mt.Calc || mt.FValue < 0)) || (Set(mb) && (mb.Calc || mb.FValue < 0))) return -1;
    float up = it.Up;
    bool positioned = it.InPositioned;
    TMeasure t = s.Top(), b = s.Bottom();
    switch (s.FPosition) {
      case epRelative: {
        if ((Set(t) && t.Relative()) || (Set(b) && b.Relative())) return -1;
        const float dy = Set(t) ? t.Px() : (Set(b) ? -b.Px() : 0);
        if (!std::isfinite(dy)) return -1;
        up += std::max(0.0f, -dy);
        positioned = true;
        break;
      }
      case epAbsolute:
      case epFixed:
        // At its place in the flow unless offsets move it; a top offset inside a positioned
        // box of the rest keeps it below that box's top.
        if (Set(t) || Set(b)) {
          if (s.FPosition == epFixed || !it.InPositioned || Set(b) || t.Relative() || !(t.Px() >= 0)) return -1;
        }
        positioned = true;
        break;
      default:
        break;
    }
    reach = std::max(reach, up);
    if (e->FNodes)
      for (int32_t k = e->FNodes->Count(); k-- > 0;) stack.push_back({e->FNodes->GetNode(k), up, positioned});
    for (THtNode* g : {static_cast<THtNode*>(e->Before), static_cast<THtNode*>(e->After)})
      if (g) stack.push_back({g, up, positioned});
  }
  return reach;
}

}  // namespace

void THtDocument::PutBackWaitingChildren() {
  // The deepest parent's rest first; each list appends behind what the parent holds.
  for (auto it = FWaitingChildren.rbegin(); it != FWaitingChildren.rend(); ++it)
    for (THtNode* n : it->Nodes) it->Parent->FNodes->Add(n);
  const bool waited = !FWaitingChildren.empty();
  FWaitingChildren.clear();
  if (waited) MarkNeedsLayout();
}

bool THtDocument::LayOutFirstScreen(const rtl::TRect& AViewPort, float Bottom) {
  if (!FWaitingChildren.empty()) PutBackWaitingChildren();
  if (Calculating || Painting || Paged || AdaptiveZoom || !std::isfinite(Bottom) || ChildCount() == 0) {
    CalcSize(AViewPort);
    return false;
  }
  // The style pass of the whole document, as CalcSize runs it.
  const int32_t oldWidth = ClientWidth;
  SetViewPort(AViewPort);
  if (NeedReindex) RecalcIndexes();
  if (Changed || oldWidth != ClientWidth) CalcStyle(&Styles);
  if (!Flags.Contains(efVertical) && FStyle)
    for (int32_t budget = kFirstBudget, k = 0; k < kTries; budget *= 4, ++k) {
      THtNode* x = NthShownElement(*this, budget);
      if (x) x = CutAtOrAfter(*this, x);
      if (!x) break;  // the whole document is the first part
      // The chain from the cut's parent up: each keeps its children before the cut.
      std::vector<TElement*> chain;
      THtNode* first = x;
      for (THtNode* p = x->FParent; p; first = p, p = p->FParent) {
        TElement* parent = AsElement(p);
        chain.push_back(parent);
        const int32_t at = parent->FNodes->IndexOfNode(first);
        const int32_t from = p == x->FParent ? at : at + 1;
        TWaitingChildren w{parent, {}};
        for (int32_t i = parent->FNodes->Count(); i-- > from;) {
          THtNode* n = parent->FNodes->GetNode(i);
          parent->FNodes->RemoveItem(n);
          w.Nodes.push_back(n);
        }
        std::reverse(w.Nodes.begin(), w.Nodes.end());
        if (!w.Nodes.empty()) FWaitingChildren.push_back(std::move(w));
        if (p == this) break;
      }
      {
        struct TPass {
          bool& F;
          ~TPass() { F = false; }
        } pass{FFirstScreenPass = true};
        CalcSize(AViewPort);
      }
      // The rest starts below the end of the cut's parent's flow.
      TElement* parent = chain.front();
      float restTop = -1;
      if (parent->SelfFlow)
        restTop = (parent == this ? 0 : parent->GetRealTop()) + parent->InnerRect().Top + parent->VDelta +
                  parent->SelfFlow->FBottom;
      if (restTop >= Bottom + kScreenSlack) {
        float reach = 0;
        for (const TWaitingChildren& w : FWaitingChildren) {
          const float r = RestReachesUp(w.Nodes);
          if (r < 0) {
            reach = -1;
            break;
          }
          reach = std::max(reach, r);
        }
        if (reach < 0 || PartReadsChainHeights(*this, chain)) break;
        if (restTop - reach >= Bottom + kScreenSlack) return true;
      }
      PutBackWaitingChildren();
    }
  if (!FWaitingChildren.empty()) PutBackWaitingChildren();
  CalcSize(AViewPort);
  return false;
}

void THtDocument::CompleteLayout() {
  if (FWaitingChildren.empty()) return;
  PutBackWaitingChildren();
  CalcSize(ViewPort);
}

}  // namespace qv
