// The start of a DOCX document's style sheet: fixed rules, the first section's page, the
// "docpara" defaults, the page background and the closing rules.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

using namespace qv;

namespace {

// The styles part is added only when Styles is not empty, so a test can also cover a document
// without one. AsHTML is called for its effect: the conversion has run before a test reads the
// page fields.
std::unique_ptr<TDOCXDocument> LoadWith(const std::string& Body, const std::string& Styles = std::string()) {
  std::vector<qvtest::TZipEntryDesc> extra;
  if (!Styles.empty()) extra.push_back({"word/styles.xml", "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS + ">" + Styles + "</w:styles>", true});
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), extra));
  d->AsHTML();
  return d;
}

}  // namespace

TEST(DOCXStyleSheet, FirstSectionGivesPageSizeAndMargins) {
  auto d = LoadWith("<w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\""
                    " w:left=\"1800\" w:header=\"720\" w:footer=\"720\"/></w:sectPr>");
  // Twips become whole pixels by dividing by 15 and dropping the rest: 11906 / 15 = 793.7 gives
  // 793, and the left margin is 1800 / 15 = 120. The style sheet has the margins in points
  // instead, 1800 / 20 = 90.
  EXPECT_EQ(d->FPageWidth, 793);
  EXPECT_EQ(d->FPageHeight, 1122);
  EXPECT_EQ(d->FPageMargins.Left, 120);
  EXPECT_EQ(d->FPageMargins.Top, 96);
  EXPECT_EQ(d->FPageMargins.Right, 96);
  EXPECT_EQ(d->FPageMargins.Bottom, 96);
  EXPECT_EQ(d->FHeaderDistance, 48);
  EXPECT_EQ(d->FFooterDistance, 48);
  const String css = d->GetCSS();
  const size_t page = css.find(u"@page{size:");
  ASSERT_NE(page, String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u";margin-left:90pt;margin-right:72pt;margin-top:72pt;margin-bottom:72pt;}", page), String::npos) << rtl::UTF16ToUTF8(css);
  // The fixed rules come first.
  EXPECT_LT(css.find(u".pagenum:before {content:counter(page)}"), page);
  EXPECT_LT(css.find(u".docbody a, .part a {color:inherit;text-decoration:inherit} td {position: relative}"), page);
}

TEST(DOCXStyleSheet, PageWithoutMarginsAndBadSizes) {
  const String onlySize = LoadWith("<w:p/><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>")->GetCSS();
  EXPECT_NE(onlySize.find(u";margin:10mm 3mm;}"), String::npos) << rtl::UTF16ToUTF8(onlySize);
  // No section: A4 and the default margins.
  auto none = LoadWith("<w:p/>");
  EXPECT_EQ(none->FPageWidth, 793);
  EXPECT_NE(none->GetCSS().find(u";margin:10mm 3mm;}"), String::npos);
  // A side that is no number, zero, negative or below an inch is A4's side.
  for (const char* w : {"abc", "0", "-11906", "1000"}) {
    auto d = LoadWith(std::string("<w:p/><w:sectPr><w:pgSz w:w=\"") + w + "\" w:h=\"" + w + "\"/></w:sectPr>");
    EXPECT_EQ(d->FPageWidth, 793) << w;
    EXPECT_EQ(d->FPageHeight, 1122) << w;
  }
  // 12240 / 15 = 816, an accepted size that differs from the A4 fallback.
  EXPECT_EQ(LoadWith("<w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>")->FPageWidth, 816);
}

// The rule merges the document defaults with the default paragraph and character styles: 22
// half-points are 11pt, 160 twips are 8pt, and "both" becomes justify. The default table style's
// bold and the capitals of the non-default style must stay out. The top margin is set nowhere and
// is written as 0. The declarations are in alphabetical order.
TEST(DOCXStyleSheet, DocparaDefaultsFromDocDefaultsAndDefaultStyles) {
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>"
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultFont\"><w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Grid\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Other\"><w:rPr><w:caps/></w:rPr></w:style>";
  const String css = LoadWith("<w:p/>", styles)->GetCSS();
  const String rule = u".docpara {font-size:11pt;font-style:italic;margin-bottom:8pt;margin-top:0;text-align:justify;}";
  const size_t at = css.find(rule);
  ASSERT_NE(at, String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_LT(at, css.find(u".docpara{white-space:pre-wrap;tab-interval:48px;}"));
  EXPECT_LT(css.find(u"@page{size:"), at);
  // Without a styles part only the two margins.
  EXPECT_NE(LoadWith("<w:p/>")->GetCSS().find(u".docpara {margin-bottom:0;margin-top:0;}"), String::npos);
}

TEST(DOCXStyleSheet, PageBackgroundIsAParsedColour) {
  // The document is written out here because w:background stands beside w:body, while DocumentXML
  // is given only the content of the body.
  const std::string doc = "<?xml version=\"1.0\"?><w:document" + docxfix::kNS + "><w:background w:color=\"FF0000\"/><w:body><w:p/></w:body></w:document>";
  const String css = docxfix::Load(docxfix::Package(doc))->GetCSS();
  EXPECT_NE(css.find(u"body{background:#ff0000}"), String::npos) << rtl::UTF16ToUTF8(css);
  // Copied unparsed, this value would close the body rule and open another one.
  const std::string bad = "<?xml version=\"1.0\"?><w:document" + docxfix::kNS + "><w:background w:color=\"red}x{\"/><w:body><w:p/></w:body></w:document>";
  const String css2 = docxfix::Load(docxfix::Package(bad))->GetCSS();
  EXPECT_EQ(css2.find(u"}x{"), String::npos) << rtl::UTF16ToUTF8(css2);
}
