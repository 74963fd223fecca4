#include "rtl/threads.h"

#include <pthread.h>

#include <deque>
#include <utility>

namespace rtl {

namespace {
std::mutex gQueueLock;
std::deque<std::function<void()>>& QueuedCalls() {
  static std::deque<std::function<void()>> q;
  return q;
}
}  // namespace

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::Start() {
  if (FThread.joinable()) return;
  FThread = std::thread([this] {
    // The name shows in debuggers and sanitizer reports (at most 15 bytes).
    pthread_setname_np(pthread_self(), FName.substr(0, 15).c_str());
    try {
      Execute();
    } catch (...) {
    }
    FFinished.store(true, std::memory_order_release);
  });
}

void TThread::Terminate() {
  {
    std::lock_guard<std::mutex> g(FWakeLock);
    FTerminated.store(true, std::memory_order_release);
  }
  FWake.notify_all();
}

void TThread::WaitFor() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TThread::Sleep(int32_t Ms) {
  std::unique_lock<std::mutex> l(FWakeLock);
  if (Ms <= 0) {
    l.unlock();
    std::this_thread::yield();
    return;
  }
  FWake.wait_for(l, std::chrono::milliseconds(Ms), [this] { return Terminated(); });
}

void TThread::Queue(std::function<void()> Proc) {
  if (!Proc) return;
  std::lock_guard<std::mutex> g(gQueueLock);
  QueuedCalls().push_back(std::move(Proc));
}

bool CheckSynchronize() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    calls.swap(QueuedCalls());
  }
  for (auto& c : calls) c();
  return !calls.empty();
}

}  // namespace rtl
