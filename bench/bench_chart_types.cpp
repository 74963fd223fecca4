// The bar, line and pie chart types over hostile sizes: series of many points, bars and pie
// rows, stacked bars with many categories, and category texts of a million characters. Each
// case runs at several sizes so that its growth shows; what is timed is the whole drawing of the
// chart markup to svg text. No peer draws this markup; the figures stand alone.
#include <benchmark/benchmark.h>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "office/charts/bar_chart.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_types.h"
#include "office/charts/line_chart.h"
#include "office/charts/pie_chart.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char16_t* n : {u"bar", u"vbar"}) RegisterChartType(n, &BarChartClass());
  for (const char16_t* n : {u"line", u"area", u"scatter", u"bubble"}) RegisterChartType(n, &LineChartClass());
  RegisterChartType(u"pie", &PieChartClass());
  if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
}

String Rows(int64_t N, int64_t Categories) {
  String m = u"<rowdata>";
  for (int64_t i = 0; i < N; ++i)
    m += u"<r x=\"c" + rtl::IntToStr(i % Categories) + u"\" y=\"" + rtl::IntToStr((i * 7919) % 1000 - 300) +
         u"\" z=\"" + rtl::IntToStr(i % 13) + u"\" s=\"s" + rtl::IntToStr(i % 7) + u"\"/>";
  return m + u"</rowdata>";
}

void Run(benchmark::State& State, const String& Markup) {
  Setup();
  size_t out = 0;
  for (auto _ : State) {
    THtChartProcessor p;
    p.Parse(nullptr, Markup);
    String svg = p.GenerateHTML();
    out = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  State.counters["svg_chars"] = double(out);
}

String Chart(const String& Series, const String& Rows) {
  return u"<chart width=\"640\" height=\"400\"><series>" + Series + u"</series>" + Rows + u"</chart>";
}

void BM_ChartBars(benchmark::State& State) {
  Run(State,
      Chart(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" marks=\"true\"/>", Rows(State.range(0), State.range(0))));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartBars)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChartStackedBars(benchmark::State& State) {
  Run(State, Chart(u"<s type=\"bar\" x=\"x\" y=\"y\" stack=\"s\" name=\"a\" marks=\"true\"/>",
                   Rows(State.range(0), State.range(0) / 7)));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartStackedBars)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChartLines(benchmark::State& State) {
  Run(State, Chart(u"<s type=\"line\" x=\"x\" y=\"y\" name=\"a\"/>"
                   u"<s type=\"bubble\" x=\"x\" y=\"y\" z=\"z\" name=\"b\"/>",
                   Rows(State.range(0), State.range(0))));
  State.SetItemsProcessed(State.iterations() * State.range(0) * 2);
}
BENCHMARK(BM_ChartLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sectors under 0.005 of the total are skipped: 150 large rows are drawn among many small ones.
void BM_ChartPie(benchmark::State& State) {
  String rows = u"<rowdata>";
  for (int64_t i = 0; i < State.range(0); ++i)
    rows += u"<r x=\"c" + rtl::IntToStr(i) + u"\" y=\"" + String(i % (State.range(0) / 150) ? u"1" : u"1000000") +
            u"\"/>";
  Run(State, Chart(u"<s type=\"pie\" x=\"x\" y=\"y\" name=\"a\" legend=\"false\"/>", rows + u"</rowdata>"));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartPie)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Category texts of a million characters that need escaping.
void BM_ChartLongLabels(benchmark::State& State) {
  String label;
  for (int64_t i = 0; i < State.range(0); ++i) label += (i % 2) ? u"&amp;" : u"x";
  Run(State, Chart(u"<s type=\"bar\" x=\"x\" y=\"y\" name=\"a\"/>",
                   u"<rowdata><r x=\"" + label + u"\" y=\"3\"/><r x=\"b" + label + u"\" y=\"4\"/></rowdata>"));
  State.SetBytesProcessed(State.iterations() * State.range(0) * 2);
}
BENCHMARK(BM_ChartLongLabels)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
