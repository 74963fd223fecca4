// Paragraphs of a DOCX body: the element and its classes, properties, frames and border groups,
// contextual spacing, section page breaks, cells, tab stops and tab offsets.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_paragraph.h"

using namespace qv;

namespace {

// The search resumes one character after a match, so overlapping hits count too: "aa" in "aaa"
// gives 2. Part must not be empty, since an empty one matches at each position.
size_t CountOf(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t i = S.find(Part); i != String::npos; i = S.find(Part, i + 1)) ++n;
  return n;
}

// The first style's id does not spell a heading; only its name does. The second carries an indent
// of 720 twips (48px) and stops at 1440 (96px) and 4320 (288px), for the paragraph that clears one
// of them.
const std::string kStyles =
    "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS + ">"
    "<w:style w:type=\"paragraph\" w:styleId=\"Titel2\"><w:name w:val=\"Heading 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Tabbed\"><w:pPr><w:ind w:left=\"720\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/>"
    "<w:tab w:val=\"right\" w:pos=\"4320\"/></w:tabs></w:pPr></w:style></w:styles>";

// Adds a styles part to the package, for paragraphs that refer to a style by id. Callers look for
// a fragment in the result instead of comparing the whole.
String StyledBody(const std::string& Body) {
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), {{"word/styles.xml", kStyles, true}}));
  return d->AsHTML();
}

}  // namespace

// The whole body is compared, so an extra class or declaration fails a case as well as a lost one.
// Font sizes are in half-points (28 is 14pt) and column gaps in twips (720 / 20 is 36pt).
TEST(DOCXParagraph, ElementsAndTheirStyle) {
  struct {
    const char *Body, *HTML;
  } cases[] = {
      {"<w:p><w:r><w:t>a</w:t></w:r></w:p>", "<div class=\"docpara \">a</div>"},
      // An empty paragraph keeps its line and takes its mark's font size.
      {"<w:p><w:pPr><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:pPr></w:p>", "<div class=\"docpara \" style=\"font-size:14pt;\">&nbsp;</div>"},
      // A paragraph with text ignores its mark's properties.
      {"<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:pPr><w:r><w:t>b</w:t></w:r></w:p>",
       "<div class=\"docpara \" style=\"text-align:center;\">b</div>"},
      {"<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>h</w:t></w:r></w:p>", "<h2 class=\"s_Heading2\">h</h2>"},
      // Dark shading gets white text, light shading keeps the colour.
      {"<w:p><w:pPr><w:shd w:fill=\"202020\"/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>",
       "<div class=\"docpara \" style=\"background-color:#202020;color:white;\">d</div>"},
      {"<w:p><w:pPr><w:shd w:fill=\"FFFF00\"/></w:pPr><w:r><w:t>l</w:t></w:r></w:p>",
       "<div class=\"docpara \" style=\"background-color:#ffff00;\">l</div>"},
      // Columns: a count only as a number from 1 to 99 (the section's marker goes before the body).
      {"<w:p><w:pPr><w:sectPr><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr></w:pPr></w:p>",
       "<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \" style=\"column-count:2;column-gap:36pt;\">&nbsp;</div>"},
      {"<w:p><w:pPr><w:sectPr><w:cols w:num=\"2;x:y\"/></w:sectPr></w:pPr></w:p>", "<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \">&nbsp;</div>"},
      {"<w:p><w:pPr><w:sectPr><w:cols w:num=\"100\"/></w:sectPr></w:pPr></w:p>", "<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \">&nbsp;</div>"},
      // A cell's paragraph has no vertical margins.
      {"<w:tbl><w:tr><w:tc><w:p><w:pPr><w:spacing w:before=\"240\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
       "<table id=\"_t1\" style=\"border-collapse: collapse;\"><tr><td><div class=\"docpara \" style=\"margin-bottom:0;margin-top:0;\">c</div>"
       "</td></tr></table>"},
  };
  for (const auto& c : cases) EXPECT_EQ(docxfix::BodyHTML(c.Body), rtl::UTF8ToUTF16(c.HTML)) << c.Body;
}

// The class keeps the style's id while the element's level follows the name "Heading 2", so a
// localised id still gives an h2.
TEST(DOCXParagraph, HeadingByStyleName) {
  const String html = StyledBody("<w:p><w:pPr><w:pStyle w:val=\"Titel2\"/></w:pPr><w:r><w:t>h</w:t></w:r></w:p>");
  EXPECT_NE(html.find(u"<h2 class=\"s_Titel2\">h</h2>"), String::npos) << rtl::UTF16ToUTF8(html);
}

// One digit must follow the three letters and end the name; the letters match in either case.
// TOC10 fails on its second digit, XTOC on its first letter.
TEST(DOCXParagraph, ContentsEntryStyleNames) {
  for (const char16_t* yes : {u"TOC1", u"toc9"}) EXPECT_TRUE(TDOCXPNode::IsTOCStyleName(yes));
  for (const char16_t* no : {u"TOC10", u"TOCHeading", u"TOC", u"XTOC"}) EXPECT_FALSE(TDOCXPNode::IsTOCStyleName(no));
}

// Neighbours with the same frame properties go into one positioned div, and the first paragraph
// without a frame closes it. One div per paragraph would put the three on top of each other at the
// same left and top.
TEST(DOCXParagraph, FramedParagraphsShareOneDiv) {
  const std::string f = "<w:pPr><w:framePr w:w=\"2880\" w:x=\"400\" w:y=\"200\" w:vAnchor=\"page\"/></w:pPr>";
  std::string body;
  for (int i = 0; i < 3; ++i) body += "<w:p>" + f + "<w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p>";
  body += "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
  // Twips divided by 20 are points: x 400 is 20pt, y 200 is 10pt and the width 2880 is 144pt.
  EXPECT_EQ(docxfix::BodyHTML(body),
            u"<div style=\"position:absolute;left:20pt;top:10pt;width:144pt;\"><div class=\"docpara \">0</div>"
            u"<div class=\"docpara \">1</div><div class=\"docpara \">2</div></div><div class=\"docpara \">after</div>");
  // A page-anchored top is measured below the header: 720 twips of header distance are 36pt.
  const String withHeader = docxfix::BodyHTML("<w:p>" + f + "<w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:pgMar w:header=\"720\"/></w:sectPr>");
  // The frame's own top is 10pt, so 10 - 36 gives -26pt. The section properties stand after the
  // paragraph in the body and still apply to it.
  EXPECT_NE(withHeader.find(u"top:-26pt;"), String::npos) << rtl::UTF16ToUTF8(withHeader);
}

// A run of paragraphs with equal borders gets one outer div that carries them. The paragraphs
// inside say border:none so that the lines are not drawn again between them.
TEST(DOCXParagraph, BorderedParagraphsShareOneBox) {
  const std::string b = "<w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/></w:pBdr></w:pPr>";
  std::string three;
  for (int i = 0; i < 3; ++i) three += "<w:p>" + b + "<w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p>";
  const String html = docxfix::BodyHTML(three);
  // Border sizes are eighths of a point, so 4 is 0.5pt; a border without a colour is written as
  // #000000.
  EXPECT_EQ(html, u"<div style=\"border-bottom:solid #000000 0.5pt;border-top:solid #000000 0.5pt;\">"
                  u"<div class=\"docpara \" style=\"border:none;\">0</div><div class=\"docpara \" style=\"border:none;\">1</div>"
                  u"<div class=\"docpara \" style=\"border:none;\">2</div></div>");
  // A bordered paragraph with no bordered neighbour gets no outer div and keeps the borders on its
  // own element.
  EXPECT_EQ(docxfix::BodyHTML("<w:p>" + b + "<w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p>"),
            u"<div class=\"docpara \" style=\"border-bottom:solid #000000 0.5pt;border-top:solid #000000 0.5pt;\">x</div>"
            u"<div class=\"docpara \">y</div>");
}

// The margin between two neighbours of one style is dropped on both sides: the first loses its
// bottom, the second its top. The second keeps its 100 twips (5pt) below because the next
// paragraph has another style.
TEST(DOCXParagraph, ContextualSpacingBetweenParagraphsOfOneStyle) {
  const std::string p = "<w:p><w:pPr><w:pStyle w:val=\"L\"/><w:contextualSpacing/><w:spacing w:before=\"100\" w:after=\"100\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
  const String html = docxfix::BodyHTML(p + p + "<w:p><w:r><w:t>z</w:t></w:r></w:p>");
  EXPECT_EQ(html, u"<div class=\"docpara s_L\" style=\"margin-bottom:0;margin-top:5pt;\">x</div>"
                  u"<div class=\"docpara s_L\" style=\"margin-bottom:5pt;margin-top:0;\">x</div><div class=\"docpara \">z</div>");
}

// The break is written for the paragraph that ends a section, but the type that decides it belongs
// to the section after it, here the one at the end of the body.
TEST(DOCXParagraph, SectionEndBreaksThePageUnlessTheNextContinues) {
  for (const char* type : {"nextPage", "", "continuous"}) {
    // The empty string stands for section properties without a type element, which break the page
    // just as nextPage does.
    const std::string next = *type ? std::string("<w:sectPr><w:type w:val=\"") + type + "\"/></w:sectPr>" : "<w:sectPr/>";
    const String html = docxfix::BodyHTML("<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>" + next);
    const bool breaks = std::string(type) != "continuous";
    EXPECT_EQ(html.find(u"page-break-after:always") != String::npos, breaks) << type << " " << rtl::UTF16ToUTF8(html);
  }
}

// Positions are written in pixels, twips divided by 15: 1440 is 96px and 2880 is 192px. The left
// indent comes first as a stop of its own, even when it is 0.
TEST(DOCXParagraph, TabStopsFromIndentStyleAndParagraph) {
  const String html = StyledBody(
      "<w:p><w:pPr><w:ind w:left=\"0\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/><w:tab w:val=\"center\" w:pos=\"2880\"/></w:tabs></w:pPr><w:r><w:t>t</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Tabbed\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"1440\"/><w:tab w:val=\"clear\" w:pos=\"1000\"/></w:tabs></w:pPr><w:r><w:t>u</w:t></w:r></w:p>");
  // The closing ">t<" ties the declarations to the first paragraph, so the second one's stops
  // cannot satisfy this search.
  EXPECT_NE(html.find(u"style=\"margin-left:0pt;tab-stops:left 0px left 96px center 192px ;\">t<"), String::npos) << rtl::UTF16ToUTF8(html);
  // The clear removes the style's stop at 1440 only; the style's indent is the first entry.
  EXPECT_NE(html.find(u"style=\"tab-stops:left 48px right 288px ;\">u<"), String::npos) << rtl::UTF16ToUTF8(html);
}

// Offsets are measured from the left indent, 720 twips or 48px. The clear entry is no stop, so
// index 1 is the one at 2880: 192 - 48 = 144.
TEST(DOCXParagraph, TabOffsetCountsDefinedStopsThenHalfInches) {
  RegisterDOCXNodeClasses();
  auto t = THtXMLNode::CreateWithTag(
      u"<w:p><w:pPr><w:ind w:left=\"720\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/><w:tab w:val=\"clear\" w:pos=\"2000\"/>"
      u"<w:tab w:val=\"left\" w:pos=\"2880\"/></w:tabs></w:pPr></w:p>",
      nullptr, &TDOCXPNode::ClassRef);
  // The cast holds because the class passed to CreateWithTag makes the root node a TDOCXPNode.
  auto* p = static_cast<TDOCXPNode*>(t.get());
  EXPECT_EQ(p->TabOffset(0), 96 - 48);
  EXPECT_EQ(p->TabOffset(1), 192 - 48);
  // Index 3 is two steps past the last defined stop, and a step is 48px: 144 + 96 = 240.
  EXPECT_EQ(p->TabOffset(3), 192 - 48 + 48 * 1 + 48);
}

// No time is measured; work that grows with the square of the count would show as a very long run.
TEST(DOCXParagraph, ManyTabStopsAndBorderedParagraphsStayLinear) {
  std::string tabs;
  // 7919 shares no factor with 100000, so the 20000 positions are distinct and arrive out of
  // order.
  for (int i = 0; i < 20000; ++i) tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string((i * 7919) % 100000) + "\"/>";
  const String html = docxfix::BodyHTML("<w:p><w:pPr><w:tabs>" + tabs + "</w:tabs></w:pPr><w:r><w:t>t</w:t></w:r></w:p>");
  EXPECT_EQ(CountOf(html, u"px "), 20000u);
  const std::string b = "<w:p><w:pPr><w:pBdr><w:top w:val=\"single\"/></w:pBdr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
  std::string body;
  for (int i = 0; i < 20000; ++i) body += b;
  const String many = docxfix::BodyHTML(body);
  // Paragraph divs open with a class, so this text matches just the shared box.
  EXPECT_EQ(CountOf(many, u"<div style="), 1u);
  EXPECT_EQ(CountOf(many, u"border:none"), 20000u);
}
