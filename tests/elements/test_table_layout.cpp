// Column widths and row layout of tables, on cells of fixed-size content (blocks of a given
// width, 20 px high) with fixed metrics.
#include <gtest/gtest.h>

#include <string>

#include "elements/table_columns.h"
#include "layout/layout_dump.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string Block(int W, int H = 20) {
  return "<i style='width:" + std::to_string(W) + "px;height:" + std::to_string(H) + "px'></i>";
}

TEST(TableColumns, AutoColumnsTakeTheirContentWidths) {
  // Wide container: max-content widths (1 px padding each side), three spacings.
  auto doc = TableDoc("<table><tr><td>" + Block(10) + "<td>" + Block(100) + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(0, 0)).W, 12);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(1, 0)).W, 102);
  EXPECT_FLOAT_EQ(BoxOf(t).W, 12 + 102 + 3 * 2);
}

TEST(TableColumns, NarrowContainerShrinksTheFirstColumnFirst) {
  // Max-content 2 x 102 + 6 = 210, min-content about half; 160 px of room: the first column
  // gives up all it can before the second gives anything.
  const std::string two = "<span style='display:inline-block;width:50px;height:10px'></span> "
                          "<span style='display:inline-block;width:50px;height:10px'></span>";
  auto doc = TableDoc("<div style='width:160px'><table><tr><td>" + two + "<td>" + two + "</table></div>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t).W, 160);
  float a = BoxOf(t->GetCells(0, 0)).W, b = BoxOf(t->GetCells(1, 0)).W;
  EXPECT_FLOAT_EQ(a + b, 160 - 6);
  EXPECT_FLOAT_EQ(a, 52) << "the first column is down to its min-content width";
  EXPECT_FLOAT_EQ(b, 102);
}

TEST(TableColumns, PercentagesAndFixedLayout) {
  auto doc = TableDoc(
      "<table style='width:300px'><tr><td style='width:50%'>" + Block(5) + "<td style='width:50%'>" + Block(5) +
      "</table>"
      "<table style='table-layout:fixed;width:400px'><tr><td style='width:100px'>" + Block(5) + "<td>" + Block(5) +
      "<td>" + Block(5) + "</table>"
      "<table><tr><td style='width:70%'>" + Block(5) + "<td style='width:70%'>" + Block(5) + "</table>"
      "<table><col width='*'><tr><td>" + Block(30) + "</table>");
  auto t = Tables(*doc);
  EXPECT_FLOAT_EQ(BoxOf(t[0]->GetCells(0, 0)).W, 147);
  EXPECT_FLOAT_EQ(BoxOf(t[0]->GetCells(1, 0)).W, 147);
  EXPECT_FLOAT_EQ(BoxOf(t[0]).W, 300);
  // 100 px of content (102 with the padding) first, the auto columns share the rest of
  // 400 - 4 x 2 evenly.
  EXPECT_FLOAT_EQ(BoxOf(t[1]->GetCells(0, 0)).W, 102);
  EXPECT_FLOAT_EQ(BoxOf(t[1]->GetCells(1, 0)).W, 145);
  EXPECT_FLOAT_EQ(BoxOf(t[1]->GetCells(2, 0)).W, 145);
  EXPECT_FLOAT_EQ(BoxOf(t[1]).W, 400);
  // 70 % and 70 % are taken as 50 % each.
  EXPECT_FLOAT_EQ(BoxOf(t[2]->GetCells(0, 0)).W, BoxOf(t[2]->GetCells(1, 0)).W);
  // A col of width "*" is auto.
  EXPECT_FLOAT_EQ(BoxOf(t[3]->GetCells(0, 0)).W, 32);
}

TEST(TableColumns, SpacingOffWithCollapseOrZeroCellspacing) {
  auto doc = TableDoc("<table style='border-collapse:collapse'><tr><td>" + Block(10) + "<td>" + Block(10) +
                      "</table><table cellspacing=0><tr><td>" + Block(10) + "<td>" + Block(10) + "</table>");
  for (TTableElement* t : Tables(*doc)) {
    EXPECT_EQ(t->HCellSpacing, 0);
    EXPECT_FLOAT_EQ(BoxOf(t).W, 24);
  }
}

TEST(TableColumns, SpanningCellWiderThanItsColumns) {
  // The solver's span pass: the columns under a wide spanning cell make room for it.
  auto doc = TableDoc("<table><tr><td colspan=2>" + Block(200) + "<tr><td>" + Block(20) + "<td>" + Block(20) +
                      "</table>");
  TTableElement* t = Tables(*doc).at(0);
  TBox a = BoxOf(t->GetCells(0, 1)), b = BoxOf(t->GetCells(1, 1));
  EXPECT_FLOAT_EQ(a.W + 2 + b.W, 202);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(0, 0)).W, 202);
}

TEST(TableColumns, NowrapCellKeepsItsSpaces) {
  // In a container too narrow for it, a cell that may not wrap is as wide as its whole line,
  // spaces included (five characters of 5 px).
  auto doc = TableDoc("<div style='width:10px'><table><tr><td nowrap style='padding:0'>a b c</td></tr></table></div>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(0, 0)).W, 25);
}

TEST(TableColumns, PercentFormat) {
  EXPECT_EQ(FormatPercentWidth(33.333f), u"33.3");
  EXPECT_EQ(FormatPercentWidth(12.96f), u"13");
  EXPECT_EQ(FormatPercentWidth(12.04f), u"12");
  EXPECT_EQ(FormatPercentWidth(50), u"50");
}

TEST(TableLayout, RowTopsAndHeights) {
  auto doc = TableDoc("<table><tr><td style='padding:0'>" + Block(10, 20) + "<tr><td style='padding:0'>" +
                      Block(10, 40) + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).Y, 2);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(1)).Y, 24);
  EXPECT_FLOAT_EQ(BoxOf(t).H, 66);
}

TEST(TableLayout, RowSpanGrowsTheRowsItCovers) {
  // A 100 px cell over two rows of 20 px with spacing 2: 100 - (20 + 2) x 2 = 56, 28 each.
  auto doc = TableDoc("<table><tr><td rowspan=2 style='padding:0'>" + Block(10, 100) + "<td style='padding:0'>" +
                      Block(10, 20) + "<tr><td style='padding:0'>" + Block(10, 20) + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).H, 48);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(1)).H, 48);
  TBox span = BoxOf(t->GetCells(0, 0));
  EXPECT_FLOAT_EQ(span.H, 48 + 2 + 48);
  // The single-row cells are as tall as their rows, their content in the middle.
  TTableCell* b = t->GetCells(1, 0);
  EXPECT_FLOAT_EQ(BoxOf(b).H, 48);
  EXPECT_FLOAT_EQ(BoxOf(b->GetChild(0)).Y, BoxOf(b).Y + 14);
}

TEST(TableLayout, DefiniteHeightIsSharedAmongTheRows) {
  std::string rows;
  for (int i = 0; i < 3; ++i) rows += "<tr><td style='padding:0'>" + Block(10, 20);
  auto doc = TableDoc("<table style='height:300px'>" + rows + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t).H, 300);
  float h0 = BoxOf(t->Row(0)).H;
  EXPECT_NEAR(h0, (300 - 4 * 2) / 3.0f, 0.01);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(1)).H, h0);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(2)).H, h0);
}

TEST(TableLayout, CollapsedBordersAreHalved) {
  auto doc = TableDoc("<p style='margin:0;height:10px'></p><table style='border-collapse:collapse'><tr><td style='border:2px solid black;padding:0'>" + Block(10) +
                      "<td style='border:2px solid black;padding:0'>" + Block(10) + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  TBox a = BoxOf(t->GetCells(0, 0)), b = BoxOf(t->GetCells(1, 0));
  // Columns of 10 px and half of each side border; the second cell starts half a border left
  // of its column.
  EXPECT_FLOAT_EQ(a.X, BoxOf(t).X - 1);
  EXPECT_FLOAT_EQ(a.W, 1 + 12 + 1);
  EXPECT_FLOAT_EQ(b.X, BoxOf(t).X + 12 - 1);
  // The first row starts half its top border below the top.
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).Y, 10 + 1);
  EXPECT_FLOAT_EQ(a.Y, BoxOf(t->Row(0)).Y - 1);
}

TEST(TableLayout, BaselineCellsShareTheirFirstBaseline) {
  auto doc = TableDoc("<table><tr><td style='vertical-align:baseline;padding-top:10px'>pad</td>"
                      "<td style='vertical-align:baseline'>plain</td><td style='vertical-align:top'>top</td></tr></table>");
  const std::string dump = rtl::UTF16ToUTF8(LayoutBoxTree(*doc));
  auto top = [&](const std::string& Text) {
    size_t q = dump.find("\"" + Text + "\"");
    size_t start = dump.rfind("#text ", q) + 6;
    std::string nums = dump.substr(start, q - start);
    return std::stof(nums.substr(nums.find(' ') + 1));
  };
  EXPECT_FLOAT_EQ(top("plain"), top("pad")) << dump;
  EXPECT_FLOAT_EQ(top("top"), top("pad") - 9) << dump;  // padding 10 against the default 1
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).H, 10 + 20 + 1);
}

TEST(TableLayout, InlineTableSitsOnItsFirstRowsBaseline) {
  auto doc = TableDoc("<div>x<table style='display:inline-table;vertical-align:baseline'><tr>"
                      "<td style='vertical-align:baseline'>ab</td><td>c<br>d</td></tr><tr><td>e</td></tr></table>y</div>");
  const std::string dump = rtl::UTF16ToUTF8(LayoutBoxTree(*doc));
  auto top = [&](const std::string& Text) {
    size_t q = dump.find("\"" + Text + "\"");
    if (q == std::string::npos) return -1.0f;
    size_t start = dump.rfind("#text ", q) + 6;
    std::string nums = dump.substr(start, q - start);
    return std::stof(nums.substr(nums.find(' ') + 1));
  };
  ASSERT_GE(top("x"), 0) << dump;
  EXPECT_FLOAT_EQ(top("x"), top("ab")) << dump;
  EXPECT_GT(top("x"), 0) << dump;
}

}  // namespace

namespace {

TEST(TableColumns, VerticalCellIsMeasuredByItsTurnedLines) {
  // Its text runs down one line of 20 px: the column is as wide as the line, the row as tall
  // as the text (seven characters of 5 px).
  auto doc = TableDoc("<table cellspacing=0 cellpadding=0><tr><td style='writing-mode:vertical-rl'>abc def</td>"
                      "<td>x</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  const TBox v = BoxOf(t->GetCells(0, 0));
  EXPECT_FLOAT_EQ(v.W, 20);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).H, 35);
  EXPECT_FLOAT_EQ(BoxOf(t->GetCells(1, 0)).X, v.X + 20);
}

}  // namespace

// An absolutely placed table between given offsets keeps the size of its content, as replaced
// boxes do; other boxes there take the room between the offsets.
TEST(TableLayout, PlacedBetweenOffsetsKeepsItsSize) {
  auto doc = TableDoc(
      "<div style='position:relative;width:400px;height:200px'>"
      "<table id=t style='position:absolute;left:10px;right:10px;top:100px;bottom:10px;border-spacing:0'>"
      "<tr><td style='padding:0;width:20px;height:10px'></td></tr></table>"
      "<div id=d style='position:absolute;left:10px;right:10px;top:100px;bottom:10px'></div></div>");
  auto tables = Tables(*doc);
  ASSERT_EQ(tables.size(), 1u);
  const TBox t = BoxOf(tables[0]);
  EXPECT_FLOAT_EQ(t.X, 10);
  EXPECT_FLOAT_EQ(t.Y, 100);
  EXPECT_FLOAT_EQ(t.W, 20);
  EXPECT_FLOAT_EQ(t.H, 10);
  const TBox d = BoxOf(doc->GetElementbyId(u"d"));
  EXPECT_FLOAT_EQ(d.W, 380);
  EXPECT_FLOAT_EQ(d.H, 90);
}
