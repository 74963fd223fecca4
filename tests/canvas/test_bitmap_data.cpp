/*
 * Checks THtBitmapData, a pixel buffer of 1 to 48 bits per pixel, by loading small byte rows or
 * setting pixels, running one operation and comparing pixels, raw row bytes or exceptions. The
 * expected values pin down the memory layout the operations share: rows padded to four bytes, the
 * leftmost pixel in the high bits below 8 bits, the low byte first from 16 bits up. Most
 * operations change the bitmap in place, and some change its depth too, so the order of calls
 * within a test matters. CMYKToColor is also checked alone, before the bitmap operation that
 * converts whole rows.
 */
#include "canvas/bitmap_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rtl/exceptions.h"

using namespace qv;

namespace {

TSharedBytes Bytes(std::initializer_list<uint8_t> b) { return std::make_shared<TBytes>(b); }

// Goes through GetPixel and so sees no padding; tests that care about padding or bit order read
// Data() or GetScanLine() instead.
uint32_t Px(const THtBitmapData& b, int x, int y) { return b.GetPixel(x, y); }

// A colour space that marks what it converts, to see which samples reach it.
class TTagSpace : public THtColorSpace {
 public:
  // Counts conversions, which shows how far the caller caches or tabulates colours.
  int Calls = 0;
  uint32_t ConvertColor(uint32_t c) override {
    ++Calls;
    // The exclusive or maps different colours to different results, so a skipped or doubled
    // conversion shows up in the pixel. Alpha is forced to opaque.
    return 0xFF000000u | ((c & 0xFFFFFF) ^ 0x00ABCDEF);
  }
  bool IsIdentity() override { return false; }
};

}  // namespace

// A row takes its bits rounded up to whole 32-bit words: 33 pixels of 1 bit need two words, so 8
// bytes, while 2 pixels of 48 bits fill exactly three, so 12. Width 0 is valid and gives 0, but
// depths 0 and 49 are refused.
TEST(BitmapData, StrideRule) {
  struct Case {
    int w, bits, stride;
  } cases[] = {{1, 1, 4}, {3, 24, 12}, {5, 8, 8}, {0, 32, 0}, {33, 1, 8}, {7, 4, 4}, {9, 4, 8}, {2, 48, 12}};
  for (auto c : cases) EXPECT_EQ(THtBitmapData::CalcStride(c.w, c.bits), c.stride) << c.w << "x" << c.bits;
  EXPECT_THROW(THtBitmapData::CalcStride(4, 0), rtl::EAssertionFailed);
  EXPECT_THROW(THtBitmapData::CalcStride(4, 49), rtl::EAssertionFailed);
}

TEST(BitmapData, SetDataSharesRowsOfStrideLength) {
  auto rows = MakeSharedBytes(8);  // 2 x 2 of 8 bits: stride 4
  (*rows)[0] = 0x0F;
  THtBitmapData b;
  b.SetData(rows, 2, 2, 8);
  // The array already holds 4 bytes per row, so the bitmap keeps the caller's array and takes no
  // copy.
  EXPECT_EQ(b.Data().get(), rows.get());
  b.InvertComponents();
  EXPECT_EQ((*rows)[0], 0xF0);  // seen through the caller's array
  // Byte 7 is padding of the second row, so the inversion runs over whole rows, not just over
  // pixels.
  EXPECT_EQ((*rows)[7], 0xFF);
}

TEST(BitmapData, SetDataPadsShortRowsAndFails) {
  THtBitmapData b;
  // 6 bytes over 2 rows give 3 per row, less than the stride of 4, so the rows are copied into
  // padded ones. Without that, pixel (0, 1) would read 5 instead of 4.
  b.SetData(Bytes({1, 2, 3, 4, 5, 6}), 3, 2, 8);  // unpadded rows of 3
  EXPECT_EQ(b.Stride(), 4);
  EXPECT_EQ(Px(b, 2, 0), 3u);
  EXPECT_EQ(Px(b, 0, 1), 4u);
  EXPECT_EQ((*b.Data())[3], 0);
  // The row length comes from dividing the array size by the height, hence the division error for
  // height 0. The next case has 2 bytes for 4 rows, too few for the pixels.
  EXPECT_THROW(b.SetData(Bytes({1}), 1, 0, 8), rtl::EDivByZero);
  EXPECT_THROW(b.SetData(Bytes({1, 2}), 4, 4, 8), rtl::EAssertionFailed);
  EXPECT_THROW(b.SetData(Bytes({1, 2, 3, 4}), 1, 1, 0), rtl::EAssertionFailed);
}

TEST(BitmapData, FortyEightBitsBecomeOpaqueThirtyTwo) {
  // one pixel: components 0x1234, 0x5678, 0x9ABC (little-endian)
  THtBitmapData b;
  b.SetData(Bytes({0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0, 0}), 1, 1, 48);
  EXPECT_EQ(b.PixelBits(), 32);
  EXPECT_EQ(b.Stride(), 4);
  // Each component keeps its high byte: 0x12, 0x56 and 0x9A. The first lands in the lowest byte,
  // the third in bits 16 to 23, and alpha is set to 0xFF.
  EXPECT_EQ(Px(b, 0, 0), 0xFF9A5612u);
  b.ConverttoMask();  // a 32-bit operation applies
  EXPECT_EQ(b.PixelBits(), 8);
}

TEST(BitmapData, PixelAccessOutsideReadsZero) {
  THtBitmapData b(3, 2, 1);
  b.SetPixel(2, 1, 1);
  EXPECT_EQ(Px(b, 2, 1), 1u);
  // Column 2 counts from the high bit: 0x80 shifted right by 2 is 0x20.
  EXPECT_EQ(b.GetScanLine(1)[0], 0x20);
  // Column 3 would still fall inside the row's first byte, so the check must use the width and not
  // the stride; the zero scan line below proves that nothing was written.
  b.SetPixel(3, 0, 1);
  b.SetPixel(-1, 0, 1);
  EXPECT_EQ(Px(b, 3, 0), 0u);
  EXPECT_EQ(b.GetScanLine(0)[0], 0);
  THtBitmapData c(2, 1, 24);
  c.SetPixel(1, 0, 0x123456);
  EXPECT_EQ(Px(c, 1, 0), 0x123456u);
  // Pixel 1 starts at byte 3, and its low byte 0x56 comes first.
  EXPECT_EQ(c.GetScanLine(0)[3], 0x56);
}

TEST(BitmapData, Convertto32WithoutColourSpace) {
  THtBitmapData b;
  // Two little-endian words, 0x7FFF and 0x001F: five bits per component, so the first is white and
  // the second has only its low field full.
  b.SetData(Bytes({0xFF, 0x7F, 0x1F, 0x00}), 2, 1, 16);
  b.Convertto32();
  EXPECT_EQ(b.PixelBits(), 32);
  EXPECT_EQ(Px(b, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(b, 1, 0), 0xFF0000FFu);  // the low field is byte 0 (blue in a DIB)

  THtBitmapData one;
  one.SetData(Bytes({0x40, 0, 0, 0}), 2, 1, 1);
  one.Convertto32();
  EXPECT_EQ(Px(one, 0, 0), 0xFF000000u);
  EXPECT_EQ(Px(one, 1, 0), 0xFFFFFFFFu);

  // 4 bits: first pixel in the high nibble, values spread over 0..255.
  THtBitmapData four;
  four.SetData(Bytes({0xF1, 0, 0, 0}), 2, 1, 4);
  four.Convertto32();
  EXPECT_EQ(Px(four, 0, 0), 0xFFFFFFFFu);
  // A 4-bit value is multiplied by 17, so 15 becomes 255 and 1 becomes 0x11.
  EXPECT_EQ(Px(four, 1, 0), 0xFF111111u);

  THtBitmapData grey;
  grey.SetData(Bytes({0x80, 0, 0, 0}), 1, 1, 8);
  grey.Convertto32();
  EXPECT_EQ(Px(grey, 0, 0), 0xFF808080u);

  THtBitmapData rgb;
  rgb.SetData(Bytes({1, 2, 3, 0}), 1, 1, 24);
  rgb.Convertto32();
  EXPECT_EQ(Px(rgb, 0, 0), 0xFF030201u);
}

TEST(BitmapData, Convertto32ThroughColourSpace) {
  TTagSpace cs;
  THtBitmapData b;
  // a run of equal 24-bit pixels costs one conversion beyond the cached start
  b.SetData(Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0}), 4, 1, 24);
  b.Convertto32(&cs);
  EXPECT_EQ(Px(b, 0, 0), 0xFF030201u ^ 0x00ABCDEF);
  EXPECT_EQ(Px(b, 3, 0), 0xFF000000u ^ 0x00ABCDEF);
  // Only the previous colour is remembered, so the last pixel is converted again although the
  // cache started with the same 0.
  EXPECT_EQ(cs.Calls, 3);  // the cached colour of 0, one of the run of 0x030201 and the last pixel

  TTagSpace cs8;
  THtBitmapData g;
  g.SetData(Bytes({5, 0, 0, 0}), 1, 1, 8);
  g.Convertto32(&cs8);
  // The table covers every possible 8-bit value, so even this single pixel costs 256 conversions.
  EXPECT_EQ(cs8.Calls, 256);  // a table built once
  EXPECT_EQ(Px(g, 0, 0), 0xFF000000u | (0x050505 ^ 0xABCDEF));
}

TEST(BitmapData, ApplyMaskDepths) {
  // 1 bit: set bit is transparent.
  THtBitmapData b(2, 1, 32);
  b.Clear(0xFF102030);
  THtBitmapData m;
  m.SetData(Bytes({0x80, 0, 0, 0}), 2, 1, 1);
  b.ApplyMask(m);
  // Only alpha changes; the colour under a transparent pixel stays and is not premultiplied.
  EXPECT_EQ(Px(b, 0, 0), 0x00102030u);
  EXPECT_EQ(Px(b, 1, 0), 0xFF102030u);

  // 2 and 4 bits: first sample in the high bits, scaled to 0..255.
  THtBitmapData c(4, 1, 32);
  THtBitmapData m2;
  m2.SetData(Bytes({0x1B, 0, 0, 0}), 4, 1, 2);  // 00 01 10 11
  c.ApplyMask(m2);
  EXPECT_EQ(Px(c, 0, 0) >> 24, 0u);
  // Two bits are scaled by 85 (1 gives 85, 2 gives 170), and the four bits further down by 17, so
  // 3 gives 51.
  EXPECT_EQ(Px(c, 1, 0) >> 24, 85u);
  EXPECT_EQ(Px(c, 2, 0) >> 24, 170u);
  EXPECT_EQ(Px(c, 3, 0) >> 24, 255u);
  EXPECT_EQ(m2.PixelBits(), 8);  // the mask was unpacked in place

  THtBitmapData d(2, 1, 32);
  THtBitmapData m4;
  m4.SetData(Bytes({0xF3, 0, 0, 0}), 2, 1, 4);
  d.ApplyMask(m4);
  EXPECT_EQ(Px(d, 0, 0) >> 24, 255u);
  EXPECT_EQ(Px(d, 1, 0) >> 24, 51u);

  // The mask is scaled to the buffer.
  THtBitmapData e(4, 2, 32);
  THtBitmapData m8;
  m8.SetData(Bytes({10, 200, 0, 0}), 2, 1, 8);
  e.ApplyMask(m8);
  // The mask itself is resized, so a caller that needs it unchanged must pass a copy. Columns 0
  // and 1 repeat the sample 10, columns 2 and 3 the sample 200.
  EXPECT_EQ(m8.Width(), 4);
  EXPECT_EQ(Px(e, 1, 1) >> 24, 10u);
  EXPECT_EQ(Px(e, 3, 0) >> 24, 200u);
}

TEST(BitmapData, Convertto32Mask) {
  THtBitmapData b;
  b.SetData(Bytes({1, 2, 3, 4, 5, 6, 0, 0}), 2, 1, 24);
  THtBitmapData m;
  m.SetData(Bytes({0x40, 0, 0, 0}), 2, 1, 1);
  b.Convertto32Mask(m);
  EXPECT_EQ(b.PixelBits(), 32);
  EXPECT_EQ(Px(b, 0, 0), 0xFF030201u);
  // Bit 0x40 belongs to the second pixel, which gets alpha 0 and keeps its colour.
  EXPECT_EQ(Px(b, 1, 0), 0x00060504u);

  THtBitmapData c;
  c.SetData(Bytes({1, 2, 3, 0}), 1, 1, 24);
  THtBitmapData m4;
  m4.SetData(Bytes({0xF0, 0, 0, 0}), 1, 1, 4);
  // Unlike ApplyMask, this call refuses a 4-bit mask. The message is compared too, which
  // EXPECT_THROW cannot do.
  try {
    c.Convertto32Mask(m4);
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Mask bits 4");
  }
}

TEST(BitmapData, CMYKCorners) {
  EXPECT_EQ(CMYKToColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(CMYKToColor(0xFFFFFFFF), 0xFF000000u);
  // Cyan is the lowest byte and black the highest. 0.6784 * 255 is 172.99, cut to 172 (0xAC);
  // rounding would give 0xAD.
  EXPECT_EQ(CMYKToColor(0x000000FF), 0xFF00ACEFu);  // pure cyan: 0, 0.6784, 0.9373, truncated
  EXPECT_EQ(CMYKToColor(0xFF000000), 0xFF231F20u);  // pure black: 0.1373, 0.1216, 0.1255
  // Half cyan: the mean of white and cyan.
  uint32_t half = CMYKToColor(0x00000080);
  EXPECT_NEAR(double((half >> 16) & 0xFF), 127, 1);
  EXPECT_NEAR(double(half & 0xFF), 0.5 * 255 + 127.5 * 0.9373 - 0.5, 1.5);

  THtBitmapData b(3, 1, 32);
  b.SetPixel(2, 0, 0xFFFFFFFF);
  b.CMYKtoRGBA();
  // Pixels never set hold 0, which means no ink and so turns white.
  EXPECT_EQ(Px(b, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(b, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(b, 2, 0), 0xFF000000u);
}

TEST(BitmapData, CombineEdges) {
  // 24 bits: X = -3 takes the source columns from 3 on.
  THtBitmapData dst(4, 1, 24), src(5, 1, 24);
  for (int x = 0; x < 5; ++x) src.SetPixel(x, 0, uint32_t(x + 1) * 0x010101);
  dst.Combine(src, -3, 0, poCopy);
  EXPECT_EQ(Px(dst, 0, 0), 0x040404u);
  EXPECT_EQ(Px(dst, 1, 0), 0x050505u);
  // Source columns 3 and 4 fill the first two pixels; from column 2 on the source has ended and
  // the target stays as it was.
  EXPECT_EQ(Px(dst, 2, 0), 0u);

  // 1 bit: the bits beside the placed rectangle in the same bytes stay.
  THtBitmapData d1(16, 2, 1), s1(3, 1, 1);
  d1.Clear(1);
  s1.Clear(0);
  // Three zero bits at column 6 cover the last two bits of byte 0 and the first of byte 1: 0xFF
  // becomes 0xFC and 0x7F.
  d1.Combine(s1, 6, 1, poAnd);
  EXPECT_EQ(d1.GetScanLine(1)[0], 0xFC);
  EXPECT_EQ(d1.GetScanLine(1)[1], 0x7F);
  EXPECT_EQ(d1.GetScanLine(0)[0], 0xFF);
  THtBitmapData d2(16, 1, 1), s2(3, 1, 1);
  s2.Clear(1);
  d2.Combine(s2, 6, 0, poCopy);
  EXPECT_EQ(d2.GetScanLine(0)[0], 0x03);
  EXPECT_EQ(d2.GetScanLine(0)[1], 0x80);
  d2.Combine(s2, 6, 0, poXor);
  EXPECT_EQ(d2.GetScanLine(0)[0], 0x00);
  // Only columns 14 and 15 lie inside. Their bits are 0, and NOT (0 XOR 1) is 0 again.
  d2.Combine(s2, 14, 0, poNXor);  // reaches past the right edge
  EXPECT_EQ(d2.GetScanLine(0)[1], 0x00);
  THtBitmapData wrong(1, 1, 8);
  EXPECT_THROW(d2.Combine(wrong, 0, 0, poOr), rtl::EAssertionFailed);
}

TEST(BitmapData, Resize) {
  THtBitmapData rgb(2, 2, 24);
  rgb.Resize(4, 4);
  EXPECT_EQ(rgb.Width(), 2);  // 24 bits are not scaled

  THtBitmapData b;
  b.SetData(Bytes({1, 2, 0, 0, 3, 4, 0, 0}), 2, 2, 8);
  b.Resize(4, 4);
  EXPECT_EQ(b.Stride(), 4);
  EXPECT_EQ(Px(b, 0, 0), 1u);
  EXPECT_EQ(Px(b, 1, 0), 1u);
  EXPECT_EQ(Px(b, 2, 0), 2u);
  EXPECT_EQ(Px(b, 3, 3), 4u);

  THtBitmapData four;
  four.SetData(Bytes({0x12, 0x34, 0, 0}), 4, 1, 4);
  four.Resize(2, 1);
  // Halving the width takes columns 0 and 2 of the pixels 1, 2, 3, 4, packed as 0x13.
  EXPECT_EQ(four.GetScanLine(0)[0], 0x13);

  THtBitmapData one;
  one.SetData(Bytes({0xA0, 0, 0, 0}), 3, 1, 1);  // 1 0 1
  one.Resize(6, 1);
  EXPECT_EQ(one.GetScanLine(0)[0], 0xCC);  // 110011, the rest 0

  THtBitmapData wide(3, 1, 32);
  for (int x = 0; x < 3; ++x) wide.SetPixel(x, 0, uint32_t(x));
  wide.Resize(2, 1);  // columns 0 and round(1.5) = 2
  EXPECT_EQ(Px(wide, 0, 0), 0u);
  EXPECT_EQ(Px(wide, 1, 0), 2u);
}

TEST(BitmapData, ColourMasksAndFlip) {
  THtBitmapData b(2, 1, 32);
  b.SetPixel(0, 0, 0xFF050A08);
  b.SetPixel(1, 0, 0xFF0B0000);
  // The bounds are inclusive: green 0x0A is exactly 10 and still matches. The second pixel has red
  // 11, and one component outside the range is enough to keep it opaque.
  b.ApplyColorRangeMask(0, 10, 0, 10, 0, 10);
  EXPECT_EQ(Px(b, 0, 0) >> 24, 0u);
  EXPECT_EQ(Px(b, 1, 0) >> 24, 255u);

  THtBitmapData m;
  m.SetData(Bytes({0x80, 0, 0, 0}), 2, 1, 1);
  m.ApplyColorMask(0xFF00FF00);
  EXPECT_EQ(m.PixelBits(), 32);
  EXPECT_EQ(Px(m, 0, 0), 0x0000FF00u);
  EXPECT_EQ(Px(m, 1, 0), 0xFF00FF00u);

  THtBitmapData f;
  f.SetData(Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), 1, 3, 8);
  f.FlipVertical();
  EXPECT_EQ(Px(f, 0, 0), 3u);
  EXPECT_EQ(Px(f, 0, 2), 1u);
  // Rows shared with another holder are flipped into rows of the bitmap's own.
  auto shared = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  THtBitmapData g;
  g.SetData(shared, 1, 4, 8);
  // The local pointer still holds the array, so the flip must not write to it, whereas
  // InvertComponents above does change a shared array.
  g.FlipVertical();
  EXPECT_EQ(Px(g, 0, 0), 4u);
  EXPECT_EQ(Px(g, 0, 1), 3u);
  EXPECT_EQ(Px(g, 0, 3), 1u);
  EXPECT_EQ((*shared)[0], 1u);
  EXPECT_EQ((*shared)[12], 4u);

  THtBitmapData s;
  s.SetData(Bytes({1, 2, 3, 4}), 1, 1, 32);
  s.BGRtoRGB();
  EXPECT_EQ(Px(s, 0, 0), 0x04010203u);
  s.ConverttoMask();
  // Mask rows are packed without padding, an exception to the four-byte stride, so code reading a
  // mask must use Stride().
  EXPECT_EQ(s.Stride(), 1);
  EXPECT_EQ(Px(s, 0, 0), 4u);
}

TEST(BitmapData, CropHonoursLeftAtEveryDepth) {
  THtBitmapData b;
  b.SetData(Bytes({1, 2, 3, 0, 4, 5, 6, 0}), 3, 2, 8);
  b.Crop(TRect(1, 1, 3, 2));
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(Px(b, 0, 0), 5u);
  EXPECT_EQ(Px(b, 1, 0), 6u);

  THtBitmapData one;
  one.SetData(Bytes({0x35, 0x80, 0, 0}), 9, 1, 1);  // 0011 0101 1
  one.Crop(TRect(2, 0, 9, 1));
  // Dropping the first two bits shifts the rest across the byte border: the ninth pixel, alone in
  // byte 1, moves into byte 0.
  EXPECT_EQ(one.GetScanLine(0)[0], 0xD6);  // 1101 011

  THtBitmapData four;
  four.SetData(Bytes({0x12, 0x34, 0, 0}), 4, 1, 4);
  four.Crop(TRect(1, 0, 4, 1));
  EXPECT_EQ(four.GetScanLine(0)[0], 0x23);
  EXPECT_EQ(four.GetScanLine(0)[1], 0x40);
  EXPECT_THROW(four.Crop(TRect(0, 0, 9, 1)), rtl::EAssertionFailed);
}

TEST(BitmapData, ClearAndSizes) {
  THtBitmapData b(9, 2, 1);
  b.Clear(7);
  // For 1 bit a nonzero value such as 7 sets whole bytes, padding included; byte 7 is padding of
  // the second row.
  EXPECT_EQ((*b.Data())[7], 255);
  b.SetWidth(40);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(b.Data()->size(), 16u);
  b.SetHeight(3);
  EXPECT_EQ(b.Data()->size(), 24u);
  THtBitmapData e(0, 0, 1);
  e.Convertto32();
  EXPECT_EQ(e.PixelBits(), 1);  // width 0 stays
}
