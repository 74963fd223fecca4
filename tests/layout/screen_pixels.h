// Pixels of bitmaps the screen canvas painted, for tests that read a page back.
#pragma once

#include <cstdint>

#include "canvas/canvas_fmx.h"
#include "fmx/bitmap.h"

namespace qv::test {

// The pixel at (X, Y) as 0xAARRGGBB; 0 when the bitmap cannot be read.
inline uint32_t PixelAt(THtBitmapFMX& B, int32_t X, int32_t Y) {
  fmx::TBitmapData d;
  if (!B.Bitmap->Map(fmx::TMapAccess::Read, d)) return 0;
  const uint8_t* p = d.GetScanline(Y) + 4 * X;
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  B.Bitmap->Unmap(d);
  return v;
}

}  // namespace qv::test
