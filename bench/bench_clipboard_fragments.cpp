// The preparation of pasted content, one thread: the corpus's Wikipedia page as clipboard HTML
// ("SourceURL:" header, fragment markers around the body) cut, parsed once, cleaned, its picture
// sources joined and its formatting cleared, written once; the same fragment twice and four times
// over to show the cost growing with the fragment, beside parsing and writing it alone; the
// cleaning pass alone; and 10 MB of plain text lines made into paragraphs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/clipboard_fragments.h"
#include "markup/html_node.h"
#include "rtl/strings.h"

namespace {

std::string CorpusPage() {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path file =
      std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html" / "wikipedia.html";
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page's body Copies times over, as a browser puts a selection on the clipboard.
const qv::String& Clipboard(int Copies) {
  static qv::String made[5];
  qv::String& c = made[Copies];
  if (!c.empty()) return c;
  const qv::String page = rtl::UTF8ToUTF16(CorpusPage());
  size_t b = page.find(u"<body");
  b = b == qv::String::npos ? 0 : page.find(u'>', b) + 1;
  size_t e = page.rfind(u"</body>");
  if (e == qv::String::npos || e < b) e = page.size();
  const qv::String body = page.substr(b, e - b);
  c = u"Version:0.9\r\nStartHTML:0000000105\r\nSourceURL:https://en.wikipedia.org/wiki/Page\r\n"
      u"<html><body>\r\n<!--StartFragment-->";
  for (int i = 0; i < Copies; ++i) c += body;
  c += u"<!--EndFragment-->\r\n</body></html>";
  return c;
}

void BM_PrepareClipboardFragment(benchmark::State& State) {
  const qv::String& clip = Clipboard(int(State.range(0)));
  if (clip.size() < 1000) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  for (auto _ : State) {
    qv::String html = clip;
    const qv::String base = qv::ClipboardSourceBase(html);
    qv::CutClipboardFragment(html);
    qv::PrepareFragmentTree(html, base, true);
    benchmark::DoNotOptimize(html.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(clip.size() * sizeof(char16_t)));
}
BENCHMARK(BM_PrepareClipboardFragment)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Beside it, what parsing and writing the same fragment cost alone.
void BM_ParseAndWriteOnly(benchmark::State& State) {
  qv::String html = Clipboard(int(State.range(0)));
  qv::CutClipboardFragment(html);
  for (auto _ : State) {
    qv::THtmlNode root;
    root.Parse(html);
    benchmark::DoNotOptimize(root.InnerHTML().data());
  }
}
BENCHMARK(BM_ParseAndWriteOnly)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_CleanOutsideFragment(benchmark::State& State) {
  const qv::String& clip = Clipboard(1);
  if (clip.size() < 1000) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(qv::CleanOutsideFragmentHTML(clip).data());
}
BENCHMARK(BM_CleanOutsideFragment)->Unit(benchmark::kMillisecond);

void BM_TextToPasteHTML(benchmark::State& State) {
  qv::String text;
  while (text.size() < (size_t(10) << 20) / sizeof(char16_t)) text += u"a line of  plain text\n\n";
  const qv::THtEditorOptions options{qv::eoPasteTextBlockAsPara};
  for (auto _ : State) {
    qv::String t = text;
    qv::TextToPasteHTML(t, options);
    benchmark::DoNotOptimize(t.data());
  }
}
BENCHMARK(BM_TextToPasteHTML)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
