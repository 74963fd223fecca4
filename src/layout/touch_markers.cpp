#include "layout/touch_markers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/path.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {


// The font size of a text element in px (its container's em), within sane bounds.
float FontSizeOf(TTextElement& T) {
  float v = 0;
  if (TElement* p = T.GetParent(); p && p->FStyle) v = p->FStyle->IntFontSize;
  if (!(v > 0) && T.Font) v = T.Font->Height();
  return std::clamp(rtl::FiniteOr(v, 16.0f), 1.0f, 1000.0f);
}

// The block whose flow holds T's runs: the nearest ancestor with a flow of its own.
TElement* FlowOwner(TTextElement& T) {
  TElement* e = T.GetParent();
  for (int32_t depth = 0; e && depth < MaxElementDepth; ++depth, e = e->GetParent())
    if (e->SelfFlow && e->DisplayOf() != dsInline) return e;
  return nullptr;
}

// The axes of a caret's line: along the line and across it. Horizontal text runs along x; turned
// (vertical) text runs down the page, so there a line's "along" is y and its "across" x, the
// column's left edge standing where a horizontal line's top does. Every mark is drawn in line
// terms and mapped onto the page here.
struct TLineAxes {
  bool Turned = false;
  rtl::TPointF Pt(float Along, float Across) const {
    return Turned ? rtl::TPointF(Across, Along) : rtl::TPointF(Along, Across);
  }
  rtl::TRectF Rect(float Along0, float Across0, float Along1, float Across1) const {
    return Turned ? rtl::TRectF(Across0, Along0, Across1, Along1) : rtl::TRectF(Along0, Across0, Along1, Across1);
  }
  // R in line terms: Left/Right along the line, Top/Bottom across it.
  rtl::TRectF Line(const rtl::TRectF& R) const {
    return Turned ? rtl::TRectF(R.Top, R.Left, R.Bottom, R.Right) : R;
  }
};

// Whether T's runs stand turned down the page (vertical writing).
TLineAxes AxesOf(TTextElement& T) {
  TLineAxes a;
  const THtLineBlock* b = T.FirstRun();
  a.Turned = b && b->Turned;
  return a;
}

// The lens above the caret rectangle R (widened by 30 on each side along its line, document
// coordinates), framed and filled white, showing the caret's line at 1.5 times its size; for
// turned text the lens stands left of the caret and shows its column.
void DrawMagnifier(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O, TTextElement& T, const rtl::TRectF& R) {
  const TLineAxes ax = AxesOf(T);
  const rtl::TRectF l = ax.Line(R);  // along: Left..Right, across: Top..Bottom
  const float h = l.Bottom - l.Top, w = l.Right - l.Left;
  const rtl::TRectF lens = ax.Rect(l.Left - w / 2, l.Top - 2 * h - 10, l.Left - w / 2 + 2 * w, l.Top - 10);
  rtl::TRectF frame(lens.Left - 3, lens.Top - 3, lens.Right + 3, lens.Bottom + 3);
  frame.Offset(O.OffsetX, O.OffsetY);
  std::unique_ptr<THtPath> path(C.NewPath());
  if (!path) return;
  path->AddRoundRect(frame, 5, 5);
  C.DrawShadow(path.get(), MakeShadowProps(frame, 5, true, 3, 3, 4, 0xFF808080u, 255, false));
  C.FillPath(C.GetBrush(0xFFFFFFFFu), path.get());
  C.DrawPath(C.GetPen(0xFFAAAAAAu, 1), path.get());
  TElement* block = FlowOwner(T);
  if (!block || Doc.IsPainting()) return;
  // The caret's own start along the line stays where it is; the line grows around it and moves
  // into the lens: along -> 1.5 a - 0.5 A0, across -> 1.5 c - 2 h - 0.5 C0 - 5, in document
  // coordinates (A0 the caret's place along the line, C0 its edge across it).
  const float a0 = l.Left + 30;
  const rtl::TPointF t = ax.Pt(-0.5f * a0, -2 * h - 0.5f * l.Top - 5);
  C.SaveState();
  C.IntersectClip(path.get());
  // Canvas point of document point p: 1.5 p + t + offset, that is 1.5 (p + offset) + (t -
  // 0.5 offset): painted with the pass's offsets under a scale and that translation.
  THtMatrixData lensMatrix = THtMatrixData::Identity();
  lensMatrix.Init(1.5f, 0, 0, 1.5f, t.X - 0.5f * O.OffsetX, t.Y - 0.5f * O.OffsetY);
  C.MatrixTransform(lensMatrix, true);
  // Only the caret's line (of the dragged end, whichever element holds the other one): the band
  // of the caret rectangle across the line.
  rtl::TRectF band = ax.Rect(-1e6f, l.Top - 2, 1e6f, l.Bottom + 2);
  band.Offset(O.OffsetX, O.OffsetY);
  C.IntersectClip(band);
  TPaintOptions lensOptions = O;
  lensOptions.View = rtl::TRectF();
  lensOptions.Extents = nullptr;
  PaintRunningElement(Doc, block, C, lensOptions);
  C.RestoreState();
}

}  // namespace

rtl::TPointF DrawTouchMarker(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O, TTextElement& T,
                             const rtl::TRectF& Caret, bool IsStart, bool Dragging) {
  const TLineAxes ax = AxesOf(T);
  const rtl::TRectF l = ax.Line(Caret);
  if (Dragging) DrawMagnifier(Doc, C, O, T, ax.Rect(l.Left - 30, l.Top, l.Right + 30, l.Bottom));
  // The disc keeps about its size on screen whatever the zoom.
  const float scale = Doc.SceneScale > 0 && std::isfinite(Doc.SceneScale) ? Doc.SceneScale : 1;
  const int32_t radius = std::max(1, int32_t(std::lround(8 / std::sqrt(std::clamp(scale, 0.01f, 100.0f)))));
  // The handle stands 8 px past the caret's far edge across its line: below it in horizontal
  // text, right of it in a column; the caret's line runs from its near edge to the handle.
  const rtl::TPointF p = ax.Pt(l.Left, l.Bottom + 8), from = ax.Pt(l.Left, l.Top);
  // Both handle styles draw the round handle (the platform's is the Windows one).
  T.DrawSizingHandle(C, radius, TouchMarkerColor, true, p.X + O.OffsetX, p.Y + O.OffsetY);
  C.DrawLine(C.GetPen(TouchMarkerColor, 2), from.X + O.OffsetX, from.Y + O.OffsetY, p.X + O.OffsetX, p.Y + O.OffsetY);
  if (TDocSelection* sel = Doc.Selection.get()) (IsStart ? sel->LeftPoint : sel->RightPoint) = p;
  return p;
}

void DrawTouchMarkers(THtDocument& Doc, THtCanvas& C, const TPaintOptions& Options) {
  TDocSelection* sel = Doc.Selection.get();
  if (!Doc.TouchEnabled || Options.Paged || !sel || sel->Empty()) return;
  auto marker = [&](TElement* E, int32_t Pos, bool IsStart, bool Dragging) {
    auto* t = dynamic_cast<TTextElement*>(E);
    if (!t) return;
    const rtl::TPointF p = t->CharPoint(Pos, false);
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
    // 10 px along the caret's line, as deep across it as the font is large.
    const TLineAxes ax = AxesOf(*t);
    const float along = ax.Turned ? p.Y : p.X, across = ax.Turned ? p.X : p.Y;
    const rtl::TRectF caret = ax.Rect(along, across, along + 10, across + FontSizeOf(*t));
    DrawTouchMarker(Doc, C, Options, *t, caret, IsStart, Dragging);
  };
  marker(sel->RealStartElement(), sel->RealStartPos(), true, Doc.TouchMarkerTracking == tmLeft);
  marker(sel->RealEndElement(), sel->RealEndPos(), false, Doc.TouchMarkerTracking == tmRight);
}

}  // namespace qv
