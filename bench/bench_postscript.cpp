// The PostScript interpreter: running whole Type 1 font programs (the 35 URW .t1 files, with
// their eexec sections) and evaluating a PDF calculator function (type 4) many times, the way
// the PDF importer samples a tint transform. One thread throughout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/ps_processor.h"

using namespace qv;

namespace {

const std::vector<TBytes>& Type1Programs() {
  static std::vector<TBytes> programs = [] {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/usr/share/fonts/type1/urw-base35", ec))
      if (e.path().extension() == ".t1") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<TBytes> r;
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      r.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return r;
  }();
  return programs;
}

void BM_RunType1Programs(benchmark::State& state) {
  const auto& programs = Type1Programs();
  if (programs.empty()) {
    state.SkipWithError("fonts-urw-base35 Type 1 programs not installed");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const TBytes& p : programs) {
      TPSProcessor proc(p);
      proc.Execute();
      benchmark::DoNotOptimize(proc.Dictionaries.size());
      bytes += int64_t(p.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RunType1Programs)->Unit(benchmark::kMillisecond);

void BM_CalculatorFunction(benchmark::State& state) {
  // A tint transform of one input to CMYK, with a branch and arithmetic.
  const std::string fn = "{dup 0.5 gt {0.5 sub 2 mul 1 exch sub 0 exch} {2 mul 1 exch} ifelse "
                         "dup 0.3 mul exch 0.7 mul 0}";
  TPSProcessor p(TBytes(fn.begin(), fn.end()));
  p.Execute();
  TPSItemRef proc = p.Stack->Pop();
  double x = 0;
  for (auto _ : state) {
    p.ClearStack();
    p.Stack->PushNumber(psiNumber, x);
    p.ExecuteProc(proc);
    benchmark::DoNotOptimize(p.Stack->Items[0]->GetNumber());
    x = x >= 1 ? 0 : x + 0.001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatorFunction);

}  // namespace

BENCHMARK_MAIN();
