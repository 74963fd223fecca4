// Class references: a descriptor per class with its name, a factory and its parent, so that
// registries can create objects by class and ask InheritsFrom.
#pragma once

#include <functional>

#include "rtl/strings.h"

namespace rtl {

template <typename Base>
struct TClassRef {
  const char16_t* ClassName;
  const TClassRef* Parent;
  Base* (*Create)();

  bool InheritsFrom(const TClassRef* other) const {
    for (const TClassRef* c = this; c; c = c->Parent)
      if (c == other) return true;
    return false;
  }
};

}  // namespace rtl
