// TOnDemandList: a list held behind one pointer that is null until the first item is added. A
// document has hundreds of thousands of nodes, and most of them never get a class list or a
// counter: such a node pays one word instead of the empty list itself. It offers the part of the
// container interface its users need; clearing gives the storage back.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace qv {

template <typename TList>
class TOnDemandList {
 public:
  using value_type = typename TList::value_type;

  TOnDemandList() = default;
  TOnDemandList(const TOnDemandList& O) : FItems(O.FItems ? std::make_unique<TList>(*O.FItems) : nullptr) {}
  TOnDemandList(TOnDemandList&&) noexcept = default;
  TOnDemandList& operator=(const TOnDemandList& O) {
    if (this != &O) FItems = O.FItems ? std::make_unique<TList>(*O.FItems) : nullptr;
    return *this;
  }
  TOnDemandList& operator=(TOnDemandList&&) noexcept = default;

  bool empty() const noexcept { return !FItems || FItems->empty(); }
  size_t size() const noexcept { return FItems ? FItems->size() : 0; }
  value_type& operator[](size_t I) { return (*FItems)[I]; }
  const value_type& operator[](size_t I) const { return (*FItems)[I]; }
  value_type* begin() noexcept { return FItems ? std::data(*FItems) : nullptr; }
  value_type* end() noexcept { return FItems ? std::data(*FItems) + FItems->size() : nullptr; }
  const value_type* begin() const noexcept { return FItems ? std::data(*FItems) : nullptr; }
  const value_type* end() const noexcept { return FItems ? std::data(*FItems) + FItems->size() : nullptr; }

  void push_back(value_type V) { Edit().push_back(std::move(V)); }
  // Empty, with the storage given back.
  void clear() noexcept { FItems.reset(); }
  // The list itself, to read (an empty one shared by all when there is none).
  const TList& Items() const noexcept { return FItems ? *FItems : Empty(); }
  // The list itself, to change (made empty when there is none yet).
  TList& Edit() {
    if (!FItems) FItems = std::make_unique<TList>();
    return *FItems;
  }

 private:
  static const TList& Empty() noexcept {
    static const TList none;
    return none;
  }
  std::unique_ptr<TList> FItems;
};

}  // namespace qv
