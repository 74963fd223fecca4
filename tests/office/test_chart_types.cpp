/*
 * Checks the chart type registry and the placing of legends, both directly and through whole
 * charts. The recording types registered by the fixture take the place of real drawing:
 * GenerateHTML leaves one record per drawn series with the rectangle it received. PlaceLegend
 * takes the chart rectangle by reference, fills the legend's grid and box, and cuts the rectangle
 * down to what is left for the series. The registry is shared between tests, so it is emptied
 * before and after each of them.
 */
#include "office/charts/chart_types.h"

#include <gtest/gtest.h>

#include "chart_test_support.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::Recorded;
using qvtest::U8;

class ChartTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChartTypes();
    qvtest::RegisterRecordingTypes();
  }
  void TearDown() override { ClearChartTypes(); }
};

class TOtherType : public qvtest::TRecordingChartType {};
// A class that always shows its legend.
class TLegendClass : public TChartTypeClassOf<TOtherType> {
 public:
  bool ShowLegend(THtChartProcessor&) const override { return true; }
};

TEST_F(ChartTypes, RegistryKeysAreLowerCase) {
  // Static because the registry keeps the address and not a copy; FindChartType returns this very
  // object.
  static TLegendClass other;
  RegisterChartType(u"Bar", &other);
  EXPECT_EQ(FindChartType(u"bar"), &other);
  EXPECT_EQ(FindChartType(u"Bar"), nullptr);
  EXPECT_EQ(FindChartType(u"none"), nullptr);
  // Markup types are looked up as written: "Bar" finds no type and its series is skipped, so only
  // "small" is recorded.
  String m = u"<chart><series><s type=\"Bar\" x=\"x\" y=\"y\" name=\"big\"/><s type=\"bar\" x=\"x\" y=\"y\" name=\"small\"/>"
             u"</series><rowdata><r x=\"a\" y=\"1\"/></rowdata></chart>";
  ParsedChart(m)->GenerateHTML();
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(U8(Recorded()[0].Name), "small");
}

TEST_F(ChartTypes, RegisteringANameAgainReplacesIt) {
  static TLegendClass first, second;
  size_t before = ChartTypeEntries().size();
  RegisterChartType(u"area", &first, u"Area one");
  RegisterChartType(u"AREA", &second, u"Area two");
  RegisterChartType(u"scatter", &first);
  // The two area registrations share one entry, so with scatter the table grows by 2 and not 3.
  EXPECT_EQ(ChartTypeEntries().size(), before + 2);
  EXPECT_EQ(FindChartType(u"area"), &second);
  int seen = 0;
  for (const THtChartTypeContainer* e : ChartTypeEntries()) {
    if (e->Name == u"area") {
      EXPECT_EQ(U8(e->Title), "Area two");
      ++seen;
    }
    if (e->Name == u"scatter") {
      // Without a title the name serves as one.
      EXPECT_EQ(U8(e->Title), "scatter");
      ++seen;
    }
  }
  EXPECT_EQ(seen, 2);
  ClearChartTypes();
  EXPECT_TRUE(ChartTypeEntries().empty());
  EXPECT_EQ(FindChartType(u"area"), nullptr);
}

struct TPlaced {
  THtChartLegend L;
  TRectF R;
};

// An empty Position leaves the legend element out of the packet, which exercises the default side.
// R goes in as the whole chart and comes back as the part left for drawing.
TPlaced Place(const String& Position, float W, float H, int32_t Count, int32_t ItemWidth, int32_t ItemHeight,
              TCSSDirection Dir = cdLTR) {
  THtXMLNode packet(Position.empty() ? String(u"<chart/>") : u"<chart><legend position=\"" + Position + u"\"/></chart>");
  TPlaced p;
  p.R = TRectF(0, 0, W, H);
  PlaceLegend(p.L, &packet, p.R, Count, ItemWidth, ItemHeight, Dir);
  return p;
}

void ExpectRect(const TRectF& R, float L, float T, float Ri, float B, const char* What) {
  EXPECT_FLOAT_EQ(R.Left, L) << What;
  EXPECT_FLOAT_EQ(R.Top, T) << What;
  EXPECT_FLOAT_EQ(R.Right, Ri) << What;
  EXPECT_FLOAT_EQ(R.Bottom, B) << What;
}

TEST_F(ChartTypes, PlaceLegend) {
  // Seven items of 140 at the bottom of a chart 600 wide: 4 columns, 2 lines, centred.
  TPlaced p = Place(u"bottom", 600, 400, 7, 140, 20);
  // 600/140 gives 4 whole columns and 7 items need 2 lines. The box is 4*140 = 560 wide, so it
  // starts at (600-560)/2 = 20; its 40 of height ends 10 above the chart's bottom, from 350 to
  // 390.
  EXPECT_EQ(p.L.Position, lpBottom);
  EXPECT_EQ(p.L.Cols, 4);
  EXPECT_EQ(p.L.Lines, 2);
  ExpectRect(p.L.R, 20, 350, 580, 390, "bottom legend");
  ExpectRect(p.R, 0, 0, 600, 350, "chart above it");
  EXPECT_EQ(p.L.Count, 7);
  EXPECT_EQ(p.L.ItemWidth, 140);
  // Top, any letter case; fewer items than columns are centred as they are.
  p = Place(u"Top", 600, 400, 2, 140, 20);
  EXPECT_EQ(p.L.Position, lpTop);
  ExpectRect(p.L.R, 160, 10, 440, 30, "top legend");
  ExpectRect(p.R, 0, 30, 600, 400, "chart below it");
  // Right by default, left in right-to-left charts; the attribute's sides swap there too.
  p = Place(u"", 600, 400, 3, 100, 20);
  // A side box stands 5 in from the edge and 20 down: 600-5-100 = 495, with 3 items of 20 reaching
  // 80.
  EXPECT_EQ(p.L.Position, lpRight);
  ExpectRect(p.L.R, 495, 20, 595, 80, "right legend");
  ExpectRect(p.R, 0, 0, 500, 400, "chart left of it");
  p = Place(u"", 600, 400, 3, 100, 20, cdRTL);
  EXPECT_EQ(p.L.Position, lpLeft);
  ExpectRect(p.L.R, 5, 20, 105, 80, "left legend");
  ExpectRect(p.R, 105, 0, 600, 400, "chart right of it");
  p = Place(u"left", 600, 400, 3, 100, 20, cdRTL);
  EXPECT_EQ(p.L.Position, lpRight);
  p = Place(u"right", 600, 400, 3, 100, 20, cdRTL);
  EXPECT_EQ(p.L.Position, lpLeft);
  // "none" keeps the chart whole but fills the grid as a side legend does.
  p = Place(u"none", 600, 400, 7, 140, 20);
  EXPECT_EQ(p.L.Position, lpNone);
  EXPECT_EQ(p.L.Cols, 1);
  EXPECT_EQ(p.L.Lines, 7);
  ExpectRect(p.R, 0, 0, 600, 400, "no legend");
  // A name that is no position places nothing.
  p = Place(u"middle", 600, 400, 7, 140, 20);
  EXPECT_EQ(p.L.Position, lpUnknown);
  ExpectRect(p.R, 0, 0, 600, 400, "unknown position");
  // A side legend taller than the chart wraps into more columns.
  p = Place(u"right", 600, 200, 30, 100, 20);
  // 200/20 allows 10 lines, and 4 columns of 100 make a box 400 wide ending at 595.
  EXPECT_EQ(p.L.Lines, 10);
  EXPECT_EQ(p.L.Cols, 4);
  ExpectRect(p.L.R, 195, 20, 595, 220, "wrapped legend");
}

TEST_F(ChartTypes, LegendsWithoutRoomPlaceNothing) {
  struct {
    const char16_t* Position;
    float H;
    int32_t ItemWidth, ItemHeight;
  } cases[] = {{u"bottom", 400, 0, 20}, {u"top", 400, -5, 20}, {u"right", 400, 100, 0},
               {u"left", 0, 100, 20},   {u"", -10, 100, 20},  {u"none", 0, 100, 20}};
  // An item size or chart height of zero or less gives no grid to divide into: columns and lines
  // stay 0 and the chart rectangle comes back as it was.
  for (const auto& c : cases) {
    TPlaced p = Place(c.Position, 600, c.H, 7, c.ItemWidth, c.ItemHeight);
    EXPECT_EQ(p.L.Cols, 0) << U8(c.Position);
    EXPECT_EQ(p.L.Lines, 0) << U8(c.Position);
    ExpectRect(p.L.R, 0, 0, 0, 0, "no box");
    ExpectRect(p.R, 0, 0, 600, c.H, "chart unchanged");
  }
  // Counts and sizes far beyond a chart stay within the integers.
  TPlaced p = Place(u"right", 600, 0.001f, 2000000000, 100, 20);
  // Less than one line of 20 fits into 0.001, so the lines truncate to 0 and the column count
  // stops at the integer maximum.
  EXPECT_EQ(p.L.Cols, INT32_MAX);
  EXPECT_EQ(p.L.Lines, 0);
}

TEST_F(ChartTypes, SingleSeriesLegends) {
  // A stacked series shows its legend, one item per stack.
  String m = u"<chart width=\"600\" height=\"400\"><series><s type=\"bar\" x=\"x\" y=\"y\" stack=\"s\" name=\"v\"/></series>"
             u"<rowdata><r x=\"a\" y=\"1\" s=\"one\"/><r x=\"a\" y=\"2\" s=\"two\"/><r x=\"b\" y=\"3\" s=\"three\"/>"
             u"</rowdata></chart>";
  auto p = ParsedChart(m);
  p->GenerateHTML();
  EXPECT_TRUE(p->Legend.Visible);
  EXPECT_EQ(p->Legend.Count, 3);
  EXPECT_EQ(p->Legend.Position, lpRight);
  // The stacks are sorted by name, not kept in row order, which would be one, two, three.
  EXPECT_EQ(p->StackList, (std::vector<String>{u"one", u"three", u"two"}));
  EXPECT_LT(p->DefaultChartRect.Right, 600);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_FLOAT_EQ(Recorded()[0].R.Right, p->DefaultChartRect.Right);
  // An unstacked series shows none unless it asks; then one item per row.
  m = u"<chart width=\"600\" height=\"400\"><series><s type=\"bar\" x=\"x\" y=\"y\"/></series>"
      u"<rowdata><r x=\"a\" y=\"1\"/><r x=\"b\" y=\"1\"/></rowdata></chart>";
  p = ParsedChart(m);
  p->GenerateHTML();
  EXPECT_FALSE(p->Legend.Visible);
  EXPECT_FLOAT_EQ(p->DefaultChartRect.Right, 600);
  String asks = m;
  // The 5 characters of y="y" occur first in the series element; rows hold y="1", so the attribute
  // lands on the series.
  asks.replace(asks.find(u"y=\"y\""), 5, u"y=\"y\" legend=\"true\"");
  p = ParsedChart(asks);
  p->GenerateHTML();
  EXPECT_TRUE(p->Legend.Visible);
  EXPECT_EQ(p->Legend.Count, 2);
  // A type that always shows its legend.
  static TLegendClass always;
  RegisterChartType(u"ring", &always);
  String ring = m;
  // The markup asks for no legend; the type's ShowLegend alone turns it on.
  ring.replace(ring.find(u"bar"), 3, u"ring");
  p = ParsedChart(ring);
  p->GenerateHTML();
  EXPECT_TRUE(p->Legend.Visible);
}

TEST_F(ChartTypes, SeveralSeriesShareOneLegend) {
  String m = u"<chart width=\"600\" height=\"300\"><legend position=\"bottom\"/><series>"
             u"<s type=\"line\" x=\"x\" y=\"y\" name=\"first\"/><s type=\"line\" x=\"x\" y=\"y\" name=\"second\"/>"
             u"<s type=\"line\" x=\"x\" y=\"y\" name=\"third\"/></series><rowdata><r x=\"a\" y=\"1\"/></rowdata></chart>";
  auto p = ParsedChart(m);
  p->GenerateHTML();
  EXPECT_TRUE(p->Legend.Visible);
  EXPECT_EQ(p->Legend.Count, 3);
  EXPECT_EQ(p->Legend.Position, lpBottom);
  EXPECT_EQ(p->Legend.Lines, 1);
  // One line of 20 plus the gap of 10 leaves 270, and every series is drawn into that same
  // rectangle.
  EXPECT_FLOAT_EQ(p->DefaultChartRect.Bottom, 300 - 20 - 10);
  ASSERT_EQ(Recorded().size(), 3u);
  for (const auto& r : Recorded()) EXPECT_FLOAT_EQ(r.R.Bottom, 270);
}

}  // namespace
}  // namespace qv
