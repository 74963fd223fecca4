// User sizing of tables: column widths in col elements, the neighbour or the table taking the
// change, tables that share an id, the row edges that may be dragged and the add marks.
#include <gtest/gtest.h>

#include <string>

#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// One row of three 100px cells. The tables built on it set cellspacing and cellpadding to 0, so
// the columns add up to exactly 300px.
const char* kCells =
    "<tr><td style='width:100px'><i></i></td><td style='width:100px'><i></i></td>"
    "<td style='width:100px'><i></i></td></tr>";

// Reads the col elements and not the layout, so a new width shows here before Refresh is called.
std::string ColWidths(TTableElement* T) {
  std::string r;
  for (TElement* c : T->ColDesc) r += (r.empty() ? "" : "/") + rtl::UTF16ToUTF8(c->GetAttribute(u"width"));
  return r;
}

TEST(TableSizing, ColumnBoundaryMovesIntoTheNeighbour) {
  auto doc = TableDoc(std::string("<table cellspacing=0 cellpadding=0 style='width:300px'>") + kCells + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Columns->PrepareColTags();
  EXPECT_EQ(ColWidths(t), "100/100/100");
  // The table is fixed at 300px, so the 20px that column 0 gains come out of column 1: 120 + 80 +
  // 100 is still 300.
  t->Columns->SetColumnWidth(0, 120);
  EXPECT_EQ(ColWidths(t), "120/80/100");
  doc->Refresh();
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(0, 0)).W, 120);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(1, 0)).W, 80);
  EXPECT_FLOAT_EQ(BoxOf(t).W, 300);
}

TEST(TableSizing, AutoWidthTableGrows) {
  auto doc = TableDoc(std::string("<table cellspacing=0 cellpadding=0>") + kCells + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Columns->PrepareColTags();
  // With no table width to keep, the neighbour stays at 100 and the table grows instead: 120 + 100
  // + 100 = 320.
  t->Columns->SetColumnWidth(0, 120);
  EXPECT_EQ(ColWidths(t), "120/100/100");
  doc->Refresh();
  EXPECT_FLOAT_EQ(BoxOf(t).W, 320);
}

TEST(TableSizing, LastCellOfAFixedWidthTable) {
  auto doc = TableDoc(std::string("<table cellspacing=0 cellpadding=0 style='width:300px'>") + kCells + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  // The last column has no right neighbour to give up the 50px, so the fixed width has to go: 100
  // + 100 + 150 = 350.
  t->GetCells(2, 0)->SetUserWidth(150);
  doc->Refresh();
  // The table's own width is gone; the last column has the new width.
  EXPECT_TRUE(t->FStyle->Width().GetAuto());
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(2, 0)).W, 150);
  EXPECT_FLOAT_EQ(BoxOf(t).W, 350);
}

TEST(TableSizing, TablesSharingAnIdKeepEqualColumns) {
  auto doc = TableDoc(std::string("<table id=t cellspacing=0 cellpadding=0>") + kCells +
                      "</table><table id=t cellspacing=0 cellpadding=0>" + kCells + "</table>");
  auto t = Tables(*doc);
  // Only the first table is resized; the second must follow because it has the same id.
  t[0]->GetCells(0, 0)->SetUserWidth(130);
  doc->Refresh();
  EXPECT_FLOAT_EQ(BoxOf(t[0]->GetCells(0, 0)).W, 130);
  EXPECT_FLOAT_EQ(BoxOf(t[1]->GetCells(0, 0)).W, 130);
}

TEST(TableSizing, PercentOfNoWidthIsZero) {
  // Empty columns: no width to share out, and no division by it.
  auto doc = TableDoc("<table cellspacing=0 cellpadding=0><col width='50%'><col width='50%'><tr><td></td><td></td>"
                      "</tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  // The test stops here if the columns have any width, since 0%/0% below would then say nothing
  // about a zero total.
  ASSERT_EQ(t->Columns->TotalPixels(), 0);
  t->Columns->WriteColTags();
  EXPECT_EQ(ColWidths(t), "0%/0%");
}

TEST(TableSizing, RowEdgeOverASpanningCell) {
  auto doc = TableDoc(
      "<table cellspacing=0 cellpadding=0><tr><td rowspan=2><i style='width:50px'></i></td>"
      "<td><i style='width:50px'></i></td></tr><tr><td><i style='width:50px'></i></td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableRow* r = t->Row(0);
  // The line between the two rows. The first cell runs across it, so there is no edge to drag at x
  // = 10, while x = 70 lies over the second column.
  const float bottom = BoxOf(r).Y + BoxOf(r).H;
  EXPECT_FALSE(r->CanDragBottomEdge(10, bottom));  // over the cell spanning two rows
  EXPECT_TRUE(r->CanDragBottomEdge(70, bottom));   // over a one-row cell
  EXPECT_TRUE(r->CanDragBottomEdge(10, bottom - 10));
}

TEST(TableSizing, AddMarks) {
  auto doc = TableDoc("<div style='padding:20px'><table cellspacing=0 cellpadding=0><tr><td><i style='width:50px'>"
                      "</i></td></tr><tr><td><i style='width:50px'></i></td></tr><tr><td><i style='width:50px'>"
                      "</i></td></tr></table></div>");
  TTableElement* t = Tables(*doc).at(0);
  doc->DesignerGrid = true;
  doc->Options.Include(hoAddRowMarks);
  doc->Options.Include(hoAddColMarks);
  TBox b = BoxOf(t);
  // The marks number the gaps between rows, so three rows have gaps 0 to 3: the table's top edge
  // gives 0 and the bottom of the last row gives 3. The 20px padding leaves room for points
  // outside the table.
  EXPECT_TRUE(t->FindAddMarks(b.X - 5, b.Y - 3 + 3));
  EXPECT_EQ(t->AddRowMark, 0);
  TBox r2 = BoxOf(t->Row(2));
  t->FindAddMarks(b.X - 5, r2.Y + r2.H);
  EXPECT_EQ(t->AddRowMark, 3);
  // Above the table the column mark takes over, and the row mark from the call before must fall
  // back to -1.
  t->FindAddMarks(b.X + 50, b.Y - 5);
  EXPECT_EQ(t->AddRowMark, -1);
  EXPECT_EQ(t->AddColMark, 1);
}

TEST(TableSizing, HeaderCellDroppedOnAnother) {
  auto doc = TableDoc("<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr>"
                      "</tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableCell* a = t->HeaderCell(0);
  // The drop has to move the body cells along with the headers, which the CSV shows: tabs between
  // quoted fields, CRLF between rows and none after the last.
  EXPECT_TRUE(a->DropOn(t->HeaderCell(1)));
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"b\"\t\"a\"\r\n\"2\"\t\"1\"");
}

}  // namespace
