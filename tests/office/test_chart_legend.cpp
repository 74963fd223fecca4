/*
 * Draws legends on their own, without a whole chart around them, and checks the exact text and
 * coordinates of the SVG. LegendChart parses a bar chart with two rows and sets by hand the
 * colours and legend measures that DrawLegend works with. DrawLegend then has two modes: a list of
 * names gives one entry per name, while a null list gives one entry per row with its value. The
 * second mode needs the series fields and rows loaded first. Tests change fields such as
 * Direction, Is3d or stackfield between two calls on the same chart and compare the results.
 */
#include "office/charts/chart_legend.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_test_support.h"
#include "office/charts/chart_colors.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;

// The dot centres of a legend, in order.
std::vector<std::pair<std::string, std::string>> Dots(const std::string& svg) {
  std::vector<std::pair<std::string, std::string>> r;
  // The search relies on the order r, cx, cy in the written circle. A circle with cx 108 and cy 66
  // gives the pair 108, 66; the values stay text so that the comparison also covers how the
  // numbers are formatted.
  const std::string head = "<circle r=\"5\" cx=\"";
  for (size_t at = svg.find(head); at != std::string::npos; at = svg.find(head, at + 1)) {
    size_t x = at + head.size(), xe = svg.find('"', x);
    size_t y = svg.find("cy=\"", xe) + 4, ye = svg.find('"', y);
    r.emplace_back(svg.substr(x, xe - x), svg.substr(y, ye - y));
  }
  return r;
}

std::unique_ptr<THtChartProcessor> LegendChart(const String& SeriesAttrs, const String& ChartAttrs = String()) {
  auto p = ParsedChart(u"<chart " + ChartAttrs + u"><series><s type=\"bar\" x=\"x\" y=\"y\" name=\"a\" " +
                       SeriesAttrs + u"/></series><rowdata><r x=\"first\" y=\"2.5\"/><r x=\"second\" y=\"7\"/>"
                                     u"</rowdata></chart>");
  CalcColors(*p, 30);
  // The expected coordinates in the tests follow from these numbers: left edge 100, top 50, right
  // edge 400, two columns of 120 and a value column of 40.
  p->Legend.R = TRectF(100, 50, 400, 200);
  p->Legend.Cols = 2;
  p->Legend.ItemWidth = 120;
  p->Legend.ValueWidth = 40;
  // Interactive charts are told so by their report element.
  p->IsActive = ChartAttrs.find(u"active=\"true\"") != String::npos;
  return p;
}

THtXMLNode* FirstSeries(THtChartProcessor& p) { return p.Series->GetNode(0); }

TEST(ChartLegend, LegendFalseIsEmpty) {
  auto p = LegendChart(u"legend=\"false\" showlegendsum=\"true\" sumx=\"5\"", u"active=\"true\"");
  std::vector<String> names{u"a", u"b"};
  // An empty result is wanted in both modes, although the series asks for a sum and the chart is
  // active, which would otherwise add text, links and buttons.
  EXPECT_TRUE(DrawLegend(*p, FirstSeries(*p), &names, nullptr).empty());
  EXPECT_TRUE(DrawLegend(*p, FirstSeries(*p), nullptr, nullptr).empty());
}

TEST(ChartLegend, EntriesFlowInColumnsBothWays) {
  std::vector<String> names{u"a", u"b", u"c"};
  auto p = LegendChart(String());
  std::string ltr = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  using D = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Dots(ltr), (D{{"108", "66"}, {"228", "66"}, {"108", "86"}}));
  EXPECT_NE(ltr.find("<text x=\"116 \" y=\"71 \">a</text>"), std::string::npos) << ltr;
  p->Direction = cdRTL;
  std::string rtl = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  // Mirrored, the first dot is 10 inside the right edge of 400 and the columns run leftwards, 390
  // - 120 = 270. The caption is anchored at its end, 10 left of the dot.
  EXPECT_EQ(Dots(rtl), (D{{"390", "66"}, {"270", "66"}, {"390", "86"}}));
  EXPECT_NE(rtl.find("<text x=\"380 \" y=\"71 \" text-anchor=\"end\">a</text>"), std::string::npos) << rtl;
  EXPECT_EQ(ltr.find("<a "), std::string::npos);
  EXPECT_EQ(ltr.find("sidebutton"), std::string::npos);
}

TEST(ChartLegend, LongNamesAreCutOnlyInTheCaption) {
  String longName(80, u'n');
  // The name has 80 characters and starts with O and an apostrophe, so one entry tests both the
  // cut at 50 characters and the quoting in the script call.
  longName[0] = u'O';
  longName[1] = u'\'';
  std::vector<String> names{longName};
  auto p = LegendChart(String(), u"active=\"true\"");
  std::string svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  // The value attribute and the script argument need the whole name to identify the entry; only
  // the visible caption may be shortened.
  const std::string whole = U8(longName), cut = U8(longName.substr(0, 50));
  EXPECT_NE(svg.find("value=\"" + whole + "\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">" + cut + "</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">" + whole + "</text>"), std::string::npos);
  // The apostrophe is doubled inside the single-quoted argument, the name whole.
  EXPECT_NE(svg.find("ToggleLegend(this,'O''" + whole.substr(2) + "')"), std::string::npos) << svg;
}

TEST(ChartLegend, SumFollowsTheName) {
  std::vector<String> names{u"alpha"};
  auto p = LegendChart(u"showlegendsum=\"true\" sumx=\"1234\"");
  std::string svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  EXPECT_NE(svg.find(">alpha / 1234</text>"), std::string::npos) << svg;
}

TEST(ChartLegend, ActiveChartsGetLinksAndSideButtons) {
  std::vector<String> names{u"a", u"b", u"c"};
  auto p = LegendChart(String(), u"active=\"true\"");
  p->Is3d = true;
  std::string svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  EXPECT_NE(svg.find("<a style=\"cursor: pointer;\" onclick=\"THtChartTransformer.ToggleLegend(this,'b')\">"),
            std::string::npos)
      << svg;
  // One button (no stack field), under the last line of entries (MaxY 86).
  EXPECT_NE(svg.find("<a onclick=\"THtChartTransformer.Toggle3d(this)\" style=\"cursor: pointer\" class=\"sidebutton\">"
                     "<text x=\"100 \" y=\"116 \" style=\"font-size: 16pt; color: silver\">&#x25FB;</text></a>"),
            std::string::npos)
      << svg;
  // The button for side by side depends on stackfield alone here: it is absent until the field is
  // set, then takes the place after the 3-D button, at 123, which is 23 to its right.
  EXPECT_EQ(svg.find("ToggleSidebySide"), std::string::npos);
  p->stackfield = u"st";
  p->Is3d = false;
  svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  // The 3-D button's sign depends on Is3d: x25FB while it is on, x2752 while it is off.
  EXPECT_NE(svg.find("&#x2752;"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"123 \" y=\"116 \" style=\"font-size: 16pt; color: silver\">&#9776;"),
            std::string::npos);
  // With a stack filter the shown entries are bold, the hidden ones struck through.
  p->StackFilterList = {u"a"};
  svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  EXPECT_NE(svg.find("<a style=\"cursor: pointer;font-weight: bold;\" onclick=\"THtChartTransformer.ToggleLegend(this,'a')"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<a style=\"cursor: pointer;text-decoration: line-through; opacity: 0.5;\" "
                     "onclick=\"THtChartTransformer.ToggleLegend(this,'b')"),
            std::string::npos);
}

TEST(ChartLegend, StackSumsFollowTheirStack) {
  std::vector<String> names{u"north", u"south"};
  auto p = LegendChart(u"showlegendsum=\"true\" sumx=\"99\" sumx-north=\"12.5\"");
  p->stackfield = u"st";
  // With a stack field, the sum for an entry is looked up under sumx, a dash and the entry's name.
  // north finds its own 12.5; south has none and falls back to the plain sumx of 99.
  std::string svg = U8(DrawLegend(*p, FirstSeries(*p), &names, nullptr));
  EXPECT_NE(svg.find(">north / 12.5</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">south / 99</text>"), std::string::npos) << svg;
}

TEST(ChartLegend, RowLegendShowsValuesWithoutButtons) {
  auto p = LegendChart(String(), u"active=\"true\" valueformat=\"0.0\"");
  // LoadRows takes no series and works from the fields that ReadSeriesFields has stored in the
  // processor, so the two calls must stay in this order.
  ReadSeriesFields(*p, FirstSeries(*p));
  LoadRows(*p);
  std::string svg = U8(DrawLegend(*p, FirstSeries(*p), nullptr, nullptr));
  EXPECT_NE(svg.find("value=\"second\""), std::string::npos) << svg;
  // The value column: X + W - VW + 20 = 108 + 120 - 40 + 20.
  EXPECT_NE(svg.find("<text x=\"208 \" y=\"71 \" style=\"font-weight: bold\">2.5</text>"), std::string::npos) << svg;
  // The value format of the series applies to row values: 7 is written with one decimal.
  EXPECT_NE(svg.find(">7.0</text>"), std::string::npos);
  // Unlike a legend made from names, a row legend gets neither links nor buttons, even in an
  // active chart.
  EXPECT_EQ(svg.find("sidebutton"), std::string::npos);
  EXPECT_EQ(svg.find("<a "), std::string::npos);
}

}  // namespace
}  // namespace qv
