/*
 * Checks the lowest layer of binary workbook reading. ReadRecordHeader moves a position past a
 * record's type and size; a TBiff12Record then walks the data, and ReadBiff12Color takes a colour
 * from it. Packed RK numbers are tested for both their value and their text. Many cases sit at an
 * edge, such as cut-off headers and counts larger than the record.
 */
#include "formats/spreadsheet/xlsb_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlsb_fixture.h"

namespace qv {
namespace {

// Each byte gives seven bits, low ones first, and its top bit announces another: 94 01 is 0x14 +
// (1 << 7) = 148. The type ends after two bytes even if the second has its top bit set, and the
// size after four.
TEST(XLSBRecords, HeaderTypeAndSize) {
  struct TCase {
    std::vector<uint8_t> Bytes;
    bool Ok;
    uint32_t Type, Size;
    size_t Pos;
  } cases[] = {
      {{0x94, 0x01, 0x08}, true, 148, 8, 3},
      {{0x05, 0x80, 0x01}, true, 5, 128, 3},
      {{0x00, 0x00}, true, 0, 0, 2},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0x3FFF, 0xFFFFFFF, 6},
      {{0x94}, false, 0, 0, 0},
      {{0x01, 0x80}, false, 0, 0, 0},
      {{}, false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    size_t pos = 0;
    uint32_t type = 0, size = 0;
    ASSERT_EQ(ReadRecordHeader(c.Bytes.data(), c.Bytes.size(), pos, type, size), c.Ok) << c.Bytes.size();
    if (!c.Ok) continue;
    EXPECT_EQ(type, c.Type);
    EXPECT_EQ(size, c.Size);
    EXPECT_EQ(pos, c.Pos);
  }
}

TEST(XLSBRecords, RKNumbers) {
  struct TCase {
    uint32_t RK;
    const char16_t* Text;
    double Value;
  } cases[] = {
      {uint32_t(-1 * 4) | 2, u"-1", -1},
      {uint32_t(-1 * 4) | 3, u"-0.01", -0.01},
      {0x3FF00000u, u"1", 1},
      {0x3FF00001u, u"0.01", 0.01},
      {uint32_t(12345 * 4) | 2, u"12345", 12345},
      {0x3FF80000u, u"1.5", 1.5},
  };
  for (const TCase& c : cases) {
    double v = 0;
    EXPECT_EQ(RKNumberText(c.RK, v), c.Text) << std::hex << c.RK;
    EXPECT_DOUBLE_EQ(v, c.Value) << std::hex << c.RK;
  }
  EXPECT_EQ(Biff12NumberText(1.0 / 3), u"0.333333");
  EXPECT_EQ(Biff12NumberText(11.25, 2), u"11.25");
  EXPECT_EQ(Biff12NumberText(10.5 / 20 * 20, 2), u"10.5");
}

TEST(XLSBRecords, ReadsStayInsideTheRecord) {
  std::string d;
  qvtest::Le32(d, uint32_t(-1));           // the empty string
  qvtest::Le32(d, 1000);                   // a count far beyond the record
  d += std::string("a\0b\0", 4);
  TBiff12Record r(reinterpret_cast<const uint8_t*>(d.data()), d.size());
  EXPECT_EQ(r.WideString(), u"");
  EXPECT_EQ(r.WideString(), u"ab");
  EXPECT_EQ(r.Pos(), r.Size());
  // Reads at the end of the record give zero or an empty string.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.WideString(), u"");

  const std::string c = qvtest::Color(2, 0, 0x12, 0x34, 0x56, 0xFF);
  TBiff12Record cr(reinterpret_cast<const uint8_t*>(c.data()), c.size());
  const TBiff12Color color = ReadBiff12Color(cr);
  EXPECT_EQ(color.Type, 2);
  EXPECT_EQ(color.Red, 0x12);
  EXPECT_EQ(color.Green, 0x34);
  EXPECT_EQ(color.Blue, 0x56);
  EXPECT_EQ(color.Alpha, 0xFF);
}

}  // namespace
}  // namespace qv
