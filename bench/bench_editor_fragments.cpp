// Fragments put into an edited 1,000-paragraph page at 800 px, one thread: the corpus's Wikipedia
// body (cleaned as a paste cleans it) analysed alone, and analysed and inserted with
// InsertFragment into the middle of paragraph 500, once and twice over to show the cost growing
// with the fragment; and 1,000 small inline runs (a bold word) put in at fixed places with
// InsertInlineNodes, each with the relayout it asks for; and the schema filter over 50,000 and
// 100,000 refused elements. The counters give one insertion's time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "editor/clipboard_fragments.h"
#include "editor/html_analyzer.h"
#include "editor/windows/html_editor.h"
#include "editor_bench_page.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The Wikipedia page's body, Copies times over, through the cleaning pass of pasted HTML.
const qv::String& Fragment(int Copies) {
  static qv::String made[3];
  qv::String& f = made[Copies];
  if (!f.empty()) return f;
  const qv::String body = rtl::UTF8ToUTF16(bench_editor::WikipediaBody(Copies));
  f = qv::CleanOutsideFragmentHTML(body);
  return f;
}

// The page: 1,000 paragraphs of twelve made-up words each.
std::string PageHTML() {
  std::string html;
  for (int p = 0; p < 1000; ++p) {
    html += "<p id=p" + std::to_string(p) + ">";
    for (int w = 0; w < 12; ++w) html += (w ? " w" : "w") + std::to_string(p * 12 + w);
    html += "</p>";
  }
  return html;
}

struct TEditorPage {
  fmx::TControl Host;
  qv::THtmlEditor Editor;
  TEditorPage() {
    qv::RegisterElementKinds();
    Editor.SetParent(&Host);
    Editor.SetBounds(0, 0, 800, 600);
  }
  void Load() {
    Editor.HTML().SetText(rtl::UTF8ToUTF16(PageHTML()));
    Editor.Resize();
  }
  // The caret in the middle of paragraph I's text.
  bool CaretInto(int I) {
    qv::TElement* p = Editor.Doc()->GetElementbyId(rtl::UTF8ToUTF16("p" + std::to_string(I)));
    qv::TElement* t = p && p->ChildCount() > 0 ? p->GetChild(0) : nullptr;
    if (!t || !t->IsText()) return false;
    Editor.CarettoElement(t, int32_t(t->Content().size() / 2) + 1, true, false);
    return Editor.Current() == t;
  }
};

TEditorPage& Page() {
  static TEditorPage page;
  return page;
}

void BM_AnalyzeFragment(benchmark::State& State) {
  const qv::String& f = Fragment(int(State.range(0)));
  if (f.size() < 1000) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  for (auto _ : State) {
    qv::THtmlAnalyzer a(f);
    benchmark::DoNotOptimize(a.HasBlocks());
  }
}
BENCHMARK(BM_AnalyzeFragment)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_InsertFragmentMidParagraph(benchmark::State& State) {
  const qv::String& f = Fragment(int(State.range(0)));
  if (f.size() < 1000) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  TEditorPage& page = Page();
  for (auto _ : State) {
    State.PauseTiming();
    page.Load();
    if (!page.CaretInto(500)) {
      State.SkipWithError("no caret");
      return;
    }
    State.ResumeTiming();
    qv::THtmlAnalyzer a(f);
    benchmark::DoNotOptimize(page.Editor.InsertFragment(a));
  }
}
BENCHMARK(BM_InsertFragmentMidParagraph)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ThousandSmallInlineRuns(benchmark::State& State) {
  TEditorPage& page = Page();
  int64_t done = 0;
  for (auto _ : State) {
    State.PauseTiming();
    page.Load();
    State.ResumeTiming();
    for (int k = 0; k < 1000; ++k) {
      if (!page.CaretInto(k)) continue;
      qv::THtmlAnalyzer a(u"<b>bold</b>");
      page.Editor.RemoveRedundantInline(a, page.Editor.Current());
      benchmark::DoNotOptimize(page.Editor.InsertInlineNodes(a.Node(), a.Node()));
      ++done;
    }
  }
  State.counters["ms_per_insert"] =
      benchmark::Counter(double(done) / 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandSmallInlineRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

// The schema filter over N refused elements in one span (under "p" only "b" is allowed): one
// rebuild of the child list, so twice the elements cost twice the time.
void BM_FilterBySchema(benchmark::State& State) {
  TEditorPage& page = Page();
  const int n = int(State.range(0));
  qv::String many;
  for (int i = 0; i < n; ++i) many += u"<i>a</i>";
  for (auto _ : State) {
    State.PauseTiming();
    page.Editor.HTML().SetText(u"<p id=p>x</p>");
    page.Editor.Resize();
    page.Editor.EditorSchema = std::make_unique<qv::THtEditorSchema>(
        u"<xs:schema xmlns:xs=\"x\"><xs:element name=\"p\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
        u"<xs:element ref=\"b\"/></xs:choice></xs:complexType></xs:element></xs:schema>");
    qv::TElement* p = page.Editor.Doc()->GetElementbyId(u"p");
    qv::TElement* span = p->InsertHTML(u"<span></span>");
    span->SetInnerHTML(many);
    State.ResumeTiming();
    page.Editor.FilterBySchema(span);
    benchmark::DoNotOptimize(span->ChildCount());
    State.PauseTiming();
    page.Editor.EditorSchema.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_FilterBySchema)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
