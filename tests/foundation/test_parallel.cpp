#include "foundation/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qv {
namespace {

// Waits until Count have arrived at Meeting, at most 20 seconds; false when they did not.
bool Meet(std::atomic<size_t>& Meeting, size_t Count) {
  Meeting.fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Meeting.load() < Count)
    if (std::chrono::steady_clock::now() > until) return false;
    else std::this_thread::yield();
  return true;
}

TEST(Parallel, EveryTaskRunsOnceAndAllAtOnce) {
  // Calls one after another take the same threads again; every task waits until all of its
  // call have begun, which only tasks running at once can do.
  for (size_t count : {2u, 5u, 16u}) {
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::thread::id> where(count);
      std::atomic<size_t> meeting{0};
      std::atomic<bool> met{true};
      RunOnThreads(count, [&](size_t k) {
        runs[k].fetch_add(1);
        where[k] = std::this_thread::get_id();
        if (!Meet(meeting, count)) met = false;
      });
      ASSERT_TRUE(met) << count << " tasks, round " << round;
      for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << k;
      EXPECT_EQ(where[0], std::this_thread::get_id());
      for (size_t k = 1; k < count; ++k)
        for (size_t j = 0; j < k; ++j) EXPECT_NE(where[k], where[j]) << k << " " << j;
    }
  }
}

TEST(Parallel, CallsInsideTasksAndFromSeveralThreads) {
  // Eight callers at once, each of whose tasks calls again: more tasks than the waiting threads.
  std::atomic<int> runs{0};
  auto call = [&] {
    RunOnThreads(8, [&](size_t) { RunOnThreads(8, [&](size_t) { runs.fetch_add(1); }); });
  };
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back(call);
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(runs.load(), 8 * 8 * 8);
}

TEST(Parallel, ATasksExceptionComesBackAfterEveryTaskEnded) {
  for (size_t thrower : {0u, 3u}) {
    std::atomic<int> ended{0};
    try {
      RunOnThreads(6, [&](size_t k) {
        if (k == thrower) throw std::runtime_error("task");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended.fetch_add(1);
      });
      ADD_FAILURE() << "no exception from task " << thrower;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task");
      EXPECT_EQ(ended.load(), 5) << thrower;
    }
  }
}

}  // namespace
}  // namespace qv
