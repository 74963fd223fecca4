// The run-length code tables of fax coding: the white and the black terminating codes (runs 0
// to 63), their make-up codes (64 to 1728 in steps of 64), the extended make-up codes both
// colours share (1792 to 2560) and the end-of-line code, as bit strings of "0" and "1".
#pragma once

#include <cstdint>

namespace qv {

struct TCCITTCode {
  const char* Bits;  // the code, first bit first
  int32_t Run;       // the run length; -1 for the end-of-line code
};

constexpr int32_t CCITTCodeCount = 105;

extern const TCCITTCode CCITTWhiteCodes[CCITTCodeCount];
extern const TCCITTCode CCITTBlackCodes[CCITTCodeCount];

}  // namespace qv
