#include "viewer/text_route.h"

#include <gtest/gtest.h>

#include <string>

#include "markup/html_tree_builder.h"

namespace {

rtl::String Html(const std::string& bytes) {
  return qv::TextToViewerHtml(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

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
  EXPECT_EQ(Html(std::string("\xFF\xFEh\0i\0", 6)), u"hi<br>");
  EXPECT_EQ(Html(std::string("\xFE\xFF\0h\0i", 6)), u"hi<br>");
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
