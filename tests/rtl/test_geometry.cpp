/*
 * Tests rounding of float rectangles to integers, intersection and union in both number types, and
 * vector lengths. Most cases sit at edges: halves, infinities, shared borders, empty rectangles
 * and coordinates whose squares leave the float range.
 */
#include "rtl/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtl;

TEST(TRectF, RoundHalvesAwayFromZeroAndSaturates) {
  // Rounding halves to even would turn 0.5 into 0 and -0.5 into 0, so these values tell the two
  // rules apart.
  EXPECT_EQ(TRectF(0.5f, -0.5f, 1.5f, -1.5f).Round(), TRect(1, -1, 2, -2));
  EXPECT_EQ(TRectF(0.49f, 2.51f, -2.49f, 0).Round(), TRect(0, 3, -2, 0));
  const float inf = std::numeric_limits<float>::infinity();
  // Converting a float outside the int32_t range is undefined in C++, so such values are clamped
  // first and NaN becomes 0.
  EXPECT_EQ(TRectF(-inf, 3e10f, inf, std::nanf("")).Round(),
            TRect(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::max(), 0));
}

TEST(TRectF, IntersectionAndUnion) {
  // The last one is empty through its zero width, although its height is 5.
  const TRectF a(0, 0, 10, 10), b(5, 5, 15, 20), touching(10, 0, 20, 10), empty(3, 3, 3, 8);
  EXPECT_EQ(IntersectRect(a, b), TRectF(5, 5, 10, 10));
  EXPECT_TRUE(a.IntersectsWith(b));
  // Rectangles that only share an edge do not intersect.
  EXPECT_FALSE(a.IntersectsWith(touching));
  // The overlap would be a strip of zero width at x = 10; the result is the zero rectangle
  // instead.
  EXPECT_EQ(IntersectRect(a, touching), TRectF());
  EXPECT_EQ(UnionRect(a, b), TRectF(0, 0, 15, 20));
  // An empty rectangle adds nothing to a union.
  EXPECT_EQ(UnionRect(empty, b), b);
  // This one lies inside a, so plain minimum and maximum would pass too. In the check above they
  // would give (3, 3, 15, 20).
  EXPECT_EQ(UnionRect(a, empty), a);
  EXPECT_EQ(UnionRect(empty, empty), TRectF());
  EXPECT_EQ(NormalizeRect(TRectF(10, 8, 2, 4)), TRectF(2, 4, 10, 8));
}

TEST(TRect, IntersectionAndUnion) {
  EXPECT_EQ(IntersectRect(TRect(0, 0, 10, 10), TRect(-5, 2, 3, 30)), TRect(0, 2, 3, 10));
  EXPECT_EQ(IntersectRect(TRect(0, 0, 10, 10), TRect(20, 20, 30, 30)), TRect());
  EXPECT_EQ(UnionRect(TRect(0, 0, 1, 1), TRect(5, 5, 6, 7)), TRect(0, 0, 6, 7));
  // A left edge of 4 beyond a right edge of 2 counts as empty, so only the second rectangle
  // remains.
  EXPECT_EQ(UnionRect(TRect(4, 4, 2, 9), TRect(5, 5, 6, 7)), TRect(5, 5, 6, 7));
}

TEST(TPointF, LengthAndDistance) {
  EXPECT_FLOAT_EQ(TPointF(3, 4).Length(), 5.0f);
  EXPECT_FLOAT_EQ(TPointF(1, 1).Distance(TPointF(4, -3)), 5.0f);
  // No overflow in the squares for large coordinates.
  EXPECT_FLOAT_EQ(TPointF(3e30f, 4e30f).Length(), 5e30f);
}
