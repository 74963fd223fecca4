/*
 * Builds small workbooks in memory as zip packages, loads them into a TXLSXDocument and checks the
 * sheets, strings, colours and messages that come out. A TPackage describes the parts, Build turns
 * it into bytes, and Load feeds those to the document and keeps them alive next to it. Most tests
 * then read cells by zero-based row and column through FParts, while some look at the HTML or text
 * of the result. The failure tests hand their own entry lists to LoadError, which goes in through
 * LoadFromStream.
 */
#include "formats/spreadsheet/xlsx_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "rtl/stream.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Each string is the whole XML of one part, and an empty one leaves that part out of the package.
// WorkbookExtra goes into the workbook element ahead of its sheets.
struct TPackage {
  std::vector<std::string> Sheets{"<worksheet><sheetData/></worksheet>"};
  std::string SharedStrings, Styles, Theme, WorkbookExtra;
  bool TextOnly = false;
};

// The sheet at index i is called S followed by i + 1, and the same number makes its sheetId, its
// relation id and its part name. Sheets[0] is thus S1, rId1 and sheet1.xml, and it loads as
// FParts[0].
std::string Build(const TPackage& P) {
  std::string wb = "<workbook>" + P.WorkbookExtra + "<sheets>", rels = "<Relationships>";
  std::vector<qvtest::TZipEntryDesc> e;
  for (size_t i = 0; i < P.Sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    e.push_back({"xl/worksheets/sheet" + n + ".xml", P.Sheets[i], true});
  }
  e.push_back({"xl/workbook.xml", wb + "</sheets></workbook>", true});
  e.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>", true});
  // The relationships written above name the worksheets alone, so the loader has to find these
  // three parts by their usual paths.
  if (!P.SharedStrings.empty()) e.push_back({"xl/sharedStrings.xml", P.SharedStrings, true});
  if (!P.Styles.empty()) e.push_back({"xl/styles.xml", P.Styles, true});
  if (!P.Theme.empty()) e.push_back({"xl/theme/theme1.xml", P.Theme, true});
  return qvtest::MakeZip(e);
}

// The order of the members matters: the stream points into Bytes and the document into the stream.
// Members are destroyed from last to first, so the document goes first and the bytes last.
struct TLoaded {
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<TXLSXDocument> Doc;
};

// The result lives on the heap from the start, so Bytes already has its final address when the
// stream takes a pointer to it. Returning the pointer moves none of the three members.
std::unique_ptr<TLoaded> Load(const TPackage& P) {
  auto l = std::make_unique<TLoaded>();
  l->Bytes = Build(P);
  l->Stream = std::make_unique<rtl::TPointerStream>(l->Bytes.data(), int64_t(l->Bytes.size()));
  l->Doc = std::make_unique<TXLSXDocument>();
  // Text mode is set before LoadDocument, because it changes how the parts are read and not just
  // how they are printed.
  if (P.TextOnly) l->Doc->SetTextOnly(true);
  // The stream and its size are set by hand, as LoadDocument takes no arguments. The document gets
  // a plain pointer here; the stream stays owned by TLoaded.
  l->Doc->FStream = l->Stream.get();
  l->Doc->FStreamSize = int64_t(l->Bytes.size());
  l->Doc->LoadDocument();
  return l;
}

// Before takes what stands ahead of the sheet data, such as dimension and cols, and After what
// follows it, such as mergeCells.
std::string Sheet(const std::string& Data, const std::string& Before = "", const std::string& After = "") {
  return "<worksheet>" + Before + "<sheetData>" + Data + "</sheetData>" + After + "</worksheet>";
}

// String i reads "s" and its index: Sst(2) holds s0 and s1, so a cell text shows which index was
// looked up. With Count false the uniqueCount attribute is missing.
std::string Sst(int N, bool Count = true) {
  std::string s = "<sst" + std::string(Count ? " uniqueCount=\"" + std::to_string(N) + "\"" : "") + ">";
  for (int i = 0; i < N; ++i) s += "<si><t>s" + std::to_string(i) + "</t></si>";
  return s + "</sst>";
}

// R and C count from zero, so B2 is (1, 1). The at() calls throw for a cell that was not made,
// which fails the test instead of reading outside the vector.
const TExcelCell& Cell(TXLSXDocument& D, int R, int C, int SheetIndex = 0) {
  return D.FParts.at(size_t(SheetIndex))->Rows.at(size_t(R)).Cells.at(size_t(C));
}

TEST(XLSXSheetReader, CellValuesAndTypes) {
  TPackage p;
  p.SharedStrings = Sst(4);
  // The row has the number 2, so its cells are found at row index 1, and B to J are columns 1 to
  // 9. H2 asks for string 99 of a table of four. J2 holds a CR LF pair and a lone CR.
  p.Sheets = {Sheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>3</v></c><c r=\"C2\"><v>3.14159265</v></c>"
                    "<c r=\"D2\"><v>007</v></c><c r=\"E2\" t=\"b\"><v>1</v></c><c r=\"F2\" t=\"b\"><v>0</v></c>"
                    "<c r=\"G2\" t=\"str\"><v>abc</v></c><c r=\"H2\" t=\"s\"><v>99</v></c>"
                    "<c r=\"I2\" t=\"inlineStr\"><is><t>in&amp;line</t></is></c>"
                    "<c r=\"J2\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c></row>")};
  auto l = Load(p);
  TXLSXDocument& d = *l->Doc;
  // A number is shown with six significant digits, 3.14159265 as 3.14159, yet 007 keeps its zeros.
  // A shared string that does not exist gives an empty text but stays an edString. Both str and
  // inlineStr cells come out as edUnknown, and either kind of line break becomes one LF.
  struct {
    int Col;
    const char* Text;
    TExcelDataType Type;
  } const expected[] = {{1, "s3", edString},  {2, "3.14159", edNumber}, {3, "007", edNumber}, {4, "TRUE", edBoolean},
                        {5, "FALSE", edBoolean}, {6, "abc", edUnknown}, {7, "", edString},   {8, "in&line", edUnknown}, {9, "a\nb\nc", edUnknown}};
  for (const auto& e : expected) {
    EXPECT_EQ(U8(Cell(d, 1, e.Col).Text), e.Text) << e.Col;
    EXPECT_EQ(Cell(d, 1, e.Col).DataType, e.Type) << e.Col;
  }
  // The stored value is the shortened number as well, not the 3.14159265 of the file.
  EXPECT_DOUBLE_EQ(Cell(d, 1, 2).Value, 3.14159);
}

// Rows of the plain shape and rows the parser reads mix in any order, also within one row: each
// case is the sheet data and the texts of its cells, "row,col=text" (IsHTML marked by "*").
TEST(XLSXSheetReader, PlainAndParsedRowsMix) {
  // Some results to keep in mind: a hidden row yields no cells but still uses up its number, so
  // the row after it stays at index 2. With r given twice the first one counts, so that row is
  // index 0 and the next is index 1. An element named cx is no cell, and a c without a value
  // leaves an empty text.
  struct {
    const char* Data;
    std::vector<std::string> Cells;
  } const cases[] = {
      {"<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>&#49;2</v></c></row><row r=\"3\"><c><v>3</v></c></row>",
       {"0,0=1", "1,0=12", "2,0=3"}},
      {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b&amp;c</t>"
       "</is></c><c r=\"C1\"><v>5</v></c></row><row><c><v>7</v></c><c t=\"s\"><v>1</v></c></row>",
       {"0,0=a", "0,1=b&c", "0,2=5", "1,0=7", "1,1=s1"}},
      {"<row r=\"1\">\n  <c r=\"B1\"><f>A1+1</f><v>2</v></c>\n  <c r=\"C1\" t=\"inlineStr\">\n <is>\n <t "
       "xml:space=\"preserve\">x y</t>\n </is>\n</c>\n</row>\n",
       {"0,1=2", "0,2=x y"}},
      {"<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>R</t></r></is></c>"
       "<c r=\"C1\"><v>3</v></c></row>",
       {"0,0=1", "0,1=*<span style=\"font-weight:bold;font-style:normal;\">R</span>", "0,2=3"}},
      {"<x:row r=\"1\"><x:c r=\"A1\"><x:v>4</x:v></x:c></x:row><row r=\"2\"><c r=\"A2\"><v>5</v></c></row>",
       {"0,0=4", "1,0=5"}},
      {"<row r=\"1\"><c><v>1</v></c></row><row r=\"2\" hidden=\"1\"><c><v>2</v></c></row><row r=\"3\"><c><v>3</v>"
       "</c></row>",
       {"0,0=1", "2,0=3"}},
      {"<row r=\"1\"><c r=\"A1\"><v>1</v></c><!-- note --><c r=\"B1\"><v>2</v></c></row><row r=\"2\"><c r=\"A2\" "
       "t='b'><v>0</v></c></row>",
       {"0,0=1", "0,1=2", "1,0=FALSE"}},
      {"<row r=\"1\" r=\"3\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", {"0,0=1", "1,0=2"}},
      // Cell tags in the shape workbooks are written with, and beside it.
      {"<row r=\"1\"><c r=\"A1\" s=\"0\" t=\"n\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c s=\"0\"><v>3</v></c>"
       "<c t=\"inlineStr\"><is><t>d</t></is></c><c r=\"E1\" t=\"s\" s=\"0\"><v>1</v></c><c r=\"F1\" ><v>7</v></c></row>"
       "<row><c  r=\"A2\"><v>8</v></c><c r='B2'><v>9</v></c><c r=\"C2\" s=\"0\" t=\"n\" cm=\"1\"><v>10</v></c><c r=\"D2\"/>"
       "<c r=\"E2\" t=\"b\"><v>1</v></c></row><row><cx r=\"A3\"><v>99</v></cx><c r=\"B3\" t=\"str\"><v>it's</v></c>"
       "<c r=\"C3\" t=\"inlineStr\"><is><t>q\"r</t></is></c></row>",
       {"0,0=1", "0,1=s0", "0,2=3", "0,3=d", "0,4=s1", "0,5=7", "1,0=8", "1,1=9", "1,2=10", "1,4=TRUE", "2,1=it's",
        "2,2=q\"r"}},
  };
  for (const auto& k : cases) {
    TPackage p;
    p.SharedStrings = Sst(2);
    p.Sheets = {Sheet(k.Data)};
    auto l = Load(p);
    TXLSXDocument& d = *l->Doc;
    // Cells with a text are counted over the whole sheet, since the checks below look just at the
    // expected places. A value read from a hidden row or from cx would show up here. Empty cells
    // are passed over, because a row starting at B1 also holds a blank one for A1.
    size_t cells = 0;
    for (const TExcelRow& row : d.FParts.at(0)->Rows)
      for (const TExcelCell& c : row.Cells) cells += !c.Text.empty();
    EXPECT_EQ(cells, k.Cells.size()) << k.Data;
    for (const std::string& e : k.Cells) {
      // In "0,1=b&c" the comma is at 1 and the equals sign at 3, which gives row 0, column 1 and
      // the text "b&c". The first equals sign is the one that splits, so those inside an HTML
      // text, as in style=, remain part of it.
      const size_t comma = e.find(','), eq = e.find('=');
      const int r = std::stoi(e.substr(0, comma)), c = std::stoi(e.substr(comma + 1, eq - comma - 1));
      std::string text = e.substr(eq + 1);
      // The mark is taken off before the comparison and becomes the expected IsHTML flag, so a
      // plain text wrongly flagged as HTML fails too.
      const bool html = !text.empty() && text[0] == '*';
      if (html) text.erase(0, 1);
      EXPECT_EQ(U8(Cell(d, r, c).Text), text) << k.Data << " " << e;
      EXPECT_EQ(Cell(d, r, c).IsHTML, html) << k.Data << " " << e;
    }
  }
}

// A worksheet part is read from its bytes where it can be and whole through the parser where it
// cannot (a comment before the sheet data makes it so): both give the same sheet. Each case is a
// worksheet part and one cell it must hold, "row,col=text".
TEST(XLSXSheetReader, PartReadFromBytesAsWhole) {
  // The parts are chosen to mislead a search for the sheet data: a sheetData nested inside cols,
  // the tag spelled out in an attribute value, a blank before the closing bracket, an empty
  // sheetData ahead of the real one, a part that breaks off after a row. Others mix in characters
  // beyond ASCII and a byte that is not valid UTF-8.
  struct {
    std::string Part;
    std::string Cell;
  } const cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"x\"><dimension ref=\"A1:C2\"/>"
       "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>\xC3\xA9t\xC3\xA9"
       "</t></is></c><c><v>3</v></c></row><row><c><v>4</v></c></row></sheetData></worksheet>",
       "0,1=\xC3\xA9t\xC3\xA9"},
      {"<worksheet><sheetData><row r=\"1\" x=\"\xC3\xA9\"><c><v>1</v></c></row><row><c s=\"0\"><v>2.5</v></c>"
       "</row></sheetData></worksheet>",
       "1,0=2.5"},
      {"<worksheet><cols><col min=\"1\" max=\"2\" width=\"5\"/></cols><sheetData><row r=\"2\"><c r=\"A2\"><v>7</v>"
       "</c><c r=\"B2\" t=\"s\"><v>1</v></c></row></sheetData><mergeCells><mergeCell ref=\"A2:B2\"/></mergeCells>"
       "</worksheet>",
       "1,0=7"},
      {"<worksheet><cols><col min=\"1\" max=\"1\" width=\"5\"/><sheetData><row><c><v>1</v></c></row></sheetData>"
       "</cols><sheetData><row r=\"3\"><c><v>9</v></c></row></sheetData></worksheet>",
       "2,0=9"},
      {"<worksheet><sheetPr codeName=\"&lt;sheetData\"/><sheetData ><row r=\"1\"><c><v>5</v></c></row></sheetData>"
       "</worksheet>",
       "0,0=5"},
      {"<worksheet><sheetPr codeName=\"<sheetData>\"/><sheetData><row r=\"1\"><c><v>6</v></c></row></sheetData>"
       "</worksheet>",
       "0,0=6"},
      {"<worksheet><sheetData><row r=\"1\" hidden=\"1\"><c><v>1</v></c></row><row r=\"2\"><c t=\"b\"><v>1</v></c>"
       "<c t=\"inlineStr\"><is><t>\xFF</t></is></c><c><v>8</v></c></row><row><c><v>9</v></c></row></sheetData>"
       "</worksheet>",
       "1,2=8"},
      {"<worksheet><sheetData/><sheetData><row r=\"1\"><c><v>1</v></c></row></sheetData></worksheet>", "0,0=1"},
      {"<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row>", "0,0=1"},
  };
  // Two shared strings are enough for the cases, whose highest string index is 1.
  auto load = [](const std::string& Part) {
    TPackage p;
    p.SharedStrings = Sst(2);
    p.Sheets = {Part};
    return Load(p);
  };
  for (const auto& k : cases) {
    // The search for the bracket begins at the worksheet tag, so the one that ends an XML
    // declaration is not taken. The result is the offset just behind the root's start tag, where
    // the comment is put in below.
    const size_t root = k.Part.find('>', k.Part.find("<worksheet")) + 1;
    auto bytes = load(k.Part);
    auto whole = load(k.Part.substr(0, root) + "<!-- c -->" + k.Part.substr(root));
    const TExcelSheet& a = *bytes->Doc->FParts.at(0);
    const TExcelSheet& b = *whole->Doc->FParts.at(0);
    // The sizes are asserted, not just expected: the loops run over a's rows and cells and use the
    // same indexes on b, which would read past its end if b were smaller.
    ASSERT_EQ(a.RowCount, b.RowCount) << k.Part;
    ASSERT_EQ(a.Rows.size(), b.Rows.size()) << k.Part;
    for (size_t r = 0; r < a.Rows.size(); ++r) {
      ASSERT_EQ(a.Rows[r].Cells.size(), b.Rows[r].Cells.size()) << k.Part << " row " << r;
      for (size_t c = 0; c < a.Rows[r].Cells.size(); ++c) {
        const TExcelCell &x = a.Rows[r].Cells[c], &y = b.Rows[r].Cells[c];
        EXPECT_EQ(x.Text, y.Text) << k.Part << " " << r << "," << c;
        EXPECT_EQ(x.DataType, y.DataType) << k.Part << " " << r << "," << c;
        // The numbers must be equal to the last bit, so both ways of reading have to convert a
        // value alike.
        EXPECT_EQ(x.Value, y.Value) << k.Part << " " << r << "," << c;
        EXPECT_EQ(x.XF, y.XF) << k.Part << " " << r << "," << c;
        EXPECT_EQ(x.ColSpan, y.ColSpan) << k.Part << " " << r << "," << c;
        EXPECT_EQ(x.Merged, y.Merged) << k.Part << " " << r << "," << c;
      }
    }
    // Two equally empty sheets would pass the comparison above. One cell is therefore checked
    // against a fixed text: "1,2=8" means the third cell of row 2 reads 8.
    const size_t comma = k.Cell.find(','), eq = k.Cell.find('=');
    const int r = std::stoi(k.Cell.substr(0, comma)), c = std::stoi(k.Cell.substr(comma + 1, eq - comma - 1));
    EXPECT_EQ(U8(Cell(*bytes->Doc, r, c).Text), k.Cell.substr(eq + 1)) << k.Part;
  }
}

TEST(XLSXSheetReader, RowsColumnsAndExtent) {
  TPackage p;
  // The dimension promises twenty rows and eight columns, while the data has five rows and at most
  // two cells in a row. The fourth row and its cells carry no references at all.
  p.Sheets = {Sheet("<row r=\"1\" customHeight=\"1\" ht=\"30\"><c r=\"A1\"><v>1</v></c></row>"
                    "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>2</v></c></row>"
                    "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
                    "<row><c><v>4</v></c><c><v>5</v></c></row>"
                    "<row r=\"5\"><c r=\"A5\"><v>6</v></c></row>",
                    "<dimension ref=\"A1:H20\"/><cols><col min=\"2\" max=\"4\" width=\"10\" hidden=\"0\"/></cols>")};
  auto l = Load(p);
  TExcelSheet& s = *l->Doc->FParts[0];
  // The row count follows the rows that were read, not the 20 of the dimension.
  EXPECT_EQ(s.RowCount, 5);
  // Heights are kept in twentieths of a point: 30 * 20 = 600.
  EXPECT_EQ(s.Rows[0].Height, 600);
  // A hidden row loses its cells but keeps its place, so row 3 is still found at index 2.
  EXPECT_TRUE(s.Rows[1].Cells.empty());
  EXPECT_EQ(U8(s.Rows[2].Cells[0].Text), "3");
  // A row without a number follows the previous row; a cell without a reference the previous cell.
  EXPECT_EQ(U8(s.Rows[3].Cells[0].Text), "4");
  EXPECT_EQ(U8(s.Rows[3].Cells[1].Text), "5");
  EXPECT_EQ(U8(s.Rows[4].Cells[0].Text), "6");
  ASSERT_EQ(s.ColumnRanges.size(), 1u);
  // The file counts columns from 1 and includes both ends, so 2 to 4 becomes 1 to 3, again with
  // both ends included.
  EXPECT_EQ(s.ColumnRanges[0].First, 1);
  EXPECT_EQ(s.ColumnRanges[0].Last, 3);
  // The width is turned from characters into pixels at 7 each: 10 * 7 = 70.
  EXPECT_FLOAT_EQ(s.ColumnRanges[0].Width, 70);
  EXPECT_FALSE(s.ColumnRanges[0].Hidden);
  // The number of columns does come from the dimension, where H is the eighth. Column index 2 lies
  // in the range and is 70 wide; index 7 lies outside it and keeps the default of 64.
  ASSERT_EQ(s.Cols.size(), 8u);
  EXPECT_FLOAT_EQ(s.Cols[2].Width, 70);
  EXPECT_FLOAT_EQ(s.Cols[7].Width, 64);
}

TEST(XLSXSheetReader, MergedRange) {
  TPackage p;
  // The second range spans the whole grid of the format, up to XFD1048576. It must not be applied,
  // or the value in B4 would vanish beneath it.
  p.Sheets = {Sheet("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"B3\"/></row>"
                    "<row r=\"4\"><c r=\"B4\"><v>9</v></c></row>",
                    "", "<mergeCells><mergeCell ref=\"B2:D3\"/><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>")};
  auto l = Load(p);
  TExcelSheet& s = *l->Doc->FParts[0];
  const TExcelCell& b2 = s.Rows[1].Cells[1];
  EXPECT_EQ(b2.ColSpan, 3);
  EXPECT_EQ(b2.RowSpan, 2);
  // B2:D3 has 3 * 2 = 6 cells, and these are the five that B2 covers. The data holds just B3 of
  // them, so the merge has to make the others before it can mark them.
  for (auto rc : {std::pair{1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}) EXPECT_EQ(s.Rows[rc.first].Cells[rc.second].Merged, 1);
  EXPECT_EQ(s.Rows[3].Cells[1].Merged, 0);
  const String html = s.AsHTML();
  EXPECT_NE(html.find(u"rowspan=\"2\" colspan=\"3\""), String::npos);
  EXPECT_NE(html.find(u">9</td>"), String::npos);
}

TEST(XLSXSheetReader, HostileReferencesAndCounts) {
  TPackage p;
  // The count claims four billion strings, more than a signed 32-bit number can hold, while the
  // part has one. Space must not be reserved on the word of the attribute.
  p.SharedStrings = "<sst uniqueCount=\"4000000000\"><si><t>a</t></si></sst>";
  // XFD is the last column of the format, number 16384, so XFE1 is one too far. The long run of Z
  // would overflow an int if its letters were simply added up, and row 99999999 lies beyond the
  // last row, 1048576.
  p.Sheets = {Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c><c r=\"ZZZZZZZZZZZZZZ1\"><v>2</v></c>"
                    "<c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"99999999\"><c r=\"A99999999\"><v>3</v></c></row>",
                    "<dimension ref=\"A1:XFD1048576\"/>")};
  auto l = Load(p);
  TExcelSheet& s = *l->Doc->FParts[0];
  EXPECT_EQ(s.RowCount, 1);
  // The dimension may ask for the full width, but the column list stops at MaxSheetColumns.
  EXPECT_EQ(s.Cols.size(), size_t(MaxSheetColumns));
  // The two cells outside the grid are dropped and leave no gap: A1, though it comes last in the
  // row, is the one cell there.
  EXPECT_EQ(s.Rows[0].Cells.size(), 1u);
  EXPECT_EQ(U8(s.Rows[0].Cells[0].Text), "a");
  EXPECT_LT(l->Doc->FSharedStrings.size(), 1000u);
}

TEST(XLSXWorkbook, SharedStringsWithoutCount) {
  TPackage p;
  // Without a count the list has to grow as strings arrive. The cell asks for index 1999, the last
  // of 2000, so a list cut short would give an empty text.
  p.SharedStrings = Sst(2000, false);
  p.Sheets = {Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1999</v></c></row>")};
  auto l = Load(p);
  EXPECT_EQ(U8(Cell(*l->Doc, 0, 0).Text), "s1999");
}

TEST(XLSXWorkbook, RichRunsKeepTheirOrderAndAreEscaped) {
  TPackage p;
  // The first string has ordinary run properties. The second puts quotes, semicolons and a closing
  // style tag into the font name, the size and the colour, which all end up in a style attribute.
  p.SharedStrings =
      "<sst><si><r><rPr><b/><sz val=\"12\"/><rFont val=\"Arial\"/></rPr><t>a&lt;b</t></r></si>"
      "<si><r><rPr><rFont val=\"x';}&lt;/style&gt;\"/><sz val=\"1;color:red\"/>"
      "<color rgb=\"FF00&quot;;x\"/></rPr><t>c</t></r></si></sst>";
  p.Sheets = {Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>")};
  auto l = Load(p);
  EXPECT_TRUE(Cell(*l->Doc, 0, 0).IsHTML);
  // The declarations follow the order of the run's properties, bold, size, font, and the
  // font-style is added at the end because the run has no italic mark. The less-than sign is
  // decoded when read and has to be escaped again on output.
  EXPECT_EQ(U8(Cell(*l->Doc, 0, 0).Text),
            "<span style=\"font-weight:bold;font-size:12pt;font-family:'Arial';font-style:normal;\">a&lt;b</span>");
  const std::string hostile = U8(Cell(*l->Doc, 0, 1).Text);
  EXPECT_EQ(hostile.find("</style>"), std::string::npos) << hostile;
  EXPECT_EQ(hostile.find("color:red"), std::string::npos) << hostile;
  EXPECT_EQ(hostile.find("x';"), std::string::npos) << hostile;
  // Two quotes are the ones around the style attribute, and two less-than signs open and close the
  // span. One more of either would mean that a value had broken out of its place.
  EXPECT_EQ(std::count(hostile.begin(), hostile.end(), '"'), 2) << hostile;
  EXPECT_EQ(std::count(hostile.begin(), hostile.end(), '<'), 2) << hostile;
}

TEST(XLSXWorkbook, ThemeColoursAndSheets) {
  TPackage p;
  p.Theme = "<a:theme><a:themeElements><a:clrScheme><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
            "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"112233\"/></a:dk2>"
            "<a:lt2><a:srgbClr val=\"445566\"/></a:lt2></a:clrScheme></a:themeElements></a:theme>";
  p.Sheets = {Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), Sheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")};
  auto l = Load(p);
  TXLSXDocument& d = *l->Doc;
  // The theme lists dk1, lt1, dk2, lt2, but the indexes swap each pair: 0 is lt1, 1 is dk1, 2 is
  // lt2 and 3 is dk2. For dk1, a system colour, the lastClr value is used.
  EXPECT_EQ(U8(d.ThemeColor(0)), "#FFFFFF");
  EXPECT_EQ(U8(d.ThemeColor(1)), "#000000");
  EXPECT_EQ(U8(d.ThemeColor(2)), "#445566");
  EXPECT_EQ(U8(d.ThemeColor(3)), "#112233");
  const String html = d.AsHTML();
  // The heading takes the sheet's name, here S1, while the table id counts from zero, so S1 goes
  // with sheet0.
  const size_t first = html.find(u"<div class=\"part sheet\"><h2 class=\"sheetname\">S1</h2><table class=\"sheettable\" id=\"sheet0\"");
  const size_t second = html.find(u"<div class=\"part sheet\"><h2 class=\"sheetname\">S2</h2><table class=\"sheettable\" id=\"sheet1\"");
  EXPECT_NE(first, String::npos);
  EXPECT_NE(second, String::npos);
  EXPECT_LT(first, second);
}

// The message the package's load fails with; empty when it loads.
std::string LoadError(const std::vector<qvtest::TZipEntryDesc>& Entries) {
  const std::string bytes = qvtest::MakeZip(Entries);
  // The stream reads straight from the bytes, and both are declared before the document so that
  // they outlive it.
  rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  TXLSXDocument d;
  try {
    // An exception of another type is not caught below and fails the calling test, so a plain
    // empty result means that the load went through.
    d.LoadFromStream(s);
  } catch (const EHtOfficeException& e) {
    return e.what();
  }
  return std::string();
}

TEST(XLSXWorkbook, Failures) {
  // The message is compared as a whole, so a change to its wording shows up here. The package has
  // no relationships part either, which is why rId7 cannot be resolved in the next check.
  EXPECT_EQ(LoadError({{"xl/workbook.xml", "<workbook/>"}}), "Sheets node not not found in XLSX");
  EXPECT_EQ(LoadError({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"rId7\"/></sheets></workbook>"}}),
            "Relation for sheet rId7 not found");
  // A package with a binary workbook is read as binary: its records decide, not the XML part.
  EXPECT_EQ(LoadError({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"rId7\"/></sheets></workbook>"},
                       {"xl/workbook.bin", "x"}}),
            "");
  // An empty list of sheets is accepted; it is the missing sheets element above that stops the
  // load.
  EXPECT_EQ(LoadError({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}), "");
}

TEST(XLSXWorkbook, SystemThemeColours) {
  TPackage p;
  // The system colours come without lastClr here, so their names decide: windowText is black and
  // window is white. A value that is no hex colour and an index outside the theme both fall back
  // to #000000.
  p.Theme = "<a:theme><a:themeElements><a:clrScheme><a:dk1><a:sysClr val=\"windowText\"/></a:dk1>"
            "<a:lt1><a:sysClr val=\"window\"/></a:lt1><a:dk2><a:srgbClr val=\"1;x\"/></a:dk2></a:clrScheme>"
            "</a:themeElements></a:theme>";
  auto l = Load(p);
  EXPECT_EQ(U8(l->Doc->ThemeColor(1)), "black");
  EXPECT_EQ(U8(l->Doc->ThemeColor(0)), "white");
  EXPECT_EQ(U8(l->Doc->ThemeColor(3)), "#000000");
  EXPECT_EQ(U8(l->Doc->ThemeColor(9)), "#000000");
}

TEST(XLSXWorkbook, TextHasTabsAndLines) {
  TPackage p;
  p.TextOnly = true;
  p.SharedStrings = Sst(2);
  // A2 repeats string 0, which A1 has already taken, so the second line starts with an empty
  // field. A tab separates cells, a line feed ends a row, and one more ends the sheet.
  p.Sheets = {Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>2</v></c></row>")};
  auto l = Load(p);
  // In text mode a shared string is handed out once.
  EXPECT_EQ(U8(l->Doc->AsText(nullptr)), "s0\ts1\n\t2\n\n");
}

}  // namespace
}  // namespace qv
