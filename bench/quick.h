// The quick run of the benchmarks (scripts/bench.sh --quick sets QV_BENCH_QUICK=1): a benchmark of
// fixed iterations runs one of them, to see the whole run through; its figures are not quoted.
#pragma once

#include <cstdlib>
#include <cstring>

namespace qvbench {

inline bool Quick() {
  const char* q = std::getenv("QV_BENCH_QUICK");
  return q && *q && std::strcmp(q, "0") != 0;
}

// N iterations, one in a quick run.
inline int Iterations(int N) { return Quick() ? 1 : N; }

// The shortest time a case of its own minimum runs: Seconds, a tenth of it (at least 0.1 s, so
// the case still runs a few iterations) in a quick run.
inline double MinTime(double Seconds) {
  if (!Quick()) return Seconds;
  return Seconds / 10 > 0.1 ? Seconds / 10 : (Seconds < 0.1 ? Seconds : 0.1);
}

}  // namespace qvbench
