// Pictures drawn much smaller than their pixels: every destination pixel is the average of the
// picture's pixels under it, and a picture whose pixels change is drawn with its new pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fmx/bitmap.h"
#include "fmx/canvas.h"

namespace {

// Premultiplied channel C (0 blue .. 3 alpha) of pixel (X, Y).
int Channel(const fmx::TBitmapData& D, int32_t X, int32_t Y, int C) { return D.GetScanline(Y)[X * 4 + C]; }

// W x H pixels of noise; opaque, or with alpha of its own (colour premultiplied).
void FillNoise(fmx::TBitmap& B, bool Opaque, uint32_t Seed) {
  std::mt19937 rng(Seed);
  fmx::TBitmapData d;
  ASSERT_TRUE(B.Map(fmx::TMapAccess::Write, d));
  for (int32_t y = 0; y < d.Height; ++y)
    for (int32_t x = 0; x < d.Width; ++x) {
      uint8_t* p = d.GetScanline(y) + x * 4;
      const uint32_t a = Opaque ? 255 : rng() % 256;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(a ? rng() % (a + 1) : 0);
      p[3] = uint8_t(a);
    }
  B.Unmap(d);
}

// Draws Src into a DW x DH bitmap stretched to DW' x DH' (Scale of the source's size).
void DrawScaled(const fmx::TBitmap& Src, fmx::TBitmap& Dst, double ScaleX, double ScaleY) {
  fmx::TCanvas C(Dst.Surface());
  C.BeginScene();
  C.Clear(0);
  C.DrawBitmap(Src, rtl::TRectF(0, 0, float(Src.Width()), float(Src.Height())),
               rtl::TRectF(0, 0, float(Src.Width() * ScaleX), float(Src.Height() * ScaleY)), 1);
  C.EndScene();
}

// Largest difference, over every channel of the whole-block destination pixels, between the
// drawn picture and the mean of each FX x FY block of the source.
int WorstDifferenceFromBlockMeans(fmx::TBitmap& Src, fmx::TBitmap& Dst, int32_t FX, int32_t FY) {
  fmx::TBitmapData s, d;
  EXPECT_TRUE(Src.Map(fmx::TMapAccess::Read, s));
  EXPECT_TRUE(Dst.Map(fmx::TMapAccess::Read, d));
  int worst = 0;
  for (int32_t oy = 0; oy < Src.Height() / FY; ++oy)
    for (int32_t ox = 0; ox < Src.Width() / FX; ++ox)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int32_t y = oy * FY; y < oy * FY + FY; ++y)
          for (int32_t x = ox * FX; x < ox * FX + FX; ++x) sum += Channel(s, x, y, c);
        const int mean = int(std::lround(sum / (FX * FY)));
        worst = std::max(worst, std::abs(Channel(d, ox, oy, c) - mean));
      }
  Src.Unmap(s);
  Dst.Unmap(d);
  return worst;
}

}  // namespace

TEST(CanvasPicturesSmall, DrawnAtAWholeFractionEachPixelIsTheMeanOfItsBlock) {
  const struct {
    int32_t W, H, FX, FY;
    bool Opaque;
  } cases[] = {
      {600, 360, 6, 6, true},    // a sixth both ways
      {400, 480, 4, 8, true},    // other factors across and down
      {605, 363, 6, 6, true},    // a size not a multiple: the short blocks at the edges aside
      {300, 300, 3, 5, false},   // translucent pixels, averaged premultiplied
      {256, 256, 16, 16, true},  // a large factor
      {1040, 780, 4, 260, true}, // blocks taller than 257 rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " /" << c.FX << "x" << c.FY);
    fmx::TBitmap src(c.W, c.H), dst(c.W / c.FX + 2, c.H / c.FY + 2);
    FillNoise(src, c.Opaque, uint32_t(c.W * 31 + c.H));
    DrawScaled(src, dst, 1.0 / c.FX, 1.0 / c.FY);
    EXPECT_LE(WorstDifferenceFromBlockMeans(src, dst, c.FX, c.FY), 1);
  }
}

TEST(CanvasPicturesSmall, DrawnAtOtherSmallSizesEachPixelIsTheMeanOfTheAreaUnderIt) {
  // A smooth picture (a diagonal ramp in each channel) at a scale between whole fractions: each
  // destination pixel is the mean of the picture over the area it covers, within two levels.
  const int32_t W = 1100, H = 990;
  const double scales[] = {1 / 5.5, 0.3, 0.45};
  fmx::TBitmap src(W, H);
  {
    fmx::TBitmapData d;
    ASSERT_TRUE(src.Map(fmx::TMapAccess::Write, d));
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        uint8_t* p = d.GetScanline(y) + x * 4;
        p[0] = uint8_t(x * 255 / (W - 1)), p[1] = uint8_t(y * 255 / (H - 1)),
        p[2] = uint8_t((x + y) * 255 / (W + H - 2)), p[3] = 255;
      }
    src.Unmap(d);
  }
  for (double scale : scales) {
    SCOPED_TRACE(scale);
    const int32_t dw = int32_t(W * scale), dh = int32_t(H * scale);
    fmx::TBitmap dst(dw + 2, dh + 2);
    DrawScaled(src, dst, scale, scale);
    fmx::TBitmapData s, d;
    ASSERT_TRUE(src.Map(fmx::TMapAccess::Read, s));
    ASSERT_TRUE(dst.Map(fmx::TMapAccess::Read, d));
    int worst = 0;
    // Away from the edges, where padding takes part; pixels sampled across the picture.
    for (int32_t oy = 2; oy < dh - 2; oy += 7)
      for (int32_t ox = 2; ox < dw - 2; ox += 5) {
        // The source area of the destination pixel, with fractional pixels weighted.
        const double x0 = ox / scale, x1 = (ox + 1) / scale, y0 = oy / scale, y1 = (oy + 1) / scale;
        double sum[3] = {0, 0, 0}, area = 0;
        for (int32_t y = int32_t(y0); y < int32_t(std::ceil(y1)); ++y)
          for (int32_t x = int32_t(x0); x < int32_t(std::ceil(x1)); ++x) {
            const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
            const double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
            for (int c = 0; c < 3; ++c) sum[c] += wx * wy * Channel(s, x, y, c);
            area += wx * wy;
          }
        for (int c = 0; c < 3; ++c) worst = std::max(worst, int(std::lround(std::fabs(Channel(d, ox, oy, c) - sum[c] / area))));
      }
    src.Unmap(s);
    dst.Unmap(d);
    EXPECT_LE(worst, 2);
  }
}

TEST(CanvasPicturesSmall, ChangedPixelsAreDrawnAtTheSameSmallSizeAgain) {
  // The same picture drawn small twice, its pixels changed in between through each road that
  // changes them: the second drawing shows the new pixels.
  enum class TRoad { Map, Canvas, Assign };
  for (TRoad road : {TRoad::Map, TRoad::Canvas, TRoad::Assign}) {
    SCOPED_TRACE(int(road));
    fmx::TBitmap src(400, 400), dst(52, 52), white(400, 400);
    FillNoise(src, true, 7);
    DrawScaled(src, dst, 0.125, 0.125);
    {
      fmx::TCanvas C(white.Surface());
      C.BeginScene();
      C.Clear(0xFFFFFFFFu);
      C.EndScene();
    }
    if (road == TRoad::Map) {
      fmx::TBitmapData d;
      ASSERT_TRUE(src.Map(fmx::TMapAccess::Write, d));
      for (int32_t y = 0; y < d.Height; ++y)
        for (int32_t x = 0; x < d.Width * 4; ++x) d.GetScanline(y)[x] = 255;
      src.Unmap(d);
    } else if (road == TRoad::Canvas) {
      fmx::TCanvas C(src.Surface());
      C.BeginScene();
      C.Clear(0xFFFFFFFFu);
      C.EndScene();
    } else {
      src.Assign(&white);
    }
    DrawScaled(src, dst, 0.125, 0.125);
    EXPECT_EQ(WorstDifferenceFromBlockMeans(white, dst, 8, 8), 0);
  }
}
