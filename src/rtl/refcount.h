// The one reference-counting scheme of the system: an intrusive, atomic count with a smart
// pointer. Interfaces, node lists and scanners derive from TRefCounted and are held by TRef<T>.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace rtl {

class TRefCounted {
 public:
  TRefCounted() = default;
  TRefCounted(const TRefCounted&) : FRefCount(0) {}
  TRefCounted& operator=(const TRefCounted&) { return *this; }
  virtual ~TRefCounted() = default;
  int32_t AddRef() const { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Frees the object when the last reference goes; returns the new count.
  int32_t Release() const {
    int32_t n = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  int32_t RefCount() const { return FRefCount.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<int32_t> FRefCount{0};
};

template <typename T>
class TRef {
 public:
  TRef() = default;
  TRef(std::nullptr_t) {}
  TRef(T* p) : FPtr(p) { if (FPtr) FPtr->AddRef(); }
  TRef(const TRef& o) : FPtr(o.FPtr) { if (FPtr) FPtr->AddRef(); }
  TRef(TRef&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <typename U>
  TRef(const TRef<U>& o) : FPtr(o.get()) { if (FPtr) FPtr->AddRef(); }
  ~TRef() { if (FPtr) FPtr->Release(); }
  TRef& operator=(TRef o) noexcept { std::swap(FPtr, o.FPtr); return *this; }
  T* get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  bool operator==(const TRef& o) const { return FPtr == o.FPtr; }
  void reset() { TRef().swap(*this); }
  void swap(TRef& o) noexcept { std::swap(FPtr, o.FPtr); }

 private:
  T* FPtr = nullptr;
};

template <typename T, typename... A>
TRef<T> MakeRef(A&&... args) { return TRef<T>(new T(std::forward<A>(args)...)); }

}  // namespace rtl

namespace qv {
using rtl::MakeRef;
using rtl::TRef;
using rtl::TRefCounted;
}  // namespace qv
