// Flex layout and the animation step: parse, style and lay out at 800 px a page of 10,000 flex
// items in wrapping rows with nested columns (made here), and every *.html page of
// $QV_CORPUS/html (else ../shared/corpus/html beside the sources); and the GUI thread's time of
// one animation step of a document with 1,000 running transitions. No threads are used.
// "flex/" and "layout/" measure text with the screen canvas and the fonts of the system, as the
// program does, and compare with headless Chromium's layout of the same pages
// (bench/peers/chromium_layout.py; `bench_flex --write_pages=DIR` writes the page made here as
// DIR/10000-items.html for it). "flex-fixed-metrics/" and "layout-fixed-metrics/" measure text
// with the fixed-metrics canvas class, so those figures are the layout's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "layout/animation_thread.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "rtl/codepage.h"
#include "rtl/strings.h"

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// 10,000 items: 100 wrapping rows of 100 cards, every card a column of a title and two lines.
std::string FlexPage() {
  std::string s =
      "<!doctype html><html><head><style>body{margin:0;font-size:12px}"
      ".row{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:flex-start}"
      ".card{display:flex;flex-direction:column;flex:1 1 70px;margin:2px;padding:3px;border:1px solid}"
      ".card>b{flex-grow:1}.card>i{align-self:flex-end}</style></head><body>";
  for (int r = 0; r < 100; ++r) {
    s += "<div class=row>";
    for (int c = 0; c < 100; ++c)
      s += "<div class=card><b>Item " + std::to_string(r * 100 + c) + "</b><span>two words</span><i>x</i></div>";
    s += "</div>";
  }
  return s + "</body></html>";
}

// Text measured with the screen canvas (the reference canvas StartEngine installs), or with
// fixed metrics.
void LayOut(qv::THtDocument& Doc, const qv::String& Text, bool FixedMetrics) {
  if (FixedMetrics) {
    Doc.CanvasClass = qv::FixedMetricsCanvasClass();
    Doc.FontCollection.reset(Doc.CanvasClass->CreateFontCollection());
  }
  Doc.Parse(Text);
  Doc.CalcSize(800, 600);
}

void BM_LayoutText(benchmark::State& State, std::string Bytes, bool FixedMetrics) {
  for (auto _ : State) {
    qv::String text = rtl::DecodeText(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    qv::THtDocument doc;
    LayOut(doc, text, FixedMetrics);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}

// One step of 1,000 running transitions on the GUI thread (Animate, as a queued step runs it).
void BM_AnimationStep(benchmark::State& State) {
  qv::TAnimationThread clock(false);
  qv::THtDocument doc;
  doc.AnimationThread = &clock;
  doc.Parse(u"<p>x</p>");
  std::vector<float> values(1000);
  for (float& v : values) {
    auto* f = new qv::TAnimatedFloat();
    f->Timing = qv::tmEase;
    f->Start(0, 100, qv::MaxAnimationTime, 0, &v);
    doc.AddAnimation(f);
  }
  for (auto _ : State) {
    doc.Animate(10);
    benchmark::DoNotOptimize(values[0]);
  }
  State.counters["animations"] = double(doc.AnimationCount());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--write_pages=", 14) == 0) {
      const std::filesystem::path out = std::filesystem::path(argv[i] + 14) / "10000-items.html";
      std::ofstream f(out, std::ios::binary);
      f << FlexPage();
      if (!f.flush()) {
        std::fprintf(stderr, "bench_flex: cannot write %s\n", out.c_str());
        return 1;
      }
      return 0;
    }
  qv::StartEngine();
  for (bool fixed : {false, true}) {
    qv::THtDocument warm;
    LayOut(warm, u"<p>x</p>", fixed);
  }
  const std::string flexPage = FlexPage();
  for (bool fixed : {false, true})
    benchmark::RegisterBenchmark(fixed ? "flex-fixed-metrics/10000-items" : "flex/10000-items", BM_LayoutText, flexPage,
                                 fixed)
        ->Unit(benchmark::kMillisecond);
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path dir = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                                : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir, ec))
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (bool fixed : {false, true})
    for (const auto& p : files)
      benchmark::RegisterBenchmark(((fixed ? "layout-fixed-metrics/" : "layout/") + p.filename().string()).c_str(),
                                   BM_LayoutText, ReadFile(p), fixed)
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("animation/step-1000-transitions", BM_AnimationStep)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
