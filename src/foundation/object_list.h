// THtObjectList: the runtime's pointer list holding objects, freeing them when it owns them.
// It is the base of the system's typed lists (node lists, selector lists, text runs ...).
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "rtl/list.h"

namespace qv {

// With OwnsObjects an object is freed when it leaves the list by Delete, Remove, a lowered
// Count, Clear, or replacement through Put (the replaced object); Extract returns it without
// freeing. The item operations take and give TObject pointers, so that only objects the list
// can free get into it.
class THtObjectList : public TObject, public TList {
 public:
  explicit THtObjectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~THtObjectList() override { Clear(); }

  int32_t Add(TObject* Item) { return TList::Add(Item); }
  void Insert(int32_t Index, TObject* Item) { TList::Insert(Index, Item); }
  int32_t Remove(TObject* Item) { return TList::Remove(Item); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  TObject* ExtractItem(TObject* Item) { return Extract(Item); }
  int32_t IndexOf(const TObject* Item) const { return TList::IndexOf(Item); }
  TObject* Get(int32_t Index) const { return static_cast<TObject*>(TList::Get(Index)); }
  void Put(int32_t Index, TObject* Item) { TList::Put(Index, Item); }
  TObject* Items(int32_t Index) const { return Get(Index); }
  void SetItems(int32_t Index, TObject* Item) { Put(Index, Item); }
  TObject* operator[](int32_t Index) const { return Get(Index); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }

  // Frees every item when owning, then empties the list.
  void Clear() override;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

}  // namespace qv
