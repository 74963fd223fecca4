// The animation clock: one process-wide thread that wakes every 10 ms. It is only the clock:
// each tick measures the time since the last one (at least 1 ms) and queues one step per
// registered document for the GUI thread, adding the time to a step that still waits instead of
// queueing a second. The GUI thread runs the queued steps (ProcessQueue), which move the
// document's animations and pictures, announce their ends and repaint; nothing of a document is
// touched on the clock's own thread. A document unregistered is never stepped after
// UnregisterDoc returned: a step queued for it does nothing.
//
// Frame callbacks (the panel's smooth scrolling) are called on the clock's thread with the time
// since the last tick; they must touch only what is safe there. After Unsubscribe returned, a
// callback is not running and is never called again.
//
// Without a thread of its own (Run false) the clock is simulated: Tick(NowMs) makes one tick at
// the time given, so that tests and tools run animations without waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class THtDocument;

// A method to call on every tick: Code(Object, Step).
struct THtAnimationProc {
  void* Object = nullptr;
  void (*Code)(void* Object, int32_t Step) = nullptr;
  bool operator==(const THtAnimationProc& O) const { return Object == O.Object && Code == O.Code; }
};

class TBaseAnimationThread {
 public:
  // Run: start the clock's thread; without it Tick drives the clock.
  explicit TBaseAnimationThread(bool Run = true);
  // Stops the thread and waits for it.
  virtual ~TBaseAnimationThread();
  TBaseAnimationThread(const TBaseAnimationThread&) = delete;
  TBaseAnimationThread& operator=(const TBaseAnimationThread&) = delete;

  // ---- Registration (any thread) ----
  void RegisterDoc(THtDocument* Doc);
  void UnregisterDoc(THtDocument* Doc);
  void Subscribe(const THtAnimationProc& Proc);
  void Unsubscribe(const THtAnimationProc& Proc);

  // ---- The clock ----
  // One tick at NowMs (milliseconds of a monotonic clock): steps are queued, callbacks called.
  void Tick(int64_t NowMs);
  // GUI thread: runs the steps queued so far; answers how many documents were stepped.
  int32_t ProcessQueue();
  // Starts the clock's thread of an object made without one (once).
  void Start();
  void Terminate();
  bool Terminated() const;
  void WaitFor();

  // The tick in ms.
  int32_t Step = 10;
  // No stepping while set.
  std::atomic<bool> Disabled{false};
  // Called on the clock's thread after a step was queued while none waited, so that the host
  // wakes its GUI thread to run ProcessQueue. Set it before the clock's thread starts.
  std::function<void()> OnQueued;

  // ---- State, for hosts and tests ----
  bool IsRegistered(THtDocument* Doc);
  size_t DocCount();
  size_t ProcCount();
  // Unsubscriptions waiting for the next tick.
  size_t PendingUnsubscriptions();

 protected:
  // GUI thread: steps Doc by StepTime ms and sets Repaint when it needs one; False drops the
  // document from the clock (nothing is left to animate).
  virtual bool AnimateDocument(THtDocument* Doc, int32_t StepTime, bool& Repaint) = 0;
  virtual void RepaintDocument(THtDocument* Doc) = 0;

 private:
  struct TDocEntry {
    THtDocument* Doc;
    int64_t Pending = 0;  // ms waiting to be stepped
    bool Queued = false;
  };
  void Execute();
  TDocEntry* FindEntry(THtDocument* Doc);
  bool Unregistered(THtDocument* Doc) const;

  std::mutex FLock;  // Docs, Unr and the queue
  std::vector<TDocEntry> FDocs;
  std::vector<THtDocument*> FUnr;
  std::deque<THtDocument*> FQueue;
  // The frame callbacks and their pending unsubscriptions; callbacks run under this lock, so a
  // callback may subscribe or unsubscribe (the same thread enters again).
  std::recursive_mutex FProcLock;
  std::vector<std::unique_ptr<THtAnimationProc>> FProcs;
  std::vector<std::unique_ptr<THtAnimationProc>> FUnp;
  // Held while a document is stepped, so that UnregisterDoc from another thread waits for a
  // step in progress.
  std::recursive_mutex FStepLock;
  int64_t FLast = -1;
  // The clock's thread: Terminate and the sleep between ticks go through it.
  class TClockThread;
  std::unique_ptr<TClockThread> FThread;
};

// The clock of the layout engine: steps THtDocument objects.
class TAnimationThread : public TBaseAnimationThread {
 public:
  explicit TAnimationThread(bool Run = true);
  ~TAnimationThread() override;

 protected:
  bool AnimateDocument(THtDocument* Doc, int32_t StepTime, bool& Repaint) override;
  void RepaintDocument(THtDocument* Doc) override;
};

// The process's clock, started on first use; it wakes the GLib main loop of the GUI thread to
// run the queued steps. Stopped and freed when the program ends.
TAnimationThread* GetAnimationThread();

}  // namespace qv
