// Layout of real pages: parse, style and lay out at 800 px, one benchmark per page, and the
// bytes the laid-out document keeps per element (live heap bytes after CalcSize, counted by a
// global allocation hook, divided by the number of elements).
//
// "layout/PAGE" measures text with the screen canvas and the fonts of the system, as the program
// does, so it compares with headless Chromium (bench/peers/chromium_layout.py, which lays out
// the same page with real fonts) and with "litehtml/PAGE": litehtml parsing and rendering the
// same text at 800 px through a container that measures with pango (bench/peers), styled by the
// same user-agent sheet.
//
// "layout-fixed-metrics/PAGE" measures text with the fixed-metrics canvas class, so the figure
// is the layout's own, without the fonts; beside it "litehtml-fixed-metrics/PAGE" measures with
// the same fixed metrics and draws nothing.
//
// The live bytes of litehtml's documents are counted by the same hook and divided by the same
// element count (the elements of our tree, text nodes left out), so the bytes/element figures
// of the two engines compare directly.
//
// Pages: every *.html of $QV_CORPUS/html (else ../shared/corpus/html beside the sources), the
// Node.js API page /usr/share/doc/nodejs/api/all.html when installed (not in a quick run: litehtml
// takes seconds a layout of it), and every *.html of $QV_BENCH_LAYOUT_DIR
// (scripts/bench_layout.sh puts the joined chapters of alice.epub there).
// The element kinds are registered as in the program (tables lay out as tables). One thread.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "css/css_user_agent_sheet.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "rtl/codepage.h"
#include "quick.h"

#ifdef QV_HAVE_LITEHTML
#include <litehtml/litehtml.h>

#include "peers/litehtml_cairo_container.h"
#endif

namespace {
std::atomic<int64_t> gLiveBytes{0};
}  // namespace

// The hook pairs malloc with free itself; the compiler cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gLiveBytes.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLiveBytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> Pages() {
  std::vector<std::filesystem::path> r;
  auto addDir = [&](const std::filesystem::path& d) {
    std::error_code ec;
    if (!std::filesystem::is_directory(d, ec)) return;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(d, ec))
      if (e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    r.insert(r.end(), files.begin(), files.end());
  };
  const char* corpus = std::getenv("QV_CORPUS");
  addDir(corpus && *corpus ? std::filesystem::path(corpus) / "html"
                           : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html");
  if (!qvbench::Quick() && std::filesystem::exists("/usr/share/doc/nodejs/api/all.html"))
    r.push_back("/usr/share/doc/nodejs/api/all.html");
  if (const char* extra = std::getenv("QV_BENCH_LAYOUT_DIR"); extra && *extra) addDir(extra);
  return r;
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

int64_t CountNodes(qv::THtDocument& Doc) {
  int64_t n = 0;
  for (qv::THtNode* e = &Doc; e; e = e->NextNode()) ++n;
  return n;
}

// The elements of the page (text nodes left out): the one divisor of both engines' bytes.
int64_t CountElements(qv::THtDocument& Doc) {
  int64_t n = 0;
  for (qv::THtNode* e = &Doc; e; e = e->NextNode())
    if (qv::TElement* el = qv::AsElement(e)) n += el->IsText() ? 0 : 1;
  return n;
}

void BM_Layout(benchmark::State& State, std::filesystem::path Path, bool FixedMetrics) {
  const std::string bytes = ReadFile(Path);
  for (auto _ : State) {
    qv::String text = rtl::DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    qv::THtDocument doc;
    LayOut(doc, text, FixedMetrics);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  // Bytes per element of one laid-out document, outside the timed loop.
  qv::String text = rtl::DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const int64_t before = gLiveBytes.load();
  auto doc = std::make_unique<qv::THtDocument>();
  LayOut(*doc, text, FixedMetrics);
  const int64_t live = gLiveBytes.load() - before;
  const int64_t nodes = CountNodes(*doc);
  const int64_t elements = CountElements(*doc);
  State.counters["nodes"] = double(nodes);
  State.counters["elements"] = double(elements);
  State.counters["bytes/node"] = nodes ? double(live) / double(nodes) : 0;
  State.counters["bytes/element"] = elements ? double(live) / double(elements) : 0;
  State.counters["threads"] = 1;
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(bytes.size()));
}

#ifdef QV_HAVE_LITEHTML

// Container: TCairoContainer (pango's metrics) or TNullContainer (fixed metrics).
template <class Container>
void BM_Litehtml(benchmark::State& State, std::filesystem::path Path) {
  // litehtml reads UTF-8: the page decoded as ours decodes it, then written as UTF-8.
  const std::string raw = ReadFile(Path);
  const std::string utf8 = rtl::UTF16ToUTF8(rtl::DecodeText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
  Container container(800, 600);
  litehtml::context& ctx = LitehtmlContext();
  for (auto _ : State) {
    litehtml::document::ptr doc = litehtml::document::createFromUTF8(utf8.c_str(), &container, &ctx);
    benchmark::DoNotOptimize(doc->render(800));
  }
  const int64_t before = gLiveBytes.load();
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(utf8.c_str(), &container, &ctx);
  doc->render(800);
  const int64_t live = gLiveBytes.load() - before;
  int64_t elements = 0;
  {
    qv::THtDocument ours;
    ours.CanvasClass = qv::FixedMetricsCanvasClass();
    ours.Parse(rtl::DecodeText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    elements = CountElements(ours);
  }
  State.counters["elements"] = double(elements);
  State.counters["bytes/element"] = elements ? double(live) / double(elements) : 0;
  State.counters["threads"] = 1;
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(raw.size()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // As the program starts: the element kinds (tables, forms, SVG, MathML), so that both engines
  // lay out the same boxes, the font service and the screen canvas as the reference canvas.
  qv::StartEngine();
  // The style and font tables built on first use are not counted against the first page.
  for (bool fixed : {false, true}) {
    qv::THtDocument warm;
    LayOut(warm, u"<p>x</p>", fixed);
  }
#ifdef QV_HAVE_LITEHTML
  {
    TNullContainer container(800, 600);
    litehtml::document::createFromUTF8("<p>x</p>", &container, &LitehtmlContext())->render(800);
    TCairoContainer fonts(800, 600);
    litehtml::document::createFromUTF8("<p>x</p>", &fonts, &LitehtmlContext())->render(800);
  }
#endif
  const std::vector<std::filesystem::path> pages = Pages();
  for (bool fixed : {false, true}) {
    const std::string suffix = fixed ? "-fixed-metrics/" : "/";
    for (const auto& p : pages) {
      benchmark::RegisterBenchmark(("layout" + suffix + p.filename().string()).c_str(), BM_Layout, p, fixed)
          ->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_LITEHTML
      benchmark::RegisterBenchmark(("litehtml" + suffix + p.filename().string()).c_str(),
                                   fixed ? BM_Litehtml<TNullContainer> : BM_Litehtml<TCairoContainer>, p)
          ->Unit(benchmark::kMillisecond);
#endif
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
