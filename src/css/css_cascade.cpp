#include "css/css_cascade.h"

#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_style_sheet.h"
#include "css/styled_node.h"
#include "markup/attributes.h"
#include "markup/node_tree.h"

namespace qv {

// ---- The weight list ----

void TCSSWeightList::AddValue(uint32_t AWeight, int32_t AOrder, PCSSValue AValue) {
  int32_t index;
  if (FCount == 0 || AWeight < Weight(0)) {
    index = 0;
  } else if (AWeight > Weight(FCount - 1)) {
    index = FCount;
  } else {
    FindCardinal(AWeight, index);
    // Back to the first entry of this weight, looking for the same declaration.
    while (index > 0 && Weight(index - 1) == AWeight) {
      --index;
      if (Value(index) == AValue) return;
    }
    if (index < FCount && Weight(index) == AWeight && Value(index) == AValue) return;
    // Forward over the entries of this weight whose order is not above AOrder.
    while (index < FCount && Weight(index) == AWeight && Order(index) <= AOrder) {
      if (Value(index) == AValue) return;
      ++index;
    }
  }
  InsertItem(index, int32_t(AWeight));
  FItems[size_t(index)].FObject = AValue;
  FItems[size_t(index)].FTag = uint32_t(AOrder);
}

// ---- The element side ----

namespace {

TCSSElementInfoProc GInfoProc = &CSSDefaultElementInfo;

// One matching of a full selector visits at most this many compounds; a selector and a tree
// built to make the backtracking of the combinators explode give up (no match) instead of
// hanging the styling of the document.
constexpr int64_t kMatchBudget = 1 << 20;

bool IsBlank(Char c) { return c == u' '; }

// ---- What an open sibling scope keeps ----

// Lists up to this length are walked as they are: their walks cost less than the bookkeeping.
constexpr int32_t kShortList = 32;

// The places of the children of one list: for each child its index, and for the elements their
// 1-based positions among the element siblings and among those of their tag, from either end.
struct TListPlaces {
  int32_t Count = 0;
  std::unordered_map<const THtNode*, int32_t> Index;
  std::vector<int32_t> ElementPos, TypePos, ElementFromEnd, TypeFromEnd;

  void Build(const THtNodeList& L) {
    Count = L.Count();
    const size_t n = size_t(Count);
    Index.clear();
    Index.reserve(n);
    ElementPos.assign(n, 0);
    TypePos.assign(n, 0);
    ElementFromEnd.assign(n, 0);
    TypeFromEnd.assign(n, 0);
    std::unordered_map<StringView, int32_t> ofTag;
    int32_t elements = 0;
    for (int32_t i = 0; i < Count; ++i) {
      const THtNode* c = L.GetNode(i);
      Index.emplace(c, i);
      if (!IsCSSElement(c)) continue;
      ElementPos[size_t(i)] = ++elements;
      TypePos[size_t(i)] = ++ofTag[StringView(c->FTag)];
    }
    ofTag.clear();
    elements = 0;
    for (int32_t i = Count - 1; i >= 0; --i) {
      const THtNode* c = L.GetNode(i);
      if (!IsCSSElement(c)) continue;
      ElementFromEnd[size_t(i)] = ++elements;
      TypeFromEnd[size_t(i)] = ++ofTag[StringView(c->FTag)];
    }
  }
};

// For one compound chain (the part left of a "~"), one list and one pseudo-element state: the
// list was scanned in order up to Next (exclusive); Found tells whether the last element before
// Next that decided anything matched the chain (an element that matched its compound while the
// chain on its left failed for every earlier sibling too decides "no").
struct TSiblingScan {
  const TCSSSelector* Chain;
  TCSSPseudo Pseudo;
  int32_t Next = 0;
  bool Found = false;
};

struct TSiblingCache {
  std::unordered_map<const THtNodeList*, TListPlaces> Lists;
  std::unordered_map<const THtNodeList*, std::vector<TSiblingScan>> Scans;

  // The places of L, measured on first use and again when its length changed.
  const TListPlaces& Places(const THtNodeList& L) {
    TListPlaces& p = Lists[&L];
    if (p.Index.empty() || p.Count != L.Count()) p.Build(L);
    return p;
  }
  TSiblingScan& Scan(const THtNodeList& L, const TCSSSelector* Chain, TCSSPseudo Pseudo) {
    std::vector<TSiblingScan>& v = Scans[&L];
    for (TSiblingScan& s : v)
      if (s.Chain == Chain && s.Pseudo == Pseudo) return s;
    v.push_back(TSiblingScan{Chain, Pseudo});
    return v.back();
  }
};

thread_local TSiblingCache* tSiblings = nullptr;

// The places of the list L when a scope is open and L is long, else null.
const TListPlaces* PlacesOf(const THtNodeList* L) {
  if (!tSiblings || !L || L->Count() <= kShortList) return nullptr;
  return &tSiblings->Places(*L);
}

// The parent's child list holding N and N's index in it; null for a node without parent.
// Found once per walk: stepping with PreviousSibling would search the list at every step.
const THtNodeList* PlaceOf(const THtNode* N, int32_t& Index) {
  const THtNode* parent = N->Parent();
  if (!parent || !parent->FNodes) return nullptr;
  if (const TListPlaces* places = PlacesOf(parent->FNodes)) {
    auto it = places->Index.find(N);
    Index = it == places->Index.end() ? -1 : it->second;
  } else {
    Index = parent->FNodes->IndexOfNode(N);
  }
  return Index < 0 ? nullptr : parent->FNodes;
}

// N's entry in the places of its list, or null (no scope, a short list, no parent).
const TListPlaces* PlacesOfNode(const THtNode* N, int32_t& Index) {
  const THtNode* parent = N->Parent();
  if (!tSiblings || !parent || !parent->FNodes || parent->FNodes->Count() <= kShortList) return nullptr;
  const TListPlaces* places = PlacesOf(parent->FNodes);
  auto it = places->Index.find(N);
  if (it == places->Index.end()) return nullptr;
  Index = it->second;
  return places;
}

// The nearest element sibling before the index Index of List, or null.
const THtNode* ElementBefore(const THtNodeList* List, int32_t& Index) {
  while (--Index >= 0) {
    const THtNode* p = List->GetNode(Index);
    if (IsCSSElement(p)) return p;
  }
  return nullptr;
}

const THtNode* PreviousElement(const THtNode* N) {
  int32_t index;
  const THtNodeList* list = PlaceOf(N, index);
  return list ? ElementBefore(list, index) : nullptr;
}

// The parent as the combinators see it: an element, not the tree's tag-less root.
const THtNode* ParentElement(const THtNode* N) {
  const THtNode* p = N->Parent();
  return p && IsCSSElement(p) ? p : nullptr;
}

// The first node of N's sibling list (N itself without parent). The siblings up to N are
// walked forward along the next-sibling links, which costs N's index rather than a search of
// the list per step.
const THtNode* FirstSibling(const THtNode* N) {
  const THtNode* parent = N->Parent();
  return parent && parent->GetCount() > 0 ? parent->GetNode(0) : N;
}

bool CountsAsSibling(const THtNode* P, const THtNode* N, bool SameTag) {
  return IsCSSElement(P) && (!SameTag || P->FTag == N->FTag);
}

// 1-based position of N among its element siblings (SameTag: among those with its tag).
int64_t PositionAmongSiblings(const THtNode* N, bool SameTag) {
  int32_t at;
  if (const TListPlaces* places = PlacesOfNode(N, at); places && IsCSSElement(N))
    return (SameTag ? places->TypePos : places->ElementPos)[size_t(at)];
  int64_t n = 1;
  const THtNode* p = FirstSibling(N);
  for (; p && p != N; p = p->NextSibling())
    if (CountsAsSibling(p, N, SameTag)) ++n;
  if (p) return n;
  // N is not on its parent's sibling chain: count through the list itself.
  n = 1;
  int32_t index;
  if (const THtNodeList* list = PlaceOf(N, index))
    for (int32_t i = 0; i < index; ++i)
      if (CountsAsSibling(list->GetNode(i), N, SameTag)) ++n;
  return n;
}

bool IsFirstAmongSiblings(const THtNode* N, bool SameTag) {
  int32_t at;
  if (const TListPlaces* places = PlacesOfNode(N, at); places && IsCSSElement(N))
    return (SameTag ? places->TypePos : places->ElementPos)[size_t(at)] == 1;
  const THtNode* p = FirstSibling(N);
  for (; p && p != N; p = p->NextSibling())
    if (CountsAsSibling(p, N, SameTag)) return false;
  if (p) return true;
  return PositionAmongSiblings(N, SameTag) == 1;
}

bool IsLastAmongSiblings(const THtNode* N, bool SameTag) {
  // (The places count through the list; they stand for the sibling links where N's next
  // sibling is the list's next entry.)
  int32_t at;
  if (const TListPlaces* places = PlacesOfNode(N, at); places && IsCSSElement(N)) {
    const THtNode* next = at + 1 < places->Count ? N->Parent()->FNodes->GetNode(at + 1) : nullptr;
    if (N->NextSibling() == next) return (SameTag ? places->TypeFromEnd : places->ElementFromEnd)[size_t(at)] == 1;
  }
  for (const THtNode* p = N->NextSibling(); p; p = p->NextSibling())
    if (IsCSSElement(p) && (!SameTag || p->FTag == N->FTag)) return false;
  return true;
}

// :empty: no element child and no text.
bool HasNoContent(const THtNode* N) {
  int32_t count = N->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const THtNode* c = N->GetNode(i);
    if (IsCSSElement(c)) return false;
    if (c->FTag.empty() && !c->FContent.empty()) return false;
  }
  return true;
}

// Adds to State the structural pseudo-classes of S that hold for E.
bool AddStructuralState(const TCSSSelector& S, const THtNode* E, TCSSPseudo& State) {
  const TCSSPseudo& P = S.PseudoClasses;
  if (P.Contains(pcNthChild)) {
    if (!S.NthMatches(PositionAmongSiblings(E, false))) return false;
    State.Include(pcNthChild);
  } else if (P.Contains(pcNthOfType)) {
    if (!S.NthMatches(PositionAmongSiblings(E, true))) return false;
    State.Include(pcNthOfType);
  }
  if (P.Contains(pcFirstChild) && IsFirstAmongSiblings(E, false)) State.Include(pcFirstChild);
  if (P.Contains(pcLastChild) && IsLastAmongSiblings(E, false)) State.Include(pcLastChild);
  if (P.Contains(pcOnlyChild) && IsFirstAmongSiblings(E, false) && IsLastAmongSiblings(E, false))
    State.Include(pcOnlyChild);
  if (P.Contains(pcFirstOfType) && IsFirstAmongSiblings(E, true)) State.Include(pcFirstOfType);
  if (P.Contains(pcLastOfType) && IsLastAmongSiblings(E, true)) State.Include(pcLastOfType);
  if (P.Contains(pcOnlyOfType) && IsFirstAmongSiblings(E, true) && IsLastAmongSiblings(E, true))
    State.Include(pcOnlyOfType);
  if (P.Contains(pcEmpty) && HasNoContent(E)) State.Include(pcEmpty);
  return true;
}

bool TagMatches(const TCSSSelector& S, const THtNode* E) {
  return S.IsUniversal || S.Tag.empty() || S.Tag == E->FTag;
}

bool IdMatches(const TCSSSelector& S, const THtNode* E) {
  if (S.Id.empty()) return true;
  const THtAttributes* a = E->Attributes();
  int32_t index;
  return a && a->Find(u"id", index) && a->GetValue(index) == S.Id;
}

bool ClassesMatch(const TCSSSelector& S, const TCSSElementInfo& Info) {
  if (S.Classes.empty()) return true;
  if (Info.ClassCount() < int32_t(S.Classes.size())) return false;
  const TClassesArray& own = *Info.Classes;
  if (!Info.MultiClass) {
    const TCSSClassRec& c = S.Classes[0];
    return own[0].hash == c.hash && own[0].s == c.s;
  }
  for (const TCSSClassRec& c : S.Classes) {
    bool found = false;
    for (const TCSSClassRec& o : own)
      if (o.hash == c.hash && o.s == c.s) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

bool PseudoElementsIn(const TCSSSelector& S, TCSSPseudo State) {
  return State.ContainsAll(S.PseudoClasses);
}

bool TestGeneral(const TCSSSelector& S, const THtNode* E, const TCSSElementInfo& Info,
                 TCSSPseudo State) {
  if (!TagMatches(S, E) || !IdMatches(S, E) || !ClassesMatch(S, Info)) return false;
  if (!S.PseudoClasses.Empty()) {
    if (!AddStructuralState(S, E, State)) return false;
    if (!State.ContainsAll(S.PseudoClasses)) return false;
  }
  if (!S.AttrText.empty()) return E->Attributes() && CSSTestAttributes(S, E);
  return true;
}

bool AnyNotPasses(const TCSSSelector& S, const THtNode* E, const TCSSElementInfo& Info,
                  TCSSPseudo State) {
  for (const TCSSSelector* n : S.NotSelectors)
    if (CSSTestCompound(*n, E, Info, State)) return true;
  return false;
}

// The infos of the nodes that the combinators lead to while one element is matched: the same
// few ancestors and siblings are visited for selector after selector, and what the provider
// answers for a node does not change while a sheet is matched.
class TInfoCache {
 public:
  // The info of N; valid until the next call.
  const TCSSElementInfo& Get(const THtNode* N) {
    for (int32_t i = 0; i < FCount; ++i)
      if (FNodes[i] == N) return FInfos[i];
    int32_t slot = FCount < kSize ? FCount++ : FNext++ % kSize;
    FNodes[slot] = N;
    FInfos[slot] = TCSSElementInfo();
    GetCSSElementInfo(N, FInfos[slot]);
    return FInfos[slot];
  }

 private:
  static constexpr int32_t kSize = 8;
  const THtNode* FNodes[kSize] = {};
  TCSSElementInfo FInfos[kSize];
  int32_t FCount = 0;
  int32_t FNext = 0;
};

// The walk over the combinators to the left of a compound that matched.
class TMatcher {
 public:
  TMatcher(TCSSPseudo APseudo, TInfoCache& AInfos) : FPseudo(APseudo), FInfos(AInfos) {}

  // The compound T matches the node N, with N's own state and the requested pseudo-elements.
  bool Matches(const TCSSSelector* T, const THtNode* N) {
    // Every test routine of a compound with a tag compares it first; no info is needed to
    // reject another tag.
    if (!T->IsUniversal && !T->Tag.empty() && T->Tag != N->FTag) return false;
    const TCSSElementInfo& info = FInfos.Get(N);
    TCSSPseudo state = info.CurrentPC + FPseudo;
    return CSSTestCompound(*T, N, info, state) && !AnyNotPasses(*T, N, info, state);
  }

  // Tests the chain left of S, the rightmost compound, which already matched E.
  bool Rest(const TCSSSelector* S, const THtNode* E) {
    if (!S->Prev) return true;
    switch (S->Position) {
      case spSibling: {
        const THtNode* p = PreviousElement(E);
        return p && Compound(S->Prev, p, spSibling) > 0;
      }
      case spAllSiblings:
        return Siblings(S->Prev, E);
      default: {
        const THtNode* parent = ParentElement(E);
        return parent && Compound(S->Prev, parent, S->Position) > 0;
      }
    }
  }

  // Some earlier element sibling of X matches the chain whose rightmost compound is U.
  bool Siblings(const TCSSSelector* U, const THtNode* X) {
    int32_t index;
    const THtNodeList* list = PlaceOf(X, index);
    if (!list) return false;
    // In an open scope the siblings of a long list are scanned once, in order, for all its
    // elements: X's answer is that of the last sibling before it that decided one.
    if (PlacesOf(list)) {
      TSiblingScan& scan = tSiblings->Scan(*list, U, FPseudo);
      if (scan.Next <= index) {
        int32_t next = scan.Next;
        bool found = scan.Found;
        for (; next < index; ++next) {
          const THtNode* p = list->GetNode(next);
          if (!IsCSSElement(p)) continue;
          const int r = Compound(U, p, spAllSiblings);
          // Out of budget: the answer stands for this test alone and is not kept.
          if (FBudget < 0) return false;
          if (r != 0) found = r > 0;
        }
        // (Compound may have used the scan list: the entry is looked up again.)
        TSiblingScan& kept = tSiblings->Scan(*list, U, FPseudo);
        kept.Next = next;
        kept.Found = found;
        return found;
      }
    }
    for (const THtNode* p = ElementBefore(list, index); p; p = ElementBefore(list, index)) {
      int r = Compound(U, p, spAllSiblings);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }

  // T is the next compound to the left, N the node the combinator Position led to. 1 when the
  // chain from T matches; 0 when not; -1 when not, and T matched N exactly but the chain on
  // its left failed in a way that every earlier sibling of N would fail too (so a scan over
  // the siblings can stop).
  int Compound(const TCSSSelector* T, const THtNode* N, TSelectorPosition Position) {
    while (N) {
      if (--FBudget < 0) return 0;
      if (Matches(T, N)) {
        if (!T->Prev) return 1;
        bool ok;
        switch (T->Position) {
          case spSibling: {
            const THtNode* p = PreviousElement(N);
            ok = p && Compound(T->Prev, p, spSibling) > 0;
            break;
          }
          case spAllSiblings:
            ok = Siblings(T->Prev, N);
            break;
          default: {
            const THtNode* parent = ParentElement(N);
            ok = parent && Compound(T->Prev, parent, T->Position) > 0;
          }
        }
        if (ok) return 1;
        // The chain on the left searched every ancestor of this node's parent; from a higher
        // ancestor it would search a part of them only, so trying higher ancestors for T
        // cannot succeed. Likewise the earlier siblings share the parent and have fewer
        // siblings before them. Only "+" depends on the very node.
        if (Position == spDescendant && T->Position == spDescendant) return 0;
        if (Position != spDescendant) return T->Position == spSibling ? 0 : -1;
        // Otherwise a descendant combinator goes on with the next ancestor, which may
        // satisfy the chain on the left.
      } else if (Position != spDescendant) {
        return 0;
      }
      N = ParentElement(N);
    }
    return 0;
  }

 private:
  TCSSPseudo FPseudo;
  TInfoCache& FInfos;
  int64_t FBudget = kMatchBudget;
};

// The rest of the full test once the rightmost compound S matched E in the state State.
bool TestAfterCompound(const THtNode* E, const TCSSElementInfo& Info, const TCSSSelector* S,
                       TCSSPseudo Pseudo, TCSSPseudo State, TInfoCache& Infos) {
  if (AnyNotPasses(*S, E, Info, State)) return false;
  if (!S->Prev) return true;
  TMatcher m(Pseudo, Infos);
  return m.Rest(S, E);
}

// The full test of a selector against an element whose info is known.
bool TestElementInfo(const THtNode* E, const TCSSElementInfo& Info, const TCSSSelector* S,
                     TCSSPseudo Pseudo) {
  if (!S->PseudoClasses.ContainsAll(Pseudo)) return false;
  TCSSPseudo state = Info.CurrentPC + Pseudo;
  if (!CSSTestCompound(*S, E, Info, state)) return false;
  TInfoCache infos;
  return TestAfterCompound(E, Info, S, Pseudo, state, infos);
}

void AddMatches(const THtNode* E, const TCSSElementInfo& Info, TCSSPseudo APseudo,
                TCSSWeightList& WL, const TCSSSelectors* List, TInfoCache& Infos) {
  if (!List) return;
  TCSSPseudo state = Info.CurrentPC + APseudo;
  for (int32_t i = 0; i < List->Count(); ++i) {
    const TCSSSelector* S = List->Items(i);
    TCSSSection* rule = S->Section;
    if (!rule || (rule->MediaSet && rule->MediaSet->Disabled)) continue;
    if (Info.ClassCount() < int32_t(S->Classes.size())) continue;
    if (!S->PseudoClasses.ContainsAll(APseudo)) continue;
    if (!CSSTestCompound(*S, E, Info, state)) continue;
    if (!TestAfterCompound(E, Info, S, APseudo, state, Infos)) continue;
    for (TCSSValue& v : rule->CompiledValues)
      WL.AddValue(v.Important ? S->Weight | CSSImportantWeight : S->Weight, S->Order, &v);
  }
}

bool AnyPasses(const THtNode* E, const TCSSElementInfo& Info, const TCSSSelectors* List) {
  if (!List) return false;
  for (int32_t i = 0; i < List->Count(); ++i) {
    const TCSSSelector* S = List->Items(i);
    if (CSSTestCompound(*S, E, Info, S->PseudoClasses)) return true;
  }
  return false;
}

// The pseudo-classes an element can be probed for in the pseudo-class map: those decided from
// its place in the tree are always probed, the test decides.
TCSSPseudo StructuralProbe() {
  return TCSSPseudo{pcNthChild, pcNthOfType, pcFirstChild, pcLastChild, pcOnlyChild,
                    pcFirstOfType, pcLastOfType, pcOnlyOfType, pcEmpty};
}

}  // namespace

TCSSSiblingScope::TCSSSiblingScope() {
  if (tSiblings) return;
  tSiblings = new TSiblingCache();
  FOwns = true;
}

TCSSSiblingScope::~TCSSSiblingScope() {
  if (!FOwns) return;
  delete tSiblings;
  tSiblings = nullptr;
}

void SetCSSElementInfoProc(TCSSElementInfoProc Proc) {
  GInfoProc = Proc ? Proc : &CSSDefaultElementInfo;
}

TCSSElementInfoProc GetCSSElementInfoProc() { return GInfoProc; }

void GetCSSElementInfo(const THtNode* E, TCSSElementInfo& Info) { GInfoProc(E, Info); }

void BuildClassHashes(StringView ClassAttr, bool MultiClass, TClassesArray& Classes) {
  Classes.clear();
  // Trimmed of control characters and blanks, A-Z lowered: selector matching asks this of every
  // element it tests, so the usual short attribute is lowered on the stack, not in strings.
  size_t b = 0, e = ClassAttr.size();
  while (b < e && ClassAttr[b] <= u' ') ++b;
  while (e > b && ClassAttr[e - 1] <= u' ') --e;
  if (b == e) return;
  const size_t n = e - b;
  Char small[128];
  String large;
  Char* text = small;
  if (n > std::size(small)) {
    large.resize(n);
    text = large.data();
  }
  for (size_t i = 0; i < n; ++i) text[i] = rtl::AsciiLower(ClassAttr[b + i]);
  auto add = [&Classes](const Char* P, size_t Len) {
    TCSSClassRec rec;
    rec.hash = int32_t(HashChars(P, int32_t(Len)));
    rec.s = TCSSTokenText(StringView(P, Len));
    Classes.push_back(std::move(rec));
  };
  if (!MultiClass) {
    add(text, n);
    return;
  }
  size_t i = 0;
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < n && !IsBlank(text[i])) ++i;
    if (i > start) add(text + start, i - start);
  }
}

void CSSDefaultElementInfo(const THtNode* E, TCSSElementInfo& Info) {
  Info.CurrentPC.Clear();
  Info.Classes = nullptr;
  Info.MultiClass = false;
  const THtAttributes* a = E->Attributes();
  int32_t index;
  if (!a || !a->Find(u"class", index)) return;
  const String& text = a->GetValue(index);
  Info.MultiClass = text.find(u' ') != String::npos;
  BuildClassHashes(text, Info.MultiClass, Info.OwnClasses);
  Info.Classes = &Info.OwnClasses;
}

bool IsCSSElement(const THtNode* N) {
  if (!N || N->FTag.empty()) return false;
  return N->FTag.size() != 1 || (N->FTag[0] != u'!' && N->FTag[0] != u'?');
}

uint32_t CSSSpecificity(const TCSSSelector* S) {
  uint32_t result = 0;
  for (const TCSSSelector* c = S; c; c = c->Prev) {
    if (!c->Tag.empty() && !c->IsUniversal) result += 1;
    result += 16 * uint32_t(c->Classes.size());
    result += 16 * uint32_t(c->PseudoCount);
    if (!c->Id.empty()) result += 256;
    if (!c->AttrText.empty()) result += 16;
  }
  return result;
}

bool CSSTestAttributes(const TCSSSelector& S, const THtNode* E) {
  const THtAttributes* a = E->Attributes();
  for (const TCSSCondition& c : S.AttrTests) {
    int32_t index;
    if (!a || !a->Find(c.Name, index)) {
      if (c.Compare != acNotEq) return false;
      continue;
    }
    const String& v = a->GetValue(index);
    const String& w = c.Value;
    bool ok;
    switch (c.Compare) {
      case acMatch: ok = w.empty() || v == w; break;
      case acStarts: ok = v.starts_with(w); break;
      case acEnds: ok = v.ends_with(w); break;
      case acContains: ok = v.find(w) != String::npos; break;
      case acWord: ok = (u" " + v + u" ").find(u" " + w + u" ") != String::npos; break;
      case acStarts2: ok = v == w || v.starts_with(w + u"-"); break;
      case acNotEq: ok = v != w; break;
      default: ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

bool CSSTestCompound(const TCSSSelector& S, const THtNode* E, const TCSSElementInfo& Info,
                     TCSSPseudo State) {
  // The shape-specific routines: the same answers as the general test, with fewer checks.
  switch (S.TestRoutine) {
    case stUniversal:
      return PseudoElementsIn(S, State);
    case stTag:
      return S.Tag == E->FTag && PseudoElementsIn(S, State);
    case stId:
      return IdMatches(S, E) && PseudoElementsIn(S, State);
    case stClasses:
      return ClassesMatch(S, Info) && PseudoElementsIn(S, State);
    case stTagClasses:
      return S.Tag == E->FTag && ClassesMatch(S, Info) && PseudoElementsIn(S, State);
    default:
      return TestGeneral(S, E, Info, State);
  }
}

// ---- The sheet's matching operations ----

bool TCSSStyleSheet::TestElement(const THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo) {
  TCSSElementInfo info;
  GetCSSElementInfo(E, info);
  return TestElementInfo(E, info, S, Pseudo);
}

void TCSSStyleSheet::GetElementSelectors(const THtNode* E, TCSSWeightList& WL,
                                         const TCSSStyleMaps* Map, TCSSPseudo APseudo,
                                         TCSSMedia AMedia, int32_t AMediaWidth,
                                         int32_t AMediaDeviceWidth) const {
  if (!Map || !E) return;
  TCSSElementInfo info;
  GetCSSElementInfo(E, info);
  TInfoCache infos;
  if (const THtAttributes* a = E->Attributes()) {
    int32_t index;
    if (Map->IdMap && a->Find(u"id", index) && !a->GetValue(index).empty())
      AddMatches(E, info, APseudo, WL, Map->IdMap->FindList(a->GetValue(index)), infos);
    if (Map->ClassMap)
      for (int32_t i = 0; i < info.ClassCount(); ++i) {
        const TCSSClassRec& c = (*info.Classes)[size_t(i)];
        AddMatches(E, info, APseudo, WL, Map->ClassMap->FindList(c.hash, c.s), infos);
      }
    if (Map->AttrMap)
      for (int32_t i = 0; i < Map->AttrMap->ListCount(); ++i)
        AddMatches(E, info, APseudo, WL, Map->AttrMap->ListAt(i), infos);
  }
  if (!E->FTag.empty())
    AddMatches(E, info, APseudo, WL, Map->TagMap->FindList(int32_t(E->FTagHash), E->FTag), infos);
  AddMatches(E, info, APseudo, WL, Map->TagMap->FindList(u"*"), infos);
  if (const TCSSStyleMap* pm = Map->PseudoMap.get()) {
    TCSSPseudo state = info.CurrentPC + APseudo + StructuralProbe();
    if (state.Intersects(pm->PseudoSet))
      for (const TPseudoMapRec& r : pm->PseudoLists)
        if (state.Contains(r.PseudoClass)) AddMatches(E, info, APseudo, WL, r.Selectors, infos);
  }
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL) const {
  const TCSSSelectors* list = Main->TagMap->FindList(u"*");
  if (!list || list->Count() == 0) return;
  const TCSSSelector* F = list->Items(0);
  for (TCSSValue& v : F->Section->CompiledValues)
    if (!v.Vendor && v.PropRec && v.PropRec->Id != cspUnknown) WL.AddValue(F->Weight, F->Order, &v);
}

bool TCSSStyleMaps::AnyMatch(const THtNode* E) const {
  TCSSElementInfo info;
  GetCSSElementInfo(E, info);
  if (const THtAttributes* a = E->Attributes()) {
    int32_t index;
    if (IdMap && a->Find(u"id", index) && !a->GetValue(index).empty() &&
        AnyPasses(E, info, IdMap->FindList(a->GetValue(index))))
      return true;
    if (ClassMap)
      for (int32_t i = 0; i < info.ClassCount(); ++i) {
        const TCSSClassRec& c = (*info.Classes)[size_t(i)];
        if (AnyPasses(E, info, ClassMap->FindList(c.hash, c.s))) return true;
      }
    if (AttrMap)
      for (int32_t i = 0; i < AttrMap->ListCount(); ++i)
        if (AnyPasses(E, info, AttrMap->ListAt(i))) return true;
  }
  if (!E->FTag.empty() && AnyPasses(E, info, TagMap->FindList(int32_t(E->FTagHash), E->FTag)))
    return true;
  if (AnyPasses(E, info, TagMap->FindList(u"*"))) return true;
  if (PseudoMap)
    for (const TPseudoMapRec& r : PseudoMap->PseudoLists)
      if (AnyPasses(E, info, r.Selectors)) return true;
  return false;
}

void TCSSStyleSheet::GetElementPseudoClasses(const THtNode* E, TCSSPseudo& APseudo) const {
  if (!E) return;
  if (Before && Before->AnyMatch(E)) APseudo.Include(pcBefore);
  if (After && After->AnyMatch(E)) APseudo.Include(pcAfter);
  if (Marker && Marker->AnyMatch(E)) APseudo.Include(pcMarker);
}

}  // namespace qv

namespace qv {

bool TCSSSelector::Test(TStyledHTMLNode* E, TCSSPseudo State) const {
  TCSSElementInfo Info;
  GetCSSElementInfo(E, Info);
  return CSSTestCompound(*this, E, Info, State);
}

}  // namespace qv
