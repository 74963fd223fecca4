// The editor's deleting on a page of corpus words at 800 px, editable, each operation with the
// relayout it asks for: Backspace at the end of a paragraph's text (one character a key), Delete
// at the end of a paragraph joining the next one, and one selection over N paragraphs deleted.
// Everything runs on one thread; the counters give the time of one operation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor_bench_page.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using bench_editor::CorpusWords;

// N paragraphs of 12 corpus words each (the words repeat for long pages).
std::string PageHTML(int N) {
  static const std::vector<std::string> words = CorpusWords(12000);
  if (words.size() < 12000) return std::string();
  std::string html;
  for (int p = 0; p < N; ++p) {
    html += "<p id=p" + std::to_string(p) + ">";
    for (int w = 0; w < 12; ++w) html += (w ? " " : "") + words[size_t(p * 12 + w) % words.size()];
    html += "</p>";
  }
  return html;
}

struct TPage : bench_editor::TEditorPage {
  explicit TPage(const std::string& Html) : TEditorPage(Html) { Editor.CaretStart(); }
  qv::TTextElement* Text(int I) {
    qv::TElement* p = Para(I);
    return p && p->ChildCount() > 0 && p->GetChild(0)->IsText() ? static_cast<qv::TTextElement*>(p->GetChild(0)) : nullptr;
  }
};

// On a fresh page of 1,000 paragraphs (made outside the timing) the caret goes to the end of
// the texts of paragraphs 0, 10, 20 ... and Edit runs there; answers the places.
template <typename TEdit>
int64_t AtTextEnds(benchmark::State& state, const std::string& Html, TEdit Edit) {
  state.PauseTiming();
  auto page = std::make_unique<TPage>(Html);
  qv::THtmlEditor& e = page->Editor;
  state.ResumeTiming();
  int64_t places = 0;
  for (int i = 0; i < 1000; i += 10) {
    qv::TTextElement* t = page->Text(i);
    if (!t) continue;
    e.SetCurrent(t);
    e.Caret.CurrentChar = int32_t(t->Content().size()) + 1;
    Edit(e, t);
    ++places;
  }
  state.PauseTiming();
  page.reset();
  state.ResumeTiming();
  return places;
}

// 1,000 Backspaces: ten keys at each of 100 places.
void BM_Backspace(benchmark::State& state) {
  const std::string html = PageHTML(1000);
  if (html.empty()) return state.SkipWithError("no corpus");
  int64_t keys = 0;
  for (auto _ : state)
    keys += 10 * AtTextEnds(state, html, [](qv::THtmlEditor& e, qv::TTextElement*) {
              for (int k = 0; k < 10; ++k) e.DeletePreviousChar();
            });
  state.counters["per key"] = benchmark::Counter(double(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("1,000 paragraphs, 1,000 Backspaces at 100 places, 1 thread");
}

// Delete at the end of paragraphs 0, 10, 20 ...: each joins the next paragraph into it.
void BM_JoiningDelete(benchmark::State& state) {
  const std::string html = PageHTML(1000);
  if (html.empty()) return state.SkipWithError("no corpus");
  int64_t joins = 0;
  for (auto _ : state)
    joins += AtTextEnds(state, html, [](qv::THtmlEditor& e, qv::TTextElement* t) { e.DeleteChar(t, e.Caret.CurrentChar); });
  state.counters["per join"] = benchmark::Counter(double(joins), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("1,000 paragraphs, 100 joining Deletes, 1 thread");
}

// One selection from the middle of the first paragraph to the middle of the last of N deleted,
// with its snapshot and relayout.
void BM_DeleteSelectionOverParagraphs(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string html = PageHTML(n);
  if (html.empty()) return state.SkipWithError("no corpus");
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<TPage>(html);
    qv::THtmlEditor& e = page->Editor;
    qv::TTextElement* first = page->Text(0);
    qv::TTextElement* last = page->Text(n - 1);
    qv::TDocSelection* sel = e.Selection();
    sel->SetStartElement(first);
    sel->StartPos = 3;
    sel->SetEndElement(last);
    sel->EndPos = 3;
    e.SetCurrent(last);
    state.ResumeTiming();
    e.DeleteSelection(true, true, true);
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(n) + " paragraphs, one selection deleted, 1 thread");
}

}  // namespace

BENCHMARK(BM_Backspace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoiningDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSelectionOverParagraphs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
