// PDF pages drawn as HTML with one SVG each (TPDFPage::WriteHTML, no raster), beside
// `mutool draw -F svg` (mupdf-tools) of the same pages. Two sets: every corpus PDF that opens
// without a password, and tracemonkey.pdf repeated 70 times (980 pages, written by qpdf).
// Rounds alternate between the programs; one thread throughout. "ratio" is mutool's time over
// ours; the per-page figures divide by the pages drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/pdf/pdf_document.h"
#include "foundation/fast_string.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

using TFile = qvbench::TPdfFile;
using qvbench::ReadFileBytes;

// Opens the file and writes every page block; the characters written.
int64_t Draw(const TFile& F) {
  TPDFDocument D;
  D.LoadFromBytes(ReadFileBytes(F.Path));
  int64_t n = 0;
  for (auto& P : D.Pages) {
    TFastString Out(65536);
    P->WriteHTML(Out);
    n += Out.TotalLength();
  }
  return n;
}

std::vector<TFile> CorpusFiles() { return qvbench::CorpusPdfFiles(); }

std::vector<TFile> BigFile() {
  const std::string Out = qvbench::Tracemonkey70("qv_bench_pdf_svg", false);
  if (Out.empty()) return {};
  return {{Out, qvbench::PdfPageCount(Out)}};
}

void Compare(benchmark::State& State, const std::vector<TFile>& Files) {
  if (Files.empty() || std::system("mutool -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS), qpdf or mutool missing");
    return;
  }
  const fs::path Dir = fs::temp_directory_path() / "qv_bench_pdf_svg" / "mutool";
  fs::create_directories(Dir);
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Mutool = 0;
  int64_t Pages = 0, Chars = 0;
  for (auto _ : State) {
    Pages = 0;
    auto t0 = Clock::now();
    for (const TFile& F : Files) {
      Chars = Draw(F);
      benchmark::DoNotOptimize(Chars);
      Pages += F.Pages;
    }
    auto t1 = Clock::now();
    for (const TFile& F : Files) {
      int rc = std::system(
          ("mutool draw -q -F svg -o '" + (Dir / "page%d.svg").string() + "' '" + F.Path + "' >/dev/null 2>&1").c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Mutool += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = double(State.iterations());
  qvbench::PeerTimeCounters(State, Ours, Mutool, "mutool");
  State.counters["ours_ms_per_page"] = Pages ? 1000 * Ours / n / double(Pages) : 0;
  State.counters["mutool_ms_per_page"] = Pages ? 1000 * Mutool / n / double(Pages) : 0;
  State.counters["ratio"] = Ours > 0 ? Mutool / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["pages"] = double(Pages);
}

void BM_PdfSvgCorpusBesideMutool(benchmark::State& State) { Compare(State, CorpusFiles()); }
BENCHMARK(BM_PdfSvgCorpusBesideMutool)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

// Not in a quick run: mutool takes most of a minute over the 980 pages.
void BM_PdfSvg980PagesBesideMutool(benchmark::State& State) { Compare(State, BigFile()); }
[[maybe_unused]] const bool kBigFile =
    !qvbench::Quick() &&
    benchmark::RegisterBenchmark("BM_PdfSvg980PagesBesideMutool", BM_PdfSvg980PagesBesideMutool)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
