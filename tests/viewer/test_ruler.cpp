// The centimetre rulers of the print preview: where labels, dots and the grey band go at
// different resolutions, zooms and scroll offsets, that values out of range give no endless run
// of labels, and what a painted ruler shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap_pixels.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "viewer/ruler.h"

namespace {

TEST(Ruler, LabelSpacingFirstLabelAndBand) {
  struct {
    double DPI, Scale, Scroll;
    double Spacing;
    int64_t First;
    double Band;
  } cases[] = {{96, 1, 0, 37.8, 0, 25},       {96, 2, 0, 75.6, 0, 25},
               {96, 1, 400, 37.8, 10, -375},  {192, 1, 0, 75.6, 0, 25},
               {96, 0.5, 100, 18.9, 5, -75}};
  for (const auto& c : cases) {
    const qv::TRulerMarks m = qv::RulerMarks(25, c.DPI, c.Scroll, c.Scale, 0, 600);
    ASSERT_GE(m.Labels.size(), 3u) << c.DPI << " " << c.Scale;
    EXPECT_NEAR(m.Labels[1].Pos - m.Labels[0].Pos, c.Spacing, 0.05) << c.DPI << " " << c.Scale;
    EXPECT_EQ(m.Labels[0].Value, c.First) << c.Scroll;
    EXPECT_EQ(m.BandEnd, c.Band) << c.Scroll;
    // The first label is at most one step before the page's origin, the last past the end.
    EXPECT_GT(m.Labels.front().Pos, 25 - m.Step - 1e-9);
    EXPECT_LE(m.Labels.front().Pos, 25 + 1e-9);
    EXPECT_GE(m.Labels.back().Pos, 600);
  }
  // Labels count up by one.
  const qv::TRulerMarks m = qv::RulerMarks(25, 96, 400, 1, 0, 600);
  for (size_t i = 1; i < m.Labels.size(); ++i) EXPECT_EQ(m.Labels[i].Value, m.Labels[i - 1].Value + 1);
}

TEST(Ruler, ValuesOutOfRangeGiveFewOrNoLabels) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct {
    double Offset, DPI, Scroll, Scale, Length;
  } none[] = {{25, 0, 0, 1, 600},   {25, 96, 0, 0, 600},   {25, -96, 0, 1, 600}, {25, 96, 1e30, 1, 600},
              {25, 96, -1e30, 1, 600}, {25, 96, nan, 1, 600}, {25, inf, 0, 1, 600}, {nan, 96, 0, 1, 600},
              {25, 96, 0, 1, inf},  {25, 96, 0, 1, -5}};
  for (const auto& c : none)
    EXPECT_TRUE(qv::RulerMarks(c.Offset, c.DPI, c.Scroll, c.Scale, 0, c.Length).Labels.empty())
        << c.DPI << " " << c.Scale << " " << c.Scroll << " " << c.Length;
  // A tiny step: at most one label a pixel.
  const qv::TRulerMarks tiny = qv::RulerMarks(25, 1e-6, 0, 1, 0, 500);
  EXPECT_LE(tiny.Labels.size(), 503u);
  EXPECT_FALSE(tiny.Labels.empty());
}

TEST(Ruler, PaintedVerticalRuler) {
  fmx::TBitmap b(21, 600);
  {
    fmx::TCanvas c(b.Surface());
    qv::DrawVertRuler(c, rtl::TRectF(0, 0, 21, 600), 25, 96, 0, 1, 0);
  }
  EXPECT_EQ(PixelAt(b, 2, 12), 0xFFAAAAAAu);  // the band before the first page
  EXPECT_EQ(PixelAt(b, 2, 23), 0xFFAAAAAAu);
  EXPECT_EQ(PixelAt(b, 2, 35), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 2, 300), 0xFFFFFFFFu);
  EXPECT_NE(PixelAt(b, 20, 300), 0xFFFFFFFFu);  // the edge line
  // The half-centimetre dot below label 0 (at 25 + 37.8 / 2).
  EXPECT_NE(PixelAt(b, 10, 44), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(b, 10, 50), 0xFFFFFFFFu);
  // Label 1 is drawn around 25 + 37.8, across the middle of the ruler.
  int top = -1, left = 99, right = -1;
  for (int y = 45; y < 80; ++y)
    for (int x = 0; x < 19; ++x)
      if (PixelAt(b, x, y) != 0xFFFFFFFFu) {
        if (top < 0) top = y;
        left = std::min(left, x), right = std::max(right, x);
      }
  EXPECT_NEAR(top, 63 - 6, 3);
  EXPECT_NEAR((left + right) / 2.0, 10, 2);
}

TEST(Ruler, PaintedHorizontalRulerScrolled) {
  fmx::TBitmap b(600, 18);
  {
    fmx::TCanvas c(b.Surface());
    // Scrolled by 100 px: the band is gone.
    qv::DrawHorzRuler(c, rtl::TRectF(0, 0, 600, 18), 46, 96, 100, 1, 300);
  }
  EXPECT_EQ(PixelAt(b, 2, 2), 0xFFFFFFFFu);
  EXPECT_NE(PixelAt(b, 300, 5), 0xFFFFFFFFu);  // the marker line
  EXPECT_NE(PixelAt(b, 400, 17), 0xFFFFFFFFu);  // the bottom edge line
  fmx::TBitmap u(600, 18);
  {
    fmx::TCanvas c(u.Surface());
    qv::DrawHorzRuler(c, rtl::TRectF(0, 0, 600, 18), 46, 96, 0, 1, -1);
  }
  EXPECT_EQ(PixelAt(u, 40, 2), 0xFFAAAAAAu);
  EXPECT_EQ(PixelAt(u, 50, 2), 0xFFFFFFFFu);
}

}  // namespace
