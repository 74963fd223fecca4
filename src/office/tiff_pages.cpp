#include "office/tiff_pages.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "canvas/bitmap_data.h"
#include "fmx/image_limits.h"
#include "office/image_converter.h"

namespace qv {

namespace {

// The stream as libtiff reads it: offsets relative to where the picture starts.
struct TTiffSource {
  rtl::TStream* Stream;
  int64_t Start;
  int64_t Size;
};

tmsize_t ReadProc(thandle_t H, void* Buf, tmsize_t N) {
  auto* s = static_cast<TTiffSource*>(H);
  try {
    return tmsize_t(s->Stream->Read(Buf, int64_t(N)));
  } catch (...) {
    return -1;
  }
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t H, toff_t Off, int Whence) {
  auto* s = static_cast<TTiffSource*>(H);
  try {
    int64_t target;
    switch (Whence) {
      case SEEK_SET: target = int64_t(Off); break;
      case SEEK_CUR: target = s->Stream->Position() - s->Start + int64_t(Off); break;
      default: target = s->Size + int64_t(Off); break;
    }
    // Offsets past the data read nothing; libtiff sees the short reads.
    if (target < 0) return toff_t(-1);
    target = std::min(target, s->Size);
    return toff_t(s->Stream->Seek(s->Start + target, rtl::soBeginning) - s->Start);
  } catch (...) {
    return toff_t(-1);
  }
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t H) { return toff_t(static_cast<TTiffSource*>(H)->Size); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages of a damaged file are not the user's concern: the pages read so far are shown.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Page pixels as straight blue, green, red, alpha rows; libtiff delivers red in the low byte
// with alpha premultiplied.
void ToBitmap(const uint32_t* Raster, int32_t W, int32_t H, THtBitmapData& B) {
  auto rows = MakeSharedBytes(size_t(int64_t(W) * H * 4));
  uint8_t* d = rows->data();
  for (int64_t i = 0, n = int64_t(W) * H; i < n; ++i, d += 4) {
    const uint32_t p = Raster[i];
    PutStraight(d, TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p));
  }
  B.SetData(rows, W, H, 32);
}

// One page as PNG bytes; False when it cannot be read.
bool ReadPage(TIFF* Tif, IHtImageConverter& Encoder, TBytes& Png) {
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(Tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(Tif, TIFFTAG_IMAGELENGTH, &h)) return false;
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  const int64_t pixels = int64_t(w) * h;
  if (pixels > fmx::ImagePixelBudget()) return false;
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(Tif, emsg)) return false;
  std::vector<uint32_t> raster(static_cast<size_t>(pixels));
  if (!TIFFReadRGBAImageOriented(Tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) return false;
  THtBitmapData bmp;
  ToBitmap(raster.data(), int32_t(w), int32_t(h), bmp);
  raster = std::vector<uint32_t>();
  return Encoder.EncodePNG(bmp, Png) && !Png.empty();
}

}  // namespace

bool DecodeTiffPages(rtl::TStream& Data, IHtImageConverter& Encoder, std::vector<TBytes>& Res) {
  Res.clear();
  TTiffSource src{&Data, Data.Position(), 0};
  src.Size = std::max<int64_t>(0, Data.Size() - src.Start);
  if (src.Size < 8) return false;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
  // No single allocation of libtiff grows beyond what the pixel budget allows for one page
  // (with room for its strip and tile buffers).
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      opts, tmsize_t(std::clamp<int64_t>(fmx::ImagePixelBudget() * 8, INT64_C(1) << 24, INT64_C(1) << 31)));
  // "m": no memory mapping, the stream is read through the procedures above.
  TIFF* tif = TIFFClientOpenExt("stream", "rm", &src, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return false;
  try {
    const int32_t limit = fmx::ImageFrameLimit();
    do {
      if (int32_t(Res.size()) >= limit) break;
      TBytes png;
      if (!ReadPage(tif, Encoder, png)) break;
      Res.push_back(std::move(png));
      // libtiff ends a chain of directories that loops back on itself.
    } while (TIFFReadDirectory(tif));
  } catch (...) {
    TIFFClose(tif);
    throw;
  }
  TIFFClose(tif);
  return !Res.empty();
}

}  // namespace qv
