// Fuzzes the conversion of device-independent bitmaps into GIF bytes. Whatever the bytes, the
// conversion either raises the DIB reader's or the GIF model's error, or gives a GIF that reads
// back as one frame of the DIB's size. The first byte chooses Flip and Transparent.
#include <cstdint>
#include <cstdlib>

#include "canvas/dib_reader.h"
#include "canvas/gif_image.h"
#include "fmx/image_limits.h"

namespace {
struct TLimits {
  TLimits() { fmx::SetImagePixelBudget(1 << 16); }
} GLimits;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool flip = data[0] & 1, transparent = data[0] & 2;
  ++data, --size;
  qv::TBytes gif;
  int32_t w = 0, h = 0;
  try {
    qv::TPointerStream hs(data, int64_t(size));
    qv::TDIBHeader header = qv::ReadDIBHeader(hs);
    w = header.Width, h = header.Height;
    qv::TPointerStream s(data, int64_t(size));
    qv::THtGifImage::ConvertDIB(s, gif, flip, transparent);
  } catch (const qv::EHtDIBError&) {
    return 0;
  } catch (const qv::EHtGIFException&) {
    return 0;
  }
  qv::THtGifImage back;
  qv::TPointerStream gs(gif.data(), int64_t(gif.size()));
  back.LoadFromStream(gs);
  if (back.FrameCount() != 1) std::abort();
  qv::THtGIFFrame* f = back.GetFrame(0);
  if (f->Width() != w || f->Height() != h || f->DataSize() != w * h) std::abort();
  if (transparent && !f->Transparent()) std::abort();
  return 0;
}
