// The click handlers of interactive charts and the chart builder.
#include <gtest/gtest.h>

#include "chart_test_support.h"

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/html_node.h"
#include "office/charts/chart_transformer.h"
#include "office/charts/report_document.h"
#include "office/charts/report_unit.h"

namespace qv {
namespace {

using qvtest::U8;

// Series is pasted in as raw XML, so it must be well formed; an empty string gives a chart with no
// series. The row data stays empty. The returned tree owns its nodes, so node pointers taken from
// it are valid only while it lives.
std::unique_ptr<THtXMLNode> Markup(const String& Series) {
  return std::make_unique<THtXMLNode>(u"<chart><series>" + Series + u"</series><rowdata/></chart>");
}

// Two series cover both starting states, and both tag spellings, s and S, must be handled. The
// first has a depth of 25, which goes to 0 and comes back as 25. The second has none, so the first
// toggle gives it 18 and the next one takes it to 0.
TEST(ChartTransformer, Toggle3dTwiceRestoresTheDepth) {
  auto m = Markup(u"<s percent3d=\"25\"/><S/>");
  THtXMLNode* a = m->NodebyName(u"series")->GetNode(0);
  THtXMLNode* b = m->NodebyName(u"series")->GetNode(1);
  THtChartTransformer::ApplyToggle3d(m.get());
  EXPECT_EQ(U8(a->GetAttribute(u"percent3d")), "0");
  EXPECT_EQ(U8(b->GetAttribute(u"percent3d")), "18");
  THtChartTransformer::ApplyToggle3d(m.get());
  EXPECT_EQ(U8(a->GetAttribute(u"percent3d")), "25");
  // Restoring the depth must also clear xpercent3d, so that no leftover stays in the markup after
  // a full round.
  EXPECT_FALSE(a->HasAttribute(u"xpercent3d"));
  EXPECT_EQ(U8(b->GetAttribute(u"percent3d")), "0");
}

TEST(ChartTransformer, DonutThenPie) {
  auto m = Markup(u"<s type=\"bar\"/>");
  THtXMLNode* s = m->NodebyName(u"series")->GetNode(0);
  THtChartTransformer::ApplySetType(m.get(), u"donut");
  EXPECT_EQ(U8(s->GetAttribute(u"type")), "donut");
  EXPECT_EQ(U8(s->GetAttribute(u"donut")), "30");
  // Switching to donut wrote a hole of 30 into the series. Going on to pie must clear it again, or
  // the pie would keep the hole. GetAttribute gives an empty text here, so the check does not tell
  // a removed attribute from an empty one.
  THtChartTransformer::ApplySetType(m.get(), u"pie");
  EXPECT_EQ(U8(s->GetAttribute(u"type")), "pie");
  EXPECT_EQ(U8(s->GetAttribute(u"donut")), "");
}

TEST(ChartTransformer, ToggleLegendTwiceRestoresTheFilter) {
  auto m = Markup(String());
  // The filter is one text of names joined by ~#~. Toggling a name that is missing appends it, and
  // toggling one that is present removes it together with one separator. Taking out the first
  // name, a, must therefore leave "b" with no separator in front.
  m->SetAttribute(u"stackfilter", u"a~#~b");
  THtChartTransformer::ApplyToggleLegend(m.get(), u"c");
  EXPECT_EQ(U8(m->GetAttribute(u"stackfilter")), "a~#~b~#~c");
  THtChartTransformer::ApplyToggleLegend(m.get(), u"c");
  EXPECT_EQ(U8(m->GetAttribute(u"stackfilter")), "a~#~b");
  THtChartTransformer::ApplyToggleLegend(m.get(), u"a");
  EXPECT_EQ(U8(m->GetAttribute(u"stackfilter")), "b");
}

TEST(ChartTransformer, MarksSideBySideStackAndLegendPosition) {
  // The rows are in the order b, a on purpose, so that the sorting done by the stack toggle shows.
  auto m = std::make_unique<THtXMLNode>(
      u"<chart><series><s x=\"x\" stack=\"k\"/></series><rowdata><r k=\"b\"/><r k=\"a\"/></rowdata></chart>");
  THtXMLNode* s = m->NodebyName(u"series")->GetNode(0);
  THtChartTransformer::ApplyToggleMarks(m.get());
  THtChartTransformer::ApplyToggleSidebySide(m.get());
  EXPECT_EQ(U8(s->GetAttribute(u"marks")), "true");
  EXPECT_EQ(U8(s->GetAttribute(u"sidebyside")), "true");
  THtChartTransformer::ApplyToggleMarks(m.get());
  THtChartTransformer::ApplyToggleSidebySide(m.get());
  EXPECT_FALSE(s->HasAttribute(u"marks"));
  EXPECT_FALSE(s->HasAttribute(u"sidebyside"));
  // Toggling the stack swaps the fields named by x and stack. With k now on the x axis the rows
  // are put in order of k, so the row with a comes first.
  THtChartTransformer::ApplyToggleStack(m.get());
  EXPECT_EQ(U8(s->GetAttribute(u"x")), "k");
  EXPECT_EQ(U8(s->GetAttribute(u"stack")), "x");
  EXPECT_EQ(U8(m->NodebyName(u"rowdata")->GetNode(0)->GetAttribute(u"k")), "a");
  // The chart has no LEGEND node at this point, so setting the position has to create one.
  THtChartTransformer::ApplySetLegendPos(m.get(), u"left");
  EXPECT_EQ(U8(m->NodebyName(u"LEGEND")->GetAttribute(u"position")), "left");
}

TEST(ChartTransformer, AClickRendersTheChartAgainWithItsChangedMarkup) {
  InitializeReportUnit();
  // Rendering needs a reference canvas class. One that is already set is kept, and the one set
  // here stays in place after the test.
  if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
  THtmlNode page;
  page.Parse(THtReportDocument::CreatefromString(
                 u"<chart active=\"true\" width=\"300\" height=\"200\"><series><s type=\"bar\" x=\"x\" y=\"y\"/>"
                 u"</series><rowdata><r x=\"a\" y=\"1\"/></rowdata></chart>")
                 ->Render());
  THtNode* svg = page.FindNode(u"svg");
  ASSERT_NE(svg, nullptr);
  THtChartTransformer::SetLegendPos(svg, u"bottom");
  // The click renders the chart again inside the page, so the svg is looked up afresh instead of
  // being reached through the earlier pointer.
  THtNode* again = page.FindNode(u"svg");
  ASSERT_NE(again, nullptr);
  THtNode* found = nullptr;
  // The changed chart markup is read back from the new svg, which shows that a following click
  // would start from the new legend position.
  std::unique_ptr<THtXMLNode> markup = FindChartMarkup(again, found);
  ASSERT_NE(markup, nullptr);
  THtXMLNode* legend = markup->NodebyName(u"LEGEND");
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(U8(legend->GetAttribute(u"position")), "bottom");
  EXPECT_EQ(U8(again->GetAttribute(u"onresize")), "THtChartTransformer.Resize(this)");
  // A node of no interactive chart: nothing happens.
  THtmlNode plain;
  plain.Parse(u"<p>x</p>");
  THtChartTransformer::Toggle3d(plain.FindNode(u"p"));
  EXPECT_EQ(U8(plain.FindNode(u"p")->GetOuterHTML()), "<p>x</p>");
  FinalizeReportUnit();
}

TEST(ChartBuilder, SeriesShareRowsByTheirOwnFields) {
  // Rows are shared by position and each series writes its own fields into them: X0 and Y0 for the
  // first, X1 and Y1 for the second. Two points and three points therefore make three rows, not
  // five, and the third row holds fields of the second series.
  THtChart c(400, 300);
  THtChartSeries& a = c.AddSeries(u"a", u"bar");
  a.AddStringFloat({u"p", u"q"}, {1, 2.5});
  THtChartSeries& b = c.AddSeries(u"b", u"line");
  b.AddStringFloat({u"p", u"q", u"r"}, {3, 4, 5});
  ASSERT_EQ(c.Data->GetCount(), 3);
  EXPECT_EQ(U8(c.Data->GetNode(0)->GetAttribute(u"X0")), "p");
  EXPECT_EQ(U8(c.Data->GetNode(1)->GetAttribute(u"Y0")), "2.5");
  EXPECT_EQ(U8(c.Data->GetNode(2)->GetAttribute(u"X1")), "r");
  EXPECT_EQ(U8(c.Data->GetNode(2)->GetAttribute(u"Y1")), "5");
  THtChartSeries& third = c.AddSeries(u"c", u"pie");
  // The field names follow the position of the series in the chart, here 2, and are set before it
  // has any points.
  EXPECT_EQ(U8(third.Node->GetAttribute(u"x")), "X2");
  EXPECT_EQ(U8(third.Node->GetAttribute(u"y")), "Y2");
  // One x value against two y values raises. The series reads x-type "number" after the failed
  // call.
  EXPECT_THROW(third.AddFloatFloat({1}, {1, 2}), rtl::Exception);
  EXPECT_EQ(U8(third.Node->GetAttribute(u"x-type")), "number");
  c.Colors().SetHueStep(12);
  EXPECT_EQ(c.Colors().HueStep(), 12);
  EXPECT_NE(c.CN->NodebyName(u"colors"), nullptr);
  EXPECT_EQ(c.Width(), 400);
}

}  // namespace
}  // namespace qv
