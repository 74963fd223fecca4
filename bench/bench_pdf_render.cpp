// PDF pages to PNG pictures at 72 dpi: each file opened through the engine's front door (convert,
// lay out at scale 0.75, paint through the screen canvas, encode the PNG in memory), beside
// `mutool draw -r 72` (mupdf-tools) and `pdftoppm -r 72 -png` (poppler-utils) of the same pages,
// whose PNG files go to a temporary folder. Two sets: every corpus PDF that opens without a
// password, and the pages of tracemonkey.pdf ten times over (twice in a quick run). Rounds
// alternate between the three programs; one thread throughout (the peers run as one process
// each, their start counted).
// "ours/mutool" and "ours/pdftoppm" divide our time by the peer's; the per-page figures divide by
// the pages drawn; "NAME:ours/mutool" and "NAME:ours/pdftoppm" are the same ratios of one file of
// the corpus set.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "fmx/bitmap.h"
#include "formats/engine.h"
#include "formats/pdf/pdf_document.h"
#include "pdf_bench_files.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

using TFile = qvbench::TPdfFile;

// Opens, lays out and paints the file; the bytes of its PNG picture.
int64_t Draw(const TFile& F) {
  std::unique_ptr<THtDocument> Doc = OpenDocument(rtl::UTF8ToUTF16(F.Path));
  TRenderOptions O;
  O.Scale = 0.75f;
  std::unique_ptr<THtBitmapFMX> B = RenderToBitmap(*Doc, O);
  rtl::TBytesStream S;
  B->Bitmap->SaveToStream(S);
  return S.Size();
}

std::vector<TFile> Tracemonkey10() {
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus) return {};
  const std::string P = std::string(Corpus) + "/pdf/tracemonkey.pdf";
  if (!fs::exists(P)) return {};
  return std::vector<TFile>(qvbench::Quick() ? 2 : 10, TFile{P, qvbench::PdfPageCount(P)});
}

void Compare(benchmark::State& State, const std::vector<TFile>& Files) {
  if (Files.empty() || std::system("mutool -v >/dev/null 2>&1") != 0 ||
      std::system("pdftoppm -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS), mutool or pdftoppm missing");
    return;
  }
  const fs::path Dir = fs::temp_directory_path() / "qv_bench_pdf_render";
  fs::create_directories(Dir);
  // The font configuration is read once, before the clock runs, as the viewer has it at start.
  fmx::TFontMap::System();
  StartEngine();
  using Clock = std::chrono::steady_clock;
  auto Seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  double Ours = 0, Mutool = 0, Poppler = 0;
  // Each file's times, summed over its copies and the rounds.
  std::map<std::string, std::array<double, 3>> PerFile;
  int64_t Pages = 0;
  for (auto _ : State) {
    Pages = 0;
    auto t0 = Clock::now();
    for (const TFile& F : Files) {
      auto a = Clock::now();
      int64_t n = Draw(F);
      benchmark::DoNotOptimize(n);
      PerFile[fs::path(F.Path).stem().string()][0] += Seconds(a, Clock::now());
      Pages += F.Pages;
    }
    auto t1 = Clock::now();
    for (const TFile& F : Files) {
      auto a = Clock::now();
      int rc = std::system(("mutool draw -q -r 72 -o '" + (Dir / "m%d.png").string() + "' '" + F.Path +
                            "' >/dev/null 2>&1")
                               .c_str());
      benchmark::DoNotOptimize(rc);
      PerFile[fs::path(F.Path).stem().string()][1] += Seconds(a, Clock::now());
    }
    auto t2 = Clock::now();
    for (const TFile& F : Files) {
      auto a = Clock::now();
      int rc = std::system(
          ("pdftoppm -r 72 -png '" + F.Path + "' '" + (Dir / "p").string() + "' >/dev/null 2>&1").c_str());
      benchmark::DoNotOptimize(rc);
      PerFile[fs::path(F.Path).stem().string()][2] += Seconds(a, Clock::now());
    }
    auto t3 = Clock::now();
    Ours += Seconds(t0, t1);
    Mutool += Seconds(t1, t2);
    Poppler += Seconds(t2, t3);
  }
  // Where a set has several files, each file's own ratios beside the set's.
  if (PerFile.size() > 1)
    for (const auto& [Name, T] : PerFile) {
      State.counters[Name + ":ours/mutool"] = T[1] > 0 ? T[0] / T[1] : 0;
      State.counters[Name + ":ours/pdftoppm"] = T[2] > 0 ? T[0] / T[2] : 0;
    }
  const double n = double(State.iterations());
  qvbench::PeerTimeCounters(State, Ours, Mutool, "mutool");
  State.counters["pdftoppm_ms"] = 1000 * Poppler / n;
  State.counters["ours/pdftoppm"] = Poppler > 0 ? Ours / Poppler : 0;
  State.counters["ours_ms_per_page"] = Pages ? 1000 * Ours / n / double(Pages) : 0;
  State.counters["mutool_ms_per_page"] = Pages ? 1000 * Mutool / n / double(Pages) : 0;
  State.counters["pdftoppm_ms_per_page"] = Pages ? 1000 * Poppler / n / double(Pages) : 0;
  State.counters["files"] = double(Files.size());
  State.counters["pages"] = double(Pages);
}

void BM_PdfRenderCorpusBesidePeers(benchmark::State& State) { Compare(State, qvbench::CorpusPdfFiles()); }
BENCHMARK(BM_PdfRenderCorpusBesidePeers)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

void BM_PdfRenderTracemonkeyTenTimesBesidePeers(benchmark::State& State) { Compare(State, Tracemonkey10()); }
BENCHMARK(BM_PdfRenderTracemonkeyTenTimesBesidePeers)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(2));

}  // namespace

BENCHMARK_MAIN();
