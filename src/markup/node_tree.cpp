#include "markup/node_tree.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <vector>

#include "foundation/date_parsing.h"
#include "foundation/number_routines.h"
#include "foundation/parallel.h"
#include "foundation/robin_hood_dictionary.h"
#include "markup/attributes.h"
#include "markup/node_arena.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

const THtNodeClassRef THtNode::ClassRef{u"THtNode", nullptr, []() -> THtNode* { return new THtNode(); }};

namespace {

// The node after n in document order, staying inside the subtree of top (n itself excluded).
const THtNode* NextInSubtree(const THtNode* n, const THtNode* top) {
  if (n->FNodes && n->FNodes->Count() > 0) return n->FNodes->GetNode(0);
  while (n != top) {
    if (n->FNextSibling) return n->FNextSibling;
    n = n->FParent;
  }
  return nullptr;
}

String TwoDigitsOf(int32_t v) {
  String s;
  s += Char(u'0' + (v / 10) % 10);
  s += Char(u'0' + v % 10);
  return s;
}

String FourDigitsOf(int32_t v) {
  String s = rtl::IntToStr(v);
  while (s.size() < 4) s.insert(s.begin(), u'0');
  return s;
}

String DatePart(rtl::TDateTime v) {
  int32_t y, m, d;
  rtl::DecodeDate(v, y, m, d);
  return FourDigitsOf(y) + u'-' + TwoDigitsOf(m) + u'-' + TwoDigitsOf(d);
}

String TimePart(rtl::TDateTime v) {
  int32_t h, n, s, ms;
  rtl::DecodeTime(v, h, n, s, ms);
  return TwoDigitsOf(h) + u':' + TwoDigitsOf(n) + u':' + TwoDigitsOf(s);
}

rtl::TDateTime ReadDate(const String& v, StringView mask) {
  if (v.empty()) return 0;
  try {
    return StrToDateTimeMask(v, mask);
  } catch (const rtl::Exception&) {
    return 0;  // a malformed value reads as no date
  }
}

String DotDecimal(String s) {
  for (Char& c : s)
    if (c == u',') c = u'.';
  return s;
}

}  // namespace

uint32_t TagHash(StringView Tag) {
  // Every node built computes this; the usual short tag is lowered on the stack.
  Char buf[64];
  if (Tag.size() <= std::size(buf)) {
    for (size_t i = 0; i < Tag.size(); ++i) buf[i] = rtl::AsciiLower(Tag[i]);
    return HashChars(buf, int32_t(Tag.size()));
  }
  String lowered = rtl::AsciiLowerCase(Tag);
  return HashChars(lowered.data(), int32_t(lowered.size()));
}

namespace {
// The hash of the empty tag, which every new node starts with, computed once.
uint32_t EmptyTagHash() {
  static const uint32_t h = TagHash(StringView());
  return h;
}
}  // namespace

THtNode::THtNode() : FTagHash(EmptyTagHash()) {}

namespace {

inline THtNode* NodeAt(void** Items, int32_t I) { return static_cast<THtNode*>(static_cast<TObject*>(Items[I])); }

}  // namespace

// The nodes still to free on a thread while a tree is freed there, without memory of its own:
// the child lists handed over are kept whole, as ranges of their item arrays, one for each level
// of the subtree being freed (nothing is written into the children). Lists handed over beyond
// kDepth levels put their children in a chain through the FNextSibling links (a node waiting
// here is in no list any more).
struct THtFreeChain {
  struct TRange {
    void** Items;
    int32_t Next, End;
    // Freed when its range is done; null for a part of a list that another range frees.
    THtNodeList* List;
  };
  static constexpr size_t kDepth = 128;
  TRange Ranges[kDepth];
  size_t Depth = 0;
  THtNode* Chain = nullptr;
  size_t ChainCount = 0;
  // A child list of many nodes from more than one arena was handed over (a tree read in pieces),
  // whose freeing other threads may share.
  bool Shareable = false;

  // The list's children, first child next: they are freed in document order (the order a tree
  // read from text was allocated in).
  void Push(THtNodeList* List) noexcept {
    void** items = List->List();
    const int32_t n = List->Count();
    if (n >= kShareableList && !Shareable) {
      // Only nodes that may be freed anywhere (plain XML nodes) come from arenas at all.
      auto arenaOf = [items](int32_t i) {
        const THtNode* c = NodeAt(items, i);
        return c->MayBeFreedOnAnyThread() ? THtNodeArena::Of(c) : nullptr;
      };
      THtNodeArena* first = arenaOf(0);
      Shareable = first && (arenaOf(n / 2) != first || arenaOf(n - 1) != first);
    }
    if (n > 0 && Depth < kDepth) {
      Ranges[Depth++] = {items, 0, n, List};
      return;
    }
    for (int32_t i = n; i-- > 0;) {
      PushNode(NodeAt(items, i));
      items[i] = nullptr;
    }
    FreeList(List);
  }
  void PushNode(THtNode* N) noexcept {
    N->FNextSibling = Chain;
    Chain = N;
    ++ChainCount;
  }
  // The next node to free, taken out of its list; null when none is left.
  THtNode* Pop() noexcept {
    while (Depth > 0) {
      TRange& r = Ranges[Depth - 1];
      if (r.Next < r.End) {
        THtNode* c = NodeAt(r.Items, r.Next);
        r.Items[r.Next++] = nullptr;
        if (r.Next == r.End) Finish();
        c->FParent = nullptr;
        return c;
      }
      Finish();
    }
    if (!Chain) return nullptr;
    THtNode* c = Chain;
    Chain = c->FNextSibling;
    --ChainCount;
    c->FNextSibling = nullptr;
    c->FParent = nullptr;
    return c;
  }
  size_t Count() const noexcept {
    size_t n = ChainCount;
    for (size_t k = 0; k < Depth; ++k) n += size_t(Ranges[k].End - Ranges[k].Next);
    return n;
  }
  // Ends the range on top: its list (every slot cleared) goes.
  void Finish() noexcept {
    const TRange r = Ranges[--Depth];
    if (r.List) FreeList(r.List);
  }
  static void FreeList(THtNodeList* List) noexcept {
    List->Pack();
    delete List;
  }
  static constexpr int32_t kShareableList = 64;
};

namespace {

// The pending nodes of the tree being freed on this thread; a node freed meanwhile hands its
// children to it instead of freeing them itself, so that freeing never recurses.
thread_local THtFreeChain* tPendingFree = nullptr;

}  // namespace

THtNode::~THtNode() {
  delete FAttributes;
  FAttributes = nullptr;
  if (!FNodes) return;
  THtNodeList* list = FNodes;
  FNodes = nullptr;
  if (tPendingFree) {
    tPendingFree->Push(list);
    return;
  }
  // Freeing a whole tree hands back what its objects took from their arena at once.
  THtNodeArena::TReleaseBatch batch;
  THtFreeChain pending;
  pending.Push(list);
  tPendingFree = &pending;
  size_t freed = 0;
  bool shared = false;
  while (THtNode* c = pending.Pop()) {
    delete c;
    // A tree still going after many nodes is large: if it was read in pieces (its nodes come from
    // several arenas, and their heap blocks from as many threads), the rest is shared with other
    // threads. A tree made on one thread is not: threads freeing blocks of one heap at once
    // mostly wait on each other.
    if (!shared && (++freed & (kFreeAloneNodes - 1)) == 0 && pending.Shareable &&
        pending.Count() >= kFreeSharedMinSubtrees) {
      shared = true;
      FreeShared(pending);
    }
  }
  tPendingFree = nullptr;
}

void THtNode::FreeShared(THtFreeChain& Pending) noexcept {
  // The ranges waiting on this thread are cut into runs that the threads take one at a time, so
  // that a thread done early takes more. A node that may only be freed here is put back for this
  // thread, which frees it after the others are done. Nothing here takes memory from the heap:
  // the runs are parts of the item arrays, in an array of fixed size.
  const size_t total = Pending.Count() - Pending.ChainCount;
  const size_t threads = std::min({WorkThreads(), total / (kFreeSharedMinSubtrees / 2), kMaxWorkThreads});
  if (threads < 2) return;
  struct TRun {
    void** Items;
    int32_t From, To;
    // A run that opens a subtree of many children passes half of them to another thread, once:
    // more threads on the children of one subtree would wait on each other in the heap.
    bool MayPass;
  };
  constexpr size_t kRunsPerThread = 4;
  // Each range of the stack gives at least one run; every run passes on at most once; a list
  // passed on is freed once all threads are done.
  constexpr size_t kMaxRuns = 2 * (kRunsPerThread * kMaxWorkThreads + THtFreeChain::kDepth);
  struct TWork {
    std::mutex Lock;
    // Signalled when a run is passed on, and when no thread is busy any more.
    std::condition_variable Changed;
    TRun Runs[kMaxRuns];
    size_t RunCount = 0;
    THtNodeList* Lists[kMaxRuns];
    size_t ListCount = 0;
    size_t Busy = 0;
  } work;
  // Each range of the stack, bottom first (the top is the part of the tree freed next), is cut into
  // runs of about total / (threads * kRunsPerThread) nodes; the runs are taken from the back, so
  // that the threads start in different parts of the tree: the heap blocks of one part were mostly
  // allocated together (by one thread, when the text was read in pieces), and threads freeing
  // them at once would wait on each other.
  const size_t runLength = std::max<size_t>(total / (threads * kRunsPerThread), 1);
  {
    TRun cut[kMaxRuns / 2];
    size_t n = 0;
    for (size_t k = 0; k < Pending.Depth; ++k) {
      THtFreeChain::TRange& r = Pending.Ranges[k];
      const size_t size = size_t(r.End - r.Next);
      if (size == 0) continue;
      const size_t parts = std::min<size_t>(std::max<size_t>(size / runLength, 1), kRunsPerThread * kMaxWorkThreads);
      int32_t taken = r.Next;
      for (size_t p = 0; p < parts && n < kMaxRuns / 2; ++p) {
        const int32_t to = int32_t(size_t(r.Next) + size * (p + 1) / parts);
        cut[n++] = {r.Items, taken, to, true};
        taken = to;
      }
      // The runs take these items; the list stays with its range and is freed here afterwards.
      r.Next = taken;
    }
    // The threads' parts of the tree in turn, round by round: the first run of every part is taken
    // first (runs are taken from the back).
    const size_t stride = (n + threads - 1) / threads;
    size_t back = n;
    for (size_t round = 0; round < stride; ++round)
      for (size_t part = 0; part < threads; ++part)
        if (const size_t k = part * stride + round; k < n) work.Runs[--back] = cut[k];
    work.RunCount = n;
  }
  THtFreeChain kept[kMaxWorkThreads];
  auto freeRuns = [&work](THtFreeChain* Kept) {
    THtFreeChain* outer = tPendingFree;
    THtNodeArena::TReleaseBatch batch;
    for (;;) {
      TRun run;
      {
        // Without runs, wait while others are busy: they may still pass work on.
        std::unique_lock<std::mutex> hold(work.Lock);
        work.Changed.wait(hold, [&work] { return work.RunCount > 0 || work.Busy == 0; });
        if (work.RunCount == 0) break;
        run = work.Runs[--work.RunCount];
        ++work.Busy;
      }
      THtFreeChain nodes;
      tPendingFree = &nodes;
      auto freeOne = [&](THtNode* c) {
        if (!c->MayBeFreedOnAnyThread()) {
          Kept->PushNode(c);
          return;
        }
        delete c;
        // The subtree just opened has many children: half of them go to another thread.
        if (run.MayPass && nodes.Depth > 0) {
          THtFreeChain::TRange& top = nodes.Ranges[nodes.Depth - 1];
          if (size_t(top.End - top.Next) >= kFreeSharedPassOn && top.List) {
            run.MayPass = false;
            const int32_t mid = top.Next + (top.End - top.Next) / 2;
            {
              std::lock_guard<std::mutex> hold(work.Lock);
              work.Runs[work.RunCount++] = {top.Items, mid, top.End, false};
              work.Lists[work.ListCount++] = top.List;
            }
            top.End = mid;
            top.List = nullptr;
            work.Changed.notify_one();
          }
        }
      };
      for (int32_t i = run.From; i < run.To; ++i) {
        THtNode* c = NodeAt(run.Items, i);
        run.Items[i] = nullptr;
        c->FParent = nullptr;
        freeOne(c);
        while (THtNode* d = nodes.Pop()) freeOne(d);
      }
      bool last;
      {
        std::lock_guard<std::mutex> hold(work.Lock);
        last = --work.Busy == 0 && work.RunCount == 0;
      }
      if (last) work.Changed.notify_all();
    }
    tPendingFree = outer;
  };
  RunOnThreads(threads, [&](size_t k) { freeRuns(&kept[k]); });
  for (size_t k = 0; k < work.ListCount; ++k) THtFreeChain::FreeList(work.Lists[k]);
  for (THtFreeChain& k : kept)
    while (THtNode* c = k.Pop()) Pending.PushNode(c);
}

THtNodeList* THtNode::GetNodes() {
  if (!FNodes) {
    FNodes = new THtNodeList(true, false);
    // Room for two costs the heap no more than room for one, and saves the first regrowth.
    FNodes->SetCapacity(2);
  }
  return FNodes;
}

void THtNode::SetParent(THtNode* Value) { FParent = Value; }

void THtNode::SetContent(const String& Value) { FContent = Value; }

void THtNode::CallEachFunction(void*) {}

int32_t THtNode::CallCompareFunction(void*, THtNode*) { return 0; }

THtNodeClass THtNode::GetElementClass(const String& ATag, THtNode* ARoot) {
  if (ARoot) return ARoot->GetElementClass(ATag, nullptr);
  if (FParent) return Root()->GetElementClass(ATag, nullptr);
  return ClassType();
}

void THtNode::AppendChild(THtNode* Node) { GetNodes()->Add(Node); }

THtNode* THtNode::CreateChild(THtNodeClass NodeClass) {
  if (!NodeClass) return nullptr;
  THtNode* n = NodeClass->Create();
  n->FParent = this;
  AppendChild(n);
  return n;
}

void THtNode::CreateAttributes() { FAttributes = new THtAttributes(false); }

THtNode* THtNode::AddChild(THtNodeClass NodeClass) {
  if (!NodeClass) return nullptr;
  THtNode* n = NodeClass->Create();
  n->SetParent(this);
  AppendChild(n);
  return n;
}

void THtNode::DeleteChild(THtNode* E) {
  int32_t i = FNodes ? FNodes->IndexOfNode(E) : -1;
  if (i < 0) throw rtl::Exception(u"Child node not found");
  FNodes->Delete(i);
}

void THtNode::DeleteAllChildren() {
  if (FNodes) FNodes->Clear();
}

TRef<THtNodeList> THtNode::GetJQueryList(const String&, bool) { return nullptr; }

String THtNode::TextContent() {
  String r = FContent;
  if (FNodes)
    for (THtNode* c : *FNodes) r += c->FTag.empty() ? c->FContent : c->TextContent();
  return r;
}

bool THtNode::SetAttribute(const String& Name, const String& Value) {
  if (!FAttributes) {
    if (Value.empty()) return false;
    CreateAttributes();
    FAttributes->Add(Name, Value);
    return true;
  }
  int32_t i;
  if (FAttributes->Find(Name, i)) {
    if (FAttributes->GetValue(i) == Value) return false;
    FAttributes->SetValue(i, Value);
    return true;
  }
  FAttributes->SetAttribute(Name, Value);
  return true;
}

void THtNode::SetTag(const String& Value) {
  const uint32_t hash = TagHash(Value);
  FTag.Assign(Value, hash);
  FTagHash = hash;
}

int32_t THtNode::GetCount() const { return FNodes ? FNodes->Count() : 0; }

THtNode* THtNode::GetNode(int32_t Index) const { return FNodes ? FNodes->GetNode(Index) : nullptr; }

THtNode* THtNode::AddNode(THtNode* Node) {
  if (Node == this || HasAsParent(Node)) throw rtl::EListError(u"A node cannot be added below itself");
  if (Node->FParent && Node->FParent->FNodes) Node->FParent->FNodes->RemoveItem(Node);
  AppendChild(Node);
  Node->FParent = this;
  return Node;
}

void THtNode::Exchange(THtNode* Node1, THtNode* Node2) {
  if (!FNodes) throw rtl::EListError(u"List index out of bounds (-1)");
  FNodes->Exchange(FNodes->IndexOfNode(Node1), FNodes->IndexOfNode(Node2));
}

THtNode* THtNode::PreviousSibling() const {
  if (!FParent || !FParent->FNodes) return nullptr;
  int32_t i = FParent->FNodes->IndexOfNode(this);
  return i > 0 ? FParent->FNodes->GetNode(i - 1) : nullptr;
}

THtNode* THtNode::NextNode() const {
  if (FNodes && FNodes->Count() > 0) return FNodes->GetNode(0);
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return n->FNextSibling;
  return nullptr;
}

THtNode* THtNode::PreviousNode() const {
  if (THtNode* p = PreviousSibling()) return p->Last();
  return FParent;
}

THtNode* THtNode::Last() const {
  const THtNode* n = this;
  while (n->FNodes && n->FNodes->Count() > 0) n = n->FNodes->GetNode(n->FNodes->Count() - 1);
  return const_cast<THtNode*>(n);
}

THtNode* THtNode::LastChild() const {
  return FNodes && FNodes->Count() > 0 ? FNodes->GetNode(FNodes->Count() - 1) : nullptr;
}

THtNode* THtNode::FirstChildTag() const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (!c->FTag.empty() && c->FTag != u"!") return c;
  return nullptr;
}

THtNode* THtNode::LastChildTag() const {
  if (FNodes)
    for (int32_t i = FNodes->Count() - 1; i >= 0; --i)
      if (!FNodes->GetNode(i)->FTag.empty()) return FNodes->GetNode(i);
  return nullptr;
}

int32_t THtNode::ChildIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int32_t r = 0;
  for (THtNode* c : *FParent->FNodes) {
    if (c == this) break;
    if (!c->FTag.empty()) ++r;
  }
  return r;
}

int32_t THtNode::NodeIndex() const {
  if (!FParent || !FParent->FNodes) return -1;
  return FParent->FNodes->IndexOfNode(this);
}

int32_t THtNode::TagIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int32_t r = 0;
  for (THtNode* c : *FParent->FNodes) {
    if (c == this) break;
    if (c->FTag == FTag) ++r;
  }
  return r;
}

int32_t THtNode::Countof(const String& ATag) const {
  int32_t r = 0;
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == ATag) ++r;
  return r;
}

bool THtNode::HasAsParent(const THtNode* E) const {
  if (!E) return false;
  for (const THtNode* p = FParent; p; p = p->FParent)
    if (p == E) return true;
  return false;
}

bool THtNode::HasParentTag(const String& ATag) const { return UpTo(ATag) != nullptr; }

THtNode* THtNode::UpTo(const String& ATag) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    if (p->FTag == ATag) return p;
  return nullptr;
}

THtNode* THtNode::UpTo(std::initializer_list<String> ATags) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    for (const String& t : ATags)
      if (p->FTag == t) return p;
  return nullptr;
}

THtNode* THtNode::UpTo(const std::vector<String>& ATags) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    for (const String& t : ATags)
      if (p->FTag == t) return p;
  return nullptr;
}

THtNode* THtNode::Root() const {
  const THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return const_cast<THtNode*>(n);
}

String THtNode::Path() const {
  std::vector<const THtNode*> chain;
  for (const THtNode* n = this; n; n = n->FParent) chain.push_back(n);
  String r;
  for (size_t i = chain.size(); i-- > 0;) {
    r += chain[i]->FTag;
    if (i > 0) r += u'/';
  }
  return r;
}

THtNode* THtNode::NodebyName(const String& NodeName) const {
  const THtNode* n = this;
  size_t start = 0;
  while (true) {
    size_t slash = NodeName.find(u'/', start);
    StringView step = StringView(NodeName).substr(start, slash == String::npos ? String::npos : slash - start);
    THtNode* found = nullptr;
    if (n->FNodes)
      for (THtNode* c : *n->FNodes)
        if (c->FTag == step) {
          found = c;
          break;
        }
    if (!found || slash == String::npos) return found;
    n = found;
    start = slash + 1;
  }
}

THtNode* THtNode::FindNode(const String& NodeName) const {
  for (const THtNode* n = NextInSubtree(this, this); n; n = NextInSubtree(n, this))
    if (n->FTag == NodeName) return const_cast<THtNode*>(n);
  return nullptr;
}

THtNode* THtNode::NodebyAttr(const String& AttrName, const String& AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes) {
      int32_t i;
      if (c->FAttributes && c->FAttributes->Find(AttrName, i) && c->FAttributes->GetValue(i) == AttrValue) return c;
    }
  return nullptr;
}

THtNode* THtNode::NodebyNameAttr(const String& NodeName, const String& AttrName, const String& AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes) {
      int32_t i;
      if (c->FTag == NodeName && c->FAttributes && c->FAttributes->Find(AttrName, i) &&
          c->FAttributes->GetValue(i) == AttrValue)
        return c;
    }
  return nullptr;
}

THtNode* THtNode::FindNodebyAttr(const String& NodeName, const String& AttrName, const String& AttrValue) const {
  for (const THtNode* n = NextInSubtree(this, this); n; n = NextInSubtree(n, this))
    if ((NodeName.empty() || n->FTag == NodeName) && n->GetAttribute(AttrName) == AttrValue)
      return const_cast<THtNode*>(n);
  return nullptr;
}

THtNode* THtNode::NodebyNameIndex(const String& AName, int32_t Index) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == AName && Index-- == 0) return c;
  return nullptr;
}

String THtNode::GetAttribute(const String& Name) const {
  return FAttributes ? FAttributes->GetAttribute(Name) : String();
}

bool THtNode::HasAttribute(const String& AttrName) const {
  return FAttributes && FAttributes->Indexof(AttrName) >= 0;
}

bool THtNode::HasAttributeValue(const String& AttrName, const String& AttrValue) const {
  int32_t i;
  if (FAttributes && FAttributes->Find(AttrName, i)) return FAttributes->GetValue(i) == AttrValue;
  return AttrValue.empty();
}

void THtNode::CopyAttributesFrom(const THtNode* Source) {
  if (!Source || !Source->FAttributes || Source == this) return;
  const THtAttributes& a = *Source->FAttributes;
  for (int32_t i = 0; i < a.Count; ++i) SetAttr(a.GetName(i), a.GetValue(i));
}

int32_t THtNode::GetAttrI(const String& AttrName) const { return rtl::StrToInt(GetAttribute(AttrName)); }

void THtNode::SetAttrI(const String& AttrName, int32_t AttrValue) { SetAttr(AttrName, rtl::IntToStr(AttrValue)); }

double THtNode::GetAttrF(const String& AttrName) const { return FastStrToFloat(GetAttribute(AttrName)); }

void THtNode::SetAttrF(const String& AttrName, double AttrValue) {
  SetAttr(AttrName, DotDecimal(rtl::FormatFloat(u"0.##", AttrValue)));
}

void THtNode::SetFloat(const String& AttrName, double Value) { SetAttr(AttrName, DotDecimal(rtl::FloatToStr(Value))); }

bool THtNode::GetAttrB(const String& AttrName) const {
  String v = GetAttribute(AttrName);
  return v == u"1" || v == u"true" || v == u"on";
}

void THtNode::SetAttrB(const String& AttrName, bool AttrValue) { SetAttr(AttrName, AttrValue ? u"1" : u"0"); }

rtl::TDateTime THtNode::GetDateTime(const String& AttrName) const {
  return ReadDate(GetAttribute(AttrName), u"yyyy-mm-dd hh:nn:ss");
}

void THtNode::SetDateTime(const String& AttrName, rtl::TDateTime Value) {
  SetAttr(AttrName, DatePart(Value) + u'T' + TimePart(Value));
}

TDate THtNode::GetDate(const String& AttrName) const { return ReadDate(GetAttribute(AttrName), u"yyyy-mm-dd"); }

void THtNode::SetDate(const String& AttrName, TDate Value) { SetAttr(AttrName, DatePart(Value)); }

TTime THtNode::GetTime(const String& AttrName) const { return ReadDate(GetAttribute(AttrName), u"hh:nn:ss"); }

void THtNode::SetTime(const String& AttrName, TTime Value) { SetAttr(AttrName, TimePart(Value)); }

}  // namespace qv
