// Section markers and running header and footer blocks of the DOCX reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx_fixture.h"
#include "formats/word/docx_sections.h"
#include "markup/attributes.h"
#include "office/office_conversions.h"

namespace {

using docxfix::DocumentXML;
using docxfix::Package;
using qv::String;

// The leading space matters, as the text is appended directly behind other attributes.
const std::string kRelNS = " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string Rels(const std::string& Inner) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + Inner +
         "</Relationships>";
}

// The type is a dummy. The tests still find their targets, so the lookup goes by id alone.
std::string Rel(const std::string& Id, const std::string& Target) {
  return "<Relationship Id=\"" + Id + "\" Type=\"t\" Target=\"" + Target + "\"/>";
}

// Tag is "hdr" or "ftr". Inner sits directly under the root and may hold a w:sectPr of its own,
// which the test of parts naming themselves relies on.
std::string HeaderPart(const std::string& Tag, const std::string& Inner) {
  return "<?xml version=\"1.0\"?><w:" + Tag + docxfix::kNS + kRelNS + ">" + Inner + "</w:" + Tag + ">";
}

std::string DocXML(const std::string& Body) {
  return "<?xml version=\"1.0\"?><w:document" + docxfix::kNS + kRelNS + "><w:body>" + Body + "</w:body></w:document>";
}

// The document is a temporary and is gone after this call. Tests that look at its fields or parts
// call docxfix::Load themselves.
String Convert(const std::string& Body, std::vector<qvtest::TZipEntryDesc> Extra = {}) {
  return docxfix::Load(Package(DocXML(Body), Extra))->AsHTML();
}

// The search resumes one character after a hit, so overlapping matches count: "aa" occurs twice in
// "aaa".
size_t Count(const String& S, const String& Needle) {
  size_t n = 0;
  for (size_t p = S.find(Needle); p != String::npos; p = S.find(Needle, p + 1)) ++n;
  return n;
}

// Kind is "header" or "footer" and forms the element name, as in w:headerReference.
std::string Ref(const std::string& Kind, const std::string& Type, const std::string& Id) {
  return "<w:" + Kind + "Reference w:type=\"" + Type + "\" r:id=\"" + Id + "\"/>";
}

// Page measures are in twips, 1440 to the inch, and at 96 pixels to the inch 15 twips make one
// pixel. The width 11906 / 15 is 793.73 and the height 16838 / 15 is 1122.53. The marker rounds
// them to 794 and 1123, and the margins of 1440 become 96.
TEST(DOCXSections, A4WithInchMarginsGivesTheMarkerAndThePageSize) {
  auto d = docxfix::Load(Package(DocXML("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>")));
  const String html = d->AsHTML();
  // The size text is built with the library's own helpers, so this checks the numbers and their
  // place in the marker, not the syntax of the size.
  const String marker = u"<doc-section size=\"" + qv::EscapeAttributeValue(qv::PageSizeCSS(794, 1123)) +
                        u"\" margins=\"96px 96px 96px 96px\"></doc-section>";
  EXPECT_NE(html.find(marker), String::npos) << rtl::UTF16ToUTF8(html);
  // The document's own fields drop the fraction instead of rounding, hence 793 and 1122 beside the
  // marker's 794 and 1123.
  EXPECT_EQ(d->FPageWidth, 793);
  EXPECT_EQ(d->FPageHeight, 1122);
  EXPECT_EQ(d->FPageMargins.Left, 96);
  EXPECT_EQ(d->FPageMargins.Bottom, 96);
}

// Without w:pgSz the size attribute is left out entirely, whereas missing margins are written as
// zeros.
TEST(DOCXSections, SectionWithoutGeometryHasNoSizeAndZeroMargins) {
  const String html = Convert("<w:p/><w:sectPr/>");
  EXPECT_NE(html.find(u"<doc-section margins=\"0px 0px 0px 0px\"></doc-section>"), String::npos) << rtl::UTF16ToUTF8(html);
}

// A w:sectPr stands at the end of the section it describes, but a marker has to come before the
// content. So the first section's marker is written ahead of the body, and the break writes the
// marker of the section after it.
TEST(DOCXSections, EachSectionBreakMarksTheFollowingSection) {
  const String html = Convert(
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>"
      "<w:p/><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/><w:pgMar w:top=\"720\"/></w:sectPr>");
  // The leading marker for section 1, the break's marker for section 2, none after the last.
  EXPECT_EQ(Count(html, u"<doc-section"), 2u);
  // The search starts behind the first marker, so the checks below cannot be met by section 1.
  const size_t second = html.find(u"<doc-section", html.find(u"<doc-section") + 1);
  EXPECT_NE(html.find(qv::EscapeAttributeValue(qv::PageSizeCSS(1123, 794)), second), String::npos);
  // Margins are listed as top, right, bottom, left. The top is 720 / 15 = 48, and the three sides
  // the section does not give are 0.
  EXPECT_NE(html.find(u"margins=\"48px 0px 0px 0px\"", second), String::npos);
}

// An element without a value counts as on, and "0" and "false" turn it off. When it is off, both
// the block and its reference in the marker must be absent.
TEST(DOCXSections, FirstPageReferenceNeedsTitlePage) {
  struct TCase {
    std::string TitlePg;
    bool Written;
  } cases[] = {{"", false}, {"<w:titlePg/>", true}, {"<w:titlePg w:val=\"1\"/>", true},
               {"<w:titlePg w:val=\"0\"/>", false}, {"<w:titlePg w:val=\"false\"/>", false}};
  for (const TCase& c : cases) {
    // The reference comes before w:titlePg, so whether it is written depends on the section as a
    // whole and not on what precedes it.
    const String html = Convert("<w:p/><w:sectPr>" + Ref("header", "first", "rId7") + c.TitlePg + "</w:sectPr>",
                                {{"word/_rels/document.xml.rels", Rels(Rel("rId7", "header1.xml")), true},
                                 {"word/header1.xml", HeaderPart("hdr", "<w:p><w:r><w:t>FirstHead</w:t></w:r></w:p>"), true}});
    EXPECT_EQ(html.find(u"FirstHead") != String::npos, c.Written) << c.TitlePg;
    EXPECT_EQ(html.find(u"<header ref=\"rId7\" style=\"page:first\"></header>") != String::npos, c.Written) << c.TitlePg;
    // The block selects its page by number, page:1, while the marker's reference to it says
    // page:first.
    if (c.Written) EXPECT_NE(html.find(u"id=\"rId7\" style=\"page:1;"), String::npos) << c.TitlePg;
  }
}

// The blocks are written ahead of the first marker and again at the end, so each text occurs
// twice. The marker itself holds empty header and footer elements that point to the blocks by
// relationship id.
TEST(DOCXSections, RunningBlocksOfAOneSectionDocument) {
  const String html = Convert(
      "<w:p/><w:sectPr>" + Ref("header", "even", "rId1") + Ref("footer", "even", "rId2") + Ref("footer", "default", "rId3") +
          "<w:pgMar w:left=\"1440\" w:right=\"720\" w:header=\"710\" w:footer=\"300\"/></w:sectPr>",
      {{"word/_rels/document.xml.rels", Rels(Rel("rId1", "header1.xml") + Rel("rId2", "footer1.xml") + Rel("rId3", "footer2.xml")), true},
       {"word/header1.xml", HeaderPart("hdr", "<w:p><w:r><w:t>EvenHead</w:t></w:r></w:p>"), true},
       {"word/footer1.xml", HeaderPart("ftr", "<w:p><w:r><w:t>EvenFoot</w:t></w:r></w:p>"), true},
       {"word/footer2.xml", HeaderPart("ftr", "<w:p><w:r><w:t>AnyFoot</w:t></w:r></w:p>"), true}});
  // Before the body with the page selector of its type, at the end once more for no page.
  EXPECT_EQ(Count(html, u"EvenHead"), 2u);
  EXPECT_EQ(Count(html, u"AnyFoot"), 2u);
  // The same id occurs in both copies, so the page selector in the searched text is what tells
  // them apart.
  const size_t first = html.find(u"<div class=\"pageheader\" id=\"rId1\" style=\"page:even;");
  const size_t firstFoot = html.find(u"<div class=\"pagefooter\" id=\"rId2\" style=\"page:even;");
  // The order checks below mean nothing for a position that was not found, so the test stops here
  // in that case.
  ASSERT_NE(first, String::npos) << rtl::UTF16ToUTF8(html);
  ASSERT_NE(firstFoot, String::npos);
  EXPECT_NE(html.find(u"<div class=\"pagefooter\" id=\"rId3\" style=\"page:0;"), String::npos);
  const size_t marker = html.find(u"<doc-section");
  EXPECT_LT(first, marker);
  // A default reference carries no style in the marker, although its block in front of the body
  // says page:0.
  EXPECT_NE(html.find(u"<header ref=\"rId1\" style=\"page:even\"></header><footer ref=\"rId2\" style=\"page:even\"></footer>"
                      u"<footer ref=\"rId3\"></footer></doc-section>"),
            String::npos);
  EXPECT_GT(html.find(u"<div class=\"pageheader\" id=\"rId1\" style=\"page:9922;"), marker);
  EXPECT_GT(html.find(u"<div class=\"pagefooter\" id=\"rId3\" style=\"page:9922;"), marker);
  // Paddings from the margins and the header and footer distances.
  EXPECT_NE(html.find(u"page:even;padding-left:96px;padding-right:48px;box-sizing:border-box;padding-top:47.33px;\">"),
            String::npos);
  // A footer takes its distance as bottom padding instead: 300 / 15 = 20.
  EXPECT_NE(html.find(u"page:0;padding-left:96px;padding-right:48px;box-sizing:border-box;padding-bottom:20px;\">"),
            String::npos);
}

// Blocks of the first section are written ahead of the body and once more at its break, with
// page:0 both times. Those of the last section appear once, with page:9922, and are reached
// through the reference in that section's marker.
TEST(DOCXSections, SecondSectionBlocksNameNoPage) {
  const std::string rels = Rels(Rel("rId1", "header1.xml") + Rel("rId2", "header2.xml"));
  const String html = Convert("<w:p><w:pPr><w:sectPr>" + Ref("header", "default", "rId1") + "</w:sectPr></w:pPr></w:p><w:p/><w:sectPr>" +
                                  Ref("header", "default", "rId2") + "</w:sectPr>",
                              {{"word/_rels/document.xml.rels", rels, true},
                               {"word/header1.xml", HeaderPart("hdr", "<w:p><w:r><w:t>One</w:t></w:r></w:p>"), true},
                               {"word/header2.xml", HeaderPart("hdr", "<w:p><w:r><w:t>Two</w:t></w:r></w:p>"), true}});
  EXPECT_EQ(Count(html, u"id=\"rId1\" style=\"page:0;"), 2u) << rtl::UTF16ToUTF8(html);
  EXPECT_EQ(Count(html, u"id=\"rId2\" style=\"page:9922;"), 1u);
  EXPECT_EQ(Count(html, u"id=\"rId2\""), 1u);
  EXPECT_NE(html.find(u"<header ref=\"rId2\"></header></doc-section>"), String::npos);
}

// rId5 exists in both relationship parts with different targets. While a header is written its own
// part must be used, and afterwards the document's must be back in force, or the body picture
// would show head.png.
TEST(DOCXSections, HeaderPartUsesItsOwnRelationships) {
  const std::string pic = "<w:p><w:r><w:object><v:shape><v:imagedata r:id=\"rId5\"/></v:shape></w:object></w:r></w:p>";
  const String html = Convert(pic + "<w:sectPr>" + Ref("header", "default", "rId1") + "</w:sectPr>",
                              {{"word/_rels/document.xml.rels", Rels(Rel("rId1", "header1.xml") + Rel("rId5", "media/main.png")), true},
                               {"word/_rels/header1.xml.rels", Rels(Rel("rId5", "media/head.png")), true},
                               {"word/media/main.png", "MAINPIC1", false},
                               {"word/media/head.png", "HEADPIC1", false},
                               {"word/header1.xml", HeaderPart("hdr", pic), true}});
  const String head = u"SEVBRFBJQzE=", main = u"TUFJTlBJQzE=";  // the two pictures' bytes in base 64
  // The header is written twice and the body once, so the counts are 2 and 1.
  EXPECT_EQ(Count(html, head), 2u) << rtl::UTF16ToUTF8(html);
  EXPECT_EQ(Count(html, main), 1u);
  const size_t body = html.find(main);
  // The first and last header pictures must enclose the body's, which shows that the switch of
  // relationships works in both directions.
  EXPECT_LT(html.find(head), body);
  EXPECT_GT(html.rfind(head), body);
}

// An id the header cannot resolve must not fall back to the document's rId5, or main.png would
// appear in the header as well.
TEST(DOCXSections, HeaderPartWithoutRelationshipsFindsNoTarget) {
  const std::string pic = "<w:p><w:r><w:object><v:shape><v:imagedata r:id=\"rId5\"/></v:shape></w:object></w:r></w:p>";
  const String html = Convert(pic + "<w:sectPr>" + Ref("header", "default", "rId1") + "</w:sectPr>",
                              {{"word/_rels/document.xml.rels", Rels(Rel("rId1", "header1.xml") + Rel("rId5", "media/main.png")), true},
                               {"word/media/main.png", "MAINPIC1", false},
                               {"word/header1.xml", HeaderPart("hdr", pic), true}});
  EXPECT_EQ(Count(html, u"TUFJTlBJQzE="), 1u) << rtl::UTF16ToUTF8(html);
  // The unresolved pictures still give img tags: one for the body and one for each of the two
  // header copies.
  EXPECT_EQ(Count(html, u"<img"), 3u);
}

// Parts can reference each other in a circle, and following the references without a stop would
// never end. A part that is already being written is therefore not entered again.
TEST(DOCXSections, HeaderPartNamingItselfIsWrittenOnce) {
  // header1 holds a section that references header1 again, and header2 and header3 name each other.
  const std::string rels = Rels(Rel("rId1", "header1.xml") + Rel("rId2", "header2.xml"));
  // header1 is given the same relationships as the document, so rId1 inside it leads back to
  // header1.
  const std::string selfRef = "<w:p><w:r><w:t>Self</w:t></w:r></w:p><w:sectPr>" + Ref("header", "default", "rId1") + "</w:sectPr>";
  const std::string toThree = "<w:p><w:r><w:t>Two</w:t></w:r></w:p><w:sectPr>" + Ref("header", "default", "rId3") + "</w:sectPr>";
  const std::string toTwo = "<w:p><w:r><w:t>Three</w:t></w:r></w:p><w:sectPr>" + Ref("header", "default", "rId2") + "</w:sectPr>";
  // The footer reference starts the second circle: header2 leads to header3, whose rId2 leads back
  // to header2, where it stops. One pass thus writes Two and Three once each.
  const String html = Convert("<w:p/><w:sectPr>" + Ref("header", "default", "rId1") + Ref("footer", "default", "rId2") + "</w:sectPr>",
                              {{"word/_rels/document.xml.rels", rels, true},
                               {"word/_rels/header1.xml.rels", rels, true},
                               {"word/_rels/header2.xml.rels", Rels(Rel("rId3", "header3.xml")), true},
                               {"word/_rels/header3.xml.rels", Rels(Rel("rId2", "header2.xml")), true},
                               {"word/header1.xml", HeaderPart("hdr", selfRef), true},
                               {"word/header2.xml", HeaderPart("hdr", toThree), true},
                               {"word/header3.xml", HeaderPart("hdr", toTwo), true}});
  // Each of the two writes of the section holds each part's text once.
  EXPECT_EQ(Count(html, u"Self"), 2u) << rtl::UTF16ToUTF8(html);
  EXPECT_EQ(Count(html, u"Two"), 2u);
  EXPECT_EQ(Count(html, u"Three"), 2u);
}

// An unresolved reference still writes its block, with zero paddings and no content, so the id
// named in the marker exists.
TEST(DOCXSections, MissingRelationshipGivesAnEmptyBlock) {
  auto d = docxfix::Load(Package(DocXML("<w:p/><w:sectPr>" + Ref("footer", "odd", "rId9") + "</w:sectPr>")));
  const String html = d->AsHTML();
  EXPECT_NE(html.find(u"<div class=\"pagefooter\" id=\"rId9\" style=\"page:odd;padding-left:0px;padding-right:0px;"
                      u"box-sizing:border-box;padding-bottom:0px;\"></div>"),
            String::npos)
      << rtl::UTF16ToUTF8(html);
  // Looking up an id in a package without a relationships part must not create one.
  EXPECT_EQ(d->FRelations, nullptr);
}

// An unknown type gives hfpNone, and an id without a relationship gives empty names. The file name
// comes from the relationship alone: the package holds no sub/h.xml.
TEST(DOCXSections, ReferenceNamesItsParts) {
  auto d = docxfix::Load(Package(DocXML("<w:p/><w:sectPr>" + Ref("header", "bogus", "rId4") + Ref("footer", "even", "rIdX") + "</w:sectPr>"),
                                 {{"word/_rels/document.xml.rels", Rels(Rel("rId4", "sub/h.xml")), true}}));
  std::vector<qv::TDOCXHeaderFooterNode*> refs;
  // Sections are known once the document is loaded, without a conversion. Their children include
  // other nodes too, so the cast picks out the references.
  for (qv::THtXMLNode* s : d->FSections)
    for (qv::THtNode* c : *s->FNodes)
      if (auto* r = dynamic_cast<qv::TDOCXHeaderFooterNode*>(c)) refs.push_back(r);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_TRUE(refs[0]->IsHeader());
  EXPECT_FALSE(refs[1]->IsHeader());
  EXPECT_EQ(refs[0]->PageType(), qv::hfpNone);
  EXPECT_EQ(refs[1]->PageType(), qv::hfpEven);
  EXPECT_EQ(refs[0]->FileName(), u"word/sub/h.xml");
  EXPECT_EQ(refs[0]->RelsFileName(), u"word/_rels/sub/h.xml.rels");
  EXPECT_EQ(refs[1]->FileName(), u"");
  EXPECT_EQ(refs[1]->RelsFileName(), u"");
}

// Deleting takes the reference out of its section, marks both of its parts as removed and drops
// its relationship. The footer beside it must keep all of these.
TEST(DOCXSections, DeletingAReferenceRemovesItsPartsAndRelationship) {
  // The header part was read by the conversion; its relationships part was never read.
  auto d = docxfix::Load(Package(DocXML("<w:p/><w:sectPr>" + Ref("header", "default", "rId1") + Ref("footer", "default", "rId2") +
                                        "</w:sectPr>"),
                                 {{"word/_rels/document.xml.rels", Rels(Rel("rId1", "header1.xml") + Rel("rId2", "footer1.xml")), true},
                                  {"word/header1.xml", HeaderPart("hdr", "<w:p><w:r><w:t>Head</w:t></w:r></w:p>"), true},
                                  {"word/footer1.xml", HeaderPart("ftr", "<w:p><w:r><w:t>Foot</w:t></w:r></w:p>"), true}}));
  // The conversion has to come first, as it reads the header part that FindPart is asked for
  // below.
  ASSERT_NE(d->AsHTML().find(u"Head"), String::npos);
  std::vector<qv::TDOCXHeaderFooterNode*> refs;
  qv::THtXMLNode* section = d->FSections.at(0);
  for (qv::THtNode* c : *section->FNodes)
    if (auto* r = dynamic_cast<qv::TDOCXHeaderFooterNode*>(c)) refs.push_back(r);
  ASSERT_EQ(refs.size(), 2u);
  ASSERT_NE(d->FindPart(u"word/header1.xml"), nullptr);
  EXPECT_FALSE(d->FindPart(u"word/header1.xml")->Removed);
  // The catalog has no item for this part yet, but after the deletion one must exist and be marked
  // as removed.
  EXPECT_EQ(d->FindPart(u"word/_rels/header1.xml.rels"), nullptr);
  refs[0]->Delete();
  for (const char16_t* part : {u"word/header1.xml", u"word/_rels/header1.xml.rels"}) {
    qv::THtFileCatalogItem* item = d->FindPart(part);
    // A removed part stays in the catalog with its flag set, so a null result here would be a
    // failure and not a sign of success.
    ASSERT_NE(item, nullptr) << rtl::UTF16ToUTF8(part);
    EXPECT_TRUE(item->Removed);
  }
  EXPECT_FALSE(d->FindPart(u"word/footer1.xml")->Removed);
  EXPECT_EQ(d->Relations()->Target(u"rId1"), u"");
  // Target returns the text as the relationship holds it, without the word/ folder in front.
  EXPECT_EQ(d->Relations()->Target(u"rId2"), u"footer1.xml");
  size_t left = 0;
  // The section is counted afresh, because refs still holds the pointer to the deleted reference.
  for (qv::THtNode* c : *section->FNodes) left += dynamic_cast<qv::TDOCXHeaderFooterNode*>(c) != nullptr;
  EXPECT_EQ(left, 1u);
}

}  // namespace
