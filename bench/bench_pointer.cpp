// Pointer moves over a laid-out page: 1,000 fixed points, each one THtDocument::OnMouseMove (the
// target search through layers and flows, the hover chain left and entered with its light
// restyle, a relayout when the restyle asks for one, the queued events), beside litehtml's
// document::on_mouse_over at the same points of the same page in the same run.
//
// The page: $QV_BENCH_POINTER_PAGE when set, else the Node.js API page (/usr/share/doc/nodejs/api/all.html) when installed, else the
// largest *.html of $QV_CORPUS/html (or ../shared/corpus/html beside the sources). Both engines
// measure text with fixed metrics (8 px a character at 16 px) and draw nothing; the points are
// spread over the width and the first 5,000 px of the page (the view is not scrolled, so view-port
// and document pixels are the same), the same points for both. One thread: the engines run on the GUI thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "css/css_user_agent_sheet.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"
#include "rtl/codepage.h"
#include "quick.h"

#ifdef QV_HAVE_LITEHTML
#include <litehtml/litehtml.h>

#include "litehtml_null_container.h"
#endif

namespace {

constexpr int32_t kWidth = 800, kHeight = 600, kDepth = 5000;
// Pointer moves a run (the first 10 of the same points in a quick run: litehtml takes half a
// second a move over the Node.js API page).
const int32_t kMoves = qvbench::Quick() ? 10 : 1000;

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::filesystem::path PagePath() {
  if (const char* page = std::getenv("QV_BENCH_POINTER_PAGE"); page && *page) return page;
  if (std::filesystem::exists("/usr/share/doc/nodejs/api/all.html")) return "/usr/share/doc/nodejs/api/all.html";
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path dir = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                                : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  std::filesystem::path best;
  uintmax_t size = 0;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec))
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".html" && e.file_size(ec) > size) {
        size = e.file_size(ec);
        best = e.path();
      }
  return best;
}

const std::string& Page() {
  static const std::string s = [] {
    std::filesystem::path p = PagePath();
    return p.empty() ? std::string() : ReadFile(p);
  }();
  return s;
}

// The same scattered points for both engines, in document pixels (a small linear congruential
// sequence, so the run is the same every time).
const std::vector<std::pair<int32_t, int32_t>>& Points() {
  static const std::vector<std::pair<int32_t, int32_t>> p = [] {
    std::vector<std::pair<int32_t, int32_t>> r;
    uint32_t s = 12345;
    auto next = [&] { return s = s * 1103515245u + 12345u, (s >> 8) & 0xFFFF; };
    for (int i = 0; i < kMoves; ++i) {
      int32_t x = int32_t(next() % kWidth);
      int32_t y = int32_t(next() % kDepth);
      r.emplace_back(x, y);
    }
    return r;
  }();
  return p;
}

void BM_OnMouseMove(benchmark::State& State) {
  if (Page().empty()) {
    State.SkipWithError("no page: install nodejs-doc or set QV_CORPUS");
    return;
  }
  qv::THtDocument doc;
  doc.CanvasClass = qv::FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  doc.Parse(rtl::DecodeText(reinterpret_cast<const uint8_t*>(Page().data()), Page().size()));
  doc.CalcSize(kWidth, kHeight);
  {
    // The first paint marks the boxes drawn; pointer input is ignored before it. It paints the
    // first screen on the screen canvas over an off-screen bitmap.
    qv::THtBitmapFMX bmp(kWidth, kHeight, false);
    qv::THtCanvasFMX c;
    qv::THtCanvasScene scene;
    scene.Init(qv::TRect(0, 0, kWidth, kHeight), nullptr);
    scene.Bitmap = &bmp;
    c.BeginScene(scene);
    qv::PaintDocument(doc, c, qv::TPaintOptions());
    c.EndScene();
  }
  // The first move after the layout also builds the layout's hit-test index and enters the
  // whole hover chain: timed on its own, outside the loop.
  const auto t0 = std::chrono::steady_clock::now();
  doc.OnMouseMove(Points()[0].first, Points()[0].second, qv::TShiftState());
  State.counters["first_move_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  int64_t targets = 0;
  for (auto _ : State) {
    for (auto [x, y] : Points()) {
      doc.OnMouseMove(x, y, qv::TShiftState());
      targets += doc.Event.Target != nullptr;
    }
  }
  State.counters["moves"] = benchmark::Counter(double(State.iterations()) * kMoves, benchmark::Counter::kIsRate);
  State.counters["hit%"] = 100.0 * double(targets) / (double(State.iterations()) * kMoves);
  State.counters["threads"] = 1;
}
BENCHMARK(BM_OnMouseMove)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_LITEHTML


void BM_Litehtml_OnMouseOver(benchmark::State& State) {
  if (Page().empty()) {
    State.SkipWithError("no page");
    return;
  }
  static litehtml::context* ctx = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(rtl::UTF16ToUTF8(qv::UserAgentStyleSheetText).c_str());
    return c;
  }();
  TNullContainer container(kWidth, kHeight);
  litehtml::document::ptr doc = litehtml::document::createFromString(Page().c_str(), &container, ctx);
  doc->render(kWidth);
  litehtml::position::vector redraw;
  int64_t changed = 0;
  for (auto _ : State) {
    for (auto [x, y] : Points()) {
      redraw.clear();
      changed += doc->on_mouse_over(x, y, x, y, redraw) ? 1 : 0;
    }
  }
  State.counters["moves"] = benchmark::Counter(double(State.iterations()) * kMoves, benchmark::Counter::kIsRate);
  State.counters["changed%"] = 100.0 * double(changed) / (double(State.iterations()) * kMoves);
  State.counters["threads"] = 1;
}
BENCHMARK(BM_Litehtml_OnMouseOver)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
