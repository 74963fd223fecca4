// Script classes of the Basic Multilingual Plane, their OpenType script tags, and the
// joining types of the Arabic-type characters, built once from generated resources.
#pragma once

#include <cstdint>

namespace qv {

struct TScriptClassRec {
  const char* Name;  // the Unicode script name (documents the row order)
  const char* Tag;   // the OpenType script tag, four characters
  bool Complex;
};
inline constexpr int32_t kScriptClassCount = 70;
// Row order is fixed: the values of UnicodeScripts index it (0 is Common).
extern const TScriptClassRec ScriptClasses[kScriptClassCount];

// Binary records of the resources.
struct TUnicodeRanges {
  uint16_t First, Last;  // inclusive
  uint8_t Script;        // index into ScriptClasses minus 1
};
struct TUnicodeJoin {
  uint16_t Code;
  uint8_t JoinType;  // D, L, R, C, T or U
};

// 65536 bytes: the script class of U+0000..U+FFFF, 0 (Common) where no range covers it.
const uint8_t* UnicodeScripts();
// 70 tags, the first character in the lowest byte (as a font file's bytes read little-endian).
const uint32_t* ScriptTags();
// 65535 bytes indexed by U+0000..U+FFFE: the joining-type letter or 0.
const uint8_t* JoiningTypes();

}  // namespace qv
