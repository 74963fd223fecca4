// The canvas's text services on the paths line layout takes for every paragraph: cutting text
// into runs, and looking measured widths up in a font's cache.
#include <benchmark/benchmark.h>

#include <string>

#include "canvas/canvas.h"
#include "canvas/hyphenation.h"

namespace {

using qv::String;

// About 64 KiB of mixed text: German, Russian, numbers, punctuation, Chinese and emoji.
const String& Paragraph() {
  // Whole pieces are appended until there are at least 32768 UTF-16 units, two bytes each, so the
  // text does not end inside the emoji's surrogate pair or between CR and LF.
  static const String p = [] {
    const String piece =
        u"Die Silbentrennung (3,14 %) ist schwierig – "
        u"Молоко и хлеб, 2024-12-27. 中文文本。😀 ok\r\n";
    String s;
    while (s.size() < 32768) s += piece;
    return s;
  }();
  return p;
}

void BM_SplitString(benchmark::State& state) {
  const String& s = Paragraph();
  for (auto _ : state) {
    qv::THtTextRuns Runs;
    qv::THtCanvas::ClassRef()->SplitString(s, Runs, qv::THtTextRun::ClassRef());
    benchmark::DoNotOptimize(Runs.Count());
  }
  // Items are UTF-16 units of the text, not runs.
  state.SetItemsProcessed(state.iterations() * int64_t(s.size()));
}
BENCHMARK(BM_SplitString);

void BM_FontWidthCacheHit(benchmark::State& state) {
  const String& s = Paragraph();
  qv::THtTextRuns Runs;
  qv::THtCanvas::ClassRef()->SplitString(s, Runs, qv::THtTextRun::ClassRef());
  qv::THtFont Font(nullptr, u"Arial", 16, qv::THtFontStyles());
  for (int32_t i = 0; i < Runs.Count(); ++i) {
    float w;
    const qv::THtTextRun* R = Runs.GetRun(i);
    // Fills the cache before timing, with the run's length as a made-up width, so that the loop
    // below looks up widths already stored. A run that is found already is not added again.
    if (!Font.GetWidth(s, R->Start, R->Count, w)) Font.AddWidth(s, R->Start, R->Count, float(R->Count));
  }
  for (auto _ : state) {
    float Sum = 0;
    for (int32_t i = 0; i < Runs.Count(); ++i) {
      const qv::THtTextRun* R = Runs.GetRun(i);
      float w = 0;
      Font.GetWidth(s, R->Start, R->Count, w);
      // The sum keeps the lookups from being optimised away.
      Sum += w;
    }
    benchmark::DoNotOptimize(Sum);
  }
  state.SetItemsProcessed(state.iterations() * Runs.Count());
}
BENCHMARK(BM_FontWidthCacheHit);

void BM_RussianHyphenation(benchmark::State& state) {
  // Fetched once outside the loop, so the time is that of the hyphenation alone.
  qv::THtLanguage* ru = qv::THtLanguage::GetLanguage(u"ru");
  const String Words[] = {u"молоко", u"электрификация", u"переподготовка",
                          u"достопримечательность"};
  for (auto _ : state)
    for (const String& w : Words) benchmark::DoNotOptimize(ru->GetHyphenationPositions(w));
  // 4 is the number of Words; change the two together.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_RussianHyphenation);

}  // namespace
BENCHMARK_MAIN();
