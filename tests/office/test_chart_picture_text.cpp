// A chart picture written straight from its text gives what reading it into nodes and writing
// them gives; pictures of any other shape are left to the reader.
#include <gtest/gtest.h>

#include "chart_test_support.h"

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "office/charts/chart_picture_text.h"
#include "office/charts/chart_processor.h"
#include "office/charts/report_document.h"
#include "office/charts/report_unit.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::U8;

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
  const std::vector<std::vector<String>> texts = {
      {u"North", u"South", u"West", u"East"},
      {u"x", u"value", u"id", u"\"quoted\"", u"a'b"},
      {u"A & B", u"<tag>", u"{{x}}", u"\u0141\u00f3d\u017a", u"caf\u00e9", u"\u00a0nbsp", u"tab\there",
       u"cr\r\nlf", u"\U0001F600"},
  };
  int written = 0, all = 0;
  for (const String& s : series)
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::vector<String>& t = texts[k];
      const String picture = Picture(Markup(s, t));
      ASSERT_EQ(picture.rfind(u"<svg", 0), 0u) << U8(s);
      TFastString out(1024);
      out.Add(u"before");
      const bool direct = AppendPictureAsWritten(picture, out);
      ++all;
      // Plain category texts give a picture without references, which is written straight.
      if (k == 0) EXPECT_TRUE(direct) << U8(s);
      if (direct) {
        ++written;
        EXPECT_EQ(U8(out.AsString()), "before" + U8(Reread(picture))) << U8(s);
      } else {
        EXPECT_EQ(U8(out.AsString()), "before") << U8(s);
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
    TFastString out(64);
    out.Add(u"kept");
    EXPECT_FALSE(AppendPictureAsWritten(c, out)) << U8(c);
    EXPECT_EQ(U8(out.AsString()), "kept") << U8(c);
  }
}

TEST_F(ChartPictureText, TheWritingOfAttributesAndEmptyElements) {
  const char16_t* const pictures[] = {
      u"<svg width=\"2\" height=\"1\" class=\"vbar\"><path  d=\"M0 0\" fill=\"none\"/>\r\n<g></g><g id=\"g\"/></svg>",
      u"<svg><defs><linearGradient id=\"lb1\" x1=\"0\"><stop stop-color=\"#fff\" offset=\"0\"/></linearGradient></defs>"
      u"<text x=\"1 \" title=\"title\">a\tb</text></svg>",
      u"<svg data-x=\"1\" data2=\"2\" d=\"3\" a-b=\"4\" ab=\"5\"><circle r=\"5\"/></svg>",
  };
  for (const char16_t* p : pictures) {
    TFastString out(64);
    ASSERT_TRUE(AppendPictureAsWritten(p, out)) << U8(p);
    EXPECT_EQ(U8(out.AsString()), U8(Reread(p))) << U8(p);
  }
}

TEST_F(ChartPictureText, ReportsWriteTheSameChartAtTheTopAndInsideAnElement) {
  const String markup = Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"s\"/>", {u"North", u"South", u"West"});
  const String top = THtReportDocument::CreatefromString(markup)->Render();
  const String inside = THtReportDocument::CreatefromString(u"<div>" + markup + u"</div>")->Render();
  EXPECT_EQ(U8(u"<div>" + top + u"</div>"), U8(inside));
  EXPECT_EQ(top.rfind(u"<svg", 0), 0u);
}

}  // namespace
}  // namespace qv
