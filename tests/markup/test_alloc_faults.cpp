// The readers with every allocation failing in turn: the HTML parser, the XML readers (the direct
// reader in one pass and in pieces, from UTF-16 and from bytes, and the pull parser), JSON and
// SAX. Each failing run raises or gives the whole result; nothing leaks, nothing is freed twice,
// and a tree that fails to read is left as it was. Freeing a tree takes no memory at all.
#include "alloc_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/parallel.h"
#include "html_tree_dump.h"
#include "markup/json.h"
#include "markup/node_list.h"
#include "markup/sax_reader.h"
#include "markup/xml_node.h"
#include "markup/xml_tree_builder.h"
#include "rtl/numbers.h"
#include "rtl/stream.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;
using qvtest::U16;
using qvtest::U8;

const char* const kXML =
    "<?xml version=\"1.0\"?><!-- before --><doc xmlns=\"urn:a\" b:x=\"1\" a=\"&amp;&#x41;\">"
    "<p xml:space=\"preserve\"> text &lt;one&gt; </p><row r=\"1\"><c t=\"s\"><v>1</v></c><c><v>2</v></c></row>"
    "<row r=\"2\"><c><v>3</v></c><![CDATA[raw <data>]]><!-- note --></row><empty/>"
    "<row r=\"3\"><c><f>SUM(A1:A2)</f><v>3</v></c></row><w:t>caf\xC3\xA9</w:t><row r=\"4\"/>"
    "<row r=\"5\"><c><v>5</v></c></row></doc>";

// Kinds, tags, attributes and contents of the whole tree, with the links checked.
void DumpXML(const THtNode* n, std::string& s) {
  s += std::to_string(int(n->TagType)) + qvtest::DumpElementHead(n);
  if (!n->FNodes) return;
  s += "(";
  for (THtNode* c : *n->FNodes) {
    if (c->FParent != n) s += "!parent";
    DumpXML(c, s);
    s += c->FNextSibling ? "," : "";
  }
  s += ")";
}

std::string DumpXML(const THtNode* n) {
  std::string s;
  DumpXML(n, s);
  return s;
}

// A root that failed to read is as it was before.
void ExpectUntouched(const THtXMLNode& Root) {
  EXPECT_EQ(Root.FNodes, nullptr);
  EXPECT_EQ(Root.FAttributes, nullptr);
  EXPECT_TRUE(Root.FTag.empty());
}

// Built through the pull parser whatever the text (its class is not the plain one).
class TParsedNode : public THtXMLNode {
  QV_NODE_CLASS(TParsedNode)
};
QV_DEFINE_NODE_CLASS(TParsedNode, THtXMLNode)

enum TXMLWay { xwText, xwBytes, xwPullParser };

// Reads into a fresh root, raising what the reading raised.
std::string ReadXML(const std::string& Text, TXMLWay Way, const std::function<void()>& Done) {
  if (Way == xwBytes) {
    TBytesStream s(TBytes(Text.begin(), Text.end()));
    std::unique_ptr<THtXMLNode> r = THtXMLNode::CreateFromStream(s, heUTF8, false);
    Done();
    return DumpXML(r.get());
  }
  std::unique_ptr<THtXMLNode> root(Way == xwText ? new THtXMLNode() : new TParsedNode());
  try {
    root->CreateFromXML(U16(Text));
  } catch (...) {
    // The direct reader builds the whole tree or nothing (the pull parser's partial tree is
    // freed with the root).
    if (Way == xwText) ExpectUntouched(*root);
    throw;
  }
  Done();
  return DumpXML(root.get());
}

class AllocFaults : public ::testing::Test {
 protected:
  void TearDown() override {
    SetXMLReadPieceSize(FPieceSize);
    SetWorkThreads(0);
  }
  size_t FPieceSize = XMLReadPieceSize();
};

TEST_F(AllocFaults, XMLInOnePass) {
  for (TXMLWay way : {xwText, xwBytes})
    EveryAllocationFails([&](auto& Done) { return ReadXML(kXML, way, Done); });
}

TEST_F(AllocFaults, XMLInPieces) {
  // Short pieces on several threads: failures land in every piece, in the joining and in the
  // fallback to one pass.
  // Many children of the root reach the joining as finished nodes of the later pieces.
  std::string text = kXML;
  std::string rows;
  for (int i = 0; i < 400; ++i) rows += "<r a=\"" + std::to_string(i % 7) + "\"><v/></r>";
  text.insert(text.find("<row r=\"4\""), rows);
  SetWorkThreads(4);
  for (size_t piece : {19, 60}) {
    SetXMLReadPieceSize(piece);
    for (TXMLWay way : {xwText, xwBytes})
      EveryAllocationFails([&](auto& Done) { return ReadXML(piece == 19 ? kXML : text, way, Done); });
  }
}

TEST_F(AllocFaults, XMLThroughThePullParser) {
  EveryAllocationFails([&](auto& Done) { return ReadXML(kXML, xwPullParser, Done); });
}

TEST_F(AllocFaults, HTMLParser) {
  const std::string html =
      "<!DOCTYPE html><html><head><title>T &amp; t</title><style>p { color: red }</style>"
      "<meta charset=utf-8></head><body class=main><p id=\"x\" data-a='1'>one <b>two<i>three</b> four</i>"
      "<table><tr><td>c<td>d</table><ul><li>a<li>b</ul><!-- note --><script>if (a < b) x();</script>"
      "&nbsp;&#x41;&copy;<br><img src=a.png alt=\"\"><select><option>o</select></body></html>";
  EveryAllocationFails([&](auto& Done) {
    THtmlNode root;
    root.Parse(U16(html));
    Done();
    return qvtest::Dump(&root);
  });
}

TEST_F(AllocFaults, JSON) {
  const std::string json =
      "{\"name\": \"caf\\u00e9\", \"list\": [1, 2.5, -3e2, true, false, null, \"s\"],"
      " \"nested\": {\"a\": {\"b\": [[], {}, [{\"c\": \"\\\"q\\\"\"}]]}}, \"empty\": \"\"}";
  EveryAllocationFails([&](auto& Done) {
    std::unique_ptr<THtXMLNode> root = CreateXMLNodeFromJSON(U16(json));
    Done();
    return DumpXML(root.get());
  });
}

TEST_F(AllocFaults, SAX) {
  const std::string xml =
      "<?xml version=\"1.0\"?><doc a=\"1\"><p>one &amp; two</p><!-- c --><q b='2'/>"
      "<![CDATA[<raw>]]><r>caf\xC3\xA9</r></doc>";
  EveryAllocationFails([&](auto& Done) {
    TBytesStream s(TBytes(xml.begin(), xml.end()));
    std::string events;
    {
      THtSAXXMLParser r(s, heUTF8);
      std::vector<std::pair<int, String>> seen;
      while (r.Next()) seen.emplace_back(int(r.EventType()), r.EventType() != seText ? r.Tag() : r.Text());
      Done();
      for (auto& [event, text] : seen) events += std::to_string(event) + ":" + U8(text) + ";";
    }
    return events;
  });
}

TEST_F(AllocFaults, TagOfANewNameKeepsTheOldOneWhenItFails) {
  // A name the process does not keep yet (a fresh one for each run), and one too long to keep;
  // counted once the process has set up its table of names.
  THtNode().SetTag(u"before");
  for (bool kept : {true, false}) {
    auto name = [kept](int64_t k) { return kept ? u"fresh-name-" + rtl::IntToStr(k) : String(100, u'l'); };
    const String first = name(0);
    const int64_t takes = qvtest::AllocationsDuring([&] { THtNode().SetTag(first); });
    ASSERT_GT(takes, 0);
    for (int64_t k = 1; k <= takes; ++k) {
      THtNode n;
      n.SetTag(u"before");
      const String s = name(k);
      bool failed = false;
      qvtest::TAllocFaults::Arm(k);
      try {
        n.SetTag(s);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      qvtest::TAllocFaults::Disarm();
      EXPECT_TRUE(failed);
      EXPECT_EQ(n.Tag(), u"before");
      EXPECT_EQ(n.FTagHash, TagHash(u"before"));
      n.SetTag(s);
      EXPECT_EQ(n.Tag(), s);
    }
  }
}

TEST_F(AllocFaults, FreeingTakesNoMemory) {
  // A large tree read in pieces is freed on several threads, a deep one alone; neither allocates.
  SetWorkThreads(4);
  SetXMLReadPieceSize(size_t(16) << 10);
  std::string rows = "<sheet>";
  for (int i = 0; i < 20000; ++i) rows += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i) + "</v></c></row>";
  rows += "</sheet>";
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<d>";
  for (int i = 0; i < 1000; ++i) deep += "</d>";
  for (const std::string* text : {&rows, &deep}) {
    auto root = std::make_unique<THtXMLNode>(U16(*text));
    ASSERT_NE(root->FNodes, nullptr);
    EXPECT_EQ(qvtest::AllocationsDuring([&] { root.reset(); }), 0);
  }
  THtmlNode* html = new THtmlNode();
  html->Parse(U16("<p>one<b>two</b><ul><li>a<li>b</ul>"));
  EXPECT_EQ(qvtest::AllocationsDuring([&] { delete html; }), 0);
}

}  // namespace
}  // namespace qv
