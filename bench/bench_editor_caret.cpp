// The editor's caret on the largest HTML page of the corpus (and the Node.js API page when it is
// installed) at 800 px, read-only as the viewer shows documents: 1,000 placements at fixed
// points, a CaretDown walk from the start to the end (and over the page twice over, to show
// that the walk grows linearly), and CaretNextWord over the first 10,000 words. Layout is done
// once outside the timing; everything runs on one thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string ReadFile(const std::filesystem::path& P) {
  std::ifstream f(P, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The largest page of the corpus's html folder; empty without a corpus.
std::filesystem::path LargestCorpusPage() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html";
  std::filesystem::path best;
  uintmax_t size = 0;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return best;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".html" && f.file_size() > size) size = f.file_size(), best = f.path();
  return best;
}

struct TPage {
  fmx::TControl Host;
  qv::THtmlEditor Editor;
  explicit TPage(const std::string& Html) {
    qv::RegisterElementKinds();
    Editor.SetParent(&Host);
    Editor.SetBounds(0, 0, 800, 600);
    Editor.SetReadOnly(true);
    Editor.SetOptions(qv::THtEditorOptions{qv::eoCaretVisible, qv::eoAnimateCaret, qv::eoAddColMarks, qv::eoAddRowMarks});
    Editor.HTML().SetText(rtl::UTF8ToUTF16(Html));
    Editor.Resize();
    Editor.CaretStart();
  }
};

std::string PageHtml(int64_t Which) {
  if (Which == 2) {
    const std::filesystem::path node = "/usr/share/doc/nodejs/api/all.html";
    return std::filesystem::exists(node) ? ReadFile(node) : std::string();
  }
  const std::filesystem::path p = LargestCorpusPage();
  if (p.empty()) return std::string();
  const std::string h = ReadFile(p);
  return Which == 1 ? h + h : h;
}

TPage* Page(int64_t Which) {
  static TPage* pages[3] = {nullptr, nullptr, nullptr};
  if (!pages[Which]) {
    const std::string h = PageHtml(Which);
    if (h.empty()) return nullptr;
    pages[Which] = new TPage(h);  // kept for the whole run
  }
  return pages[Which];
}

const char* PageName(int64_t Which) { return Which == 0 ? "corpus page" : Which == 1 ? "corpus page twice" : "nodejs api/all.html"; }

void BM_SetCarettoPoint(benchmark::State& state) {
  TPage* p = Page(state.range(0));
  if (!p) return state.SkipWithError("page not found");
  // The first hit test after a layout builds the document's hit index (a shown page has it
  // from its first paint): built before the timing, as the peer's page is painted before.
  p->Editor.SetCarettoPoint(1, 1);
  for (auto _ : state) {
    // 1,000 points on a grid over the view.
    for (int i = 0; i < 1000; ++i) p->Editor.SetCarettoPoint(float(13 + (i * 37) % 780), float(7 + (i * 53) % 590));
  }
  state.SetLabel(std::string(PageName(state.range(0))) + ", 1,000 points, 1 thread");
}

void BM_CaretDownWalk(benchmark::State& state) {
  TPage* p = Page(state.range(0));
  if (!p) return state.SkipWithError("page not found");
  int64_t lines = 0;
  for (auto _ : state) {
    p->Editor.CaretStart();
    lines = 0;
    while (p->Editor.CaretDown() && lines < 10000000) ++lines;
  }
  state.counters["lines"] = double(lines);
  state.SetLabel(std::string(PageName(state.range(0))) + ", start to end, 1 thread");
}

void BM_CaretNextWord(benchmark::State& state) {
  TPage* p = Page(state.range(0));
  if (!p) return state.SkipWithError("page not found");
  for (auto _ : state) {
    p->Editor.CaretStart();
    for (int i = 0; i < 10000; ++i) p->Editor.CaretNextWord();
  }
  // How far the words went, as a document position.
  state.counters["end position"] = double(p->Editor.AbsoluteCaretPosition());
  state.SetLabel(std::string(PageName(state.range(0))) + ", 10,000 words, 1 thread");
}

}  // namespace

// --caret_points=PAGE: instead of timing, prints where a click puts the caret at each point of
// a 20 x 20 grid over the view, and where CaretDown and CaretUp take it from there, one JSON
// object a line (tools/caret_fidelity.py compares them with headless Chromium's).
// The caret as JSON members: the text of its element, how many elements of the same text come
// before it, and its offset from 0.
std::string CaretJSON(qv::THtmlEditor& Editor) {
  qv::TElement* e = Editor.Current();
  std::string text;
  int occurrence = 0;
  if (e && e->IsText()) {
    const qv::String& t = static_cast<qv::TTextElement*>(e)->Text;
    text = rtl::UTF16ToUTF8(t);
    for (qv::TElement* o = e->Document->NextElement(); o && o != e; o = o->NextElement())
      if (o->IsText() && static_cast<qv::TTextElement*>(o)->Text == t) ++occurrence;
  }
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      quoted += buf;
    } else {
      quoted += c;
    }
  }
  return "\"text\": \"" + quoted + "\", \"occ\": " + std::to_string(occurrence) +
         ", \"offset\": " + std::to_string(e && e->IsText() ? Editor.Caret.CurrentChar - 1 : -1);
}

int PrintCaretPoints(const std::string& Path) {
  TPage p(ReadFile(Path));
  p.Editor.SetReadOnly(true);
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 20; ++col) {
      const int x = 20 + col * 38, y = 10 + row * 29;
      p.Editor.SetCarettoPoint(float(x), float(y));
      const std::string at = CaretJSON(p.Editor);
      p.Editor.CaretDown();
      const std::string down = CaretJSON(p.Editor);
      p.Editor.SetCarettoPoint(float(x), float(y));
      p.Editor.CaretUp();
      printf("{\"x\": %d, \"y\": %d, %s, \"down\": {%s}, \"up\": {%s}}\n", x, y, at.c_str(), down.c_str(),
             CaretJSON(p.Editor).c_str());
    }
  return 0;
}

BENCHMARK(BM_SetCarettoPoint)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretDownWalk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretNextWord)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--caret_points=", 0) == 0) return PrintCaretPoints(argv[i] + 15);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
