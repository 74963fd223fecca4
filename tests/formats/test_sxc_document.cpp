// OpenOffice Calc 1.x spreadsheets built in memory, and the corpus through the front door.
#include "formats/spreadsheet/sxc_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../rtl/zip_writer.h"
#include "formats/engine.h"
#include "rtl/stream.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Stream is built over the buffer of Bytes, and Doc holds a raw pointer to Stream. Members are
// destroyed in reverse order of declaration, so Doc goes first and Bytes last; keep them in this
// order.
struct TBook {
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<TSXCConverter> Doc;
  TSXCTable& Table(size_t I = 0) { return *Doc->FTables.at(I); }
  std::string Html() { return U8(Doc->AsHTML()); }
};

// At 96 pixels to the inch, co1 is 1.5 * 96 = 144 and co2 is 2.54 cm, one inch, so 96. ro1 gives
// 48. ro2 states 1 inch too, but its optimal-height flag makes the reader report 0, which leaves
// the height to the content.
const char* const Styles =
    "<office:automatic-styles>"
    "<style:style style:name=\"co1\"><style:properties style:column-width=\"1.5inch\"/></style:style>"
    "<style:style style:name=\"co2\"><style:properties style:column-width=\"2.54cm\"/></style:style>"
    "<style:style style:name=\"ro1\"><style:properties style:row-height=\"0.5in\"/></style:style>"
    "<style:style style:name=\"ro2\" style:use-optimal-row-height=\"true\"><style:properties "
    "style:row-height=\"1in\"/></style:style>"
    "</office:automatic-styles>";

// Body is pasted between the fixed styles and the closing tags as it stands, so the caller
// supplies well-formed XML. The result lives on the heap because the stream and the converter keep
// addresses inside it.
std::unique_ptr<TBook> Load(const std::string& Body) {
  auto b = std::make_unique<TBook>();
  b->Bytes = qvtest::MakeZip({{"content.xml",
                               "<office:document-content>" + std::string(Styles) + "<office:body>" + Body +
                                   "</office:body></office:document-content>",
                               true}});
  b->Stream = std::make_unique<rtl::TPointerStream>(b->Bytes.data(), int64_t(b->Bytes.size()));
  b->Doc = std::make_unique<TSXCConverter>();
  // The converter is fed by hand here, without the engine: the stream and its size have to be in
  // place before LoadDocument reads them.
  b->Doc->FStream = b->Stream.get();
  b->Doc->FStreamSize = int64_t(b->Bytes.size());
  b->Doc->LoadDocument();
  return b;
}

// Text goes in unescaped, so an ampersand is passed as an entity. Attrs follows the tag name
// directly and therefore has to begin with a space; the same holds for Row.
std::string Cell(const std::string& Text, const std::string& Attrs = "") {
  return "<table:table-cell" + Attrs + "><text:p>" + Text + "</text:p></table:table-cell>";
}
std::string Row(const std::string& Cells, const std::string& Attrs = "") {
  return "<table:table-row" + Attrs + ">" + Cells + "</table:table-row>";
}
std::string Table(const std::string& Content, const std::string& Name = "T") {
  return "<table:table table:name=\"" + Name + "\">" + Content + "</table:table>";
}

TEST(SXCDocument, ColumnWidthsAndRowHeights) {
  // The column elements describe 3 + 1 + 1 = 5 columns while the first row has six cells, so the
  // sixth column has to come from the cells.
  auto b = Load(Table("<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"3\"/>"
                      "<table:table-column table:style-name=\"co2\"/><table:table-column/>" +
                      Row(Cell("a") + Cell("b") + Cell("c") + Cell("d") + Cell("e") + Cell("f"),
                          " table:style-name=\"ro1\"") +
                      Row(Cell("g"), " table:style-name=\"ro2\"")));
  TSXCTable& t = b->Table();
  ASSERT_EQ(t.Columns.size(), 6u);
  // Three columns from the repeated co1, one from co2, then 120 twice: once for a column element
  // without a style and once for the column that has no element at all.
  const float widths[] = {144, 144, 144, 96, 120, 120};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t.Columns[i].Width, widths[i]) << i;
  EXPECT_EQ(t.Rows[0].GetHeight(), 48);
  EXPECT_EQ(t.Rows[1].GetHeight(), 0);
  const std::string html = b->Html();
  // The leading column of 50 pixels belongs to the row numbers, which are written as the first
  // cell of each row; the six sheet columns follow it.
  EXPECT_NE(html.find("<colgroup><col width=\"50\"/><col width=\"144\"/><col width=\"144\"/><col width=\"144\"/>"
                      "<col width=\"96\"/><col width=\"120\"/><col width=\"120\"/></colgroup>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr style=\"height: 48px\"><td style=\"font-size: 10px; color: gray\">1</td><td >a</td>"),
            std::string::npos)
      << html;
  // Cells to the right of the column elements are shown; a table without column elements too.
  EXPECT_NE(html.find("<td >f</td>"), std::string::npos);
  EXPECT_NE(Load(Table(Row(Cell("x") + Cell("y"))))->Html().find("<td >x</td><td >y</td>"), std::string::npos);
}

TEST(SXCDocument, SpansAndCoveredCells) {
  // A two by two span: the covered cells are one in the first row and two in the second, with r1
  // and r2 standing in the third column of their rows.
  auto b = Load(Table(Row(Cell("span", " table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"") +
                          "<table:covered-table-cell/>" + Cell("r1")) +
                      Row("<table:covered-table-cell/><table:covered-table-cell/>" + Cell("r2"))));
  TSXCTable& t = b->Table();
  EXPECT_EQ(t.Rows[0].Cells[0].ColSpan, 2);
  EXPECT_EQ(t.Rows[0].Cells[0].RowSpan, 2);
  // Covered cells stay in the model, so column indexes keep their meaning, but they are flagged
  // and write no td. In the HTML r2 therefore follows the row number directly.
  EXPECT_EQ(t.Rows[0].Cells[1].Merged, 1);
  EXPECT_EQ(t.Rows[1].Cells[0].Merged, 1);
  EXPECT_EQ(t.Rows[1].Cells[1].Merged, 1);
  const std::string html = b->Html();
  EXPECT_NE(html.find(">1</td><td  rowspan=\"2\" colspan=\"2\">span</td><td >r1</td></tr>"), std::string::npos) << html;
  EXPECT_NE(html.find(">2</td><td >r2</td></tr>"), std::string::npos) << html;
}

TEST(SXCDocument, RepeatsAndTrimming) {
  // Rows 0 to 4 hold data, 5 to 9 are empty: one empty row after the data is kept.
  std::string rows;
  for (int i = 0; i < 5; ++i) rows += Row(Cell("r" + std::to_string(i)));
  for (int i = 0; i < 5; ++i) rows += Row("<table:table-cell/>");
  auto b = Load(Table(rows));
  std::string html = b->Html();
  // Row numbers count from one: data rows 0 to 4 show as 1 to 5, the one blank row that is kept
  // shows as 6, and a 7 would mean that trimming stopped too late.
  EXPECT_NE(html.find(">6</td>"), std::string::npos) << html;
  EXPECT_EQ(html.find(">7</td>"), std::string::npos) << html;

  // A blank last cell repeated 1000 times, and a thousand million blank rows, create nothing; a
  // repeated row with content is repeated.
  b = Load(Table(Row(Cell("a") + "<table:table-cell table:number-columns-repeated=\"1000\"/>") +
                 Row(Cell("b&amp;c") + Cell("d"), " table:number-rows-repeated=\"3\"") +
                 Row("<table:table-cell table:number-columns-repeated=\"1000000000\"/>",
                     " table:number-rows-repeated=\"1000000000\"")));
  TSXCTable& t = b->Table();
  EXPECT_EQ(t.Rows[0].Cells.size(), 1u);
  // One row with a, three copies of the repeated row, and a single blank row in place of the
  // thousand million.
  ASSERT_EQ(t.Rows.size(), 5u);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(t.Rows[size_t(r)].Cells.at(1).Text, u"d") << r;
  html = b->Html();
  EXPECT_NE(html.find("<td >b&amp;c</td>"), std::string::npos) << html;
  // The last copy has index 3 and so carries the number 4, which shows that the copies are written
  // out one by one.
  EXPECT_NE(html.find(">4</td><td >b&amp;c</td><td >d</td></tr>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<td></td><td></td><td></td>"), std::string::npos) << html;
}

TEST(SXCDocument, HostileCounts) {
  // Counts far beyond a sheet, then counts that are no positive number. The first kind has to be
  // cut to the sheet's limits before anything is allocated for it, the second must not cost the
  // cell it stands on.
  auto b = Load(Table("<table:table-column table:number-columns-repeated=\"1000000000\"/>" +
                      Row(Cell("x", " table:number-columns-repeated=\"1000000000\"")) +
                      Row(Cell("s", " table:number-columns-spanned=\"1000000000\" table:number-rows-spanned=\"1000000000\"")) +
                      Row(Cell("p", " table:number-columns-repeated=\"abc\"") + Cell("q", " table:number-columns-repeated=\"-4\""),
                          " table:number-rows-repeated=\"2x\"")));
  TSXCTable& t = b->Table();
  EXPECT_EQ(t.Columns.size(), size_t(MaxSheetColumns));
  EXPECT_EQ(t.Rows[0].Cells.size(), size_t(MaxSheetColumns));
  // The repeated cell has content, so it is copied up to the last permitted column and not trimmed
  // as a blank one would be.
  EXPECT_EQ(t.Rows[0].Cells.back().Text, u"x");
  EXPECT_EQ(t.Rows[1].Cells[0].ColSpan, 16384);
  // Just an upper bound, since the row span and the repeat of \"2x\" leave the exact number of
  // rows open.
  EXPECT_LE(t.Rows.size(), size_t(MaxSheetRows));
  // With \"abc\" and \"-4\" as repeats each cell still appears once: p stays in column 0 and q
  // directly after it.
  EXPECT_EQ(t.Rows[2].Cells.at(0).Text, u"p");
  EXPECT_EQ(t.Rows[2].Cells.at(1).Text, u"q");
}

TEST(SXCDocument, EveryTableAndParagraphs) {
  auto b = Load("<office:spreadsheet>" + Table(Row(Cell("one") + "<table:table-cell><text:p>a</text:p><text:p>b</text:p></table:table-cell>"), "First") +
                Table(Row(Cell("two")), "Second &lt;2&gt;") + "</office:spreadsheet>");
  ASSERT_EQ(b->Doc->PartCount(), 2);
  // The paragraphs of one cell are joined with a line feed.
  EXPECT_EQ(b->Table(0).Rows[0].Cells.at(1).Text, u"a\nb");
  const std::string html = b->Html();
  // The name is decoded from the XML and escaped again for the heading, so the 2 in angle brackets
  // arrives as text and not as a tag.
  const size_t first = html.find("<h2 class=\"sheetname\">First</h2>"), second = html.find("<h2 class=\"sheetname\">Second &lt;2&gt;</h2>");
  ASSERT_NE(first, std::string::npos) << html;
  ASSERT_NE(second, std::string::npos) << html;
  EXPECT_LT(html.find(">one<"), second);
  EXPECT_GT(html.find(">two<"), second);
  // A search from the end limited to position 0 is a test for the beginning of the string.
  EXPECT_EQ(html.rfind("<style>", 0), 0u);
  // No table: the head of an empty one.
  EXPECT_EQ(U8(Load("")->Doc->AsHTML()),
            "<style> body {font-size: 11px;} td {white-space: pre-wrap} </style> <table style=\"border-collapse: "
            "collapse; table-layout: fixed;width:0px;\"><colgroup><col width=\"50\"/></colgroup></table>");
}

TEST(SXCDocument, Lengths) {
  // A length needs a number and a known unit, and must be neither negative nor beyond a double:
  // 1e400 overflows. 72pt and 6pc are both one inch, hence 96.
  const struct {
    const char16_t* Text;
    bool Ok;
    double Pixels;
  } cases[] = {{u"1.5inch", true, 144}, {u"1in", true, 96}, {u"2.54cm", true, 96}, {u"25.4mm", true, 96},
               {u"72pt", true, 96},     {u"6pc", true, 96}, {u"33px", true, 33},   {u"3", false, 0},
               {u"cm", false, 0},       {u"-1cm", false, 0}, {u"1e400in", false, 0}};
  for (const auto& c : cases) {
    double px = 0;
    EXPECT_EQ(SXCLengthPixels(c.Text, px), c.Ok) << U8(c.Text);
    if (c.Ok) {
      // Compared with a tolerance, because dividing by 2.54 or 25.4 may round.
      EXPECT_NEAR(px, c.Pixels, 1e-9) << U8(c.Text);
    }
  }
}

TEST(SXCCorpus, EverySpreadsheetConverts) {
  // QV_CORPUS replaces the root of the corpus, and the sxc folder is looked up below it.
  std::filesystem::path dir = std::getenv("QV_CORPUS") ? std::filesystem::path(std::getenv("QV_CORPUS")) / "sxc"
                                                       : std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "sxc";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  // ConvertFile picks the converter through the engine, unlike the tests above, which create
  // TSXCConverter themselves.
  StartEngine();
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".sxc") continue;
    const String file = rtl::UTF8ToUTF16(f.path().string());
    const std::string html = U8(ConvertFile(file, TConvertOptions()));
    const std::string text = U8(ConvertFileToText(file, TConvertOptions()));
    EXPECT_NE(html.find("<table style="), std::string::npos) << f.path();
    // A td with a space and no attributes is a data cell; row number cells carry a style, so they
    // cannot satisfy this check.
    EXPECT_NE(html.find("<td >"), std::string::npos) << f.path();
    EXPECT_FALSE(text.empty()) << f.path();
    ++files;
  }
  // A folder without a single .sxc file has to fail, or the loop would pass without having tested
  // anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
