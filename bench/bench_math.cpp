// Formulas: building the box tree from MathML text, laying it out and hit testing it, for the
// large inputs a hostile document may hold (a row of 10^5 tokens, a table of 1000 x 1000 cells,
// tables nested 40 deep, rows nested to the XML reader's bound). Text is measured with the
// fixed-metrics canvas class, so the figures are the layout's own. Single-threaded.
//
// "page/" lays out an HTML page holding the formula (parse, style and layout at 800 px, as the
// viewer opens it) with the screen canvas and the fonts of the system, beside headless
// Chromium's layout of the same page (bench/peers/chromium_layout.py; `bench_math
// --write_pages=DIR` writes the pages as DIR/math-CASE.html for it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "elements/math_model.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "quick.h"

namespace {

std::string Row(int N) {
  std::string s = "<math><mrow>";
  for (int i = 0; i < N; ++i) s += "<mi>x</mi>";
  return s + "</mrow></math>";
}

std::string Table(int N) {
  std::string s = "<math><mtable>";
  for (int i = 0; i < N; ++i) {
    s += "<mtr>";
    for (int j = 0; j < N; ++j) s += "<mtd><mn>1</mn></mtd>";
    s += "</mtr>";
  }
  return s + "</mtable></math>";
}

std::string NestedTables(int Depth) {
  std::string t = "<mi>x</mi>";
  for (int i = 0; i < Depth; ++i) t = "<mtable><mtr><mtd>" + t + "</mtd><mtd><mn>1</mn></mtd></mtr></mtable>";
  return "<math>" + t + "</math>";
}

std::string DeepRows() {
  std::string open, close;
  for (int i = 0; i < qv::MaxXMLNestingLevel - 2; ++i) {
    open += "<mrow>";
    close += "</mrow>";
  }
  return "<math>" + open + "<mi>x</mi>" + close + "</math>";
}

// Building the tree from text.
void Build(benchmark::State& State, const std::string& XML) {
  const qv::String text = rtl::UTF8ToUTF16(XML);
  for (auto _ : State) {
    qv::TMathDocument d(text);
    benchmark::DoNotOptimize(d.ElementCount());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(XML.size()));
}

// Laying out an existing tree.
void Layout(benchmark::State& State, const std::string& XML) {
  qv::TMathDocument d(rtl::UTF8ToUTF16(XML));
  for (auto _ : State) {
    d.Calc(qv::FixedMetricsCanvasClass());
    benchmark::DoNotOptimize(d.InnerWidth);
  }
}

// A hit test at the far end of the formula and a caret walk over all of it, forward and back.
void HitAndWalk(benchmark::State& State, const std::string& XML) {
  qv::TMathDocument d(rtl::UTF8ToUTF16(XML));
  d.Calc(qv::FixedMetricsCanvasClass());
  for (auto _ : State) {
    qv::TMathElement* t = nullptr;
    int32_t pos = 0;
    d.HitTest(d.OuterRect.Right - 1, d.OuterRect.Bottom - 1, t, pos);
    d.CaretStart();
    int64_t n = 0;
    while (d.CaretNext()) ++n;
    while (d.CaretPrevious()) ++n;
    benchmark::DoNotOptimize(n);
  }
}

// An HTML page of the formula, laid out as the viewer lays it out.
std::string Page(const std::string& XML) { return "<!doctype html><html><body>" + XML + "</body></html>"; }

void PageLayout(benchmark::State& State, const std::string& XML) {
  qv::StartEngine();
  const qv::String text = rtl::UTF8ToUTF16(Page(XML));
  for (auto _ : State) {
    qv::THtDocument doc;
    doc.Parse(text);
    doc.CalcSize(800, 600);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  State.counters["threads"] = 1;
}

const std::string kRow = Row(100000);
const std::string kTable = Table(1000);
const std::string kNested = NestedTables(40);
const std::string kDeep = DeepRows();

BENCHMARK_CAPTURE(Build, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Layout, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HitAndWalk, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, table_1000x1000, kTable)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(2));
BENCHMARK_CAPTURE(Layout, table_1000x1000, kTable)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(2));
BENCHMARK_CAPTURE(Layout, tables_nested_40, kNested)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layout, rows_nested_1022, kDeep)->Unit(benchmark::kMicrosecond);
// The browser's parser caps nesting far below the XML reader's bound, so the deep rows have no
// page; a table of a million cells takes the browser minutes.
BENCHMARK_CAPTURE(PageLayout, row_1e5_tokens, kRow)->Name("page/row_1e5_tokens")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageLayout, tables_nested_40, kNested)->Name("page/tables_nested_40")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--write_pages=", 14) == 0) {
      const std::filesystem::path dir(argv[i] + 14);
      for (const auto& [name, xml] : {std::pair{"row_1e5_tokens", &kRow}, std::pair{"tables_nested_40", &kNested}}) {
        const std::filesystem::path out = dir / ("math-" + std::string(name) + ".html");
        std::ofstream f(out, std::ios::binary);
        f << Page(*xml);
        if (!f.flush()) {
          std::fprintf(stderr, "bench_math: cannot write %s\n", out.c_str());
          return 1;
        }
      }
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
