// The editor's formatting commands on a 1,000-paragraph page at 800 px, each with the relayout it
// makes: bold, italic and a colour on word selections (TagSelection, SetSelectionCSS), every
// paragraph made a list item with SetListStyle and the list released with UnListSelection, 100
// single paragraphs made items and released, and 100 list items indented and outdented. The counters give the time of one command; everything
// runs on one thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"
#include "quick.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                              "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "dolore", "magna"};

// 1,000 paragraphs (or items of one list) of twelve words each.
std::string PageHtml(bool AsList) {
  std::string html = AsList ? "<ul>" : "";
  for (int p = 0; p < 1000; ++p) {
    html += AsList ? "<li id=p" + std::to_string(p) + ">" : "<p id=p" + std::to_string(p) + ">";
    for (int w = 0; w < 12; ++w) html += std::string(w ? " " : "") + kWords[(p * 7 + w * 3) % 16];
    html += AsList ? "</li>" : "</p>";
  }
  return html + (AsList ? "</ul>" : "");
}

struct TPage {
  fmx::TControl Host;
  std::unique_ptr<qv::THtmlEditor> Editor;
  explicit TPage(bool AsList) {
    qv::RegisterElementKinds();
    Editor = std::make_unique<qv::THtmlEditor>();
    Editor->SetParent(&Host);
    Editor->SetBounds(0, 0, 800, 600);
    Editor->HTML().SetText(rtl::UTF8ToUTF16(PageHtml(AsList)));
    Editor->Resize();
    Editor->CaretStart();
  }
  qv::TTextElement* TextOf(int I) {
    qv::TElement* p = Editor->Doc()->GetElementbyId(rtl::UTF8ToUTF16("p" + std::to_string(I)));
    while (p && !p->IsText()) p = p->ChildCount() > 0 ? p->GetChild(0) : nullptr;
    return static_cast<qv::TTextElement*>(p);
  }
  // The second word of paragraph I.
  void SelectWord(int I) {
    qv::TTextElement* t = TextOf(I);
    const size_t a = t->Content().find(u' ') + 1;
    const size_t b = t->Content().find(u' ', a);
    qv::TDocSelection* s = Editor->Selection();
    s->SetStartElement(t);
    s->StartPos = int32_t(a) + 1;
    s->SetEndElement(t);
    s->EndPos = int32_t(b) + 1;
    Editor->SetCurrent(t);
    Editor->Caret.CurrentChar = int32_t(b) + 1;
  }
};

// Seconds since Start, added to Sum.
void AddSince(std::chrono::steady_clock::time_point Start, double& Sum) {
  Sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The mean time of one command of a kind, as a counter in seconds (the output shows it in ms).
benchmark::Counter MeanOf(double Sum, int64_t Count) { return benchmark::Counter(Count ? Sum / double(Count) : 0); }

// A word of every tenth paragraph formatted, one command each; the page is made again (untimed)
// after every round, so that each round formats plain words.
template <typename F>
void WordCommands(benchmark::State& state, F Command, const char* Label) {
  auto page = std::make_unique<TPage>(false);
  int64_t commands = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; i += 10) {
      page->SelectWord(i);
      Command(*page->Editor);
      ++commands;
    }
    state.PauseTiming();
    page = std::make_unique<TPage>(false);
    state.ResumeTiming();
  }
  state.counters["per command"] =
      benchmark::Counter(double(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(Label);
}

void BM_Bold(benchmark::State& state) {
  WordCommands(state, [](qv::THtmlEditor& E) { E.TagSelection(u"b", u""); },
               "TagSelection b, 100 words of 1,000 paragraphs, 1 thread");
}

void BM_Italic(benchmark::State& state) {
  WordCommands(state, [](qv::THtmlEditor& E) { E.TagSelection(u"i", u""); },
               "TagSelection i, 100 words of 1,000 paragraphs, 1 thread");
}

void BM_Colour(benchmark::State& state) {
  WordCommands(state, [](qv::THtmlEditor& E) { E.SetSelectionCSS(u"color: #c00000"); },
               "SetSelectionCSS color, 100 words of 1,000 paragraphs, 1 thread");
}

// A command and the one that undoes it, each timed apart, on the page's selection or caret that
// Place makes (Place answers false when its round is done).
template <typename P, typename F, typename G>
void PairedCommands(benchmark::State& state, TPage& page, P Place, F First, G Second, const char* FirstName,
                    const char* SecondName, const char* Label) {
  qv::THtmlEditor& e = *page.Editor;
  int64_t commands = 0;
  double first = 0, second = 0;
  for (auto _ : state) {
    for (int round = 0; Place(page, round); ++round) {
      auto t0 = std::chrono::steady_clock::now();
      First(e);
      AddSince(t0, first);
      t0 = std::chrono::steady_clock::now();
      Second(e);
      AddSince(t0, second);
      commands += 2;
    }
  }
  state.counters["per command"] =
      benchmark::Counter(double(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters[FirstName] = MeanOf(first, commands / 2);
  state.counters[SecondName] = MeanOf(second, commands / 2);
  state.SetLabel(Label);
}

// The caret at the start of paragraph or item 5, 15, ..., 995.
bool CaretInEveryTenth(TPage& Page, int Round) {
  if (Round >= 100) return false;
  Page.Editor->Selection()->Clear();
  Page.Editor->SetCurrent(Page.TextOf(5 + 10 * Round));
  Page.Editor->Caret.CurrentChar = 1;
  return true;
}

void MakeList(qv::THtmlEditor& E) { E.SetListStyle(u"ul", u""); }
void Unlist(qv::THtmlEditor& E) { E.UnListSelection(); }

// All 1,000 paragraphs made items of one list and released again: two commands.
void BM_ListAndUnlist(benchmark::State& state) {
  TPage page(false);
  auto selectAll = [](TPage& Page, int Round) {
    if (Round > 0) return false;
    qv::TDocSelection* s = Page.Editor->Selection();
    s->SetStartElement(Page.TextOf(0));
    s->StartPos = 1;
    s->SetEndElement(Page.TextOf(999));
    s->EndPos = 2;
    Page.Editor->SetCurrent(Page.TextOf(999));
    return true;
  };
  PairedCommands(state, page, selectAll, MakeList, Unlist, "list s", "unlist s",
                 "SetListStyle ul + UnListSelection over 1,000 paragraphs, 1 thread");
}

// Every tenth paragraph made a list item alone (the caret in it) and released again.
void BM_ListAndUnlistOneParagraph(benchmark::State& state) {
  TPage page(false);
  PairedCommands(state, page, CaretInEveryTenth, MakeList, Unlist, "list s", "unlist s",
                 "SetListStyle ul + UnListSelection on 100 single paragraphs of 1,000, 1 thread");
}

// Every tenth item of a 1,000-item list indented under the one before and outdented again.
void BM_IndentOutdent(benchmark::State& state) {
  TPage page(true);
  PairedCommands(
      state, page, CaretInEveryTenth, [](qv::THtmlEditor& E) { E.IncreaseIdent(); },
      [](qv::THtmlEditor& E) { E.DecreaseIdent(); }, "indent s", "outdent s",
      "IncreaseIdent + DecreaseIdent on 100 items of 1,000, 1 thread");
}

}  // namespace

BENCHMARK(BM_Bold)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_Italic)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_Colour)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_ListAndUnlist)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_ListAndUnlistOneParagraph)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_IndentOutdent)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

BENCHMARK_MAIN();
