/*
 * Builds small BIFF8 workbooks record by record, loads them and checks the text, value and kind of
 * the resulting cells. TBiff appends records to one buffer, so the order of the calls is the order
 * in which the reader meets them, and an XF or font is known by its position among its kind. Load
 * passes the buffer through a compound file, and Cell then looks up a cell of the first sheet. The
 * tests put the workbook's tables and the cells into a single worksheet stream, so formats and
 * strings are written before the cells that refer to them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "formats/spreadsheet/xls_document.h"
#include "formats/xls_fixture.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::Bytes;
using qvtest::Put16;
using qvtest::Put32;
// Writes the low half of the double first: 1.5 has the bits 3FF80000 00000000, so the zero word
// precedes 3FF80000. The copy through memcpy reads the bits without breaking the aliasing rules.
void PutF64(Bytes& B, double V) {
  uint64_t bits;
  std::memcpy(&bits, &V, 8);
  Put32(B, uint32_t(bits));
  Put32(B, uint32_t(bits >> 32));
}

struct TBiff : qvtest::TBiffStream {
  // Sets nothing but the number format, low byte first: 165 becomes A5 00. The first call defines
  // XF 0, the next XF 1.
  void XF(uint16_t FormatId) {
    Bytes b(20, 0);
    b[2] = uint8_t(FormatId);
    b[3] = uint8_t(FormatId >> 8);
    Rec(0x00E0, b);
  }
  void Format(uint16_t Id, const char* Code) {  // the BIFF8 layout, compressed characters
    Bytes b;
    Put16(b, Id);
    Put16(b, uint32_t(std::strlen(Code)));
    b.push_back(0);
    b.insert(b.end(), Code, Code + std::strlen(Code));
    Rec(0x041E, b);
  }
  // Value is the encoded word, not the number. Bit 1 marks an integer in the upper 30 bits, bit 0
  // a division by 100; without bit 1 the upper bits are the top of a double. So (100 << 2) | 3 is
  // 100 / 100 = 1.
  void RK(uint16_t Row, uint16_t Col, uint16_t XF, uint32_t Value) {
    Bytes b = Head(Row, Col, XF);
    Put32(b, Value);
    Rec(0x027E, b);
  }
  void Number(uint16_t Row, uint16_t Col, uint16_t XF, double Value) {
    Bytes b = Head(Row, Col, XF);
    PutF64(b, Value);
    Rec(0x0203, b);
  }
  // A FORMULA whose cached result is not a number: kind 0 string, 1 boolean, 2 error.
  void Formula(uint16_t Row, uint16_t Col, uint8_t Kind, uint8_t Value) {
    // The two FF bytes at the end of the eight-byte result mark it as something other than a
    // number; the kind is then in its first byte and the value in its third.
    Bytes b = Head(Row, Col, 0);
    for (uint8_t x : {Kind, uint8_t(0), Value, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0xFF), uint8_t(0xFF)})
      b.push_back(x);
    b.resize(20, 0);
    Rec(0x0006, b);
  }
};

// Loaded from a compound file's "Workbook" stream, so the BIFF8 layouts apply.
std::unique_ptr<TExcelDocument> Load(TBiff& B, bool TextOnly = false) {
  // The flag is set through the callback because it decides what goes into the cells during
  // loading, not how they are read afterwards.
  auto doc = qvtest::LoadWorkbook(B.Data, [TextOnly](TExcelDocument& D) { D.SetTextOnly(TextOnly); });
  EXPECT_TRUE(doc->IsBIFF8);
  return doc;
}

// Row and column count from zero. The result of GetCell is dereferenced at once, so ask for cells
// that the test has written.
TExcelCell& Cell(TExcelDocument& D, int R, int C) { return *D.GetSheet(0)->GetCell(R, C); }

TEST(XLSCells, NumbersThroughTheirFormats) {
  // A percentage is scaled in Value as well: 0.5 gives 50. The general format shows six digits of
  // 2/3 while Value keeps them all. Serials 59 and 61 lie on either side of 60, the 29 February
  // 1900 that the 1900 date system counts although it did not exist, so they are the last of
  // February and the first of March.
  struct Case {
    bool RK;
    uint32_t Word;  // RK word
    double Number;  // NUMBER value
    int FormatId;   // -1: no XF
    const char16_t* Text;
    double Value;
  } cases[] = {
      {true, 2, 0, 0, u"0", 0},                   // integer flag, value 0
      {true, (100u << 2) | 3, 0, 0, u"1", 1},     // integer 100 divided by 100
      {true, (50u << 2) | 3, 0, 10, u"50.00%", 50},  // 0.5 as 0.00%
      {true, 0x3FF80000u, 0, -1, u"1.5", 1.5},    // float high word of 1.5
      {true, uint32_t(-5 * 4) | 2, 0, -1, u"-5", -5},  // a negative integer
      {false, 0, 123456789012.0, -1, u"123456789012", 123456789012.0},
      {false, 0, 1e16, -1, u"10000000000000000", 1e16},
      {false, 0, -0.0, -1, u"0", 0},
      {false, 0, 2.0 / 3, -1, u"0.666667", 2.0 / 3},
      {false, 0, 1.5, 2, u"1.50", 1.5},           // NUMBER goes through its format too
      {false, 0, 1.25, 164, u"1.3 kg", 1.25},     // a FORMAT record's code
      {false, 0, 59, 165, u"1900-02-28", 59},
      {false, 0, 61, 165, u"1900-03-01", 61},
      {false, 0, 2.5, 166, u"2.5", 2.5},          // a FORMAT record naming the general format
      {true, (61u << 2) | 2, 0, 14, u"3/1/1900", 61},  // the short date
  };
  for (const Case& c : cases) {
    TBiff b;
    b.Rec(0x0809, {0, 6, 0x10, 0});
    b.Format(164, "0.0 \"kg\"");
    b.Format(165, "yyyy-mm-dd");
    b.Format(166, "GENERAL");
    b.XF(uint16_t(c.FormatId < 0 ? 0 : c.FormatId));
    // The workbook has one XF, number 0. For the cases with -1 the cell names XF 7, which does not
    // exist; the number is then shown in the general way and the cell still keeps the 7.
    const uint16_t xf = c.FormatId < 0 ? 7 : 0;
    if (c.RK) b.RK(1, 2, xf, c.Word);
    else b.Number(1, 2, xf, c.Number);
    auto doc = Load(b);
    TExcelCell& cell = Cell(*doc, 1, 2);
    EXPECT_EQ(rtl::UTF16ToUTF8(cell.Text), rtl::UTF16ToUTF8(c.Text)) << "format " << c.FormatId;
    EXPECT_DOUBLE_EQ(cell.Value, c.Value) << "format " << c.FormatId;
    EXPECT_EQ(cell.XF, xf);
  }
}

TEST(XLSCells, DateModeCountsFrom1904) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  // The record with value 1 selects the 1904 system, where serial 0 is 1 January 1904, so serial 1
  // is the second.
  b.Rec(0x0022, {1, 0});
  b.Format(165, "yyyy-mm-dd");
  b.XF(165);
  b.Number(0, 0, 0, 1);
  auto doc = Load(b);
  EXPECT_EQ(Cell(*doc, 0, 0).Text, u"1904-01-02");
}

TEST(XLSCells, MulRKKeepsTheCodesCase) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  b.Format(164, "0 \"KG\"");
  b.XF(164);
  // One record for several cells: row 3, first column 1, then a pair of XF and RK word for each
  // cell, and at the end the last column, 2.
  Bytes m = {3, 0, 1, 0};
  for (uint32_t v : {5u, 7u}) {
    Put16(m, 0);
    Put32(m, (v << 2) | 2);
  }
  Put16(m, 2);  // last column
  b.Rec(0x00BD, m);
  auto doc = Load(b);
  EXPECT_EQ(Cell(*doc, 3, 1).Text, u"5 KG");
  EXPECT_EQ(Cell(*doc, 3, 2).Text, u"7 KG");
  // The stored code keeps its capitals; folding its case would turn the quoted unit into kg.
  EXPECT_EQ(Cell(*doc, 3, 2).Format, u"0 \"KG\"");
}

TEST(XLSCells, FormulaResultsBooleansErrorsAndLabels) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  // TRUE, then error code 7, then a string whose characters come in a later STRING record. The
  // cell has to remain pending across the record in between.
  b.Formula(0, 0, 1, 1);
  b.Formula(0, 1, 2, 0x07);
  b.Formula(0, 2, 0, 0);
  b.Rec(0x04BC, {0, 0});                      // SHRFMLA between the formula and its string
  b.Rec(0x0207, {3, 0, 0, 'a', 'b'});         // "ab" of three characters ...
  b.Rec(0x003C, {1, 0xE9, 0});                // ... the third in UTF-16
  // The value comes first, then a flag that tells an error (1) from a boolean (0).
  Bytes be = b.Head(1, 0, 0);
  be.push_back(0x07);
  be.push_back(1);
  b.Rec(0x0205, be);
  Bytes bt = b.Head(1, 1, 0);
  bt.push_back(1);
  bt.push_back(0);
  b.Rec(0x0205, bt);
  Bytes lb = b.Head(1, 2, 0);
  Put16(lb, 2);
  lb.push_back(0);
  lb.push_back(0xE9);
  lb.push_back('x');
  b.Rec(0x0204, lb);
  Bytes wide = b.Head(1, 300, 0);  // beyond column 255: dropped
  Put16(wide, 1);
  wide.push_back(0);
  wide.push_back('z');
  b.Rec(0x0204, wide);
  auto doc = Load(b);
  EXPECT_EQ(Cell(*doc, 0, 0).Text, u"TRUE");
  EXPECT_EQ(Cell(*doc, 0, 1).Text, u"#DIV/0!");
  EXPECT_EQ(Cell(*doc, 0, 2).Text, u"ab\u00E9");
  EXPECT_EQ(Cell(*doc, 1, 0).Text, u"#DIV/0!");
  EXPECT_EQ(Cell(*doc, 1, 1).Text, u"TRUE");
  EXPECT_EQ(Cell(*doc, 1, 2).Text, u"\u00E9x");
  // The dropped label in column 300 must not widen the sheet.
  EXPECT_EQ(doc->GetSheet(0)->MaxCol, 2);
}

void LabelSST(TBiff& B, uint16_t Row, uint32_t Index) {
  Bytes b = B.Head(Row, 0, 0);
  Put32(b, Index);
  B.Rec(0x00FD, b);
}

TEST(XLSCells, SharedStringsAcrossContinueRecords) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  Bytes sst;
  Put32(sst, 4);
  Put32(sst, 3);
  Put16(sst, 4);  // "ab" 8-bit here ...
  sst.push_back(0);
  sst.push_back('a');
  sst.push_back('b');
  b.Rec(0x00FC, sst);
  // The CONTINUE record opens with a flags byte of its own, here 1 for two bytes a character. 3A
  // 04 is U+043A, and with c the string reaches its four characters, two of them from the previous
  // record.
  Bytes cont = {1, 0x3A, 0x04, 'c', 0};  // ... then UTF-16 from the flags byte on
  Put16(cont, 1);                        // a rich string: one run, then its text
  cont.push_back(8);
  Put16(cont, 1);
  cont.push_back('R');
  for (int i = 0; i < 4; ++i) cont.push_back(0);
  b.Rec(0x003C, cont);
  // Cells point at strings 0 to 3 while two can be read; an index past the end leaves the text
  // empty.
  for (uint16_t r = 0; r < 4; ++r) LabelSST(b, r, r);
  auto doc = Load(b);
  ASSERT_EQ(doc->SharedStrings.size(), 2u);  // the third string is beyond the records
  EXPECT_EQ(Cell(*doc, 0, 0).Text, u"ab\u043Ac");
  EXPECT_EQ(Cell(*doc, 1, 0).Text, u"<span style=\"\">R</span>");  // a run whose font does not exist
  EXPECT_TRUE(Cell(*doc, 1, 0).IsHTML);
  EXPECT_EQ(Cell(*doc, 2, 0).Text, u"");
}

TEST(XLSCells, SharedStringCountSizesNothing) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  Bytes sst;
  // Both counts claim four thousand million strings. The table may grow just with the strings that
  // are really there, so one entry results.
  Put32(sst, 0xFFFFFFFF);
  Put32(sst, 0xFFFFFFFF);
  Put16(sst, 1);
  sst.push_back(0);
  sst.push_back('q');
  b.Rec(0x00FC, sst);
  LabelSST(b, 0, 0);
  auto doc = Load(b);
  EXPECT_EQ(doc->SharedStrings.size(), 1u);
  EXPECT_EQ(Cell(*doc, 0, 0).Text, u"q");
}

// A one-string table holding Text with the runs (first character, font index).
void RichSST(TBiff& B, const std::string& Text, std::initializer_list<std::pair<uint16_t, uint16_t>> Runs) {
  // The flags byte 8 announces runs: their number follows it, and the runs themselves, four bytes
  // each, come after the text.
  Bytes sst;
  Put32(sst, 1);
  Put32(sst, 1);
  Put16(sst, uint32_t(Text.size()));
  sst.push_back(8);
  Put16(sst, uint32_t(Runs.size()));
  sst.insert(sst.end(), Text.begin(), Text.end());
  for (auto [first, font] : Runs) {
    Put16(sst, first);
    Put16(sst, font);
  }
  B.Rec(0x00FC, sst);
  LabelSST(B, 0, 0);
}

void Font(TBiff& B, uint16_t Weight, const char* Name) {
  Bytes f;
  // 200 twentieths of a point are 10 points, or 13 pixels once rounded, the size expected in the
  // spans. 7FFF is the automatic colour, which adds no colour to the style.
  Put16(f, 200);
  Put16(f, 0);
  Put16(f, 0x7FFF);
  Put16(f, Weight);
  for (int i = 0; i < 6; ++i) f.push_back(0);
  f.push_back(uint8_t(std::strlen(Name)));
  f.push_back(0);
  f.insert(f.end(), Name, Name + std::strlen(Name));
  B.Rec(0x0031, f);
}

TEST(XLSCells, RichStringsBecomeSpans) {
  // Fonts 0 to 3 stand for regular, bold, italic and bold italic whatever their records say, and
  // index 4 is skipped, so 5 is the record at position 4. In the last case the first run starts at
  // 2 and the next at 1: the first span stays empty, z goes to the second, and the run at 9 is
  // empty too. No character is lost or repeated.
  struct Case {
    const char* Text;
    std::initializer_list<std::pair<uint16_t, uint16_t>> Runs;
    const char16_t* HTML;
  } cases[] = {
      {"Hello World", {{0, 1}, {6, 2}},
       u"<span style=\"font-weight:bold;\">Hello </span><span style=\"font-style:italic;\">World</span>"},
      // Fonts 5 and 6 are the FONT records at positions 4 and 5: bold, then regular.
      {"ab<cd", {{1, 5}, {3, 6}},
       u"a<span style=\"font-family:'Bold';font-size:13px;font-weight:bold;\">b&lt;</span>"
       u"<span style=\"font-family:'Thin\\27 x';font-size:13px;\">cd</span>"},
      {"xyz", {{2, 3}, {1, 1}, {9, 2}},  // starts out of order or past the end
       u"xy<span style=\"font-weight:bold;font-style:italic;\"></span><span style=\"font-weight:bold;\">z</span>"
       u"<span style=\"font-style:italic;\"></span>"},
  };
  for (const Case& c : cases) {
    TBiff b;
    // Fills positions 0 to 3, so the two fonts that follow get the indexes 5 and 6.
    for (int i = 0; i < 4; ++i) Font(b, 400, "R");
    Font(b, 700, "Bold");
    Font(b, 400, "Thin'x");
    b.Rec(0x0809, {0, 6, 0x10, 0});
    RichSST(b, c.Text, c.Runs);
    auto doc = Load(b);
    EXPECT_EQ(rtl::UTF16ToUTF8(Cell(*doc, 0, 0).Text), rtl::UTF16ToUTF8(c.HTML)) << c.Text;
    EXPECT_TRUE(Cell(*doc, 0, 0).IsHTML);
  }
  // Text alone keeps the plain characters.
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  RichSST(b, "Hello World", {{0, 1}, {6, 2}});
  auto doc = Load(b, true);
  EXPECT_EQ(Cell(*doc, 0, 0).Text, u"Hello World");
  EXPECT_FALSE(Cell(*doc, 0, 0).IsHTML);
}

TEST(XLSCells, NumberKindsWithoutXF) {
  TBiff b;
  b.Rec(0x0809, {0, 6, 0x10, 0});
  b.XF(1);
  b.RK(0, 0, 7, 2);  // no XF 7: a number
  Bytes f = b.Head(0, 1, 7);
  // The top bytes of 2.5 are 40 04 and not FF FF, so the result is read as a number.
  PutF64(f, 2.5);
  f.resize(20, 0);
  b.Rec(0x0006, f);  // a formula's number without XF: text
  Bytes m = {1, 0, 0, 0};
  // Each entry holds the integer 3. The first has no XF to rely on and becomes text, the second is
  // a number by its format, and the third, again without an XF, takes over the kind of the second.
  for (uint16_t xf : {7, 0, 9}) {  // missing, the number format "0", missing
    Put16(m, xf);
    Put32(m, (3u << 2) | 2);
  }
  Put16(m, 2);
  b.Rec(0x00BD, m);
  auto doc = Load(b);
  EXPECT_EQ(Cell(*doc, 0, 0).DataType, edNumber);
  EXPECT_EQ(Cell(*doc, 0, 1).DataType, edString);
  EXPECT_EQ(Cell(*doc, 0, 1).Text, u"2.5");
  EXPECT_EQ(Cell(*doc, 1, 0).DataType, edString);
  EXPECT_EQ(Cell(*doc, 1, 1).DataType, edNumber);
  EXPECT_EQ(Cell(*doc, 1, 2).DataType, edNumber);  // the entry before it
  EXPECT_EQ(Cell(*doc, 1, 2).Text, u"3");
}

}  // namespace
}  // namespace qv
