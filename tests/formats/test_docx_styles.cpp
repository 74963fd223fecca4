// The styles part as CSS classes: basedOn chains, linked styles, headings, hyperlinks, shared
// rules, table styles with conditional rules, the default cell margins, and the small writers
// of border, margin and property text.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_styles.h"

using namespace qv;

namespace {

// The styles part is written even when Styles is empty, so a test that needs a document without
// one builds its package itself.
std::unique_ptr<TDOCXDocument> LoadStyles(const std::string& Styles, const std::string& Body = "<w:p/>") {
  std::vector<qvtest::TZipEntryDesc> extra = {
      {"word/styles.xml", "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS + ">" + Styles + "</w:styles>", true}};
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), extra));
  d->AsHTML();
  return d;
}

std::string Style(const std::string& Id, const std::string& Inner, const std::string& Type = "paragraph") {
  return "<w:style w:type=\"" + Type + "\" w:styleId=\"" + Id + "\">" + Inner + "</w:style>";
}

std::string BasedOn(const std::string& Id) { return "<w:basedOn w:val=\"" + Id + "\"/>"; }

// The node classes are registered before the text is parsed. The caller owns the tree: with
// Node(...).get() it lives only until the end of the full expression, so the pointer must not be
// kept.
std::unique_ptr<THtXMLNode> Node(const String& XML) {
  RegisterDOCXNodeClasses();
  return THtXMLNode::CreateWithTag(XML, nullptr, &TDOCXNode::ClassRef);
}

}  // namespace

TEST(DOCXStyles, HeadingsWithoutTheirOwnSizeInherit) {
  const String css = LoadStyles(Style("Heading1", "<w:rPr><w:b/></w:rPr>") +
                                Style("heading2", "<w:pPr><w:spacing w:before=\"240\"/></w:pPr><w:rPr><w:sz w:val=\"28\"/></w:rPr>"))
                         ->GetCSS();
  // A heading without a size of its own gets font-size:inherit, and both headings get 0 for a
  // vertical margin they do not set. In the next rule 28 half-points are 14pt and 240 twips are
  // 12pt. The ids match as headings in either case, but the class keeps the id's spelling.
  EXPECT_NE(css.find(u".s_Heading1{font-size:inherit;font-weight:bold;margin-bottom:0;margin-top:0;}"), String::npos)
      << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u".s_heading2{font-size:14pt;margin-bottom:0;margin-top:12pt;}"), String::npos) << rtl::UTF16ToUTF8(css);
}

TEST(DOCXStyles, ClassNamesAndSharedRules) {
  auto d = LoadStyles(Style("My Style", "<w:rPr><w:i/></w:rPr>") + Style("Quote", "<w:rPr><w:caps/></w:rPr>") +
                          Style("Twin", "<w:rPr><w:i/></w:rPr>"),
                      "<w:p><w:pPr><w:pStyle w:val=\"Twin\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"Twin\"/></w:rPr><w:t>x</w:t></w:r></w:p>"
                      "<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr><w:r><w:t>q</w:t></w:r></w:p>");
  const String css = d->GetCSS();
  EXPECT_NE(css.find(u".s_My_Style{font-style:italic;}"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u".s_Quote{text-transform:uppercase;}"), String::npos) << rtl::UTF16ToUTF8(css);
  // The second style with the same declarations is an alias of the first: one rule, and both
  // the paragraph and the run name the first class.
  EXPECT_EQ(css.find(u".s_Twin"), String::npos) << rtl::UTF16ToUTF8(css);
  const String html = d->AsHTML();
  // The run names a style and so gets a span of its own. The run in the Quote paragraph has no
  // properties, and its text stands directly in the div.
  EXPECT_NE(html.find(u"<div class=\"docpara s_My_Style\"><span class=\"s_My_Style\">x</span></div>"), String::npos)
      << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"<div class=\"docpara s_Quote\">q</div>"), String::npos) << rtl::UTF16ToUTF8(html);
}

TEST(DOCXStyles, TableStyleWritesItsConditionalRules) {
  auto d = LoadStyles(Style("T", "<w:tblPr><w:jc w:val=\"center\"/></w:tblPr>"
                                 "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
                                 "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
                                 "<w:tblStylePr w:type=\"firstCol\"><w:tcPr><w:shd w:fill=\"00FF00\"/></w:tcPr><w:rPr><w:i/></w:rPr></w:tblStylePr>",
                            "table"));
  const String css = d->GetCSS();
  // The expected text is one unbroken piece, so it also shows that band1Horz, which lies between
  // the two other conditions, writes no rule. firstRow selects the cells of the first row and
  // firstCol the first cell of each row. The cell's shading comes before the run's italics, as in
  // the file.
  EXPECT_NE(css.find(u".s_T{text-align:center;}\n.s_T  tr:first-child > td {font-weight: bold;} \n"
                     u".s_T  td:first-child {background-color: #00ff00;font-style: italic;} \n"),
            String::npos)
      << rtl::UTF16ToUTF8(css);
  // The style lacks w:default, so it does not become the document's default table style.
  EXPECT_EQ(d->FDefaultTableStyle, nullptr);
}

TEST(DOCXStyles, BasedOnChainsApplyTheFarthestFirst) {
  // A is based on B, B on C; C is defined last, so its merged properties are found on the way.
  const String css = LoadStyles(Style("A", BasedOn("B") + "<w:rPr><w:sz w:val=\"24\"/></w:rPr>") +
                                Style("B", BasedOn("C") + "<w:rPr><w:color w:val=\"00FF00\"/></w:rPr>") +
                                Style("C", "<w:rPr><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/><w:u/></w:rPr>") +
                                Style("D", BasedOn("B") + "<w:rPr><w:i/></w:rPr>") +
                                Style("E", BasedOn("Missing") + "<w:rPr><w:strike/></w:rPr>"))
                         ->GetCSS();
  // For A, C first gives red, 20 / 2 = 10pt and underline, then B turns the colour green, and last
  // A sets 24 / 2 = 12pt. D takes the same chain through B and adds italics. E's base does not
  // exist, which leaves E with its own property only.
  for (const char16_t* rule : {u".s_A{color:#00ff00;font-size:12pt;text-decoration:underline;}",
                               u".s_B{color:#00ff00;font-size:10pt;text-decoration:underline;}",
                               u".s_C{color:#ff0000;font-size:10pt;text-decoration:underline;}",
                               u".s_D{color:#00ff00;font-size:10pt;font-style:italic;text-decoration:underline;}",
                               u".s_E{text-decoration:line-through;}"})
    EXPECT_NE(css.find(rule), String::npos) << rtl::UTF16ToUTF8(rule) << "\n" << rtl::UTF16ToUTF8(css);
}

TEST(DOCXStyles, LongChainsAndCyclesEnd) {
  // 50 styles in one chain, the farthest setting italics: every style gets it, whichever
  // order the styles come in.
  std::string forward, backward;
  // c49 ends the chain and alone sets a property. forward lists c0 first, and backward is built by
  // putting each style in front, so it lists c49 first.
  for (int i = 0; i < 50; ++i) {
    const std::string inner = i == 49 ? "<w:rPr><w:i/></w:rPr>" : BasedOn("c" + std::to_string(i + 1));
    forward += Style("c" + std::to_string(i), inner);
    backward = Style("c" + std::to_string(i), inner) + backward;
  }
  struct {
    const std::string& Styles;
    const char16_t* Class;  // the first style of the chain in the part: the others are its aliases
  } orders[] = {{forward, u"s_c0"}, {backward, u"s_c49"}};
  for (const auto& o : orders) {
    auto d = LoadStyles(o.Styles, "<w:p><w:pPr><w:pStyle w:val=\"c0\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>");
    const String css = d->GetCSS();
    EXPECT_NE(css.find(u"." + String(o.Class) + u"{font-style:italic;}"), String::npos) << rtl::UTF16ToUTF8(css);
    // The first and the last match are the same, so the fifty styles share a single rule.
    EXPECT_EQ(css.find(u"{font-style:italic;}"), css.rfind(u"{font-style:italic;}"));
    EXPECT_NE(d->AsHTML().find(u"<div class=\"docpara " + String(o.Class) + u"\">"), String::npos);
  }
  // A cycle ends where it returns: X takes Y's properties under its own, Y takes X's under its own.
  const String css = LoadStyles(Style("X", BasedOn("Y") + "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>") +
                                Style("Y", BasedOn("X") + "<w:rPr><w:color w:val=\"0000FF\"/><w:b/></w:rPr>") +
                                Style("Z", BasedOn("Z") + "<w:rPr><w:caps/></w:rPr>"))
                         ->GetCSS();
  // X keeps its own red over Y's blue and takes only the bold from it. Z, based on itself, ends
  // with just its own capitals.
  EXPECT_NE(css.find(u".s_X{color:#ff0000;font-weight:bold;}"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u".s_Y{color:#0000ff;font-weight:bold;}"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u".s_Z{text-transform:uppercase;}"), String::npos) << rtl::UTF16ToUTF8(css);
}

TEST(DOCXStyles, LinkedStyleHyperlinkAndDefaultCellMargins) {
  auto d = LoadStyles(Style("Para", "<w:link w:val=\"ParaChar\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>") +
                          Style("ParaChar", BasedOn("Base") + "<w:rPr><w:i/></w:rPr>", "character") +
                          Style("Base", "<w:rPr><w:caps/></w:rPr>", "character") +
                          Style("Hyperlink", "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/><w:b/></w:rPr>", "character") +
                          "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Grid\"><w:tblPr><w:tblCellMar>"
                          "<w:top w:w=\"0\" w:type=\"dxa\"/><w:start w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"-20\" w:type=\"dxa\"/>"
                          "<w:end w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>");
  const String css = d->GetCSS();
  // The linked style's own italics, not its base's capitals.
  EXPECT_NE(css.find(u".s_Para{font-style:italic;text-align:center;}"), String::npos) << rtl::UTF16ToUTF8(css);
  // The colour and the underline of the Hyperlink style are left out of its class, and only the
  // bold remains.
  EXPECT_NE(css.find(u".s_Hyperlink{font-weight:bold;}"), String::npos) << rtl::UTF16ToUTF8(css);
  ASSERT_NE(d->FDefaultTableStyle, nullptr);
  // 108 twips are 108 / 20 = 5.4pt. start and end are written as left and right, and the negative
  // bottom margin becomes 0, since CSS padding cannot be negative.
  const size_t cells = css.find(u".docbody td, .docbody th, .part td, .part th {padding-top:0pt;padding-left:5.4pt;padding-bottom:0pt;padding-right:5.4pt;}");
  ASSERT_NE(cells, String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_LT(cells, css.find(u"body,table {font-size: 10pt;}"));
}

TEST(DOCXStyles, FindStyleIsExact) {
  // Two ids differ only in case and one occurs twice. The first Normal is empty and the second has
  // italics, so the tests can tell which one was found.
  auto d = LoadStyles(Style("Normal", "") + Style("normal", "<w:rPr><w:b/></w:rPr>") + Style("Normal", "<w:rPr><w:i/></w:rPr>"));
  ASSERT_NE(d->FindStyle(u"normal"), nullptr);
  EXPECT_NE(d->FindStyle(u"normal")->NodebyName(u"w:rPr/w:b"), nullptr);
  // The first style of an id is the one found.
  EXPECT_EQ(d->FindStyle(u"Normal")->NodebyName(u"w:rPr"), nullptr);
  EXPECT_EQ(d->FindStyle(u"NORMAL"), nullptr);
  EXPECT_EQ(d->FindStyle(u""), nullptr);
  EXPECT_EQ(LoadStyles("")->FindStyle(u"Normal"), nullptr);
  // Without a styles part a style element still makes its class; its base is not found.
  auto bare = docxfix::Load(docxfix::Package(docxfix::DocumentXML("<w:p/>")));
  EXPECT_EQ(bare->FindStyle(u"Y"), nullptr);
  // The style node is destroyed at the end of this statement, so the rule read on the next line
  // must already be held by FStyleIndexer.
  bare->StyleCSS(Node(u"<w:style w:styleId=\"X\"><w:basedOn w:val=\"Y\"/><w:rPr><w:b/></w:rPr></w:style>").get(), false);
  EXPECT_NE(bare->FStyleIndexer->GetCSS().find(u".s_X{font-weight:bold;}"), String::npos);
}

TEST(DOCXStyles, BorderAndMarginText) {
  // Border sizes are in eighths of a point: 4 / 8 = 0.5pt and 12 / 8 = 1.5pt. A double line is
  // written as solid. A colour that is auto, absent or unreadable becomes black, and an unreadable
  // size becomes 0pt. nil and none drop the size and the colour.
  struct {
    const char16_t *XML, *CSS;
  } borders[] = {
      {u"<w:top w:val=\"double\" w:sz=\"4\" w:color=\"FF0000\"/>", u"solid #ff0000 0.5pt"},
      {u"<w:top w:val=\"dashed\" w:sz=\"12\" w:color=\"auto\"/>", u"dashed black 1.5pt"},
      {u"<w:top w:val=\"dotted\" w:sz=\"8\"/>", u"dotted black 1pt"},
      {u"<w:top w:val=\"nil\" w:sz=\"8\" w:color=\"FF0000\"/>", u"none"},
      {u"<w:top w:val=\"none\"/>", u"none"},
      {u"<w:top w:val=\"single\" w:sz=\"x\" w:color=\"nonsense\"/>", u"solid black 0pt"},
  };
  for (const auto& c : borders) EXPECT_EQ(BorderValueCSS(Node(c.XML).get()), c.CSS) << rtl::UTF16ToUTF8(c.XML);
  // w:between has no matching CSS side and is skipped.
  EXPECT_EQ(BordersCSS(Node(u"<w:pBdr><w:start w:val=\"single\" w:sz=\"4\"/><w:between w:val=\"single\"/>"
                            u"<w:bottom w:val=\"nil\"/></w:pBdr>").get()),
            u"border-left: solid black 0.5pt;border-bottom: none;");
  // The sides come out in file order, not in CSS order. A negative width becomes 0, and w:other,
  // which is no side, writes nothing.
  EXPECT_EQ(CellMarginsCSS(Node(u"<w:tcMar><w:right w:w=\"100\"/><w:left w:w=\"-100\"/><w:other w:w=\"1\"/></w:tcMar>").get()),
            u"padding-right:5pt;padding-left:0pt;");
}

// Indents and spacing are twips divided by 20: 720 is 36pt, and a hanging indent of 360 is a
// text-indent of -18pt. Unlike cell margins, a left indent may be negative. With lineRule exact
// the line height is a length, 300 / 20 = 15pt. Switches set to 0 or false write nothing, and
// neither does a shading fill of auto. Spaces are compared too, so the leading ones belong to the
// expected text.
TEST(DOCXStyles, PropertiesText) {
  struct {
    const char16_t *XML, *CSS;
  } cases[] = {
      {u"<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>", u" margin-left: 36pt; text-indent: -18pt;"},
      {u"<w:pPr><w:ind w:start=\"-360\" w:end=\"200\" w:firstLine=\"240\"/></w:pPr>", u" margin-left: -18pt; margin-right: 10pt; text-indent: 12pt;"},
      {u"<w:pPr><w:spacing w:before=\"120\" w:after=\"0\" w:line=\"240\"/></w:pPr>", u" margin-top: 6pt; margin-bottom: 0pt;line-height: 1.2;"},
      {u"<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"auto\"/></w:pPr>", u" line-height: 1.7;"},
      {u"<w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr>", u" line-height: 15pt;"},
      {u"<w:pPr><w:jc w:val=\"both\"/><w:textAlignment w:val=\"center\"/><w:keepLines/><w:pageBreakBefore w:val=\"0\"/></w:pPr>",
       u"text-align: justify;vertical-align: middle; page-break-inside: avoid;"},
      {u"<w:rPr><w:b/><w:i w:val=\"0\"/><w:u w:val=\"single\"/><w:caps w:val=\"false\"/><w:smallCaps/><w:sz w:val=\"21\"/></w:rPr>",
       u"font-weight: bold;text-decoration: underline; font-variant: small-caps;font-size: 10.5pt;"},
      {u"<w:rPr><w:color w:val=\"auto\"/><w:highlight w:val=\"darkYellow\"/><w:shd w:fill=\"auto\"/><w:vertAlign w:val=\"subscript\"/></w:rPr>",
       u"color:black;background-color: #808000;vertical-align: sub;"},
      {u"<w:tcPr><w:tcW w:w=\"50%}&lt;/style&gt;pt\" w:type=\"pct\"/><w:shd w:fill=\"FF0000\"/><w:gridSpan w:val=\"2\"/></w:tcPr>",
       u"width:50%}</style>pt;background-color: #ff0000;"},
  };
  for (const auto& c : cases) EXPECT_EQ(PropertiesCSS(Node(c.XML).get(), nullptr), c.CSS) << rtl::UTF16ToUTF8(c.XML);
  // Text from the file cannot leave a rule or the style element.
  EXPECT_EQ(CSSRuleText(u"width:50%}</style>pt;"), u"width:50%\\7d \\3c /style>pt;");
}

TEST(DOCXStyles, TabsOfTheBasedOnStyle) {
  const String html = LoadStyles(Style("Base", "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/></w:tabs></w:pPr>") +
                                     Style("Child", BasedOn("Base") + "<w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"2880\"/></w:tabs></w:pPr>"),
                                 "<w:p><w:pPr><w:pStyle w:val=\"Child\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>")
                          ->AsHTML();
  // The child's tabs are added to those of its base, not put in their place, and the base's come
  // first: 1440 / 15 = 96px, then 2880 / 15 = 192px.
  EXPECT_NE(html.find(u"tab-stops:left 96px right 192px ;"), String::npos) << rtl::UTF16ToUTF8(html);
}

TEST(DOCXStyles, HostileChainsAndIds) {
  // 5,000 styles, each based on and linked to the next: every one gets its rule.
  std::string styles;
  // Each style has a different size, so none can become an alias of another and each needs its own
  // rule. Its own size must also win over the whole chain behind it: c0 has 2 half-points, or 1pt,
  // and c4999 has 5001, or 2500.5pt. The last style refers to c5000, which does not exist.
  for (int i = 0; i < 5000; ++i)
    styles += Style("c" + std::to_string(i), BasedOn("c" + std::to_string(i + 1)) + "<w:link w:val=\"c" + std::to_string(i + 1) +
                                                 "\"/><w:rPr><w:sz w:val=\"" + std::to_string(i + 2) + "\"/></w:rPr>");
  const String css = LoadStyles(styles)->GetCSS();
  EXPECT_NE(css.find(u".s_c0{font-size:1pt;}"), String::npos);
  EXPECT_NE(css.find(u".s_c4999{font-size:2500.5pt;}"), String::npos);
  // A long id of odd characters: the rule and the paragraph name one and the same class.
  std::string id;
  // The id is already escaped for XML. One repeat stands for eight characters: the letter, the
  // space and six others that each become an underscore with two hex digits, so it adds 2 + 6 * 3
  // = 20 characters to the class name.
  for (int i = 0; i < 1000; ++i) id += "a &lt;&amp;&quot;{}\xc3\xa9";
  auto d = LoadStyles(Style(id, "<w:rPr><w:b/></w:rPr>"), "<w:p><w:pPr><w:pStyle w:val=\"" + id + "\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>");
  const String html = d->AsHTML();
  const size_t at = html.find(u"<div class=\"docpara s_a_");
  ASSERT_NE(at, String::npos);
  const size_t start = at + 20;  // after <div class="docpara
  const String cls = html.substr(start, html.find(u'"', start) - start);
  EXPECT_GT(cls.size(), 10000u);
  // These are the characters StyleClassName may write, so the name needs no escaping in the
  // attribute or in the selector.
  EXPECT_EQ(cls.find_first_not_of(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), String::npos);
  EXPECT_NE(d->GetCSS().find(u"." + cls + u"{font-weight:bold;}"), String::npos);
}
