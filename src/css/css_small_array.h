// A dynamic array that keeps its first N elements in the object itself, with the part of the
// std::vector interface that the CSS engine uses. Most declared values are a single token, so
// the token arrays of a style sheet need no allocation of their own in the common case.
//
// Unlike std::vector, moving or swapping an array whose elements are stored inline moves the
// elements themselves: pointers and iterators into an array stay valid only while the array
// object itself stays where it is (as long as it is not moved, swapped or resized).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace qv {

template <typename T, size_t N>
class TCSSSmallArray {
  static_assert(N > 0);

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  TCSSSmallArray() noexcept : FData(InlineData()) {}
  explicit TCSSSmallArray(size_t Count) : TCSSSmallArray() { resize(Count); }
  TCSSSmallArray(size_t Count, const T& Value) : TCSSSmallArray() { resize(Count, Value); }
  TCSSSmallArray(std::initializer_list<T> Items) : TCSSSmallArray() {
    assign(Items.begin(), Items.end());
  }
  template <std::input_iterator It>
  TCSSSmallArray(It First, It Last) : TCSSSmallArray() {
    assign(First, Last);
  }
  TCSSSmallArray(const TCSSSmallArray& o) : TCSSSmallArray() { assign(o.begin(), o.end()); }
  TCSSSmallArray(TCSSSmallArray&& o) noexcept : TCSSSmallArray() { TakeFrom(o); }
  ~TCSSSmallArray() {
    clear();
    FreeHeap();
  }

  TCSSSmallArray& operator=(const TCSSSmallArray& o) {
    if (this != &o) assign(o.begin(), o.end());
    return *this;
  }
  TCSSSmallArray& operator=(TCSSSmallArray&& o) noexcept {
    if (this != &o) {
      clear();
      FreeHeap();
      FData = InlineData();
      FCap = N;
      TakeFrom(o);
    }
    return *this;
  }
  TCSSSmallArray& operator=(std::initializer_list<T> Items) {
    assign(Items.begin(), Items.end());
    return *this;
  }

  template <std::input_iterator It>
  void assign(It First, It Last) {
    clear();
    if constexpr (std::sized_sentinel_for<It, It>) {
      reserve(size_t(Last - First));
      for (; First != Last; ++First) ::new (static_cast<void*>(FData + FSize++)) T(*First);
    } else {
      for (; First != Last; ++First) emplace_back(*First);
    }
  }
  void assign(std::initializer_list<T> Items) { assign(Items.begin(), Items.end()); }

  size_t size() const noexcept { return FSize; }
  size_t capacity() const noexcept { return FCap; }
  bool empty() const noexcept { return FSize == 0; }
  T* data() noexcept { return FData; }
  const T* data() const noexcept { return FData; }
  T* begin() noexcept { return FData; }
  T* end() noexcept { return FData + FSize; }
  const T* begin() const noexcept { return FData; }
  const T* end() const noexcept { return FData + FSize; }
  const T* cbegin() const noexcept { return FData; }
  const T* cend() const noexcept { return FData + FSize; }
  T& operator[](size_t i) noexcept { return FData[i]; }
  const T& operator[](size_t i) const noexcept { return FData[i]; }
  T& at(size_t i) {
    if (i >= FSize) throw std::out_of_range("TCSSSmallArray::at");
    return FData[i];
  }
  const T& at(size_t i) const {
    if (i >= FSize) throw std::out_of_range("TCSSSmallArray::at");
    return FData[i];
  }
  T& front() noexcept { return FData[0]; }
  const T& front() const noexcept { return FData[0]; }
  T& back() noexcept { return FData[FSize - 1]; }
  const T& back() const noexcept { return FData[FSize - 1]; }

  void reserve(size_t Count) {
    if (Count > FCap) Grow(Count);
  }
  void clear() noexcept {
    std::destroy(FData, FData + FSize);
    FSize = 0;
  }
  void push_back(const T& Value) { emplace_back(Value); }
  void push_back(T&& Value) { emplace_back(std::move(Value)); }
  template <typename... A>
  T& emplace_back(A&&... Args) {
    if (FSize == FCap) {
      // The arguments may refer to an element of this array: build the new one first.
      T item(std::forward<A>(Args)...);
      Grow(std::max<size_t>(2 * size_t(FCap), 4));
      ::new (static_cast<void*>(FData + FSize)) T(std::move(item));
    } else {
      ::new (static_cast<void*>(FData + FSize)) T(std::forward<A>(Args)...);
    }
    return FData[FSize++];
  }
  void pop_back() noexcept { std::destroy_at(FData + --FSize); }
  void resize(size_t Count) {
    if (Count < FSize) {
      std::destroy(FData + Count, FData + FSize);
      FSize = uint32_t(Count);
      return;
    }
    reserve(Count);
    for (; FSize < Count; ++FSize) ::new (static_cast<void*>(FData + FSize)) T();
  }
  void resize(size_t Count, const T& Value) {
    if (Count < FSize) {
      resize(Count);
      return;
    }
    T item(Value);
    reserve(Count);
    for (; FSize < Count; ++FSize) ::new (static_cast<void*>(FData + FSize)) T(item);
  }

  T* insert(const T* Pos, const T& Value) {
    size_t at = size_t(Pos - FData);
    emplace_back(Value);
    std::rotate(FData + at, FData + FSize - 1, FData + FSize);
    return FData + at;
  }
  T* insert(const T* Pos, T&& Value) {
    size_t at = size_t(Pos - FData);
    emplace_back(std::move(Value));
    std::rotate(FData + at, FData + FSize - 1, FData + FSize);
    return FData + at;
  }
  template <std::input_iterator It>
  T* insert(const T* Pos, It First, It Last) {
    size_t at = size_t(Pos - FData);
    size_t old = FSize;
    // A copy first: the range may lie in this array.
    TCSSSmallArray items(First, Last);
    reserve(old + items.size());
    for (T& item : items) ::new (static_cast<void*>(FData + FSize++)) T(std::move(item));
    std::rotate(FData + at, FData + old, FData + FSize);
    return FData + at;
  }
  T* erase(const T* Pos) { return erase(Pos, Pos + 1); }
  T* erase(const T* First, const T* Last) {
    T* first = FData + (First - FData);
    T* last = FData + (Last - FData);
    if (first != last) {
      T* newEnd = std::move(last, end(), first);
      std::destroy(newEnd, end());
      FSize = uint32_t(newEnd - FData);
    }
    return first;
  }
  void swap(TCSSSmallArray& o) noexcept {
    TCSSSmallArray t(std::move(o));
    o = std::move(*this);
    *this = std::move(t);
  }

 private:
  T* FData;
  uint32_t FSize = 0;
  uint32_t FCap = N;
  alignas(T) unsigned char FInline[N * sizeof(T)];

  T* InlineData() noexcept { return reinterpret_cast<T*>(FInline); }
  bool IsInline() const noexcept { return FData == reinterpret_cast<const T*>(FInline); }
  void FreeHeap() noexcept {
    if (!IsInline()) ::operator delete(static_cast<void*>(FData));
  }
  void Grow(size_t Count) {
    T* fresh = static_cast<T*>(::operator new(Count * sizeof(T)));
    std::uninitialized_move(FData, FData + FSize, fresh);
    std::destroy(FData, FData + FSize);
    FreeHeap();
    FData = fresh;
    FCap = uint32_t(Count);
  }
  // This array is empty and inline; takes o's elements, leaving o empty.
  void TakeFrom(TCSSSmallArray& o) noexcept {
    if (!o.IsInline()) {
      FData = std::exchange(o.FData, o.InlineData());
      FSize = std::exchange(o.FSize, 0);
      FCap = std::exchange(o.FCap, uint32_t(N));
      return;
    }
    std::uninitialized_move(o.FData, o.FData + o.FSize, FData);
    FSize = o.FSize;
    o.clear();
  }
};

}  // namespace qv
