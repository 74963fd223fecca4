// Work shared among threads by the readers and the freeing of large trees.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace qv {

// How many threads a task of the markup layer spreads over at most: as many as the machine runs
// at once, at most sixteen, at least one.
inline size_t MarkupThreads() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16); }

// Runs Task(0) .. Task(Count - 1) at once: Task(0) on this thread, each other one on a thread of
// its own; a task no thread can be had for runs on this thread after Task(0). Returns when all
// are done; an exception from a task on this thread is rethrown then (tasks on other threads
// must not throw).
template <typename F>
void RunOnThreads(size_t Count, F&& Task) {
  std::vector<std::thread> workers;
  size_t started = 1;
  try {
    workers.reserve(Count > 0 ? Count - 1 : 0);
    for (; started < Count; ++started) workers.emplace_back([&Task, started] { Task(started); });
  } catch (...) {
    // No more threads: the tasks from `started` on run here.
  }
  std::exception_ptr error;
  try {
    if (Count > 0) Task(size_t(0));
    for (size_t k = started; k < Count; ++k) Task(k);
  } catch (...) {
    error = std::current_exception();
  }
  for (std::thread& t : workers) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace qv
