#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "formats/spreadsheet/xls_document.h"
#include "office/cfb_writer.h"
#include "formats/xls_fixture.h"
#include "office/office_exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::Bytes;
using qvtest::Put16;

// A stream of BIFF records built record by record; Here() is the offset of the next record.
struct TBiff {
  Bytes Data;
  uint32_t Here() const { return uint32_t(Data.size()); }
  void Rec(uint16_t Type, const Bytes& Body) {
    Put16(Data, Type);
    Put16(Data, uint32_t(Body.size()));
    Data.insert(Data.end(), Body.begin(), Body.end());
  }
  void BOF(uint8_t Kind) { Rec(0x0809, {0x00, 0x06, Kind, 0x00, 0, 0, 0, 0}); }
  void EndOf() { Rec(0x000A, {}); }
  // A BOUNDSHEET with a placeholder offset; Patch fills it once the sheet's BOF is placed.
  size_t BoundSheet(const Bytes& Name, uint8_t Flags, bool BIFF8) {
    Bytes b = {0, 0, 0, 0, 0, 0, uint8_t(BIFF8 && (Flags & 1) ? Name.size() / 2 : Name.size())};
    if (BIFF8) b.push_back(Flags);
    b.insert(b.end(), Name.begin(), Name.end());
    const size_t at = Data.size() + 4;
    Rec(0x0085, b);
    return at;
  }
  void Patch(size_t At, uint32_t Offset) {
    for (int i = 0; i < 4; ++i) Data[At + size_t(i)] = uint8_t(Offset >> (8 * i));
  }
  void Row(uint16_t Index, uint16_t LastColPlus1) {
    Bytes b;
    Put16(b, Index);
    Put16(b, 0);
    Put16(b, LastColPlus1);
    Put16(b, 300);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0x100);
    Put16(b, 0x0F);
    Rec(0x0208, b);
  }
};

std::unique_ptr<TExcelDocument> Load(const Bytes& B) {
  auto doc = std::make_unique<TExcelDocument>();
  rtl::TBytesStream s(TBytes(B.begin(), B.end()));
  doc->LoadFromStream(s);
  return doc;
}

Bytes Ascii(const char* S) { return Bytes(S, S + std::char_traits<char>::length(S)); }

TEST(XLSWorkbook, EveryWorksheetStartsItsOwnSheetNamedByItsOffset) {
  // The first worksheet has no cells; the second has one row. Sheets are named through the
  // offsets, given here in the opposite order to show that order does not decide.
  TBiff b;
  b.BOF(0x05);
  const size_t second = b.BoundSheet(Ascii("Two"), 0, false);
  const size_t first = b.BoundSheet(Ascii("One"), 0, false);
  b.EndOf();
  b.Patch(first, b.Here());
  b.BOF(0x10);
  b.EndOf();
  b.Patch(second, b.Here());
  b.BOF(0x10);
  b.Row(2, 3);
  b.EndOf();
  auto doc = Load(b.Data);
  ASSERT_EQ(doc->SheetCount(), 2);
  EXPECT_EQ(doc->GetSheet(0)->Name, u"One");
  EXPECT_EQ(doc->GetSheet(1)->Name, u"Two");
  EXPECT_EQ(doc->GetSheet(0)->RowCount, 0);
  EXPECT_EQ(doc->GetSheet(1)->RowCount, 3);
  EXPECT_EQ(doc->GetSheet(1)->Index, 1);
  EXPECT_EQ(doc->PartCount(), 2);
  const String html = doc->AsHTML();
  EXPECT_EQ(html.find(u"<div class=\"part sheet\">"), 0u);
  EXPECT_NE(html.find(u"<div class=\"part sheet\">", 1), String::npos);
}

// The workbook stream as the one stream of a compound file, under Name.
Bytes InCompoundFile(const std::u16string& Name, const Bytes& Stream) {
  const std::string img = qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                                           {Name, 2, -1, -1, -1, std::string(Stream.begin(), Stream.end())}})
                              .Bytes;
  return Bytes(img.begin(), img.end());
}

TEST(XLSWorkbook, CompoundFileStreamChoosesTheLayouts) {
  // "Workbook": BIFF8 names, UTF-16 (flag 1) or compressed Latin-1; "Book": 8-bit names.
  struct Case {
    std::u16string Stream;
    Bytes Name;
    uint8_t Flags;
    bool BIFF8;
    String Want;
  } cases[] = {{u"Workbook", {'A', 0, 0x3A, 0x04}, 1, true, u"A\u043A"},
               {u"Workbook", {'B', 0xE9}, 0, true, u"B\u00E9"},
               {u"Book", {'C', 0xE9}, 0, false, u"C\u00E9"}};
  for (const Case& c : cases) {
    TBiff b;
    b.BOF(0x05);
    const size_t at = b.BoundSheet(c.Name, c.Flags, c.BIFF8);
    b.EndOf();
    b.Patch(at, b.Here());
    b.BOF(0x10);
    b.Row(0, 1);
    b.EndOf();
    b.Data.resize(std::max<size_t>(b.Data.size(), 5000), 0);  // past the mini-stream cutoff
    auto doc = Load(InCompoundFile(c.Stream, b.Data));
    EXPECT_EQ(doc->IsBIFF8, c.BIFF8);
    ASSERT_EQ(doc->SheetCount(), 1);
    EXPECT_EQ(doc->GetSheet(0)->Name, c.Want);
    EXPECT_EQ(doc->GetSheet(0)->RowCount, 1);
  }
}

TEST(XLSWorkbook, ChartSubstreamCellsStayOutOfTheWorksheet) {
  auto number = [](TBiff& B, uint16_t Col, uint8_t High) {
    // NUMBER at row 0: the float's last byte only, so 2.0 (0x40) or 4.0 (0x40 0x10).
    B.Rec(0x0203, {0, 0, uint8_t(Col), 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(High ? 0x10 : 0), 0x40});
  };
  TBiff b;
  b.BOF(0x10);
  number(b, 0, 0);
  b.BOF(0x20);  // a chart object with its series data
  number(b, 0, 1);
  number(b, 1, 1);
  b.EndOf();
  number(b, 2, 0);  // the worksheet goes on after the chart
  b.EndOf();
  auto doc = Load(b.Data);
  TExcelSheet& sh = *doc->GetSheet(0);
  EXPECT_EQ(sh.GetCell(0, 0)->Text, u"2");
  EXPECT_EQ(sh.GetCell(0, 1)->Text, u"");
  EXPECT_EQ(sh.GetCell(0, 2)->Text, u"2");
}

TEST(XLSWorkbook, EightBitLayoutsHold256Columns) {
  TBiff b;
  b.BOF(0x10);
  for (uint16_t col : {255, 256, 8192}) b.Rec(0x0204, {0, 0, uint8_t(col), uint8_t(col >> 8), 0, 0, 1, 0, 'x'});
  auto doc = Load(b.Data);
  EXPECT_EQ(doc->GetSheet(0)->MaxCol, 255);
  EXPECT_EQ(doc->GetSheet(0)->GetCell(0, 255)->Text, u"x");
}

TEST(XLSWorkbook, StreamWithoutWorksheetHasOneSheet) {
  TBiff b;
  b.BOF(0x05);
  b.EndOf();
  b.BOF(0x20);  // a chart sheet
  b.EndOf();
  auto doc = Load(b.Data);
  EXPECT_EQ(doc->SheetCount(), 1);
  EXPECT_FALSE(doc->IsBIFF8);  // a bare stream is read with the 8-bit layouts
}

TEST(XLSWorkbook, NeitherCompoundFileNorBiffIsCorrupted) {
  for (const Bytes& data : {Bytes{}, Bytes{0x50, 0x4B, 3, 4}, Bytes{0xD0, 0xCF}}) {
    try {
      Load(data);
      ADD_FAILURE() << "loaded " << data.size() << " bytes";
    } catch (const EHtOfficeException& e) {
      EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "Excel file is corrupted");
    }
  }
}

TEST(XLSWorkbook, CodePageDecodesEightBitNames) {
  struct Case {
    int CodePage;  // -1: no CODEPAGE record
    uint8_t Byte;
    char16_t Want;
  } cases[] = {{-1, 0x80, u'\u20AC'},   {1252, 0x80, u'\u20AC'}, {1251, 0xC0, u'\u0410'},
               {10000, 0x80, u'\u00C4'}, {1200, 0x80, u'\u0080'}, {367, 0x41, u'A'}};
  for (const Case& c : cases) {
    TBiff b;
    b.BOF(0x05);
    if (c.CodePage >= 0) {
      Bytes cp;
      Put16(cp, uint32_t(c.CodePage));
      b.Rec(0x0042, cp);
    }
    const size_t at = b.BoundSheet({'x', c.Byte}, 0, false);
    b.EndOf();
    b.Patch(at, b.Here());
    b.BOF(0x10);
    b.EndOf();
    auto doc = Load(b.Data);
    ASSERT_EQ(doc->SheetCount(), 1);
    EXPECT_EQ(doc->GetSheet(0)->Name, (String{u'x', c.Want})) << "code page " << c.CodePage;
  }
}

TEST(XLSWorkbook, DefColWidthAndRowBlockEndingAtDBCell) {
  TBiff b;
  b.BOF(0x10);
  b.Rec(0x0055, {10, 0});
  b.Row(0, 2);
  b.Row(4, 1);
  b.Rec(0x0201, {0, 0, 0, 0, 0x0F, 0});  // a cell record of the block
  b.Rec(0x00D7, {0, 0, 0, 0});           // DBCELL ends it
  b.Rec(0x002A, {1, 0});                 // handled by the main loop
  b.EndOf();
  auto doc = Load(b.Data);
  TExcelSheet& s = *doc->GetSheet(0);
  EXPECT_EQ(doc->DefaultColWidth, 80);
  EXPECT_EQ(s.RowCount, 5);
  ASSERT_GE(s.Cols.size(), 3u);
  EXPECT_FLOAT_EQ(s.Cols[0].Width, 80);
  EXPECT_EQ(s.Rows[4].Height, 300);
  EXPECT_EQ(s.Rows[4].StyleWord, 0x0F);
  EXPECT_TRUE(s.ShowHeaders);
}

TEST(XLSWorkbook, TruncatedRecordKeepsWhatWasRead) {
  TBiff b;
  b.BOF(0x10);
  b.Row(1, 1);
  b.Data.insert(b.Data.end(), {0x55, 0x00, 0x10, 0x00, 7});  // DEFCOLWIDTH cut after one byte
  auto doc = Load(b.Data);
  ASSERT_EQ(doc->Records.size(), 3u);
  EXPECT_EQ(doc->Records[2]->Size, 16);
  EXPECT_EQ(doc->Records[2]->Data.size(), 1u);
  EXPECT_EQ(doc->DefaultColWidth, 56);
  EXPECT_EQ(doc->GetSheet(0)->RowCount, 2);
}

TEST(XLSWorkbook, LookupsOfXFFontAndContinue) {
  TBiff b;
  b.BOF(0x10);
  for (uint8_t i = 0; i < 6; ++i) b.Rec(0x0031, {i});
  b.Rec(0x00E0, {1});
  b.Rec(0x003C, {2});
  b.Rec(0x003C, {3});
  b.Rec(0x00E0, {4});
  Bytes ext(16, 0);
  ext[14] = 1;
  b.Rec(0x087D, ext);
  auto doc = Load(b.Data);
  ASSERT_NE(doc->XFRecord(1), nullptr);
  EXPECT_EQ(doc->XFRecord(1)->Data[0], 4);
  EXPECT_EQ(doc->XFRecord(2), nullptr);
  ASSERT_NE(doc->XFRecord(0)->Continuation, nullptr);
  ASSERT_NE(doc->XFRecord(0)->Continuation->Continuation, nullptr);
  EXPECT_EQ(doc->XFRecord(0)->Continuation->Continuation->Data[0], 3);
  EXPECT_EQ(doc->FontRecord(3)->Data[0], 3);
  EXPECT_EQ(doc->FontRecord(5)->Data[0], 4);  // index 4 does not exist
  EXPECT_EQ(doc->FontRecord(6)->Data[0], 5);
  EXPECT_EQ(doc->FontRecord(7), nullptr);
  ASSERT_NE(doc->XFExtRecord(1), nullptr);
  EXPECT_EQ(doc->XFExtRecord(0), nullptr);
}

}  // namespace
}  // namespace qv
