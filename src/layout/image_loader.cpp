/*
 * A worker thread takes requests from Queue, publishes the one in hand as Current, fetches its
 * data with no lock held, and moves the record to Done, where TakeFinished collects it by
 * document. A request cancelled meanwhile is dropped instead. Execute holds both locks at once,
 * QueueLock first, so code that nests them the other way round could deadlock with it.
 */
#include "layout/image_loader.h"

#include <algorithm>
#include <mutex>

#include "layout/resource_loader.h"
#include "rtl/base64.h"

namespace qv {

THtImageLoader::THtImageLoader() : TThread("HtImageLoader") { Start(); }

THtImageLoader::~THtImageLoader() {
  // The thread uses the members until Execute returns, so it has to end before they are destroyed;
  // a handler already running delays this.
  Terminate();
  WaitFor();
}

bool THtImageLoader::LoadImage(std::unique_ptr<TImageLoadRec> Rec) {
  if (Terminated() || !Rec) return false;
  size_t pending = 0;
  {
    rtl::TLockScope l(CurrentLock);
    // Finished loads count until they are taken: 4000 in Done and 96 in Queue make 4096, and the
    // next request is refused. The running one is not counted.
    for (const auto& d : Done) pending += d->Doc == Rec->Doc;
  }
  rtl::TLockScope l(QueueLock);
  for (const auto& q : Queue) pending += q->Doc == Rec->Doc;
  if (pending >= MaxPendingPerDocument) return false;
  Queue.push_back(std::move(Rec));
  return true;
}

void THtImageLoader::Unsubscribe(THtDocument* Doc) {
  {
    rtl::TLockScope l(QueueLock);
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(), [&](const auto& r) { return r->Doc == Doc; }),
                Queue.end());
  }
  std::unique_lock<std::mutex> l(CurrentLock.Native());
  if (Current && Current->Doc == Doc) {
    Current->Cancelled = true;
    // Kept for the wait below, which ends as soon as Current is any other value, be it null or the
    // next record.
    TImageLoadRec* running = Current;
    CurrentDone.wait(l, [&] { return Current != running; });
  }
  Done.erase(std::remove_if(Done.begin(), Done.end(), [&](const auto& r) { return r->Doc == Doc; }), Done.end());
}

std::vector<std::unique_ptr<TImageLoadRec>> THtImageLoader::TakeFinished(THtDocument* Doc) {
  std::vector<std::unique_ptr<TImageLoadRec>> r;
  rtl::TLockScope l(CurrentLock);
  for (auto& d : Done)
    if (d->Doc == Doc) r.push_back(std::move(d));
  // The records moved out above left null pointers behind; removing them keeps the rest in
  // finishing order.
  Done.erase(std::remove(Done.begin(), Done.end(), nullptr), Done.end());
  return r;
}

bool THtImageLoader::Pending(THtDocument* Doc) {
  {
    rtl::TLockScope l(QueueLock);
    for (const auto& q : Queue)
      if (q->Doc == Doc) return true;
  }
  rtl::TLockScope l(CurrentLock);
  if (Current && Current->Doc == Doc) return true;
  for (const auto& d : Done)
    if (d->Doc == Doc) return true;
  return false;
}

void THtImageLoader::Execute() {
  while (!Terminated()) {
    std::unique_ptr<TImageLoadRec> rec;
    bool more = false;
    {
      rtl::TLockScope l(QueueLock);
      if (!Queue.empty()) {
        rec = std::move(Queue.front());
        Queue.pop_front();
        more = !Queue.empty();
      }
      // Current is set before the queue lock goes, so Unsubscribe never misses the record
      // between the queue and the load.
      if (rec) {
        rtl::TLockScope c(CurrentLock);
        Current = rec.get();
      }
    }
    if (!rec) {
      Sleep(5);
      continue;
    }
    // Only bytes are obtained here; the handlers are the host's and run outside every lock.
    TBytes bytes;
    String text;
    bool gotText = false;
    try {
      if (rec->IsInline) {
        bytes = rtl::DecodeBase64(StringView(rec->Url));
      } else if (rec->OnGetImage) {
        bytes = rec->OnGetImage(rec->Doc, rec->Url, nullptr);
      } else if (rec->OnGetUrl) {
        gotText = rec->OnGetUrl(rec->Doc, rec->Url, nullptr, text) && !text.empty();
      }
    } catch (...) {
      // A handler that throws ends as an empty result, which is still delivered through Done, as
      // is one over the size limit.
      bytes.clear();
      gotText = false;
    }
    if (bytes.size() > MaxResourceBytes) bytes.clear();
    {
      std::lock_guard<std::mutex> l(CurrentLock.Native());
      // Cancelled is read under the lock Unsubscribe sets it under, so a record is either dropped
      // here or already in Done when Unsubscribe clears that list.
      if (!rec->Cancelled) {
        rec->Bytes = std::move(bytes);
        rec->Text = std::move(text);
        rec->GotText = gotText;
        // The handler is the host's: it goes with the request's end, not with the result.
        rec->OnGetImage = nullptr;
        rec->OnGetUrl = nullptr;
        Done.push_back(std::move(rec));
      }
      Current = nullptr;
    }
    CurrentDone.notify_all();
    rec.reset();
    if (!Terminated()) Sleep(more ? 0 : 5);
  }
}

}  // namespace qv
