// The colour of one pixel of a bitmap as ARGB, for the tests that paint onto bitmaps.
#pragma once

#include <cstdint>

#include "fmx/bitmap.h"

inline uint32_t PixelAt(fmx::TBitmap& B, int X, int Y) {
  fmx::TBitmapData d;
  if (!B.Map(fmx::TMapAccess::Read, d)) return 0;
  const uint8_t* p = d.GetScanline(Y) + X * 4;
  const uint32_t c = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  B.Unmap(d);
  return c;
}
