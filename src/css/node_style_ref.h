// TNodeStyleRef: a styled node's reference to its computed style object. An element owns its
// style; a text node owns none and reads its parent's (the reference is borrowed, never freed
// through it). One word: the low bit of the pointer marks a borrowed style.
#pragma once

#include <cstdint>

#include "css/css_computed_style.h"

namespace qv {

class TNodeStyleRef {
 public:
  TNodeStyleRef() = default;
  ~TNodeStyleRef() { reset(); }
  TNodeStyleRef(const TNodeStyleRef&) = delete;
  TNodeStyleRef& operator=(const TNodeStyleRef&) = delete;

  TBaseElementStyle* get() const { return reinterpret_cast<TBaseElementStyle*>(FBits & ~uintptr_t(1)); }
  TBaseElementStyle* operator->() const { return get(); }
  TBaseElementStyle& operator*() const { return *get(); }
  explicit operator bool() const { return FBits != 0; }
  // True when the node owns the style (False without one).
  bool Owned() const { return FBits != 0 && (FBits & 1) == 0; }

  // Takes S as the node's own style, freeing an own style it had.
  void reset(TBaseElementStyle* S = nullptr) {
    if (Owned()) delete get();
    FBits = reinterpret_cast<uintptr_t>(S);
  }
  // Reads S, owned elsewhere (null: no style), freeing an own style it had.
  void Share(TBaseElementStyle* S) {
    if (Owned()) delete get();
    FBits = S ? reinterpret_cast<uintptr_t>(S) | 1 : 0;
  }

 private:
  uintptr_t FBits = 0;
};

}  // namespace qv
