// Vector paths: the base path's derived building operations and arc geometry, and the
// record-list path (building with its merging rules, bounds, transforms, text form,
// flattening and hit test).
//
// Arc records hold polar angles (the angle of a point seen from the centre), which is what
// the path-data parser produces and the text form writes. Every operation here that needs a
// point of an arc converts them to parametric angles first, so that an elliptic arc is
// measured, flattened and transformed where it is drawn.
#include "canvas/path.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "canvas/path_geometry.h"
#include "canvas/svg_writer.h"
#include "rtl/exceptions.h"

namespace qv {

using namespace path_geometry;

// ---- arc geometry shared by the path sources

namespace path_geometry {

// Turns the angle at which a point is seen from the centre into the parameter t of (Rx cos t, Ry
// sin t). For Rx 20, Ry 10 and 45 degrees, atan2 gets sine and cosine weighted 2 to 1 and gives
// 63.4 degrees, whose point (8.94, 8.94) does lie at 45 degrees. For a circle both angles are the
// same.
double PolarToParametric(double Theta, double Rx, double Ry) {
  if (!std::isfinite(Theta)) return Theta;
  const double t = std::atan2(std::fabs(Rx) * std::sin(Theta), std::fabs(Ry) * std::cos(Theta));
  // The two angles of a point never differ by a quarter turn or more: keep the turn of Theta.
  return Theta + std::remainder(t - Theta, kTwoPi);
}

// Reads an arc record as box corner, box size and (start, sweep) in degrees. Missing points fall
// back to a zero box and a full turn, so a short record is never indexed past its end. An ellipse
// record ignores angles and runs from 0 to 360.
TArcGeometry::TArcGeometry(const THtPathRec& R) {
  const TPointF corner = R.Points.size() > 0 ? R.Points[0] : TPointF();
  const TPointF size = R.Points.size() > 1 ? R.Points[1] : TPointF();
  const TPointF angles = R.Points.size() > 2 ? R.Points[2] : TPointF(0, 360);
  Rx = double(size.X) / 2;
  Ry = double(size.Y) / 2;
  CX = corner.X + Rx;
  CY = corner.Y + Ry;
  double start = R.Kind == prEllipse ? 0.0 : double(angles.X);
  double sweep = R.Kind == prEllipse ? 360.0 : double(angles.Y);
  // One angle that is not finite spoils both, so the record shrinks to a zero-length arc at 0
  // degrees instead of passing NaN on to the points.
  if (!std::isfinite(start) || !std::isfinite(sweep)) start = sweep = 0;
  sweep = std::clamp(sweep, -360.0, 360.0);
  PolarStart = start;
  PolarSweep = sweep;
  T0 = PolarToParametric(start * kDegToRad, Rx, Ry);
  T1 = sweep == 0 ? T0 : PolarToParametric((start + sweep) * kDegToRad, Rx, Ry);
}

TPointF TArcGeometry::At(double T) const {
  return TPointF(float(CX + Rx * std::cos(T)), float(CY + Ry * std::sin(T)));
}

// The number of equal parametric steps for drawing the arc as lines, 0 for a zero or NaN sweep. A
// larger ellipse gets smaller steps, and kMinArcStep and kMaxArcStep bound the step, so a
// zero-size box, whose quotient is infinite, ends at the maximum step.
int32_t TArcGeometry::FlatSteps(float Tolerance) const {
  const double sweep = std::fabs(T1 - T0) / kDegToRad;
  if (!(sweep > 0)) return 0;
  const double size = std::max(std::fabs(2 * Rx), std::fabs(2 * Ry));
  double step = 360.0 / (size * double(Tolerance));
  if (!(step <= kMaxArcStep)) step = kMaxArcStep;  // also NaN
  step = std::max(step, kMinArcStep);
  // The small subtraction absorbs rounding in the division: a ratio of 10.0000000001 gives 10
  // steps, not 11.
  return int32_t(std::ceil(sweep / step - 1e-9));
}

}  // namespace path_geometry

namespace {

// A fixed closeness of 0.0001 for asking whether two points coincide. It is separate from
// Tolerance, which LineTo and AddBeziers use for merging.
inline bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f; }
inline bool NearPoint(const TPointF& a, const TPointF& b) { return Near(a.X, b.X) && Near(a.Y, b.Y); }

// The point a record leaves the pen at, given the pen before it and the figure start.
TPointF RecordEnd(const THtPathRec& R, const TPointF& Pen, const TPointF& FigureStart) {
  switch (R.Kind) {
    case prMoveTo:
    case prLineTo:
      return R.Point;
    case prCurveTo:
    case prQCurveto:
    case prPolyline:
      // A record without points draws nothing, so the pen stays where it was.
      return R.Points.empty() ? Pen : R.Points.back();
    case prArc: {
      const TArcGeometry g(R);
      return g.End();
    }
    case prEllipse:
      return TArcGeometry(R).Start();
    case prCloseFigure:
      return FigureStart;
    default:
      return Pen;
  }
}

// The point of an arc record's ellipse at a polar angle (degrees), straight from the polar
// radius of the ellipse.
TPointF PolarPoint(const THtPathRec& R, double Degrees) {
  // Gives the same point as At(PolarToParametric(...)) with no arctangent. For radii 20 and 10 at
  // 45 degrees, rho is 200 / sqrt(50 + 200) = 12.65, which puts the point (8.94, 8.94) from the
  // centre. The record needs at least two points and nonzero radii, which callers check first.
  const double rx = double(R.Points[1].X) / 2, ry = double(R.Points[1].Y) / 2;
  const double cx = R.Points[0].X + rx, cy = R.Points[0].Y + ry;
  const double a = Degrees * kDegToRad, c = std::cos(a), sn = std::sin(a);
  const double rho = std::fabs(rx * ry) / std::sqrt(ry * c * ry * c + rx * sn * rx * sn);
  return TPointF(float(cx + rho * c), float(cy + rho * sn));
}

// The sweep of an arc record as the geometry uses it: clamped to one turn.
inline double ArcSweep(const THtPathRec& R) { return std::clamp(double(R.Points[2].Y), -360.0, 360.0); }

// Whether a record before an arc leaves a figure open that a line joins the arc to.
inline bool FigureOpenAfter(const THtPathRec* Prev) {
  // A move counts as open, because an arc after it is joined by a line from the moved-to point.
  // With no record before the arc there is nothing to join.
  return Prev && Prev->Kind != prCloseFigure && Prev->Kind != prEllipse && Prev->Kind != prStartFigure;
}

}  // namespace

// ---- THtPath

THtPath::THtPath(bool AForClip) : FForClip(AForClip) {}

// A THtCustomPath sets FCustomPath to itself, so the second test keeps it from deleting itself
// again; any other path owns the custom path it points to.
THtPath::~THtPath() {
  if (FCustomPath && FCustomPath != this) delete FCustomPath;
}

// Converts a parametric angle in radians to the polar one: the sine is weighted by Ry and the
// cosine by Rx. With radii 20 and 10, 1.107 becomes 0.785. The result is brought into 0 to one
// turn, so whole turns in the input are lost, unlike in PolarToParametric.
float THtPath::XEllipse(float Angle, float Rx, float Ry) const {
  double a = Angle;
  if (a < 0)
    a += kTwoPi;
  else if (a > kTwoPi)
    a -= kTwoPi;
  double r = std::atan2(std::fabs(double(Ry)) * std::sin(a), std::fabs(double(Rx)) * std::cos(a));
  while (r < 0) r += kTwoPi;
  while (r > kTwoPi) r -= kTwoPi;
  return float(r);
}

// The inverse of XEllipse, polar to parametric, with the weights exchanged: for radii 20 and 10,
// 0.785 becomes 1.107.
float THtPath::XCircle(float Angle, float Rx, float Ry) {
  double a = Angle;
  if (a < 0)
    a += kTwoPi;
  else if (a > kTwoPi)
    a -= kTwoPi;
  double r = std::atan2(std::fabs(double(Rx)) * std::sin(a), std::fabs(double(Ry)) * std::cos(a));
  while (r < 0) r += kTwoPi;
  while (r > kTwoPi) r -= kTwoPi;
  return float(r);
}

// Takes degrees and uses them as the parametric angle. On an ellipse with unequal radii the point
// is therefore seen from the centre at that angle only on the axes; a polar angle has to be
// converted first.
TPointF THtPath::GetPositionForAngle(double Angle, const TPointF& Center, float RadiusX, float RadiusY) {
  const double a = Angle * kDegToRad;
  return TPointF(float(Center.X + RadiusX * std::cos(a)), float(Center.Y + RadiusY * std::sin(a)));
}

// Fills Pts with the start point followed by three points for each cubic, in pieces of at most a
// quarter turn: a half turn makes 2 pieces and 7 points. Angles are parametric and in radians. A
// zero or non-finite angle returns before Pts is touched, so callers have to check its size.
void THtPath::ArctoBezier(float CX, float CY, float RX, float RY, double StartAngle, double SweepAngle,
                          TPointFArray& Pts) {
  if (SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  SweepAngle = std::clamp(SweepAngle, -kTwoPi, kTwoPi);
  const int32_t n = std::max(1, int32_t(std::ceil(std::fabs(SweepAngle) / (kPi / 2))));
  Pts.resize(size_t(3 * n + 1));
  const double seg = SweepAngle / n, half = seg / 2;
  // One piece is built on the unit circle, symmetric about angle 0, then turned to the middle of
  // each segment. For a quarter turn x0 = y0 = 0.7071, which puts the inner control points at
  // about (1.098, -0.317) and (1.098, 0.317), on the tangents at both ends.
  const double x0 = std::cos(half), y0 = std::sin(half);
  const double tx = (1 - x0) * 4 / 3;
  const double ty = y0 - tx * x0 / (y0 + 0.0001);
  const double px[4] = {x0, x0 + tx, x0 + tx, x0};
  const double py[4] = {-y0, -ty, ty, y0};
  auto put = [&](size_t i, int k, double a) {
    const double c = std::cos(a), s = std::sin(a);
    // The radii scale the point after it is turned. Scaling first would tilt the ellipse with each
    // segment.
    Pts[i] = TPointF(float(CX + RX * (px[k] * c - py[k] * s)), float(CY + RY * (px[k] * s + py[k] * c)));
  };
  put(0, 0, StartAngle + half);
  for (int32_t k = 0; k < n; ++k) {
    const double a = StartAngle + k * seg + half;
    // Starts at 1 because point 0 of a piece is the last point of the piece before it.
    for (int j = 1; j <= 3; ++j) put(size_t(3 * k + j), j, a);
  }
}

void THtPath::AddLine(float x1, float y1, float x2, float y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRectangle(float X, float Y, float w, float h) {
  AddLine(X, Y, X + w, Y);
  LineTo(X + w, Y + h);
  LineTo(X, Y + h);
  LineTo(X, Y);
}

// Walks clockwise, with y growing downwards, from the left end of the top edge. For a box 100 by
// 50 at the origin with radii of 10, the first line runs from (10, 0) to (90, 0) and the first arc
// fills the box (80, 0, 20, 20) from 270 to 360 degrees, ending at (100, 10). No close record is
// added; the last arc returns to the starting point.
void THtPath::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  const float dx = std::min(2 * RadiusX, w), dy = std::min(2 * RadiusY, h);
  const float R = X + w, B = Y + h;
  AddLine(X + RadiusX, Y, R - RadiusX, Y);
  AddArc(R - dx, Y, dx, dy, 270, 90, 1);
  LineTo(R, B - RadiusY);
  AddArc(R - dx, B - dy, dx, dy, 360, 90, 1);
  LineTo(X + RadiusX, B);
  AddArc(X, B - dy, dx, dy, 90, 90, 1);
  LineTo(X, Y + RadiusY);
  AddArc(X, Y, dx, dy, 180, 90, 1);
}

// Points come in pairs of control point and end point, and an odd last point is ignored. Each
// quadratic is raised to an equal cubic: from (0, 0) with control (30, 60) and end (60, 0), the
// cubic controls are (20, 40) and (40, 40). The first curve starts at the custom path's last
// point.
void THtPath::AddQBeziers(const TPointFArray& Points) {
  const size_t n = Points.size() / 2;
  if (n == 0) return;
  TPointF prev = FCustomPath ? FCustomPath->LastPoint() : TPointF();
  TPointFArray cubic(3 * n);
  for (size_t k = 0; k < n; ++k) {
    const TPointF c = Points[2 * k], e = Points[2 * k + 1];
    cubic[3 * k] = TPointF((2 * c.X + prev.X) / 3, (2 * c.Y + prev.Y) / 3);
    cubic[3 * k + 1] = TPointF((2 * c.X + e.X) / 3, (2 * c.Y + e.Y) / 3);
    cubic[3 * k + 2] = e;
    prev = e;
  }
  AddBeziers(cubic);
}

void THtPath::AddEllipse(float X, float Y, float w, float h) { AddArc(X, Y, w, h, 0, 359.9f, 1); }

String THtPath::AsString() const { return FCustomPath ? FCustomPath->AsString() : String(); }

// ---- THtCustomPath: building

THtCustomPath::THtCustomPath(bool AForClip) : THtPath(AForClip) { FCustomPath = this; }

// FRecs may hold spare slots past FCount, so only the first FCount records belong to the path. The
// slot is reset because it may carry an old record. The returned pointer is good until the next
// call that can grow or trim the vector.
PHtPathRec THtCustomPath::Add() {
  if (size_t(FCount) >= FRecs.size()) FRecs.resize(size_t(FCount) + 4);
  FRecs[size_t(FCount)] = THtPathRec();
  return &FRecs[size_t(FCount++)];
}

void THtCustomPath::Clear() {
  FRecs.clear();
  FCount = 0;
}

// The copy is made as a path that is not for clipping, whatever the source was, and the caller
// owns it.
THtPath* THtCustomPath::Clone() const {
  auto* p = new THtCustomPath(false);
  p->Assign(*this);
  return p;
}

void THtCustomPath::Assign(const THtCustomPath& ASource) {
  if (&ASource == this) return;
  // Copies the used records only, leaving the source's spare slots behind.
  FRecs.assign(ASource.FRecs.begin(), ASource.FRecs.begin() + ASource.FCount);
  FCount = ASource.FCount;
}

void THtCustomPath::StartFigure() { Add()->Kind = prStartFigure; }

void THtCustomPath::CloseFigure() { Add()->Kind = prCloseFigure; }

void THtCustomPath::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) {
  PHtPathRec r = Add();
  r->Kind = prArc;
  // This order of corner, size and angles is what TArcGeometry, PolarPoint and Translate rely on.
  r->Points = {TPointF(X, Y), TPointF(w, h), TPointF(StartAngle, SweepAngle)};
}

void THtCustomPath::AddEllipse(float X, float Y, float w, float h) {
  PHtPathRec r = Add();
  r->Kind = prEllipse;
  r->Points = {TPointF(X, Y), TPointF(w, h)};
}

// Writes its records directly instead of through MoveTo and LineTo, whose merging would fold the
// sides of a rectangle of zero width or height. The result has five records: a move, three lines
// and a close that draws the fourth side.
void THtCustomPath::AddRectangle(float X, float Y, float w, float h) {
  FRecs.resize(size_t(FCount));
  FRecs.reserve(size_t(FCount) + 5);
  const TPointF pts[4] = {{X, Y}, {X + w, Y}, {X + w, Y + h}, {X, Y + h}};
  for (int i = 0; i < 4; ++i) {
    PHtPathRec r = Add();
    r->Kind = i == 0 ? prMoveTo : prLineTo;
    r->Point = pts[i];
  }
  CloseFigure();
}

// Takes points in threes, two controls and an end, and ignores an incomplete last group. S follows
// the start of each curve, beginning at the path's last point.
void THtCustomPath::AddBeziers(const TPointFArray& Points) {
  if (Points.size() < 3) return;
  TPointF S = LastPoint();
  for (size_t i = 0; i + 3 <= Points.size(); i += 3) {
    const TPointF e = Points[i + 2];
    if (std::fabs(e.X - S.X) <= Tolerance && std::fabs(e.Y - S.Y) <= Tolerance) {
      LineTo(e.X, e.Y);
    } else {
      PHtPathRec r = Add();
      r->Kind = prCurveTo;
      r->Points.assign(Points.begin() + ptrdiff_t(i), Points.begin() + ptrdiff_t(i + 3));
    }
    S = e;
  }
}

// Appends the source's records as they are, with no merging at the seam. The cast also yields null
// for a null argument, so that raises EInvalidCast too.
void THtCustomPath::AddPath(const THtPath* APath) {
  const auto* src = dynamic_cast<const THtCustomPath*>(APath);
  if (!src) throw rtl::EInvalidCast(u"Invalid class typecast");
  if (src == this) {
    // A vector cannot insert a range of its own elements, so adding a path to itself goes through
    // a copy.
    const std::vector<THtPathRec> copy(FRecs.begin(), FRecs.begin() + FCount);
    FRecs.resize(size_t(FCount));
    FRecs.insert(FRecs.end(), copy.begin(), copy.end());
  } else {
    // Spare slots are cut off first; otherwise the new records would land after them and the
    // spares would become part of the path.
    FRecs.resize(size_t(FCount));
    FRecs.insert(FRecs.end(), src->FRecs.begin(), src->FRecs.begin() + src->FCount);
  }
  FCount = int32_t(FRecs.size());
}

void THtCustomPath::MoveTo(float CX, float CY) {
  if (FCount > 0) {
    THtPathRec& last = FRecs[size_t(FCount - 1)];
    // Of several moves in a row only the last counts, so the earlier record is overwritten.
    if (last.Kind == prMoveTo) {
      last.Point = TPointF(CX, CY);
      return;
    }
    const TPointF E = last.Kind == prLineTo ? last.Point : LastPoint();
    // A move to where the pen already is keeps the figure open; an ellipse ends its figure
    // like a close does.
    if (last.Kind != prCloseFigure && last.Kind != prEllipse && Near(E.X, CX) && Near(E.Y, CY)) return;
  }
  PHtPathRec r = Add();
  r->Kind = prMoveTo;
  r->Point = TPointF(CX, CY);
}

// Merges before it adds. With a line L that starts at a move or line P, a repeated end point is
// dropped, and a further point on the same vertical or horizontal extends L: after (0, 0) and (10,
// 0), a line to (20, 0) just changes L's end to 20. A slanted line gets a record of its own.
void THtCustomPath::LineTo(float X, float Y) {
  if (FCount >= 2) {
    THtPathRec& L = FRecs[size_t(FCount - 1)];
    const THtPathRec& P = FRecs[size_t(FCount - 2)];
    if (L.Kind == prLineTo && (P.Kind == prMoveTo || P.Kind == prLineTo)) {
      auto same = [this](float a, float b) { return std::fabs(a - b) <= Tolerance; };
      if (same(L.Point.X, X) && same(L.Point.Y, Y)) return;
      if (same(L.Point.X, X) && same(P.Point.X, X)) {
        L.Point.Y = Y;
        return;
      }
      if (same(L.Point.Y, Y) && same(P.Point.Y, Y)) {
        L.Point.X = X;
        return;
      }
    }
  }
  const bool afterClose =
      FCount > 0 && (FRecs[size_t(FCount - 1)].Kind == prCloseFigure || FRecs[size_t(FCount - 1)].Kind == prEllipse);
  PHtPathRec r = Add();
  // The first point after a close or an ellipse is stored as a move, so it begins a new figure.
  // Flatten depends on this when it draws an arc's joining line.
  r->Kind = afterClose ? prMoveTo : prLineTo;
  r->Point = TPointF(X, Y);
}

// ---- THtCustomPath: geometry

void THtCustomPath::GetBounds(TRectF& R, const THtMatrixData* M) const {
  if (FCount == 0) {
    R = TRectF();
    return;
  }
  // Starts inside out, so that the first included point sets all four sides.
  constexpr float kBig = 2147483648.0f;
  R = TRectF(kBig, kBig, -kBig, -kBig);
  auto include = [&R](float x, float y) {
    R.Left = std::min(R.Left, x);
    R.Right = std::max(R.Right, x);
    R.Top = std::min(R.Top, y);
    R.Bottom = std::max(R.Bottom, y);
  };
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prMoveTo:
      case prLineTo:
        include(r.Point.X, r.Point.Y);
        break;
      case prArc:
      case prEllipse:
        if (r.Points.size() >= 2) {
          include(r.Points[0].X, r.Points[0].Y);
          // An arc counts with the box of its whole ellipse, so a short arc can give bounds larger
          // than what is drawn. Including both corners also handles a negative width or height.
          include(r.Points[0].X + r.Points[1].X, r.Points[0].Y + r.Points[1].Y);
        }
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        // Control points are included. A cubic lies within the hull of its points, so the bounds
        // hold the curve but may exceed it.
        for (const TPointF& p : r.Points) include(p.X, p.Y);
        break;
      default:
        break;
    }
  }
  // A path made only of start and close records includes no point; its untouched limits become 0
  // here, before the matrix sees them.
  if (!(R.Left < kBig)) R.Left = 0;
  if (!(R.Top < kBig)) R.Top = 0;
  if (!(R.Right > -kBig)) R.Right = 0;
  if (!(R.Bottom > -kBig)) R.Bottom = 0;
  if (M) R = M->TransformRect(R);
}

// Rebuilds the list in out, since one arc or ellipse may become several records. Arcs always turn
// into curves, because their box and angles cannot express rotation or shear. The variables pen
// and figure stay in the old coordinates, and points are transformed only as they are written.
void THtCustomPath::Transform(const THtMatrixData& M) {
  std::vector<THtPathRec> out;
  out.reserve(size_t(FCount) + 4);
  const bool translation = M.Flags == mfIdentity || M.Flags == mfTranslation;
  TPointF pen, figure;
  auto put = [&out, &M](THtPathRecKind kind, const TPointF& p) {
    THtPathRec r;
    r.Kind = kind;
    r.Point = M.TransformPoint(p);
    out.push_back(std::move(r));
  };
  for (int32_t i = 0; i < FCount; ++i) {
    THtPathRec& r = FRecs[size_t(i)];
    const THtPathRec* prev = i > 0 ? &FRecs[size_t(i - 1)] : nullptr;
    // Taken before the switch, which changes the record or moves it out. For the same reason only
    // Kind is read from prev.
    const TPointF end = RecordEnd(r, pen, figure);
    switch (r.Kind) {
      case prMoveTo:
      case prLineTo:
        r.Point = M.TransformPoint(r.Point);
        out.push_back(std::move(r));
        if (out.back().Kind == prMoveTo) figure = end;
        break;
      case prArc: {
        const TArcGeometry g(r);
        const TPointF s = g.Start();
        // The curve record holds no start point, so the pen must stand at the arc's start: a line
        // joins an open figure to it, otherwise a move begins a new one.
        if (!NearPoint(pen, s) || i == 0) {
          put(FigureOpenAfter(prev) ? prLineTo : prMoveTo, s);
          if (out.back().Kind == prMoveTo) figure = s;
        }
        TPointFArray pts;
        ArctoBezier(float(g.CX), float(g.CY), float(g.Rx), float(g.Ry), g.T0, g.T1 - g.T0, pts);
        // A sweep of zero leaves pts empty, and just the joining record remains.
        if (pts.size() >= 4) {
          THtPathRec c;
          c.Kind = prCurveTo;
          c.Points.reserve(pts.size() - 1);
          // Point 0 is skipped because the pen is already there. All pieces go into one record, so
          // a curve record can hold several groups of three, and readers must step through them.
          for (size_t k = 1; k < pts.size(); ++k) c.Points.push_back(M.TransformPoint(pts[k]));
          out.push_back(std::move(c));
        }
        break;
      }
      case prEllipse:
        if (translation) {
          // Shifting the corner is enough, since size and angles do not change.
          if (!r.Points.empty()) r.Points[0] = M.TransformPoint(r.Points[0]);
          out.push_back(std::move(r));
        } else {
          // Under scaling, rotation or shear an ellipse is kept as its four curves.
          const TArcGeometry g(r);
          put(prMoveTo, g.Start());
          TPointFArray pts;
          ArctoBezier(float(g.CX), float(g.CY), float(g.Rx), float(g.Ry), 0, kTwoPi, pts);
          THtPathRec c;
          c.Kind = prCurveTo;
          for (size_t k = 1; k < pts.size(); ++k) c.Points.push_back(M.TransformPoint(pts[k]));
          out.push_back(std::move(c));
          THtPathRec z;
          z.Kind = prCloseFigure;
          out.push_back(std::move(z));
        }
        figure = end;
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& p : r.Points) p = M.TransformPoint(p);
        out.push_back(std::move(r));
        break;
      default:
        out.push_back(std::move(r));
        break;
    }
    pen = end;
  }
  FRecs = std::move(out);
  FCount = int32_t(FRecs.size());
}

void THtCustomPath::Translate(float dx, float dy) {
  for (int32_t i = 0; i < FCount; ++i) {
    THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prMoveTo:
      case prLineTo:
        r.Point = TPointF(r.Point.X + dx, r.Point.Y + dy);
        break;
      case prArc:
      case prEllipse:
        if (!r.Points.empty()) r.Points[0] = TPointF(r.Points[0].X + dx, r.Points[0].Y + dy);
        break;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        for (TPointF& p : r.Points) p = TPointF(p.X + dx, p.Y + dy);
        break;
      default:
        break;
    }
  }
}

// Searches backwards past start and close records and curves without points. After a close it
// therefore gives the last point drawn, while RecordEnd gives the figure's start. A path with no
// point at all gives the origin.
TPointF THtCustomPath::LastPoint() const {
  for (int32_t i = FCount - 1; i >= 0; --i) {
    const THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prStartFigure:
      case prCloseFigure:
        continue;
      case prMoveTo:
      case prLineTo:
        return r.Point;
      case prCurveTo:
      case prQCurveto:
      case prPolyline:
        if (r.Points.empty()) continue;
        return r.Points.back();
      case prArc:
        return TArcGeometry(r).End();
      case prEllipse:
        return TArcGeometry(r).Start();
    }
  }
  return TPointF();
}

// Accepts one figure whose lines each run horizontally or vertically, three or four of them.
// AddRectangle's form has three lines and a close; a figure drawn back to its start has four. A
// curve or a second move rules it out.
bool THtCustomPath::IsRect() const {
  if (FCount > 7) return false;
  int32_t sides = 0;
  for (int32_t i = 1; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prLineTo: {
        const TPointF& p = FRecs[size_t(i - 1)].Point;
        if (!Near(p.X, r.Point.X) && !Near(p.Y, r.Point.Y)) return false;
        ++sides;
        break;
      }
      case prStartFigure:
      case prCloseFigure:
        break;
      default:
        return false;
    }
  }
  return sides == 3 || sides == 4;
}

// A polyline does not count, as it holds straight pieces only.
bool THtCustomPath::HasCurves() const {
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRecKind k = FRecs[size_t(i)].Kind;
    if (k == prCurveTo || k == prArc || k == prEllipse || k == prQCurveto) return true;
  }
  return false;
}

// ---- THtCustomPath: text form

String THtCustomPath::AsString() const {
  if (FCount == 0) return String();
  THtSVGWriter w(4096);
  TPointF F, pen;
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    const THtPathRec* prev = i > 0 ? &FRecs[size_t(i - 1)] : nullptr;
    switch (r.Kind) {
      case prMoveTo:
        w.Move(r.Point.X, r.Point.Y);
        F = r.Point;
        break;
      case prLineTo: {
        const TPointF P = r.Point;
        // When the path's last record is a line back to the figure's start, a close command stands
        // in for its coordinates.
        if (NearPoint(P, F) && i == FCount - 1) {
          w.Com(u'z');
        } else if (prev && (prev->Kind == prMoveTo || prev->Kind == prLineTo)) {
          w.LineRel(P.X - prev->Point.X, P.Y - prev->Point.Y);
        } else if (prev && prev->Kind == prCurveTo && !prev->Points.empty()) {
          w.LineRel(P.X - prev->Points.back().X, P.Y - prev->Points.back().Y);
        } else {
          w.LineTo(P.X, P.Y);
        }
        break;
      }
      case prCurveTo: {
        if (r.Points.size() < 3) break;
        const bool relative = prev && (prev->Kind == prMoveTo || prev->Kind == prLineTo ||
                                       (prev->Kind == prCurveTo && !prev->Points.empty()));
        if (relative) {
          // Relative numbers count from the start of each curve, not from the point before, so B
          // moves on only after a whole group of three.
          TPointF B = prev->Kind == prCurveTo ? prev->Points.back() : prev->Point;
          w.Com(u'c');
          for (size_t k = 0; k + 3 <= r.Points.size(); k += 3) {
            for (size_t j = 0; j < 3; ++j) {
              const TPointF& p = r.Points[k + j];
              w.N(p.X - B.X, 3).AddChar(u' ');
              w.N(p.Y - B.Y, 3).AddChar(u',');
            }
            B = r.Points[k + 2];
          }
          // Takes away the comma left after the last pair.
          w.DeletefromEnd(1);
        } else {
          w.Com(u'C');
          const size_t n = r.Points.size();
          for (size_t k = 0; k < n; ++k) {
            w.N(r.Points[k].X, 3).AddChar(u' ');
            w.N(r.Points[k].Y, 3).AddChar(k + 1 < n ? u',' : u' ');
          }
        }
        break;
      }
      case prArc: {
        // The text must read back into the same outline: the arc is joined to the pen (or a
        // new figure started at it) when the pen is elsewhere, and written in pieces of at
        // most half a turn, so that a full turn survives and no piece needs the large flag.
        const TArcGeometry g(r);
        const TPointF s = g.Start();
        if (!prev || !NearPoint(pen, s)) {
          // At the precision of the arc's own numbers, so the arc is rebuilt from its start.
          w.Com(FigureOpenAfter(prev) ? u'L' : u'M').N(s.X, 4).AddChar(u' ');
          w.N(s.Y, 4).AddChar(u' ');
          if (!FigureOpenAfter(prev)) F = s;
        }
        if (g.PolarSweep == 0) break;
        const int32_t pieces = std::fabs(g.PolarSweep) > 180 ? 2 : 1;
        for (int32_t k = 1; k <= pieces; ++k) {
          // The cut is made at half the polar sweep and then converted: 0 to 270 degrees is
          // written as two pieces of 135, the first ending at the ellipse's point at polar 135.
          const double polar = (g.PolarStart + g.PolarSweep * k / pieces) * kDegToRad;
          const TPointF e = k == pieces ? g.End() : g.At(PolarToParametric(polar, g.Rx, g.Ry));
          w.Arc(float(std::fabs(g.Rx)), float(std::fabs(g.Ry)), 0, 0, g.PolarSweep >= 0 ? 1 : 0, e.X, e.Y);
        }
        break;
      }
      case prEllipse: {
        // A figure of its own: a move to the point at 0 degrees and two half turns.
        const TArcGeometry g(r);
        const TPointF s = g.Start();
        const TPointF o = g.At(kPi);
        w.Com(u'M').N(s.X, 4).AddChar(u' ');
        w.N(s.Y, 4).AddChar(u' ');
        w.Arc(float(std::fabs(g.Rx)), float(std::fabs(g.Ry)), 0, 0, 1, o.X, o.Y);
        w.Arc(float(std::fabs(g.Rx)), float(std::fabs(g.Ry)), 0, 0, 1, s.X, s.Y);
        w.Z();
        F = s;
        break;
      }
      case prCloseFigure:
        w.Z();
        break;
      default:
        break;
    }
    // Kept up for every kind of record, so that an arc can tell whether it begins at the pen.
    pen = RecordEnd(r, pen, F);
  }
  return w.AsString();
}

// ---- THtCustomPath: flattening and hit test

void THtCustomPath::Flatten(float ATolerance, THtCustomPath& Res) const {
  // Appends to Res without clearing it, and Res must be a different path, because growing its
  // vector would invalidate r. Tolerances that are not finite or are below 0.001 become 0.001,
  // which keeps density finite.
  const float tol = std::isfinite(ATolerance) && ATolerance > 0.001f ? ATolerance : 0.001f;
  const float minDist2 = tol * tol / 16;
  const float density = 0.2f / tol;
  if (Res.FRecs.size() < size_t(Res.FCount) + size_t(FCount)) Res.FRecs.resize(size_t(Res.FCount) + size_t(FCount));
  auto add = [&Res](THtPathRecKind kind, const TPointF& p) {
    if (size_t(Res.FCount) >= Res.FRecs.size()) Res.FRecs.resize(size_t(Res.FCount) + 16);
    THtPathRec& r = Res.FRecs[size_t(Res.FCount++)];
    r.Kind = kind;
    r.Point = p;
    // Slots are reused, so points left from an older record have to go.
    r.Points.clear();
  };
  auto reserve = [&Res](size_t more) {
    if (Res.FRecs.size() < size_t(Res.FCount) + more) Res.FRecs.resize(size_t(Res.FCount) + more);
  };
  TPointF pen, figure;
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    switch (r.Kind) {
      case prLineTo: {
        THtPathRec* last = Res.FCount > 0 ? &Res.FRecs[size_t(Res.FCount - 1)] : nullptr;
        if (i > 0 && last && (last->Kind == prLineTo || last->Kind == prMoveTo)) {
          const float dx = r.Point.X - last->Point.X, dy = r.Point.Y - last->Point.Y;
          // A line shorter than a quarter of the tolerance gets no record; the previous point
          // moves to its end instead. At a tolerance of 0.1 that means lengths under 0.025.
          if (dx * dx + dy * dy < minDist2) {
            last->Point = r.Point;
            break;
          }
        }
        add(prLineTo, r.Point);
        break;
      }
      case prMoveTo:
        add(prMoveTo, r.Point);
        figure = r.Point;
        break;
      case prCloseFigure:
        add(prCloseFigure, TPointF());
        break;
      case prCurveTo: {
        TPointF S = pen;
        if (Res.FCount == 0) add(prMoveTo, S);  // a curve that starts the path starts at the origin
        for (size_t k = 0; k + 3 <= r.Points.size(); k += 3) {
          const TPointF c1 = r.Points[k], c2 = r.Points[k + 1], e = r.Points[k + 2];
          // The cubic rewritten as S + t(c + t(b + t a)), which costs three multiplications per
          // coordinate for each step.
          const float cx = 3 * (c1.X - S.X), bx = 3 * (c2.X - c1.X) - cx, ax = e.X - S.X - cx - bx;
          const float cy = 3 * (c1.Y - S.Y), by = 3 * (c2.Y - c1.Y) - cy, ay = e.Y - S.Y - cy - by;
          const float d = (e - S).Length() * density;
          // Chord length decides the number of steps, between 3 and 10. At a tolerance of 0.1
          // density is 2, so a chord of 4 gives 8 steps and chords of 5 or more give 10. The
          // negated test also sends NaN to 3.
          const int32_t steps = !(d > 3) ? 3 : d >= 10 ? 10 : std::max(3, int32_t(std::nearbyint(d)));
          const float dt = 1.0f / float(steps);
          reserve(size_t(steps));
          float t = 0;
          for (int32_t s = 0; s < steps; ++s) {
            t += dt;
            const TPointF P(S.X + t * (cx + t * (bx + t * ax)), S.Y + t * (cy + t * (by + t * ay)));
            const THtPathRec& last = Res.FRecs[size_t(Res.FCount - 1)];
            // Points that fall on the previous one are left out. A close record's Point is no
            // position, so it is not compared.
            if (last.Kind != prCloseFigure && NearPoint(P, last.Point)) continue;
            add(prLineTo, P);
          }
          S = e;
        }
        break;
      }
      case prArc:
      case prEllipse: {
        const TArcGeometry g(r);
        const int32_t n = g.FlatSteps(tol);
        reserve(size_t(n) + 2);
        if (r.Kind == prEllipse) {
          Res.MoveTo(g.Start().X, g.Start().Y);
          figure = g.Start();
        } else if (i == 0) {
          Res.MoveTo(g.Start().X, g.Start().Y);
          figure = g.Start();
        } else {
          Res.LineTo(g.Start().X, g.Start().Y);
          // Res.LineTo turns into a move after a close or an ellipse, and then the arc's start
          // begins the figure that a later close returns to.
          if (Res.FCount > 0 && Res.FRecs[size_t(Res.FCount - 1)].Kind == prMoveTo) figure = g.Start();
        }
        // Uniform steps in the parametric angle, backwards for a negative sweep.
        for (int32_t k = 1; k <= n; ++k) {
          // The last step uses the exact end, so rounding in the division cannot leave a gap
          // before the next record.
          const TPointF p = k == n ? g.End() : g.At(g.T0 + (g.T1 - g.T0) * k / n);
          Res.LineTo(p.X, p.Y);
        }
        if (r.Kind == prEllipse) Res.CloseFigure();
        break;
      }
      default:
        break;
    }
    pen = RecordEnd(r, pen, figure);
  }
}

// Counts the edges that cross the horizontal through the point at or left of it; an odd count
// means inside. Each figure is judged by itself and closed if left open, and the first one that
// contains the point ends the search, so a second figure does not cut a hole in the first.
bool THtCustomPath::ContainsPoint(float x, float y) const {
  if (FCount == 0) return false;
  int32_t c = 0;
  TPointF V, S;
  bool open = false;  // the figure has edges that a closing edge must complete
  // The vertex V may stand for the end of an arc wholly above or below the test line, not
  // computed until an edge from it might cross the line.
  const THtPathRec* lazyEnd = nullptr;
  bool lazyAbove = false;
  auto edge = [&](const TPointF& B) {
    if (lazyEnd) {
      const bool sameSide = (B.Y > y) == lazyAbove;
      // The next point lies on the other side, so the arc's real end is needed now. On the same
      // side no crossing is possible and the end is never computed.
      if (!sameSide) V = PolarPoint(*lazyEnd, double(lazyEnd->Points[2].X) + ArcSweep(*lazyEnd));
      lazyEnd = nullptr;
      if (sameSide) {
        V = B;
        open = true;
        return;
      }
    }
    const TPointF A = V;
    // Half-open in y, so a vertex on the test line is counted once.
    if ((A.Y > y) != (B.Y > y) && (x >= A.X || x >= B.X)) {
      // The right-hand side is where the edge meets the test line. For an edge from (0, 0) to (10,
      // 10) and y = 5 that is x = 5, so a point at x = 7 counts it and one at x = 3 does not. The
      // differing sides rule out a division by zero.
      if (x >= A.X + (y - A.Y) * (B.X - A.X) / (B.Y - A.Y)) ++c;
    }
    V = B;
    open = true;
  };
  auto setVertex = [&](const TPointF& P) {
    lazyEnd = nullptr;
    V = P;
  };
  // Closes the figure implicitly; true when the point is inside it.
  auto finish = [&]() {
    if (open) edge(S);
    open = false;
    const bool inside = c & 1;
    c = 0;
    return inside;
  };
  constexpr float kHitTolerance = 0.1f;
  for (int32_t i = 0; i < FCount; ++i) {
    const THtPathRec& r = FRecs[size_t(i)];
    // Lines and curves, most of every path, in one branch: a line is a chain of one point.
    // A chain whose points all lie on the side of the test line where it starts cannot cross
    // it and only moves the vertex.
    if (uint8_t(r.Kind - prLineTo) <= uint8_t(prCurveTo - prLineTo)) {
      const bool curve = r.Kind == prCurveTo;
      const TPointF* p = curve ? r.Points.data() : &r.Point;
      const size_t n = curve ? r.Points.size() : 1;
      if (n == 0) continue;
      // With a pending arc end V is out of date, so the shortcut is skipped and edge() settles the
      // vertex.
      if (!lazyEnd) {
        const bool side = V.Y > y;
        bool cross = (p[n - 1].Y > y) != side;
        for (size_t k = 0; k + 1 < n; ++k) cross |= (p[k].Y > y) != side;
        if (!cross) {
          V = p[n - 1];
          open = true;
          continue;
        }
      }
      for (size_t k = 0; k < n; ++k) edge(p[k]);
      continue;
    }
    switch (r.Kind) {
      case prMoveTo:
        if (finish()) return true;
        setVertex(r.Point);
        S = r.Point;
        break;
      case prQCurveto:
      case prPolyline:
        for (const TPointF& p : r.Points) edge(p);
        break;
      case prCloseFigure:
        if (finish()) return true;
        // After a close the pen is back at the figure's start, so edges that follow without a move
        // begin there.
        setVertex(S);
        break;
      case prArc:
      case prEllipse: {
        if (r.Points.size() < 2) break;
        // An arc belongs to the current figure if that has edges already or if a move comes
        // directly before it. Otherwise no edges are waiting to be closed, and the arc can start a
        // figure without calling finish().
        const bool joined = r.Kind == prArc && (open || (i > 0 && FRecs[size_t(i - 1)].Kind == prMoveTo));
        // Only an arc whose box reaches the test line left of the point can cross it; any
        // other arc counts as its chord, whose ends are found without the parametric angles
        // (the trigonometry is most of the cost of a hit test).
        const float bx = r.Points[0].X, by = r.Points[0].Y, bw = r.Points[1].X, bh = r.Points[1].Y;
        const bool above = y < by, below = y > by + bh;
        // The conditions PolarPoint needs: nonzero radii and finite angles. Other arcs, and
        // ellipses, go through TArcGeometry.
        const bool simple = bw > 0 && bh > 0 && r.Kind == prArc && r.Points.size() >= 3 &&
                            std::isfinite(r.Points[2].X) && std::isfinite(r.Points[2].Y);
        const bool far = above || below || x < std::min(bx, bx + bw) || y < std::min(by, by + bh) ||
                         y > std::max(by, by + bh);
        if (simple && joined && (above || below)) {
          // Wholly on one side: neither the joining line nor the arc crosses unless the
          // joining line comes from the other side.
          const bool boxSide = by > y;  // the side of every point of the arc, as (P.Y > y)
          if ((lazyEnd ? lazyAbove : (V.Y > y)) != boxSide) edge(PolarPoint(r, r.Points[2].X));
          // The pointer stays valid because this method does not change the records.
          lazyEnd = &r;
          lazyAbove = boxSide;
          open = true;
          break;
        }
        TPointF s, e;
        std::optional<TArcGeometry> g;
        if (far && simple) {
          s = PolarPoint(r, r.Points[2].X);
          e = PolarPoint(r, double(r.Points[2].X) + ArcSweep(r));
        } else {
          g.emplace(r);
          s = g->Start();
          e = g->End();
        }
        if (r.Kind == prEllipse) {
          if (finish()) return true;
          setVertex(s);
          S = s;
        } else if (!joined) {
          setVertex(s);
          S = s;
        } else {
          edge(s);
        }
        if (far) {
          // Here g may be empty, since a far and simple arc found its ends without it; the other
          // branch runs only when g was built. For an ellipse both ends coincide, so its chord
          // adds no crossing.
          edge(e);
        } else {
          const int32_t n = g->FlatSteps(kHitTolerance);
          for (int32_t k = 1; k <= n; ++k) edge(k == n ? e : g->At(g->T0 + (g->T1 - g->T0) * k / n));
        }
        // An ellipse is complete in itself and is tested at once, before later records can add
        // edges to it.
        if (r.Kind == prEllipse && finish()) return true;
        break;
      }
      default:
        break;
    }
  }
  // The last figure has no move or close after it to trigger the test, so it is closed and judged
  // here.
  return finish();
}

}  // namespace qv
