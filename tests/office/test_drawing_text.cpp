// DrawingML text bodies as HTML: run and paragraph styles, shadows, bullets, links and Symbol
// text, through a test shape and the spreadsheet's shape.
#include <gtest/gtest.h>

#include "drawing_shapes.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// A shape whose body holds the paragraphs; BodyPr goes into the body's a:bodyPr.
String ShapeXML(const String& Paragraphs, const String& BodyPr = String(), const String& Prefix = u"p:") {
  // Prefix goes on the shape and its body only; the elements inside keep a: in presentations and
  // in spreadsheets. BodyPr is markup for child elements, not attributes.
  return u"<" + Prefix + u"sp><" + Prefix + u"txBody><a:bodyPr>" + BodyPr + u"</a:bodyPr>" + Paragraphs + u"</" + Prefix +
         u"txBody></" + Prefix + u"sp>";
}

// Index counts from 0. The result is null when the shape has no body, and the callers here use it
// unchecked, so their XML has to contain the paragraph they ask for.
THtXMLNode* Paragraph(TMSOShape& S, int32_t Index = 0) {
  const THtNode* body = S.NodebyName(S.NamespacePrefix() + u"txBody");
  return body ? dynamic_cast<THtXMLNode*>(body->NodebyNameIndex(u"a:p", Index)) : nullptr;
}

// The HTML of the first run of the first paragraph.
String FirstRun(TMSOShape& S, TOORelations* Relations = nullptr, String* Size = nullptr) {
  // Needs a paragraph with at least one a:r.
  THtXMLNode* run = Paragraph(S)->NodebyName(u"a:r");
  String size;
  const String html = S.RunsAsHTML(run, Relations, nullptr, nullptr, size);
  if (Size) *Size = size;
  return html;
}

// The helpers build a shape, render it and hand back just the HTML, so no tree or shape outlives a
// call. Each test has its own Doc and may change it, as the default text style test does.
struct Fixture : ::testing::Test {
  std::unique_ptr<TOODocument> Doc = TestDocument();
  // RunProperties is a complete a:rPr element, or empty for a run without properties. The run's
  // text is x in all cases.
  String Run(const String& RunProperties, const String& BodyPr = String(), String* Size = nullptr) {
    TTestShape s(Doc.get(), ShapeXML(u"<a:p><a:r>" + RunProperties + u"<a:t>x</a:t></a:r></a:p>", BodyPr));
    return FirstRun(s, nullptr, Size);
  }
  // Index picks the paragraph from 0, while Number is the count handed to ParagraphAsHTML for
  // numbered lists. The two are independent, so a caller that tests numbering has to pass both.
  String Para(const String& Paragraphs, int32_t Index = 0, int32_t Number = 1, const String& BodyPr = String()) {
    TTestShape s(Doc.get(), ShapeXML(Paragraphs, BodyPr));
    return s.ParagraphAsHTML(Paragraph(s, Index), nullptr, Number, nullptr);
  }
};

using DrawingText = Fixture;

TEST_F(DrawingText, RunSizesWithAndWithoutAutoFit) {
  String size;
  // Sizes are in hundredths of a point, so 1800 is 18pt. With a fontScale of 62500, which is 62.5
  // percent, the case below gives 18 * 0.625 = 11.25pt.
  EXPECT_EQ(Run(u"<a:rPr sz=\"1800\"/>", String(), &size), u"<span style=\"font-size:18pt;\">x</span>");
  EXPECT_EQ(size, u"18pt");
  EXPECT_EQ(Run(u"<a:rPr sz=\"1800\"/>", u"<a:normAutofit fontScale=\"62500\"/>"),
            u"<span style=\"font-size:11.25pt;\">x</span>");
  // A run without properties reports no size.
  Run(String(), String(), &size);
  // The string still held 18pt from the first call, so being empty shows that the last call
  // replaced it.
  EXPECT_EQ(size, u"");
}

TEST_F(DrawingText, RunProperties) {
  // Each a:rPr with the HTML it must give. The sign of baseline picks sup or sub, and the size
  // then becomes pixels at 70 percent: 18pt is 24px, times 0.7 is 16.8px. A single strike takes
  // the place of the underline, while a double one leaves it standing. A gradient gives the text
  // the colour of its first stop, and +mj-lt is looked up as the theme's major font.
  const struct {
    const char16_t* Properties;
    const char16_t* HTML;
  } cases[] = {
      {u"<a:rPr sz=\"1800\" baseline=\"30000\"/>", u"<sup style=\"font-size:16.8px;\">x</sup>"},
      {u"<a:rPr sz=\"1000\" baseline=\"-25000\"/>", u"<sub style=\"font-size:9.33px;\">x</sub>"},
      {u"<a:rPr baseline=\"0\"/>", u"<span style=\"\">x</span>"},
      {u"<a:rPr u=\"sng\" strike=\"sngStrike\"/>", u"<span style=\"text-decoration:line-through;\">x</span>"},
      {u"<a:rPr u=\"dbl\" strike=\"dblStrike\"/>", u"<span style=\"text-decoration:underline;\">x</span>"},
      {u"<a:rPr u=\"wavy\"/>", u"<span style=\"\">x</span>"},
      {u"<a:rPr b=\"1\" i=\"true\"/>", u"<span style=\"font-style:italic;font-weight:bold;\">x</span>"},
      {u"<a:rPr b=\"0\"/>", u"<span style=\"\">x</span>"},
      {u"<a:rPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:rPr>", u"<span style=\"color:#00FF00;\">x</span>"},
      {u"<a:rPr><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"0000FF\"/></a:gs><a:gs pos=\"100000\">"
       u"<a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill></a:rPr>",
       u"<span style=\"color:#0000FF;\">x</span>"},
      {u"<a:rPr><a:latin typeface=\"+mj-lt\"/></a:rPr>", u"<span style=\"font-family:'Major Face';\">x</span>"},
      // A typeface cannot end the value or the attribute.
      {u"<a:rPr><a:latin typeface=\"A'&quot;;x:y&lt;\"/></a:rPr>",
       u"<span style=\"font-family:'A\\27 \\22 ;x:y\\3C ';\">x</span>"},
      {u"<a:rPr><a:effectLst><a:outerShdw dist=\"38100\"><a:srgbClr val=\"000000\"/></a:outerShdw></a:effectLst></a:rPr>",
       u"<span style=\"text-shadow:2px 2px 0px #000000;\">x</span>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.Properties), c.HTML) << rtl::UTF16ToUTF8(c.Properties);
}

TEST_F(DrawingText, ShadowOffsetsBlurAndDirection) {
  // ShadowStyle works from the node it is given, so an empty shape is enough.
  TTestShape s(Doc.get(), u"<p:sp/>");
  // Without dir, each offset is half the distance: 38100 EMU are 4 pixels, which gives 2px 2px.
  // The blur is halved too: 40000 / 9525 = 4.2 becomes 2.1px. A blur that is not a number counts
  // as 0. With dir, the full distance is turned: 95250 EMU are 10 pixels, and at 225 degrees both
  // offsets are -7.07, written as -7px. Without a colour the text ends in a space.
  const struct {
    const char16_t* Shadow;
    const char16_t* CSS;
  } cases[] = {
      {u"<a:outerShdw dist=\"38100\" blurRad=\"40000\"><a:srgbClr val=\"FF0000\"/></a:outerShdw>", u"2px 2px 2.1px #FF0000"},
      {u"<a:outerShdw><a:srgbClr val=\"FF0000\"/></a:outerShdw>", u"0px 0px 0px #FF0000"},
      {u"<a:outerShdw sx=\"95250\" sy=\"190500\" blurRad=\"x\"/>", u"5px 10px 0px "},
      // The direction turns the distance: down, left, up-left.
      {u"<a:outerShdw dist=\"95250\" dir=\"5400000\"/>", u"0px 10px 0px "},
      {u"<a:outerShdw dist=\"95250\" dir=\"10800000\"/>", u"-10px 0px 0px "},
      {u"<a:outerShdw dist=\"95250\" dir=\"13500000\"/>", u"-7px -7px 0px "},
  };
  for (const auto& c : cases) {
    THtXMLNode shadow(String(c.Shadow));
    EXPECT_EQ(s.ShadowStyle(&shadow), c.CSS) << rtl::UTF16ToUTF8(c.Shadow);
  }
}

TEST_F(DrawingText, ParagraphProperties) {
  // Line spacing is the percentage times 1.2, so 90 percent gives 1.08. A lnSpcReduction in the
  // body takes the place of the paragraph's own value: 100 - 10 percent, times 1.2, is 1.08 again
  // although the paragraph says 50. Spacing in points writes no line height, whereas space before
  // a paragraph is kept both in points and as a share of the font size.
  const struct {
    const char16_t* Properties;
    const char16_t* BodyPr;
    const char16_t* Style;
  } cases[] = {
      {u"algn=\"ctr\"", u"", u"text-align:center;"},
      {u"algn=\"r\"", u"", u"text-align:right;"},
      {u"algn=\"dist\"", u"", u""},
      {u"algn=\"distr\"", u"", u"text-align:justify;"},
      {u"algn=\"just\" latinLnBrk=\"1\"", u"", u"text-align:justify;word-break:break-all;"},
      {u"wrap=\"none\"", u"", u"white-space:pre;"},
      {u"><a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc></a:pPr", u"", u"line-height:1.08;"},
      {u"><a:lnSpc><a:spcPct val=\"50000\"/></a:lnSpc></a:pPr", u"<a:normAutofit lnSpcReduction=\"10000\"/>",
       u"line-height:1.08;"},
      {u"><a:lnSpc><a:spcPts val=\"1200\"/></a:lnSpc></a:pPr", u"", u""},
      {u"><a:spcBef><a:spcPts val=\"600\"/></a:spcBef></a:pPr", u"", u"padding-top:6pt;"},
      {u"><a:spcBef><a:spcPct val=\"50000\"/></a:spcBef></a:pPr", u"", u"padding-top:0.5em;"},
      {u"><a:tabLst><a:tab pos=\"95250\"/><a:tab pos=\"190500\"/></a:tabLst></a:pPr", u"", u"tab-stops:10px 20px ;"},
  };
  for (const auto& c : cases) {
    String props = c.Properties;
    // Properties come in two forms. Plain text is a list of attributes; text that begins with ">"
    // closes the start tag itself, brings child elements and ends in "</a:pPr", which gets its
    // last ">" here.
    const String pPr = props.starts_with(u">") ? u"<a:pPr" + props + u">" : u"<a:pPr " + props + u"/>";
    EXPECT_EQ(Para(u"<a:p>" + pPr + u"</a:p>", 0, 1, c.BodyPr), u"<div style=\"" + String(c.Style) + u"\"></div>")
        << rtl::UTF16ToUTF8(c.Properties);
  }
}

TEST_F(DrawingText, DefaultTextStyleAndPlaceholderComeFirst) {
  // Three levels meet in this test: the presentation's default style sets the alignment, the
  // placeholder's list style adds the word break, and the paragraph's own properties come last.
  Doc->FMainPart = std::make_unique<THtXMLNode>(String(u"<p:presentation><p:defaultTextStyle><a:lvl1pPr algn=\"r\"/>"
                                                       u"</p:defaultTextStyle></p:presentation>"));
  TTestShape placeholder(Doc.get(), u"<p:sp><p:txBody><a:lstStyle><a:lvl1pPr latinLnBrk=\"1\"/></a:lstStyle></p:txBody></p:sp>");
  TTestShape s(Doc.get(), ShapeXML(u"<a:p/><a:p><a:pPr algn=\"l\"/></a:p>"));
  // The shape gets the placeholder's address, so the placeholder has to live as long as the
  // paragraphs are rendered.
  s.Placeholder = &placeholder;
  EXPECT_EQ(s.ParagraphAsHTML(Paragraph(s, 0), nullptr, 1, nullptr),
            u"<div style=\"text-align:right;word-break:break-all;\"></div>");
  // The paragraph's own alignment replaces the inherited one, while the word break it does not
  // mention is kept.
  EXPECT_EQ(s.ParagraphAsHTML(Paragraph(s, 1), nullptr, 2, nullptr),
            u"<div style=\"text-align:left;word-break:break-all;\"></div>");
}

TEST_F(DrawingText, BulletsAndAutoNumbers) {
  const String body = u"<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:r><a:t>b</a:t></a:r></a:p>"
                      u"<a:p><a:pPr><a:buAutoNum type=\"romanUcPeriod\" startAt=\"5\"/></a:pPr>"
                      u"<a:r><a:rPr sz=\"2400\"/><a:t>c</a:t></a:r><a:br/><a:r><a:rPr sz=\"1000\"/><a:t>d</a:t></a:r></a:p>";
  // The label is the Number argument, 3 here. It takes its size from the first run, 24pt, and not
  // from the 10pt run after the line break.
  EXPECT_EQ(Para(body, 2, 3),
            u"<div style=\"\"><span style=\"font-size:24pt;\">3.</span><span style=\"font-size:24pt;\">c</span><br>"
            u"<span style=\"font-size:10pt;\">d</span></div>");
  // The bullet character is text: escaped; its font through the theme, as a CSS string.
  EXPECT_EQ(Para(u"<a:p><a:pPr><a:buFont typeface=\"+mn-lt\"/><a:buChar char=\"&lt;\"/></a:pPr></a:p>"),
            u"<div style=\"\"><span style=\"font-family:'Minor Face';\">&lt;</span></div>");
  // No run: the bullet takes the inherited run style; no size is known.
  TTestShape s(Doc.get(), ShapeXML(u"<a:p><a:pPr><a:buChar char=\"-\"/></a:pPr></a:p>"));
  // DefaultRun is the style that runs start from, so a colour set there also reaches a bullet in a
  // paragraph without runs.
  s.DefaultRun.SetValue(u"color", u"#123456");
  EXPECT_EQ(s.ParagraphAsHTML(Paragraph(s), nullptr, 1, nullptr), u"<div style=\"\"><span style=\"color:#123456;\">-</span></div>");
}

TEST_F(DrawingText, TextIsEscapedAndSymbolTextMapped) {
  // The parser has already turned the entities into characters, so the text must be escaped once
  // on output: the same entities come back, not doubled ones.
  EXPECT_EQ(Para(u"<a:p><a:r><a:t>&lt;b&gt; &amp;</a:t></a:r></a:p>"), u"<div style=\"\"><span style=\"\">&lt;b&gt; &amp;</span></div>");
  // "a" and "p" of the Symbol font are alpha and pi.
  EXPECT_EQ(Para(u"<a:p><a:r><a:rPr><a:sym typeface=\"Symbol\"/></a:rPr><a:t>ap</a:t></a:r></a:p>"),
            u"<div style=\"\"><span style=\"\">&#945;&#960;</span></div>");
}

TEST_F(DrawingText, LinksKeepOnlyWebTargets) {
  TOORelations rels;
  // The ampersand and the quotes in this address check that the target is escaped when it becomes
  // an attribute value.
  rels.AddRelation(u"hyperlink", u"https://example.org/a?b=1&c=\"2\"", u"rId1");
  rels.AddRelation(u"hyperlink", u"file:///etc/passwd", u"rId2");
  rels.AddRelation(u"hyperlink", u"javascript:alert(1)", u"rId3");
  rels.AddRelation(u"hyperlink", u"#Sheet2!A1", u"rId4");
  rels.AddRelation(u"hyperlink", u"../media/other.xlsx", u"rId5");
  // Web addresses and targets within the document, which begin with #, keep their href. Other
  // schemes, relative file paths and an id without a relation still give an a element, but one
  // without href, so the run's text stays in the output.
  const struct {
    const char16_t* Id;
    const char16_t* Start;
  } cases[] = {
      {u"rId1", u"<a href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\" style=\"\">"},
      {u"rId2", u"<a style=\"\">"},
      {u"rId3", u"<a style=\"\">"},
      {u"rId4", u"<a href=\"#Sheet2!A1\" style=\"\">"},
      {u"rId5", u"<a style=\"\">"},
      {u"rId9", u"<a style=\"\">"},
  };
  for (const auto& c : cases) {
    TTestShape s(Doc.get(), ShapeXML(u"<a:p><a:r><a:rPr><a:hlinkClick r:id=\"" + String(c.Id) + u"\"/></a:rPr><a:t>x</a:t></a:r></a:p>"));
    EXPECT_EQ(FirstRun(s, &rels), String(c.Start) + u"x</a>") << rtl::UTF16ToUTF8(c.Id);
  }
  // Without relations a link has no target.
  TTestShape s(Doc.get(), ShapeXML(u"<a:p><a:r><a:rPr sz=\"1200\" baseline=\"1\"><a:hlinkClick r:id=\"rId1\"/></a:rPr><a:t>x</a:t></a:r></a:p>"));
  // The size is 12pt = 16px, times 0.7 for the raised text, which is 11.2px.
  EXPECT_EQ(FirstRun(s), u"<a style=\"font-size:11.2px;tag:sup;\">x</a>");
}

TEST_F(DrawingText, ListStyleLevelOneAndExtraStyle) {
  TTestShape s(Doc.get(), u"<p:sp><p:txBody><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"900\" b=\"1\"/></a:lvl1pPr></a:lstStyle>"
                          u"<a:p><a:r><a:rPr sz=\"1100\"/><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>");
  TCSSStyleSet extra;
  extra.SetValue(u"font-weight", u"normal");
  extra.SetValue(u"color", u"red");
  String size;
  // Shows the order in which styles replace each other. The list style gives 9pt and bold, the run
  // raises the size to 11pt, and the extra style, applied last, turns bold into normal and adds
  // the colour.
  EXPECT_EQ(s.RunsAsHTML(Paragraph(s)->NodebyName(u"a:r"), nullptr, nullptr, &extra, size),
            u"<span style=\"color:red;font-size:11pt;font-weight:normal;\">x</span>");
  THtXMLNode end(String(u"<a:endParaRPr sz=\"1400\"/>"));
  // The properties at a paragraph's end have no text of their own and give one space in a span
  // without style, even though a size is set.
  EXPECT_EQ(s.RunsAsHTML(&end, nullptr, nullptr, nullptr, size), u"<span style=\"\"> </span>");
}

TEST(DrawingTextSheets, SpreadsheetShapeUsesItsPrefixAndTheWorkbookTheme) {
  auto doc = TestDocument();
  TXLSXShape s(doc.get());
  THtXMLNode tree(ShapeXML(u"<a:p><a:pPr/><a:r><a:rPr sz=\"2000\"><a:latin typeface=\"+mn-lt\"/><a:solidFill><a:srgbClr val=\"ABCDEF\"/>"
                           u"</a:solidFill></a:rPr><a:t>x</a:t></a:r></a:p>",
                           u"<a:normAutofit fontScale=\"50000\" lnSpcReduction=\"20000\"/>", u"xdr:"));
  // The shape refers to the tree by pointer, so the tree must stay alive while the shape is used.
  s.Node = &tree;
  EXPECT_EQ(s.NamespacePrefix(), u"xdr:");
  EXPECT_EQ(s.Document(), doc.get());
  // A slash in the name descends one level, from the body to its first paragraph.
  THtXMLNode* p = tree.NodebyName(u"xdr:txBody/a:p");
  // The body's scaling applies here too: 20pt * 0.5 = 10pt, and (100 - 20) percent times 1.2 =
  // 0.96. The font name +mn-lt is resolved through the theme of the document given to the
  // constructor.
  EXPECT_EQ(s.ParagraphAsHTML(p, nullptr, 1, nullptr),
            u"<div style=\"line-height:0.96;\"><span style=\"color:#ABCDEF;font-family:'Minor Face';font-size:10pt;\">x</span></div>");
  EXPECT_EQ(s.PictureAsHTML(nullptr, nullptr, 10, 10, false), u"");
}

// Generated bodies parse as HTML fragments: every run's markup closes.
TEST_F(DrawingText, ManyRunsStayWellFormed) {
  String body = u"<a:p>";
  // The text of each run starts with an escaped "<". If it were written unescaped, the parser
  // would take it for markup and the count below would be at risk.
  for (int i = 0; i < 2000; ++i) body += u"<a:r><a:rPr sz=\"" + rtl::IntToStr(i) + u"\" u=\"sng\"/><a:t>&lt;" + rtl::IntToStr(i) + u"</a:t></a:r>";
  body += u"</a:p>";
  const String html = Para(body);
  THtXMLNode tree(html);
  EXPECT_EQ(tree.Tag(), u"div");
  // One child for each run shows that no span swallowed the next one.
  EXPECT_EQ(tree.GetCount(), 2000);
}

}  // namespace
}  // namespace qv
