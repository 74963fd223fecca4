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

namespace qv {

namespace {

float Finite(float V, float Fallback = 0) { return std::isfinite(V) ? V : Fallback; }

// The font size of a text element in px (its container's em), within sane bounds.
float FontSizeOf(TTextElement& T) {
  float v = 0;
  if (TElement* p = T.GetParent(); p && p->FStyle) v = p->FStyle->IntFontSize;
  if (!(v > 0) && T.Font) v = T.Font->Height();
  return std::clamp(Finite(v, 16), 1.0f, 1000.0f);
}

// The block whose flow holds T's runs: the nearest ancestor with a flow of its own.
TElement* FlowOwner(TTextElement& T) {
  TElement* e = T.GetParent();
  for (int32_t depth = 0; e && depth < MaxElementDepth; ++depth, e = e->GetParent())
    if (e->SelfFlow && e->DisplayOf() != dsInline) return e;
  return nullptr;
}

// The lens above the caret rectangle R (widened by 30 on each side, document coordinates),
// framed and filled white, showing the caret's line at 1.5 times its size.
void DrawMagnifier(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O, TTextElement& T, const rtl::TRectF& R) {
  const float h = R.Bottom - R.Top, w = R.Right - R.Left;
  const rtl::TRectF lens(R.Left - w / 2, R.Top - 2 * h - 10, R.Left - w / 2 + 2 * w, R.Top - 10);
  rtl::TRectF frame(lens.Left - 3, lens.Top - 3, lens.Right + 3, lens.Bottom + 3);
  frame.Offset(O.OffsetX, O.OffsetY);
  std::unique_ptr<THtPath> path(C.NewPath());
  if (!path) return;
  path->AddRoundRect(frame, 5, 5);
  C.DrawShadow(path.get(), MakeShadowProps(frame, 5, true, 3, 3, 4, 0xFF808080u, 255, false));
  C.FillPath(C.GetBrush(0xFFFFFFFFu), path.get());
  C.DrawPath(C.GetPen(0xFFAAAAAAu, 1), path.get());
  TElement* block = FlowOwner(T);
  if (!block || Doc.Painting) return;
  // The caret's own left edge stays where it is; the line grows around it and moves up into
  // the lens: p -> 1.5 p + (-0.5 L0, -2 h - 0.5 T - 5), in document coordinates.
  const float l0 = R.Left + 30;
  const float tx = -0.5f * l0, ty = -2 * h - 0.5f * R.Top - 5;
  C.SaveState();
  C.IntersectClip(path.get());
  // Canvas point of document point p: 1.5 p + t + offset, that is 1.5 (p + offset) + (t -
  // 0.5 offset): painted with the pass's offsets under a scale and that translation.
  THtMatrixData lensMatrix = THtMatrixData::Identity();
  lensMatrix.Init(1.5f, 0, 0, 1.5f, tx - 0.5f * O.OffsetX, ty - 0.5f * O.OffsetY);
  C.MatrixTransform(lensMatrix, true);
  // Only the caret's line (of the dragged end, whichever element holds the other one): the band
  // of the caret rectangle.
  const float lineTop = R.Top - 2, lineBottom = R.Bottom + 2;
  C.IntersectClip(rtl::TRectF(-1e6f, lineTop + O.OffsetY, 1e6f, lineBottom + O.OffsetY));
  TPaintOptions lensOptions = O;
  lensOptions.View = rtl::TRectF();
  lensOptions.Extents = nullptr;
  PaintRunningElement(Doc, block, C, lensOptions);
  C.RestoreState();
}

}  // namespace

rtl::TPointF DrawTouchMarker(THtDocument& Doc, THtCanvas& C, const TPaintOptions& O, TTextElement& T,
                             const rtl::TRectF& Caret, bool IsStart, bool Dragging) {
  const rtl::TRectF& R = Caret;
  if (Dragging) DrawMagnifier(Doc, C, O, T, rtl::TRectF(R.Left - 30, R.Top, R.Right + 30, R.Bottom));
  // The disc keeps about its size on screen whatever the zoom.
  const float scale = Doc.SceneScale > 0 && std::isfinite(Doc.SceneScale) ? Doc.SceneScale : 1;
  const int32_t radius = std::max(1, int32_t(std::lround(8 / std::sqrt(std::clamp(scale, 0.01f, 100.0f)))));
  const float x = R.Left + O.OffsetX, top = R.Top + O.OffsetY, bottom = R.Bottom + 8 + O.OffsetY;
  // Both handle styles draw the round handle (the platform's is the Windows one).
  T.DrawSizingHandle(C, radius, TouchMarkerColor, true, x, bottom);
  C.DrawLine(C.GetPen(TouchMarkerColor, 2), x, top, x, bottom);
  const rtl::TPointF p(R.Left, R.Bottom + 8);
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
    const rtl::TRectF caret(p.X, p.Y, p.X + 10, p.Y + FontSizeOf(*t));
    DrawTouchMarker(Doc, C, Options, *t, caret, IsStart, Dragging);
  };
  marker(sel->RealStartElement(), sel->RealStartPos(), true, Doc.TouchMarkerTracking == tmLeft);
  marker(sel->RealEndElement(), sel->RealEndPos(), false, Doc.TouchMarkerTracking == tmRight);
}

}  // namespace qv
