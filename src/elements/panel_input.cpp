// THtPanel: pointer input to the document and the clicks it reports, delivered after the release.
#include <algorithm>
#include <cmath>

#include "elements/panel.h"

namespace qv {

namespace {

int32_t Round(float V) { return std::isfinite(V) ? int32_t(std::lround(std::clamp(V, -1.0e9f, 1.0e9f))) : 0; }

// Clears a flag on every way out of a scope, errors included.
struct TFlagGuard {
  // Holds a reference, so the flag must outlive the guard. The destructor writes false whatever
  // the flag was before, so two guards on one flag must not be nested.
  bool& F;
  explicit TFlagGuard(bool& AF) : F(AF) { F = true; }
  ~TFlagGuard() { F = false; }
};

}  // namespace

void THtPanel::DocumentMouseDown(int32_t X, int32_t Y, bool Down, fmx::TShiftState Shift) {}
void THtPanel::DocumentMouseMove(int32_t X, int32_t Y, fmx::TShiftState Shift) {}
void THtPanel::DocumentMouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, rtl::TPoint P) {}

void THtPanel::MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  // MouseMove measures touch scrolling from this point and moves it along with each scrolled step.
  MouseDownPos = rtl::TPointF(X, Y);
  fTouchScrolled = false;
  // The double click is known at the press. It is kept here because MouseUp adds ssDouble to its
  // own Shift from it.
  FLastDoubleClick = Shift.Contains(fmx::ssDouble);
  if (!Active || !FDoc) return;
  {
    TFlagGuard busy(FInDocEvent);
    DocumentMouseDown(Round(X), Round(Y), true, Shift);
  }
  // Runs after the guard's scope has closed, so FInDocEvent is already false when the changed HTML
  // is handled.
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseMove(fmx::TShiftState Shift, float X, float Y) {
  if (!FDoc || (X == fLastMouseMovePos.X && Y == fLastMouseMovePos.Y)) return;
  if (fDestroying) return;
  fLastMouseMovePos = rtl::TPointF(X, Y);
  if (FTouchScroll && !DocumentDragging() && Shift.Contains(fmx::ssLeft) && !Shift.Contains(fmx::ssShift) &&
      !Shift.Contains(fmx::ssCtrl)) {
    if (X == MouseDownPos.X && Y == MouseDownPos.Y) {
      // Not moved: the document sees the move as usual.
    } else {
      // Start minus current position: a drag from Y=200 up to Y=180 gives dy=20. A direction that
      // is not allowed counts as no movement.
      int32_t dx = Round(MouseDownPos.X - X), dy = Round(MouseDownPos.Y - Y);
      if (!ScrollingDirections.Contains(sdHorizontal)) dx = 0;
      if (!ScrollingDirections.Contains(sdVertical)) dy = 0;
      Scroll(float(dx), float(dy), true);
      MouseDownPos = rtl::TPointF(X, Y);
      // A step of one pixel does not count as scrolling, so a slightly shaky tap still clicks.
      // Once set, the flag holds until the next press and makes MouseUp drop the clicks.
      if (std::abs(dx) > 1 || std::abs(dy) > 1) fTouchScrolled = true;
      return;
    }
  }
  if (Active && (!fInGesture || DocumentDragging()) && X < ClientWidth() && Y < ClientHeight())
    DocumentMouseMove(Round(X), Round(Y), Shift);
  if (FEnableSelection && Shift.Contains(fmx::ssLeft)) {
    if (Y > Height())
      Scroll(0, 10, true);
    else if (Y < 0)
      Scroll(0, -10, true);
  }
}

void THtPanel::MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (FLastDoubleClick) Shift.Include(fmx::ssDouble);
  // The released button is put back into Shift for the handlers. Any button other than left or
  // right counts as middle.
  Shift.Include(Button == fmx::mbLeft ? fmx::ssLeft : Button == fmx::mbRight ? fmx::ssRight : fmx::ssMiddle);
  if (!Active || fTouchScrolled || !FDoc || fDestroying) {
    fLastGesture = 0;
    fUrlClickList.clear();
    return;
  }
  {
    TFlagGuard busy(FInDocEvent);
    if ((fLastGesture == 264 || fLastGesture == 260) && !DocumentDragging()) {
      // The end of a long tap or pan selects nothing.
    } else {
      DocumentMouseDown(Round(X), Round(Y), false, Shift);
    }
    DrainClicks(Button, Shift);
    // A click handler may have begun the panel's destruction, so nothing below may run then. The
    // guard still writes its flag on this return.
    if (fDestroying) return;
    const int64_t now = fmx::MonotonicMilliseconds() - SWStart;
    // With a double click stored at 10000, a release at 10400 selects the paragraph and one at
    // 10600 does not.
    if (now - DoubleClickTime <= 500 && SelectionStartIsText()) {
      SelectParaAtStart();
    } else if (Shift.Contains(fmx::ssDouble)) {
      DoubleClickTime = now;
    }
    // Also reached after the paragraph branch; the SelectionEmpty test keeps a selection that
    // already exists.
    if (Shift.Contains(fmx::ssDouble) && SelectionStartIsText() && SelectionEmpty()) {
      SelectWordAtStart();
      if (FDoc) FDoc->NeedRepaint = true;
    }
    fUrlClickList.clear();
  }
  if (FHTMLChanged) HTMLChanged();
  fLastGesture = 0;
}

void THtPanel::DrainClicks(fmx::TMouseButton Button, fmx::TShiftState Shift) {
  const bool left = Button == fmx::mbLeft;
  while (!fUrlClickList.empty()) {
    TElement* E = fUrlClickList.front();
    if (E->Tag() == u"a" && OnUrlClick && left) OnUrlClick(E);
    if (fDestroying) return;
    // A handler can shrink the list through UnqueueUrlClick, so the front is read again after each
    // call and E is not used past OnUrlClick.
    if (!fUrlClickList.empty() && OnElementClick && left) OnElementClick(fUrlClickList.front());
    if (!fUrlClickList.empty()) DoElementClickEx(fUrlClickList.front(), Button, Shift);
    if (!fUrlClickList.empty()) fUrlClickList.erase(fUrlClickList.begin());
  }
}

void THtPanel::DoMouseLeave() {
  // Goes past MouseMove, so fLastMouseMovePos keeps the last real position.
  if (FDoc && Active) DocumentMouseMove(-10000, -10000, fmx::TShiftState());
}

void THtPanel::QueueUrlClick(TElement* Element) {
  // Null is kept out because DrainClicks dereferences the front element.
  if (Element) fUrlClickList.push_back(Element);
}

void THtPanel::UnqueueUrlClick(TElement* Element) {
  // The list holds plain pointers, so an element must be taken out before it is deleted. Going
  // backwards keeps the remaining indexes valid while erasing, and duplicates go too.
  for (size_t i = fUrlClickList.size(); i-- > 0;)
    if (fUrlClickList[i] == Element) fUrlClickList.erase(fUrlClickList.begin() + std::ptrdiff_t(i));
}

void THtPanel::DoElementClickEx(TElement* Element, fmx::TMouseButton Button, fmx::TShiftState Shift) {
  if (OnElementClickEx) OnElementClickEx(Element, Button, Shift);
}

void THtPanel::DoUrlEnter(TElement* Sender) {
  if (OnURLEnter) OnURLEnter(Sender);
}

void THtPanel::DoUrlExit(TElement* Sender) {
  if (OnURLExit) OnURLExit(Sender);
}

void THtPanel::DoElementEnter(TElement* Sender) {
  if (OnElementEnter) OnElementEnter(Sender);
  if (!Sender || !ShowHint) return;
  const String title = Sender->GetAttribute(u"title");
  if (title.empty()) return;
  // The hint shows the title as plain text (the tooltip of the panel's widget).
  FHintText = title;
  SetHint(title);
}

void THtPanel::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(Sender);
  // Leaving an element without a title keeps the hint that a titled one has set.
  if (!Sender || FHintText.empty() || Sender->GetAttribute(u"title").empty()) return;
  FHintText.clear();
  SetHint(String());
}

void THtPanel::DoElementDragEnd(TElement* Element, rtl::TPoint Point) {
  if (OnElementDragEnd) OnElementDragEnd(Element, Point);
}

void THtPanel::DoElementResizeEnd(TElement* Element) {
  if (OnElementResizeEnd) OnElementResizeEnd(Element);
}

String THtPanel::DoGetParam(TElement* Element, const String& Param) {
  return OnGetParam ? OnGetParam(Element, Param) : String();
}

}  // namespace qv
