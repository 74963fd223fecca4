// A handler slot of the document: a std::function kept out of line. A document has some twenty
// handlers and most documents set none or two, so an empty slot is one null pointer instead of a
// whole function object. It reads and is assigned like the std::function it holds: tested for
// being set, called, assigned a callable or nullptr, copied from another slot (copies are
// independent). Calling an empty slot throws std::bad_function_call, as an empty function does.
//
// Handing a slot to a std::function: use get(). (Assigned directly, the std::function would wrap
// the slot itself and always read as set.)
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qv {

template <typename Sig>
class TDocumentEvent;

template <typename R, typename... A>
class TDocumentEvent<R(A...)> {
 public:
  using TFunction = std::function<R(A...)>;

  TDocumentEvent() noexcept = default;
  TDocumentEvent(std::nullptr_t) noexcept {}
  TDocumentEvent(const TDocumentEvent& o)
      : FFunction(o ? std::make_unique<TFunction>(*o.FFunction) : nullptr) {}
  TDocumentEvent(TDocumentEvent&&) noexcept = default;
  TDocumentEvent& operator=(const TDocumentEvent& o) {
    if (this != &o) *this = o.get();
    return *this;
  }
  TDocumentEvent& operator=(TDocumentEvent&&) noexcept = default;
  TDocumentEvent& operator=(std::nullptr_t) noexcept {
    FFunction.reset();
    return *this;
  }
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TDocumentEvent> &&
             std::is_constructible_v<TFunction, F &&>)
  TDocumentEvent& operator=(F&& Handler) {
    TFunction f(std::forward<F>(Handler));
    if (!f)
      FFunction.reset();
    else if (FFunction)
      *FFunction = std::move(f);
    else
      FFunction = std::make_unique<TFunction>(std::move(f));
    return *this;
  }

  explicit operator bool() const noexcept { return FFunction && *FFunction; }
  R operator()(A... Args) const {
    if (!FFunction) throw std::bad_function_call();
    return (*FFunction)(std::forward<A>(Args)...);
  }
  // The handler as a function (an empty one when none is set).
  const TFunction& get() const noexcept { return FFunction ? *FFunction : Empty(); }

 private:
  std::unique_ptr<TFunction> FFunction;

  static const TFunction& Empty() noexcept {
    static const TFunction e;
    return e;
  }
};

static_assert(sizeof(TDocumentEvent<void()>) == sizeof(void*));

}  // namespace qv
