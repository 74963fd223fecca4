// Colour texts (names, system colour names, hexadecimal notations, rgba()) to 32-bit ARGB values
// (alpha in the high byte, 255 opaque) and back. System colour names are resolved through a
// replaceable theme hook so that the host can supply the desktop's colours.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/strings.h"

namespace qv {

struct TColorPair {
  String Name;     // lower case
  uint32_t Value;  // 0xRRGGBB for named colours, the system colour index for system colours
};

// The 142 named colours and the 42 system colours (sorted by name).
std::span<const TColorPair> NamedColors();
std::span<const TColorPair> SystemColors();

// Special values passed between the colour routines and their callers.
inline constexpr uint32_t clEmptyColor = 0xFF000000;        // an empty text: opaque black
inline constexpr uint32_t clTransparentColor = 0x00FFFFFF;  // "transparent"
inline constexpr uint32_t clNoneColor = 0x1FFFFFFF;         // "none"
inline constexpr uint32_t clInvalidColor = 1;               // not a colour

// Maps a system colour index to an ARGB value.
using TThemeColorProc = uint32_t (*)(int32_t SysColor);
// The default hook: a light theme.
uint32_t DefaultThemeColor(int32_t SysColor);
// Installs the process's hook (null restores the default); later lookups use it.
void SetThemeColorProc(TThemeColorProc Proc);
TThemeColorProc GetThemeColorProc();

// The named colour with alpha 0xFF (A-Z of Name folded to lower case); 0 when not a name.
uint32_t ColorFromName(StringView Name);
// The theme hook applied to the system colour's index; 0 when not a system colour name.
uint32_t SystemColorFromName(StringView Name);
// The rgba() notation.
uint32_t ColorFromRGBA(const String& S);
// The general colour parser: "" 0xFF000000, "transparent", "none", "#rgb", "#rgba", "#rrggbb",
// "#rrggbbaa", "rgba(...)", names, system colour names, bare hexadecimal; 1 for anything else.
uint32_t ParseColor(const String& S);
// The CSS parser's variant: no rgba() and no four-digit form; IsSystemColor becomes 1 when the
// value came from the system colour table.
uint32_t ParseColorEx(const String& S, int32_t& IsSystemColor);
// Six lower-case hexadecimal digits RRGGBB (alpha ignored).
String ColorToHex(uint32_t Color);
// "#rrggbb" for an opaque colour, else "#rrggbbaa".
String ColorToHTML(uint32_t Color);

}  // namespace qv
