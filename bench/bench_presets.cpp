// The preset shapes drawn to svg text: each of the 187 presets at 20 sizes, with a document
// adjust list, as a viewer draws the shapes of a large presentation. One thread; what is timed
// per iteration is the creation of the shape from its definition text and the whole drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"

using namespace qv;

namespace {

void BM_Presets(benchmark::State& State) {
  StartShapeLibrary();
  const THtXMLNode* root = GetShapeLibrary()->Root();
  std::vector<String> defs;
  for (int32_t i = 0; i < root->GetCount(); ++i)
    if (!root->GetNode(i)->Tag().empty()) defs.push_back(root->GetNode(i)->Code());
  THtXMLNode adjust(String(u"<a:avLst><a:gd name=\"adj\" fmla=\"val 20000\"/><a:gd name=\"adj1\" fmla=\"val 15000\"/></a:avLst>"));
  size_t shapes = 0, chars = 0;
  for (auto _ : State) {
    int32_t counter = 0;
    for (const String& def : defs) {
      for (int32_t k = 0; k < 20; ++k) {
        TOOShape s(def, String());
        s.AdjustValues = &adjust;
        const String svg = s.AsSVG(0, 0, float(40 + 17 * k), float(30 + 11 * k), u"#4472C4", u"#000000", u"1px", counter,
                                   0, 0, 0, 0, String(), String(), 0);
        chars += svg.size();
        ++shapes;
      }
    }
    benchmark::DoNotOptimize(chars);
  }
  State.counters["shapes/s"] = benchmark::Counter(double(shapes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Presets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
