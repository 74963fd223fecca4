// SVG files rendered in one process: each file is opened, laid out and painted at its svg
// element's size onto a cairo image surface through the front door, as qvtool render does
// without the process start-up. "svg/icons" renders every scalable icon of
// adwaita-icon-theme once per iteration, "svg/clipart" the 20 largest files of openclipart-svg
// (both installed by scripts/bench.sh); the file count is a counter. One thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "rtl/strings.h"

// Text is measured with the screen canvas, as in the program.
static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

namespace {

std::vector<std::filesystem::path> Svgs(const char* Root) {
  std::vector<std::filesystem::path> r;
  std::error_code ec;
  if (!std::filesystem::is_directory(Root, ec)) return r;
  for (auto& e : std::filesystem::recursive_directory_iterator(Root, ec))
    if (e.path().extension() == ".svg" && e.is_regular_file(ec)) r.push_back(e.path());
  std::sort(r.begin(), r.end());
  return r;
}

void Render(const std::filesystem::path& File) {
  std::unique_ptr<qv::THtDocument> doc = qv::OpenDocument(rtl::UTF8ToUTF16(File.string()));
  qv::RenderToBitmap(*doc, qv::TRenderOptions());
}

void Run(benchmark::State& State, const std::vector<std::filesystem::path>& Files) {
  qv::StartEngine();
  if (Files.empty()) {
    State.SkipWithError("no input files (scripts/bench.sh installs them)");
    return;
  }
  for (auto _ : State)
    for (const auto& f : Files) Render(f);
  State.counters["files"] = double(Files.size());
}

void BM_Icons(benchmark::State& State) {
  static const auto files = Svgs("/usr/share/icons/Adwaita/scalable");
  Run(State, files);
}
BENCHMARK(BM_Icons)->Name("svg/icons")->Unit(benchmark::kMillisecond);

void BM_Clipart(benchmark::State& State) {
  static const auto files = [] {
    auto all = Svgs("/usr/share/openclipart/svg");
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      std::error_code ec;
      return std::filesystem::file_size(a, ec) > std::filesystem::file_size(b, ec);
    });
    if (all.size() > 20) all.resize(20);
    return all;
  }();
  Run(State, files);
}
BENCHMARK(BM_Clipart)->Name("svg/clipart")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
