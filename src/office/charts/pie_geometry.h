// The geometry of pie and ring slices: one record that CalcSlice advances by one value, turning
// the running total into start, end and mid angle, the large-arc flag and the points the slice's
// outline, its hole and its label need. Angles are degrees, 0 along +x, growing clockwise on
// the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/fast_string.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

struct TPieSlice {
  float Total = 0;
  float StartAngle = 0;
  float Cumulated = 0;
  float Value = 0;
  int32_t Direction = 1;
  float EndAngle = 0;
  float MidAngle = 0;
  int32_t LargeArc = 0;
  bool OneSlice = false;
  float Donut = 0;
  TPointF InnerStart, InnerEnd;
  int32_t InnerRX = 0, InnerRY = 0;
  int32_t RX = 0, RY = 0;
  TPointF OuterStart, OuterEnd;
  TPointF MidPoint;
  TPointF LabelPoint;
};

// The points at angles A1 and A2 (degrees) on the ellipse of radii RX, RY about the origin.
void PolarPoints(float& X1, float& Y1, float& X2, float& Y2, float A1, float A2, float RX, float RY);
// Advances the slice record by its Value.
void CalcSlice(TPieSlice& Slice);
// The part of CalcSlice that moves the running total on and sets the angles and the large-arc
// flag, without the points: what a slice that is not drawn needs for the slices after it.
void AdvanceSliceAngles(TPieSlice& Slice);
// Appends "\r\n" + each line to Out and empties Lines.
void FlushLines(std::vector<String>& Lines, TFastString& Out);
inline const String& IfThenStr(bool Condition, const String& A, const String& B) { return Condition ? A : B; }

}  // namespace qv
