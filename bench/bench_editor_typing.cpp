// Typing into the editor on a 1,000-paragraph page of corpus words at 800 px, editable, each
// keystroke on the whole road a typed key takes (the key call, KeyChar, AddChar, the relayout of
// the edit, the caret): 10,000 characters typed at 10 places (1,000 each, a click between), then
// the 10 typing steps undone, which must give the page's markup back byte for byte; and
// Shift+Enter, Enter and Backspace at 100 places, timed apart. Each keystroke is timed on its
// own: the counters give the median and the 99th percentile in ms. Everything runs on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor_bench_page.h"
#include "layout/document.h"
#include "layout/text_element.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The editor holding the page with the focus, and its keys.
struct TPage : bench_editor::TEditorPage {
  explicit TPage(const std::string& Html) : TEditorPage(Html) { Editor.FocusGained(); }
  // The caret before the middle word of paragraph I (a click would land there too).
  bool PlaceIn(int I) {
    qv::TElement* p = Para(I);
    if (!p || p->ChildCount() == 0 || !p->GetChild(0)->IsText()) return false;
    auto* t = static_cast<qv::TTextElement*>(p->GetChild(0));
    const size_t mid = t->Content().find(u' ', t->Content().size() / 2);
    return Editor.CarettoElement(t, int32_t(mid == qv::String::npos ? 1 : mid + 2), true, false);
  }
  // One key press as the desktop delivers a typed character; its time in ms.
  double Key(char16_t Ch, fmx::TShiftState Shift = {}) {
    const auto t0 = std::chrono::steady_clock::now();
    uint16_t key = 0;
    char16_t ch = Ch;
    Editor.KeyDown(key, ch, Shift);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

void Quantiles(benchmark::State& state, std::vector<double>& Ms) {
  if (Ms.empty()) return;
  std::sort(Ms.begin(), Ms.end());
  state.counters["median ms"] = Ms[Ms.size() / 2];
  state.counters["p99 ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)];
  state.counters["keys"] = double(Ms.size());
}

void BM_TypeAtTenPlaces(benchmark::State& state) {
  const std::string html = bench_editor::ParagraphsHtml();
  if (html.empty()) return state.SkipWithError("no corpus");
  const int perPlace = int(state.range(0));
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    TPage page(html);
    const qv::String start = page.Editor.Doc()->OuterHTML();
    state.ResumeTiming();
    for (int place = 0; place < 10; ++place) {
      if (!page.PlaceIn(place * 100 + 50)) return state.SkipWithError("no paragraph");
      for (int k = 0; k < perPlace; ++k) ms.push_back(page.Key(k % 7 == 6 ? u' ' : char16_t(u'a' + k % 26)));
    }
    state.PauseTiming();
    const int32_t steps = page.Editor.History->Count();
    for (int32_t k = 0; k < steps; ++k) page.Editor.Undo();
    if (steps != 10 || page.Editor.Doc()->OuterHTML() != start)
      return state.SkipWithError("undo did not give the page back");
    state.ResumeTiming();
  }
  Quantiles(state, ms);
  state.SetLabel("1,000 paragraphs, " + std::to_string(perPlace) + " keys at each of 10 places, undone byte for byte, 1 thread");
}

void BM_ShiftEnterAtAHundredPlaces(benchmark::State& state) {
  const std::string html = bench_editor::ParagraphsHtml();
  if (html.empty()) return state.SkipWithError("no corpus");
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    TPage page(html);
    state.ResumeTiming();
    for (int place = 0; place < 100; ++place) {
      // The caret is placed as a click without Shift would (with Shift held from the key before,
      // the placement would select from the last place, and the key delete that selection).
      page.Editor.LastShiftState = fmx::TShiftState{};
      if (!page.PlaceIn(place * 10 + 5)) return state.SkipWithError("no paragraph");
      page.Editor.LastShiftState = fmx::TShiftState{fmx::ssShift};
      ms.push_back(page.Key(u'\r', fmx::TShiftState{fmx::ssShift}));
    }
  }
  Quantiles(state, ms);
  state.SetLabel("1,000 paragraphs, a line break at 100 places, 1 thread");
}

// Enter (splitting the paragraph) at 100 places, and 1,000 Backspaces on a fresh copy (the
// first at the start of every tenth paragraph joins it to the one before). A run whose keys
// changed nothing reports an error instead of a time.
void BM_EnterAndBackspace(benchmark::State& state) {
  const std::string html = bench_editor::ParagraphsHtml();
  if (html.empty()) return state.SkipWithError("no corpus");
  const bool backspace = state.range(0) != 0;
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    TPage page(html);
    const qv::String start = page.Editor.Doc()->OuterHTML();
    state.ResumeTiming();
    for (int place = 0; place < 100; ++place) {
      if (!page.PlaceIn(place * 10 + 5)) return state.SkipWithError("no paragraph");
      if (backspace) {
        for (int k = 0; k < 10; ++k) ms.push_back(page.Key(char16_t(8)));
      } else {
        ms.push_back(page.Key(u'\r'));
      }
    }
    state.PauseTiming();
    if (page.Editor.Doc()->OuterHTML() == start) return state.SkipWithError("the keys changed nothing");
    state.ResumeTiming();
  }
  Quantiles(state, ms);
  state.SetLabel(backspace ? "1,000 paragraphs, 1,000 Backspaces at 100 places, 1 thread"
                           : "1,000 paragraphs, Enter at 100 places, 1 thread");
}

}  // namespace

// The argument: keys typed at each place.
BENCHMARK(BM_TypeAtTenPlaces)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftEnterAtAHundredPlaces)->Iterations(1)->Unit(benchmark::kMillisecond);
// 0: Enter, 1: Backspace.
BENCHMARK(BM_EnterAndBackspace)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
