// The document panel's inertial-scroll calculator: the platform's own, made by the panel's
// scroll box and configured before each press (no touch tracking while the document drags or
// sizes an element, or while the panel does not scroll by touch).
#pragma once

#include "fmx/windows/scroll_calculations.h"

namespace qv {

class THtScrollCalculations : public fmx::TScrollCalculations {
 public:
  using fmx::TScrollCalculations::TScrollCalculations;
};

}  // namespace qv
