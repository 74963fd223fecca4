// The HTML to DOCX writer against pandoc: for each corpus HTML page, a round of ours parses and
// lays out the page 800 pixels wide, writes it into a DOCX document (ImportDocument) and packs the
// package with the tests' package writer; a round of the peer runs "pandoc -f html -t docx" on the
// same file as a whole process, its package into a scratch file. Rounds alternate, one thread;
// the table gives both totals and their ratio (below 1: ours is faster). The Google Benchmark
// cases time a round of ours per page. With QV_BENCH_WRITE_DIR set, each page's package is also
// written into that folder (for comparisons with other readers), with the text the laid-out page
// shows beside it (NAME.shown.txt, UTF-8).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "markup/html_parser.h"
#include "peer_process.h"
#include "rtl/codepage.h"
#include "../tests/formats/docx_writer_fixture.h"
#include "quick.h"


namespace {

struct TInput {
  std::string Name, Path, HTML;
};

// The page's text as UTF-8: pages declaring another charset (arabic_newspapers is
// windows-1256) are decoded by it, as the viewer opens them.
std::string AsUTF8(const std::string& Bytes) {
  const int32_t cp = qv::THtmlParser::GetMetaCharsetCodepage(reinterpret_cast<const uint8_t*>(Bytes.data()),
                                                              int32_t(std::min<size_t>(Bytes.size(), 1 << 30)));
  if (cp <= 0 || cp == 65001 || !rtl::IsCodePageSupported(uint32_t(cp))) return Bytes;
  return rtl::UTF16ToUTF8(rtl::DecodeCodePage(Bytes, uint32_t(cp)));
}

const std::vector<TInput>& Inputs() {
  static const std::vector<TInput> inputs = [] {
    std::vector<TInput> r;
    const char* env = std::getenv("QV_CORPUS");
    const std::filesystem::path dir = (env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus") / "html";
    if (!std::filesystem::is_directory(dir)) return r;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() != ".html") continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      r.push_back({e.path().filename().string(), e.path().string(), AsUTF8(bytes)});
    }
    std::sort(r.begin(), r.end(), [](const TInput& A, const TInput& B) { return A.Name < B.Name; });
    // A quick run takes the first four pages (pandoc takes seconds over some of the others).
    if (qvbench::Quick() && r.size() > 4) r.resize(4);
    return r;
  }();
  return inputs;
}

size_t Ours(const TInput& In) {
  auto d = docxwrite::Written(In.HTML, 800);
  return docxwrite::PackageOf(*d).size();
}

bool HavePeer() {
  static const bool have = qvbench::HaveProgram("pandoc");
  return have;
}

void Peer(const TInput& In, const std::string& Out) {
  qvbench::RunQuiet({"pandoc", "-f", "html", "-t", "docx", "-o", Out, In.Path});
}

void PrintRatios() {
  if (!HavePeer()) {
    std::printf("pandoc is not installed: no comparison\n");
    return;
  }
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
  const std::string out = (base / ("qv_bench_html_to_docx_" + std::to_string(getpid()) + ".docx")).string();
  const int rounds = std::getenv("QV_BENCH_ROUNDS") ? std::atoi(std::getenv("QV_BENCH_ROUNDS")) : 5;
  std::printf("%-45s %12s %12s %8s\n", "page", "ours ms", "pandoc ms", "ratio");
  for (const TInput& in : Inputs()) {
    double ours = 0, peer = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(Ours(in));
      auto t1 = std::chrono::steady_clock::now();
      Peer(in, out);
      auto t2 = std::chrono::steady_clock::now();
      ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
      peer += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    std::printf("%-45s %12.1f %12.1f %8.3f\n", in.Name.c_str(), ours / rounds, peer / rounds, ours / peer);
    std::printf("RATIO\t%s (ours/pandoc)\t%.6f\t%.6f\t%.6g\t-\n", in.Name.c_str(), ours / rounds / 1000,
                peer / rounds / 1000, ours / peer);
  }
  std::filesystem::remove(out);
}

void BM_Write(benchmark::State& State, const TInput* In) {
  for (auto _ : State) benchmark::DoNotOptimize(Ours(*In));
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = std::getenv("QV_BENCH_WRITE_DIR"))
    for (const TInput& in : Inputs()) {
      auto html = docxwrite::LaidOut(in.HTML, 800);
      auto d = docxwrite::EmptyDocument();
      d->ImportDocument(html.get());
      std::ofstream(std::filesystem::path(dir) / (in.Name + ".docx"), std::ios::binary) << docxwrite::PackageOf(*d);
      std::ofstream(std::filesystem::path(dir) / (in.Name + ".shown.txt"), std::ios::binary) << rtl::UTF16ToUTF8(docxwrite::ShownText(*html));
    }
  for (const TInput& in : Inputs())
    benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_Write, &in)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  PrintRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
