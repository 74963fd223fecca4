// Work shared among threads: reading long texts in pieces, linking long child lists and freeing
// large trees. The threads are started without taking memory from the heap, so that freeing a
// tree never allocates.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <type_traits>

namespace qv {

// The most threads a task spreads over: the CPUs this process may run on (its affinity mask, and
// the CPU quota of its control group when one is set), at most sixteen, at least one. The
// environment variable QV_THREADS (a number) sets it instead, and SetWorkThreads over both;
// 1 turns reading in pieces and freeing on threads off.
size_t WorkThreads();
// 0 returns to the count of the environment or the machine.
void SetWorkThreads(size_t Count);

// At most this many tasks run on threads of their own in one RunOnThreads call.
inline constexpr size_t kMaxWorkThreads = 16;

// Runs Task(0) .. Task(Count - 1) at once: Task(0) on this thread, each other one on a thread of
// its own; a task no thread can be had for (or beyond kMaxWorkThreads) runs on this thread after
// Task(0). Returns when all are done; the first exception of a task (this thread's first) is
// rethrown then, after every other task has ended.
template <typename F>
void RunOnThreads(size_t Count, F&& Task) {
  struct TSlot {
    std::remove_reference_t<F>* Work;
    size_t Index;
    std::exception_ptr Error;
    pthread_t Thread;
  };
  TSlot slots[kMaxWorkThreads];
  size_t started = 0;
  for (size_t k = 1; k < Count && started < kMaxWorkThreads; ++k) {
    TSlot& s = slots[started];
    s.Work = &Task;
    s.Index = k;
    auto start = [](void* P) -> void* {
      TSlot& slot = *static_cast<TSlot*>(P);
      try {
        (*slot.Work)(slot.Index);
      } catch (...) {
        slot.Error = std::current_exception();
      }
      return nullptr;
    };
    if (pthread_create(&s.Thread, nullptr, +start, &s) != 0) break;
    ++started;
  }
  std::exception_ptr error;
  try {
    if (Count > 0) Task(size_t(0));
    for (size_t k = started + 1; k < Count; ++k) Task(k);
  } catch (...) {
    error = std::current_exception();
  }
  for (size_t i = 0; i < started; ++i) {
    pthread_join(slots[i].Thread, nullptr);
    if (!error && slots[i].Error) error = slots[i].Error;
  }
  for (size_t i = 0; i < started; ++i) slots[i].Error = nullptr;
  if (error) std::rethrow_exception(error);
}

}  // namespace qv
