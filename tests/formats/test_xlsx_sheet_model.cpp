#include "formats/spreadsheet/excel_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "markup/html_tree_builder.h"
#include "rtl/strings.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

size_t Count(const String& S, const String& What) {
  size_t n = 0;
  for (size_t p = S.find(What); p != String::npos; p = S.find(What, p + 1)) ++n;
  return n;
}

void Put(TExcelSheet& S, int R, int C, const char16_t* Text, TExcelDataType Type = edString, int16_t XF = 0) {
  TExcelCell* c = S.GetCell(R, C);
  ASSERT_NE(c, nullptr);
  c->Text = Text;
  c->DataType = Type;
  c->XF = XF;
}

TEST(ExcelSheet, CellsCreateTheirRowsAndColumns) {
  TExcelSheet s(nullptr);
  s.DefaultColWidth = 64;
  Put(s, 3, 2, u"x");
  EXPECT_EQ(s.RowCount, 4);
  EXPECT_EQ(s.MaxCol, 2);
  EXPECT_EQ(s.Cols.size(), 3u);
  EXPECT_FLOAT_EQ(s.Cols[1].Width, 64);
  EXPECT_EQ(s.Rows[3].Cells[0].XF, -1);
  EXPECT_EQ(s.GetCell(MaxSheetRows, 0), nullptr);
  EXPECT_EQ(s.GetCell(0, MaxSheetColumns), nullptr);
  EXPECT_EQ(s.GetCell(-1, 0), nullptr);
  EXPECT_EQ(Count(s.AsHTML(), u"<tr "), 4u);
}

TEST(ExcelSheet, OverflowClasses) {
  TExcelSheet s(nullptr);
  Put(s, 0, 0, u"text");
  Put(s, 0, 1, u"");
  Put(s, 0, 2, u"5", edNumber);
  Put(s, 0, 3, u"next");
  Put(s, 0, 4, u"6", edNumber);
  Put(s, 0, 5, u"");
  const String html = s.AsHTML();
  EXPECT_NE(html.find(u"<td class=\"x0 xp\">text</td>"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<td class=\"x0 xr\">5</td>"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<td class=\"x0 xpr\">6</td>"), String::npos) << U8(html);
}

TEST(ExcelSheet, MergedRangeHiddenColumnAndFill) {
  TExcelSheet s(nullptr);
  s.DefaultColWidth = 64;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) Put(s, r, c, u"v", edString, int16_t(c));
  s.MergeRange(0, 0, 1, 1, true);
  s.Cols[3].Hidden = 1;
  s.Cols[3].Width = 100;
  s.Rows[2].Cells.resize(1);
  s.Cols[2].XF = 7;
  const String html = s.AsHTML();
  EXPECT_NE(html.find(u"<td class=\"x0 x1\" rowspan=\"2\" colspan=\"2\">v</td>"), String::npos) << U8(html);
  // Three cells merged away, one hidden column per row: 12 - 3 - 3 written, plus the filled ones.
  EXPECT_EQ(Count(html, u"<td"), 12u - 3u - 3u);
  EXPECT_EQ(Count(html, u"<col "), 3u);
  EXPECT_NE(html.find(u"width:292px;"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<td class=\"x7\"></td></tr>"), String::npos) << U8(html);
}

TEST(ExcelSheet, TrailingRowsAndText) {
  TExcelSheet s(nullptr);
  for (int r = 0; r < 10; ++r) Put(s, r, 0, u"t");
  s.SetRowCount(5000);
  s.GetCell(4999, 0);
  EXPECT_EQ(Count(s.AsHTML(), u"<tr "), 1002u);
  EXPECT_EQ(Count(s.AsText(nullptr), u"\n"), 10u);
}

TEST(ExcelSheet, HeightsHeadersNameAndPageSize) {
  TExcelSheet s(nullptr);
  s.DefaultRowHeight = 20;
  s.Name = u"A&B";
  s.ShowHeaders = true;
  Put(s, 0, 0, u"a");
  Put(s, 1, 0, u"b");
  Put(s, 2, 0, u"c");
  s.Rows[0].SetHeight(20);
  s.Rows[1].SetHeight(10);
  s.Rows[2].SetHeight(30);
  const String html = s.AsHTML();
  EXPECT_NE(html.find(u"<h2 class=\"sheetname\">A&amp;B</h2>"), String::npos);
  EXPECT_NE(html.find(u"<tr >\n<td style=\"font-size: 10px; color: gray\">1</td>"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<tr style=\"min-height:0px;height:10px\">"), String::npos);
  EXPECT_NE(html.find(u"<tr style=\"height:30px\">"), String::npos);
  EXPECT_NE(html.find(u"<colgroup><col width=\"50\"/>"), String::npos);
  EXPECT_NE(html.find(u" border=\"1\" bordercolor=\"#eee\""), String::npos);
  const struct {
    uint16_t Paper, Options;
    const char* Size;
  } setups[] = {{9, 0, "A4 landscape"}, {9, 2, "A4 portrait"}, {0, 0, " landscape"}, {9, 4, ""}};
  for (const auto& c : setups) {
    TExcelSheet t(nullptr);
    uint8_t d[12] = {uint8_t(c.Paper), uint8_t(c.Paper >> 8), 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(c.Options), 0};
    t.ReadSetup(d, sizeof d);
    EXPECT_EQ(U8(t.PageSize), c.Size);
  }
}

TEST(ExcelSheet, ColumnRangesAndWholeRowMerges) {
  TExcelSheet s(nullptr);
  Put(s, 0, 0, u"a");
  Put(s, 1, 3, u"b");
  s.ColumnRanges.push_back({-1, 1, 3, 10, false});
  s.ColumnRanges.push_back({3, 20000, 4, 0, true});
  s.ApplyColumnRanges();
  EXPECT_FLOAT_EQ(s.Cols[0].Width, 10);
  EXPECT_EQ(s.Cols[3].XF, 4);
  EXPECT_TRUE(s.IsColumnHidden(3));
  EXPECT_FALSE(s.IsColumnHidden(99));
  EXPECT_TRUE(s.MergeRange(0, 0, MaxSheetRows - 1, MaxSheetColumns - 1, true));
  EXPECT_EQ(s.Rows[0].Cells.size(), 4u);
  EXPECT_EQ(s.Rows[1].Cells[3].Merged, 1);
}

TEST(ExcelSheet, BinaryColumnAndMergeRecords) {
  TExcelSheet s(nullptr);
  // Columns 1 to 3, 2560/256 characters wide, format 5, hidden.
  const uint8_t colinfo[12] = {1, 0, 3, 0, 0, 10, 5, 0, 1, 0, 0, 0};
  s.ReadColInfo(colinfo, sizeof colinfo, 48);
  ASSERT_EQ(s.Cols.size(), 4u);
  EXPECT_FLOAT_EQ(s.Cols[0].Width, 48);
  EXPECT_FLOAT_EQ(s.Cols[2].Width, 70);
  EXPECT_EQ(s.Cols[3].XF, 5);
  EXPECT_TRUE(s.IsColumnHidden(1));
  EXPECT_FALSE(s.IsColumnHidden(0));
  // Rows 1 to 2 and columns 0 to 2, then a range cut off by the record's end.
  const uint8_t merged[14] = {1, 0, 1, 0, 2, 0, 0, 0, 2, 0, 9, 0, 9, 0};
  s.ReadMergedCells(merged, sizeof merged);
  EXPECT_EQ(s.Rows[1].Cells[0].ColSpan, 3);
  EXPECT_EQ(s.Rows[1].Cells[0].RowSpan, 2);
  EXPECT_EQ(s.Rows[2].Cells[2].Merged, 1);
  EXPECT_EQ(s.Rows[1].Cells[0].Merged, 0);
  EXPECT_EQ(s.RowCount, 3);
}

// Ranges that overlap: the later one wins, as when they are applied in order.
TEST(ExcelSheet, LaterColumnRangesWin) {
  TExcelSheet s(nullptr);
  s.GrowCols(10);
  s.ColumnRanges = {{0, 9, 1, 10, false}, {2, 5, 2, 20, true}, {4, 7, 3, 30, false}, {8, 8, 4, 40, true}};
  s.ApplyColumnRanges();
  const int32_t xf[10] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 1};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(s.Cols[size_t(c)].XF, xf[c]) << c;
  EXPECT_TRUE(s.IsColumnHidden(3));
  EXPECT_FALSE(s.IsColumnHidden(4));
}

// Ranges over the whole sheet, many times: the marking stays within its budget and no range
// creates more cells than the budget allows.
TEST(ExcelSheet, ManyHugeMergesStayBounded) {
  TExcelSheet s(nullptr);
  Put(s, 0, 0, u"a");
  Put(s, 1999, 0, u"b");
  Put(s, 0, 999, u"c");
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(s.MergeRange(0, 0, MaxSheetRows - 1, MaxSheetColumns - 1, true));
  size_t cells = 0;
  for (const TExcelRow& r : s.Rows) cells += r.Cells.size();
  EXPECT_LE(cells, size_t(MaxMergeCells) + 2000);
  EXPECT_EQ(s.Rows[0].Cells[0].RowSpan, 2000);
  EXPECT_EQ(s.Rows[0].Cells[0].ColSpan, 1000);
  EXPECT_EQ(s.Rows[1999].Cells[0].Merged, 1);
  EXPECT_EQ(Count(s.AsHTML(), u"<td"), 1u);
}

// A range far right of short rows makes their cells up to its first column too: those count
// against the budget of made cells as well, so merges never make many times more than it.
TEST(ExcelSheet, CellsMadeLeftOfARangeCountAgainstTheBudget) {
  TExcelSheet s(nullptr);
  for (int r = 0; r < 1000; ++r) Put(s, r, 0, u"x");
  Put(s, 0, 5000, u"y");
  EXPECT_TRUE(s.MergeRange(0, 5000, 999, 6000, true));
  size_t cells = 0;
  for (const TExcelRow& r : s.Rows) cells += r.Cells.size();
  EXPECT_LE(cells, size_t(MaxMergeCells) + 7000);
  EXPECT_EQ(s.Rows[0].Cells[5000].RowSpan, 1000);
  EXPECT_EQ(s.Rows[0].Cells[5000].ColSpan, 1001);
  // The rows the budget reached hold their merged-away cells; the range's spans still cover the rest.
  EXPECT_EQ(s.Rows[1].Cells.size(), 6001u);
  EXPECT_EQ(s.Rows[1].Cells[5500].Merged, 1);
  EXPECT_EQ(s.Rows[999].Cells.size(), 1u);
  // A range within the budget makes its cells.
  TExcelSheet t(nullptr);
  Put(t, 0, 0, u"a");
  Put(t, 2, 0, u"b");
  EXPECT_TRUE(t.MergeRange(0, 0, 2, 3, true));
  EXPECT_EQ(t.Rows[2].Cells.size(), 4u);
  EXPECT_EQ(t.Rows[2].Cells[3].Merged, 1);
  EXPECT_EQ(t.Rows[1].Cells[1].Merged, 1);
}

// Two cells at opposite corners of the sheet: the empty cells between them are not written out
// beyond the bound, and the first rows still are.
TEST(ExcelSheet, FarApartCellsStopAtTheOutputBound) {
  TExcelSheet s(nullptr);
  Put(s, 0, 0, u"first");
  Put(s, MaxSheetRows - 1, MaxSheetColumns - 1, u"last");
  const String html = s.AsHTML();
  EXPECT_LE(html.size(), MaxSheetHTMLChars + 16u * 1024 * 1024);
  EXPECT_NE(html.find(u"first"), String::npos);
  EXPECT_EQ(html.find(u"last"), String::npos);
  EXPECT_EQ(html.substr(html.size() - 8), u"</table>");
}

// Cells under a span are passed over also where the range could not mark them.
TEST(ExcelSheet, SpansCoverUnmarkedCells) {
  TExcelSheet s(nullptr);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Put(s, r, c, u"v");
  TExcelCell* first = s.GetCell(0, 0);
  first->ColSpan = 2;
  first->RowSpan = 2;
  const String html = s.AsHTML();
  EXPECT_EQ(Count(html, u"<td"), 9u - 3u) << U8(html);
  EXPECT_EQ(U8(s.AsText(nullptr)), "v\tv\nv\nv\tv\tv\n");
}

// The extras few cells carry (boxes, a rule's style) go with a copied cell and only with it.
TEST(ExcelSheet, CellsKeepTheirStyleAndBoxesThroughCopies) {
  TExcelCell a;
  EXPECT_TRUE(a.Style().empty());
  EXPECT_FALSE(a.HasAnchors());
  a.Text = u"a";
  a.Extra().Style = u"color:red;";
  a.Extra().AnchorHTML = u"<img>";
  a.Extra().AnchorCols = 2;
  TExcelCell b = a;
  a.Extra().Style = u"color:blue;";
  a.Extra().AnchorCols = 5;
  EXPECT_EQ(U8(b.Style()), "color:red;");
  EXPECT_EQ(U8(b.AnchorHTML()), "<img>");
  EXPECT_EQ(b.AnchorCols(), 2);
  EXPECT_TRUE(b.HasAnchors());
  TExcelCell plain;
  plain.Text = u"p";
  b = plain;
  EXPECT_TRUE(b.Style().empty());
  EXPECT_EQ(b.AnchorCols(), 0);
  EXPECT_EQ(U8(b.Text), "p");
  TExcelCell moved = std::move(a);
  EXPECT_EQ(U8(moved.Style()), "color:blue;");
  // The sheet writes the style of the cell that has one.
  TExcelSheet s(nullptr);
  Put(s, 0, 0, u"x");
  Put(s, 0, 1, u"y");
  s.GetCell(0, 1)->Extra().Style = u"font-weight:bold;";
  const String html = s.AsHTML();
  EXPECT_NE(html.find(u"<td class=\"x0 xp\" style=\"font-weight:bold;\">y</td>"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<td class=\"x0\">x</td>"), String::npos) << U8(html);
}

// Cell text reaches the table as the markup writer escapes it.
TEST(ExcelSheet, CellTextIsEscapedAsTheMarkupWriterEscapes) {
  const char16_t* texts[] = {u"plain 1.25", u"a & b", u"<b>", u"x > y", u"tab\there", u"\u00a0nbsp", u"caf\u00e9",
                             u"\u0416\u0436", u"\u2014dash", u"\u4e2d\u6587", u"\U0001F600", u"\u0001ctl", u"\"q\"",
                             u"line\nend", u"\u00ff\u0100"};
  for (const char16_t* t : texts) {
    TExcelSheet s(nullptr);
    Put(s, 0, 0, t);
    const String html = s.AsHTML();
    const String cell = u">" + EscapeHTMLText(t) + u"</td>";
    EXPECT_NE(html.find(cell), String::npos) << U8(t) << " in " << U8(html);
  }
}

}  // namespace
}  // namespace qv
