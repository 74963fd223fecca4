// PowerPoint 97-2003 presentations to HTML against LibreOffice (soffice --headless --convert-to
// pdf): every corpus file of ppt/ and a 300-slide deck that bench/make_long_pptx.py makes from
// pptx/SampleShow.pptx, saved as PPT by soffice. One thread, rounds alternating; ours is timed
// around TPowerPointDocument's load and GetHTML in this process (a file that does not open, such
// as an encrypted one, is timed up to its failure), soffice around its process. The corpus is found through $QV_CORPUS or ../shared/corpus beside the source tree.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/presentation/ppt_document.h"
#include "office/drawing/shape_library.h"
#include "office/image_converter.h"
#include "rtl/strings.h"
#include "soffice_rounds.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() { return fs::temp_directory_path() / "bench_ppt"; }

fs::path CorpusRoot() {
  const char* env = std::getenv("QV_CORPUS");
  return env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / "../shared/corpus";
}
fs::path Corpus() { return CorpusRoot() / "ppt"; }

bool Run(const std::string& Cmd) { return std::system(Cmd.c_str()) == 0; }

std::vector<std::string> Files() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  if (!fs::is_directory(Corpus())) return files;
  for (const auto& e : fs::directory_iterator(Corpus()))
    if (e.path().extension() == ".ppt") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  fs::create_directories(TempDir());
  const std::string big = (TempDir() / "long300.pptx").string();
  if (Run("python3 '" + std::string(QV_SOURCE_DIR) + "/bench/make_long_pptx.py' '" +
          (CorpusRoot() / "pptx" / "SampleShow.pptx").string() + "' '" + big + "' 300") &&
      Run("soffice --headless --convert-to ppt --outdir '" + TempDir().string() + "' '" + big + "' >/dev/null 2>&1") &&
      fs::exists(TempDir() / "long300.ppt"))
    files.push_back((TempDir() / "long300.ppt").string());
  return files;
}

double OursSeconds(const std::string& Path, size_t& Length) {
  const auto t0 = std::chrono::steady_clock::now();
  Length = 0;
  try {
    qv::TPowerPointDocument d;
    d.LoadFromFile(rtl::UTF8ToUTF16(Path));
    Length = d.AsHTML().size();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", fs::path(Path).filename().string().c_str(), E.what());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PPTCorpus(benchmark::State& State) {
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
BENCHMARK(BM_PPTCorpus)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

int main(int argc, char** argv) {
  qv::StartShapeLibrary();
  qv::RegisterImageConverter();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  qvbench::CompareRounds(Files(), TempDir(), OursSeconds);
  return 0;
}
