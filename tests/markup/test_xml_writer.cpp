#include "markup/xml_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "markup/xml_node.h"
#include "rtl/files.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U16;
using qvtest::U8;

TEST(XMLWriter, EscapeXMLText) {
  struct Case {
    String in, out;
  } cases[] = {
      {u"", u""},
      {u"plain 'text'\t\r\n", u"plain 'text'\t\r\n"},
      {u"a<b & \"c\" >", u"a&lt;b &amp; &quot;c&quot; &gt;"},
      {String(u"\x07") + u"x" + String(1, Char(0)), String(u"&#7;x&#0;")},
      {u"\u00a0\u00e9\u20ac", u"&#160;\u00e9\u20ac"},
      {u"\U0001F600", u"&#x01F600;"},
      {u"\U0010FFFF!", u"&#x10FFFF;!"},
      {String(u"\xD800") + u"<", String(u"\xD800") + u"&lt;"},  // a lone surrogate is copied
      {String(u"a\xDC00"), String(u"a\xDC00")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(EscapeXMLText(c.in)), U8(c.out)) << U8(c.in);
    EXPECT_EQ(EscapeXMLText(c.in, XMLEscapeLength(c.in)), c.out);
    EXPECT_EQ(size_t(XMLEscapeLength(c.in)), c.out.size() - c.in.size()) << U8(c.in);
  }
  EXPECT_EQ(XMLEscapeExtra[u'"'], 5);
  EXPECT_EQ(XMLEscapeExtra[9], 0);
  EXPECT_EQ(XMLEscapeExtra[0xA0], 5);
}

TEST(XMLWriter, CompactForms) {
  struct Case {
    const char* xml;
    const char* code;
  } cases[] = {
      {"<a/>", "<a/>"},
      {"<a></a>", "<a/>"},
      {"<a x=\"1\" b=\"&lt;&quot;\"/>", "<a b=\"&lt;&quot;\" x=\"1\"/>"},
      {"<p>t &lt;&amp;&quot; '<b>x</b>tail</p>", "<p>t &lt;&amp;&quot; '<b>x</b>tail</p>"},
      {"<a>\n  <b/>\n</a>", "<a><b/></a>"},
      {"<a><!--c < d--><?pi <x?><![CDATA[<&>]]></a>", "<a><!--c < d--><?pi <x?><![CDATA[<&>]]></a>"},
      {"<a>&#7;&#160;&#x1F600;</a>", "<a>&#7;&#160;&#x01F600;</a>"},
      {"<w:t xml:space=\"preserve\"> </w:t>", "<w:t xml:space=\"preserve\"> </w:t>"},
  };
  for (const Case& c : cases) {
    THtXMLNode n(U16(c.xml));
    EXPECT_EQ(U8(n.Code()), c.code) << c.xml;
    EXPECT_EQ(U8(n.XML()), c.code);
  }
}

TEST(XMLWriter, CodeWritesStoredInstructionsFirst) {
  THtXMLNode n(u"<?xml version=\"1.0\"?><?a b?><r/>");
  EXPECT_EQ(U8(n.Code()), "<?xml version=\"1.0\"?>\r\n<?a b?>\r\n<r/>");
  EXPECT_EQ(U8(n.FormattedCode()), "<?xml version=\"1.0\"?>\r\n<?a b?>\r\n<r/>");
  // The UTF-8 writers write their own declaration instead.
  EXPECT_EQ(n.UTF8Code(false), "<r/>");
  EXPECT_EQ(n.UTF8Code(true), std::string(XMLUTF8Header) + "\n<r/>");
  EXPECT_EQ(std::string(XMLUTF8Header).size(), 55u);
}

TEST(XMLWriter, BlankContentBeforeChildren) {
  THtXMLNode n(u"<a>  <b/></a>");
  EXPECT_EQ(U8(n.Code()), "<a><b/></a>");
  EXPECT_EQ(n.UTF8Code(false), "<a>  <b/></a>");
  EXPECT_EQ(U8(n.InnerCode()), "  <b/>");
  // Without children blank content is written by every compact writer.
  THtXMLNode m(u"<a>  </a>");
  EXPECT_EQ(U8(m.Code()), "<a>  </a>");
  EXPECT_EQ(m.UTF8Code(false), "<a>  </a>");
}

TEST(XMLWriter, UTF8WriterEncodesAndEscapes) {
  THtXMLNode n(u"<r a=\"\u00e4&amp;\">\u20ac &lt; \U0001F600</r>");
  EXPECT_EQ(n.UTF8Code(false), "<r a=\"\xC3\xA4&amp;\">\xE2\x82\xAC &lt; &#x01F600;</r>");
  THtXMLNode lone(String(u"<r>") + Char(0xD800) + u"</r>");
  EXPECT_EQ(lone.UTF8Code(false), "<r>\xEF\xBF\xBD</r>");
}

TEST(XMLWriter, FormattedForms) {
  THtXMLNode two(u"<r><a/><b>t</b></r>");
  EXPECT_EQ(U8(two.FormattedCode()), "<r>\r\n  <a/>\r\n  <b>t</b>\r\n</r>");
  EXPECT_EQ(two.UTF8FormattedCode(false), "\r\n<r>\r\n  <a/>\r\n  <b>t</b>\r\n</r>");
  EXPECT_EQ(two.UTF8FormattedCode(true), std::string(XMLUTF8Header) + "\r\n<r>\r\n  <a/>\r\n  <b>t</b>\r\n</r>");
  THtXMLNode text(u"<r><!--c-->x</r>");
  EXPECT_EQ(U8(text.FormattedCode()), "<r><!--c-->x</r>");
  THtXMLNode deep(u"<r><a><b/></a>tail</r>");
  EXPECT_EQ(U8(deep.FormattedCode()), "<r>\r\n  <a>\r\n    <b/>\r\n  </a>tail\r\n</r>");
  // Blank content is left out by the UTF-16 writer even without children; UTF-8 keeps it.
  THtXMLNode blank(u"<r> </r>");
  EXPECT_EQ(U8(blank.FormattedCode()), "<r></r>");
  EXPECT_EQ(blank.UTF8FormattedCode(false), "\r\n<r> </r>");
  // An inner node written on its own starts with its own tag, and its parent stays.
  THtXMLNode* a = deep.GetNode(0);
  EXPECT_EQ(U8(a->FormattedCode()), "<a>\r\n  <b/>\r\n</a>");
  EXPECT_EQ(a->Parent(), &deep);
}

TEST(XMLWriter, NodesMadeInCode) {
  THtXMLNode r(u"r", u"", nullptr);
  r.Add(u"a")->SetAttr(u"k", u"v\"");
  r.Add(u"b")->SetValue(u"1 < 2");
  auto made = THtXMLNode::CreateFromName(u"c", u"x");
  r.AddNode(made.release());
  THtXMLNode* text = r.Add(u"");
  text->SetValue(u"&");
  EXPECT_EQ(U8(r.Code()), "<r><a k=\"v&quot;\"/><b>1 &lt; 2</b><c>x</c>&amp;</r>");
  // Only children made by Add or parsing (htIdent) put the end tag on a line of its own.
  EXPECT_EQ(U8(r.FormattedCode()), "<r>\r\n  <a k=\"v&quot;\"/>\r\n  <b>1 &lt; 2</b>\r\n  <c>x</c>&amp;\r\n</r>");
  THtXMLNode only(u"r", u"", nullptr);
  only.AddNode(THtXMLNode::CreateFromName(u"c").release());
  EXPECT_EQ(U8(only.FormattedCode()), "<r>\r\n  <c/></r>");
}

TEST(XMLWriter, InnerCode) {
  THtXMLNode n(u"<r>lead<a x=\"1\">i</a><!--c-->t&amp;</r>");
  EXPECT_EQ(U8(n.InnerCode()), "lead<a x=\"1\">i</a><!--c-->t&amp;");
  THtXMLNode leaf(u"<r>a&lt;b</r>");
  EXPECT_EQ(U8(leaf.InnerCode()), "a&lt;b");
  THtXMLNode* textChild = n.GetNode(2);
  EXPECT_EQ(U8(textChild->InnerCode()), "");
}

TEST(XMLWriter, SaveToFiles) {
  std::string dir = ::testing::TempDir();
  THtXMLNode n(u"<?xml version=\"1.0\"?><r a=\"\u00e4\"><s>\u20ac</s></r>");
  String ansi = U16(dir + "/xml_writer_ansi.xml"), utf8 = U16(dir + "/xml_writer_utf8.xml"),
         fmt = U16(dir + "/xml_writer_fmt.xml");
  n.SaveToFileANSI(ansi);
  n.SaveToFileUTF8(utf8);
  n.SaveToFileUTF8Format(fmt);
  auto bytes = [](const String& f) {
    rtl::TBytes b = rtl::ReadAllBytes(f);
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(bytes(ansi), "<?xml version=\"1.0\"?>\r\n<r a=\"\xE4\"><s>\x80</s></r>");
  EXPECT_EQ(bytes(utf8), "\xEF\xBB\xBF" + std::string(XMLUTF8Header) + "\n<r a=\"\xC3\xA4\"><s>\xE2\x82\xAC</s></r>");
  EXPECT_EQ(bytes(fmt),
            "\xEF\xBB\xBF" + std::string(XMLUTF8Header) + "\r\n<r a=\"\xC3\xA4\">\r\n  <s>\xE2\x82\xAC</s>\r\n</r>");
  // Each file reads back to the same tree.
  for (const String& f : {ansi, utf8, fmt}) EXPECT_EQ(THtXMLNode::CreateFromFile(f)->GetNode(0)->GetValue(), u"\u20ac");
  n.SaveToFileUTF8(utf8);  // an existing file is replaced
  EXPECT_EQ(bytes(utf8).size(), 3 + 55 + 1 + std::string("<r a=\"\xC3\xA4\"><s>\xE2\x82\xAC</s></r>").size());
  for (const char* f : {"/xml_writer_ansi.xml", "/xml_writer_utf8.xml", "/xml_writer_fmt.xml"})
    std::filesystem::remove(dir + f);
}

}  // namespace
}  // namespace qv
