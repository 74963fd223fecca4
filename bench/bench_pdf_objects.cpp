// The PDF tokenizer and object reader over a large uncompressed file: tracemonkey.pdf repeated
// 70 times and written with every object uncompressed (qpdf), read object by object from the
// first byte to the last, beside `qpdf --check` of the same file (which parses every object).
// Rounds alternate between the two; one thread throughout. The ratio is qpdf's time over ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../tests/formats/pdf_value_checks.h"
#include "quick.h"

using namespace qv;

namespace {

// The generated file's path, or empty when the corpus or qpdf is missing.
const std::string& BigFile() {
  static std::string path = [] {
    const char* corpus = std::getenv("QV_CORPUS");
    if (!corpus) return std::string();
    std::string src = std::string(corpus) + "/pdf/tracemonkey.pdf";
    if (!std::filesystem::exists(src)) return std::string();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv_bench_pdf_objects";
    std::filesystem::create_directories(dir);
    std::string joined = (dir / "joined.pdf").string(), qdf = (dir / "qdf.pdf").string();
    std::string pages = "qpdf --empty --pages";
    for (int i = 0; i < 70; ++i) pages += " '" + src + "'";
    pages += " -- '" + joined + "' 2>/dev/null";
    if (std::system(pages.c_str()) != 0 && !std::filesystem::exists(joined)) return std::string();
    std::string q = "qpdf --qdf --object-streams=disable '" + joined + "' '" + qdf + "' 2>/dev/null";
    if (std::system(q.c_str()) != 0 && !std::filesystem::exists(qdf)) return std::string();
    return qdf;
  }();
  return path;
}

// Reads every value from the first byte to the last; the number of indirect objects.
int64_t ReadEveryObject(const TBytes& Data) {
  TPDFTokenizer Tk(Data);
  int64_t Objects = 0;
  ReadEveryPDFValue(Tk, [&](TPDFObject& O) { Objects += dynamic_cast<TPDFIndirectObject*>(&O) != nullptr; });
  return Objects;
}

void BM_PdfObjectsBesideQpdfCheck(benchmark::State& state) {
  const std::string& file = BigFile();
  if (file.empty()) {
    state.SkipWithError("corpus (QV_CORPUS) or qpdf missing");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double ours = 0, peer = 0;
  int64_t objects = 0, bytes = 0;
  const std::string check = "qpdf --check '" + file + "' >/dev/null 2>&1";
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::ifstream in(file, std::ios::binary);
    TBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    objects = ReadEveryObject(data);
    auto t1 = Clock::now();
    int rc = std::system(check.c_str());
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(rc);
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(t2 - t1).count();
    bytes += int64_t(data.size());
  }
  double n = double(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters["qpdf_check_ms"] = 1000 * peer / n;
  state.counters["ratio"] = ours > 0 ? peer / ours : 0;
  state.counters["objects"] = double(objects);
  state.counters["threads"] = 1;
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PdfObjectsBesideQpdfCheck)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

BENCHMARK_MAIN();
