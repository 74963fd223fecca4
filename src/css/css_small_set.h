// A set of an enumeration with at most as many members as Word has bits, with the interface of
// rtl::Set but stored in Word itself, for sets kept in records of which there are many (a length
// of every compiled value carries one).
#pragma once

#include <bit>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace qv {

template <typename E, typename Word>
class TCSSSmallSet {
  static_assert(std::is_unsigned_v<Word>);

 public:
  constexpr TCSSSmallSet() = default;
  constexpr TCSSSmallSet(std::initializer_list<E> Items) {
    for (E e : Items) Include(e);
  }
  constexpr bool Contains(E e) const { return (FBits >> size_t(e)) & 1u; }
  constexpr TCSSSmallSet& Include(E e) {
    FBits = Word(FBits | Bit(e));
    return *this;
  }
  constexpr TCSSSmallSet& Exclude(E e) {
    FBits = Word(FBits & ~Bit(e));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr size_t Count() const { return size_t(std::popcount(FBits)); }
  constexpr void Clear() { FBits = 0; }
  constexpr TCSSSmallSet operator+(const TCSSSmallSet& o) const { return Make(FBits | o.FBits); }
  constexpr TCSSSmallSet operator*(const TCSSSmallSet& o) const { return Make(FBits & o.FBits); }
  constexpr TCSSSmallSet operator-(const TCSSSmallSet& o) const { return Make(FBits & ~o.FBits); }
  constexpr TCSSSmallSet& operator+=(const TCSSSmallSet& o) {
    FBits = Word(FBits | o.FBits);
    return *this;
  }
  constexpr TCSSSmallSet& operator*=(const TCSSSmallSet& o) {
    FBits = Word(FBits & o.FBits);
    return *this;
  }
  constexpr TCSSSmallSet& operator-=(const TCSSSmallSet& o) {
    FBits = Word(FBits & ~o.FBits);
    return *this;
  }
  constexpr TCSSSmallSet& operator+=(E e) { return Include(e); }
  constexpr TCSSSmallSet& operator-=(E e) { return Exclude(e); }
  constexpr bool operator==(const TCSSSmallSet& o) const = default;
  // True when every member of o is in this set.
  constexpr bool ContainsAll(const TCSSSmallSet& o) const { return (o.FBits & ~FBits) == 0; }
  constexpr bool Intersects(const TCSSSmallSet& o) const { return (FBits & o.FBits) != 0; }

 private:
  Word FBits = 0;

  static constexpr Word Bit(E e) { return Word(Word(1) << size_t(e)); }
  static constexpr TCSSSmallSet Make(unsigned long long Bits) {
    TCSSSmallSet r;
    r.FBits = Word(Bits);
    return r;
  }
};

}  // namespace qv
