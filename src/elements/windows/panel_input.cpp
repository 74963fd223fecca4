// THtPanel: pointer input to the document and the clicks it reports, delivered after the release.
#include <algorithm>
#include <cmath>

#include "elements/windows/panel.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// NaN and infinity become 0, and the clamp comes before the rounding so that the result fits in an
// int32_t. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(float V) { return std::isfinite(V) ? int32_t(std::lround(std::clamp(V, -1.0e9f, 1.0e9f))) : 0; }

// Clears a flag on every way out of a scope, errors included.
struct TFlagGuard {
  bool& F;
  // The destructor sets the flag to false and does not restore an earlier value, so two guards on
  // one flag must not nest: the inner one would end the outer one's busy state early.
  // RunControlEvent tests FInDocEvent first for this reason.
  explicit TFlagGuard(bool& AF) : F(AF) { F = true; }
  ~TFlagGuard() { F = false; }
};

}  // namespace

// Down is true for a press and false for a release. The offsets are synced first because the
// document reads the point against them.
void THtPanel::DocumentMouseDown(int32_t X, int32_t Y, bool Down, fmx::TShiftState Shift) {
  if (!FDoc) return;
  SyncDocOffsets();
  FDoc->OnMouseDown(X, Y, Down, Shift);
}

void THtPanel::DocumentMouseMove(int32_t X, int32_t Y, fmx::TShiftState Shift) {
  if (!FDoc) return;
  SyncDocOffsets();
  FDoc->OnMouseMove(X, Y, Shift);
  // The document is tested again because it may be gone once the move has been handled.
  if (FDoc && FDoc->NeedsRepaint()) Repaint();
}

void THtPanel::DocumentMouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, rtl::TPoint P) {
  if (FDoc) FDoc->OnMouseWheel(Shift, WheelDelta, P);
}

// While this holds, the drag belongs to the document: touch scrolling, wheel scrolling and the
// platform's panning all stand back.
bool THtPanel::DocumentDragging() { return FDoc && (FDoc->DragElement || FDoc->SizingElement); }

bool THtPanel::SelectionStartIsText() {
  return FDoc && FDoc->Selection && dynamic_cast<TTextElement*>(FDoc->Selection->StartElement());
}

// No document and no selection both count as empty.
bool THtPanel::SelectionEmpty() { return !FDoc || !FDoc->Selection || FDoc->Selection->Empty(); }

void THtPanel::SelectWordAtStart() {
  if (!FDoc || !FDoc->Selection) return;
  if (auto* t = dynamic_cast<TTextElement*>(FDoc->Selection->StartElement())) t->SelectWordAt(FDoc->Selection->StartPos);
  FDoc->InvalidatePaint();
  Repaint();
}

void THtPanel::SelectParaAtStart() {
  if (!FDoc || !FDoc->Selection) return;
  if (auto* t = dynamic_cast<TTextElement*>(FDoc->Selection->StartElement())) t->SelectPara();
  FDoc->InvalidatePaint();
  Repaint();
}

// Takes document coordinates, unlike the mouse methods, which take panel pixels. Setting
// TouchMarkerTracking also makes CMGesture ignore further long taps until it is tmNone again.
void THtPanel::SelectWordAtPoint(float X, float Y) {
  if (!FDoc) return;
  TElement* e = nullptr;
  int32_t pos = 0;
  FDoc->GetNearestElement(int32_t(std::lround(X)), int32_t(std::lround(Y)), e, pos);
  if (auto* t = dynamic_cast<TTextElement*>(e)) {
    t->SelectWordAt(pos);
    FDoc->TouchMarkerTracking = tmRight;
    FDoc->InvalidatePaint();
    Repaint();
  }
}

TElement* THtPanel::ElementAtPoint(float X, float Y) {
  if (!FDoc) return nullptr;
  // The document's query takes view-port pixels.
  const rtl::TPointF v = FDoc->DocumenttoViewport(rtl::TPointF(X, Y));
  return FDoc->GetElementAt(int32_t(std::lround(v.X)), int32_t(std::lround(v.Y)), u"*", String());
}

// Returns false with both strings untouched when nothing is selected. Otherwise one of the two
// being non-empty is enough for true.
bool THtPanel::SelectedContent(String& Html, String& Text) {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return false;
  Html = FDoc->GetSelectedHTML();
  Text = FDoc->GetSelectedText();
  return !Html.empty() || !Text.empty();
}

bool THtPanel::OnSelectionHandle(float X, float Y) {
  if (!FDoc || !FDoc->Selection) return false;
  SyncDocOffsets();
  // A scale of zero or less counts as 1, which keeps the divisions below valid. Offsets are in
  // document pixels and negative once scrolled: at scale 2 with offset -30, view x 100 gives 50,
  // then 50 + 30 = 80.
  const float s = FDocScale > 0 ? FDocScale : 1;
  // Document coordinates of the view point, as the document reads a press.
  const int32_t dx = Round(float(rtl::RoundHalfAway(std::isfinite(X / s) ? X / s : 0)) - FDocOffsetX);
  const int32_t dy = Round(float(rtl::RoundHalfAway(std::isfinite(Y / s) ? Y / s : 0)) - FDocOffsetY);
  bool left = false;
  return FDoc->Selection->AtPoint(dx, dy, left);
}

void THtPanel::MoveSelectionHandle(float X, float Y) {
  if (!FDoc || !FDoc->Selection) return;
  SyncDocOffsets();
  const float s = FDocScale > 0 ? FDocScale : 1;
  // The handle follows the point 30 document pixels above the finger, which would cover it.
  TElement* e = nullptr;
  int32_t pos = 0;
  // At scale 2 with FDocOffsetY -50, a finger at y 200 gives 100 - 30 = 70 in the view and 70 + 50
  // = 120 in the document.
  FDoc->GetNearestElement(Round(std::round(X / s) - FDocOffsetX), Round(std::round(Y / s - 30) - FDocOffsetY), e, pos);
  TDocSelection& sel = *FDoc->Selection;
  // Moves that stay on the same character end here, without a repaint.
  if (!e || (e == sel.EndElement() && pos == sel.EndPos)) return;
  sel.EndPos = pos;
  sel.SetEndElement(e);
  FDoc->InvalidatePaint();
  DoRepaint();
}

// The press position, the double-click mark and touch mode are recorded even when the panel is
// inactive or has no document. MouseMove and MouseUp rely on them.
void THtPanel::MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  CompleteLayout();
  MouseDownPos = rtl::TPointF(X, Y);
  fTouchScrolled = false;
  // Kept for MouseUp, which adds ssDouble back to the shift state of the release.
  FLastDoubleClick = Shift.Contains(fmx::ssDouble);
  // A press from a touch screen puts the panel in touch mode.
  if (Shift.Contains(fmx::ssTouch) && !FTouchEnabled) SetTouchEnabled(true);
  if (!Active || !FDoc) return;
  if (FTouchEnabled) Shift.Include(fmx::ssTouch);
  {
    TFlagGuard busy(FInDocEvent);
    if (FTouchEnabled && Button == fmx::mbLeft && !Shift.Contains(fmx::ssDouble) && OnSelectionHandle(X, Y)) {
      // A handle of the selection is taken: the document starts tracking it, nothing else.
      TouchSelectionMode = true;
      fmx::TShiftState s;
      s.Include(fmx::ssLeft);
      s.Include(fmx::ssTouch);
      DocumentMouseDown(Round(X), Round(Y), true, s);
    } else {
      DocumentMouseDown(Round(X), Round(Y), true, Shift);
    }
  }
  // HTML changed by a handler during the press is applied here, after the document's own call has
  // returned and the busy flag is cleared.
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseMove(fmx::TShiftState Shift, float X, float Y) {
  // A repeated move to the same position is dropped before it can scroll or reach the document.
  if (!FDoc || (X == fLastMouseMovePos.X && Y == fLastMouseMovePos.Y)) return;
  if (fDestroying) return;
  fLastMouseMovePos = rtl::TPointF(X, Y);
  // A dragged handle moves the end of the selection (before touch scrolling, which would
  // otherwise take the drag).
  if (TouchSelectionMode) {
    MoveSelectionHandle(X, Y);
    return;
  }
  // A left drag scrolls in touch mode, but with Shift or Ctrl held it goes on to the document.
  if (FTouchScroll && !DocumentDragging() && Shift.Contains(fmx::ssLeft) && !Shift.Contains(fmx::ssShift) &&
      !Shift.Contains(fmx::ssCtrl)) {
    if (X == MouseDownPos.X && Y == MouseDownPos.Y) {
      // Not moved: the document sees the move as usual.
    } else {
      // The view moves against the finger: pressed at y 300 and moved to 280, dy is 20 and the
      // view goes 20 pixels down the document.
      int32_t dx = Round(MouseDownPos.X - X), dy = Round(MouseDownPos.Y - Y);
      if (!ScrollingDirections.Contains(sdHorizontal)) dx = 0;
      if (!ScrollingDirections.Contains(sdVertical)) dy = 0;
      Scroll(float(dx), float(dy), true);
      // The reference point follows the finger, so the next move adds just its own distance.
      MouseDownPos = rtl::TPointF(X, Y);
      // More than one pixel in a single move makes this a scroll, and MouseUp then reports no
      // click. Smaller jitter leaves a tap a tap.
      if (std::abs(dx) > 1 || std::abs(dy) > 1) fTouchScrolled = true;
      return;
    }
  }
  // During a gesture the document gets no moves, unless it is dragging or sizing an element and
  // needs them to follow the pointer.
  if (Active && (!fInGesture || DocumentDragging()) && X < ClientWidth() && Y < ClientHeight())
    DocumentMouseMove(Round(X), Round(Y), Shift);
  // Dragging a selection past the top or bottom edge scrolls 10 pixels for each move event
  // received there.
  if (FEnableSelection && Shift.Contains(fmx::ssLeft)) {
    if (Y > Height())
      Scroll(0, 10, true);
    else if (Y < 0)
      Scroll(0, -10, true);
  }
}

// Ends what MouseDown began. The document handles the release first, then the queued clicks go
// out, then double and triple clicks select text, and changed HTML is applied last.
void THtPanel::MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (TouchSelectionMode && FDoc) FDoc->InvalidatePaint();
  TouchSelectionMode = false;
  if (FLastDoubleClick) Shift.Include(fmx::ssDouble);
  Shift.Include(Button == fmx::mbLeft ? fmx::ssLeft : Button == fmx::mbRight ? fmx::ssRight : fmx::ssMiddle);
  // The queue is emptied on this way out too, so that clicks of an abandoned press are not
  // delivered with a later one.
  if (!Active || fTouchScrolled || !FDoc || fDestroying) {
    fLastGesture = 0;
    fUrlClickList.clear();
    return;
  }
  {
    TFlagGuard busy(FInDocEvent);
    // A document drag still gets its release after such a gesture, since otherwise it would not
    // end.
    if ((fLastGesture == 264 || fLastGesture == 260) && !DocumentDragging()) {
      // The end of a long tap or pan selects nothing.
    } else {
      DocumentMouseDown(Round(X), Round(Y), false, Shift);
    }
    DrainClicks(Button, Shift);
    // A click handler may have begun the panel's destruction, so nothing more is done with the
    // document.
    if (fDestroying) return;
    const int64_t now = fmx::MonotonicMilliseconds() - SWStart;
    // A third click selects the paragraph. With the double click released at 1000 ms, a release at
    // 1400 ms is within the 500 ms and counts, while one at 1600 ms does not.
    if (now - DoubleClickTime <= 500 && SelectionStartIsText()) {
      SelectParaAtStart();
    } else if (Shift.Contains(fmx::ssDouble)) {
      DoubleClickTime = now;
    }
    // The word is selected just when the double click left the selection empty, so an existing
    // selection is not replaced.
    if (Shift.Contains(fmx::ssDouble) && SelectionStartIsText() && SelectionEmpty()) {
      SelectWordAtStart();
      if (FDoc) FDoc->InvalidatePaint();
    }
    fUrlClickList.clear();
  }
  if (FHTMLChanged) HTMLChanged();
  fLastGesture = 0;
}

// A handler can take elements out of the queue through UnqueueUrlClick. The queue is therefore
// tested and its front read again after each callback, and E is not used once OnUrlClick has run.
void THtPanel::DrainClicks(fmx::TMouseButton Button, fmx::TShiftState Shift) {
  const bool left = Button == fmx::mbLeft;
  while (!fUrlClickList.empty()) {
    TElement* E = fUrlClickList.front();
    if (E->Tag() == u"a" && OnUrlClick && left) OnUrlClick(E);
    if (fDestroying) return;
    if (!fUrlClickList.empty() && OnElementClick && left) OnElementClick(fUrlClickList.front());
    // This event goes out for every button, the two above for the left one alone.
    if (!fUrlClickList.empty()) DoElementClickEx(fUrlClickList.front(), Button, Shift);
    if (!fUrlClickList.empty()) fUrlClickList.erase(fUrlClickList.begin());
  }
}

// Runs Fn as a document event, then delivers the clicks it queued. Inside another document event
// it just runs Fn and leaves the clicks and the rebuild to the event already in progress.
void THtPanel::RunControlEvent(const std::function<void()>& Fn) {
  if (FInDocEvent || fDestroying) {
    if (!fDestroying) Fn();
    return;
  }
  {
    TFlagGuard busy(FInDocEvent);
    Fn();
    if (fDestroying) return;
    fmx::TShiftState shift;
    shift.Include(fmx::ssLeft);
    DrainClicks(fmx::mbLeft, shift);
    if (fDestroying) return;
    fUrlClickList.clear();
  }
  if (!FHTMLChanged) return;
  // The rebuild waits for a timer tick so that the caller can return first. MouseUp, by contrast,
  // calls HTMLChanged directly.
  if (!FRebuildTimer) {
    FRebuildTimer = std::make_unique<fmx::TTimer>();
    FRebuildTimer->SetInterval(1);
    FRebuildTimer->OnTimer = [this] {
      // Disabling the timer first makes it fire once per request. If a document event is running
      // at that moment, FHTMLChanged stays set for a later check.
      FRebuildTimer->SetEnabled(false);
      if (FHTMLChanged && !FInDocEvent) HTMLChanged();
    };
  }
  FRebuildTimer->SetEnabled(true);
}

void THtPanel::ControlMouseMove(fmx::TShiftState Shift, float X, float Y) {
  if (!Active || !FDoc || fDestroying) return;
  fLastMouseMovePos = rtl::TPointF(X, Y);
  RunControlEvent([this, Shift, X, Y] { DocumentMouseMove(Round(X), Round(Y), Shift); });
}

void THtPanel::DoMouseLeave() {
  // Leaving is reported as a move to a point far above and to the left of the document.
  if (FDoc && Active) DocumentMouseMove(-10000, -10000, fmx::TShiftState());
}

void THtPanel::QueueUrlClick(TElement* Element) {
  if (Element) fUrlClickList.push_back(Element);
}

// Removes every entry of the element, as it may be queued more than once. Going backwards keeps
// the indexes still to be visited valid after an erase.
void THtPanel::UnqueueUrlClick(TElement* Element) {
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
  // Leaving an element without a title keeps the current hint, which may belong to an element
  // around it.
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
  // Without a handler a parameter reads as an empty string.
  return OnGetParam ? OnGetParam(Element, Param) : String();
}

}  // namespace qv
