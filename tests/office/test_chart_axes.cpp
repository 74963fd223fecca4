/*
 * Checks the text the axis functions write, down to single coordinates. AxisPos is tested by
 * itself; the axis and label cases take a chart from AxesChart with a fixed plot of 50..450 by
 * 20..220, call DrawAxes or DrawXLabel on a new THtSVGWriter, and search or compare its output.
 * The expected numbers follow from that rectangle and the scales passed in, so changing it means
 * working them out again.
 */
#include "office/charts/chart_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "chart_test_support.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;
constexpr auto Count = qvtest::CountOf;

// The two flags are reversed and logarithmic. Reversed measures from the third number: (50 - 10) *
// 2 = 80. Logarithmic gives scale * log10(v) + 1, so 1000 lands at 301, and 0.5 gives 1 instead of
// a negative position. A product too large for the result stays at INT32_MAX.
TEST(ChartAxes, AxisPosMapsLinearAndLogAxes) {
  struct {
    TChartAxis Axis;
    float V;
    int32_t Expected;
  } cases[] = {
      {{false, false, 50, 2, 0}, 10, 20},
      {{true, false, 50, 2, 0}, 10, 80},
      {{false, true, 0, 100, 0}, 1000, 301},
      {{false, true, 0, 100, 0}, 0.5f, 1},
      {{true, true, 1000, 100, 0}, 990, 101},
      {{false, false, 0, 1, 0}, 2.5f, 2},  // halves to even
      {{false, false, 0, 1e30f, 0}, 1e30f, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(AxisPos(c.Axis, c.V), c.Expected) << c.V;
}

std::unique_ptr<THtChartProcessor> AxesChart(const String& Legend = String()) {
  auto p = ParsedChart(u"<chart>" + Legend + u"<series/></chart>");
  p->AxesRect = TRectF(50, 20, 450, 220);
  p->Width = 500;
  p->Height = 260;
  p->GridColor = 0xFFCCCCCC;
  return p;
}

TEST(ChartAxes, ValueAxisGridAndLabels) {
  auto p = AxesChart();
  THtSVGWriter svg;
  DrawAxes(*p, true, 4, false, false, false, 1, 100, 20, 2, 0, 4, 0, 100, 0, false, false, svg);
  std::string s = U8(svg.AsString());
  // Six horizontal lines at Bottom - 2V + 0.5, six labels left of the plot.
  size_t ymarks = s.find("<g id=\"ymarks\">");
  ASSERT_NE(ymarks, std::string::npos) << s;
  // The grid is written before the ymarks group and the category lines after it, so the text is
  // cut there to count them apart.
  std::string grid = s.substr(0, ymarks), marks = s.substr(ymarks, s.find("</g>", ymarks) - ymarks);
  EXPECT_EQ(Count(grid, "M"), 6u) << grid;
  EXPECT_NE(grid.find("M50 220.5h400 z"), std::string::npos) << grid;
  EXPECT_NE(grid.find("M50 20.5h400 z"), std::string::npos);
  EXPECT_EQ(Count(marks, "<text"), 6u);
  for (const char* v : {"0", "20", "40", "60", "80", "100"})
    EXPECT_NE(marks.find(std::string("text-anchor=\"end\">") + v + "</text>"), std::string::npos) << v;
  // 40 stands 80 pixels above 220, at 140, plus 5 for the baseline; x is 10 left of the plot.
  EXPECT_NE(marks.find("<text x=\"40 \" y=\"145 \" text-anchor=\"end\">40</text>"), std::string::npos) << marks;
  // Five vertical category lines (four categories) and no wall, no axis names, no mark fill.
  EXPECT_EQ(Count(s.substr(s.find("</g>")), "M"), 5u);
  EXPECT_EQ(s.find("#e0e0e0"), std::string::npos);
  EXPECT_EQ(s.find("fill=\"#"), std::string::npos);
  EXPECT_EQ(s.find("xmarks"), std::string::npos);
}

TEST(ChartAxes, RightToLeftLabelsStandRightOfThePlot) {
  auto p = AxesChart();
  p->Direction = cdRTL;
  THtSVGWriter svg;
  DrawAxes(*p, true, 2, false, false, false, 1, 100, 50, 2, 0, 2, 0, 100, 0, false, false, svg);
  // The label stands 10 right of the plot's edge at 450 and has no anchor.
  EXPECT_NE(U8(svg.AsString()).find("<text x=\"460 \" y=\"225 \">0</text>"), std::string::npos) << U8(svg.AsString());
}

TEST(ChartAxes, WallNamesAndColours) {
  auto p = AxesChart(u"<legend x-name=\"Months\" y-name=\"Sales\" x-color=\"red\" y-color=\"x&quot;&gt;\"/>");
  THtSVGWriter svg;
  DrawAxes(*p, true, 2, false, false, false, 1, 100, 50, 2, 10, 2, 0, 100, 0, false, false, svg);
  std::string s = U8(svg.AsString());
  // Position 0 means the wall comes first, under the lines and text. With depth 10 it reaches 10
  // pixels to the left of the plot and 10 below it.
  EXPECT_EQ(s.find("<path  fill=\"#e0e0e0\"  d=\"M49 20 40 30v200 h400 l10 -10 h-400 v-200 z \"/>"), 0u) << s;
  EXPECT_NE(s.find("<text x=\"250 \" y=\"244 \" text-anchor=\"middle\" style=\" fill:#ff0000\">Months</text>"),
            std::string::npos)
      << s;
  // A colour text that names no colour writes nothing.
  EXPECT_NE(s.find("<text x=\"453 \" y=\"120 \" text-anchor=\"middle\" transform=\"rotate(90 463 ,120 )\">Sales"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<g id=\"ymarks\">"), std::string::npos);
}

TEST(ChartAxes, NumericXAxisAndZeroSteps) {
  auto p = AxesChart();
  THtSVGWriter svg;
  DrawAxes(*p, true, 0, true, false, false, 5, 40, 50, 2, 0, 10, 0, 100, 0, false, false, svg);
  std::string s = U8(svg.AsString());
  size_t x = s.find("<g id=\"xmarks\">");
  ASSERT_NE(x, std::string::npos) << s;
  // 5 * 40 = 200 pixels from the left edge at 50.
  EXPECT_NE(s.find("<text x=\"250 \" y=\"232 \" text-anchor=\"middle\">5</text>", x), std::string::npos) << s;
  EXPECT_NE(s.find("M250 20v200 z"), std::string::npos);
  // A zero or non-finite step draws neither grid nor marks.
  for (float step : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    THtSVGWriter z;
    // The step goes to both axes, so neither may draw.
    DrawAxes(*p, true, 0, true, false, false, step, 40, step, 2, 0, 10, 0, 100, 0, false, false, z);
    std::string zs = U8(z.AsString());
    EXPECT_EQ(zs.find("<text"), std::string::npos) << zs;
    EXPECT_EQ(zs.find("M"), std::string::npos) << zs;
  }
}

TEST(ChartAxes, LabelsTurnByTheirRoom) {
  auto p = AxesChart();
  p->XLabelMaxWidth = 70;
  struct {
    float Room;
    const char* Expected;
  } cases[] = {
      {40, "<text x=\"132 \" y=\"234 \" text-anchor=\"end\" transform=\"rotate(-90, 125 ,231 )\">Jan</text>"},
      {60, "<text x=\"142 \" y=\"234 \" text-anchor=\"end\" transform=\"rotate(-45, 138 ,235 )\">Jan</text>"},
      {80, "<text x=\"140 \" y=\"234 \" text-anchor=\"middle\">Jan</text>"},
  };
  for (const auto& c : cases) {
    THtSVGWriter svg;
    // The slot's middle is 100 + Room / 2. At 80 the text has more than the 70 of XLabelMaxWidth
    // and stands flat; at 60 it tilts and at 40 it stands upright, both starting 12 right of the
    // middle: 130 + 12 = 142.
    DrawXLabel(*p, svg, true, 0, c.Room, 1, 0, 100, 1, u"Jan", String());
    EXPECT_EQ(U8(svg.AsString()), c.Expected) << c.Room;
  }
}

TEST(ChartAxes, EverySkipsLabelsAndZeroMeansEach) {
  auto p = AxesChart();
  std::string shown;
  for (int32_t every : {2, 0}) {
    shown.clear();
    for (int32_t i = 0; i < 6; ++i) {
      THtSVGWriter svg;
      // A new writer for each label: it stays empty when the label is skipped.
      DrawXLabel(*p, svg, true, i, 50, 1, 0, 50 * float(i), every, String(1, char16_t(u'0' + i)), String());
      if (!svg.Empty()) shown += std::to_string(i);
    }
    EXPECT_EQ(shown, every == 2 ? "024" : "012345");
  }
}

TEST(ChartAxes, SideLabelsAreEscaped) {
  auto p = AxesChart();
  THtSVGWriter svg;
  // The last argument is attribute text written as it stands, while the label is escaped. The
  // third slot of 30 has its middle at 20 + 2.5 * 30 = 95, and 5 more make the baseline 100.
  DrawXLabel(*p, svg, false, 2, 30, 1, 0, 0, 1, u"R&D <b>", u"x=\"45\" text-anchor=\"end\"");
  EXPECT_EQ(U8(svg.AsString()), "<text x=\"45\" text-anchor=\"end\" y=\"100\">R&amp;D &lt;b&gt;</text>");
}

TEST(ChartAxes, ValueMarkUsesTheMarkFormat) {
  auto p = ParsedChart(u"<chart valuemarkformat=\"0.0\"><series/></chart>");
  p->FValueMarkFormat = u"0.0";
  // 3.25 is exact in binary, so 3.3 shows that this half rounds up, not to even as in AxisPos.
  EXPECT_EQ(U8(ValueMark(*p, u"middle", 10, 20, 3.25f)),
            "<text x=\"10 \" y=\"20 \" text-anchor=\"middle\" class=\"valuemark\">3.3</text>");
}

}  // namespace
}  // namespace qv
