// The editor's input on the largest HTML page of the corpus at 800 px, read-only as the viewer
// shows documents: select all and copy (the selected HTML and text into the in-memory
// clipboard), 1,000 Shift+Down presses from the top; and in an editable 1,000-paragraph page 30
// paragraph changes, each undone and redone. Layout is done once outside the timing; everything
// runs on one thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/windows/clipboard.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "rtl/strings.h"

// Select-all/copy and Shift+Down run on one shared read-only page, built on first use, so the
// caret and selection left by one benchmark are still there when the next begins. The undo
// benchmark has its own editable page and refills its history before each timed part.
static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string LargestCorpusPage() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html";
  std::filesystem::path best;
  uintmax_t size = 0;
  std::error_code ec;
  // With the error code overload a missing directory gives false instead of throwing. A directory
  // without .html files also ends in an empty string, because best stays empty and the stream
  // cannot open it.
  if (!std::filesystem::is_directory(dir, ec)) return std::string();
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".html" && f.file_size() > size) size = f.file_size(), best = f.path();
  std::ifstream in(best, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Members are destroyed in reverse order, so Editor goes first while the Host it was parented to
// still exists.
struct TPage {
  fmx::TControl Host;
  qv::THtmlEditor Editor;
  TPage(const std::string& Html, bool ReadOnly) {
    qv::RegisterElementKinds();
    qv::THtClipboard::UseMemoryStore(true);
    Editor.SetParent(&Host);
    Editor.SetBounds(0, 0, 800, 600);
    Editor.SetReadOnly(ReadOnly);
    Editor.HTML().SetText(rtl::UTF8ToUTF16(Html));
    Editor.Resize();
    Editor.CaretStart();
  }
};

// Only a built page is remembered: without a corpus each call searches again and returns null,
// which callers must check.
TPage* Corpus() {
  static TPage* page = nullptr;
  if (!page) {
    const std::string h = LargestCorpusPage();
    if (h.empty()) return nullptr;
    page = new TPage(h, true);  // kept for the whole run
  }
  return page;
}

void BM_SelectAllAndCopy(benchmark::State& state) {
  TPage* p = Corpus();
  if (!p) return state.SkipWithError("no corpus");
  size_t bytes = 0;
  for (auto _ : state) {
    p->Editor.SelectAll();
    p->Editor.CopySelectiontoClipboard();
    // Reset each round, so that the counter shows one copy and not the sum over all rounds.
    bytes = 0;
    for (const auto& f : qv::THtClipboard::MemoryFormats()) bytes += f.second.size();
  }
  state.counters["clipboard bytes"] = double(bytes);
  state.SetLabel("corpus page, 1 thread");
}

void BM_ShiftDown1000(benchmark::State& state) {
  TPage* p = Corpus();
  if (!p) return state.SkipWithError("no corpus");
  for (auto _ : state) {
    // Without this reset a second round would go on from where the first 1,000 presses ended.
    p->Editor.ResetSelection();
    p->Editor.CaretStart();
    for (int i = 0; i < 1000; ++i) {
      // Set anew for each press, so that nothing KeyDown may write into key or ch reaches the next
      // one.
      uint16_t key = 40;
      char16_t ch = 0;
      p->Editor.KeyDown(key, ch, fmx::TShiftState{fmx::ssShift});
    }
  }
  state.SetLabel("corpus page, 1,000 presses, 1 thread");
}

void BM_UndoRedo30(benchmark::State& state) {
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<p id=p" + std::to_string(i) + ">paragraph " + std::to_string(i) + " of the page</p>";
  // Built on the first call only; later calls reuse the page as the last round left it.
  static TPage page(html, false);
  qv::THtmlEditor& e = page.Editor;
  for (auto _ : state) {
    state.PauseTiming();
    // Both histories start empty, so that the 30 undos meet only this round's changes.
    e.History->Clear();
    e.RedoHistory->Clear();
    for (int i = 0; i < 30; ++i) {
      // Steps of 33 give 30 different paragraphs, from p0 to p957, all within the 1,000.
      qv::TElement* p = e.Doc()->GetElementbyId(rtl::UTF8ToUTF16("p" + std::to_string(i * 33)));
      // Called before the text is replaced, while the paragraph still has its old content.
      e.DocChanged(p, qv::eopOther, true);
      p->SetInnerHTML(u"changed");
    }
    // Laid out here, so that the first timed undo does not pay for the 30 changes.
    e.Refresh(false);
    state.ResumeTiming();
    for (int i = 0; i < 30; ++i) e.Undo();
    for (int i = 0; i < 30; ++i) e.Redo();
  }
  state.SetLabel("1,000 paragraphs, 30 undos and 30 redos, 1 thread");
}

}  // namespace

BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftDown1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedo30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
