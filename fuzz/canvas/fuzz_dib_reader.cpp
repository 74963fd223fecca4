// Fuzzes the reader of device-independent bitmaps and the raster operations on what it reads.
// Whatever the bytes, loading either gives a buffer whose rows fit its data or raises the
// reader's error; the buffer then converts to 32 bits, masks, resizes and crops without fault.
// The first byte chooses whether the pixels come with the header or as separate data.
#include <cstdint>
#include <cstdlib>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "fmx/image_limits.h"

namespace {
struct TLimits {
  TLimits() { fmx::SetImagePixelBudget(1 << 20); }
} GLimits;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool separate = data[0] & 1, flip = data[0] & 2;
  int bits = (data[0] & 4) ? 8 : 24;
  ++data, --size;
  qv::TSharedBytes pixels;
  size_t headerPart = size;
  if (separate && size > 2) {
    headerPart = size / 2;
    pixels = std::make_shared<qv::TBytes>(data + headerPart, data + size);
  }
  qv::TPointerStream s(data, int64_t(headerPart));
  qv::THtBitmapData b;
  try {
    b.LoadfromDIB(s, pixels, bits, flip);
  } catch (const qv::EHtDIBError&) {
    return 0;
  }
  if (int64_t(b.Data()->size()) < int64_t(b.Stride()) * b.Height()) std::abort();
  qv::THtBitmapData mask(b.Width(), b.Height(), 1);
  mask.Clear(0);
  b.Convertto32Mask(mask);
  b.Resize(b.Width() / 2 + 1, b.Height() / 2 + 1);
  b.Crop(qv::TRect(0, 0, b.Width() / 2, b.Height()));
  b.ConverttoMask();
  return 0;
}
