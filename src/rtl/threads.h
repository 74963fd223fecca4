// Threads as the engine uses them: a named thread object with Terminate and WaitFor, a critical
// section, a millisecond stopwatch and calls queued to the GUI thread. The queue of calls is
// drained by whoever runs the GUI loop: the program from its main loop, headless code and tests
// by calling CheckSynchronize themselves.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace rtl {

class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;
  void Enter() { FLock.lock(); }
  void Leave() { FLock.unlock(); }
  bool TryEnter() { return FLock.try_lock(); }
  // The lock for std::unique_lock and condition variables.
  std::mutex& Native() { return FLock; }

 private:
  std::mutex FLock;
};

// Holds a critical section for a scope.
class TLockScope {
 public:
  explicit TLockScope(TCriticalSection& CS) : FCS(CS) { FCS.Enter(); }
  ~TLockScope() { FCS.Leave(); }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

 private:
  TCriticalSection& FCS;
};

// Starts a system thread that runs Proc(Arg): the one place where the engine starts a thread
// (TThread and the work pool of foundation call it). It allocates nothing itself, so code that
// must not allocate can start one. A detached thread ends on its own; otherwise Handle receives
// the thread for JoinSystemThread. False when the system gives no thread.
bool StartSystemThread(void* (*Proc)(void*), void* Arg, bool Detached, pthread_t* Handle = nullptr);
// Waits for a thread started without Detached to end.
void JoinSystemThread(pthread_t Handle);

// A thread whose work is Execute. It starts with Start (not in the constructor, so a derived
// class is complete first); Terminate only asks Execute to end (Execute polls Terminated);
// WaitFor joins. The destructor of a derived class must call Terminate and WaitFor itself
// before its members go.
class TThread {
 public:
  explicit TThread(std::string AName) : FName(std::move(AName)) {}
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // Joins the thread; at once when it never started or was joined already.
  void WaitFor();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  const std::string& Name() const { return FName; }
  // Sleeps up to Ms milliseconds, waking early when the thread is told to terminate.
  void Sleep(int32_t Ms);

  // Queues Proc for the GUI thread; it runs in a later CheckSynchronize.
  static void Queue(std::function<void()> Proc);

 protected:
  virtual void Execute() = 0;

 private:
  static void* Run(void* Self);

  std::string FName;
  pthread_t FThread{};
  bool FStarted = false;  // started and not joined yet
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::mutex FWakeLock;
  std::condition_variable FWake;
};

// Runs the calls queued so far (on the calling thread, the GUI thread); answers whether any ran.
bool CheckSynchronize();

// Milliseconds since an arbitrary start, steady.
class TStopwatch {
 public:
  TStopwatch() : FStart(std::chrono::steady_clock::now()) {}
  void Reset() { FStart = std::chrono::steady_clock::now(); }
  int64_t ElapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
  }

 private:
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace rtl
