/*
 * Keeps the caret's state and paints it as one solid rectangle. The setters here ignore a value
 * equal to the current one; other changes go through Changed, which calls OnChange at once or,
 * inside an update, only marks it pending.
 */
#include "fmx/caret.h"

#include <cmath>

#include "fmx/canvas.h"

namespace fmx {

void TCaret::SetPos(const rtl::TPointF& Value) {
  if (Value.X == FPos.X && Value.Y == FPos.Y) return;
  FPos = Value;
  Changed();
}

void TCaret::SetSize(const rtl::TSizeF& Value) {
  if (Value.Width() == FSize.Width() && Value.Height() == FSize.Height()) return;
  FSize = Value;
  Changed();
}

void TCaret::SetColor(uint32_t Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TCaret::Show() {
  FBlinkOn = true;
  if (FVisible) return;
  FVisible = true;
  Changed();
}

void TCaret::Hide() {
  if (!FVisible) return;
  FVisible = false;
  Changed();
}

void TCaret::EndUpdate() {
  // Testing the count before lowering it keeps a surplus EndUpdate from going negative; with
  // nested updates, only the outermost one announces.
  if (FUpdating > 0 && --FUpdating == 0 && FPending) Changed();
}

void TCaret::Changed() {
  if (FUpdating > 0) {
    FPending = true;
    return;
  }
  FPending = false;
  if (OnChange) OnChange();
}

void TCaret::Paint(TCanvas& C) const {
  if (!FVisible || !FBlinkOn) return;
  if (!std::isfinite(FPos.X) || !std::isfinite(FPos.Y) || std::fabs(FPos.X) > 1e7f || std::fabs(FPos.Y) > 1e7f) return;
  TBrush b(TBrushKind::Solid, FColor);
  C.FillRect(rtl::TRectF(FPos.X, FPos.Y, FPos.X + FSize.Width(), FPos.Y + FSize.Height()), 0, 0, 0, 1, &b);
}

}  // namespace fmx
