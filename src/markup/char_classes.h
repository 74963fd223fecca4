// Small character tests of the text layout and the canvas (bidirectional class, Arabic combining
// marks, CJK ideographs), the JSON reader's character classes, and the start-up of the markup
// unit's shared tables.
#pragma once

#include <array>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

enum THtTextRunBidi : uint8_t { bdLTR, bdNeutral, bdWeakLRT, bdRTL };

THtTextRunBidi GetCharBidi(Char c);
// True for the nine Arabic combining marks U+064B to U+0653.
inline bool IsArabicDiacritic(Char c) { return c >= 0x064B && c <= 0x0653; }
// True when S holds a character of U+4E00-U+9FFF or U+F900-U+FAFF.
bool ContainsCJK(StringView S);

// Class codes of the JSON reader for characters up to U+00FF: 3 blanks (TAB LF CR space),
// 4 quotes, 5 ',', 11 '-' '.' digits, 10 ':', 8 '[', 9 ']', 1 '_' and a-z, 6 '{', 7 '}', 0 others.
extern const std::array<uint8_t, 256> JSONCharClass;

// Builds the unit's shared dictionaries (entities, colour names) ahead of first use. Optional:
// every dictionary is also built on its first use; calling this more than once does nothing.
// The dictionaries are freed at process exit.
void InitializeMarkupUnit();

}  // namespace qv
