// The probability estimation table of the MQ arithmetic decoder of JBIG2: for each of the 47
// states its LPS probability estimate Qe, the next state after an MPS and after an LPS
// renormalisation, and whether an LPS exchanges the sense of the MPS.
#pragma once

#include <cstdint>

namespace qv {

struct TJBIG2QeRow {
  uint16_t Qe;
  uint8_t NMPS;
  uint8_t NLPS;
  uint8_t Switch;
};

constexpr int32_t JBIG2QeStateCount = 47;

extern const TJBIG2QeRow JBIG2QeTable[JBIG2QeStateCount];

}  // namespace qv
