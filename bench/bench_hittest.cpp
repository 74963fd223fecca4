// Hit testing and copying on the largest page: 10,000 fixed random points through the run
// lookup under a point and the nearest character boundary, beside litehtml's element lookup at a
// point on the same page at the same width; and selecting everything and taking its text,
// beside litehtml's text of the root.
//
// Page: the Node.js API page /usr/share/doc/nodejs/api/all.html when installed, else the largest
// *.html of $QV_CORPUS/html (or ../shared/corpus/html beside the sources). Both engines measure
// text with fixed metrics (ours: half an em a character; litehtml's container: 8 px a byte), so
// the figures are the engines' own. Single-threaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/css_user_agent_sheet.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/codepage.h"
#include "rtl/strings.h"
#include "quick.h"

#ifdef QV_HAVE_LITEHTML
#include <litehtml/litehtml.h>

#include "litehtml_null_container.h"
#endif

namespace {

constexpr int kWidth = 800, kHeight = 600, kPoints = 10000;

std::filesystem::path PagePath() {
  if (std::filesystem::exists("/usr/share/doc/nodejs/api/all.html")) return "/usr/share/doc/nodejs/api/all.html";
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path dir = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                                : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  std::filesystem::path best;
  std::uintmax_t size = 0;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec))
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().extension() == ".html" && e.file_size() > size) size = e.file_size(), best = e.path();
  return best;
}

const std::string& PageBytes() {
  static const std::string bytes = [] {
    std::ifstream f(PagePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

qv::THtDocument& OurDocument() {
  static qv::THtDocument* doc = [] {
    auto* d = new qv::THtDocument();
    d->CanvasClass = qv::FixedMetricsCanvasClass();
    d->FontCollection.reset(d->CanvasClass->CreateFontCollection());
    const std::string& b = PageBytes();
    d->Parse(rtl::DecodeText(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    d->CalcSize(kWidth, kHeight);
    return d;
  }();
  return *doc;
}

// The same points for both engines: across the page's width and its laid-out height.
const std::vector<std::pair<int, int>>& Points(int Height) {
  static std::vector<std::pair<int, int>> pts;
  if (pts.empty()) {
    std::mt19937 rng(20261227);
    std::uniform_int_distribution<int> dx(0, kWidth - 1), dy(0, std::max(1, Height) - 1);
    for (int i = 0; i < kPoints; ++i) pts.emplace_back(dx(rng), dy(rng));
  }
  return pts;
}

bool HavePage(benchmark::State& State) {
  if (PageBytes().empty()) {
    State.SkipWithError("no page: install nodejs-doc or set QV_CORPUS");
    return false;
  }
  return true;
}

void BM_Quorvel_HitTest(benchmark::State& State) {
  if (!HavePage(State)) return;
  qv::THtDocument& doc = OurDocument();
  const auto& all = Points(doc.DocumentHeight);
  const std::vector<std::pair<int, int>> pts(all.begin(), all.begin() + std::min<int64_t>(State.range(0), kPoints));
  int64_t hits = 0;
  doc.CurrentHitIndex();  // built once per layout, measured on its own below
  for (auto _ : State) {
    for (const auto& p : pts) {
      qv::THtLineBlock* r = nullptr;
      doc.GetLineBlockAt(float(p.first), float(p.second), qv::String(), qv::String(), r);
      if (r && r->E->IsText()) {
        hits += static_cast<qv::TTextElement*>(r->E)->NearestSpace(float(p.first), float(p.second), r);
      }
      benchmark::DoNotOptimize(r);
    }
  }
  State.counters["points"] = double(pts.size());
  State.counters["time/point"] = benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
  State.counters["height"] = doc.DocumentHeight;
  benchmark::DoNotOptimize(hits);
}

// The index of a layout that hit tests use, built on the first one after a layout.
void BM_Quorvel_HitIndexBuild(benchmark::State& State) {
  if (!HavePage(State)) return;
  qv::THtDocument& doc = OurDocument();
  for (auto _ : State) {
    ++doc.LayoutGeneration;  // as after a new layout
    benchmark::DoNotOptimize(doc.CurrentHitIndex());
  }
}

void BM_Quorvel_SelectAllText(benchmark::State& State) {
  if (!HavePage(State)) return;
  qv::THtDocument& doc = OurDocument();
  size_t chars = 0;
  for (auto _ : State) {
    doc.Selection->SelectAll();
    qv::String t = doc.GetSelectedText();
    chars = t.size();
    benchmark::DoNotOptimize(t.data());
  }
  State.counters["chars"] = double(chars);
}

// A search-result page for one letter: at most 10,000 hits, built in one pass.
void BM_Quorvel_SearchOneLetter(benchmark::State& State) {
  if (!HavePage(State)) return;
  qv::THtDocument& doc = OurDocument();
  size_t chars = 0;
  for (auto _ : State) {
    qv::String r = doc.CreateSearchResult(u"e", false);
    chars = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  State.counters["chars"] = double(chars);
}

#ifdef QV_HAVE_LITEHTML


struct TLitehtmlPage {
  TNullContainer Container{kWidth, kHeight};
  litehtml::context Context;
  litehtml::document::ptr Doc;
  int Height = 0;
  TLitehtmlPage() {
    Context.load_master_stylesheet(rtl::UTF16ToUTF8(qv::UserAgentStyleSheetText).c_str());
    Doc = litehtml::document::createFromString(PageBytes().c_str(), &Container, &Context);
    Doc->render(kWidth);
    Height = Doc->height();
  }
};

TLitehtmlPage& LitehtmlPage() {
  static TLitehtmlPage* p = new TLitehtmlPage();
  return *p;
}

void BM_Litehtml_ElementByPoint(benchmark::State& State) {
  if (!HavePage(State)) return;
  TLitehtmlPage& page = LitehtmlPage();
  // The same points as ours: over our page height, so that both engines get identical input.
  const auto& all = Points(OurDocument().DocumentHeight);
  const std::vector<std::pair<int, int>> pts(all.begin(), all.begin() + std::min<int64_t>(State.range(0), kPoints));
  for (auto _ : State) {
    for (const auto& p : pts) {
      litehtml::element::ptr e = page.Doc->root()->get_element_by_point(p.first, p.second, p.first, p.second);
      benchmark::DoNotOptimize(e.get());
    }
  }
  State.counters["points"] = double(pts.size());
  State.counters["time/point"] = benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
  State.counters["height"] = page.Height;
}

void BM_Litehtml_RootText(benchmark::State& State) {
  if (!HavePage(State)) return;
  TLitehtmlPage& page = LitehtmlPage();
  size_t chars = 0;
  for (auto _ : State) {
    litehtml::tstring t;
    page.Doc->root()->get_text(t);
    chars = t.size();
    benchmark::DoNotOptimize(t.data());
  }
  State.counters["bytes"] = double(chars);
}

#endif

}  // namespace

// 10,000 points for ours; litehtml's lookup walks its whole tree for every point, so it gets the
// first 100 of the same points (compare the time per point); 10 of them in a quick run.
const int kPeerPoints = qvbench::Quick() ? 10 : 100;
BENCHMARK(BM_Quorvel_HitTest)->Arg(kPoints)->Arg(kPeerPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quorvel_HitIndexBuild)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_LITEHTML
BENCHMARK(BM_Litehtml_ElementByPoint)->Arg(kPeerPoints)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Quorvel_SelectAllText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quorvel_SearchOneLetter)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_LITEHTML
BENCHMARK(BM_Litehtml_RootText)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
