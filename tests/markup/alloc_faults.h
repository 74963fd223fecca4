// Allocation faults for the tests: a counting replacement of the global operator new in which the
// n-th allocation from a chosen point throws std::bad_alloc. Included by exactly one source of a
// test executable (the operators are defined here, once per program).
//
// EveryAllocationFails runs a reading once to count its allocations, then once more for each of
// them failing in turn: the reading must either raise (std::bad_alloc or rtl::EOutOfMemory) or
// give the result of the run without faults. The sanitizers report what a failed run leaks or
// frees twice, and a failure that ends in std::terminate ends the test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "rtl/exceptions.h"

namespace qvtest {

struct TAllocFaults {
  // Allocations counted since the last Arm; the one numbered FailAt (from 1) throws, 0 = none.
  static inline std::atomic<int64_t> Count{0};
  static inline std::atomic<int64_t> FailAt{0};
  static inline std::atomic<bool> Counting{false};

  static void Arm(int64_t N) {
    Count = 0;
    FailAt = N;
    Counting = true;
  }
  // Stops counting and failing; the allocations counted since Arm.
  static int64_t Disarm() {
    Counting = false;
    FailAt = 0;
    return Count;
  }
  static void* Take(std::size_t N) {
    if (Counting.load(std::memory_order_relaxed)) {
      const int64_t k = Count.fetch_add(1) + 1;
      if (k == FailAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    if (void* p = std::malloc(N ? N : 1)) return p;
    throw std::bad_alloc();
  }
  static void* TakeAligned(std::size_t N, std::size_t Align) {
    if (Counting.load(std::memory_order_relaxed)) {
      const int64_t k = Count.fetch_add(1) + 1;
      if (k == FailAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    void* p = nullptr;
    if (posix_memalign(&p, Align < sizeof(void*) ? sizeof(void*) : Align, N ? N : 1) == 0) return p;
    throw std::bad_alloc();
  }
};

// The allocations Action makes.
inline int64_t AllocationsDuring(const std::function<void()>& Action) {
  TAllocFaults::Arm(0);
  try {
    Action();
  } catch (...) {
    TAllocFaults::Disarm();
    throw;
  }
  return TAllocFaults::Disarm();
}

// Read: reads with the faults armed and calls Done() as soon as the reading is over (before
// looking at the result, whose dump allocates), then returns a dump of what it read. Whatever it
// read must be freed by the time it returns or throws.
inline void EveryAllocationFails(const std::function<std::string(const std::function<void()>& Done)>& Read) {
  auto done = [] { TAllocFaults::Disarm(); };
  // Once before counting, for what the first reading sets up once per process.
  Read(done);
  TAllocFaults::Arm(0);
  const std::string whole = Read(done);
  const int64_t total = TAllocFaults::Count;
  ASSERT_GT(total, 0);
  int64_t raised = 0;
  for (int64_t n = 1; n <= total; ++n) {
    TAllocFaults::Arm(n);
    try {
      const std::string got = Read(done);
      TAllocFaults::Disarm();
      // A reader may fall back to another way of reading when memory runs out; the result is the
      // same then.
      ASSERT_EQ(got, whole) << "allocation " << n << " of " << total << " failing";
    } catch (const std::bad_alloc&) {
      TAllocFaults::Disarm();
      ++raised;
    } catch (const rtl::EOutOfMemory&) {
      TAllocFaults::Disarm();
      ++raised;
    } catch (const std::exception& e) {
      TAllocFaults::Disarm();
      FAIL() << "allocation " << n << " of " << total << " failing raised " << e.what();
    } catch (...) {
      TAllocFaults::Disarm();
      FAIL() << "allocation " << n << " of " << total << " failing raised an unknown exception";
    }
  }
  // Most failures must reach the caller; a reader that swallowed them all would not be tested.
  EXPECT_GT(raised, 0);
}

}  // namespace qvtest

// The heap blocks of every form come from malloc, so free gives each back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t N) { return qvtest::TAllocFaults::Take(N); }
void* operator new[](std::size_t N) { return qvtest::TAllocFaults::Take(N); }
void* operator new(std::size_t N, const std::nothrow_t&) noexcept {
  try {
    return qvtest::TAllocFaults::Take(N);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t N, const std::nothrow_t&) noexcept {
  try {
    return qvtest::TAllocFaults::Take(N);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t N, std::align_val_t A) { return qvtest::TAllocFaults::TakeAligned(N, std::size_t(A)); }
void* operator new[](std::size_t N, std::align_val_t A) { return qvtest::TAllocFaults::TakeAligned(N, std::size_t(A)); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
#pragma GCC diagnostic pop
