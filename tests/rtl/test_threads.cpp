/*
 * Runs threads in two ways: as a TThread subclass that is started, told to stop and joined, and as
 * a plain function handed to StartSystemThread. Both report through an atomic counter, which
 * WaitUntil polls where no join can be used.
 */
#include "rtl/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace rtl;

namespace {

// Counts its rounds and sleeps long between them: only Terminate ends the sleep early.
class TCountingThread : public TThread {
 public:
  TCountingThread() : TThread("counting") {}
  // Stops and joins while Rounds still exists, because the running Execute uses it; this also ends
  // the thread when a failed ASSERT leaves the test early.
  ~TCountingThread() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> Rounds{0};

 protected:
  void Execute() override {
    while (!Terminated()) {
      ++Rounds;
      Sleep(100000);
    }
  }
};

// Polls for the exact value and gives up after 5000 sleeps of at least 1 ms each.
bool WaitUntil(const std::atomic<int>& V, int Value) {
  for (int i = 0; i < 5000 && V.load() != Value; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return V.load() == Value;
}

void* Count(void* P) {
  ++*static_cast<std::atomic<int>*>(P);
  return nullptr;
}

TEST(Threads, AThreadStartsOnceAndTerminateWakesItsSleep) {
  TCountingThread t;
  EXPECT_FALSE(t.Finished());
  t.Start();
  t.Start();  // started already: no second thread
  // Round 1 must have begun: a Terminate before the loop's first check would leave Rounds at 0.
  ASSERT_TRUE(WaitUntil(t.Rounds, 1));
  const auto from = std::chrono::steady_clock::now();
  t.Terminate();
  t.WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(50)) << "the sleep was not woken";
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.Rounds.load(), 1);
  t.WaitFor();  // joined already: returns at once
}

TEST(Threads, SystemThreadsRunJoinedOrDetached) {
  std::atomic<int> n{0};
  pthread_t h;
  ASSERT_TRUE(StartSystemThread(Count, &n, false, &h));
  JoinSystemThread(h);
  EXPECT_EQ(n.load(), 1) << "the joined thread ran before the join returned";
  ASSERT_TRUE(StartSystemThread(Count, &n, true));
  EXPECT_TRUE(WaitUntil(n, 2));
}

}  // namespace
