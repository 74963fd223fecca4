// Byte-order helpers, the bounded reader and the hexadecimal readers.
#include <gtest/gtest.h>

#include "fonts/font_stream.h"

using namespace qv;

TEST(FontStream, SwapArraysReverseEachWord) {
  uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The count is in words, not bytes: three 16-bit words cover six bytes, and 7 and 8 stay as they
  // are.
  SwapArray16(b, 3);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 7, 8}));
  uint8_t c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapArray32(c, 2);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_EQ(SwapInt64(0x0102030405060708ull), 0x0807060504030201ull);
}

TEST(FontStream, TagsAreMostSignificantByteFirst) {
  EXPECT_EQ(MakeTag("cmap"), 0x636D6170u);
  EXPECT_EQ(MakeTag("CFF"), 0x43464620u);  // padded with a blank
  EXPECT_EQ(TagToString(0x4F532F32), u"OS/2");
}

TEST(FontStream, ReaderStopsAtTheEndAndSaysSo) {
  const uint8_t d[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  TFontDataReader r(d, 5);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_FALSE(r.Overrun());
  EXPECT_EQ(r.U16(), 0u);  // one byte left: nothing read
  EXPECT_TRUE(r.Overrun());
  // The failed U16 began at 4 with one byte left, yet the position is now the end.
  EXPECT_EQ(r.Position(), 5u);
  // Seeking back makes data readable again after an overrun. From 1, five bytes leave four,
  // however many are asked for.
  r.Seek(1);
  EXPECT_EQ(r.Bytes(100).size(), 4u);
}

TEST(FontStream, StreamReadsZeroFillAndBoundAllocations) {
  const uint8_t d[3] = {0xAB, 0xCD, 0xEF};
  TPointerStream s(d, 3);
  EXPECT_EQ(ReadU16BE(s), 0xABCDu);
  // The U16 before took two bytes, so only 0xEF is left and lands in the highest byte.
  EXPECT_EQ(ReadU32BE(s), 0xEF000000u);  // short read: missing bytes are zero
  s.SetPosition(1);
  EXPECT_EQ(ReadBytesBounded(s, int64_t(1) << 40).size(), 2u);  // a huge count sizes nothing
}

TEST(FontStream, HexDigitsAndReadHex4) {
  EXPECT_EQ(HexDigitValue(u'7'), 7);
  EXPECT_EQ(HexDigitValue(u'b'), 11);
  EXPECT_EQ(HexDigitValue(u'F'), 15);
  EXPECT_EQ(HexDigitValue(u'g'), int32_t(u'g'));  // any other character: its own code
  const char* p = "20AC;";
  EXPECT_EQ(ReadHex4(p), 0x20ACu);
  // ReadHex4 moves the caller's pointer past the four digits.
  EXPECT_EQ(*p, ';');
  const Char* q = u"05d3";
  EXPECT_EQ(ReadHex4(q), 0x05D3u);
  // The position counts from 1: the fourth character starts "0041". Counted from 0, it would give
  // "0410".
  EXPECT_EQ(HexToIntAt(u"uni00410042", 4, 4), 0x41);
  // A start beyond the end gives 0.
  EXPECT_EQ(HexToIntAt(u"uni0041", 20, 4), 0);
}
