// SVG files rendered in one process: each file is read, parsed, laid out and painted at its
// svg element's size onto a cairo image surface through the screen canvas, as qvtool render
// does without the process start-up. "svg/icons" renders every scalable icon of
// adwaita-icon-theme once per iteration, "svg/clipart" the 20 largest files of openclipart-svg
// (both installed by scripts/bench.sh); the file count is a counter. One thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "elements/element_kinds.h"
#include "elements/svg_root.h"
#include "layout/document.h"
#include "layout/element_paint.h"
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
  qv::THtDocument doc;
  qv::LoadSVGDocument(doc, rtl::UTF8ToUTF16(File.string()));
  doc.CalcSize(800, 600);
  qv::TElement* svg = qv::FirstSVGElement(doc);
  int32_t W = 800, H = 600;
  if (svg) {
    W = std::clamp(int32_t(std::ceil(svg->GetRealLeft() + svg->OuterRect.Right)), 1, 16384);
    H = std::clamp(int32_t(std::ceil(svg->GetRealTop() + svg->OuterRect.Bottom)), 1, 16384);
    doc.CalcSize(W, H);
  }
  qv::THtBitmapFMX bmp(W, H, false);
  bmp.FillRect(qv::TRect(0, 0, W, H), 0xFFFFFFFFu);
  qv::THtCanvasFMX c;
  qv::THtCanvasScene s;
  s.Init(qv::TRect(0, 0, W, H), nullptr);
  s.Bitmap = &bmp;
  c.BeginScene(s);
  qv::TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(W), float(H));
  qv::PaintDocument(doc, c, o);
  c.EndScene();
}

void Run(benchmark::State& State, const std::vector<std::filesystem::path>& Files) {
  qv::RegisterElementKinds();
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
