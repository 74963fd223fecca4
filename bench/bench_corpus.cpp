// Every corpus file of every registered format through the front door (ConvertFile), beside
// LibreOffice (soffice --headless --convert-to html) for each file of a format it reads, in the
// same run: one thread, rounds alternating which of the two goes first. soffice is timed around
// its process, with a profile of its own made before the first timed file. The table gives the
// seconds per format and the ratio soffice / ours over the files both converted.
// QV_CORPUS names the corpus; QV_CORPUS_ROUNDS the rounds (default 1); QV_CORPUS_NO_SOFFICE=1
// times ours only.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formats/engine.h"
#include "rtl/strings.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

struct TFile {
  std::string Path, Format;
};

const fs::path& Dir() {
  static const fs::path d = fs::temp_directory_path() / ("bench_corpus_" + std::to_string(getpid()));
  return d;
}

std::string Upper(std::string S) {
  for (char& c : S) c = char(std::toupper(uint8_t(c)));
  return S;
}

// The files a registered converter reads, by the format their extension names.
std::vector<TFile> CorpusFiles() {
  const char* env = std::getenv("QV_CORPUS");
  const fs::path corpus = env && *env ? fs::path(env) : fs::path(QV_SOURCE_DIR "/../shared/corpus");
  std::vector<TFile> files;
  if (!fs::is_directory(corpus)) return files;
  for (const auto& e : fs::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file()) continue;
    std::string ext = Upper(e.path().extension().string());
    if (ext.size() < 2) continue;
    ext.erase(0, 1);
    if (!qv::THtDocumentConverter::GetConverter(rtl::UTF8ToUTF16(ext))) continue;
    if (ext == "HTM") ext = "HTML";
    if (ext == "TIF") ext = "TIFF";
    if (ext == "PCT") ext = "PICT";
    if (ext == "CHML") ext = "CHM";
    files.push_back({e.path().string(), ext});
  }
  std::sort(files.begin(), files.end(), [](const TFile& A, const TFile& B) { return A.Path < B.Path; });
  return files;
}

const std::set<std::string> SofficeReads = {"DOC", "DOCX", "RTF", "XLS", "XLSX", "XLSB", "PPT",
                                            "PPTX", "SXC", "CSV", "TXT", "HTML"};

double Seconds(std::chrono::steady_clock::time_point T0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// Seconds of one conversion; negative when it failed.
double Ours(const std::string& File) {
  const auto t0 = std::chrono::steady_clock::now();
  try {
    const qv::String html = qv::ConvertFile(rtl::UTF8ToUTF16(File));
    benchmark::DoNotOptimize(html.data());
  } catch (const qv::EOpenDocumentError&) {
    return -Seconds(t0) - 1e-9;
  }
  return Seconds(t0);
}

std::string Quoted(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Seconds of soffice's process converting the file to HTML; negative when it made no file.
double Soffice(const std::string& File) {
  const fs::path out = Dir() / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  const std::string cmd = "soffice -env:UserInstallation=file://" + (Dir() / "profile").string() +
                          " --headless --convert-to html --outdir " + Quoted(out.string()) + " " + Quoted(File) +
                          " >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = Seconds(t0);
  const bool made = rc == 0 && fs::exists(out) && !fs::is_empty(out);
  return made ? s : -s - 1e-9;
}

struct TRow {
  int Files = 0, OursFailed = 0, SofficeFailed = 0;
  double Ours = 0, OursBoth = 0, Soffice = 0;
};

// A quick run ($QV_BENCH_QUICK) compares the first two files of each format only.
std::vector<TFile> QuickFiles(const std::vector<TFile>& Files) {
  if (!qvbench::Quick()) return Files;
  std::map<std::string, int> seen;
  std::vector<TFile> out;
  for (const TFile& f : Files)
    if (++seen[f.Format] <= 2) out.push_back(f);
  return out;
}

void CompareWithSoffice(const std::vector<TFile>& AllFiles) {
  const std::vector<TFile> Files = QuickFiles(AllFiles);
  const char* r = std::getenv("QV_CORPUS_ROUNDS");
  const int rounds = std::max(1, r ? std::atoi(r) : 1);
  const char* no = std::getenv("QV_CORPUS_NO_SOFFICE");
  const bool soffice = !(no && *no == '1') && std::system("command -v soffice >/dev/null 2>&1") == 0;
  fs::create_directories(Dir());
  if (soffice && !Files.empty()) {
    // The profile is made once, outside the timing.
    std::FILE* f = std::fopen((Dir() / "warm.txt").string().c_str(), "w");
    if (f) {
      std::fputs("warm up\n", f);
      std::fclose(f);
    }
    Soffice((Dir() / "warm.txt").string());
  }
  std::map<std::string, TRow> rows;
  for (int round = 0; round < rounds; ++round) {
    for (const TFile& file : Files) {
      TRow& row = rows[file.Format];
      const bool peer = soffice && SofficeReads.count(file.Format);
      double ours = 0, theirs = 0;
      if (round % 2 == 0 || !peer) {
        ours = Ours(file.Path);
        if (peer) theirs = Soffice(file.Path);
      } else {
        theirs = Soffice(file.Path);
        ours = Ours(file.Path);
      }
      if (round == 0) ++row.Files;
      row.Ours += std::abs(ours);
      if (ours < 0 && round == 0) ++row.OursFailed;
      if (!peer) continue;
      if (theirs < 0) {
        if (round == 0) ++row.SofficeFailed;
        continue;
      }
      if (ours < 0) continue;
      row.OursBoth += ours;
      row.Soffice += theirs;
    }
  }
  std::printf("%-6s %6s %8s %10s %12s %12s %8s   (one thread, %d round%s, seconds summed over rounds)\n", "format",
              "files", "failed", "ours s", "ours both s", "soffice s", "ratio", rounds, rounds == 1 ? "" : "s");
  TRow total;
  std::vector<std::tuple<std::string, double, double>> ratios;
  for (const auto& [format, row] : rows) {
    const bool peer = soffice && SofficeReads.count(format);
    std::printf("%-6s %6d %8d %10.3f", format.c_str(), row.Files, row.OursFailed, row.Ours);
    if (peer && row.OursBoth > 0) {
      std::printf(" %12.3f %12.3f %8.1f  (soffice made nothing of %d)\n", row.OursBoth, row.Soffice,
                  row.Soffice / row.OursBoth, row.SofficeFailed);
      if (row.Soffice > 0) ratios.push_back({format, row.OursBoth, row.Soffice});
    } else
      std::printf("\n");
    total.Files += row.Files;
    total.OursFailed += row.OursFailed;
    total.Ours += row.Ours;
    total.OursBoth += row.OursBoth;
    total.Soffice += row.Soffice;
  }
  std::printf("%-6s %6d %8d %10.3f", "total", total.Files, total.OursFailed, total.Ours);
  if (total.OursBoth > 0)
    std::printf(" %12.3f %12.3f %8.1f\n", total.OursBoth, total.Soffice, total.Soffice / total.OursBoth);
  else
    std::printf("\n");
  // The same as ratios of ours to soffice (the files both read), for the ratio table.
  if (total.Soffice > 0) ratios.push_back({"total", total.OursBoth, total.Soffice});
  for (const auto& [name, ours, office] : ratios)
    std::printf("RATIO\t%s (ours/soffice)\t%.6f\t%.6f\t%.6g\t-\n", name.c_str(), ours, office, ours / office);
  std::fflush(stdout);
  fs::remove_all(Dir());
}

// The whole corpus through ConvertFile, one iteration a pass.
void BM_ConvertCorpus(benchmark::State& State, const std::vector<TFile>* Files) {
  if (Files->empty()) {
    State.SkipWithError("no corpus (set QV_CORPUS)");
    return;
  }
  for (auto _ : State)
    for (const TFile& f : *Files) Ours(f.Path);
  State.counters["files"] = double(Files->size());
}

}  // namespace

int main(int argc, char** argv) {
  qv::StartEngine();
  static const std::vector<TFile> files = CorpusFiles();
  if (files.empty()) std::fprintf(stderr, "no corpus (set QV_CORPUS): nothing to convert\n");
  CompareWithSoffice(files);
  benchmark::RegisterBenchmark("BM_ConvertCorpus", BM_ConvertCorpus, &files)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qv::FinishEngine();
  return 0;
}
