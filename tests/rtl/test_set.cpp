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

namespace {
enum TSmall : uint8_t { sFirst = 0, sLast19 = 19, sLast31 = 31 };

// Replays one sequence of operations on a set kept in a word and on the same set kept in a
// bitset; both must agree after every step.
template <size_t N>
void ReplayAgainstBitset() {
  using TWord = Set<TSmall, N, TWordBits<N>>;
  using TWide = Set<TSmall, N>;
  static_assert(sizeof(TWord) == sizeof(uint32_t));
  TWord a, b;
  TWide wa, wb;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % N; };
  for (int step = 0; step < 2000; ++step) {
    const TSmall e = TSmall(next()), f = TSmall(next());
    switch (step % 7) {
      case 0: a.Include(e); wa.Include(e); b.Include(f); wb.Include(f); break;
      case 1: a.Exclude(e); wa.Exclude(e); break;
      case 2: a += b; wa += wb; break;
      case 3: a -= b; wa -= wb; b.Include(e); wb.Include(e); break;
      case 4: a *= b; wa *= wb; break;
      case 5: if (e % 5 == 0) { a.Clear(); wa.Clear(); } break;
      default: b -= e; wb -= e; break;
    }
    ASSERT_EQ(a.Count(), wa.Count()) << step;
    ASSERT_EQ(a.Empty(), wa.Empty()) << step;
    ASSERT_EQ(a == b, wa == wb) << step;
    ASSERT_EQ(a.ContainsAll(b), wa.ContainsAll(wb)) << step;
    ASSERT_EQ(b.ContainsAll(a), wb.ContainsAll(wa)) << step;
    ASSERT_EQ(a.Intersects(b), wa.Intersects(wb)) << step;
    ASSERT_EQ((a - b).Count(), (wa - wb).Count()) << step;
    ASSERT_EQ((a + b).Count(), (wa + wb).Count()) << step;
    ASSERT_EQ((a * b).Count(), (wa * wb).Count()) << step;
    for (size_t k = 0; k < N; ++k) ASSERT_EQ(a.Contains(TSmall(k)), wa.Contains(TSmall(k))) << step << " " << k;
  }
  // A member past the set's size is refused as a bitset refuses it.
  EXPECT_THROW(a.Include(TSmall(N)), std::out_of_range);
  EXPECT_THROW(wa.Include(TSmall(N)), std::out_of_range);
}
}  // namespace

TEST(Set, WordStorageAgreesWithBitsetStorage) {
  ReplayAgainstBitset<20>();
  ReplayAgainstBitset<32>();
  // The top member of a full 32-member set is kept apart from the others.
  Set<TSmall, 32, TWordBits<32>> s{sLast31};
  EXPECT_TRUE(s.Contains(sLast31));
  EXPECT_FALSE(s.Contains(sFirst));
  EXPECT_EQ(s.Count(), 1u);
  Set<TSmall, 20, TWordBits<20>> t{sLast19};
  EXPECT_TRUE(t.Contains(sLast19));
  EXPECT_FALSE(t.Contains(TSmall(18)));
}
