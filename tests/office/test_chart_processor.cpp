/*
 * Checks how chart markup becomes a picture: value ranges, sizes, scales and legend, the svg
 * frame, and what a chart element in a report tree turns into. In the processor tests, recording
 * types draw the series: they write a bare group and add an entry to the global list Recorded(),
 * which tells what was drawn and with which values. Ranges, sizes and the legend are read after
 * GenerateHTML has worked them out. Expected counts rely on the list being empty when a test
 * starts. The last tests compare the quick measuring of legend texts with the full layout.
 */
#include "office/charts/chart_processor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "chart_test_support.h"
#include "canvas/canvas_fmx.h"
#include "canvas/font_collection.h"
#include "canvas/text_measure.h"
#include "foundation/fast_string.h"
#include "markup/html_node.h"
#include "office/charts/chart_markup.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::ChartSVG;
using qvtest::ParsedChart;
using qvtest::Recorded;
using qvtest::U8;

class ChartProcessor : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::RegisterRecordingTypes(); }
};

// A chart of one series of Type over rows of the y values.
String OneSeries(const String& ChartAttrs, const String& Type, std::initializer_list<const char16_t*> Ys,
                 const String& SeriesAttrs = String()) {
  // The rows are named c0, c1 and so on. Attributes and y texts go in unescaped, so they have to
  // be ready for markup; that lets a test pass texts such as "nan" or "1e308" as values.
  String m = u"<chart " + ChartAttrs + u"><series><s type=\"" + Type + u"\" x=\"x\" y=\"y\" name=\"a\" " + SeriesAttrs +
             u"/></series><rowdata>";
  int i = 0;
  for (const char16_t* y : Ys) m += u"<r x=\"c" + rtl::IntToStr(i++) + u"\" y=\"" + y + u"\"/>";
  return m + u"</rowdata></chart>";
}

// Rows times series of a chart of Series line series with Rows rows.
String Grid(const String& ChartAttrs, int Series, int Rows) {
  // Every series reads the same x and y fields, so Series changes the number of points and not
  // their range; y runs from 1 to Rows.
  String m = u"<chart " + ChartAttrs + u"><series>";
  for (int s = 0; s < Series; ++s) m += u"<s type=\"line\" x=\"x\" y=\"y\" name=\"s" + rtl::IntToStr(s) + u"\"/>";
  m += u"</series><rowdata>";
  for (int r = 0; r < Rows; ++r) m += u"<r x=\"" + rtl::IntToStr(r) + u"\" y=\"" + rtl::IntToStr(r + 1) + u"\"/>";
  return m + u"</rowdata></chart>";
}

TEST_F(ChartProcessor, ElementNamesInAnyCase) {
  const String lower = OneSeries(u"width=\"300\" height=\"200\"", u"line", {u"4", u"8"});
  String upper = u"<chart width=\"300\" height=\"200\"><SERIES><S type=\"line\" x=\"x\" y=\"y\" name=\"a\" /></SERIES>"
                 u"<ROWDATA><R x=\"c0\" y=\"4\"/><R x=\"c1\" y=\"8\"/></ROWDATA></chart>";
  auto a = ParsedChart(lower), b = ParsedChart(upper);
  EXPECT_EQ(U8(a->GenerateHTML()), U8(b->GenerateHTML()));
  EXPECT_EQ(b->SeriesCount, 1);
  EXPECT_EQ(b->miny, 4);
  EXPECT_EQ(b->maxy, 8);
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[1].XValues, (std::vector<String>{u"c0", u"c1"}));
}

TEST_F(ChartProcessor, ValueRanges) {
  // One vbar series from 3 to 17 reaches down to 0; a line series does not.
  auto p = ParsedChart(OneSeries(u"width=\"300\" height=\"200\"", u"vbar", {u"3", u"17", u"9"}));
  p->GenerateHTML();
  EXPECT_EQ(p->miny, 0);
  EXPECT_EQ(p->maxy, 17);
  p = ParsedChart(OneSeries(u"width=\"300\" height=\"200\"", u"line", {u"3", u"17"}));
  p->GenerateHTML();
  EXPECT_EQ(p->miny, 3);
  // "xaxis-align" "middle" makes the range symmetric.
  p = ParsedChart(OneSeries(u"xaxis-align=\"middle\"", u"line", {u"-5", u"20"}));
  p->GenerateHTML();
  EXPECT_EQ(p->miny, -20);
  EXPECT_EQ(p->maxy, 20);
  // "miny" and "maxy" widen, never narrow.
  p = ParsedChart(OneSeries(u"", u"line", {u"2", u"7"}, u"miny=\"5\" maxy=\"6\""));
  p->GenerateHTML();
  EXPECT_EQ(p->miny, 2);
  EXPECT_EQ(p->maxy, 7);
  p = ParsedChart(OneSeries(u"", u"line", {u"2", u"7"}, u"miny=\"-4,5\" maxy=\"30\""));
  p->GenerateHTML();
  // The decimal comma in "-4,5" is read like a point.
  EXPECT_EQ(p->miny, -4.5);
  EXPECT_EQ(p->maxy, 30);
  // Fields that are not finite, or sums beyond the doubles, leave the range finite.
  p = ParsedChart(OneSeries(u"", u"line", {u"1e308", u"inf", u"nan", u"-1e308"}, u"maxy=\"1e400\""));
  p->GenerateHTML();
  EXPECT_TRUE(std::isfinite(p->miny) && std::isfinite(p->maxy));
  // 1e400 is beyond the doubles, so it does not widen the range, and the rows with inf and nan do
  // not count either.
  EXPECT_EQ(p->maxy, 1e308);
}

TEST_F(ChartProcessor, ThreeDimensionalFlag) {
  struct {
    const char16_t* Attr;
    bool Is3d;
  } cases[] = {{u"", false}, {u"percent3d=\"0\"", false}, {u"percent3d=\"20\"", true}, {u"percent3d=\"abc\"", true}};
  // Text that is no number counts as depth: of these cases, a missing attribute and "0" are the
  // ones that keep the chart flat.
  for (const auto& c : cases) {
    auto p = ParsedChart(OneSeries(u"", u"pie", {u"1"}, c.Attr));
    p->GenerateHTML();
    EXPECT_EQ(p->Is3d, c.Is3d) << U8(c.Attr);
  }
}

TEST_F(ChartProcessor, Sizes) {
  // An automatic size is series times rows times the step, which is 30 if none is given: 2 x 4 x
  // 30 is 240, and 1 x 1 x 30 is raised to the least size of 100. 3 x 40 x 2,000,000,000 would not
  // fit 32 bits and ends at the upper limit. The height "px" has no digits, counts as 0 and takes
  // the least size as well.
  struct Case {
    String Markup;
    int32_t Width, Height;
    const char* Frame;  // the start of the svg element
  } cases[] = {
      {Grid(u"width=\"auto\" height=\"150\"", 2, 4), 240, 150, "<svg width=\"240\" height=\"150\" class=\"line\" viewbox=\"0 0 240 150\">"},
      {Grid(u"width=\"auto\" height=\"150\"", 1, 1), 100, 150, "<svg width=\"100\" height=\"150\""},
      {Grid(u"width=\"auto\" stepwidth=\"40\" height=\"100\"", 2, 5), 400, 100, "<svg width=\"400\" height=\"100\""},
      {Grid(u"width=\"320\" height=\"300px\"", 1, 2), 320, 300, "<svg width=\"320\" height=\"300px\" class=\"line\" viewbox=\"0 0 320 300\">"},
      {Grid(u"width=\"320\" height=\"auto\"", 2, 5), 320, 300, "<svg width=\"320\" height=\"auto\" class=\"line\" viewbox=\"0 0 320 300\">"},
      {Grid(u"width=\"320\" height=\"px\"", 1, 2), 320, 100, "<svg width=\"320\" height=\"px\""},
      {Grid(u"width=\"9px\" chartwidth=\"250\" height=\"10\" chartheight=\"120\"", 1, 2), 250, 120,
       "<svg width=\"9px\" height=\"10\" class=\"line\" viewbox=\"0 0 250 120\">"},
      {Grid(u"width=\"50\" height=\"50\" minwidth=\"60\" minheight=\"70\"", 1, 2), 60, 70, "<svg width=\"50\""},
      // Settings of 0 or below take their defaults.
      {Grid(u"width=\"auto\" height=\"auto\" stepwidth=\"0\" minwidth=\"-5\" minheight=\"0\"", 1, 2), 100, 100,
       "<svg width=\"100\" height=\"auto\""},
      {Grid(u"width=\"auto\" height=\"auto\" stepwidth=\"-40\"", 2, 5), 300, 300, "<svg width=\"300\""},
      // Automatic sizes stop at 32,768 pixels.
      {Grid(u"width=\"auto\" height=\"auto\" stepwidth=\"2000000000\"", 3, 40), 32768, 32768,
       "<svg width=\"32768\" height=\"auto\" class=\"line\" viewbox=\"0 0 32768 32768\">"},
      {Grid(u"width=\"300\" height=\"200\" viewbox=\"0 0 10 10\" id=\"c1\" style=\"margin:0\"", 1, 1), 300, 200,
       "<svg width=\"300\" height=\"200\" id=\"c1\" class=\"line\" viewbox=\"0 0 10 10\" style=\"margin:0\">"},
  };
  for (const auto& c : cases) {
    auto p = ParsedChart(c.Markup);
    String svg = p->GenerateHTML();
    EXPECT_EQ(p->Width, c.Width) << U8(c.Markup);
    EXPECT_EQ(p->Height, c.Height) << U8(c.Markup);
    // The frame keeps width and height as the markup gives them, except for an automatic width;
    // the computed size goes into the viewbox unless the markup brings its own.
    EXPECT_EQ(U8(svg).rfind(c.Frame, 0), 0u) << U8(svg);
    EXPECT_EQ(U8(svg).substr(U8(svg).size() - 6), "</svg>");
  }
  // "auto" is written back into the markup.
  auto p = ParsedChart(Grid(u"width=\"auto\" stepwidth=\"40\"", 2, 5));
  p->GenerateHTML();
  EXPECT_EQ(U8(p->Packet->GetAttribute(u"width")), "400");
}

TEST_F(ChartProcessor, FrameAttributesAreEscaped) {
  // The references are decoded when the markup is read, so the values hold real quotes and angle
  // brackets by the time the frame is written. Reading the svg back must give the same values,
  // which shows that they were escaped once and not twice.
  const String hostile = u"x&quot; onload=&quot;alert(1)&quot;&gt;&lt;script&gt;";
  String m = u"<chart width=\"" + hostile + u"\" height=\"" + hostile + u"\" id=\"" + hostile + u"\" viewbox=\"" + hostile +
             u"\" style=\"" + hostile + u"\"><series><s type=\"" + hostile +
             u"\" x=\"x\" y=\"y\"/></series><rowdata><r x=\"a\" y=\"1\"/></rowdata></chart>";
  String svg = ChartSVG(m);
  EXPECT_EQ(U8(svg).find("<script"), std::string::npos) << U8(svg);
  THtXMLNode parsed(svg);
  EXPECT_EQ(U8(parsed.Tag()), "svg");
  const String plain = u"x\" onload=\"alert(1)\"><script>";
  for (const char16_t* a : {u"width", u"height", u"id", u"viewbox", u"style", u"class"})
    EXPECT_EQ(U8(parsed.GetAttribute(a)), U8(plain)) << U8(a);
  EXPECT_FALSE(parsed.HasAttribute(u"onload"));
}

TEST_F(ChartProcessor, StackFilter) {
  for (const char16_t* filter : {u"B~#~A", u"A~#~B"}) {
    // Two filters run in one test, so the list is emptied for each.
    Recorded().clear();
    String m = u"<chart stackfilter=\"" + String(filter) + u"\"><series>";
    for (const char16_t* n : {u"A", u"B", u"C"}) m += u"<s type=\"line\" x=\"x\" y=\"y\" name=\"" + String(n) + u"\"/>";
    m += u"</series><rowdata><r x=\"1\" y=\"1\"/></rowdata></chart>";
    auto p = ParsedChart(m);
    // Names in the filter are parted by ~#~ and matched with their case. The filter chooses series
    // but does not order them: both spellings draw A before B, as the markup has them.
    EXPECT_TRUE(p->FilterRecord(u"A"));
    EXPECT_TRUE(p->FilterRecord(u"B"));
    EXPECT_FALSE(p->FilterRecord(u"C"));
    EXPECT_FALSE(p->FilterRecord(u"a"));
    p->GenerateHTML();
    ASSERT_EQ(Recorded().size(), 2u);
    EXPECT_EQ(U8(Recorded()[0].Name), "A");
    EXPECT_EQ(U8(Recorded()[1].Name), "B");
    EXPECT_EQ(Recorded()[1].SeriesIndex, 1);
  }
  EXPECT_TRUE(ParsedChart(u"<chart/>")->FilterRecord(u"anything"));
}

TEST_F(ChartProcessor, Scales) {
  // The steps lie near a sixth of the range, rounded to one digit: 40 gives 7 and 37 gives 6. Both
  // ends then move outward to multiples of the step, so -20 to 20 becomes -21 to 21, and 37
  // becomes 42. Fractional steps are single-precision values, hence double(0.2f) and the odd last
  // digits.
  struct {
    double Min, Max, Step, Bottom, Top;
  } cases[] = {
      {-20, 20, 7, -21, 21},
      {0, 37, 6, 0, 42},
      {5, 5, double(0.2f), 4.8, 6},  // the range becomes 5..6; 5 / 0.2f is just below 25
      {0, 1, double(0.2f), 0, 1.0000000149},
      {-3, -1, double(0.3f), -3.0000001192, -0.9000000134},
  };
  for (const auto& c : cases) {
    THtChartProcessor p;
    // The range is set by hand, so the scale is tested without markup; x has to follow the same
    // rule as y.
    p.miny = c.Min;
    p.maxy = c.Max;
    double top, bottom, step;
    p.GetYScale(nullptr, top, bottom, step);
    EXPECT_DOUBLE_EQ(step, c.Step) << c.Min << ".." << c.Max;
    EXPECT_NEAR(bottom, c.Bottom, 1e-6) << c.Min << ".." << c.Max;
    EXPECT_NEAR(top, c.Top, 1e-6) << c.Min << ".." << c.Max;
    p.minx = c.Min;
    p.maxx = c.Max;
    double xtop, xbottom, xstep;
    p.GetXScale(nullptr, xtop, xbottom, xstep);
    EXPECT_EQ(xstep, step);
    EXPECT_EQ(xtop, top);
  }
}

TEST_F(ChartProcessor, ScalesOfExtremeRangesStayUsable) {
  // Ranges beyond the single-precision values, a large mean with a tiny spread, and ranges a
  // single-precision step cannot divide all give a finite positive step and at most 1,000 steps.
  const double cases[][2] = {{1e30, 1e30}, {0, 1e39}, {-1e308, 1e308}, {-DBL_MAX, DBL_MAX}, {1e20, 1e20 + 1e6},
                             {3e38, 3.4e38}, {-1e-30, 1e-30}, {0, 1e-300}};
  for (const auto& c : cases) {
    THtChartProcessor p;
    p.miny = c[0];
    p.maxy = c[1];
    double top, bottom, step;
    p.GetYScale(nullptr, top, bottom, step);
    EXPECT_TRUE(std::isfinite(step) && step > 0) << c[0] << ".." << c[1] << " step " << step;
    EXPECT_TRUE(std::isfinite(top) && std::isfinite(bottom)) << c[0] << ".." << c[1];
    EXPECT_LE(bottom, p.miny);
    EXPECT_GE(top, p.maxy);
    // Each end is divided before the subtraction: for -DBL_MAX to DBL_MAX, top - bottom would
    // itself overflow to infinity.
    EXPECT_LE(top / step - bottom / step, 1000.0) << c[0] << ".." << c[1];
  }
}

TEST_F(ChartProcessor, RowsFromSqlOutsideAReport) {
  // Rows of a data source name their fields in upper case; the series' field names follow.
  String m = u"<chart><series><s type=\"bar\" x=\"x\" y=\"y\" name=\"q\"/></series>"
             u"<sql rows=\"&lt;rowdata&gt;&lt;r X=&quot;a&quot; Y=&quot;4&quot;/&gt;&lt;r X=&quot;b&quot; "
             u"Y=&quot;-2&quot;/&gt;&lt;/rowdata&gt;\"/></chart>";
  auto p = ParsedChart(m);
  // RowsPresent stays false although Rows is filled, because the rows come from the sql element
  // and not from a rowdata element in the markup.
  EXPECT_FALSE(p->RowsPresent);
  ASSERT_NE(p->Rows, nullptr);
  EXPECT_EQ(p->Rows->GetCount(), 2);
  p->GenerateHTML();
  EXPECT_EQ(p->maxy, 4);
  EXPECT_EQ(p->miny, -2);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(U8(Recorded()[0].XField), "X");
  EXPECT_EQ(Recorded()[0].XValues, (std::vector<String>{u"a", u"b"}));
}

// A small report root. It decides the class of the nodes parsed below it: chart elements become
// TChartElement, in whatever case the name is written, and the rest become plain HTML nodes.
class TReportRoot : public THtmlNode {
  QV_NODE_CLASS(TReportRoot)
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override {
    // Another root decides for itself. It is asked with a null root, so a root of this class
    // answers at once instead of passing the question on again.
    if (ARoot && ARoot != this) return ARoot->GetElementClass(ATag, nullptr);
    if (rtl::AsciiLowerCase(ATag) == u"chart") return &TChartElement::ClassRef;
    return &THtmlNode::ClassRef;
  }
};
QV_DEFINE_NODE_CLASS(TReportRoot, THtmlNode)

TEST_F(ChartProcessor, SqlRowsInsideAReportNeedAnAdapter) {
  TReportRoot root;
  root.Parse(u"<chart><series><s type=\"bar\" x=\"x\" y=\"y\"></s></series><sql>select 1</sql></chart>");
  THtNode* chart = root.FindNode(u"chart");
  ASSERT_NE(chart, nullptr);
  // With a document class set, the chart's root counts as a report, and the sql text needs an
  // adapter. The check for the chart node stands before this line, so a test that ends there does
  // not leave the global set.
  ReportDocumentClass = &TReportRoot::ClassRef;
  THtChartProcessor p;
  try {
    p.Parse(chart, static_cast<THtmlNode*>(chart)->GetOuterHTML());
    ADD_FAILURE() << "rows were loaded without an adapter";
  } catch (const EHtReportException& e) {
    EXPECT_EQ(U8(e.Message()), "No SQL adapter available");
  }
  // The global has to go back to null, or later tests would run with this root still named as the
  // report class.
  ReportDocumentClass = nullptr;
}

// Writes the children of the root one after the other, so the root's own tag is not part of the
// text.
String Written(THtmlNode& Root) {
  TFastString fs(4096);
  for (int32_t i = 0; i < Root.GetCount(); ++i) static_cast<THtmlNode*>(Root.THtNode::GetNode(i))->FastInnerHTML(fs);
  return fs.AsString();
}

TEST_F(ChartProcessor, ChartElementsWithoutDataStayUnchanged) {
  // The first chart has no rows at all; the second has rows but lies in a DataPacket element.
  // Neither may be drawn, which the empty recording list confirms.
  for (const char16_t* html :
       {u"<div><chart width=\"100\"><series><s type=\"bar\" x=\"x\" y=\"y\"></s></series></chart></div>",
        u"<DataPacket><p><chart width=\"100\"><series><s type=\"bar\" x=\"x\" y=\"y\"></s></series>"
        u"<rowdata><r x=\"a\" y=\"1\"></r></rowdata></chart></p></DataPacket>"}) {
    TReportRoot root;
    root.Parse(html);
    String out = Written(root);
    EXPECT_NE(U8(out).find("<chart width=\"100\">"), std::string::npos) << U8(out);
    EXPECT_EQ(U8(out).find("<svg"), std::string::npos) << U8(out);
    EXPECT_TRUE(Recorded().empty());
  }
}

TEST_F(ChartProcessor, ChartElementBecomesItsPicture) {
  TReportRoot root;
  root.Parse(u"<p><chart width=\"200\" height=\"120\"><series><s type=\"bar\" x=\"x\" y=\"y\" name=\"n\"></s></series>"
             u"<rowdata><r x=\"a\" y=\"1\"></r><r x=\"b\" y=\"2\"></r></rowdata></chart></p>");
  String out = Written(root);
  EXPECT_EQ(U8(out).find("<chart"), std::string::npos) << U8(out);
  THtXMLNode p(out);
  THtXMLNode* svg = p.NodebyName(u"svg");
  ASSERT_NE(svg, nullptr) << U8(out);
  for (auto [name, value] : {std::pair{u"width", "200"}, {u"height", "120"}, {u"class", "bar"}, {u"viewbox", "0 0 200 120"}})
    EXPECT_EQ(U8(svg->GetAttribute(name)), value) << U8(name);
  ASSERT_EQ(svg->GetCount(), 1);
  // The one child is the group that the recording type writes; its id is the series name.
  EXPECT_EQ(U8(svg->GetNode(0)->GetAttribute(u"id")), "n");
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].XValues, (std::vector<String>{u"a", u"b"}));
  // A second write does not render again.
  Written(root);
  EXPECT_EQ(Recorded().size(), 1u);
}

TEST_F(ChartProcessor, ActiveChartEmbedsItsMarkup) {
  TReportRoot root;
  // The id and the series name hold the characters that could close a comment, so both have to
  // survive being embedded in one.
  root.Parse(u"<chart active=\"true\" width=\"200\" height=\"120\" id=\"a--b\"><series><s type=\"bar\" x=\"x\" y=\"y\" "
             u"name=\"x-->y\"></s></series><rowdata><r x=\"a\" y=\"1\"></r></rowdata></chart>");
  String out = Written(root);
  const std::string o = U8(out);
  EXPECT_EQ(o.rfind("<div class=\"chart\"> <div class=\"chartmenubutton\">", 0), 0u) << o;
  for (const char* item : {"THtChartTransformer.SetType(this, 'bar')\">bar</div>",
                           "THtChartTransformer.SetLegendPos(this, 'top')\">Top</div></div></div></div></div>",
                           "onresize=\"THtChartTransformer.Resize(this)\""})
    EXPECT_NE(o.find(item), std::string::npos) << item << " in " << o;
  size_t start = o.find("<xchart><!--"), end = o.find("--></xchart></svg>");
  ASSERT_NE(start, std::string::npos) << o;
  ASSERT_NE(end, std::string::npos) << o;
  // The text searched for in front of the markup is 12 characters long, so the piece begins right
  // behind the opening of the comment.
  const std::string embedded = o.substr(start + 12, end - start - 12);
  // The markup cannot end the comment early.
  EXPECT_EQ(embedded.find("--"), std::string::npos);
  EXPECT_EQ(embedded.find('>'), std::string::npos);
  THtXMLNode back(DecodeEmbeddedChartMarkup(rtl::UTF8ToUTF16(embedded)));
  EXPECT_EQ(U8(back.Tag()), "xchart");
  EXPECT_EQ(U8(back.GetAttribute(u"id")), "a--b");
  ASSERT_NE(back.NodebyName(u"series"), nullptr);
  EXPECT_EQ(U8(back.NodebyName(u"series")->GetNode(0)->GetAttribute(u"name")), "x-->y");
  // The whole output is one well-formed tree.
  THtXMLNode whole(out);
  EXPECT_EQ(U8(whole.Tag()), "div");
}

// Charts as the office chart converter writes them: upper-case element names, six palette
// colours, one S per chart group, a LEGEND element and R rows of "x" and "y" (and "s" for
// stacked groupings).
String ConverterChart(const String& Series, const String& Legend, const String& Rows) {
  return u"<chart width=\"480\" height=\"288\" style=\"background:#FFFFFF\"><COLORS><COLOR>#4472C4</COLOR>"
         u"<COLOR>#ED7D31</COLOR><COLOR>#A5A5A5</COLOR><COLOR>#FFC000</COLOR><COLOR>#5B9BD5</COLOR>"
         u"<COLOR>#70AD47</COLOR></COLORS><SERIES>" + Series + u"</SERIES><LEGEND" + Legend + u"/><ROWDATA>" + Rows +
         u"</ROWDATA></chart>";
}

// Rebuilds the width of a legend item: the widest name in Arial 13, rounded, but at least 50, plus
// 25. Empty names give 75, the number the last chart of the next test expects.
int32_t ExpectedItemWidth(std::initializer_list<const char16_t*> Names) {
  std::unique_ptr<THtFontCollection> fonts(RefCanvasClassOTF()->CreateFontCollection());
  THtFont* f = fonts->GetFont(u"Arial", THtFontStyles(), {}, 13);
  int32_t w = 50;
  for (const char16_t* n : Names) {
    String t = n;
    w = std::max(w, int32_t(rtl::Round(double(RefCanvasClassOTF()->MeasureString(t, f, THtTextStyle(), 1, 1, int32_t(t.size()))))));
  }
  return w + 25;
}

TEST_F(ChartProcessor, ConverterChartsGiveTheirFramesRangesAndLegends) {
  // A column chart of one group: no legend for a single unstacked series.
  auto p = ParsedChart(ConverterChart(u"<S type=\"bar\" x=\"x\" y=\"y\" percent3d=\"0\" />", u" position=\"bottom\"",
                                      u"<R x=\"Q1\" y=\"10\" /><R x=\"Q2\" y=\"25\" /><R x=\"Q3\" y=\"17\" />"));
  std::string svg = U8(p->GenerateHTML());
  EXPECT_EQ(svg.rfind("<svg width=\"480\" height=\"288\" class=\"bar\" viewbox=\"0 0 480 288\" "
                      "style=\"background:#FFFFFF\"><g class=\"series\" id=\"\"/></svg>", 0), 0u) << svg;
  EXPECT_EQ(p->miny, 0);
  EXPECT_EQ(p->maxy, 25);
  EXPECT_FALSE(p->Is3d);
  EXPECT_FALSE(p->Legend.Visible);
  double top, bottom, step;
  p->GetYScale(nullptr, top, bottom, step);
  // A range of 0 to 25 gives the step 4, and 28 is the first multiple of it above 25.
  EXPECT_EQ(step, 4);
  EXPECT_EQ(top, 28);
  // Colours keep the order of the COLOR elements and are stored with FF in the top byte, in front
  // of the written digits.
  EXPECT_EQ(p->ccolors[1], 0xFFED7D31u);
  EXPECT_EQ(p->ccolors[5], 0xFF70AD47u);

  // A stacked grouping: one legend item per stack, at the bottom.
  p = ParsedChart(ConverterChart(u"<S type=\"bar\" x=\"x\" y=\"y\" percent3d=\"0\"  stack=\"s\" />", u" position=\"bottom\"",
                                 u"<R x=\"Q1\" y=\"10\" s=\"North\" /><R x=\"Q1\" y=\"5\" s=\"South\" />"
                                 u"<R x=\"Q2\" y=\"-3\" s=\"North\" /><R x=\"Q2\" y=\"8\" s=\"South\" />"));
  p->GenerateHTML();
  // Negative and positive values of a category are summed apart: Q1 gives 10 + 5 = 15 upwards,
  // while Q2 reaches -3 downwards and 8 upwards instead of meeting at 5.
  EXPECT_EQ(p->miny, -3);
  EXPECT_EQ(p->maxy, 15);
  ASSERT_TRUE(p->Legend.Visible);
  const int32_t iw = ExpectedItemWidth({u"North", u"South"});
  EXPECT_EQ(p->Legend.ItemWidth, iw);
  EXPECT_EQ(p->Legend.Count, 2);
  EXPECT_EQ(p->Legend.Lines, 1);
  // The single line of two items is centred in the width of 480. It is 20 high and ends 10 above
  // the lower edge, and the chart area stops at its top, at 258.
  EXPECT_FLOAT_EQ(p->Legend.R.Left, (480 - 2 * iw) / 2.0f);
  EXPECT_FLOAT_EQ(p->Legend.R.Right, (480 - 2 * iw) / 2.0f + 2 * iw);
  EXPECT_FLOAT_EQ(p->Legend.R.Top, 288 - 10 - 20);
  EXPECT_FLOAT_EQ(p->DefaultChartRect.Bottom, 288 - 30);

  // A combination of a column and a line group: a right legend of two unnamed items.
  p = ParsedChart(ConverterChart(u"<S type=\"bar\" x=\"x\" y=\"y\" percent3d=\"0\" /><S type=\"line\" x=\"x\" y=\"y\" "
                                 u"percent3d=\"20\" />",
                                 u"", u"<R x=\"Jan\" y=\"2,5\" /><R x=\"Feb\" y=\"4\" />"));
  svg = U8(p->GenerateHTML());
  // The frame takes the type of the last series, although the bar series comes first.
  EXPECT_EQ(svg.rfind("<svg width=\"480\" height=\"288\" class=\"line\"", 0), 0u) << svg;
  EXPECT_TRUE(p->Is3d);
  // The bar series pulls the shared range down to 0, also for the line, whose values start at 2.5.
  EXPECT_EQ(p->miny, 0);
  EXPECT_EQ(p->maxy, 4);
  EXPECT_EQ(p->Legend.Position, lpRight);
  EXPECT_EQ(p->Legend.ItemWidth, 75);
  // The right edge is 480 less a margin of 5, the left one another 75 for the item width. Two
  // lines of 20 run from 20 to 60, and the chart area gives up 75 of its width.
  EXPECT_FLOAT_EQ(p->Legend.R.Left, 400);
  EXPECT_FLOAT_EQ(p->Legend.R.Right, 475);
  EXPECT_FLOAT_EQ(p->Legend.R.Top, 20);
  EXPECT_FLOAT_EQ(p->Legend.R.Bottom, 60);
  EXPECT_FLOAT_EQ(p->DefaultChartRect.Right, 405);
  // The three charts drew one, one and two series; the stacked one counts once in spite of its two
  // stacks.
  EXPECT_EQ(Recorded().size(), 1u + 1u + 2u);
}

TEST_F(ChartProcessor, ConverterChartInsideAReportTree) {
  TReportRoot root;
  root.Parse(u"<div>" + ConverterChart(u"<S type=\"bar\" x=\"x\" y=\"y\" percent3d=\"0\" />", u"",
                                        u"<R x=\"Q1\" y=\"10\" /><R x=\"Q2\" y=\"25\" />") + u"</div>");
  String out = Written(root);
  THtXMLNode p(out);
  THtXMLNode* svg = p.NodebyName(u"svg");
  ASSERT_NE(svg, nullptr) << U8(out);
  EXPECT_EQ(U8(svg->GetAttribute(u"viewbox")), "0 0 480 288");
  EXPECT_EQ(U8(svg->GetAttribute(u"style")), "background:#FFFFFF");
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].XValues, (std::vector<String>{u"Q1", u"Q2"}));
}

TEST(ChartMarkup, EmbeddedMarkupRoundTrip) {
  // The second text already holds a written-out reference for a dash. It has to come back as those
  // characters and not as a dash, so the sign that starts a reference must be encoded too.
  for (const char16_t* s : {u"", u"<a b=\"--\">-->&amp;&#45;</a>", u"---", u"&", u"<!-- x -->"}) {
    String e = EncodeEmbeddedChartMarkup(s);
    EXPECT_EQ(U8(e).find("--"), std::string::npos);
    EXPECT_EQ(U8(e).find('>'), std::string::npos);
    EXPECT_EQ(U8(DecodeEmbeddedChartMarkup(e)), U8(s));
  }
}

TEST(ChartMarkup, LeadingInteger) {
  // Reading stops at the first character that does not fit, so 300px is 300 and 4.5 is 4. Without
  // digits the result is 0, $ and 0x start a hexadecimal number, and values beyond 32 bits stop at
  // the nearest limit.
  struct {
    const char16_t* Text;
    int32_t Value;
  } cases[] = {{u"300px", 300}, {u"  -12x", -12}, {u"+7", 7}, {u"px", 0}, {u"", 0}, {u"$1F", 31}, {u"0x10", 16},
               {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN}, {u"4.5", 4}};
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.Text), c.Value) << U8(c.Text);
}

// The legend's measuring on the screen canvas gives, for every text, what the canvas's
// MeasureString gives a fresh font of the same face: plain texts, kerned and ligature pairs,
// marks, right-to-left and ideographic texts, blanks at the ends, in several faces, styles and
// sizes; the width lands in the font's cache as MeasureString's does.
TEST(LegendMeasure, WholeTextsMeasureAsTheirLayouts) {
  const THtCanvasClass* screen = THtCanvasFMX::ClassRef();
  struct TFace {
    const char16_t* Family;
    THtFontStyles Style;
    float Size;
  };
  const TFace faces[] = {{u"Arial", {}, 13},           {u"Arial", {hfsBold}, 13},
                         {u"Liberation Serif", {hfsItalic}, 11}, {u"DejaVu Sans", {}, 9.5f},
                         {u"Liberation Mono", {}, 40},  {u"DejaVu Serif", {hfsBold, hfsItalic}, 17.25f}};
  const char16_t* const texts[] = {
      u"Values", u"c12345", u"c99999", u"AVATAR To Wa", u"office ffi fl", u"LT 11 7/4 \"q\"", u"Ärger über Öl ß",
      u"e\u0301t\u00e9", u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", u"\u0645\u0631\u062d\u0628\u0627",
      u"\u6f22\u5b57 text", u" lead", u"trail  ", u"a\u00a0b", u"x\ty", u"\u0152uvre \u0133 \u01c5",
      u"soft\u00adhyphen", u"\U0001F600 face", u"1 / 2,5", u"Q1 2024 (est.)", u"c11", u"rl", u"", u"   "};
  for (const TFace& face : faces) {
    // Two collections keep the fonts apart. With a shared font, the width cached by the first
    // measuring could answer the second, and the comparison would prove nothing.
    std::unique_ptr<THtFontCollection> laidOut(screen->CreateFontCollection()), summed(screen->CreateFontCollection());
    THtFont* a = laidOut->GetFont(face.Family, face.Style, {}, face.Size);
    THtFont* b = summed->GetFont(face.Family, face.Style, {}, face.Size);
    // A font lays out its first few whole texts; the table comes after them.
    std::vector<String> all;
    // The loop runs once more than LaidOutWholeTexts, so the font is past the texts it lays out
    // when the table comes.
    for (int32_t i = 0; i <= THtFontFMX::LaidOutWholeTexts; ++i) all.push_back(u"Row " + rtl::IntToStr(i * 7));
    all.insert(all.end(), std::begin(texts), std::end(texts));
    for (const String& t : all) {
      const float expected = screen->MeasureString(t, a, THtTextStyle(), 1, 1, int32_t(t.size()));
      EXPECT_EQ(MeasureWholeString(screen, t, b), expected) << U8(face.Family) << " " << U8(t);
      // -1 is no width, so a value that was not written shows up in the comparison. The empty text
      // is measured but not looked for in the cache.
      float cached = -1;
      if (!t.empty()) {
        EXPECT_TRUE(b->GetWidth(t, 1, int32_t(t.size()), cached)) << U8(t);
        EXPECT_EQ(cached, expected) << U8(t);
      }
    }
  }
}

// Texts of characters that keep to themselves are summed; a pair the font kerns, and a
// character outside the summed ones, go back to the layout.
TEST(LegendMeasure, SumsOnlyWhatShapesApart) {
  std::unique_ptr<THtFontCollection> fonts(THtCanvasFMX::ClassRef()->CreateFontCollection());
  auto* f = static_cast<THtFontFMX*>(fonts->GetFont(u"DejaVu Sans", {}, {}, 20));
  float w = 0;
  // The result tells whether the text could be summed. If so, the sum has to equal the layout's
  // width exactly, so that it makes no difference which way a text was measured.
  EXPECT_TRUE(f->AdvanceSum(u"c12345", w));
  f->Layout()->SetText(u"c12345");
  EXPECT_EQ(w, f->Layout()->TextWidth());
  for (const char16_t* refused : {u"AV", u"To", u"e\u0301", u"\u6f22"}) {
    float unused = 0;
    EXPECT_FALSE(f->AdvanceSum(refused, unused)) << U8(refused);
  }
  // Another style of the font sums its own advances.
  f->SetStyle(THtFontStyles{hfsBold});
  float bold = 0;
  EXPECT_TRUE(f->AdvanceSum(u"c12345", bold));
  f->Layout()->SetText(u"c12345");
  EXPECT_EQ(bold, f->Layout()->TextWidth());
  // Bold is wider here, so this shows that the advances of the regular style were not used again.
  EXPECT_GT(bold, w);
}

}  // namespace
}  // namespace qv
