/*
 * Frees what an owning list holds: all at once on Clear, and singly when Notify reports an entry
 * as deleted.
 */
#include "foundation/object_list.h"

namespace qv {

void THtObjectList::Clear() {
  if (FOwnsObjects && Count() > 0) {
    void** items = List();
    for (int32_t i = 0, n = Count(); i < n; ++i) {
      TObject* obj = static_cast<TObject*>(items[i]);
      // Nulled first, so that the list holds no freed pointer while a destructor runs.
      items[i] = nullptr;
      delete obj;
    }
  }
  TList::Clear();
}

void THtObjectList::Notify(void* Ptr, TListNotification Action) {
  if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

}  // namespace qv
