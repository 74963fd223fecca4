// The table model: rows gathered from the sections, cells placed on the grid, the attributes,
// the accessors and the hostile sizes a file can ask for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rtl/exceptions.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

TEST(TableModel, RowsComeFromTheSections) {
  {
    // A row written straight into the table moves into a generated body.
    auto doc = TableDoc("<table><tr><td>a</td><td>b</td></tr></table>");
    TTableElement* t = Tables(*doc).at(0);
    EXPECT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->ColCount(), 2);
    ASSERT_EQ(t->TBodies.size(), 1u);
    EXPECT_EQ(t->Row(0)->GetParent(), t->TBodies[0]);
  }
  {
    // A table of header rows only lays them out as body rows.
    auto doc = TableDoc("<table><thead><tr><td>h</td></tr><tr><td>i</td></tr></thead></table>");
    TTableElement* t = Tables(*doc).at(0);
    EXPECT_TRUE(t->Header.empty());
    EXPECT_EQ(t->Body.size(), 2u);
  }
  {
    // A footer before the body: its rows come first, in document order.
    auto doc = TableDoc(
        "<table><thead><tr><td>h</td></tr></thead><tfoot><tr><td>f</td></tr></tfoot>"
        "<tbody><tr><td>b</td></tr></tbody></table>");
    TTableElement* t = Tables(*doc).at(0);
    ASSERT_EQ(t->Header.size(), 1u);
    ASSERT_EQ(t->Body.size(), 2u);
    EXPECT_EQ(rtl::UTF16ToUTF8(rtl::Trim(t->Body[0]->GetInnerText())), "f");
    EXPECT_EQ(t->Row(1), t->Body[0]);
    EXPECT_EQ(t->Body[1]->RowIndex(), 2);
  }
}

TEST(TableModel, HiddenRowsTakeNoPart) {
  auto doc = TableDoc("<table><tbody><tr style='display:none'><td rowspan=2>h</td><td>h</td></tr>"
                      "<tr><td>a</td></tr></tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->GetCells(0, 0)->Col(), 0);
}

TEST(TableModel, GridPlacement) {
  struct {
    const char* Html;
    int32_t Cols;
    const char* Places;  // row:col/colspan of every cell in order
  } cases[] = {
      {"<table><col span=3><tr><td>a<td>b</table>", 3, "0:0/1 0:1/1"},
      {"<table><tr><td colspan=3>a</table>", 1, "0:0/3"},
      {"<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", 2, "0:0/1 0:1/1 1:1/1"},
      {"<table><tr><td colspan=5000>a</table>", 1, "0:0/1024"},
      {"<table><tr><td colspan=0>a<td colspan=-2>b</table>", 2, "0:0/1 0:1/1"},
      {"<table><tr><td>a<td rowspan=3>b<td>c<tr><td>d<td>e<tr><td>f<td>g</table>", 3,
       "0:0/1 0:1/1 0:2/1 1:0/1 1:2/1 2:0/1 2:2/1"},
      {"<table><colgroup><col><col span=2></colgroup><tr><td colspan=3>a<td>b</table>", 4, "0:0/3 0:3/1"},
  };
  for (const auto& c : cases) {
    auto doc = TableDoc(c.Html);
    TTableElement* t = Tables(*doc).at(0);
    EXPECT_EQ(t->ColCount(), c.Cols) << c.Html;
    std::string got;
    for (THtNode* n = t->NextNode(); n && n->HasAsParent(t); n = n->NextNode())
      if (auto* cell = dynamic_cast<TTableCell*>(n))
        got += (got.empty() ? "" : " ") + std::to_string(cell->Row()) + ":" + std::to_string(cell->Col()) + "/" +
               std::to_string(cell->ColSpan());
    EXPECT_EQ(got, c.Places) << c.Html;
  }
}

TEST(TableModel, RowSpanReadsAndCuts) {
  auto doc = TableDoc("<table><tr><td rowspan=0>a<tr><td rowspan=10>b<tr><td rowspan=x>c</table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_EQ(t->GetCells(0, 0)->RowSpan(), 1);
  EXPECT_EQ(t->GetCells(0, 1)->RowSpan(), 2);  // cut to the rows left
  ASSERT_NE(t->GetCells(1, 2), nullptr);  // the span from above covers column 0
  EXPECT_EQ(t->GetCells(1, 2)->RowSpan(), 1);
}

TEST(TableModel, CellWalkAndAccessors) {
  auto doc = TableDoc("<table><tr><td rowspan=2>a<td>b<tr><td>c<tr><td>d<td>e</table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableCell* a = t->GetCells(0, 0);
  TTableCell* b = t->GetCells(1, 0);
  TTableCell* c = t->GetCells(1, 1);
  TTableCell* e = t->GetCells(1, 2);
  ASSERT_TRUE(a && b && c && e);
  // Covered from above: the row has no cell there.
  EXPECT_EQ(t->GetCells(0, 1), nullptr);
  EXPECT_EQ(a->NextCellOf(), b);
  // Row 1's first column is covered from above: the walk ends there.
  EXPECT_EQ(b->NextCellOf(), nullptr);
  EXPECT_EQ(c->PreviousCellOf(), b);
  EXPECT_EQ(a->PreviousCellOf(), nullptr);
  EXPECT_EQ(e->NextCellOf(), nullptr);
  EXPECT_EQ(t->LastCell(), e);
  EXPECT_THROW(t->GetCells(0, 3), rtl::Exception);
  // The engine's view.
  ITableCell* ic = AsTableCell(c);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(ic->CellTable(), t);
  EXPECT_EQ(ic->CellRow(), 1);
  EXPECT_EQ(ic->CellCol(), 1);
  EXPECT_EQ(AsTableElement(t)->CellAt(2, 1), e);
  EXPECT_EQ(AsTableRow(t->Row(2))->RowIndex(), 2);
  auto empty = TableDoc("<table></table>");
  EXPECT_EQ(Tables(*empty).at(0)->LastCell(), nullptr);
}

TEST(TableModel, BorderAndSpacingAttributes) {
  auto doc = TableDoc(
      "<table border=0><tr><td>a</table>"
      "<table border><tr><td>a<td style='border-left:3px solid red'>b</table>"
      "<table border=4 cellspacing=0 cellpadding=5><tr><td>a</table>"
      "<table bordercolor='red;width:10px' cellspacing='1;width:999px'><tr><td>a</table>");
  auto t = Tables(*doc);
  EXPECT_EQ(t[0]->CellBorderWidth, 0);
  EXPECT_EQ(t[0]->BorderTop, 0);
  EXPECT_EQ(t[1]->CellBorderWidth, 1);
  EXPECT_EQ(t[1]->BorderTop, 1);
  TTableCell* b = t[1]->GetCells(1, 0);
  EXPECT_EQ(b->BorderTop, 1);
  EXPECT_EQ(b->BorderLeft, 3);  // the cell's own border stays
  EXPECT_EQ(t[2]->HCellSpacing, 0);
  EXPECT_EQ(t[2]->GetCells(0, 0)->PaddingTop, 5);
  EXPECT_EQ(t[2]->GetCells(0, 0)->BorderLeft, 4);
  // A value that would add declarations of its own adds nothing.
  EXPECT_EQ(t[3]->FVirtualSelfStyle.find(u"width"), String::npos);
  EXPECT_LT(BoxOf(t[3]).W, 100);
}

TEST(TableModel, HostileSizes) {
  // 2048 cells in a row: the cells beyond the last column stay out of the grid, the rest of the
  // document is laid out.
  std::string row;
  for (int i = 0; i < 2050; ++i) row += "<td>x";
  auto doc = TableDoc("<table><tr>" + row + "</table><p id=after>after</p>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_EQ(t->ColCount(), TableColumnLimit - 1);
  int placed = 0, out = 0;
  for (int32_t i = 0; i < t->Row(0)->ChildCount(); ++i)
    if (auto* c = dynamic_cast<TTableCell*>(t->Row(0)->GetChild(i))) (c->InGrid ? placed : out)++;
  EXPECT_EQ(placed, TableColumnLimit - 1);
  EXPECT_EQ(out, 3);
  // A col span of a billion describes no more columns than the grid can have.
  auto cols = TableDoc("<table><col span=1000000000><tr><td>a</table>");
  EXPECT_EQ(Tables(*cols).at(0)->ColCount(), TableColumnLimit - 1);
  // Huge and negative row spans over a few rows.
  auto spans = TableDoc("<table><tr><td rowspan=1000000000>a<td rowspan=-5>b<tr><td>c</table>");
  TTableElement* s = Tables(*spans).at(0);
  EXPECT_EQ(s->GetCells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(s->GetCells(1, 0)->RowSpan(), 1);
  EXPECT_EQ(s->GetCells(0, 1), nullptr);
  EXPECT_EQ(rtl::UTF16ToUTF8(s->GetCells(1, 1)->GetInnerText()), "c");
}

TEST(TableModel, HugeBorderAttribute) {
  auto doc = TableDoc("<table border=1000000000><tr><td>a</table><p>after</p>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_EQ(t->CellBorderWidth, 1 << 20);
  TBox b = BoxOf(t);
  EXPECT_TRUE(std::isfinite(b.H) && std::isfinite(b.W));
  EXPECT_GE(b.W, 4 << 20);
}

TEST(TableModel, NestedTablesAndManyRows) {
  std::string open, close;
  for (int i = 0; i < 200; ++i) open += "<table><tr><td>", close += "</table>";
  auto deep = TableDoc(open + "x" + close);
  EXPECT_FALSE(Tables(*deep).empty());
  std::string rows;
  for (int i = 0; i < 20000; ++i) rows += "<tr><td rowspan=1000000>a</td><td>b</td></tr>";
  auto many = TableDoc("<table>" + rows + "</table>");
  TTableElement* t = Tables(*many).at(0);
  EXPECT_EQ(t->RowCount(), 20000);
  // Every row keeps its place below the one before.
  EXPECT_GT(BoxOf(t->Row(19999)).Y, BoxOf(t->Row(19998)).Y);
}

}  // namespace
