/*
 * Draws whole charts of the line family and examines the SVG of their series. The fixture
 * registers five type names for the one LineChartClass, so what differs between line, area,
 * scatter and bubble comes from the series markup. Draw builds the chart, generates and parses the
 * picture, and returns the text with the processor, whose AxesRect the tests read for the plot's
 * edges. Most checks then count elements in the part that SeriesGroup cuts out, which keeps axes
 * and scale marks out of the counts.
 */
#include "office/charts/line_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_test_support.h"
#include "foundation/number_routines.h"
#include "markup/xml_node.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;
constexpr auto Count = qvtest::CountOf;

// The type registry is global, so each test starts from an empty one and leaves it empty. The
// canvas class is set once and stays for later tests.
class ChartLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChartTypes();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
    for (const char16_t* n : {u"line", u"area", u"scatter", u"linescatter", u"bubble"})
      RegisterChartType(n, &LineChartClass());
  }
  void TearDown() override { ClearChartTypes(); }
};

// The chart is kept beside its text because AxesRect is read only after drawing.
struct TDrawn {
  std::unique_ptr<THtChartProcessor> Chart;
  std::string SVG;
};
TDrawn Draw(const String& Series, const String& Rows, const String& ChartAttrs = u"width=\"640\" height=\"400\"") {
  TDrawn d{ParsedChart(u"<chart " + ChartAttrs + u"><series>" + Series + u"</series><rowdata>" + Rows +
                       u"</rowdata></chart>"),
           std::string()};
  d.SVG = U8(d.Chart->GenerateHTML());
  // Building the node parses the picture, so each test that uses Draw also checks for well-formed
  // XML. It must come after GenerateHTML, which fills the chart's SVG text.
  THtXMLNode parsed(d.Chart->SVG.AsString());
  EXPECT_EQ(U8(parsed.Tag()), "svg");
  return d;
}

// The series group: everything after the axes.
std::string SeriesGroup(const std::string& svg) { return svg.substr(svg.rfind("<g>")); }

// All values are above 0 and the largest is in the middle, so an area over them has its baseline
// at the bottom of the plot.
const char16_t* kThree = u"<r x=\"a\" y=\"10\"/><r x=\"b\" y=\"20\"/><r x=\"c\" y=\"15\"/>";

TEST_F(ChartLines, ALineIsOnePathAndDotsAreTitleGroups) {
  TDrawn d = Draw(u"<s type=\"line\" x=\"x\" y=\"y\" name=\"a\" color=\"#336699\" color2=\"#336699\"/>", kThree);
  std::string g = SeriesGroup(d.SVG);
  ASSERT_EQ(Count(g, "<path"), 1u) << g;
  size_t dAt = g.find("d=\"M");
  ASSERT_NE(dAt, std::string::npos);
  // The offset of 3 skips the attribute name, the equals sign and the quote, so data starts at the
  // M.
  std::string data = g.substr(dAt + 3, g.find('"', dAt + 3) - dAt - 3);
  // Three points: M x y, then two more pairs.
  int numbers = 0;
  // Counts the starts of numbers: a digit counts unless a digit or a point stands before it. In
  // 12.5 only the 1 counts, so three points give 6 whether or not they have decimals.
  for (size_t i = 0; i < data.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(data[i])) &&
        (i == 0 || (!std::isdigit(static_cast<unsigned char>(data[i - 1])) && data[i - 1] != '.')))
      ++numbers;
  EXPECT_EQ(numbers, 6) << data;
  EXPECT_NE(g.find("stroke=\"#336699\""), std::string::npos);
  EXPECT_EQ(g.find("title="), std::string::npos);
  EXPECT_EQ(g.find("<circle"), std::string::npos);

  TDrawn dots = Draw(u"<s type=\"line\" linedots=\"true\" x=\"x\" y=\"y\" name=\"a\"/>", kThree);
  g = SeriesGroup(dots.SVG);
  EXPECT_EQ(Count(g, "<path"), 0u) << g;
  EXPECT_EQ(Count(g, "<g title="), 3u);
  // Three points have two segments between them. With dots, these are separate line elements
  // instead of one path.
  EXPECT_EQ(Count(g, "<line "), 2u);
  EXPECT_EQ(Count(g, "<circle r=\"3\""), 3u);
  EXPECT_NE(g.find("<g title=\"20\">"), std::string::npos);
}

TEST_F(ChartLines, ScatterHasNoSegments) {
  std::string g = SeriesGroup(Draw(u"<s type=\"scatter\" x=\"x\" y=\"y\" name=\"a\"/>", kThree).SVG);
  EXPECT_EQ(Count(g, "<circle r=\"3\""), 3u) << g;
  EXPECT_EQ(Count(g, "<line "), 0u);
  EXPECT_EQ(Count(g, "<path"), 0u);
}

TEST_F(ChartLines, AreasCloseAtTheBaselineWithTheirOutline) {
  TDrawn d = Draw(u"<s type=\"area\" x=\"x\" y=\"y\" name=\"a\" color=\"#336699\" color2=\"#336699\"/>", kThree);
  std::string g = SeriesGroup(d.SVG);
  // One path is the filled area, the other its outline.
  ASSERT_EQ(Count(g, "<path"), 2u) << g;
  EXPECT_NE(g.find("fill-opacity=\"0.7\" fill=\"#336699\""), std::string::npos) << g;
  const size_t outline = g.find("<path", g.find("<path") + 1);
  EXPECT_NE(g.find("d=\"M", outline), std::string::npos);
  // The area's last move is down to the baseline: the bottom of the plot for values above 0.
  const float bottom = d.Chart->AxesRect.Bottom;
  // FloatToShortStr with two decimals must give the same text as the picture has, since the edge
  // is searched for as text. The z straight after the number shows that it is the last one before
  // the path closes.
  EXPECT_NE(g.find(" " + U8(FloatToShortStr(bottom, 2)) + "z "), std::string::npos) << g;
  // Two equal colours need no gradient, so no definitions are written; the chart below has two
  // different ones and gets a gradient.
  EXPECT_EQ(g.find("<defs>"), std::string::npos);

  TDrawn grad = Draw(u"<s type=\"area\" x=\"x\" y=\"y\" name=\"a\" color=\"#336699\" color2=\"#ffffff\"/>", kThree);
  g = SeriesGroup(grad.SVG);
  size_t id = g.find("<linearGradient id=\"lb");
  ASSERT_NE(id, std::string::npos) << g;
  // 22 is the length of the searched text up to and including lb; what follows up to the quote is
  // the 34 character id in braces. The fill must name the same id, or the area would refer to a
  // gradient that is not there.
  std::string ident = g.substr(id + 22, g.find('"', id + 22) - id - 22);
  EXPECT_EQ(ident.size(), 34u) << ident;
  EXPECT_NE(g.find("fill=\"url('#lb" + ident + "')\""), std::string::npos);

  // All negative: the area closes at the top of the scale, not at 0.
  TDrawn neg = Draw(u"<s type=\"area\" x=\"x\" y=\"y\" name=\"a\"/>",
                    u"<r x=\"a\" y=\"-10\"/><r x=\"b\" y=\"-20\"/><r x=\"c\" y=\"-15\"/>");
  g = SeriesGroup(neg.SVG);
  // In SVG y grows downwards, so the top of the scale is the smaller coordinate.
  const std::string top = U8(FloatToShortStr(neg.Chart->AxesRect.Top, 2));
  EXPECT_NE(g.find(" " + top + "z "), std::string::npos) << g;
}

TEST_F(ChartLines, BubblesAreSizedBySquareRoot) {
  // 1e308 fits a double but not a float: a size narrowed too early would become infinite and spoil
  // the radii of all bubbles.
  const char16_t* rows = u"<r x=\"a\" y=\"1\" z=\"1\"/><r x=\"b\" y=\"2\" z=\"4\"/><r x=\"c\" y=\"3\" z=\"9\"/>"
                         u"<r x=\"d\" y=\"3\" z=\"-4\"/><r x=\"e\" y=\"3\" z=\"1e308\"/>";
  std::string flat = SeriesGroup(Draw(u"<s type=\"bubble\" x=\"x\" y=\"y\" z=\"z\" name=\"a\" percent3d=\"0\"/>",
                                      u"<r x=\"a\" y=\"1\" z=\"1\"/><r x=\"b\" y=\"2\" z=\"4\"/><r x=\"c\" y=\"3\" z=\"9\"/>")
                                     .SVG);
  // The radius is 30 times the root of the size over the largest size: with 9 as the largest, 1
  // gives 10, 4 gives 20 and 9 gives 30. percent3d of 0 draws them flat, without gradients.
  for (const char* r : {"<circle r=\"10\"", "<circle r=\"20\"", "<circle r=\"30\""})
    EXPECT_NE(flat.find(r), std::string::npos) << r << flat;
  EXPECT_EQ(flat.find("radialGradient"), std::string::npos);
  std::string shaded = SeriesGroup(Draw(u"<s type=\"bubble\" x=\"x\" y=\"y\" z=\"z\" name=\"a\"/>", rows).SVG);
  // The size of 1e308 is the largest: it gets radius 30, the others shrink to nothing; the
  // negative size draws no bubble but keeps its title group.
  EXPECT_EQ(Count(shaded, "<radialGradient id=\"bb{"), 4u) << shaded;
  EXPECT_EQ(Count(shaded, "<circle r=\"30\""), 1u);
  EXPECT_EQ(Count(shaded, "offset=\"0.5\""), Count(shaded, "<radialGradient"));
  EXPECT_EQ(shaded.find("nan"), std::string::npos);
  // Five rows give five title groups but only four gradients, as the row with size -4 has no
  // bubble.
  EXPECT_EQ(Count(shaded, "<g title="), 5u);
}

TEST_F(ChartLines, NumericXAxisSkipsRowsWithoutX) {
  TDrawn d = Draw(u"<s type=\"scatter\" x=\"x\" y=\"y\" name=\"a\" x-type=\"number\"/>",
                  u"<r x=\"1\" y=\"10\"/><r y=\"20\"/><r x=\"3\" y=\"15\"/>");
  std::string g = SeriesGroup(d.SVG);
  // The second row has no x and so no place on a numeric axis; it is dropped instead of being
  // drawn at 0.
  EXPECT_EQ(Count(g, "<circle"), 2u) << g;
  EXPECT_EQ(Count(g, "<text"), 0u);
  EXPECT_NE(d.SVG.find("id=\"xmarks\""), std::string::npos);
}

TEST_F(ChartLines, LabelStepFollowsTheWidth) {
  String rows;
  // The names are single letters that come round again after 26 rows, so the labels counted below
  // are chosen by row position, not by different names.
  for (int i = 0; i < 100; ++i) rows += u"<r x=\"" + String(1, char16_t(u'A' + i % 26)) + u"\" y=\"" + String(1, char16_t(u'0' + i % 10)) + u"\"/>";
  std::string g = SeriesGroup(Draw(u"<s type=\"line\" x=\"x\" y=\"y\" name=\"a\"/>", rows).SVG);
  EXPECT_EQ(Count(g, "<text"), 34u) << g;  // 0, 3, ..., 99
  // With a width of 0 the label step has no room to be worked out from, yet the drawing must
  // finish and still write some labels.
  g = SeriesGroup(Draw(u"<s type=\"line\" x=\"x\" y=\"y\" name=\"a\"/>", rows, u"width=\"0\" height=\"400\"").SVG);
  EXPECT_GT(Count(g, "<text"), 0u);
}

TEST_F(ChartLines, HintsAreEscaped) {
  // hint names the row attribute to read, here h. Parsing turns its entity into a plain quote,
  // which has to be escaped again or it would end the title attribute early.
  std::string g = SeriesGroup(Draw(u"<s type=\"bubble\" x=\"x\" y=\"y\" z=\"z\" hint=\"h\" name=\"a\"/>",
                                   u"<r x=\"a\" y=\"1\" z=\"1\" h=\"a&quot;b\"/>")
                                  .SVG);
  EXPECT_NE(g.find("<g title=\"a&quot;b\">"), std::string::npos) << g;
}

TEST_F(ChartLines, LogAxesBelowOneDecadeStayFinite) {
  // Both values lie inside one decade, between 1 and 10, so an axis counted in whole decades could
  // end up with no length and divide by it.
  TDrawn d = Draw(u"<s type=\"line\" linedots=\"true\" x=\"x\" y=\"y\" name=\"a\" y-log=\"true\"/>",
                  u"<r x=\"a\" y=\"1\"/><r x=\"b\" y=\"1.5\"/>");
  std::string g = SeriesGroup(d.SVG);
  EXPECT_EQ(Count(g, "<circle"), 2u) << g;
  EXPECT_EQ(d.SVG.find("nan"), std::string::npos);
  EXPECT_EQ(d.SVG.find("inf"), std::string::npos);
  for (size_t at = g.find("cy=\""); at != std::string::npos; at = g.find("cy=\"", at + 1)) {
    const float y = std::stof(g.substr(at + 4));
    // Being finite is not enough: both dots must also lie inside the plot, with one unit allowed
    // for rounding.
    EXPECT_GE(y, d.Chart->AxesRect.Top - 1) << g;
    EXPECT_LE(y, d.Chart->AxesRect.Bottom + 1) << g;
  }
}

}  // namespace
}  // namespace qv
