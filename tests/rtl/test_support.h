// Helpers shared by the runtime-library tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "rtl/strings.h"

namespace qvtest {

// A UTF-16 string as hexadecimal units ("0041 00E9 "), for failure messages.
inline std::string Hex(rtl::StringView s) {
  std::string r;
  char buf[8];
  for (char16_t c : s) {
    std::snprintf(buf, sizeof buf, "%04X ", unsigned(c));
    r += buf;
  }
  return r;
}

// A byte string as hexadecimal bytes ("41 C3 A9 "), for failure messages.
inline std::string HexBytes(std::string_view s) {
  std::string r;
  char buf[8];
  for (char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", unsigned(uint8_t(c)));
    r += buf;
  }
  return r;
}

inline rtl::TBytes Bytes(std::string_view s) { return rtl::TBytes(s.begin(), s.end()); }

inline std::string U8(rtl::StringView s) { return rtl::UTF16ToUTF8(s); }

}  // namespace qvtest
