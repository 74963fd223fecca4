#include "foundation/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

// The CPUs the process may run on: its affinity mask (which a control group's cpuset narrows),
// and no more than its control group's CPU quota allows.
size_t UsableCPUs() {
  size_t n = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) n = std::max(CPU_COUNT(&set), 1);
  if (FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    long long quota = 0, period = 0;
    // "max 100000" (no quota) does not read as two numbers.
    if (std::fscanf(f, "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0)
      n = std::min(n, size_t(std::max<long long>((quota + period - 1) / period, 1)));
    std::fclose(f);
  }
  return n;
}

size_t AutomaticThreads() {
  static const size_t n = [] {
    size_t count = std::clamp<size_t>(UsableCPUs(), 1, kMaxWorkThreads);
    if (const char* env = std::getenv("QV_THREADS"); env && *env) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(env, &end, 10);
      if (end && *end == 0 && v >= 1) count = std::min<size_t>(v, kMaxWorkThreads);
    }
    return count;
  }();
  return n;
}

std::atomic<size_t> gThreads{0};

}  // namespace

size_t WorkThreads() {
  const size_t set = gThreads.load(std::memory_order_relaxed);
  return set ? set : AutomaticThreads();
}

void SetWorkThreads(size_t Count) { gThreads.store(std::min(Count, kMaxWorkThreads), std::memory_order_relaxed); }

}  // namespace qv
