/*
 * Implements two independent growable lists. TList keeps raw pointers in an array that is either
 * its own or lent by UseStorage; MoveTo and FreeData replace that array, and Notify is called once
 * the array already shows the change. TStringList keeps string and object pairs in a vector, and
 * its FSorted flag decides whether Add appends or searches for a place with Find. Sorting does
 * nothing while FSorted is set, so the setters that need a new order sort with the flag off and
 * set it afterwards.
 */
#include "rtl/files.h"
#include "rtl/list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace rtl {

namespace {

// Replaces the first "%d" of a message with the number (the list texts carry at most one).
String FormatIndexMessage(const char16_t* msg, int32_t data) {
  String s(msg);
  size_t p = s.find(u"%d");
  // A text without the mark is returned as it is, so callers with no number to show can pass 0.
  if (p == String::npos) return s;
  String num = ToString(std::to_string(data));
  s.replace(p, 2, num);
  return s;
}

// The most items a list holds: an array of them stays below 2^31 bytes.
constexpr int32_t kMaxListSize = int32_t((uint32_t(1) << 31) / sizeof(void*)) - 1;

}  // namespace

// ---------------------------------------------------------------------------------------
// TList

TList::~TList() { FreeData(); }

// Lent storage is only forgotten, never freed. FCount is left alone because MoveTo calls this
// while it carries the items over.
void TList::FreeData() noexcept {
  if (!FLent) std::free(FData);
  FData = nullptr;
  FCapacity = 0;
  FLent = false;
}

void TList::UseStorage(void** buffer, int32_t capacity) {
  // Items are not copied into the lent buffer, so only an empty list may take one.
  if (FCount != 0) Error(SListCapacityError, capacity);
  FreeData();
  FData = buffer;
  FCapacity = capacity;
  FLent = true;
}

void TList::MoveTo(int32_t capacity) {
  // The new block is obtained before the old one is released, so running out of memory leaves the
  // list as it was.
  void** data = static_cast<void**>(std::malloc(size_t(capacity) * sizeof(void*)));
  if (!data) throw std::bad_alloc();
  if (FCount > 0) std::memcpy(data, FData, size_t(FCount) * sizeof(void*));
  FreeData();
  FData = data;
  FCapacity = capacity;
}

void TList::Reserve(int32_t needed) {
  if (needed <= FCapacity) return;
  if (needed < 0 || needed > kMaxListSize) Error(SListCapacityError, needed);
  // Grows by half with a minimum of 4 slots: capacity 0 becomes 4, then 6, then 9. The sum is made
  // in 64 bits so that it cannot overflow before the clamp.
  int64_t grown = int64_t(FCapacity) + FCapacity / 2;
  MoveTo(int32_t(std::clamp<int64_t>(grown, std::max(needed, 4), kMaxListSize)));
}

// The caller has checked index. The count drops here, before the caller notifies, so a Notify
// override sees the list without the item.
void* TList::TakeOut(int32_t index) {
  void* item = FData[index];
  std::memmove(FData + index, FData + index + 1, size_t(FCount - index - 1) * sizeof(void*));
  --FCount;
  return item;
}

void TList::Error(const char16_t* msg, int32_t data) { throw EListError(FormatIndexMessage(msg, data)); }

int32_t TList::Add(void* item) {
  int32_t index = FCount;
  if (FCount == FCapacity) Reserve(FCount + 1);
  FData[FCount++] = item;
  // Null items take a slot but are never announced.
  if (item != nullptr) Notify(item, lnAdded);
  return index;
}

void TList::Insert(int32_t index, void* item) {
  if (index < 0 || index > FCount) Error(SListIndexError, index);
  if (FCount == FCapacity) Reserve(FCount + 1);
  // With index equal to FCount this moves nothing and the insert acts as an append.
  std::memmove(FData + index + 1, FData + index, size_t(FCount - index) * sizeof(void*));
  FData[index] = item;
  ++FCount;
  if (item != nullptr) Notify(item, lnAdded);
}

void TList::Delete(int32_t index) {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  void* item = TakeOut(index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* item) {
  int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int32_t index = IndexOf(item);
  if (index < 0) return nullptr;
  // Bypasses Delete so that the hook receives lnExtracted, which lets an owning list tell a
  // handover from a removal. Extracting null takes out the first null slot but returns null, the
  // same result as for an absent item.
  void* result = TakeOut(index);
  if (result != nullptr) Notify(result, lnExtracted);
  return result;
}

void TList::Exchange(int32_t i, int32_t j) {
  if (i < 0 || i >= FCount) Error(SListIndexError, i);
  if (j < 0 || j >= FCount) Error(SListIndexError, j);
  std::swap(FData[i], FData[j]);
}

void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= FCount) Error(SListIndexError, newIndex);
  if (curIndex < 0 || curIndex >= FCount) Error(SListIndexError, curIndex);
  void* item = FData[curIndex];
  if (curIndex < newIndex) {
    // Closes the gap by shifting the items in between one place left: moving index 1 to 3 in A B C
    // D shifts C and D and gives A C D B.
    std::memmove(FData + curIndex, FData + curIndex + 1, size_t(newIndex - curIndex) * sizeof(void*));
  } else {
    std::memmove(FData + newIndex + 1, FData + newIndex, size_t(curIndex - newIndex) * sizeof(void*));
  }
  FData[newIndex] = item;
}

int32_t TList::IndexOf(const void* item) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FData[i] == item) return i;
  return -1;
}

void* TList::First() const { return Get(0); }

// On an empty list this asks for index -1 and so raises EListError.
void* TList::Last() const { return Get(FCount - 1); }

void TList::Pack() {
  // Null items are not announced, so dropping them sends no notification.
  FCount = int32_t(std::remove(FData, FData + FCount, nullptr) - FData);
}

void TList::Clear() {
  // The items are announced while the array still exists, and only then is it released. A lent
  // array is given up too, so later items go to an array of the list's own.
  SetCount(0);
  SetCapacity(0);
}

void TList::Sort(int (*compare)(void*, void*)) {
  if (FCount < 2 || compare == nullptr) return;
  // A merge sort stays inside the array even when compare is not a consistent order.
  std::stable_sort(FData, FData + FCount, [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::SetCount(int32_t newCount) {
  if (newCount < 0) Error(SListCountError, newCount);
  if (newCount > FCount) {
    Reserve(newCount);
    // The added slots hold null and are not announced.
    std::fill(FData + FCount, FData + newCount, nullptr);
    FCount = newCount;
    return;
  }
  // Every dropped item goes through Delete, last first, so Notify sees each one.
  for (int32_t i = FCount - 1; i >= newCount; --i) Delete(i);
}

void TList::SetCapacity(int32_t newCapacity) {
  if (newCapacity < FCount) Error(SListCapacityError, newCapacity);
  if (newCapacity == FCapacity) return;
  if (newCapacity > kMaxListSize) Error(SListCapacityError, newCapacity);
  // The first check lets 0 through only when the list is empty, so no item is lost here.
  if (newCapacity == 0) {
    FreeData();
    return;
  }
  MoveTo(newCapacity);
}

void* TList::Get(int32_t index) const {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  return FData[index];
}

void TList::Put(int32_t index, void* item) {
  if (index < 0 || index >= FCount) Error(SListIndexError, index);
  void* old = FData[index];
  // Storing the item that is already there changes nothing: announcing it as deleted would
  // make an owning list free an object it still holds.
  if (old == item) return;
  // The slot is changed before either hook call, and the old item is announced before the new one.
  FData[index] = item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (item != nullptr) Notify(item, lnAdded);
}

// ---------------------------------------------------------------------------------------
// TStringList

namespace {

[[noreturn]] void StringListError(const char16_t* msg, int32_t data) {
  throw EStringListError(FormatIndexMessage(msg, data));
}

}  // namespace

// The one place where the case rule is applied. Find, the linear searches and Sort all depend on
// it, so a change in its answers while FSorted is set calls for a new sort.
int TStringList::CompareStrings(const String& a, const String& b) const {
  return FCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

int32_t TStringList::Add(const String& s) { return AddObject(s, nullptr); }

int32_t TStringList::AddObject(const String& s, void* obj) {
  int32_t index;
  if (!FSorted) {
    // Without sorting there is no search for equals, so FDuplicates has no effect.
    index = Count();
  } else if (Find(s, index)) {
    // With dupIgnore the existing entry keeps its own object and obj is dropped. With dupAccept
    // the new string goes in front of its equals, because Find returned the first of them.
    switch (FDuplicates) {
      case dupIgnore: return index;
      case dupError: StringListError(SDuplicateString, 0);
      case dupAccept: break;
    }
  }
  FItems.insert(FItems.begin() + index, Item{s, obj});
  return index;
}

void TStringList::Insert(int32_t index, const String& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int32_t index, const String& s, void* obj) {
  // A position chosen by the caller could break the order that the binary search relies on.
  if (FSorted) StringListError(SSortedListError, 0);
  if (index < 0 || index > Count()) StringListError(SListIndexError, index);
  FItems.insert(FItems.begin() + index, Item{s, obj});
}

void TStringList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) StringListError(SListIndexError, index);
  FItems.erase(FItems.begin() + index);
}

// Swapping with an empty vector also gives the memory back, which clear() need not do.
void TStringList::Clear() { std::vector<Item>().swap(FItems); }

void TStringList::Exchange(int32_t i, int32_t j) {
  if (i < 0 || i >= Count()) StringListError(SListIndexError, i);
  if (j < 0 || j >= Count()) StringListError(SListIndexError, j);
  std::swap(FItems[size_t(i)], FItems[size_t(j)]);
}

bool TStringList::Find(const String& s, int32_t& index) const {
  bool found = false;
  int32_t lo = 0, hi = Count() - 1;
  // Strings before lo compare below s and strings after hi do not. For "b" in a, b, b, c with
  // duplicates accepted, mid 1 matches and hi becomes 0; mid 0 is below, lo becomes 1, and the
  // search ends on the first "b".
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = CompareStrings(FItems[size_t(mid)].FString, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With duplicates accepted keep halving to the first of the equal strings.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  // Without a match lo has come to rest on the first string above s, or on Count when there is
  // none, which is where s belongs.
  index = lo;
  return found;
}

int32_t TStringList::IndexOf(const String& s) const {
  if (FSorted) {
    int32_t index;
    return Find(s, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[size_t(i)].FString, s) == 0) return i;
  return -1;
}

int32_t TStringList::IndexOfName(const String& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const String& s = FItems[size_t(i)].FString;
    // Strings without '=' have no name and are skipped. The scan is linear even in a sorted list,
    // and the first matching name wins.
    size_t p = s.find(u'=');
    if (p != String::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int32_t TStringList::IndexOfObject(const void* obj) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].FObject == obj) return i;
  return -1;
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int32_t i, int32_t j) {
    return list.CompareStrings(list.FItems[size_t(i)].FString, list.FItems[size_t(j)].FString);
  });
}

void TStringList::CustomSort(int (*compare)(TStringList& list, int32_t i, int32_t j)) {
  // A sorted list refuses silently, which is why SetSorted and SetCaseSensitive call Sort while
  // FSorted is off.
  if (FSorted || Count() < 2 || compare == nullptr) return;
  // The items stay where they are while compare looks at them by index; the order found is
  // applied afterwards. A merge sort keeps inside the array even for an inconsistent compare.
  std::vector<int32_t> order(FItems.size());
  // Holds indexes into FItems: for c, a, b the sorted order is 1, 2, 0, and picking the items in
  // that sequence gives a, b, c. An exception from compare leaves the list untouched.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [this, compare](int32_t a, int32_t b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FItems.size());
  for (int32_t i : order) sorted.push_back(std::move(FItems[size_t(i)]));
  FItems.swap(sorted);
}

const String& TStringList::Strings(int32_t index) const {
  if (index < 0 || index >= Count()) StringListError(SListIndexError, index);
  return FItems[size_t(index)].FString;
}

void TStringList::SetStrings(int32_t index, const String& s) {
  if (FSorted) StringListError(SSortedListError, 0);
  if (index < 0 || index >= Count()) StringListError(SListIndexError, index);
  FItems[size_t(index)].FString = s;
}

void* TStringList::Objects(int32_t index) const {
  if (index < 0 || index >= Count()) StringListError(SListIndexError, index);
  return FItems[size_t(index)].FObject;
}

void TStringList::SetObjects(int32_t index, void* obj) {
  // Allowed in a sorted list too, since objects play no part in the order.
  if (index < 0 || index >= Count()) StringListError(SListIndexError, index);
  FItems[size_t(index)].FObject = obj;
}

String TStringList::Names(int32_t index) const {
  const String& s = Strings(index);
  size_t p = s.find(u'=');
  return p == String::npos ? String() : s.substr(0, p);
}

String TStringList::ValueFromIndex(int32_t index) const {
  // Lets the -1 of a failed IndexOfName pass straight through as an empty value; an index past the
  // end still raises in Strings.
  if (index < 0) return String();
  const String& s = Strings(index);
  size_t p = s.find(u'=');
  return p == String::npos ? String() : s.substr(p + 1);
}

String TStringList::Values(const String& name) const {
  int32_t i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStringList::SetValues(const String& name, const String& value) {
  int32_t i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  String line = name + u"=" + value;
  if (FSorted) {
    // A sorted list cannot change a string in place: the pair is replaced and re-sorted.
    if (i >= 0) Delete(i);
    Add(line);
    return;
  }
  // Changing the string in place keeps the object attached to the pair, whereas a pair put in with
  // Add starts with a null one.
  if (i < 0)
    Add(line);
  else
    FItems[size_t(i)].FString = line;
}

void TStringList::SetSorted(bool v) {
  if (v == FSorted) return;
  // Sorts before the flag is set, because CustomSort ignores a sorted list. Switching sorting off
  // keeps the current order.
  if (v) Sort();
  FSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == FCaseSensitive) return;
  FCaseSensitive = v;
  if (FSorted) {
    // Strings ordered under the old case rule may be out of order under the new one, and Find
    // would then miss them.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

String TStringList::Text() const {
  String out;
  size_t total = 0;
  // The 2 is for the CR LF that follows each string, the last one included.
  for (const auto& it : FItems) total += it.FString.size() + 2;
  out.reserve(total);
  for (const auto& it : FItems) {
    out += it.FString;
    out += u"\r\n";
  }
  return out;
}

void TStringList::SetText(StringView text) {
  // Releases the old strings before the scan, so text must not point into one of them.
  Clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    size_t start = i;
    while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
    // A final line break adds no empty string, so "a" CR LF gives one item, while two breaks in a
    // row give an empty item between them. In a sorted list Add also reorders the lines and
    // applies FDuplicates.
    Add(String(text.substr(start, i - start)));
    if (i < n && text[i] == u'\r') {
      ++i;
      if (i < n && text[i] == u'\n') ++i;
    } else if (i < n) {
      ++i;  // LF
    }
  }
}

String TStringList::CommaText() const {
  // A lone empty string is written as a pair of quotes, to tell it from an empty list, which gives
  // empty text.
  if (Count() == 1 && FItems[0].FString.empty()) return u"\"\"";
  String out;
  for (int32_t i = 0; i < Count(); ++i) {
    const String& s = FItems[size_t(i)].FString;
    if (i > 0) out += u',';
    bool quote = std::any_of(s.begin(), s.end(), [](Char c) { return c <= u' ' || c == u'"' || c == u','; });
    if (!quote) {
      out += s;
      continue;
    }
    out += u'"';
    for (Char c : s) {
      // Quotes inside a quoted item are doubled, so a"b is written as "a""b".
      if (c == u'"') out += u'"';
      out += c;
    }
    out += u'"';
  }
  return out;
}

void TStringList::LoadFromStream(TStream& s) {
  TBytes bytes = s.ReadRemaining();
  SetText(DecodeText(bytes.data(), bytes.size()));
}

void TStringList::LoadFromFile(const String& fileName) {
  const TBytes bytes = ReadAllBytes(fileName);
  SetText(DecodeText(bytes.data(), bytes.size()));
}

void TStringList::SaveToStream(TStream& s) const {
  RawByteString utf8 = UTF16ToUTF8(Text());
  s.WriteBuffer(utf8.data(), int64_t(utf8.size()));
}

void TStringList::SaveToFile(const String& fileName) const {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

}  // namespace rtl
