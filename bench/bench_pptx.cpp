// PPTX presentations to HTML against LibreOffice (soffice --headless --convert-to pdf): every
// corpus file of pptx/ and a 300-slide deck that bench/make_long_pptx.py makes from
// pptx/SampleShow.pptx (slides copied, relations renumbered). One thread, rounds alternating;
// ours is timed around TPPTXDocument's load and GetHTML in this process, soffice around its
// process. The corpus is found through $QV_CORPUS or ../shared/corpus beside the source tree.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/presentation/pptx_document.h"
#include "office/drawing/shape_library.h"
#include "rtl/strings.h"
#include "soffice_rounds.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() { return fs::temp_directory_path() / "bench_pptx"; }

fs::path Corpus() {
  const char* env = std::getenv("QV_CORPUS");
  return (env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / "../shared/corpus") / "pptx";
}

bool Run(const std::string& Cmd) { return std::system(Cmd.c_str()) == 0; }

std::vector<std::string> Files() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  if (!fs::is_directory(Corpus())) return files;
  for (const auto& e : fs::directory_iterator(Corpus()))
    if (e.path().extension() == ".pptx") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  fs::create_directories(TempDir());
  const std::string big = (TempDir() / "long300.pptx").string();
  if (Run("python3 '" + std::string(QV_SOURCE_DIR) + "/bench/make_long_pptx.py' '" + (Corpus() / "SampleShow.pptx").string() +
          "' '" + big + "' 300"))
    files.push_back(big);
  return files;
}

double OursSeconds(const std::string& Path, size_t& Length) {
  const auto t0 = std::chrono::steady_clock::now();
  qv::TPPTXDocument d;
  d.LoadFromFile(rtl::UTF8ToUTF16(Path));
  Length = d.GetHTML().size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PPTXCorpus(benchmark::State& State) {
  const std::vector<std::string> files = Files();
  if (files.empty()) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  size_t len = 0, total = 0;
  for (auto _ : State) {
    total = 0;
    for (const std::string& f : files) {
      benchmark::DoNotOptimize(OursSeconds(f, len));
      total += len;
    }
  }
  State.counters["html_chars"] = double(total);
}
BENCHMARK(BM_PPTXCorpus)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

int main(int argc, char** argv) {
  qv::StartShapeLibrary();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  qvbench::CompareRounds(Files(), TempDir(), OursSeconds);
  return 0;
}
