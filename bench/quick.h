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

}  // namespace qvbench
