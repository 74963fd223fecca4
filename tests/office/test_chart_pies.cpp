/*
 * Checks pies and donuts at two levels: the geometry alone, as numbers, and the svg text that a
 * whole chart gives. The geometry tests pass one TPieSlice from slice to slice; CalcSlice adds the
 * value to its running sum, so the order of the calls decides the angles. The picture tests go
 * through the chart processor and search its text for sectors, walls, labels and the legend. They
 * share the global table of chart types, which the fixture empties before and after each test.
 */
#include "office/charts/pie_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_test_support.h"
#include "markup/xml_node.h"
#include "office/charts/pie_geometry.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;
constexpr auto Count = qvtest::CountOf;

// Angles are in degrees. Large is 1 for a slice of more than half a circle; exactly 180 degrees
// still gives 0, as the expected values below show.
struct TAngles {
  float Start, End;
  int32_t Large;
  float Mid;
};

std::vector<TAngles> Slices(std::initializer_list<float> Values, int32_t Direction) {
  TPieSlice s;
  s.Total = 0;
  for (float v : Values) s.Total += v;
  s.Direction = Direction;
  // A negative direction runs back from the full circle, so the sum starts at the total: values 1
  // and 3 give 270 to 360 first, then 0 to 270. The start angle stays the smaller one.
  s.Cumulated = Direction < 0 ? s.Total : 0;
  s.RX = s.RY = 100;
  std::vector<TAngles> r;
  for (float v : Values) {
    s.Value = v;
    CalcSlice(s);
    r.push_back({s.StartAngle, s.EndAngle, s.LargeArc, s.MidAngle});
  }
  return r;
}

void ExpectSlices(const std::vector<TAngles>& Got, const std::vector<TAngles>& Want) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Got.size(); ++i) {
    EXPECT_NEAR(Got[i].Start, Want[i].Start, 1e-3) << i;
    EXPECT_NEAR(Got[i].End, Want[i].End, 1e-3) << i;
    EXPECT_EQ(Got[i].Large, Want[i].Large) << i;
    EXPECT_NEAR(Got[i].Mid, Want[i].Mid, 1e-3) << i;
  }
}

TEST(PieGeometry, SlicesFollowTheRunningSum) {
  ExpectSlices(Slices({1, 1, 2}, 1), {{0, 90, 0, 45}, {90, 180, 0, 135}, {180, 360, 0, 270}});
  ExpectSlices(Slices({5}, 1), {{0, 360, 1, 180}});
  ExpectSlices(Slices({1, 3}, -1), {{270, 360, 0, 315}, {0, 270, 1, 135}});
  ExpectSlices(Slices({1, 1, 2}, -1), {{270, 360, 0, 315}, {180, 270, 0, 225}, {0, 180, 0, 90}});
  // Under one degree: widened to one, the mid angle stays the previous one.
  std::vector<TAngles> thin = Slices({1000, 1}, 1);
  // 1 of 1001 is about 0.36 degrees, which is below the limit.
  EXPECT_NEAR(thin[1].End - thin[1].Start, 1, 1e-3);
  EXPECT_EQ(thin[1].Large, 0);
  EXPECT_NEAR(thin[1].Mid, thin[0].Mid, 1e-3);
}

// Slices that are not drawn advance only their angles; the slices drawn after them come out as
// when every slice is computed whole, also where huge values cancel and angles are widened.
TEST(PieGeometry, SkippedSlicesLeaveTheNextSlicesAsTheyWere) {
  // The total below is fixed at 20, so one degree is a value of about 0.056, and 0.001 and 0.0001
  // fall under it. The skipped places 1, 4 and 7 hold a widened slice, one half of the cancelling
  // pair and an ordinary value.
  const std::vector<float> values = {3, 0.001f, 2, 1e9f, -1e9f, 0.5f, 0.0001f, 4, -0.2f, 7};
  for (int32_t direction : {1, -1}) {
    TPieSlice whole, skipping;
    for (TPieSlice* s : {&whole, &skipping}) {
      s->Total = 20;
      s->Direction = direction;
      s->RX = 100;
      s->RY = 60;
      s->Donut = 30;
      s->InnerRX = 30;
      s->InnerRY = 18;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      whole.Value = skipping.Value = values[i];
      CalcSlice(whole);
      if (i % 3 == 1) {
        AdvanceSliceAngles(skipping);
        // The sum has to match exactly, because a difference here would carry over into the slices
        // that follow.
        EXPECT_EQ(skipping.Cumulated, whole.Cumulated) << i;
        continue;
      }
      CalcSlice(skipping);
      EXPECT_EQ(skipping.StartAngle, whole.StartAngle) << i;
      EXPECT_EQ(skipping.EndAngle, whole.EndAngle) << i;
      EXPECT_EQ(skipping.MidAngle, whole.MidAngle) << i;
      EXPECT_EQ(skipping.LargeArc, whole.LargeArc) << i;
      EXPECT_EQ(skipping.OuterEnd.X, whole.OuterEnd.X) << i;
      EXPECT_EQ(skipping.InnerStart.Y, whole.InnerStart.Y) << i;
      EXPECT_EQ(skipping.LabelPoint.X, whole.LabelPoint.X) << i;
    }
  }
}

TEST(PieGeometry, PointsOfHoleEdgeAndLabel) {
  TPieSlice s;
  s.Total = 4;
  s.RX = 100;
  s.RY = 50;
  s.Donut = 0.5f;
  s.InnerRX = s.InnerRY = 20;
  s.Value = 2;
  s.Cumulated = -1;  // the slice from -90 to 90: its middle is 0 degrees, on the right
  CalcSlice(s);
  // A Donut of 0.5 counts as no hole, so both inner points stay at the centre in spite of the
  // inner radius of 20.
  EXPECT_EQ(s.InnerStart, TPointF(0, 0));
  EXPECT_EQ(s.InnerEnd, TPointF(0, 0));
  EXPECT_NEAR(s.MidAngle, 0, 1e-3);
  EXPECT_NEAR(s.LabelPoint.X, 100, 1e-3);
  EXPECT_NEAR(s.LabelPoint.Y, 0, 1e-3);
  // The first call moved the sum from -1 to 1; it is set back so that the second slice starts at 0
  // degrees.
  s.Cumulated = 0;
  s.Value = 2;
  s.Donut = 30;
  CalcSlice(s);  // 0 to 180: middle at 90, straight below
  EXPECT_NEAR(s.MidAngle, 90, 1e-3);
  EXPECT_NEAR(s.LabelPoint.Y, 65, 1e-3);  // 1.3 x RY
  EXPECT_NEAR(s.LabelPoint.X, 0, 1e-3);
  EXPECT_NEAR(s.InnerStart.X, 20, 1e-3);
  EXPECT_NEAR(s.InnerEnd.X, -20, 1e-3);
  EXPECT_NEAR(s.OuterEnd.X, -100, 1e-3);
}

TEST(PieGeometry, FrameSizes) {
  TPieFrame a = PieFrame(TRectF(0, 0, 400, 300), 30, 0);
  EXPECT_EQ(a.RY, 56);
  EXPECT_EQ(a.RX, 73);
  EXPECT_EQ(a.Depth, 11);
  EXPECT_EQ(a.CX, 200);
  // The centre is lifted by the depth. A pie with depth is also wider than high: 73 is 1.3 x 56,
  // rounded, as 51 is 1.3 x 39 for the hole further down.
  EXPECT_EQ(a.CY, 150 - 11);
  TPieFrame flat = PieFrame(TRectF(0, 0, 600, 400), 0, 30);
  EXPECT_EQ(flat.RX, 100);
  EXPECT_EQ(flat.InnerRX, 30);
  EXPECT_EQ(flat.InnerRY, 30);
  TPieFrame deep = PieFrame(TRectF(0, 0, 1000, 400), 30, 30);
  EXPECT_EQ(deep.RY, 100);
  EXPECT_EQ(deep.InnerRY, 39);
  EXPECT_EQ(deep.InnerRX, 51);
}

class ChartPies : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChartTypes();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
    // Both types share one class. The hole comes from the donut attribute, so the helper Pie can
    // write type "pie" for donuts too.
    RegisterChartType(u"pie", &PieChartClass());
    RegisterChartType(u"donut", &PieChartClass());
  }
  void TearDown() override { ClearChartTypes(); }
};

std::string Pie(const String& SeriesAttrs, const String& Rows) {
  auto p = ParsedChart(u"<chart width=\"600\" height=\"400\"><series><s type=\"pie\" x=\"x\" y=\"y\" name=\"p\" " +
                       SeriesAttrs + u"/></series><rowdata>" + Rows + u"</rowdata></chart>");
  String svg = p->GenerateHTML();
  THtXMLNode parsed(svg);
  EXPECT_EQ(U8(parsed.Tag()), "svg");
  return U8(svg);
}

TEST_F(ChartPies, MarksGivePercentagesBothWays) {
  const char16_t* rows = u"<r x=\"a\" y=\"1\"/><r x=\"b\" y=\"1\"/><r x=\"c\" y=\"2\"/>";
  for (const char16_t* dir : {u"", u"direction=\"ccw\""}) {
    std::string s = Pie(String(dir) + u" percent3d=\"0\"", rows);
    EXPECT_EQ(Count(s, "class=\"sector-top\""), 3u) << s;
    EXPECT_EQ(Count(s, "class=\"sector-side\""), 3u);
    for (const char* m : {">a - 25%</text>", ">b - 25%</text>", ">c - 50%</text>"})
      EXPECT_NE(s.find(m), std::string::npos) << m << s;
    EXPECT_NE(s.find("chart-legend"), std::string::npos);
  }
}

TEST_F(ChartPies, OneRowIsAWholeCentredPie) {
  std::string s = Pie(String(), u"<r x=\"all\" y=\"7\"/>");
  EXPECT_EQ(Count(s, "class=\"sector-top\""), 1u);
  EXPECT_NE(s.find("text-anchor=\"middle\">all - 100%</text>"), std::string::npos) << s;
}

TEST_F(ChartPies, TinyRowsAreNeitherDrawnNorMarked) {
  // 4 of 2000 is 0.2 percent, or 0.72 degrees: too thin to draw, and asking for marks does not
  // bring its label back.
  std::string s = Pie(u"marks=\"true\"", u"<r x=\"big\" y=\"996\"/><r x=\"tiny\" y=\"4\"/><r x=\"more\" y=\"1000\"/>");
  EXPECT_EQ(Count(s, "class=\"sector-top\""), 2u) << s;
  EXPECT_EQ(s.find("tiny - "), std::string::npos);
  EXPECT_NE(s.find("value=\"tiny\""), std::string::npos);  // the legend keeps it
  // A total of 0 must give a picture without sectors and not a division by zero.
  std::string none = Pie(u"marks=\"false\" legend=\"false\"", u"<r x=\"a\" y=\"0\"/>");
  EXPECT_EQ(none.find("sector"), std::string::npos);
  EXPECT_EQ(none.find("chart-legend"), std::string::npos);
}

TEST_F(ChartPies, DonutsHaveInnerWalls) {
  std::string s = Pie(u"donut=\"30\"", u"<r x=\"a\" y=\"1\"/><r x=\"b\" y=\"3\"/>");
  // Each wall path holds the inner and the outer wall: four arcs.
  size_t walls = 0;
  // The count looks for the letter A, the arc command of a path, so nothing else in a wall may
  // hold a capital A.
  for (size_t at = s.find("<g><path"); at != std::string::npos; at = s.find("<g><path", at + 1)) {
    std::string wall = s.substr(at, s.find("</g>", at) - at);
    EXPECT_EQ(Count(wall, "A"), 4u) << wall;
    ++walls;
  }
  EXPECT_EQ(walls, 2u);
}

TEST_F(ChartPies, ManyRowsStayLinearAndFinite) {
  String rows;
  // Every third row, 667 of them, is 1e308, so their sum is far beyond the largest double of about
  // 1.8e308. The names "r" and "p" cannot be mistaken for the nan and inf that are searched for.
  for (int i = 0; i < 2000; ++i) rows += u"<r x=\"r\" y=\"" + String(i % 3 ? u"1" : u"1e308") + u"\"/>";
  std::string s = Pie(String(), rows);
  EXPECT_EQ(s.find("nan"), std::string::npos);
  EXPECT_EQ(s.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace qv
