// rtl::Set<E>: a set of an enumeration with up to 256 members, as a small bitset.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace rtl {

template <typename E, size_t N = 256>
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
  std::bitset<N> FBits;
};

}  // namespace rtl
