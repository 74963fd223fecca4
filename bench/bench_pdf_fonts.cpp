// PDF fonts: every font resource of every page (with forms, patterns and annotations) of the
// corpus PDFs and of the 980-page file of the structure benchmark (tracemonkey.pdf 70 times with
// object streams, made by qpdf), each document opened and its fonts loaded with widths,
// encodings, ToUnicode maps and programs, beside `pdffonts` (poppler-utils), which opens the
// same files and reads every font of every page. Rounds alternate between the two programs;
// one thread throughout. "ratio" is ours over pdffonts's time.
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
#include "formats/pdf/pdf_fonts.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

struct TFile {
  std::string Path, Password;
};

TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

const std::map<std::string, std::string> Passwords = {
    {"issue3371.pdf", "ELXRTQWS"}, {"r4-aes-user-password.pdf", "asdfzxcv"}, {"r6-user-password.pdf", "asdfzxcv"}};

std::vector<TFile> CorpusFiles() {
  std::vector<TFile> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    if (E.path().extension() != ".pdf") continue;
    auto P = Passwords.find(E.path().filename().string());
    Files.push_back({E.path().string(), P == Passwords.end() ? "" : P->second});
  }
  return Files;
}

// tracemonkey.pdf 70 times with object streams, or nothing when the corpus or qpdf is missing.
std::vector<TFile> BigFile() {
  const std::string Out = qvbench::Tracemonkey70("qv_bench_pdf_fonts", true);
  if (Out.empty()) return {};
  return {{Out, ""}};
}

// Opens the document and loads every font of every page; the number of fonts.
int64_t LoadFonts(const TFile& File, int64_t& Pages) {
  TPDFDocument D;
  D.FPassword = String(File.Password.begin(), File.Password.end());
  try {
    D.LoadFromBytes(ReadFile(File.Path));
  } catch (const rtl::Exception&) {
    return 0;
  }
  int64_t Fonts = 0;
  for (auto& Page : D.Pages) {
    TPDFPageFonts F;
    LoadPageFonts(D, *Page->PageDict, F);
    Fonts += int64_t(F.Fonts.size());
    ++Pages;
  }
  return Fonts;
}

void Compare(benchmark::State& State, const std::vector<TFile>& Files) {
  if (Files.empty() || std::system("pdffonts -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS), qpdf or pdffonts missing");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Peer = 0;
  int64_t Fonts = 0, Pages = 0;
  for (auto _ : State) {
    Fonts = Pages = 0;
    auto T0 = Clock::now();
    for (const TFile& F : Files) Fonts += LoadFonts(F, Pages);
    auto T1 = Clock::now();
    for (const TFile& F : Files) {
      const std::string Cmd = "pdffonts" + (F.Password.empty() ? "" : " -upw '" + F.Password + "'") + " '" + F.Path +
                              "' >/dev/null 2>&1";
      int Rc = std::system(Cmd.c_str());
      benchmark::DoNotOptimize(Rc);
    }
    auto T2 = Clock::now();
    Ours += std::chrono::duration<double>(T1 - T0).count();
    Peer += std::chrono::duration<double>(T2 - T1).count();
  }
  qvbench::PeerTimeCounters(State, Ours, Peer, "pdffonts");
  State.counters["ratio"] = Peer > 0 ? Ours / Peer : 0;
  State.counters["files"] = double(Files.size());
  State.counters["pages"] = double(Pages);
  State.counters["fonts"] = double(Fonts);
}

void BM_PdfFontsCorpusBesidePdffonts(benchmark::State& State) { Compare(State, CorpusFiles()); }
void BM_PdfFontsTracemonkey70BesidePdffonts(benchmark::State& State) { Compare(State, BigFile()); }

}  // namespace

BENCHMARK(BM_PdfFontsCorpusBesidePdffonts)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));
BENCHMARK(BM_PdfFontsTracemonkey70BesidePdffonts)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

BENCHMARK_MAIN();
