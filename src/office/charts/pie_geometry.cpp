/*
 * Turns a running total of values into slice angles and points on ellipses. AdvanceSliceAngles
 * changes the record it is given, so slices must be passed in drawing order, and CalcSlice builds
 * its points on the angles that call has just set.
 */
#include "office/charts/pie_geometry.h"

#include <cmath>
#include <numbers>

namespace qv {

// Results are computed into locals and stored last, and both output points may be the same
// variable, as CalcSlice passes for its middle and label points. An angle of 90 gives (0, RY),
// below the centre on the screen.
void PolarPoints(float& X1, float& Y1, float& X2, float& Y2, float A1, float A2, float RX, float RY) {
  const double k = std::numbers::pi / 180;
  const float x1 = float(RX * std::cos(A1 * k)), y1 = float(RY * std::sin(A1 * k));
  const float x2 = float(RX * std::cos(A2 * k)), y2 = float(RY * std::sin(A2 * k));
  X1 = x1;
  Y1 = y1;
  X2 = x2;
  Y2 = y2;
}

void AdvanceSliceAngles(TPieSlice& S) {
  const bool none = std::fabs(S.Total) <= 0.0001f;
  // With a total of 200, a running total of 50 and a value of 20, the slice goes from 90 to 126
  // degrees and its middle is at 108.
  S.StartAngle = none ? 0 : S.Cumulated / S.Total * 360;
  S.Cumulated += float(S.Direction) * S.Value;
  S.EndAngle = none ? 0 : S.Cumulated / S.Total * 360;
  // Counter-clockwise the running total falls, so the two are exchanged to keep start below end.
  if (S.Direction < 0) std::swap(S.StartAngle, S.EndAngle);
  // Only the angle is widened to one degree; the running total stays exact, so the next slice
  // begins at its true place.
  if (S.EndAngle - S.StartAngle < 1) {
    S.EndAngle = S.StartAngle + 1;
    S.LargeArc = 0;
  } else {
    if (!S.OneSlice && S.EndAngle < 0.01f) S.EndAngle = 360;
    S.LargeArc = S.EndAngle - S.StartAngle > 180 ? 1 : 0;
    S.MidAngle = S.EndAngle > S.StartAngle ? (S.StartAngle + S.EndAngle) / 2 : (S.StartAngle + 360 + S.EndAngle) / 2;
    if (S.MidAngle > 360) S.MidAngle -= 360;
  }
}

void CalcSlice(TPieSlice& S) {
  AdvanceSliceAngles(S);
  // Without a hole both inner points are the centre, which makes the outline a wedge.
  if (S.Donut < 1) {
    S.InnerStart = TPointF(0, 0);
    S.InnerEnd = TPointF(0, 0);
  } else {
    PolarPoints(S.InnerStart.X, S.InnerStart.Y, S.InnerEnd.X, S.InnerEnd.Y, S.StartAngle, S.EndAngle,
                float(S.InnerRX), float(S.InnerRY));
  }
  PolarPoints(S.OuterStart.X, S.OuterStart.Y, S.OuterEnd.X, S.OuterEnd.Y, S.StartAngle, S.EndAngle, float(S.RX),
              float(S.RY));
  PolarPoints(S.MidPoint.X, S.MidPoint.Y, S.MidPoint.X, S.MidPoint.Y, S.MidAngle, S.MidAngle, float(S.RX),
              float(S.RY));
  // K is 0 at the sides and 1 at the top and bottom, so labels stand between 1 and 1.3 radii from
  // the centre.
  const float K = S.RY != 0 ? std::fabs(S.MidPoint.Y / float(S.RY)) : 0;
  PolarPoints(S.LabelPoint.X, S.LabelPoint.Y, S.LabelPoint.X, S.LabelPoint.Y, S.MidAngle, S.MidAngle,
              (0.3f * K + 1) * float(S.RX), (0.3f * K + 1) * float(S.RY));
}

void FlushLines(std::vector<String>& Lines, TFastString& Out) {
  for (const String& l : Lines) Out.Add(u"\r\n").Add(l);
  Lines.clear();
}

}  // namespace qv
