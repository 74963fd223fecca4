/*
 * Runs thread objects on POSIX threads and keeps a process-wide queue of calls for the GUI thread.
 * Start launches Run, which runs Execute and then sets FFinished; Terminate sets a flag and wakes
 * a Sleep in progress, and WaitFor joins. Queue and CheckSynchronize meet only in the
 * mutex-guarded deque, apart from the state of a thread object.
 */
#include "rtl/threads.h"

#include <pthread.h>

#include <cerrno>
#include <deque>
#include <system_error>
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

bool StartSystemThread(void* (*Proc)(void*), void* Arg, bool Detached, pthread_t* Handle) {
  pthread_t thread;
  if (!Detached) return pthread_create(Handle ? Handle : &thread, nullptr, Proc, Arg) == 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  const bool made = pthread_create(&thread, &attr, Proc, Arg) == 0;
  pthread_attr_destroy(&attr);
  return made;
}

void JoinSystemThread(pthread_t Handle) { pthread_join(Handle, nullptr); }

void* TThread::Run(void* Self) {
  TThread& t = *static_cast<TThread*>(Self);
  // The name shows in debuggers and sanitizer reports (at most 15 bytes).
  pthread_setname_np(pthread_self(), t.FName.substr(0, 15).c_str());
  // An exception leaving a thread's entry function would end the whole process, so it stops here
  // and the thread still counts as finished.
  try {
    t.Execute();
  } catch (...) {
  }
  t.FFinished.store(true, std::memory_order_release);
  return nullptr;
}

void TThread::Start() {
  if (FStarted) return;
  if (!StartSystemThread(&TThread::Run, this, false, &FThread))
    throw std::system_error(EAGAIN, std::generic_category(), "cannot start thread " + FName);
  FStarted = true;
}

void TThread::Terminate() {
  {
    // Sleep tests the flag under this lock. Set without it, the flag could change between that
    // test and the wait, and the wake-up would be lost until the timeout.
    std::lock_guard<std::mutex> g(FWakeLock);
    FTerminated.store(true, std::memory_order_release);
  }
  FWake.notify_all();
}

void TThread::WaitFor() {
  // A thread cannot join itself; FStarted then stays true, so another thread can still join it.
  if (!FStarted || pthread_equal(FThread, pthread_self())) return;
  JoinSystemThread(FThread);
  FStarted = false;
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
    // Swapped out so that the calls run without the lock: a call that queues another one would
    // otherwise deadlock. The new one waits for the next round.
    calls.swap(QueuedCalls());
  }
  for (auto& c : calls) c();
  return !calls.empty();
}

}  // namespace rtl
