// Key and modifier values of GDK events as the framework hands them to controls.
#pragma once

#include <cstdint>
#include <functional>

#include "fmx/input.h"

namespace fmx {

// The virtual key code of a GDK key value (0 for keys without one) and the character it types
// (0 for none).
uint16_t VirtualKeyFromKeyval(uint32_t Keyval);
char16_t KeyCharFromKeyval(uint32_t Keyval);
// The shift state of a GDK modifier mask.
TShiftState ShiftStateFromModifiers(uint32_t State);

using TKeyDownHandler = std::function<void(uint16_t& Key, char16_t& KeyChar, TShiftState Shift)>;
// Delivers a key press as controls expect it: a call with the key code and no character (when
// the key has a code), then, when the key types a character without Ctrl or Alt held (AltGr
// still types), a call with key code 0 and the character; a character above U+FFFF comes as
// two such calls, high then low surrogate. True when a handler consumed the key (cleared the
// key code or the character).
bool DeliverKeyPress(uint32_t Keyval, uint32_t State, const TKeyDownHandler& KeyDown);

}  // namespace fmx
