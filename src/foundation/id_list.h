// TIDList: a list of (integer id, object, tag) entries kept sorted by id, searched binarily;
// used as an id set or an id-keyed map. The objects are never owned by the list.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/object.h"
#include "rtl/list.h"

namespace qv {

struct TIDItem {
  int32_t FID;
  void* FObject;
  uint32_t FTag;  // for the user; no list operation reads or sets it
};
using PIDItem = TIDItem*;
using PIDItemList = TIDItem*;

class TIDList : public TObject {
 public:
  explicit TIDList(int32_t ACapacity = 0);
  ~TIDList() override;
  TIDList(const TIDList&) = delete;
  TIDList& operator=(const TIDList&) = delete;

  virtual void* GetObject(int32_t Index) const;
  // Refused on a sorted list.
  virtual void Put(int32_t Index, int32_t ID);
  virtual void PutObject(int32_t Index, void* APointer);
  // Reallocates the item array; NewCapacity must not be below Count.
  virtual void SetCapacity(int32_t NewCapacity);
  // Inserts an entry (object null) at its sorted place, after equal ids; returns its index.
  virtual int32_t Add(int32_t ID);
  // Count 0; the capacity stays; no object is freed.
  virtual void Clear();
  virtual void Delete(int32_t Index);
  // Swaps id and object of two entries (refused on a sorted list).
  virtual void Exchange(int32_t Index1, int32_t Index2);
  // Binary search with signed ids: true and the index of a matching entry, else false and
  // the insertion position.
  virtual bool Find(int32_t ID, int32_t& Index) const;
  // The same search with the ids compared as unsigned 32-bit values.
  virtual bool FindCardinal(uint32_t ID, int32_t& Index) const;
  // Find's index, -1 when absent (a sorted list is required).
  virtual int32_t IndexOf(int32_t ID) const;
  // Refused on a sorted list.
  virtual void Insert(int32_t Index, int32_t ID);
  // Sorts an unsorted list by id, in the same signed order that Find and Add use.
  virtual void Sort();

  int32_t AddObject(int32_t ID, void* APointer);
  void InsertObject(int32_t Index, int32_t ID, void* AObject);
  int32_t IndexOfObject(const void* AObject) const;
  // Frees the object of every entry (as T, a TObject by default); entries and pointers stay.
  template <typename T = TObject>
  void FreeObjects() {
    for (int32_t i = 0; i < FCount; ++i) delete static_cast<T*>(FItems[size_t(i)].FObject);
  }
  int32_t Get(int32_t Index) const;
  int32_t Ids(int32_t Index) const { return Get(Index); }
  void SetIds(int32_t Index, int32_t ID) { Put(Index, ID); }
  void* Objects(int32_t Index) const { return GetObject(Index); }
  void SetObjects(int32_t Index, void* APointer) { PutObject(Index, APointer); }

  PIDItemList List() { return FItems.data(); }
  const TIDItem* List() const { return FItems.data(); }
  int32_t Capacity() const { return FCapacity; }
  int32_t Count() const { return FCount; }
  bool Sorted() const { return FSorted; }
  // Turning sorting on sorts the list first.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  int32_t Tag = 0;

 protected:
  void Grow();
  void InsertItem(int32_t Index, int32_t ID);
  [[noreturn]] static void Error(const char16_t* Msg);
  void CheckIndex(int32_t Index) const;

  std::vector<TIDItem> FItems;  // FCapacity entries, the first FCount in use
  int32_t FCapacity = 0;
  bool FSorted = true;
  TDuplicates FDuplicates = dupIgnore;
  int32_t FCount = 0;
};

}  // namespace qv
