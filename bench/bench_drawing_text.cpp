// DrawingML text bodies and shapes as HTML: a spreadsheet shape whose body holds N paragraphs of
// one run each, without list style or body properties (every look-up of them misses), written
// paragraph by paragraph and then as the whole shape by the renderer. The time per paragraph
// stays flat as N grows when the text costs linear time. One thread.
#include <benchmark/benchmark.h>

#include "office/drawing/mso_shape.h"
#include "office/drawing/shape_library.h"
#include "office/drawing/shape_renderer.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

String Body(int32_t Paragraphs) {
  String s = u"<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
             u"<a:prstGeom prst=\"rect\"/></xdr:spPr><xdr:txBody>";
  for (int32_t i = 0; i < Paragraphs; ++i)
    s += u"<a:p><a:r><a:rPr sz=\"1100\" b=\"1\"/><a:t>paragraph " + rtl::IntToStr(i) + u"</a:t></a:r></a:p>";
  return s + u"</xdr:txBody></xdr:sp>";
}

void BM_ParagraphsOneByOne(benchmark::State& State) {
  const int32_t n = int32_t(State.range(0));
  THtXMLNode tree(Body(n));
  TOODocument doc;
  size_t chars = 0;
  for (auto _ : State) {
    TXLSXShape shape(&doc);
    shape.Node = &tree;
    THtXMLNode* body = tree.NodebyName(u"xdr:txBody");
    int32_t k = 0;
    for (int32_t i = 0; i < body->GetCount(); ++i) chars += shape.ParagraphAsHTML(body->GetNode(i), nullptr, ++k, nullptr).size();
  }
  benchmark::DoNotOptimize(chars);
  State.counters["paragraphs/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParagraphsOneByOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShapeWithBody(benchmark::State& State) {
  StartShapeLibrary();
  const int32_t n = int32_t(State.range(0));
  THtXMLNode tree(Body(n));
  TOODocument doc;
  size_t chars = 0;
  for (auto _ : State) {
    TXLSXShape shape(&doc);
    shape.Node = &tree;
    int32_t counter = 0;
    chars += ShapeToHTML(&shape, true, nullptr, counter, true, 0, 0).size();
  }
  benchmark::DoNotOptimize(chars);
  State.counters["paragraphs/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeWithBody)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
