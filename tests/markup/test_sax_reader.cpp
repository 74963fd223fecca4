// The SAX XML reader: events, levels and SkipLevel, the markup that gives no event (comments,
// instructions, declarations), CDATA text, references, encodings, refills of the buffer in the
// middle of every construct, and ExtractText.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/fast_string.h"
#include "markup/node_list.h"
#include "markup/sax_reader.h"
#include "markup/xml_node.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U16;
using qvtest::U8;

// A stream over memory that hands out at most Chunk bytes per read, so that the reader refills
// its buffer inside every construct.
class TTrickleStream : public TStream {
 public:
  TTrickleStream(std::string Data, int64_t Chunk) : FData(std::move(Data)), FChunk(Chunk) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // Hands out the smallest of what was asked for, the chunk size and what is left; zero tells
    // the reader that the input has ended. A chunk of 1 << 30 sets no limit for the texts used
    // here.
    int64_t n = std::min({Count, FChunk, int64_t(FData.size()) - FPos});
    if (n <= 0) return 0;
    std::memcpy(Buffer, FData.data() + FPos, size_t(n));
    FPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return FPos; }

 private:
  std::string FData;
  int64_t FChunk;
  int64_t FPos = 0;
};

// Writes the current event as one line. Level has already changed when the event is seen: a start
// tag counts its own element and an end tag no longer does, so an empty element a gives "start a
// @1" and then "end a @0".
std::string Event(const THtSAXXMLParser& r) {
  switch (r.EventType()) {
    case seTagStart: {
      std::string s = "start " + U8(r.Tag());
      const THtAttributes& at = r.Attributes();
      for (int32_t i = 0; i < at.Count; ++i) s += " " + U8(at.GetName(i)) + "=" + U8(at.GetValue(i));
      return s + " @" + std::to_string(r.Level);
    }
    case seTagEnd:
      return "end " + U8(r.Tag()) + " @" + std::to_string(r.Level);
    default:
      return "text [" + U8(r.Text()) + "]";
  }
}

std::vector<std::string> Events(const std::string& xml, THtmlEncoding enc = heUTF8, int64_t chunk = 1 << 30) {
  TTrickleStream s(xml, chunk);
  THtSAXXMLParser r(s, enc);
  std::vector<std::string> out;
  while (r.Next()) out.push_back(Event(r));
  return out;
}

using V = std::vector<std::string>;

struct EventCase {
  const char* Xml;
  V Expected;
};

TEST(SAXReader, Events) {
  // Attribute names come back lowercased, and single quotes are no delimiters but stay in the
  // value. Levels are counted, not checked: an end tag on its own reports level -1. Input that
  // stops inside a tag still gives that tag's event, while an empty CDATA section adds no event of
  // its own.
  const EventCase cases[] = {
      {"<a x=\"1\"/>", {"start a x=1 @1", "end a @0"}},
      {"<w:t> hi </w:t>", {"start w:t @1", "text [ hi ]", "end w:t @0"}},
      {"<a b=c d>x</a>", {"start a b=c @1", "text [x]", "end a @0"}},
      {"<a B='x' C = \"y z\"\tD=\"&lt;&quot;\">", {"start a b='x' c=y z d=<\" @1"}},
      {"<r>\n  <i/>\n</r>", {"start r @1", "text [\n  ]", "start i @2", "end i @1", "text [\n]", "end r @0"}},
      // A blank before the '>' of an end tag is passed over with it.
      {"<r><a>x</a ><b/></r >", {"start r @1", "start a @2", "text [x]", "end a @1", "start b @2", "end b @1",
                                  "end r @0"}},
      // Comments, instructions and declarations give no event and leave the level alone.
      {"<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><!-- c --><r><?pi x?><!-- <x> --><i/></r>",
       {"start r @1", "start i @2", "end i @1", "end r @0"}},
      {"<!DOCTYPE r [<!ELEMENT r (#PCDATA)> <!-- ' > --> <!ENTITY e \"]>\">]><r/>", {"start r @1", "end r @0"}},
      // Text goes on across comments and instructions; CDATA is text as it stands.
      {"<a>x<!--c-->y<?p?>z</a>", {"start a @1", "text [xyz]", "end a @0"}},
      {"<a>x<![CDATA[<b>&amp;]]]>y</a>", {"start a @1", "text [x<b>&amp;]y]", "end a @0"}},
      {"<a><![CDATA[]]><![CDATA[raw]]></a>", {"start a @1", "text [raw]", "end a @0"}},
      // Truncated input runs to the end.
      {"<a><!-- never closed", {"start a @1"}},
      {"<a><![CDATA[abc", {"start a @1", "text [abc]"}},
      {"<a b=\"open", {"start a b=open @1"}},
      {"<!DOCTYPE x \"", {}},
      {"<?pi", {}},
      {"<a", {"start a @1"}},
      {"</a", {"end a @-1"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Events(c.Xml), c.Expected) << c.Xml;
}

TEST(SAXReader, References) {
  // References with no digits or an unknown name stay as written. Numbers that are no character
  // become U+FFFD: 0, 1114112, which is one past the highest code point, and 55296, the first
  // surrogate. The semicolon may be missing: a blank ends a number and is used up, so "&#65 x"
  // gives "Ax", but it stays after a name.
  const struct {
    const char* Xml;
    String Text;
  } cases[] = {
      {"<a>&lt;&#65;&#x41;&#X42;&nbsp x</a>", u"<AAB\u00a0 x"},
      {"<a>&gt;&quot;&amp;&apos;&eacute;&#128512;&nbsp;.</a>", u">\"&'\u00e9\U0001F600\u00a0."},
      // A name outside the dictionary stays as written, as the tree readers keep it.
      {"<a>&foo;|& z|&|&#;|&#xZ;|&#0;|&#1114112;|&#55296;</a>", u"&foo;|& z|&|&#;|&#xZ;|\uFFFD|\uFFFD|\uFFFD"},
      {"<a>&lol;&lol;&amp;</a>", u"&lol;&lol;&"},
      {"<a>&abcdefghijklmnopqrstuvwxyz0123;</a>", u"&abcdefghijklmnopqrstuvwxyz0123;"},
      {"<a>&x<b/>;</a>", u"&x"},
      {"<a>&#65 x</a>", u"Ax"},
      {"<a>&amp", u"&"},
      {"<a>&l", u"&l"},
  };
  for (const auto& c : cases) {
    TTrickleStream s(c.Xml, 1 << 30);
    THtSAXXMLParser r(s, heUTF8);
    ASSERT_TRUE(r.Next());
    ASSERT_TRUE(r.Next()) << c.Xml;
    EXPECT_EQ(r.EventType(), seText);
    EXPECT_EQ(r.Text(), c.Text) << c.Xml;
  }
  EXPECT_EQ(Events("<a t=\"&lol; x\" u=&lol;>"), (V{"start a t=&lol; x u=&lol; @1"}));
}

TEST(SAXReader, StateAfterEvents) {
  TTrickleStream s("<a Href=\"x\" k=v>xy</a>", 1 << 30);
  THtSAXXMLParser r(s, heUTF8);
  ASSERT_TRUE(r.Next());
  // Position counts the bytes consumed so far: 16 for the start tag, 18 with xy, 22 with the end
  // tag.
  EXPECT_EQ(r.Position(), 16);
  EXPECT_EQ(r.GetAttr(u"href"), u"x");
  EXPECT_EQ(r.GetAttr(u"HREF"), u"x");
  EXPECT_EQ(r.GetAttr(u"none"), u"");
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.Position(), 18);
  // After a text and an end tag, the tag and attributes are still the start tag's.
  EXPECT_EQ(r.Tag(), u"a");
  EXPECT_EQ(r.GetAttr(u"k"), u"v");
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.GetAttr(u"k"), u"v");
  EXPECT_EQ(r.Position(), 22);
  // At the end of the input Next keeps returning false, and the type and tag of the last event
  // remain readable.
  EXPECT_FALSE(r.Next());
  EXPECT_EQ(r.EventType(), seTagEnd);
  EXPECT_EQ(r.Tag(), u"a");
  EXPECT_FALSE(r.Next());
}

TEST(SAXReader, SkipLevel) {
  TTrickleStream s("<r><skip a=\"1\"><x><!-- <y> --><![CDATA[<z>]]><y/></x><!DOCTYPE q></skip><next/></r>", 1 << 30);
  THtSAXXMLParser r(s, heUTF8);
  ASSERT_TRUE(r.Next());
  ASSERT_TRUE(r.Next());
  ASSERT_EQ(r.Tag(), u"skip");
  // Runs to the end tag that matches skip and leaves the reader on it, so Level is back at 1, that
  // of r. The y in the comment and the z in the CDATA section are not elements; counting them
  // would make the skip run too far.
  r.SkipLevel();
  EXPECT_EQ(r.EventType(), seTagEnd);
  EXPECT_EQ(r.Tag(), u"skip");
  EXPECT_EQ(r.Level, 1);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.Tag(), u"next");
  // The skip ends on the element's own end event, so the event after it is the end of r and
  // nothing of the parent is lost.
  r.SkipLevel();  // an empty element
  EXPECT_EQ(r.Level, 1);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(Event(r), "end r @0");
  r.SkipLevel();  // at the end of the input
  EXPECT_FALSE(r.Next());
}

TEST(SAXReader, Encodings) {
  // An encoding named in the declaration takes precedence over the one passed in, and a byte order
  // mark over the default. A declared utf-16 in a text of single bytes is not followed: it still
  // reads as UTF-8. Under heDefault with neither, a byte is a character: \xC3\xA9 gives two
  // characters and \x80 the euro sign.
  const struct {
    std::string Xml;
    THtmlEncoding Enc;
    String Text;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", heUTF8, u"\u00e9"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>", heDefault, u"\u00e9"},
      {"<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>", heDefault, u"\u00e9"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC0</a>", heUTF8, u"\u0410"},
      {"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\xC3\xA9</a>", heUTF8, u"\u00e9"},
      {"<?xml version=\"1.0\"?><a>\xC3\xA9</a>", heDefault, u"\u00c3\u00a9"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", heDefault, u"\u00e9"},
      {"<a>\xFF\xC3</a>", heUTF8, u"\uFFFD\uFFFD"},
      {"<a>\x80</a>", heDefault, u"\u20ac"},
  };
  for (const auto& c : cases) {
    TTrickleStream s(c.Xml, 1 << 30);
    THtSAXXMLParser r(s, c.Enc);
    ASSERT_TRUE(r.Next());
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Text(), c.Text) << c.Xml;
  }
  EXPECT_EQ(Events("<a t=\"&lol; x\" u=&lol;>"), (V{"start a t=&lol; x u=&lol; @1"}));
}

// UTF-8 text decodes as the runtime's decoder decodes it, malformed sequences included.
TEST(SAXReader, UTF8TextAsTheRuntimeDecodes) {
  // The third text holds overlong forms, a surrogate, a value past the last code point and a lead
  // byte cut short by the end tag. That last byte must not swallow the '<' after it, or the text
  // would run on.
  const std::string texts[] = {
      "a\xC3\xA9" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80" "d",
      std::string(40, 'x') + "\xC3\xA4" + std::string(37, 'y') + "\xE4\xB8\xAD" + std::string(16, 'z'),
      "\xE0\x80\x80|\xED\xA0\x80|\xF4\x90\x80\x80|\xC0\xAF|\xC3",
      "\xF0\x9F\x98|\xE2\x82|\x80\xBF|\xFE\xFF" + std::string(20, 'q') + "\xC3\xA9",
  };
  for (const auto& t : texts) {
    TTrickleStream s("<a>" + t + "</a>", 1 << 30);
    THtSAXXMLParser r(s, heUTF8);
    ASSERT_TRUE(r.Next());
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.Text(), rtl::UTF8ToUTF16(t)) << t;
  }
}

std::string UTF16Bytes(const String& s, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (Char c : s) {
    char hi = char(c >> 8), lo = char(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(SAXReader, UTF16Input) {
  const String doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a x=\"\u00e9\">\U0001F600 &amp; \u4e2d</a>";
  const V expected = {"start a x=\u00e9 @1", "text [\U0001F600 & \u4e2d]", "end a @0"};
  // Blocks of 3 bytes split two-byte units across reads, and the events must still equal those of
  // a single block.
  for (int64_t chunk : {int64_t(1) << 30, int64_t(3)}) {
    EXPECT_EQ(Events(UTF16Bytes(doc, false, true), heDefault, chunk), expected);
    EXPECT_EQ(Events(UTF16Bytes(doc, true, true), heDefault, chunk), expected);
    EXPECT_EQ(Events(UTF16Bytes(doc, false, false), heUTF16, chunk), expected);
  }
  // A lone surrogate and an odd last byte become U+FFFD.
  std::string bad = UTF16Bytes(u"<a>", false, true) + std::string("\x00\xD8", 2) + UTF16Bytes(u"x", false, false) + "\x41";
  // The unit 0xD800 is followed by x rather than by a low surrogate, so it is replaced alone and x
  // survives; the single byte 0x41 at the end can't form a unit.
  EXPECT_EQ(Events(bad, heDefault), (V{"start a @1", "text [\xEF\xBF\xBDx\xEF\xBF\xBD]"}));
}

// Every construct read across refills gives the same events as in one block.
TEST(SAXReader, RefillsInsideConstructs) {
  const std::string doc =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY a \"b\">]>\n"
      "<r:root xmlns:r=\"urn:x\" long-attribute-name=\"caf\xC3\xA9 &amp; &#x1F600; \xE2\x82\xAC\" bare=v&lt;w>"
      "<!-- a comment with -- dashes -->text \xC3\xA9\xC3\xA9 &nbsp;&eacute;&unknownname; more"
      "<![CDATA[ <cdata> ]] ]]><e/><f a=\"1\" /><g\n>\xF0\x9F\x98\x80</g ></r:root>\n";
  // The reference is a reading in one block. The blank text before the root, the root's start, its
  // text, two events each for e and f, three for g, the root's end and the final newline make 12.
  const V whole = Events(doc, heDefault);
  ASSERT_EQ(whole.size(), 12u);
  EXPECT_EQ(whole[1], "start r:root bare=v<w long-attribute-name=caf\u00e9 & \U0001F600 \u20ac xmlns:r=urn:x @1");
  EXPECT_EQ(whole[2], "text [text \u00e9\u00e9 \u00a0\u00e9&unknownname; more <cdata> ]] ]");
  for (int64_t chunk = 1; chunk <= 9; ++chunk) EXPECT_EQ(Events(doc, heDefault, chunk), whole) << chunk;
}

TEST(SAXReader, CharacterAcrossTheBufferBoundary) {
  // "<a>" and then text whose two-byte character starts at the last byte of the first block.
  std::string text(size_t(SAXBufferSize) - 4, 'x');
  // The opening tag is 3 bytes, so after SAXBufferSize - 4 letters the byte \xC3 has offset
  // SAXBufferSize - 1 and \xA9 starts the next block. The reader has to join the two.
  std::string doc = "<a>" + text + "\xC3\xA9&amp;</a>";
  TTrickleStream s(doc, 1 << 30);
  THtSAXXMLParser r(s, heUTF8);
  ASSERT_TRUE(r.Next());
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.Text().size(), text.size() + 2);
  EXPECT_EQ(r.Text().substr(text.size()), u"\u00e9&");
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(Event(r), "end a @0");
  EXPECT_EQ(r.Position(), int64_t(doc.size()));
}

TEST(SAXReader, Files) {
  auto path = std::filesystem::temp_directory_path() / ("qv_sax_" + std::to_string(::getpid()) + ".xml");
  {
    std::ofstream f(path, std::ios::binary);
    f << "<doc><p>one</p></doc>";
  }
  {
    // Five events: two starts, one text and two ends. The enclosing block destroys the reader
    // before the file is removed, and opening the removed file then throws.
    auto r = THtSAXXMLParser::CreateFromFile(rtl::UTF8ToUTF16(path.string()), heUTF8);
    int n = 0;
    while (r->Next()) ++n;
    EXPECT_EQ(n, 5);
  }
  std::filesystem::remove(path);
  EXPECT_THROW(THtSAXXMLParser::CreateFromFile(rtl::UTF8ToUTF16(path.string())), rtl::EFOpenError);
}

std::string Extract(const std::string& xml, const THtTextCallback& cb = nullptr) {
  TTrickleStream s(xml, 1 << 30);
  THtSAXXMLParser r(s, heUTF8);
  TFastString fs(256);
  r.ExtractText(fs, cb);
  return U8(fs.AsString());
}

TEST(SAXReader, ExtractText) {
  // Neighbouring block borders share one \r, as between two paragraphs, and a run of blanks
  // becomes one. The contents of head, style and script are dropped, but header isn't taken for
  // head. A '>' or '/' inside a quoted value doesn't end the tag.
  const struct {
    const char* Xml;
    const char* Text;
  } cases[] = {
      {"<html><head><title>T</title></head><body><p>A</p><p>B</p></body></html>", "\rA\rB\r"},
      {"<body><p>  Hello   <b>big</b>  world</p>\n\n<p>x</p></body>", "\rHello   big world\rx\r"},
      {"<p>a<!-- hidden --> b<![CDATA[<c>]]></p>", "\ra b<c>\r"},
      {"<?xml version=\"1.0\"?><!DOCTYPE html><div>x<br/>y</div><li>z</li>", "\rxy\rz\r"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", "\r1\r2\r"},
      {"<span>a</span>\n<span>b</span>", "a b"},
      {"<header>kept</header><pre>&lt;kept&gt;</pre>", "kept\r<kept>\r"},
      {"<body><svg><style>.a{fill:red}</style><text>t</text></svg><script>x()</script>end</body>", "tend"},
      {"<a href=\"x/y>z\" t='q/r'>link</a>", "link"},
      {"<a x=\"1\"/>t", "t"},
  };
  for (const auto& c : cases) EXPECT_EQ(Extract(c.Xml), c.Text) << c.Xml;
}

TEST(SAXReader, ExtractTextCallback) {
  int calls = 0;
  std::string text = Extract("<p>one</p><p>two</p><p>three</p>", [&](TObject* sender, TFastString& fs) {
    EXPECT_NE(dynamic_cast<THtSAXXMLParser*>(sender), nullptr);
    // True the first time (1 < 2) and false the second, which ends the extraction: "two" is
    // already in the text, "three" is never added.
    return ++calls < 2;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(text, "\rone\rtwo");
}

// The element names of a real e-invoice in document order, compared with the node tree's.
TEST(SAXReader, CorpusInvoiceMatchesTheNodeTree) {
  std::optional<std::string> file = qvtest::CorpusFile("xrechnung-ubl/03.07a-INVOICE_ubl.xml");
  if (!file) GTEST_SKIP() << "QV_CORPUS/xrechnung-ubl not available";
  auto r = THtSAXXMLParser::CreateFromFile(U16(*file));
  std::vector<String> saxNames, stack;
  while (r->Next()) {
    if (r->EventType() == seTagStart) {
      saxNames.push_back(r->Tag());
      stack.push_back(r->Tag());
      // The stack mirrors the open elements. Level has changed by the time an event is seen, so it
      // is compared after the push at a start tag and after the pop at an end tag.
      EXPECT_EQ(r->Level, int32_t(stack.size()));
    } else if (r->EventType() == seTagEnd) {
      ASSERT_FALSE(stack.empty());
      EXPECT_EQ(r->Tag(), stack.back());
      stack.pop_back();
      EXPECT_EQ(r->Level, int32_t(stack.size()));
    }
  }
  EXPECT_TRUE(stack.empty());
  auto tree = THtXMLNode::CreateFromFile(U16(*file));
  std::vector<String> treeNames;
  // NextNode visits the tree in document order, the order in which start tags are read, so the two
  // name lists can be compared directly. Nodes without a tag, such as texts, are left out.
  for (const THtNode* n = tree.get(); n; n = n->NextNode())
    if (!n->FTag.empty()) treeNames.push_back(n->FTag);
  EXPECT_EQ(saxNames, treeNames);
}

}  // namespace
}  // namespace qv
