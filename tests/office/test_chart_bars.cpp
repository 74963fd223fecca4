/*
 * Checks bars, columns, stacks and box plots at two levels. TBarFixture fills in the scale fields
 * itself and calls DrawBar, DrawErrorBar or DrawBoxPlot, which allows exact comparison of paths.
 * Draw runs a whole chart from markup through GenerateHTML, and those tests count elements or
 * compare positions taken from the SVG with Elements and FirstMoveX. The chart types live in a
 * shared registry, so the ChartBars fixture clears and fills it before a test and clears it
 * afterwards. Bars are told apart by their place in the output, so many expectations depend on the
 * drawing order.
 */
#include "office/charts/bar_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "chart_test_support.h"
#include "markup/xml_node.h"
#include "office/charts/chart_colors.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;
constexpr auto Count = qvtest::CountOf;

// The gradient ids are new each time: masked, the rest of the picture compares.
std::string Masked(std::string s) {
  for (size_t at = s.find("lb{"); at != std::string::npos; at = s.find("lb{", at + 1)) {
    size_t e = s.find('}', at);
    // Replaces from the opening brace through the closing one, so "lb{...}" becomes "lbID", which
    // the search no longer matches.
    if (e != std::string::npos) s.replace(at + 2, e - at - 1, "ID");
  }
  return s;
}

// Every attribute of a group or path with the text "class=\"Class\"".
std::vector<std::string> Elements(const std::string& svg, const std::string& Class) {
  std::vector<std::string> r;
  for (size_t at = svg.find(Class); at != std::string::npos; at = svg.find(Class, at + 1)) {
    // The tag reaches from the '<' before the match to the next '>', so a bare '>' in a later
    // attribute would cut it short. Results keep document order, and callers index them by it.
    size_t b = svg.rfind('<', at), e = svg.find('>', at);
    r.push_back(svg.substr(b, e - b + 1));
  }
  return r;
}

// Charts drawn from markup need "bar" and "vbar" registered, both with the same class. Clearing at
// both ends keeps other registrations out and these from leaking.
class ChartBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChartTypes();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
    RegisterChartType(u"bar", &BarChartClass());
    RegisterChartType(u"vbar", &BarChartClass());
  }
  void TearDown() override { ClearChartTypes(); }

  // Names the rows c0, c1 and so on with a single digit, so it takes at most ten values. The texts
  // go into the markup unescaped.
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
  // A second fill on the same element would make the XML ill-formed.
  for (const std::string& f : faces) EXPECT_EQ(Count(f, "fill="), 1u) << f;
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
  // Bar keeps plain pointers to the fixture's own Chart and SVG: the fixture must not be moved,
  // and a test that replaces Chart must set Bar.Chart again before drawing. Values scale by 2
  // pixels a unit, a slot is 60 wide with margins of 12, and a depth of 15 percent gives y3d =
  // 3.75.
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
  // The base is 300 plus the depth 3.75, and 40 * 2 = 80 puts the top at 223.75. The end and side
  // faces start at that height and step 3.75 right and up.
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
  // -10 * 2 hangs 20 pixels below the base: the path starts at the lower end, 320, and runs up to
  // 300. The colours trade places in the gradient, so the second one, blue, is at the top.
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
  // The prefix is 22 characters and "ID" 2, which makes the 24 taken off; what the mask hid must
  // then be 34 characters long, the braces and 32 between them.
  EXPECT_EQ(U8(f.Bar.Defs).size(), std::string("<linearGradient id=\"lb").size() + 34 + defs.size() - 24);
}

TEST_F(ChartBars, ColourZeroHasNoFillAndHorizontalBarsNoGradient) {
  TBarFixture f(true, 0);
  f.Bar.DrawBar(0, 0, String(), String(), false, 100, 300, 0, 10);
  EXPECT_NE(f.Out().find("class=\"bar-face\" fill=\"none\""), std::string::npos) << f.Out();
  TBarFixture h(false, 0);
  // Lying down, the bar runs 20 right from x = 50, and the margin of 12 moves y to 112. Two
  // different colours are passed, yet the first fills it plainly.
  h.Bar.DrawBar(0xFFFF0000, 0xFF0000FF, String(), String(), false, 50, 100, 0, 10);
  EXPECT_TRUE(h.Bar.Defs.empty());
  EXPECT_NE(h.Out().find("class=\"bar-face\" fill=\"#ff0000\" d=\"M50 112h20 v36 h-20 z \"/>"), std::string::npos)
      << h.Out();
}

TEST_F(ChartBars, ErrorBarsAndBoxPlots) {
  TBarFixture f(true, 0);
  f.Bar.DrawErrorBar(100, 200, 0);
  EXPECT_TRUE(f.SVG.Empty());
  // The error is in pixels, not scaled by yscale: 10 gives a line from 190 to 210 with a cap at
  // both ends.
  f.Bar.DrawErrorBar(100, 200, 10);
  EXPECT_EQ(f.Out(), "<path  fill=\"none\" stroke=\"#aaaaaa\"  d=\"M112 190h36 m-18 0 v20 m-18 0 h36 \"/>");

  auto p = ParsedChart(u"<chart><series/><rowdata><r q1=\"10\" q2=\"15\" q3=\"20\" qmin=\"5\" qmax=\"20\"/></rowdata>"
                       u"</chart>");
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
  // From the base 299 at 2 pixels a unit: Q3 20 is at 259, the median 15 at 269, Q1 10 at 279 and
  // the minimum 5 at 289.
  b.Bar.DrawBoxPlot(0, 0xFF00FF00, u"box", 100, 50, 400, 299);
  std::string s = b.Out();
  // Box 30 wide from Q3 (259) down 20; the upper whisker has no length but keeps its cap.
  EXPECT_EQ(s.find("<g shape-rendering=\"crispEdges\" style=\"z-index: 3;\" id=\"box\">"
                   "<rect x=\"115\" y=\"259\" width=\"30\" height=\"20\" fill=\"#00ff00\" stroke=\"#aaaaaa\" "
                   "style=\"z-index: 3;\"/>"),
            0u)
      << s;
  EXPECT_NE(s.find("d=\"M130 259v0 m-15 0 h30 \""), std::string::npos) << s;
  EXPECT_NE(s.find("d=\"M130 279v10 m-15 0 h30 \""), std::string::npos) << s;
  EXPECT_NE(s.find("d=\"M115 269h29 \""), std::string::npos) << s;
  THtXMLNode parsed(u"<svg>" + b.SVG.AsString() + u"</svg>");
  EXPECT_EQ(parsed.GetCount(), 1);
}

// Keeps the chart beside its SVG, since tests read AxesRect after the drawing.
struct TDrawn {
  std::unique_ptr<THtChartProcessor> Chart;
  std::string SVG;
};
TDrawn Draw(const String& Markup) {
  TDrawn d{ParsedChart(Markup), std::string()};
  d.SVG = U8(d.Chart->GenerateHTML());
  return d;
}

String Markup(const String& Series, const String& Rows, const String& ChartAttrs = u"width=\"640\" height=\"400\"") {
  return u"<chart " + ChartAttrs + u"><series>" + Series + u"</series><rowdata>" + Rows + u"</rowdata></chart>";
}

const char16_t* kFourRows = u"<r x=\"a\" y=\"10\"/><r x=\"b\" y=\"20\"/><r x=\"c\" y=\"30\"/><r x=\"d\" y=\"40\"/>";

// The x of a path's first move.
float FirstMoveX(const std::string& element) {
  // Four characters lead to the number, and stof stops at the space after it. The element must
  // hold a path: npos + 4 would wrap to 3 and start in the wrong place.
  size_t d = element.find("d=\"M");
  return std::stof(element.substr(d + 4));
}

TEST_F(ChartBars, TwoSeriesShareThePlotSideBySide) {
  TDrawn one = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>", kFourRows));
  TDrawn two = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>"
                           u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"b\" percent3d=\"0\"/>",
                           kFourRows));
  std::vector<std::string> faces = Elements(two.SVG, "class=\"bar-face\"");
  ASSERT_EQ(faces.size(), 8u) << two.SVG;
  EXPECT_EQ(Count(two.SVG, "id=\"ymarks\""), 1u);
  // The second series' first column stands xstep / 2 - V right of the first's, V being a quarter
  // of the plot width over the eight columns.
  const TRectF& R = two.Chart->AxesRect;
  // Four slots and eight columns. For a plot 540 wide: xstep 135, W = floor(67.5) = 67 and V =
  // 33.5, so the second series would start 67.5 - 33.5 = 34 further right.
  const float xstep = (R.Right - R.Left) / 4, W = std::floor(std::nearbyint(R.Right - R.Left) / 8), V = W / 2;
  EXPECT_NEAR(FirstMoveX(faces[4]) - FirstMoveX(faces[0]), xstep / 2 - V, 0.01) << two.SVG;
  EXPECT_TRUE(one.SVG.find("chart-legend") == std::string::npos);
  EXPECT_NE(two.SVG.find("chart-legend"), std::string::npos) << two.SVG.substr(two.SVG.size() - 800);
}

TEST_F(ChartBars, DepthComesFromPercent3d) {
  struct {
    const char16_t* Attr;
    bool Faces;
  } cases[] = {{u"", true}, {u"percent3d=\"0\"", false}, {u"percent3d=\"abc\"", true}};
  for (const auto& c : cases) {
    TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" " + String(c.Attr) + u"/>", kFourRows));
    // 3.75 is 15 / 4: a missing or unreadable percent3d falls back to 15.
    EXPECT_EQ(d.SVG.find("l3.75 -3.75") != std::string::npos, c.Faces) << U8(c.Attr);
    EXPECT_EQ(Count(d.SVG, "class=\"bar-end\""), c.Faces ? 4u : 0u);
  }
}

TEST_F(ChartBars, PlotRectangleMakesRoomForLabels) {
  // Horizontal bars: the label band is the widest label (7 a character) + 20, at least 80.
  struct {
    const char16_t* Label;
    float Left;
  } bands[] = {{u"abcdefghijkl", 104}, {u"abcdefghij", 90}, {u"abcde", 80}};
  for (const auto& b : bands) {
    TDrawn d = Draw(Markup(u"<s type=\"bar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>",
                           u"<r x=\"" + String(b.Label) + u"\" y=\"5\"/>"));
    // 12 * 7 + 20 = 104 and 10 * 7 + 20 = 90, while 5 * 7 + 20 = 55 is raised to 80.
    EXPECT_FLOAT_EQ(d.Chart->AxesRect.Left, b.Left) << U8(b.Label);
    EXPECT_FLOAT_EQ(d.Chart->AxesRect.Top, 40);
    EXPECT_FLOAT_EQ(d.Chart->AxesRect.Right, 590);
    EXPECT_FLOAT_EQ(d.Chart->AxesRect.Bottom, 380);
  }
  // Columns: value labels of 8 characters take 50, of 9 characters 54.
  struct {
    const char16_t* Max;
    float Left;
  } widths[] = {{u"123456.5", 50}, {u"1234567.5", 54}};
  for (const auto& w : widths) {
    TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>",
                           u"<r x=\"a\" y=\"" + String(w.Max) + u"\"/>", u"width=\"640\" height=\"400\" valueformat=\"0.0\""));
    EXPECT_FLOAT_EQ(d.Chart->AxesRect.Left, w.Left) << U8(w.Max);
  }
  // The band under columns: 50 for slots of 100 and more, else 0.7 of the label band from 30.
  TDrawn wide = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>", kFourRows));
  EXPECT_FLOAT_EQ(wide.Chart->AxesRect.Bottom, 350);
  String many;
  for (int i = 0; i < 14; ++i) many += u"<r x=\"" + String(1, char16_t(u'a' + i)) + u"\" y=\"3\"/>";
  TDrawn narrow = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" percent3d=\"0\"/>", many));
  // A plot from 50 to 590 would leave 540 / 14 = 38.6 a slot; the slots are held at 40, which
  // makes the plot 560 wide.
  EXPECT_FLOAT_EQ((narrow.Chart->AxesRect.Right - narrow.Chart->AxesRect.Left) / 14, 40);
  // One-letter labels get the smallest band of 80, and 0.7 * 80 = 56.
  EXPECT_FLOAT_EQ(narrow.Chart->AxesRect.Bottom, 400 - 56);
}

const char16_t* kStacked = u"<r x=\"q1\" st=\"a\" y=\"10\"/><r x=\"q1\" st=\"b\" y=\"-5\"/><r x=\"q1\" st=\"c\" y=\"20\"/>"
                           u"<r x=\"q2\" st=\"a\" y=\"7\"/>";

TEST_F(ChartBars, StackedColumnsPileUpAndDownWithTheirTotals) {
  TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"st\" name=\"s\" marks=\"true\" percent3d=\"0\"/>",
                         kStacked));
  std::vector<std::string> faces = Elements(d.SVG, "class=\"bar-face\"");
  ASSERT_EQ(faces.size(), 4u) << d.SVG;
  // Stack a and c of q1 pile up: c starts where a ends; b hangs down from the zero line.
  auto moveY = [](const std::string& e) {
    size_t at = e.find("d=\"M");
    return std::stof(e.substr(e.find(' ', at) + 1));
  };
  auto rise = [](const std::string& e) { return std::stof(e.substr(e.find("v", e.find("d=\"M")) + 1)); };
  EXPECT_FLOAT_EQ(FirstMoveX(faces[0]), FirstMoveX(faces[2]));
  // Faces 0, 1 and 2 are a, b and c of q1, in row order. A rise is negative going up; c starts at
  // the end of a, passing over b.
  EXPECT_FLOAT_EQ(moveY(faces[2]), moveY(faces[0]) + rise(faces[0])) << faces[0] << faces[2];
  // A negative column's path starts at its lower end, so start plus rise is the zero line.
  EXPECT_NEAR(moveY(faces[1]) + rise(faces[1]), moveY(faces[0]), 1) << faces[1];
  EXPECT_LT(rise(faces[0]), 0);
  // Totals: 30 above q1, -5 below it, 7 above q2; no per-bar marks.
  EXPECT_EQ(Count(d.SVG, "class=\"valuemark\""), 3u) << d.SVG;
  for (const char* t : {">30</text>", ">-5</text>", ">7</text>"}) EXPECT_NE(d.SVG.find(t), std::string::npos) << t;
  EXPECT_NE(d.SVG.find("title=\"c: 20\""), std::string::npos);
}

// The legend of a stacked series prepares the stacks before the rows are put in the series'
// order: the bars and their labels follow the order the rows have when they are drawn.
TEST_F(ChartBars, StackedBarsFollowTheRowOrderOfTheirSeries) {
  const String rows = u"<r x=\"q1\" st=\"a\" y=\"1\"/><r x=\"q2\" st=\"a\" y=\"9\"/><r x=\"q3\" st=\"b\" y=\"5\"/>";
  // How far a bar's face rises from its base (negative: up).
  auto rise = [](const std::string& e) { return std::stof(e.substr(e.find('v', e.find("d=\"M")) + 1)); };
  for (const char16_t* order : {u"", u" order=\"0 - y\""}) {
    // Sorting by 0 - y gives -9, -5, -1, which is the descending order of y.
    TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"st\" name=\"s\" percent3d=\"0\"" +
                               String(order) + u"/>",
                           rows));
    std::vector<std::string> faces = Elements(d.SVG, "class=\"bar-face\"");
    ASSERT_EQ(faces.size(), 3u) << d.SVG;
    const size_t q1 = d.SVG.find(">q1<"), q2 = d.SVG.find(">q2<"), q3 = d.SVG.find(">q3<");
    ASSERT_NE(q1, std::string::npos) << d.SVG;
    ASSERT_NE(q2, std::string::npos) << d.SVG;
    ASSERT_NE(q3, std::string::npos) << d.SVG;
    if (String(order).empty()) {
      EXPECT_LT(q1, q2);
      EXPECT_LT(q2, q3);
      // Up is negative, so the shorter column has the greater rise.
      EXPECT_GT(rise(faces[0]), rise(faces[1])) << faces[0] << faces[1];  // 1 below 9
    } else {
      // Descending values: q2 (9), q3 (5), q1 (1), left to right.
      EXPECT_LT(q2, q3);
      EXPECT_LT(q3, q1);
      EXPECT_LT(rise(faces[0]), rise(faces[1])) << faces[0] << faces[1];  // 9 above 5
    }
    EXPECT_LT(FirstMoveX(faces[0]), FirstMoveX(faces[1]));
    EXPECT_LT(FirstMoveX(faces[1]), FirstMoveX(faces[2]));
  }
}

TEST_F(ChartBars, StarStacksTakeEachStackFromItsField) {
  // With "*" the y field's name takes the stack's part: the titles say u and w, not the series
  // names s and t, and the rows need no stack attribute.
  TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"u\" stack=\"*\" name=\"s\" percent3d=\"0\"/>"
                         u"<s type=\"vbar\" x=\"x\" y=\"w\" stack=\"*\" name=\"t\" percent3d=\"0\"/>",
                         u"<r x=\"a\" u=\"4\" w=\"6\"/><r x=\"b\" u=\"1\" w=\"2\"/>"));
  EXPECT_EQ(Count(d.SVG, "class=\"bar-face\""), 4u) << d.SVG;
  for (const char* t : {"title=\"u: 4\"", "title=\"w: 6\"", "title=\"u: 1\"", "title=\"w: 2\""})
    EXPECT_NE(d.SVG.find(t), std::string::npos) << t;
}

TEST_F(ChartBars, RightToLeftStackedBarsGrowLeftward) {
  TDrawn d = Draw(Markup(u"<s type=\"bar\" x=\"x\" y=\"y\" stack=\"st\" name=\"s\" percent3d=\"0\"/>", kStacked,
                         u"width=\"640\" height=\"400\" direction=\"rtl\""));
  std::vector<std::string> faces = Elements(d.SVG, "class=\"bar-face\"");
  ASSERT_EQ(faces.size(), 4u) << d.SVG;
  const float right = d.Chart->AxesRect.Right;
  // The first bar starts at the right edge and runs left; the next of the pile starts further left.
  EXPECT_LE(FirstMoveX(faces[0]), right);
  EXPECT_NE(faces[0].find("h-"), std::string::npos) << faces[0];
  // Face 2 is stack c, piled on a, which is face 0.
  EXPECT_LT(FirstMoveX(faces[2]), FirstMoveX(faces[0])) << faces[0] << faces[2];
}

TEST_F(ChartBars, ZIndexIsAWholeNumberInTheGroupStyle) {
  // All five box plot fields read y, and the four rows give one group each.
  TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" zindex=\"3\" percent3d=\"0\" boxplot=\"true\" "
                         u"q1=\"y\" q2=\"y\" q3=\"y\" qmin=\"y\" qmax=\"y\"/>",
                         kFourRows));
  EXPECT_EQ(Count(d.SVG, "<g shape-rendering=\"crispEdges\" style=\"z-index: 3;\""), 4u) << d.SVG;
  // A text that goes on after the 3 is not a whole number: it is dropped entirely, not read up to
  // the 3.
  TDrawn bad = Draw(Markup(u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" zindex=\"3&quot; onload=&quot;x\"/>", kFourRows));
  EXPECT_EQ(bad.SVG.find("z-index"), std::string::npos);
  EXPECT_EQ(bad.SVG.find("onload"), std::string::npos);
}

TEST_F(ChartBars, HostileValuesDrawNothingUnfinite) {
  // 1e308 fits a double but not a float, and the chart width is 0, so the scales are driven to
  // their limits.
  TDrawn d = Draw(Markup(u"<s type=\"vbar\" x=\"x&amp;&lt;y\" y=\"y\" name=\"a\" error=\"e\"/>",
                         u"<r x=\"a&lt;&amp;\" y=\"1e308\" e=\"1e308\"/><r x=\"b\" y=\"-1e308\" e=\"5\"/>",
                         u"width=\"0\" height=\"400\""));
  EXPECT_EQ(d.SVG.find("nan"), std::string::npos) << d.SVG;
  EXPECT_EQ(d.SVG.find("inf"), std::string::npos) << d.SVG;
  // The names hold '&' and '<', so parsing the result back also depends on their being escaped.
  THtXMLNode parsed(String(d.Chart->SVG.AsString()));
  EXPECT_EQ(U8(parsed.Tag()), "svg");
}

}  // namespace
}  // namespace qv
