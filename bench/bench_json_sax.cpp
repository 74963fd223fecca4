// JSON text read into a node tree against nlohmann-json and the RapidJSON DOM, and the SAX XML
// reader against libxml2's xmlTextReader, each over the same bytes.
//
// JSON: the ISO 639-3 language table of the iso-codes package (real data, under /usr/share).
// XML: the largest e-invoice of the corpus ($QV_CORPUS/xrechnung-ubl), its root element repeated
// inside one root to about 16 MiB; without the corpus, the freedesktop.org MIME database.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "markup/json.h"
#include "markup/sax_reader.h"
#include "markup/xml_node.h"
#include "rtl/stream.h"

#ifdef QV_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif
#ifdef QV_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif
#ifdef QV_HAVE_LIBXML2
#include <libxml/xmlreader.h>
#endif

namespace {

// Binary mode keeps the bytes as they are on disk, so the size used for the rates is the file's
// own. An unreadable file comes back empty.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Kept in a function-local static, so all JSON benchmarks here share one copy and only the first
// call reads the disk.
const std::string& JSONBytes() {
  static const std::string data = ReadFile("/usr/share/iso-codes/json/iso_639-3.json");
  return data;
}

// Builds the XML input once, on the first call, and both SAX benchmarks then read the same buffer.
// With QV_CORPUS unset, the directory missing or no .xml file in it, biggest stays empty and the
// MIME database is used as it is, without repetition.
const std::string& XMLBytes() {
  static const std::string data = [] {
    const char* corpus = std::getenv("QV_CORPUS");
    std::filesystem::path dir = std::filesystem::path(corpus ? corpus : "") / "xrechnung-ubl";
    std::filesystem::path biggest;
    // With an error code passed in, a directory that cannot be opened yields an empty range
    // instead of an exception, which leads to the fallback below.
    std::error_code ec;
    if (corpus)
      for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".xml" && (biggest.empty() || e.file_size() > std::filesystem::file_size(biggest)))
          biggest = e.path();
    if (biggest.empty()) return ReadFile("/usr/share/mime/packages/freedesktop.org.xml");
    std::string one = ReadFile(biggest);
    // The root element without the declaration, repeated inside one root.
    size_t start = one.find("?>");
    // Skips past the two characters of the marker: in <?xml version="1.0"?> it is found at 19, so
    // the body starts at 21. Without a declaration the whole file is the body. A declaration may
    // stand only at the very start of a document, so the copies must not carry theirs.
    start = start == std::string::npos ? 0 : start + 2;
    std::string body = one.substr(start);
    // A document may have only one root element, hence the wrapper. The size is tested before each
    // append, so the result passes 16 MiB by less than one body: a body of 5 MiB is added four
    // times, giving about 20 MiB.
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>";
    while (doc.size() < (16u << 20)) doc += body;
    return doc + "</invoices>\n";
  }();
  return data;
}

// The size is that of the input in its stored encoding, whatever form a parser takes it in, so
// rates over the same data compare directly.
void SetBytes(benchmark::State& state, const std::string& data) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// ---- JSON: text to tree ----

void BM_JSON_Quorvel(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  for (auto _ : state) {
    auto tree = qv::CreateXMLNodeFromJSON(rtl::UTF8ToUTF16(data));  // the reader takes UTF-16 text
    benchmark::DoNotOptimize(tree.get());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_Quorvel)->Unit(benchmark::kMillisecond);

// Leaves the UTF-8 conversion out of the timed loop, unlike the benchmark above, to show the
// reader alone.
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

void BM_JSON_QuorvelWrite(benchmark::State& state) {
  const std::string& data = JSONBytes();
  if (data.empty()) return state.SkipWithError("no JSON file");
  // Built outside the loop, so neither parsing nor freeing the tree counts towards the writing
  // time.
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
    rapidjson::Document d;
    d.Parse(data.c_str(), data.size());
    // A failed parse stops early and would look fast, so it is reported as an error and the
    // benchmark ends.
    if (d.HasParseError()) return state.SkipWithError("RapidJSON parse error");
    benchmark::DoNotOptimize(d.IsObject());
  }
  SetBytes(state, data);
}
BENCHMARK(BM_JSON_RapidJSONDom)->Unit(benchmark::kMillisecond);
#endif

// ---- SAX: every event, names, attribute values and texts decoded ----

void BM_SAX_Quorvel(benchmark::State& state) {
  const std::string& data = XMLBytes();
  if (data.empty()) return state.SkipWithError("no XML file");
  // Declared outside the loop because the counter is set after it, but reset in each iteration, so
  // it reports the events of one pass and not the sum of all passes.
  int64_t events = 0;
  for (auto _ : state) {
    // The stream and the reader are made anew for each pass, so reading starts at the first byte
    // and the setup is part of the time.
    qv::TPointerStream s(data.data(), int64_t(data.size()));
    qv::THtSAXXMLParser r(s, qv::heUTF8);
    events = 0;
    size_t chars = 0;
    while (r.Next()) {
      ++events;
      // Adding up the lengths makes each pass use the text or tag of every event, and the sum is
      // handed to DoNotOptimize so that the work is kept.
      chars += r.EventType() == qv::seText ? r.Text().size() : r.Tag().size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.counters["events"] = double(events);
  SetBytes(state, data);
}
BENCHMARK(BM_SAX_Quorvel)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_LIBXML2
void BM_SAX_Libxml2TextReader(benchmark::State& state) {
  const std::string& data = XMLBytes();
  if (data.empty()) return state.SkipWithError("no XML file");
  int64_t events = 0;
  for (auto _ : state) {
    // XML_PARSE_NONET forbids fetching anything over the network during the parse. The length
    // parameter is an int, which the input of about 16 MiB fits easily.
    xmlTextReaderPtr r = xmlReaderForMemory(data.data(), int(data.size()), nullptr, nullptr, XML_PARSE_NONET);
    events = 0;
    size_t chars = 0;
    // The call returns 1 for a node, 0 at the end and -1 on an error, so the loop ends in both of
    // the latter cases.
    while (xmlTextReaderRead(r) == 1) {
      ++events;
      int type = xmlTextReaderNodeType(r);
      if (type == XML_READER_TYPE_ELEMENT) {
        // Attributes add the length of their values but are not counted as events: <a
        // b="cd">ef</a> gives 3 events and 1 + 2 + 2 + 1 = 6 characters. The Const calls return
        // strings that the reader owns, so nothing is freed here.
        chars += xmlStrlen(xmlTextReaderConstName(r));
        while (xmlTextReaderMoveToNextAttribute(r) == 1) chars += xmlStrlen(xmlTextReaderConstValue(r));
      } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                 type == XML_READER_TYPE_CDATA) {
        chars += xmlStrlen(xmlTextReaderConstValue(r));
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        chars += xmlStrlen(xmlTextReaderConstName(r));
      }
    }
    // Each iteration creates its own reader, so it must also be freed here, within the timed loop.
    xmlFreeTextReader(r);
    benchmark::DoNotOptimize(chars);
  }
  state.counters["events"] = double(events);
  SetBytes(state, data);
}
BENCHMARK(BM_SAX_Libxml2TextReader)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
