// The records of pointer input: the shift state the host reports with every action, the
// document's current mouse event, the queued element events, the handles of user sizing and the
// cursors the document shows for CSS cursor values and sizing handles.
#pragma once

#include <cstdint>
#include <functional>

#include "css/css_keyword_enums.h"
#include "fmx/controls.h"
#include "fmx/input.h"
#include "rtl/geometry.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class THtDocument;

// The keys and buttons held during a pointer action: the framework's shift state, as the host
// maps its own input.
using fmx::TShiftState;
using fmx::TShiftStateItem;
using fmx::ssShift, fmx::ssAlt, fmx::ssCtrl, fmx::ssLeft, fmx::ssRight, fmx::ssMiddle, fmx::ssDouble,
    fmx::ssTouch, fmx::ssPen, fmx::ssCommand, fmx::ssHorizontal;

// The current pointer event of a document: positions in document (Page) and view-port (Client)
// pixels, the element found under the pointer, the button of the event being dispatched and a
// stop mark that ends the dispatch of the queued events after the current one.
struct THtMouseEvent {
  int32_t Button = 0;
  int32_t PageX = 0, PageY = 0;
  int32_t ClientX = 0, ClientY = 0;
  TElement* Target = nullptr;  // not owned
  TShiftState Shift;
  bool Stopped = false;

  void StopPropagation() { Stopped = true; }
};

// One queued element event: the element it is raised on, the element where it originated,
// its name and the shift state of the action that raised it.
struct THtElementEvent {
  TElement* E = nullptr;       // not owned; cleared when the element is freed
  TElement* Target = nullptr;  // not owned; cleared when the element is freed
  String Event;
  TShiftState Shift;
};

// The handle of a box being sized: left/middle/right, top/middle/bottom.
enum TSizingPointType : uint8_t { spNone, spLT, spMT, spRT, spLM, spRM, spLB, spMB, spRB };

// Which selection marker a touch is dragging.
enum TTouchMarkerTracking : uint8_t { tmNone, tmLeft, tmRight };
// The look of the touch selection handles.
enum THtSelectHandleStyle : uint8_t { shPlatform, shWindows };

inline bool IsHorizontalHandle(TSizingPointType P) {
  return P == spLT || P == spRT || P == spLM || P == spRM || P == spLB || P == spRB;
}
inline bool IsVerticalHandle(TSizingPointType P) {
  return P == spLT || P == spMT || P == spRT || P == spLB || P == spMB || P == spRB;
}
inline bool IsLeftHandle(TSizingPointType P) { return P == spLT || P == spLM || P == spLB; }
inline bool IsRightHandle(TSizingPointType P) { return P == spRT || P == spRM || P == spRB; }
inline bool IsTopHandle(TSizingPointType P) { return P == spLT || P == spMT || P == spRT; }
inline bool IsBottomHandle(TSizingPointType P) { return P == spLB || P == spMB || P == spRB; }
inline bool IsCornerHandle(TSizingPointType P) { return P == spLT || P == spRT || P == spLB || P == spRB; }

// The platform cursor of a CSS cursor value and of a sizing handle.
fmx::TCursor MapCSSCursor(TCSSCursor C);
fmx::TCursor MapSizingCursor(TSizingPointType P);

// Events of the document's pointer handling.
using TElementNotifyEvent = std::function<void(TElement* Sender)>;
using THtDragEndEvent = std::function<void(TElement* Element, rtl::TPoint& Point)>;

}  // namespace qv
