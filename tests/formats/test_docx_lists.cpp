// Numbered paragraphs as HTML lists: nesting by level, interrupted lists continuing as
// paragraphs with their marker text, switches between numberings, start values, removed
// numberings, level properties, bad levels, and the lists closed before a section's output.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "docx_fixture.h"

using namespace qv;
using docxfix::Item;
using docxfix::Level;
using docxfix::Plain;

namespace {

// Numbering 1 (decimal "%1." over "%2)") and numbering 2 (bullets) of two definitions.
const std::string kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\">" + Level(0, "decimal", "%1.", "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>") +
    Level(1, "lowerLetter", "%2)") + "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\">" + Level(0, "bullet", "") + "</w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>";

// The body's HTML with every tag reduced to its name.
std::string Skeleton(const std::string& Body, const std::string& Styles = std::string()) {
  const String html = docxfix::LoadNumbered(Body, kNumbering, Styles)->AsHTML();
  const std::string utf8 = rtl::UTF16ToUTF8(html);
  const size_t body = utf8.find("<div class=\"docbody part\">");
  const std::string tail = body == std::string::npos ? utf8 : utf8.substr(body + 27);
  return std::regex_replace(tail, std::regex("<(/?[a-z0-9]+)[^>]*>"), "<$1>");
}

size_t Count(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(DOCXLists, LevelsNestLists) {
  EXPECT_EQ(Skeleton(Item("1", 0, "a") + Item("1", 1, "b") + Item("1", 1, "c") + Item("1", 0, "d")),
            "<ol><li>a</li><ol><li>b</li><li>c</li></ol><li>d</li></ol></div>");
  const String html = docxfix::LoadNumbered(Item("1", 0, "a") + Item("1", 1, "b"), kNumbering)->AsHTML();
  EXPECT_NE(html.find(u"<ol start=\"1\" class=\"lfm1_0\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:decimal;\">"
                      u"<li class=\"\" style=\"margin-left:36pt;text-indent:-18pt;\">a</li>"
                      u"<ol start=\"1\" class=\"lfm1_1\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:lower-alpha;\">"
                      u"<li class=\"\">b</li></ol></ol>"),
            String::npos)
      << rtl::UTF16ToUTF8(html);
}

TEST(DOCXLists, InterruptedListContinuesAsParagraphsWithMarkers) {
  const std::string body = Item("1", 0, "a") + Item("1", 0, "b") + Plain("p") + Item("1", 0, "c") + Item("1", 1, "d");
  EXPECT_EQ(Skeleton(body), "<ol><li>a</li><li>b</li></ol><div>p</div><div>3. c</div><div>a) d</div></div>");
  // The level's properties still apply; the paragraph's own win.
  const String html = docxfix::LoadNumbered(body + "<w:p><w:pPr><w:ind w:left=\"100\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
                                                   "</w:pPr><w:r><w:t>e</w:t></w:r></w:p>",
                                            kNumbering)
                        ->AsHTML();
  EXPECT_NE(html.find(u"<div class=\"docpara \" style=\"margin-left:36pt;text-indent:-18pt;\">3. c</div>"), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"style=\"margin-left:5pt;tab-stops:left 7px ;text-indent:-18pt;\">4. e</div>"), String::npos) << rtl::UTF16ToUTF8(html);
}

TEST(DOCXLists, SwitchingNumberingsClosesTheFirst) {
  // A then B: A's lists close and A is closed; B opens its own. A closed numbering's item is a
  // paragraph inside B's open list, which goes on.
  EXPECT_EQ(Skeleton(Item("1", 0, "a") + Item("1", 1, "b") + Item("2", 0, "x") + Item("1", 0, "c") + Item("2", 0, "y")),
            "<ol><li>a</li><ol><li>b</li></ol></ol><ul><li>x</li><div>2. c</div><li>y</li></ul></div>");
  const String html = docxfix::LoadNumbered(Item("2", 0, "x") + Plain("p") + Item("2", 0, "y"), kNumbering)->AsHTML();
  EXPECT_NE(html.find(u"<div class=\"docpara \">&#9679; y</div>"), String::npos) << rtl::UTF16ToUTF8(html);
}

TEST(DOCXLists, StartValueAndRemovedNumbering) {
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"3\">" + Level(0, "upperRoman", "%1.", "<w:start w:val=\"5\"/>") + "</w:abstractNum>"
      "<w:num w:numId=\"9\"><w:abstractNumId w:val=\"3\"/></w:num>";
  const String html = docxfix::LoadNumbered(Item("9", 0, "a") + Item("0", 0, "removed") + Item("9", 0, "b"), numbering)->AsHTML();
  EXPECT_NE(html.find(u"<ol start=\"5\" class=\"lfm9_0\""), String::npos) << rtl::UTF16ToUTF8(html);
  // Numbering id 0 is a plain paragraph: it closes the list and shows no marker.
  EXPECT_NE(html.find(u"</li></ol><div class=\"docpara \">removed</div><div class=\"docpara \">VI. b</div>"), String::npos)
      << rtl::UTF16ToUTF8(html);
}

TEST(DOCXLists, LevelsOutsideTheNumberingArePlainParagraphs) {
  EXPECT_EQ(Skeleton(Item("1", 0, "a") + Item("1", 25, "deep") + Item("1", -1, "neg") + Item("1", 0, "b")),
            "<ol><li>a</li></ol><div>deep</div><div>neg</div><div>2. b</div></div>");
}

TEST(DOCXLists, NumberingFromTheParagraphStyle) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"ListPara\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>";
  auto para = [](const std::string& Style, const std::string& Text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + Style + "\"/></w:pPr><w:r><w:t>" + Text + "</w:t></w:r></w:p>";
  };
  // A heading keeps its tag inside the list.
  EXPECT_EQ(Skeleton(para("ListPara", "a") + para("Heading1", "h") + para("ListPara", "b"), styles),
            "<ol><li>a</li><ol><h1>h</h1></ol><li>b</li></ol></div>");
}

TEST(DOCXLists, SectionsCloseTheOpenLists) {
  // The body's last section closes the lists before its own output; a section inside the list
  // ends it too, and the next item opens a list that goes on counting.
  const std::string sect = "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:sectPr/></w:pPr>"
                           "<w:r><w:t>s</w:t></w:r></w:p>";
  const std::string body = Item("1", 0, "a") + sect + Item("1", 0, "b") + "<w:sectPr/>";
  EXPECT_EQ(Skeleton(body), "<doc></doc><ol><li>a</li></ol><doc></doc><ol><li>s</li><li>b</li></ol></div>");
  const String html = docxfix::LoadNumbered(body, kNumbering)->AsHTML();
  EXPECT_NE(html.find(u"</ol><doc-section margins=\"0px 0px 0px 0px\"></doc-section><ol start=\"2\""), String::npos) << rtl::UTF16ToUTF8(html);
  // Lists open at the end of the body are closed there.
  EXPECT_EQ(Skeleton(Item("1", 0, "a") + Item("1", 1, "b")), "<ol><li>a</li><ol><li>b</li></ol></ol></div>");
}

TEST(DOCXLists, AlternatingNumberings) {
  // After the first switch the first numbering is closed: its items are paragraphs inside the
  // second one's list, which stays open.
  std::string body;
  for (int i = 0; i < 2000; ++i) body += Item(i % 2 ? "2" : "1", 0, "x");
  auto d = docxfix::LoadNumbered(body, kNumbering);
  const String html = d->AsHTML();
  // The first list of each numbering is a list; once switched away from, a numbering is closed.
  EXPECT_EQ(Count(html, u"<ol "), 1u);
  EXPECT_EQ(Count(html, u"<ul>"), 1u);
  EXPECT_NE(html.find(u"1000. x"), String::npos);
}

TEST(DOCXLists, TwentyOneLevelsAndLongLevelTexts) {
  std::string levels, body;
  const std::string longText(10000, 'x');
  for (int l = 0; l <= 20; ++l) {
    levels += Level(l, "decimal", "%" + std::to_string(l + 1) + longText);
    body += Item("1", l, "i" + std::to_string(l));
  }
  auto d = docxfix::LoadNumbered(body + Plain("p") + Item("1", 20, "last"),
                                 "<w:abstractNum w:abstractNumId=\"0\">" + levels + "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const String html = d->AsHTML();
  EXPECT_EQ(Count(html, u"<ol "), 21u);
  EXPECT_EQ(Count(html, u"</ol>"), 21u);
  EXPECT_NE(d->GetCSS().find(u".lfm1_20 li::marker {content:counter(list-item, decimal) \"" + rtl::UTF8ToUTF16(longText) + u"  \"}"),
            String::npos);
  // The interrupted list's last item shows its marker with the whole text.
  EXPECT_NE(html.find(u">2" + rtl::UTF8ToUTF16(longText) + u" last</div>"), String::npos);
}
