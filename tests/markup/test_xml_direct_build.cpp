// The direct reader of XML trees against the pull parser it stands in for: for every text, the
// tree (or the error) must be exactly the one the parser builds. A node class derived from
// THtXMLNode is always built through the parser, so the same text is built both ways and the
// two trees compared in full: kinds, tags, contents, attributes in order, the preserve-space
// flag, the instructions before the root and the structure. Also the arena the direct reader
// takes its objects from: nodes moved to other trees outlive the tree they were read with.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/zip_stream.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xml_tree_builder.h"
#include "markup/xml_writer.h"
#include "rtl/codepage.h"
#include "rtl/stream.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U16;
using qvtest::U8;

// Built through the pull parser whatever the text (its class is not the plain one).
class TParsedNode : public THtXMLNode {
  QV_NODE_CLASS(TParsedNode)
 public:
  TParsedNode() = default;
  explicit TParsedNode(const String& XML) { CreateFromXML(XML); }
};
QV_DEFINE_NODE_CLASS(TParsedNode, THtXMLNode)

void DumpTo(const THtNode* n, std::string& s) {
  s += "<" + std::to_string(int(n->TagType)) + " " + U8(n->FTag);
  if (auto* x = dynamic_cast<const THtXMLNode*>(n); x && x->FPreserveSpace) s += " preserve";
  if (n->FAttributes) {
    s += " [";
    for (int32_t i = 0; i < n->FAttributes->Count; ++i)
      s += U8(n->FAttributes->GetName(i)) + "=" + U8(n->FAttributes->GetValue(i)) + ";";
    s += "]";
  }
  s += " {" + U8(n->FContent) + "}";
  if (n->FNodes) {
    s += " (";
    const THtNode* prev = nullptr;
    for (THtNode* c : *n->FNodes) {
      if (prev && prev->FNextSibling != c) s += "!badlink";
      if (c->FParent != n) s += "!badparent";
      DumpTo(c, s);
      prev = c;
    }
    if (prev && prev->FNextSibling) s += "!badlast";
    s += ")";
  }
  s += ">";
}

std::string Dump(const THtXMLNode& n) {
  std::string s;
  if (TStringList* pi = n.ProcessingInstructins())
    for (int32_t i = 0; i < pi->Count(); ++i) s += "?" + U8(pi->Strings(i)) + "\n";
  DumpTo(&n, s);
  return s;
}

// The tree or the error of building from XML, the plain way or through the parser.
template <typename Node>
std::string Build(const String& xml) {
  try {
    Node n(xml);
    return Dump(n);
  } catch (const rtl::Exception& e) {
    return std::string("error: ") + e.what();
  }
}

std::string BuildFromBytes(const std::string& bytes, THtmlEncoding enc) {
  try {
    TPointerStream s(bytes.data(), int64_t(bytes.size()));
    return Dump(*THtXMLNode::CreateFromStream(s, enc, false));
  } catch (const rtl::Exception& e) {
    return std::string("error: ") + e.what();
  }
}

std::string ParseDecoded(const std::string& bytes, THtmlEncoding enc) {
  try {
    TPointerStream s(bytes.data(), int64_t(bytes.size()));
    return Build<TParsedNode>(THtXMLNode::StreamtoText(s, enc));
  } catch (const rtl::Exception& e) {
    return std::string("error: ") + e.what();
  }
}

// Both ways from the text, and both ways from its bytes in UTF-8 (and, where the text has no
// character outside the 8-bit code page, in that code page).
void ExpectSameTrees(const String& xml) {
  SCOPED_TRACE(U8(xml));
  ASSERT_EQ(Build<THtXMLNode>(xml), Build<TParsedNode>(xml));
  std::string utf8 = rtl::UTF16ToUTF8(xml);
  for (THtmlEncoding enc : {heDefault, heUTF8}) EXPECT_EQ(BuildFromBytes(utf8, enc), ParseDecoded(utf8, enc));
  std::string ansi = rtl::EncodeCodePage(xml, rtl::CP_ACP, '\x01');
  if (rtl::DecodeCodePage(ansi, rtl::CP_ACP) == xml) {
    EXPECT_EQ(BuildFromBytes(ansi, heDefault), ParseDecoded(ansi, heDefault));
  }
}

const char16_t* const kCases[] = {
      // Elements, attributes, their order and duplicates.
      u"<a/>", u"<a></a>", u"<a x=\"1\" b='2' a=\"3\"/>", u"<a x=\"1\" x=\"2\"/>", u"<a  x =  \"1\"\n\ty=\"2\"  >t</a>",
      u"<a x=\"1\"y=\"2\"/>", u"<a x=\"a>b\" y='q\"q' z=\"l\nm\"/>", u"<r><w:p w:rsidR=\"00A\" w:rsidRDefault=\"00B\"/></r>",
      u"<a xml:space=\"preserve\"><b/> </a>", u"<a xml:space=\"default\"><b/> </a>", u"<a><b/> <c/>x </a>",
      u"<a xml:space=\"preserve\" xml:space=\"x\"> <b/> </a>", u"<a>  <b/>  </a>", u"<a>\n<b>x</b>\n</a>",
      // Text and references.
      u"<p>text<b>x</b>tail</p>", u"<a>&lt;&gt;&amp;&quot;&apos;&nbsp;&nbspx&copy;&unknown;&#65;&#x41;&#x1F600;</a>",
      u"<a>& x &; &#; &#x; &#X41; &#65 ; &#-5; &#1234567890; &#0; &#xD800; &#x110000;</a>",
      u"<a>&#65<b/>;</a>", u"<a>&#12 x</a>", u"<a>&amp</a>", u"<a>&lt</a>", u"<a v=\"&lt;&#66;&amp;x&\"/>",
      u"<a v=\"&#12\"/>;\">x</a>", u"<a>&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;</a>", u"<a>&amp;&amp;&amp;</a>", u"<a>&",
      // Comments, instructions, CDATA, declarations.
      u"<a><!-- c --><!----><!-->x<!-x-></a>", u"<a><!-- open", u"<a><![CDATA[x<y]]>z</a>", u"<a><![CDATA[open",
      u"<a><![CDAx123]]></a>", u"<a><?pi data?><?pi2 x></a>", u"<a><!DOCTYPE x><!></a>", u"<a><!x",
      u"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;</a>",
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style x?>\n<a/>", u"<a><?xml version=\"1.0\" encoding=\"utf-8\"?>b</a>",
      u"<a><?xml encoding=\"UTF-8\"?>\u00E9</a>", u"text before <a/> after",
      // Malformed or unusual markup, left to the parser.
      u"<a x/>", u"<a x=1/>", u"<a x = y>t</a>", u"<a \"x\"=\"1\"/>", u"<a/ >", u"<a x=\"1\"/ >", u"<a<b>",
      u"<a><b></a>", u"<a><b>", u"<a></b>", u"<a></ a>", u"<a></a >", u"<a></a x>", u"<a></a\"\">", u"</x><a/>",
      u"<1a/>", u"<a><1/></a>", u"<a>< b/></a>", u"<a b=\"1\"", u"<a b=\"1", u"<a b=", u"<a", u"<", u"",
      u"   ", u"<a/b>x</a/b>", u"<a/b/>", u"<a:b c:d=\"1\"><a:c/></a:b>", u"<é x=\"1\"/>", u"<a é=\"1\" ü='2'/>",
      u"<a\u0001b/>", u"<a \u0001x=\"1\"/>", u"<a>\u0000</a>", u"<a x=\"\u0000\"/>", u"<?\u0000?><a/>",
      u"<a><b>t</b></a >x", u"<a>\u20AC \u00FF</a>", u"\uFEFF<a/>", u"\u00EF\u00BB\u00BF<a/>",
      u"<a>\uFEFF</a>", u"<a><!-- --- --></a>",
      // Markup that looks like a start tag after a '>' inside other constructs, and end tags that
      // close elements begun much earlier (where a text read in pieces is cut and joined).
      u"<r><a v=\"x><b/>\">t</a><c/></r>", u"<r><!-- ><x> --><y/></r>", u"<r><![CDATA[><x>]]><y/></r>",
      u"<r><a/><?pi x?><b/></r>", u"<r><a><b></a></b></r>", u"<r><a><b/></b></a></r>", u"<r><a/></r><b/>",
      u"<r><a/></r>tail<b>x</b>", u"<r><a>t</a>  <b>u</b>\n<c xml:space=\"preserve\"><d/> <e/> </c></r>",
      u"<r>lead<a/>mid<b/>end</r>", u"<r><a><b><c/></b></a><a><b><c/></b></a></r>",
};

TEST(XMLDirectBuild, SameTreesAsTheParser) {
  for (const char16_t* c : kCases) ExpectSameTrees(c);
}

void CheckNestingBound() {
  for (int depth : {1023, 1024, 1025}) {
    String s;
    for (int i = 0; i < depth; ++i) s += u"<e a=\"1\">";
    s += u"x";
    for (int i = 0; i < depth; ++i) s += u"</e>";
    ExpectSameTrees(s);
    String closed;
    for (int i = 0; i < depth - 1; ++i) closed += u"<e>";
    closed += u"<e/>";
    ExpectSameTrees(closed);
  }
}

TEST(XMLDirectBuild, ManyAttributesInFallingOrderGiveTheParsersTree) {
  // More attributes than are put in order one by one, with names coming again in both halves.
  String xml = u"<r><e";
  for (int i = 299; i >= 0; --i) xml += U16(" a" + std::to_string(i) + "='" + std::to_string(i) + "'");
  xml += u" a5='x' a250='y' b='1' a=''/><e a2='1' a1='2' a2='3'/></r>";
  ExpectSameTrees(xml);
  THtXMLNode root;
  root.CreateFromXML(xml);
  const THtNode* e = &root;
  while (e && e->FTag != u"e") e = e->NextNode();
  ASSERT_TRUE(e && e->FAttributes);
  EXPECT_EQ(e->FAttributes->Count, 302);
  EXPECT_EQ(U8(e->FAttributes->GetAttribute(u"a5")), "5");
  EXPECT_EQ(U8(e->FAttributes->GetAttribute(u"a250")), "250");
  EXPECT_EQ(U8(e->FAttributes->GetName(0)), "a");
}

TEST(XMLDirectBuild, NestingBoundIsTheParsers) { CheckNestingBound(); }

void CheckRandomTexts(int Count, uint32_t Seed) {
  // Texts made of the pieces that change how markup is read, in random order.
  const char16_t* pieces[] = {u"<a",  u"<b",   u"<w:p", u"</a>", u"</b>", u"</w:p>", u">",  u"/>",   u" ",
                              u"\n",  u"=",    u"\"",   u"'",    u"x=\"1\"", u"y='2'", u"&amp;", u"&#65;", u"&#x41;",
                              u"&lt", u"&",    u";",    u"<!--", u"-->",  u"<![CDATA[", u"]]>", u"<?", u"?>",
                              u"<!",  u"text", u"\u00E9", u"\u20AC", u"xml:space=\"preserve\"", u"<?xml utf-8?>",
                              u"/",   u"<",    u"\t",   u"&nbsp;", u"\u0000", u"\u0001"};
  std::mt19937 rng(Seed);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), len(1, 24);
  for (int i = 0; i < Count; ++i) {
    String s = u"<a>";
    for (size_t n = len(rng); n > 0; --n) s += pieces[pick(rng)];
    ExpectSameTrees(s);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(XMLDirectBuild, RandomTextsGiveTheParsersTrees) { CheckRandomTexts(4000, 20240611); }

// The number of files compared.
int CheckCorpusFiles() {
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus) return 0;
  int seen = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(corpus, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() != ".xml" && p.extension() != ".svg" && p.extension() != ".fb2") continue;
    if (it->file_size(ec) > (8u << 20)) continue;
    TBytes b = qvtest::ReadBytes(p.string());
    std::string bytes(b.begin(), b.end());
    SCOPED_TRACE(p.string());
    EXPECT_EQ(BuildFromBytes(bytes, heDefault), ParseDecoded(bytes, heDefault));
    ++seen;
  }
  return seen;
}

TEST(XMLDirectBuild, CorpusFilesGiveTheParsersTrees) {
  if (CheckCorpusFiles() == 0) GTEST_SKIP() << "no XML files in QV_CORPUS";
}

// The XML entries of a ZIP package (office documents), inflated; entries that are not stored
// or deflated, and archives this simple reading cannot follow, give nothing.
std::vector<std::pair<std::string, std::string>> PackageXmlParts(const TBytes& z) {
  std::vector<std::pair<std::string, std::string>> parts;
  auto u16 = [&](size_t at) { return at + 2 <= z.size() ? uint32_t(z[at] | z[at + 1] << 8) : 0u; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (z.size() < 22) return parts;
  size_t eocd = z.size() - 22;
  while (eocd > 0 && u32(eocd) != 0x06054b50) --eocd;
  size_t at = u32(eocd + 16);
  for (uint32_t i = 0, n = u16(eocd + 10); i < n && at + 46 <= z.size() && u32(at) == 0x02014b50; ++i) {
    uint32_t method = u16(at + 10), csize = u32(at + 20), usize = u32(at + 24), nlen = u16(at + 28);
    size_t local = u32(at + 42);
    std::string name(reinterpret_cast<const char*>(z.data()) + at + 46,
                     std::min<size_t>(nlen, z.size() - std::min(z.size(), at + 46)));
    at += 46 + nlen + u16(at + 30) + u16(at + 32);
    if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".xml") != 0 && name.compare(name.size() - 5, 5, ".rels") != 0))
      continue;
    if (local + 30 > z.size()) continue;
    size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    if (data + csize > z.size() || usize > (64u << 20)) continue;
    std::string out;
    if (method == 0) {
      out.assign(reinterpret_cast<const char*>(z.data()) + data, csize);
    } else if (method == 8) {
      TPointerStream src(z.data() + data, int64_t(csize));
      TFixedZDecompressionStream inflate(&src, -15);
      out.resize(usize);
      out.resize(size_t(std::max<int64_t>(0, inflate.Read(out.data(), int64_t(usize)))));
    } else {
      continue;
    }
    parts.emplace_back(name, std::move(out));
  }
  return parts;
}

int CheckOfficeParts() {
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus) return 0;
  int seen = 0;
  for (const char* folder : {"docx", "xlsx", "pptx"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(corpus) / folder, ec)) {
      for (const auto& [name, bytes] : PackageXmlParts(qvtest::ReadBytes(e.path().string()))) {
        SCOPED_TRACE(e.path().string() + ":" + name);
        EXPECT_EQ(BuildFromBytes(bytes, heDefault), ParseDecoded(bytes, heDefault));
        ++seen;
      }
    }
  }
  return seen;
}

TEST(XMLDirectBuild, OfficePackagePartsGiveTheParsersTrees) {
  if (CheckOfficeParts() == 0) GTEST_SKIP() << "no office packages in QV_CORPUS";
}

// ---- Long texts read in pieces on several threads ----

// Sets the piece length for the scope of a test.
class TPieceLength {
 public:
  explicit TPieceLength(size_t N) : FOld(XMLReadPieceSize()) { SetXMLReadPieceSize(N); }
  ~TPieceLength() { SetXMLReadPieceSize(FOld); }

 private:
  size_t FOld;
};

// Every text of the tests above once more, cut into pieces of a few characters: wherever the cuts
// fall (inside values, comments or CDATA, between an element and its end tag, past the root's
// end), the tree must be the one of a single pass.
TEST(XMLDirectBuild, TextsReadInPiecesGiveTheSameTrees) {
  for (size_t length : {1u, 4u, 19u}) {
    SCOPED_TRACE(length);
    TPieceLength pieces(length);
    for (const char16_t* c : kCases) ExpectSameTrees(c);
    CheckNestingBound();
    CheckRandomTexts(1500, 77 + uint32_t(length));
    if (HasFailure()) return;
  }
}

TEST(XMLDirectBuild, FilesReadInPiecesGiveTheSameTrees) {
  TPieceLength pieces(700);
  if (CheckCorpusFiles() + CheckOfficeParts() == 0) GTEST_SKIP() << "no XML files in QV_CORPUS";
}

// A long part of rows, as a worksheet holds them, read in pieces of the default length: the
// pieces join (the tree is complete and ordered), and a text that cannot be joined (an end tag
// of another element far from its start) gives the single pass's answer.
TEST(XMLDirectBuild, LongPartsReadInDefaultPieces) {
  std::string rows = "<sheetData>";
  for (int i = 1; i <= 60000; ++i)
    rows += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>" +
            std::to_string(i % 97) + "</v></c></row>";
  const std::string good = "<worksheet>" + rows + "</sheetData></worksheet>";
  ASSERT_GT(good.size(), 4 * XMLReadPieceSize());
  TPointerStream s(good.data(), int64_t(good.size()));
  auto tree = THtXMLNode::CreateFromStream(s, heUTF8, false);
  THtXMLNode* data = tree->NodebyName(u"sheetData");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetCount(), 60000);
  for (int i : {0, 12345, 59999}) {
    THtXMLNode* row = data->GetNode(i);
    EXPECT_EQ(U8(row->GetAttribute(u"r")), std::to_string(i + 1));
    EXPECT_EQ(row->FParent, data);
    EXPECT_EQ(U8(row->NodebyName(u"c")->SafeNodeValue(u"v")), std::to_string((i + 1) % 97));
  }
  EXPECT_EQ(data->GetNode(59998)->FNextSibling, data->GetNode(59999));
  EXPECT_EQ(BuildFromBytes(good, heUTF8), ParseDecoded(good, heUTF8));
  const std::string bad = "<worksheet>" + rows + "</sheet></worksheet>";
  EXPECT_EQ(BuildFromBytes(bad, heUTF8), ParseDecoded(bad, heUTF8));
}

// ---- The arena behind a tree read from text ----


// Also read in pieces, whose arenas share their blocks: what moved out keeps its part alive.
TEST(XMLDirectBuild, NodesMovedOutOutliveTheirTree) {
  for (size_t length : {size_t(0), size_t(4)}) {
    SCOPED_TRACE(length);
    std::unique_ptr<TPieceLength> pieces;
    if (length) pieces = std::make_unique<TPieceLength>(length);
    auto other = std::make_unique<THtXMLNode>(u"<other/>");
    {
      THtXMLNode tree(u"<r><a x=\"1\"><b>text that is long enough</b></a><c/></r>");
      THtXMLNode* a = tree.NodebyName(u"a");
      other->AddNode(a);
      tree.Delete(0);  // c: freed alone, its arena still holds the rest
      EXPECT_EQ(tree.GetCount(), 0);
    }
    // The first tree is gone; what moved out is intact and can be edited and freed.
    THtXMLNode* a = other->NodebyName(u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(U8(a->GetAttribute(u"x")), "1");
    a->SetAttr(u"y", u"2");
    a->SetAttr(u"x", u"a value long enough to leave the short-string buffer");
    a->Add(u"d")->SetValue(u"v");
    EXPECT_EQ(U8(other->Code()), "<other><a x=\"a value long enough to leave the short-string buffer\" y=\"2\">"
                                 "<b>text that is long enough</b><d>v</d></a></other>");
  }
}

// The reader's nodes share the process's copy of each tag, and keep their texts with their own
// objects: a text edited, or of a node moved out, outlives the tree it was read with (also read
// in pieces, where an element may get its text in the joining of another piece).
TEST(XMLDirectBuild, TagsAreSharedAndTextsStayWithTheirNodes) {
  for (size_t length : {size_t(0), size_t(5)}) {
    SCOPED_TRACE(length);
    std::unique_ptr<TPieceLength> pieces;
    if (length) pieces = std::make_unique<TPieceLength>(length);
    auto other = std::make_unique<THtXMLNode>(u"<other/>");
    {
      THtXMLNode tree(u"<r>lead<w:t>first text, long enough</w:t><w:t>x</w:t><w:t/><q>a<b/>tail</q></r>");
      ASSERT_EQ(tree.GetCount(), 4);
      THtNode made;
      made.SetTag(u"w:t");
      for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(&tree.GetNode(i)->Tag(), &made.Tag());
      EXPECT_EQ(U8(tree.FContent), "lead");
      tree.GetNode(1)->SetContent(u"second text, longer than the short-string buffer");
      tree.GetNode(2)->FContent += u"third";
      for (int i = 0; i < 4; ++i) other->AddNode(tree.GetNode(0));
    }
    EXPECT_EQ(U8(other->Code()), "<other><w:t>first text, long enough</w:t>"
                                 "<w:t>second text, longer than the short-string buffer</w:t><w:t>third</w:t>"
                                 "<q>a<b/>tail</q></other>");
  }
}

TEST(XMLDirectBuild, PartsOfOneTreeFreedOnTwoThreads) {
  for (int round = 0; round < 20; ++round) {
    auto tree = std::make_unique<THtXMLNode>(u"<r><a><x/><y/></a><b><x/><y/></b><c/></r>");
    std::unique_ptr<THtXMLNode> a(tree->NodebyName(u"a"));
    tree->Extract(a.get());
    std::thread t([&tree] { tree.reset(); });
    a.reset();
    t.join();
  }
}

// Trees large enough for the biggest blocks, freed and read again one after another: a later
// tree is laid out on the storage an earlier one gave back, and must still be exactly its own.
TEST(XMLDirectBuild, LargeTreesReadOneAfterAnother) {
  for (int round = 0; round < 3; ++round) {
    String xml = u"<sheet>";
    for (int i = 0; i < 40000; ++i) {
      const String n = U16(std::to_string(i * (round + 1)));
      xml += round == 1 ? u"<c r=\"" + n + u"\"/>" : u"<row r=\"" + n + u"\" spans=\"1:3\"><v>" + n + u"</v></row>";
    }
    xml += u"</sheet>";
    SCOPED_TRACE(round);
    EXPECT_EQ(Build<THtXMLNode>(xml), Build<TParsedNode>(xml));
  }
}

// A node class whose destructor notes the thread it ran on.
std::mutex gFreedOnLock;
std::vector<std::thread::id> gFreedOn;
class TWatchedNode : public THtXMLNode {
  QV_NODE_CLASS(TWatchedNode)
 public:
  ~TWatchedNode() override {
    std::lock_guard<std::mutex> hold(gFreedOnLock);
    gFreedOn.push_back(std::this_thread::get_id());
  }
};
QV_DEFINE_NODE_CLASS(TWatchedNode, THtXMLNode)

// A large tree is freed on several threads, but nodes of other classes than the plain one (whose
// destructors may touch what they share with others) only on the thread that frees the tree, and
// every node exactly once.
TEST(XMLDirectBuild, LargeTreesFreeOtherClassesOnTheirOwnThread) {
  // Many rows, then one element of many children (whose freeing is passed on between threads).
  String xml = u"<sheet>";
  for (int i = 0; i < 30000; ++i) xml += u"<row><c>1</c><c>2</c></row>";
  xml += u"<merge>";
  for (int i = 0; i < 20000; ++i) xml += u"<m ref=\"A1:B2 and longer\"/>";
  xml += u"</merge></sheet>";
  auto tree = std::make_unique<THtXMLNode>(xml);
  ASSERT_EQ(tree->GetCount(), 30001);
  for (int i = 0; i < 30000; i += 150) {
    auto* w = new TWatchedNode();
    w->SetTag(u"w");
    static_cast<THtXMLNode*>(tree->GetNode(i))->AddNode(w);
    w->AddNode(new TWatchedNode());  // a watched node under a watched node
    tree->GetNode(i + 1)->GetNodes()->Add(new TWatchedNode());
  }
  THtXMLNode* merge = tree->NodebyName(u"merge");
  ASSERT_EQ(merge->GetCount(), 20000);
  for (int i = 0; i < 20000; i += 100) merge->GetNode(i)->AddNode(new TWatchedNode());
  gFreedOn.clear();
  tree.reset();
  EXPECT_EQ(gFreedOn.size(), size_t(800));
  for (const std::thread::id& id : gFreedOn) EXPECT_EQ(id, std::this_thread::get_id());
}

// The lists of a tree read from text share one copy of each attribute name, which the tree's
// arena keeps: changing a value leaves a list packed; copying it, adding or removing a name gives
// plain entries with the same content; a node moved out keeps its names after its tree is gone.
TEST(XMLDirectBuild, PackedAttributeListsShareTheirNames) {
  for (size_t length : {size_t(0), size_t(7)}) {
    SCOPED_TRACE(length);
    std::unique_ptr<TPieceLength> pieces;
    if (length) pieces = std::make_unique<TPieceLength>(length);
    auto other = std::make_unique<THtXMLNode>(u"<other/>");
    {
      THtXMLNode tree(u"<r><c a-name-longer-than-short=\"1\" s=\"3\"/>"
                      u"<c a-name-longer-than-short=\"2\" s=\"4\"/></r>");
      ASSERT_EQ(tree.GetCount(), 2);
      THtXMLNode* first = tree.GetNode(0);
      THtAttributes* a1 = first->Attributes();
      THtAttributes* a2 = tree.GetNode(1)->Attributes();
      ASSERT_TRUE(a1 && a2);
      EXPECT_TRUE(a1->List.Packed());
      EXPECT_TRUE(a2->List.Packed());
      EXPECT_EQ(a1->GetName(0), a2->GetName(0));
      if (!length) {
        EXPECT_EQ(&a1->GetName(0), &a2->GetName(0));
      }
      a1->SetAttribute(u"s", u"x");
      EXPECT_TRUE(a1->List.Packed());
      THtAttributes copy(*a2);
      EXPECT_FALSE(copy.List.Packed());
      EXPECT_EQ(U8(copy.AsString()), "a-name-longer-than-short=\"2\" s=\"4\"");
      a2->SetAttribute(u"t", u"5");
      EXPECT_FALSE(a2->List.Packed());
      EXPECT_EQ(U8(a2->AsString()), "a-name-longer-than-short=\"2\" s=\"4\" t=\"5\"");
      other->AddNode(first);
    }
    THtXMLNode* moved = other->NodebyName(u"c");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(U8(moved->Code()), "<c a-name-longer-than-short=\"1\" s=\"x\"/>");
    moved->Attributes()->ClearAttr(u"s");
    EXPECT_FALSE(moved->Attributes()->List.Packed());
    EXPECT_EQ(U8(moved->Code()), "<c a-name-longer-than-short=\"1\"/>");
  }
}

TEST(XMLDirectBuild, ParsedAttributeListsGrowAndCopy) {
  THtXMLNode n(u"<a m=\"2\" z=\"3\" b=\"1\"/>");
  THtAttributes* a = n.Attributes();
  ASSERT_EQ(a->Count, 3);
  for (const char16_t* name : {u"c", u"a", u"zz", u"y"}) a->SetAttribute(name, String(u"v-") + name);
  a->ClearAttr(u"m");
  a->SetAttribute(u"b", u"changed");
  std::vector<std::string> got;
  for (int32_t i = 0; i < a->Count; ++i) got.push_back(U8(a->GetName(i)) + "=" + U8(a->GetValue(i)));
  EXPECT_EQ(got, (std::vector<std::string>{"a=v-a", "b=changed", "c=v-c", "y=v-y", "z=3", "zz=v-zz"}));
  THtAttributes copy(*a);
  a->Clear();
  EXPECT_EQ(U8(copy.GetAttribute(u"zz")), "v-zz");
  EXPECT_EQ(copy.Count, 6);
  copy = THtAttributes(true);
  EXPECT_EQ(copy.Count, 0);
}

TEST(XMLDirectBuild, RebuildingKeepsContentAndInstructionsAsTheParserDoes) {
  for (const char16_t* xml : {u"<?b?><x a=\"1\">t</x>", u"<?b?><x a=\"1\"><y></x>", u"no element", u"<?b?>"}) {
    SCOPED_TRACE(U8(xml));
    THtXMLNode plain;
    TParsedNode parsed;
    for (THtXMLNode* n : {static_cast<THtXMLNode*>(&plain), static_cast<THtXMLNode*>(&parsed)}) {
      n->SetXML(u"<?a?><old k=\"v\">kept</old>");
      try {
        n->SetXML(xml);
      } catch (const EHtXML&) {
      }
    }
    EXPECT_EQ(Dump(plain), Dump(parsed));
  }
}

}  // namespace
}  // namespace qv
