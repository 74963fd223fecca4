/*
 * Counts destructor runs in an int that each test owns, so a release stays visible after the
 * object is gone, and compares it with RefCount() across copies, moves, assignments and resets.
 */
#include "rtl/refcount.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

struct Counter : TRefCounted {
  explicit Counter(int* destroyed) : FDestroyed(destroyed) {}
  // Adds one instead of setting a flag, so a second destruction would show up as 2.
  ~Counter() override { ++*FDestroyed; }
  // Borrowed: the int is declared before the references in each test, so it outlives them.
  int* FDestroyed;
};

struct Derived : Counter {
  using Counter::Counter;
};

}  // namespace

TEST(TRef, LastReferenceFrees) {
  int destroyed = 0;
  {
    TRef<Counter> a = MakeRef<Counter>(&destroyed);
    EXPECT_EQ(a->RefCount(), 1);
    {
      TRef<Counter> b = a;
      EXPECT_EQ(a->RefCount(), 2);
      // The move hands over b's reference, leaving a and c as the two holders.
      TRef<Counter> c = std::move(b);
      EXPECT_FALSE(b);
      EXPECT_EQ(a->RefCount(), 2);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(TRef, AssignmentReleasesTheOldObject) {
  int d1 = 0, d2 = 0;
  TRef<Counter> a = MakeRef<Counter>(&d1);
  TRef<Counter> b = MakeRef<Counter>(&d2);
  a = b;
  EXPECT_EQ(d1, 1);
  EXPECT_EQ(b->RefCount(), 2);
  a = a;  // self-assignment keeps the object
  EXPECT_EQ(b->RefCount(), 2);
  EXPECT_EQ(d2, 0);
  a.reset();
  EXPECT_FALSE(a);
  EXPECT_EQ(b->RefCount(), 1);
  b = nullptr;
  EXPECT_EQ(d2, 1);
}

TEST(TRef, ConvertsToBaseAndSharesTheCount) {
  int destroyed = 0;
  TRef<Derived> d = MakeRef<Derived>(&destroyed);
  TRef<Counter> base = d;
  EXPECT_EQ(base.get(), d.get());
  EXPECT_EQ(d->RefCount(), 2);
  d.reset();
  EXPECT_EQ(destroyed, 0);
  base.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(TRef, CopyOfAnObjectStartsItsOwnCount) {
  int destroyed = 0;
  TRef<Counter> a = MakeRef<Counter>(&destroyed);
  TRef<Counter> a2 = a;
  // The copy takes over FDestroyed as well, so destroying it raises the same int while the source
  // lives on.
  TRef<Counter> copy(new Counter(*a));  // a copied object is not shared with its source
  EXPECT_EQ(copy->RefCount(), 1);
  EXPECT_EQ(a->RefCount(), 2);
  copy.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(a->RefCount(), 2);
}
