// Turning a fuzzer's bytes into the text the markup readers take.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qvfuzz {

// With utf8 the bytes are decoded as UTF-8 (invalid sequences included); otherwise they are
// taken as raw UTF-16 little-endian code units, so that zeros and lone surrogates reach the
// readers. An odd last byte is dropped.
inline rtl::String DecodeFuzzText(const uint8_t* data, size_t size, bool utf8) {
  if (utf8) return rtl::UTF8ToUTF16(data, size);
  rtl::String s;
  s.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) s.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  return s;
}

}  // namespace qvfuzz
