/*
 * Checks the conversions of lengths to pixels, page sizes to CSS names, colours to blends and
 * bytes to text, mostly with tables of borderline values where rounding or matching changes the
 * answer. The checks stand alone, except that each stream read goes on from the position the one
 * before it left.
 */
#include "office/office_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

TEST(OfficeConversions, LengthUnits) {
  struct {
    int32_t In, Twips, EMU;
  } cases[] = {{1440, 96, 0}, {22, 1, 0}, {0, 0, 0}, {-22, -1, 0}, {914400, 60960, 96}, {4762, 317, 0},
               {4763, 318, 1}, {14287, 952, 1}, {-914400, -60960, -96}};
  // Twips are divided by 15 and EMU by 9525: 4762 / 9525 is 0.49995 and gives 0, 4763 / 9525 is
  // 0.50005 and gives 1.
  for (const auto& c : cases) {
    EXPECT_EQ(TwipstoPixels(c.In), c.Twips) << c.In;
    EXPECT_EQ(EMUtoPixels(c.In), c.EMU) << c.In;
  }
  // Halves go to the even neighbour: 7.5 twips-pixels and 0.5 EMU-pixels.
  EXPECT_EQ(TwipstoPixels(7 * 15 + 7), 7);
  EXPECT_EQ(TwipstoPixels(112 + 1), 8);
  EXPECT_EQ(EMUtoPixels(9525 / 2 + 9525 * 2), 2);
  EXPECT_NEAR(EMUtoPixelsF(4762), 4762.0 / 9525.0, 1e-6);  // about 0.4999, not rounded
}

TEST(OfficeConversions, PageSizeCSS) {
  struct {
    float W, H;
    const char16_t* CSS;
  } cases[] = {{794, 1123, u"A4 portrait"},    {1123, 794, u"A4 landscape"},   {796, 1125, u"A4 portrait"},
               {800, 600, u"800px 600px"},     {816, 1054, u"letter portrait"}, {816, 1346, u"legal portrait"},
               {794, 559, u"A5 landscape"},    {797, 1123, u"797px 1123px"},   {1632.4f, 1056, u"ledger landscape"},
               {100.5f, 50.5f, u"100px 50px"}};
  // A size slightly off still gets its name: 796 by 1125 is 2 pixels over A4 each way and matches,
  // while a width of 797 is 3 over and is written in pixels.
  for (const auto& c : cases) EXPECT_TRUE(PageSizeCSS(c.W, c.H) == c.CSS) << c.W << "x" << c.H;
}

TEST(OfficeConversions, Colours) {
  EXPECT_EQ(RGBtoColor(0x12, 0x34, 0x56), 0x123456u);
  // Each channel, alpha included, is mixed on its own: 255 * 0.5 + 0 * 0.5 is 127.5, which rounds
  // to 128, or 0x80.
  EXPECT_EQ(BlendColors(0xFF0000FF, 0x00FF0000, 0.5f), 0x80800080u);
  EXPECT_EQ(BlendColors(0xFF0000FF, 0x00FF0000, 1.0f), 0xFF0000FFu);
  EXPECT_EQ(BlendColors(0xFF0000FF, 0x00FF0000, 0.0f), 0x00FF0000u);
  EXPECT_EQ(BlendByte(255, 255, 1.2f), 255);
  // Factors outside 0..1 that would go below zero are clamped there.
  EXPECT_EQ(BlendByte(0, 255, 1.5f), 0);
  EXPECT_EQ(BlendByte(255, 0, -0.5f), 0);
  EXPECT_EQ(BlendColors(0x00000000, 0xFFFFFFFF, 1.5f), 0x00000000u);
}

TEST(OfficeConversions, ByteDecoding) {
  const TBytes five{'a', 'b', 'c', 'd', 0xE9};
  // A count of -1 takes the rest, a count of 100 is cut to the 2 bytes left, and a start past the
  // end gives an empty string.
  EXPECT_TRUE(BytestoString(five, 1252, 2, -1) == u"cd\u00E9");
  EXPECT_TRUE(BytestoString(five, 1252, 0, 2) == u"ab");
  EXPECT_TRUE(BytestoString(five, 1252, 3, 100) == u"d\u00E9");
  EXPECT_TRUE(BytestoString(five, 1252, 9, 1).empty());
  const TBytes utf8{0xC3, 0xA9, 'x'};
  EXPECT_TRUE(BytestoString(utf8, 65001, 0, -1) == u"\u00E9x");
  EXPECT_TRUE(ASCIIBytestoString(five, 1, 3) == u"bcd");

  const std::string raw = "hello\xE9";
  rtl::TPointerStream s(raw.data(), int64_t(raw.size()));
  s.SetPosition(1);
  EXPECT_TRUE(ReadStreamString(s, 3, 0) == u"ell");
  EXPECT_EQ(s.Position(), 4);
  // A count from a file beyond the stream's end decodes only what is there.
  EXPECT_TRUE(ReadStreamString(s, 0x7FFFFFFF, 1252) == u"o\u00E9");
  EXPECT_TRUE(ReadStreamString(s, 10, 1252).empty());
}

}  // namespace
}  // namespace qv
