// The editor's formatting and structure edits on a 1,000-paragraph page of corpus words at
// 800 px, editable, each edit with the relayout it asks for: every tenth paragraph split in its
// middle with SplitBlockAt and joined back with JoinBlocks, and a text grown by a line followed
// by RelayoutAfterEdit. The counters give the time of one edit; everything runs on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor_bench_page.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

struct TPage : bench_editor::TEditorPage {
  bool Ok = false;
  TPage() : TEditorPage(bench_editor::ParagraphsHtml()) {
    Editor.CaretStart();
    Ok = Para(0) != nullptr;
  }
};

TPage& Page() {
  static TPage page;
  return page;
}

// Every tenth paragraph: its text split before the middle word, the paragraph split there
// (SplitBlockAt lays the document out again), then the halves joined back (JoinBlocks with
// its recalculation). Two edits per paragraph.
void BM_SplitAndJoinBlocks(benchmark::State& state) {
  TPage& p = Page();
  if (!p.Ok) return state.SkipWithError("no corpus");
  qv::THtmlEditor& e = p.Editor;
  int64_t edits = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; i += 10) {
      qv::TElement* para = p.Para(i);
      auto* t = static_cast<qv::TTextElement*>(para->GetChild(0));
      const size_t mid = t->Content().find(u' ', t->Content().size() / 2);
      qv::TTextElement *a = nullptr, *b = nullptr;
      e.SplitTextAt(t, int32_t(mid == qv::String::npos ? 2 : mid + 1), a, b);
      qv::TElement *first = nullptr, *second = nullptr;
      if (!b || !e.SplitBlockAt(u"p", b, first, second, false)) continue;
      e.JoinBlocks(second, first, first->GetChild(first->ChildCount() - 1), true);
      // The text halves become one again, so that every round starts from the same page, laid
      // out (untimed: it is no edit of the measured kind).
      state.PauseTiming();
      a->SetContent(a->Content() + b->Content());
      a->GetParent()->DeleteChild(b);
      e.RelayoutAfterEdit(a);
      state.ResumeTiming();
      edits += 2;
    }
  }
  // Shown as the time of one edit.
  state.counters["per edit"] = benchmark::Counter(double(edits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("1,000 paragraphs, 100 splits + 100 joins per round, 1 thread");
}

// A paragraph grows by a line and the edit is laid out again; then it shrinks back.
void BM_RelayoutAfterEdit(benchmark::State& state) {
  TPage& p = Page();
  if (!p.Ok) return state.SkipWithError("no corpus");
  qv::THtmlEditor& e = p.Editor;
  auto* t = static_cast<qv::TTextElement*>(p.Para(500)->GetChild(0));
  const qv::String text = t->Content();
  int64_t edits = 0;
  for (auto _ : state) {
    t->SetContent(text + u" " + text + u" " + text);
    e.RelayoutAfterEdit(t);
    t->SetContent(text);
    e.RelayoutAfterEdit(t);
    edits += 2;
  }
  // Shown as the time of one edit.
  state.counters["per edit"] = benchmark::Counter(double(edits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("1,000 paragraphs, one text grown by a line and back, 1 thread");
}

// SplitBlockAt at a text under N nested "span" wrappers in one paragraph, and the halves joined
// back: the copies of the wrappers are made from the inside out, so the cost grows with N.
void BM_SplitUnderNestedWrappers(benchmark::State& state) {
  qv::RegisterElementKinds();
  const int depth = int(state.range(0));
  fmx::TControl host;
  qv::THtmlEditor e;
  e.SetParent(&host);
  e.SetBounds(0, 0, 800, 600);
  e.HTML().SetText(u"<p id=p>x</p>");
  e.Resize();
  qv::TElement* p = e.Doc()->GetElementbyId(u"p");
  qv::TElement* at = p;
  for (int i = 0; i < depth; ++i) {
    auto* s = static_cast<qv::TElement*>(p->GetElementClass(u"span", nullptr)->Create());
    s->SetTag(u"span");
    at = at->Add(s);
  }
  auto* left = static_cast<qv::TTextElement*>(at->AddChild(&qv::TTextElement::ClassRef));
  left->SetContent(u"left");
  auto* right = static_cast<qv::TTextElement*>(at->AddChild(&qv::TTextElement::ClassRef));
  right->SetContent(u"right");
  e.Refresh(false);
  const bool refreshOnly = state.range(1) != 0;
  for (auto _ : state) {
    if (refreshOnly) {
      // The relayout alone, for comparison.
      e.Refresh(false);
      continue;
    }
    qv::TElement *first = nullptr, *second = nullptr;
    e.SplitBlockAt(u"p", right, first, second, false);
    state.PauseTiming();
    // Back to one paragraph: the right text returns behind the left one, the copies go.
    left->GetParent()->InsertAfter(left, right);
    second->GetParent()->DeleteChild(second);
    e.Refresh(false);
    state.ResumeTiming();
  }
  state.SetLabel(refreshOnly ? "the relayout alone, 1 thread" : "one split with its relayout, 1 thread");
}

// The inline-formatting half of this benchmark (one word of every paragraph wrapped in "b"
// with WrapbyTag and RelayoutAfterEdit) belongs here, beside the structure edits above.

}  // namespace

BENCHMARK(BM_SplitAndJoinBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterEdit)->Unit(benchmark::kMillisecond);
// Second argument 1: the document's relayout alone.
BENCHMARK(BM_SplitUnderNestedWrappers)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
