// A read/write lock whose read and write sides enter one and the same exclusive mutex: one
// holder at a time, whichever side it takes. For caches whose look-ups are short.
#pragma once

#include <mutex>

namespace rtl {

class TSimpleRWSync {
 public:
  TSimpleRWSync() = default;
  TSimpleRWSync(const TSimpleRWSync&) = delete;
  TSimpleRWSync& operator=(const TSimpleRWSync&) = delete;

  void BeginRead() { FLock.lock(); }
  void EndRead() { FLock.unlock(); }
  void BeginWrite() { FLock.lock(); }
  void EndWrite() { FLock.unlock(); }

  // Holds the lock for a scope (either entry; both are the same mutex).
  class TScope {
   public:
    explicit TScope(TSimpleRWSync& S) : FSync(S) { FSync.FLock.lock(); }
    ~TScope() { FSync.FLock.unlock(); }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    TSimpleRWSync& FSync;
  };

 private:
  std::mutex FLock;
};

}  // namespace rtl
