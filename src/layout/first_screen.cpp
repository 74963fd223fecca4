// THtDocument's first screen before the rest: only the first part of the document is styled and
// laid out, down to the bottom of the first screen, while the children after that part wait
// outside the tree (PutBackWaitingChildren brings them back) and, as far as the rules allow, wait
// unstyled too (CompleteLayout styles them in the same pass).
//
// The part ends before a block-level child of a chain of plain blocks (html, body, the blocks
// around the cut): what comes after such a child starts on a new line below the part and cannot
// change how the blocks before it are laid out, as long as nothing after it is positioned,
// transformed or pulled up by negative margins, and nothing in the part takes its place or size
// from the height of a block on the chain (absolute boxes placed from a bottom or by percentages).
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

#include "css/css_cascade.h"
#include "css/css_style_getters.h"
#include "css/css_user_agent_sheet.h"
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

// A block in flow that stacks its children's lines: block or list item, static or relative by
// lengths, no turned lines, cell or transform.
bool StackingBlock(TElement* A) {
  if (!A->FStyle || A->Hidden() || A->IsText() || A->IsFloated() || A->IsReplacedElement()) return false;
  const TDisplayStyle d = A->DisplayOf();
  if (d != dsBlock && d != dsListItem) return false;
  TBaseElementStyle& s = *A->FStyle;
  if (s.FPosition != epStatic && s.FPosition != epRelative) return false;
  if (s.FPosition == epRelative) {
    const TMeasure t = s.Top(), b = s.Bottom();
    if ((Set(t) && t.Relative()) || (Set(b) && b.Relative())) return false;
  }
  return !A->Flags.Contains(efVertical) && !A->Flags.Contains(efTableCell) && !HasTransform(s) &&
         A->ColumnCount() <= 1;
}

// A block on the chain around the cut: its lines are blocks stacked in a flow whose end does not
// matter to what it holds above the cut.
bool PlainChainBlock(TElement* A) {
  return StackingBlock(A) && OverflowX(*A->FStyle) == eoVisible && OverflowY(*A->FStyle) == eoVisible;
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

// A block on the chain around the cut of a part paged without the rest: as a plain block, but
// its clip stays at the page it is printed on (its box goes on page by page), and it does not
// avoid breaks inside (whether it fits on a page depends on all of it).
bool PagedChainBlock(TElement* A) { return StackingBlock(A) && PageBreakInside(*A->FStyle) != pbAvoid; }

// The budget-th shown element in document order after From (from the start without), hidden
// subtrees skipped, or null when the document has fewer.
THtNode* NthShownElement(THtDocument& Doc, int32_t Budget, THtNode* From = nullptr) {
  int32_t count = 0;
  THtNode* n = From ? From : Doc.NextNode();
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
// are all plain blocks. Null when the rest would be empty. Need styles a node before its style
// is read.
THtNode* CutAtOrAfter(THtDocument& Doc, THtNode* X, const std::function<void(THtNode*)>& Need,
                      bool (*Chain)(TElement*) = PlainChainBlock) {
  while (X) {
    Need(X);
    // The topmost ancestor that is no plain block: the cut moves behind it.
    THtNode* bad = nullptr;
    for (THtNode* a = X->FParent; a && a != &Doc; a = a->FParent)
      if (TElement* e = AsElement(a); !e || !Chain(e)) bad = a;
    if (bad) {
      X = AfterSubtree(bad, &Doc);
      continue;
    }
    if (BlockLevelInFlow(X)) return X;
    // The next sibling that starts a block line, or behind the parent.
    THtNode* next = X->FNextSibling;
    while (next && (Need(next), !BlockLevelInFlow(next))) next = next->FNextSibling;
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

// Whether E or one of its generated boxes (whose containing block may be E itself) takes its
// place or size from a block on the chain.
bool ReadsChainHeights(THtDocument& Doc, TElement* E, const std::vector<TElement*>& Chain) {
  if (!E->FStyle) return false;
  for (TElement* x : {E, AsElement(E->Before), AsElement(E->After)}) {
    if (!x || !x->FStyle || x->FStyle->FPosition != epAbsolute) continue;
    TBaseElementStyle& s = *x->FStyle;
    TElement* cb = x == E ? PositionedAncestor(E, Doc) : (E->FStyle->FPosition != epStatic ? E : PositionedAncestor(E, Doc));
    if (!cb || OnChain(Chain, cb)) {
      const TMeasure t = s.Top(), b = s.Bottom(), h = s.Height();
      if (Set(b) || (Set(t) && t.Relative()) || (Set(h) && h.Relative())) return true;
    }
  }
  return false;
}

// Whether a box of the first part takes its place or size from a block on the chain, whose
// height differs while the rest waits.
// Roots: only their subtrees are looked at (null: the whole document).
bool PartReadsChainHeights(THtDocument& Doc, const std::vector<TElement*>& Chain,
                           const std::vector<THtNode*>* Roots = nullptr) {
  if (Roots) {
    for (THtNode* r : *Roots)
      if (TElement* e = AsElement(r); e && !e->IsText() && !e->Hidden()) {
        // The subtree of r alone: a walk that ends after it.
        THtNode* end = AfterSubtree(r, &Doc);
        for (THtNode* n = r; n && n != end;) {
          TElement* x = AsElement(n);
          if (x && !x->IsText() && x->Hidden()) {
            n = AfterSubtree(n, &Doc);
            continue;
          }
          if (x && !x->IsText() && ReadsChainHeights(Doc, x, Chain)) return true;
          n = n->NextNode();
        }
      }
    return false;
  }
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
    if (ReadsChainHeights(Doc, e, Chain)) return true;
    n = n->NextNode();
  }
  return false;
}

// The rules that may move an element of the rest up or take it out of its place: those that
// declare a position, vertical offsets, transforms, vertical margins or animations. An element
// not styled yet is judged by the rules of this list that match it.
class TMovingRules {
 public:
  explicit TMovingRules(TCSSStyleSheet& Sheet) {
    Add(DefaultStyleSheet());
    Add(Sheet);
  }

  // What the matching rules let an element not styled yet do, its parent's boxes having moved
  // it up by Up and placing absolute boxes when InPositioned: false when they may move it
  // anywhere (or cannot be judged without its style); else Up grows by what they may add and
  // Positioned tells whether it surely places absolute boxes.
  bool Judge(TElement* E, bool InPositioned, float& Up, bool& Positioned) const {
    Positioned = false;
    if (UnsafeOwnStyle(E)) return false;
    bool declared = false, surely = true, absolute = false, fixed = false, relative = false;
    bool hasTop = false, hasBottom = false, tops = true;
    float up = 0;
    Candidates(E);
    for (const int32_t i : FCandidates) {
      const TRule& r = FRules[size_t(i)];
      if (r.Section->MediaSet && r.Section->MediaSet->Disabled) continue;
      if (!TCSSStyleSheet::TestElement(E, r.S, r.Pseudo)) continue;
      // A generated box of its own: it stays in its place unless the rule moves it.
      if (!r.Pseudo.Empty()) {
        for (const TCSSValue& v : r.Section->CompiledValues) {
          const StringView name = v.Name.view();
          if (!Moving(name) || Horizontal(name)) continue;
          if (name.starts_with(u"margin") ? !NonNegative(v) : Keyword(v) != (name == u"position" ? u"static" : name == u"top" || name == u"bottom" ? u"auto" : u"none"))
            return false;
        }
        continue;
      }
      for (const TCSSValue& v : r.Section->CompiledValues) {
        const StringView name = v.Name.view();
        if (name == u"position") {
          const StringView k = Keyword(v);
          declared = true;
          if (k == u"relative") relative = true;
          else if (k == u"absolute") absolute = true;
          else if (k == u"fixed") fixed = true;
          else if (k == u"static" || k == u"sticky") surely = false;
          else return false;
        } else if (name == u"top" || name == u"bottom") {
          if (Keyword(v) == u"auto") continue;
          float px = 0;
          if (!PlainPixels(v, px)) return false;
          (name == u"top" ? hasTop : hasBottom) = true;
          if (name == u"top") {
            tops = tops && px >= 0;
            up = std::max(up, -px);
          } else {
            up = std::max(up, px);
          }
        } else if (name.starts_with(u"margin")) {
          if (!Horizontal(name) && !NonNegative(v)) return false;
        } else if (Moving(name) && Keyword(v) != u"none") {
          return false;  // transforms, animations, insets
        }
      }
    }
    if (!declared) surely = false;
    if (fixed && (hasTop || hasBottom)) return false;
    if (absolute && (hasBottom || (hasTop && (!InPositioned || !tops)))) return false;
    if (relative) Up += std::max(0.0f, up);
    Positioned = surely;
    return true;
  }

 private:
  struct TRule {
    const TCSSSelector* S;
    TCSSPseudo Pseudo;  // the pseudo-element the rule styles, if any
    const TCSSSection* Section;
  };
  std::vector<TRule> FRules;
  // The rules by the rightmost compound's id, first class or tag; the others apply to any element.
  std::unordered_map<String, std::vector<int32_t>> FById, FByClass, FByTag;
  std::vector<int32_t> FAny;
  mutable std::vector<int32_t> FCandidates;

  static void AddTo(std::unordered_map<String, std::vector<int32_t>>& Map, const String& Key, int32_t I) {
    Map[Key].push_back(I);
  }
  void File(int32_t I) {
    const TCSSSelector* s = FRules[size_t(I)].S;
    if (!s->Id.empty())
      AddTo(FById, s->Id, I);
    else if (!s->Classes.empty())
      AddTo(FByClass, String(s->Classes[0].s), I);
    else if (!s->IsUniversal && !s->Tag.empty())
      AddTo(FByTag, s->Tag, I);
    else
      FAny.push_back(I);
  }
  // The rules that may match E: in the order of the list, each once.
  void Candidates(TElement* E) const {
    FCandidates = FAny;
    auto add = [this](const std::unordered_map<String, std::vector<int32_t>>& Map, const String& Key) {
      if (auto it = Map.find(Key); it != Map.end()) FCandidates.insert(FCandidates.end(), it->second.begin(), it->second.end());
    };
    add(FByTag, E->FTag);
    if (E->HasAttribute(u"id")) add(FById, E->GetAttribute(u"id"));
    if (E->HasAttribute(u"class")) {
      const String c = rtl::AsciiLowerCase(E->GetAttribute(u"class"));
      for (size_t at = 0; at < c.size();) {
        while (at < c.size() && c[at] <= u' ') ++at;
        size_t end = at;
        while (end < c.size() && c[end] > u' ') ++end;
        if (end > at) add(FByClass, c.substr(at, end - at));
        at = end;
      }
    }
    std::sort(FCandidates.begin(), FCandidates.end());
    FCandidates.erase(std::unique(FCandidates.begin(), FCandidates.end()), FCandidates.end());
  }

  static bool Moving(StringView Name) {
    return Name == u"position" || Name == u"top" || Name == u"bottom" || Name.starts_with(u"inset") ||
           Name.starts_with(u"margin") || Name == u"transform" || Name == u"translate" || Name == u"rotate" ||
           Name == u"scale" || Name.starts_with(u"animation");
  }
  void Add(TCSSStyleSheet& Sheet) {
    TCSSPseudo elements;
    for (TCSSPseudoClass c : {pcBefore, pcAfter, pcMarker, pcFirstLetter, pcSelection}) elements.Include(c);
    for (int32_t i = 0; i < Sheet.SectionCount(); ++i) {
      const TCSSSection* r = Sheet.Sections(i);
      if (!r) continue;
      bool moving = false;
      for (const TCSSValue& v : r->CompiledValues) moving = moving || Moving(v.Name.view());
      if (!moving) continue;
      for (int32_t k = 0; k < r->Selectors.Count(); ++k) {
        const TCSSSelector* sel = r->Selectors.Items(k);
        FRules.push_back({sel, sel->PseudoClasses * elements, r});
        File(int32_t(FRules.size()) - 1);
      }
    }
  }
  static bool Horizontal(StringView Name) {
    return Name.find(u"left") != StringView::npos || Name.find(u"right") != StringView::npos ||
           Name.find(u"inline") != StringView::npos;
  }
  // Lengths, numbers and percentages not below zero, or auto.
  static bool NonNegative(const TCSSValue& V) {
    for (const TCSSToken& t : V.Tokens)
      if (!(t.CType == ctIdent && t.Name == StringView(u"auto")) &&
          !((t.CType == ctNumber || t.CType == ctDimension || t.CType == ctPercentage) &&
            std::isfinite(t.AsFloat()) && t.AsFloat() >= 0 && !t.Name.starts_with(u"-")))
        return false;
    return true;
  }
  static StringView Keyword(const TCSSValue& V) {
    return V.Tokens.size() == 1 && V.Tokens[0].CType == ctIdent ? V.Tokens[0].Name.view() : StringView();
  }
  static bool PlainPixels(const TCSSValue& V, float& Px) {
    if (V.Tokens.size() != 1) return false;
    const TCSSToken& t = V.Tokens[0];
    if (!std::isfinite(t.AsFloat())) return false;
    if ((t.CType == ctDimension && t.MUnit == muPX) || (t.CType == ctNumber && t.AsFloat() == 0)) {
      Px = t.AsFloat();
      return true;
    }
    return false;
  }
  // A style of its own (the style attribute, or what attributes add) that declares a property
  // that may move the element.
  static bool UnsafeOwnStyle(TElement* E) {
    auto declares = [](const String& S) {
      if (S.empty()) return false;
      const String l = rtl::AsciiLowerCase(S);
      for (size_t at = 0; at < l.size();) {
        size_t end = l.find(u';', at);
        if (end == String::npos) end = l.size();
        const size_t colon = l.find(u':', at);
        StringView name(l.data() + at, (colon < end ? colon : end) - at);
        while (!name.empty() && name.front() <= u' ') name.remove_prefix(1);
        while (!name.empty() && name.back() <= u' ') name.remove_suffix(1);
        // A declaration that could not be told apart (a comment, an escape) counts as moving.
        if (Moving(name) || name.find_first_of(u"/\\{}") != StringView::npos) return true;
        at = end + 1;
      }
      return false;
    };
    return (E->HasAttribute(u"style") && declares(E->GetAttribute(u"style"))) || declares(E->FVirtualSelfStyle);
  }
};

// How far up anything of the waiting rest could be moved from where it flows (relative offsets,
// added up through nested boxes); negative when something of it could go anywhere (fixed or
// absolute boxes placed by offsets outside the rest, transforms, negative margins). An element
// that Styled says is not styled yet is judged by Rules; where they cannot tell, StyleThrough
// styles it (and everything before it) and its style decides.
float RestReachesUp(const std::vector<THtNode*>& Nodes, const TMovingRules& Rules,
                    const std::function<bool(TElement*)>& Styled, const std::function<void(TElement*)>& StyleThrough) {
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
    if (!e || e->IsText()) continue;
    float up = it.Up;
    bool positioned = it.InPositioned;
    if (!Styled(e)) {
      bool p = false;
      if (Rules.Judge(e, it.InPositioned, up, p)) {
        reach = std::max(reach, up);
        if (e->FNodes)
          for (int32_t k = e->FNodes->Count(); k-- > 0;) stack.push_back({e->FNodes->GetNode(k), up, p || positioned});
        continue;
      }
      StyleThrough(e);
      up = it.Up;
    }
    if (!e->FStyle || e->Hidden()) continue;
    TBaseElementStyle& s = *e->FStyle;
    if (HasTransform(s)) return -1;
    const TMeasure mt = s.MarginTop(), mb = s.MarginBottom();
    if ((Set(mt) && (mt.Calc || mt.FValue < 0)) || (Set(mb) && (mb.Calc || mb.FValue < 0))) return -1;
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

std::vector<THtDocument::TWaitingChildren> THtDocument::RestFrom(THtNode* Cut, std::vector<TElement*>& Chain) {
  std::vector<TWaitingChildren> rest;
  THtNode* first = Cut;
  for (THtNode* p = Cut->FParent; p; first = p, p = p->FParent) {
    TElement* parent = AsElement(p);
    Chain.push_back(parent);
    const int32_t at = parent->FNodes->IndexOfNode(first);
    const int32_t from = p == Cut->FParent ? at : at + 1;
    TWaitingChildren w{parent, {}};
    for (int32_t i = from; i < parent->FNodes->Count(); ++i) w.Nodes.push_back(parent->FNodes->GetNode(i));
    if (!w.Nodes.empty()) rest.push_back(std::move(w));
    if (p == this) break;
  }
  return rest;
}

void THtDocument::CalcPartSize(const rtl::TRect& AViewPort) {
  // The layout of the part keeps the rest waiting.
  struct TPass {
    bool& F;
    ~TPass() { F = false; }
  } pass{FFirstScreenPass = true};
  CalcSize(AViewPort);
}

void THtDocument::RestoreWaitingChildren() {
  // The deepest parent's rest first; each list appends behind what the parent holds.
  for (auto it = FWaitingChildren.rbegin(); it != FWaitingChildren.rend(); ++it)
    for (THtNode* n : it->Nodes) it->Parent->FNodes->Add(n);
  const bool waited = !FWaitingChildren.empty();
  FWaitingChildren.clear();
  if (waited) MarkNeedsLayout();
}

void THtDocument::PutBackWaitingChildren() {
  RestoreWaitingChildren();
  FPagedPart = false;
  if (FStyleStepping) {
    // The rest was never styled: the next layout styles everything.
    FStyleStepping = false;
    FStyleNext = nullptr;
    Changed = true;
  }
}

void THtDocument::FinishStylePass() {
  if (!FStyleStepping) return;
  StyleOnward(&Styles, 0, nullptr);
  EndStylePass();
}

bool THtDocument::LayOutFirstScreen(const rtl::TRect& AViewPort, float Bottom) {
  return LayOutFirstScreen(AViewPort, Bottom, kFirstBudget);
}

bool THtDocument::WaitsForLayout(const THtNode* N) const {
  if (FWaitingChildren.empty()) return false;
  for (const THtNode* a = N; a && a != this; a = a->FParent)
    for (const TWaitingChildren& w : FWaitingChildren)
      if (a->FParent == w.Parent && std::find(w.Nodes.begin(), w.Nodes.end(), a) != w.Nodes.end()) return true;
  return false;
}

bool THtDocument::LayOutFirstScreen(const rtl::TRect& AViewPort, float Bottom, int32_t FirstBudget) {
  if (!FWaitingChildren.empty() || FStyleStepping) PutBackWaitingChildren();
  if (Calculating || Painting || Paged || AdaptiveZoom || !std::isfinite(Bottom) || ChildCount() == 0) {
    CalcSize(AViewPort);
    return false;
  }
  const int32_t oldWidth = ClientWidth;
  SetViewPort(AViewPort);
  if (NeedReindex) RecalcIndexes();
  // The style pass runs in steps: the elements before the part's end and what decides whether
  // the rest can move into it; the rest is styled when the layout is completed.
  if (Changed || oldWidth != ClientWidth) {
    if (Painting) return false;
    BeginStylePass(&Styles);
    Changed = false;
  }
  auto styled = [this](const THtNode* N) {
    const TElement* next = AsElement(FStyleNext);
    const TElement* e = AsElement(N);
    return !FStyleStepping || !next || !e || e->Index < next->Index;
  };
  auto styleThrough = [this, &styled](THtNode* N) {
    if (!styled(N)) StyleOnward(&Styles, 0, N);
    Changed = false;
  };
  if (!Flags.Contains(efVertical) && FStyle) {
    const TMovingRules moving(Styles);
    for (int32_t budget = std::max(1, FirstBudget), k = 0; k < kTries; budget *= 4, ++k) {
      // The places of elements among their siblings are kept while the tree stays as it is.
      std::optional<TCSSSiblingScope> siblings(std::in_place);
      THtNode* x = nullptr;
      if (FStyleStepping && FStyledShown < budget) {
        x = FStyleNext ? StyleOnward(&Styles, budget - FStyledShown, nullptr) : nullptr;
        Changed = false;
      } else {
        x = NthShownElement(*this, budget);
      }
      if (x) x = CutAtOrAfter(*this, x, styleThrough);
      if (!x) break;  // the whole document is the first part
      // The chain from the cut's parent up: each keeps its children before the cut, and what
      // follows them waits.
      std::vector<TElement*> chain;
      std::vector<TWaitingChildren> rest = RestFrom(x, chain);
      // Whether the rest may reach up into the part, judged while it is still in the tree
      // (matching reads ancestors and siblings).
      float reach = 0;
      for (const TWaitingChildren& w : rest) {
        const float r = RestReachesUp(w.Nodes, moving, styled, styleThrough);
        if (r < 0) {
          reach = -1;
          break;
        }
        reach = std::max(reach, r);
      }
      siblings.reset();
      for (TWaitingChildren& w : rest)
        for (auto n = w.Nodes.rbegin(); n != w.Nodes.rend(); ++n) w.Parent->FNodes->RemoveItem(*n);
      FWaitingChildren = std::move(rest);
      if (FStyleStepping) CalcBoxSides();
      CalcPartSize(AViewPort);
      // Passes over a subtree wait for the whole style pass.
      if (FStyleStepping) StyledSinceLayout = true;
      // The rest starts below the end of the cut's parent's flow.
      TElement* parent = chain.front();
      float restTop = -1;
      if (parent->SelfFlow)
        restTop = (parent == this ? 0 : parent->GetRealTop()) + parent->InnerRect().Top + parent->VDelta +
                  parent->SelfFlow->FBottom;
      if (restTop >= Bottom + kScreenSlack) {
        if (reach < 0 || PartReadsChainHeights(*this, chain)) break;
        if (restTop - reach >= Bottom + kScreenSlack) return true;
      }
      RestoreWaitingChildren();
    }
  }
  RestoreWaitingChildren();
  FinishStylePass();
  CalcSize(AViewPort);
  return false;
}

void THtDocument::CompleteLayout() {
  if (FWaitingChildren.empty() && !FStyleStepping) return;
  RestoreWaitingChildren();
  FinishStylePass();
  CalcSize(ViewPort);
}

// ---- Pages made from a part ----

bool THtDocument::TakeOutPagedRest(THtNode* Last, const std::vector<TWaitingChildren>* Before) {
  auto styleThrough = [this](THtNode* N) {
    const TElement* next = AsElement(FStyleNext);
    const TElement* e = AsElement(N);
    if (FStyleStepping && next && e && e->Index >= next->Index) StyleOnward(&Styles, 0, N);
    Changed = false;
  };
  // Pages are laid out one after the other, each only as far as its bottom: what follows the
  // part reaches no page before the one that comes to the part's end, and that page is laid out
  // again with more of the rest (however the rest is placed or moved, it is printed on its own
  // page). The part's own boxes must not read the chain's heights, which differ while it waits.
  std::optional<TCSSSiblingScope> siblings(std::in_place);
  THtNode* x = CutAtOrAfter(*this, Last, styleThrough, PagedChainBlock);
  TElement* cut = AsElement(x);
  if (!cut) return false;
  std::vector<TElement*> chain;
  std::vector<TWaitingChildren> rest = RestFrom(x, chain);
  siblings.reset();
  for (TWaitingChildren& w : rest)
    for (auto n = w.Nodes.rbegin(); n != w.Nodes.rend(); ++n) w.Parent->FNodes->RemoveItem(*n);
  FWaitingChildren = std::move(rest);
  // The part's boxes brought in earlier were looked at already (against a chain that held this
  // one's blocks from the earlier part).
  std::vector<THtNode*> brought;
  if (Before) BroughtBack(*Before, brought);
  if (PartReadsChainHeights(*this, chain, Before ? &brought : nullptr)) {
    RestoreWaitingChildren();
    return false;
  }
  FPartTail = cut->Index;
  // The last box before the cut at its level: a page that prints a run of it or of what lies
  // inside it (texts count as their element) reaches the part's end.
  FPartEnd = cut->GetParent() == this ? 0 : cut->GetParent()->Index;
  TElement* parent = cut->GetParent();
  for (int32_t i = parent->FNodes->Count(); i-- > 0;)
    if (TElement* e = AsElement(parent->FNodes->GetNode(i)); e && !e->IsText() && !e->Hidden()) {
      FPartEnd = e->Index;
      break;
    }
  FPagedPart = true;
  return true;
}

namespace {

// Whether E is R or a box inside it (generated boxes included).
bool InSubtree(const TElement* E, const TElement* R) {
  int32_t guard = 0;
  for (const TStyledHTMLNode* n = E; n && guard <= MaxElementDepth; n = n->StyledParent(), ++guard)
    if (n == R) return true;
  return false;
}

}  // namespace

void THtDocument::BroughtBack(const std::vector<TWaitingChildren>& Before, std::vector<THtNode*>& Out) {
  // Each parent's nodes back in the tree are the first of its waiting list.
  std::unordered_map<THtNode*, bool> waiting;
  for (const TWaitingChildren& w : FWaitingChildren)
    for (THtNode* n : w.Nodes) waiting[n] = true;
  for (const TWaitingChildren& w : Before)
    for (THtNode* n : w.Nodes) {
      if (waiting.count(n)) break;
      Out.push_back(n);
    }
}

void THtDocument::MarkPartTail(THtNode* From, int32_t Budget) {
  // The pages come near the part's end in the last quarter of the shown elements it took last.
  if (THtNode* t = NthShownElement(*this, std::max(1, Budget - Budget / 4), From))
    if (TElement* e = AsElement(t); e && e->Index < FPartTail) FPartTail = e->Index;
}

void THtDocument::BeginPartStyle(const rtl::TRect& AViewPort) {
  if (!FWaitingChildren.empty() || FStyleStepping) PutBackWaitingChildren();
  SetViewPort(AViewPort);
  if (NeedReindex) RecalcIndexes();
  BeginStylePass(&Styles);
  Changed = false;
}

bool THtDocument::MeasurePart(const rtl::TRect& AViewPort, int32_t Budget) {
  if (!FWaitingChildren.empty()) PutBackWaitingChildren();
  FPagedPart = false;
  FPartTail = 0;
  const int32_t oldWidth = ClientWidth;
  SetViewPort(AViewPort);
  if (NeedReindex) RecalcIndexes();
  if (Changed || oldWidth != ClientWidth) {
    BeginStylePass(&Styles);
    Changed = false;
  }
  bool waits = false;
  if (!Calculating && !Painting && !AdaptiveZoom && !Flags.Contains(efVertical) && FStyle && Budget > 0) {
    THtNode* last = FStyleStepping ? (FStyleNext ? StyleOnward(&Styles, Budget, nullptr) : nullptr)
                                   : NthShownElement(*this, Budget);
    Changed = false;
    waits = last && TakeOutPagedRest(last);
    if (waits) MarkPartTail(nullptr, Budget);
  }
  if (!waits)
    FinishStylePass();
  else if (FStyleStepping)
    CalcBoxSides();
  CalcPartSize(AViewPort);
  if (FStyleStepping) StyledSinceLayout = true;
  return waits;
}

void THtDocument::MeasureMoreOfPart(int32_t Budget, std::vector<THtNode*>& Brought) {
  Brought.clear();
  if (!PartWaiting()) return;
  const std::vector<TWaitingChildren> before = FWaitingChildren;
  THtNode* resume = before.front().Nodes.front();
  RestoreWaitingChildren();
  FPagedPart = false;
  THtNode* last = nullptr;
  if (FStyleStepping) {
    last = FStyleNext ? StyleOnward(&Styles, std::max(1, Budget), nullptr) : nullptr;
    Changed = false;
  } else {
    last = NthShownElement(*this, std::max(1, Budget), resume);
  }
  // Where the part would read what waits, all of it comes back.
  if (!last || !TakeOutPagedRest(last, &before)) {
    FinishStylePass();
  } else {
    MarkPartTail(resume, Budget);
    if (FStyleStepping) CalcBoxSides();
  }
  // The nodes back in the tree take their boxes into their parents' flows, behind the runs there,
  // as the box pass gives them; the pages find them prepared and not drawn yet.
  std::unordered_map<THtNode*, bool> waiting;
  for (const TWaitingChildren& w : FWaitingChildren)
    for (THtNode* n : w.Nodes) waiting[n] = true;
  auto prepare = [this](TElement* E, TFlow* Flow) {
    E->CalcBoxes(Flow);
    if (E->Hidden()) return;
    E->BeforeCalcLayout();
    if (TrackIncomplete) E->SetFlag(efCompletelyDrawn, true, false, true);
  };
  for (const TWaitingChildren& w : before) {
    TFlow* flow = w.Parent->SelfFlow ? w.Parent->SelfFlow.get() : w.Parent->CreateFlow();
    // A box generated after the children ends the chain: it goes behind the ones brought back.
    TElement* after = AsElement(w.Parent->After);
    THtLineBlock* first = nullptr;
    if (after && after->FStyle)
      for (THtLineBlock* b = flow->LastBlock; b && InSubtree(b->E, after); b = b->PreviousBlock) first = b;
    if (first) {
      flow->LastBlock = first->PreviousBlock;
      if (flow->LastBlock)
        flow->LastBlock->NextBlock = nullptr;
      else
        flow->FirstBlock = nullptr;
    }
    for (THtNode* n : w.Nodes) {
      if (waiting.count(n)) break;
      Brought.push_back(n);
      if (TElement* e = AsElement(n)) prepare(e, flow);
    }
    if (first) prepare(after, flow);
  }
  // The blocks on the chain measure their content again, innermost first.
  for (const TWaitingChildren& w : before)
    if (w.Parent != this && w.Parent->SelfFlow) w.Parent->SelfFlow->CalcMinMax(w.Parent->FMinContent, w.Parent->FMaxContent);
  SelfFlow->CalcMinMax(FMinContent, FMaxContent);
  UpdateStackingLayersOf(Brought);
  if (FStyleStepping) StyledSinceLayout = true;
}

}  // namespace qv
