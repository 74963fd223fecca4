/*
 * Exercises three containers: an id list that is sorted unless told otherwise, an object list that
 * may own its items, and a string list with slice lookup. The id list tests cover order,
 * duplicates, error messages, capacity growth and what moves with an entry when the list is
 * edited. Ownership is checked by counting live TCounted objects before and after each operation.
 * The tests share two helpers but no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "foundation/fast_string_list.h"
#include "foundation/id_list.h"
#include "foundation/object_list.h"
#include "rtl/exceptions.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::TCounted;

std::vector<int32_t> Ids(const TIDList& l) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}

// Passes only if f raises EStringListError with exactly this message. A normal return is recorded
// as a failure, and an exception of another type is not caught here, so it ends the calling test.
void ExpectListError(const std::function<void()>& f, const String& message) {
  try {
    f();
    ADD_FAILURE() << "no error raised";
  } catch (const rtl::EStringListError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(IDList, AddKeepsIdsSorted) {
  TIDList l;
  EXPECT_EQ(l.Add(5), 0);
  // Add returns the index where the id landed: 1 goes in front of 5 at index 0, then 3 goes
  // between them at index 1.
  EXPECT_EQ(l.Add(1), 0);
  EXPECT_EQ(l.Add(3), 1);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(l.Add(-7), 0);  // ids compare signed
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{-7, 1, 3, 5}));
  EXPECT_EQ(l.IndexOf(3), 2);
  EXPECT_EQ(l.IndexOf(4), -1);
  int32_t index = -1;
  EXPECT_FALSE(l.Find(4, index));
  EXPECT_EQ(index, 3);  // where 4 would go
}

TEST(IDList, DuplicatesGoAfterTheExistingEntries) {
  TIDList l;
  l.Add(1);
  l.AddObject(3, &l);
  l.Add(5);
  EXPECT_EQ(l.AddObject(3, nullptr), 2);  // after the first 3
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 3, 3, 5}));
  EXPECT_EQ(l.GetObject(1), &l);
  // With two equal ids a search may stop at either one, so callers must not rely on getting the
  // first.
  int32_t i = l.IndexOf(3);
  EXPECT_TRUE(i == 1 || i == 2);

  TIDList strict;
  // Duplicates are accepted unless this is set; with dupError the second 3 raises and the count
  // stays at 3.
  strict.SetDuplicates(dupError);
  strict.Add(1);
  strict.Add(3);
  strict.Add(5);
  ExpectListError([&] { strict.Add(3); }, u"SDuplicateString");
  EXPECT_EQ(strict.Count(), 3);
}

TEST(IDList, MisuseRaisesTheListErrors) {
  TIDList l;
  l.Add(1);
  l.Add(2);
  // While the list is sorted, calls that choose a position or overwrite an id are refused, since
  // they could break the order that Find relies on. Delete, Get, GetObject and PutObject stay
  // available and check only the index.
  ExpectListError([&] { l.Insert(0, 9); }, u"SSortedListError");
  ExpectListError([&] { l.Put(0, 9); }, u"SSortedListError");
  ExpectListError([&] { l.Exchange(0, 1); }, u"SSortedListError");
  ExpectListError([&] { l.InsertObject(0, 9, nullptr); }, u"SSortedListError");
  ExpectListError([&] { l.Delete(l.Count()); }, u"SListIndexError");
  ExpectListError([&] { l.Get(-1); }, u"SListIndexError");
  ExpectListError([&] { l.GetObject(2); }, u"SListIndexError");
  ExpectListError([&] { l.PutObject(2, nullptr); }, u"SListIndexError");
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 2}));  // unchanged
  l.SetSorted(false);
  // With two entries, index 3 lies past the append position 2 as well.
  ExpectListError([&] { l.Insert(3, 9); }, u"SListIndexError");
  // A capacity below the count would cut entries off.
  ExpectListError([&] { l.SetCapacity(1); }, u"SListCapacityError");
  EXPECT_EQ(l.Count(), 2);
}

TEST(IDList, CapacityGrowsInSteps) {
  TIDList l;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 95; ++i) {
    l.Add(i);
    if (seen.empty() || seen.back() != l.Capacity()) seen.push_back(l.Capacity());
  }
  // The capacity grows by 4 up to 12, then by 16 up to 76, then by 19, a quarter of 76. The 95
  // adds end exactly when that last block is full. Clear below drops the entries but keeps the
  // storage.
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 95);
  TIDList sized(10);
  EXPECT_EQ(sized.Capacity(), 10);
}

TEST(IDList, SortUsesTheSameSignedOrderAsFind) {
  // Negative ids must still be found after an unsorted list is sorted.
  std::mt19937 rng(3);
  TIDList l;
  l.SetSorted(false);
  std::vector<int32_t> ids;
  for (int i = 0; i < 300; ++i) {
    // The cast makes about half the values negative and % keeps the sign, giving -999 to 999. Each
    // fiftieth id is replaced by one near INT32_MIN, where comparing by subtraction would
    // overflow.
    int32_t id = int32_t(rng()) % 1000;  // both signs
    if (i % 50 == 0) id = INT32_MIN + i;
    ids.push_back(id);
    // The pointer is computed from the id and never dereferenced. Equal ids get equal pointers, so
    // the check below holds whichever duplicate IndexOf returns.
    l.AddObject(id, reinterpret_cast<void*>(intptr_t(id) * 2 + 1));
  }
  // Turning sorting on also sorts the entries already present; without that the IndexOf calls
  // below would search an unordered list.
  l.SetSorted(true);
  std::vector<int32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Ids(l), sorted);
  for (int32_t id : ids) {
    int32_t i = l.IndexOf(id);
    ASSERT_GE(i, 0) << id;
    EXPECT_EQ(l.GetObject(i), reinterpret_cast<void*>(intptr_t(id) * 2 + 1));  // objects moved with ids
  }
  EXPECT_GT(l.Add(0), 0);  // later adds find their place in the same order
  std::vector<int32_t> after = Ids(l);
  EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
}

TEST(IDList, FindCardinalComparesUnsigned) {
  TIDList l;
  // Sorting has to be off: signed order would put 0x80000000 first. FindCardinal does not sort, so
  // the caller must supply entries in ascending unsigned order.
  l.SetSorted(false);
  // Ascending as unsigned values: 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF.
  for (uint32_t v : {1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) l.Add(int32_t(v));
  int32_t index = -1;
  EXPECT_TRUE(l.FindCardinal(0x80000000u, index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(l.FindCardinal(0xFFFFFFFFu, index));
  EXPECT_EQ(index, 3);
  // 0x90000000 falls between 0x80000000 at index 2 and 0xFFFFFFFF at index 3, so a miss reports 3
  // as the place to insert.
  EXPECT_FALSE(l.FindCardinal(0x90000000u, index));
  EXPECT_EQ(index, 3);
}

TEST(IDList, UnsortedEditingKeepsTagsWithTheirSlots) {
  TIDList l;
  l.SetSorted(false);
  l.Add(10);
  l.Add(20);
  l.Add(30);
  for (int32_t i = 0; i < 3; ++i) l.List()[i].FTag = uint32_t(100 + i);
  // Exchange swaps the ids 30 and 10 but not their tags, so 30 now sits with tag 100 and 10 with
  // tag 102. Insert and Delete shift whole entries instead, which is why 20 and 10 still carry 101
  // and 102 at the end.
  l.Exchange(0, 2);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{30, 20, 10}));
  EXPECT_EQ(l.List()[0].FTag, 100u);  // the tag stays with the slot
  l.Insert(1, 15);
  l.Put(0, 31);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{31, 15, 20, 10}));
  l.Delete(1);  // the tag moves with its entry
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{31, 20, 10}));
  EXPECT_EQ(l.List()[1].FTag, 101u);
  EXPECT_EQ(l.List()[2].FTag, 102u);
  l.Sort();
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{10, 20, 31}));
}

TEST(IDList, FreeObjectsFreesButKeepsEntries) {
  int live = 0;
  TIDList l;
  l.AddObject(1, new TCounted(&live));
  l.AddObject(2, new TCounted(&live));
  EXPECT_EQ(l.IndexOfObject(l.GetObject(1)), 1);
  EXPECT_EQ(l.IndexOfObject(&live), -1);
  // The objects are gone but both entries remain, so the object pointers must not be used after
  // this call.
  l.FreeObjects();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(l.Count(), 2);
}

TEST(ObjectList, OwningListFreesWhatLeavesIt) {
  int live = 0;
  {
    // The argument makes the list the owner, so each item must come from new and must not be
    // deleted elsewhere while it is in the list.
    THtObjectList l(true);
    auto* a = new TCounted(&live);
    auto* b = new TCounted(&live);
    auto* c = new TCounted(&live);
    l.Add(a);
    l.Add(b);
    l.Add(c);
    l.Add(new TCounted(&live));
    l.Add(new TCounted(&live));
    EXPECT_EQ(live, 5);
    l.Delete(0);  // frees a
    EXPECT_EQ(live, 4);
    // Extract hands ownership back to the caller: b stays alive and has to be deleted by hand,
    // which brings the count from 4 to 3.
    EXPECT_EQ(l.Extract(b), b);  // returns without freeing
    EXPECT_EQ(live, 4);
    delete b;
    // One object is created and one freed, so the count stays at 3.
    l.Put(0, new TCounted(&live));  // the replaced c is freed
    EXPECT_EQ(live, 3);
    // Remove returns the index the item had, and frees it because the list owns it.
    EXPECT_EQ(l.Remove(l.Get(2)), 2);
    EXPECT_EQ(live, 2);
    l.SetCount(1);  // a lowered count frees the cut items
    EXPECT_EQ(live, 1);
    l.Add(new TCounted(&live));
    l.Clear();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(l.Count(), 0);
    l.Add(new TCounted(&live));
    l.Insert(0, new TCounted(&live));
    EXPECT_EQ(l.IndexOf(l[1]), 1);
  }
  EXPECT_EQ(live, 0);  // destruction frees the rest
}

TEST(ObjectList, NonOwningListFreesNothing) {
  int live = 0;
  // These objects live on the stack, so a list that freed them would delete memory that never came
  // from new.
  TCounted a(&live), b(&live);
  {
    THtObjectList l(false);
    l.Add(&a);
    l.Add(&b);
    l.Delete(0);
    l.Clear();
    l.Add(&a);
    EXPECT_FALSE(l.OwnsObjects());
  }
  EXPECT_EQ(live, 2);
}

TEST(FastStringList, FindPCharComparesOrdinally) {
  TFastStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  for (const char16_t* s : {u"abc", u"ab", u"", u"a", u"b", u"B", u"\u00E9"}) l.Add(s);
  const String text = u"xxabyy";
  int32_t index = -1;
  // The slice is given by pointer and length, with no terminator after it; the "yy" that follows
  // must not affect the match.
  ASSERT_TRUE(l.FindPChar(text.data() + 2, 2, index));  // the slice "ab" of a longer text
  EXPECT_EQ(l.Strings(index), u"ab");
  index = -1;
  EXPECT_FALSE(l.FindPChar(u"abcd", 4, index));
  EXPECT_EQ(index, -1);  // unchanged when absent
  ASSERT_TRUE(l.FindPChar(u"abc", 3, index));
  EXPECT_EQ(l.Strings(index), u"abc");
  ASSERT_TRUE(l.FindPChar(u"", 0, index));
  EXPECT_EQ(l.Strings(index), u"");
  ASSERT_TRUE(l.FindPChar(u"B", 1, index));
  EXPECT_EQ(l.Strings(index), u"B");
  ASSERT_TRUE(l.FindPChar(u"\u00E9", 1, index));
  EXPECT_EQ(l.Strings(index), u"\u00E9");
}

TEST(FastStringList, OwnsObjectsFreesOnDestruction) {
  int live = 0;
  {
    TFastStringList l;
    l.OwnsObjects = true;
    auto* first = new TCounted(&live);
    l.AddObject(u"one", first);
    l.AddObject(u"two", new TCounted(&live));
    l.AddObject(u"none", nullptr);
    EXPECT_EQ(l.IndexOf(u"TWO"), 1);  // the runtime list ignores case while unsorted
    // Even with OwnsObjects set, the replaced object goes back to the caller, hence the delete
    // below. Three are alive here: first, the object of "two" and the replacement.
    l.SetObjects(0, new TCounted(&live));  // replacing is the runtime's: nothing is freed
    EXPECT_EQ(live, 3);
    delete first;
  }
  EXPECT_EQ(live, 0);
  {
    TFastStringList l;
    l.AddObject(u"x", new TCounted(&live));
    // Frees the objects and empties the list in one step, without OwnsObjects being set;
    // FreeObjects of the id list keeps its entries.
    l.FreeListObjects();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(live, 0);
  }
}

}  // namespace
}  // namespace qv
