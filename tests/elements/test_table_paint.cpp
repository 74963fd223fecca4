// Table painting on the recording canvas: row backgrounds under the cells without spacing and
// through the cells with it, the borders of the table's border attribute, cells outside the
// grid, and the add marks.
#include <gtest/gtest.h>

#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/element_paint.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string> Paint(THtDocument& Doc) {
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(Doc, C, TPaintOptions());
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  return L;
}

int Count(const std::vector<std::string>& L, const std::string& Part) {
  int n = 0;
  for (const std::string& l : L) n += l.find(Part) != std::string::npos ? 1 : 0;
  return n;
}

TEST(TablePaint, RowBackgrounds) {
  const std::string row = "<tr style='background:#123456'><td><i style='width:10px'></i></td><td><i style='width:10px'></i></td></tr>";
  // Without spacing the row paints its background once under its cells (which inherit it).
  auto none = TableDoc("<table cellspacing=0>" + row + "</table>");
  EXPECT_EQ(Count(Paint(*none), "FillPath FF123456"), 1 + 2);
  // With spacing only the cells paint it.
  auto spaced = TableDoc("<table>" + row + "</table>");
  EXPECT_EQ(Count(Paint(*spaced), "FillPath FF123456"), 2);
}

TEST(TablePaint, BorderAttributeGivesCellsBorders) {
  auto doc = TableDoc(
      "<table border=2 cellspacing=0><tr><td><i style='width:10px'></i></td>"
      "<td style='border-left:1px solid #00ff00'><i style='width:10px'></i></td></tr></table>");
  std::vector<std::string> L = Paint(*doc);
  // The table's own border (grey, four alike sides: one ring), painted once, plus the cells'
  // attribute sides: one ring for the first cell, three sides for the second, whose own left
  // border is green.
  EXPECT_EQ(Count(L, "FillPath FF808080"), 1 + 1 + 3);
  EXPECT_EQ(Count(L, "FillPath FF00FF00"), 1);
}

TEST(TablePaint, CellsBeyondTheGridPaintNothing) {
  std::string row;
  for (int i = 0; i < TableColumnLimit + 1; ++i) row += "<td>c</td>";
  auto doc = TableDoc("<table><tr>" + row + "</tr></table>");
  EXPECT_EQ(Count(Paint(*doc), "DrawString c"), TableColumnLimit - 1);
}

TEST(TablePaint, AddRowMark) {
  auto doc = TableDoc("<table><tr><td><i style='width:10px'></i></td></tr><tr><td><i style='width:10px'></i></td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_EQ(Count(Paint(*doc), "FillPath FFFFFFFF"), 0);
  t->AddRowMark = 1;
  // Marks take the document's designer selection colour; without alpha there are none.
  EXPECT_EQ(Count(Paint(*doc), "DrawPath FFFFFFFF w3"), 0);
  doc->DesignerSelectionColor = 0xFF3399FFu;
  std::vector<std::string> L = Paint(*doc);
  // The circle and the two white strokes of the plus sign.
  EXPECT_GE(Count(L, "FF3399FF"), 2);
  EXPECT_EQ(Count(L, "DrawPath FFFFFFFF w3"), 2);
  doc->DesignerSelectionColor = 0xFF20A040u;
  EXPECT_GE(Count(Paint(*doc), "FF20A040"), 2);
}

TEST(TablePaint, RowWhoseSpanningCellReachesTheViewIsPainted) {
  // Painting the third row's band only: the cell spanning down from the first row shows there.
  auto doc = TableDoc("<table cellspacing=0><tr><td rowspan=3 style='background:#ff0000'>A</td><td>b0</td></tr>"
                      "<tr><td>b1</td></tr><tr><td>b2</td></tr>" + std::string(
                          "<tr><td>c</td><td>d</td></tr>") + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  const TBox r2 = BoxOf(t->Row(2));
  TPaintExtents extents(*doc);
  TPaintOptions o;
  o.View = rtl::TRectF(0, r2.Y + 1, 400, r2.Y + r2.H - 1);
  o.Extents = &extents;
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(*doc, C, o);
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  EXPECT_EQ(Count(L, "FillPath FFFF0000"), 1);
  EXPECT_EQ(Count(L, "DrawString b2"), 1);
  EXPECT_EQ(Count(L, "DrawString b0"), 0);
}

}  // namespace
