// Table layout: a table of 10,000 rows and 6 text columns (auto layout) laid out 800 px wide,
// beside litehtml's layout of the same page and Chromium's, in the same run.
//
// table/layout: our layout of the parsed and styled document (THtDocument::CalcSize: the box
//   pass with the column collection, the width solver, the rows), text measured with the
//   fixed-metrics canvas class.
// table/total: parse + style + layout.
// litehtml/render: litehtml 0.6's document::render(800) of a document made by createFromString
//   (a container that measures every character 8 px wide); litehtml/total adds createFromString.
// chromium/layout: headless Chromium (Debian package chromium) timing inside the page a forced
//   layout of the parsed and styled table (the body narrowed to 600 px and widened to 800 px in
//   turn, so that every cell is laid out again, then the table's offsetHeight read), the median
//   of seven; skipped when chromium is not installed.
// Everything runs on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "css/css_user_agent_sheet.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "rtl/strings.h"

#ifdef QV_HAVE_LITEHTML
#include <litehtml/litehtml.h>

#include "litehtml_null_container.h"
#include "quick.h"
#endif

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 6;
constexpr int kWidth = 800;

const std::string& TableHtml() {
  static const std::string html = [] {
    std::string s = "<!doctype html><html><head><style>body{margin:0;font:13px/16px sans-serif}</style></head><body>"
                    "<table id=t>";
    for (int r = 0; r < kRows; ++r) {
      s += "<tr>";
      for (int c = 0; c < kCols; ++c) {
        s += "<td>";
        s += c == 0 ? std::to_string(r) : "cell " + std::to_string(r) + " text of column " + std::to_string(c);
        s += "</td>";
      }
      s += "</tr>";
    }
    s += "</table></body></html>";
    return s;
  }();
  return html;
}

void Parse(qv::THtDocument& Doc) {
  Doc.CanvasClass = qv::FixedMetricsCanvasClass();
  Doc.FontCollection.reset(Doc.CanvasClass->CreateFontCollection());
  Doc.Parse(rtl::UTF8ToUTF16(TableHtml()));
}

void BM_TableLayout(benchmark::State& State) {
  qv::RegisterElementKinds();
  qv::THtDocument doc;
  Parse(doc);
  doc.CalcSize(kWidth, 600);  // styles computed once
  for (auto _ : State) {
    doc.CalcSize(kWidth, 600);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  State.counters["height"] = doc.DocumentHeight;
}

void BM_TableTotal(benchmark::State& State) {
  qv::RegisterElementKinds();
  for (auto _ : State) {
    qv::THtDocument doc;
    Parse(doc);
    doc.CalcSize(kWidth, 600);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
}

#ifdef QV_HAVE_LITEHTML

// The null container of the other benchmarks at the table's width, with spaces drawn.
class TMeasureContainer final : public TNullContainer {
 public:
  TMeasureContainer() : TNullContainer(kWidth, 600) {}
  litehtml::uint_ptr create_font(const litehtml::tchar_t* Face, int Size, int Weight, litehtml::font_style Italic,
                                 unsigned int Decoration, litehtml::font_metrics* fm) override {
    litehtml::uint_ptr f = TNullContainer::create_font(Face, Size, Weight, Italic, Decoration, fm);
    if (fm) fm->draw_spaces = true;
    return f;
  }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
};

litehtml::context& Context() {
  static litehtml::context* ctx = [] {
    auto* c = new litehtml::context;
    // Our user-agent sheet: both engines read the same CSS.
    c->load_master_stylesheet(rtl::UTF16ToUTF8(qv::UserAgentStyleSheetText).c_str());
    return c;
  }();
  return *ctx;
}

void BM_LitehtmlRender(benchmark::State& State) {
  TMeasureContainer container;
  litehtml::document::ptr doc = litehtml::document::createFromString(TableHtml().c_str(), &container, &Context());
  int h = 0;
  for (auto _ : State) {
    h = doc->render(kWidth);
    benchmark::DoNotOptimize(h);
  }
  State.counters["height"] = doc->height();
}

void BM_LitehtmlTotal(benchmark::State& State) {
  TMeasureContainer container;
  for (auto _ : State) {
    litehtml::document::ptr doc = litehtml::document::createFromString(TableHtml().c_str(), &container, &Context());
    benchmark::DoNotOptimize(doc->render(kWidth));
  }
}

#endif

// Chromium's own figure: the page times its forced layouts and writes the median into its body.
void BM_ChromiumLayout(benchmark::State& State) {
  const char* candidates[] = {"/usr/bin/chromium", "/usr/bin/chromium-browser"};
  std::string exe;
  for (const char* c : candidates)
    if (std::filesystem::exists(c)) exe = c;
  if (exe.empty()) {
    State.SkipWithError("chromium is not installed");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv_bench_table";
  std::filesystem::create_directories(dir);
  const std::filesystem::path page = dir / "table.html";
  {
    std::string html = TableHtml();
    const std::string script =
        "<script>var t=document.getElementById('t');var r=[];document.body.offsetHeight;"
        "for(var i=0;i<7;i++){var a=performance.now();document.body.style.width=(i%2?800:600)+'px';"
        "var h=t.offsetHeight;r.push(performance.now()-a);}"
        "r.sort(function(x,y){return x-y});document.body.innerHTML='<pre>QVMS '+r[3]+' QVH '+h+'</pre>';</script>";
    html.insert(html.rfind("</body>"), script);
    std::ofstream(page) << html;
  }
  const std::string cmd = exe + " --headless --no-sandbox --disable-gpu --user-data-dir=" + (dir / "profile").string() +
                          " --dump-dom file://" + page.string() + " 2>/dev/null";
  for (auto _ : State) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    size_t at = out.find("QVMS ");
    if (at == std::string::npos) {
      State.SkipWithError("chromium gave no figure");
      break;
    }
    const double ms = std::atof(out.c_str() + at + 5);
    State.SetIterationTime(ms / 1000);
    if (size_t hh = out.find("QVH "); hh != std::string::npos) State.counters["height"] = std::atof(out.c_str() + hh + 4);
  }
}

}  // namespace

BENCHMARK(BM_TableLayout)->Name("table/layout")->Unit(benchmark::kMillisecond)->MinTime(qvbench::MinTime(3.0));
BENCHMARK(BM_TableTotal)->Name("table/total")->Unit(benchmark::kMillisecond)->MinTime(qvbench::MinTime(3.0));
#ifdef QV_HAVE_LITEHTML
BENCHMARK(BM_LitehtmlRender)->Name("litehtml/render")->Unit(benchmark::kMillisecond)->MinTime(qvbench::MinTime(3.0));
BENCHMARK(BM_LitehtmlTotal)->Name("litehtml/total")->Unit(benchmark::kMillisecond)->MinTime(qvbench::MinTime(3.0));
#endif
BENCHMARK(BM_ChromiumLayout)->Name("chromium/layout")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

BENCHMARK_MAIN();
