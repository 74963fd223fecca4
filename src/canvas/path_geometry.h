// Arc geometry shared by the record-list path's sources: the centre, radii and parametric
// angles of an arc or ellipse record, whose stored angles are polar.
#pragma once

#include <cstdint>

#include "canvas/path.h"

namespace qv::path_geometry {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;
// Flattening steps of arcs, in degrees: at most 10, and at least a 4096th of a turn, so an
// arc of any size gives a bounded number of lines.
inline constexpr double kMaxArcStep = 10.0;
inline constexpr double kMinArcStep = 360.0 / 4096;

// The parametric angle (radians) of the point at polar angle Theta of the ellipse with radii
// Rx, Ry, in the same turn as Theta, so that sweeps keep their sign and size.
double PolarToParametric(double Theta, double Rx, double Ry);

struct TArcGeometry {
  // An arc or ellipse record; an ellipse is the full turn from 0 degrees. Sweeps are clamped
  // to one turn, and a record with non-finite angles sweeps nothing.
  explicit TArcGeometry(const THtPathRec& R);

  double CX = 0, CY = 0, Rx = 0, Ry = 0;
  double PolarStart = 0, PolarSweep = 0;  // degrees, as stored
  double T0 = 0, T1 = 0;                  // parametric start and end, radians

  TPointF At(double T) const;
  TPointF Start() const { return At(T0); }
  TPointF End() const { return At(T1); }
  // Number of lines that approximate the arc at a tolerance (0 for no sweep).
  int32_t FlatSteps(float Tolerance) const;
};

}  // namespace qv::path_geometry
