/*
 * Checks THtXMLNode from parsing through editing to writing, using GoogleTest. Dump turns a node
 * tree into a short string, so that a test can compare structure, content and attributes in one
 * expectation; DumpXML parses first and then dumps. The corpus test instead compares written text
 * after parsing it again. Two small node classes further down let tests see which class is chosen
 * for a child element and what a root can read while it is being built. Expected strings pin exact
 * behaviour, so a change in how text, whitespace or empty child lists are stored shows up here at
 * once.
 */
#include "markup/xml_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_writer.h"
#include "rtl/numbers.h"
#include "rtl/stream.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U16;
using qvtest::U8;

// tag[name=value ...]{content}(children) for elements; 'text' for text nodes, !'..' comments,
// ?'..' instructions, C'..' CDATA, D'..' other declarations.
std::string Dump(const THtNode* n) {
  // An empty FTag is what separates text, comments and the like from elements. A plain text node
  // gets no prefix letter, and neither does a root that found no element, which is why empty input
  // dumps as two quotes.
  std::string s;
  if (n->FTag.empty()) {
    switch (n->TagType) {
      case htComment: s = "!"; break;
      case htDirective: s = "?"; break;
      case htCData: s = "C"; break;
      case htCustom: s = "D"; break;
      default: break;
    }
    return s + "'" + U8(n->FContent) + "'";
  }
  s = qvtest::DumpElementHead(n);
  // Tests for the list itself, not for its length: an element that lost its last child still owns
  // an empty list and dumps as b(), while one that never had a child dumps as b.
  if (n->FNodes) {
    s += "(";
    for (int32_t i = 0; i < n->FNodes->Count(); ++i) {
      if (i) s += " ";
      s += Dump(n->FNodes->GetNode(i));
    }
    s += ")";
  }
  return s;
}

std::string DumpXML(std::string_view xml) {
  THtXMLNode n(U16(xml));
  return Dump(&n);
}

// Wraps inner in depth nested e elements, so the innermost e is at level depth and inner sits
// inside it. Passing an element as inner adds one more level.
String Nested(int depth, StringView inner = u"x") {
  String s;
  for (int i = 0; i < depth; ++i) s += u"<e>";
  s += inner;
  for (int i = 0; i < depth; ++i) s += u"</e>";
  return s;
}

// ---- Building from text ----

TEST(XMLNode, BuildsTheTreeFromText) {
  // Text before the first child element goes into FContent, later text becomes a text node in its
  // place. Whitespace alone after a child is added to FContent instead, so two spaces before and
  // two after b give four spaces in a. Anything outside the root element is left out of the tree,
  // and attributes are listed in ordinal order, capitals first.
  struct Case {
    const char* xml;
    const char* tree;
  } cases[] = {
      {"<p>text<b>x</b>tail</p>", "p{text}(b{x} 'tail')"},
      {"<a/>", "a"},
      {"<a></a>", "a"},
      {"<a>  <b/>  </a>", "a{    }(b)"},
      {"<!-- c --><a>1</a> trailing <b/>", "a{1}"},
      {"<a><!--c--><?pi x?><![CDATA[<raw>&]]><!DOCTYPE d></a>", "a(!'c' ?'pi x' C'<raw>&' D'DOCTYPE d')"},
      {"<w:p w:rsidR=\"00A1\" xmlns:w=\"urn:w\"><w:r><w:t>Hi</w:t></w:r></w:p>",
       "w:p[w:rsidR=00A1 xmlns:w=urn:w](w:r(w:t{Hi}))"},
      {"<A B=\"1\" b=\"2\"/>", "A[B=1 b=2]"},
      {"just text", "''"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(DumpXML(c.xml), c.tree) << c.xml;
}

TEST(XMLNode, DecodesEntityAndCharacterReferences) {
  // The numeric references 65 and hex 42 give A and B, and hex 1F600 lies above the 16-bit range,
  // so it takes two code units. An undefined name and a bare ampersand stay as written instead of
  // raising an error.
  THtXMLNode n(u"<a t=\"&lt;&amp;&quot;&#65;&#x42;\">&lt;x&gt; &amp; &#x1F600; &#233; &apos; &unknown; & </a>");
  EXPECT_EQ(n.GetAttribute(u"t"), u"<&\"AB");
  EXPECT_EQ(n.FContent, u"<x> & \U0001F600 \u00e9 ' &unknown; & ");
}

TEST(XMLNode, EntityDefinitionsAreNeverExpanded) {
  // A billion-laughs chain: the DOCTYPE is read as a declaration and skipped; the references
  // stay as written, so the tree is as small as the text.
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Entity lol1 is defined as ten references to lol, lol2 as ten to lol1, and so on. Expanded,
  // lol9 would stand for 10^9 copies of lol; the value checked below has just 11 characters.
  for (int i = 1; i < 10; ++i) {
    xml += "<!ENTITY lol" + std::to_string(i) + " \"";
    // The first level refers to plain lol without a number, hence the empty suffix when i is 1.
    for (int k = 0; k < 10; ++k) xml += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    xml += "\">";
  }
  xml += "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><lolz>&lol9;&ext;</lolz>";
  THtXMLNode n(U16(xml));
  EXPECT_EQ(n.FTag, u"lolz");
  EXPECT_EQ(n.GetValue(), u"&lol9;&ext;");
}

TEST(XMLNode, StoresInstructionsBeforeTheRoot) {
  THtXMLNode n(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet href=\"s.xsl\"?><r/>");
  // The line break between the two instructions leaves no trace in the list, and the stored
  // strings lack the opening and closing delimiters.
  ASSERT_NE(n.ProcessingInstructins(), nullptr);
  ASSERT_EQ(n.ProcessingInstructins()->Count(), 2);
  EXPECT_EQ(n.ProcessingInstructins()->Strings(0), u"xml version=\"1.0\" encoding=\"UTF-8\"");
  EXPECT_EQ(n.GetPIAttribute(u"xml", u"encoding"), u"UTF-8");
  EXPECT_EQ(n.GetPIAttribute(u"xml-stylesheet", u"href"), u"s.xsl");
  // A missing attribute and a missing instruction both read as an empty string, so this lookup
  // can't tell absent from empty.
  EXPECT_EQ(n.GetPIAttribute(u"xml", u"standalone"), u"");
  EXPECT_EQ(n.GetPIAttribute(u"other", u"x"), u"");
  THtXMLNode none(u"<r/>");
  // Without instructions there is no list at all, so code that uses the list directly has to check
  // for null first; GetPIAttribute copes with that case itself.
  EXPECT_EQ(none.ProcessingInstructins(), nullptr);
  EXPECT_EQ(none.GetPIAttribute(u"xml", u"encoding"), u"");
}

TEST(XMLNode, WhitespaceAndPreserveSpace) {
  // The same blank after b lands in the content of a by default, but with xml:space set to
  // preserve it becomes a text node behind b and so keeps its position. A blank before the first
  // child goes to the content either way.
  EXPECT_EQ(DumpXML("<a><b/> </a>"), "a{ }(b)");
  EXPECT_EQ(DumpXML("<a xml:space=\"preserve\"><b/> </a>"), "a[xml:space=preserve](b ' ')");
  EXPECT_EQ(DumpXML("<a xml:space=\"preserve\"> <b/></a>"), "a[xml:space=preserve]{ }(b)");
  // The flag belongs to the element that carries it, not to its descendants.
  EXPECT_EQ(DumpXML("<a xml:space=\"preserve\"><c><b/> </c></a>"), "a[xml:space=preserve](c{ }(b))");
}

TEST(XMLNode, TagOrderErrorAndTruncatedInput) {
  try {
    THtXMLNode n(u"<a><b></a>");
    // Without this line a parse that raises nothing would pass unnoticed. FAIL also returns from
    // the test, so the truncation checks below would not run.
    FAIL() << "no error";
  } catch (const EHtXML& e) {
    EXPECT_EQ(U8(e.Message()), "Tag order error: /b expected, /a found at position 9");
  }
  // Input that simply ends is accepted: open elements stay in the tree with what they have so far.
  // A start tag cut off inside its attributes produces no node, so only a remains in the third
  // case.
  EXPECT_EQ(DumpXML("<a><b>"), "a(b)");
  EXPECT_EQ(DumpXML("<a><b>text"), "a(b{text})");
  EXPECT_EQ(DumpXML("<a><b x=\"1"), "a");
  EXPECT_EQ(DumpXML("<a><![CDATA[never closed"), "a(C'never clos')");
  EXPECT_EQ(DumpXML("<a><!-- never closed"), "a(!' never clos')");
  EXPECT_EQ(DumpXML("<a><?pi never closed"), "a(?'pi never closed')");
}

TEST(XMLNode, SetXMLRebuildsAndKeepsContentAndInstructions) {
  THtXMLNode n(u"<?xml version=\"1.0\"?><a x=\"1\"><b/></a>");
  // The marker text shows what SetXML leaves alone: tag, attributes and children are replaced,
  // while FContent and the stored instructions survive.
  n.FContent = u"kept";
  n.SetXML(u"<c y=\"2\"><d/></c>");
  EXPECT_EQ(Dump(&n), "c[y=2]{kept}(d)");
  ASSERT_NE(n.ProcessingInstructins(), nullptr);
  EXPECT_EQ(n.ProcessingInstructins()->Count(), 1);
  // A failed rebuild keeps what was built so far.
  EXPECT_THROW(n.SetXML(u"<e><f/><g></e>"), EHtXML);
  EXPECT_EQ(Dump(&n), "e{kept}(f g)");
}

TEST(XMLNode, MalformedMarkupRaises) {
  // An unquoted attribute value and a blank right after the opening bracket are reported by the
  // parser's own exception type, a wrong end tag by EHtXML.
  EXPECT_THROW(THtXMLNode(u"<a b=c/>"), EHtmlParserException);
  EXPECT_THROW(THtXMLNode(u"<a>< b</a>"), EHtmlParserException);
  EXPECT_THROW(THtXMLNode::CreateWithTag(u"<a><b></c></a>", nullptr), EHtXML);
}

// ---- Depth bound ----

TEST(XMLNode, NestingDepthIsBounded) {
  THtXMLNode ok(Nested(MaxXMLNestingLevel));
  const THtNode* n = &ok;
  // The root counts as level 1, so the count starts at 1 and ends at the limit itself. The x is
  // content of the innermost e, not a child, which lets the loop stop there.
  int depth = 1;
  while (n->GetCount() > 0) {
    n = n->GetNode(0);
    ++depth;
  }
  EXPECT_EQ(depth, MaxXMLNestingLevel);
  EXPECT_EQ(n->FContent, u"x");
  try {
    THtXMLNode deep(Nested(MaxXMLNestingLevel + 1));
    FAIL() << "no error";
  } catch (const EHtXML& e) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the reported position open. The 1024 in the text must follow MaxXMLNestingLevel
    // if that changes.
    EXPECT_EQ(U8(e.Message()).rfind("XML nesting deeper than 1024 levels at position ", 0), 0u) << U8(e.Message());
  }
  // A hostile file far deeper than the stack could take gives the same clear error.
  String hostile;
  for (int i = 0; i < 300000; ++i) hostile += u"<a>";
  // The braces matter: with parentheses this statement would declare a new variable called
  // hostile, and the text would not be parsed.
  EXPECT_THROW(THtXMLNode{hostile}, EHtXML);
  // Self-closed elements at the limit are leaves and are fine.
  EXPECT_NO_THROW(THtXMLNode(Nested(MaxXMLNestingLevel - 1, u"<leaf/>")));
}

TEST(XMLNode, DeepTreesBuiltInCodeAreWalkedWithoutRecursion) {
  // No parser bound protects trees made by Add: copying, renaming, writing and freeing them
  // must not recurse over their depth.
  constexpr int kDepth = 200000;
  auto root = THtXMLNode::CreateFromName(u"r:root");
  THtXMLNode* at = root.get();
  // Add returns the new child, so moving at along builds a single chain of kDepth elements below
  // the root.
  for (int i = 0; i < kDepth; ++i) at = at->Add(u"n:e");
  at->SetValue(u"bottom");
  std::unique_ptr<THtXMLNode> copy = root->Clone();
  copy->RemoveNamespaces();
  const THtNode* n = copy.get();
  int depth = 0;
  while (n->GetCount() > 0) {
    n = n->GetNode(0);
    ++depth;
    ASSERT_EQ(n->FTag, u"e");
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(n->FContent, u"bottom");
  EXPECT_EQ(copy->FTag, u"r:root");
  String code = copy->Code();
  // The start tag of r:root takes 8 characters and its end tag 9, one e pair takes 7, and bottom
  // takes 6: 8 + 1400000 + 6 + 9 = 1400023. The root keeps its prefix, since RemoveNamespaces
  // renames only the elements below the node it is called on.
  EXPECT_EQ(code.size(), 8 + size_t(kDepth) * 7 + 6 + 9);
  // The text is pure ASCII, so one byte per character is expected.
  EXPECT_EQ(copy->UTF8Code(false).size(), code.size());
  EXPECT_EQ(copy->XPath(u"//e")->GetCount(), kDepth);
  // The indented form grows with the square of the depth; a few thousand levels suffice.
  THtXMLNode mid(u"m", u"", nullptr);
  at = &mid;
  for (int i = 0; i < 3000; ++i) at = at->Add(u"e");
  String formatted = mid.FormattedCode();
  size_t breaks = 0;
  // Comparing k + 1 with the size, instead of k with the size less one, avoids unsigned wraparound
  // if the string is empty.
  for (size_t k = 0; k + 1 < formatted.size(); ++k) breaks += formatted[k] == u'\r' && formatted[k + 1] == u'\n';
  // There are 3000 breaks before the e start tags. The innermost e is self-closed and has no end
  // tag, which leaves 2999 e end tags and that of m, another 3000.
  EXPECT_EQ(breaks, 6000u);  // before each e, before each end tag that follows an element
  EXPECT_TRUE(formatted.ends_with(u"\r\n  </e>\r\n</m>"));
  EXPECT_NE(formatted.find(u"\r\n" + String(2 * 3000, u' ') + u"<e/>"), String::npos);
}

// A node class of a converter: it chooses its own class for "item" elements and can read its
// owner (the root's TagObject) while the tree is built.
class TItemNode : public THtXMLNode {
  QV_NODE_CLASS(TItemNode)
 public:
  // Set only by TOwnedDocument, from TagObject at the moment building starts.
  void* OwnerSeen = nullptr;
  // Picks the class for a child element from its tag. The choice is made by the element being
  // filled, so an item inside an item is a TItemNode again, while a child of a plain THtXMLNode is
  // no longer decided here.
  THtNodeClass GetElementClass(const String& ATag, THtNode*) override {
    if (ATag == u"item") return &TItemNode::ClassRef;
    return &THtXMLNode::ClassRef;
  }
};
QV_DEFINE_NODE_CLASS(TItemNode, THtXMLNode)

class TOwnedDocument : public TItemNode {
  QV_NODE_CLASS(TOwnedDocument)
 public:
  void CreateFromXML(const String& XML) override {
    // TagObject has to be read before the base class parses. That proves the owner is already set
    // when building begins, which a look at TagObject afterwards could not show.
    OwnerSeen = TagObject;
    THtXMLNode::CreateFromXML(XML);
  }
};
QV_DEFINE_NODE_CLASS(TOwnedDocument, TItemNode)

// ---- Encodings ----

String FromBytes(std::initializer_list<uint8_t> bytes, THtmlEncoding enc = heDefault) {
  // The stream receives a pointer into this vector, so the vector must stay alive until the
  // decoded text is returned.
  std::vector<uint8_t> b(bytes);
  TPointerStream s(b.data(), int64_t(b.size()));
  return THtXMLNode::StreamtoText(s, enc);
}

TEST(XMLNode, StreamtoTextDetectsEncodings) {
  // Input this short is refused whatever it holds: two bytes raise the same exception type as
  // none.
  EXPECT_THROW(FromBytes({'<', 'a'}), EHtXML);
  EXPECT_THROW(FromBytes({}), EHtXML);
  // A byte order mark wins over the requested encoding, as the heANSI row with a UTF-8 mark shows.
  // Without a mark, heDefault takes valid UTF-8 as such and otherwise reads single bytes, so both
  // C3 A9 and a lone E9 give the same letter. Zero bytes without a mark are read low byte first:
  // 00 3C becomes 3C00. In the last row the literal is split so that the A does not become part of
  // the hex escape.
  struct Case {
    std::vector<uint8_t> bytes;
    THtmlEncoding enc;
    String text;
  } cases[] = {
      {{0xFE, 0xFF, 0x00, 0x41}, heDefault, u"A"},
      {{0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20}, heDefault, u"A\u20ac"},
      {{0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}, heDefault, u"a\u00e9"},
      {{0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}, heANSI, u"a\u00e9"},
      {{'c', 'a', 'f', 0xC3, 0xA9}, heDefault, u"caf\u00e9"},
      {{'c', 'a', 'f', 0xE9}, heDefault, u"caf\u00e9"},
      {{'c', 'a', 'f', 0x80}, heANSI, u"caf\u20ac"},
      {{'a', 'b', 'c', 0xFF}, heUTF8, u"abc\ufffd"},
      {{0x00, 0x3C, 0x00, 0x61}, heDefault, u"\u3c00\u6100"},
      {{'<', 0x00, 'a', 0x00}, heUTF16, u"<a"},
      {{'<', 0x00, 'a', 0x00, '/'}, heUTF16, u"<a"},        // a last odd byte is dropped
      {{0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, heDefault, String(u"\xD800" u"A")},  // lone surrogate kept
  };
  for (const Case& c : cases) {
    TPointerStream s(c.bytes.data(), int64_t(c.bytes.size()));
    EXPECT_EQ(U8(THtXMLNode::StreamtoText(s, c.enc)), U8(c.text)) << int(c.enc) << " " << c.bytes.size();
  }
}

TEST(XMLNode, DeclarationInsideTheTreeSwitchesToUTF8) {
  // Text read byte for byte: an XML declaration inside the tree naming UTF-8 re-decodes the rest.
  String inside = rtl::Latin1ToString("<r>\xC3\xA9<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>\xC3\xA9</b></r>");
  THtXMLNode n(inside);
  EXPECT_EQ(U8(n.FContent), "\xC3\x83\xC2\xA9");  // read before the switch
  EXPECT_EQ(U8(n.NodebyName(u"b")->FContent), "\xC3\xA9");
  // The declaration before the root element is only stored.
  String before = rtl::Latin1ToString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>");
  THtXMLNode m(before);
  EXPECT_EQ(U8(m.FContent), "\xC3\x83\xC2\xA9");
}

TEST(XMLNode, CreateFromStreamChoosesTheClass) {
  std::string xml = "\xEF\xBB\xBF<list><item/></list>";
  TPointerStream s(xml.data(), int64_t(xml.size()));
  // The class passed in applies to the root. The item child gets its class from the root's
  // GetElementClass, so both checks below depend on different steps.
  auto n = THtXMLNode::CreateFromStream(s, heDefault, false, &TItemNode::ClassRef);
  EXPECT_EQ(n->ClassType(), &TItemNode::ClassRef);
  EXPECT_EQ(n->GetNode(0)->ClassType(), &TItemNode::ClassRef);
  // The length of 2 cuts the stream inside the byte order mark.
  TPointerStream s2(xml.data(), 2);
  EXPECT_THROW(THtXMLNode::CreateFromStream(s2, heDefault, false), EHtXML);
}

TEST(XMLNode, BadlyEncodedFilesGiveATreeOrAClearError) {
  std::vector<std::vector<uint8_t>> inputs = {
      {'<', 'a', '>', 0xC3, 0x28, 0xFF, 0xFE, 0xC0, 0x80, '<', '/', 'a', '>'},     // invalid UTF-8
      {0xEF, 0xBB, 0xBF, '<', 'a', '>', 0xED, 0xA0, 0x80, '<', '/', 'a', '>'},     // encoded surrogate
      {0xFF, 0xFE, '<', 0, 'a', 0, '>', 0, 0x00, 0xDC, 0x00, 0xD8, '<', 0, '/', 0},  // lone surrogates
      {0xFE, 0xFF, 0, '<', 0, 'a', 0, '>', 0xD8},                                   // truncated UTF-16
  };
  for (auto& b : inputs) {
    TPointerStream s(b.data(), int64_t(b.size()));
    std::unique_ptr<THtXMLNode> n;
    try {
      n = THtXMLNode::CreateWithTag(THtXMLNode::StreamtoText(s, heDefault), nullptr);
    } catch (const rtl::Exception&) {
      // A library exception counts as a clear error and ends this input. Any other exception type
      // leaves the loop and fails the test.
      continue;
    }
    EXPECT_EQ(n->FTag, u"a");
    // Whatever was read can be written back as valid UTF-8.
    UTF8String u = n->UTF8Code(true);
    // Going to UTF-16 and back changes nothing only if no byte had to be replaced, so equality
    // shows that the output is valid UTF-8.
    EXPECT_EQ(rtl::UTF16ToUTF8(rtl::UTF8ToUTF16(u)), u);
  }
}

TEST(XMLNode, CreateFromFileReadsAndRejects) {
  std::string dir = ::testing::TempDir();
  String good = U16(dir + "/xml_node_good.xml"), empty = U16(dir + "/xml_node_empty.xml");
  rtl::TBytes bytes = {0xEF, 0xBB, 0xBF};
  for (char c : std::string("<?xml version=\"1.0\"?><r a=\"\xC3\xA4\"><s>\xE2\x82\xAC</s></r>")) bytes.push_back(uint8_t(c));
  {
    // The inner block ends the stream's life before the file is opened again for reading.
    TFileStream f(good, rtl::fmCreate);
    f.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
  {
    TFileStream f(empty, rtl::fmCreate);
    // Despite its name this file holds two bytes, enough to exist but too few to be accepted as
    // XML.
    f.WriteBuffer("<a", 2);
  }
  auto n = THtXMLNode::CreateFromFile(good);
  EXPECT_EQ(Dump(n.get()), "r[a=\u00e4](s{\u20ac})");
  EXPECT_THROW(THtXMLNode::CreateFromFile(empty), EHtXML);
  EXPECT_THROW(THtXMLNode::CreateFromFile(U16(dir + "/xml_node_missing.xml")), rtl::EFOpenError);
  std::filesystem::remove(dir + "/xml_node_good.xml");
  std::filesystem::remove(dir + "/xml_node_empty.xml");
}

// ---- Properties and lookups ----

TEST(XMLNode, NamesAndValues) {
  THtXMLNode n(u"<w:p>lead<w:r>x</w:r>tail<!--c--></w:p>");
  EXPECT_EQ(n.LocalName(), u"p");
  EXPECT_EQ(n.Prefix(), u"w");
  EXPECT_EQ(n.GetNode(0)->LocalName(), u"r");
  THtXMLNode plain(u"<p/>");
  EXPECT_EQ(plain.LocalName(), u"p");
  EXPECT_EQ(plain.Prefix(), u"");
  // The content gives lead, the text node tail and the comment c. The x belongs to the element w:r
  // and is left out.
  EXPECT_EQ(n.GetValue(), u"leadtailc");  // child elements add nothing
  EXPECT_TRUE(n.HasChildNodes());
  EXPECT_FALSE(plain.HasChildNodes());
  EXPECT_TRUE(n.IsTextElement());
  EXPECT_FALSE(n.GetNode(2)->IsTextElement());  // the comment

  // Writing the value: an element with content keeps it in the content.
  n.SetValue(u"new");
  EXPECT_EQ(n.FContent, u"new");
  // An element without content hands it to its first child without tag.
  THtXMLNode m(u"<a><b/>t1<c/>t2</a>");
  m.SetValue(u"v");
  EXPECT_EQ(Dump(&m), "a(b 'v' c 't2')");
  THtXMLNode e(u"<a><b/></a>");
  e.SetValue(u"v");
  EXPECT_EQ(Dump(&e), "a{v}(b)");
}

TEST(XMLNode, LookupsByNameNamespaceAndAttribute) {
  THtXMLNode n(u"<r><wp a=\"1\"/><w:p a=\"2\"/><p/><x:y:p b=\"\"/></r>");
  // A name without prefix matches behind a colon, so w:p is found first and wp, which has no
  // colon, is passed over. In the same way y:p matches the end of x:y:p. NodebyName compares the
  // whole tag and therefore finds the plain p.
  EXPECT_EQ(n.NodebyNameNS(u"p"), n.GetNode(1));
  EXPECT_EQ(n.NodebyNameNS(u"w:p"), n.GetNode(1));
  EXPECT_EQ(n.NodebyNameNS(u"y:p"), n.GetNode(3));
  EXPECT_EQ(n.NodebyNameNS(u"q"), nullptr);
  EXPECT_EQ(n.NodebyName(u"p"), n.GetNode(2));
  EXPECT_EQ(n.NodebyName(u"w:p"), n.GetNode(1));
  EXPECT_EQ(n.NodebyAttr(u"a", u"2"), n.GetNode(1));
  // An absent attribute compares equal to an empty value. The first two children have a value for
  // a, so the third, which lacks it, is found; for b it is already the first child, not the one
  // with b written as empty.
  EXPECT_EQ(n.NodebyAttr(u"a", u""), n.GetNode(2));
  EXPECT_EQ(n.NodebyAttr(u"b", u""), n.GetNode(0));
  EXPECT_EQ(n.NodebyAttr(u"a", u"3"), nullptr);
  EXPECT_EQ(n.SafeNodeValue(u"none"), u"");
  THtXMLNode v(u"<r><a><b>deep</b></a></r>");
  EXPECT_EQ(v.SafeNodeValue(u"a/b"), u"deep");
}

TEST(XMLNode, NodeIndexOutOfRange) {
  THtXMLNode n(u"<r><a/><b/></r>");
  EXPECT_EQ(n.GetNode(1)->FTag, u"b");
  struct Case {
    const char16_t* xml;
    int32_t index;
  } cases[] = {{u"<r><a/><b/></r>", 2}, {u"<r/>", 0}, {u"<r/>", -1}};
  for (const Case& c : cases) {
    THtXMLNode m(c.xml);
    try {
      m.GetNode(c.index);
      FAIL() << c.index;
    } catch (const EHtXML& e) {
      EXPECT_EQ(e.Message(), u"Node index " + rtl::IntToStr(c.index) + u" out of range");
    }
  }
  // EXPECT_THROW also accepts derived types, so this pins only that a handler for EListError
  // catches the error.
  EXPECT_THROW(n.GetNode(-1), rtl::EListError);
}

// ---- Editing ----

TEST(XMLNode, AddAndGetCreateNode) {
  THtXMLNode n(u"r", u"", nullptr);
  // Add creates the whole path anew on each call and returns its last node, so two calls give two
  // x elements. GetCreateNode below reuses the steps that exist: x/z adds just z to the x made for
  // x/y.
  THtXMLNode* y1 = n.Add(u"x/y");
  THtXMLNode* y2 = n.Add(u"x/y");
  EXPECT_EQ(Dump(&n), "r(x(y) x(y))");
  EXPECT_NE(y1, y2);
  EXPECT_EQ(y1->TagType, htIdent);
  EXPECT_EQ(y1->Parent()->Parent(), &n);
  THtXMLNode m(u"r", u"", nullptr);
  THtXMLNode* a = m.GetCreateNode(u"x/y");
  THtXMLNode* b = m.GetCreateNode(u"x/y");
  THtXMLNode* c = m.GetCreateNode(u"x/z");
  EXPECT_EQ(a, b);
  EXPECT_EQ(Dump(&m), "r(x(y z))");
  EXPECT_EQ(c->Parent(), a->Parent());
}

TEST(XMLNode, MovingNodesBetweenParents) {
  THtXMLNode n(u"<r><a><x/><y/><z/></a><b/></r>");
  THtXMLNode* a = n.GetNode(0);
  THtXMLNode* b = n.GetNode(1);
  THtXMLNode* y = a->GetNode(1);
  // Adding a node that has a parent moves it: y leaves the list of a, and x must then point to z
  // as its next sibling.
  b->AddNode(y);
  EXPECT_EQ(Dump(&n), "r(a(x z) b(y))");
  EXPECT_EQ(a->GetNode(0)->NextSibling(), a->GetNode(1));
  EXPECT_EQ(y->Parent(), b);
  // Inserting a node that still sits in another list takes it out of that list first.
  a->InsertNode(0, y);
  EXPECT_EQ(Dump(&n), "r(a(y x z) b())");
  EXPECT_EQ(y->NextSibling(), a->GetNode(1));
  // Since a is the parent of y, putting it below y would close a cycle, so the call is refused.
  EXPECT_THROW(y->InsertNode(0, a), rtl::EListError);
  a->Extract(y);
  EXPECT_EQ(y->Parent(), nullptr);
  EXPECT_EQ(y->NextSibling(), nullptr);
  EXPECT_EQ(Dump(&n), "r(a(x z) b())");
  // After Extract the tree no longer frees y, so the test takes ownership here. Doing so while y
  // was still in a list would free it twice.
  std::unique_ptr<THtXMLNode> owned(y);
  a->Delete(0);
  EXPECT_EQ(Dump(&n), "r(a(z) b())");
  EXPECT_THROW(a->Delete(5), rtl::EListError);
  EXPECT_THROW(owned->Delete(0), rtl::EListError);
}

TEST(XMLNode, AttributeEditing) {
  THtXMLNode n(u"<r Zed=\"1\" alpha=\"2\" Beta=\"3\"/>");
  // Attribute lookup is case sensitive, so once the names are lowered Zed is no longer found.
  n.LowerAttributes();
  EXPECT_EQ(n.GetAttribute(u"zed"), u"1");
  EXPECT_EQ(n.GetAttribute(u"beta"), u"3");
  EXPECT_EQ(n.GetAttribute(u"alpha"), u"2");
  EXPECT_EQ(n.GetAttribute(u"Zed"), u"");
  // An empty value removes the attribute, any other value sets it and adds it if needed.
  n.SetorRemoveAttribute(u"alpha", u"");
  n.SetorRemoveAttribute(u"New", u"v");
  EXPECT_EQ(Dump(&n), "r[New=v beta=3 zed=1]");
  THtXMLNode src(u"<s only=\"x\" New=\"w\"/>");
  // The copy replaces the whole set instead of merging: beta and zed disappear, and New takes the
  // source's value.
  n.CopyAttributesFrom(&src);
  EXPECT_EQ(Dump(&n), "r[New=w only=x]");
  THtXMLNode bare(u"<s/>");
  n.CopyAttributesFrom(&bare);  // nothing to copy: the own attributes stay
  EXPECT_EQ(Dump(&n), "r[New=w only=x]");
  THtXMLNode empty(u"e", u"", nullptr);
  empty.SetorRemoveAttribute(u"x", u"");  // no attribute list: nothing happens
  EXPECT_EQ(empty.Attributes(), nullptr);
}

TEST(XMLNode, SortbyAttrIsCaseSensitive) {
  THtXMLNode n(u"<r><i k=\"b\"/><i k=\"B\"/><i k=\"a\"/></r>");
  n.SortbyAttr(u"k", true);
  // Ordering goes by character code: B is 0x42, a is 0x61 and b is 0x62. Sorting must also relink
  // the siblings, which is checked after the second sort.
  EXPECT_EQ(Dump(&n), "r(i[k=B] i[k=a] i[k=b])");
  n.SortbyAttr(u"k", false);
  EXPECT_EQ(Dump(&n), "r(i[k=b] i[k=a] i[k=B])");
  EXPECT_EQ(n.GetNode(0)->NextSibling(), n.GetNode(1));
  EXPECT_EQ(n.GetNode(2)->NextSibling(), nullptr);
}

TEST(XMLNode, RemoveNamespacesKeepsOwnTagAndAttributes) {
  THtXMLNode n(u"<w:doc w:a=\"1\"><w:body><w:p w:b=\"2\">t</w:p><x:y:z/><plain/></w:body></w:doc>");
  n.RemoveNamespaces();
  // Only the part up to the first colon is dropped, so x:y:z becomes y:z. The node's own tag and
  // the attribute names keep their prefixes.
  EXPECT_EQ(Dump(&n), "w:doc[w:a=1](body(p[w:b=2]{t} y:z plain))");
  // The stored hash must be renewed together with the tag.
  EXPECT_EQ(n.NodebyName(u"body/p")->FTagHash, TagHash(u"p"));
}


TEST(XMLNode, DerivedClassesChooseChildClasses) {
  int owner = 0;
  auto doc = THtXMLNode::CreateWithTag(u"<list><item><item/></item><other/>text</list>", &owner,
                                       &TOwnedDocument::ClassRef);
  auto* d = dynamic_cast<TOwnedDocument*>(doc.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->OwnerSeen, &owner);
  EXPECT_EQ(d->TagObject, &owner);
  EXPECT_NE(dynamic_cast<TItemNode*>(d->GetNode(0)), nullptr);
  EXPECT_NE(dynamic_cast<TItemNode*>(d->GetNode(0)->GetNode(0)), nullptr);  // the item's choice
  EXPECT_EQ(dynamic_cast<TItemNode*>(d->GetNode(1)), nullptr);
  EXPECT_EQ(d->GetNode(1)->ClassType(), &THtXMLNode::ClassRef);
}

TEST(XMLNode, AssignCopiesEveryKindOfChildWhole) {
  THtXMLNode src(u"<s:src id=\"7\" b=\"2\">lead<item>i<x/></item>mid<!--note--><?pi data?><![CDATA[<c>]]>"
                 u"<e a=\"&amp;\"/>tail</s:src>");
  TItemNode dst;
  // The old child and attribute are there to prove that Assign replaces what the target had.
  dst.Add(u"old");
  dst.SetAttr(u"old", u"1");
  dst.Assign(&src);
  EXPECT_EQ(Dump(&dst), Dump(&src));
  // Comparing with a literal as well catches the case where source and copy are wrong in the same
  // way.
  EXPECT_EQ(Dump(&dst),
            "s:src[b=2 id=7]{lead}(item{i}(x) 'mid' !'note' ?'pi data' C'<c>' e[a=&] 'tail')");
  EXPECT_EQ(dst.GetNode(1)->TagType, htString);
  EXPECT_EQ(dst.GetNode(2)->TagType, htComment);
  EXPECT_EQ(dst.GetNode(3)->TagType, htDirective);
  EXPECT_EQ(dst.GetNode(4)->TagType, htCData);
  EXPECT_EQ(dst.Code(), src.Code());
  // Copied children must point to their new parent, not to the source.
  for (int32_t i = 0; i < dst.GetCount(); ++i) EXPECT_EQ(dst.GetNode(i)->Parent(), &dst);
  // The copy is independent of the source.
  src.GetNode(0)->SetTag(u"changed");
  EXPECT_EQ(dst.GetNode(0)->FTag, u"item");

  // Assigning a node's own descendant to it works on a copy taken first.
  THtXMLNode tree(u"<r><a k=\"v\"><b/>t</a></r>");
  // The source is owned by the target's child list, so clearing that list first would destroy what
  // is still to be copied.
  tree.Assign(tree.GetNode(0));
  EXPECT_EQ(Dump(&tree), "a[k=v](b 't')");
  tree.Assign(&tree);
  EXPECT_EQ(Dump(&tree), "a[k=v](b 't')");
}

TEST(XMLNode, CloneIsADeepIndependentCopy) {
  THtXMLNode src(u"<r a=\"1\">x<b c=\"2\"><!--k--><?p q?><![CDATA[d]]>t</b></r>");
  src.TagObject = &src;
  std::unique_ptr<THtXMLNode> c = src.Clone();
  EXPECT_EQ(Dump(c.get()), Dump(&src));
  EXPECT_EQ(c->Code(), src.Code());
  EXPECT_EQ(c->FormattedCode(), src.FormattedCode());
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(c->GetNode(0)->Parent(), c.get());
  // TagObject belongs to the one node it was set on and is not carried over to the clone.
  EXPECT_EQ(c->TagObject, nullptr);
  src.GetNode(0)->SetAttr(u"c", u"changed");
  EXPECT_EQ(c->GetNode(0)->GetAttribute(u"c"), u"2");
  // Cloning a child gives a parentless tree.
  std::unique_ptr<THtXMLNode> sub = src.GetNode(0)->Clone();
  EXPECT_EQ(sub->Parent(), nullptr);
  // The comment, the instruction, the CDATA section and the text t make four children.
  EXPECT_EQ(sub->GetCount(), 4);
}

// ---- Real files ----

std::vector<std::filesystem::path> CorpusXml(const char* folder) {
  std::vector<std::filesystem::path> files;
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus) return files;
  std::filesystem::path dir = std::filesystem::path(corpus) / folder;
  std::error_code ec;
  // With the error code overload a missing folder gives an empty loop instead of an exception, so
  // the caller sees just an empty list.
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".xml") files.push_back(e.path());
  // Directory order is unspecified; sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(XMLNode, EInvoicesRoundTrip) {
  std::vector<std::filesystem::path> files = CorpusXml("xrechnung-ubl");
  for (auto& f : CorpusXml("zugferd-cii")) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "QV_CORPUS not set or its e-invoice folders are absent";
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    auto n = THtXMLNode::CreateFromFile(U16(f.string()));
    // An ASSERT returns from the test, so a file without a root also stops the remaining files,
    // whereas a failed EXPECT lets the loop go on.
    ASSERT_FALSE(n->FTag.empty());
    if (n->ProcessingInstructins()) {
      EXPECT_EQ(n->GetPIAttribute(u"xml", u"encoding"), u"UTF-8");
    }
    bool ubl = n->LocalName() == u"Invoice" || n->LocalName() == u"CreditNote";
    if (ubl) {
      EXPECT_FALSE(n->GetNode1(u"cbc:ID").empty());
      EXPECT_FALSE(n->GetNode1(u"cbc:DocumentCurrencyCode").empty());
      EXPECT_GT(n->XPath(u"//cbc:PayableAmount")->GetCount(), 0);
    } else if (n->FTag == u"rsm:CrossIndustryInvoice") {
      EXPECT_FALSE(n->GetNode1(u"rsm:ExchangedDocument/ram:ID").empty());
      EXPECT_GT(n->XPath(u"//ram:GrandTotalAmount")->GetCount(), 0);
    }
    // The compact text parses back to the same tree, and so does the UTF-8 form.
    String code = n->Code();
    THtXMLNode again(code);
    // Source formatting may differ from what Code writes, so the comparison is between the first
    // written text and the one written after parsing it again.
    EXPECT_EQ(again.Code(), code);
    THtXMLNode fromUTF8(rtl::UTF8ToUTF16(n->UTF8Code(true)));
    EXPECT_EQ(XMLNodeCode(&fromUTF8), XMLNodeCode(&again));
    std::unique_ptr<THtXMLNode> clone = n->Clone();
    EXPECT_EQ(XMLNodeCode(clone.get()), XMLNodeCode(n.get()));
  }
}

}  // namespace
}  // namespace qv
