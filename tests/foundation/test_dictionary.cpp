/*
 * Exercises the hash functions and the open-addressing tables built on them, through their public
 * calls and, in places, their raw slots. Counter objects reveal when a table frees what it holds,
 * and fixed random seeds make the long runs repeatable. Several tests repeat operations on a
 * standard map or set and compare at intervals. ExpectRobinHoodOrder checks the slot layout
 * itself, while SlotProbe gives a second, plain lookup to hold the real one against. The two
 * hand-made hash functions force collisions that ordinary names would seldom produce.
 */
#include "foundation/robin_hood_dictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <map>
#include <random>
#include <set>

#include "rtl/exceptions.h"
#include "rtl/numbers.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::TCounted;

// An object keyed by its name, as the string-keyed tables store them.
class TNamed : public TObject {
 public:
  // The counter is optional: with a null pointer the object is simply not counted, as in tests
  // that don't look at ownership.
  TNamed(const String& name, int* live = nullptr) : FLive(live), FName(name) {
    if (FLive) ++*FLive;
  }
  ~TNamed() override {
    if (FLive) --*FLive;
  }
  int* FLive;
  String FName;
};

// A record for the pointer tables.
struct TEntityRecord {
  int32_t Code;
  String Name;
};

// Every run of occupied slots is ordered by home slot: an entry away from its home follows an
// entry at most one slot closer to its own.
void ExpectRobinHoodOrder(const THtHashTable& t) {
  // Capacity is a power of two, so masking replaces the modulo and also makes distances right for
  // runs that wrap past the last slot.
  const uint32_t mask = uint32_t(t.Capacity() - 1);
  int32_t used = 0;
  for (int32_t s = 0; s < t.Capacity(); ++s) {
    if (!t.SlotUsed(s)) continue;
    ++used;
    // An entry's home is the slot after its key, (Key + 1) & mask. With 4 slots, key 7 has home 0;
    // found in slot 1, its distance is 1.
    uint32_t dist = (uint32_t(s) - (t.Items()[s].Key + 1)) & mask;
    if (dist == 0) continue;
    int32_t prev = int32_t((uint32_t(s) - 1) & mask);
    // A displaced entry needs an occupied slot before it, because a lookup stops at a gap and
    // would never reach it. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(t.SlotUsed(prev)) << "gap before slot " << s;
    uint32_t pdist = (uint32_t(prev) - (t.Items()[prev].Key + 1)) & mask;
    // Example: behind an entry at distance 1, distances 0 to 2 are allowed and 3 is not. This
    // order is what lets a lookup give up before the end of a run.
    ASSERT_GE(pdist + 1, dist) << "slot " << s;
  }
  EXPECT_EQ(used, t.Count());
}

TEST(Hashes, KnownValues) {
  EXPECT_EQ(uint32_t(HtStringHash(u"abc", 3)), 0xE5BCD385u);
  EXPECT_EQ(HtStringHash(u"", 0), 0);
  // For ASCII text the byte hash must equal the 16-bit hash, so either form of a name gives the
  // same value.
  EXPECT_EQ(uint32_t(HtBytesHash("abc", 3)), 0xE5BCD385u);
  EXPECT_EQ(HashChars(u"abc", 3), 0xB1012AACu);
  EXPECT_EQ(THtIntegerBox::Scramble(1), 0xA3200CF0u);
  EXPECT_EQ(THtIntegerBox::Scramble(0), 0u);
}

// Lengths 0 to 39 meet each remainder of a division by four ten times, so the tail handling is
// covered as well as the four-unit loop. Unsigned arithmetic wraps, as the recurrence requires.
TEST(Hashes, FourUnitStepsEqualTheOneUnitRecurrence) {
  std::mt19937 rng(11);
  for (int len = 0; len < 40; ++len) {
    String s;
    // The cast keeps the low 16 bits, so units above 0x7FFF and unpaired surrogates are hashed
    // too.
    for (int i = 0; i < len; ++i) s.push_back(Char(rng()));
    uint32_t h = 0;
    for (Char c : s) h = h * 0x3E0F83E1u + c + 0x59D65D2Fu;
    EXPECT_EQ(uint32_t(HtStringHash(s)), h * 0x90C03487u) << len;
  }
}

TEST(Dictionary, CapacityRule) {
  const struct {
    int32_t count;
    // In each row the count lies below three quarters of the capacity, and half that capacity
    // would not do unless it is already the minimum of 4. Two entries fit in 4 slots (2 < 3),
    // three need 8, and 100 passes over 128 (limit 96) to 256.
    int32_t capacity;
  } cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 8}, {4, 8}, {16, 32}, {31, 64}, {100, 256}, {128, 256}, {142, 256}};
  for (const auto& c : cases) {
    THtIdPointerDictionary d(c.count);
    EXPECT_EQ(d.Capacity(), c.capacity) << c.count;
  }
}

TEST(Dictionary, FourthInsertionDoublesAnEmptyTable) {
  THtIdObjectDictionary d(0, false);
  EXPECT_EQ(d.Capacity(), 4);
  d.Add(1, nullptr);
  d.Add(2, nullptr);
  d.Add(3, nullptr);
  EXPECT_EQ(d.Capacity(), 4);
  d.Add(4, nullptr);
  EXPECT_EQ(d.Capacity(), 8);
  // The home slot depends on the mask, so doubling must place the old entries anew; each key has
  // to be found afterwards.
  for (int32_t k = 1; k <= 4; ++k) EXPECT_GE(d.IndexOf(k), 0);
}

// With 4 slots the keys 3, 7 and 11 share home 0, since 4, 8 and 12 are all 0 under the mask 3.
// They fill slots 0, 1 and 2 in order of insertion.
TEST(Dictionary, KeysOfOneHomeShiftBackOnRemoval) {
  int live = 0;
  THtIdObjectDictionary d(0, true);
  auto* o7 = new TCounted(&live);
  auto* o11 = new TCounted(&live);
  EXPECT_EQ(d.Add(3, new TCounted(&live)), 0);
  EXPECT_EQ(d.Add(7, o7), 1);
  EXPECT_EQ(d.Add(11, o11), 2);
  d.Remove(3);
  EXPECT_EQ(live, 2);
  // Removing key 3 leaves no hole or marker: 7 moves from slot 1 to 0 and 11 from 2 to 1.
  EXPECT_EQ(d.IndexOf(7), 0);
  EXPECT_EQ(d.IndexOf(11), 1);
  TObject* obj = nullptr;
  EXPECT_TRUE(d.TryGetValue(11, obj));
  EXPECT_EQ(obj, o11);
  EXPECT_LT(d.IndexOf(3), 0);
  EXPECT_EQ(d.Count(), 2);
}

TEST(Dictionary, IdObjectAddAndReplace) {
  int live = 0;
  {
    THtIdObjectDictionary d(4, true);
    auto* a = new TCounted(&live);
    auto* b = new TCounted(&live);
    int32_t slot = d.Add(-5, a);
    EXPECT_GE(slot, 0);
    // The complement is negative even for slot 0 (~0 is -1), so the sign alone tells a new entry
    // from a present one. The refused object stays with the caller, hence the delete below.
    EXPECT_EQ(d.Add(-5, b), ~slot);  // present: nothing changes
    TObject* obj = nullptr;
    EXPECT_TRUE(d.TryGetValue(-5, obj));
    EXPECT_EQ(obj, a);
    delete b;
    d.AddOrSetValue(-5, a);  // the same object: not freed
    EXPECT_EQ(live, 1);
    d.AddOrSetValue(-5, new TCounted(&live));  // replaces and frees the old one
    EXPECT_EQ(live, 1);
    obj = a;
    EXPECT_FALSE(d.TryGetValue(99, obj));
    EXPECT_EQ(obj, nullptr);  // the integer table clears the out value
    // Extract hands ownership back: the entry is gone, but the object lives until the caller
    // deletes it.
    TObject* taken = d.Extract(-5);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Extract(-5), nullptr);
    delete taken;
    d.Add(1, new TCounted(&live));
    d.Add(2, new TCounted(&live));
    d.Clear(0);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(d.Count(), 0);
    d.Add(3, new TCounted(&live));
  }
  EXPECT_EQ(live, 0);  // destruction frees the rest
}

TEST(Dictionary, RandomOperationsAgreeWithAMap) {
  std::mt19937 rng(5);
  THtIdPointerDictionary d(0);
  std::map<int32_t, intptr_t> ref;
  for (int step = 0; step < 20000; ++step) {
    // Keys from a small range, and ones near slot indexes, collide a lot.
    int32_t key = step % 3 == 0 ? int32_t(rng() % 64) - 32 : int32_t(rng() % 4000);
    intptr_t value = intptr_t(rng() % 1000 + 1);
    // Unlike the Add of the owning integer table, this one overwrites a present key, which is why
    // the map is assigned too. The values are small integers in pointer form and are never
    // dereferenced.
    d.Add(key, reinterpret_cast<void*>(value));
    ref[key] = value;
    if (step % 2000 == 0) ExpectRobinHoodOrder(d);
  }
  ASSERT_EQ(d.Count(), int32_t(ref.size()));
  for (auto [k, v] : ref) {
    int32_t s = d.IndexOf(k);
    ASSERT_GE(s, 0) << k;
    EXPECT_EQ(reinterpret_cast<intptr_t>(d.Values(s)), v);
  }
  ExpectRobinHoodOrder(d);

  // Removal keeps the others reachable.
  int live = 0;
  THtIdObjectDictionary o(0, true);
  std::set<int32_t> keys;
  for (int step = 0; step < 20000; ++step) {
    int32_t key = int32_t(rng() % 3000) - 1500;
    if (rng() % 3 == 0) {
      o.Remove(key);
      keys.erase(key);
    } else if (o.Add(key, nullptr) >= 0) {
      // The entry went in with a null value, so this also covers replacing null in a table that
      // owns its objects.
      o.AddOrSetValue(key, new TCounted(&live));
      keys.insert(key);
    }
    if (step % 1000 == 0) ExpectRobinHoodOrder(o);
  }
  ASSERT_EQ(o.Count(), int32_t(keys.size()));
  // Removal frees the object and each remaining entry holds one, so live objects and entries must
  // match.
  EXPECT_EQ(live, o.Count());
  // The range covers all keys the loop can draw, so absent keys are checked as well as present
  // ones.
  for (int32_t k = -1500; k < 1500; ++k) EXPECT_EQ(o.IndexOf(k) >= 0, keys.count(k) == 1) << k;
  // GetNext visits every entry once.
  int32_t pos = 0, visited = 0;
  while (o.GetNext(pos)) ++visited;
  EXPECT_EQ(visited, o.Count());
  EXPECT_EQ(pos, o.Capacity());
}

TEST(Dictionary, LargeTablesUseTheSevenEighthsLimit) {
  THtIdPointerDictionary d(0);
  for (int32_t k = 0; k < 200000; ++k) d.Add(k * 7, nullptr);
  EXPECT_EQ(d.Count(), 200000);
  // Three quarters of 262144 is 196608, too few for 200000 entries; seven eighths is 229376, which
  // is enough.
  EXPECT_EQ(d.Capacity(), 262144);  // a three-quarter limit would need 524288 slots
  for (int32_t k = 0; k < 200000; k += 997) EXPECT_GE(d.IndexOf(k * 7), 0);
  ExpectRobinHoodOrder(d);
}

TEST(Dictionary, OversizedRequestRaisesAndKeepsTheTable) {
  THtIdPointerDictionary d(0);
  d.Add(1, &d);
  EXPECT_THROW(d.SetCapacity((1 << 30) + 1), rtl::EOutOfMemory);
  // Clear must refuse the size before it drops anything: the entry is still expected below.
  EXPECT_THROW(d.Clear((1 << 30) + 1), rtl::EOutOfMemory);
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(d.Values(d.IndexOf(1)), &d);
  // A table never shrinks while it holds entries.
  d.SetCapacity(1000);
  int32_t big = d.Capacity();
  d.SetCapacity(0);
  EXPECT_EQ(d.Capacity(), big);
  EXPECT_GE(d.IndexOf(1), 0);
  // Once emptied, the table may shrink, so Clear(0) returns it to the minimum that SetCapacity(0)
  // did not.
  d.Clear(0);
  EXPECT_EQ(d.Capacity(), 4);
}

TEST(ObjectDictionary, KeysAreComparedByContent) {
  int live = 0;
  {
    // The table finds an object's key through the offset of its name field, so the name must not
    // change while the object is stored.
    THtObjectDictionary d(0, true, FieldOffset(&TNamed::FName));
    auto* div = new TNamed(u"div", &live);
    d.AddObject(div);
    d.AddObject(new TNamed(u"span", &live));
    d.AddOrSetValue(u"p", new TNamed(u"p", &live));
    String other = u"di";
    other += u'v';  // the same text in another string instance
    TObject* obj = nullptr;
    EXPECT_TRUE(d.TryGetValue(other, obj));
    EXPECT_EQ(obj, div);
    const String text = u"<span>";
    // A name can be looked up as a slice of a longer text without building a string; the hash must
    // cover exactly the same units.
    int32_t h = HtStringHash(text.data() + 1, 4);
    int32_t s = d.IndexOfPChar(h, text.data() + 1, 4);
    ASSERT_GE(s, 0);
    EXPECT_EQ(static_cast<TNamed*>(d.Objects(s))->FName, u"span");
    EXPECT_LT(d.IndexOfPChar(HtStringHash(text.data() + 1, 3), text.data() + 1, 3), 0);
    EXPECT_FALSE(d.ContainsKey(u"DIV"));  // case-sensitive
    // The look-up by name alone gives plain -1 on a miss, while the one that takes a hash gives
    // the complement of a slot.
    EXPECT_EQ(d.IndexOf(u"nope"), -1);
    EXPECT_GE(d.IndexOf(u"p"), 0);

    obj = div;
    EXPECT_FALSE(d.TryGetValue(u"table", obj));
    EXPECT_EQ(obj, div);  // left as it was

    // A present key: replaced and the old object freed.
    EXPECT_EQ(live, 3);
    int32_t slot = d.IndexOf(d.Hash(u"div"), u"div");
    // Replacement returns the plain slot, not its complement, so this result doesn't tell a new
    // entry from a replaced one. The pointer div is dangling from here on.
    EXPECT_EQ(d.AddObject(new TNamed(u"div", &live)), slot);
    EXPECT_EQ(live, 3);
    EXPECT_EQ(d.Count(), 3);

    TObject* span = nullptr;
    ASSERT_TRUE(d.TryGetValue(u"span", span));
    // Delete returns no object to free, so the pointer had to be fetched beforehand.
    d.Delete(u"span");  // removed, not freed
    EXPECT_EQ(live, 3);
    EXPECT_FALSE(d.ContainsKey(u"span"));
    delete span;
    d.Remove(u"p");  // removed and freed
    EXPECT_EQ(live, 1);
    EXPECT_EQ(d.Count(), 1);
  }
  EXPECT_EQ(live, 0);
}

TEST(ObjectDictionary, DeletedObjectsAreTheCallers) {
  int live = 0;
  THtObjectDictionary d(0, true, FieldOffset(&TNamed::FName));
  auto* a = new TNamed(u"a", &live);
  d.AddObject(a);
  // Extraction gives up ownership even in an owning table; the second call finds nothing and
  // returns null.
  EXPECT_EQ(d.ExtractWithHash(d.Hash(u"a"), u"a"), a);
  EXPECT_EQ(d.ExtractWithHash(d.Hash(u"a"), u"a"), nullptr);
  delete a;
  EXPECT_EQ(live, 0);
}

// Gives equal hashes to names with the same first character; the length test keeps an empty name
// from being read.
int32_t FirstCharHash(const Char* P, int32_t Len) { return Len > 0 ? P[0] : 0; }

TEST(ObjectDictionary, ReplaceableHashAndManyEntries) {
  // A poor hash puts many keys on one hash; the key strings still tell them apart.
  THtObjectDictionary d(0, true, FieldOffset(&TNamed::FName), &FirstCharHash);
  // All 500 names begin with "k" and so hash to 107. They form one long run from a single home,
  // where only string comparison can pick the right entry.
  for (int i = 0; i < 500; ++i) d.AddObject(new TNamed(u"k" + rtl::ToString(std::to_string(i))));
  EXPECT_EQ(d.Count(), 500);
  for (int i = 0; i < 500; i += 7) {
    String key = u"k" + rtl::ToString(std::to_string(i));
    TObject* obj = nullptr;
    ASSERT_TRUE(d.TryGetValue(key, obj));
    EXPECT_EQ(static_cast<TNamed*>(obj)->FName, key);
  }
  ExpectRobinHoodOrder(d);
  int32_t pos = 0, n = 0;
  while (TObject* o = d.GetNext(pos)) {
    EXPECT_NE(o, nullptr);
    ++n;
  }
  EXPECT_EQ(n, 500);
}

// Large string tables keep a summary of their slots beside them; every answer must still be
// the one the slot array gives. The reference is the probe over the slots alone.
int32_t SlotProbe(const THtObjectDictionary& d, uint32_t h, StringView key) {
  const uint32_t mask = uint32_t(d.Capacity() - 1);
  uint32_t s = h;
  // The counter i is one more than the key's distance from home at the slot being probed; the
  // first probe, at i = 1, is the home slot h + 1.
  for (uint32_t i = 1;; ++i) {
    s = (s + 1) & mask;
    uint32_t r = d.Items()[s].Key;
    // A resident nearer its home than the key would be here proves the key absent, by the order of
    // the runs. There is no separate test for an empty slot, so the Key kept in one must end the
    // search here.
    if (((s - r) & mask) < i) return ~int32_t(s);
    // Hashes are compared first, so the string is read only when they agree.
    if (r == h && d.KeyOf(static_cast<const TObject*>(d.Items()[s].Value)) == key) return int32_t(s);
  }
}

// Hashes for names "c<n>": spread ones, crowds on the last slots (runs that wrap), groups
// sharing one hash (only the strings tell them apart) and homes with a few entries each.
int32_t ClusterHash(const Char* P, int32_t Len) {
  uint32_t n = 0;
  for (int32_t i = 1; i < Len; ++i) n = n * 10 + uint32_t(P[i] - u'0');
  switch (n % 4) {
    case 0: return HtStringHash(P, Len);
    // With 16384 slots these homes are the last seven and slot 0. For c5 the hash is 0x5000FFF9
    // and the home 0x3FFA. The top bits vary, so names with one home can still differ in hash.
    case 1: return int32_t((n % 16) << 28 | (0xFFF8u + n / 4 % 8));
    // Ten hashes for all names of this group: c2 and c42 both get 0x1234.
    case 2: return int32_t(0x1234u + n / 4 % 10);
    // Fifty homes, 32 slots apart. For example, c3 (0x30000800) and c203 (0xB0000800) share home
    // 0x801 but not the hash.
    default: return int32_t((n % 16) << 28 | (0x800u + n / 4 % 50 * 32));
  }
}

String NumberedKey(const char* prefix, int n) { return rtl::ToString(prefix + std::to_string(n)); }

TEST(ObjectDictionary, LargeTablesAnswerAsTheirSlots) {
  std::mt19937 rng(17);
  THtObjectDictionary d(12000, true, FieldOffset(&TNamed::FName), &ClusterHash);
  // ClusterHash aims at the end of a table of this size. At most 800 names are stored, so the
  // table does not grow during the test.
  ASSERT_EQ(d.Capacity(), 16384);
  std::vector<String> names;
  for (int n = 0; n < 800; ++n) names.push_back(NumberedKey("c", n));
  std::set<int> present;
  auto expectAsSlots = [&](int step) {
    for (int n = 0; n < 800; ++n) {
      const String& k = names[size_t(n)];
      int32_t h = d.Hash(k);
      int32_t s = d.IndexOf(h, k);
      // Misses must agree too, down to the slot whose complement is returned.
      ASSERT_EQ(s, SlotProbe(d, uint32_t(h), k)) << "step " << step << ", " << n;
      // The set is independent of both probes, so an error they share would still show.
      ASSERT_EQ(s >= 0, present.count(n) == 1) << "step " << step << ", " << n;
      ASSERT_EQ(d.IndexOfPChar(h, k.data(), int32_t(k.size())), s);
    }
  };
  for (int step = 0; step < 6000; ++step) {
    int n = int(rng() % 800);
    if (rng() % 3 == 0) {
      d.Remove(names[size_t(n)]);
      present.erase(n);
    } else {
      d.AddObject(new TNamed(names[size_t(n)]));
      present.insert(n);
    }
    if (step % 300 == 0) expectAsSlots(step);
  }
  // Negative step numbers mark the checks outside the loop in failure messages.
  expectAsSlots(-1);
  ExpectRobinHoodOrder(d);
  d.Clear(12000);  // same capacity: every slot empty again
  present.clear();
  // A summary left over from before the Clear would show here as an answer that differs from the
  // empty slots.
  expectAsSlots(-2);
  d.AddObject(new TNamed(names[5]));
  present.insert(5);
  expectAsSlots(-3);
}

TEST(ObjectDictionary, GrowthIntoAndOutOfLargeTables) {
  int live = 0;
  {
    THtObjectDictionary d(0, true, FieldOffset(&TNamed::FName));
    for (int n = 0; n < 13000; ++n) d.AddObject(new TNamed(NumberedKey("g", n), &live));
    // 13000 entries exceed three quarters of 16384, which is 12288, so the table has doubled once
    // more.
    EXPECT_EQ(d.Capacity(), 32768);
    for (int n = 0; n < 13000; n += 3) d.Remove(NumberedKey("g", n));
    for (int n = 0; n < 13000; ++n) {
      String k = NumberedKey("g", n);
      ASSERT_EQ(d.ContainsKey(k), n % 3 != 0) << n;
      ASSERT_EQ(d.IndexOf(d.Hash(k), k), SlotProbe(d, uint32_t(d.Hash(k)), k)) << n;
    }
    EXPECT_FALSE(d.ContainsKey(u"g13000"));
    EXPECT_EQ(live, d.Count());
    for (int n = 13000; n < 30000; ++n) d.AddObject(new TNamed(NumberedKey("g", n), &live));
    // The removals left 8666 entries and 17000 were added. The total of 25666 passes three
    // quarters of 32768, which is 24576.
    EXPECT_EQ(d.Capacity(), 65536);  // past the sizes that keep tags
    for (int n = 0; n < 30000; n += 7) ASSERT_EQ(d.ContainsKey(NumberedKey("g", n)), n % 3 != 0 || n >= 13000) << n;
    d.Clear(0);  // back to a small table
    EXPECT_EQ(d.Capacity(), 4);
    EXPECT_EQ(live, 0);
    d.AddObject(new TNamed(u"g1", &live));
    EXPECT_TRUE(d.ContainsKey(u"g1"));
    // This name was stored before the Clear, so finding it would mean that old contents survived.
    EXPECT_FALSE(d.ContainsKey(u"g2"));
  }
  EXPECT_EQ(live, 0);

  // The callback variant grows into a large table as well.
  std::vector<int> items(14000);
  for (size_t i = 0; i < items.size(); ++i) items[i] = int(i);
  // Halving gives neighbours one hash: 6 and 7 both get 3, and only the equality callback
  // separates them.
  THtVirtualDictionary v([](void* p) { return *static_cast<int*>(p) / 2; },
                         [](void* s, void* p) { return *static_cast<int*>(s) == *static_cast<int*>(p); });
  for (auto& it : items) v.Add(&it);
  EXPECT_GE(v.Capacity(), 16384);
  for (int i = 0; i < 14000; ++i) {
    int probe = i;
    // The probe is a copy at another address, so the match must come from the callbacks and not
    // from comparing pointers.
    ASSERT_EQ(v.Find(&probe), &items[size_t(i)]) << i;
  }
  int absent = 14001;
  EXPECT_EQ(v.Find(&absent), nullptr);
}

TEST(PointerDictionary, RecordsBySliceAndOverwrite) {
  static const TEntityRecord records[] = {{38, u"amp"}, {60, u"lt"}, {62, u"gt"}, {160, u"nbsp"}};
  THtPointerDictionary d(4, FieldOffset(&TEntityRecord::Name), &FirstCharHash);
  // The table keeps pointers to the static records and reads their names in place; the cast only
  // satisfies its non-const parameter.
  for (const auto& r : records) d.AddWithHash(d.Hash(r.Name), r.Name, const_cast<TEntityRecord*>(&r));
  const String text = u"a &nbsp; b";
  void* v = nullptr;
  ASSERT_TRUE(d.TryGetValuePChar(text.data() + 3, 4, v));
  EXPECT_EQ(static_cast<TEntityRecord*>(v)->Code, 160);
  v = &d;
  // The slice "nbs" has the same hash as "nbsp", so the comparison of length and text must reject
  // it.
  EXPECT_FALSE(d.TryGetValuePChar(text.data() + 3, 3, v));
  EXPECT_EQ(v, &d);  // set only when found
  ASSERT_TRUE(d.TryGetValue(u"lt", v));
  EXPECT_EQ(static_cast<TEntityRecord*>(v)->Code, 60);
  TEntityRecord other{1, u"lt"};
  int32_t s = d.AddWithHash(d.Hash(u"lt"), u"lt", &other);
  EXPECT_EQ(d.Values(s), &other);
  EXPECT_EQ(d.Count(), 4);
}

TEST(VirtualDictionary, CallbacksDecideHashAndEquality) {
  struct TItem {
    int a, b;
  };
  // Fifty items share the hashes 0, 1 and 2. Equality ignores b, so a probe with another b still
  // matches.
  THtVirtualDictionary d([](void* p) { return static_cast<TItem*>(p)->a % 3; },
                         [](void* s, void* p) { return static_cast<TItem*>(s)->a == static_cast<TItem*>(p)->a; });
  EXPECT_EQ(d.Capacity(), 4);
  std::vector<TItem> items;
  for (int i = 0; i < 50; ++i) items.push_back({i, 0});
  // Addresses are taken only after the vector is full, since a push_back that reallocates would
  // leave the table with dangling pointers.
  for (auto& it : items) d.Add(&it);
  TItem probe{17, 1};
  EXPECT_EQ(d.Find(&probe), &items[17]);
  d.Add(&probe);  // overwrites the equal item
  EXPECT_EQ(d.Find(&items[17]), &probe);
  EXPECT_EQ(d.Count(), 50);
  TItem missing{99, 0};
  // 99 hashes to 0 like many stored items, so the miss is decided among colliding entries.
  EXPECT_EQ(d.Find(&missing), nullptr);
}

TEST(StringList, PairsAndOwnership) {
  int live = 0;
  {
    THtStringList l(0, true);
    auto* a = new TCounted(&live);
    l.Add(u"a", a);
    l.Add(u"b", new TCounted(&live));
    EXPECT_EQ(l.GetValue(u"a"), a);
    EXPECT_EQ(l.GetValue(u"zz"), nullptr);
    l.Add(u"b", new TCounted(&live));  // the old pair goes, and its object with it
    EXPECT_EQ(live, 2);
    l.Add(u"a", a);  // the same object again: the old pair must not free it
    EXPECT_EQ(live, 2);
    EXPECT_EQ(l.GetValue(u"a"), a);
    EXPECT_TRUE(l.ContainsKey(u"b"));
    int32_t pos = 0, n = 0;
    while (TObject* p = l.GetNext(pos)) {
      auto* pair = static_cast<THtNameObjectPair*>(p);
      EXPECT_TRUE(pair->Name == u"a" || pair->Name == u"b");
      ++n;
    }
    EXPECT_EQ(n, 2);
    l.Remove(u"b");
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
  int kept = 0;
  TCounted c(&kept);
  {
    THtStringList l(16, false);
    l.Add(u"c", &c);
  }
  // The object is a local variable, so a delete by the list would be an error as well as a wrong
  // count.
  EXPECT_EQ(kept, 1);  // a list that does not own objects frees only its pairs
}

TEST(SingleList, ValuesByName) {
  THtSingleList l(128, false);
  l.Add(u"Helvetica", 42);
  l.Add(u"Arial", int64_t(1) << 40);
  l.Add(u"Helvetica", 7);
  // A repeated name replaces the value. A missing name reads as 0, so a stored 0 can't be told
  // from absence by GetValue.
  EXPECT_EQ(l.GetValue(u"Helvetica"), 7);
  EXPECT_EQ(l.GetValue(u"Arial"), int64_t(1) << 40);
  EXPECT_EQ(l.GetValue(u"Courier"), 0);
  EXPECT_EQ(l.Count(), 2);
}

TEST(IntegerBox, SetWithRepeatsAndScrambling) {
  for (bool scramble : {false, true}) {
    THtIntegerBox box;
    box.Init(16, scramble);
    box.Add(5);
    box.Add(5);
    // A caller that wants distinct keys must ask Contains first, as the loop below does.
    EXPECT_EQ(box.Count(), 2);  // no look-up before insertion
    int32_t v = 0;
    EXPECT_TRUE(box.TryGetValue(5, v));
    for (int32_t k = 100; k < 200; ++k)
      if (!box.Contains(k)) box.Add(k);
    // Two copies of 5 and the hundred new keys; growth past the first capacity must keep the
    // repeat.
    EXPECT_EQ(box.Count(), 102);
    EXPECT_TRUE(box.Contains(5));  // both copies were re-inserted by the growth
    for (int32_t k = 100; k < 200; ++k) EXPECT_TRUE(box.Contains(k));
    EXPECT_FALSE(box.Contains(6));
    EXPECT_FALSE(box.Contains(-100));
  }
  THtIntegerBox fresh;  // usable without Init
  EXPECT_FALSE(fresh.Contains(1));
  fresh.Add(1);
  EXPECT_TRUE(fresh.Contains(1));
  THtIntegerBox s;
  s.Init(0, true);
  s.Add(1);
  // Both the home slot and the stored key come from the scrambled value, so scrambling must be
  // chosen before the first key goes in.
  EXPECT_EQ(s.FItems[size_t((0xA3200CF0u + 1) & s.FMask)].Key, 0xA3200CF0u);  // the scrambled key is stored
}

// A table that nothing changes any more is read from several threads at once (the ThreadSanitizer
// run reports a lookup that writes to the table).
TEST(Dictionary, LookupsFromSeveralThreadsAtOnce) {
  // This table owns the objects; the integer table below only points to them.
  THtObjectDictionary names(0, true, FieldOffset(&TNamed::FName));
  THtIdPointerDictionary ids(64);
  std::vector<TNamed*> objects;
  for (int32_t i = 0; i < 500; ++i) {
    objects.push_back(new TNamed(String(u"k") + rtl::IntToStr(i)));
    names.AddObject(objects.back());
    ids.Add(i * 7, objects.back());
  }
  // The threads only count mismatches, and the test makes its one assertion after both have been
  // joined.
  std::atomic<int32_t> wrong{0};
  auto read = [&] {
    for (int round = 0; round < 20; ++round)
      for (int32_t i = 0; i < 600; ++i) {
        TObject* o = nullptr;
        const bool found = names.TryGetValue(String(u"k") + rtl::IntToStr(i), o);
        // For i of 500 and above, a found name already makes the first condition true, so objects
        // is never indexed past its end.
        if (found != (i < 500) || (found && o != objects[size_t(i)])) ++wrong;
        if ((ids.IndexOf(i * 7) >= 0) != (i < 500)) ++wrong;
      }
  };
  std::thread a(read), b(read);
  read();
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qv
