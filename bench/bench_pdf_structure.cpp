// The PDF file structure: load the cross-reference, resolve every object it lists and decode
// every stream, beside `qpdf --check` of the same files (which reads every object and decodes
// every stream). Two sets: tracemonkey.pdf repeated 70 times and written with object streams
// (qpdf), and every unencrypted corpus PDF. Rounds alternate between the two programs; one
// thread throughout. "ratio" is qpdf's time over ours, "ours/qpdf" its inverse for the table of
// all benchmarks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Loads, resolves and decodes everything; the number of objects resolved.
int64_t ReadEverything(const TBytes& Data, int64_t& Streams) {
  TPDFFileStructure F(Data);
  F.Load();
  std::vector<int32_t> Listed;
  Listed.reserve(F.XRefMap.size());
  for (const auto& [N, Where] : F.XRefMap) Listed.push_back(N);
  int64_t Objects = 0;
  for (int32_t N : Listed) {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    if (!I) continue;
    ++Objects;
    if (auto* S = dynamic_cast<TPDFStreamObject*>(I->Value.get())) {
      try {
        S->EnsureDecoded();
        ++Streams;
      } catch (const rtl::Exception&) {
      }
    }
  }
  return Objects;
}

const std::string& WorkDir() {
  static std::string Dir = [] {
    fs::path D = fs::temp_directory_path() / "qv_bench_pdf_structure";
    fs::create_directories(D);
    return D.string();
  }();
  return Dir;
}

// tracemonkey.pdf 70 times with object streams, or empty when the corpus or qpdf is missing.
std::vector<std::string> BigFile() {
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus) return {};
  std::string Src = std::string(Corpus) + "/pdf/tracemonkey.pdf";
  if (!fs::exists(Src)) return {};
  std::string Out = WorkDir() + "/tracemonkey70_objstm.pdf";
  if (!fs::exists(Out)) {
    std::string Cmd = "qpdf --empty --object-streams=generate --pages";
    for (int i = 0; i < 70; ++i) Cmd += " '" + Src + "'";
    Cmd += " -- '" + Out + "' 2>/dev/null";
    if (std::system(Cmd.c_str()) != 0 && !fs::exists(Out)) return {};
  }
  return {Out};
}

// Every corpus PDF that opens without a password.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    if (E.path().extension() != ".pdf") continue;
    TPDFFileStructure F(ReadFile(E.path().string()));
    F.Load();
    if (!F.EncryptTrailer) Files.push_back(E.path().string());
  }
  return Files;
}

void Compare(benchmark::State& State, const std::vector<std::string>& Files) {
  if (Files.empty() || std::system("qpdf --version >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS) or qpdf missing");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Peer = 0;
  int64_t Objects = 0, Streams = 0, Bytes = 0;
  for (auto _ : State) {
    Objects = Streams = 0;
    auto t0 = Clock::now();
    for (const auto& File : Files) {
      TBytes Data = ReadFile(File);
      Objects += ReadEverything(Data, Streams);
      Bytes += int64_t(Data.size());
    }
    auto t1 = Clock::now();
    for (const auto& File : Files) {
      int rc = std::system(("qpdf --check '" + File + "' >/dev/null 2>&1").c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Peer += std::chrono::duration<double>(t2 - t1).count();
  }
  qvbench::PeerTimeCounters(State, Ours, Peer, "qpdf_check", "qpdf");
  State.counters["ratio"] = Ours > 0 ? Peer / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["objects"] = double(Objects);
  State.counters["streams"] = double(Streams);
  State.SetBytesProcessed(Bytes);
}

void BM_PdfStructureTracemonkey70BesideQpdfCheck(benchmark::State& State) { Compare(State, BigFile()); }
BENCHMARK(BM_PdfStructureTracemonkey70BesideQpdfCheck)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

void BM_PdfStructureCorpusBesideQpdfCheck(benchmark::State& State) { Compare(State, CorpusFiles()); }
BENCHMARK(BM_PdfStructureCorpusBesideQpdfCheck)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

BENCHMARK_MAIN();
