/*
 * Binary search of the sorted items by character slice, and release of the objects attached to
 * them, which the destructor triggers only when OwnsObjects is set.
 */
#include "foundation/fast_string_list.h"

#include <algorithm>

namespace qv {

TFastStringList::~TFastStringList() {
  if (OwnsObjects) FreeListObjects();
}

bool TFastStringList::FindPChar(const Char* p, int32_t Len, int32_t& Index) const {
  StringView key(p, Len > 0 ? size_t(Len) : 0);
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = StringView(FItems[size_t(mid)].FString).compare(key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  return false;
}

void TFastStringList::FreeListObjects() {
  for (auto& item : FItems) {
    TObject* obj = static_cast<TObject*>(item.FObject);
    // Cleared before the delete, so the slot never holds a pointer to a destroyed object.
    item.FObject = nullptr;
    delete obj;
  }
  Clear();
}

}  // namespace qv
