// TFastStringList: the runtime's string list that can own the objects attached to its
// strings and can search by a character slice without building a string.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "rtl/list.h"

namespace qv {

class TFastStringList : public TObject, public TStringList {
 public:
  TFastStringList() = default;
  ~TFastStringList() override;

  // Objects go in as TObject pointers, so that an owning list can free them.
  int32_t AddObject(const String& S, TObject* Obj) { return TStringList::AddObject(S, Obj); }
  void InsertObject(int32_t Index, const String& S, TObject* Obj) { TStringList::InsertObject(Index, S, Obj); }
  TObject* Objects(int32_t Index) const { return static_cast<TObject*>(TStringList::Objects(Index)); }
  void SetObjects(int32_t Index, TObject* Obj) { TStringList::SetObjects(Index, Obj); }

  // Binary search of the sorted strings for the Len characters at p, compared ordinally by
  // UTF-16 unit (a prefix sorts before the longer string), so the list is one sorted with
  // CaseSensitive set. True with Index set when an item
  // equals the key; false with Index unchanged otherwise.
  bool FindPChar(const Char* p, int32_t Len, int32_t& Index) const;
  // Frees the object of every item, then clears the list.
  void FreeListObjects();

  // Makes destruction free every item's object.
  bool OwnsObjects = false;
};

}  // namespace qv
