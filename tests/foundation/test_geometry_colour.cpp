/*
 * Checks the rectangle, point and colour helpers against literal inputs and exact results. The two
 * geometry tests fix which edges belong to a rectangle and how floats become integers; the two
 * colour tests fix channel order, the fate of the alpha byte and the rounding of percentages. The
 * tests share no state and can run in any order.
 */
#include "foundation/geometry_colour.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(GeometryTest, Intersections) {
  const TRect a(0, 0, 10, 10);
  EXPECT_FALSE(RectsIntersect(a, TRect(10, 0, 20, 10)));  // shares an edge only
  EXPECT_FALSE(RectsIntersect(a, TRect(0, 10, 10, 20)));
  EXPECT_TRUE(RectsIntersect(a, TRect(9, 9, 20, 20)));
  EXPECT_FALSE(RectsIntersect(TRectF(0, 0, 10, 10), TRectF(10, 0, 20, 10)));
  // The right edge 10.5 reaches half a unit past 10, so the mixed overload has to compare
  // unrounded values: 10.5 rounded to even would be 10, a mere shared edge, and the answer would
  // turn false.
  EXPECT_TRUE(RectsIntersect(TRectF(0, 0, 10.5f, 10), TRect(10, 0, 20, 10)));
  EXPECT_FALSE(RectsIntersect(TRectF(0, 0, 10, 10), TRect(10, 0, 20, 10)));
  EXPECT_TRUE(RectInRect(a, a));
  EXPECT_TRUE(RectInRect(TRect(2, 2, 10, 10), a));
  EXPECT_FALSE(RectInRect(TRect(-1, 2, 5, 5), a));
  EXPECT_EQ(IntersectRectF(TRectF(0, 0, 10, 10), TRectF(5, -5, 15, 5)), TRectF(5, 0, 10, 5));
  // No emptiness check: disjoint rectangles give an inverted result.
  EXPECT_EQ(IntersectRectF(TRectF(0, 0, 1, 1), TRectF(5, 5, 6, 6)), TRectF(5, 5, 1, 1));
}

TEST(GeometryTest, PointsAndConversions) {
  const TRectF r(0, 0, 10, 10);
  EXPECT_TRUE(PtInRectF(r, TPointF(0, 0)));
  EXPECT_FALSE(PtInRectF(r, TPointF(10, 5)));
  EXPECT_FALSE(PtInRectF(r, TPoint(5, 10)));
  EXPECT_TRUE(PtInRectF(r, TPoint(9, 9)));
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 4.4 simply
  // goes to 4.
  EXPECT_EQ(RectFToRect(TRectF(2.5f, 3.5f, -2.5f, 4.4f)), TRect(2, 4, -2, 4));
  EXPECT_EQ(PointFToPoint(TPointF(0.5f, 1.5f)), TPoint(0, 2));
  EXPECT_EQ(RectToRectF(TRect(1, 2, 3, 4)), TRectF(1, 2, 3, 4));
  EXPECT_EQ(PointToPointF(TPoint(-1, 7)), TPointF(-1, 7));
  // The last two arguments are a width and a height, not a corner: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(BoundsF(1, 2, 3, 4), TRectF(1, 2, 4, 6));
}

TEST(ColourTest, LightenDarkenAndChannels) {
  // Half of 255 is 127.5, and both directions move by 127: black rises to 127 (0x7F), white falls
  // to 128 (0x80). The alpha byte passes through untouched.
  EXPECT_EQ(LightenColor(0xFF000000u, 50), 0xFF7F7F7Fu);
  EXPECT_EQ(DarkenColor(0xFFFFFFFFu, 50), 0xFF808080u);
  EXPECT_EQ(LightenColor(0x80102030u, 0), 0x80102030u);
  EXPECT_EQ(LightenColor(0x80102030u, 100), 0x80FFFFFFu);
  EXPECT_EQ(DarkenColor(0x80102030u, 100), 0x80000000u);
  EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), 0x00123456u);
  // The alpha 0xAA is cleared here, whereas ColorRefToAlphaColor below sets it to 0xFF.
  EXPECT_EQ(SwapRedBlue(0xAA112233u), 0x00332211u);
  EXPECT_EQ(ColorRefToAlphaColor(0x000000FFu), 0xFFFF0000u);
  EXPECT_EQ(ApplyOpacity(0x80FF0000u, 0.5f), 0x40FF0000u);
  EXPECT_EQ(ApplyOpacity(0x80FF0000u, 1.0f), 0x80FF0000u);
  EXPECT_EQ(ApplyOpacity(0xFF123456u, 0.0f), 0x00123456u);
  EXPECT_EQ(ApplyOpacity(0x05123456u, 0.5f), 0x02123456u);  // 2.5 rounds to even
}

TEST(ColourTest, HSB) {
  THSBColor red = ColorToHSB(0x00FF0000u);
  EXPECT_DOUBLE_EQ(red.Hue, 0);
  EXPECT_DOUBLE_EQ(red.Saturation, 100);
  EXPECT_DOUBLE_EQ(red.Brightness, 100);
  THSBColor grey = ColorToHSB(0xFF808080u);
  EXPECT_DOUBLE_EQ(grey.Saturation, 0);
  // A grey has no hue of its own; the conversion reports 300 for it, with saturation 0.
  EXPECT_DOUBLE_EQ(grey.Hue, 300);
  EXPECT_DOUBLE_EQ(grey.Brightness, 128 * 100.0 / 255);
  EXPECT_DOUBLE_EQ(ColorToHSB(0x000000FFu).Hue, 240);
  EXPECT_DOUBLE_EQ(ColorToHSB(0x00FF00FFu).Hue, 300);
  EXPECT_DOUBLE_EQ(ColorToHSB(0x00000000u).Saturation, 0);

  EXPECT_EQ(HSBToColor(120, 100, 100), 0x0000FF00u);
  EXPECT_EQ(HSBToColor(THSBColor{0, 100, 100}), 0x00FF0000u);
  EXPECT_EQ(HSBToColor(240, 100, 100), 0x000000FFu);
  EXPECT_EQ(HSBToColor(60, 100, 100), 0x00FFFF00u);
  // Brightness 50 is 127.5 of 255 and comes out as 128 (0x80), not the 127 that LightenColor gives
  // for the same half.
  EXPECT_EQ(HSBToColor(0, 0, 50), 0x00808080u);
  EXPECT_EQ(HSBtoRGBColor(300, 100, 100), 0x00FF00FFu);
  // Round trip of the pure hues.
  for (uint32_t c : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFF00u, 0x0000FFFFu, 0x00FF00FFu})
    EXPECT_EQ(HSBToColor(ColorToHSB(c)), c) << std::hex << c;
}

}  // namespace
}  // namespace qv
