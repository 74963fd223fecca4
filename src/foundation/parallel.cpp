#include "foundation/parallel.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "rtl/threads.h"

namespace qv {

namespace {

// The CPUs the process may run on: its affinity mask (which a control group's cpuset narrows),
// and no more than its control group's CPU quota allows.
size_t UsableCPUs() {
  size_t n = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) n = std::max(CPU_COUNT(&set), 1);
  if (FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    long long quota = 0, period = 0;
    // "max 100000" (no quota) does not read as two numbers.
    if (std::fscanf(f, "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0)
      n = std::min(n, size_t(std::max<long long>((quota + period - 1) / period, 1)));
    std::fclose(f);
  }
  return n;
}

size_t AutomaticThreads() {
  static const size_t n = [] {
    size_t count = std::clamp<size_t>(UsableCPUs(), 1, kMaxWorkThreads);
    if (const char* env = std::getenv("QV_THREADS"); env && *env) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(env, &end, 10);
      if (end && *end == 0 && v >= 1) count = std::min<size_t>(v, kMaxWorkThreads);
    }
    return count;
  }();
  return n;
}

std::atomic<size_t> gThreads{0};

}  // namespace

size_t WorkThreads() {
  const size_t set = gThreads.load(std::memory_order_relaxed);
  return set ? set : AutomaticThreads();
}

void SetWorkThreads(size_t Count) { gThreads.store(std::min(Count, kMaxWorkThreads), std::memory_order_relaxed); }

namespace {

// Sleeps while Word holds Value (or until a wake-up), and wakes every sleeper on Word.
void FutexWait(std::atomic<uint32_t>& Word, uint32_t Value) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&Word), FUTEX_WAIT_PRIVATE, Value, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<uint32_t>& Word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&Word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

// A thread of the pool. Tasks handed to it are numbered: Given counts those handed over, Taken
// those it or the caller took up (the caller takes up a task that has not begun by the time it
// waits for it, and runs it itself), Ended those that have ended; the slot of the latest is Task.
struct TWorker {
  std::atomic<uint32_t> Given{0}, Taken{0}, Ended{0};
  detail::TTaskSlot* Task = nullptr;
  TWorker* NextWaiting = nullptr;
};

// The pool lives in static storage and is never torn down (its members need no destructor), so
// that no call allocates and the end of the process waits for no thread.
struct TPool {
  std::mutex Lock;  // guards Waiting and Started
  TWorker* Waiting = nullptr;
  size_t Started = 0;
  TWorker Workers[kMaxWorkThreads];
};
static_assert(std::is_trivially_destructible_v<TPool>);

TPool gPool;

void* WorkerMain(void* P) {
  TWorker& w = *static_cast<TWorker*>(P);
  uint32_t done = 0;
  for (;;) {
    uint32_t given;
    while ((given = w.Given.load(std::memory_order_acquire)) == done) FutexWait(w.Given, done);
    uint32_t last = given - 1;
    if (w.Taken.compare_exchange_strong(last, given, std::memory_order_acq_rel)) {
      detail::TTaskSlot* slot = w.Task;
      slot->Run(*slot);
    }
    done = given;
    // Waiting again and the task's end in one step, so that a caller that finds this thread
    // waiting has the next number.
    {
      std::lock_guard<std::mutex> hold(gPool.Lock);
      w.NextWaiting = gPool.Waiting;
      gPool.Waiting = &w;
      w.Ended.store(done, std::memory_order_release);
    }
    FutexWake(w.Ended);
  }
  return nullptr;
}

// A child of fork has none of the pool's threads.
void ForgetPool() {
  new (&gPool.Lock) std::mutex;
  gPool.Waiting = nullptr;
  gPool.Started = 0;
  for (TWorker& w : gPool.Workers) {
    w.Given.store(0, std::memory_order_relaxed);
    w.Taken.store(0, std::memory_order_relaxed);
    w.Ended.store(0, std::memory_order_relaxed);
    w.Task = nullptr;
    w.NextWaiting = nullptr;
  }
}

}  // namespace

namespace detail {

bool StartTask(TTaskSlot& Slot) {
  TWorker* w = nullptr;
  {
    std::lock_guard<std::mutex> hold(gPool.Lock);
    if (gPool.Waiting) {
      w = gPool.Waiting;
      gPool.Waiting = w->NextWaiting;
    } else if (gPool.Started < kMaxWorkThreads) {
      static const bool registered = pthread_atfork(nullptr, nullptr, ForgetPool) == 0;
      (void)registered;
      TWorker& fresh = gPool.Workers[gPool.Started];
      if (rtl::StartSystemThread(WorkerMain, &fresh, true)) {
        ++gPool.Started;
        w = &fresh;
      }
    }
    if (w) {
      w->Task = &Slot;
      Slot.Worker = w;
      Slot.Ticket = w->Given.load(std::memory_order_relaxed) + 1;
      w->Given.store(Slot.Ticket, std::memory_order_release);
    }
  }
  if (w) {
    FutexWake(w->Given);
    return true;
  }
  // Every thread of the pool is busy (calls inside tasks, or from several threads at once).
  Slot.Worker = nullptr;
  auto start = [](void* P) -> void* {
    TTaskSlot& slot = *static_cast<TTaskSlot*>(P);
    slot.Run(slot);
    return nullptr;
  };
  return rtl::StartSystemThread(+start, &Slot, false, &Slot.Thread);
}

void FinishTask(TTaskSlot& Slot) {
  if (!Slot.Worker) {
    rtl::JoinSystemThread(Slot.Thread);
    return;
  }
  TWorker& w = *static_cast<TWorker*>(Slot.Worker);
  // A task its thread has not begun yet runs here, as one no thread could be had for.
  uint32_t last = Slot.Ticket - 1;
  if (w.Taken.compare_exchange_strong(last, Slot.Ticket, std::memory_order_acq_rel)) {
    Slot.Run(Slot);
    return;
  }
  for (;;) {
    const uint32_t ended = w.Ended.load(std::memory_order_acquire);
    if (int32_t(ended - Slot.Ticket) >= 0) return;
    FutexWait(w.Ended, ended);
  }
}

}  // namespace detail

}  // namespace qv
