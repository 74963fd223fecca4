// Pointer and key input as the framework hands it to controls: the shift state (modifier keys,
// buttons, double clicks, touch), mouse buttons and virtual key codes.
#pragma once

#include <cstdint>

#include "rtl/geometry.h"
#include "rtl/set.h"

namespace fmx {

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen,
                                 ssCommand, ssHorizontal };
using TShiftState = rtl::Set<TShiftStateItem, 16>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual key codes.
inline constexpr uint16_t vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkPrior = 33,
                          vkNext = 34, vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
                          vkInsert = 45, vkDelete = 46, vk0 = 48, vkA = 65, vkC = 67, vkNumpad0 = 96,
                          vkAdd = 107, vkSubtract = 109, vkF1 = 112, vkOEMPlus = 187, vkOEMMinus = 189,
                          vkOEMPeriod = 190;

// Gestures: the platform's zoom (pinch), pan and long-tap gestures, each reported at its
// beginning, while it runs and at its end.
inline constexpr int32_t igiZoom = 259, igiPan = 260, igiLongTap = 264;
enum TInteractiveGestureFlag : uint8_t { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = rtl::Set<TInteractiveGestureFlag, 8>;
struct TGestureEventInfo {
  int32_t GestureID = 0;
  TInteractiveGestureFlags Flags;
  rtl::TPointF Location;  // in the control's coordinates
  int32_t Distance = 0;   // between the fingers of a pinch
  rtl::TPointF Velocity;  // of the view at the end of a pan with inertia, pixels per second
};

}  // namespace fmx
