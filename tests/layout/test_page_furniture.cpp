// The paged output of a document on the recording canvas: page sizes from size texts and
// sections, margins raised by running headers and footers, the last running element of a name
// drawn, footnotes stacked above the bottom margin, the fit-in-one-page zoom, sections with their
// own headers, and the print-preview HTML. Layout measures with fixed metrics (runs 12.5 px
// tall here).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "canvas/paged_exporters.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

void Parse(THtDocument& Doc, const std::string& Body, const std::string& Css = "") {
  Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                             "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
}

std::vector<std::string> Strings(const std::vector<std::string>& L) {
  std::vector<std::string> r;
  for (auto& l : L)
    if (l.rfind("DrawString", 0) == 0) r.push_back(l);
  return r;
}

// The log of every page, split at BeginScene.
std::vector<std::vector<std::string>> Pages(const std::vector<std::string>& L) {
  std::vector<std::vector<std::string>> r;
  for (auto& l : L) {
    if (l.rfind("BeginScene", 0) == 0) r.emplace_back();
    if (!r.empty()) r.back().push_back(l);
  }
  return r;
}

// The calls of each page of Doc paged onto 100 x 100 mm pages.
std::vector<std::vector<std::string>> PageDocument(THtDocument& Doc) {
  TDocumentPager p(Doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  auto pages = Pages(RecLog());
  RecLog().clear();
  return pages;
}

bool Has(const std::vector<std::string>& L, const std::string& Text) {
  for (auto& l : L)
    if (l.rfind("DrawString " + Text + " ", 0) == 0) return true;
  return false;
}

TEST(PageFurniture, ApplyPageSize) {
  struct {
    const char* Text;
    float W, H;
    TCSSOrientation O;
  } cases[] = {
      {"A4", 210, 297, coPortrait},
      {"letter landscape", 216, 279, coLandscape},
      {"200mm 100mm", 200, 100, coPortrait},
      // Lengths in whole millimetres.
      {"96px 192px landscape", 25, 51, coLandscape},
      {"10.4mm", 10, 10, coPortrait},
      // The orientation word alone and unknown words leave the size.
      {"landscape", 1, 2, coLandscape},
      {"bogus landscape", 1, 2, coPortrait},
      {"", 1, 2, coPortrait},
  };
  THtDocument doc;
  TDocumentPager p(doc);
  for (auto& c : cases) {
    p.PageWidthMM = 1, p.PageHeightMM = 2;
    p.ApplyPageSize(rtl::UTF8ToUTF16(c.Text));
    EXPECT_NEAR(p.PageWidthMM, c.W, 0.01) << c.Text;
    EXPECT_NEAR(p.PageHeightMM, c.H, 0.01) << c.Text;
    EXPECT_EQ(p.Orientation, c.O) << c.Text;
  }
}

TEST(PageFurniture, PageSizesFromTheRuleTheSectionAndTheCaller) {
  struct {
    const char* Body;
    const char* Css;
    float W, H;
    int Pages;  // pages the canvas holds, each of the size
  } cases[] = {
      {"<p>x</p>", "", 210, 297, 1},
      {"<p>x</p>", "@page{size:A4 landscape}", 297, 210, 1},
      {"<p>x</p>", "@page{size:letter}", 216, 279, 1},
      {"<p>x</p>", "@page{size:landscape}", 297, 210, 1},
      {"<p>x</p>", "@page{size:200mm 100mm}", 200, 100, 1},
      {"<doc-section size=\"A5\"><p>x</p></doc-section>", "", 148, 210, 1},
  };
  for (auto& c : cases) {
    THtDocument doc;
    Parse(doc, c.Body, c.Css);
    TDocumentPager p(doc);
    TRecCanvas C;
    p.GeneratePagesForPrint(C, 0, 0, false);
    EXPECT_NEAR(p.PageWidthMM, c.W, 0.01) << c.Css << c.Body;
    EXPECT_NEAR(p.PageHeightMM, c.H, 0.01) << c.Css << c.Body;
    ASSERT_EQ(C.PageCount(), c.Pages) << c.Css << c.Body;
    EXPECT_NEAR(C.GetPage(0)->WidthMM, c.W, 0.01);
  }
  // The caller's size wins, turned by the rule's orientation.
  THtDocument doc;
  Parse(doc, "<p>x</p>", "@page{size:A4 landscape}");
  TDocumentPager p(doc);
  TRecCanvas C;
  p.GeneratePagesForPrint(C, 216, 279, false);
  EXPECT_NEAR(p.PageWidthMM, 279, 0.01);
  EXPECT_NEAR(p.PageHeightMM, 216, 0.01);
}

TEST(PageFurniture, RunningHeaderAndFooterRaiseTheMargins) {
  struct {
    const char* Body;
    float Top, Bottom;
  } cases[] = {
      // Without a rule and running boxes: 15 px on every side.
      {"<p>x</p>", 15, 15},
      {"<div style=\"position:running(heading);height:40px\">h</div><p>x</p>", 40, 15},
      {"<div style=\"position:running(footer);height:40px\">f</div><p>x</p>", 15, 40},
      // A box lower than the margin leaves it.
      {"<div style=\"position:running(footer);height:5px\">f</div><p>x</p>", 15, 15},
      // Margins, border and padding count.
      {"<div style=\"position:running(heading);height:20px;margin:4px;padding:3px\">h</div><p>x</p>", 34, 15},
  };
  for (auto& c : cases) {
    THtDocument doc;
    Parse(doc, c.Body);
    TDocumentPager p(doc);
    TRecCanvas C;
    p.BeginPaging(C, 0, 0, false);
    EXPECT_FALSE(p.NextPage(C));
    EXPECT_EQ(p.PageMargins.Top, c.Top) << c.Body;
    EXPECT_EQ(p.PageMargins.Bottom, c.Bottom) << c.Body;
    EXPECT_EQ(p.PageMargins.Left, 15) << c.Body;
    EXPECT_EQ(p.PageMargins.Right, 15) << c.Body;
  }
}

TEST(PageFurniture, TheLastHeadingIsDrawnOnEveryPageAndTheFooterBelow) {
  THtDocument doc;
  std::string body =
      "<div style=\"position:running(heading);height:30px\">one</div>"
      "<div style=\"position:running(heading);height:30px\">two</div>"
      "<div style=\"position:running(footer);height:20px\">foot</div>";
  for (int i = 0; i < 120; ++i) body += "<p>line</p>";
  Parse(doc, body);
  TDocumentPager p(doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  auto pages = Pages(RecLog());
  RecLog().clear();
  ASSERT_GE(C.PageCount(), 2);
  ASSERT_EQ(int(pages.size()), C.PageCount());
  // 100 mm = 378 px; the content between 30 and 20 px margins takes 26 lines.
  EXPECT_EQ(p.PageHeightPixels, 378);
  for (auto& pg : pages) {
    auto s = Strings(pg);
    EXPECT_FALSE(Has(s, "one"));
    ASSERT_TRUE(Has(s, "two"));
    ASSERT_TRUE(Has(s, "foot"));
    // The heading at the page top, the footer in the bottom margin.
    EXPECT_TRUE(Has(s, "two 15,0,30,12.5"));
    EXPECT_TRUE(Has(s, "foot 15,358,35,370.5"));
  }
  EXPECT_EQ(int(Strings(pages[0]).size()), 2 + 26);
}

TEST(PageFurniture, RunningBoxesSpanTheContentWidth) {
  THtDocument doc;
  Parse(doc, "<div style=\"position:running(heading);text-align:right\">r</div><p>x</p>");
  TDocumentPager p(doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 0, 0, false);
  auto s = Strings(RecLog());
  RecLog().clear();
  // A4 is 794 px wide: the content between the 15 px margins ends at 779.
  EXPECT_TRUE(Has(s, "r 774,0,779,12.5")) << (s.empty() ? "" : s[0]);
}

TEST(PageFurniture, FootnotesStackAboveTheBottomMargin) {
  THtDocument doc;
  Parse(doc,
        "<p>text<span style=\"float:footnote;display:block;height:30px\">n1</span>"
        "<span style=\"float:footnote;display:block;height:20px\">n2</span></p><p>more</p>");
  TDocumentPager p(doc);
  // The notes are added by hand below, outside the page loop that lays each out for its page:
  // the whole layout before the first page measures them.
  p.LayOutWholeFirst = true;
  TRecCanvas C;
  p.BeginPaging(C, 0, 0, false);
  ASSERT_EQ(p.RunningElements.size(), 0u);
  // The footnotes themselves: the bottom margin grows by their heights.
  std::vector<TElement*> notes;
  for (THtNode* n = doc.NextNode(); n; n = n->NextNode())
    if (TElement* e = AsElement(n); e && !e->IsText() && e->FTag == u"span") notes.push_back(e);
  ASSERT_EQ(notes.size(), 2u);
  p.PageMargins = TPageMargins();
  p.AddFootNote(notes[0]);
  p.AddFootNote(notes[1]);
  p.AddFootNote(notes[1]);
  EXPECT_EQ(p.PageMargins.Bottom, 15 + 50);
  RecLog().clear();
  p.DrawFootnotes(C);
  EXPECT_EQ(p.FootnoteHeight, 50);
  EXPECT_TRUE(p.Footnotes.empty());
  auto s = Strings(RecLog());
  RecLog().clear();
  // A4: 1123 px high; the area starts 65 px above the bottom, the second note 30 px lower (its
  // 12 px text centred on the 12.5 px line). Each note is classed "footnote": its number starts
  // it, 6 px in from the margin; its reference mark stays in the text.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].substr(0, 22), "DrawString 1 21,1056.7");
  EXPECT_EQ(s[1].substr(0, 23), "DrawString n1 27,1056.7");
  EXPECT_EQ(s[2].substr(0, 22), "DrawString 2 21,1086.7");
  EXPECT_EQ(s[3].substr(0, 23), "DrawString n2 27,1086.7");

  // The page loop finds them on their page, and the flow does not draw them again.
  TRecCanvas C2;
  RecLog().clear();
  p.GeneratePagesForPrint(C2, 0, 0, false);
  s = Strings(RecLog());
  RecLog().clear();
  ASSERT_EQ(C2.PageCount(), 1);
  // The reference marks follow "text" on its line, raised, which makes the line taller.
  std::vector<std::string> want = {"1 21,1056.75,", "n1 27,1056.75,", "2 21,1086.75,", "n2 27,1086.75,",
                                   "text 15,21.475,", "more 15,33.975,", "1 37,15.75,", "2 47,15.75,"};
  ASSERT_EQ(s.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s[i].rfind("DrawString " + want[i], 0), 0u) << s[i];
}

TEST(PageFurniture, AFootnoteThatNoLongerFitsMovesOnWithItsLine) {
  THtDocument doc;
  std::string body;
  for (int i = 0; i < 40; ++i) {
    body += "<p>l" + std::to_string(i);
    if (i == 24) body += "<span style=\"float:footnote;display:block;height:100px\">note</span>";
    body += "</p>";
  }
  Parse(doc, body);
  auto pages = PageDocument(doc);
  // 27 lines fit between the 15 px margins of a 378 px page; with room for the note 19 do, and
  // the line holding its anchor is not among them: the note goes to the next page with it,
  // which then takes 19 lines too.
  ASSERT_EQ(pages.size(), 3u);
  auto first = Strings(pages[0]), second = Strings(pages[1]), third = Strings(pages[2]);
  EXPECT_FALSE(Has(first, "note"));
  EXPECT_EQ(first.size(), 19u);
  EXPECT_TRUE(Has(second, "note"));
  EXPECT_TRUE(Has(second, "l24"));
  EXPECT_EQ(second.size(), 22u);  // with the note's number and its mark in the text
  EXPECT_FALSE(Has(third, "note"));
  EXPECT_EQ(third.size(), 2u);
  // On the second page the note sits above the bottom margin (378 - 15 - 100 = 263; its 12 px
  // text centred on the 12.5 px line).
  EXPECT_TRUE(Has(second, "note 27,261.75,51,276.75")) << second[0];
}

TEST(PageFurniture, FindRunningElementById) {
  THtDocument doc;
  Parse(doc,
        "<div id=\"a\" style=\"position:running(heading)\">a</div><div id=\"b\" "
        "style=\"position:running(footer)\">b</div><div id=\"a\" style=\"position:running(footer)\">c</div>");
  TDocumentPager p(doc);
  TRecCanvas C;
  p.BeginPaging(C, 0, 0, false);
  ASSERT_EQ(p.RunningElements.size(), 3u);
  EXPECT_EQ(p.FindRunningElement(u"a"), p.RunningElements[0]);
  EXPECT_EQ(p.FindRunningElement(u"b"), p.RunningElements[1]);
  EXPECT_EQ(p.FindRunningElement(u"A"), nullptr);
  EXPECT_EQ(p.FindRunningElement(u""), nullptr);
}

TEST(PageFurniture, SectionHeadersByPageSelector) {
  THtDocument doc;
  std::string body =
      "<div id=\"t1\" style=\"position:running(heading)\">title</div>"
      "<div id=\"o1\" style=\"position:running(heading)\">odd</div>"
      "<div id=\"e1\" style=\"position:running(heading)\">even</div>"
      "<doc-section><header ref=\"t1\" style=\"page:first\"></header><header ref=\"o1\" style=\"page:odd\"></header>"
      "<header ref=\"e1\" style=\"page:even\"></header>";
  for (int i = 0; i < 150; ++i) body += "<p>line</p>";
  body += "</doc-section><doc-section>";
  for (int i = 0; i < 30; ++i) body += "<p>line</p>";
  body += "</doc-section>";
  Parse(doc, body);
  auto pages = PageDocument(doc);
  ASSERT_GE(pages.size(), 6u);
  // The first page of the section, then its odd and even pages counted from it. The second
  // section starts inside page 6 and has no header of its own: the first section's headers
  // apply, counted from the page after that start.
  const char* want[] = {"title", "even", "odd", "even", "odd", "even", "title", "even", "odd"};
  ASSERT_LE(pages.size(), std::size(want));
  for (size_t i = 0; i < pages.size(); ++i) {
    auto s = Strings(pages[i]);
    ASSERT_FALSE(s.empty());
    std::string w = want[i];
    EXPECT_EQ(s[0].rfind("DrawString " + w + " ", 0), 0u) << "page " << i << ": " << s[0];
  }
}

TEST(PageFurniture, AMarkerSectionGovernsThePagesOfTheContentAfterIt) {
  // A converter writes each section as an empty marker before its content, with the running
  // boxes ahead of it: the section's first page is the page its content starts on.
  struct {
    const char* Refs;
    std::vector<std::string> Want;
  } cases[] = {
      {"<header ref=\"r\"></header><header ref=\"t\" style=\"page:first\"></header>", {"title", "rest", "rest"}},
      {"<header ref=\"e\" style=\"page:even\"></header><header ref=\"r\"></header>", {"rest", "even", "rest"}},
  };
  for (auto& c : cases) {
    THtDocument doc;
    std::string body =
        "<div id=\"t\" style=\"position:running(heading)\">title</div>"
        "<div id=\"r\" style=\"position:running(heading)\">rest</div>"
        "<div id=\"e\" style=\"position:running(heading)\">even</div><div><doc-section>" +
        std::string(c.Refs) + "</doc-section>";
    for (int i = 0; i < 120; ++i) body += "<p>line</p>";
    body += "</div>";
    Parse(doc, body);
    auto pages = PageDocument(doc);
    ASSERT_GE(pages.size(), c.Want.size()) << c.Refs;
    for (size_t i = 0; i < c.Want.size(); ++i) {
      auto s = Strings(pages[i]);
      ASSERT_FALSE(s.empty()) << c.Refs << " page " << i;
      EXPECT_EQ(s[0].rfind("DrawString " + c.Want[i] + " ", 0), 0u) << c.Refs << " page " << i << ": " << s[0];
    }
  }
}

TEST(PageFurniture, NumberedSelectorsMatchThePagesTheyName) {
  THtDocument doc;
  std::string body = "<div style=\"position:running(heading);page:2+\">later</div>";
  for (int i = 0; i < 90; ++i) body += "<p>line</p>";
  Parse(doc, body);
  auto pages = PageDocument(doc);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_FALSE(Has(Strings(pages[0]), "later"));
  EXPECT_TRUE(Has(Strings(pages[1]), "later"));
  EXPECT_TRUE(Has(Strings(pages[2]), "later"));
}

TEST(PageFurniture, PagingProgressesAndFitsInOnePage) {
  std::string body;
  for (int i = 0; i < 150; ++i) body += "<p>line</p>";
  struct {
    const char* Css;
    bool Fit;
    float Zoom;
    int Pages;
  } cases[] = {
      {"", false, 1, 0},
      // 150 lines of 12.5 px are 1875 px: shrunk by steps of 5% (0.95^11) to fit 1093 px.
      {"@page{size:A4 portrait fit}", false, 0.5688000f, 1},
      {"", true, 0.5688000f, 1},
      // "fit" without an orientation word is the orientation word.
      {"@page{size:A4 fit}", false, 1, 0},
  };
  for (auto& c : cases) {
    THtDocument doc;
    Parse(doc, body, c.Css);
    TDocumentPager p(doc);
    TRecCanvas C;
    p.GeneratePagesForPrint(C, 0, 0, c.Fit);
    EXPECT_NEAR(p.Zoom, c.Zoom, 1e-4) << c.Css;
    EXPECT_NEAR(p.PageWidthMM, 210, 0.01) << c.Css;
    if (c.Pages) EXPECT_EQ(C.PageCount(), c.Pages) << c.Css;
    else EXPECT_EQ(C.PageCount(), 2) << c.Css;
  }
  // Never below a zoom of 0.5.
  std::string longer;
  for (int i = 0; i < 600; ++i) longer += "<p>line</p>";
  THtDocument doc;
  Parse(doc, longer);
  TDocumentPager p(doc);
  TRecCanvas C;
  p.GeneratePagesForPrint(C, 0, 0, true);
  EXPECT_EQ(p.Zoom, MinFitZoom);
  EXPECT_EQ(C.PageCount(), 4);
  // An empty document still makes one page.
  THtDocument empty;
  Parse(empty, "");
  TDocumentPager q(empty);
  TRecCanvas C2;
  q.BeginPaging(C2, 0, 0, false);
  EXPECT_FALSE(q.NextPage(C2));
  EXPECT_EQ(C2.PageCount(), 1);
}

TEST(PagePreview, PageListOfThreePagesAtHalfZoom) {
  TRecCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.NewPage(coPortrait);
  C.NewPage(coPortrait);
  EXPECT_EQ(rtl::UTF16ToUTF8(PreviewPageList(C, 0.5f)),
            "<div class=\"page\" id=\"page1\" page=\"0\" style=\"width:397px;height:561.5px\"><img id=\"pageimage0\" "
            "class=\"pageimage\" page=\"0\" src=\"0\"/><div class=\"pagenum\">1</div></div>"
            "<div class=\"page\" id=\"page2\" page=\"1\" style=\"width:397px;height:561.5px\"><img id=\"pageimage1\" "
            "class=\"pageimage\" page=\"1\" src=\"1\"/><div class=\"pagenum\">2</div></div>"
            "<div class=\"page\" id=\"page3\" page=\"2\" style=\"width:397px;height:561.5px\"><img id=\"pageimage2\" "
            "class=\"pageimage\" page=\"2\" src=\"2\"/><div class=\"pagenum\">3</div></div></div>");
}

TEST(PagePreview, SheetLayouts) {
  auto canvas = [](int Pages) {
    auto C = std::make_unique<TRecCanvas>();
    C->BeginPaging(210, 297, 96, coPortrait);
    for (int i = 1; i < Pages; ++i) C->NewPage(coPortrait);
    return C;
  };
  EXPECT_EQ(GeneratePrintPreviewTemplate(nullptr, 100, 1, 1, false), u"");
  TRecCanvas none;
  EXPECT_EQ(GeneratePrintPreviewTemplate(&none, 100, 1, 1, false), u"");

  const std::string head =
      "<style> body {margin: 6px 4px} .page {width: 95px; height: 135px; margin: 4px 4px; } .pageimage {width: 100%; "
      "display: block;  } td {vertical-align: top}  .title {text-align: center; color: #fe9; font-size: 18px; "
      "font-family: Arial; padding-top: 5px;}</style><body class=\"row\"><div class=\"title\" id=\"title\"></div>"
      "<div id=\"container\" class=\"sortable\">";
  // The thumbnail strip: zoom 12, one page a sheet.
  auto one = canvas(1);
  EXPECT_EQ(rtl::UTF16ToUTF8(GeneratePrintPreviewTemplate(one.get(), 12, 1, 1, false)),
            head +
                "<div class=\"page\" id=\"page1\" page=\"0\" style=\"width:95.28px;height:134.76px\"><img "
                "id=\"pageimage0\" class=\"pageimage\" page=\"0\" src=\"0\"/><div class=\"pagenum\">1</div></div></div>");
  // Two a sheet one above the other: the sheet turned, margin 12 px.
  auto two = canvas(2);
  EXPECT_EQ(rtl::UTF16ToUTF8(GeneratePrintPreviewTemplate(two.get(), 100, 1, 2, true)),
            "<style> body {margin: 18px 12px} .page {width: 1123px; height: 794px; margin: 12px 12px; } .pageimage "
            "{width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: center; color: #fe9; "
            "font-size: 18px; font-family: Arial; padding-top: 5px;}</style><body class=\"column\"><div "
            "class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">"
            "<div id=\"page1\" page=\"0\" class=\"page\"><div class=\"pagenum\">1</div><table width=\"100%\" "
            "height=\"100%\" cellspacing=\"0\"><tr height=\"50%\"><td width=\"100%\" style=\"border-bottom: solid "
            "#ea5 1px\"><img id=\"pageimage0\" class=\"pageimage\" page=\"0\" src=\"0\"/></td></tr><tr "
            "height=\"50%\"><td width=\"100%\"><img id=\"pageimage1\" class=\"pageimage\" page=\"1\" "
            "src=\"1\"/></td></tr></table></div></div>");
  // Five pages four a sheet: two sheets, the second naming pages 4 to 7.
  auto five = canvas(5);
  std::string s = rtl::UTF16ToUTF8(GeneratePrintPreviewTemplate(five.get(), 12, 2, 2, false));
  EXPECT_NE(s.find("<div id=\"page2\" class=\"page\" page=\"1\" ><div class=\"pagenum\">2</div><table cellspacing=\"0\" "
                   "style=\"height: 100%; \"><tr height=\"50%\"><td width=\"50%\" style=\"border-bottom: solid #ea5 "
                   "1px;border-right: solid #ea5 1px;\"><img id=\"pageimage4\""),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("src=\"7\"/></td></tr></table></div></div>"), std::string::npos) << s;
  EXPECT_EQ(s.find("id=\"page3\""), std::string::npos);
  // Six pages six a sheet: exactly one sheet.
  auto six = canvas(6);
  s = rtl::UTF16ToUTF8(GeneratePrintPreviewTemplate(six.get(), 12, 3, 2, false));
  EXPECT_NE(s.find("<div id=\"page1\" class=\"page\" page=\"0\"><div class=\"pagenum\">1</div><table cellspacing=\"0\" "
                   "style=\"height: 100%\"><tr height=\"50%\"><td width=\"33.3%\""),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("id=\"page2\""), std::string::npos);
  EXPECT_NE(s.find("src=\"5\"/></td></tr></table></div></div>"), std::string::npos);
  // Any other sum: the head alone.
  EXPECT_EQ(rtl::UTF16ToUTF8(GeneratePrintPreviewTemplate(six.get(), 12, 3, 3, false)).size(), head.size());
}

}  // namespace

namespace {

// A "PDF" exporter for the tests: the page sizes as text.
class TTextExporter : public THtPagedExporter {
 public:
  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override { FText = "%PDF"; }
  void EndDocument() override { FText += "\n"; }
  bool RenderPage(const THtMetaList* M, int32_t W, int32_t H) override {
    THtPagedExporter::RenderPage(M, W, H);
    FText += " " + std::to_string(W) + "x" + std::to_string(H) + ":" + std::to_string(M ? M->Count() : -1);
    return true;
  }
  void SavetoStream(TStream& S) override { S.WriteBuffer(FText.data(), int64_t(FText.size())); }

 private:
  std::string FText;
};
const THtPagedExporterClass TextExporterClass = THtPagedExporterClass::Of<TTextExporter>(u"TTextExporter");

class TPrintingCanvas : public TRecCanvas {
 public:
  bool Print(TObject*, const String& Title) override {
    RecLog().push_back("Print " + rtl::UTF16ToUTF8(Title) + " " + std::to_string(PageCount()) +
                       (PrintAsBitmap() ? " bitmap" : ""));
    return true;
  }
};

std::string AsText(const TBytes& B) { return std::string(B.begin(), B.end()); }

TEST(PageOutput, HTMLtoPDFPagesOnTheRecordingCanvas) {
  THtPagedExporter::RegisterExporter(u"PDF", &TextExporterClass);
  const THtCanvasClass* meta = THtMetaCanvas::ClassRef();
  // An empty text still makes one A4 page; a rule of the extra styles sets the page size.
  std::string s = AsText(HTMLtoPDF(u"", u"", meta));
  EXPECT_EQ(s.rfind("%PDF 794x1123:", 0), 0u) << s;
  EXPECT_EQ(std::count(s.begin(), s.end(), 'x'), 1);
  // Without a class and without a measuring canvas class there is nothing to page on.
  if (!RefCanvasClass) {
    try {
      HTMLtoPDF(u"<p>x</p>", u"", nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), SDefaultCanvasClassNull);
    }
    EXPECT_THROW(HTMLtoPDFFile(u"<p>x</p>", u"unused.pdf", nullptr), rtl::Exception);
  }
  s = AsText(HTMLtoPDF(u"<p>x</p>", u"@page{size:A5 landscape}", meta));
  EXPECT_EQ(s.rfind("%PDF 794x559:", 0), 0u) << s;
  std::string body;
  for (int i = 0; i < 150; ++i) body += "<p>line</p>";
  s = AsText(HTMLtoPDF(rtl::UTF8ToUTF16(body), u"", meta));
  EXPECT_GE(std::count(s.begin(), s.end(), 'x'), 2) << s;
}

TEST(PageOutput, PrintPagesADocumentOnce) {
  THtDocument doc;
  Parse(doc, "<title>Bericht</title><p>x</p>");
  TDocumentPager p(doc);
  TPrintingCanvas C;
  RecLog().clear();
  EXPECT_TRUE(p.Print(C, nullptr, false));
  EXPECT_EQ(C.PageCount(), 1);
  auto prints = RecLines("Print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0], "Print " + rtl::UTF16ToUTF8(doc.Title) + " 1");
  // Printing again does not page the document again.
  RecLog().clear();
  EXPECT_TRUE(p.Print(C, nullptr, true));
  EXPECT_TRUE(RecLines("BeginScene").empty());
  prints = RecLines("Print");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0], "Print " + rtl::UTF16ToUTF8(doc.Title) + " 1 bitmap");
  RecLog().clear();
}

TEST(PagePreview, SourcesNameRecordedPagesOnly) {
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.NewPage(coPortrait);
  for (const char16_t* bad : {u"", u"2", u"7", u"-1", u"1x", u"99999999999"})
    EXPECT_EQ(PreviewPageImage(C, bad, 100), nullptr) << rtl::UTF16ToUTF8(bad);
  std::unique_ptr<THtImage> img(PreviewPageImage(C, u"1", 100));
  EXPECT_NE(img, nullptr);
}

}  // namespace
