#include "office/charts/chart_ranges.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "chart_test_support.h"
#include "canvas/font_collection.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;

class ChartRanges : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::RegisterRecordingTypes(); }
};

// A processor over Rows with the fields of the series of SeriesAttrs taken over and the ranges
// at their start values.
std::unique_ptr<THtChartProcessor> Ready(const String& Rows, const String& SeriesAttrs,
                                         const String& ChartAttrs = String()) {
  auto p = ParsedChart(u"<chart " + ChartAttrs + u"><series><s type=\"bar\" " + SeriesAttrs + u"/></series><rowdata>" +
                       Rows + u"</rowdata></chart>");
  p->miny = p->minx = DBL_MAX;
  p->maxy = p->maxx = -DBL_MAX;
  ReadSeriesFields(*p, p->Series->GetNode(0));
  return p;
}

THtXMLNode* FirstSeries(THtChartProcessor& P) { return P.Series->GetNode(0); }

const char16_t* kStacked = u"<r x=\"A\" y=\"3\" s=\"u\"/><r x=\"A\" y=\"-2\" s=\"v\"/><r x=\"A\" y=\"5\" s=\"u\"/>"
                           u"<r x=\"B\" y=\"4\" s=\"v\"/>";

TEST_F(ChartRanges, StackedValues) {
  auto p = Ready(kStacked, u"x=\"x\" y=\"y\" stack=\"s\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  ASSERT_EQ(p->StackValues.size(), 2u);
  const TStackValues& a = p->StackValues[0];
  EXPECT_EQ(U8(a.xvalue), "A");
  EXPECT_EQ(a.miny, -2);
  EXPECT_EQ(a.maxy, 5);
  EXPECT_EQ(a.sumpy, 8);
  EXPECT_EQ(a.summy, -2);
  const TStackValues& b = p->StackValues[1];
  EXPECT_EQ(b.miny, 4);
  EXPECT_EQ(b.maxy, 4);
  EXPECT_EQ(b.sumpy, 4);
  EXPECT_EQ(b.summy, 0);
  EXPECT_EQ(p->miny, -2);
  EXPECT_EQ(p->maxy, 8);
  ASSERT_EQ(p->StackSums.size(), 2u);
  EXPECT_EQ(IndexOfStackSum(*p, u"u"), 0);
  EXPECT_EQ(p->StackSums[0].sumx, 8);
  EXPECT_EQ(p->StackSums[1].sumx, 2);
  EXPECT_EQ(IndexOfStackValue(*p, u"B"), 1);
  EXPECT_EQ(IndexOfStackValue(*p, u"b"), -1);
  EXPECT_EQ(IndexOfStackSum(*p, u"w"), -1);
  // Side by side the single values bound the axis.
  p = Ready(kStacked, u"x=\"x\" y=\"y\" stack=\"s\" sidebyside=\"true\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_TRUE(p->IsSidebySide);
  EXPECT_EQ(p->miny, -2);
  EXPECT_EQ(p->maxy, 5);
}

TEST_F(ChartRanges, StackEntries) {
  THtChartProcessor p;
  // A first value of 0 starts an entry at 0 and counts as a value at or below 0.
  AddStackValue(p, u"s", u"C", 0, 0);
  AddStackValue(p, u"s", u"C", -3, 0);
  AddStackValue(p, u"s", u"C", 2, 0);
  EXPECT_EQ(p.StackValues[0].maxy, 2);
  EXPECT_EQ(p.StackValues[0].miny, -3);
  EXPECT_EQ(p.StackValues[0].summy, -3);
  EXPECT_EQ(p.StackValues[0].sumpy, 2);
  // Many categories and stacks keep their order and their indexes.
  for (int i = 0; i < 5000; ++i) AddStackValue(p, u"k" + rtl::IntToStr(i % 7), u"x" + rtl::IntToStr(i), i, 0);
  ASSERT_EQ(p.StackValues.size(), 5001u);
  for (int i : {0, 1, 2500, 4999}) {
    EXPECT_EQ(IndexOfStackValue(p, u"x" + rtl::IntToStr(i)), i + 1);
    EXPECT_EQ(U8(p.StackValues[size_t(i + 1)].xvalue), "x" + std::to_string(i));
  }
  EXPECT_EQ(p.StackSums.size(), 8u);
  EXPECT_EQ(U8(p.StackSums[IndexOfStackSum(p, u"k3")].stack), "k3");
}

TEST_F(ChartRanges, ErrorValues) {
  // Errors 3 and 4 on one category: 25, widening the stacked range by 2.5.
  auto p = Ready(u"<r x=\"A\" y=\"4\" e=\"3\" s=\"u\"/><r x=\"A\" y=\"6\" e=\"4\" s=\"v\"/>",
                 u"x=\"x\" y=\"y\" stack=\"s\" error=\"e\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->StackValues[0].errorvalue, 25);
  EXPECT_EQ(p->maxy, 12.5);
  EXPECT_EQ(p->miny, 0);
  // Unstacked: y 10 with error 4 spans 8 to 12.
  p = Ready(u"<r x=\"A\" y=\"10\" e=\"4\"/>", u"x=\"x\" y=\"y\" error=\"e\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->miny, 8);
  EXPECT_EQ(p->maxy, 12);
}

TEST_F(ChartRanges, HiddenSeriesStillSumForTheLegend) {
  auto p = Ready(u"<r x=\"A\" y=\"1234\"/><r x=\"B\" y=\"0,5\"/>", u"name=\"hidden\" x=\"x\" y=\"y\" showlegendsum=\"true\"",
                 u"stackfilter=\"other\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->miny, DBL_MAX);
  EXPECT_EQ(p->maxy, -DBL_MAX);
  EXPECT_EQ(U8(FirstSeries(*p)->GetAttribute(u"sumx")), "1,234.5");
  // Stacked sums go to one attribute per stack, in the legend's format.
  p = Ready(u"<r x=\"A\" y=\"-1500\" s=\"u\"/><r x=\"B\" y=\"2\" s=\"v\"/>",
            u"x=\"x\" y=\"y\" stack=\"s\" showlegendsum=\"true\"", u"valueformat=\"0.0\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(U8(FirstSeries(*p)->GetAttribute(u"sumx-u")), "-1500.0");
  EXPECT_EQ(U8(FirstSeries(*p)->GetAttribute(u"sumx-v")), "2.0");
  p = Ready(u"<r x=\"A\" y=\"-1500\" s=\"u\"/>", u"x=\"x\" y=\"y\" stack=\"s\" showlegendsum=\"true\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(U8(FirstSeries(*p)->GetAttribute(u"sumx-u")), "-1,500");
}

TEST_F(ChartRanges, LabelWidthsAndBoxPlots) {
  auto p = Ready(u"<r x=\"twelve chars\" y=\"1\"/>", u"x=\"x\" y=\"y\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->XLabelMaxWidth, 84);
  // Labels are measured to their first 50 characters.
  p = Ready(u"<r x=\"" + String(100000, u'w') + u"\" y=\"1\"/>", u"x=\"x\" y=\"y\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->XLabelMaxWidth, 350);
  // A box plot ignores y: its quartiles and extremes make the range.
  p = Ready(u"<r x=\"a\" y=\"1000\" lo=\"2\" q1=\"3\" med=\"4\" q3=\"6\" hi=\"9\"/><r x=\"b\" y=\"-50\" lo=\"1\" q1=\"3\" "
            u"q3=\"4\" hi=\"5\"/>",
            u"x=\"x\" y=\"y\" boxplot=\"true\" q1=\"q1\" q2=\"med\" q3=\"q3\" qmin=\"lo\" qmax=\"=hi*2\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->miny, 1);
  EXPECT_EQ(p->maxy, 18);
}

TEST_F(ChartRanges, ExpressionsAndValuesThatAreNotFinite) {
  auto p = Ready(u"<r x=\"1\" a=\"2\" b=\"3\"/><r x=\"5\" a=\"-1\" b=\"4\"/>", u"x=\"=x*10\" y=\"=a*b\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->miny, -4);
  EXPECT_EQ(p->maxy, 6);
  EXPECT_EQ(p->XLabelMaxWidth, 14);  // "10" and "50" in the value format
  CalcFieldRange(*p, p->xfield, p->minx, p->maxx);
  EXPECT_EQ(p->minx, 10);
  EXPECT_EQ(p->maxx, 50);
  // inf, NaN and sums past the doubles are skipped.
  p = Ready(u"<r x=\"A\" y=\"1e308\" s=\"u\"/><r x=\"A\" y=\"1e308\" s=\"u\"/><r x=\"B\" y=\"=1/0\" s=\"u\"/>"
            u"<r x=\"C\" y=\"3\" s=\"u\"/>",
            u"x=\"x\" y=\"y\" stack=\"s\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_TRUE(std::isfinite(p->miny) && std::isfinite(p->maxy));
  EXPECT_EQ(p->maxy, 3);
  p = Ready(u"<r x=\"A\" v=\"1e308\"/><r x=\"B\" v=\"2\"/>", u"x=\"x\" y=\"=v*10\" error=\"=v*v\"");
  CalcSeriesRange(*p, FirstSeries(*p));
  EXPECT_EQ(p->miny, 20 - 2);  // y 20 with the error 4; the row of 1e308 is skipped
  EXPECT_EQ(p->maxy, 20 + 2);
  double lo = DBL_MAX, hi = -DBL_MAX;
  CalcFieldRange(*p, u"=v*v", lo, hi);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 4);
}

TEST_F(ChartRanges, PrepareStacks) {
  auto p = Ready(u"<r x=\"b\" y=\"2\" s=\"v\"/><r x=\"a\" y=\"3\" s=\"u\"/><r x=\"b\" y=\"4\" s=\"u\"/>",
                 u"x=\"x\" y=\"y\" stack=\"s\"");
  TXList x;
  PrepareStacks(*p, x, FirstSeries(*p), false);
  EXPECT_EQ(p->StackList, (std::vector<String>{u"u", u"v"}));
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(U8(x[0].Name), "b");
  EXPECT_EQ(x[0].Sum, 6);
  EXPECT_EQ(x[1].Sum, 3);
  EXPECT_EQ(p->miny, 3);
  EXPECT_EQ(p->maxy, 6);
  // Values only: the single values (and 0, as no value was summed) make the range.
  p = Ready(u"<r x=\"b\" y=\"2\" s=\"v\"/><r x=\"a\" y=\"-3\" s=\"u\"/>", u"x=\"x\" y=\"y\" stack=\"s\"");
  PrepareStacks(*p, x, FirstSeries(*p), true);
  EXPECT_EQ(p->miny, -3);
  EXPECT_EQ(p->maxy, 2);
  // "*": every series' y field is one stack; the orders apply to the stacks and the x values.
  auto q = ParsedChart(u"<chart><series><s type=\"bar\" x=\"x\" y=\"p\" stack=\"*\" stackorder=\"value = 'p'\" "
                       u"x-order=\"0 - value\"/><s type=\"bar\" y=\"q\"/></series><rowdata><r x=\"1\" p=\"1\" q=\"10\"/>"
                       u"<r x=\"2\" p=\"2\" q=\"20\"/></rowdata></chart>");
  q->miny = DBL_MAX;
  q->maxy = -DBL_MAX;
  ReadSeriesFields(*q, FirstSeries(*q));
  PrepareStacks(*q, x, FirstSeries(*q), false);
  EXPECT_EQ(q->StackList, (std::vector<String>{u"q", u"p"}));
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(U8(x[0].Name), "2");
  EXPECT_EQ(x[0].Sum, 22);
  EXPECT_EQ(q->maxy, 22);
}

// A preparation kept for the next one serves it only while the rows, the fields and the kind of
// preparation stay the same; every other one reads the rows afresh and gets what a processor that
// never kept anything gets.
TEST_F(ChartRanges, KeptStacksServeOnlyTheSamePreparation) {
  const String rows = u"<r x=\"b\" y=\"1\" z=\"7\" s=\"v\"/><r x=\"b\" y=\"4\" z=\"5\" s=\"w\"/>"
                      u"<r x=\"a\" y=\"3\" z=\"2\" s=\"u\"/>";
  struct TCase {
    const char* Name;
    std::function<void(THtChartProcessor&)> Change;
    bool ValuesOnly;
    bool Reused;
  };
  const TCase cases[] = {
      {"unchanged", [](THtChartProcessor&) {}, false, true},
      {"sorted", [](THtChartProcessor& P) { SortRows(P, u"z"); }, false, false},
      {"folded",
       [](THtChartProcessor& P) {
         String x = P.xfield, y = P.yfield;
         FoldRows(P, x, y, 1);
       },
       false, false},
      {"other y field", [](THtChartProcessor& P) { P.yfield = u"z"; }, false, false},
      {"other stack field", [](THtChartProcessor& P) { P.stackfield = u"x"; }, false, false},
      {"values only", [](THtChartProcessor&) {}, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto kept = Ready(rows, u"x=\"x\" y=\"y\" stack=\"s\"");
    TXList first;
    PrepareStacks(*kept, first, FirstSeries(*kept), false);
    KeepPreparedStacks(*kept, std::move(first), FirstSeries(*kept));
    EXPECT_TRUE(kept->PreparedStacks.Kept);
    c.Change(*kept);
    TXList x;
    PrepareStacks(*kept, x, FirstSeries(*kept), c.ValuesOnly);
    EXPECT_EQ(!kept->PreparedStacks.Kept, c.Reused);

    auto fresh = Ready(rows, u"x=\"x\" y=\"y\" stack=\"s\"");
    TXList unused;
    PrepareStacks(*fresh, unused, FirstSeries(*fresh), false);
    c.Change(*fresh);
    TXList y;
    PrepareStacks(*fresh, y, FirstSeries(*fresh), c.ValuesOnly);
    EXPECT_EQ(kept->StackList, fresh->StackList);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(U8(x[i].Name), U8(y[i].Name)) << i;
      EXPECT_EQ(x[i].Sum, y[i].Sum) << i;
    }
    EXPECT_EQ(kept->miny, fresh->miny);
    EXPECT_EQ(kept->maxy, fresh->maxy);
  }
  // Fields that are expressions and evaluated orders are never kept.
  for (const char16_t* attrs : {u"x=\"=x\" y=\"y\" stack=\"s\"", u"x=\"x\" y=\"y\" stack=\"s\" x-order=\"0\""}) {
    auto p = Ready(rows, attrs);
    TXList l;
    PrepareStacks(*p, l, FirstSeries(*p), false);
    KeepPreparedStacks(*p, std::move(l), FirstSeries(*p));
    EXPECT_FALSE(p->PreparedStacks.Kept) << U8(attrs);
  }
}

float Measured(const String& Text, bool Bold = false) {
  static std::unique_ptr<THtFontCollection> fonts(RefCanvasClassOTF()->CreateFontCollection());
  THtFontStyles st;
  if (Bold) st.Include(hfsBold);
  THtFont* f = fonts->GetFont(u"Arial", st, {}, 13);
  return RefCanvasClassOTF()->MeasureString(Text, f, THtTextStyle(), 1, 1, int32_t(Text.size()));
}

TEST_F(ChartRanges, LegendItemWidth) {
  const String longName(80, u'm');
  auto p = Ready(u"<r x=\"a\" y=\"1\"/>", u"x=\"x\" y=\"y\" showlegendsum=\"true\" sumx=\"12\"");
  std::vector<String> names{u"short", longName};
  int32_t w = LegendItemWidth(*p, FirstSeries(*p), &names);
  EXPECT_EQ(w, int32_t(rtl::Round(double(Measured(longName.substr(0, 50))))) + 25);
  std::vector<String> small{u"ab"};
  EXPECT_EQ(LegendItemWidth(*p, FirstSeries(*p), &small), std::max<int32_t>(50, int32_t(rtl::Round(double(Measured(u"ab / 12"))))) + 25);
  // Without names the rows' x texts count, and the widest value in bold.
  p = Ready(u"<r x=\"a fairly long category name\" y=\"1\"/>", u"x=\"x\" y=\"y\"");
  p->maxy = 1234;
  w = LegendItemWidth(*p, FirstSeries(*p), nullptr);
  const int32_t vw = int32_t(rtl::Round(double(Measured(u"1,234.11", true)))) + 30;
  EXPECT_EQ(p->Legend.ValueWidth, vw);
  EXPECT_EQ(w, int32_t(rtl::Round(double(Measured(u"a fairly long category name")))) + vw + 25);
  // A series without a legend measures nothing.
  p = Ready(u"<r x=\"a\" y=\"1\"/>", u"x=\"x\" y=\"y\" legend=\"false\"");
  EXPECT_EQ(LegendItemWidth(*p, FirstSeries(*p), &names), 50);
  // The chart's font size; one that is no integer ends the drawing.
  p = Ready(u"<r x=\"a\" y=\"1\"/>", u"x=\"x\" y=\"y\"", u"fontsize=\"26\"");
  EXPECT_GT(LegendItemWidth(*p, FirstSeries(*p), &names), w);
  p = Ready(u"<r x=\"a\" y=\"1\"/>", u"x=\"x\" y=\"y\"", u"fontsize=\"big\"");
  EXPECT_THROW(LegendItemWidth(*p, FirstSeries(*p), &names), rtl::EConvertError);
  // Without a measuring canvas class.
  const THtCanvasClass* old = RefCanvasClass;
  RefCanvasClass = nullptr;
  p = Ready(u"<r x=\"a\" y=\"1\"/>", u"x=\"x\" y=\"y\"");
  try {
    LegendItemWidth(*p, FirstSeries(*p), &names);
    ADD_FAILURE() << "measured without a canvas class";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_EQ(U8(e.Message()), "Default canvas class is not set");
  }
  RefCanvasClass = old;
}

}  // namespace
}  // namespace qv
