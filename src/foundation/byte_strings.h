// Conversions between byte arrays, 8-bit strings and UTF-16 strings. The 8-bit side of
// THString is Latin-1: byte value = character code.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

using THtBytes = std::vector<uint8_t>;
using TCardinalArray = std::vector<uint32_t>;

class THString {
 public:
  THString() = delete;
  // Res gets ALength characters, one per byte of Source from index AFirst (0-based); a
  // negative ALength means up to the end. A range reaching outside Source is cut to it.
  static void ANSIBytestoString(const TBytes& Source, String& Res, int32_t AFirst, int32_t ALength);
  static String ANSIBytestoString(const TBytes& Source, int32_t AFirst, int32_t ALength);
  // One byte per character: the low 8 bits of its code.
  static TBytes StringtoANSIBytes(StringView Source);
};

// The UTF-8 bytes of S without a byte-order mark; surrogate pairs become four-byte sequences.
TBytes StringToUTF8Bytes(StringView S);

}  // namespace qv
