/*
 * Checks every way a parsed tree is turned back into a string: compact markup, indented markup,
 * escaped text and plain text. Small helpers parse a fragment, call one writer and return UTF-8,
 * so that most tests are tables of input and exact output. The remaining tests work on the nodes
 * directly, where the result depends on the node asked, its neighbours or the settings of the
 * TFastString that collects the output.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/fast_string.h"
#include "html_tree_dump.h"
#include "markup/html_tree_builder.h"

namespace {

using qv::String;
using qv::TFastString;
using qv::THtmlNode;
using qv::THtNode;
using qvtest::U16;
using qvtest::U8;

// The inner markup leaves out the root's own tag, so the "body" that Parse gives the root doesn't
// show up in the expected strings.
std::string Inner(const char* html) {
  THtmlNode root;
  root.Parse(U16(html));
  return U8(root.GetInnerHTML());
}

std::string Text(const char* html) { return U8(THtmlNode::HTMLtoText(U16(html))); }

// Writes the top-level nodes one by one into the same builder, starting at indentation 0 with
// steps of 2. The one afterBlock variable is passed to every call, so it must be declared outside
// the loop.
std::string Formatted(const char* html) {
  THtmlNode root;
  root.Parse(U16(html));
  TFastString fs(1024);
  bool afterBlock = false;
  for (int32_t i = 0; i < root.GetCount(); ++i) root.GetNode(i)->FastFormattedHTML(fs, 0, 2, afterBlock);
  return U8(fs.AsString());
}

// Void elements end in "/>", but an empty div keeps its separate end tag. Quotes in attribute
// values become &quot;, an attribute given without a value is written without one, and script
// content is copied unescaped.
TEST(HtmlWriter, CompactMarkup) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {
      {"<br>", "<br/>"},
      {"<div></div>", "<div></div>"},
      {"<img src=a.png>", "<img src=\"a.png\"/>"},
      {"<p class=x>a &lt; b &amp; c</p>", "<p class=\"x\">a &lt; b &amp; c</p>"},
      {"<input selected value='a\"b'>", "<input selected value=\"a&quot;b\"/>"},
      {"<!-- note --><?pi x?>", "<!-- note --><?pi x?>"},
      {"<script>if (a<b) {}</script>", "<script>if (a<b) {}</script>"},
      {"<style media=print>p{}</style>", "<style media=\"print\">p{}</style>"},
      {"<ul><li>1<li>2</ul>", "<ul><li>1</li><li>2</li></ul>"},
      {"<svg><![CDATA[x]]></svg>", "<svg><![CDATA[x]]></svg>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Inner(c.in), c.out) << c.in;
}

TEST(HtmlWriter, XbodyIsWrittenAsBodyWhenItHasContent) {
  THtmlNode root;
  THtmlNode* x = static_cast<THtmlNode*>(root.AddChild(&THtmlNode::ClassRef));
  x->SetTag(u"xbody");
  EXPECT_EQ(root.GetInnerHTML(), u"<xbody></xbody>");
  // One attribute is enough to count as content: without attributes and children the tag is
  // written as xbody, and with the id it becomes body.
  x->SetAttr(u"id", u"a");
  EXPECT_EQ(root.GetInnerHTML(), u"<body id=\"a\"></body>");
}

// The content-type meta is rewritten as a whole: the charset of the page (koi8-r) and the extra
// attribute are dropped, and the builder's Charset is put in. Left unset, it gives a value that
// stops after "text/html;". The http-equiv name and value are matched regardless of case. Other
// meta elements are written as they are, with attributes in name order.
TEST(HtmlWriter, MetaContentTypeGetsTheBuilderCharset) {
  THtmlNode root;
  root.Parse(u"<meta HTTP-EQUIV='content-TYPE' content='text/html; charset=koi8-r' extra=1><meta name=a content=b>");
  TFastString fs(256);
  root.GetNode(0)->FastInnerHTML(fs);
  EXPECT_EQ(fs.AsString(), u"<meta http-equiv=\"Content-Type\" content=\"text/html;\"/>");
  TFastString utf(256);
  utf.Charset = u"utf-8";
  for (int32_t i = 0; i < root.GetCount(); ++i) root.GetNode(i)->FastInnerHTML(utf);
  EXPECT_EQ(U8(utf.AsString()),
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/><meta content=\"b\" name=\"a\"/>");
}

TEST(HtmlWriter, OuterHtmlOfAParentlessTaglessRootIsItsChildren) {
  THtmlNode root;
  root.Parse(u"<html><body><p>x</p></body></html>");
  EXPECT_EQ(root.FTag, u"");
  EXPECT_EQ(root.GetOuterHTML(), u"<html><body><p>x</p></body></html>");
  EXPECT_EQ(root.GetOuterHTML(), root.GetInnerHTML());
}

// Markup characters are always replaced, but double quotes, tabs and line feeds are not. A named
// entity is used for some symbols only; letters of several scripts, the ellipsis and the dash are
// copied. The low control character turns into a decimal reference, while a character outside the
// 16-bit range becomes one six-digit hexadecimal reference for its surrogate pair.
TEST(HtmlWriter, EscapeHtmlText) {
  struct Case {
    const char16_t *in, *out;
  };
  const Case cases[] = {
      {u"", u""},
      {u"plain text \"quoted\"\t\n", u"plain text \"quoted\"\t\n"},
      {u"a<b&c>", u"a&lt;b&amp;c&gt;"},
      {u"\u00A0\u0001", u"&nbsp;&#1;"},
      {u"\u00E9\u0101\u03B1\u0416\u05D0\u2026\u2014", u"\u00E9\u0101\u03B1\u0416\u05D0\u2026\u2014"},
      {u"\u20AC \u2665 \u2192", u"&euro; &hearts; &rarr;"},
      {u"\U0001F600", u"&#x01F600;"},
      {u"\u4E2D", u"\u4E2D"},  // no name for it: copied
  };
  for (const Case& c : cases) EXPECT_EQ(qv::EscapeHTMLText(c.in, -1), c.out) << U8(c.in);
  // The caller may pass the extra length when it knows it.
  EXPECT_EQ(qv::EscapeHTMLText(u"a&b", 4), u"a&amp;b");
  // An unpaired high surrogate is no character: it becomes the replacement character.
  EXPECT_EQ(qv::EscapeHTMLText(String(u"x") + char16_t(0xD800) + u"&", -1), u"x&#x00FFFD;&amp;");
  // Here the high surrogate is the last unit, so there is no following unit to test for the other
  // half.
  EXPECT_EQ(qv::EscapeHTMLText(String(u"x") + char16_t(0xD83D), -1), u"x&#x00FFFD;");
}

// A block starts on a new line if something precedes it, and cells are separated by tabs with none
// after the last. In the second case the blank before </p> and the one between the paragraphs both
// survive, giving two spaces before the line break, while the blanks at the outer ends vanish.
// Script, style, comment and noscript content is left out.
TEST(HtmlWriter, InnerTextParagraphsCellsAndHiddenContent) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"<p>  one </p> <p> two </p>", "one  \ntwo"},
      {"<table><tr><td>a<td>b<td>c</table>", "\na\tb\tc"},
      {"x<br>y", "x\ny"},
      {"a<script>s</script><style>t</style><!-- c --><noscript>n</noscript>b", "ab"},
      {"plain <b>bold</b> text", "plain bold text"},
      {"<a href=u>link</a><img src=i alt=x>", "link"},
      {"<div>a<p>b</p></div>", "a\nb"},
      {"<span>x</span><div>a</div>", "x\na"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.in), c.out) << c.in;
}

TEST(HtmlWriter, InnerTextOfOneChildMatchesWhatItsParentCollects) {
  // The parent hands each child its context; asked on its own a child finds the same.
  THtmlNode root;
  root.Parse(u"<body>x <p>a</p> <p>b</p><!-- c --><div>d</div><table><tr><td>e<td>f</table></body>");
  THtNode* body = root.FindNode(u"body");
  ASSERT_NE(body, nullptr);
  String collected;
  for (int32_t i = 0; i < body->GetCount(); ++i)
    collected += static_cast<THtmlNode*>(body->GetNode(i))->GetInnerText();
  // Holds only if each child works out its leading line break and trailing tab from its
  // neighbours, exactly as the parent would.
  EXPECT_EQ(collected, static_cast<THtmlNode*>(body)->GetInnerText());
  THtNode* td = root.FindNode(u"td");
  // The tab belongs to the cell before it: e has a cell after it, f has none.
  EXPECT_EQ(static_cast<THtmlNode*>(td)->GetInnerText(), u"e\t");
  EXPECT_EQ(static_cast<THtmlNode*>(td->NextSibling())->GetInnerText(), u"f");
  // The line break comes from the text x in front of this paragraph.
  EXPECT_EQ(static_cast<THtmlNode*>(root.FindNode(u"p"))->GetInnerText(), u"\na");
}

TEST(HtmlWriter, FastInnerText) {
  THtmlNode root;
  root.Parse(u"<head><title>T</title></head><body><p>a <a href=u title=t>l</a></p><div>b<br>c</div>x<img src=i>"
             u"<script>s</script></body>");
  TFastString fs(256);
  root.FastInnerText(fs);
  // Unlike GetInnerText, this writer adds the link's href and title, each with a blank on both
  // sides: "a " + " u " + " t " + "l". The head title, the image source and the script are left
  // out.
  EXPECT_EQ(U8(fs.AsString()), "a  u  t l\nb\nc\nx");
}

// Plain THtmlNode objects give an empty result here, although the tree does contain text.
TEST(HtmlWriter, RawInnerTextComesFromOverridingTextNodes) {
  THtmlNode root;
  root.Parse(u"<p>a<b>b</b></p>");
  EXPECT_EQ(root.GetRawInnerText(), u"");
}

TEST(HtmlWriter, IndentedMarkup) {
  // A paragraph with a little text stays on one line, while the div around it is opened up because
  // it holds a block.
  EXPECT_EQ(Formatted("<div><p>short text</p></div>"), "\n<div>\n  <p>short text</p>\n</div>");
  // Seventy characters are too many for the one-line form, so the text moves to its own indented
  // line.
  std::string longText(70, 'x');
  EXPECT_EQ(Formatted(("<p>" + longText + "</p>").c_str()), "\n<p>\n  " + longText + "\n</p>");
  // An inline child also opens up the paragraph, however short it is, but no blanks are added
  // around b because they would show in the text.
  EXPECT_EQ(Formatted("<p>a<b>b</b>c</p>"), "\n<p>\n  a<b>b</b>c\n</p>");
  EXPECT_EQ(Formatted("<ul><li>1</li><li>2</li></ul>"), "\n<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>");
  EXPECT_EQ(Formatted("<div><br><img src=a></div>"), "\n<div>\n  <br/>\n  <img src=\"a\"/>\n</div>");
  // Script content loses its leading blanks and isn't indented.
  EXPECT_EQ(Formatted("<script>\n  x();</script>"), "\n<script>\nx();\n</script>");
  EXPECT_EQ(Formatted("<div>a<!-- c -->b</div>"), "\n<div>\n  a<!-- c -->b\n</div>");
}

TEST(HtmlWriter, HtmlToTextOfAFragmentWithoutBlocks) {
  EXPECT_EQ(Text("just <i>some</i> text &amp; more"), "just some text & more");
}

TEST(HtmlWriter, CorpusTextAndMarkupAreProduced) {
  auto path = qvtest::CorpusFile("html/wikipedia.html");
  if (!path) GTEST_SKIP() << "QV_CORPUS html/wikipedia.html not available";
  THtmlNode root;
  qvtest::BuildDocument(root, qvtest::ReadBytes(*path));
  String text = root.GetInnerText();
  EXPECT_NE(text.find(u"Ebola virus"), String::npos);
  EXPECT_EQ(text.find(u"<script"), String::npos);
  String html = root.GetOuterHTML();
  EXPECT_NE(html.find(u"<title>Ebola virus epidemic in West Africa - Wikipedia, the free encyclopedia</title>"),
            String::npos);
  TFastString fs(65500);
  bool afterBlock = false;
  root.FastFormattedHTML(fs, 0, 2, afterBlock);
  // The line breaks and indentation must make this form longer than the compact one.
  EXPECT_GT(fs.TotalLength(), int32_t(html.size()));
}

}  // namespace
