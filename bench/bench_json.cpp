// JSON text read into a node tree against nlohmann-json and the RapidJSON DOM, over the same
// bytes: the ISO 639-3 language table of the iso-codes package (real data, under /usr/share).
// The SAX XML reader is measured with the XML trees (bench_xml.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "markup/json.h"
#include "markup/xml_node.h"

#ifdef QV_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif
#ifdef QV_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

// A file that cannot be opened gives an empty string, not an error; the benchmarks test for that
// and skip.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The file is read once, on the first call, and the reference stays valid until the program ends.
// Callers fetch it before their timed loop, so disk access is not in the figures.
const std::string& JSONBytes() {
  static const std::string data = ReadFile("/usr/share/iso-codes/json/iso_639-3.json");
  return data;
}

// Call it after the timed loop, when the iteration count is final: 10 iterations over 1,000 bytes
// report 10,000 bytes.
void SetBytes(benchmark::State& state, const std::string& data) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// ---- JSON: text to tree ----

void BM_JSON_Quorvel(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  // The conversion from UTF-8 is inside the loop, so the time runs from the file's bytes, as it
  // does for the peers; destroying the tree is timed too.
  for (auto _ : state) {
    auto tree = qv::CreateXMLNodeFromJSON(rtl::UTF8ToUTF16(data));  // the reader takes UTF-16 text
    benchmark::DoNotOptimize(tree.get());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_Quorvel)->Unit(benchmark::kMillisecond);

// The text is converted once before the loop, so the difference from BM_JSON_Quorvel is roughly
// the cost of the conversion. The rate still counts the UTF-8 bytes of the file, not the UTF-16
// size.
void BM_JSON_QuorvelFromUTF16(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  const qv::String text = rtl::UTF8ToUTF16(data);
  for (auto _ : state) {
    auto tree = qv::CreateXMLNodeFromJSON(text);
    benchmark::DoNotOptimize(tree.get());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_QuorvelFromUTF16)->Unit(benchmark::kMillisecond);

// Only writing is timed: one tree is built up front and written again in each iteration. The rate
// is per byte of the source file, not per byte written.
void BM_JSON_QuorvelWrite(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  auto tree = qv::CreateXMLNodeFromJSON(rtl::UTF8ToUTF16(data));
  for (auto _ : state) benchmark::DoNotOptimize(qv::NodeToJSON(tree.get()));
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_QuorvelWrite)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_NLOHMANN_JSON
void BM_JSON_Nlohmann(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(data);
    benchmark::DoNotOptimize(j.size());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_Nlohmann)->Unit(benchmark::kMillisecond);
#endif

#ifdef QV_HAVE_RAPIDJSON
void BM_JSON_RapidJSONDom(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  for (auto _ : state) {
    // A new document each time, so no iteration reuses memory that an earlier one allocated.
    rapidjson::Document d;
    d.Parse(data.c_str(), data.size());
    if (d.HasParseError()) return state.SkipWithError("RapidJSON parse error");
    benchmark::DoNotOptimize(d.IsObject());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_RapidJSONDom)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
