// Breaks and fields of the DOC run writer: spans, links, table of contents underlines, page
// breaks and the nesting bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// One paragraph over Text with one character run of the given properties.
struct TFieldDoc {
  TWordDocument D;
  static constexpr int32_t kFc = 1000;
  explicit TFieldDoc(const String& Text, std::vector<TWordProperty> RunProps = {}) {
    D.Text.AddBlock(kFc, kFc + int32_t(Text.size()), 0, Text, true, 0);
    D.StyleIndexer = std::make_unique<TStyleIndexer>();
    D.Root = std::make_unique<THtmlNode>();
    D.Root->Parse(u"<div class=\"part docbody\"></div>");
    D.CurrentNode = static_cast<THtmlNode*>(D.Root->NodebyName(u"div"));
    auto* para = new TWordParaStyle();
    D.ParaStyles->Add(para);
    auto* run = new TWordParaStyle();
    run->Sprms.Properties = std::move(RunProps);
    D.ParaStyles->Add(run);
    const int32_t last = kFc + int32_t(Text.size()) - 1;
    D.Paras.push_back({kFc, last, para});
    D.CharRuns.push_back({kFc, last, run});
  }
  std::string Html() {
    D.ConvertParagraphs(0, 0);
    return U8(static_cast<THtmlNode*>(D.Root->NodebyName(u"div"))->InnerHTML());
  }
};

TEST(DocFields, CodesAreHiddenAndResultsShown) {
  const struct {
    const char16_t* Text;
    const char* Html;
  } cases[] = {
      {u"a\x13 PAGE \x14" u"7\x15" u"b\r", "<div>a<span>7</span>b&nbsp;</div>"},
      {u"\x13HYPERLINK \"http://x.example/p\"\x14go\x15\r", "<div><a href=\"http://x.example/p\">go</a>&nbsp;</div>"},
      {u"\x13 HYPERLINK \\l \"top\" \x14go\x15\r", "<div><a href=\"#top\">go</a>&nbsp;</div>"},
      {u"\x13HYPERLINK http://u.example/\x14go\x15\r", "<div><a href=\"http://u.example/\">go</a>&nbsp;</div>"},
      {u"\x13HYPERLINK \"javascript:x()\"\x14go\x15\r", "<div><a href=\"#\">go</a>&nbsp;</div>"},
      {u"\x13HYPERLINK \"http://q.example/?a=\\\"b\"\x14go\x15\r", "<div><a href=\"http://q.example/?a=\\\">go</a>&nbsp;</div>"},
      // A field without a result: its code never shows.
      {u"x\x13 SEQ Figure \x15y\r", "<div>x<span></span>y&nbsp;</div>"},
      // Separators and ends without an open field do nothing.
      {u"a\x14" u"b\x15" u"c\r", "<div>abc&nbsp;</div>"},
      {u"a\x0B" u"b\r", "<div>a<br/>b&nbsp;</div>"},
  };
  for (const auto& c : cases) {
    TFieldDoc d(c.Text);
    EXPECT_EQ(d.Html(), c.Html) << c.Html;
  }
}

TEST(DocFields, TocEntryUnderlinesItsLinkWithDots) {
  TFieldDoc d(u"\x13HYPERLINK \\l \"_Toc1\"\x14" u"Intro\t\x13 PAGEREF _Toc1 \\h \x14" u"3\x15\x15\r");
  const std::string html = d.Html();
  EXPECT_NE(html.find("<a href=\"#_Toc1\" style=\"border-bottom: dotted gray 1px\"><span>Intro"), std::string::npos) << html;
  EXPECT_NE(html.find("<span>3</span></a>"), std::string::npos) << html;
}

TEST(DocFields, FieldSpanTakesTheRunsCharacterStyle) {
  TFieldDoc d(u"\x13 PAGE \x14" u"7\x15\r", {{0x0835, {1}}});
  const std::string html = d.Html();
  const std::string css = U8(d.D.GetCSS());
  // The bold run's field span carries the bold style, by class or inline.
  const size_t cls = html.find("<span class=\"");
  if (cls == 5) {
    const std::string name = html.substr(cls + 13, html.find('"', cls + 13) - cls - 13);
    const size_t rule = css.find("." + name);
    ASSERT_NE(rule, std::string::npos) << css;
    EXPECT_NE(css.find("bold", rule), std::string::npos) << css;
  } else {
    EXPECT_EQ(html.find("<span style=\"font-weight:bold;\">"), 5u) << html;
  }
  EXPECT_NE(html.find(">7</span>"), std::string::npos) << html;
}

TEST(DocFields, PageBreakOnlyInsideASection) {
  // Text "a\fb\f": the first break lies inside the section ending after the second.
  TFieldDoc d(u"a\x0C" u"b\x0C");
  TWordSection s;
  s.CpStart = 0;
  s.CpEnd = 4;
  d.D.Sections.push_back(s);
  d.D.Sections.push_back(s);
  const std::string html = d.Html();
  EXPECT_NE(html.find("a<div style=\"page-break-after:always\"></div>b"), std::string::npos) << html;
  EXPECT_EQ(html.find("page-break", html.find("page-break") + 1), std::string::npos) << html;
  EXPECT_EQ(d.D.SectionIndex, 2);
}

TEST(DocFields, BeginsNestAtMost64Deep) {
  String text;
  for (int i = 0; i < 10000; ++i) text += u'\x13';
  text += u"x";
  for (int i = 0; i < 10000; ++i) text += u'\x15';
  text += u"y\r";
  TFieldDoc d(text);
  const std::string html = d.Html();
  size_t spans = 0;
  for (size_t at = html.find("<span>"); at != std::string::npos; at = html.find("<span>", at + 1)) ++spans;
  EXPECT_EQ(spans, 64u);
  // Every end is matched: the text after the fields lies in the paragraph again.
  EXPECT_NE(html.find("</span>y&nbsp;</div>"), std::string::npos);
  EXPECT_TRUE(d.D.FieldStack.empty());
  EXPECT_EQ(d.D.IgnoredFieldBegins, 0);
}

}  // namespace
}  // namespace qv
