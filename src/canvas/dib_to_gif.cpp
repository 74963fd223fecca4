// Device-independent bitmaps of metafile and drawing records turned into GIF bytes: the DIB is
// read by the one DIB reader, its rows unpacked into an exchange bitmap and the bitmap added
// to a new one-frame image, which is saved into memory.
#include <algorithm>
#include <cstring>

#include "canvas/dib_reader.h"
#include "canvas/gif_image.h"

namespace qv {

void TGifBitmap::SetBits(const std::shared_ptr<TBytes>& AData, int32_t ABitsPerPixel, bool Flip) {
  if (!AData || FWidth <= 0 || FHeight <= 0) return;
  const int64_t stride = ((int64_t(ABitsPerPixel) * FWidth + 31) & ~int64_t(31)) / 8;
  if ((ABitsPerPixel == 8 || ABitsPerPixel == 24) && stride == int64_t(FWidth) * PixelSize() && !Flip &&
      int64_t(AData->size()) == stride * FHeight) {
    FData = AData;  // rows without padding, in order: taken over as they are
    return;
  }
  SetBits(AData->data(), int64_t(AData->size()), ABitsPerPixel, Flip);
}

void TGifBitmap::SetBits(const uint8_t* AData, int64_t ASize, int32_t ABitsPerPixel, bool Flip) {
  if (!AData || FWidth <= 0 || FHeight <= 0) return;
  switch (ABitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return;
  }
  const int32_t w = FWidth, h = FHeight;
  const int64_t stride = ((int64_t(ABitsPerPixel) * w + 31) & ~int64_t(31)) / 8;
  const int64_t rows = std::min<int64_t>(h, std::max<int64_t>(ASize, 0) / stride);
  // The new data replaces the old whole, so the format changes without resizing the old.
  if (ABitsPerPixel == 16 || ABitsPerPixel == 32) FPixelFormat = gpf24bit;
  else if (ABitsPerPixel < 8) FPixelFormat = gpf8bit;
  const size_t rowBytes = size_t(w) * size_t(PixelSize());
  // Rows are appended in the bitmap's order, so no byte is written twice; converted rows are
  // made in a buffer of one row first.
  auto out = std::make_shared<TBytes>();
  out->reserve(rowBytes * size_t(h));
  TBytes row(ABitsPerPixel == 8 || ABitsPerPixel == 24 ? 0 : rowBytes);
  uint8_t* d = row.data();
  for (int64_t t = 0; t < h; ++t) {
    const int64_t i = Flip ? h - 1 - t : t;
    if (i >= rows) {
      out->resize(out->size() + rowBytes);  // past the data: zero
      continue;
    }
    const uint8_t* s = AData + i * stride;
    switch (ABitsPerPixel) {
      case 16:
        for (int32_t x = 0; x < w; ++x) {
          uint32_t p = s[x * 2] | (s[x * 2 + 1] << 8);
          auto widen = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
          d[x * 3] = widen(p & 0x1F);
          d[x * 3 + 1] = widen((p >> 5) & 0x1F);
          d[x * 3 + 2] = widen((p >> 10) & 0x1F);
        }
        break;
      case 32:
        for (int32_t x = 0; x < w; ++x) std::memcpy(d + x * 3, s + int64_t(x) * 4, 3);
        break;
      case 1:
        for (int32_t x = 0; x < w; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int32_t x = 0; x < w; ++x) d[x] = (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4;
        break;
      default:
        out->insert(out->end(), s, s + rowBytes);
        continue;
    }
    out->insert(out->end(), d, d + rowBytes);
  }
  FData = std::move(out);
}

namespace {
// ConvertDIB's bitmap, sized without a buffer of its own: its rows are unpacked once from the
// DIB's (SetBits), or, for 24-bit pixels, are the DIB's own rows read where they lie. Such rows
// are only read (by the colour reduction, through GetScanLine), and must outlive the bitmap.
class TDIBBitmap final : public TGifBitmap {
 public:
  TDIBBitmap(int32_t AWidth, int32_t AHeight, THtGIFPixelFormat AFormat) {
    FWidth = AWidth, FHeight = AHeight, FPixelFormat = AFormat;
  }
  // Row y of the bitmap is row y of Rows (Stride bytes apart), or row Height - 1 - y with Flip.
  void ReadInPlace(const uint8_t* Rows, int32_t Stride, bool Flip) {
    FRows = Rows;
    FStride = Flip ? -int64_t(Stride) : int64_t(Stride);
    if (Flip) FRows += int64_t(Stride) * (FHeight - 1);
  }
  uint8_t* GetScanLine(int32_t Row) override {
    if (!FRows) return TGifBitmap::GetScanLine(Row);
    return const_cast<uint8_t*>(FRows + Row * FStride);
  }

 private:
  const uint8_t* FRows = nullptr;
  int64_t FStride = 0;
};
}  // namespace

void THtGifImage::ConvertDIB(TStream& ST, TBytes& Data, bool Flip, bool Transparent) {
  TDIBHeader H = ReadDIBHeader(ST);
  if (H.BitCount <= 8 && H.ClrUsed > 256) throw EHtDIBError("DIB palette too large");
  if (H.Width > 65535 || H.Height > 65535) throw EHtGIFException(sBadSize);
  // The rows where the stream holds them in memory, else as the reader reads them.
  TDIBPixels P;
  const uint8_t* rows = DIBRowsInMemory(ST, H);
  int32_t bits = H.BitCount, stride = THtBitmapData::CalcStride(H.Width, H.BitCount);
  if (!rows) {
    P = ReadDIBPixels(ST, H, nullptr);
    rows = P.Rows->data();
    bits = P.Bits, stride = P.Stride;
  }
  THtGifImage image;
  image.FEncodeWhileReducing = true;  // saved straight after the bitmap is added
  image.SetWidth(H.Width);
  image.SetHeight(H.Height);
  TDIBBitmap B(H.Width, H.Height, bits <= 8 ? gpf8bit : gpf24bit);
  if (bits <= 8) {
    auto pal = std::make_shared<TGIFPaletteArray>();
    for (const TDIBColor& c : H.Palette) pal->push_back(TGIFColor{c.Red, c.Green, c.Blue});
    B.SetPalette(pal);
  }
  // A top-down DIB already stores its top row first, so Flip turns it the other way.
  const bool flip = Flip != H.TopDown;
  if (bits == 24) B.ReadInPlace(rows, stride, flip);
  else B.SetBits(rows, int64_t(stride) * H.Height, bits, flip);
  B.SetTransparent(Transparent);
  THtGIFFrame* frame = image.Add(&B);
  if (Transparent && frame && !frame->Empty()) frame->MakeTransparent(frame->GetPixel(0, 0));
  // The file is written straight into the array that becomes Data: an encoded raster takes
  // what comes before it into its own array; else the array starts with room for a raster of
  // 2 bits a pixel (what is not written is never touched).
  TBytes out;
  if (!frame || !frame->FEncodedRaster) out.reserve(size_t(H.Width) * size_t(H.Height) / 4 + 4096);
  TGIFByteSink sink(out);
  image.SaveToStream(sink);
  Data.swap(out);
}

}  // namespace qv
