// Blurring a rectangle of the canvas's surface: an edge inside it softens, pixels outside it
// stay as they were, odd rectangles and radii change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fmx/bitmap.h"
#include "fmx/canvas.h"

namespace {

uint32_t PixelOf(fmx::TBitmap& B, int32_t X, int32_t Y) {
  fmx::TBitmapData d;
  if (!B.Map(fmx::TMapAccess::Read, d)) return 0x12345678u;
  const uint32_t p = reinterpret_cast<const uint32_t*>(d.GetScanline(Y))[X];
  B.Unmap(d);
  return p;
}

// A 100 x 40 picture, black on the left half and white on the right.
void Paint(fmx::TCanvas& C) {
  fmx::TBrush black(fmx::TBrushKind::Solid, 0xFF000000u), white(fmx::TBrushKind::Solid, 0xFFFFFFFFu);
  C.FillRect(rtl::TRectF(0, 0, 50, 40), 0, 0, 0, 1, &black);
  C.FillRect(rtl::TRectF(50, 0, 100, 40), 0, 0, 0, 1, &white);
}

}  // namespace

TEST(CanvasBlur, SoftensAnEdgeOnlyInsideTheRectangle) {
  fmx::TBitmap b(100, 40);
  {
    fmx::TCanvas C(b.Surface());
    C.BeginScene();
    Paint(C);
    C.BlurRect(rtl::TRectF(0, 20, 100, 40), 16);
    C.EndScene();
  }
  // Above the rectangle the edge is sharp; inside it, the pixels beside the edge are grey.
  EXPECT_EQ(PixelOf(b, 49, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelOf(b, 50, 5) & 0xFFFFFF, 0xFFFFFFu);
  const uint32_t left = PixelOf(b, 49, 30) & 0xFF, right = PixelOf(b, 50, 30) & 0xFF;
  EXPECT_GT(left, 0x20u);
  EXPECT_LT(right, 0xE0u);
  EXPECT_LE(left, right);
  // Far from the edge the colours stay.
  EXPECT_EQ(PixelOf(b, 2, 30) & 0xFFFFFF, 0u);
  EXPECT_EQ(PixelOf(b, 97, 30) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CanvasBlur, OddRectanglesAndRadiiChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    rtl::TRectF R;
    float Radius;
  } cases[] = {{rtl::TRectF(0, 0, 100, 40), 0}, {rtl::TRectF(0, 0, 100, 40), nan},
               {rtl::TRectF(200, 0, 300, 40), 16}, {rtl::TRectF(60, 10, 60, 30), 16},
               {rtl::TRectF(nan, nan, nan, nan), 16}, {rtl::TRectF(-inf, -inf, inf, inf), 16}};
  for (const auto& c : cases) {
    fmx::TBitmap b(100, 40);
    fmx::TCanvas C(b.Surface());
    C.BeginScene();
    Paint(C);
    C.BlurRect(c.R, c.Radius);
    C.EndScene();
    EXPECT_EQ(PixelOf(b, 49, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelOf(b, 50, 20) & 0xFFFFFF, 0xFFFFFFu);
  }
}
