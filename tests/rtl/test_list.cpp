/*
 * Checks TList and TStringList by changing small lists and comparing the whole content, the raised
 * errors and, for TList, the notifications sent on the way. RecordingList collects what the
 * virtual Notify hook reports, and Take hands over the notes gathered since the last call, so a
 * check sees just the steps before it. OwningList uses the same hook to free objects. The string
 * list tests cover sorted and unsorted order, duplicates, attached objects, name=value pairs, and
 * conversion to and from text and streams.
 */
#include "rtl/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "test_support.h"

using namespace rtl;

namespace {

// Items are small integers cast to pointers; names make failures readable.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

// The defaulted comparison lets a test compare a whole vector of notes at once, order included.
struct Note {
  intptr_t item;
  TListNotification action;
  bool operator==(const Note&) const = default;
};

// gtest prints a failed comparison through this operator. The action serves as the array index, so
// the names must stay in the order of the enum values.
std::ostream& operator<<(std::ostream& os, const Note& n) {
  static const char* names[] = {"added", "extracted", "deleted"};
  return os << n.item << ":" << names[n.action];
}

// Records every notification, and the list's count at the moment it arrives.
class RecordingList : public TList {
 public:
  std::vector<Note> Notes;
  std::vector<int32_t> CountAtNote;
  // Swapping with an empty vector returns the notes and resets the record in one step. The counts
  // are dropped as well, so a test that needs CountAtNote has to read it before calling Take.
  std::vector<Note> Take() {
    std::vector<Note> r;
    r.swap(Notes);
    CountAtNote.clear();
    return r;
  }

 protected:
  void Notify(void* ptr, TListNotification action) override {
    Notes.push_back({reinterpret_cast<intptr_t>(ptr), action});
    // Count is read inside the callback, which shows whether the list had already changed when the
    // hook ran.
    CountAtNote.push_back(Count());
  }
};

// A null item comes out as 0, which is how the tests below spell empty slots.
std::vector<intptr_t> Items(const TList& l) {
  std::vector<intptr_t> r;
  for (int32_t i = 0; i < l.Count(); ++i) r.push_back(reinterpret_cast<intptr_t>(l.Get(i)));
  return r;
}

std::vector<std::u16string> Strings(const TStringList& l) {
  std::vector<std::u16string> r;
  for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

using qvtest::U8;

}  // namespace

// ---------------------------------------------------------------------------------------
// TList notifications

class ListNotify : public ::testing::Test {
 protected:
  // Fills the list with 1 to 4, so the item at index i has the value i + 1. Take then discards the
  // four "added" notes, and each test starts with an empty record.
  void SetUp() override {
    for (intptr_t v = 1; v <= 4; ++v) L.Add(P(v));
    L.Take();
  }
  RecordingList L;
};

TEST_F(ListNotify, AddAndInsertAnnounceAdded) {
  RecordingList l;
  EXPECT_EQ(l.Add(P(7)), 0);
  l.Insert(0, P(8));
  // Index 2 equals the count at this point, so this insert appends: 7, then 8 7, then 8 7 9.
  l.Insert(2, P(9));
  EXPECT_EQ(l.Take(), (std::vector<Note>{{7, lnAdded}, {8, lnAdded}, {9, lnAdded}}));
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{8, 7, 9}));
}

TEST_F(ListNotify, DeleteAnnouncesAfterRemoval) {
  L.Delete(1);
  EXPECT_EQ(L.CountAtNote, (std::vector<int32_t>{3})) << "the item is out of the list when Notify runs";
  EXPECT_EQ(L.Take(), (std::vector<Note>{{2, lnDeleted}}));
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1, 3, 4}));
}

TEST_F(ListNotify, RemoveReturnsIndexAndAnnounces) {
  EXPECT_EQ(L.Remove(P(3)), 2);
  // A missing item gives -1 and leaves no note; the next check would show a second entry
  // otherwise.
  EXPECT_EQ(L.Remove(P(99)), -1);
  EXPECT_EQ(L.Take(), (std::vector<Note>{{3, lnDeleted}}));
}

TEST_F(ListNotify, ExtractAnnouncesExtractedOnly) {
  EXPECT_EQ(L.Extract(P(4)), P(4));
  // Nothing is announced for an item that is not in the list, and the result is null rather than
  // the pointer passed in.
  EXPECT_EQ(L.Extract(P(99)), nullptr);
  EXPECT_EQ(L.Take(), (std::vector<Note>{{4, lnExtracted}}));
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1, 2, 3}));
}

TEST_F(ListNotify, ClearAnnouncesEveryItem) {
  L.Clear();
  auto notes = L.Take();
  ASSERT_EQ(notes.size(), 4u);
  std::vector<intptr_t> seen;
  for (const Note& n : notes) {
    EXPECT_EQ(n.action, lnDeleted);
    seen.push_back(n.item);
  }
  // Sorting first means the test fixes which items are announced, but not the order in which Clear
  // visits them.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 0);
}

TEST_F(ListNotify, LoweringCountAnnouncesEachDroppedItem) {
  // Cutting the count from 4 to 1 drops the items at indexes 1 to 3, with the values 2, 3 and 4.
  // Each must be reported, or an owning list would leak them.
  L.SetCount(1);
  auto notes = L.Take();
  ASSERT_EQ(notes.size(), 3u);
  std::vector<intptr_t> seen;
  for (const Note& n : notes) {
    EXPECT_EQ(n.action, lnDeleted);
    seen.push_back(n.item);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<intptr_t>{2, 3, 4}));
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1}));

  L.SetCount(3);
  EXPECT_TRUE(L.Take().empty()) << "raising the count adds null items silently";
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1, 0, 0}));
  L.SetCount(0);
  EXPECT_EQ(L.Take(), (std::vector<Note>{{1, lnDeleted}})) << "null items are not announced";
}

TEST_F(ListNotify, PutAnnouncesOldDeletedThenNewAdded) {
  L.Put(2, P(30));
  EXPECT_EQ(L.Take(), (std::vector<Note>{{3, lnDeleted}, {30, lnAdded}}));
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1, 2, 30, 4}));
  L.Put(2, P(30));
  EXPECT_TRUE(L.Take().empty()) << "storing the same item again is no replacement";
  // Null counts as no item on either side of a Put: replacing 1 with null reports only the
  // deletion, and filling that slot with 5 reports only the addition.
  L.Put(0, nullptr);
  EXPECT_EQ(L.Take(), (std::vector<Note>{{1, lnDeleted}}));
  L.Put(0, P(5));
  EXPECT_EQ(L.Take(), (std::vector<Note>{{5, lnAdded}}));
}

TEST_F(ListNotify, ReorderingAnnouncesNothing) {
  // The steps go from 1 2 3 4 to 4 2 3 1, then 2 3 4 1, then back to 1 2 3 4 after the sort.
  // Adding a null and packing it away again must stay silent too, since no real item enters or
  // leaves.
  L.Exchange(0, 3);
  L.Move(0, 2);
  L.Sort([](void* a, void* b) { return int(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b)); });
  L.Add(nullptr);
  L.Pack();
  EXPECT_TRUE(L.Take().empty());
  EXPECT_EQ(Items(L), (std::vector<intptr_t>{1, 2, 3, 4}));
}

// An owning list in the style the foundation builds on the hook: it must free exactly the
// objects that leave the list, once each (LeakSanitizer and ASan check the rest).
class OwningList : public TList {
 public:
  // Clear has to run here. Once the TList destructor is running, virtual calls no longer reach
  // this class's Notify, so items still in the list would not be deleted through it.
  ~OwningList() override { Clear(); }

 protected:
  void Notify(void* ptr, TListNotification action) override {
    // Only lnDeleted frees the object. With lnExtracted, ownership passes to the caller of
    // Extract, so deleting there would leave the caller with a dangling pointer.
    if (action == lnDeleted) delete static_cast<std::string*>(ptr);
  }
};

TEST(ListOwning, HookFreesExactlyTheLeavingObjects) {
  OwningList l;
  for (int i = 0; i < 6; ++i) l.Add(new std::string(40, char('a' + i)));
  // The list holds strings of a to f. Delete frees a, Remove frees b, and Extract hands c to the
  // test, which leaves d, e, f. The second Put frees e, SetCount(1) frees the replacement and f,
  // and the destructor frees d.
  l.Delete(0);
  l.Remove(l.Get(0));
  auto* kept = static_cast<std::string*>(l.Extract(l.Get(0)));
  l.Put(0, l.Get(0));  // same object again: must stay alive
  l.Put(1, new std::string("replacement"));
  EXPECT_EQ(*static_cast<std::string*>(l.Get(0)), std::string(40, 'd'));
  l.SetCount(1);
  EXPECT_EQ(*kept, std::string(40, 'c'));
  delete kept;
}

// ---------------------------------------------------------------------------------------
// TList indexes and order

TEST(ListIndex, BadIndexesRaiseWithTheIndexInTheMessage) {
  TList l;
  l.Add(P(1));
  l.Add(P(2));
  // The call is stored rather than made while the table is built, so that its exception is raised
  // inside the try block of the loop.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char16_t* message;
  };
  // With two items, indexes 0 and 1 exist. Exchange and Move report whichever index is bad, here
  // the second. Insert fails at 3 but not at 2, and a capacity of 1 is refused because it is below
  // the count.
  const Case cases[] = {
      {"Get(2)", [&] { l.Get(2); }, u"List index out of bounds (2)"},
      {"Get(-1)", [&] { l.Get(-1); }, u"List index out of bounds (-1)"},
      {"Put(5)", [&] { l.Put(5, nullptr); }, u"List index out of bounds (5)"},
      {"Delete(2)", [&] { l.Delete(2); }, u"List index out of bounds (2)"},
      {"Insert(3)", [&] { l.Insert(3, P(9)); }, u"List index out of bounds (3)"},
      {"Insert(-1)", [&] { l.Insert(-1, P(9)); }, u"List index out of bounds (-1)"},
      {"Exchange(0,2)", [&] { l.Exchange(0, 2); }, u"List index out of bounds (2)"},
      {"Move(0,7)", [&] { l.Move(0, 7); }, u"List index out of bounds (7)"},
      {"SetCount(-1)", [&] { l.SetCount(-1); }, u"List count out of bounds (-1)"},
      {"SetCapacity(1)", [&] { l.SetCapacity(1); }, u"List capacity out of bounds (1)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE records the problem and goes on, so one bad row does not hide the others.
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{1, 2})) << "failed calls change nothing";
  l.Insert(2, P(3));  // Count itself is a valid insert position
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{1, 2, 3}));

  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
}

TEST(ListIndex, MoveFirstLastIndexOfPack) {
  TList l;
  for (intptr_t v : {1, 2, 3, 4, 5}) l.Add(P(v));
  // The target index applies to the list after the item has been taken out: 1 leaves, 2 3 4 5
  // remain, and 1 goes in at index 4. The second move brings it back to index 1 in the same way.
  l.Move(0, 4);
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{2, 3, 4, 5, 1}));
  l.Move(4, 1);
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{2, 1, 3, 4, 5}));
  EXPECT_EQ(l.First(), P(2));
  EXPECT_EQ(l.Last(), P(5));
  EXPECT_EQ(l.IndexOf(P(4)), 3);
  EXPECT_EQ(l.IndexOf(P(42)), -1);
  // Nulls at indexes 1 and 3 turn 2 1 3 4 5 into 2 0 3 0 5. Pack removes both and keeps the rest
  // in order.
  l.Put(1, nullptr);
  l.Put(3, nullptr);
  l.Pack();
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{2, 3, 5}));
  l.SetCapacity(100);
  // The capacity may be larger than requested, so only the lower bound is checked.
  EXPECT_GE(l.Capacity(), 100);
  EXPECT_EQ(Items(l), (std::vector<intptr_t>{2, 3, 5}));
}

TEST(ListIndex, SortSurvivesInconsistentCompare) {
  TList l;
  // 37 and 200 share no factor, so this yields each value from 0 to 199 exactly once in scrambled
  // order: 0, 37, 74 and so on. The value 0 is a null pointer, so the sort has to carry a null
  // item along as well.
  for (intptr_t v = 0; v < 200; ++v) l.Add(P((v * 37) % 200));
  l.Sort([](void*, void*) { return 1; });  // claims every item is greater: no order at all
  EXPECT_EQ(l.Count(), 200);
  // Sorting again with a proper comparison shows that the first sort neither lost nor doubled an
  // item: index i must hold the value i for all 200.
  l.Sort([](void* a, void* b) { return int(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b)); });
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(l.Get(i), P(i));
}

// ---------------------------------------------------------------------------------------
// TStringList

TEST(StringList, UnsortedKeepsOrderAndAcceptsDuplicates) {
  // Duplicates keeps its default, under which a sorted list drops repeats, yet the second "b" is
  // stored at index 2. The setting has no effect while the list is unsorted.
  TStringList l;
  EXPECT_EQ(l.Add(u"b"), 0);
  EXPECT_EQ(l.Add(u"a"), 1);
  EXPECT_EQ(l.Add(u"b"), 2);
  l.Insert(1, u"c");
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"b", u"c", u"a", u"b"}));
  EXPECT_EQ(l.IndexOf(u"B"), 0) << "linear search, ASCII case ignored by default";
  EXPECT_EQ(l.IndexOf(u"z"), -1);
}

// The name becomes part of the gtest test name, so it must be unique and made of letters, digits
// or underscores.
struct SortedCase {
  const char* name;
  TDuplicates dup;
  bool caseSensitive;
  std::vector<std::u16string> adds;
  std::vector<std::u16string> expected;
};

class SortedStringList : public ::testing::TestWithParam<SortedCase> {};

TEST_P(SortedStringList, AddKeepsOrderUnderDuplicatesAndCase) {
  const SortedCase& c = GetParam();
  TStringList l;
  l.SetDuplicates(c.dup);
  l.SetCaseSensitive(c.caseSensitive);
  l.SetSorted(true);
  for (const auto& s : c.adds) l.Add(s);
  EXPECT_EQ(Strings(l), c.expected);
  // This checks the order independently of the expected table, with the comparison that matches
  // the mode. Equal neighbours are allowed because dupAccept keeps them.
  for (int32_t i = 1; i < l.Count(); ++i) {
    int cmp = c.caseSensitive ? CompareStr(l[i - 1], l[i]) : CompareText(l[i - 1], l[i]);
    EXPECT_LE(cmp, 0) << "out of order at " << i;
  }
}

// Under dupIgnore the first spelling wins: "BETA" is dropped because "beta" is already there. With
// case sensitivity on, the two differ and capitals sort before small letters, so "BETA" comes
// before "beta" and "B" before "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, SortedStringList,
    ::testing::Values(
        SortedCase{"IgnoreCaseInsensitive", dupIgnore, false, {u"beta", u"Alpha", u"BETA", u"gamma", u"alpha"},
                   {u"Alpha", u"beta", u"gamma"}},
        SortedCase{"IgnoreCaseSensitive", dupIgnore, true, {u"beta", u"Alpha", u"BETA", u"gamma", u"beta"},
                   {u"Alpha", u"BETA", u"beta", u"gamma"}},
        SortedCase{"AcceptCaseInsensitive", dupAccept, false, {u"b", u"a", u"B", u"b", u"c"},
                   {u"a", u"b", u"B", u"b", u"c"}},
        SortedCase{"AcceptCaseSensitive", dupAccept, true, {u"b", u"a", u"B", u"b"}, {u"B", u"a", u"b", u"b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Add returns where the string ended up: "c" goes before "m" at 0, "x" after both at 2, and "f"
// between "c" and "m" at 1. "F" equals "f" when case is ignored, so the count stays at 4.
TEST(StringList, SortedAddReturnsPositions) {
  TStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.Add(u"m"), 0);
  EXPECT_EQ(l.Add(u"c"), 0);
  EXPECT_EQ(l.Add(u"x"), 2);
  EXPECT_EQ(l.Add(u"f"), 1);
  EXPECT_EQ(l.Add(u"F"), 1) << "dupIgnore returns the existing index";
  EXPECT_EQ(l.Count(), 4);
}

TEST(StringList, DupErrorRaisesAndLeavesListUnchanged) {
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupError);
  l.Add(u"one");
  l.Add(u"two");
  try {
    l.Add(u"ONE");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), SDuplicateString);
  }
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"one", u"two"}));
  // Once case matters, "ONE" is no longer a duplicate of "one", so the call that raised before now
  // succeeds.
  l.SetCaseSensitive(true);
  EXPECT_NO_THROW(l.Add(u"ONE"));
  EXPECT_EQ(l.Count(), 3);
}

TEST(StringList, FindGivesMatchOrInsertPosition) {
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupAccept);
  // The list is b d d d f, with indexes 0 to 4. A key that is missing gets the index where it
  // would be inserted: "c" gives 1, "e" gives 4 behind the three d's, and "g" gives 5, the count.
  for (const char16_t* s : {u"b", u"d", u"d", u"d", u"f"}) l.Add(s);
  struct Case {
    const char16_t* key;
    bool found;
    int32_t index;
  };
  const Case cases[] = {{u"a", false, 0}, {u"b", true, 0}, {u"c", false, 1}, {u"D", true, 1},
                        {u"e", false, 4}, {u"f", true, 4}, {u"g", false, 5}, {u"", false, 0}};
  for (const Case& c : cases) {
    // -7 can never be a result, so a leftover value would reveal that Find did not set the index
    // on a miss.
    int32_t index = -7;
    EXPECT_EQ(l.Find(c.key, index), c.found) << U8(c.key);
    EXPECT_EQ(index, c.index) << U8(c.key);
  }
  EXPECT_EQ(l.IndexOf(u"d"), 1) << "with duplicates accepted the first one is found";
  EXPECT_EQ(l.IndexOf(u"c"), -1);
  TStringList empty;
  int32_t index = -7;
  EXPECT_FALSE(empty.Find(u"x", index));
  EXPECT_EQ(index, 0);
}

TEST(StringList, SortedListRefusesPositionalChanges) {
  TStringList l;
  l.Add(u"b");
  l.Add(u"a");
  l.SetSorted(true);
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"a", u"b"})) << "turning Sorted on sorts";
  // A position or text chosen by the caller could break the order that Find relies on, so both
  // calls raise. Turning Sorted off keeps the current order and lifts the restriction.
  EXPECT_THROW(l.Insert(0, u"z"), EStringListError);
  EXPECT_THROW(l.SetStrings(0, u"z"), EStringListError);
  l.SetSorted(false);
  l.Insert(0, u"z");
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"z", u"a", u"b"}));
}

TEST(StringList, ChangingCaseSensitivityResorts) {
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupAccept);
  for (const char16_t* s : {u"b", u"B", u"a", u"A"}) l.Add(s);
  // Without case the list groups a with A and b with B. A case-sensitive order puts both capitals
  // first, so the list must be sorted again, or Find would search an order that no longer matches
  // its comparison.
  l.SetCaseSensitive(true);
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"A", u"B", u"a", u"b"}));
  int32_t index;
  EXPECT_TRUE(l.Find(u"a", index));
  EXPECT_EQ(index, 2);
}

TEST(StringList, ObjectsFollowTheirStrings) {
  TStringList l;
  // Each object is the string's alphabetical position counted from 1, so after sorting, index i
  // must carry i + 1.
  l.AddObject(u"c", P(3));
  l.AddObject(u"a", P(1));
  l.AddObject(u"b", P(2));
  l.SetSorted(true);
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(l.Objects(i), P(i + 1));
  EXPECT_EQ(l.IndexOfObject(P(3)), 2);
  EXPECT_EQ(l.IndexOfObject(P(9)), -1);
  // The exchange swaps strings and objects together, giving objects 3 2 1. Deleting the first pair
  // moves object 2 to index 0 and leaves two items, so index 2 is out of range afterwards.
  l.Exchange(0, 2);
  EXPECT_EQ(l.Objects(0), P(3));
  l.SetObjects(0, P(7));
  EXPECT_EQ(l.Objects(0), P(7));
  l.Delete(0);
  EXPECT_EQ(l.Objects(0), P(2));
  EXPECT_THROW(l.Objects(2), EStringListError);
  try {
    l.Strings(5);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (5)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
}

TEST(StringList, CustomSortByIndexes) {
  TStringList l;
  for (const char16_t* s : {u"ccc", u"a", u"bb", u"dddd", u""}) l.Add(s);
  l.CustomSort([](TStringList& list, int32_t i, int32_t j) {
    // The callback gets indexes, not strings. It returns a negative number when item i is longer.
    // Both sizes are cast to int first, because an unsigned difference would wrap.
    return int(list[j].size()) - int(list[i].size());  // longest first
  });
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"dddd", u"ccc", u"bb", u"a", u""}));
}

TEST(StringList, NameValuePairs) {
  TStringList l;
  l.Add(u"Width=100");
  l.Add(u"plain");
  l.Add(u"Empty=");
  l.Add(u"Expr=a=b");
  EXPECT_EQ(l.Names(0), u"Width");
  EXPECT_EQ(l.Names(1), u"");
  EXPECT_EQ(l.ValueFromIndex(1), u"") << "a line without '=' has no value";
  // Only the first '=' separates name from value; later ones belong to the value.
  EXPECT_EQ(l.ValueFromIndex(3), u"a=b");
  EXPECT_EQ(l.Values(u"width"), u"100") << "names ignore ASCII case";
  EXPECT_EQ(l.Values(u"Expr"), u"a=b");
  EXPECT_EQ(l.Values(u"plain"), u"");
  EXPECT_EQ(l.IndexOfName(u"EMPTY"), 2);
  l.SetValues(u"Width", u"200");
  EXPECT_EQ(l[0], u"Width=200");
  // An unknown name is appended, which makes five lines; deleting Width below brings the count
  // back to 4.
  l.SetValues(u"Height", u"5");
  EXPECT_EQ(l[4], u"Height=5");
  l.SetValues(u"Width", u"");
  EXPECT_EQ(l.IndexOfName(u"Width"), -1) << "an empty value deletes the pair";
  EXPECT_EQ(l.Count(), 4);

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add(u"b=1");
  // SetValues works on a sorted list although Insert and SetStrings raise there. The new "a=2"
  // lands before "b=1", and changing b keeps the order.
  sorted.SetValues(u"a", u"2");
  sorted.SetValues(u"b", u"3");
  EXPECT_EQ(Strings(sorted), (std::vector<std::u16string>{u"a=2", u"b=3"}));
}

TEST(StringList, TextSplitsEveryLineBreakKind) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> lines;
  };
  // CRLF counts as one break, but LF followed by CR counts as two, and CR CR LF splits into CR and
  // CRLF. A break at the very end closes the last line and adds no empty one, so "a\r\n" is one
  // line while "\r\n" alone is one empty line.
  const Case cases[] = {
      {u"", {}},
      {u"one", {u"one"}},
      {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a"}},
      {u"\r\n", {u""}},
      {u"\n\nx", {u"", u"", u"x"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"a\r\r\nb", {u"a", u"", u"b"}},
  };
  for (const Case& c : cases) {
    TStringList l;
    // The old line must vanish, which shows that SetText replaces the content instead of adding to
    // it.
    l.Add(u"old");
    l.SetText(c.text);
    EXPECT_EQ(Strings(l), c.lines) << U8(c.text);
  }
  TStringList l;
  l.Add(u"x");
  l.Add(u"");
  l.Add(u"y");
  EXPECT_EQ(l.Text(), u"x\r\n\r\ny\r\n");
  EXPECT_EQ(TStringList().Text(), u"");
}

TEST(StringList, CommaTextQuotesWhereNeeded) {
  struct Case {
    std::vector<std::u16string> items;
    const char16_t* text;
  };
  // A list with a single empty string is written as a pair of quotes so that it differs from an
  // empty list; in a longer list an empty item is just nothing between two commas. Blanks, tabs,
  // commas and quotes force quoting, and inner quotes are doubled.
  const Case cases[] = {
      {{}, u""},
      {{u""}, u"\"\""},
      {{u"a", u"b c", u"d,e", u"say \"hi\"", u"", u"f"}, u"a,\"b c\",\"d,e\",\"say \"\"hi\"\"\",,f"},
      {{u"tab\there"}, u"\"tab\there\""},
  };
  for (const Case& c : cases) {
    TStringList l;
    for (const auto& s : c.items) l.Add(s);
    EXPECT_EQ(l.CommaText(), c.text) << U8(c.text);
  }
}

TEST(StringList, LoadFromStreamDetectsEncoding) {
  struct Case {
    const char* name;
    TBytes bytes;
    std::vector<std::u16string> lines;
  };
  // A byte order mark decides the encoding if there is one. Without it, valid UTF-8 is read as
  // such: C3 B6 gives U+00F6. In the last row E4 80 is an incomplete UTF-8 sequence, so the bytes
  // are read as code page 1252, where 80 is the euro sign.
  const Case cases[] = {
      {"UTF-16LE BOM", {0xFF, 0xFE, 'a', 0, 0xE4, 0, '\r', 0, '\n', 0, 'b', 0}, {u"a\u00E4", u"b"}},
      {"UTF-16BE BOM", {0xFE, 0xFF, 0, 'x', 0x20, 0xAC, 0, '\n', 0, 'y'}, {u"x\u20AC", u"y"}},
      {"UTF-8 BOM", {0xEF, 0xBB, 0xBF, 'k', 0xC3, 0xBC, '\r', 'z'}, {u"k\u00FC", u"z"}},
      {"UTF-8 without BOM", {'o', 0xC3, 0xB6, '\n'}, {u"o\u00F6"}},
      {"not UTF-8: 1252", {'q', 0xE4, 0x80}, {u"q\u00E4\u20AC"}},
  };
  for (const Case& c : cases) {
    TBytesStream s(c.bytes);
    TStringList l;
    l.LoadFromStream(s);
    EXPECT_EQ(Strings(l), c.lines) << c.name;
  }
}

TEST(StringList, LoadFromStreamStartsAtThePosition) {
  TBytesStream s(TBytes{'s', 'k', 'i', 'p', '\n', 'l', 'i', 'n', 'e'});
  // Position 5 is the "l" just after "skip\n", so the first line must not appear.
  s.SetPosition(5);
  TStringList l;
  l.LoadFromStream(s);
  EXPECT_EQ(Strings(l), (std::vector<std::u16string>{u"line"}));
}

TEST(StringList, SaveToStreamIsUtf8WithoutBom) {
  TStringList l;
  l.Add(u"\u00E4");
  // This character is a surrogate pair in UTF-16. It must become one four-byte sequence, not two
  // separately encoded halves.
  l.Add(u"\U0001F600");
  TMemoryStream m;
  l.SaveToStream(m);
  std::string bytes(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
  EXPECT_EQ(bytes, "\xC3\xA4\r\n\xF0\x9F\x98\x80\r\n");

  // Loading starts at the current position, and saving has moved that to the end, so the stream
  // has to be rewound first.
  m.SetPosition(0);
  TStringList back;
  back.LoadFromStream(m);
  EXPECT_EQ(Strings(back), Strings(l));
}
