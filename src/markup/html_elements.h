// What the HTML tree builder and the HTML writers share about elements: lists of tags, a lookup
// in them, and the void elements.
#pragma once

#include <initializer_list>

#include "rtl/strings.h"

namespace qv {

using THtmlTags = std::initializer_list<StringView>;

inline bool TagIn(StringView Tag, THtmlTags Tags) {
  for (StringView t : Tags)
    if (t == Tag) return true;
  return false;
}

// Elements that never have content: the tree builder closes them at their start tag, the
// writers write them without an end tag.
inline bool IsVoidTag(StringView Tag) {
  return TagIn(Tag, {u"br", u"img", u"link", u"col", u"hr", u"frame", u"input", u"meta", u"wbr"});
}

}  // namespace qv
