// The vertical alignment of inline boxes while their runs are built. Without a value of its own an
// inline box takes sub or super from its inline ancestors up to the first block; asked of every
// box of a deep nest of inline elements, that walk costs the depth each time. While an inline
// element builds its runs, a scope keeps its alignment and what it hands down, so that its
// children read it from there.
#pragma once

#include "css/css_keyword_enums.h"

namespace qv {

class TElement;

class TInlineAlignmentScope {
 public:
  // E is the inline element whose children are about to build their runs; Own its alignment.
  TInlineAlignmentScope(const TElement* E, TVAlign Own);
  ~TInlineAlignmentScope();
  TInlineAlignmentScope(const TInlineAlignmentScope&) = delete;
  TInlineAlignmentScope& operator=(const TInlineAlignmentScope&) = delete;

 private:
  friend TVAlign InlineVerticalAlign(const TElement* E);
  const TElement* FElement;
  TVAlign FOwn;
  TVAlign FHanded;  // the alignment children without their own value take
  const TInlineAlignmentScope* FOuter;
};

// VerticalAlign of E's style, read from the scope of E's parent where one is open.
TVAlign InlineVerticalAlign(const TElement* E);

}  // namespace qv
