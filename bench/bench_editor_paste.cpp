// Pasting into an edited page of 1,000 paragraphs of corpus words at 800 px (bench/editor_bench_page.h),
// each paste through the in-memory clipboard and PastefromClipboard with the relayout it runs:
// the corpus's Wikipedia body as another program writes clipboard HTML (a header with the
// offsets and "SourceURL:", fragment markers) pasted into the middle of paragraph 500, once and
// twice over to show the cost growing with the fragment; and 1,000 small pastes at fixed places
// (the middle of paragraph k for k = 0 ... 999), in turn a bold word, two paragraphs and a table
// row copied out of its table. Everything runs on one thread; the counter gives one small paste.
// bench/editor_paste_vs_chromium.py runs Chromium's insertHTML of the same fragments beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/windows/clipboard.h"
#include "editor/windows/html_editor.h"
#include "editor_bench_page.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/strings.h"
#include "quick.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Clipboard HTML as desktop programs write it: a header of byte offsets (each written with ten
// digits, so that the header's length does not depend on them), the source's address, and the
// document with the fragment between its markers. Before and After stand around the markers.
std::string ClipboardHTML(const std::string& Fragment, const std::string& Before = "<html><body>",
                          const std::string& After = "</body></html>") {
  const char* const kHeader =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n"
      "SourceURL:https://en.wikipedia.org/wiki/Example\r\n";
  char probe[256];
  const size_t header = size_t(std::snprintf(probe, sizeof probe, kHeader, size_t(0), size_t(0), size_t(0), size_t(0)));
  const std::string start = Before + "<!--StartFragment-->", end = "<!--EndFragment-->" + After;
  const size_t startFragment = header + start.size(), endFragment = startFragment + Fragment.size();
  const size_t endHTML = endFragment + end.size();
  char head[256];
  std::snprintf(head, sizeof head, kHeader, header, endHTML, startFragment, endFragment);
  return head + start + Fragment + end;
}

// The three small pastes, in turn (the Chromium peer inserts the same fragments).
const std::string& SmallPaste(int K) {
  static const std::string pastes[3] = {
      ClipboardHTML("<b>bold</b>"),
      ClipboardHTML("<p>first pasted paragraph</p><p>second pasted paragraph</p>"),
      ClipboardHTML("<tr><td>cell one</td><td>cell two</td></tr>", "<html><body><table><tbody>",
                    "</tbody></table></body></html>"),
  };
  return pastes[K % 3];
}

struct TPastePage : bench_editor::TEditorPage {
  TPastePage() : TEditorPage(bench_editor::ParagraphsHtml()) { qv::THtClipboard::UseMemoryStore(true); }
  ~TPastePage() { qv::THtClipboard::UseMemoryStore(false); }
  // The caret after the first space from the middle of paragraph I's text on, where the peer puts
  // it (a caret position counts from 1).
  bool CaretInto(int I) {
    qv::TElement* p = Para(I);
    qv::TElement* t = p && p->ChildCount() > 0 ? p->GetChild(0) : nullptr;
    if (!t || !t->IsText()) return false;
    const qv::String& text = t->Content();
    const size_t space = text.find(u' ', text.size() / 2);
    const size_t offset = space == qv::String::npos ? 0 : space + 1;
    Editor.CarettoElement(t, int32_t(offset) + 1, true, false);
    return Editor.Current() == t;
  }
  void Paste(const std::string& Clip) {
    qv::THtClipboard::SetHTML(rtl::UTF8ToUTF16(Clip), qv::String(), qv::String());
    Editor.PastefromClipboard();
  }
};

void BM_PasteWikipediaMidParagraph(benchmark::State& State) {
  const std::string body = bench_editor::WikipediaBody(int(State.range(0)));
  if (body.size() < 1000 || bench_editor::ParagraphsHtml().empty()) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  const std::string clip = ClipboardHTML(body);
  for (auto _ : State) {
    State.PauseTiming();
    auto page = std::make_unique<TPastePage>();
    if (!page->CaretInto(500)) {
      State.SkipWithError("no caret");
      return;
    }
    State.ResumeTiming();
    page->Paste(clip);
    State.PauseTiming();
    benchmark::DoNotOptimize(page->Editor.Doc()->BodyElement->ChildCount());
    page.reset();
    State.ResumeTiming();
  }
  State.counters["fragment_bytes"] = double(body.size());
}
BENCHMARK(BM_PasteWikipediaMidParagraph)->Arg(1)->Arg(2)->MinTime(qvbench::MinTime(3))->Unit(benchmark::kMillisecond);

// A thousand pastes into one page (a hundred in a quick run).
const int kSmallPastes = qvbench::Quick() ? 100 : 1000;

void BM_ThousandSmallPastes(benchmark::State& State) {
  if (bench_editor::ParagraphsHtml().empty()) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  int64_t done = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto page = std::make_unique<TPastePage>();
    State.ResumeTiming();
    for (int k = 0; k < kSmallPastes; ++k) {
      if (!page->CaretInto(k)) continue;
      page->Paste(SmallPaste(k));
      ++done;
    }
    State.PauseTiming();
    page.reset();
    State.ResumeTiming();
  }
  State.counters["ms_per_paste"] =
      benchmark::Counter(double(done) / 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["pastes"] = double(done) / double(State.iterations());
}
BENCHMARK(BM_ThousandSmallPastes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
