// The base of change notifications: every element passes them on to its parent, so that the
// nearest ancestor that listens hears of a change below it.
#include "layout/change_notify.h"

#include "layout/element.h"

namespace qv {

namespace {

// Trees read from files can be very deep: the walk up is a loop, not a recursion. While an
// outer call walks, the base of each element it asks records where the walk goes on.
struct TPendingChange {
  TElement* Next = nullptr;
  THtChangeOperation Op = hcoContent;
  int32_t Index = 0;
};
thread_local TPendingChange* Pending = nullptr;

}  // namespace

void TElement::NotifyChange(THtChangeOperation Op, int32_t Index) {
  if (Pending) {
    *Pending = {GetParent(), Op, Index};
    return;
  }
  TPendingChange cur{GetParent(), Op, Index};
  while (cur.Next) {
    TPendingChange next;
    Pending = &next;
    cur.Next->NotifyChange(cur.Op, cur.Index);
    Pending = nullptr;
    cur = next;
  }
}

}  // namespace qv
