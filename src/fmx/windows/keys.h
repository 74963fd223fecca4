// Key and modifier values of GDK events as the framework hands them to controls.
#pragma once

#include <cstdint>

#include "fmx/input.h"

namespace fmx {

// The virtual key code of a GDK key value (0 for keys without one) and the character it types
// (0 for none).
uint16_t VirtualKeyFromKeyval(uint32_t Keyval);
char16_t KeyCharFromKeyval(uint32_t Keyval);
// The shift state of a GDK modifier mask.
TShiftState ShiftStateFromModifiers(uint32_t State);

}  // namespace fmx
