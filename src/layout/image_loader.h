// The background picture loader: one thread per process that only obtains bytes. A document
// queues a picture it owns; the thread calls the host's handler (copied into the request, so
// the thread never reads the document) and keeps the bytes it got. The GUI thread takes the
// finished loads of a document when it paints or when its host's timer asks
// (THtDocument::TakeLoadedImages): decoding, state changes, events and relayout happen there.
// Unsubscribe drops a document's queued and finished loads and waits while its handler runs,
// so no handler runs for a document once it returned.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/drawing_tools.h"
#include "rtl/strings.h"
#include "rtl/threads.h"

namespace qv {

class THtDocument;
class TElement;

using TLoaderBytesHandler = std::function<TBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
using TLoaderTextHandler =
    std::function<bool(THtDocument* Sender, const String& Url, TElement* Element, String& Text)>;

struct TImageLoadRec {
  String Url;
  THtDocument* Doc = nullptr;  // only compared and handed to the handler
  THtImage* Image = nullptr;   // owned by the document; never touched on the loader thread
  bool IsInline = false;       // Url holds Base64 picture data
  TLoaderBytesHandler OnGetImage;
  TLoaderTextHandler OnGetUrl;
  // Results.
  bool Cancelled = false;
  bool GotText = false;
  TBytes Bytes;
  String Text;
};

class THtImageLoader : public rtl::TThread {
 public:
  THtImageLoader();
  ~THtImageLoader() override;

  // Queues a request; False when the loader is ending or Doc has MaxPendingPerDocument loads
  // waiting (the caller then treats the picture as failed).
  bool LoadImage(std::unique_ptr<TImageLoadRec> Rec);
  // Drops Doc's queued and finished loads; waits while a handler call for Doc runs.
  void Unsubscribe(THtDocument* Doc);
  // The finished loads of Doc, in the order they finished (the GUI thread calls this).
  std::vector<std::unique_ptr<TImageLoadRec>> TakeFinished(THtDocument* Doc);
  // Whether Doc has loads queued, running or finished but not taken.
  bool Pending(THtDocument* Doc);

  static constexpr size_t MaxPendingPerDocument = 4096;

 protected:
  void Execute() override;

 private:
  rtl::TCriticalSection QueueLock, CurrentLock;
  std::deque<std::unique_ptr<TImageLoadRec>> Queue;  // under QueueLock
  TImageLoadRec* Current = nullptr;                  // under CurrentLock
  std::vector<std::unique_ptr<TImageLoadRec>> Done;  // under CurrentLock
  std::condition_variable CurrentDone;               // with CurrentLock
};

}  // namespace qv
