#include "foundation/id_list.h"

#include <cstring>

#include "rtl/exceptions.h"

namespace qv {

namespace {

// Binary search over the first count items with the ids compared as K (signed or unsigned):
// true and the index of a matching entry, else false and the insertion position.
template <typename K>
bool SearchSorted(const std::vector<TIDItem>& items, int32_t count, K ID, int32_t& Index) {
  int32_t lo = 0, hi = count - 1;
  bool result = false;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    K v = K(items[size_t(mid)].FID);
    if (v < ID) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (v == ID) {
        result = true;
        lo = mid;
      }
    }
  }
  Index = lo;
  return result;
}

}  // namespace

TIDList::TIDList(int32_t ACapacity) {
  if (ACapacity != 0) SetCapacity(ACapacity);
}

TIDList::~TIDList() {
  FCount = 0;
  TIDList::SetCapacity(0);
}

void TIDList::Error(const char16_t* Msg) { throw rtl::EStringListError(String(Msg)); }

void TIDList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= FCount) Error(u"SListIndexError");
}

void* TIDList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)].FObject;
}

int32_t TIDList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)].FID;
}

void TIDList::Put(int32_t Index, int32_t ID) {
  CheckIndex(Index);
  if (FSorted) Error(u"SSortedListError");
  FItems[size_t(Index)].FID = ID;
}

void TIDList::PutObject(int32_t Index, void* APointer) {
  CheckIndex(Index);
  FItems[size_t(Index)].FObject = APointer;
}

void TIDList::SetCapacity(int32_t NewCapacity) {
  // A capacity below the count would leave entries outside the array.
  if (NewCapacity < FCount) Error(u"SListCapacityError");
  FItems.resize(size_t(NewCapacity));
  if (NewCapacity == 0) FItems.shrink_to_fit();
  FCapacity = NewCapacity;
}

void TIDList::Grow() {
  int32_t delta = FCapacity < 9 ? 4 : FCapacity < 65 ? 16 : FCapacity / 4;
  SetCapacity(FCapacity + delta);
}

void TIDList::InsertItem(int32_t Index, int32_t ID) {
  if (FCount == FCapacity) Grow();
  TIDItem* items = FItems.data();
  if (Index < FCount)
    std::memmove(items + Index + 1, items + Index, size_t(FCount - Index) * sizeof(TIDItem));
  items[Index].FID = ID;
  items[Index].FObject = nullptr;
  ++FCount;
}

int32_t TIDList::Add(int32_t ID) {
  int32_t index;
  if (FCount == 0 || !FSorted) {
    index = FCount;
  } else if (ID < FItems[0].FID) {
    index = 0;
  } else if (ID > FItems[size_t(FCount - 1)].FID) {
    index = FCount;
  } else {
    bool found = Find(ID, index);
    if (found && FDuplicates == dupError) Error(u"SDuplicateString");
    // A new duplicate goes after the entries with the same id.
    while (index < FCount && FItems[size_t(index)].FID == ID) ++index;
  }
  InsertItem(index, ID);
  return index;
}

void TIDList::Clear() { FCount = 0; }

void TIDList::Delete(int32_t Index) {
  CheckIndex(Index);
  --FCount;
  if (Index < FCount) {
    TIDItem* items = FItems.data();
    std::memmove(items + Index, items + Index + 1, size_t(FCount - Index) * sizeof(TIDItem));
  }
}

void TIDList::Exchange(int32_t Index1, int32_t Index2) {
  int32_t id1 = Get(Index1);
  void* obj1 = GetObject(Index1);
  int32_t id2 = Get(Index2);
  void* obj2 = GetObject(Index2);
  Put(Index1, id2);
  PutObject(Index1, obj2);
  Put(Index2, id1);
  PutObject(Index2, obj1);
}

bool TIDList::Find(int32_t ID, int32_t& Index) const { return SearchSorted(FItems, FCount, ID, Index); }

bool TIDList::FindCardinal(uint32_t ID, int32_t& Index) const { return SearchSorted(FItems, FCount, ID, Index); }

int32_t TIDList::IndexOf(int32_t ID) const {
  int32_t index;
  return Find(ID, index) ? index : -1;
}

void TIDList::Insert(int32_t Index, int32_t ID) {
  if (Index < 0 || Index > FCount) Error(u"SListIndexError");
  if (FSorted) Error(u"SSortedListError");
  InsertItem(Index, ID);
}

void TIDList::Sort() {
  if (FSorted || FCount <= 1) return;
  TIDItem* items = FItems.data();
  // Quicksort on the middle entry's id; swaps move id and object only (the tag stays with
  // its slot). The smaller part is sorted by recursion and the larger by the loop, so the
  // depth stays logarithmic whatever the order of the ids.
  struct Sorter {
    TIDItem* a;
    void Run(int32_t L, int32_t R) {
      while (L < R) {
        int32_t pivot = a[(L + R) / 2].FID;
        int32_t i = L, j = R;
        while (i <= j) {
          while (a[i].FID < pivot) ++i;
          while (a[j].FID > pivot) --j;
          if (i <= j) {
            std::swap(a[i].FID, a[j].FID);
            std::swap(a[i].FObject, a[j].FObject);
            ++i;
            --j;
          }
        }
        if (j - L < R - i) {
          if (L < j) Run(L, j);
          L = i;
        } else {
          if (i < R) Run(i, R);
          R = j;
        }
      }
    }
  };
  Sorter{items}.Run(0, FCount - 1);
}

int32_t TIDList::AddObject(int32_t ID, void* APointer) {
  int32_t index = Add(ID);
  FItems[size_t(index)].FObject = APointer;
  return index;
}

void TIDList::InsertObject(int32_t Index, int32_t ID, void* AObject) {
  Insert(Index, ID);
  PutObject(Index, AObject);
}

int32_t TIDList::IndexOfObject(const void* AObject) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FItems[size_t(i)].FObject == AObject) return i;
  return -1;
}

void TIDList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) Sort();
  FSorted = Value;
}

}  // namespace qv
