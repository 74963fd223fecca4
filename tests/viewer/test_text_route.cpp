/*
 * Converts plain text bytes to viewer HTML and compares the result, first literally and then as
 * the parser reads it. Bytes are decoded by byte-order mark, as UTF-8 or as Windows-1252, then
 * escaped, and each line is closed with a <br>. Extensions are checked apart from that, by feeding
 * the result of ViewerExtension to IsViewerTextExtension.
 */
#include "viewer/text_route.h"

#include <gtest/gtest.h>

#include <string>

#include "markup/html_tree_builder.h"

namespace {

rtl::String Html(const std::string& bytes) {
  return qv::TextToViewerHtml(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A final line break adds no extra line, so "c" and "c\n" end alike, while "\n" alone is one empty
// line.
TEST(ViewerTextRoute, LinesSpacesAndMarkup) {
  struct Case {
    std::string In;
    const char16_t* Want;
  } cases[] = {
      {"a b\nc", u"a&nbsp;b<br>c<br>"},
      {"a b\nc\n", u"a&nbsp;b<br>c<br>"},
      {"a\r\nb\rc\n\nd", u"a<br>b<br>c<br><br>d<br>"},
      {"<img src=x>&amp;", u"&lt;img&nbsp;src=x&gt;&amp;amp;<br>"},
      {"\xEF\xBB\xBFok", u"ok<br>"},
      {"", u""},
      {"\n", u"<br>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.In), c.Want) << c.In;
}

TEST(ViewerTextRoute, DecodesByteOrderMarksAndWindows1252) {
  // The length is given because the zero bytes would otherwise end the literal early.
  EXPECT_EQ(Html(std::string("\xFF\xFEh\0i\0", 6)), u"hi<br>");
  EXPECT_EQ(Html(std::string("\xFE\xFF\0h\0i", 6)), u"hi<br>");
  // E9 opens a three-byte UTF-8 sequence that never follows, so the text is read as Windows-1252.
  EXPECT_EQ(Html("caf\xE9"), qv::EscapeHTMLText(u"caf\u00e9") + u"<br>");      // not UTF-8
  EXPECT_EQ(Html("caf\xC3\xA9"), qv::EscapeHTMLText(u"caf\u00e9") + u"<br>");  // UTF-8
}

TEST(ViewerTextRoute, Extensions) {
  struct Case {
    const char16_t* Name;
    const char16_t* Ext;
    bool Text;
  } cases[] = {
      {u"a.txt", u".txt", true},   {u"A.CSV", u".csv", true},      {u"x.c", u".c", true},
      {u"x.cs", u".cs", true},     {u"x.t", u".t", true},          {u"x.", u".", true},
      {u"x.cpp", u".cpp", false},  {u"x.docx", u".docx", false},   {u"noext", u"", false},
      {u"dir.d/file", u"", false}, {u"x.txt.pdf", u".pdf", false},
  };
  for (const Case& c : cases) {
    rtl::String ext = qv::ViewerExtension(c.Name);
    EXPECT_EQ(ext, c.Ext) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(qv::IsViewerTextExtension(ext), c.Text) << rtl::UTF16ToUTF8(c.Name);
  }
}

}  // namespace

#include "markup/html_parser.h"
#include "rtl/numbers.h"

namespace {

// The tags of an HTML text as the parser reads them.
std::vector<rtl::String> TagsOf(const rtl::String& html) {
  std::vector<rtl::String> tags;
  qv::THtmlParser p(html, false);
  int n = 0;
  // The count ends the loop even if the parser never reports the end.
  while (p.NextItem() && ++n < 1000000)
    if (p.TagType != qv::htString && p.TagType != qv::htSpace)
      tags.push_back(rtl::AsciiLowerCase(p.Tag) + u"/" + rtl::IntToStr(int(p.TagType)));
  return tags;
}

TEST(ViewerTextRoute, NoElementOfTheTextSurvives) {
  for (const char* in : {"<script>alert(1)</script>", "<img src=/etc/passwd>\n<!-- c --><![CDATA[x]]>",
                         "<style>b{}</style><p>t</p>", "</br><br/>&lt;<?xml x?>", "<\xC3\xA9>"}) {
    const rtl::String html = Html(in);
    // A <br/> leaking from the third input would be a tag but no counted line: 2 against 1.
    size_t lines = 0;
    for (size_t at = html.find(u"<br>"); at != rtl::String::npos; at = html.find(u"<br>", at + 1)) ++lines;
    std::vector<rtl::String> tags = TagsOf(html);
    EXPECT_EQ(tags.size(), lines) << in;
    for (const rtl::String& t : tags) EXPECT_EQ(t, u"br/" + rtl::IntToStr(int(qv::htIdent))) << in << " " << rtl::UTF16ToUTF8(t);
  }
}

}  // namespace
