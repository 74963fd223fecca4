// The background picture loader with a fake host handler: the loader thread only obtains
// bytes; the GUI thread takes them in, decodes and fires the events. A document freed or
// unsubscribed while its handler runs gets nothing afterwards. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/image_loader.h"
#include "rtl/stream.h"
#include "rtl/strings.h"
#include "rtl/threads.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;

namespace {

const THtCanvasClass* const ScreenClass = THtCanvasFMX::ClassRef();

// Encodes a real bitmap, so that the loader gets bytes that decode to a known size.
TBytes Png(int32_t W, int32_t H) {
  fmx::TBitmap B(W, H);
  rtl::TBytesStream S;
  B.SaveToStream(S, u".png");
  return S.Bytes();
}

// Takes finished loads until Done answers true (bounded: the loads are local and short).
template <typename F>
bool PumpUntil(THtDocument& Doc, F Done) {
  // Each round takes in what has finished on the calling thread, then sleeps 1 ms, so a load that
  // never ends gives up after 4000 rounds, at least four seconds. Done is asked once more at the
  // end to tell success from giving up.
  for (int i = 0; i < 4000 && !Done(); ++i) {
    Doc.TakeLoadedImages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Done();
}

// A gate the handler waits at until the test opens it.
struct TGate {
  // M guards both flags. The handler and the test wait on the same condition variable for
  // different flags, so every change uses notify_all.
  std::mutex M;
  std::condition_variable CV;
  bool Open = false, Entered = false;
  void Wait() {
    std::unique_lock<std::mutex> l(M);
    Entered = true;
    CV.notify_all();
    // The gate stays open once released, so a handler that arrives later passes straight through.
    CV.wait(l, [&] { return Open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> l(M);
    CV.wait(l, [&] { return Entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(M);
    Open = true;
    CV.notify_all();
  }
};

TEST(ImageLoader, LoadsOnTheLoaderThreadAndTakesInOnTheGuiThread) {
  const std::thread::id gui = std::this_thread::get_id();
  const TBytes png = Png(6, 4);
  // Written on the loader thread and read by the test, hence atomic. The event counters below are
  // plain ints because the events are expected on the GUI thread.
  std::atomic<bool> handlerOnOtherThread{false};
  std::atomic<int> calls{0};
  THtDocument doc;
  doc.BackgroundImageLoading = true;
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    ++calls;
    handlerOnOtherThread = std::this_thread::get_id() != gui;
    // Empty bytes are how the handler reports a failure, so bad.png ends in the failed event.
    return Url == u"ok.png" ? png : TBytes();
  };
  int loaded = 0, failed = 0;
  bool eventsOnGui = true;
  doc.AfterImageLoaded = [&](THtImage* I) {
    ++loaded;
    eventsOnGui = eventsOnGui && std::this_thread::get_id() == gui && I->Url == u"ok.png";
  };
  doc.OnImageLoadedFailed = [&](THtImage*) {
    ++failed;
    eventsOnGui = eventsOnGui && std::this_thread::get_id() == gui;
  };
  THtImage* ok = doc.GetImage(u"ok.png", nullptr);
  THtImage* bad = doc.GetImage(u"bad.png", nullptr);
  ASSERT_TRUE(ok && bad);
  // A second request for the same URL returns the same picture and starts no second load; the
  // count of two handler calls below confirms it.
  EXPECT_EQ(doc.GetImage(u"ok.png", nullptr), ok);
  // Even if the bytes have already arrived, the picture is not loaded until this thread takes them
  // in.
  EXPECT_FALSE(ok->Loaded);
  ASSERT_TRUE(PumpUntil(doc, [&] { return loaded + failed == 2; }));
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(eventsOnGui);
  EXPECT_TRUE(handlerOnOtherThread);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ok->State, hisLoaded);
  EXPECT_TRUE(ok->Prepare());
  EXPECT_EQ(ok->Width, 6);
  EXPECT_EQ(bad->State, hisFailed);
  EXPECT_TRUE(doc.NeedsLayout());
  EXPECT_TRUE(doc.AllImagesLoaded());
}

TEST(ImageLoader, ADocumentFreedMidLoadGetsNothing) {
  TGate gate;
  std::atomic<int> calls{0};
  int events = 0;
  auto doc = std::make_unique<THtDocument>();
  // Kept only as a key to ask the loader about the document after it is gone; it is not
  // dereferenced here.
  THtDocument* raw = doc.get();
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++calls;
    gate.Wait();
    return Png(2, 2);
  };
  doc->AfterImageLoaded = [&](THtImage*) { ++events; };
  doc->OnImageLoadedFailed = [&](THtImage*) { ++events; };
  doc->GetImage(u"a.png", nullptr);
  doc->GetImage(u"b.png", nullptr);
  // From here on the first load is known to be inside the handler and the second still queued,
  // which the count of one call at the end relies on.
  gate.WaitEntered();
  EXPECT_FALSE(doc->AllImagesLoaded());
  // The handler is still running when the document goes: freeing waits for it to return.
  std::thread opener([&] {
    // The gate must be opened from another thread, since this one is blocked in reset() until the
    // handler returns. The delay gives reset() time to start waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Release();
  });
  doc.reset();
  opener.join();
  THtImageLoader* loader = GetHtGlobal()->ImageLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->Pending(raw));
  EXPECT_TRUE(loader->TakeFinished(raw).empty());
  EXPECT_EQ(calls, 1);  // the second load was dropped from the queue
  EXPECT_EQ(events, 0);
}

TEST(ImageLoader, NoEventsAfterUnsubscribing) {
  TGate gate;
  std::atomic<int> calls{0};
  int events = 0;
  THtDocument doc;
  doc.BackgroundImageLoading = true;
  doc.OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++calls;
    gate.Wait();
    return Png(2, 2);
  };
  doc.AfterImageLoaded = [&](THtImage*) { ++events; };
  doc.OnImageLoadedFailed = [&](THtImage*) { ++events; };
  for (const char16_t* u : {u"1.png", u"2.png", u"3.png"}) doc.GetImage(u, nullptr);
  gate.WaitEntered();
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Release();
  });
  // Returns only after the running handler has finished. Its result is discarded and the two
  // queued loads are never started, so the handler count stays at 1.
  GetHtGlobal()->UnsubscribeLoads(&doc);
  opener.join();
  EXPECT_FALSE(doc.TakeLoadedImages());
  EXPECT_EQ(events, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(GetHtGlobal()->ImageLoader()->Pending(&doc));
}

TEST(ImageLoader, PendingLoadsOfOneDocumentAreBounded) {
  TGate gate;
  THtDocument doc;
  doc.BackgroundImageLoading = true;
  doc.OnGetImage = [&](THtDocument*, const String&, TElement*) {
    gate.Wait();
    return TBytes();
  };
  // Three more than may wait. If the loader has already taken the first request when the queue
  // fills, one runs, the maximum waits and two fail. If it has not, the first still occupies a
  // place in the queue and three fail.
  const int32_t n = int32_t(THtImageLoader::MaxPendingPerDocument) + 3;
  std::vector<THtImage*> pictures;
  for (int32_t i = 0; i < n; ++i) pictures.push_back(doc.GetImage(u"p" + rtl::UTF8ToUTF16(std::to_string(i)), nullptr));
  gate.WaitEntered();
  int32_t failed = 0;
  for (THtImage* I : pictures) failed += I->State == hisFailed;
  // The first is running, MaxPendingPerDocument wait; what is beyond fails at once.
  EXPECT_GE(failed, 2);
  EXPECT_LE(failed, 3);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Release();
  });
  // Drops the waiting loads before doc and the gate its handler uses go out of scope.
  GetHtGlobal()->UnsubscribeLoads(&doc);
  opener.join();
}

TEST(ImageLoader, QueuedCallsRunWhenTheGuiThreadDrainsThem) {
  std::atomic<int> ran{0};
  // Joining the thread proves that the call was queued and not run there: ran is still 0 until
  // CheckSynchronize runs it on this thread. The second CheckSynchronize finds the queue empty and
  // answers false.
  std::thread t([&] { rtl::TThread::Queue([&] { ++ran; }); });
  t.join();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(rtl::CheckSynchronize());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(rtl::CheckSynchronize());
}

}  // namespace
