// Inline formatting in the editor, one thread: on a 1,000-paragraph page at 800 px (words from
// the corpus) one word of every paragraph wrapped in "b" with WrapbyTag, alone and with the
// document laid out again after each wrap; and one text of 1 MB with 10,000 ranges wrapped as
// one command (the tree renewed once at its end), from the last range to the first, where each
// split copies only the pieces it makes, and from the first to the last.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/strings.h"
#include "quick.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Words of the corpus's HTML pages (their text between tags), or generated ones without it.
std::vector<std::string> CorpusWords(size_t Want) {
  std::vector<std::string> words;
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html";
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec))
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      if (f.path().extension() != ".html") continue;
      std::ifstream in(f.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      const std::string t = s.str();
      bool inTag = false;
      std::string w;
      for (char c : t) {
        if (c == '<') inTag = true;
        if (!inTag && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
          w += c;
        } else {
          if (w.size() >= 3) words.push_back(w);
          w.clear();
        }
        if (c == '>') inTag = false;
        if (words.size() >= Want) return words;
      }
    }
  for (size_t i = words.size(); i < Want; ++i) words.push_back("word" + std::to_string(i % 97));
  return words;
}

struct TPage {
  fmx::TControl Host;
  qv::THtmlEditor Editor;
  explicit TPage(const std::string& Html) {
    qv::RegisterElementKinds();
    Editor.SetParent(&Host);
    Editor.SetBounds(0, 0, 800, 600);
    Editor.HTML().SetText(rtl::UTF8ToUTF16(Html));
    Editor.Resize();
  }
};

std::string ParagraphPage() {
  const std::vector<std::string> words = CorpusWords(12000);
  std::string html;
  size_t k = 0;
  for (int p = 0; p < 1000; ++p) {
    html += "<p>";
    for (int w = 0; w < 12; ++w) html += (w ? " " : "") + words[k++ % words.size()];
    html += "</p>";
  }
  return html;
}

// The texts of the page's paragraphs, in order.
std::vector<qv::TTextElement*> ParagraphTexts(qv::THtmlEditor& E) {
  std::vector<qv::TTextElement*> r;
  for (qv::TElement* e = E.Doc()->NextElement(); e; e = e->NextElement())
    if (e->IsText() && e->GetParent() && e->GetParent()->Tag() == u"p") r.push_back(static_cast<qv::TTextElement*>(e));
  return r;
}

// Wraps the second word of every paragraph in "b"; with Relayout the document is laid out
// again after each wrap.
void WrapWords(benchmark::State& state, bool Relayout) {
  const std::string html = ParagraphPage();
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<TPage>(html);
    std::vector<qv::TTextElement*> texts = ParagraphTexts(page->Editor);
    state.ResumeTiming();
    for (qv::TTextElement* t : texts) {
      const qv::String& c = t->Content();
      const size_t a = c.find(u' '), b = c.find(u' ', a + 1);
      qv::WrapbyTag(&page->Editor, t, u"b", qv::String(), qv::String(), qv::String(), int32_t(a) + 2, int32_t(b));
      if (Relayout) page->Editor.Refresh(false);
    }
    if (!Relayout) page->Editor.Refresh(false);
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.counters["edits"] = 1000;
  state.SetLabel(Relayout ? "1,000 paragraphs, a relayout after each wrap, 1 thread"
                          : "1,000 paragraphs, one relayout at the end, 1 thread");
}

void BM_WrapWordPerParagraph(benchmark::State& state) { WrapWords(state, false); }
void BM_WrapWordPerParagraphRelayoutEach(benchmark::State& state) { WrapWords(state, true); }

// 10,000 ranges of a 1 MB text in one paragraph, each two characters long, then one renewal.
void WrapRanges(benchmark::State& state, bool Backwards) {
  std::string text;
  text.reserve(1 << 20);
  const std::vector<std::string> words = CorpusWords(200000);
  for (size_t k = 0; text.size() < (1u << 20); ++k) text += words[k % words.size()] + " ";
  text.resize(1 << 20);
  const std::string html = "<p>" + text + "</p>";
  const int32_t n = 10000, step = int32_t(text.size()) / n;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<TPage>(html);
    qv::TTextElement* t = ParagraphTexts(page->Editor).front();
    state.ResumeTiming();
    if (Backwards) {
      qv::TTextElement* front = t;
      for (int32_t k = n - 1; k >= 0; --k) {
        qv::WrapbyTag(&page->Editor, front, u"b", qv::String(), qv::String(), qv::String(), k * step + 2, k * step + 3);
        front = static_cast<qv::TTextElement*>(front->GetParent()->Previous());
      }
    } else {
      qv::TElement* rest = t;
      for (int32_t k = 0; k < n && rest; ++k)
        rest = qv::WrapbyTag(&page->Editor, static_cast<qv::TTextElement*>(rest), u"b", qv::String(), qv::String(),
                             qv::String(), 2, 3);
    }
    page->Editor.Refresh(false);
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.SetLabel(Backwards ? "1 MB, 10,000 ranges from the last, one renewal, 1 thread"
                           : "1 MB, 10,000 ranges from the first, one renewal, 1 thread");
}

void BM_Wrap10000RangesBackwards(benchmark::State& state) { WrapRanges(state, true); }
void BM_Wrap10000RangesForwards(benchmark::State& state) { WrapRanges(state, false); }

}  // namespace

BENCHMARK(BM_WrapWordPerParagraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapWordPerParagraphRelayoutEach)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Wrap10000RangesBackwards)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(2));
BENCHMARK(BM_Wrap10000RangesForwards)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
