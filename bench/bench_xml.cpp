// Building an XML tree with THtXMLNode against libxml2's xmlReadMemory and pugixml, from the same
// UTF-8 bytes in memory, and the heap each tree holds once built. Two real inputs: the largest
// e-invoice of the corpus ($QV_CORPUS/xrechnung-ubl/03.07a-INVOICE_ubl.xml, text-heavy with an
// embedded attachment) repeated to about 16 MB under one root, and the freedesktop MIME database
// (/usr/share/mime/packages/freedesktop.org.xml, markup-dense, 2.4 MB). Inputs that are absent
// are skipped.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "markup/xml_node.h"
#include "markup/xml_writer.h"
#include "rtl/stream.h"

#ifdef QV_HAVE_LIBXML2
#include <libxml/parser.h>
#endif
#ifdef QV_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::string();
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const std::string& Invoices() {
  static const std::string data = [] {
    const char* corpus = std::getenv("QV_CORPUS");
    if (!corpus) return std::string();
    std::string one = ReadFile(std::string(corpus) + "/xrechnung-ubl/03.07a-INVOICE_ubl.xml");
    if (one.empty()) return one;
    size_t decl = one.find("?>");
    if (one.compare(0, 5, "<?xml") == 0 && decl != std::string::npos) one.erase(0, decl + 2);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>";
    while (s.size() < (16u << 20)) s += one;
    s += "</invoices>";
    return s;
  }();
  return data;
}

const std::string& MimeDatabase() {
  static const std::string data = ReadFile("/usr/share/mime/packages/freedesktop.org.xml");
  return data;
}

const std::string* Input(int which) { return which == 0 ? &Invoices() : &MimeDatabase(); }
const char* InputName(int which) { return which == 0 ? "e-invoice x40" : "freedesktop MIME"; }

size_t HeapInUse() { return mallinfo2().uordblks; }

// The tree as the viewer builds it from a file's bytes: decoding included.
std::unique_ptr<qv::THtXMLNode> BuildQv(const std::string& bytes) {
  qv::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  return std::make_unique<qv::THtXMLNode>(qv::THtXMLNode::StreamtoText(s, qv::heDefault));
}

template <typename Build>
void Run(benchmark::State& state, Build&& build) {
  const std::string* in = Input(int(state.range(0)));
  if (in->empty()) {
    state.SkipWithError("input absent");
    return;
  }
  state.SetLabel(InputName(int(state.range(0))));
  // The heap held by one built tree, measured outside the timed loop.
  {
    size_t before = HeapInUse();
    auto tree = build(*in);
    state.counters["tree_MB"] = double(HeapInUse() - before) / (1 << 20);
    state.counters["input_MB"] = double(in->size()) / (1 << 20);
  }
  for (auto _ : state) {
    auto tree = build(*in);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}

void BM_THtXMLNode(benchmark::State& state) { Run(state, BuildQv); }
BENCHMARK(BM_THtXMLNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The tree alone, from text already decoded to UTF-16.
void BM_THtXMLNode_FromText(benchmark::State& state) {
  const std::string* in = Input(int(state.range(0)));
  if (in->empty()) {
    state.SkipWithError("input absent");
    return;
  }
  state.SetLabel(InputName(int(state.range(0))));
  qv::TPointerStream s(in->data(), int64_t(in->size()));
  qv::String text = qv::THtXMLNode::StreamtoText(s, qv::heDefault);
  for (auto _ : state) {
    qv::THtXMLNode tree(text);
    benchmark::DoNotOptimize(tree.FNodes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_THtXMLNode_FromText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Writing the built tree back as UTF-8.
void BM_THtXMLNode_UTF8Code(benchmark::State& state) {
  const std::string* in = Input(int(state.range(0)));
  if (in->empty()) {
    state.SkipWithError("input absent");
    return;
  }
  state.SetLabel(InputName(int(state.range(0))));
  auto tree = BuildQv(*in);
  for (auto _ : state) {
    qv::UTF8String out = tree->UTF8Code(true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_THtXMLNode_UTF8Code)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_LIBXML2
struct XmlDocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void BM_LibXml2(benchmark::State& state) {
  Run(state, [](const std::string& in) {
    return std::unique_ptr<xmlDoc, XmlDocDeleter>(
        xmlReadMemory(in.data(), int(in.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE));
  });
}
BENCHMARK(BM_LibXml2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

#ifdef QV_HAVE_PUGIXML
void BM_Pugixml(benchmark::State& state) {
  Run(state, [](const std::string& in) {
    auto doc = std::make_unique<pugi::xml_document>();
    doc->load_buffer(in.data(), in.size());
    return doc;
  });
}
BENCHMARK(BM_Pugixml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
