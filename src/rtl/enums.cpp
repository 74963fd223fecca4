#include "rtl/enums.h"

namespace rtl {

namespace {

bool SameAscii(StringView a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == 0 || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[i] == 0;
}

// Compares `b` with prefix + keyword (hyphens of the keyword left out), ignoring ASCII case,
// without building the joined text.
bool SameKeyword(StringView prefix, StringView keyword, const char16_t* b) {
  size_t i = 0;
  for (; i < prefix.size(); ++i) {
    if (b[i] == 0 || AsciiLower(prefix[i]) != AsciiLower(b[i])) return false;
  }
  for (Char c : keyword) {
    if (c == u'-') continue;
    if (b[i] == 0 || AsciiLower(c) != AsciiLower(b[i])) return false;
    ++i;
  }
  return b[i] == 0;
}

}  // namespace

String TEnumNames::Name(int32_t ordinal) const {
  if (ordinal < 0 || ordinal >= Count || !Names[ordinal]) return String();
  return String(Names[ordinal]);
}

int32_t TEnumNames::Find(StringView name) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Names[i] && SameAscii(name, Names[i])) return i;
  return -1;
}

int32_t TEnumNames::FindKeyword(StringView prefix, StringView keyword) const {
  // Type information keeps names below 256 characters, so longer text never matches.
  constexpr size_t kMaxName = 255;
  size_t length = prefix.size();
  for (Char c : keyword) {
    if (c != u'-' && ++length > kMaxName) return -1;
  }
  if (length > kMaxName) return -1;
  for (int32_t i = 0; i < Count; ++i)
    if (Names[i] && SameKeyword(prefix, keyword, Names[i])) return i;
  return -1;
}

}  // namespace rtl
