// Building an XML tree with THtXMLNode against libxml2's xmlReadMemory and pugixml, from the same
// UTF-8 bytes in memory, the heap each tree holds once built, and the SAX reader against
// libxml2's xmlTextReader. Four real inputs:
//   0 the largest e-invoice of the corpus ($QV_CORPUS/xrechnung-ubl/03.07a-INVOICE_ubl.xml,
//     text-heavy with an embedded attachment) repeated to about 16 MB under one root;
//   1 the freedesktop MIME database (/usr/share/mime/packages/freedesktop.org.xml, markup-dense);
//   2 word/document.xml of the corpus DOCX with the largest main part ($QV_CORPUS/docx/
//     checkboxes.docx), its paragraphs repeated inside <w:body> to about 4 MB;
//   3 xl/worksheets/sheet1.xml of $QV_CORPUS/xlsx/57893-many-merges.xlsx (7.3 MB, attribute-dense).
// The package parts are inflated from the archives here, so no preparation step is needed.
// Inputs that are absent are skipped.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/parallel.h"
#include "markup/attributes.h"
#include "markup/node_arena.h"
#include "markup/node_list.h"
#include "markup/sax_reader.h"
#include "markup/xml_node.h"
#include "markup/xml_tree_builder.h"
#include "markup/xml_writer.h"
#include "rtl/stream.h"

#ifdef QV_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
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

uint32_t Le16(const std::string& z, size_t at) { return uint8_t(z[at]) | uint32_t(uint8_t(z[at + 1])) << 8; }
uint32_t Le32(const std::string& z, size_t at) { return Le16(z, at) | Le16(z, at + 2) << 16; }

// One entry of a ZIP archive, found through the central directory and inflated with zlib;
// empty when the archive or the entry is absent or not readable this simple way.
std::string ZipEntry(const std::string& path, const std::string& name) {
  std::string z = ReadFile(path);
  if (z.size() < 22) return std::string();
  size_t eocd = z.size() - 22;
  while (eocd > 0 && Le32(z, eocd) != 0x06054b50) --eocd;
  if (Le32(z, eocd) != 0x06054b50) return std::string();
  size_t at = Le32(z, eocd + 16), entries = Le16(z, eocd + 10);
  for (size_t i = 0; i < entries && at + 46 <= z.size() && Le32(z, at) == 0x02014b50; ++i) {
    uint32_t method = Le16(z, at + 10), csize = Le32(z, at + 20), usize = Le32(z, at + 24);
    uint32_t nlen = Le16(z, at + 28), xlen = Le16(z, at + 30), clen = Le16(z, at + 32);
    size_t local = Le32(z, at + 42);
    if (at + 46 + nlen > z.size()) break;
    if (z.compare(at + 46, nlen, name) == 0) {
      if (local + 30 > z.size() || Le32(z, local) != 0x04034b50) return std::string();
      size_t data = local + 30 + Le16(z, local + 26) + Le16(z, local + 28);
      if (data + csize > z.size()) return std::string();
      if (method == 0) return z.substr(data, csize);
      if (method != 8) return std::string();
      std::string out(usize, '\0');
      z_stream zs{};
      if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::string();
      zs.next_in = reinterpret_cast<Bytef*>(&z[data]);
      zs.avail_in = csize;
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = usize;
      int rc = inflate(&zs, Z_FINISH);
      inflateEnd(&zs);
      return rc == Z_STREAM_END && zs.total_out == usize ? out : std::string();
    }
    at += 46 + nlen + xlen + clen;
  }
  return std::string();
}

std::string CorpusEntry(const char* file, const char* entry) {
  const char* corpus = std::getenv("QV_CORPUS");
  return corpus ? ZipEntry(std::string(corpus) + "/" + file, entry) : std::string();
}

// The word-processing part with its paragraphs (everything in <w:body> before the section
// properties) repeated to about 4 MB; the document stays well-formed.
const std::string& WordDocument() {
  static const std::string data = [] {
    std::string one = CorpusEntry("docx/checkboxes.docx", "word/document.xml");
    size_t body = one.find("<w:body>"), sect = one.rfind("<w:sectPr");
    if (body == std::string::npos || sect == std::string::npos || sect < body) return std::string();
    body += 8;
    std::string paragraphs = one.substr(body, sect - body);
    std::string s = one.substr(0, body);
    while (s.size() < (4u << 20)) s += paragraphs;
    return s + one.substr(sect);
  }();
  return data;
}

const std::string& Worksheet() {
  static const std::string data = CorpusEntry("xlsx/57893-many-merges.xlsx", "xl/worksheets/sheet1.xml");
  return data;
}

constexpr int kInputs = 4;

const std::string* Input(int which) {
  switch (which) {
    case 0: return &Invoices();
    case 1: return &MimeDatabase();
    case 2: return &WordDocument();
    default: return &Worksheet();
  }
}
const char* InputName(int which) {
  static const char* const names[kInputs] = {"e-invoice x40", "freedesktop MIME", "docx document.xml 4 MB",
                                             "xlsx sheet1.xml"};
  return names[which];
}

// The input of a benchmark, its name as the label; null, with the benchmark skipped, when the
// input is absent.
const std::string* StartInput(benchmark::State& state) {
  const std::string* in = Input(int(state.range(0)));
  if (in->empty()) {
    state.SkipWithError("input absent");
    return nullptr;
  }
  state.SetLabel(InputName(int(state.range(0))));
  return in;
}

// Every input as an argument of a benchmark. With repetitions, the fastest run is reported too:
// other work on the machine only ever slows a run down.
// Wall time: reading in pieces spreads over threads.
void AllInputs(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < kInputs; ++i) b->Arg(i);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Heap in use, the blocks the allocator maps on their own (large ones) included, and the blocks
// our tree arenas map themselves.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd + qv::THtNodeArena::MappedBytes();
}

// The tree as the viewer builds it from a file's bytes (CreateFromStream, as CreateFromFile
// does): decoding included.
std::unique_ptr<qv::THtXMLNode> BuildQv(const std::string& bytes) {
  qv::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  return qv::THtXMLNode::CreateFromStream(s, qv::heDefault, false);
}

// The same through the whole text first: StreamtoText, then the tree from the text.
std::unique_ptr<qv::THtXMLNode> BuildQvFromDecodedText(const std::string& bytes) {
  qv::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  return std::make_unique<qv::THtXMLNode>(qv::THtXMLNode::StreamtoText(s, qv::heDefault));
}

template <typename Build>
void Run(benchmark::State& state, Build&& build) {
  const std::string* in = StartInput(state);
  if (!in) return;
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

// Read in pieces on up to `threads` threads.
void BM_THtXMLNode(benchmark::State& state) {
  Run(state, BuildQv);
  state.counters["threads"] = double(qv::WorkThreads());
}

// The same on one thread: no text is read in pieces.
void BM_THtXMLNode_OnePass(benchmark::State& state) {
  const size_t pieces = qv::XMLReadPieceSize();
  qv::SetXMLReadPieceSize(SIZE_MAX);
  Run(state, BuildQv);
  state.counters["threads"] = 1;
  qv::SetXMLReadPieceSize(pieces);
}

void BM_THtXMLNode_DecodedText(benchmark::State& state) { Run(state, BuildQvFromDecodedText); }
BENCHMARK(BM_THtXMLNode_DecodedText)->Apply(AllInputs);

// The tree alone, from text already decoded to UTF-16.
void BM_THtXMLNode_FromText(benchmark::State& state) {
  const std::string* in = StartInput(state);
  if (!in) return;
  qv::TPointerStream s(in->data(), int64_t(in->size()));
  qv::String text = qv::THtXMLNode::StreamtoText(s, qv::heDefault);
  for (auto _ : state) {
    qv::THtXMLNode tree(text);
    benchmark::DoNotOptimize(tree.FNodes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_THtXMLNode_FromText)->Apply(AllInputs);

// Writing the built tree back as UTF-8.
void BM_THtXMLNode_UTF8Code(benchmark::State& state) {
  const std::string* in = StartInput(state);
  if (!in) return;
  auto tree = BuildQv(*in);
  for (auto _ : state) {
    qv::UTF8String out = tree->UTF8Code(true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_THtXMLNode_UTF8Code)->Apply(AllInputs);

// ---- What the tree alone costs, nothing read ----
// The nodes of a tree in document order with their strings already decoded, taken once from a
// built tree; the two benchmarks below make and free a tree of that shape from them. They tell
// how much of reading is the tree itself, which no reader can go below.
struct TPlanNode {
  qv::String Tag, Content;
  std::vector<std::pair<qv::String, qv::String>> Attributes;
  int32_t Children = 0;
  qv::THTMLTokenType Type = qv::htUnknown;
};

const std::vector<TPlanNode>& Plan(int which) {
  static std::vector<TPlanNode> plans[kInputs];
  std::vector<TPlanNode>& plan = plans[which];
  if (plan.empty() && !Input(which)->empty()) {
    auto tree = BuildQv(*Input(which));
    std::vector<const qv::THtNode*> stack{tree.get()};
    while (!stack.empty()) {
      const qv::THtNode* n = stack.back();
      stack.pop_back();
      TPlanNode p;
      p.Tag = n->FTag;
      p.Content = n->FContent;
      p.Type = n->TagType;
      if (n->FAttributes)
        for (int32_t i = 0; i < n->FAttributes->Count; ++i)
          p.Attributes.emplace_back(n->FAttributes->GetName(i), n->FAttributes->GetValue(i));
      p.Children = n->FNodes ? n->FNodes->Count() : 0;
      plan.push_back(std::move(p));
      for (int32_t i = p.Children; i-- > 0;) stack.push_back(n->FNodes->GetNode(i));
    }
  }
  return plan;
}

// THtXMLNode trees as the reader makes them (nodes, attribute lists and child lists from one
// arena, each string copied once into place), made from the plan and freed. Scratch arrays are
// reused, as the reader reuses its own.
struct TTreeMaker {
  TTreeMaker(const std::vector<TPlanNode>& APlan, qv::THtNodeArena* AArena) : Plan(APlan), Arena(AArena) {}
  const std::vector<TPlanNode>& Plan;
  qv::THtNodeArena* Arena;
  size_t At = 0;
  std::vector<qv::THtAttribute> Entries;
  std::vector<const qv::THtAttribute*> Sources;
  std::vector<qv::THtNode*> Pending;

  qv::THtXMLNode* Make() {
    const TPlanNode& p = Plan[At++];
    auto* n = new (Arena) qv::THtXMLNode();
    n->FTag = p.Tag;
    n->FTagHash = qv::TagHash(p.Tag);
    n->FContent = p.Content;
    n->TagType = p.Type;
    if (!p.Attributes.empty()) {
      Entries.resize(p.Attributes.size());
      Sources.clear();
      for (size_t i = 0; i < p.Attributes.size(); ++i) {
        Entries[i].Name = p.Attributes[i].first;
        Entries[i].Value = p.Attributes[i].second;
        Sources.push_back(&Entries[i]);
      }
      n->FAttributes = qv::THtAttributes::CreateCopied(Sources.data(), int32_t(Sources.size()), true, Arena);
    }
    if (p.Children > 0) {
      n->FNodes = new (Arena) qv::THtNodeList(true, false);
      const size_t first = Pending.size();
      for (int32_t i = 0; i < p.Children; ++i) {
        qv::THtXMLNode* c = Make();
        c->FParent = n;
        Pending.push_back(c);
      }
      void** items = static_cast<void**>(Arena->TakeStorage(size_t(p.Children) * sizeof(void*)));
      n->FNodes->AdoptNodes(Pending.data() + first, p.Children, items);
      Pending.resize(first);
    }
    return n;
  }
};

void BM_TreeAlone(benchmark::State& state) {
  const std::vector<TPlanNode>& plan = Plan(int(state.range(0)));
  if (plan.empty()) {
    state.SkipWithError("input absent");
    return;
  }
  state.SetLabel(InputName(int(state.range(0))));
  for (auto _ : state) {
    TTreeMaker maker(plan, qv::THtNodeArena::Create(Input(int(state.range(0)))->size()));
    std::unique_ptr<qv::THtXMLNode> tree(maker.Make());
    maker.Arena->Finish();
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Input(int(state.range(0)))->size()));
}
BENCHMARK(BM_TreeAlone)->Apply(AllInputs);

// The least that a tree of the node's fields costs: one record per node with the two strings
// (tag and content), the links, the attribute pairs and the child array laid out in a bump
// buffer that is reused warm, no virtual destructor, no counts; made from the plan and freed.
struct TLeastNode {
  qv::String Tag, Content;
  TLeastNode** Children = nullptr;
  std::pair<qv::String, qv::String>* Attributes = nullptr;
  TLeastNode* Next = nullptr;
  TLeastNode* Parent = nullptr;
  void* TagObject = nullptr;
  int32_t ChildCount = 0, AttributeCount = 0;
  uint32_t TagHash = 0;
  qv::THTMLTokenType Type = qv::htUnknown;
};

struct TBump {
  std::vector<char> Buffer;
  size_t At = 0;
  void* Take(size_t n) {
    n = (n + 15) & ~size_t(15);
    if (At + n > Buffer.size()) throw std::bad_alloc();
    void* p = Buffer.data() + At;
    At += n;
    return p;
  }
};

TLeastNode* MakeLeast(const std::vector<TPlanNode>& plan, TBump& bump, size_t& at) {
  const TPlanNode& p = plan[at++];
  auto* n = new (bump.Take(sizeof(TLeastNode))) TLeastNode();
  n->Tag = p.Tag;
  n->Content = p.Content;
  n->Type = p.Type;
  n->AttributeCount = int32_t(p.Attributes.size());
  if (n->AttributeCount > 0) {
    n->Attributes = static_cast<std::pair<qv::String, qv::String>*>(
        bump.Take(sizeof(std::pair<qv::String, qv::String>) * p.Attributes.size()));
    for (size_t i = 0; i < p.Attributes.size(); ++i) new (&n->Attributes[i]) std::pair<qv::String, qv::String>(p.Attributes[i]);
  }
  n->ChildCount = p.Children;
  if (p.Children > 0) {
    n->Children = static_cast<TLeastNode**>(bump.Take(sizeof(TLeastNode*) * size_t(p.Children)));
    for (int32_t i = 0; i < p.Children; ++i) {
      n->Children[i] = MakeLeast(plan, bump, at);
      n->Children[i]->Parent = n;
      if (i > 0) n->Children[i - 1]->Next = n->Children[i];
    }
  }
  return n;
}

void FreeLeast(TLeastNode* n) {
  for (int32_t i = 0; i < n->ChildCount; ++i) FreeLeast(n->Children[i]);
  for (int32_t i = 0; i < n->AttributeCount; ++i) n->Attributes[i].~pair();
  n->~TLeastNode();
}

void BM_TreeAlone_LeastLayout(benchmark::State& state) {
  const std::vector<TPlanNode>& plan = Plan(int(state.range(0)));
  if (plan.empty()) {
    state.SkipWithError("input absent");
    return;
  }
  state.SetLabel(InputName(int(state.range(0))));
  TBump bump;
  size_t room = 0;
  for (const TPlanNode& p : plan)
    room += 16 + sizeof(TLeastNode) + sizeof(std::pair<qv::String, qv::String>) * p.Attributes.size() +
            sizeof(TLeastNode*) * size_t(p.Children) + 32;
  bump.Buffer.resize(room);
  for (auto _ : state) {
    bump.At = 0;
    size_t at = 0;
    TLeastNode* tree = MakeLeast(plan, bump, at);
    benchmark::DoNotOptimize(tree);
    FreeLeast(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Input(int(state.range(0)))->size()));
}
BENCHMARK(BM_TreeAlone_LeastLayout)->Apply(AllInputs);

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
#endif

#ifdef QV_HAVE_PUGIXML
void BM_Pugixml(benchmark::State& state) {
  Run(state, [](const std::string& in) {
    auto doc = std::make_unique<pugi::xml_document>();
    doc->load_buffer(in.data(), in.size());
    return doc;
  });
}
#endif


// ---- SAX: every event, names, attribute values and texts decoded ----
void BM_SAX_Quorvel(benchmark::State& state) {
  const std::string* in = StartInput(state);
  if (!in) return;
  int64_t events = 0;
  for (auto _ : state) {
    qv::TPointerStream s(in->data(), int64_t(in->size()));
    qv::THtSAXXMLParser r(s, qv::heUTF8);
    events = 0;
    size_t chars = 0;
    while (r.Next()) {
      ++events;
      if (r.EventType() == qv::seText) {
        chars += r.Text().size();
      } else {
        chars += r.Tag().size();
        if (r.EventType() == qv::seTagStart)
          for (int32_t i = 0; i < r.Attributes().Count; ++i) chars += r.Attributes().GetValue(i).size();
      }
    }
    benchmark::DoNotOptimize(chars);
  }
  state.counters["events"] = double(events);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_SAX_Quorvel)->Apply(AllInputs);

#ifdef QV_HAVE_LIBXML2
void BM_SAX_Libxml2TextReader(benchmark::State& state) {
  const std::string* in = StartInput(state);
  if (!in) return;
  int64_t events = 0;
  for (auto _ : state) {
    xmlTextReaderPtr r = xmlReaderForMemory(in->data(), int(in->size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    events = 0;
    size_t chars = 0;
    while (xmlTextReaderRead(r) == 1) {
      ++events;
      int type = xmlTextReaderNodeType(r);
      if (type == XML_READER_TYPE_ELEMENT) {
        chars += size_t(xmlStrlen(xmlTextReaderConstName(r)));
        while (xmlTextReaderMoveToNextAttribute(r) == 1) chars += size_t(xmlStrlen(xmlTextReaderConstValue(r)));
      } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                 type == XML_READER_TYPE_CDATA) {
        chars += size_t(xmlStrlen(xmlTextReaderConstValue(r)));
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        chars += size_t(xmlStrlen(xmlTextReaderConstName(r)));
      }
    }
    xmlFreeTextReader(r);
    benchmark::DoNotOptimize(chars);
  }
  state.counters["events"] = double(events);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->size()));
}
BENCHMARK(BM_SAX_Libxml2TextReader)->Apply(AllInputs);
#endif

}  // namespace
// The tree readers side by side: read in pieces, in one pass, and the peers.
BENCHMARK(BM_THtXMLNode)->Apply(AllInputs);
BENCHMARK(BM_THtXMLNode_OnePass)->Apply(AllInputs);
#ifdef QV_HAVE_PUGIXML
BENCHMARK(BM_Pugixml)->Apply(AllInputs);
#endif
#ifdef QV_HAVE_LIBXML2
BENCHMARK(BM_LibXml2)->Apply(AllInputs);
#endif

BENCHMARK_MAIN();
