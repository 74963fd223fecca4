/*
 * Checks tables at two levels: some tests fill a TOfficeTable by hand and call CreateColumns,
 * others read RTF through Body and count fragments of the HTML. CreateColumns runs after the right
 * edges of the cells are set; it collects them into the column grid and derives spans and widths
 * from it. Edges are in pixels there and in twips, 15 to the pixel, in the RTF.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/word/rtf_document.h"
#include "formats/word/rtf_processor.h"

namespace qv {
namespace {

String Body(const std::string& S) {
  TRTFDocument d;
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  return d.THtOfficeDocument::AsHTML();
}

// Counts instead of just finding, so a cell written twice or in too many rows fails as well.
// Matches may overlap, because the search goes on one character after each hit.
size_t Count(const String& Text, const String& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != String::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

std::string Utf8(const String& S) { return rtl::UTF16ToUTF8(S); }

const String kTable = u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" >";

// Cols holds the left edge 0 and then each distinct right edge. Both rows share 192 and 384, so
// every cell covers one column of 192; \cellx2880 and \cellx5760 give the same grid in the RTF
// half.
TEST(RTFTables, TwoRowsOnOneGrid) {
  TOfficeTable t;
  for (int r = 0; r < 2; ++r) {
    TOfficeTableRow& row = t.AddRow();
    row.Cells.resize(2);
    row.Cells[0].Right = 192;
    row.Cells[1].Right = 384;
  }
  t.CreateColumns();
  EXPECT_EQ(t.Cols, (std::vector<double>{0, 192, 384}));
  for (const TOfficeTableRow& row : t.Rows)
    for (const TOfficeTableCell& c : row.Cells) {
      EXPECT_EQ(c.ComputedWidth, 192);
      EXPECT_EQ(c.ColSpan, 1);
      EXPECT_EQ(c.RowSpan, 1);
    }
  const String out = Body(
      "{\\rtf1\\trowd\\cellx2880\\cellx5760\\pard\\intbl a\\cell b\\cell\\row"
      "\\trowd\\cellx2880\\cellx5760\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par}");
  EXPECT_EQ(out, kTable +
                     u"<tr><td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >a</span></p></td>"
                     u"<td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >b</span></p></td></tr>"
                     u"<tr><td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >c</span></p></td>"
                     u"<td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >d</span></p></td></tr></table>"
                     u"<p class=\"MsoNormal\" style=\"\"><span >after</span></p>");
}

TEST(RTFTables, Spans) {
  // The second row adds an edge at 192, so the single cell of the first row covers two columns,
  // 384 pixels wide.
  const String wide = Body(
      "{\\rtf1\\trowd\\cellx5760\\pard\\intbl a\\cell\\row"
      "\\trowd\\cellx2880\\cellx5760\\pard\\intbl b\\cell c\\cell\\row}");
  EXPECT_EQ(Count(wide, u"<td colspan=\"2\" width=\"384\">"), 1u) << Utf8(wide);
  // \clvmrg continues the cell above. That cell gets a rowspan and the continued one is not
  // written, which leaves three td elements out of four.
  const String merged = Body(
      "{\\rtf1\\trowd\\cellx2880\\cellx5760\\pard\\intbl a\\cell b\\cell\\row"
      "\\trowd\\clvmrg\\cellx2880\\cellx5760\\pard\\intbl\\cell d\\cell\\row}");
  EXPECT_EQ(Count(merged, u"<td rowspan=\"2\" width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >a</span>"), 1u)
      << Utf8(merged);
  EXPECT_EQ(Count(merged, u"<td"), 3u);
  EXPECT_EQ(Count(merged, u"<tr><td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >d</span></p></td></tr>"), 1u)
      << Utf8(merged);
  // Boundaries one pixel apart are one column.
  TOfficeTable t;
  // The comma keeps both steps inside the loop body without braces. The edge at 101 joins the one
  // at 100, which came first and is the one kept.
  for (double right : {100.0, 101.0}) t.AddRow().Cells.resize(1), t.Rows.back().Cells[0].Right = right;
  t.CreateColumns();
  EXPECT_EQ(t.Cols, (std::vector<double>{0, 100}));
}

// Width type 2 counts fiftieths of a percent, 2500 / 50 = 50%, and type 3 twips, 1500 / 15 = 100.
// Centring is an attribute of the table, while right alignment wraps it in a div.
TEST(RTFTables, WidthsAndAlignment) {
  struct {
    const char* Row;
    String Part;
  } cases[] = {
      {"\\trowd\\clftsWidth2\\clwWidth2500\\cellx2880", u"<td width=\"50%\">"},
      {"\\trowd\\clftsWidth3\\clwWidth1500\\cellx2880", u"<td width=\"100\">"},
      {"\\trowd\\trqc\\cellx2880", u" align=\"center\">"},
      {"\\trowd\\trqr\\cellx2880", u"<div align=\"right\"><table"},
      {"\\trowd\\clbrdrb\\brdrs\\cellx2880", u"<td style=\"border-bottom:solid #000000 1px;\" width=\"192\">"},
  };
  for (const auto& c : cases) {
    const String out = Body(std::string("{\\rtf1") + c.Row + "\\pard\\intbl x\\cell\\row}");
    EXPECT_EQ(Count(out, c.Part), 1u) << c.Row << "\n" << Utf8(out);
  }
  // A percentage is a share of the row's width, not a number of pixels.
  TOfficeTable t;
  // The reference stays valid because no further row is added while it is in use.
  TOfficeTableRow& row = t.AddRow();
  row.Cells.resize(2);
  for (int i = 0; i < 2; ++i) {
    row.Cells[size_t(i)].Right = 192.0 * (i + 1);
    row.Cells[size_t(i)].Width = 2500;
    row.Cells[size_t(i)].WidthType = 2;
  }
  // Each cell asks for 50% of a row 384 wide, which gives 192 and agrees with its edges, so no
  // extra column appears.
  t.CreateColumns();
  EXPECT_EQ(row.Cells[0].ComputedWidth, 192);
  EXPECT_EQ(t.Cols, (std::vector<double>{0, 192, 384}));
}

// \par inside a cell starts another paragraph in the same td; \cell ends it. The count of 2 stands
// for the two identical rows.
TEST(RTFTables, ParagraphsOfEveryCell) {
  const std::string row = "\\trowd\\cellx2880\\pard\\intbl a\\par b\\cell\\row";
  const String out = Body("{\\rtf1" + row + row + "}");
  EXPECT_EQ(Count(out, u"<td width=\"192\"><p class=\"MsoNormal\" style=\"\"><span >a</span></p>"
                       u"<p class=\"MsoNormal\" style=\"\"><span >b</span></p></td>"),
            2u)
      << Utf8(out);
  // Text beyond the row's definitions keeps cells of its own.
  const String extra = Body("{\\rtf1\\trowd\\cellx2880\\pard\\intbl a\\cell b\\cell\\row}");
  EXPECT_EQ(Count(extra, u"<td><p class=\"MsoNormal\" style=\"\"><span >b</span></p></td>"), 1u) << Utf8(extra);
}

// A row with 1500 cell definitions is cut to kRTFMaxRowCells. The processor reads from the buffer
// of "many", which must live as long as it does.
TEST(RTFTables, Bounds) {
  std::string many = "{\\rtf1\\trowd";
  for (int i = 1; i <= 1500; ++i) many += "\\cellx" + std::to_string(i * 15);
  many += "\\pard\\intbl x\\cell\\row}";
  TRTFProcessor p(reinterpret_cast<const uint8_t*>(many.data()), many.size(), nullptr, false);
  p.Start();
  ASSERT_FALSE(p.MainDestination.Paras.empty());
  EXPECT_EQ(p.MainDestination.Paras[0]->Cells.size(), size_t(kRTFMaxRowCells));
  // A column merged all the way down: one cell spanning every row.
  std::string tall = "{\\rtf1";
  // The first row lacks \clvmrg because it owns the cell that the other 2999 continue. Those rows
  // keep their tr although no td is left in them.
  for (int r = 0; r < 3000; ++r) tall += std::string("\\trowd") + (r ? "\\clvmrg" : "") + "\\cellx2880\\pard\\intbl\\cell\\row";
  tall += "}";
  const String out = Body(tall);
  EXPECT_EQ(Count(out, u"rowspan=\"3000\""), 1u);
  EXPECT_EQ(Count(out, u"<td"), 1u);
  EXPECT_EQ(Count(out, u"<tr>"), 3000u);
}

}  // namespace
}  // namespace qv
