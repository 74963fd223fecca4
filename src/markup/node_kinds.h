// The kinds of the HTML tokenizer's tokens, which also label the parser's items and the nodes of
// every tree (a node's TagType).
#pragma once

#include <cstdint>

#include "rtl/enums.h"

namespace qv {

// Kinds of tokens; the same type labels the parser's items and the nodes of the tree.
enum THTMLTokenType : uint8_t {
  htUnknown,
  htIdent,
  htSpace,
  htString,
  htTagStart,
  htTagEnd,
  htTagClose,
  htEq,
  htScript,
  htStyle,
  htComment,
  htDirective,
  htCData,
  htCustom
};
extern const rtl::TEnumNames THTMLTokenTypeNames;

}  // namespace qv
