// A chart picture written straight from its text gives what reading it into nodes and writing
// them gives; pictures of any other shape are left to the reader.
#include <gtest/gtest.h>

#include "chart_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "office/charts/chart_picture_text.h"
#include "office/charts/chart_processor.h"
#include "office/charts/report_document.h"
#include "office/charts/report_unit.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::U8;

// Each test runs between InitializeReportUnit and FinalizeReportUnit, because some of them render
// whole reports. The canvas class is global: one that is already set stays in use, and TearDown
// does not reset it.
class ChartPictureText : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeReportUnit();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
  }
  void TearDown() override { FinalizeReportUnit(); }
};

// What the HTML reader and writer make of a picture in a chart's place.
String Reread(const String& Picture) {
  THtmlNode holder;
  auto* node = static_cast<THtmlNode*>(holder.AddChild(&THtmlNode::ClassRef));
  node->SetOuterHTML(Picture);
  return node->GetOuterHTML();
}

String Picture(const String& Markup) {
  THtChartProcessor p;
  p.Parse(nullptr, Markup);
  return p.GenerateHTML();
}

// Chart markup of one series element of a type over rows whose category texts are Texts.
String Markup(const String& Series, const std::vector<String>& Texts) {
  // The y values run -2, 5, 1, 8, 4, 0, 7, 3, -1, so bars reach to both sides of zero. The cast to
  // int32_t has to come before the subtraction: the index is unsigned, and 0 - 2 would wrap.
  // Stacks alternate between A and B.
  String m = u"<chart width=\"500\" height=\"300\"><series>" + Series + u"</series><legend position=\"bottom\"/><rowdata>";
  for (size_t i = 0; i < Texts.size(); ++i)
    m += u"<r x=\"" + EscapeAttributeValue(Texts[i]) + u"\" y=\"" + rtl::IntToStr(int32_t(i * 7 % 11) - 2) +
         u"\" s=\"" + (i % 2 ? String(u"B") : String(u"A")) + u"\"/>";
  return m + u"</rowdata></chart>";
}

TEST_F(ChartPictureText, EveryChartTypeWritesWhatTheReaderWrites) {
  const std::vector<String> series = {
      u"<s type=\"vbar\" x=\"x\" y=\"y\"/>",
      u"<s type=\"bar\" x=\"x\" y=\"y\" marks=\"true\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"s\"/>",
      u"<s type=\"bar\" x=\"x\" y=\"y\" stack=\"s\" percent3d=\"20\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" color=\"#ff0000\" color2=\"#00ff00\"/>",
      u"<s type=\"line\" x=\"x\" y=\"y\" name=\"L\"/><s type=\"area\" x=\"x\" y=\"y\" name=\"A\"/>",
      u"<s type=\"pie\" x=\"x\" y=\"y\" percent3d=\"20\"/>",
      u"<s type=\"donut\" x=\"x\" y=\"y\" donut=\"40\"/>",
  };
  // The sets go from plain words, over words that also occur as attribute names and texts with
  // quotes, to texts with markup signs, braces, special blanks and a character of two UTF-16
  // units.
  const std::vector<std::vector<String>> texts = {
      {u"North", u"South", u"West", u"East"},
      {u"x", u"value", u"id", u"\"quoted\"", u"a'b"},
      {u"A & B", u"<tag>", u"{{x}}", u"\u0141\u00f3d\u017a", u"caf\u00e9", u"\u00a0nbsp", u"tab\there",
       u"cr\r\nlf", u"\U0001F600"},
  };
  // Eight series forms times three text sets make 24 pictures. The plain set has to be written
  // straight, and the comparison of the two counts at the end makes sure that the refusing branch
  // ran too.
  int written = 0, all = 0;
  for (const String& s : series)
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::vector<String>& t = texts[k];
      const String picture = Picture(Markup(s, t));
      ASSERT_EQ(picture.rfind(u"<svg", 0), 0u) << U8(s);
      // The text already in the output shows both halves of the contract: success appends behind
      // it, refusal leaves it as it was.
      String out = u"before";
      const bool direct = AppendPictureAsWritten(picture, out);
      ++all;
      // Plain category texts give a picture without references, which is written straight.
      if (k == 0) {
        EXPECT_TRUE(direct) << U8(s);
      }
      if (direct) {
        ++written;
        EXPECT_EQ(U8(out), "before" + U8(Reread(picture))) << U8(s);
      } else {
        EXPECT_EQ(U8(out), "before") << U8(s);
      }
    }
  EXPECT_LT(written, all);  // references in the picture leave it to the reader
}

TEST_F(ChartPictureText, OtherShapesAreLeftToTheReader) {
  const char16_t* const cases[] = {
      u"",
      u"text<svg></svg>",
      u"<g></g>",                                   // not an svg element
      u"<svg><div></div></svg>",                    // an element not of the vocabulary
      u"<svg><style>x</style></svg>",               // raw content
      u"<svg><a href=\"x\"></a></svg>",             // an element with reading rules
      u"<svg a=\"1\" a=\"2\"></svg>",               // a name twice
      u"<svg a=\"x &amp; y\"></svg>",               // a reference
      u"<svg><text>x &lt; y</text></svg>",
      u"<svg><text>1 > 0</text></svg>",
      u"<svg A=\"1\"></svg>",                       // a name the reader would lower
      u"<svg a=1></svg>",                           // unquoted
      u"<svg a=\"1\"b=\"2\"></svg>",                // attributes not apart
      u"<svg bare></svg>",
      u"<svg><g></svg>",                            // misnested
      u"<svg><g>",                                  // not closed
      u"<svg></svg> ",                              // something after the svg
      u"<svg></svg><svg></svg>",
  };
  for (const char16_t* c : cases) {
    // Nothing of a refused picture may remain in the output, however late the refusal comes: an
    // svg followed by a blank is complete before its last character refuses it.
    String out = u"kept";
    EXPECT_FALSE(AppendPictureAsWritten(c, out)) << U8(c);
    EXPECT_EQ(U8(out), "kept") << U8(c);
  }
}

TEST_F(ChartPictureText, TheWritingOfAttributesAndEmptyElements) {
  // Accepted does not mean copied. The entries hold two blanks before an attribute, a line break
  // between elements, and an empty element both as a pair of tags and self-closed, so the expected
  // text comes from Reread and not from the entry itself.
  const char16_t* const pictures[] = {
      u"<svg width=\"2\" height=\"1\" class=\"vbar\"><path  d=\"M0 0\" fill=\"none\"/>\r\n<g></g><g id=\"g\"/></svg>",
      u"<svg><defs><linearGradient id=\"lb1\" x1=\"0\"><stop stop-color=\"#fff\" offset=\"0\"/></linearGradient></defs>"
      u"<text x=\"1 \" title=\"title\">a\tb</text></svg>",
      u"<svg data-x=\"1\" data2=\"2\" d=\"3\" a-b=\"4\" ab=\"5\"><circle r=\"5\"/></svg>",
  };
  for (const char16_t* p : pictures) {
    String out;
    ASSERT_TRUE(AppendPictureAsWritten(p, out)) << U8(p);
    EXPECT_EQ(U8(out), U8(Reread(p))) << U8(p);
  }
}

// Long attribute values (path data) are read many units at a time: a unit that needs escaping or
// refuses the picture is found wherever it stands in them.
TEST_F(ChartPictureText, EveryUnitOfALongValueIsLookedAt) {
  struct TUnit {
    char16_t Unit;
    bool Written;  // the picture is still written straight
  };
  // 0x3C00 carries the value of '<' in its upper byte and 0x8000 has its top bit set, so a search
  // that compares bytes or signed numbers would go wrong on them. A quote is refused because it
  // ends the value early and what follows is no separate attribute.
  const TUnit units[] = {{u'&', false}, {u'<', false}, {u'>', false}, {u'"', false},  {0x01, true},
                         {0x09, true},  {0x1F, true},  {0x20, true},  {0x7F, true},   {0x9F, true},
                         {0xA0, true},  {0xA1, true},  {0x3C00, true}, {0x8000, true}, {0xFFFD, true}};
  for (const TUnit& u : units)
    for (size_t at = 0; at < 19; ++at) {
      // With the M in front the value has 20 units, and the tested unit takes the places 2 to 20
      // in turn. Read eight at a time, that is two full blocks and a rest of four, so places in
      // the blocks and in the rest are both tried.
      String value(19, u'1');
      value[at] = u.Unit;
      const String picture = u"<svg><path d=\"M" + value + u"\" fill=\"none\"/></svg>";
      String out;
      const bool direct = AppendPictureAsWritten(picture, out);
      EXPECT_EQ(direct, u.Written) << int(u.Unit) << " at " << at;
      if (direct) {
        EXPECT_EQ(U8(out), U8(Reread(picture))) << int(u.Unit) << " at " << at;
      }
    }
}

TEST_F(ChartPictureText, ReportsWriteTheSameChartAtTheTopAndInsideAnElement) {
  const String markup = Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"s\"/>", {u"North", u"South", u"West"});
  const String top = THtReportDocument::CreatefromString(markup)->Render();
  const String inside = THtReportDocument::CreatefromString(u"<div>" + markup + u"</div>")->Render();
  // At the top of a report the chart comes out as the bare svg, and a div around it adds the div's
  // tags and nothing else.
  EXPECT_EQ(U8(u"<div>" + top + u"</div>"), U8(inside));
  EXPECT_EQ(top.rfind(u"<svg", 0), 0u);
}

// The whole way through a report document, which gives the expected text for
// RenderPlainChartMarkup.
String ReportOf(const String& Markup) { return THtReportDocument::CreatefromString(Markup)->Render(); }

// Chart markup as chart parts give it, of a group type, with the given category texts.
String PartMarkup(const String& Type, const String& Extra, const std::vector<String>& Texts) {
  // Texts must not be empty, as its last entry becomes the legend's y-name. A non-empty Extra also
  // gives the rows an s attribute that alternates between the first two texts, so there are at
  // most two stacks. The y values stay between 1 and 7: 1, 6, 4, 2 and so on.
  String m = u"<chart width=\"400\" height=\"300\" style=\"background:#FFFFFF\"><COLORS>";
  for (const char16_t* c : {u"#4472C4", u"#ED7D31", u"#A5A5A5", u"#FFC000", u"#5B9BD5", u"#70AD47"})
    m += u"<COLOR>" + String(c) + u"</COLOR>";
  m += u"</COLORS><SERIES><S type=\"" + Type + u"\" x=\"x\" y=\"y\" percent3d=\"0\" " + Extra + u"/></SERIES><LEGEND";
  m += u" position=\"bottom\" y-name=\"" + EscapeAttributeValue(Texts.back()) + u"\"/><ROWDATA>";
  // An opening brace is written as a reference, so that a category text such as {{x}} does not
  // stand in the markup as plain double braces. Markup with those is left to the report, as the
  // {{w}} case further down shows.
  auto attr = [](const String& T) { return rtl::StringReplaceAll(EscapeAttributeValue(T), u"{", u"&#123;"); };
  for (size_t i = 0; i < Texts.size(); ++i)
    m += u"<R x=\"" + attr(Texts[i]) + u"\" y=\"" + rtl::IntToStr(int32_t(i * 5 % 7) + 1) + u"\" " +
         (Extra.empty() ? String() : u" s=\"" + attr(Texts[i % 2]) + u"\"") + u"/>";
  return m + u"</ROWDATA></chart>";
}

TEST_F(ChartPictureText, PlainChartMarkupDrawsAsTheReportDrawsIt) {
  std::vector<String> markups;
  const std::vector<std::vector<String>> texts = {
      {u"North", u"South", u"West"},
      {u"A & B", u"<tag>", u"{{x}} {{{y}}}", u"\"q\"", u"caf\u00e9 \u0141\u00f3d\u017a", u"\u00a0", u"tab\t\r\n",
       u"\U0001F600", u"report-objects", u"active"},
  };
  for (const char16_t* type : {u"vbar", u"bar", u"line", u"area", u"pie", u"bubble"})
    for (const std::vector<String>& t : texts) {
      markups.push_back(PartMarkup(type, String(), t));
      markups.push_back(PartMarkup(type, u" stack=\"s\" ", t));
    }
  // And every fixture's chart part.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QV_TEST_DIR) / "chart_fixtures")) {
    // A file added to chart_fixtures becomes a case without a change here. It has to hold its
    // chart as xl/charts/chart1.xml and be plain enough for the direct way, since a refusal ends
    // the test.
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TOODocument doc;
    doc.LoadFromBytes(TBytes(bytes.begin(), bytes.end()));
    doc.FThemePart = doc.LoadXML(u"xl/theme/theme1.xml");
    std::unique_ptr<THtXMLNode> part = doc.LoadXML(u"xl/charts/chart1.xml");
    markups.push_back(doc.ChartMarkup(part.get(), 640, 480));
  }
  for (const String& m : markups) {
    // Unlike AppendPictureAsWritten, a success replaces what the output held: the expected text
    // has no "kept" in front.
    String direct = u"kept";
    ASSERT_TRUE(RenderPlainChartMarkup(m, direct)) << U8(m);
    EXPECT_EQ(U8(direct), U8(ReportOf(m))) << U8(m);
  }
}

TEST_F(ChartPictureText, OtherChartMarkupIsLeftToTheReport) {
  // The control for the refused cases: this markup is accepted as it stands, and the same text
  // with one blank behind it is refused.
  const String plain = PartMarkup(u"vbar", String(), {u"a", u"b"});
  String out;
  ASSERT_TRUE(RenderPlainChartMarkup(plain, out));
  const String cases[] = {
      u"",
      u"<chart width=\"1\" height=\"1\" active=\"true\"><ROWDATA><R x=\"a\" y=\"1\" /></ROWDATA></chart>",
      u"<chart width=\"{{w}}\" height=\"1\"><ROWDATA/></chart>",
      u"<chart width=\"1\" height=\"1\"><sql rows=\"\"/></chart>",
      u"<chart width=\"1\" height=\"1\"><!-- c --><ROWDATA/></chart>",
      u"<chart width=\"1\" height=\"1\"> <ROWDATA/></chart>",
      u"<chart width=\"1\" height=\"1\"><ROWDATA/></chart><chart width=\"1\" height=\"1\"></chart>",
      u"<div><chart width=\"1\" height=\"1\"><ROWDATA/></chart></div>",
      plain + u" ",
      u"<chart width=\"1\" height=\"1\"><ROWDATA><R x=\"a\" y=\"1\"></ROWDATA></chart",
  };
  for (const String& c : cases) {
    String kept = u"kept";
    EXPECT_FALSE(RenderPlainChartMarkup(c, kept)) << U8(c);
    EXPECT_EQ(U8(kept), "kept");
  }
}

}  // namespace
}  // namespace qv
