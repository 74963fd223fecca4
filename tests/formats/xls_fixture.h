// Little-endian writers for the BIFF records that the workbook tests build.
#pragma once

#include <cstdint>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}

inline void Put32(Bytes& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

}  // namespace qvtest
