// Paints on a THtCanvasFMX over a bitmap and reads pixels back (premultiplied ARGB words).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "canvas/canvas_fmx.h"

namespace qv::test {

// Call Begin, paint through C, call End, then read with Px. Bmp is declared before C so that the
// canvas is destroyed first, while the bitmap it painted on still exists.
struct TFMXScene {
  std::unique_ptr<THtBitmapFMX> Bmp;
  std::unique_ptr<THtCanvasFMX> C;

  TFMXScene(int W, int H) : Bmp(new THtBitmapFMX(W, H, false)), C(new THtCanvasFMX()) {}
  void Begin(float ScrollX = 0, float ScrollY = 0, float Scale = 1) {
    THtCanvasScene S;
    S.ViewPort = TRect(0, 0, Bmp->Width(), Bmp->Height());
    S.ClipRect = S.ViewPort;
    S.Bitmap = Bmp.get();
    S.ScrollX = ScrollX;
    S.ScrollY = ScrollY;
    S.Scale = Scale;
    C->BeginScene(S);
  }
  void End() { C->EndScene(); }
  uint32_t Px(int x, int y) const { return PixelOf(*Bmp->Bitmap, x, y); }
  static uint32_t PixelOf(const fmx::TBitmap& B, int x, int y) {
    cairo_surface_t* s = B.Surface();
    // Cairo requires a flush before the pixel memory is read directly, or pending drawing could be
    // missing. Rows are stride bytes apart, which can exceed width times 4; x and y are not
    // checked.
    cairo_surface_flush(s);
    const uint8_t* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(d + y * stride + x * 4);
  }
};

inline int Alpha(uint32_t p) { return int(p >> 24); }
inline int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }
// Channels within Tol of the expected premultiplied ARGB word.
inline bool Near(uint32_t p, uint32_t q, int Tol = 3) {
  // Compares all four bytes, alpha included: 0xFF800000 and 0xFF820000 differ by 2 and pass with
  // the default tolerance.
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) > Tol) return false;
  return true;
}

}  // namespace qv::test
