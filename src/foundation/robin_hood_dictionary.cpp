/*
 * Implements the slot mechanics once, as templates over the item type, and builds the map variants
 * on them. An insertion grows the array if it is at its load limit, then probes, then opens the
 * slot the probe named; growing after the probe would leave it with a slot of the old array. A
 * probe gives a slot number, or its bitwise NOT (a negative number) when the key is absent.
 * Removal closes the gap by shifting entries back, so a slot number holds only until the next
 * insertion or removal. The loops that look for an empty slot end because the load limit keeps at
 * least one slot empty.
 */
#include "foundation/robin_hood_dictionary.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace qv {

namespace {

// The largest power of two an int32_t can hold; the 64-bit type lets sizes be compared before they
// are narrowed.
constexpr int64_t kMaxCapacity = int64_t(1) << 30;
constexpr int32_t kLargeTable = 100000;

// The capacity for n entries given the present count c.
int32_t CapacityFor(int64_t n, int32_t c) {
  if (n > kMaxCapacity) throw rtl::EOutOfMemory(u"Out of memory");
  // The larger of the two counts, not their sum; a negative n therefore simply means the present
  // count.
  int64_t m = std::max<int64_t>(n, c);
  // The present count picks the load factor, not the request. For n = 200000 an empty table gets
  // 524288 slots, since three quarters of 262144 is only 196608; a table already holding over
  // 100000 entries gets 262144, since seven eighths of that is 229376.
  int shift = c > kLargeTable ? 3 : 2;
  // The load limit must exceed the count, not just equal it: 3 entries do not fit 4 slots (limit
  // 3) and give 8 (limit 6).
  int64_t capacity = 4;
  while (capacity - (capacity >> shift) <= m && capacity < kMaxCapacity) capacity *= 2;
  return int32_t(capacity);
}

// Three quarters, seven eighths for large tables, capacity - 1 at the largest capacity.
int32_t ThresholdFor(int32_t capacity, int32_t count) {
  if (capacity >= kMaxCapacity) return capacity - 1;
  return count > kLargeTable ? capacity - (capacity >> 3) : capacity - (capacity >> 2);
}

template <typename Item>
std::vector<Item> EmptySlots(int32_t capacity) {
  std::vector<Item> items(static_cast<size_t>(capacity));
  // Zeroed slots would not do: key 0 in slot 1 reads as an entry with key 0 sitting at its home.
  for (int32_t i = 0; i < capacity; ++i) items[size_t(i)].Key = uint32_t(i);
  return items;
}

// Moves the entries of old into fresh. The old slots are visited once around, starting at
// the highest empty one, so that every run is re-inserted from its first entry onward; each
// entry goes to the first empty slot at or after its home.
template <typename Item>
void Reinsert(const std::vector<Item>& old, std::vector<Item>& fresh) {
  const uint32_t oldCap = uint32_t(old.size());
  if (oldCap == 0) return;
  const uint32_t oldMask = oldCap - 1;
  const uint32_t mask = uint32_t(fresh.size()) - 1;
  // Behind a gap, entries lie in the order of their homes, so placing them in that order keeps the
  // new runs sorted as the probes expect, with no shifting. Starting inside a run that wraps past
  // the end would insert its tail first.
  uint32_t start = 0;
  for (uint32_t i = oldCap; i-- > 0;) {
    if (old[i].Key == i) {
      start = i;
      break;
    }
  }
  for (uint32_t n = 0; n < oldCap; ++n) {
    uint32_t j = (start + n) & oldMask;
    const Item& it = old[j];
    if (it.Key == j) continue;
    // The home depends on the mask: key 9 has home 2 among 8 slots and home 10 among 16.
    uint32_t s = (it.Key + 1) & mask;
    while (fresh[s].Key != s) s = (s + 1) & mask;
    fresh[s] = it;
  }
}

// Gives the slot array the capacity for n entries beside the present count; an array with
// entries never shrinks. The load limit follows the capacity. Returns whether the array was
// reallocated; beforeSwap(capacity) runs once the new array is filled, before anything of the
// table changes, so that an allocation it makes can still fail without harm.
template <typename Item, typename BeforeSwap>
bool ResizeSlots(std::vector<Item>& items, int32_t n, int32_t count, uint32_t& mask, int32_t& threshold,
                 BeforeSwap beforeSwap) {
  int32_t capacity = CapacityFor(n, count);
  int32_t present = int32_t(items.size());
  // The array can stay although the load limit was reached. With 262144 slots the limit is first
  // 196608; at that count the seven-eighths rule still finds the capacity sufficient, so only the
  // limit rises, to 229376.
  if (capacity == present || (capacity < present && count > 0)) {
    // The array stays; a table that has become large still gets the large-table limit.
    if (present > 0) threshold = std::max(threshold, ThresholdFor(present, count));
    return false;
  }
  // Everything that can fail for lack of memory comes before the swap; until then the table's own
  // array is only read.
  auto fresh = EmptySlots<Item>(capacity);
  Reinsert(items, fresh);
  beforeSwap(capacity);
  items.swap(fresh);
  mask = uint32_t(capacity - 1);
  threshold = ThresholdFor(capacity, count);
  return true;
}

// Opens slot s for a new entry: when it is occupied, the run from s to the next empty slot
// moves one slot forward. moved(slot) follows every slot that gets another entry.
template <typename Item, typename Moved>
void OpenSlot(Item* items, uint32_t mask, uint32_t s, Moved moved) {
  // An empty slot needs no shift. Otherwise the table must have another empty slot, or the search
  // below would not end.
  if (items[s].Key == s) return;
  uint32_t e = (s + 1) & mask;
  while (items[e].Key != e) e = (e + 1) & mask;
  // Copies from the far end back, so that no entry is overwritten before it has moved. With 8
  // slots, s = 6 and slot 1 empty, slot 0 goes to 1, 7 to 0 and 6 to 7. Slot s keeps its old
  // content for the caller to overwrite, and moved is not called for it.
  while (e != s) {
    uint32_t prev = (e - 1) & mask;
    items[e] = items[prev];
    moved(e);
    e = prev;
  }
}

// Removes the entry of slot s by shifting the entries behind it back towards their homes.
// moved(slot) follows every slot that gets another entry or becomes empty.
template <typename Item, typename Moved>
void CloseSlot(Item* items, uint32_t mask, uint32_t s, Moved moved) {
  uint32_t t = (s + 1) & mask;
  // The difference is 0 for an empty slot, 1 for an entry at its home and more for a displaced
  // one. Only displaced entries may move back; shifting one from its home would put it before the
  // place where its probe starts.
  while (((t - items[t].Key) & mask) > 1) {
    items[s] = items[t];
    moved(s);
    s = t;
    t = (t + 1) & mask;
  }
  // Only the key marks the slot empty. Its value word stays behind, so a value has meaning only
  // while the slot is used.
  items[s].Key = s;
  moved(s);
}

// Stands in for the moved callbacks of tables without tags, and for beforeSwap in
// THtIntegerBox::Resize.
constexpr auto kNoTags = [](uint32_t) {};

}  // namespace

// ---------------------------------------------------------------------------------------
// Hash functions

int32_t HtStringHash(const Char* P, int32_t Len) { return htdictionary_detail::StringHash(P, Len); }

// Text with units below 256, stored one byte per unit, gets the same hash here as from
// HtStringHash. A Len of 0 or less gives 0.
int32_t HtBytesHash(const void* P, int32_t Len) {
  const uint8_t* p = static_cast<const uint8_t*>(P);
  uint32_t h = 0;
  for (int32_t i = 0; i < Len; ++i) h = h * 0x3E0F83E1u + p[i] + 0x59D65D2Fu;
  return int32_t(h * 0x90C03487u);
}

uint32_t HashChars(const Char* P, int32_t Count) {
  uint32_t a = 63689, h = 0;
  for (int32_t i = 0; i < Count; ++i) {
    // The first round multiplies h = 0, so a text of one unit hashes to that unit: "A" gives 65.
    h = h * a + P[i];
    a *= 378551u;
  }
  return h;
}

// ---------------------------------------------------------------------------------------
// THtHashTable

THtHashTable::THtHashTable(int32_t ACapacity, bool ATagged) : FTagged(ATagged) { SetCapacity(ACapacity); }

void THtHashTable::SetCapacity(int32_t ACount) {
  // Sized inside ResizeSlots before the slot arrays are swapped, so that a failed allocation
  // leaves slots and tags matching each other.
  std::vector<uint8_t> tags;
  if (ResizeSlots(FItems, ACount, FCount, FMask, FGrowThreshold,
                  [&](int32_t capacity) { tags.resize(TagCount(capacity)); })) {
    // Outside the tagged capacities the new vector is empty, and the swap returns the table to
    // plain probing.
    FTags.swap(tags);
    if (!FTags.empty()) RetagAll();
  }
}

void THtHashTable::RetagAll() {
  const uint32_t capacity = FMask + 1;
  for (uint32_t s = 0; s < capacity; ++s) {
    uint32_t k = FItems[s].Key;
    // For example, key 0xA0000005 has home 6 under mask 16383; in slot 8 its distance plus one is
    // 3, and its tag is 0x3A.
    FTags[s] = k == s ? 0 : htdictionary_detail::SlotTag(s, k, FMask);
  }
  for (uint32_t j = 0; j < htdictionary_detail::kTagLanes; ++j) FTags[capacity + j] = j < capacity ? FTags[j] : 0;
}

void THtHashTable::Grow() {
  // Passing the count is enough to grow: 3 entries in 4 slots lead to 8 slots. In some large
  // tables only the limit rises.
  SetCapacity(FCount);
  // A table at the largest capacity keeps one slot empty, so that every probe ends.
  if (FCount >= Capacity() - 1) throw rtl::EOutOfMemory(u"Out of memory");
}

// Slot must come from a probe made after GrowIfFull, with the NOT already undone. Nothing here
// checks whether the key is present.
void THtHashTable::InsertAt(int32_t Slot, uint32_t Key, void* Value) {
  uint32_t s = uint32_t(Slot);
  if (!FTags.empty()) {
    // A shifted entry is one slot further from its home, so its tag is worked out anew from the
    // slot it now occupies.
    OpenSlot(FItems.data(), FMask, s,
             [this](uint32_t t) { SetTag(t, htdictionary_detail::SlotTag(t, FItems[t].Key, FMask)); });
    // Uses the Key argument, because slot s still holds the former entry's key.
    SetTag(s, htdictionary_detail::SlotTag(s, Key, FMask));
  } else {
    OpenSlot(FItems.data(), FMask, s, kNoTags);
  }
  FItems[s].Key = Key;
  FItems[s].Value = Value;
  ++FCount;
}

void THtHashTable::RemoveAt(int32_t Slot) {
  if (!FTags.empty())
    CloseSlot(FItems.data(), FMask, uint32_t(Slot), [this](uint32_t t) {
      // CloseSlot reports the last slot after setting its key to its index, which yields tag 0
      // here.
      uint32_t k = FItems[t].Key;
      SetTag(t, k == t ? 0 : htdictionary_detail::SlotTag(t, k, FMask));
    });
  else
    CloseSlot(FItems.data(), FMask, uint32_t(Slot), kNoTags);
  --FCount;
}

void THtHashTable::ResetSlots(int32_t ACapacity) {
  // A present count of 0 lets the array shrink as well as grow; a request for 0 entries gives 4
  // slots.
  int32_t capacity = CapacityFor(ACapacity, 0);
  FCount = 0;
  if (capacity != Capacity()) {
    std::vector<uint8_t> tags(TagCount(capacity));
    FItems = EmptySlots<THtDictionaryItem>(capacity);
    FTags.swap(tags);
    FMask = uint32_t(capacity - 1);
  } else {
    for (int32_t i = 0; i < capacity; ++i) {
      FItems[size_t(i)].Key = uint32_t(i);
      FItems[size_t(i)].Value = nullptr;
    }
    std::fill(FTags.begin(), FTags.end(), uint8_t(0));
  }
  // Back to three quarters, even when the kept array had the seven-eighths limit.
  FGrowThreshold = ThresholdFor(capacity, 0);
}

// ---------------------------------------------------------------------------------------
// THtIdObjectDictionary

THtIdObjectDictionary::THtIdObjectDictionary(int32_t ACapacity, bool AOwnsObjects, bool ATagged)
    : THtHashTable(ACapacity, ATagged), FOwnsObjects(AOwnsObjects) {}

THtIdObjectDictionary::~THtIdObjectDictionary() {
  if (FOwnsObjects) FreeObjects();
}

// The keys stay, so freed slots still count as occupied, with a null value. Callers must follow
// with ResetSlots or the end of the table.
void THtIdObjectDictionary::FreeObjects() {
  for (uint32_t i = 0, n = uint32_t(FItems.size()); i < n; ++i) {
    THtDictionaryItem& it = FItems[i];
    if (it.Key != i) {
      TObject* obj = static_cast<TObject*>(it.Value);
      it.Value = nullptr;
      delete obj;
    }
  }
}

void THtIdObjectDictionary::Clear(int32_t ACapacity) {
  CapacityFor(ACapacity, 0);  // an impossible request fails before anything is freed
  if (FOwnsObjects) FreeObjects();
  ResetSlots(ACapacity);
}

bool THtIdObjectDictionary::TryGetValue(int32_t Key, TObject*& Obj) const {
  int32_t s = IndexOf(Key);
  // A null object can be stored under a key, so the result, not Obj, tells whether the key is
  // present.
  Obj = s >= 0 ? Objects(s) : nullptr;
  return s >= 0;
}

int32_t THtIdObjectDictionary::Add(int32_t Key, TObject* Obj) {
  // Runs before the look-up, so even a key that turns out to be present can trigger a
  // reallocation.
  GrowIfFull();
  int32_t s = IndexOf(Key);
  // Negative for any slot, so callers can tell refusal from insertion: slot 5 comes back as -6.
  // Obj is not taken over then.
  if (s >= 0) return ~s;
  s = ~s;
  InsertAt(s, uint32_t(Key), Obj);
  return s;
}

void THtIdObjectDictionary::SetSlotObject(int32_t Slot, TObject* Obj) {
  TObject* old = Objects(Slot);
  // Stored before the old object is freed, so that its destructor does not run while the slot
  // still points to it.
  FItems[size_t(Slot)].Value = Obj;
  if (FOwnsObjects && old && old != Obj) delete old;
}

void THtIdObjectDictionary::AddOrSetValue(int32_t Key, TObject* Obj) {
  GrowIfFull();
  int32_t s = IndexOf(Key);
  if (s >= 0)
    SetSlotObject(s, Obj);
  else
    InsertAt(~s, uint32_t(Key), Obj);
}

TObject* THtIdObjectDictionary::Extract(int32_t Key) {
  int32_t s = IndexOf(Key);
  if (s < 0) return nullptr;
  // Read before RemoveAt, which may shift another entry into this slot.
  TObject* obj = Objects(s);
  RemoveAt(s);
  return obj;
}

void THtIdObjectDictionary::Remove(int32_t Key) {
  // The entry has left the table before the destructor runs.
  TObject* obj = Extract(Key);
  if (FOwnsObjects) delete obj;
}

TObject* THtIdObjectDictionary::GetNext(int32_t& Pos) const {
  const int32_t capacity = Capacity();
  if (Pos < 0) Pos = 0;
  while (Pos < capacity) {
    // Pos moves on before the test, so the next call starts behind the slot returned now. An
    // insertion or removal between calls shifts entries and could make the walk skip or repeat
    // one.
    int32_t s = Pos++;
    if (SlotUsed(s)) return Objects(s);
  }
  Pos = capacity;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// THtObjectDictionary

THtObjectDictionary::THtObjectDictionary(int32_t ACapacity, bool AOwnsObjects, int32_t AKeyOffset,
                                         THtStringHashFunc AHashFunc)
    : THtIdObjectDictionary(ACapacity, AOwnsObjects, true),
      FHashFunc(AHashFunc ? AHashFunc : static_cast<THtStringHashFunc>(&HtStringHash)),
      FKeyOffset(AKeyOffset) {}

bool THtObjectDictionary::TryGetValue(StringView Key, TObject*& Obj) const {
  int32_t s = IndexOf(Hash(Key), Key);
  if (s < 0) return false;
  Obj = Objects(s);
  return true;
}

// Hash must be what the table's function gives for Key, since it is stored as the slot key and
// reused when the table grows. Obj must carry the same key text at FKeyOffset and not be null:
// later probes that meet this hash read the string inside it.
int32_t THtObjectDictionary::AddWithHash(int32_t Hash, StringView Key, TObject* Obj) {
  GrowIfFull();
  int32_t s = IndexOf(Hash, Key);
  if (s >= 0) {
    SetSlotObject(s, Obj);
    return s;
  }
  s = ~s;
  InsertAt(s, uint32_t(Hash), Obj);
  return s;
}

int32_t THtObjectDictionary::AddObject(TObject* Obj) {
  const String& key = KeyOf(Obj);
  return AddWithHash(Hash(key), key, Obj);
}

TObject* THtObjectDictionary::ExtractWithHash(int32_t Hash, StringView Key) {
  int32_t s = IndexOf(Hash, Key);
  // Null means the key is absent.
  if (s < 0) return nullptr;
  TObject* obj = Objects(s);
  RemoveAt(s);
  return obj;
}

void THtObjectDictionary::Remove(StringView Key) {
  TObject* obj = ExtractWithHash(Hash(Key), Key);
  if (FOwnsObjects) delete obj;
}

// ---------------------------------------------------------------------------------------
// Pointer variants

int32_t THtIdPointerDictionary::Add(int32_t Key, void* Value) {
  GrowIfFull();
  int32_t s = IndexOf(Key);
  if (s >= 0) {
    FItems[size_t(s)].Value = Value;
    return s;
  }
  s = ~s;
  InsertAt(s, uint32_t(Key), Value);
  return s;
}

THtPointerDictionary::THtPointerDictionary(int32_t ACapacity, int32_t AKeyOffset, THtStringHashFunc AHashFunc)
    : THtIdPointerDictionary(ACapacity, true),
      FHashFunc(AHashFunc ? AHashFunc : static_cast<THtStringHashFunc>(&HtStringHash)),
      FKeyOffset(AKeyOffset) {}

int32_t THtPointerDictionary::AddWithHash(int32_t Hash, StringView Key, void* Value) {
  GrowIfFull();
  int32_t s = IndexOf(Hash, Key);
  if (s >= 0) {
    FItems[size_t(s)].Value = Value;
    return s;
  }
  s = ~s;
  InsertAt(s, uint32_t(Hash), Value);
  return s;
}

// Starts with 4 slots; being tagged, it gains its tag array on reaching 16384.
THtVirtualDictionary::THtVirtualDictionary(THtVirtualHashFunc AHashFunc, THtVirtualCompareFunc ACompareFunc)
    : THtIdPointerDictionary(0, true), FHashFunc(std::move(AHashFunc)), FCompareFunc(std::move(ACompareFunc)) {}

int32_t THtVirtualDictionary::Probe(uint32_t h, void* Item) const {
  // The comparison runs only on entries with the same 32-bit hash, stored item first. Items that
  // compare equal must therefore hash equal, or they are stored side by side.
  return htdictionary_detail::ProbeTagged(FItems.data(), Tags(), FMask, h,
                                          [&](const THtDictionaryItem& it) { return FCompareFunc(it.Value, Item); });
}

int32_t THtVirtualDictionary::Add(void* Item) {
  GrowIfFull();
  uint32_t h = uint32_t(FHashFunc(Item));
  int32_t s = Probe(h, Item);
  if (s >= 0) {
    // The pointer is overwritten and the former item is not freed.
    FItems[size_t(s)].Value = Item;
    return s;
  }
  s = ~s;
  InsertAt(s, h, Item);
  return s;
}

void* THtVirtualDictionary::Find(void* Item) const {
  int32_t s = Probe(uint32_t(FHashFunc(Item)), Item);
  return s >= 0 ? FItems[size_t(s)].Value : nullptr;
}

// ---------------------------------------------------------------------------------------
// Name lists

THtNameObjectPair::~THtNameObjectPair() {
  if (FOwnsObject) delete Value;
}

// There are two FOwnsObjects flags: the base's is true, so pairs are freed when they leave the
// table, while the one here is only copied into new pairs and decides about their objects.
THtStringList::THtStringList(int32_t ACapacity, bool AOwnsObjects)
    : THtObjectDictionary(ACapacity, true, THtNameObjectPair::KeyOffset(), nullptr), FOwnsObjects(AOwnsObjects) {}

void THtStringList::Add(const String& Name, TObject* Value) {
  int32_t h = Hash(Name);
  int32_t s = IndexOf(h, Name);
  if (s >= 0) {
    // The replaced pair must not free the object that the new pair takes over.
    auto* old = static_cast<THtNameObjectPair*>(Objects(s));
    if (old->Value == Value) old->FOwnsObject = false;
  }
  // AddWithHash probes again rather than taking s, because it may reallocate first. On replacement
  // it frees the old pair.
  AddWithHash(h, Name, new THtNameObjectPair(Name, Value, FOwnsObjects));
}

TObject* THtStringList::GetValue(StringView Name) const {
  int32_t s = IndexOf(Hash(Name), Name);
  return s >= 0 ? static_cast<THtNameObjectPair*>(Objects(s))->Value : nullptr;
}

THtSingleList::THtSingleList(int32_t ACapacity, bool AFlag)
    : THtObjectDictionary(ACapacity, true, THtNameValuePair::KeyOffset(), nullptr), Flag(AFlag) {}

void THtSingleList::Add(const String& Name, int64_t Value) {
  int32_t h = Hash(Name);
  int32_t s = IndexOf(h, Name);
  if (s >= 0) {
    // The pair stays in place and only its number changes, so nothing is allocated or freed,
    // unlike in THtStringList::Add.
    static_cast<THtNameValuePair*>(Objects(s))->Value = Value;
    return;
  }
  AddWithHash(h, Name, new THtNameValuePair(Name, Value));
}

int64_t THtSingleList::GetValue(StringView Name) const {
  int32_t s = IndexOf(Hash(Name), Name);
  // A stored 0 looks the same as an absent name; ContainsKey tells them apart.
  return s >= 0 ? static_cast<THtNameValuePair*>(Objects(s))->Value : 0;
}

// ---------------------------------------------------------------------------------------
// THtIntegerBox

void THtIntegerBox::Init(int32_t ACapacity, bool AScramble) {
  // Resize keeps existing entries, so Init does not empty a box. Changing the flag on a filled one
  // would make look-ups miss the keys stored under the other form.
  FScramble = AScramble;
  Resize(ACapacity);
}

void THtIntegerBox::Resize(int32_t ACount) { ResizeSlots(FItems, ACount, FCount, FMask, FGrowThreshold, kNoTags); }

int32_t THtIntegerBox::Probe(uint32_t k) const {
  return htdictionary_detail::ProbeSlots(FItems.data(), FMask, k, [](const THtIntegerBoxItem&) { return true; });
}

bool THtIntegerBox::TryGetValue(int32_t Key, int32_t& Value) {
  // Before Init or the first Add there is no slot array to probe.
  if (FItems.empty()) return false;
  // Scramble maps different keys to different values, as odd multipliers and these xor-shifts can
  // be undone, so comparing scrambled keys is exact.
  uint32_t k = FScramble ? Scramble(uint32_t(Key)) : uint32_t(Key);
  int32_t s = Probe(k);
  if (s < 0) return false;
  Value = int32_t(FItems[size_t(s)].Value);
  return true;
}

int32_t THtIntegerBox::Add(int32_t Key) {
  // The limit starts at 0, so the first Add allocates even without Init.
  if (FCount >= FGrowThreshold) {
    Resize(FCount);
    if (FCount >= int32_t(FItems.size()) - 1) throw rtl::EOutOfMemory(u"Out of memory");
  }
  uint32_t k = FScramble ? Scramble(uint32_t(Key)) : uint32_t(Key);
  int32_t s = Probe(k);
  // For a present key this is its own slot, and the duplicate goes in front of it: adding 7 twice
  // fills two slots and gives a Count of 2.
  if (s < 0) s = ~s;
  // Only the key is written: the value word keeps what the slot held.
  OpenSlot(FItems.data(), FMask, uint32_t(s), kNoTags);
  FItems[size_t(s)].Key = k;
  ++FCount;
  return s;
}

}  // namespace qv
