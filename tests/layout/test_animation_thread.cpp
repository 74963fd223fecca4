// The animation clock on its own thread: documents register, animate, unregister and are freed
// while the clock ticks, and frame callbacks come and go from other threads. Run under
// ThreadSanitizer too (scripts/test_tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "layout/animation_thread.h"
#include "layout/animations.h"
#include "layout/document.h"

using namespace qv;

namespace {

void SleepMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// A document with N float animations of Ms each, on Clock.
std::unique_ptr<THtDocument> AnimatedDoc(TBaseAnimationThread& Clock, std::vector<float>& Values, int32_t Ms) {
  auto doc = std::make_unique<THtDocument>();
  doc->AnimationThread = &Clock;
  doc->Parse(u"<p>x</p>");
  for (float& v : Values) {
    auto* f = new TAnimatedFloat();
    f->Timing = tmLinear;
    f->Start(0, 100, Ms, 0, &v);
    doc->AddAnimation(f);
  }
  return doc;
}

// The GUI thread's part: run the queued steps for about Ms.
void Pump(TBaseAnimationThread& Clock, int Ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    Clock.ProcessQueue();
    SleepMs(2);
  }
}

std::atomic<int> gFrames{0};
void CountFrame(void*, int32_t Step) {
  EXPECT_GE(Step, 10);
  ++gFrames;
}

}  // namespace

TEST(AnimationThread, DocumentsComeAndGoWhileTheClockTicks) {
  TAnimationThread clock(true);
  std::atomic<int> woken{0};
  (void)woken;
  std::vector<std::vector<float>> values(6, std::vector<float>(50, -1.0f));
  std::vector<std::unique_ptr<THtDocument>> docs;
  for (int i = 0; i < 4; ++i) docs.push_back(AnimatedDoc(clock, values[size_t(i)], 150));
  // Another thread keeps registering and unregistering a document of its own pointer: the clock
  // queues steps for it while it is registered, which the GUI thread then runs.
  auto extra = AnimatedDoc(clock, values[4], 100000);
  std::atomic<bool> stop{false};
  std::thread registrar([&] {
    while (!stop) {
      clock.RegisterDoc(extra.get());
      SleepMs(1);
      clock.UnregisterDoc(extra.get());
      SleepMs(1);
    }
  });
  // Frame callbacks come and go from a third thread.
  std::thread subscriber([&] {
    THtAnimationProc p{nullptr, &CountFrame};
    while (!stop) {
      clock.Subscribe(p);
      SleepMs(3);
      clock.Unsubscribe(p);
      SleepMs(1);
    }
  });
  Pump(clock, 60);
  // Two documents are freed while steps for them may wait in the queue; a new one arrives.
  docs[1].reset();
  docs[3].reset();
  docs.push_back(AnimatedDoc(clock, values[5], 100));
  Pump(clock, 300);
  stop = true;
  registrar.join();
  subscriber.join();
  // The documents that lived through have ended their animations and left the clock.
  for (size_t i : {size_t(0), size_t(2), size_t(5)}) {
    for (float v : values[i]) EXPECT_FLOAT_EQ(v, 100);
  }
  EXPECT_EQ(docs[0]->AnimationCount(), 0u);
  // The freed ones had moved and stopped where they were.
  EXPECT_GT(values[1][0], 0);
  EXPECT_GT(gFrames.load(), 0);
  clock.UnregisterDoc(extra.get());
  clock.ProcessQueue();
}

// Unsubscribe waits for a callback that runs: afterwards it is never called again.
TEST(AnimationThread, UnsubscribedCallbackIsNotCalledAgain) {
  TAnimationThread clock(true);
  struct TState {
    std::atomic<bool> Gone{false};
    std::atomic<int> Late{0};
    std::atomic<int> Calls{0};
  } state;
  auto call = [](void* Self, int32_t) {
    auto* s = static_cast<TState*>(Self);
    ++s->Calls;
    if (s->Gone) ++s->Late;
    SleepMs(1);
  };
  THtAnimationProc p{&state, call};
  clock.Subscribe(p);
  while (state.Calls.load() < 3) SleepMs(1);
  clock.Unsubscribe(p);
  state.Gone = true;
  SleepMs(50);
  EXPECT_EQ(state.Late.load(), 0);
}
