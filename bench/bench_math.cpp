// Formulas: building the box tree from MathML text, laying it out and hit testing it, for the
// large inputs a hostile document may hold (a row of 10^5 tokens, a table of 1000 x 1000 cells,
// tables nested 40 deep, rows nested to the XML reader's bound). Text is measured with the
// fixed-metrics canvas class, so the figures are the layout's own. Single-threaded.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "elements/math_model.h"
#include "layout/layout_font.h"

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

const std::string kRow = Row(100000);
const std::string kTable = Table(1000);
const std::string kNested = NestedTables(40);
const std::string kDeep = DeepRows();

BENCHMARK_CAPTURE(Build, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Layout, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HitAndWalk, row_1e5_tokens, kRow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, table_1000x1000, kTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Layout, table_1000x1000, kTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Layout, tables_nested_40, kNested)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Layout, rows_nested_1022, kDeep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
