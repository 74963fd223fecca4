// Flex layout and the animation step: parse, style and lay out at 800 px a page of 10,000 flex
// items in wrapping rows with nested columns (made here), and every *.html page of
// $QV_CORPUS/html (else ../shared/corpus/html beside the sources); and the GUI thread's time of
// one animation step of a document with 1,000 running transitions. Text is measured with the
// fixed-metrics canvas class, so the figures are the engine's own. No threads are used.
// tools/browser_layout_time.py gives headless Chromium's load-to-first-layout of the same pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

void LayOut(qv::THtDocument& Doc, const qv::String& Text) {
  Doc.CanvasClass = qv::FixedMetricsCanvasClass();
  Doc.FontCollection.reset(Doc.CanvasClass->CreateFontCollection());
  Doc.Parse(Text);
  Doc.CalcSize(800, 600);
}

void BM_LayoutText(benchmark::State& State, std::string Bytes) {
  for (auto _ : State) {
    qv::String text = rtl::DecodeText(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    qv::THtDocument doc;
    LayOut(doc, text);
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
  {
    qv::THtDocument warm;
    LayOut(warm, u"<p>x</p>");
  }
  benchmark::RegisterBenchmark("flex/10000-items", BM_LayoutText, FlexPage())->Unit(benchmark::kMillisecond);
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path dir = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                                : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir, ec))
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files)
    benchmark::RegisterBenchmark(("layout/" + p.filename().string()).c_str(), BM_LayoutText, ReadFile(p))
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("animation/step-1000-transitions", BM_AnimationStep)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
