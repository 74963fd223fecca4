// HTML parsing and tree building of a large real document against libxml2's HTML parser and
// gumbo, and the compact serialiser's throughput.
//
// The document is the file named by QV_BENCH_HTML when set, else the UTF-8 pages of
// $QV_CORPUS/html concatenated (repeated up to at least 4 MB). Quorvel's figures include the
// UTF-8 to UTF-16 decoding of the bytes, since the peers parse the bytes directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/fast_string.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"

#ifdef QV_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#endif
#ifdef QV_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

// A file that can't be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are on disk, so sizes and throughput refer to the real file.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The benchmark document as UTF-8 bytes; empty when there is none.
const std::string& Document() {
  // Built on the first call and shared by every benchmark here, so the environment is read once
  // and file reading stays out of the timed loops.
  static const std::string doc = [] {
    // A named file is used as it is: no charset test and no repetition up to the minimum size. If
    // it can't be read the result is empty, and the corpus is not tried instead.
    if (const char* file = std::getenv("QV_BENCH_HTML"); file && *file) return ReadFile(file);
    std::string all;
    const char* corpus = std::getenv("QV_CORPUS");
    if (!corpus || !*corpus) return all;
    std::vector<std::filesystem::path> files;
    // With the error code a missing folder gives an empty iteration rather than an exception, and
    // the document ends up empty.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(corpus) / "html", ec))
      if (e.path().extension() == ".html") files.push_back(e.path());
    // Directory order is unspecified; sorting gives the same byte sequence from run to run.
    std::sort(files.begin(), files.end());
    std::string once;
    for (const auto& p : files) {
      std::string s = ReadFile(p);
      int32_t cp = 0;
      qv::THtmlEncoding enc =
          qv::THtmlParser::GetBufferEncoding(reinterpret_cast<const uint8_t*>(s.data()), s.size(), cp);
      if (enc == qv::heUTF8 || cp == 65001) once += s;  // only pages that are UTF-8
    }
    // Without this return the loop below would never end, since appending nothing never reaches
    // 4,194,304 bytes. Whole copies are appended: 3,000,000 bytes of pages become 6,000,000.
    if (once.empty()) return all;
    while (all.size() < (4u << 20)) all += once;
    return all;
  }();
  return doc;
}

// Callers must return at once on false, before their timing loop.
bool HaveDocument(benchmark::State& state) {
  if (!Document().empty()) return true;
  state.SkipWithError("no document: set QV_CORPUS (or QV_BENCH_HTML)");
  return false;
}

void BM_Quorvel_ParseAndBuild(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  const std::string& doc = Document();
  for (auto _ : state) {
    // A new root for each iteration puts the tree's destruction inside the timing, as the free
    // calls do for the peers.
    qv::THtmlNode root;
    root.Parse(rtl::UTF8ToUTF16(doc));
    benchmark::DoNotOptimize(root.GetCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_Quorvel_ParseAndBuild)->Unit(benchmark::kMillisecond);

void BM_Quorvel_BuildFromText(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  const std::string& doc = Document();
  // Decoded once outside the loop, so the gap to BM_Quorvel_ParseAndBuild is the cost of decoding.
  // The rate still counts UTF-8 bytes, which keeps the two comparable.
  const qv::String text = rtl::UTF8ToUTF16(doc);
  for (auto _ : state) {
    qv::THtmlNode root;
    root.Parse(text);
    benchmark::DoNotOptimize(root.GetCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_Quorvel_BuildFromText)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_LIBXML2
void BM_Libxml2_htmlReadMemory(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  const std::string& doc = Document();
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  for (auto _ : state) {
    // The length parameter is an int, so the document must stay below 2 GiB.
    htmlDocPtr d = htmlReadMemory(doc.data(), int(doc.size()), nullptr, "UTF-8", options);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_Libxml2_htmlReadMemory)->Unit(benchmark::kMillisecond);
#endif

#ifdef QV_HAVE_GUMBO
void BM_Gumbo_Parse(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  const std::string& doc = Document();
  for (auto _ : state) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, doc.data(), doc.size());
    benchmark::DoNotOptimize(out);
    // Must get the same options as the parse, because they hold the deallocator matching the
    // allocator used.
    gumbo_destroy_output(&kGumboDefaultOptions, out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_Gumbo_Parse)->Unit(benchmark::kMillisecond);
#endif

void BM_Quorvel_FastInnerHTML(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  qv::THtmlNode root;
  // Parsed before the loop, so only serialising is timed.
  root.Parse(rtl::UTF8ToUTF16(Document()));
  int64_t chars = 0;
  for (auto _ : state) {
    qv::TFastString fs(65500);
    root.FastInnerHTML(fs);
    chars = fs.TotalLength();
    benchmark::DoNotOptimize(fs.FCurrent);
  }
  // Throughput in bytes of UTF-16 output.
  state.SetBytesProcessed(int64_t(state.iterations()) * chars * 2);
  state.counters["chars"] = double(chars);
}
BENCHMARK(BM_Quorvel_FastInnerHTML)->Unit(benchmark::kMillisecond);

void BM_Quorvel_InnerText(benchmark::State& state) {
  if (!HaveDocument(state)) return;
  qv::THtmlNode root;
  root.Parse(rtl::UTF8ToUTF16(Document()));
  for (auto _ : state) benchmark::DoNotOptimize(root.GetInnerText());
  // Counts UTF-8 input bytes, unlike BM_Quorvel_FastInnerHTML, which counts its output; the two
  // rates don't compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_Quorvel_InnerText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
