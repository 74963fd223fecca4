// rtl::Set<E>: a set of an enumeration with up to 256 members, as a small bitset.
#pragma once

#include <bitset>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace rtl {

// The bits of a set of at most 32 members in one 32-bit word: a bitset's storage is a whole
// machine word, so a record holding a set of few members gets 4 bytes smaller with this one.
// Behaves as std::bitset<N> does (a member index past N is refused with std::out_of_range).
template <size_t N>
class TWordBits {
  static_assert(N > 0 && N <= 32);
  static constexpr uint32_t kMask = N == 32 ? ~uint32_t(0) : (uint32_t(1) << N) - 1;
  uint32_t FWord = 0;
  static uint32_t Bit(size_t I) {
    if (I >= N) throw std::out_of_range("rtl::TWordBits");
    return uint32_t(1) << I;
  }

 public:
  bool test(size_t I) const { return (FWord & Bit(I)) != 0; }
  TWordBits& set(size_t I) { FWord |= Bit(I); return *this; }
  TWordBits& reset(size_t I) { FWord &= ~Bit(I); return *this; }
  TWordBits& reset() { FWord = 0; return *this; }
  bool none() const { return FWord == 0; }
  bool any() const { return FWord != 0; }
  size_t count() const { return size_t(std::popcount(FWord)); }
  TWordBits operator|(const TWordBits& o) const { TWordBits r; r.FWord = FWord | o.FWord; return r; }
  TWordBits operator&(const TWordBits& o) const { TWordBits r; r.FWord = FWord & o.FWord; return r; }
  TWordBits operator~() const { TWordBits r; r.FWord = ~FWord & kMask; return r; }
  TWordBits& operator|=(const TWordBits& o) { FWord |= o.FWord; return *this; }
  TWordBits& operator&=(const TWordBits& o) { FWord &= o.FWord; return *this; }
  bool operator==(const TWordBits& o) const { return FWord == o.FWord; }
};

template <typename E, size_t N = 256, typename TBits = std::bitset<N>>
class Set {
 public:
  constexpr Set() = default;
  Set(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  bool Contains(E e) const { return FBits.test(size_t(e)); }
  Set& Include(E e) { FBits.set(size_t(e)); return *this; }
  Set& Exclude(E e) { FBits.reset(size_t(e)); return *this; }
  bool Empty() const { return FBits.none(); }
  size_t Count() const { return FBits.count(); }
  void Clear() { FBits.reset(); }
  Set operator+(const Set& o) const { Set r; r.FBits = FBits | o.FBits; return r; }
  Set operator*(const Set& o) const { Set r; r.FBits = FBits & o.FBits; return r; }
  Set operator-(const Set& o) const { Set r; r.FBits = FBits & ~o.FBits; return r; }
  Set& operator+=(const Set& o) { FBits |= o.FBits; return *this; }
  Set& operator*=(const Set& o) { FBits &= o.FBits; return *this; }
  Set& operator-=(const Set& o) { FBits &= ~o.FBits; return *this; }
  Set& operator+=(E e) { return Include(e); }
  Set& operator-=(E e) { return Exclude(e); }
  bool operator==(const Set& o) const { return FBits == o.FBits; }
  bool operator!=(const Set& o) const { return FBits != o.FBits; }
  // True when every member of o is in this set.
  bool ContainsAll(const Set& o) const { return (o.FBits & ~FBits).none(); }
  bool Intersects(const Set& o) const { return (FBits & o.FBits).any(); }

 private:
  TBits FBits;
};

}  // namespace rtl
