// The chart processor over hostile chart markup: many rows and series, many stacks, very long
// labels, many palette colours, and orders and folds over many rows. Each case is measured at
// several sizes so that its growth shows (linear or n log n). The chart types registered here
// only count their calls, so what is timed is the processor's own work: parsing the markup,
// loading and reordering the rows, the range pass, sizes, colours and the legend. No peer draws
// this markup; the figures stand alone.
#include <benchmark/benchmark.h>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_types.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

int64_t gDrawn = 0;

class TCountingType : public THtChartType {
 public:
  void Process(THtChartProcessor&, THtXMLNode*, THtXMLNode* Data, const String&, const String&, const String&,
               THtSVGWriter& SVG, const TRectF&) override {
    gDrawn += Data ? Data->GetCount() : 0;
    SVG.Add(u"<g/>");
  }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  static TChartTypeClassOf<TCountingType> cls;
  RegisterChartType(u"bar", &cls);
  RegisterChartType(u"line", &cls);
  if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
}

String Rows(int64_t N, bool Stacks) {
  String m = u"<rowdata>";
  for (int64_t i = 0; i < N; ++i) {
    String k = rtl::IntToStr(i);
    m += u"<r x=\"c" + (Stacks ? k : rtl::IntToStr(i % 97)) + u"\" y=\"" + rtl::IntToStr((i * 7919) % 1000 - 300) +
         u"\" q=\"" + rtl::IntToStr(i % 13) + u"\" s=\"s" + (Stacks ? k : rtl::IntToStr(i % 5)) + u"\"/>";
  }
  return m + u"</rowdata>";
}

void Run(benchmark::State& State, const String& Markup) {
  Setup();
  for (auto _ : State) {
    THtChartProcessor p;
    p.Parse(nullptr, Markup);
    String svg = p.GenerateHTML();
    benchmark::DoNotOptimize(svg.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Markup.size() * 2));
}

// Rows times ten series: the range pass, the label widths and the x ranges of every series.
void BM_ChartRowsAndSeries(benchmark::State& State) {
  String m = u"<chart width=\"auto\" height=\"400\"><legend position=\"none\"/><series>";
  for (int s = 0; s < 10; ++s)
    m += u"<s type=\"" + String(s % 2 ? u"bar" : u"line") + u"\" name=\"n" + rtl::IntToStr(s) + u"\" x=\"x\" y=\"" +
         String(s % 3 ? u"y" : u"=y*2+q") + u"\"/>";
  Run(State, m + u"</series>" + Rows(State.range(0), false) + u"</chart>");
  State.SetItemsProcessed(State.iterations() * State.range(0) * 10);
}
BENCHMARK(BM_ChartRowsAndSeries)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One stacked series with as many categories and stacks as rows, its sums shown in the legend.
void BM_ChartStacks(benchmark::State& State) {
  String m = u"<chart width=\"600\" height=\"400\"><legend position=\"none\"/><series><s type=\"bar\" x=\"x\" y=\"y\" "
             u"stack=\"s\" showlegendsum=\"true\" legend=\"false\" name=\"a\"/><s type=\"bar\" x=\"x\" y=\"y\" name=\"b\" "
             u"stack=\"s\"/></series>";
  Run(State, m + Rows(State.range(0), true) + u"</chart>");
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartStacks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ten labels of a million characters each.
void BM_ChartLongLabels(benchmark::State& State) {
  String label(size_t(State.range(0)), u'w');
  String m = u"<chart width=\"600\" height=\"400\"><series><s type=\"bar\" x=\"x\" y=\"y\" legend=\"true\"/></series><rowdata>";
  for (int i = 0; i < 10; ++i) m += u"<r x=\"" + label + rtl::IntToStr(i) + u"\" y=\"" + rtl::IntToStr(i) + u"\"/>";
  Run(State, m + u"</rowdata></chart>");
}
BENCHMARK(BM_ChartLongLabels)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A palette of many colour children.
void BM_ChartColours(benchmark::State& State) {
  String m = u"<chart width=\"600\" height=\"400\"><colors hue_step=\"7\">";
  for (int64_t i = 0; i < State.range(0); ++i) m += u"<color>#" + rtl::IntToHex(uint64_t(i * 2654435761u) & 0xFFFFFF, 6) + u"</color>";
  m += u"</colors><series><s type=\"bar\" x=\"x\" y=\"y\" name=\"a\"/><s type=\"line\" x=\"x\" y=\"y\" name=\"b\"/></series>"
       u"<rowdata><r x=\"a\" y=\"1\"/></rowdata></chart>";
  Run(State, m);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartColours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An order expression, a filter and a fold over many rows.
void BM_ChartOrderFilterFold(benchmark::State& State) {
  String m = u"<chart width=\"600\" height=\"400\"><series><s type=\"bar\" x=\"x\" y=\"=y+q\" order=\"q * 1000 - y\" "
             u"maxcount=\"20\" name=\"a\"/></series><sql filter=\"y &gt; -250 or q = 3\"/>";
  Run(State, m + Rows(State.range(0), false) + u"</chart>");
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ChartOrderFilterFold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
