/*
 * Translates GDK key values and modifier masks into the framework's codes and feeds key presses to
 * a handler. Delivery computes the shift state once, offers the key code first and the typed
 * character afterwards, and reports whether either was cleared. The functions keep no state
 * between calls.
 */
#include "fmx/windows/keys.h"

#include <gdk/gdk.h>

namespace fmx {

uint16_t VirtualKeyFromKeyval(uint32_t K) {
  switch (K) {
    case GDK_KEY_BackSpace: return vkBack;
    case GDK_KEY_Tab:
    // GDK commonly reports Shift+Tab as ISO_Left_Tab, so both give vkTab and Shift shows only in
    // the shift state.
    case GDK_KEY_ISO_Left_Tab: return vkTab;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return vkReturn;
    case GDK_KEY_Escape: return vkEscape;
    case GDK_KEY_space: return vkSpace;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return vkPrior;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return vkNext;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return vkEnd;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return vkHome;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return vkLeft;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return vkUp;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return vkRight;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return vkDown;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return vkInsert;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return vkDelete;
    case GDK_KEY_KP_Add: return vkAdd;
    case GDK_KEY_KP_Subtract: return vkSubtract;
    case GDK_KEY_plus:
    case GDK_KEY_equal: return vkOEMPlus;
    case GDK_KEY_minus: return vkOEMMinus;
    case GDK_KEY_period: return vkOEMPeriod;
    default: break;
  }
  // Both cases of a letter share one code: c and C each give vkA + 2.
  if (K >= GDK_KEY_a && K <= GDK_KEY_z) return uint16_t(vkA + (K - GDK_KEY_a));
  if (K >= GDK_KEY_A && K <= GDK_KEY_Z) return uint16_t(vkA + (K - GDK_KEY_A));
  if (K >= GDK_KEY_0 && K <= GDK_KEY_9) return uint16_t(vk0 + (K - GDK_KEY_0));
  if (K >= GDK_KEY_KP_0 && K <= GDK_KEY_KP_9) return uint16_t(vkNumpad0 + (K - GDK_KEY_KP_0));
  if (K >= GDK_KEY_F1 && K <= GDK_KEY_F12) return uint16_t(vkF1 + (K - GDK_KEY_F1));
  return 0;
}

char16_t KeyCharFromKeyval(uint32_t K) {
  const uint32_t u = gdk_keyval_to_unicode(K);
  // A character above U+FFFF gives 0, since one char16_t cannot hold its surrogate pair.
  return u >= 0x20 && u < 0xFFFF && u != 0x7F ? char16_t(u) : 0;
}

bool DeliverKeyPress(uint32_t Keyval, uint32_t State, const TKeyDownHandler& KeyDown) {
  const TShiftState shift = ShiftStateFromModifiers(State);
  bool consumed = false;
  if (uint16_t key = VirtualKeyFromKeyval(Keyval)) {
    char16_t none = 0;
    KeyDown(key, none, shift);
    // The handler takes the key by reference and consumes it by setting it to 0.
    consumed = key == 0;
  }
  if (State & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return consumed;
  const uint32_t u = gdk_keyval_to_unicode(Keyval);
  // Zero, meaning no character, falls under the first test together with control characters, so
  // such keys arrive by key code alone.
  if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) return consumed;
  char16_t units[2];
  size_t n = 0;
  if (u > 0xFFFF) {
    // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200
    // give 0xDE00.
    units[n++] = char16_t(0xD800 + ((u - 0x10000) >> 10));
    units[n++] = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
  } else {
    units[n++] = char16_t(u);
  }
  for (size_t i = 0; i < n; i++) {
    // Fresh variables for each unit keep a handler's changes from leaking into the next call;
    // clearing either unit counts as consumed.
    uint16_t key = 0;
    char16_t ch = units[i];
    KeyDown(key, ch, shift);
    consumed = consumed || ch == 0;
  }
  return consumed;
}

TShiftState ShiftStateFromModifiers(uint32_t S) {
  TShiftState r;
  if (S & GDK_SHIFT_MASK) r.Include(ssShift);
  if (S & GDK_CONTROL_MASK) r.Include(ssCtrl);
  if (S & GDK_MOD1_MASK) r.Include(ssAlt);
  if (S & GDK_BUTTON1_MASK) r.Include(ssLeft);
  if (S & GDK_BUTTON2_MASK) r.Include(ssMiddle);
  if (S & GDK_BUTTON3_MASK) r.Include(ssRight);
  return r;
}

}  // namespace fmx
