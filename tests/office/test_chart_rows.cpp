/*
 * Builds small charts from XML text and checks how their rows are read, filtered, sorted, folded
 * and rearranged. Total rows and the filter take effect while the chart is parsed, whereas
 * ordering and the maximum count are applied by GenerateHTML or by calling SortRows and FoldRows
 * directly. Most tests then read one attribute across the remaining rows, so a single list shows
 * both which rows survived and their order. Tests that go through GenerateHTML look at the x
 * values left in Recorded() instead.
 */
#include "office/charts/chart_rows.h"

#include <gtest/gtest.h>

#include "chart_test_support.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::Recorded;
using qvtest::U8;

class ChartRows : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::RegisterRecordingTypes(); }
};

// Extra lands after the row data, as a sibling of it, so a filter passed here follows the rows it
// applies to.
String WithRows(const String& Rows, const String& SeriesAttrs = u"x=\"x\" y=\"y\"", const String& Extra = String()) {
  return u"<chart><series><s type=\"line\" name=\"a\" " + SeriesAttrs + u"/></series><rowdata>" + Rows + u"</rowdata>" +
         Extra + u"</chart>";
}

// A row without the attribute still adds an entry, so the result has one element per remaining
// row.
std::vector<String> Attr(THtChartProcessor& P, const char16_t* Name) {
  std::vector<String> out;
  for (int32_t i = 0; i < ChartRowCount(P); ++i) out.push_back(ChartRow(P, i)->GetAttribute(Name));
  return out;
}

TEST_F(ChartRows, FieldExpressionsReadTheRowInEitherCase) {
  auto p = ParsedChart(WithRows(u"<r PRICE=\"2\" qty=\"3\" x=\"a\"/><r price=\"1,5\" QTY=\"4\"/>"));
  EXPECT_EQ(GetFieldFloat(*p, 0, u"=price*qty"), 6);
  EXPECT_EQ(U8(GetFieldValue(*p, 0, u"=price*qty")), "6");
  // The second row spells both names in the opposite case and uses a decimal comma: 1.5 * 4 = 6.
  EXPECT_EQ(GetFieldFloat(*p, 1, u"=price*qty"), 6);
  EXPECT_EQ(U8(GetFieldValue(*p, 0, u"=PRICE + ' EUR'")), "2 EUR");
  // A variable no attribute answers for is unassigned: no error.
  EXPECT_EQ(U8(GetFieldValue(*p, 0, u"=missing+1")), "");
  EXPECT_EQ(GetFieldFloat(*p, 0, u"=missing+1"), 0);
  // Plain fields are attributes, read leniently as numbers.
  EXPECT_EQ(U8(GetFieldValue(*p, 0, u"x")), "a");
  EXPECT_EQ(GetFieldFloat(*p, 1, u"price"), 1.5);
  EXPECT_EQ(GetFieldFloat(*p, 0, u"x"), 0);
  EXPECT_EQ(GetFieldFloat(*p, 0, u"absent"), 0);
  // The chart has two rows, so index 2 is the first one past the end.
  EXPECT_THROW(GetFieldValue(*p, 2, u"x"), EHtXML);
  EXPECT_THROW(GetFieldValue(*p, -1, u"x"), rtl::Exception);
  // Unlike an unassigned variable, a malformed expression is an error.
  EXPECT_THROW(GetFieldValue(*p, 0, u"=1 +"), EScriptError);
}

TEST_F(ChartRows, TotalRowsAreRemoved) {
  // The class is compared with case: "total" and "totals" remove a row, while "subtotal" and
  // "Total" leave it. The comment between the rows neither counts as a row nor stops the removal
  // of the one after it.
  auto p = ParsedChart(WithRows(u"<r x=\"1\" class=\"total\"/><r x=\"2\" class=\"subtotal\"/><r x=\"3\" class=\"totals\"/>"
                                u"<r x=\"4\" class=\"Total\"/><r x=\"5\"/><!-- a comment --><r x=\"6\" class=\"total\"/>"));
  EXPECT_TRUE(p->RowsPresent);
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"2", u"4", u"5"}));
}

TEST_F(ChartRows, FilterKeepsRowsThatAreNotFalse) {
  auto p = ParsedChart(WithRows(u"<r x=\"1\" value=\"3\"/><r x=\"2\" value=\"7\"/><r x=\"3\"/><r x=\"4\" VALUE=\"9\"/>",
                                u"x=\"x\" y=\"y\"", u"<sql filter=\"value &gt; 5\"/>"));
  // Row 1 goes because 3 > 5 is false. Row 3 has no value, so its result is unassigned rather than
  // false and it stays.
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"2", u"3", u"4"}));
  // The report's object names are not the row's fields.
  p = ParsedChart(WithRows(u"<r x=\"1\" report=\"0\"/><r x=\"2\" report=\"1\"/>", u"x=\"x\" y=\"y\"",
                           u"<sql filter=\"report = 0\"/>"));
  // Read from the row, report = 0 would be false for the second one and drop it; both stay.
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"1", u"2"}));
  // The filter runs during parsing, so the error already comes out of ParsedChart.
  EXPECT_THROW(ParsedChart(WithRows(u"<r x=\"1\"/>", u"x=\"x\"", u"<sql filter=\"value &gt;\"/>")), EScriptError);
}

TEST_F(ChartRows, OrderSortsRowsStablyEvaluatingEachRowOnce) {
  auto p = ParsedChart(WithRows(u"<r x=\"3\"/><r x=\"1\"/><r x=\"2\"/>", u"x=\"x\" y=\"y\" order=\"x\""));
  p->GenerateHTML();
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].XValues, (std::vector<String>{u"1", u"2", u"3"}));

  static int calls = 0;
  calls = 0;
  RegisterScriptFunction(u"tick", 1, 1, [](std::span<const rtl::Variant> a) {
    ++calls;
    return a[0];
  });
  p = ParsedChart(WithRows(u"<r x=\"a\" k=\"2\"/><r x=\"b\" k=\"1\"/><r x=\"c\" k=\"2\"/><r x=\"d\" k=\"1\"/><r x=\"e\" k=\"10\"/>"));
  SortRows(*p, u"tick(k)");
  // Five calls for five rows: the keys are computed before the comparing starts. Ties keep their
  // order, b before d and a before c, and 10 sorts after 2, which a text comparison would reverse.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"b", u"d", u"a", u"c", u"e"}));  // numbers, not texts
  UnregisterScriptFunction(u"tick");
}

TEST_F(ChartRows, SortByExpressionOrdersByIntegerKeys) {
  THtChartProcessor p;
  std::vector<String> list{u"30", u"10", u"20", u"10.9"};
  TScriptExpression e(u"value * -1");
  SortByExpression(p, list, e);
  // Keys are cut towards zero. Rounding would turn -10.9 into -11 and put "10.9" ahead of "10".
  EXPECT_EQ(list, (std::vector<String>{u"30", u"20", u"10", u"10.9"}));  // -10 and -10.9 are both -10
  TXList x{{u"b", 1}, {u"a", 2}, {u"c", 3}};
  // The name is what the expression sees as value: c gives 0, a gives 1 and b gives 2. Each sum
  // moves along with its name.
  TScriptExpression byName(u"(value = 'a') * 1 + (value = 'b') * 2");
  SortByExpression(p, x, byName);
  EXPECT_EQ(U8(x[0].Name), "c");
  EXPECT_EQ(U8(x[1].Name), "a");
  EXPECT_EQ(x[1].Sum, 2);
}

// The values 1 to 10 are shuffled, so an ascending result can only come from sorting. They add up
// to 55.
String Rows1To10() {
  String r;
  for (int y : {7, 3, 10, 1, 5, 9, 2, 8, 4, 6}) r += u"<r x=\"c" + rtl::IntToStr(y) + u"\" y=\"" + rtl::IntToStr(y) + u"\"/>";
  return r;
}

TEST_F(ChartRows, MaxCountFoldsTheLargestRows) {
  auto p = ParsedChart(WithRows(Rows1To10()));
  ReadSeriesFields(*p, p->Series->GetNode(0));
  FoldRows(*p, p->xfield, p->yfield, 3);
  // The three smallest rows stay in ascending order, and the other seven become one row holding
  // their sum, 55 - 6 = 49.
  EXPECT_EQ(Attr(*p, u"y"), (std::vector<String>{u"1", u"2", u"3", u"49"}));
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"c1", u"c2", u"c3", u"...(7)"}));
  // An expression for y is stored in "_y_", which the caller's field then names.
  p = ParsedChart(WithRows(Rows1To10()));
  // FoldRows may rewrite the field names it is given, so they are passed as variables. Doubled,
  // the values total 110; less the kept 2 and 4, that leaves 104.
  String x = u"x", y = u"=y*2";
  FoldRows(*p, x, y, 2);
  EXPECT_EQ(U8(y), "_y_");
  EXPECT_EQ(Attr(*p, u"_y_"), (std::vector<String>{u"2", u"4", u"104"}));
  // Through the processor, and with as many rows as the count: nothing changes.
  p = ParsedChart(WithRows(Rows1To10(), u"x=\"x\" y=\"y\" maxcount=\"3\""));
  p->GenerateHTML();
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].XValues, (std::vector<String>{u"c1", u"c2", u"c3", u"...(7)"}));
  p = ParsedChart(WithRows(u"<r x=\"b\" y=\"5\"/><r x=\"a\" y=\"1\"/><r x=\"c\" y=\"3\"/>"));
  x = u"x", y = u"y";
  FoldRows(*p, x, y, 3);
  // Not even the sorting takes place when no row has to be folded.
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"b", u"a", u"c"}));
  // A count that is not an integer ends the rendering; a negative one names no row.
  EXPECT_THROW(ParsedChart(WithRows(Rows1To10(), u"x=\"x\" y=\"y\" maxcount=\"3x\""))->GenerateHTML(), rtl::EConvertError);
  p = ParsedChart(WithRows(Rows1To10()));
  EXPECT_THROW(FoldRows(*p, x, y, -1), EHtXML);
  p = ParsedChart(WithRows(Rows1To10()));
  FoldRows(*p, x, y, 0);
  // With a count of 0 no row is kept and all ten go into the folded one.
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"...(10)"}));
  EXPECT_EQ(Attr(*p, u"y"), (std::vector<String>{u"55"}));
}

TEST_F(ChartRows, SeriesFieldsAreUpperCasedForDataSourceRows) {
  auto p = ParsedChart(WithRows(u"<r x=\"1\"/>", u"x=\"cat\" y=\"=v*2\" z=\"size\" error=\"err\" stack=\"st\" hint=\"h\" "
                                               u"valueformat=\"0.0\""));
  ReadSeriesFields(*p, p->Series->GetNode(0));
  EXPECT_EQ(U8(p->xfield), "cat");
  EXPECT_EQ(U8(p->efield), "err");
  EXPECT_EQ(U8(p->ValueMarkFormat()), "0.0");
  // Clearing the flag makes the same series read as if its rows came from a data source. Plain
  // names change case, but an expression stays as written.
  p->RowsPresent = false;
  ReadSeriesFields(*p, p->Series->GetNode(0));
  EXPECT_EQ(U8(p->xfield), "CAT");
  EXPECT_EQ(U8(p->yfield), "=v*2");
  EXPECT_EQ(U8(p->zfield), "SIZE");
  EXPECT_EQ(U8(p->stackfield), "ST");
  EXPECT_EQ(U8(p->hintfield), "H");
  EXPECT_EQ(U8(p->efield), "err");  // the error field keeps its case
}

TEST_F(ChartRows, ArrangeRowsReordersAndFreesTheRest) {
  auto p = ParsedChart(WithRows(u"<r x=\"a\"/><r x=\"b\"/><r x=\"c\"/><r x=\"d\"/>"));
  // The list holds pointers to rows the chart already has, collected before their indexes change.
  // Row c is left out and thereby freed, so a pointer to it must not be used afterwards.
  std::vector<THtNode*> order{ChartRow(*p, 3), ChartRow(*p, 1), ChartRow(*p, 0)};
  ArrangeRows(p->Rows, order);
  EXPECT_EQ(Attr(*p, u"x"), (std::vector<String>{u"d", u"b", u"a"}));
  // The sibling links follow the new order.
  THtNode* n = p->Rows->THtNode::GetNode(0);
  std::vector<String> walked;
  // Attr goes by index; this walk relies on the links alone and would expose one still leading to
  // the old neighbour.
  for (; n; n = n->NextSibling()) walked.push_back(n->GetAttribute(u"x"));
  EXPECT_EQ(walked, (std::vector<String>{u"d", u"b", u"a"}));
}

}  // namespace
}  // namespace qv
