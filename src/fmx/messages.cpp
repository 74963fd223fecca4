/*
 * Keeps the subscriptions of all kinds in one vector, in subscribing order, and sends a message by
 * looking each listener up again by id. Nothing here locks, so calls must stay on one thread.
 */
#include "fmx/messages.h"

#include <algorithm>

namespace fmx {

TMessageManager& TMessageManager::DefaultManager() {
  static TMessageManager manager;
  return manager;
}

int32_t TMessageManager::SubscribeToMessage(TMessageKind Kind, TMessageListener Listener) {
  const int32_t id = FNextId++;
  FEntries.push_back({id, Kind, std::move(Listener)});
  return id;
}

void TMessageManager::Unsubscribe(int32_t Id) {
  // An id that is unknown or already removed matches nothing and leaves the list unchanged.
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [Id](const TEntry& E) { return E.Id == Id; }),
                 FEntries.end());
}

void TMessageManager::SendMessage(const TMessage& M) {
  // Ids are taken first: listeners may change the list while they run.
  std::vector<int32_t> ids;
  for (const TEntry& e : FEntries)
    if (e.Kind == M.Kind()) ids.push_back(e.Id);
  for (int32_t id : ids) {
    auto it = std::find_if(FEntries.begin(), FEntries.end(), [id](const TEntry& E) { return E.Id == id; });
    if (it == FEntries.end()) continue;
    // A listener that subscribes another may also make FEntries reallocate, which would leave a
    // reference into it dangling.
    TMessageListener l = it->Listener;  // a copy: the listener may unsubscribe itself
    l(M);
  }
}

int32_t TMessageManager::SubscriptionCount(TMessageKind Kind) const {
  return int32_t(std::count_if(FEntries.begin(), FEntries.end(), [Kind](const TEntry& E) { return E.Kind == Kind; }));
}

}  // namespace fmx
