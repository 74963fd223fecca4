// The units of CSS lengths and numbers, shared by the tokenizer (which recognises them after a
// number) and by the length record that resolves them to pixels.
#pragma once

#include <cstdint>

#include "rtl/enums.h"

namespace qv {

enum TMeasureUnit : uint8_t {
  muPX,
  muPercent,
  muIN,
  muMM,
  muPt,
  muCM,
  muEM,
  muEX,
  muPC,
  muMS,
  muS,
  muREM,
  muVW,
  muVH,
  muDeg,
  muNone,
};

// Member names in ordinal order ("muPX" ...).
extern const rtl::TEnumNames MeasureUnitNames;

}  // namespace qv
