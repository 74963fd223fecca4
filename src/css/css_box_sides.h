// The size classification of a styled node: which of its sizes the computed style already
// settles, either fixed in pixels or definite once the container's size is known. The layout
// engine reads these flags to skip measuring what the style decides; the node computes them
// (TStyledHTMLNode::CalcSizeFlags) together with its box sides in pixels
// (TStyledHTMLNode::CalcBoxSides).
#pragma once

#include <cstdint>

#include "rtl/enums.h"
#include "rtl/set.h"

namespace qv {

// A fixed size is known without the container; a definite one once the container's width
// (height) is known; a fixed size is always definite too. The outer deltas are the sums of
// margins, borders and paddings of one axis.
enum TCSSSizeFlag : uint8_t {
  sfFixedWidth, sfDefiniteWidth, sfFixedOuterDelta, sfDefiniteOuterDelta, sfFixedMinWidth,
  sfDefiniteMinWidth, sfFixedMaxWidth, sfDefiniteMaxWidth, sfFixedHeight, sfDefiniteHeight,
  sfFixedOuterVDelta, sfDefiniteOuterVDelta, sfFixedMinHeight, sfDefiniteMinHeight,
  sfFixedMaxHeight, sfDefiniteMaxHeight, sfGrowToContainer,
};
extern const rtl::TEnumNames CSSSizeFlagNames;

using TCSSSizeFlags = rtl::Set<TCSSSizeFlag, 32>;

}  // namespace qv
