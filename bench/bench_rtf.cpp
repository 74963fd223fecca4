// Times the RTF reader in the process, without the program's start: every corpus RTF file
// ($QV_CORPUS/rtf) to HTML, and documents it writes itself of N formatted paragraphs, N table
// rows (a merged column all the way down) and one hexadecimal picture of N bytes, which should
// all grow linearly in N (the reported complexity). One thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/word/rtf_document.h"

namespace {

void Convert(benchmark::State& State, const std::string& Bytes) {
  for (auto _ : State) {
    qv::TRTFDocument d;
    d.LoadFromRTF(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    benchmark::DoNotOptimize(d.CSS.size());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}

std::string Header() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Calibri;}{\\f1\\fcharset204 Times;}}"
         "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1\\qc\\b Title;}}"
         "{\\listtable{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc23}\\listid1}}"
         "{\\listoverridetable{\\listoverride\\listid1\\ls1}}";
}

void BM_Paragraphs(benchmark::State& State) {
  std::string s = Header();
  for (int64_t i = 0; i < State.range(0); ++i)
    s += i % 3 == 0 ? "\\pard\\s1 Heading {\\b bold} and {\\cf1 red} text\\par"
                    : "\\pard\\ls1\\ilvl" + std::to_string(i % 2) + " item {\\f1 \\'e0\\'e1} text\\par";
  Convert(State, s + "}");
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_Paragraphs)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_MergedRows(benchmark::State& State) {
  std::string s = Header();
  for (int64_t r = 0; r < State.range(0); ++r)
    s += std::string("\\trowd") + (r ? "\\clvmrg" : "") + "\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl a\\cell b\\cell c\\cell\\row";
  Convert(State, s + "}");
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_MergedRows)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_HexPicture(benchmark::State& State) {
  std::string s = Header() + "{\\pict\\pngblip\\picwgoal1500\\pichgoal750 ";
  for (int64_t i = 0; i < State.range(0); ++i) s += "a5";
  Convert(State, s + "}}");
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_HexPicture)->RangeMultiplier(10)->Range(100000, 10000000)->Complexity()->Unit(benchmark::kMillisecond);

// One benchmark per corpus file, registered at start-up.
const bool kCorpusRegistered = [] {
  const char* root = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(root ? root : "../shared/corpus") / "rtf";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".rtf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    benchmark::RegisterBenchmark(("BM_Corpus/" + f.filename().string()).c_str(),
                                 [bytes](benchmark::State& S) { Convert(S, bytes); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
