/*
 * Parses a device-independent bitmap from a stream and delivers its pixels as uncompressed rows.
 * ReadDIBHeader must run first: it validates the header, settles the channel masks and palette,
 * and leaves the stream just past them. ReadDIBPixels or DIBRowsInMemory then continues from that
 * place with the same header. The first decodes run-length data, widens unusual bit fields to 32
 * bits or takes plain rows as they are, while the second lends a pointer when no conversion is
 * needed. Rows stay in file order, and refusals are thrown as EHtDIBError.
 */
#include "canvas/dib_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fmx/image_limits.h"

namespace qv {

namespace {

// Assembled byte by byte, low byte first, so the result depends on neither the alignment of p nor
// the processor's byte order.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

[[noreturn]] void Refuse(const char* Message) { throw EHtDIBError(Message); }

// A position past the end counts as nothing left, so callers can compare sizes without handling a
// negative.
int64_t Remaining(TStream& ST) {
  int64_t n = ST.Size() - ST.Position();
  return n > 0 ? n : 0;
}

// Largest info header read; longer ones (none are defined) are refused.
constexpr uint32_t MaxHeaderSize = 1024;

// True when the 16- or 32-bit pixels already have the default layout (5-5-5, or 8-8-8 in the low
// three bytes) and can be used without expansion.
bool PlainMasks(const TDIBHeader& H) {
  if (H.BitCount == 16) return H.RedMask == 0x7C00 && H.GreenMask == 0x03E0 && H.BlueMask == 0x001F;
  return H.RedMask == 0xFF0000 && H.GreenMask == 0x00FF00 && H.BlueMask == 0x0000FF;
}

// One channel of a bit-field pixel widened to 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  explicit TChannel(uint32_t m) : Mask(m) {
    if (m == 0) return;
    Shift = std::countr_zero(m);
    Bits = std::popcount(m >> Shift);
  }
  uint8_t Get(uint32_t Pixel) const {
    if (Bits == 0) return 0;
    uint32_t v = (Pixel & Mask) >> Shift;
    // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (Bits >= 8) return uint8_t(v >> (Bits - 8));
    uint32_t top = (1u << Bits) - 1;
    // Scales with rounding so that the largest value reaches 255. For 5 bits, 31 gives 255 and 16
    // gives (4080 + 15) / 31 = 132.
    return uint8_t((v * 255 + top / 2) / top);
  }
};

// Writes 32-bit pixels as blue, green, red and a constant 255; the alpha mask is not consulted.
void ExpandBitFields(const TDIBHeader& H, const uint8_t* Src, int32_t SrcStride, int64_t SrcLen, uint8_t* Dst,
                     int32_t DstStride) {
  TChannel r(H.RedMask), g(H.GreenMask), b(H.BlueMask);
  int bpp = H.BitCount / 8;
  for (int32_t y = 0; y < H.Height; ++y) {
    int64_t rowStart = int64_t(y) * SrcStride;
    uint8_t* d = Dst + int64_t(y) * DstStride;
    for (int32_t x = 0; x < H.Width; ++x) {
      int64_t at = rowStart + int64_t(x) * bpp;
      // A pixel must lie wholly inside the input before it is read.
      if (at + bpp > SrcLen) return;  // the rest stays zero
      uint32_t p = bpp == 2 ? U16(Src + at) : U32(Src + at);
      d[x * 4] = b.Get(p);
      d[x * 4 + 1] = g.Get(p);
      d[x * 4 + 2] = r.Get(p);
      d[x * 4 + 3] = 255;
    }
  }
}

// Run-length pictures: rows in file order (bottom row first), pixels outside the picture
// dropped; the input bounds the work.
void DecodeRLE(const TDIBHeader& H, const uint8_t* In, int64_t Len, uint8_t* Dst, int32_t Stride) {
  bool four = H.Compression == dcRLE4;
  int64_t x = 0, y = 0, i = 0;
  // Stores one pixel at the cursor and advances x even when the pixel is dropped, so later columns
  // stay in step.
  auto put = [&](uint8_t v) {
    if (x >= 0 && x < H.Width && y < H.Height) {
      uint8_t* row = Dst + y * Stride;
      if (four) {
        // Two 4-bit pixels share a byte, the even column in the high half; the other half is
        // preserved.
        if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
        else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (v << 4));
      } else {
        row[x] = v;
      }
    }
    ++x;
  };
  while (i + 1 < Len && y < H.Height) {
    uint8_t count = In[i], value = In[i + 1];
    i += 2;
    if (count > 0) {
      // An encoded run repeats one byte, whose two halves alternate at 4 bits: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1. Stopping at the right edge loses nothing, since x stays outside
      // until a line end resets it.
      for (int k = 0; k < count && x < H.Width; ++k) put(four ? uint8_t((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    // A zero count introduces an escape: 0 ends the row, 1 ends the picture, 2 moves the cursor
    // right and on by rows, and a larger value announces that many literal pixels.
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= Len) break;
      x += In[i];
      y += In[i + 1];
      i += 2;
    } else {
      int64_t n = value;
      int64_t bytes = four ? (n + 1) / 2 : n;
      for (int64_t k = 0; k < n; ++k) {
        int64_t at = i + (four ? k / 2 : k);
        if (at >= Len) break;
        uint8_t v = In[at];
        put(four ? uint8_t((k & 1) ? v & 0x0F : v >> 4) : v);
      }
      // Five 4-bit pixels take 3 bytes, so i moves on by 4; without the padding the next pair
      // would be read from the wrong place.
      i += (bytes + 1) & ~int64_t(1);  // absolute runs are padded to 16 bits
    }
  }
}

}  // namespace

TDIBHeader ReadDIBHeader(TStream& ST) {
  TDIBHeader H;
  uint8_t sz[4];
  if (ST.Read(sz, 4) != 4) Refuse("DIB header cut off");
  H.HeaderSize = U32(sz);
  bool core = H.HeaderSize == 12;
  if (!core && (H.HeaderSize < 16 || H.HeaderSize > MaxHeaderSize)) Refuse("Unsupported DIB header size");
  // Zero-filled at the maximum size, so the fixed offsets below stay inside the buffer whatever
  // the header's length.
  uint8_t b[MaxHeaderSize] = {};
  std::memcpy(b, sz, 4);
  if (ST.Read(b + 4, H.HeaderSize - 4) != int64_t(H.HeaderSize - 4)) Refuse("DIB header cut off");
  int64_t height;
  if (core) {
    H.Width = U16(b + 4);
    height = U16(b + 6);
    H.BitCount = U16(b + 10);
  } else {
    H.Width = int32_t(U32(b + 4));
    height = int32_t(U32(b + 8));
    H.BitCount = U16(b + 14);
    // Each later field is taken only if the declared header is long enough to contain it;
    // otherwise the field keeps its default.
    if (H.HeaderSize >= 20) H.Compression = U32(b + 16);
    if (H.HeaderSize >= 24) H.SizeImage = U32(b + 20);
    if (H.HeaderSize >= 36) H.ClrUsed = U32(b + 32);
    if (H.HeaderSize == 64 && (H.Compression == 3 || H.Compression == 4)) Refuse("Unsupported DIB compression");
  }
  // The absolute value in 64 bits: -2^31 has none in 32.
  H.TopDown = height < 0;
  height = height < 0 ? -height : height;
  // A height of -2^31 becomes 2147483648 above and is refused here, before the narrowing to 32
  // bits.
  if (H.Width <= 0 || height <= 0 || height > INT32_MAX) Refuse("Invalid DIB dimensions");
  H.Height = int32_t(height);
  // Multiplied in 64 bits, because two valid 32-bit dimensions can overflow a 32-bit product.
  if (int64_t(H.Width) * H.Height > fmx::ImagePixelBudget()) Refuse("DIB exceeds the pixel budget");
  // 15 bits per pixel are stored as 16-bit 5-5-5 pixels.
  if (H.BitCount == 15 && H.Compression == dcRGB) H.BitCount = 16;
  switch (H.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Refuse("Unsupported DIB bit count");
  }
  switch (H.Compression) {
    case dcRGB: break;
    case dcRLE8:
      if (H.BitCount != 8 || H.TopDown) Refuse("Unsupported DIB compression");
      break;
    case dcRLE4:
      if (H.BitCount != 4 || H.TopDown) Refuse("Unsupported DIB compression");
      break;
    case dcBitFields:
    case dcAlphaBitFields:
      if (H.BitCount != 16 && H.BitCount != 32) Refuse("Unsupported DIB compression");
      break;
    default: Refuse("Unsupported DIB compression");
  }
  // Defaults for pixels without explicit masks; PlainMasks later compares against these same
  // values. The bit-field branch below replaces them.
  if (H.BitCount == 16) {
    H.RedMask = 0x7C00, H.GreenMask = 0x03E0, H.BlueMask = 0x001F;
  } else if (H.BitCount == 32) {
    H.RedMask = 0xFF0000, H.GreenMask = 0x00FF00, H.BlueMask = 0x0000FF;
  }
  if (H.Compression == dcBitFields || H.Compression == dcAlphaBitFields) {
    uint8_t m[16] = {};
    // Headers of 52 bytes or more hold the colour masks themselves, at offset 40.
    const uint8_t* masks = b + 40;
    if (H.HeaderSize < 52) {
      // The masks follow a short header.
      int n = H.Compression == dcAlphaBitFields ? 16 : 12;
      if (ST.Read(m, n) != n) Refuse("DIB colour masks cut off");
      masks = m;
      H.AlphaMask = n == 16 ? U32(m + 12) : 0;
    } else if (H.HeaderSize >= 56) {
      H.AlphaMask = U32(b + 52);
    }
    H.RedMask = U32(masks), H.GreenMask = U32(masks + 4), H.BlueMask = U32(masks + 8);
    // Each colour needs bits of its own.
    if (H.RedMask == 0 || H.GreenMask == 0 || H.BlueMask == 0 || (H.RedMask & H.GreenMask) ||
        (H.RedMask & H.BlueMask) || (H.GreenMask & H.BlueMask) ||
        ((H.RedMask | H.GreenMask | H.BlueMask) & H.AlphaMask))
      Refuse("Invalid DIB colour masks");
  }
  int entrySize = core ? 3 : 4;
  if (H.BitCount <= 8) {
    // A zero count means a full table, such as 16 entries at 4 bits.
    int64_t count = H.ClrUsed != 0 ? int64_t(H.ClrUsed) : (int64_t(1) << H.BitCount);
    // Checked against the stream before anything is allocated, so a huge declared count is refused
    // cheaply.
    if (count * entrySize > Remaining(ST)) Refuse("DIB palette cut off");
    int64_t keep = std::min<int64_t>(count, 256);
    std::vector<uint8_t> pal(size_t(keep * entrySize));
    ST.ReadBuffer(pal.data(), int64_t(pal.size()));
    H.Palette.resize(size_t(keep));
    for (int64_t i = 0; i < keep; ++i) {
      const uint8_t* e = pal.data() + i * entrySize;
      H.Palette[size_t(i)] = TDIBColor{e[2], e[1], e[0]};
    }
    // Entries past 256 are stepped over so that the stream ends at the pixels: with 300 four-byte
    // entries, 44 * 4 = 176 bytes are skipped.
    if (count > keep) ST.Seek((count - keep) * entrySize, rtl::soCurrent);
  } else if (H.ClrUsed != 0 && int64_t(H.ClrUsed) * entrySize <= Remaining(ST)) {
    // A colour table beside direct colours only helps palette displays: stepped over.
    ST.Seek(int64_t(H.ClrUsed) * entrySize, rtl::soCurrent);
  }
  return H;
}

// Takes the pixels from AData if given, leaving the stream alone, and otherwise from the stream's
// current position. Truncated input is accepted as long as at least one byte is there.
TDIBPixels ReadDIBPixels(TStream& ST, const TDIBHeader& H, const TSharedBytes& AData) {
  TDIBPixels P;
  bool rle = H.Compression == dcRLE8 || H.Compression == dcRLE4;
  bool bitFields = (H.BitCount == 16 || H.BitCount == 32) && !PlainMasks(H);
  int32_t fileStride = THtBitmapData::CalcStride(H.Width, H.BitCount);
  int64_t need = int64_t(fileStride) * H.Height;
  // The bytes the pixels are taken from.
  TSharedBytes src = AData;
  int64_t avail;
  if (src) {
    avail = int64_t(src->size());
  } else {
    avail = Remaining(ST);
    // Dimensions do not tell the length of run-length data, so everything left is taken unless
    // SizeImage sets a lower bound.
    int64_t take = rle ? avail : std::min(avail, need);
    if (rle && H.SizeImage != 0) take = std::min<int64_t>(take, H.SizeImage);
    src = MakeSharedBytes(size_t(take));
    // From here avail is the count really read, so a short read takes the partial paths below.
    avail = ST.Read(src->data(), take);
  }
  if (avail <= 0) Refuse("Missing DIB pixel data");
  P.Bits = bitFields ? 32 : H.BitCount;
  P.Stride = THtBitmapData::CalcStride(H.Width, P.Bits);
  if (rle) {
    // Run-length pictures keep their bit count, so P.Stride equals fileStride and need is also the
    // decoded size.
    P.Rows = MakeSharedBytes(size_t(need));
    DecodeRLE(H, src->data(), avail, P.Rows->data(), P.Stride);
  } else if (bitFields) {
    P.Rows = MakeSharedBytes(size_t(int64_t(P.Stride) * H.Height));
    ExpandBitFields(H, src->data(), fileStride, avail, P.Rows->data(), P.Stride);
  } else if (avail == need) {
    // Input of exactly the right length already is the finished rows.
    P.Rows = src;
  } else {
    P.Rows = MakeSharedBytes(size_t(need));
    std::memcpy(P.Rows->data(), src->data(), size_t(std::min(avail, need)));
  }
  return P;
}

// Returns the rows inside the stream's own memory and moves the stream past them, or nullptr with
// the position unchanged. The pointer is borrowed and lasts only as long as that memory.
const uint8_t* DIBRowsInMemory(TStream& ST, const TDIBHeader& H) {
  const bool rle = H.Compression == dcRLE8 || H.Compression == dcRLE4;
  // Compressed or unusually masked pixels have to be converted, so they cannot be lent out.
  if (rle || ((H.BitCount == 16 || H.BitCount == 32) && !PlainMasks(H))) return nullptr;
  const uint8_t* memory = nullptr;
  if (auto* m = dynamic_cast<TMemoryStream*>(&ST)) memory = m->Memory();
  else if (auto* p = dynamic_cast<TPointerStream*>(&ST)) memory = p->Memory();
  if (!memory) return nullptr;
  const int64_t need = int64_t(THtBitmapData::CalcStride(H.Width, H.BitCount)) * H.Height;
  const int64_t at = ST.Position();
  // Unlike ReadDIBPixels, this needs the complete picture, since the caller reads the memory
  // directly and nothing could fill in missing rows.
  if (need <= 0 || Remaining(ST) < need) return nullptr;
  ST.Seek(need, rtl::soCurrent);
  return memory + at;
}

}  // namespace qv
