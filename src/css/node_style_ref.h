// TNodeStyleRef: a styled node's reference to its computed style object. An element owns its
// style; a text node owns none and reads its parent's (the reference is borrowed, never freed
// through it). One word: the low bit of the pointer marks a borrowed style.
//
// An element's own style may also be made on first use: until then the word holds the element
// (bit 1 set) and the style counts as there and owned; the first read makes it, as the element's
// constructor would have made it. A text may likewise read its parent's style only when it is
// first read (bits 1 and 0 set, the word holding the parent), so that creating the text makes
// no style for the parent. A long document whose rest is never styled carries no style objects
// for that rest.
#pragma once

#include <cstdint>

#include "css/css_computed_style.h"

namespace qv {

class TStyledHTMLNode;

class TNodeStyleRef {
 public:
  // Makes the style of an element whose style was left to its first use.
  using TMakeStyle = TBaseElementStyle* (*)(TStyledHTMLNode* Owner);

  TNodeStyleRef() = default;
  ~TNodeStyleRef() { reset(); }
  TNodeStyleRef(const TNodeStyleRef&) = delete;
  TNodeStyleRef& operator=(const TNodeStyleRef&) = delete;

  TBaseElementStyle* get() const {
    if (FBits & kPending) [[unlikely]]
      Make();
    return reinterpret_cast<TBaseElementStyle*>(FBits & ~uintptr_t(1));
  }
  TBaseElementStyle* operator->() const { return get(); }
  TBaseElementStyle& operator*() const { return *get(); }
  explicit operator bool() const { return FBits != 0; }
  // True when the node owns the style (False without one).
  bool Owned() const { return FBits != 0 && (FBits & 1) == 0; }
  // True when the style object exists (not left to its first use).
  bool Made() const { return FBits != 0 && (FBits & kPending) == 0; }

  // Takes S as the node's own style, freeing an own style it had.
  void reset(TBaseElementStyle* S = nullptr) {
    Drop();
    FBits = reinterpret_cast<uintptr_t>(S);
  }
  // Reads S, owned elsewhere (null: no style), freeing an own style it had.
  void Share(TBaseElementStyle* S) {
    Drop();
    FBits = S ? reinterpret_cast<uintptr_t>(S) | 1 : 0;
  }
  // Reads Source's style, looked up when first read (Source must have a style).
  void SharePending(TStyledHTMLNode* Source) {
    Drop();
    FBits = reinterpret_cast<uintptr_t>(Source) | kPending | 1;
  }
  // Leaves Owner's own style to its first use, where MakeStyle makes it (the same function for
  // every pending style of the process).
  void SetPending(TStyledHTMLNode* Owner, TMakeStyle MakeStyle) {
    Drop();
    FMakeStyle = MakeStyle;
    FBits = reinterpret_cast<uintptr_t>(Owner) | kPending;
  }

 private:
  static constexpr uintptr_t kPending = 2;
  // Frees an own style; a pending one has nothing to free.
  void Drop() noexcept {
    if (Owned() && !(FBits & kPending)) delete reinterpret_cast<TBaseElementStyle*>(FBits);
    FBits = 0;
  }
  // Makes the pending style, or looks up the pending shared one; when making it fails the style
  // stays pending. In styled_node.cpp.
  void Make() const;
  mutable uintptr_t FBits = 0;
  static inline TMakeStyle FMakeStyle = nullptr;
};

}  // namespace qv
