#include "office/charts/bar_chart.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "chart_test_support.h"
#include "markup/xml_node.h"
#include "office/charts/chart_colors.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The gradient ids are new each time: masked, the rest of the picture compares.
std::string Masked(std::string s) {
  for (size_t at = s.find("lb{"); at != std::string::npos; at = s.find("lb{", at + 1)) {
    size_t e = s.find('}', at);
    if (e != std::string::npos) s.replace(at + 2, e - at - 1, "ID");
  }
  return s;
}

// Every attribute of a group or path with the text "class=\"Class\"".
std::vector<std::string> Elements(const std::string& svg, const std::string& Class) {
  std::vector<std::string> r;
  for (size_t at = svg.find(Class); at != std::string::npos; at = svg.find(Class, at + 1)) {
    size_t b = svg.rfind('<', at), e = svg.find('>', at);
    r.push_back(svg.substr(b, e - b + 1));
  }
  return r;
}

class ChartBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChartTypes();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
    RegisterChartType(u"bar", &BarChartClass());
    RegisterChartType(u"vbar", &BarChartClass());
  }
  void TearDown() override { ClearChartTypes(); }

  static String Rows(std::initializer_list<const char16_t*> Ys) {
    String r = u"<rowdata>";
    int i = 0;
    for (const char16_t* y : Ys) r += u"<r x=\"c" + String(1, char16_t(u'0' + i++)) + u"\" y=\"" + y + u"\"/>";
    return r + u"</rowdata>";
  }
};

TEST_F(ChartBars, OneSeriesGetsAColourPerRowAndOneSetOfAxes) {
  String svg = qvtest::ChartSVG(u"<chart width=\"640\" height=\"400\"><series><s type=\"vbar\" x=\"x\" y=\"y\" "
                                u"name=\"a\" percent3d=\"0\"/></series>" +
                                Rows({u"10", u"20", u"30", u"40"}) + u"</chart>");
  std::string s = U8(svg);
  std::vector<std::string> faces = Elements(s, "class=\"bar-face\"");
  ASSERT_EQ(faces.size(), 4u) << s;
  std::set<std::string> fills(faces.begin(), faces.end());
  EXPECT_EQ(fills.size(), 4u);
  EXPECT_EQ(Count(s, "id=\"ymarks\""), 1u);
  EXPECT_EQ(Count(s, "chart-legend"), 0u);
  EXPECT_EQ(Count(s, "bar-end"), 0u);
  THtXMLNode parsed(svg);
  EXPECT_EQ(U8(parsed.Tag()), "svg");
}

// A column series drawn by itself: the fields Process would have set.
struct TBarFixture {
  std::unique_ptr<THtChartProcessor> Chart = ParsedChart(u"<chart><series/></chart>");
  THtSVGWriter SVG;
  THtChartTypeBar Bar;
  TBarFixture(bool Vertical, int32_t Percent3d) {
    Bar.Chart = Chart.get();
    Bar.SVG = &SVG;
    Bar.Vertical = Vertical;
    Bar.percent3d = Percent3d;
    Bar.y3d = float(Percent3d) / 4;
    Bar.yscale = 2;
    Bar.ybottom = 0;
    Bar.xstep = 60;
    Bar.xscale = 1;
    Bar.bmargin = 12;
  }
  std::string Out() const { return U8(SVG.AsString()); }
};

TEST_F(ChartBars, ColumnWithFaces) {
  TBarFixture f(true, 15);
  f.Bar.DrawBar(0xFF3366CC, 0xFF3366CC, String(), u"b1", false, 100, 300, 0, 40);
  std::string s = f.Out();
  // Face from (112, 303.75) up 80 pixels, 36 wide (60 less two margins).
  EXPECT_NE(s.find("class=\"bar-face\" fill=\"#3366cc\" d=\"M112 303.75v-80 h36 v80 z \"/>"), std::string::npos) << s;
  EXPECT_NE(s.find("class=\"bar-end\" d=\"M112 223.75l3.75 -3.75 h35.5 l-3.75 3.75 \"/>"), std::string::npos) << s;
  EXPECT_NE(s.find("class=\"bar-side\" d=\"M148 223.75l3.75 -3.75 v80 l-3.75 3.75 z \"/>"), std::string::npos) << s;
  EXPECT_EQ(s.find("<g shape-rendering=\"crispEdges\" title=\"40\" id=\"b1\">"), 0u) << s;
  // Equal colours: no gradient.
  EXPECT_TRUE(f.Bar.Defs.empty());
}

TEST_F(ChartBars, NegativeColumnSwapsItsGradientAndMarksBelow) {
  TBarFixture f(true, 0);
  f.Bar.DrawBar(0xFFFF0000, 0xFF0000FF, u"s", String(), true, 100, 300, 0, -10);
  std::string s = Masked(f.Out());
  EXPECT_NE(s.find("title=\"s: -10\""), std::string::npos) << s;
  EXPECT_NE(s.find("fill=\"url('#lbID')\" d=\"M112 320v-20 h36 v20 z \"/>"), std::string::npos) << s;
  EXPECT_EQ(s.find("bar-end"), std::string::npos);
  // The mark 13 pixels below the bar's bottom (300 + 20).
  EXPECT_NE(s.find("<text x=\"130 \" y=\"333 \" text-anchor=\"middle\" class=\"valuemark\">-10</text>"),
            std::string::npos)
      << s;
  std::string defs = Masked(U8(f.Bar.Defs));
  EXPECT_EQ(defs,
            "<linearGradient id=\"lbID\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop stop-color=\"#0000ff\" offset=\"0\"/>"
            "<stop stop-color=\"#ff0000\" offset=\"1\"/></linearGradient>\n");
  EXPECT_EQ(U8(f.Bar.Defs).size(), std::string("<linearGradient id=\"lb").size() + 34 + defs.size() - 24);
}

TEST_F(ChartBars, ColourZeroHasNoFillAndHorizontalBarsNoGradient) {
  TBarFixture f(true, 0);
  f.Bar.DrawBar(0, 0, String(), String(), false, 100, 300, 0, 10);
  EXPECT_NE(f.Out().find("class=\"bar-face\" fill=\"none\""), std::string::npos) << f.Out();
  TBarFixture h(false, 0);
  h.Bar.DrawBar(0xFFFF0000, 0xFF0000FF, String(), String(), false, 50, 100, 0, 10);
  EXPECT_TRUE(h.Bar.Defs.empty());
  EXPECT_NE(h.Out().find("class=\"bar-face\" fill=\"#ff0000\" d=\"M50 112h20 v36 h-20 z \"/>"), std::string::npos)
      << h.Out();
}

TEST_F(ChartBars, ErrorBarsAndBoxPlots) {
  TBarFixture f(true, 0);
  f.Bar.DrawErrorBar(100, 200, 0);
  EXPECT_TRUE(f.SVG.Empty());
  f.Bar.DrawErrorBar(100, 200, 10);
  EXPECT_EQ(f.Out(), "<path  fill=\"none\" stroke=\"#aaaaaa\"  d=\"M112 190h36 m-18 0 v20 m-18 0 h36 \"/>");

  auto p = ParsedChart(u"<chart><series/><rowdata><r q1=\"10\" q2=\"15\" q3=\"20\" qmin=\"5\" qmax=\"20\"/></rowdata>"
                       u"</chart>");
  ReadSeriesFields(*p, nullptr);
  LoadRows(*p);
  TBarFixture b(true, 0);
  b.Chart = std::move(p);
  b.Bar.Chart = b.Chart.get();
  b.Bar.q1field = u"q1";
  b.Bar.q2field = u"q2";
  b.Bar.q3field = u"q3";
  b.Bar.qminfield = u"qmin";
  b.Bar.qmaxfield = u"qmax";
  b.Bar.pathstyle = u"z-index: 3;";
  b.Bar.DrawBoxPlot(0, 0xFF00FF00, u"box", 100, 50, 400, 299);
  std::string s = b.Out();
  // Box 30 wide from Q3 (259) down 20; the upper whisker has no length but keeps its cap.
  EXPECT_EQ(s.find("<g shape-rendering=\"crispEdges\" style=\"z-index: 3;\" id=\"box\">"
                   "<rect x=\"115\" y=\"259\" width=\"30\" height=\"20\" fill=\"#00ff00\" stroke=\"#aaaaaa\" "
                   "style=\"z-index: 3;\"/>"),
            0u)
      << s;
  EXPECT_NE(s.find("d=\"M130 259v0 m-15 0h30 \""), std::string::npos) << s;
  EXPECT_NE(s.find("d=\"M130 279v10 m-15 0h30 \""), std::string::npos) << s;
  EXPECT_NE(s.find("d=\"M115 269h29 \""), std::string::npos) << s;
  THtXMLNode parsed(u"<svg>" + b.SVG.AsString() + u"</svg>");
  EXPECT_EQ(parsed.GetCount(), 1);
}

}  // namespace
}  // namespace qv
