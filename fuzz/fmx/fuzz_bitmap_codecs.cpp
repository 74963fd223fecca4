// Fuzzes PNG and JPEG loading into the framework bitmap. Whatever the bytes, loading either
// gives a bitmap or raises the codec error, without leaks and without a jump across C++
// frames; a bitmap it gives saves as PNG and loads back to the same size.
#include <cstdint>
#include <cstdlib>

#include "fmx/bitmap.h"
#include "fmx/image_limits.h"

namespace {
struct TLimits {
  TLimits() { fmx::SetImagePixelBudget(1 << 20); }
} GLimits;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fmx::TBitmap bm;
  rtl::TPointerStream s(data, int64_t(size));
  try {
    bm.LoadFromStream(s);
  } catch (const fmx::EBitmapCodecError&) {
    return 0;
  }
  if (bm.IsEmpty()) return 0;
  rtl::TBytesStream out;
  bm.SaveToStream(out);
  out.SetPosition(0);
  fmx::TBitmap back;
  back.LoadFromStream(out);
  if (back.Width() != bm.Width() || back.Height() != bm.Height()) std::abort();
  return 0;
}
