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
  switch (ABitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return;
  }
  const int32_t w = FWidth, h = FHeight;
  const int64_t stride = ((int64_t(ABitsPerPixel) * w + 31) & ~int64_t(31)) / 8;
  const TBytes& src = *AData;
  const int64_t rows = std::min<int64_t>(h, int64_t(src.size()) / stride);
  if (ABitsPerPixel == 16 || ABitsPerPixel == 32) SetPixelFormat(gpf24bit);
  else if (ABitsPerPixel < 8) SetPixelFormat(gpf8bit);
  const int64_t rowBytes = int64_t(w) * PixelSize();
  if ((ABitsPerPixel == 8 || ABitsPerPixel == 24) && stride == rowBytes && !Flip && rows == h &&
      int64_t(src.size()) == stride * h) {
    FData = AData;  // rows without padding, in order: taken over as they are
    return;
  }
  if (FData.use_count() > 1) FData = std::make_shared<TBytes>(FData->size());
  else if (rows < h) std::fill(FData->begin(), FData->end(), 0);  // every row written covers its whole row
  for (int64_t i = 0; i < rows; ++i) {
    const uint8_t* s = src.data() + i * stride;
    uint8_t* d = GetScanLine(int32_t(Flip ? h - 1 - i : i));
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
        std::memcpy(d, s, size_t(std::min(stride, rowBytes)));
    }
  }
}

void TGifBitmap::TakeRows(int32_t AHeight, std::shared_ptr<TBytes> Rows) {
  FHeight = AHeight;
  FData = std::move(Rows);
  ReLength();  // a no-op when the rows are as long as they should be
}

namespace {
// Rows of Stride bytes, in the file's order, become rows of RowBytes with the first row at the
// bottom when Flip is set, in the same buffer.
void PackRows(TBytes& Rows, int64_t Stride, int64_t RowBytes, int32_t Height, bool Flip) {
  uint8_t* d = Rows.data();
  if (Stride != RowBytes)
    for (int64_t i = 1; i < Height; ++i) std::memmove(d + i * RowBytes, d + i * Stride, size_t(RowBytes));
  if (Flip) {
    TBytes tmp(static_cast<size_t>(RowBytes));
    for (int64_t i = 0, j = Height - 1; i < j; ++i, --j) {
      std::memcpy(tmp.data(), d + i * RowBytes, size_t(RowBytes));
      std::memcpy(d + i * RowBytes, d + j * RowBytes, size_t(RowBytes));
      std::memcpy(d + j * RowBytes, tmp.data(), size_t(RowBytes));
    }
  }
  Rows.resize(size_t(RowBytes * Height));
}
}  // namespace

void THtGifImage::ConvertDIB(TStream& ST, TBytes& Data, bool Flip, bool Transparent) {
  TDIBHeader H = ReadDIBHeader(ST);
  if (H.BitCount <= 8 && H.ClrUsed > 256) throw EHtDIBError("DIB palette too large");
  if (H.Width > 65535 || H.Height > 65535) throw EHtGIFException(sBadSize);
  TDIBPixels P = ReadDIBPixels(ST, H, nullptr);
  THtGifImage image;
  image.FEncodeWhileReducing = true;  // saved straight after the bitmap is added
  image.SetWidth(H.Width);
  image.SetHeight(H.Height);
  TGifBitmap B;
  switch (P.Bits) {
    case 1: B.SetPixelFormat(gpf1bit); break;
    case 4: B.SetPixelFormat(gpf4bit); break;
    case 8: B.SetPixelFormat(gpf8bit); break;
    case 16: B.SetPixelFormat(gpf16bit); break;
    case 32: B.SetPixelFormat(gpf32bit); break;
    default: B.SetPixelFormat(gpf24bit);
  }
  B.SetWidth(H.Width);
  if (P.Bits <= 8) {
    auto pal = std::make_shared<TGIFPaletteArray>();
    for (const TDIBColor& c : H.Palette) pal->push_back(TGIFColor{c.Red, c.Green, c.Blue});
    B.SetPalette(pal);
  }
  // A top-down DIB already stores its top row first, so Flip turns it the other way.
  const bool flip = Flip != H.TopDown;
  const int64_t rowBytes = int64_t(H.Width) * B.PixelSize();
  if ((P.Bits == 8 || P.Bits == 24) && P.Rows.use_count() == 1 && int64_t(P.Rows->size()) == int64_t(P.Stride) * H.Height &&
      P.Stride >= rowBytes) {
    // The rows are this call's own: they are put in order where they are and become the
    // bitmap's pixels, as SetBits would have copied them.
    PackRows(*P.Rows, P.Stride, rowBytes, H.Height, flip);
    B.TakeRows(H.Height, std::move(P.Rows));
  } else {
    B.SetHeight(H.Height);
    B.SetBits(P.Rows, P.Bits, flip);
  }
  B.SetTransparent(Transparent);
  THtGIFFrame* frame = image.Add(&B);
  if (Transparent && frame && !frame->Empty()) frame->MakeTransparent(frame->GetPixel(0, 0));
  TMemoryStream ms;
  image.SaveToStream(ms);
  Data.assign(ms.Memory(), ms.Memory() + ms.Size());
}

}  // namespace qv
