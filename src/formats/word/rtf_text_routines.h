// Small text routines the parts of the RTF reader share.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/strings.h"

namespace qv {

// S without the blanks and control characters at either end.
inline String RTFTrim(const String& S) {
  size_t a = 0, b = S.size();
  while (a < b && S[a] <= u' ') ++a;
  while (b > a && S[b - 1] <= u' ') --b;
  return S.substr(a, b - a);
}

inline String RTFDecimal(int64_t V) {
  const std::string s = std::to_string(V);
  return String(s.begin(), s.end());
}

// The value of a hexadecimal digit, -1 for any other character.
inline int RTFHexValue(char32_t C) {
  if (C >= u'0' && C <= u'9') return int(C - u'0');
  if (C >= u'a' && C <= u'f') return int(C - u'a' + 10);
  if (C >= u'A' && C <= u'F') return int(C - u'A' + 10);
  return -1;
}

}  // namespace qv
