// Binary workbooks built in memory, read into the sheet model and the style classes.
#include <gtest/gtest.h>

#include <string>

#include "formats/spreadsheet/number_formats.h"
#include "xlsb_fixture.h"

namespace qv {
namespace {

using namespace qvtest;

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Rows and cells are indexed by position from zero. at() throws when the reader made no such cell,
// so a missing one fails the test instead of reading past the end.
const TExcelCell& Cell(TXLSXDocument& D, int R, int C) { return D.FParts.at(0)->Rows.at(size_t(R)).Cells.at(size_t(C)); }

// Height is in twentieths of a point, so 210 gives 10.5pt. The colour is RGB AABBCC with alpha FF
// whatever the arguments are.
std::string Font(uint16_t Height, uint16_t Flags, uint16_t Weight, uint8_t Underline, const std::string& Name) {
  std::string s;
  Le16(s, Height);
  Le16(s, Flags);
  Le16(s, Weight);
  Le16(s, 0);
  s += char(Underline);
  s += char(2);
  s += char(0);
  s += char(0);
  s += Color(2, 0, 0xAA, 0xBB, 0xCC, 0xFF);
  s += char(0);
  return Rec(43, s + Wide(Name));
}

// The foreground colour is the caller's, the background is automatic, and 48 zero bytes fill the
// rest of the record.
std::string Fill(uint32_t Pattern, const std::string& Fg) {
  std::string s;
  Le32(s, Pattern);
  s += Fg + Color(0, 0, 0, 0, 0, 0);
  return Rec(45, s + std::string(48, '\0'));
}

// A border whose top side has style Top and bottom side style Bottom, both with an RGB colour;
// the left side has a style but an automatic colour.
std::string Border(uint8_t Top, uint8_t Bottom) {
  std::string s(1, '\0');
  const uint8_t styles[5] = {Top, Bottom, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    s += char(styles[i]);
    s += char(0);
    s += i < 2 ? Color(2, 0, 0, 0, 0xFF, 0xFF) : Color(0, 0, 0, 0, 0, 0);
  }
  return Rec(46, s);
}

// Eight 16-bit values make the 16 bytes of a cell format. In Align the low three bits hold the
// horizontal alignment, the next three the vertical one, and 0x40 turns wrapping on: 2 | (1 << 3)
// | 0x40 is centred, middle and wrapped.
std::string XF(uint16_t NumFmt, uint16_t FontId, uint16_t FillId, uint16_t BorderId, uint16_t Align = 0) {
  std::string s;
  for (uint16_t v : {uint16_t(0), NumFmt, FontId, FillId, BorderId}) Le16(s, v);
  Le16(s, 0);
  Le16(s, Align);
  Le16(s, 0);
  return Rec(47, s);
}

// Records are referred to by their position among those of their kind, so their order matters.
// Cells name the formats after record 617, not the one after 626: 0 is plain, 1 has the built-in
// date format 14, 2 has the Arial font with fill, border and alignment, 3 has the custom code 164
// and 4 the built-in format 11. A format inserted among them shifts the numbers the tests use.
std::string Styles() {
  std::string numFmt;
  Le16(numFmt, 164);
  return Rec(44, numFmt + Wide("yyyy-mm-dd")) + Font(220, 0, 400, 0, "Calibri") + Font(210, 2 | 8, 700, 1, "Arial") +
         Fill(0, Color(0, 0, 0, 0, 0, 0)) + Fill(1, Color(2, 0, 0x12, 0x34, 0x56, 0xFF)) + Border(0, 0) +
         Border(3, 7) + Rec(626, "") + XF(0, 0, 0, 0) + Rec(617, "") + XF(0, 0, 0, 0) + XF(14, 0, 0, 0) +
         XF(0, 1, 1, 1, 2 | (1 << 3) | 0x40) + XF(164, 0, 0, 0) + XF(11, 0, 0, 0);
}

std::string Cell(uint32_t Type, uint32_t Column, const std::string& Data, uint32_t XFIndex = 0) {
  return Rec(Type, CellHeader(Column, XFIndex) + Data);
}

std::string U32s(uint32_t V) {
  std::string s;
  Le32(s, V);
  return s;
}

std::string F64s(double V) {
  std::string s;
  LeF64(s, V);
  return s;
}

TEST(XLSBReader, CellRecordsIntoTheSheet) {
  TBinaryBook b;
  std::string sst;
  sst += Rec(19, std::string(1, '\0') + Wide("hello"));
  sst += Rec(19, std::string(1, '\0') + Wide("world"));
  b.SharedStrings = sst;
  b.Styles = Styles();
  // An integer RK number sits in the upper 30 bits: uint32_t(-4) | 2 is -1, and bit 0, also set by
  // | 3, divides that by 100 to -0.01. Without bit 1 the value is the top of a double, so
  // 0x3FF00000 is 1. String index 99 lies past the two shared strings and gives empty text, as
  // does the unknown error code 0x63. A zero byte is written as std::string(1, '\0') because a
  // literal would convert to an empty string.
  b.Sheets = {RowHdr(0, 300) + Cell(4, 0, "\x01") + Cell(5, 1, F64s(1.5)) + Cell(2, 2, U32s(uint32_t(-4) | 2)) +
              Cell(2, 3, U32s(uint32_t(-4) | 3)) + Cell(2, 4, U32s(0x3FF00000)) + Cell(7, 5, U32s(1)) +
              Cell(7, 6, U32s(99)) + Cell(3, 7, "\x07") + Cell(6, 8, Wide("abc")) + Cell(10, 9, std::string(1, '\0')) +
              Cell(62, 10, std::string(1, '\0') + Wide("rich")) + Cell(1, 11, "", 3) + Cell(11, 12, "\x63") +
              RowHdr(2) + Cell(9, 0, F64s(2.25))};
  auto l = LoadBinaryBook(b);
  TXLSXDocument& d = *l->Doc;
  ASSERT_EQ(d.PartCount(), 1);
  EXPECT_EQ(d.FParts[0]->Name, u"S1");
  const struct {
    int Row, Col;
    const char16_t* Text;
    TExcelDataType Type;
  } cells[] = {{0, 0, u"TRUE", edBoolean},   {0, 1, u"1.5", edNumber},       {0, 2, u"-1", edNumber},
               {0, 3, u"-0.01", edNumber},   {0, 4, u"1", edNumber},         {0, 5, u"world", edString},
               {0, 6, u"", edString},        {0, 7, u"#DIV/0!", edError},    {0, 8, u"abc", edString},
               {0, 9, u"FALSE", edBoolean},  {0, 10, u"rich", edString},     {0, 11, u"", edString},
               {0, 12, u"", edError},        {2, 0, u"2.25", edNumber}};
  for (const auto& c : cells) {
    EXPECT_EQ(U8(Cell(d, c.Row, c.Col).Text), U8(c.Text)) << c.Row << "," << c.Col;
    EXPECT_EQ(Cell(d, c.Row, c.Col).DataType, c.Type) << c.Row << "," << c.Col;
  }
  EXPECT_DOUBLE_EQ(Cell(d, 0, 3).Value, -0.01);
  EXPECT_DOUBLE_EQ(Cell(d, 0, 1).Value, 1.5);
  EXPECT_EQ(Cell(d, 0, 11).XF, 3);
  // 300 twentieths of a point are 15pt, which is 20 pixels at 96 per inch.
  EXPECT_EQ(d.FParts[0]->Rows[0].GetHeight(), 20);
  // Row 1 has no record but still counts, since rows are kept at their own index.
  EXPECT_EQ(d.FParts[0]->RowCount, 3);
}

TEST(XLSBReader, SheetListInBothLayouts) {
  for (bool wide : {false, true}) {
    TBinaryBook b;
    b.WideSheetState = wide;
    b.Sheets = {RowHdr(0) + Cell(6, 0, Wide("one")), RowHdr(0) + Cell(6, 0, Wide("two"))};
    auto l = LoadBinaryBook(b);
    ASSERT_EQ(l->Doc->PartCount(), 2) << wide;
    EXPECT_EQ(l->Doc->FParts[1]->Name, u"S2");
    EXPECT_EQ(l->Doc->FParts[1]->Rows.at(0).Cells.at(0).Text, u"two");
    EXPECT_EQ(l->Doc->FParts[0]->Rows.at(0).Cells.at(0).Text, u"one");
  }
}

TEST(XLSBReader, StylesBecomeCellClasses) {
  TBinaryBook b;
  b.Styles = Styles();
  auto l = LoadBinaryBook(b);
  const std::string css = U8(l->Doc->GetCSS());
  const size_t x2 = css.find(".sheettable .x2{"), x3 = css.find(".sheettable .x3{");
  ASSERT_NE(x2, std::string::npos) << css;
  ASSERT_NE(x3, std::string::npos) << css;
  // Looking only between the two selectors keeps a declaration of another class from meeting the
  // expectations.
  const std::string c2 = css.substr(x2, x3 - x2);
  for (const char* want : {"background-color:#123456", "border-top:1px dashed #0000FF", "border-bottom:1px solid #0000FF",
                           "font-weight:bold", "font-style:italic", "font-size:10.5pt", "font-family:'Arial'",
                           "text-align:center", "vertical-align:middle", "white-space:pre-wrap", "color:#AABBCC"})
    EXPECT_NE(c2.find(want), std::string::npos) << want << " in " << c2;
  // A side with an automatic colour draws nothing.
  EXPECT_EQ(c2.find("border-left"), std::string::npos) << c2;
  // The font's node: strike-through and underline are both there; the later one wins in CSS.
  THtXMLNode* fonts = ChildByLocalName(l->Doc->FStylesPart.get(), u"fonts");
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->Count(), 2);
  const String font = fonts->GetNode(1)->XML();
  EXPECT_NE(font.find(u"<strike"), String::npos) << U8(font);
  EXPECT_NE(font.find(u"<sz val=\"10.5\""), String::npos) << U8(font);
  EXPECT_NE(font.find(u"rgb=\"FFAABBCC\""), String::npos) << U8(font);
}

TEST(XLSBReader, NumbersGoThroughTheirFormats) {
  // The same serials are read in both date systems. The 1904 one starts 1462 days later, so 45000
  // is 2023-03-15 in one and 2027-03-16 in the other.
  for (bool date1904 : {false, true}) {
    TBinaryBook b;
    b.Styles = Styles();
    if (date1904) b.WorkbookExtra = Rec(153, U32s(1) + std::string(8, '\0'));
    b.Sheets = {RowHdr(0) + Cell(5, 0, F64s(45000), 1) + Cell(2, 1, U32s((45000u << 2) | 2), 3) +
                Cell(9, 2, F64s(45000.5), 3) + Cell(5, 3, F64s(45000), 2) + Cell(5, 4, F64s(3.37e-11), 4)};
    auto l = LoadBinaryBook(b);
    TXLSXDocument& d = *l->Doc;
    EXPECT_EQ(d.FDate1904, date1904);
    EXPECT_EQ(U8(Cell(d, 0, 0).Text), U8(FormatNumberCode(u"45000", BuiltInFormatCode(14), date1904)));
    EXPECT_EQ(U8(Cell(d, 0, 1).Text), date1904 ? "2027-03-16" : "2023-03-15");
    EXPECT_EQ(U8(Cell(d, 0, 2).Text), date1904 ? "2027-03-16" : "2023-03-15");
    // A cell format without a number format keeps the plain number.
    EXPECT_EQ(U8(Cell(d, 0, 3).Text), "45000");
    // The format sees the whole value, not its six-decimal text.
    EXPECT_EQ(U8(Cell(d, 0, 4).Text), U8(FormatNumberCode(u"3.37E-11", BuiltInFormatCode(11))));
    // At six decimals 3.37e-11 would be 0. This makes sure the two texts differ, so that the check
    // above can tell them apart.
    EXPECT_NE(U8(Cell(d, 0, 4).Text), U8(FormatNumberCode(u"0", BuiltInFormatCode(11))));
  }
}

TEST(XLSBReader, ColumnsMergesAndSheetFormat) {
  TBinaryBook b;
  // Widths are in 1/256 of a character: 2560 is 10 characters, which at 7 pixels each is 70. Bit 0
  // of the flags after the range hides the column.
  std::string colInfo = Range4(3, 5, 2560, 0);
  Le16(colInfo, 0);
  std::string hidden = Range4(7, 7, 2560, 0);
  Le16(hidden, 1);
  std::string fmt(6, '\0');
  // Le16 appends, so 450 lands behind the six zero bytes. It is 22.5pt, or 30 pixels.
  Le16(fmt, 450);
  fmt += std::string(4, '\0');
  b.Sheets = {Rec(148, Range4(0, 1, 0, 9)) + Rec(485, fmt) + Rec(60, colInfo) + Rec(60, hidden) + RowHdr(0) +
              Cell(6, 0, Wide("a")) + RowHdr(1) + Cell(6, 0, Wide("b")) + Rec(176, Range4(0, 1, 0, 2))};
  auto l = LoadBinaryBook(b);
  TExcelSheet& s = *l->Doc->FParts[0];
  ASSERT_GE(s.Cols.size(), 10u);
  EXPECT_EQ(s.Cols[3].Width, 70);
  EXPECT_EQ(s.Cols[5].Width, 70);
  EXPECT_EQ(s.Cols[6].Width, 64);
  EXPECT_TRUE(s.IsColumnHidden(7));
  ASSERT_EQ(s.ColumnRanges.size(), 2u);
  EXPECT_EQ(s.ColumnRanges[0].First, 3);
  EXPECT_EQ(s.ColumnRanges[0].Last, 5);
  EXPECT_EQ(s.DefaultRowHeight, 30);
  const TExcelCell& a1 = s.Rows[0].Cells[0];
  EXPECT_EQ(a1.ColSpan, 3);
  EXPECT_EQ(a1.RowSpan, 2);
  EXPECT_EQ(a1.Merged, 0);
  // Only A1 and A2 have cell records; the other covered cells must have been made by the merge, or
  // at() would throw.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      if (r || c) {
        EXPECT_EQ(s.Rows[size_t(r)].Cells.at(size_t(c)).Merged, 1) << r << "," << c;
      }
}

TEST(XLSBReader, HostileRecords) {
  TBinaryBook b;
  // The count promises 1000000 characters but only two follow, so the text ends with the record,
  // as xy.
  std::string longString;
  Le32(longString, 1000000);
  longString += std::string("x\0y\0", 4);
  // A record that claims more bytes than the part has ends the part: the cell after it is not read.
  std::string truncated = "\x06\xE8\x07";
  // The lost cells sit in a row past the sheet, in a negative row, in column 0xFFFFFFFF or 20000,
  // or behind the cut-off record, whose size bytes E8 07 claim 0x68 + 7 * 128 = 1000 bytes. The
  // merge over the whole sheet comes before the kept cell, which must still be read.
  b.Sheets = {Rec(148, Range4(0, 0x7FFFFFFF, 0, 0x7FFFFFFF)) + RowHdr(0x7FFFFFFF) + Cell(6, 0, Wide("lost")) +
              RowHdr(uint32_t(-5)) + Cell(6, 0, Wide("lost")) + RowHdr(0) + Cell(6, 0, longString) +
              Cell(6, 0xFFFFFFFF, Wide("lost")) + Cell(6, 20000, Wide("lost")) + Rec(176, Range4(0, 0x7FFFFFFF, 0, 0x7FFFFFFF)) +
              Cell(6, 1, Wide("kept")) + truncated + CellHeader(2, 0) + Cell(6, 3, Wide("lost"))};
  auto l = LoadBinaryBook(b);
  TExcelSheet& s = *l->Doc->FParts[0];
  EXPECT_EQ(s.RowCount, 1);
  EXPECT_LE(s.Cols.size(), size_t(MaxSheetColumns));
  ASSERT_GE(s.Rows[0].Cells.size(), 2u);
  EXPECT_EQ(s.Rows[0].Cells[0].Text, u"xy");
  EXPECT_EQ(s.Rows[0].Cells[1].Text, u"kept");
  // The whole-sheet merge reaches no further than the sheet's columns.
  EXPECT_LE(s.Rows[0].Cells.size(), size_t(MaxSheetColumns));
  EXPECT_EQ(U8(l->Doc->AsText(nullptr)).find("lost"), std::string::npos);
}

}  // namespace
}  // namespace qv
