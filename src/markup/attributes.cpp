/*
 * Keeps a node's attributes as an array sorted by name, searches and edits it, and writes it out
 * as escaped text. Lookups go through Find, and its index on a miss is where the insertions then
 * open a gap, so search and sort must share one comparison. Factories build list and entries in
 * one block. A change of names first turns packed entries into plain ones, and growth moves
 * entries out of the block into a heap array, while a change of value works in place. Entries from
 * Count up to the array's size are spare and hold no attribute.
 */
#include "markup/attributes.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/fast_string.h"

namespace qv {

namespace {

// The order of names in a list. Case-sensitive lists use plain code-unit order. Otherwise the
// first characters are compared folded to lower case and the rest folded to upper case, so the
// six characters between 'Z' and 'a' sort after the letters except in the first position.
int CompareAttributeNames(StringView a, StringView b, bool caseSensitive) {
  if (caseSensitive) return a.compare(b);
  // An empty name sorts before the others; this also guards the reads of the first characters
  // below.
  if (a.empty() || b.empty()) return int(a.size()) - int(b.size());
  Char fa = rtl::AsciiLower(a[0]), fb = rtl::AsciiLower(b[0]);
  if (fa != fb) return fa < fb ? -1 : 1;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    Char ca = rtl::AsciiUpper(a[i]), cb = rtl::AsciiUpper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// ExtraLength only sizes the buffer, so a wrong value costs memory or a reallocation but leaves
// the text right. One measure serves HTML and XML because "&nbsp;" and "&#160;" are both six
// characters long.
String Escape(const String& S, int32_t ExtraLength, bool xml) {
  if (S.empty()) return String();
  if (ExtraLength < 0) {
    ExtraLength = AttributeEscapeLength(S);
    if (ExtraLength == 0) return S;
  }
  String r;
  r.reserve(S.size() + size_t(ExtraLength));
  for (Char c : S) {
    if (c > 0xFF || AttributeEscapeExtra[c] == 0) {
      r.push_back(c);
      continue;
    }
    char ref[8];
    const int n = EscapeReference(c, !xml, ref);
    for (int k = 0; k < n; ++k) r.push_back(Char(ref[k]));
  }
  return r;
}

}  // namespace

// The sum runs in 64 bits and is capped, so a huge string cannot wrap to a negative number, which
// Escape would take as a request to measure.
int32_t AttributeEscapeLength(StringView S) {
  int64_t n = 0;
  for (Char c : S)
    if (c <= 0xFF) n += AttributeEscapeExtra[c];
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

String EscapeAttributeValue(const String& S, int32_t ExtraLength) { return Escape(S, ExtraLength, false); }

String EscapeXMLAttributeValue(const String& S, int32_t ExtraLength) { return Escape(S, ExtraLength, true); }

// ---- The entry array ----

THtAttributeArray::THtAttributeArray(const THtAttributeArray& Other) {
  if (Other.FSize == 0) return;
  auto* items = new THtAttribute[Other.FSize];
  try {
    for (uint32_t i = 0; i < Other.FSize; ++i) {
      if (Other.FPacked) {
        items[i].Name = *Other.PackedItems()[i].Name;
        items[i].Value = Other.PackedItems()[i].Value;
      } else {
        items[i] = Other.Items()[i];
      }
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the array is released
    // here.
    delete[] items;
    throw;
  }
  FData = items;
  FSize = Other.FSize;
}

THtAttributeArray& THtAttributeArray::operator=(const THtAttributeArray& Other) {
  if (this != &Other) {
    // The copy is made before the old entries go, so a failed allocation leaves this list as it
    // was. The exchanges below empty the temporary, whose destructor then frees nothing.
    THtAttributeArray copy(Other);
    Destroy();
    FData = std::exchange(copy.FData, nullptr);
    FSize = std::exchange(copy.FSize, 0);
    FEmbedded = false;
    FPacked = false;
  }
  return *this;
}

THtAttributeArray::~THtAttributeArray() { Destroy(); }

// Entries inside the list's block are only destroyed, since their memory goes back with the block;
// a heap array is deleted. The reset fields make a second call harmless.
void THtAttributeArray::Destroy() noexcept {
  // Packed names belong to the arena, which outlives the list.
  if (FPacked) std::destroy(PackedItems(), PackedItems() + FSize);
  else if (FEmbedded) std::destroy(Items(), Items() + FSize);
  else delete[] Items();
  FData = nullptr;
  FSize = 0;
  FEmbedded = false;
  FPacked = false;
}

void THtAttributeArray::resize(size_t N) {
  if (N <= FSize && !FPacked) return;
  N = std::max<size_t>(N, FSize);
  auto* grown = new THtAttribute[N];
  if (FPacked) {
    try {
      // Names are copied because other lists may point to the same strings. As copying can throw,
      // all names are done before the first value is moved, so a failure leaves the packed entries
      // whole.
      for (uint32_t i = 0; i < FSize; ++i) grown[i].Name = *PackedItems()[i].Name;
    } catch (...) {
      delete[] grown;
      throw;
    }
    for (uint32_t i = 0; i < FSize; ++i) grown[i].Value = std::move(PackedItems()[i].Value);
  } else {
    std::move(begin(), end(), grown);
  }
  Destroy();
  FData = grown;
  FSize = uint32_t(N);
}

// ---- The list ----

// A list of n entries made by make(entry storage) in one block with the list: from the arena, or
// from the heap. The block is allocated through the class's own operator (so that delete gives it
// back) and the list built in place.
template <typename TEntry, typename MakeEntries>
THtAttributes* THtAttributes::CreateInBlock(size_t n, bool caseSensitive, THtNodeArena* arena, MakeEntries&& make) {
  // The list's size rounded up to the entry's alignment: 44 bytes with an alignment of 8 would
  // give (44 + 7) / 8 * 8 = 48, where the first entry starts.
  constexpr size_t head = (sizeof(THtAttributes) + alignof(TEntry) - 1) / alignof(TEntry) * alignof(TEntry);
  void* block = THtNodeArena::Allocate(head + n * sizeof(TEntry), arena);
  auto* entries = reinterpret_cast<TEntry*>(static_cast<char*>(block) + head);
  try {
    // The entries are built before the list exists, so if this throws there is no list to destroy
    // and releasing the block is enough; make has to destroy what it had built.
    make(entries);
  } catch (...) {
    THtNodeArena::Free(block);
    throw;
  }
  return ::new (block) THtAttributes(caseSensitive, entries, n, std::is_same_v<TEntry, THtPackedAttribute>);
}

THtAttributes::THtAttributes(bool ACaseSensitive, void* Embedded, size_t N, bool APacked)
    : CaseSensitive(ACaseSensitive) {
  // An empty list keeps the default array, with no pointer into the block.
  if (N == 0) return;
  List.FData = Embedded;
  List.FSize = uint32_t(N);
  List.FEmbedded = true;
  List.FPacked = APacked;
  Count = int32_t(N);
}

THtAttributes* THtAttributes::CreateFilled(THtAttribute* Entries, int32_t N, bool ACaseSensitive,
                                           THtNodeArena* Arena) {
  const size_t n = N > 0 ? size_t(N) : 0;
  return CreateInBlock<THtAttribute>(n, ACaseSensitive, Arena, [&](THtAttribute* to) {
    std::uninitialized_move(Entries, Entries + n, to);  // moving strings cannot fail
  });
}

namespace {

// Copies of the n entries that sources point to, built in place; on a failure the copies made
// so far are destroyed again.
template <typename TEntry>
void CopyEntries(const TEntry* const* sources, size_t n, TEntry* to) {
  size_t done = 0;
  try {
    // Copying a packed entry copies the pointer to its name, so the name stays shared, while the
    // value is a string of its own.
    for (; done < n; ++done) ::new (to + done) TEntry(*sources[done]);
  } catch (...) {
    std::destroy(to, to + done);
    throw;
  }
}

}  // namespace

THtAttributes* THtAttributes::CreateCopied(const THtAttribute* const* Sources, int32_t N, bool ACaseSensitive,
                                           THtNodeArena* Arena) {
  const size_t n = N > 0 ? size_t(N) : 0;
  return CreateInBlock<THtAttribute>(n, ACaseSensitive, Arena, [&](THtAttribute* to) { CopyEntries(Sources, n, to); });
}

THtAttributes* THtAttributes::CreatePacked(const THtPackedAttribute* const* Sources, int32_t N, THtNodeArena& Arena) {
  const size_t n = N > 0 ? size_t(N) : 0;
  return CreateInBlock<THtPackedAttribute>(n, true, &Arena,
                                           [&](THtPackedAttribute* to) { CopyEntries(Sources, n, to); });
}

// With "class", "href", "id" and a search for "for", the middle "href" is too high, then "class"
// is too low, and lo ends at 1, the place before "href". An empty name gives false with index 0,
// so inserting callers test for it themselves.
bool THtAttributes::Find(StringView AttrName, int32_t& Index) const {
  Index = 0;
  if (Count == 0 || AttrName.empty()) return false;
  int32_t lo = 0, hi = Count - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int cmp = CompareAttributeNames(GetName(mid), AttrName, CaseSensitive);
    if (cmp == 0) {
      Index = mid;
      return true;
    }
    if (cmp < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  Index = lo;
  return false;
}

int32_t THtAttributes::Indexof(StringView AttrName) const {
  int32_t i;
  return Find(AttrName, i) ? i : -1;
}

String THtAttributes::GetAttribute(StringView Name) const {
  int32_t i;
  return Find(Name, i) ? GetValue(i) : String();
}

// The slot returned may still hold old or moved-from strings, so the caller has to set both name
// and value. The reference lasts until the array next grows.
THtAttribute& THtAttributes::OpenAt(int32_t Index) {
  // The array grows geometrically, so a tag with many attributes costs amortised constant
  // growth per insertion; entries beyond Count are spare. It starts with a single entry: most
  // elements carry one or two attributes, and every node of a tree keeps its own list.
  Unpack();
  // A list built in one block has no spare entries: with three, the first insertion moves it to a
  // heap array of six. The minimum of 1 is needed because doubling zero stays zero.
  if (size_t(Count) >= List.size()) List.resize(std::max<size_t>(1, List.size() * 2));
  // The ranges overlap and shift up by one, so the last entry has to move first.
  std::move_backward(List.begin() + Index, List.begin() + Count, List.begin() + Count + 1);
  ++Count;
  return List[size_t(Index)];
}

void THtAttributes::AssignRead(std::vector<TReadEntry>& Entries) {
  Count = 0;
  if (Entries.empty()) return;
  std::vector<uint32_t> order(Entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  const bool cs = CaseSensitive;
  // Stability matters: equal names stay in tag order, so the first of a group is the earliest in
  // the tag and the last bare one found is the latest.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return CompareAttributeNames(Entries[a].Name, Entries[b].Name, cs) < 0;
  });
  // Counting the distinct names first lets the array grow at most once, to the exact number
  // needed.
  size_t names = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (i == 0 || CompareAttributeNames(Entries[order[i - 1]].Name, Entries[order[i]].Name, cs) != 0) ++names;
  Unpack();
  if (List.size() < names) List.resize(names);
  // Nothing below allocates: the strings move.
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    TReadEntry& first = Entries[order[i]];
    TReadEntry* bare = first.Bare ? &first : nullptr;
    // For x=1, X=2 and a bare x in a case-insensitive list, the group is all three entries and the
    // result is a single x whose value is "x". Without the bare one the value would be "1".
    for (; j < order.size() && CompareAttributeNames(first.Name, Entries[order[j]].Name, cs) == 0; ++j)
      if (Entries[order[j]].Bare) bare = &Entries[order[j]];
    THtAttribute& a = List[size_t(Count++)];
    a.Value = std::move(bare ? bare->Value : first.Value);
    // The name may leave only now, since the loop above compares the group against it.
    a.Name = std::move(first.Name);
    // Lowering the case after sorting cannot upset the order, because the comparison ignored case
    // already.
    if (!cs)
      for (Char& c : a.Name) c = rtl::AsciiLower(c);
    i = j;
  }
  Entries.clear();
}

// Index must come from Find for this Name, or the order breaks. Name and Value must not refer to
// strings of this list, as OpenAt shifts entries before they are read.
void THtAttributes::InsertAt(int32_t Index, StringView Name, const String& Value) {
  THtAttribute& a = OpenAt(Index);
  a.Name = CaseSensitive ? String(Name) : rtl::AsciiLowerCase(Name);
  a.Value = Value;
}

void THtAttributes::InsertMoved(int32_t Index, String&& Name, String&& Value) {
  THtAttribute& a = OpenAt(Index);
  a.Name = std::move(Name);
  if (!CaseSensitive)
    for (Char& c : a.Name) c = rtl::AsciiLower(c);
  a.Value = std::move(Value);
}

void THtAttributes::SetAttribute(StringView Name, const String& Value) {
  int32_t i;
  if (Find(Name, i)) {
    // Only the value is touched, so a packed list stays packed and keeps its shared names.
    if (GetValue(i) != Value) ValueAt(i) = Value;
    return;
  }
  if (Name.empty()) return;  // names are never empty
  InsertAt(i, Name, Value);
}

void THtAttributes::SetAttribute(String&& Name, String&& Value) {
  int32_t i;
  if (Find(Name, i)) {
    ValueAt(i) = std::move(Value);
    return;
  }
  if (Name.empty()) return;  // names are never empty
  InsertMoved(i, std::move(Name), std::move(Value));
}

void THtAttributes::Add(StringView AttrName, const String& AttrValue) {
  if (AttrName.empty()) return;  // names are never empty
  int32_t i;
  // Only the index matters here, whether or not the name was found.
  Find(AttrName, i);
  InsertAt(i, AttrName, AttrValue);
}

void THtAttributes::ClearAttr(StringView Name) {
  int32_t i;
  if (!Find(Name, i)) return;
  // Unpacking keeps the order, so the index found above still holds.
  Unpack();
  std::move(List.begin() + i + 1, List.begin() + Count, List.begin() + i);
  --Count;
  // The vacated last slot becomes spare; resetting it drops the strings left there.
  List[size_t(Count)] = THtAttribute();
}

String THtAttributes::AsString() const {
  String r;
  for (int32_t i = 0; i < Count; ++i) {
    const String& name = GetName(i);
    const String& value = GetValue(i);
    if (i > 0) r.push_back(u' ');
    r.append(name);
    r.append(u"=\"");
    int32_t extra = AttributeEscapeLength(value);
    r.append(extra == 0 ? value : EscapeAttributeValue(value, extra));
    r.push_back(u'"');
  }
  return r;
}

void THtAttributes::FastAsString(TFastString& FS) const {
  for (int32_t i = 0; i < Count; ++i) {
    const String& name = GetName(i);
    const String& value = GetValue(i);
    FS.AddChar(u' ');
    FS.Add(name);
    // The comparison is exact and stored names are in lower case, so selected="SELECTED" is
    // written in full.
    if (!CaseSensitive && value == name) continue;  // the bare form: " selected"
    FS.Add2Char(u'=', u'"');
    int32_t extra = AttributeEscapeLength(value);
    if (extra == 0) FS.Add(value);
    else FS.Add(CaseSensitive ? EscapeXMLAttributeValue(value, extra) : EscapeAttributeValue(value, extra));
    FS.AddChar(u'"');
  }
}

void THtAttributes::FastAsUTF8String(TFastRawString& FS) const {
  for (int32_t i = 0; i < Count; ++i) {
    const String& name = GetName(i);
    const String& value = GetValue(i);
    FS.AddChar(' ');
    FS.AddUTF8(name);
    FS.Add2Char('=', '"');
    int32_t extra = AttributeEscapeLength(value);
    if (extra == 0) FS.AddUTF8(value);
    else FS.AddUTF8(CaseSensitive ? EscapeXMLAttributeValue(value, extra) : EscapeAttributeValue(value, extra));
    FS.AddChar('"');
  }
}

}  // namespace qv
