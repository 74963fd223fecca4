/*
 * Holds a picture as rows of raw samples and converts, masks, scales, flips, combines and crops
 * it. Pixels enter through SetData, directly or by way of LoadfromDIB, and the masking steps first
 * bring the bitmap to 32 bits with alpha in the fourth byte. One shared byte buffer plus width,
 * height, depth and stride describe the picture, and these must change together. Operations that
 * alter the layout build fresh rows and then swap them in, often through TakeRows, so the old rows
 * stay readable until the end. Others edit the buffer where it lies, and whoever shares it sees
 * the change.
 */
#include "canvas/bitmap_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/dib_reader.h"
#include "rtl/exceptions.h"

namespace qv {

// Rounds each component to a byte, the first in the low byte, and sets alpha to 255; the fourth
// argument plays no part. For example 0.5 gives 0.5 * 255 + 0.5 = 128. Components are expected in
// 0 to 1, as the mask keeps the low eight bits and does not clamp.
uint32_t THtColorSpace::ConvertFloat(double a, double b, double c, double d) {
  auto byte = [](double v) { return uint32_t(int64_t(v * 255 + 0.5)) & 0xFF; };
  return byte(a) | (byte(b) << 8) | (byte(c) << 16) | 0xFF000000u;
}

// Blends the 16 measured corner colours by multilinear interpolation. Cyan is the low byte of
// Value and black the high byte, while the result has blue in the low byte and red in the third.
// Full cyan alone, 0x000000FF, puts all weight on corner 8 and gives 0xFF00ACEF.
uint32_t CMYKToColor(uint32_t Value) {
  // Red, green and blue of the 16 corners of the CMYK cube, index c*8 + m*4 + y*2 + k.
  static const double Corners[16][3] = {
      {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.9490, 0},          {0.1098, 0.1020, 0},
      {0.9255, 0, 0.5490},      {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
      {0, 0.6784, 0.9373},      {0, 0.0588, 0.1412},      {0, 0.6510, 0.3137},      {0, 0.0745, 0},
      {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235}, {0, 0, 0}};
  double v[4] = {(Value & 0xFF) / 255.0, ((Value >> 8) & 0xFF) / 255.0, ((Value >> 16) & 0xFF) / 255.0,
                 ((Value >> 24) & 0xFF) / 255.0};
  double out[3] = {0, 0, 0};
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    for (int i = 0; i < 4; ++i) {
      // Bit 3 of the corner number belongs to cyan and bit 0 to black, matching the table's index.
      // Each ink contributes its amount or the remainder to 1, so the 16 weights add up to 1.
      bool one = (corner >> (3 - i)) & 1;
      w *= one ? v[i] : 1 - v[i];
    }
    for (int ch = 0; ch < 3; ++ch) out[ch] += w * Corners[corner][ch];
  }
  uint32_t rgb[3];
  for (int ch = 0; ch < 3; ++ch) rgb[ch] = uint32_t(std::min(out[ch], 1.0) * 255);
  return 0xFF000000u + (rgb[0] << 16) + (rgb[1] << 8) + rgb[2];
}

THtBitmapData::THtBitmapData(int32_t AWidth, int32_t AHeight, int32_t ABits)
    : FWidth(AWidth), FHeight(AHeight), FBits(ABits), FStride(CalcStride(AWidth, ABits)) {
  rtl::Assert(AWidth >= 0 && AHeight >= 0);
  FData = MakeSharedBytes(size_t(int64_t(FStride) * AHeight));
}

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and get 16. The
// sum is done in 64 bits so that width times depth can't overflow.
int32_t THtBitmapData::CalcStride(int32_t AWidth, int32_t ABits) {
  rtl::Assert(ABits >= 1 && ABits <= 48);
  int64_t bytes = (int64_t(AWidth) * ABits + 7) / 8;
  return int32_t((bytes + 3) & ~int64_t(3));
}

// Recomputes the stride and the buffer's length but moves no pixels, so after a change of stride
// the old bytes fall on other positions. Resize is the method that keeps the picture.
void THtBitmapData::SetWidth(int32_t Value) {
  FWidth = Value;
  FStride = CalcStride(Value, FBits);
  size_t n = size_t(int64_t(FHeight) * FStride);
  if (FData->size() != n) FData->resize(n);
}

// The stride stays, so the rows that remain keep their place; only the end of the buffer is cut or
// extended.
void THtBitmapData::SetHeight(int32_t Value) {
  FHeight = Value;
  size_t n = size_t(int64_t(Value) * FStride);
  if (FData->size() != n) FData->resize(n);
}

// Swaps in finished rows but leaves width and height alone, so the new rows must be laid out for
// the current size. The stride is passed in because some callers pack rows without padding, which
// CalcStride would not reproduce.
void THtBitmapData::TakeRows(TSharedBytes AData, int32_t ABits, int32_t AStride) {
  FData = std::move(AData);
  FBits = ABits;
  FStride = AStride;
}

// Samples are packed from the high bits down, and Bits must divide 8 so that none crosses a byte.
// With 2 bits, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
uint32_t THtBitmapData::SubByteSample(const uint8_t* Row, int32_t X, int32_t Bits) {
  int64_t bit = int64_t(X) * Bits;
  int shift = 8 - Bits - int(bit & 7);
  return (Row[bit >> 3] >> shift) & ((1u << Bits) - 1);
}

void THtBitmapData::SetSubByteSample(uint8_t* Row, int32_t X, int32_t Bits, uint32_t Value) {
  int64_t bit = int64_t(X) * Bits;
  int shift = 8 - Bits - int(bit & 7);
  // The mask protects the neighbouring samples in the byte and drops bits of Value that don't fit.
  uint8_t mask = uint8_t(((1u << Bits) - 1) << shift);
  Row[bit >> 3] = uint8_t((Row[bit >> 3] & ~mask) | ((Value << shift) & mask));
}

// The source's row length is not passed but worked out from the data's length, so tightly packed
// and padded input both work. Rows that already have the wanted stride are shared with the caller,
// not copied; later edits in place then reach the caller's bytes too.
void THtBitmapData::SetData(const TSharedBytes& AData, int32_t AWidth, int32_t AHeight, int32_t ABits) {
  FWidth = AWidth;
  FHeight = AHeight;
  if (AHeight == 0) throw rtl::EDivByZero("Division by zero");
  int64_t len = AData ? int64_t(AData->size()) : 0;
  int64_t srcRow = len / AHeight;
  // A quotient above four bytes per pixel can't be a row of up to 32 bits, so the length is taken
  // from the depth instead. Ten pixels of 48 bits in 60-byte rows exceed 40, and (480 + 7) / 8
  // gives 60 again.
  if (srcRow > int64_t(AWidth) * 4) srcRow = (int64_t(AWidth) * ABits + 7) / 8;
  int32_t target = std::min(ABits, 32);
  rtl::Assert(ABits > 0);
  FStride = CalcStride(AWidth, target);
  rtl::Assert(srcRow > 0);
  rtl::Assert(len >= int64_t(AHeight) * srcRow);
  if (srcRow == FStride) {
    FData = AData;
  } else {
    auto rows = MakeSharedBytes(size_t(int64_t(FStride) * AHeight));
    if (ABits <= 32) {
      // Copying the shorter of the two lengths adds or drops only row padding: 5 gray pixels in
      // 5-byte rows go into 8-byte rows, five bytes at a time.
      size_t n = size_t(std::min<int64_t>(srcRow, FStride));
      for (int32_t y = 0; y < AHeight; ++y)
        std::memcpy(rows->data() + int64_t(y) * FStride, AData->data() + int64_t(y) * srcRow, n);
    } else if (ABits == 48) {
      int64_t pixels = std::min<int64_t>(AWidth, srcRow / 6);
      for (int32_t y = 0; y < AHeight; ++y) {
        const uint8_t* s = AData->data() + int64_t(y) * srcRow;
        uint8_t* d = rows->data() + int64_t(y) * FStride;
        for (int64_t x = 0; x < pixels; ++x) {
          // Of each 16-bit sample only the second byte is kept, which is the high one in
          // little-endian order. The channel order stays and alpha becomes opaque.
          d[x * 4] = s[x * 6 + 1];
          d[x * 4 + 1] = s[x * 6 + 3];
          d[x * 4 + 2] = s[x * 6 + 5];
          d[x * 4 + 3] = 255;
        }
      }
    }
    FData = rows;
  }
  size_t want = size_t(int64_t(FStride) * AHeight);
  if (FData->size() != want) FData->resize(want);
  // 48-bit input is held as opaque 32-bit pixels, so the 32-bit operations apply to it.
  FBits = ABits == 48 ? 32 : ABits;
}

// ABits matters only for pictures of up to 8 bits, whose palette is resolved here to 24 bits or to
// one byte per pixel. Deeper ones keep the depth the reader delivered.
void THtBitmapData::LoadfromDIB(TStream& ST, const TSharedBytes& AData, int32_t ABits, bool AFlip) {
  TDIBHeader H = ReadDIBHeader(ST);
  TDIBPixels P = ReadDIBPixels(ST, H, AData);
  if (P.Bits == 32) {
    uint8_t* d = P.Rows->data();
    size_t n = P.Rows->size() & ~size_t(3);
    // The fourth byte is forced to 255, so whatever the bitmap stored there never acts as
    // transparency.
    for (size_t i = 3; i < n; i += 4) d[i] = 255;
  }
  // A top-down bitmap is already in the order a flip asks for.
  bool reverse = AFlip && !H.TopDown;
  SetData(P.Rows, H.Width, H.Height, P.Bits);
  // The rows are this bitmap's alone from here (unless the caller's bytes are), so a flip
  // can turn them where they lie.
  P.Rows.reset();
  if (H.BitCount > 8) {
    if (reverse) FlipVertical();
    return;
  }
  rtl::Assert(ABits == 8 || ABits == 24);
  THtBitmapData target(FWidth, FHeight, ABits);
  const std::vector<TDIBColor>& pal = H.Palette;
  TDIBColor none{};
  for (int32_t y = 0; y < FHeight; ++y) {
    // The flip of a palette picture happens during the lookup: with 10 rows, target row 0 reads
    // source row 9. No separate FlipVertical is needed.
    const uint8_t* s = GetScanLine(reverse ? FHeight - 1 - y : y);
    uint8_t* d = target.GetScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x) {
      uint32_t index = FBits == 8 ? s[x] : SubByteSample(s, x, FBits);
      // An index beyond the palette shows its first entry.
      const TDIBColor& c = index < pal.size() ? pal[index] : (pal.empty() ? none : pal[0]);
      if (ABits == 24) {
        // Red goes into the first byte, the order GetPixel returns in the low bits.
        d[x * 3] = c.Red;
        d[x * 3 + 1] = c.Green;
        d[x * 3 + 2] = c.Blue;
      } else {
        // One byte per pixel takes the palette's red alone, which equals the gray level when the
        // entry is gray.
        d[x] = c.Red;
      }
    }
  }
  TakeRows(target.FData, target.FBits, target.FStride);
}

// Positions outside the bitmap read as 0, and so does every pixel of a depth without a case here,
// such as 4 or 16 bits. A 0 is therefore not proof of a black pixel.
uint32_t THtBitmapData::GetPixel(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const uint8_t* row = GetScanLine(Y);
  switch (FBits) {
    case 1: return (row[X >> 3] >> (7 - (X & 7))) & 1;
    case 8: return row[X];
    case 24: return row[X * 3] | (row[X * 3 + 1] << 8) | (uint32_t(row[X * 3 + 2]) << 16);
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + int64_t(X) * 4, 4);
      return v;
    }
    default: return 0;
  }
}

// Mirrors GetPixel: positions outside and depths without a case are ignored silently. At 1 bit
// only the lowest bit of Value counts, so 2 clears the pixel.
void THtBitmapData::SetPixel(int32_t X, int32_t Y, uint32_t Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  uint8_t* row = GetScanLine(Y);
  switch (FBits) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (X & 7));
      row[X >> 3] = uint8_t((row[X >> 3] & ~bit) | ((Value & 1) ? bit : 0));
      break;
    }
    case 8: row[X] = uint8_t(Value); break;
    case 24:
      row[X * 3] = uint8_t(Value);
      row[X * 3 + 1] = uint8_t(Value >> 8);
      row[X * 3 + 2] = uint8_t(Value >> 16);
      break;
    case 32: std::memcpy(row + int64_t(X) * 4, &Value, 4); break;
    default: break;
  }
}

// Scales by picking the nearest source pixel, without blending. Depths other than 1, 4, 8 and 32
// return unchanged, so a caller can't assume the new size was taken.
void THtBitmapData::Resize(int32_t NewWidth, int32_t NewHeight) {
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 32) return;
  rtl::Assert(NewWidth >= 0 && NewHeight >= 0);
  int32_t stride = CalcStride(NewWidth, FBits);
  auto rows = MakeSharedBytes(size_t(int64_t(stride) * NewHeight));
  if (FWidth > 0 && FHeight > 0) {
    for (int32_t y = 0; y < NewHeight; ++y) {
      uint8_t* d = rows->data() + int64_t(y) * stride;
      if (FBits == 32) {
        // At 32 bits the source position is rounded, so the clamp is needed: going from 10 rows to
        // 20, row 19 maps to 9.5, which rounds to 10, one past the last. The other depths truncate
        // and can't pass the end.
        int64_t sy = std::min<int64_t>(int64_t(std::nearbyint(double(FHeight) * y / NewHeight)), FHeight - 1);
        const uint8_t* s = GetScanLine(int32_t(sy));
        float ratio = float(FWidth) / float(NewWidth);
        for (int32_t x = 0; x < NewWidth; ++x) {
          int64_t sx = std::min<int64_t>(int64_t(std::nearbyint(x * ratio)), FWidth - 1);
          std::memcpy(d + int64_t(x) * 4, s + sx * 4, 4);
        }
        continue;
      }
      const uint8_t* s = GetScanLine(int32_t(int64_t(FHeight) * y / NewHeight));
      if (FBits == 1 && NewWidth == FWidth) {
        std::memcpy(d, s, size_t(std::min(stride, FStride)));
        continue;
      }
      for (int32_t x = 0; x < NewWidth; ++x) {
        int32_t sx = int32_t(int64_t(FWidth) * x / NewWidth);
        if (FBits == 8) d[x] = s[sx];
        else SetSubByteSample(d, x, FBits, SubByteSample(s, sx, FBits));
      }
    }
  }
  FData = rows;
  FWidth = NewWidth;
  FHeight = NewHeight;
  FStride = stride;
}

// Writes the mask into the alpha bytes and leaves the colours as they are. The mask object itself
// is changed on the way: it is scaled to this bitmap's size, and one of 2 or 4 bits becomes 8-bit.
void THtBitmapData::ApplyMask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  if (AMask.FBits == 2 || AMask.FBits == 4) {
    // Unpacked in place into an 8-bit mask of Width bytes a row, first sample in the high
    // bits, the values spread over 0 to 255.
    int32_t bits = AMask.FBits;
    // The factors take the largest sample to 255: 3 * 85 and 15 * 17.
    uint32_t scale = bits == 2 ? 85 : 17;
    auto rows = MakeSharedBytes(size_t(int64_t(AMask.FWidth) * AMask.FHeight));
    for (int32_t y = 0; y < AMask.FHeight; ++y) {
      const uint8_t* s = AMask.GetScanLine(y);
      uint8_t* d = rows->data() + int64_t(y) * AMask.FWidth;
      for (int32_t x = 0; x < AMask.FWidth; ++x) d[x] = uint8_t(SubByteSample(s, x, bits) * scale);
    }
    AMask.TakeRows(rows, 8, AMask.FWidth);
  }
  if (AMask.FBits != 1 && AMask.FBits != 8 && AMask.FBits != 32) return;
  // A mask of another size (a 2- or 4-bit one is not scaled) covers only what it reaches.
  int32_t h = std::min(FHeight, AMask.FHeight), w = std::min(FWidth, AMask.FWidth);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = GetScanLine(y);
    const uint8_t* m = AMask.GetScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      uint8_t a;
      // A set bit in a 1-bit mask means transparent, whereas 8-bit values are used as alpha
      // directly. A 32-bit mask gives the first byte of each pixel.
      if (AMask.FBits == 1) a = ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
      else if (AMask.FBits == 8) a = m[x];
      else a = m[int64_t(x) * 4];
      d[int64_t(x) * 4 + 3] = a;
    }
  }
}

// A null or identity colour space means the plain conversion. Bitmaps already at 32 bits are
// recoloured in place; the other supported depths get new rows, and unsupported ones stay as they
// are, which is why callers test FBits afterwards.
void THtBitmapData::Convertto32(THtColorSpace* AColorSpace) {
  bool cs = AColorSpace && !AColorSpace->IsIdentity();
  if (FBits == 32) {
    if (cs) {
      // The last colour is remembered, so a run of equal pixels is converted once. Converting 0
      // beforehand makes the pair valid for the very first pixel.
      uint32_t lastIn = 0, lastOut = AColorSpace->ConvertColor(0);
      for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* row = GetScanLine(y);
        for (int32_t x = 0; x < FWidth; ++x) {
          uint32_t v;
          std::memcpy(&v, row + int64_t(x) * 4, 4);
          if (v != lastIn) lastIn = v, lastOut = AColorSpace->ConvertColor(v);
          std::memcpy(row + int64_t(x) * 4, &lastOut, 4);
        }
      }
    }
    return;
  }
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 16 && FBits != 24) return;
  if (FBits == 1 && FWidth == 0) return;
  int32_t stride = FWidth * 4;
  auto rows = MakeSharedBytes(size_t(int64_t(stride) * FHeight));
  uint32_t* out = reinterpret_cast<uint32_t*>(rows->data());
  // Spreads 5 bits over 8 without floating point: 0 gives 0, 16 gives 8455 >> 6 = 132 and 31 gives
  // 16360 >> 6 = 255.
  auto widen5 = [](uint32_t f) { return (f * 527 + 23) >> 6; };
  if (FBits == 1 || FBits == 4) {
    uint32_t table[16];
    int n = FBits == 1 ? 2 : 16;
    for (int v = 0; v < n; ++v) {
      // The colour space receives the raw sample, 0 to 1 or 0 to 15, not one spread over a byte.
      // Without it, a 4-bit 5 becomes 85 in each channel, 0xFF555555.
      if (cs) table[v] = AColorSpace->ConvertColor(uint32_t(v));
      else if (FBits == 1) table[v] = v ? 0xFFFFFFFFu : 0xFF000000u;
      else table[v] = uint32_t(v) * 17 * 0x010101u + 0xFF000000u;  // 0..15 spread over 0..255
    }
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* s = GetScanLine(y);
      uint32_t* d = out + int64_t(y) * FWidth;
      for (int32_t x = 0; x < FWidth; ++x) d[x] = table[SubByteSample(s, x, FBits)];
    }
  } else if (FBits == 8) {
    // The colour space may convert the whole picture in one call; when it reports false, a table
    // of all 256 values does the work, each value repeated in all four bytes.
    bool done = cs && AColorSpace->Convert8to32(FData->data(), out, FWidth, FHeight, FStride);
    if (!done) {
      uint32_t table[256];
      for (uint32_t v = 0; v < 256; ++v) table[v] = cs ? AColorSpace->ConvertColor(v * 0x01010101u) : 0xFF000000u | (v * 0x010101u);
      for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* s = GetScanLine(y);
        uint32_t* d = out + int64_t(y) * FWidth;
        for (int32_t x = 0; x < FWidth; ++x) d[x] = table[s[x]];
      }
    }
  } else if (FBits == 16) {
    bool four = cs && AColorSpace->InComponentCount() == 4;
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* s = GetScanLine(y);
      uint32_t* d = out + int64_t(y) * FWidth;
      for (int32_t x = 0; x < FWidth; ++x) {
        uint8_t b0 = s[x * 2], b1 = s[x * 2 + 1];
        if (four) {
          // Four components of 4 bits each are moved to a byte apiece, high nibble first, and not
          // scaled: bytes 0x12 0x34 become 0x02010403.
          d[x] = AColorSpace->ConvertColor((uint32_t(b0 & 15) << 24) + (uint32_t(b0 >> 4) << 16) + (uint32_t(b1 & 15) << 8) +
                                           (b1 >> 4));
          continue;
        }
        uint32_t w = b0 | (b1 << 8);
        uint32_t c = widen5(w & 31) | (widen5((w >> 5) & 31) << 8) | (widen5((w >> 10) & 31) << 16) | 0xFF000000u;
        d[x] = cs ? AColorSpace->ConvertColor(c) : c;
      }
    }
  } else {  // 24
    uint32_t lastIn = 0, lastOut = cs ? AColorSpace->ConvertColor(0) : 0;
    for (int32_t y = 0; y < FHeight; ++y) {
      const uint8_t* s = GetScanLine(y);
      uint32_t* d = out + int64_t(y) * FWidth;
      for (int32_t x = 0; x < FWidth; ++x) {
        uint32_t v = s[x * 3] | (s[x * 3 + 1] << 8) | (uint32_t(s[x * 3 + 2]) << 16);
        if (!cs) {
          d[x] = v | 0xFF000000u;
          continue;
        }
        if (v != lastIn) lastIn = v, lastOut = AColorSpace->ConvertColor(v);
        d[x] = lastOut;
      }
    }
  }
  TakeRows(rows, 32, stride);
}

// For 24-bit pictures, widening and masking are done in one pass; other depths go through
// ApplyMask. An unusable mask depth throws before this bitmap is touched.
void THtBitmapData::Convertto32Mask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  if (FBits != 24) {
    ApplyMask(AMask);
    return;
  }
  if (AMask.FBits != 1 && AMask.FBits != 8)
    throw rtl::Exception(u"Mask bits " + rtl::UTF8ToUTF16(std::to_string(AMask.FBits)));
  int32_t stride = FWidth * 4;
  auto rows = MakeSharedBytes(size_t(int64_t(stride) * FHeight));
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = GetScanLine(y);
    uint8_t* d = rows->data() + int64_t(y) * stride;
    const uint8_t* m = y < AMask.FHeight ? AMask.GetScanLine(y) : nullptr;
    for (int32_t x = 0; x < FWidth; ++x) {
      d[x * 4] = s[x * 3];
      d[x * 4 + 1] = s[x * 3 + 1];
      d[x * 4 + 2] = s[x * 3 + 2];
      uint8_t a = 255;
      if (m && x < AMask.FWidth) a = AMask.FBits == 1 ? (((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255) : m[x];
      d[x * 4 + 3] = a;
    }
  }
  TakeRows(rows, 32, stride);
}

// Works on the whole buffer regardless of depth, so alpha bytes and row padding are inverted as
// well. The second loop takes the up to three bytes left over.
void THtBitmapData::InvertComponents() {
  uint8_t* d = FData->data();
  size_t n = FData->size(), i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t v;
    std::memcpy(&v, d + i, 4);
    v = ~v;
    std::memcpy(d + i, &v, 4);
  }
  for (; i < n; ++i) d[i] = uint8_t(~d[i]);
}

// Exchanges the first and third byte of each pixel, so a second call restores the original order.
// Alpha stays in place.
void THtBitmapData::BGRtoRGB() {
  if (FBits != 24 && FBits != 32) return;
  int step = FBits / 8;
  for (int32_t y = 0; y < FHeight; ++y) {
    uint8_t* row = GetScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x) std::swap(row[int64_t(x) * step], row[int64_t(x) * step + 2]);
  }
}

void THtBitmapData::CMYKtoRGBA() {
  // Pixels are read as one unbroken run of four bytes each, which fits since 32-bit rows have no
  // padding. The smaller count keeps the loop within the buffer.
  int64_t n = std::min<int64_t>(int64_t(FWidth) * FHeight, int64_t(FData->size() / 4));
  uint8_t* d = FData->data();
  uint32_t lastIn = 0, lastOut = 0;
  for (int64_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, d + i * 4, 4);
    // Here the remembered pair starts without a real conversion, hence the test for the first
    // pixel. Otherwise a leading 0, no ink, would come out as 0 instead of white.
    if (i == 0 || v != lastIn) lastIn = v, lastOut = CMYKToColor(v);
    std::memcpy(d + i * 4, &lastOut, 4);
  }
}

void THtBitmapData::FlipVertical() {
  if (FHeight == 0) return;
  if (FData.use_count() == 1 && int64_t(FData->size()) == int64_t(FStride) * FHeight) {
    // Rows no one else holds are swapped where they lie.
    std::vector<uint8_t> row(static_cast<size_t>(FStride));
    // The indexes meet in the middle: of 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int64_t top = 0, bottom = FHeight - 1; top < bottom; ++top, --bottom) {
      uint8_t* a = FData->data() + top * FStride;
      uint8_t* b = FData->data() + bottom * FStride;
      std::memcpy(row.data(), a, row.size());
      std::memcpy(a, b, row.size());
      std::memcpy(b, row.data(), row.size());
    }
    return;
  }
  // The bytes are shared or not exactly the expected length, so the flipped rows go into a new
  // buffer and other holders keep theirs. Only rows wholly present in the old buffer are copied.
  auto rows = MakeSharedBytes(FData->size());
  int64_t h = std::min<int64_t>(FHeight, FStride ? int64_t(FData->size()) / FStride : 0);
  for (int64_t i = 0; i < h; ++i)
    std::memcpy(rows->data() + (FHeight - 1 - i) * FStride, FData->data() + i * FStride, size_t(FStride));
  FData = rows;
}

// Turns this bitmap from a mask into a picture of one colour whose alpha comes from the old
// pixels. ApplyMask sees equal sizes, so nothing is scaled.
void THtBitmapData::ApplyColorMask(uint32_t AColor) {
  THtBitmapData fill(FWidth, FHeight, 32);
  fill.Clear(AColor);
  fill.ApplyMask(*this);
  TakeRows(fill.FData, fill.FBits, fill.FStride);
}

// Makes pixels transparent when all three channels lie within their bounds, ends included. Red is
// read from the third byte and blue from the first; other pixels keep their alpha.
void THtBitmapData::ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1, uint8_t B2) {
  if (FData->empty()) return;
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  for (int32_t y = 0; y < FHeight; ++y) {
    uint8_t* p = GetScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x, p += 4)
      if (p[2] >= R1 && p[2] <= R2 && p[1] >= G1 && p[1] <= G2 && p[0] >= B1 && p[0] <= B2) p[3] = 0;
  }
}

// Both bitmaps must have the same depth; only 1 and 24 bits are combined. X and Y place the
// source's top left corner and may be negative.
void THtBitmapData::Combine(const THtBitmapData& ASource, int32_t X, int32_t Y, THtPixelOperation AOperation) {
  rtl::Assert(ASource.FBits == FBits);
  if (FBits != 1 && FBits != 24) return;
  auto op = [AOperation](uint32_t d, uint32_t s) -> uint32_t {
    switch (AOperation) {
      case poOr: return d | s;
      case poAnd: return d & s;
      case poXor: return d ^ s;
      // The inversion also sets the bits above the sample; the cast to a byte or the & 1 below
      // removes them.
      case poNXor: return ~(d ^ s);
      default: return s;
    }
  };
  // Clips in source coordinates: X = -3 starts at source column 3, and X = 8 on a bitmap 10 wide
  // leaves columns 0 and 1 of a wider source.
  int32_t x0 = std::max(0, -X), y0 = std::max(0, -Y);
  int32_t x1 = int32_t(std::min<int64_t>(ASource.FWidth, int64_t(FWidth) - X));
  int32_t y1 = int32_t(std::min<int64_t>(ASource.FHeight, int64_t(FHeight) - Y));
  for (int32_t sy = y0; sy < y1; ++sy) {
    const uint8_t* s = ASource.GetScanLine(sy);
    uint8_t* d = GetScanLine(Y + sy);
    for (int32_t sx = x0; sx < x1; ++sx) {
      int32_t dx = X + sx;
      if (FBits == 24) {
        for (int k = 0; k < 3; ++k) d[dx * 3 + k] = uint8_t(op(d[dx * 3 + k], s[sx * 3 + k]));
      } else {
        uint32_t sb = (s[sx >> 3] >> (7 - (sx & 7))) & 1;
        uint32_t db = (d[dx >> 3] >> (7 - (dx & 7))) & 1;
        uint8_t bit = uint8_t(0x80 >> (dx & 7));
        d[dx >> 3] = uint8_t((d[dx >> 3] & ~bit) | ((op(db, sb) & 1) ? bit : 0));
      }
    }
  }
}

// At 1 bit any nonzero colour sets every pixel, and at 8 bits the low byte is used. Depths without
// a case keep their contents.
void THtBitmapData::Clear(uint32_t AColor) {
  switch (FBits) {
    case 1: std::fill(FData->begin(), FData->end(), AColor ? 255 : 0); break;
    case 8: std::fill(FData->begin(), FData->end(), uint8_t(AColor)); break;
    case 32:
      for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* row = GetScanLine(y);
        for (int32_t x = 0; x < FWidth; ++x) std::memcpy(row + int64_t(x) * 4, &AColor, 4);
      }
      break;
    default: break;
  }
}

// Keeps only the alpha bytes, as an 8-bit picture. Its rows are packed to the width: 5 pixels take
// 5 bytes, not the 8 of CalcStride, so readers must step by FStride.
void THtBitmapData::ConverttoMask() {
  rtl::Assert(FBits == 32);
  auto rows = MakeSharedBytes(size_t(int64_t(FWidth) * FHeight));
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = GetScanLine(y);
    uint8_t* d = rows->data() + int64_t(y) * FWidth;
    for (int32_t x = 0; x < FWidth; ++x) d[x] = s[int64_t(x) * 4 + 3];
  }
  TakeRows(rows, 8, FWidth);
}

void THtBitmapData::Crop(const TRect& CropRect) {
  const TRect& r = CropRect;
  // Right and Bottom are exclusive, and an empty rectangle is allowed. From 2,1 to 5,3 gives 3 by
  // 2 pixels, at 24 bits with 9 bytes copied into each 12-byte row.
  rtl::Assert(r.Left >= 0 && r.Top >= 0 && r.Right >= r.Left && r.Bottom >= r.Top && r.Right <= FWidth &&
              r.Bottom <= FHeight);
  int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  int32_t stride = CalcStride(w, FBits);
  auto rows = MakeSharedBytes(size_t(int64_t(stride) * h));
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* s = GetScanLine(y);
    uint8_t* d = rows->data() + int64_t(y - r.Top) * stride;
    if (FBits >= 8) {
      std::memcpy(d, s + int64_t(r.Left) * PixelBytes(), size_t(int64_t(w) * FBits / 8));
    } else {
      // Below a byte per pixel the samples are moved one by one, so Left counts in pixels.
      for (int32_t x = 0; x < w; ++x) SetSubByteSample(d, x, FBits, SubByteSample(s, r.Left + x, FBits));
    }
  }
  FData = rows;
  FWidth = w;
  FHeight = h;
  FStride = stride;
}

}  // namespace qv
