// THtPanel: moving the view over the document and zooming.
#include <algorithm>
#include <cmath>

#include "elements/windows/panel.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// Quadratic ease-out: Start at time 0, Start + Change at Duration.
float EaseOut(float T, float Start, float Change, float Duration) {
  // A duration of zero or less goes straight to the end value and avoids the division.
  if (Duration <= 0) return Start + Change;
  const float t = std::clamp(T / Duration, 0.0f, 1.0f);
  // From 0 with a change of 100, half the time gives -100 * 0.5 * -1.5 = 75: fast at first, then
  // slowing. Times past the end are clamped and give Start + Change.
  return -Change * t * (t - 2) + Start;
}


}  // namespace

// Moves the view by a distance in panel pixels, limited to the document. The smooth scrolling
// frames, the touch drag and the page keys all end up here.
void THtPanel::Scroll(float DX, float DY, bool AUpdateScrollBars) {
  CompleteLayout();  // the range to scroll in is the whole document's
  DX = rtl::FiniteOr(DX, 0.0f), DY = rtl::FiniteOr(DY, 0.0f);
  const float cw = ClientWidth(), ch = ClientHeight() - float(VirtualKeyboardOffset);
  const float dh = float(DocumentHeight()), dw = float(DocumentWidth());
  // An axis on which the content already fits does not scroll. The on-screen keyboard's height
  // counts as covered, so a document that fits the full panel can still scroll while it is open.
  if (ch >= dh) DY = 0;
  if (!FDoc || cw >= FDoc->ContentWidth * FContentScale) DX = 0;
  if (DX == 0 && DY == 0) return;
  float x = OffsetX + DX, y = OffsetY + DY;
  // With a document height of 1000, a view of 400 and an offset of 550, a step of 100 gives 650,
  // which is cut to 1000 - 400 = 600. The limit at 0 is applied after this one, so a document
  // smaller than the view stays at 0.
  if (dw - x < cw) x = dw - cw;
  if (dh - y < ch) y = dh - ch;
  OffsetX = std::max(0.0f, x);
  OffsetY = std::max(0.0f, y);
  SetViewportPosition(rtl::TPointF(OffsetX, OffsetY));
  SyncDocOffsets();
  Repaint();
}

void THtPanel::PageUp() { Scroll(0, -std::round(Height()), true); }
void THtPanel::PageDown() { Scroll(0, std::round(Height()), true); }

// Scrolls just far enough to show the element. At scale 2 with D -100 and a view 400 high, an
// element from 350 to 380 has its bottom at 280 * 2 = 560, so the view moves by 160.
void THtPanel::ScrollIntoView(TElement* E) {
  CompleteLayout();
  if (!E || !FDoc) return;
  rtl::TRectF R = E->Rects(0);
  R.Offset(E->GetRealLeft(), E->GetRealTop());
  const float D = FDocOffsetY;
  // Compared in panel pixels: the element's edges in the view at the current zoom.
  if ((D + R.Top) < 0)
    ScrollY(std::round((D + R.Top) * FContentScale));
  else if ((D + R.Bottom) * FContentScale > ClientHeight())
    ScrollY(std::round((D + R.Bottom) * FContentScale - ClientHeight()));
}

// Unlike ScrollIntoView, this moves the view even when the element is already visible.
void THtPanel::ScrollIntoTop(TElement* E) {
  CompleteLayout();
  if (!E || !FDoc) return;
  rtl::TRectF R = E->Rects(0);
  R.Offset(E->GetRealLeft(), E->GetRealTop());
  ScrollY(std::round((FDocOffsetY + R.Top) * FContentScale));
}

// R is in document coordinates. On each axis the top or left edge is checked first, so it wins
// when the rectangle sticks out on both sides.
void THtPanel::ScrollRectIntoView(const rtl::TRect& R) {
  if (!FDoc) return;
  const float S = FDocScale, H = ClientHeight() - float(VirtualKeyboardOffset), W = ClientWidth();
  const float DX = FDocOffsetX, DY = FDocOffsetY;
  if (float(R.Top) + DY < 0)
    ScrollY(std::round((DY + float(R.Top)) * S));
  else if (float(R.Bottom) + DY > H / S)
    ScrollY(std::round((DY + float(R.Bottom)) * S - H));
  // The limits are compared in document pixels and the distance is turned back into panel pixels:
  // a right edge at 400 in a view 600 wide at scale 2 exceeds 300 and scrolls by 800 - 600 = 200.
  if (float(R.Left) + DX < 0)
    ScrollX(std::round((DX + float(R.Left)) * S));
  else if (float(R.Right) + DX > W / S)
    ScrollX(std::round((DX + float(R.Right)) * S - W));
}

namespace {

// An element's border box in document coordinates.
rtl::TRectF DocumentBox(TElement* E) {
  rtl::TRectF r = E->Rects(0);
  r.Offset(E->GetRealLeft(), E->GetRealTop());
  return r;
}

// The line block of a text element's character, or null.
THtLineBlock* CharRun(TElement* E, int32_t Pos) {
  auto* t = dynamic_cast<TTextElement*>(E);
  return t ? t->CharBlock(Pos) : nullptr;
}

}  // namespace

// Builds a rectangle from the first selected position to the last. Text gives the exact character
// points, other elements their boxes.
void THtPanel::ScrollSelectionIntoView() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  const TDocSelection& sel = *FDoc->Selection;
  TElement* first = sel.RealStartElement();
  TElement* last = sel.RealEndElement();
  if (!first || !last) return;
  rtl::TRectF r;
  if (first->IsText()) {
    const rtl::TPointF p = first->CharPoint(sel.RealStartPos(), false);
    r.Left = p.X, r.Top = p.Y;
  } else {
    const rtl::TRectF b = DocumentBox(first);
    r.Left = b.Left, r.Top = b.Top;
  }
  if (auto* t = dynamic_cast<TTextElement*>(last)) {
    const rtl::TPointF p = t->CharPoint(sel.RealEndPos(), false);
    r.Right = p.X;
    // The character point is the top of the line, so the line height is added to reach its bottom.
    // Without a font nothing is added.
    r.Bottom = p.Y + std::ceil(t->Font ? rtl::FiniteOr(t->Font->LineHeight, 0.0f) : 0.0f);
  } else {
    const rtl::TRectF b = DocumentBox(last);
    r.Right = b.Right, r.Bottom = b.Bottom;
  }
  // A selection over several lines can end left of where it starts. With a start at x 300 and an
  // end at 80, Left becomes 80, so the rectangle is never inverted.
  if (r.Left > r.Right) r.Left = r.Right;
  auto round = [](float V) { return int32_t(std::lround(std::clamp(rtl::FiniteOr(V, 0.0f), -1.0e9f, 1.0e9f))); };
  ScrollRectIntoView(rtl::TRect(round(r.Left), round(r.Top), round(r.Right), round(r.Bottom)));
}

void THtPanel::ScrollSelectionIntoCenter() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  const TDocSelection& sel = *FDoc->Selection;
  TElement* first = sel.RealStartElement();
  TElement* last = sel.RealEndElement();
  if (!first || !last) return;
  // The top of the first character's line block (or box) and the bottom of the last one's.
  float top = DocumentBox(first).Top, bottom = DocumentBox(last).Bottom;
  if (THtLineBlock* b = CharRun(first, sel.RealStartPos())) top = first->GetRealTop() + b->Top;
  // The end position lies behind the last character, so the one before it is looked up: end 5
  // reads character 4. The lookup does not go below 1.
  if (THtLineBlock* b = CharRun(last, std::max(1, sel.RealEndPos() - 1)))
    bottom = last->GetRealTop() + b->Top + b->LogicalHeight;
  const float m = (top + bottom) / 2;
  // ScrollY takes a distance, hence the subtraction of OffsetY. A middle at 600 with scale 1,
  // height 400 and offset 100 gives 600 - 200 - 100 = 300.
  ScrollY(std::round(m * FDocScale - Height() / 2) - OffsetY);
}

rtl::TPoint THtPanel::Screen2Doc(int32_t X, int32_t Y) {
  if (!FDoc) return rtl::TPoint(0, 0);
  const rtl::TPointF p = ScreenToLocal(rtl::TPointF(float(X), float(Y)));
  // OffsetX and OffsetY are in panel pixels, so they are added before dividing: a local y of 50
  // with offset 150 at scale 2 is document y 100.
  return rtl::TPoint(int32_t(std::lround((p.X + OffsetX) / FDocScale)),
                     int32_t(std::lround((p.Y + OffsetY) / FDocScale)));
}

// Starts, redirects or ends a smooth scroll. On each axis a new target restarts the run from the
// present offset, while the target already being approached keeps its run, so repeated calls do
// not delay the arrival.
void THtPanel::SetTargetPosition(float TargetX, float TargetY) {
  TargetX = rtl::FiniteOr(TargetX, 0.0f), TargetY = rtl::FiniteOr(TargetY, 0.0f);
  const float maxY = std::max(0.0f, float(DocumentHeight()) - ClientHeight());
  const float maxX = std::max(0.0f, float(DocumentWidth()) - ClientWidth());
  float ty = TargetY;
  // Zooming about the centre can leave OffsetY negative. In that state the target is limited at
  // the bottom only, so the view does not jump to 0.
  if (!(ScaleFromCenter && OffsetY < 0)) ty = std::clamp(ty, 0.0f, maxY);
  if (OffsetY < 0) ty = std::min(ty, maxY);
  bool moving = false;
  auto subscribe = [this, &moving] {
    moving = true;
    if (!FInSmoothScroll) BeginSmoothScroll();
    FSubscribedtoAnimation = true;
  };
  if (ty == OffsetY) {
    FTargetYOffset = FInitialYOffset = OffsetY;
  } else if (!(FInSmoothScroll && ty == FTargetYOffset)) {
    FInitialYOffset = OffsetY;
    // Both axes share this counter, and a new target on either one sets the elapsed time back to
    // 0.
    FScrollTimeCounter = 0;
    FLastScrollCounter = 0;
    FTargetYOffset = ty;
    subscribe();
  } else {
    moving = true;
  }
  const float tx = std::clamp(TargetX, 0.0f, maxX);
  if (tx == OffsetX) {
    FTargetXOffset = FInitialXOffset = OffsetX;
  } else if (!(FInSmoothScroll && tx == FTargetXOffset)) {
    FInitialXOffset = OffsetX;
    FScrollTimeCounter = 0;
    FLastScrollCounter = 0;
    FTargetXOffset = tx;
    subscribe();
  } else {
    moving = true;
  }
  if (!moving && !FInSmoothScroll) EndSmoothScroll();
  // Both axes have arrived, so a run still marked as active is closed.
  if (!moving && FInSmoothScroll && FTargetXOffset == OffsetX && FTargetYOffset == OffsetY) EndSmoothScroll();
}

// Creates the timer once and does not start it. The same timer serves smooth scrolling and the
// pictures loaded in the background.
void THtPanel::EnsurePaintTimer() {
  if (FPaintTimer) return;
  FPaintTimer = std::make_unique<fmx::TTimer>();
  FPaintTimer->OnTimer = [this] {
    // The frames of smooth scrolling: the elapsed time since the last frame, at least 10 ms.
    if (FSubscribedtoAnimation && FInSmoothScroll) {
      const int64_t now = fmx::MonotonicMilliseconds();
      if (now - FLastFrameTime >= 10) {
        // One step counts at most 1000 ms, however long the timer was held up.
        SmoothScrollStep(int32_t(std::min<int64_t>(now - FLastFrameTime, 1000)));
        FLastFrameTime = now;
      }
    }
    PaintTimerTick();
  };
}

// The frame time is reset here so that the idle time before the scroll does not count as part of
// its first step.
void THtPanel::BeginSmoothScroll() {
  EnsurePaintTimer();
  FPaintTimer->SetInterval(5);
  FPaintTimer->SetEnabled(true);
  FLastFrameTime = fmx::MonotonicMilliseconds();
  FInSmoothScroll = true;
}

// The timer goes on at 200 ms while pictures are outstanding or load lazily, because
// PaintTimerTick is what takes them in. Otherwise it stops.
void THtPanel::EndSmoothScroll() {
  FInSmoothScroll = false;
  if (!FPaintTimer) return;
  if ((!FDoc || FDoc->AllImagesLoaded()) && !LazyImageLoading)
    FPaintTimer->SetEnabled(false);
  else
    FPaintTimer->SetInterval(200);
}

// Only adds the elapsed time and asks for a frame. The view itself is moved in PaintTimerTick.
void THtPanel::SmoothScrollStep(int32_t Step) {
  if (!FInSmoothScroll) return;
  FScrollTimeCounter.fetch_add(Step);
  FScrollPaint.store(true);
}

void THtPanel::PaintTimerTick() {
  if (!FDoc) {
    if (FPaintTimer) FPaintTimer->SetEnabled(false);
    return;
  }
  if (FInSmoothScroll && FScrollPaint.load()) {
    FScrollPaint.store(false);
    const int32_t c = FScrollTimeCounter.load();
    if (c - FLastScrollCounter > 10 && FTargetYOffset != FInitialYOffset) {
      // A run lasts 200 ms. From 100 to 300, the frame at 100 ms is at 100 + 150 = 250.
      float y = EaseOut(float(std::min(c, 200)), FInitialYOffset, FTargetYOffset - FInitialYOffset, 200);
      // Within one pixel of the target the offset snaps to it and the run ends, which avoids a
      // tail of invisible steps.
      if (std::fabs(y - FTargetYOffset) < 1) {
        y = FTargetYOffset;
        EndSmoothScroll();
        if (FSubscribedtoAnimation && !FInSmoothZoom) FSubscribedtoAnimation = false;
      }
      FLastScrollCounter = c;
      // Scroll takes a distance, so the present offset is subtracted from the eased position.
      Scroll(0, y - OffsetY, true);
    }
    if (FTargetXOffset != FInitialXOffset) {
      float x = EaseOut(float(std::min(c, 200)), FInitialXOffset, FTargetXOffset - FInitialXOffset, 200);
      if (std::fabs(x - FTargetXOffset) < 1) {
        x = FTargetXOffset;
        EndSmoothScroll();
        if (FSubscribedtoAnimation && !FInSmoothZoom) FSubscribedtoAnimation = false;
      }
      Scroll(x - OffsetX, 0, true);
    }
    // Frames that scroll leave the pictures to a later tick.
    return;
  }
  // Pictures loaded in the background are taken in here, on the GUI thread.
  if (FDoc->TakeLoadedImages()) FDoc->InvalidatePaint();
  if (FDoc->NeedsRepaint()) Repaint();
  if (FDoc->AllImagesLoaded() && !LazyImageLoading && !FInSmoothScroll && FPaintTimer) FPaintTimer->SetEnabled(false);
}

void THtPanel::SetContentScale(float Value) { ZoomAt(rtl::TPointF(0, 0), Value); }

// Changes the scale and then the offsets that depend on it. P is in panel pixels and matters just
// with ScaleFromCenter; without it the document's point at the top-left corner stays in place.
void THtPanel::ZoomAt(const rtl::TPointF& P, float NewScale) {
  if (!std::isfinite(NewScale)) return;
  // The limits are applied before the comparison below, so zooming further at a limit does no
  // work.
  NewScale = std::min(std::max(NewScale, FScaleMin), FScaleMax);
  const float S = FDocScale;
  if (!FDoc || NewScale == S) return;
  // A panel of no size zooms about its top-left corner.
  const float cw = ClientWidth(), ch = ClientHeight();
  const float rx = cw > 0 ? P.X / cw : 0, ry = ch > 0 ? P.Y / ch : 0;
  if (ScaleFromCenter) {
    const float ih = float(InnerHeight());
    // Keeps the document point under P in place. With ih 400, ry 0.5, scale 1 to 2 and offset 100,
    // the result is (200 + 100) * 2 - 200 = 400, and the point at 300, now at 600, is still 200
    // below the top.
    OffsetY = std::round((ih * S * ry + OffsetY) * NewScale / S - ih * S * ry);
  } else {
    OffsetX = std::max(0.0f, std::round(OffsetX * NewScale / S));
    OffsetY = std::max(0.0f, std::round(OffsetY * NewScale / S));
  }
  if (!AdaptiveZoom && ScaleFromCenter) OffsetX = std::round((cw * rx + OffsetX) * NewScale / S - cw * rx);
  FContentScale = NewScale;
  FDocScale = NewScale;
  SetViewportPosition(rtl::TPointF(OffsetX, OffsetY));
  // The content is realigned at the new scale before the limits are computed, because they depend
  // on the document's new size.
  RealignContent();
  // Offsets stay inside the zoomed document.
  const float maxY = std::max(0.0f, float(DocumentHeight()) - ClientHeight());
  const float maxX = std::max(0.0f, float(DocumentWidth()) - ClientWidth());
  // With ScaleFromCenter the offsets are left as computed, even outside the document, since
  // limiting them would shift the fixed point.
  if (!ScaleFromCenter && (OffsetY > maxY || OffsetX > maxX)) {
    OffsetY = std::min(OffsetY, maxY), OffsetX = std::min(OffsetX, maxX);
    SetViewportPosition(rtl::TPointF(OffsetX, OffsetY));
  }
  if (FAutoHeight) Realign();
  SyncDocOffsets();
  Repaint();
}

void THtPanel::MouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  CompleteLayout();
  if (!FDoc) return;
  if (Shift.Contains(fmx::ssCtrl) && AllowScaling) {
    // Each wheel event changes the scale by a twentieth whatever the size of its delta: 1.0
    // becomes 1.05 or 0.95. ZoomAt then applies the panel's own limits.
    float v = FContentScale + float(WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0) * FContentScale / 20;
    if (WheelDelta < 0) v = std::max(v, 0.2f);
    SetContentScale(v);
    return;
  }
  if (OnMouseWheel) OnMouseWheel(Shift, WheelDelta, Handled);
  if (!Handled) {
    // During a smooth scroll the new distance is added to the target, so quick turns add up. A
    // delta of 120 moves 40 pixels up: from 400 the target becomes 360, then 320.
    const float base = FInSmoothScroll && FSubscribedtoAnimation ? FTargetYOffset : OffsetY;
    const float target = base + float(WheelDelta) / -3.0f;
    if (!DocumentDragging()) SetTargetPosition(OffsetX, target);
    // The screen's origin in panel coordinates, negated, is the panel's own position on the
    // screen. That is the point the document receives, not the pointer's.
    rtl::TPointF p = ScreenToLocal(rtl::TPointF(0, 0));
    DocumentMouseWheel(Shift, WheelDelta / 3, rtl::TPoint(int32_t(std::lround(-p.X)), int32_t(std::lround(-p.Y))));
    Handled = true;
  }
}

void THtPanel::KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) {
  CompleteLayout();
  // The handler runs before the panel's own keys are looked at.
  if (OnKeyDown) OnKeyDown(Key, KeyChar, Shift);
  const bool ctrl = Shift.Contains(fmx::ssCtrl);
  bool done = true;
  switch (Key) {
    case fmx::vkPrior: PageUp(); break;
    case fmx::vkNext: PageDown(); break;
    case fmx::vkEnd:
      if (ctrl) ScrollY(rtl::kMaxLength);
      else done = false;
      break;
    case fmx::vkHome:
      if (ctrl) ScrollY(std::round(-OffsetY));
      else done = false;
      break;
    case fmx::vkLeft: ScrollX(-10); break;
    case fmx::vkUp: ScrollY(-10); break;
    case fmx::vkRight: ScrollX(10); break;
    case fmx::vkDown: ScrollY(10); break;
    case fmx::vkInsert:
      if (ctrl) CopySelectiontoClipboard();
      else done = false;
      break;
    case fmx::vkC:
      // Ctrl+Alt is left alone because AltGr arrives as that combination on Windows and may be
      // typing a character.
      if (ctrl && !Shift.Contains(fmx::ssAlt)) CopySelectiontoClipboard();
      else done = false;
      break;
    default: done = false;
  }
  // A zeroed key marks it as used. Keys the panel did not act on keep their value.
  if (done) Key = 0;
}

// Handles zoom and long tap itself and hands gestures to the scroll box unless the view is held.
// MouseUp reads fLastGesture to tell the end of a gesture from a click.
void THtPanel::CMGesture(const fmx::TGestureEventInfo& E) {
  if (E.Flags.Contains(fmx::gfBegin)) {
    fInGesture = true;
    fLastGesture = E.GestureID;
  }
  if (E.GestureID == fmx::igiZoom) {
    if (E.Flags.Contains(fmx::gfBegin)) {
      // The lock keeps ViewportPositionChange and the scroll bar methods from overwriting the
      // offsets that ZoomAt computes during the pinch.
      ScrollLocked = true;
      FStartScale = FContentScale;
      FStartDistance = float(E.Distance);
      StartOffsetY = OffsetY, StartOffsetX = OffsetX;
    } else if (E.Flags.Contains(fmx::gfEnd)) {
      ScrollLocked = false;
      SetViewportPosition(rtl::TPointF(OffsetX, OffsetY));
      if (FDoc && AdaptiveZoom) RealignContent();
      Repaint();
      FStartDistance = 0;
    } else {
      // If the gesture began with no distance, the first later event serves as its start.
      if (FStartDistance == 0) {
        FStartDistance = float(E.Distance);
        FStartScale = FContentScale;
      }
      // The scale is taken from the start of the pinch, not from the last event, so rounding does
      // not build up: fingers going from 100 to 150 apart at start scale 1 give 1.5. The test
      // avoids dividing by zero.
      if (FStartDistance > 0) ZoomAt(rtl::TPointF(0, E.Location.Y), float(E.Distance) * FStartScale / FStartDistance);
    }
  } else if (E.GestureID == fmx::igiLongTap && FDoc && !DocumentDragging() && FDoc->TouchMarkerTracking == tmNone &&
             E.Flags.Contains(fmx::gfBegin)) {
    // Turns panel pixels into document coordinates: y 200 at scale 2 with offset -50 is 100 + 50 =
    // 150.
    SelectWordAtPoint(E.Location.X / FDocScale - FDocOffsetX, E.Location.Y / FDocScale - FDocOffsetY);
  }
  // The platform's panning and inertia, held while the view is locked, a selection handle is
  // dragged or the document drags or sizes an element.
  if (!ScrollLocked && !TouchSelectionMode && !DocumentDragging()) fmx::TScrollBox::CMGesture(E);
  else if (FDoc && FDoc->SizingElement)
    DocumentMouseMove(int32_t(std::lround(E.Location.X)), int32_t(std::lround(E.Location.Y)), {fmx::ssLeft});
  if (E.Flags.Contains(fmx::gfEnd)) {
    fInGesture = false;
    ScrollLocked = false;
  }
}

// The way back from the platform: positions reached by panning or inertia become the panel's
// offsets, on the axes it scrolls along. The document is then synced and repainted even when the
// lock kept the offsets unchanged.
void THtPanel::ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) {
  if (!ScrollLocked) {
    if (ScrollingDirections.Contains(sdHorizontal)) OffsetX = NewPos.X;
    if (ScrollingDirections.Contains(sdVertical)) OffsetY = NewPos.Y;
  }
  if (FDoc && !fDestroying) {
    SyncDocOffsets();
    Repaint();
  }
}

// Like VScrollChange, this just takes over the bar's value and does not repaint.
void THtPanel::HScrollChange() {
  if (!ScrollLocked && ScrollingDirections.Contains(sdHorizontal)) OffsetX = HScrollValue();
}

void THtPanel::VScrollChange() {
  if (!ScrollLocked && ScrollingDirections.Contains(sdVertical)) OffsetY = VScrollValue();
}

}  // namespace qv
