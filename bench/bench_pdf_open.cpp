// Opening PDF files as documents: load, decrypt where needed, walk the page tree and the outline
// and print the "qvtool pdf --info" lines, beside `pdfinfo -f 1 -l N -box` (poppler-utils) and,
// when installed, `mutool info` of the same files. Two sets: every corpus PDF (the encrypted ones
// with their passwords) and tracemonkey.pdf repeated 70 times (980 pages, written by qpdf with
// object streams). Rounds alternate between the programs; one thread throughout. "ratio" is
// pdfinfo's time over ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/pdf/pdf_document.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

// Times a full open of a list of PDFs against external programs started through the shell. The
// list is complete before any clock runs: Prepared opens every file once to learn its page count,
// which the pdfinfo command line needs. Compare then reads and opens each file again in every
// round, sums the seconds per program and turns the sums into counters. An empty list is how
// missing input reaches Compare, which reports the benchmark as skipped.
struct TFile {
  std::string Path, Password;
  int32_t Pages = 0;
};

TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Reads the file from disk on every call, so our time includes the reading, as the peers' does.
// The text's size is returned to give the caller a result it can keep from being optimised away.
size_t Open(const TFile& F) {
  TPDFDocument D;
  D.SetTextOnly(true);
  D.FPassword = rtl::UTF8ToUTF16(F.Password);
  D.LoadFromBytes(ReadFile(F.Path));
  return PDFInfoText(D).size();
}

TFile Prepared(const std::string& Path, const std::string& Password) {
  TFile F{Path, Password};
  TPDFDocument D;
  D.SetTextOnly(true);
  D.FPassword = rtl::UTF8ToUTF16(Password);
  D.LoadFromBytes(ReadFile(Path));
  F.Pages = D.PartCount();
  return F;
}

std::vector<TFile> CorpusFiles() {
  // Keyed by file name without its folder; a file with no row here is opened with an empty
  // password.
  static const std::map<std::string, std::string> Passwords = {
      {"issue3371.pdf", "ELXRTQWS"}, {"r4-aes-user-password.pdf", "asdfzxcv"}, {"r6-user-password.pdf", "asdfzxcv"}};
  std::vector<TFile> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  // The null test has to come first, because a std::string must not be built from a null pointer.
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    if (E.path().extension() != ".pdf") continue;
    auto P = Passwords.find(E.path().filename().string());
    Files.push_back(Prepared(E.path().string(), P == Passwords.end() ? "" : P->second));
  }
  return Files;
}

std::vector<TFile> BigFile() {
  const std::string Out = qvbench::Tracemonkey70("qv_bench_pdf_open", true);
  if (Out.empty()) return {};
  return {Prepared(Out, "")};
}

void Compare(benchmark::State& State, const std::vector<TFile>& Files) {
  if (Files.empty() || std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS), qpdf or pdfinfo missing");
    return;
  }
  const bool HaveMutool = std::system("mutool -v >/dev/null 2>&1") == 0;
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Pdfinfo = 0, Mutool = 0;
  int64_t Pages = 0;
  for (auto _ : State) {
    // Starts again each round, so the counter describes one pass: files of 14 and 6 pages give 20,
    // not 100 after five rounds.
    Pages = 0;
    auto t0 = Clock::now();
    for (const TFile& F : Files) {
      benchmark::DoNotOptimize(Open(F));
      Pages += F.Pages;
    }
    auto t1 = Clock::now();
    for (const TFile& F : Files) {
      const std::string Pw = F.Password.empty() ? "" : " -upw '" + F.Password + "'";
      // Without a range pdfinfo examines only the first page; -l with the file's own count makes
      // it visit them all, as in "-f 1 -l 980" for the big file.
      int rc = std::system(("pdfinfo -f 1 -l " + std::to_string(F.Pages) + " -box" + Pw + " '" + F.Path +
                            "' >/dev/null 2>&1")
                               .c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    if (HaveMutool)
      for (const TFile& F : Files) {
        const std::string Pw = F.Password.empty() ? "" : " -p '" + F.Password + "'";
        int rc = std::system(("mutool info" + Pw + " '" + F.Path + "' >/dev/null 2>&1").c_str());
        benchmark::DoNotOptimize(rc);
      }
    auto t3 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Pdfinfo += std::chrono::duration<double>(t2 - t1).count();
    Mutool += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = double(State.iterations());
  qvbench::PeerTimeCounters(State, Ours, Pdfinfo, "pdfinfo");
  State.counters["ratio"] = Ours > 0 ? Pdfinfo / Ours : 0;
  // Seconds over all rounds become milliseconds a round: 0.6 s in 5 rounds gives 120.
  if (HaveMutool) State.counters["mutool_ms"] = 1000 * Mutool / n;
  State.counters["files"] = double(Files.size());
  State.counters["pages"] = double(Pages);
}

// The library's own time column covers the whole loop body, peers included, so compare programs by
// the counters.
void BM_PdfOpenCorpusBesidePdfinfo(benchmark::State& State) { Compare(State, CorpusFiles()); }
BENCHMARK(BM_PdfOpenCorpusBesidePdfinfo)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

void BM_PdfOpen980PagesBesidePdfinfo(benchmark::State& State) { Compare(State, BigFile()); }
BENCHMARK(BM_PdfOpen980PagesBesidePdfinfo)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

BENCHMARK_MAIN();
