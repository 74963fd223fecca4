/*
 * Checks the way from RTF to HTML or plain text: Body loads a string through TRTFDocument, and P
 * builds the paragraph markup it is compared with. Most tests are tables of input and exact
 * output, so a changed space or attribute order in the writer shows up here. The later groups
 * cover fields, headers and footers, and HTML carried inside RTF, along with limits on nesting and
 * input that is not RTF.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/word/rtf_document.h"
#include "formats/word/rtf_processor.h"
#include "office/office_exceptions.h"

namespace qv {
namespace {

// TextOnly has to be set before loading. Exceptions from LoadFromRTF pass through, which
// RefusesOtherFormats relies on.
String Body(const std::string& S, bool TextOnly = false) {
  TRTFDocument d;
  d.FTextOnly = TextOnly;
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  return d.THtOfficeDocument::AsHTML();
}

// Inner and Style are inserted as they are, so callers pass text that is already escaped.
String P(const String& Inner, const String& Style = u"") {
  return u"<p class=\"MsoNormal\" style=\"" + Style + u"\">" + Inner + u"</p>";
}

// An unknown word marked with \* takes its group's text with it; without the mark the text stays.
// Either way the run around the group remains one span. The brace that closes the outermost group
// ends the document, so the b after it is dropped.
TEST(RTFProcessor, RunsAndGroups) {
  // \fs counts half points, so 21 becomes 10.5pt. An empty paragraph is written with a
  // non-breaking space, and two \par words make two paragraphs, not a third empty one at the end.
  struct {
    const char* In;
    String Out;
  } cases[] = {
      {"{\\rtf1 Hello}", P(u"<span >Hello</span>")},
      {"{\\rtf1 a{\\b b}c}",
       P(u"<span >a</span><span  style=\"font-weight:bold;\">b</span><span >c</span>")},
      {"{\\rtf1 x{\\*\\foo y}z}", P(u"<span >xz</span>")},
      {"{\\rtf1 x{\\foo y}z}", P(u"<span >xyz</span>")},
      {"{\\rtf1 a}}b", P(u"<span >a</span>")},
      {"{\\rtf1 \\par\\par}", P(u"&nbsp;") + P(u"&nbsp;")},
      {"{\\rtf1 a\\~b\\line c}", P(u"<span >a&nbsp;b</span><br><span >c</span>")},
      {"{\\rtf1 <a&b>}", P(u"<span >&lt;a&amp;b&gt;</span>")},
      // Header tables never reach the text.
      {"{\\rtf1{\\fonttbl{\\f0 Calibri;}}{\\colortbl;\\red255\\green0\\blue0;}T}", P(u"<span >T</span>")},
      {"{\\rtf1 \\b text\\b0 more}",
       P(u"<span  style=\"font-weight:bold;\">text</span><span >more</span>")},
      {"{\\rtf1 \\ul a\\ul0 b}", P(u"<span  style=\"text-decoration:underline;\">a</span><span >b</span>")},
      {"{\\rtf1 \\fs21 a\\fs24 b}",
       P(u"<span  style=\"font-size:10.5pt;\">a</span><span  style=\"font-size:12pt;\">b</span>")},
      {"{\\rtf1 1\\super 2\\nosupersub 3}",
       P(u"<span >1</span><span  style=\"font-size:.83em;vertical-align:super;\">2</span><span >3</span>")},
      {"{\\rtf1 \\caps x\\caps0 y}", P(u"<span  style=\"text-transform:uppercase;\">x</span><span >y</span>")},
      // Runs of the same formatting from separate groups make one span.
      {"{\\rtf1 {\\b k}{\\b alorie}{\\i n}}",
       P(u"<span  style=\"font-weight:bold;\">kalorie</span><span  style=\"font-style:italic;\">n</span>")},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.In), c.Out) << c.In;
}

// \sl is measured against 240 for a single line: 360 gives 150%, while 120 would be 50% and is
// raised to 100%. Indents are in points, -360 / 20 = -18pt, but tab stops in pixels, 720 / 15 =
// 48px, and a repeated stop is listed once. \pard clears the centring set before it.
TEST(RTFProcessor, ParagraphWords) {
  struct {
    const char* In;
    String Style;
  } cases[] = {
      {"{\\rtf1 \\qc x\\par}", u"text-align:center;"},
      // The last paragraph needs no \\par and keeps its formatting.
      {"{\\rtf1 \\qc x}", u"text-align:center;"},
      {"{\\rtf1 \\sl-240 x\\par}", u"line-height:100%;"},
      {"{\\rtf1 \\sl360 x\\par}", u"line-height:150%;"},
      {"{\\rtf1 \\sl120 x\\par}", u"line-height:100%;"},
      {"{\\rtf1 \\fi-360 x\\par}", u"text-indent:-18pt;"},
      {"{\\rtf1 \\tx720\\tx720 x\\par}", u"tab-stops: 48px;"},
      {"{\\rtf1 \\qc\\pard x\\par}", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.In), P(u"<span >x</span>", c.Style)) << c.In;
}

// \pard and \plain reset formatting but not the document's code page: C1 and C2 are both decoded
// as 1251. Without \ansicpg, E9 is still read as U+00E9.
TEST(RTFProcessor, CodePageFollowsAnsicpgThroughPardAndPlain) {
  EXPECT_EQ(Body("{\\rtf1\\ansicpg1251 \\'c1\\pard\\plain \\'c2}", true), u"\u0411\u0412\n");
  EXPECT_EQ(Body("{\\rtf1 caf\\'e9}", true), u"caf\u00e9\n");
}

// \par carries the paragraph formatting on, so a and b share one border div, and \pard ends it
// before c.
TEST(RTFProcessor, BorderDivAndBulletItem) {
  EXPECT_EQ(Body("{\\rtf1\\pard\\brdrb\\brdrs a\\par b\\par\\pard c\\par}"),
            u"<div style=\"border-bottom:solid #000000 1px;\">" + P(u"<span >a</span>") + P(u"<span >b</span>") +
                u"</div>" + P(u"<span >c</span>"));
  // The \pntext copy of the bullet is dropped because the item draws its own marker. The margin is
  // (720 - 360) / 15 = 24px.
  EXPECT_EQ(Body("{\\rtf1\\pard{\\pntext x}{\\*\\pn\\pnlvlblt}\\li720\\fi-360 item\\par}"),
            u"<li class=\"MsoNormal\" style=\"list-style-type:disk;margin-left:24px;\"><span >item</span></li>");
}

// Each paragraph ends with a line feed, including the last one without \par; an empty paragraph
// gives a blank line.
TEST(RTFProcessor, TextModeLines) {
  EXPECT_EQ(Body("{\\rtf1 a\\par b\\par\\par c}", true), u"a\nb\n\nc\n");
}

// The outermost group takes one of the kRTFMaxDepth levels, so the x of the next kRTFMaxDepth - 1
// groups survives and text nested deeper is dropped.
TEST(RTFProcessor, DeepNestingIsBounded) {
  std::string deep = "{\\rtf1 a";
  for (int i = 0; i < 5000; ++i) deep += "{x";
  EXPECT_EQ(Body(deep, true), u"a" + String(size_t(kRTFMaxDepth - 1), u'x') + u"\n");
  // A million open braces must not exhaust the stack. The z lies beyond the limit, so no paragraph
  // comes out and not even a line feed is written.
  EXPECT_EQ(Body("{\\rtf1 " + std::string(1000000, '{') + "z", true), u"");
}

// Foreign data and empty input throw instead of giving an empty document. A UTF-8 byte order mark
// and white space before the opening brace are skipped.
TEST(RTFDocument, RefusesOtherFormats) {
  EXPECT_THROW(Body("PK\x03\x04"), EHtOfficeException);
  EXPECT_THROW(Body(""), EHtOfficeException);
  EXPECT_EQ(Body("\xEF\xBB\xBF \r\n{\\rtf1 ok}", true), u"ok\n");
}

// Margins are twips: 1440 / 15 = 96 and 720 / 15 = 48, written in the CSS order top, right,
// bottom, left. Without a default font the .docbody rule stays empty.
TEST(RTFDocument, PageMarginsAndStyleSheet) {
  TRTFDocument d;
  const std::string s = "{\\rtf1\\margl1440\\margr1440\\margt720\\margb720 x}";
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  const String css = d.GetCSS();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // @page rule comes first.
  EXPECT_EQ(css.rfind(u"@page {margin: 48px 96px 48px 96px;}", 0), 0u) << std::string(css.begin(), css.end());
  EXPECT_NE(css.find(u"padding-left:96px;padding-right:96px;"), String::npos);
  EXPECT_NE(css.find(u".docbody {}.pagenum:before"), String::npos);
}

// The name is the decimal index, counted from zero, that the img src carries. Text that is no
// number and an index past the end both give empty bytes.
TEST(RTFDocument, GetImageByNumber) {
  TRTFDocument d;
  d.Pictures = {TBytes{1}, TBytes{2, 3}};
  EXPECT_EQ(d.GetImage(u"1"), (TBytes{2, 3}));
  EXPECT_TRUE(d.GetImage(u"x").empty());
  EXPECT_TRUE(d.GetImage(u"5").empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// PAGE and NUMPAGES throw away their stored result for an empty span that the style sheet fills,
// whereas PAGEREF keeps it. The \l switch becomes the fragment after #. A javascript: address
// loses its href but the link text stays.
TEST(RTFFields, Instructions) {
  // SYMBOL takes decimal or hex: 183 and 0xB7 are the same character. 55296 is 0xD800, a surrogate
  // and no character by itself, and "60;<b>" is no number, so both leave an empty paragraph.
  struct {
    const char* In;
    String Out;
  } cases[] = {
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"page.html\" \\\\l \"x\"}{\\fldrslt link}}\\par}",
       P(u"<a href=\"page.html#x\"><span >link</span></a>")},
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt j}}\\par}",
       P(u"<a><span >j</span></a>")},
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.b/?q=\\\"x\"}{\\fldrslt h}}\\par}",
       P(u"<a href=\"http://a.b/?q=x\"><span >h</span></a>")},
      {"{\\rtf1 p{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}\\par}",
       P(u"<span >p</span><span class=\"pagenum\"></span>")},
      {"{\\rtf1 {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par}", P(u"<span class=\"pagecount\"></span>")},
      {"{\\rtf1 {\\field{\\*\\fldinst PAGEREF _Toc1}{\\fldrslt 7}}\\par}", P(u"<span >7</span>")},
      {"{\\rtf1 {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt}}\\par}",
       P(u"<span style=\"font-family: Symbol\">&#183;</span>")},
      {"{\\rtf1 {\\field{\\*\\fldinst SYMBOL 0xB7 \\\\f \"Symbol\"}{\\fldrslt}}\\par}",
       P(u"<span style=\"font-family: Symbol\">&#183;</span>")},
      {"{\\rtf1 {\\field{\\*\\fldinst SYMBOL 55296 \\\\f \"Symbol\"}{\\fldrslt}}\\par}", P(u"&nbsp;")},
      {"{\\rtf1 {\\field{\\*\\fldinst SYMBOL 60;<b> \\\\f \"Symbol\"}{\\fldrslt}}\\par}", P(u"&nbsp;")},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.In), c.Out) << c.In;
}

// Each round opens two groups and the second loop closes two. Braces must still be counted in the
// part that is skipped, or the b would not come back at the outer level.
TEST(RTFFields, NestingIsBounded) {
  std::string s = "{\\rtf1 a";
  for (int i = 0; i < 10000; ++i) s += "{\\field{\\*\\fldinst ";
  s += "PAGE";
  for (int i = 0; i < 10000; ++i) s += "}}";
  s += " b}";
  EXPECT_EQ(Body(s, true), u"a b\n");
}

// Paragraphs and rows begun inside a field instruction go with it: cell words and runs after it
// never reach them (found by fuzzing; the sanitizers catch the use after free).
TEST(RTFFields, WhatAnInstructionBeginsEndsWithIt) {
  const String out = Body("{\\rtf1 {\\field{\\*\\fldinst \\trowd\\par\\tab x}}\\clwWidth5\\cellx100 y\\cell\\row}");
  EXPECT_NE(out.find(u">y</span>"), String::npos) << rtl::UTF16ToUTF8(out);
}

TEST(RTFHeaders, SectionMarkersAndDestinations) {
  // One counter numbers headers and footers together: header0, footer1, header2. A header and the
  // footer after it share a doc-section; the second header finds that place taken and starts
  // another. The sections are written before the body text.
  EXPECT_EQ(Body("{\\rtf1 {\\header A}{\\footer B}{\\header C}x\\par}"),
            u"<div id=\"header0\" class=\"pageheader\" style=\"position:running(heading);left: 0%; width: 100%;\">" +
                P(u"<span >A</span>") +
                u"</div><div id=\"footer1\" class=\"pagefooter\" style=\"position:running(footer);left: 0%; width: "
                u"100%;\">" +
                P(u"<span >B</span>") +
                u"</div><div id=\"header2\" class=\"pageheader\" style=\"position:running(heading);left: 0%; width: "
                u"100%;\">" +
                P(u"<span >C</span>") +
                u"</div><doc-section><header ref=\"header0\"/><footer ref=\"footer1\"/></doc-section>"
                u"<doc-section><header ref=\"header2\"/></doc-section>" +
                P(u"<span >x</span>"));
  // Text mode keeps the body only.
  EXPECT_EQ(Body("{\\rtf1 {\\headerf H}{\\footer F}x\\par}", true), u"x\n");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Tags from \htmltag reach the output as markup, not as escaped text, after filtering: a script
// element goes together with its content, and an image keeps its cid: source but loses its event
// handler.
TEST(RTFEncapsulatedHTML, MarkupKeptAfterConfining) {
  EXPECT_EQ(Body("{\\rtf1 {\\*\\htmltag84 <p>}}"), u"<p>");
  EXPECT_EQ(Body("{\\rtf1 {\\*\\htmltag84 <script>alert(1)</script>}ok\\par}"), P(u"<span >ok</span>"));
  const String img = Body("{\\rtf1 {\\*\\htmltag84 <img src=\"cid:a\" onerror=\"x()\">}}");
  EXPECT_NE(img.find(u"cid:a"), String::npos);
  EXPECT_EQ(img.find(u"onerror"), String::npos);
  // Text before the tag stays an escaped paragraph of its own.
  EXPECT_EQ(Body("{\\rtf1 a{\\*\\htmltag <b>}}"), P(u"<span >a</span>") + u"<b>");
}

}  // namespace
}  // namespace qv
