/*
 * Carries out the work of a node list in its two roles. Changes to the order of an owning list go
 * through to the FNextSibling links of its nodes, mostly by touching just the neighbours of the
 * changed index. The set operations walk the items and pass the work to the nodes; those that put
 * other nodes in the list first collect them in a vector and then hand it to ReplaceItems. Both
 * sorts build a comparison and share SortAndRelink, which switches ownership off, runs QuickSort
 * and restores ownership before it rebuilds the links.
 */
#include "markup/node_list.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/date_parsing.h"
#include "foundation/number_routines.h"
#include "markup/html_node.h"
#include "markup/node_tree.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

THtmlNode* AsHtml(THtNode* n) { return dynamic_cast<THtmlNode*>(n); }

// The items of a list without those that lie inside another item of it, and without repeats:
// operations that free the content of an item must not reach an item freed with an earlier one.
std::vector<THtNode*> OutermostItems(const THtNodeList& list) {
  // Filled completely before the second pass, because an ancestor may come later in the list than
  // the node inside it: [p, div, p] with p inside div gives [div].
  std::unordered_set<const THtNode*> members;
  for (THtNode* n : list) members.insert(n);
  std::vector<THtNode*> r;
  std::unordered_set<const THtNode*> taken;
  for (THtNode* n : list) {
    bool inner = false;
    for (const THtNode* p = n->FParent; p && !inner; p = p->FParent) inner = members.count(p) > 0;
    if (!inner && taken.insert(n).second) r.push_back(n);
  }
  return r;
}

// Neither test holds for a NaN, so it compares as equal to any number.
int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares character by character with ASCII letters raised; when one string is the start of the
// other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareUpper(const String& a, const String& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    Char x = rtl::AsciiUpper(a[i]), y = rtl::AsciiUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

double DateValue(const String& v) {
  if (v.empty()) return 0;
  try {
    return StrToDateTimeMask(v, StringView());
  } catch (const rtl::Exception&) {
    return 0;  // a value that is no date sorts as 0
  }
}

int CompareValues(const String& a, const String& b, THtSortCompareType Compare) {
  switch (Compare) {
    case scCaseSensitive:
      return a == b ? 0 : (a < b ? -1 : 1);
    case scCaseInsensitive:
      return CompareUpper(a, b);
    case scFloat:
      return Sign(FastStrToFloat(a), FastStrToFloat(b));
    case scDate:
      return Sign(DateValue(a), DateValue(b));
  }
  // Reached only for a Compare outside the enumeration; all values then count as equal.
  return 0;
}

}  // namespace

// ---- Enumerator ----

bool THtNodeListEnumerator::MoveNext() {
  // FIndex starts at -1, so the first call moves to item 0 and an empty list fails at once (0 >=
  // 0). Count is read again on each call.
  if (FIndex + 1 >= FList->Count()) return false;
  ++FIndex;
  return true;
}

// Needs a MoveNext that returned true before it, since the index starts at -1.
THtNode* THtNodeListEnumerator::GetCurrent() const { return FList->GetNode(FIndex); }

// Fetches the item array anew each time, so a loop survives the array moving as the list grows.
// The end index is fixed when the loop starts, so items added meanwhile are not visited.
THtNode* THtNodeList::iterator::operator*() const { return static_cast<THtNode*>(FList->List()[FIndex]); }

// ---- Construction and reference counting ----

THtNodeList::THtNodeList(bool AOwnsObjects, bool AIsRefCounted)
    : THtObjectList(AOwnsObjects), FIsRefCounted(AIsRefCounted) {
  // An uncounted list holds one reference of its own, so that references taken and dropped
  // through the interface never bring the count to zero and never free it.
  if (!FIsRefCounted) AddRef();
}

THtNodeList::~THtNodeList() = default;

// Hides the reference an uncounted list holds on itself.
int32_t THtNodeList::RefCount() const { return FIsRefCounted ? IHtNodeList::RefCount() : 0; }

void THtNodeList::Free() {
  if (FIsRefCounted && IHtNodeList::RefCount() != 0) throw rtl::EInvalidPointer(u"THtNodeList");
  delete this;
}

// ---- List operations ----

void THtNodeList::LinkAt(int32_t Index) {
  THtNode* n = GetNode(Index);
  n->FNextSibling = Index + 1 < Count() ? GetNode(Index + 1) : nullptr;
}

void THtNodeList::RelinkAll() {
  for (int32_t i = 0, n = Count(); i < n; ++i) LinkAt(i);
}

int32_t THtNodeList::Add(THtNode* Node) {
  if (OwnsObjects()) {
    Node->FNextSibling = nullptr;
    // The append comes afterwards, so Count() - 1 is still the old last item here.
    if (Count() > 0) GetNode(Count() - 1)->FNextSibling = Node;
  }
  return THtObjectList::Add(Node);
}

void THtNodeList::AdoptNodes(THtNode* const* Nodes, int32_t N, void** Storage, bool LinkSiblings) {
  UseStorage(Storage, N);
  const bool link = LinkSiblings && OwnsObjects();
  for (int32_t i = 0; i < N; ++i) {
    if (link) Nodes[i]->FNextSibling = i + 1 < N ? Nodes[i + 1] : nullptr;
    // The base class's Add leaves sibling links alone; this class's own would overwrite those set
    // above or by the caller.
    THtObjectList::Add(Nodes[i]);
  }
}

THtNode* THtNodeList::AddNode(THtNode* Node) {
  Add(Node);
  return Node;
}

void THtNodeList::Insert(int32_t Index, THtNode* Item) {
  THtObjectList::Insert(Index, Item);
  if (OwnsObjects()) {
    // Only the predecessor and the new item get a new successor; the items behind keep theirs.
    if (Index > 0) LinkAt(Index - 1);
    LinkAt(Index);
  }
}

void THtNodeList::Delete(int32_t Index) {
  TList::Delete(Index);
  // The item before the gap now precedes the one that moved up. Deleting item 0 leaves no
  // predecessor to mend.
  if (OwnsObjects() && Index > 0) LinkAt(Index - 1);
}

void THtNodeList::Exchange(int32_t Index1, int32_t Index2) {
  TList::Exchange(Index1, Index2);
  if (OwnsObjects()) {
    // Each exchanged item and its predecessor need a new link: exchanging 1 and 3 relinks 0, 1, 2
    // and 3. For neighbours an index repeats, which does no harm.
    for (int32_t i : {Index1 - 1, Index1, Index2 - 1, Index2})
      if (i >= 0) LinkAt(i);
  }
}

void THtNodeList::Move(int32_t CurIndex, int32_t NewIndex) {
  TList::Move(CurIndex, NewIndex);
  if (OwnsObjects()) {
    // Covers the shifted range and the item before it: moving 1 to 3, or 3 to 1, relinks 0 to 3.
    int32_t lo = std::max(0, std::min(CurIndex, NewIndex) - 1), hi = std::max(CurIndex, NewIndex);
    for (int32_t i = lo; i <= hi; ++i) LinkAt(i);
  }
}

bool THtNodeList::RemoveItem(THtNode* Item) {
  int32_t i = IndexOfNode(Item);
  if (i < 0) return false;
  bool owns = OwnsObjects();
  // With ownership on, the deletion below would free the node that the caller wants to keep.
  SetOwnsObjects(false);
  TList::Delete(i);
  SetOwnsObjects(owns);
  if (owns) {
    if (i > 0) LinkAt(i - 1);
    // Done only for an owning list: in a result set the link belongs to the parent's child list
    // and must stay.
    Item->FNextSibling = nullptr;
  }
  return true;
}

int32_t THtNodeList::IndexOfNode(const THtNode* Node) const {
  void* const* items = List();
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (items[i] == static_cast<const TObject*>(Node)) return i;
  return -1;
}

void THtNodeList::Clear() { THtObjectList::Clear(); }

void THtNodeList::ExtractAll() {
  bool owns = OwnsObjects();
  SetOwnsObjects(false);
  THtObjectList::Clear();
  SetOwnsObjects(owns);
}

THtNode* THtNodeList::GetNode(int32_t Index) const { return static_cast<THtNode*>(Get(Index)); }

THtNode* THtNodeList::FirstNode() const { return Count() > 0 ? GetNode(0) : nullptr; }

void THtNodeList::RequireNotOwning(const char16_t* Operation) const {
  // These operations replace the items of the list by other nodes; on a child list that would
  // free nodes that are still in use.
  if (OwnsObjects()) throw rtl::EListError(String(Operation) + u" is not allowed on a child list");
}

// Items must be gathered before the call, as the list is emptied first. On an owning list that
// would free the old items, hence the callers' RequireNotOwning.
void THtNodeList::ReplaceItems(const std::vector<THtNode*>& Items) {
  THtObjectList::Clear();
  for (THtNode* n : Items) THtObjectList::Add(n);
}

// ---- Set operations ----

String THtNodeList::GetAttr(const String& Name) const {
  String r;
  for (THtNode* n : *this) {
    String v = n->GetAttribute(Name);
    // Only an empty result skips the comma, so the values "", "a", "", "b" give "a,,b".
    if (r.empty()) {
      r = v;
    } else {
      r += u',';
      r += v;
    }
  }
  return r;
}

void THtNodeList::SetAttr(const String& Name, const String& Value) {
  for (THtNode* n : *this) n->SetAttribute(Name, Value);
}

THtNodeList* THtNodeList::Attribute(const String& Name, const String& Value) {
  SetAttr(Name, Value);
  return this;
}

String THtNodeList::GetCSS(const String&) const { return String(); }

void THtNodeList::SetCSS(const String& Name, const String& Value) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->CSS(Name + u": " + Value);
}

THtNodeList* THtNodeList::Style(const String& StyleName, const String& StyleValue) {
  SetCSS(StyleName, StyleValue);
  return this;
}

String THtNodeList::GetHTML() const {
  // Only item 0 is looked at: if it is not a THtmlNode the result is empty, even when later items
  // are.
  THtmlNode* h = Count() > 0 ? AsHtml(GetNode(0)) : nullptr;
  return h ? h->GetInnerHTML() : String();
}

void THtNodeList::SetHTML(const String& Value) {
  for (THtNode* n : OutermostItems(*this))
    if (THtmlNode* h = AsHtml(n)) h->SetInnerHTML(Value);
}

String THtNodeList::GetText() const {
  String r;
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) r += h->GetInnerText();
  return r;
}

void THtNodeList::SetText(const String& Value) {
  // Checked before any child is created, so a refusal leaves the tree unchanged.
  RequireNotOwning(u"SetText");
  std::vector<THtNode*> created;
  for (THtNode* n : *this) {
    THtNode* t = n->CreateChild(n->GetElementClass(String(), nullptr));
    // An item that yields no child is skipped, so the list can end up shorter.
    if (!t) continue;
    t->SetContent(Value);
    created.push_back(t);
  }
  ReplaceItems(created);
}

THtNodeList* THtNodeList::AddClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->AddClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::RemoveClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->RemoveClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::ToggleClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->ToggleClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::on(const String& EventName, const String& Func) {
  // The event name comes without its prefix: "click" sets "onclick".
  SetAttr(u"on" + EventName, Func);
  return this;
}

// On an owning list the dropped items are freed; an empty list stays empty.
THtNodeList* THtNodeList::First() {
  while (Count() > 1) Delete(Count() - 1);
  return this;
}

THtNodeList* THtNodeList::Last() {
  while (Count() > 1) Delete(0);
  return this;
}

THtNodeList* THtNodeList::Parent() {
  RequireNotOwning(u"Parent");
  // Siblings each contribute their parent, so the result can hold the same node several times.
  std::vector<THtNode*> parents;
  // A root has no parent; a null item would break every later operation on the list.
  for (THtNode* n : *this)
    if (n->FParent) parents.push_back(n->FParent);
  ReplaceItems(parents);
  return this;
}

THtNodeList* THtNodeList::Children() {
  RequireNotOwning(u"Children");
  std::vector<THtNode*> children;
  for (THtNode* n : *this)
    if (n->FNodes)
      for (THtNode* c : *n->FNodes) children.push_back(c);
  ReplaceItems(children);
  return this;
}

THtNodeList* THtNodeList::Append(const String& Tag) {
  RequireNotOwning(u"Append");
  std::vector<THtNode*> created;
  for (THtNode* n : *this) {
    THtNode* c = n->CreateChild(n->GetElementClass(Tag, nullptr));
    if (!c) continue;
    c->SetTag(Tag);
    created.push_back(c);
  }
  ReplaceItems(created);
  return this;
}

THtNodeList* THtNodeList::Each(void* Func) {
  for (THtNode* n : *this) n->CallEachFunction(Func);
  return this;
}

void THtNodeList::Remove() {
  RequireNotOwning(u"Remove");
  // Nodes inside another item, and repeated items, go with the deletion that frees them first,
  // so no freed node is reached again.
  std::vector<THtNode*> outer = OutermostItems(*this);
  // Emptied before the deletions, so the list never holds a node that is already freed.
  ExtractAll();
  for (size_t i = outer.size(); i-- > 0;) {
    THtNode* n = outer[i];
    // A root has no parent to delete it; it leaves the list but stays alive.
    if (n->FParent) n->FParent->DeleteChild(n);
  }
}

// Sorts the items L to R, both included, in place. Items that compare equal may be swapped, so
// their earlier order is not kept.
template <typename Less>
void THtNodeList::QuickSort(int32_t L, int32_t R, Less&& CompareToPivot, bool SwapInParents) {
  // Hoare partitioning around the middle item. The smaller part is sorted by recursion and the
  // larger one by the loop, so the stack stays logarithmic whatever the input.
  while (L < R) {
    int32_t I = L, J = R;
    // Kept as a node and not as an index, because the exchanges below can move it.
    THtNode* pivot = GetNode((L + R) / 2);
    do {
      // The bounds only matter for a comparison that is not a consistent order (a script's).
      while (I < R && CompareToPivot(GetNode(I), pivot) < 0) ++I;
      while (J > L && CompareToPivot(GetNode(J), pivot) > 0) --J;
      if (I <= J) {
        if (I != J) {
          THtNode* a = GetNode(I);
          THtNode* b = GetNode(J);
          // Bypasses this class's Exchange, as SortAndRelink rebuilds all links once at the end.
          TList::Exchange(I, J);
          // For a result set, siblings also change places in their parent's child list. If this
          // list is that child list, the swap is already done and a second would undo it.
          if (SwapInParents && a->FParent && a->FParent == b->FParent && a->FParent->FNodes != this)
            a->FParent->Exchange(a, b);
        }
        ++I;
        --J;
      }
    } while (I <= J);
    // With L = 0, R = 9, J = 2 and I = 3, items 0 to 2 are sorted by recursion and the loop goes
    // on with 3 to 9.
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J, CompareToPivot, SwapInParents);
      L = I;
    } else {
      if (I < R) QuickSort(I, R, CompareToPivot, SwapInParents);
      R = J;
    }
  }
}

template <typename Less>
void THtNodeList::SortAndRelink(Less&& CompareToPivot, bool SwapInParents) {
  // Swapping items must not free them, and an owning list's sibling links follow the new order
  // also when a comparison raises.
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  try {
    if (Count() > 1) QuickSort(0, Count() - 1, CompareToPivot, SwapInParents);
  } catch (...) {
    SetOwnsObjects(owns);
    // Swaps made before the exception stay, so the links must follow the partly sorted order.
    if (owns) RelinkAll();
    throw;
  }
  SetOwnsObjects(owns);
  if (owns) RelinkAll();
}

void THtNodeList::SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc) {
  struct Key {
    String Name;
    bool Asc;
  };
  std::vector<Key> keys;
  size_t start = 0;
  // The test includes the end, so an empty AttrName or a trailing comma still gives a key with an
  // empty name.
  while (start <= AttrName.size()) {
    size_t comma = AttrName.find(u',', start);
    String k = AttrName.substr(start, comma == String::npos ? String::npos : comma - start);
    bool asc = Asc;
    // With Asc true, "price,^name" sorts by rising price and, among equal prices, by falling name;
    // Asc false turns both round.
    if (!k.empty() && k[0] == u'^') {
      k.erase(0, 1);
      asc = !Asc;
    }
    keys.push_back({k, asc});
    if (comma == String::npos) break;
    start = comma + 1;
  }
  auto cmp = [&](THtNode* a, THtNode* b) {
    for (const Key& k : keys) {
      int r = CompareValues(a->GetAttribute(k.Name), b->GetAttribute(k.Name), Compare);
      if (!k.Asc) r = -r;
      // A later key is consulted only when all earlier ones are equal.
      if (r != 0) return r;
    }
    return 0;
  };
  // Sorting a result set by attribute leaves the tree's own order untouched.
  SortAndRelink(cmp, false);
}

void THtNodeList::SortElements(void* Func, bool Asc) {
  auto cmp = [&](THtNode* a, THtNode* b) {
    int32_t r = a->CallCompareFunction(Func, b);
    return Asc ? r : -r;
  };
  // Unlike SortbyAttr, this also reorders siblings in the tree when the list is a result set.
  SortAndRelink(cmp, true);
}

}  // namespace qv
