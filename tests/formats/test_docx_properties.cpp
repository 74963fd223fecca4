// Property elements of a DOCX part as CSS declarations: run, paragraph and cell properties, the
// border routines, highlight colours, the style element of a node and a run's style.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_runs.h"

using namespace qv;

namespace {

// The declarations ParseStyle adds to Start for the property element XML.
String Props(const String& XML, bool IgnoreRunProps = false, const String& Start = String()) {
  // No document is created here to set up the node classes, so they are registered before the XML
  // is parsed. The null document leaves ParseStyle with the element alone, without styles or a
  // theme. Declarations come out in order of their names, not in the order of the children, and
  // the expected texts below rely on that.
  RegisterDOCXNodeClasses();
  auto node = THtXMLNode::CreateWithTag(XML, nullptr, &TDOCXNode::ClassRef);
  TCSSStyleSet style;
  // A set that already has declarations stands for what a style gave before the element's own
  // properties are added.
  if (!Start.empty()) style.SetAsString(Start);
  TDOCXNode::ParseStyle(node.get(), style, nullptr, IgnoreRunProps);
  return style.AsString();
}

}  // namespace

// Children are applied in document order to one set. Some cases depend on a neighbour: a text
// direction drops the nowrap, hanging wins over firstLine, and an atLeast line height appears only
// once a font size is known, as 12pt * 1.2 = 14.4pt. A right indent becomes padding while an end
// indent becomes a margin, so both can stand together.
TEST(DOCXProperties, ChildrenBecomeDeclarations) {
  struct {
    // The fragments declare no namespace; the w: prefix in the element names is enough. An empty
    // CSS means that the element adds no declaration. Lengths are twips, so 2880 / 20 is 144pt,
    // and font sizes are half-points, so 21 is 10.5pt.
    const char16_t *XML, *CSS;
  } cases[] = {
      // A later child overrides an earlier one; "0" turns bold off.
      {u"<w:rPr><w:b/><w:b w:val=\"0\"/></w:rPr>", u"font-weight:normal;"},
      {u"<w:rPr><w:b w:val=\"off\"/><w:i/></w:rPr>", u"font-style:italic;font-weight:normal;"},
      // Every underline kind is one underline; a strike that is off clears the decoration.
      {u"<w:rPr><w:u w:val=\"double\"/></w:rPr>", u"text-decoration:underline;"},
      {u"<w:rPr><w:u/><w:strike w:val=\"false\"/></w:rPr>", u""},
      {u"<w:rPr><w:u w:val=\"none\"/></w:rPr>", u"text-decoration:none;"},
      {u"<w:rPr><w:sz w:val=\"21\"/></w:rPr>", u"font-size:10.5pt;"},
      {u"<w:rPr><w:caps/><w:smallCaps/></w:rPr>", u"font-variant:small-caps;text-transform:uppercase;"},
      {u"<w:rPr><w:caps/><w:caps w:val=\"0\"/></w:rPr>", u""},
      {u"<w:rPr><w:color w:val=\"auto\"/></w:rPr>", u"color:black;"},
      {u"<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>", u"color:#ff0000;"},
      {u"<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>", u"vertical-align:super;"},
      {u"<w:rPr><w:vanish/></w:rPr>", u"display:none;"},
      {u"<w:rPr><w:vanish w:val=\"0\"/><w:webHidden w:val=\"false\"/></w:rPr>", u""},
      {u"<w:rPr><w:emboss/></w:rPr>", u"text-shadow:1px 1px 2px white;"},
      {u"<w:rPr><w:rtl/></w:rPr>", u"direction:rtl;"},
      {u"<w:pPr><w:jc w:val=\"end\"/></w:pPr>", u"text-align:right;"},
      {u"<w:pPr><w:jc w:val=\"both\"/></w:pPr>", u"text-align:justify;"},
      {u"<w:pPr><w:jc w:val=\"distribute\"/></w:pPr>", u"text-align:left;"},
      {u"<w:pPr><w:keepLines/><w:pageBreakBefore/></w:pPr>", u"page-break-before:always;page-break-inside:avoid;"},
      {u"<w:pPr><w:textAlignment w:val=\"center\"/></w:pPr>", u"vertical-align:middle;"},
      {u"<w:pPr><w:textAlignment w:val=\"baseline\"/></w:pPr>", u""},
      {u"<w:tcPr><w:textDirection w:val=\"btLr\"/></w:tcPr>", u"writing-mode:sideways-lr;"},
      {u"<w:tcPr><w:textDirection w:val=\"tbRl\"/><w:vAlign w:val=\"bottom\"/></w:tcPr>", u"vertical-align:bottom;writing-mode:vertical-lr;"},
      {u"<w:tcPr><w:noWrap/></w:tcPr>", u"white-space:nowrap;"},
      {u"<w:tcPr><w:noWrap/><w:textDirection w:val=\"btLr\"/></w:tcPr>", u"writing-mode:sideways-lr;"},
      {u"<w:tcPr><w:tcW w:w=\"2880\" w:type=\"dxa\"/></w:tcPr>", u"width:144pt;"},
      {u"<w:tcPr><w:tcW w:w=\"0\" w:type=\"dxa\"/></w:tcPr>", u""},
      // Indentation: a negative left indent is 0, a negative start stays; hanging is negative.
      {u"<w:pPr><w:ind w:left=\"-360\"/></w:pPr>", u"margin-left:0pt;"},
      {u"<w:pPr><w:ind w:start=\"-360\"/></w:pPr>", u"margin-left:-18pt;"},
      {u"<w:pPr><w:ind w:hanging=\"360\" w:firstLine=\"720\"/></w:pPr>", u"text-indent:-18pt;"},
      {u"<w:pPr><w:ind w:firstLine=\"720\" w:right=\"200\" w:end=\"-20\"/></w:pPr>", u"margin-right:-1pt;padding-right:10pt;text-indent:36pt;"},
      // Line spacing.
      {u"<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"auto\"/></w:pPr>", u"line-height:1.7;"},
      {u"<w:pPr><w:spacing w:line=\"200\"/></w:pPr>", u"line-height:1.2;"},
      {u"<w:pPr><w:spacing w:line=\"240\" w:lineRule=\"exact\"/></w:pPr>", u"line-height:1.2;"},
      {u"<w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr>", u"line-height:15pt;"},
      {u"<w:pPr><w:spacing w:before=\"120\" w:after=\"240\"/></w:pPr>", u"margin-bottom:12pt;margin-top:6pt;"},
      {u"<w:pPr><w:spacing w:line=\"200\" w:lineRule=\"atLeast\"/></w:pPr>", u""},
      {u"<w:pPr><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:spacing w:line=\"200\" w:lineRule=\"atLeast\"/></w:pPr>", u"font-size:12pt;line-height:14.4pt;"},
      // Character spacing inside run properties is not paragraph spacing.
      {u"<w:rPr><w:spacing w:val=\"20\" w:before=\"120\" w:line=\"480\"/></w:rPr>", u""},
      // Shading: white never adds a background.
      {u"<w:pPr><w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/></w:pPr>", u""},
      {u"<w:pPr><w:shd w:fill=\"FFFF00\"/><w:shd w:fill=\"FFFFFF\"/></w:pPr>", u"background-color:#ffffff;"},
      {u"<w:pPr><w:shd w:fill=\"auto\"/></w:pPr>", u""},
      // Nested property elements.
      {u"<w:pPr><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPr>", u"text-align:center;"},
      {u"<w:tblPr><w:tcPr><w:rPr><w:b/></w:rPr></w:tcPr></w:tblPr>", u"font-weight:bold;"},
      {u"<w:tcPr><w:rPr><w:b/></w:rPr></w:tcPr>", u"font-weight:bold;"},
      // Unknown elements and letters outside the table.
      {u"<w:rPr><w:kern w:val=\"28\"/><w:zzz/><w:Bogus/></w:rPr>", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Props(c.XML), c.CSS) << rtl::UTF16ToUTF8(c.XML);
}

// An element that switches something off has to change what is already in the set. Bold off is
// written as normal, because leaving it out would keep the earlier bold.
TEST(DOCXProperties, LaterPropertiesOverrideTheSetTheyAreAddedTo) {
  EXPECT_EQ(Props(u"<w:rPr><w:b w:val=\"0\"/></w:rPr>", false, u"font-weight:bold"), u"font-weight:normal;");
  // Strike and underline share the one text-decoration value, so a strike that is off takes an
  // earlier underline away too.
  EXPECT_EQ(Props(u"<w:rPr><w:strike w:val=\"0\"/></w:rPr>", false, u"text-decoration:underline"), u"");
  // White shading adds nothing to an empty set but does replace a background that is already
  // there, so a white paragraph can cover its style's colour.
  EXPECT_EQ(Props(u"<w:pPr><w:shd w:fill=\"FFFFFF\"/></w:pPr>", false, u"background-color:#ff0000"), u"background-color:#ffffff;");
}

// The flag drops both the nested run properties and the highlight that stands directly in the
// paragraph properties, while the alignment stays.
TEST(DOCXProperties, HighlightOnlyWhereRunPropertiesCount) {
  const String xml = u"<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:highlight w:val=\"yellow\"/><w:b/></w:rPr><w:highlight w:val=\"red\"/></w:pPr>";
  // A paragraph with text ignores its mark's properties and its highlight.
  EXPECT_EQ(Props(xml, true), u"text-align:center;");
  // An empty paragraph is coloured by them.
  EXPECT_EQ(Props(xml, false), u"background-color:#ff0000;font-weight:bold;text-align:center;");
}

// These names cannot be passed on as CSS names, because CSS gives some of them other colours: its
// green is #008000 and its lightgray #d3d3d3. A name outside the table gives an empty colour.
TEST(DOCXProperties, HighlightNamesAreWordsColours) {
  struct {
    const char16_t *Name, *Color;
  } cases[] = {{u"darkYellow", u"#808000"}, {u"darkGray", u"#808080"},  {u"lightGray", u"#c0c0c0"},
               {u"darkCyan", u"#008080"},   {u"darkMagenta", u"#800080"}, {u"green", u"#00ff00"},
               {u"yellow", u"#ffff00"},     {u"notAColour", u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(HighlightColor(c.Name), c.Color) << rtl::UTF16ToUTF8(c.Name);
    const String css = Props(u"<w:rPr><w:highlight w:val=\"" + String(c.Name) + u"\"/></w:rPr>");
    // An empty expected colour also means no declaration at all, rather than a background without
    // a value.
    EXPECT_EQ(css, *c.Color ? u"background-color:" + String(c.Color) + u";" : String()) << rtl::UTF16ToUTF8(c.Name);
  }
  // The value none is treated like an unknown name and leaves the set unchanged.
  EXPECT_EQ(Props(u"<w:rPr><w:highlight w:val=\"none\"/></w:rPr>"), u"");
}

// Four equal sides become one border declaration; otherwise the sides are written one by one.
// Widths are eighths of a point: 4 is 0.5pt, 8 is 1pt and 12 is 1.5pt.
TEST(DOCXProperties, BordersFoldIntoOneDeclarationWhenEqual) {
  EXPECT_EQ(Props(u"<w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:left w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/>"
                  u"<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/><w:right w:val=\"single\" w:sz=\"4\" w:color=\"auto\"/></w:pBdr></w:pPr>"),
            u"border:solid black 0.5pt;");
  // Start and end are left and right; between borders are ignored; unequal sides stay.
  EXPECT_EQ(Props(u"<w:tcPr><w:tcBorders><w:top w:val=\"double\" w:sz=\"12\" w:color=\"00FF00\"/><w:start w:val=\"nil\"/>"
                  u"<w:between w:val=\"single\"/><w:end w:val=\"threeDEmboss\" w:sz=\"8\"/></w:tcBorders></w:tcPr>"),
            u"border-left:none;border-right:groove #000000 1pt;border-top:double #00ff00 1.5pt;");
  // The width has at most one decimal, so 6 / 8 = 0.75 is written as 0.8pt, and a border without a
  // size gets 0pt. An absent colour is #000000, while auto and a value that is no colour are
  // black. A line kind without a CSS counterpart, such as wave, is drawn solid.
  struct {
    const char16_t *XML, *CSS;
  } cases[] = {{u"<w:bottom w:val=\"dotted\" w:sz=\"6\" w:color=\"FF0000\"/>", u"dotted #ff0000 0.8pt"},
               {u"<w:bottom w:val=\"threeDEngrave\"/>", u"ridge #000000 0pt"},
               {u"<w:bottom w:val=\"inset\" w:color=\"auto\" w:sz=\"16\"/>", u"inset black 2pt"},
               {u"<w:bottom w:val=\"wave\" w:color=\"bad;color:red\"/>", u"solid black 0pt"},
               {u"<w:bottom w:val=\"none\" w:sz=\"8\"/>", u"none"}};
  for (const auto& c : cases) {
    // The node is made without a DOCX class, as BorderToCSS takes a plain XML node. It returns the
    // value alone, with no property name or semicolon, so the caller chooses the side.
    auto node = THtXMLNode::CreateWithTag(c.XML, nullptr);
    EXPECT_EQ(BorderToCSS(node.get()), c.CSS) << rtl::UTF16ToUTF8(c.XML);
  }
}

// A direct font name wins over the theme reference beside it.
TEST(DOCXProperties, FontsComeFromTheNameOrTheThemeAndAreQuoted) {
  EXPECT_EQ(Props(u"<w:rPr><w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"/></w:rPr>"), u"font-family:'Arial';");
  // Without a theme part a theme reference passes unchanged.
  RegisterDOCXNodeClasses();
  // This document has nothing loaded, so there is no theme to look the reference up in. Props
  // cannot cover this case because it passes a null document.
  TDOCXDocument d;
  auto node = THtXMLNode::CreateWithTag(u"<w:rPr><w:rFonts w:hAnsiTheme=\"minorHAnsi\"/></w:rPr>", nullptr, &TDOCXNode::ClassRef);
  TCSSStyleSet style;
  TDOCXNode::ParseStyle(node.get(), style, &d, false);
  EXPECT_EQ(style.AsString(), u"font-family:'minorHAnsi';");
  // A hostile name cannot end the value or the attribute.
  EXPECT_EQ(Props(u"<w:rPr><w:rFonts w:ascii=\"x';}&quot;&lt;b\"/></w:rPr>"), u"font-family:'x\\27 ;}\\22 \\3c b';");
}

// A number that does not fit or is no number counts as 0, so no infinity or NaN reaches the CSS.
// The largest line value is 2147483647 / 20 = 107374182.35pt. The lowest hanging value turns
// positive when negated, 2147483648, which a 32-bit integer cannot hold, so the sign has to change
// in a wider type.
TEST(DOCXProperties, HostileValuesGiveFiniteCSS) {
  struct {
    const char16_t *XML, *CSS;
  } cases[] = {
      {u"<w:rPr><w:sz w:val=\"99999999999\"/></w:rPr>", u"font-size:0pt;"},
      {u"<w:rPr><w:sz w:val=\"-1e400\"/></w:rPr>", u"font-size:0pt;"},
      {u"<w:rPr><w:sz w:val=\"NaN\"/></w:rPr>", u"font-size:0pt;"},
      {u"<w:pPr><w:spacing w:line=\"2147483647\" w:lineRule=\"exact\"/></w:pPr>", u"line-height:107374182.35pt;"},
      {u"<w:pPr><w:spacing w:line=\"-2147483648\"/></w:pPr>", u"line-height:1.2;"},
      {u"<w:pPr><w:ind w:left=\"1e400pt\" w:hanging=\"-2147483648\"/></w:pPr>", u"margin-left:0pt;text-indent:107374182.4pt;"},
      {u"<w:pPr><w:shd w:fill=\"red;position:fixed\"/></w:pPr>", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Props(c.XML), c.CSS) << rtl::UTF16ToUTF8(c.XML);
  const String big(10000, u'9');
  // The bound of 64 characters shows that the 10000 digits are not copied into the output, neither
  // as a size nor as a colour.
  EXPECT_EQ(Props(u"<w:rPr><w:sz w:val=\"" + big + u"\"/><w:color w:val=\"" + big + u"\"/></w:rPr>").size() < 64, true);
}

// Property elements inside property elements are followed by depth, so the bound keeps a deeply
// nested file from using up the stack.
TEST(DOCXProperties, NestedPropertyElementsAreFollowedToABoundedDepth) {
  // Builds Depth property elements inside one another with a bold at the centre, which shows
  // whether the innermost one was reached.
  auto nested = [](int Depth) {
    String xml;
    for (int i = 0; i < Depth; ++i) xml += u"<w:pPr>";
    xml += u"<w:b/>";
    for (int i = 0; i < Depth; ++i) xml += u"</w:pPr>";
    return xml;
  };
  // The outermost element is the one handed to ParseStyle, so one more than the bound still has
  // its innermost content read.
  EXPECT_EQ(Props(nested(TDOCXNode::MaxPropertyNesting + 1)), u"font-weight:bold;");
  // Content below the bound is dropped without an error.
  EXPECT_EQ(Props(nested(1000)), u"");
}

// The character style is applied first and the run's own properties after it, so the run's
// bold-off wins while the style's size of 28 half-points stays as 14pt. The second style repeats
// the id with italic, which must not show up in the result.
TEST(DOCXProperties, RunStyleIsTheStylesThenTheRunsOwn) {
  const std::string styles =
      "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS + ">"
      "<w:style w:type=\"character\" w:styleId=\"Big\"><w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Big\"><w:rPr><w:i/></w:rPr></w:style></w:styles>";
  auto d = docxfix::Load(docxfix::Package(
      docxfix::DocumentXML("<w:p><w:r><w:rPr><w:rStyle w:val=\"Big\"/><w:b w:val=\"0\"/></w:rPr><w:t>x</w:t></w:r>"
                           "<w:r><w:rPr><w:rStyle w:val=\"None\"/><w:u/></w:rPr><w:t>y</w:t></w:r></w:p>"),
      {{"word/styles.xml", styles, true}}));
  // The body is checked before it is used, so a failed load ends in the assertion below instead of
  // a null access.
  THtXMLNode* p = d->Body() ? d->Body()->NodebyName(u"w:p") : nullptr;
  ASSERT_NE(p, nullptr);
  // The paragraph has no properties element, so its children 0 and 1 are the two runs.
  auto* run = AsDOCXNode(p->GetNode(0));
  auto* other = AsDOCXNode(p->GetNode(1));
  ASSERT_NE(run, nullptr);
  ASSERT_NE(other, nullptr);
  THtXMLNode* style = StyleNode(run);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->XPathValue(u"w:rPr/w:sz/@w:val"), u"28");  // the first style of the id
  // A repeated lookup must give the same node as the first.
  EXPECT_EQ(StyleNode(run), style);
  // An id that no style defines gives null, and the run then has just its own properties.
  EXPECT_EQ(StyleNode(other), nullptr);
  // A leftover declaration is planted before the call. The exact comparison after it has no
  // colour, so ParseRunStyle builds the set anew and may be called again on the same run.
  run->RunStyle.SetValue(u"color", u"red");
  ParseRunStyle(run);
  EXPECT_EQ(run->RunStyle.AsString(), u"font-size:14pt;font-weight:normal;");
  ParseRunStyle(other);
  EXPECT_EQ(other->RunStyle.AsString(), u"text-decoration:underline;");
}
