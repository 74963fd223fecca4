// Names of enumeration members, as the runtime's type information gives them: one table per
// enumeration, the member's ordinal being its position in the table.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/strings.h"

namespace rtl {

struct TEnumNames {
  const char16_t* const* Names;  // member names in ordinal order, e.g. u"cspDisplay"
  int32_t Count;
  template <size_t N>
  constexpr TEnumNames(const char16_t* const (&names)[N]) : Names(names), Count(int32_t(N)) {}

  // The name of ordinal, empty when out of range.
  String Name(int32_t ordinal) const;
  // The ordinal whose name equals name (ASCII case ignored), -1 when none.
  int32_t Find(StringView name) const;
  // The lookup the readers use for keywords: prefix + keyword with its hyphens removed,
  // ASCII case ignored ("css", "inline-block" finds "cssInlineBlock"); -1 when none.
  int32_t FindKeyword(StringView prefix, StringView keyword) const;
};

}  // namespace rtl
