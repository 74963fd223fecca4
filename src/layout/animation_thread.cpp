/*
 * Drives animations from a clock thread while the documents themselves are stepped on the GUI
 * thread. Execute calls Tick, which adds up waiting time and queues documents; OnQueued then
 * schedules an idle call in the GLib main loop, and that runs ProcessQueue to step and repaint
 * them. FLock guards the registrations and the queue for short moments, FProcLock is held while
 * frame callbacks run, and FStepLock while a document is stepped. Where two are needed, FStepLock
 * is taken before FLock.
 */
#include "layout/animation_thread.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

#include "layout/animations.h"
#include "layout/document.h"
#include "fmx/controls.h"
#include "rtl/threads.h"

namespace qv {

class TBaseAnimationThread::TClockThread : public rtl::TThread {
 public:
  explicit TClockThread(TBaseAnimationThread& AOwner) : TThread("HtAnimation"), Owner(AOwner) {}
  // Ends and joins the thread before the object goes, since Execute still uses it and Owner.
  ~TClockThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override { Owner.Execute(); }

 private:
  TBaseAnimationThread& Owner;
};

TBaseAnimationThread::TBaseAnimationThread(bool Run) : FThread(std::make_unique<TClockThread>(*this)) {
  // The thread may tick before a derived constructor has finished, so Tick must not call the
  // virtual methods.
  if (Run) Start();
}

void TBaseAnimationThread::Start() {
  // After Terminate this does nothing; a stopped clock is not started again.
  if (!FThread->Terminated()) FThread->Start();
}

bool TBaseAnimationThread::Terminated() const { return FThread->Terminated(); }

TBaseAnimationThread::~TBaseAnimationThread() {
  Terminate();
  WaitFor();
}

void TBaseAnimationThread::Terminate() { FThread->Terminate(); }

void TBaseAnimationThread::WaitFor() { FThread->WaitFor(); }

void TBaseAnimationThread::Execute() {
  const auto start = std::chrono::steady_clock::now();
  while (!Terminated()) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    Tick(now);
    // At least 1 ms, so that a Step of 0 or less does not turn the loop into a busy one.
    FThread->Sleep(std::max(1, Step));
  }
}

// ---- Registration ---------------------------------------------------------------------------

TBaseAnimationThread::TDocEntry* TBaseAnimationThread::FindEntry(THtDocument* Doc) {
  // The caller must hold FLock, and the pointer is good only until FDocs changes or the lock is
  // released.
  for (TDocEntry& e : FDocs)
    if (e.Doc == Doc) return &e;
  return nullptr;
}

bool TBaseAnimationThread::Unregistered(THtDocument* Doc) const {
  return std::find(FUnr.begin(), FUnr.end(), Doc) != FUnr.end();
}

void TBaseAnimationThread::RegisterDoc(THtDocument* Doc) {
  if (!Doc) return;
  std::lock_guard<std::mutex> l(FLock);
  // Taking back a pending unregistration revives the old entry if no tick has removed it yet, so
  // no second one is added.
  FUnr.erase(std::remove(FUnr.begin(), FUnr.end(), Doc), FUnr.end());
  if (!FindEntry(Doc)) FDocs.push_back(TDocEntry{Doc});
}

void TBaseAnimationThread::UnregisterDoc(THtDocument* Doc) {
  if (!Doc) return;
  {
    // FLock is released before FStepLock is taken. ProcessQueue takes FLock while holding
    // FStepLock, so nesting them the other way round here could deadlock.
    std::lock_guard<std::mutex> l(FLock);
    if (!Unregistered(Doc)) FUnr.push_back(Doc);
  }
  // A step in progress on another thread ends before this returns.
  std::lock_guard<std::recursive_mutex> s(FStepLock);
}

void TBaseAnimationThread::Subscribe(const THtAnimationProc& Proc) {
  std::lock_guard<std::recursive_mutex> l(FProcLock);
  // The same callback may be subscribed twice; each Unsubscribe then removes one of the two.
  FProcs.push_back(std::make_unique<THtAnimationProc>(Proc));
}

void TBaseAnimationThread::Unsubscribe(const THtAnimationProc& Proc) {
  // Taken while the callbacks run: after this, the callback is not running, and the tick
  // removes it before it calls the callbacks again.
  std::lock_guard<std::recursive_mutex> l(FProcLock);
  FUnp.push_back(std::make_unique<THtAnimationProc>(Proc));
}

bool TBaseAnimationThread::IsRegistered(THtDocument* Doc) {
  std::lock_guard<std::mutex> l(FLock);
  return FindEntry(Doc) && !Unregistered(Doc);
}

size_t TBaseAnimationThread::DocCount() {
  std::lock_guard<std::mutex> l(FLock);
  size_t n = 0;
  for (const TDocEntry& e : FDocs) n += Unregistered(e.Doc) ? 0 : 1;
  return n;
}

size_t TBaseAnimationThread::ProcCount() {
  std::lock_guard<std::recursive_mutex> l(FProcLock);
  return FProcs.size();
}

size_t TBaseAnimationThread::PendingUnsubscriptions() {
  std::lock_guard<std::recursive_mutex> l(FProcLock);
  return FUnp.size();
}

// ---- The clock ------------------------------------------------------------------------------

void TBaseAnimationThread::Tick(int64_t NowMs) {
  // FLast stays as it is while Disabled, so the first tick afterwards measures the whole pause,
  // which the caps below cut to MaxAnimationTime.
  if (Disabled) return;
  // The first tick counts as one Step. A time that runs backwards counts by its distance, so 125
  // followed by 100 gives 25.
  const int64_t elapsed = FLast < 0 ? Step : (NowMs > FLast ? NowMs - FLast : FLast - NowMs);
  const int64_t stepTime = std::max<int64_t>(1, elapsed);
  bool wake = false;
  {
    std::lock_guard<std::mutex> l(FLock);
    if (!FUnr.empty()) {
      // The queue may still name a removed document; ProcessQueue finds no entry for it and passes
      // over it.
      FDocs.erase(std::remove_if(FDocs.begin(), FDocs.end(), [this](const TDocEntry& e) { return Unregistered(e.Doc); }),
                  FDocs.end());
      FUnr.clear();
    }
    for (TDocEntry& e : FDocs) {
      e.Pending = std::min<int64_t>(e.Pending + stepTime, MaxAnimationTime);
      if (!e.Queued) {
        e.Queued = true;
        FQueue.push_back(e.Doc);
        wake = true;
      }
    }
  }
  {
    std::lock_guard<std::recursive_mutex> l(FProcLock);
    for (std::unique_ptr<THtAnimationProc>& u : FUnp) {
      auto it = std::find_if(FProcs.begin(), FProcs.end(), [&](const std::unique_ptr<THtAnimationProc>& p) { return *p == *u; });
      if (it != FProcs.end()) FProcs.erase(it);
    }
    FUnp.clear();
    // Callbacks get at least Step: with Step 10 an elapsed time of 3 is passed as 10, whereas
    // documents add the true 3.
    const int32_t frame = int32_t(std::max<int64_t>(Step, std::min<int64_t>(elapsed, MaxAnimationTime)));
    // A callback may subscribe more (appended, called from the next tick on) or unsubscribe
    // (applied at the next tick).
    const size_t n = FProcs.size();
    for (size_t i = 0; i < n && i < FProcs.size(); ++i) {
      THtAnimationProc p = *FProcs[i];
      if (p.Code) p.Code(p.Object, frame);
    }
  }
  FLast = NowMs;
  // Called with neither lock held, so the host's handler does not block other threads that
  // register or queue.
  if (wake && OnQueued) OnQueued();
}

int32_t TBaseAnimationThread::ProcessQueue() {
  std::deque<THtDocument*> queue;
  {
    std::lock_guard<std::mutex> l(FLock);
    // The queue is taken whole, so documents queued during this run wait for the next call and the
    // loop has an end.
    queue.swap(FQueue);
  }
  int32_t stepped = 0;
  for (THtDocument* doc : queue) {
    std::lock_guard<std::recursive_mutex> s(FStepLock);
    int64_t pending = 0;
    {
      std::lock_guard<std::mutex> l(FLock);
      TDocEntry* e = FindEntry(doc);
      if (!e) continue;
      // Cleared before the step, so that a tick during the step can queue the document again.
      e->Queued = false;
      if (Unregistered(doc)) continue;
      pending = e->Pending;
      e->Pending = 0;
    }
    bool repaint = false;
    // Runs without FLock, which is not recursive: the step may itself register or unregister
    // documents.
    const bool keep = AnimateDocument(doc, int32_t(std::max<int64_t>(1, pending)), repaint);
    ++stepped;
    {
      std::lock_guard<std::mutex> l(FLock);
      // The step may have freed or unregistered the document: then it is not touched again.
      if (Unregistered(doc)) continue;
      if (!keep) {
        FDocs.erase(std::remove_if(FDocs.begin(), FDocs.end(), [doc](const TDocEntry& e) { return e.Doc == doc; }),
                    FDocs.end());
      }
    }
    if (repaint && !Terminated()) RepaintDocument(doc);
  }
  return stepped;
}

// ---- The engine's clock ---------------------------------------------------------------------

TAnimationThread::TAnimationThread(bool Run) : TBaseAnimationThread(Run) {}

TAnimationThread::~TAnimationThread() {
  Terminate();
  WaitFor();
}

bool TAnimationThread::AnimateDocument(THtDocument* Doc, int32_t StepTime, bool& Repaint) {
  // An invisible document keeps its animations where they are.
  if (!Doc->Visible) return true;
  Doc->Animate(StepTime);
  bool result = false;
  if (Doc->NeedsRepaint() || Doc->NeedsRestyle()) {
    Repaint = true;
    result = true;
  }
  if (Doc->AnimationCount() > 0) result = true;
  if (!result && !Doc->Flags.Contains(efHasAnimatedImages)) {
    // Cleared together with the false result, which makes ProcessQueue drop the entry, so that the
    // document's flag and the clock agree.
    Doc->SubscribedtoAnimation = false;
    return false;
  }
  return true;
}

void TAnimationThread::RepaintDocument(THtDocument* Doc) {
  if (!Doc->NeedsRepaint()) return;
  // Style comes before layout and layout before painting; a need for layout that arises from the
  // new styles is thus met in the same pass.
  if (Doc->NeedsRestyle()) Doc->CalcStyle(&Doc->Styles);
  if (Doc->NeedsLayout()) Doc->Recalc();
  if (Doc->Control) Doc->Control->Repaint();
}

namespace {

std::atomic<bool> gIdlePending{false};

gboolean RunQueuedSteps(gpointer) {
  // Cleared before the queue is taken. If it were cleared afterwards, a tick that queued a step in
  // between would see it set, schedule nothing, and leave that step waiting.
  gIdlePending = false;
  GetAnimationThread()->ProcessQueue();
  return G_SOURCE_REMOVE;
}

}  // namespace

TAnimationThread* GetAnimationThread() {
  static std::unique_ptr<TAnimationThread> thread = [] {
    auto t = std::make_unique<TAnimationThread>(false);
    // The waker is in place before the clock's first tick reads it.
    t->OnQueued = [] {
      // The exchange lets only the first of several ticks add an idle call, so they do not pile up
      // while the GUI thread is busy.
      if (!gIdlePending.exchange(true)) g_idle_add(RunQueuedSteps, nullptr);
    };
    t->Start();
    return t;
  }();
  return thread.get();
}

}  // namespace qv
