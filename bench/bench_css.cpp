// CSS parse + compile throughput on real style sheets: every rule of a sheet read through
// TCSSParser.NextSection (selectors built, declarations compiled and shorthands expanded), taken
// out of the parser and kept until the sheet is done, as the style sheet loader does.
//
// Inputs, one benchmark per file:
//   - bootstrap.css from the folder $QV_BENCH_CSS_DIR, else from the npm package installed in
//     bench/peers (scripts/bench.sh and scripts/bench_css.sh install it);
//   - every *.css file in the folder $QV_BENCH_CORPUS_CSS (scripts/bench_css.sh fills it with the
//     <style> blocks of the corpus HTML pages and the style sheets inside the corpus EPUBs).
// Bytes are the UTF-8 bytes of the file; the timed work includes the UTF-8 to UTF-16 decoding,
// since the peers (bench/peers/css_peers.js) start from the same bytes, and freeing the rules.
// Times are wall-clock times, as the peers' are.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_rules.h"
#include "rtl/strings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct TInput {
  std::string Name;
  std::string Bytes;
};

std::vector<TInput> Inputs() {
  std::vector<TInput> inputs;
  fs::path bootstrap;
  if (const char* dir = std::getenv("QV_BENCH_CSS_DIR"); dir && *dir)
    bootstrap = fs::path(dir) / "bootstrap.css";
  else
    bootstrap = fs::path(QV_SOURCE_DIR) / "bench/peers/node_modules/bootstrap/dist/css" /
                "bootstrap.css";
  std::error_code ec;
  if (fs::is_regular_file(bootstrap, ec)) inputs.push_back({"bootstrap.css", ReadFile(bootstrap)});

  if (const char* dir = std::getenv("QV_BENCH_CORPUS_CSS"); dir && *dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".css") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
      std::string s = ReadFile(p);
      if (!s.empty()) inputs.push_back({p.filename().string(), std::move(s)});
    }
  }
  return inputs;
}

// Reads every rule of Bytes; returns the number of rules so that nothing is optimised away.
size_t ParseAndCompile(const std::string& Bytes) {
  qv::TCSSParser parser(rtl::UTF8ToUTF16(Bytes), true);
  std::vector<std::unique_ptr<qv::TCSSSection>> rules;
  while (parser.NextSection()) {
    std::unique_ptr<qv::TCSSSection> rule(parser.TakeSection());
    if (rule) rules.push_back(std::move(rule));
  }
  return rules.size();
}

void BM_Quorvel_ParseCompile(benchmark::State& state, const TInput* input) {
  size_t rules = 0;
  for (auto _ : state) {
    rules = ParseAndCompile(input->Bytes);
    benchmark::DoNotOptimize(rules);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->Bytes.size()));
  state.counters["bytes"] = double(input->Bytes.size());
  state.counters["rules"] = double(rules);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<TInput> inputs = Inputs();
  if (inputs.empty()) {
    // Not an error: scripts/bench.sh runs every benchmark, also where the npm peers are absent.
    std::fprintf(stderr,
                 "bench_css: skipped, no input; run scripts/bench.sh (installs bench/peers) "
                 "or set QV_BENCH_CSS_DIR / QV_BENCH_CORPUS_CSS\n");
    return 0;
  }
  for (const TInput& in : inputs)
    benchmark::RegisterBenchmark(("BM_Quorvel_ParseCompile/" + in.Name).c_str(),
                                 BM_Quorvel_ParseCompile, &in)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();  // wall-clock time, as the peers are timed
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
