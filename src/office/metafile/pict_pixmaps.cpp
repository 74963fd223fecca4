// The bitmaps and pixel maps of PICT pictures: the header, the colour table, the rows (stored
// as they are below 8 bytes a row, PackBits-packed from 8 on) unpacked into a 32-bit image, and
// the image written as a PNG picture. No row writes past its own width, no palette past 256
// colours, and the budget of pixels holds before the image exists.
#include <algorithm>
#include <cstring>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "fmx/image_limits.h"
#include "foundation/checksums.h"
#include "markup/attributes.h"
#include "office/metafile/pict_image.h"
#include "rtl/numbers.h"

namespace qv {

struct TPictImage::TPixMapHeader {
  int32_t RowBytes = 0;  // the low 14 bits
  rtl::TRect Bounds;
  bool PixMap = false;
  int32_t PackType = 0;
  int32_t PixelSize = 1;
  int32_t CmpCount = 1;
  std::vector<uint32_t> Palette;
};

namespace {

constexpr size_t kMaxPalette = 256;
constexpr int64_t kPixelsPerByte = 512;

// PackBits from S up to E into Out (Cap bytes), in units of Unit bytes; the bytes written.
size_t UnpackBits(const uint8_t* S, const uint8_t* E, int32_t Unit, uint8_t* Out, size_t Cap) {
  size_t o = 0;
  while (S < E) {
    const uint8_t f = *S++;
    if (f < 128) {
      const size_t n = size_t(f + 1) * size_t(Unit);
      const size_t avail = std::min<size_t>(n, size_t(E - S));
      const size_t take = std::min(avail, Cap - o);
      std::memcpy(Out + o, S, take);
      o += take;
      S += avail;
    } else if (f > 128) {
      if (E - S < Unit) break;
      for (int32_t k = 0; k < 257 - f && o + size_t(Unit) <= Cap; ++k, o += size_t(Unit)) std::memcpy(Out + o, S, size_t(Unit));
      S += Unit;
    }
  }
  return o;
}

// The rows of a pixel map: one at a time into Row, as stored (rows below 8 bytes) or unpacked
// from their counted PackBits runs. Answers the bytes of the data used, rounded up to even.
template <typename TRowProc>
int64_t ForEachRow(const uint8_t* Data, int64_t Size, int32_t RowBytes, int32_t Height, int32_t Unit, size_t RowCap,
                   TRowProc Proc) {
  std::vector<uint8_t> row(RowCap);
  int64_t pos = 0;
  const bool packed = RowBytes >= 8;
  for (int32_t y = 0; y < Height && pos < Size; ++y) {
    std::fill(row.begin(), row.end(), 0);
    size_t got;
    if (!packed) {
      const int64_t n = std::min<int64_t>(RowBytes, Size - pos);
      got = std::min<size_t>(size_t(n), RowCap);
      std::memcpy(row.data(), Data + pos, got);
      pos += RowBytes;
    } else {
      const int32_t countBytes = RowBytes > 250 ? 2 : 1;
      if (pos + countBytes > Size) break;
      const int64_t len = countBytes == 2 ? (int64_t(Data[pos]) << 8 | Data[pos + 1]) : Data[pos];
      pos += countBytes;
      const int64_t end = std::min(Size, pos + len);
      got = UnpackBits(Data + pos, Data + end, Unit, row.data(), RowCap);
      pos += len;
    }
    Proc(y, row.data(), got);
  }
  pos = std::min(pos, Size);
  return (pos + 1) & ~int64_t(1);
}

inline void Put(uint8_t* P, uint32_t ARGB) {
  P[0] = uint8_t(ARGB);
  P[1] = uint8_t(ARGB >> 8);
  P[2] = uint8_t(ARGB >> 16);
  P[3] = uint8_t(ARGB >> 24);
}

}  // namespace

int64_t TPictImage::UnpackRGB555(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H) {
  const int32_t w = Image.Width();
  return ForEachRow(Data, Size, H.RowBytes, Image.Height(), 2, size_t(w) * 2,
                    [&](int32_t y, const uint8_t* Row, size_t Got) {
                      uint8_t* d = Image.GetScanLine(y);
                      for (size_t x = 0; x < Got / 2; ++x)
                        Put(d + x * 4, RGB555ToColor(uint16_t(Row[x * 2] << 8 | Row[x * 2 + 1])));
                    });
}

int64_t TPictImage::UnpackPlanes(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H) {
  const int32_t w = Image.Width();
  // Three planes (red, green, blue) a row, or four with an alpha plane before them.
  const int32_t planes = H.CmpCount == 4 ? 4 : 3;
  const int32_t first = planes - 3;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    uint8_t* d = Image.GetScanLine(y);
    for (int32_t x = 0; x < w; ++x) d[x * 4 + 3] = 255;
  }
  return ForEachRow(Data, Size, H.RowBytes, Image.Height(), 1, size_t(w) * size_t(planes),
                    [&](int32_t y, const uint8_t* Row, size_t Got) {
                      uint8_t* d = Image.GetScanLine(y);
                      const uint8_t* r = Row + size_t(first) * size_t(w);
                      const uint8_t* g = r + w;
                      const uint8_t* b = g + w;
                      for (int32_t x = 0; x < w; ++x) {
                        d[x * 4] = b[x];
                        d[x * 4 + 1] = g[x];
                        d[x * 4 + 2] = r[x];
                      }
                    });
}

int64_t TPictImage::UnpackIndexed(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H) {
  const int32_t w = Image.Width(), bits = H.PixelSize;
  const size_t rowCap = std::max<size_t>(size_t(H.RowBytes), (size_t(w) * size_t(bits) + 7) / 8);
  return ForEachRow(Data, Size, H.RowBytes, Image.Height(), 1, rowCap, [&](int32_t y, const uint8_t* Row, size_t Got) {
    uint8_t* d = Image.GetScanLine(y);
    const int32_t pixels = int32_t(std::min<int64_t>(w, int64_t(Got) * 8 / bits));
    for (int32_t x = 0; x < pixels; ++x) {
      const int64_t bit = int64_t(x) * bits;
      const uint32_t i = (Row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
      Put(d + x * 4, i < H.Palette.size() ? H.Palette[i] : 0xFF000000u);
    }
  });
}

void TPictImage::WriteImage(THtBitmapData& Image, const rtl::TRect& Dest) {
  IHtImageConverterRef c = THtDocumentConverter::ImageConverter();
  TBytes png;
  if (!c || !c->EncodePNG(Image, png) || png.empty()) return;
  Body->s(u"<image x=\"" + rtl::IntToStr(Dest.Left) + u"\" y=\"" + rtl::IntToStr(Dest.Top) + u"\" width=\"" +
          rtl::IntToStr(Dest.Width()) + u"\" height=\"" + rtl::IntToStr(Dest.Height()) + u"\"");
  Body->s(u" xlink:href=\"data:image/png;base64,").s(EscapeAttributeValue(EncodeBase64(png))).s(u"\"/>");
}

void TPictImage::ReadPixMap(bool ColorTable, bool Rects, bool Mode, bool Region, bool Direct) {
  TPixMapHeader h;
  if (Direct) Skip(4);
  const uint16_t rowBytes = ReadWord();
  h.RowBytes = rowBytes & 0x3FFF;
  h.Bounds = ReadRect();
  h.PixMap = (rowBytes & 0x8000) != 0;
  if (h.PixMap) {
    uint8_t pm[36];
    ReadBytes(pm, 36);
    auto word = [&](int At) { return int32_t(pm[At] << 8 | pm[At + 1]); };
    h.PackType = word(2);
    h.PixelSize = word(18);
    h.CmpCount = word(20);
    if (ColorTable) {
      Skip(6);
      const int64_t entries = int64_t(ReadWord()) + 1;
      Need(entries * 8);
      for (int64_t i = 0; i < entries; ++i) {
        uint8_t e[8];
        ReadBytes(e, 8);
        if (h.Palette.size() < kMaxPalette) h.Palette.push_back(PictRGBColor(e + 2));
      }
    }
  } else {
    // A plain bitmap: one bit a pixel, white and black.
    h.PixelSize = 1;
    h.Palette = {0xFFFFFFFFu, 0xFF000000u};
  }
  rtl::TRect dest;
  if (Rects) {
    ReadRect();
    dest = ReadRect();
  }
  if (Mode) Skip(2);
  if (Region) SkipRegion();

  const int32_t w = h.Bounds.Width(), ht = h.Bounds.Height();
  // A map without rows holds no data; one whose rows cannot be told apart ends the picture.
  if (ht <= 0) return;
  if (w <= 0 || h.RowBytes == 0) throw TEnd();
  if (int64_t(w) * ht > fmx::ImagePixelBudget()) throw TEnd();
  const int64_t p = FStream->Position();
  const int64_t n = std::min<int64_t>(int64_t(h.RowBytes) * ht, Left());
  // Packed rows give at most 1024 pixels for two bytes (a run of 128 one-bit bytes); a map far
  // larger than its data could describe is not made, so the work stays in step with the file.
  if (int64_t(w) * ht > kPixelsPerByte * (n + ht * 2 + 64)) throw TEnd();
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0 && FStream->Read(data.data(), n) != n) throw TEnd();

  THtBitmapData image(w, ht, 32);
  const bool indexed = !h.Palette.empty() &&
                       (h.PixelSize == 1 || h.PixelSize == 2 || h.PixelSize == 4 || h.PixelSize == 8);
  int64_t consumed = -1;
  // Direct pixels without a packing of their own use QuickDraw's default for their depth.
  int32_t pack = h.PackType;
  if (!indexed && pack == 0) pack = h.PixelSize == 16 ? 3 : h.PixelSize == 32 ? 4 : 0;
  if (!indexed && pack == 4 && h.RowBytes < 8) pack = 1;
  if (indexed) {
    consumed = UnpackIndexed(image, data.data(), n, h);
  } else if (pack == 1 || pack == 2) {
    // Stored rows: 32-bit x, red, green, blue pixels, or 24-bit red, green, blue.
    const int32_t step = pack == 1 ? 4 : 3, at = pack == 1 ? 1 : 0;
    for (int32_t y = 0; y < ht; ++y) {
      const int64_t rowStart = int64_t(y) * h.RowBytes;
      const int32_t pixels = int32_t(std::clamp<int64_t>((n - rowStart) / step, 0, std::min<int64_t>(w, h.RowBytes / step)));
      uint8_t* d = image.GetScanLine(y);
      for (int32_t x = 0; x < pixels; ++x) {
        const uint8_t* s = data.data() + rowStart + int64_t(x) * step + at;
        Put(d + x * 4, 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
      }
    }
  } else if (pack == 3) {
    consumed = UnpackRGB555(image, data.data(), n, h);
  } else if (pack == 4) {
    consumed = UnpackPlanes(image, data.data(), n, h);
  }
  if (consumed >= 0) FStream->Seek(p + std::min(consumed, n), rtl::soBeginning);
  if (Rects && GetDrawGraphics()) WriteImage(image, dest);
}

}  // namespace qv
