// One open-addressing hash table with Robin Hood probing, in the variants the system uses
// as its general map: integer keys to objects or pointers, objects or records keyed by a
// string field inside them, callback-keyed items, name/object and name/value lists, and a
// small integer set.
//
// Slot layout: a power-of-two array of 12-byte slots (32-bit key or hash, pointer value).
// A slot is empty when its key equals its own index; the home slot of key k is (k + 1) & Mask,
// so a real entry could only sit at the slot of its own key's index after passing every other
// slot, which the load limit rules out. Insertion shifts the run forward, removal shifts it
// back; there are no tombstones.
//
// String-keyed and callback-keyed tables of some sizes (see kTagMinCapacity) keep a tag byte
// per slot beside the slot array: the entry's distance from its home plus one (saturated at
// 15) in the high four bits and the top four bits of its hash in the low four, 0 for an empty
// slot. A look-up reads the sixteen tags from its home at once and learns from them which
// slots can hold its key and where its probe stops, so most misses are decided without
// reading a slot. The tag array is a summary only: the slot array stays the table, and the
// tags follow every change of it.
//
// String-keyed tables compare against the key string inside each stored object or record,
// found at a fixed byte offset (FieldOffset), so lookups never allocate. An object kept in
// such a table derives from TObject with TObject as its first base, and its key string does
// not change while it is stored.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "foundation/object.h"
#include "rtl/strings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

#pragma pack(push, 1)
struct THtDictionaryItem {
  uint32_t Key;  // the key itself, or the 32-bit hash of the key
  void* Value;
};
#pragma pack(pop)
static_assert(sizeof(THtDictionaryItem) == 4 + sizeof(void*));
using PHtDictionaryItem = THtDictionaryItem*;
using THtDictionaryItems = std::vector<THtDictionaryItem>;

struct THtIntegerBoxItem {
  uint32_t Key;
  uint32_t Value;
};
using THtIntegerBoxItems = std::vector<THtIntegerBoxItem>;

// Hash of Len UTF-16 units at P.
using THtStringHashFunc = int32_t (*)(const Char* P, int32_t Len);
using THtVirtualHashFunc = std::function<int32_t(void* Item)>;
// True when Stored and Item denote the same key.
using THtVirtualCompareFunc = std::function<bool(void* Stored, void* Item)>;

// The default hash of the string-keyed tables: h = h * 3E0F83E1 + c + 59D65D2F per unit,
// result h * 90C03487 (modulo 2^32). The empty string hashes to 0.
int32_t HtStringHash(const Char* P, int32_t Len);
inline int32_t HtStringHash(StringView S) { return HtStringHash(S.data(), int32_t(S.size())); }

namespace htdictionary_detail {
constexpr uint32_t kHashC1 = 0x3E0F83E1u, kHashD = 0x59D65D2Fu;
constexpr uint32_t kHashC2 = kHashC1 * kHashC1, kHashC3 = kHashC2 * kHashC1, kHashC4 = kHashC3 * kHashC1;
// The last 0..3 units in one step: h * C^r + the units weighted by C^(r-1) ... C^0 + D * (C^(r-1) + ... + 1).
struct TTailStep {
  uint32_t Mul, Add, W[3];
};
inline constexpr TTailStep kHashTail[4] = {
    {1u, 0u, {0u, 0u, 0u}},
    {kHashC1, kHashD, {1u, 0u, 0u}},
    {kHashC2, kHashD * (kHashC1 + 1u), {kHashC1, 1u, 0u}},
    {kHashC3, kHashD * (kHashC2 + kHashC1 + 1u), {kHashC2, kHashC1, 1u}},
};
// HtStringHash in a form the tables inline into their look-ups. Four units per step: over
// four units the recurrence is h * C^4 + c0 * C^3 + c1 * C^2 + c2 * C + c3 +
// D * (C^3 + C^2 + C + 1), whose products do not depend on each other. The tail is one more
// step without a loop (its loads stay inside the text; units beyond the tail get weight 0),
// which saves a mispredicted branch per look-up of keys of varying length.
// GCC 12 reports the clamped tail loads as out of bounds when it inlines a call on a short
// literal whose length it cannot follow through the loop; every load stays below Len.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
inline int32_t StringHash(const Char* P, int32_t Len) {
  if (Len <= 0) return 0;
  constexpr uint32_t K4 = kHashD * (kHashC3 + kHashC2 + kHashC1 + 1u);
  uint32_t h = 0;
  int32_t i = 0;
  for (; Len - i >= 4; i += 4)
    h = h * kHashC4 + uint32_t(P[i]) * kHashC3 + uint32_t(P[i + 1]) * kHashC2 + uint32_t(P[i + 2]) * kHashC1 +
        uint32_t(P[i + 3]) + K4;
  const TTailStep& t = kHashTail[Len - i];
  const int32_t last = Len - 1;
  uint32_t a = P[i < last ? i : last], b = P[i + 1 < last ? i + 1 : last], c = P[i + 2 < last ? i + 2 : last];
  h = h * t.Mul + a * t.W[0] + b * t.W[1] + c * t.W[2] + t.Add;
  return int32_t(h * 0x90C03487u);
}
#pragma GCC diagnostic pop
// The table's hash function, called directly when it is the default one.
inline int32_t CallHash(THtStringHashFunc f, const Char* P, int32_t Len) {
  return f == static_cast<THtStringHashFunc>(&HtStringHash) ? StringHash(P, Len) : f(P, Len);
}
// The probe of every variant, from the home slot of key (or hash) k: the slot that holds k
// and whose entry Matches, or the bitwise NOT of the slot where k belongs. It stops at the
// first entry that sits nearer its own home than the probe has come. ProbeSlotsFrom goes on
// from slot s, which the probe reaches at distance i - 1 from the home.
template <typename Item, typename Matches>
inline int32_t ProbeSlotsFrom(const Item* items, uint32_t mask, uint32_t k, uint32_t s, uint32_t i,
                              Matches matches) {
  for (;; ++i) {
    uint32_t r = items[s].Key;
    if (((s - r) & mask) < i) return ~int32_t(s);
    if (r == k && matches(items[s])) return int32_t(s);
    s = (s + 1) & mask;
  }
}
template <typename Item, typename Matches>
inline int32_t ProbeSlots(const Item* items, uint32_t mask, uint32_t k, Matches matches) {
  return ProbeSlotsFrom(items, mask, k, (k + 1) & mask, 1, matches);
}

// Tags. The tag array has 15 bytes more than the slot array: tag c + j repeats tag j, so that
// sixteen tags can be read from any home without wrapping.
constexpr uint32_t kTagLanes = 15;  // distances 0 .. 14 have a tag of their own
// Only tables of these capacities keep tags: there the slot array has outgrown the first-level
// cache while the tags still fit in it, so a miss decided on the tags saves a slower read of a
// slot. Smaller slot arrays are read as quickly as tags; in larger tables the tags are far away
// too, and the extra line a look-up then touches costs the hits more than it saves the misses.
constexpr int32_t kTagMinCapacity = 16384;
constexpr int32_t kTagMaxCapacity = 32768;
inline uint8_t SlotTag(uint32_t slot, uint32_t key, uint32_t mask) {
  uint32_t d = ((slot - key - 1) & mask) + 1;  // distance from the home, plus one
  return uint8_t((d < kTagLanes ? d : kTagLanes) << 4 | key >> 28);
}
// The rest of a probe that has passed every tagged lane (distances of 15 and more are rare).
template <typename Item, typename Matches>
[[gnu::noinline, gnu::cold]] int32_t ProbeBeyondTags(const Item* items, uint32_t mask, uint32_t k, uint32_t home,
                                                    Matches matches) {
  return ProbeSlotsFrom(items, mask, k, (home + kTagLanes) & mask, kTagLanes + 1, matches);
}
#if defined(__SSE2__)
// Lane j: the tag of an entry at distance j (lane 15 is never used); kTagWanted[f] adds the
// hash bits f to every lane.
struct alignas(16) TTagLanes {
  uint8_t B[16];
};
constexpr TTagLanes TagLanes(uint8_t f) {
  TTagLanes t{};
  for (uint32_t j = 0; j < 16; ++j) t.B[j] = uint8_t((j < kTagLanes ? j + 1 : kTagLanes) << 4 | f);
  return t;
}
inline constexpr TTagLanes kTagWanted[16] = {TagLanes(0),  TagLanes(1),  TagLanes(2),  TagLanes(3),
                                             TagLanes(4),  TagLanes(5),  TagLanes(6),  TagLanes(7),
                                             TagLanes(8),  TagLanes(9),  TagLanes(10), TagLanes(11),
                                             TagLanes(12), TagLanes(13), TagLanes(14), TagLanes(15)};
#endif
// ProbeSlots over a tagged table: the same result, read from the tags where they suffice.
// Lane j of the sixteen tags from the home can hold k only when its tag is the one k would
// have at distance j (the same home and the same top hash bits); the probe stops at the first
// lane whose distance is below j + 1 (an empty slot, or a resident nearer its home). Entries
// of one home never lie past that stop, so the search for k need not wait for it. Out of
// line, so that the probes of small tables stay as short as they were.
template <typename Item, typename Matches>
[[gnu::noinline]] int32_t ProbeTags(const Item* items, const uint8_t* tags, uint32_t mask, uint32_t k,
                                    Matches matches) {
  const uint32_t home = (k + 1) & mask;
#if defined(__SSE2__)
  // Most entries sit at their home: its slot is fetched while the tags are read.
  __builtin_prefetch(items + home);
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + home));
  const __m128i want = _mm_load_si128(reinterpret_cast<const __m128i*>(kTagWanted[k >> 28].B));
  const uint32_t lanes = (1u << kTagLanes) - 1;
  uint32_t match = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(t, want))) & lanes;
  while (match) {
    uint32_t s = (home + uint32_t(std::countr_zero(match))) & mask;
    if (items[s].Key == k && matches(items[s])) return int32_t(s);
    match &= match - 1;
  }
  // t >= lane where max(t, lane) == t; the other lanes stop the probe.
  const __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(kTagWanted[0].B));
  uint32_t stop = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(t, lane), t))) & lanes;
  if (stop) [[likely]]
    return ~int32_t((home + uint32_t(std::countr_zero(stop))) & mask);
  return ProbeBeyondTags(items, mask, k, home, matches);
#else
  (void)tags;
  return ProbeSlotsFrom(items, mask, k, home, 1, matches);
#endif
}
// The probe of the string and callback variants: over the tags when the table has them.
template <typename Item, typename Matches>
inline int32_t ProbeTagged(const Item* items, const uint8_t* tags, uint32_t mask, uint32_t k, Matches matches) {
  if (!tags) return ProbeSlots(items, mask, k, matches);
  return ProbeTags(items, tags, mask, k, matches);
}
}  // namespace htdictionary_detail
// The same steps over bytes.
int32_t HtBytesHash(const void* P, int32_t Len);
// h = h * a + c with a starting at 63689 and multiplied by 378551 after each unit.
uint32_t HashChars(const Char* P, int32_t Count);

// The byte offset of a key field inside its class, for the key offset of the string-keyed
// tables: FieldOffset(&TMyClass::FName).
template <typename C, typename F>
int32_t FieldOffset(F C::*Field) {
  static_assert(sizeof(Field) == sizeof(std::ptrdiff_t), "data member pointers are plain offsets");
  return int32_t(std::bit_cast<std::ptrdiff_t>(Field));
}

// The slot array and its mechanics, shared by the class variants.
class THtHashTable : public TObject {
 public:
  // ATagged keeps the tag array beside the slots (the string and callback variants).
  explicit THtHashTable(int32_t ACapacity, bool ATagged = false);
  THtHashTable(const THtHashTable&) = delete;
  THtHashTable& operator=(const THtHashTable&) = delete;

  // Resizes for ACount entries: the capacity is the smallest power of two (4 .. 2^30) whose
  // load limit exceeds max(ACount, Count). A table never shrinks while it holds entries.
  // A request above 2^30 raises rtl::EOutOfMemory and keeps the table as it was.
  void SetCapacity(int32_t ACount);
  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return int32_t(FItems.size()); }
  // The slot array; a slot is occupied when its Key differs from its index.
  const THtDictionaryItem* Items() const { return FItems.data(); }
  bool SlotUsed(int32_t Slot) const { return FItems[size_t(Slot)].Key != uint32_t(Slot); }

 protected:
  // Slot of integer key k, or the bitwise NOT of the slot where it belongs.
  int32_t ProbeKey(uint32_t k) const {
    return htdictionary_detail::ProbeSlots(FItems.data(), FMask, k, [](const THtDictionaryItem&) { return true; });
  }
  // The same for a hash, with the key string at FKeyOffset inside the stored value.
  int32_t ProbeString(uint32_t h, const Char* p, size_t len, int32_t keyOffset) const {
    return htdictionary_detail::ProbeTagged(FItems.data(), Tags(), FMask, h, [=](const THtDictionaryItem& item) {
      const String& key = *reinterpret_cast<const String*>(static_cast<const char*>(item.Value) + keyOffset);
      return key.size() == len && (len == 0 || key.data() == p || std::memcmp(key.data(), p, len * sizeof(Char)) == 0);
    });
  }
  // Grows at the load limit; called before every insertion.
  void GrowIfFull() {
    if (FCount >= FGrowThreshold) Grow();
  }
  void Grow();
  // Inserts at the slot a probe returned (as NOT slot), shifting the run forward.
  void InsertAt(int32_t Slot, uint32_t Key, void* Value);
  // Removes the entry at Slot, shifting the run back.
  void RemoveAt(int32_t Slot);
  // Empties every slot at the capacity for ACapacity entries; frees nothing.
  void ResetSlots(int32_t ACapacity);

  THtDictionaryItems FItems;
  int32_t FCount = 0;
  int32_t FGrowThreshold = 0;
  uint32_t FMask = 0;
  // One tag per slot plus the repeated first ones (see the top of this file); empty when the
  // table keeps no tags (see kTagMinCapacity).
  std::vector<uint8_t> FTags;
  bool FTagged;

  const uint8_t* Tags() const { return FTags.empty() ? nullptr : FTags.data(); }

 private:
  size_t TagCount(int32_t ACapacity) const {
    return FTagged && ACapacity >= htdictionary_detail::kTagMinCapacity &&
                   ACapacity <= htdictionary_detail::kTagMaxCapacity
               ? size_t(ACapacity) + htdictionary_detail::kTagLanes
               : 0;
  }
  void SetTag(uint32_t Slot, uint8_t Tag) {
    FTags[Slot] = Tag;
    if (Slot < htdictionary_detail::kTagLanes) FTags[FMask + 1 + Slot] = Tag;
  }
  void RetagAll();
};

// 32-bit integer key -> object, optionally owning the objects.
class THtIdObjectDictionary : public THtHashTable {
 public:
  THtIdObjectDictionary(int32_t ACapacity, bool AOwnsObjects)
      : THtIdObjectDictionary(ACapacity, AOwnsObjects, false) {}
  ~THtIdObjectDictionary() override;

  // Count 0, objects freed when owning; reallocated when the capacity for ACapacity differs.
  void Clear(int32_t ACapacity);
  int32_t IndexOf(int32_t Key) const {
    return ProbeKey(uint32_t(Key));
  }
  // True and the object; false and null.
  bool TryGetValue(int32_t Key, TObject*& Obj) const;
  // Inserts and returns the slot; when Key is present nothing changes and the NOT of its slot
  // is returned.
  int32_t Add(int32_t Key, TObject* Obj);
  // Inserts, or replaces the object of a present key (freeing the old one when owning and it
  // is not Obj).
  void AddOrSetValue(int32_t Key, TObject* Obj);
  // Removes the entry and returns its object (null when absent); never frees.
  TObject* Extract(int32_t Key);
  // Removes the entry and frees its object when owning.
  void Remove(int32_t Key);
  // The object of the first occupied slot at or after Pos, Pos moved past it; null with
  // Pos = capacity at the end. Slot order; no insertion or removal in between.
  TObject* GetNext(int32_t& Pos) const;
  TObject* Objects(int32_t Slot) const { return static_cast<TObject*>(FItems[size_t(Slot)].Value); }
  bool OwnsObjects() const { return FOwnsObjects; }

 protected:
  THtIdObjectDictionary(int32_t ACapacity, bool AOwnsObjects, bool ATagged);
  void FreeObjects();
  // Replaces the object of an occupied slot, freeing the old one when owned and different.
  void SetSlotObject(int32_t Slot, TObject* Obj);

  bool FOwnsObjects;
};

// Objects keyed by a string field inside each object (at AKeyOffset, see FieldOffset), with
// a replaceable hash function. Keys compare exactly (case-sensitive).
class THtObjectDictionary : public THtIdObjectDictionary {
 public:
  THtObjectDictionary(int32_t ACapacity, bool AOwnsObjects, int32_t AKeyOffset,
                      THtStringHashFunc AHashFunc = nullptr);

  using THtIdObjectDictionary::AddOrSetValue;
  using THtIdObjectDictionary::IndexOf;
  using THtIdObjectDictionary::Remove;
  using THtIdObjectDictionary::TryGetValue;

  int32_t Hash(StringView Key) const {
    return htdictionary_detail::CallHash(FHashFunc, Key.data(), int32_t(Key.size()));
  }
  // Slot of the entry with this hash and key, or the NOT of the insertion slot.
  int32_t IndexOf(int32_t Hash, StringView Key) const {
    return ProbeString(uint32_t(Hash), Key.data(), Key.size(), FKeyOffset);
  }
  int32_t IndexOfPChar(int32_t Hash, const Char* P, int32_t Len) const {
    return ProbeString(uint32_t(Hash), P, Len > 0 ? size_t(Len) : 0, FKeyOffset);
  }
  // Slot of Key hashed with the table's function, -1 when absent.
  int32_t IndexOf(StringView Key) const {
    int32_t s = IndexOf(Hash(Key), Key);
    return s < 0 ? -1 : s;
  }
  // True and the object; when absent false, Obj unchanged.
  bool TryGetValue(StringView Key, TObject*& Obj) const;
  bool ContainsKey(StringView Key) const { return IndexOf(Hash(Key), Key) >= 0; }
  // Inserts, or replaces the object of a present key (an owned, non-null, different old
  // object is freed); returns the slot.
  int32_t AddWithHash(int32_t Hash, StringView Key, TObject* Obj);
  // Stores Obj under the key string inside it.
  int32_t AddObject(TObject* Obj);
  void AddOrSetValue(StringView Key, TObject* Obj) { AddWithHash(Hash(Key), Key, Obj); }
  TObject* ExtractWithHash(int32_t Hash, StringView Key);
  // Removes the entry without freeing its object.
  void Delete(StringView Key) { ExtractWithHash(Hash(Key), Key); }
  // Removes the entry and frees its object when owning.
  void Remove(StringView Key);

  int32_t KeyOffset() const { return FKeyOffset; }
  THtStringHashFunc HashFunc() const { return FHashFunc; }
  const String& KeyOf(const TObject* Obj) const {
    return *reinterpret_cast<const String*>(reinterpret_cast<const char*>(Obj) + FKeyOffset);
  }

 protected:
  THtStringHashFunc FHashFunc;
  int32_t FKeyOffset;
};

// 32-bit integer key -> untyped pointer, never owning.
class THtIdPointerDictionary : public THtHashTable {
 public:
  explicit THtIdPointerDictionary(int32_t ACapacity) : THtHashTable(ACapacity) {}

  void Clear(int32_t ACapacity) { ResetSlots(ACapacity); }
  int32_t IndexOf(int32_t Key) const {
    return ProbeKey(uint32_t(Key));
  }
  // Inserts, or overwrites the value of a present key; returns the slot.
  int32_t Add(int32_t Key, void* Value);
  int32_t AddOrSetValue(int32_t Key, void* Value) { return Add(Key, Value); }
  void* Values(int32_t Slot) const { return FItems[size_t(Slot)].Value; }

 protected:
  THtIdPointerDictionary(int32_t ACapacity, bool ATagged) : THtHashTable(ACapacity, ATagged) {}
};

// Pointers to records keyed by a string field inside each record (at AKeyOffset).
class THtPointerDictionary : public THtIdPointerDictionary {
 public:
  THtPointerDictionary(int32_t ACapacity, int32_t AKeyOffset, THtStringHashFunc AHashFunc = nullptr);

  using THtIdPointerDictionary::IndexOf;

  int32_t Hash(StringView Key) const {
    return htdictionary_detail::CallHash(FHashFunc, Key.data(), int32_t(Key.size()));
  }
  int32_t IndexOf(int32_t Hash, StringView Key) const {
    return ProbeString(uint32_t(Hash), Key.data(), Key.size(), FKeyOffset);
  }
  int32_t IndexOfPChar(int32_t Hash, const Char* P, int32_t Len) const {
    return ProbeString(uint32_t(Hash), P, Len > 0 ? size_t(Len) : 0, FKeyOffset);
  }
  // Value is set only when found.
  bool TryGetValue(StringView Key, void*& Value) const {
    return TryGetValuePChar(Key.data(), int32_t(Key.size()), Value);
  }
  bool TryGetValuePChar(const Char* P, int32_t Len, void*& Value) const {
    int32_t s = IndexOfPChar(htdictionary_detail::CallHash(FHashFunc, P, Len), P, Len);
    if (s < 0) return false;
    Value = FItems[size_t(s)].Value;
    return true;
  }
  // Inserts, or overwrites the record of a present key; returns the slot.
  int32_t AddWithHash(int32_t Hash, StringView Key, void* Value);

  int32_t KeyOffset() const { return FKeyOffset; }

 protected:
  THtStringHashFunc FHashFunc;
  int32_t FKeyOffset;
};

// Item pointers whose hash and equality are callbacks.
class THtVirtualDictionary : public THtIdPointerDictionary {
 public:
  THtVirtualDictionary(THtVirtualHashFunc AHashFunc, THtVirtualCompareFunc ACompareFunc);

  // Inserts Item, or overwrites the stored item that compares equal; returns the slot.
  int32_t Add(void* Item);
  // The stored item equal to Item, or null.
  void* Find(void* Item) const;

 protected:
  int32_t Probe(uint32_t h, void* Item) const;

  THtVirtualHashFunc FHashFunc;
  THtVirtualCompareFunc FCompareFunc;
};

// One (name, object) entry of a THtStringList.
class THtNameObjectPair : public TObject {
 public:
  THtNameObjectPair(const String& AName, TObject* AValue, bool AOwnsObject)
      : FOwnsObject(AOwnsObject), Name(AName), Value(AValue) {}
  ~THtNameObjectPair() override;
  static int32_t KeyOffset() { return FieldOffset(&THtNameObjectPair::Name); }

  bool FOwnsObject;
  String Name;
  TObject* Value;
};

// An owning THtObjectDictionary of name/object pairs; the pairs own their objects when the
// list was created owning.
class THtStringList : public THtObjectDictionary {
 public:
  THtStringList(int32_t ACapacity, bool AOwnsObjects);

  // Stores a new pair under Name; a pair already stored under Name is freed (and with it its
  // object when the list owns objects, unless that object is Value itself).
  void Add(const String& Name, TObject* Value);
  // The pair's object, null when absent.
  TObject* GetValue(StringView Name) const;
  bool OwnsPairObjects() const { return FOwnsObjects; }

 protected:
  bool FOwnsObjects;  // handed to every pair (the table itself always owns its pairs)
};

// One (name, value) entry of a THtSingleList.
class THtNameValuePair : public TObject {
 public:
  THtNameValuePair(const String& AName, int64_t AValue) : Name(AName), Value(AValue) {}
  static int32_t KeyOffset() { return FieldOffset(&THtNameValuePair::Name); }

  String Name;
  int64_t Value;
};

// An owning THtObjectDictionary of name/value records; the values (numbers, or object
// references the list never frees) are 64 bits wide.
class THtSingleList : public THtObjectDictionary {
 public:
  THtSingleList(int32_t ACapacity, bool AFlag);

  // Stores Value under Name, replacing an existing entry of that name.
  void Add(const String& Name, int64_t Value);
  // The stored value, 0 when Name is absent.
  int64_t GetValue(StringView Name) const;

  bool Flag;
};

// A set of 32-bit integers in a record, with optional key scrambling. Add does not look for
// an existing entry: users that must not insert twice ask TryGetValue first.
struct THtIntegerBox {
  void Init(int32_t ACapacity, bool AScramble);
  // True when Key is present (Value gets the slot's value word).
  bool TryGetValue(int32_t Key, int32_t& Value);
  bool Contains(int32_t Key) {
    int32_t v;
    return TryGetValue(Key, v);
  }
  // Inserts Key and returns its slot.
  int32_t Add(int32_t Key);
  int32_t Count() const { return FCount; }
  static uint32_t Scramble(uint32_t x) {
    x *= 0x560CED27u;
    x ^= x >> 16;
    x ^= x >> 8;
    return x * 0x90C03487u;
  }

  THtIntegerBoxItems FItems;
  int32_t FCount = 0;
  int32_t FGrowThreshold = 0;
  uint32_t FMask = 0;
  bool FScramble = false;

 private:
  void Resize(int32_t ACount);
  int32_t Probe(uint32_t k) const;
};

}  // namespace qv
