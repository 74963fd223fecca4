#include "rtl/set.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace rtl;

namespace {
enum TFlag : uint8_t { fA, fB, fC, fD, fLast = 255 };
using TFlags = Set<TFlag>;
}  // namespace

TEST(Set, MembersAndOperators) {
  TFlags s{fA, fC};
  EXPECT_TRUE(s.Contains(fA));
  EXPECT_FALSE(s.Contains(fB));
  EXPECT_EQ(s.Count(), 2u);
  s.Include(fLast).Exclude(fA);
  EXPECT_TRUE(s.Contains(fLast));  // the highest member of a 256-member set
  EXPECT_FALSE(s.Contains(fA));

  const TFlags x{fA, fB, fC}, y{fB, fC, fD};
  EXPECT_EQ(x + y, (TFlags{fA, fB, fC, fD}));
  EXPECT_EQ(x * y, (TFlags{fB, fC}));
  EXPECT_EQ(x - y, TFlags{fA});
  EXPECT_TRUE(x.ContainsAll(TFlags{fA, fC}));
  EXPECT_FALSE(x.ContainsAll(y));
  EXPECT_TRUE(x.ContainsAll(TFlags()));
  EXPECT_TRUE(x.Intersects(y));
  EXPECT_FALSE(TFlags{fA}.Intersects(TFlags{fD}));

  TFlags z = x;
  z -= fB;
  z += TFlags{fD};
  z *= TFlags{fA, fD};
  EXPECT_EQ(z, (TFlags{fA, fD}));
  z.Clear();
  EXPECT_TRUE(z.Empty());
  EXPECT_NE(z, x);
}
