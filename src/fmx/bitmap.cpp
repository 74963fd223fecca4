#include "fmx/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fmx/bitmap_codecs.h"
#include "fmx/image_limits.h"
#include "fmx/png_writer.h"
#include "rtl/files.h"

namespace fmx {

namespace {

// The largest side a cairo image surface takes.
constexpr int32_t MaxSide = 32767;

struct TFree {
  void operator()(void* p) const { std::free(p); }
};
using TMallocPtr = std::unique_ptr<uint8_t, TFree>;

bool EndsWithJPEG(const rtl::String& Ext) {
  rtl::String e = rtl::AsciiLowerCase(Ext);
  auto ends = [&e](const char16_t* s) {
    size_t n = std::char_traits<char16_t>::length(s);
    return e.size() >= n && e.compare(e.size() - n, n, s) == 0;
  };
  return ends(u".jpg") || ends(u".jpeg") || e == u"jpg" || e == u"jpeg";
}

// The sums of a block's four channels rounded to their mean, into Out: a multiplication by a
// fixed-point reciprocal, set right by one step where it rounds the wrong way. The reciprocal
// is worked out again only when the block's pixel count changes (at the short edge blocks).
class TMeans {
 public:
  void Put(const uint64_t (&T)[4], uint64_t Count, uint8_t* Out) {
    if (Count != FCount) {
      FCount = Count;
      FInverse = (uint64_t(1) << 40) / Count + 1;
    }
    for (int c = 0; c < 4; ++c) {
      const uint64_t n = T[c] + Count / 2;
      uint64_t q = (n * FInverse) >> 40;
      if (q * Count > n) --q;
      else if ((q + 1) * Count <= n) ++q;
      Out[c] = uint8_t(q);
    }
  }

 private:
  uint64_t FCount = 0, FInverse = 0;
};

// Rows Y0 to Y1 (at most 257 of them) of the source averaged over FX-wide blocks into Out. Two
// pixels (eight bytes) are summed at a time in 16-bit lanes of two words: Even takes bytes 0, 2,
// 4 and 6 (blue and red of both pixels), Odd bytes 1, 3, 5 and 7 (green and alpha).
void ReduceRowsPaired(const uint8_t* S, int64_t SS, int32_t W, int32_t Y0, int32_t Y1, int32_t FX,
                      std::vector<uint64_t>& Even, std::vector<uint64_t>& Odd, uint8_t* Out) {
  constexpr uint64_t Lanes = 0x00FF00FF00FF00FFull;
  const int32_t pairs = W / 2;
  std::fill(Even.begin(), Even.end(), 0);
  std::fill(Odd.begin(), Odd.end(), 0);
  uint64_t* __restrict e = Even.data();
  uint64_t* __restrict o = Odd.data();
  for (int32_t y = Y0; y < Y1; ++y) {
    const uint8_t* row = S + y * SS;
    for (int32_t i = 0; i < pairs; ++i) {
      uint64_t v;
      std::memcpy(&v, row + size_t(i) * 8, 8);
      e[i] += v & Lanes;
      o[i] += (v >> 8) & Lanes;
    }
    if (W & 1) {
      uint32_t v;
      std::memcpy(&v, row + size_t(pairs) * 8, 4);
      e[pairs] += uint64_t(v) & Lanes;
      o[pairs] += (uint64_t(v) >> 8) & Lanes;
    }
  }
  // Pixel x's blue and red are lanes 2 (x & 1) and 2 (x & 1) + 1 of Even word x / 2, its green
  // and alpha the same lanes of Odd.
  const uint64_t rows = uint64_t(Y1 - Y0);
  TMeans means;
  for (int32_t x0 = 0, ox = 0; x0 < W; x0 += FX, ++ox) {
    const int32_t x1 = std::min(W, x0 + FX);
    uint64_t t[4] = {0, 0, 0, 0};
    if (uint64_t(x1 - x0) * rows <= 257) {
      // The block's sums fit the 16-bit lanes: pixel sums are added two lanes at a time.
      uint64_t se = 0, so = 0;
      for (int32_t x = x0; x < x1; ++x) {
        const unsigned shift = unsigned(x & 1) * 32;
        se += (e[x / 2] >> shift) & 0xFFFFFFFFu, so += (o[x / 2] >> shift) & 0xFFFFFFFFu;
      }
      t[0] = se & 0xFFFF, t[1] = so & 0xFFFF, t[2] = (se >> 16) & 0xFFFF, t[3] = (so >> 16) & 0xFFFF;
    } else {
      for (int32_t x = x0; x < x1; ++x) {
        const unsigned shift = unsigned(x & 1) * 32;
        const uint64_t we = e[x / 2] >> shift, wo = o[x / 2] >> shift;
        t[0] += we & 0xFFFF, t[1] += wo & 0xFFFF, t[2] += (we >> 16) & 0xFFFF, t[3] += (wo >> 16) & 0xFFFF;
      }
    }
    means.Put(t, uint64_t(x1 - x0) * rows, Out + ox * 4);
  }
}

// The same for blocks of any height, a pixel at a time.
void ReduceRows(const uint8_t* S, int64_t SS, int32_t W, int32_t Y0, int32_t Y1, int32_t FX, std::vector<uint64_t>& Acc,
                uint8_t* Out) {
  std::fill(Acc.begin(), Acc.end(), 0);
  for (int32_t y = Y0; y < Y1; ++y) {
    const uint8_t* row = S + y * SS;
    for (size_t i = 0; i < size_t(W) * 4; ++i) Acc[i] += row[i];
  }
  const uint64_t rows = uint64_t(Y1 - Y0);
  TMeans means;
  for (int32_t x0 = 0, ox = 0; x0 < W; x0 += FX, ++ox) {
    const int32_t x1 = std::min(W, x0 + FX);
    uint64_t t[4] = {0, 0, 0, 0};
    for (int32_t x = x0; x < x1; ++x)
      for (int c = 0; c < 4; ++c) t[c] += Acc[size_t(x) * 4 + c];
    means.Put(t, uint64_t(x1 - x0) * rows, Out + ox * 4);
  }
}

// Source reduced by FX x FY blocks, each output channel the rounded mean of its block (over the
// premultiplied values, so colour never exceeds alpha); nullptr when memory runs out.
cairo_surface_t* ReduceByBlocks(cairo_surface_t* Source, int32_t W, int32_t H, int32_t FX, int32_t FY) {
  const int32_t OW = (W + FX - 1) / FX, OH = (H + FY - 1) / FY;
  cairo_surface_t* R = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, OW, OH);
  if (cairo_surface_status(R) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(R);
    return nullptr;
  }
  cairo_surface_flush(Source);
  cairo_surface_flush(R);
  const uint8_t* s = cairo_image_surface_get_data(Source);
  uint8_t* d = cairo_image_surface_get_data(R);
  const int64_t ss = cairo_image_surface_get_stride(Source), ds = cairo_image_surface_get_stride(R);
  // Sums of up to 257 bytes fit a 16-bit lane.
  const bool paired = FY <= 257;
  std::vector<uint64_t> even(paired ? size_t(W) / 2 + 1 : 0), odd(even.size()), acc(paired ? 0 : size_t(W) * 4);
  for (int32_t oy = 0; oy < OH; ++oy) {
    const int32_t y0 = oy * FY, y1 = std::min(H, y0 + FY);
    if (paired) ReduceRowsPaired(s, ss, W, y0, y1, FX, even, odd, d + oy * ds);
    else ReduceRows(s, ss, W, y0, y1, FX, acc, d + oy * ds);
  }
  cairo_surface_mark_dirty(R);
  return R;
}

}  // namespace

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  DropReduced();
  if (FSurface) cairo_surface_destroy(FSurface);
}

void TBitmap::DropReduced() const {
  if (FReduced) cairo_surface_destroy(FReduced);
  FReduced = nullptr;
  FReducedX = FReducedY = 0;
}

cairo_surface_t* TBitmap::Surface() const {
  std::lock_guard<std::mutex> Lock(FReducedLock);
  DropReduced();
  FUntouched = false;
  return FSurface;
}

cairo_surface_t* TBitmap::ReducedSurface(int32_t FX, int32_t FY) const {
  if (FX < 1 || FY < 1) return nullptr;
  std::lock_guard<std::mutex> Lock(FReducedLock);
  if (!FSurface) return nullptr;
  FX = std::min(FX, FWidth);
  FY = std::min(FY, FHeight);
  if (!FReduced || FReducedX != FX || FReducedY != FY) {
    DropReduced();
    FReduced = ReduceByBlocks(FSurface, FWidth, FHeight, FX, FY);
    if (!FReduced) return nullptr;
    FReducedX = FX;
    FReducedY = FY;
  }
  return cairo_surface_reference(FReduced);
}

TPixelFormat TBitmap::PixelFormat() const {
  // ARGB32 is a native 32-bit word: blue first in memory on little-endian machines.
  const uint32_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first ? TPixelFormat::BGRA : TPixelFormat::None;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth < 0 || AHeight < 0 || AWidth > MaxSide || AHeight > MaxSide)
    throw EBitmapCodecError("Bitmap size out of range");
  if (AWidth == FWidth && AHeight == FHeight && (FSurface || AWidth == 0 || AHeight == 0)) return;
  {
    std::lock_guard<std::mutex> Lock(FReducedLock);
    DropReduced();
  }
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FWidth = FNaturalWidth = AWidth;
  FHeight = FNaturalHeight = AHeight;
  if (IsEmpty()) return;
  // cairo clears a new image surface.
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  FUntouched = true;
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    FWidth = FHeight = 0;
    throw EBitmapCodecError("Out of memory for the bitmap");
  }
}

bool TBitmap::Map(TMapAccess Access, TBitmapData& Data) {
  if (!FSurface) return false;
  if (Access != TMapAccess::Read) {
    FUntouched = false;
    std::lock_guard<std::mutex> Lock(FReducedLock);
    DropReduced();
  }
  cairo_surface_flush(FSurface);
  Data.Data = cairo_image_surface_get_data(FSurface);
  Data.Pitch = cairo_image_surface_get_stride(FSurface);
  Data.Width = FWidth;
  Data.Height = FHeight;
  Data.PixelFormat = PixelFormat();
  Data.Access = Access;
  return Data.Data != nullptr;
}

void TBitmap::Unmap(TBitmapData& Data) {
  if (FSurface && Data.Access != TMapAccess::Read) cairo_surface_mark_dirty(FSurface);
  Data = TBitmapData{};
}

void TBitmap::Assign(const TBitmap* Source) {
  if (Source == this) return;
  if (!Source || Source->IsEmpty()) {
    SetSize(0, 0);
    return;
  }
  SetSize(Source->FWidth, Source->FHeight);
  FNaturalWidth = Source->FNaturalWidth;
  FNaturalHeight = Source->FNaturalHeight;
  FUntouched = false;
  {
    std::lock_guard<std::mutex> Lock(FReducedLock);
    DropReduced();
  }
  cairo_surface_flush(Source->FSurface);
  cairo_surface_flush(FSurface);
  const uint8_t* s = cairo_image_surface_get_data(Source->FSurface);
  uint8_t* d = cairo_image_surface_get_data(FSurface);
  int ss = cairo_image_surface_get_stride(Source->FSurface), ds = cairo_image_surface_get_stride(FSurface);
  for (int32_t y = 0; y < FHeight; ++y) std::memcpy(d + int64_t(y) * ds, s + int64_t(y) * ss, size_t(FWidth) * 4);
  cairo_surface_mark_dirty(FSurface);
}

void TBitmap::LoadFromStream(rtl::TStream& Stream) {
  // A stream over memory is decoded where its bytes lie; any other is read into one block first.
  rtl::TBytes bytes;
  const uint8_t* data = nullptr;
  size_t size = 0;
  const int64_t pos = Stream.Position(), total = Stream.Size();
  const uint8_t* memory = nullptr;
  if (auto* m = dynamic_cast<rtl::TMemoryStream*>(&Stream)) memory = m->Memory();
  else if (auto* p = dynamic_cast<rtl::TPointerStream*>(&Stream)) memory = p->Memory();
  if (memory && pos >= 0 && pos <= total) {
    data = memory + pos;
    size = size_t(total - pos);
    Stream.SetPosition(total);
  } else {
    bytes = Stream.ReadRemaining();
    data = bytes.data();
    size = bytes.size();
  }
  cairo_surface_t* image = nullptr;
  char message[codec::MessageSize] = "Unsupported image format";
  bool ok = false;
  int32_t w = 0, h = 0;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
    ok = codec::DecodePNGToSurfaceReduced(data, size, ImagePixelBudget(), &image, &w, &h, message);
  else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    ok = codec::DecodeJPEGToSurfaceReduced(data, size, ImagePixelBudget(), &image, &w, &h, message);
  if (!ok) throw EBitmapCodecError(message);
  // The decoded surface becomes the bitmap's own.
  {
    std::lock_guard<std::mutex> Lock(FReducedLock);
    DropReduced();
  }
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = image;
  FWidth = cairo_image_surface_get_width(image);
  FHeight = cairo_image_surface_get_height(image);
  FNaturalWidth = w;
  FNaturalHeight = h;
  FUntouched = false;
}

void TBitmap::LoadFromFile(const rtl::String& FileName) {
  rtl::TBytesStream fs(rtl::ReadAllBytes(FileName));
  LoadFromStream(fs);
}

void TBitmap::SaveToStream(rtl::TStream& Stream, const rtl::String& Ext, int32_t Quality) const {
  if (IsEmpty()) throw EBitmapCodecError("Cannot save an empty bitmap");
  cairo_surface_flush(FSurface);
  const uint8_t* d = cairo_image_surface_get_data(FSurface);
  int stride = cairo_image_surface_get_stride(FSurface);
  // Straight red, green, blue and alpha bytes of one row.
  auto unpremultiply = [&](int32_t y, uint8_t* o) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d + int64_t(y) * stride);
    for (int32_t x = 0; x < FWidth; ++x, o += 4) {
      uint32_t v = row[x], a = v >> 24;
      if (a == 255 || v == 0) {
        // Opaque (or clear): the colour bytes as they stand, red first.
        const uint32_t s = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(o, &s, 4);
        continue;
      }
      uint32_t r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      if (a != 0 && a != 255) r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
      o[0] = uint8_t(r > 255 ? 255 : r), o[1] = uint8_t(g > 255 ? 255 : g), o[2] = uint8_t(b > 255 ? 255 : b),
      o[3] = uint8_t(a);
    }
  };
  if (!EndsWithJPEG(Ext)) {
    codec::TPngWriter png(FWidth, FHeight, 4);
    for (int32_t y = 0; y < FHeight; ++y) {
      unpremultiply(y, png.NextRow());
      png.CommitRow();
    }
    std::vector<uint8_t> file = png.Finish();
    Stream.WriteBuffer(file.data(), int64_t(file.size()));
    return;
  }
  TMallocPtr pixels(static_cast<uint8_t*>(std::malloc(size_t(FWidth) * FHeight * 4)));
  if (!pixels) throw EBitmapCodecError("Out of memory");
  for (int32_t y = 0; y < FHeight; ++y) unpremultiply(y, pixels.get() + size_t(y) * FWidth * 4);
  codec::TRawImage img{pixels.get(), FWidth, FHeight};
  codec::TEncoded enc;
  char message[codec::MessageSize] = "";
  if (!codec::EncodeJPEG(&img, Quality, &enc, message)) throw EBitmapCodecError(message);
  TMallocPtr hold(enc.Bytes);
  Stream.WriteBuffer(enc.Bytes, int64_t(enc.Size));
}

void TBitmap::SaveToFile(const rtl::String& FileName, int32_t Quality) const {
  rtl::TMemoryStream ms;
  SaveToStream(ms, FileName, Quality);
  ms.SaveToFile(FileName);
}

}  // namespace fmx
