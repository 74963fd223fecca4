// A dynamic array that is almost always empty (the attribute tests and :not() compounds of a
// selector): one pointer in the object, the array itself made on first use. It offers the part of
// the std::vector interface its readers use, and reads as a const std::vector where one is asked
// for (an empty one while nothing was added).
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

template <typename T>
class TCSSRareVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TCSSRareVector() noexcept = default;
  TCSSRareVector(const TCSSRareVector& o)
      : FItems(o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.FItems)) {}
  TCSSRareVector(TCSSRareVector&&) noexcept = default;
  TCSSRareVector& operator=(const TCSSRareVector& o) {
    if (this != &o) FItems = o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.FItems);
    return *this;
  }
  TCSSRareVector& operator=(TCSSRareVector&&) noexcept = default;

  bool empty() const noexcept { return !FItems || FItems->empty(); }
  size_t size() const noexcept { return FItems ? FItems->size() : 0; }
  T* begin() noexcept { return FItems ? FItems->data() : nullptr; }
  T* end() noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
  const T* begin() const noexcept { return FItems ? FItems->data() : nullptr; }
  const T* end() const noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
  T& operator[](size_t i) noexcept { return (*FItems)[i]; }
  const T& operator[](size_t i) const noexcept { return (*FItems)[i]; }
  T& back() noexcept { return FItems->back(); }
  const T& back() const noexcept { return FItems->back(); }

  void push_back(const T& V) { Items().push_back(V); }
  void push_back(T&& V) { Items().push_back(std::move(V)); }
  // Also frees the array.
  void clear() noexcept { FItems.reset(); }

  operator const std::vector<T>&() const noexcept { return FItems ? *FItems : Empty(); }

 private:
  std::unique_ptr<std::vector<T>> FItems;

  std::vector<T>& Items() {
    if (!FItems) FItems = std::make_unique<std::vector<T>>();
    return *FItems;
  }
  static const std::vector<T>& Empty() noexcept {
    static const std::vector<T> e;
    return e;
  }
};

}  // namespace qv
