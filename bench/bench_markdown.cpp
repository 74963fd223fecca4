// Markdown to HTML: the CommonMark text repeated to 20 MB and the syntax documentation repeated
// 500 times, through the Markdown document (file bytes in, HTML out), beside cmark-gfm with its
// table, strikethrough and autolink extensions on the same bytes. One thread; the rounds of ours
// and of the peer alternate (the benchmarks are registered interleaved).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/text/markdown_document.h"
#include "rtl/stream.h"

#ifdef QV_HAVE_CMARK_GFM
#include "peers/cmark_gfm_peer.h"
#endif

namespace {

// A missing file gives an empty string, which Input passes on and the benchmarks report as an
// error.
std::string CorpusFile(const char* Name) {
  const char* env = std::getenv("QV_CORPUS");
  const std::string dir = env ? std::string(env) : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
  std::ifstream f(dir + "/md/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Which 0 selects the spec, any other value the syntax text. The first call builds both texts,
// whichever is asked for; this happens before the timed loops.
const std::string& Input(int Which) {
  static const std::string spec = [] {
    const std::string one = CorpusFile("commonmark-spec.md");
    std::string s;
    // Without this return the loop below would never end, since the string would grow by just two
    // line feeds a round until it reached 20 MiB.
    if (one.empty()) return s;
    while (s.size() < 20u << 20) s += one + "\n\n";
    return s;
  }();
  static const std::string syntax = [] {
    const std::string one = CorpusFile("markdown_documentation_syntax.md");
    std::string s;
    // The blank line after each copy keeps its last paragraph from running into the start of the
    // next copy.
    for (int i = 0; i < 500 && !one.empty(); ++i) s += one + "\n\n";
    return s;
  }();
  return Which == 0 ? spec : syntax;
}

void BM_Ours(benchmark::State& State) {
  const std::string& in = Input(int(State.range(0)));
  if (in.empty()) {
    State.SkipWithError("corpus not found");
    return;
  }
  // One converter serves all iterations, while the stream is made anew so that each conversion
  // reads from the first byte.
  qv::TMarkDownConverterInt c;
  for (auto _ : State) {
    rtl::TPointerStream s(reinterpret_cast<const uint8_t*>(in.data()), int64_t(in.size()));
    qv::String html = c.StreamtoHTML(s, nullptr);
    benchmark::DoNotOptimize(html.data());
  }
  // The rate counts Markdown bytes read, not HTML produced, for both converters.
  State.SetBytesProcessed(int64_t(State.iterations() * in.size()));
}

#ifdef QV_HAVE_CMARK_GFM
void BM_CmarkGfm(benchmark::State& State) {
  const std::string& in = Input(int(State.range(0)));
  if (in.empty()) {
    State.SkipWithError("corpus not found");
    return;
  }
  for (auto _ : State) {
    std::string html = CmarkGfmToHTML(in);
    benchmark::DoNotOptimize(html.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations() * in.size()));
}
#endif

// Each round registers both inputs, and for each input ours directly before the peer. With one
// iteration per registration, every name runs three times, spread over the whole run, so a slow
// spell of the machine is less likely to hit one side only.
void Register() {
  for (int round = 0; round < 3; ++round)
    for (int which = 0; which < 2; ++which) {
      const char* name = which == 0 ? "spec_20MB" : "syntax_x500";
      benchmark::RegisterBenchmark((std::string("BM_Markdown/ours/") + name).c_str(), BM_Ours)
          ->Arg(which)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
#ifdef QV_HAVE_CMARK_GFM
      benchmark::RegisterBenchmark((std::string("BM_Markdown/cmark-gfm/") + name).c_str(), BM_CmarkGfm)
          ->Arg(which)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come before the run, which covers only the benchmarks known by then.
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
