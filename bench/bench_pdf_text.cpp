// The plain text of PDF files (ConvertFileToText, the text-only interpreter loop) beside
// `pdftotext -raw` (poppler-utils) of the same files. Two sets: every corpus PDF that opens
// without a password, and tracemonkey.pdf repeated 70 times (980 pages, written by qpdf).
// Rounds alternate between the programs; one thread throughout. "ratio" is pdftotext's time over
// ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "formats/pdf/pdf_document.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

// Measures text extraction from a list of file paths against an external program doing the same
// job. The corpus list is filtered by really loading each candidate, and this happens before
// Compare starts its clocks. In each round Compare converts all files with our engine, then runs
// the peer once per file, and keeps one running sum of seconds for each side.
TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Decides by a trial load with no password set. Every rtl::Exception counts as a no, so a file
// whose load fails for another reason is left out too; other exception types pass through to the
// caller.
bool OpensWithoutPassword(const std::string& Path) {
  try {
    TPDFDocument D;
    D.LoadFromBytes(ReadFile(Path));
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  // The extension is tested first, so files of other kinds are never loaded.
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf"))
    if (E.path().extension() == ".pdf" && OpensWithoutPassword(E.path().string())) Files.push_back(E.path().string());
  return Files;
}

std::vector<std::string> BigFile() {
  const std::string Out = qvbench::Tracemonkey70("qv_bench_pdf_text", false);
  if (Out.empty()) return {};
  return {Out};
}

void Compare(benchmark::State& State, const std::vector<std::string>& Files) {
  if (Files.empty() || std::system("pdftotext -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS), qpdf or pdftotext missing");
    return;
  }
  // Called ahead of the loop to keep the engine's start out of the first round's time.
  StartEngine();
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Peer = 0;
  int64_t Chars = 0;
  for (auto _ : State) {
    Chars = 0;
    auto t0 = Clock::now();
    for (const std::string& F : Files) Chars += int64_t(ConvertFileToText(rtl::UTF8ToUTF16(F)).size());
    benchmark::DoNotOptimize(Chars);
    auto t1 = Clock::now();
    for (const std::string& F : Files) {
      // The first /dev/null is pdftotext's output file; without it the program would write a .txt
      // file beside each PDF.
      int rc = std::system(("pdftotext -raw '" + F + "' /dev/null >/dev/null 2>&1").c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Peer += std::chrono::duration<double>(t2 - t1).count();
  }
  qvbench::PeerTimeCounters(State, Ours, Peer, "pdftotext");
  // Both sums cover the same rounds, so no division by their number is needed: 3 s for the peer
  // and 1.5 s for us give 2. The test avoids dividing by zero.
  State.counters["ratio"] = Ours > 0 ? Peer / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["chars"] = double(Chars);
}

void BM_PdfTextCorpusBesidePdftotext(benchmark::State& State) { Compare(State, CorpusFiles()); }
BENCHMARK(BM_PdfTextCorpusBesidePdftotext)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

void BM_PdfText980PagesBesidePdftotext(benchmark::State& State) { Compare(State, BigFile()); }
BENCHMARK(BM_PdfText980PagesBesidePdftotext)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

}  // namespace

BENCHMARK_MAIN();
