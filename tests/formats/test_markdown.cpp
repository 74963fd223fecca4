// The Markdown reader: line classes, inline markup, block rendering, the markup filter and the
// document through the front door.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/engine.h"
#include "formats/text/markdown_blocks.h"
#include "formats/text/markdown_document.h"
#include "formats/text/markdown_link_targets.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// Feeds short Markdown texts to TMDParser and compares line classes, inline output and finished
// HTML with exact strings, then takes whole documents through the converter and the engine. The
// block tests read Lines straight after construction, because the constructor already sorts the
// text into lines and Render comes later. Inline calls Escape on a parser over an empty text, so
// its cases see no paragraphs and no link definitions. Registered extensions are shared by the
// parsers of the process, so the ruler extension added late in the file stays active for tests
// that run after it.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }
String U16(const std::string& S) { return rtl::UTF8ToUTF16(S); }
std::string Html(const std::string& Md) { return U8(TMDParser::Convert(U16(Md))); }
std::string Inline(const std::string& Text) {
  TMDParser p(u"");
  return U8(p.Escape(U16(Text)));
}

bool Has(const std::string& S, const std::string& Part) { return S.find(Part) != std::string::npos; }

// ---- Line classes ----

TEST(MarkdownBlocks, UnderlinesHeadingsAndRulers) {
  {
    // With no text above it to underline, the run stays a line of its own and keeps its
    // characters.
    TMDParser p(u"===");
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Lines[0].LType, mlH1Line);
    EXPECT_EQ(U8(p.Lines[0].S), "===");
  }
  {
    // The first dashes are folded into "Title", which takes the class mlH2Line, so four source
    // lines give three entries. The same dashes after a blank line have nothing to underline and
    // become a ruler.
    TMDParser p(u"Title\n-----\n\n-----");
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Lines[0].LType, mlH2Line);
    EXPECT_EQ(U8(p.Lines[0].S), "Title");
    EXPECT_EQ(p.Lines[1].LType, mlBlankLine);
    EXPECT_EQ(p.Lines[2].LType, mlHRuler);
  }
  {
    TMDParser p(u"## Heading ##");
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Lines[0].LType, mlHeader);
    // Param holds the heading level. The closing marks are cut off, but the blanks around the text
    // stay in S.
    EXPECT_EQ(p.Lines[0].Param, 2);
    EXPECT_EQ(U8(p.Lines[0].S), " Heading ");
  }
}

TEST(MarkdownBlocks, HeadingLevelsStopAtSix) {
  // Param is checked for the rejected rows too: a run of 7 or 300 marks must leave 0 there, not
  // its length. A bare "#" is still a heading, with no text.
  const struct {
    String In;
    TMDLineType Kind;
    uint16_t Param;
  } cases[] = {{u"# a", mlHeader, 1}, {u"###### a", mlHeader, 6}, {u"####### a", mlNone, 0}, {u"#", mlHeader, 1},
               {String(300, u'#'), mlNone, 0}};
  for (const auto& c : cases) {
    TMDParser p(c.In);
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Lines[0].LType, c.Kind) << U8(c.In);
    EXPECT_EQ(p.Lines[0].Param, c.Param) << U8(c.In);
  }
  const std::string html = Html("####### seven");
  EXPECT_EQ(html, "\r\n<p>####### seven\r\n</p>\r\n");
}

TEST(MarkdownBlocks, QuoteLevelCarriesToBlankLineAndIsCapped) {
  TMDParser p(u"> > word\nnext\n\nafter");
  ASSERT_EQ(p.Count(), 4);
  EXPECT_EQ(p.Lines[0].QuoteLevel, 2);
  EXPECT_EQ(U8(p.Lines[0].S), "word");
  // "next" has no mark of its own and takes level 2 from the line above. The blank line ends that,
  // so "after" is back at 0.
  EXPECT_EQ(p.Lines[1].QuoteLevel, 2);
  EXPECT_EQ(p.Lines[3].QuoteLevel, 0);

  TMDParser deep(String(100, u'>') + u"x");
  EXPECT_EQ(deep.Lines[0].QuoteLevel, TMDParser::MaxQuoteLevel);
  // Marks past the cap are not dropped: they stay in S as text, so levels and leftover marks
  // together still make 100.
  EXPECT_EQ(U8(deep.Lines[0].S), std::string(100 - TMDParser::MaxQuoteLevel, '>') + "x");
  const std::string html = U8(TMDParser::Convert(String(100, u'>') + u"x"));
  size_t n = 0;
  for (size_t at = html.find("<blockquote>"); at != std::string::npos; at = html.find("<blockquote>", at + 1)) ++n;
  EXPECT_EQ(n, TMDParser::MaxQuoteLevel);
}

TEST(MarkdownBlocks, DefinitionsListsAndHTMLBlocks) {
  // Nine source lines give eight entries because the definition goes into fLinks, under its name
  // in lower case, and leaves Lines. The HTML block runs from "<div>" to the blank line, so "x"
  // belongs to it, while the bracketed address at the end opens none.
  TMDParser p(u"[Name]: http://x.org \"T\"\n  1. one\n1.5 a\na. b\n\n<div>\nx\n\n<http://a.b>");
  EXPECT_EQ(p.fLinks.count(u"name"), 1u);
  EXPECT_EQ(U8(p.fLinks[u"name"]), "http://x.org \"T\"");
  ASSERT_EQ(p.Count(), 8);
  EXPECT_EQ(p.Lines[0].LType, mlOrderedList);
  EXPECT_EQ(p.Lines[0].Ident, 1);
  // A digit and a dot are enough for an ordered item, so "1.5 a" counts as one; a letter and a dot
  // are not.
  EXPECT_EQ(p.Lines[1].LType, mlOrderedList);
  EXPECT_EQ(p.Lines[2].LType, mlNone);
  EXPECT_EQ(p.Lines[4].LType, mlHTML);
  EXPECT_EQ(p.Lines[5].LType, mlHTML);
  EXPECT_EQ(p.Lines[7].LType, mlNone);
}

TEST(MarkdownBlocks, LineBreaksAndIndentation) {
  TMDParser p(u"two  \nslash\\\nplain");
  EXPECT_TRUE(p.Lines[0].AddLineBreak);
  EXPECT_TRUE(p.Lines[1].AddLineBreak);
  // The backslash that asks for the break is taken off the text.
  EXPECT_EQ(U8(p.Lines[1].S), "slash");
  EXPECT_FALSE(p.Lines[2].AddLineBreak);
  // One to four blanks make one level and a fifth starts the next. In the last row the two blanks,
  // the tab and the blank after it add up to 3.
  const struct {
    const char16_t* S;
    uint16_t Level;
  } cases[] = {{u"x", 0}, {u" x", 1}, {u"    x", 1}, {u"     x", 2}, {u"\tx", 1}, {u"  \t x", 3}};
  for (const auto& c : cases) EXPECT_EQ(MDIndentLevel(c.S), c.Level) << U8(c.S);
}

TEST(MarkdownBlocks, FenceLinesAreRaw) {
  TMDParser p(u"```c\n# not a heading\n[x]: y\n- item\n<div>\n```\nafter");
  // The count also shows that "[x]: y" was not taken as a definition, since that would have
  // removed its line.
  ASSERT_EQ(p.Count(), 7);
  EXPECT_EQ(p.Lines[0].LType, mlCodeblock);
  EXPECT_EQ(U8(p.Lines[0].Lang), "c");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.Lines[i].LType, mlNone) << i;
  EXPECT_EQ(U8(p.Lines[1].S), "# not a heading");
  EXPECT_EQ(p.Lines[5].LType, mlCodeblock);
  const std::string html = Html("```c\n# h\n[x]: y\n<div>\n```");
  // Lines inside a fence end in a bare line feed, unlike the CR LF that the reader writes after
  // paragraphs and indented code.
  EXPECT_EQ(html, "<pre><code># h\n[x]: y\n&lt;div&gt;\n</code></pre>");
}

TEST(MarkdownBlocks, FenceKeepsTheCodesOwnQuoteMarks) {
  EXPECT_EQ(Html("```\n> a\n>> b\n```"), "<pre><code>&gt; a\n&gt;&gt; b\n</code></pre>");
  // The fence opens at quote level 1, so one mark is removed from each line inside it and the
  // second mark of "> > a" is code. "b" has no mark and still belongs to the quoted fence.
  TMDParser p(u"> ```\n> > a\nb\n> ```");
  ASSERT_EQ(p.Count(), 4);
  for (const TMDLine& L : p.Lines) EXPECT_EQ(L.QuoteLevel, 1);
  EXPECT_EQ(U8(p.Lines[1].S), "> a");
  EXPECT_EQ(U8(p.Lines[2].S), "b");
  EXPECT_EQ(p.Lines[3].LType, mlCodeblock);
}

TEST(MarkdownBlocks, OnlyTheOpeningRunClosesAFence) {
  // A shorter run or the other fence character inside is code text; the language follows the
  // whole run.
  EXPECT_EQ(Html("````md\n```\nx\n~~~\n````"), "<pre><code>```\nx\n~~~\n</code></pre>");
  // Three tildes open the fence and four close it: the closing run may be longer than the opening
  // one, but not shorter.
  EXPECT_EQ(Html("~~~\n```\n~~~~\nafter"), "<pre><code>```\n</code></pre>\r\n<p>after\r\n</p>\r\n");
  TMDParser p(u"````md\nx\n````");
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(U8(p.Lines[0].Lang), "md");
  EXPECT_EQ(p.Lines[2].LType, mlCodeblock);
}

// ---- Inline markup ----

TEST(MarkdownInline, Cases) {
  // Many rows stand for a character that is markup in one place and text in another: an underscore
  // inside a word, a star between blanks, a tick or bracket that is not closed, and "<" with no
  // tag after it. Text inside ticks is still escaped, and two ticks let a single one stand inside.
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a < b", "a &lt; b"},
      {"a > b", "a &gt; b"},
      {"&copy; 2", "&copy; 2"},
      {"AT&T rocks", "AT&amp;T rocks"},
      {"<b>x</b>", "<b>x</b>"},
      {"<www.example.com>", "<a href=\"www.example.com\">www.example.com</a>"},
      {"**bold** *em*", "<strong>bold</strong> <em>em</em>"},
      {"snake_case_name", "snake_case_name"},
      {"a * b", "a * b"},
      {"~~gone~~ H~2~O x^2^", "<s>gone</s> H<sub>2</sub>O x<sup>2</sup>"},
      {"`a<b`", "<code>a&lt;b</code>"},
      {"``a`b``", "<code>a`b</code>"},
      {"![alt](p.png \"Title\")", "<img src=\"p.png\" alt=\"alt\" title=\"Title\"/>"},
      {"[t](http://a.org)", "<a href=\"http://a.org\">t</a>"},
      {"[ ] task [x] done", "[ ] task [x] done"},
      {"^\\[x]", "<sup>\\[x]</sup>"},
      {"\\*lit\\*", "*lit*"},
      {"[^1]", "<a href=\"#\" title=\"1\">[1]</a>"},
      {"lone ` tick", "lone ` tick"},
      {"open [bracket", "open [bracket"},
      {"a<b", "a&lt;b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Inline(c.In), c.Out) << c.In;
}

TEST(MarkdownInline, ReferenceLinksIgnoreLetterCase) {
  // The definition, the label "SITE" and the bare "[site]" differ in case and must meet at one
  // entry. The bare form serves as both label and link text.
  const std::string html = Html("[Site]: http://s.org \"The Site\"\n\nSee [here][SITE] and [site].");
  EXPECT_TRUE(Has(html, "<a href=\"http://s.org\" title=\"The Site\">here</a>")) << html;
  EXPECT_TRUE(Has(html, "<a href=\"http://s.org\" title=\"The Site\">site</a>")) << html;
  // A label without a definition leaves the source text as it was, brackets included.
  EXPECT_TRUE(Has(Html("[a][nothing]"), "[a][nothing]"));
}

TEST(MarkdownInline, EmphasisClosesAtTheEndOfEachText) {
  // The star has a letter after it and so opens emphasis. With no closing star the tag is closed
  // at the end of the paragraph, or it would run on into "two".
  const std::string html = Html("one *open\n\ntwo");
  EXPECT_TRUE(Has(html, "<p>one <em>open</em>\r\n</p>")) << html;
  EXPECT_TRUE(Has(html, "<p>two\r\n</p>")) << html;
}

TEST(MarkdownInline, LinksAreEscapedAndFiltered) {
  // A refused address drops the link or picture and keeps its text. The address ends at the first
  // ")", so "javascript:alert(1))" leaves one ")" behind as text. In the row with quotes the
  // address ends at the first quote and the rest becomes the title, with its quotes escaped so
  // that they cannot start another attribute.
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"[x](javascript:alert(1))", "x)"},
      {"[x](file:///etc/passwd)", "x"},
      {"![p](JavaScript:x)", "p"},
      {"<javascript:alert.x>", "javascript:alert.x"},
      {"[x](a\" onclick=\"b)", "<a href=\"a\" title=\"&quot; onclick=&quot;b\">x</a>"},
      {"[x](mailto:a@b.c)", "<a href=\"mailto:a@b.c\">x</a>"},
      {"[x](#top)", "<a href=\"#top\">x</a>"},
      {"[x](../doc.md)", "<a href=\"../doc.md\">x</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Inline(c.In), c.Out) << c.In;
  // The address of a definition goes through the same filter when a reference uses it.
  EXPECT_EQ(Html("[r]: javascript:x\n\n[go][r]"), "\r\n<p>go\r\n</p>\r\n");
}

TEST(MarkdownMarkupFilter, RawMarkupIsConfinedOnce) {
  // Each text is an HTML block of its own line; the reader's own markup passes as written.
  const struct {
    // A script goes with its content, while other refused elements lose their tags. Addresses are
    // judged after entities are decoded, as "&#115;" is "s", yet a kept value is written back as
    // it stood. "<!-->" is a complete comment, so the script after it is outside and is removed,
    // leaving the "-->".
    const char* In;
    const char* Out;
  } cases[] = {
      {"<p onclick=\"x\" class=a>t</p>", "<p class=a>t</p>"},
      {"<script>alert(1)</script>after", "after"},
      {"<p><iframe src=\"http://x\"></iframe><object></object><embed><form><base href=\"x\">", "<p>"},
      {"<meta http-equiv=\"refresh\" content=\"0\">", ""},
      {"<p><a href=\"java&#115;cript:x\">t</a>", "<p><a>t</a>"},
      {"<a href='x\"y'>t</a>", "<a href='x\"y'>t</a>"},
      {"<!-- kept -->", "<!-- kept -->"},
      {"<!--><script>x()</script>-->", "<!-->-->"},
      {"<img src=x onerror=alert(1)>", "<img src=x>"},
      {"<p><img src=\"https://w.org/p.png\" style=\"width: expression(alert(1))\">",
       "<p><img src=\"https://w.org/p.png\">"},
      {"<a href=\"a&amp;b\">&amp;</a>", "<a href=\"a&amp;b\">&amp;</a>"},
      {"<p>1 <2", "<p>1 <2"},
  };
  // The line end is written even when the filter leaves nothing of the line, as in the "meta" row.
  for (const auto& c : cases) EXPECT_EQ(Html(c.In), std::string(c.Out) + "\r\n") << c.In;
  EXPECT_EQ(Html("<div onmouseover=\"x\">\n<script>y</script>\n</div>"), "<div>\r\n\r\n</div>\r\n");
  // The reader's pictures and escaped attributes come out as it wrote them, escaped once.
  EXPECT_EQ(Html("![a \"b\"](https://w.org/p.png \"T&C\")"),
            "\r\n<p><img src=\"https://w.org/p.png\" alt=\"a &quot;b&quot;\" title=\"T&amp;C\"/>\r\n</p>\r\n");
}

// ---- Blocks ----

TEST(MarkdownRender, ParagraphsAndBreaks) {
  EXPECT_EQ(Html("one\ntwo"), "\r\n<p>one two\r\n</p>\r\n");
  // The two blanks that ask for the break stay in the output, before the line end and the tag.
  EXPECT_EQ(Html("one  \ntwo"), "\r\n<p>one  \r\n<br/>two\r\n</p>\r\n");
}

TEST(MarkdownRender, Lists) {
  EXPECT_EQ(Html("- a\n- b"), "<ul>\r\n<li>a</li>\r\n<li>b</li>\r\n</ul>\r\n");
  // The list starts at the number of its first item, here 3.
  EXPECT_TRUE(Has(Html("3. c\n4. d"), "<ol start=\"3\">"));
  const std::string nested = Html("- a\n  - b");
  EXPECT_EQ(nested, "<ul>\r\n<li>a<ul>\r\n<li>b</li>\r\n</ul>\r\n</li>\r\n</ul>\r\n") << nested;
  // Eight blanks are two levels, more than one below the open item, so "- b" is text. The search
  // starts at 1 to pass the outer list's tag at position 0.
  const std::string plain = Html("- a\n        - b");
  EXPECT_FALSE(Has(plain, "<li>- b")) << plain;
  EXPECT_EQ(plain.find("<ul>", 1), std::string::npos) << plain;
}

TEST(MarkdownRender, ListDepthIsBounded) {
  std::string md;
  // Each item one level deeper than the one before.
  for (int i = 0; i < 200; ++i) md += std::string(size_t(i) * 4, ' ') + "- x\n";
  // Item i has 4 * i blanks before it, which is level i, so the 200 items ask for 200 nested
  // lists.
  const std::string html = Html(md);
  size_t open = 0;
  for (size_t at = html.find("<ul>"); at != std::string::npos; at = html.find("<ul>", at + 1)) ++open;
  EXPECT_EQ(open, size_t(TMDParser::MaxListLevel));
  size_t items = 0;
  for (size_t at = html.find("<li>"); at != std::string::npos; at = html.find("<li>", at + 1)) ++items;
  // The item past the limit joins the innermost list; the deeper ones are more than one level
  // below an open list and so are text.
  EXPECT_EQ(items, size_t(TMDParser::MaxListLevel) + 1);
}

TEST(MarkdownRender, TableAlignment) {
  // The line of colons and dashes is not written as a row: it turns the row above into header
  // cells and sets the alignment of the data cells, not of the header.
  const std::string html = Html("| H1 | H2 |\n|:---:|---:|\n| a | b |\n");
  EXPECT_EQ(html, "<table><tr><th>H1</th><th>H2</th></tr><tr><td align=\"center\">a</td><td align=\"right\">b</td>"
                  "</tr></table>");
  // Cells beyond the alignment table are written without one.
  std::string wide = "|", sep = "|";
  for (int i = 0; i < 1100; ++i) {
    wide += " c |";
    sep += ":---:|";
  }
  const std::string w = Html(wide + "\n" + sep + "\n" + wide);
  // Somewhere along the 1100 columns an aligned cell must be followed by one without the
  // attribute.
  EXPECT_TRUE(Has(w, "<td align=\"center\">c</td><td>c</td>"));
}

TEST(MarkdownRender, CodeBlocksAndUnclosedEnds) {
  EXPECT_EQ(Html("```js\na<b\nc\n```"), "<pre><code>a&lt;b\nc\n</code></pre>");
  // A table, like the fence below, that is still open when the text ends gets its closing tags.
  EXPECT_EQ(Html("| a |"), "<table><tr><td>a</td></tr></table>");
  const std::string code = Html("text\n\n    code<");
  EXPECT_TRUE(Has(code, "<pre><code>\r\ncode&lt;\r\n</code></pre>\r\n")) << code;
  EXPECT_EQ(Html("```\nopen"), "<pre><code>open\n</code></pre>");
}

TEST(MarkdownRender, IndentedCodeKeepsItsBlankLinesAndTabs) {
  // The tab at the start of the last code line counts as its indentation and is removed; the one
  // after "+" belongs to the code and stays.
  const std::string html = Html("text\n\n    a\n\n\n    b\n\t+\tc\n\nafter");
  EXPECT_TRUE(Has(html, "<pre><code>\r\na\r\n\r\n\r\nb\r\n+\tc\r\n</code></pre>\r\n")) << html;
  // First and last match being the same means there is a single block, so the blank lines did not
  // split it.
  EXPECT_EQ(html.find("<pre>"), html.rfind("<pre>")) << html;
  EXPECT_TRUE(Has(html, "<p>after")) << html;
  // A blank line followed by text that is no code ends the block.
  const std::string two = Html("text\n\n    a\n\n  b");
  EXPECT_TRUE(Has(two, "a\r\n</code></pre>")) << two;
  // Many blank lines inside code are looked past once, not once each.
  const std::string many = Html("text\n\n    a\n" + std::string(300000, '\n') + "    b");
  EXPECT_EQ(many.find("<pre>"), many.rfind("<pre>"));
  EXPECT_TRUE(Has(many, "\r\nb\r\n</code></pre>"));
}

TEST(MarkdownRender, ParagraphsAndListsStayInsideTheirContainers) {
  auto count = [](const std::string& S, const std::string& Part) {
    size_t n = 0;
    for (size_t at = S.find(Part); at != std::string::npos; at = S.find(Part, at + 1)) ++n;
    return n;
  };
  // A paragraph opened for an item's indented line ends with the item; the text after the list
  // is a paragraph of its own.
  const std::string item = Html("- a\n  b\n\nAfter");
  EXPECT_TRUE(Has(item, "<li>a\r\n<p>  b\r\n\r\n</p>\r\n</li>")) << item;
  EXPECT_TRUE(Has(item, "</ul>\r\n\r\n<p>After")) << item;
  EXPECT_EQ(count(item, "<p>"), count(item, "</p>")) << item;
  // Lists end before a quote starts or ends around them.
  const std::string into = Html("- a\n> q");
  // A missing "</ul>" gives npos, the largest value, so the comparison also fails when the list is
  // not closed at all.
  EXPECT_LT(into.find("</ul>"), into.find("<blockquote>")) << into;
  const std::string outOf = Html("> - a\n\nb");
  EXPECT_LT(outOf.find("</ul>"), outOf.find("</blockquote>")) << outOf;
  const std::string code = Html("text\n\n    code\n> q");
  EXPECT_LT(code.find("</code></pre>"), code.find("<blockquote>")) << code;
  // A line with fewer marks than the one before closes the inner quote, whereas a line with none
  // would have carried on at the same level.
  const std::string para = Html(">> a\n> b\n\nc");
  EXPECT_EQ(para, "<blockquote>\r\n<blockquote>\r\na\r\n</blockquote>\r\n\r\n<p>b\r\n\r\n</p>\r\n</blockquote>\r\n\r\n"
                  "<p>c\r\n</p>\r\n")
      << para;
}

TEST(MarkdownRender, SyntaxHighlightHandler) {
  TMDParser p(u"```c\nx\n```");
  // The handler must be set before Render, which calls it. It replaces Code in place, and after it
  // returns true the text is written as markup, without escaping.
  p.FOnSyntaxHighlight = [](String& Code, const String& Lang) {
    Code = u"<b>" + Lang + u"</b>";
    return true;
  };
  p.Render();
  EXPECT_EQ(U8(p.OutStream), "<pre><code><b>c</b></code></pre>");
}

// Turns lines that begin with "%%" into rulers.
class TRulerExtension : public TMDExtension {
 public:
  bool ProcessLine(TMDParser& Sender, int32_t& Line) override {
    TMDLine& L = Sender.Lines[size_t(Line)];
    // compare clamps the length, so an empty or one-character line is merely unequal and needs no
    // check of its size.
    if (L.S.compare(0, 2, u"%%") != 0) return false;
    L.LType = mlHRuler;
    return true;
  }
};

TEST(MarkdownRender, RegisteredExtensionsSeeEveryLine) {
  // This has to run before the registration below, which nothing here takes back.
  EXPECT_EQ(Html("%%\n"), "\r\n<p>%%\r\n</p>\r\n");
  TMDParser::RegisterExtenstion([] { return std::unique_ptr<TMDExtension>(new TRulerExtension()); });
  EXPECT_EQ(Html("%%\n"), "<hr/>\r\n");
}

// ---- The document ----

String ConvertBytes(const std::string& Bytes) {
  rtl::TPointerStream s(reinterpret_cast<const uint8_t*>(Bytes.data()), int64_t(Bytes.size()));
  TMarkDownConverterInt c;
  return c.StreamtoHTML(s, nullptr);
}

TEST(MarkdownDocument, WrapsTheBodyAndDecodesLikeTextDocuments) {
  const std::string utf8 = U8(ConvertBytes("# K\xC3\xA4se"));
  EXPECT_TRUE(Has(utf8, "<div class=\"part docbody\"><h1> K\xC3\xA4se</h1>\r\n</div>")) << utf8;
  EXPECT_TRUE(Has(utf8, "border-collapse"));
  // The length is given because the bytes contain NULs, which would otherwise end the string: a
  // two-byte mark and four UTF-16 units, little-endian.
  const std::string utf16("\xFF\xFE#\0 \0K\0\xE4\0", 10);
  EXPECT_TRUE(Has(U8(ConvertBytes(utf16)), "<h1> K\xC3\xA4</h1>"));
  // The byte-order mark must not reach the text, so "x" follows the tag directly.
  const std::string bom = U8(ConvertBytes("\xEF\xBB\xBFx"));
  EXPECT_TRUE(Has(bom, "<p>x\r\n</p>")) << bom;
}

std::string CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::string(c) + "/md";
  return std::string(QV_SOURCE_DIR) + "/../shared/corpus/md";
}

TEST(MarkdownDocument, CorpusFilesConvert) {
  const char* files[] = {"commonmark-spec.md", "emoji_inline.md", "html_comments.md", "link_redos.md",
                         "list_item_tabs.md", "markdown_documentation_basics.md",
                         "markdown_documentation_syntax.md", "nested_blockquote_in_list.md", "table_cells.md",
                         "tasklist_blocks.md"};
  std::ifstream probe(CorpusDir() + "/" + files[0]);
  // Without the corpus the test is skipped, not failed.
  if (!probe) GTEST_SKIP() << "corpus not found";
  StartEngine();
  for (const char* f : files) {
    TConvertOptions o;
    const String html = ConvertFile(U16(CorpusDir() + "/" + f), o);
    EXPECT_TRUE(Has(U8(html), "<div class=\"part docbody\">")) << f;
  }
}

TEST(MarkdownDocument, BlocksMatchThePeerOnTheCorpus) {
  // Every corpus file: at least 95 % of its blocks equal to cmark-gfm's or different for a reason
  // of the reader's own rules (the script lists the files whose share is lower for such reasons).
  std::ifstream probe(CorpusDir() + "/commonmark-spec.md");
  if (!probe) GTEST_SKIP() << "corpus not found";
  // The shell returns zero just when both tools are found.
  if (std::system("command -v cmark-gfm >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "cmark-gfm or python3 not installed";
  const std::string cmd = "python3 '" + std::string(QV_SOURCE_DIR) + "/tools/markdown_fidelity.py' --qvtool '" +
                          QVTOOL_PATH + "' --min 95 '" + CorpusDir() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  // The pipe is read to its end before pclose, since a child that fills it would block. Error
  // output is merged in, so a failure shows it.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  EXPECT_EQ(rc, 0) << out;
  // A zero status alone would also pass if the script had listed no files.
  EXPECT_TRUE(Has(out, "commonmark-spec.md\t")) << out;
}

TEST(MarkdownDocument, ManyOpenersStayLinear) {
  // Unclosed brackets, backticks and angle brackets (the corpus's file of them when it is there):
  // twice the text takes about twice the time.
  String unit = u"[a `b <c ";
  std::ifstream f(CorpusDir() + "/link_redos.md", std::ios::binary);
  if (f) unit = U16(std::string(std::istreambuf_iterator<char>(f), {}));
  // The text grows by whole units and can run past the size asked for. The sizes count UTF-16
  // units.
  auto timed = [&](size_t Bytes) {
    String s;
    while (s.size() < Bytes) s += unit;
    const auto t0 = std::chrono::steady_clock::now();
    const String out = TMDParser::Convert(s);
    EXPECT_GE(out.size(), s.size() / 2);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // A first run whose time is thrown away, so that start-up costs do not fall on the shorter
  // measurement.
  timed(200000);
  const double half = timed(400000), full = timed(800000);
  // Linear work gives a ratio near 2. The factor 4 and the 0.05 s leave room for timer noise: 0.1
  // s for the half allows 0.45 s for the whole.
  EXPECT_LT(full, half * 4 + 0.05);
}

}  // namespace
