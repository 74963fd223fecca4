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
  String name;
  name.reserve(prefix.size() + keyword.size());
  name.append(prefix);
  for (Char c : keyword) {
    if (c == u'-') continue;
    if (name.size() >= kMaxName) return -1;
    name.push_back(c);
  }
  if (name.size() > kMaxName) return -1;
  return Find(name);
}

}  // namespace rtl
