// Work shared among threads: reading long texts in pieces, linking long child lists and freeing
// large trees. The threads are started without taking memory from the heap, so that freeing a
// tree never allocates. Threads, once started, wait for the next call's tasks instead of ending,
// so that a call costs a wake-up rather than a thread's start.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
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

namespace detail {
// One task of a RunOnThreads call on another thread.
struct TTaskSlot {
  void (*Run)(TTaskSlot&) = nullptr;  // runs the task, keeping its exception in Error
  void* Work = nullptr;
  size_t Index = 0;
  std::exception_ptr Error;
  // Where the task runs: a waiting thread of the pool (and its count of tasks ended that marks
  // this one's end), or a thread of its own that is joined.
  void* Worker = nullptr;
  uint32_t Ticket = 0;
  pthread_t Thread{};
};
// Starts the slot's task on a waiting thread of the pool, on a new thread of the pool while it
// has fewer than kMaxWorkThreads, or else on a thread of its own; false when no thread can be
// had.
bool StartTask(TTaskSlot& Slot);
// Returns when the slot's task has ended; runs it here when its thread has not begun it.
void FinishTask(TTaskSlot& Slot);
}  // namespace detail

// Runs Task(0) .. Task(Count - 1) at once: Task(0) on this thread, each other one on a thread of
// its own; a task no thread can be had for (or beyond kMaxWorkThreads), or whose thread has not
// begun it by the time this thread is done with Task(0), runs on this thread after Task(0).
// Returns when all are done; the first exception of a task (this thread's first) is rethrown
// then, after every other task has ended.
template <typename F>
void RunOnThreads(size_t Count, F&& Task) {
  using TWork = std::remove_reference_t<F>;
  detail::TTaskSlot slots[kMaxWorkThreads];
  size_t started = 0;
  for (size_t k = 1; k < Count && started < kMaxWorkThreads; ++k) {
    detail::TTaskSlot& s = slots[started];
    s.Work = const_cast<void*>(static_cast<const void*>(&Task));
    s.Index = k;
    s.Run = [](detail::TTaskSlot& Slot) {
      try {
        (*static_cast<TWork*>(Slot.Work))(Slot.Index);
      } catch (...) {
        Slot.Error = std::current_exception();
      }
    };
    if (!detail::StartTask(s)) break;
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
    detail::FinishTask(slots[i]);
    if (!error && slots[i].Error) error = slots[i].Error;
  }
  for (size_t i = 0; i < started; ++i) slots[i].Error = nullptr;
  if (error) std::rethrow_exception(error);
}

}  // namespace qv
