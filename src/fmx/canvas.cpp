/*
 * Draws vector shapes, gradients and bitmaps through a cairo context, using float matrices and
 * paths that are kept as flat point lists. A shape method builds a TPathData and hands it to
 * FillPath or DrawPath; these call Prepare to load the operator and FMatrix into cairo, replay the
 * points, and finish in FillCurrent or StrokeCurrent, which get non-solid paint from MakePattern.
 * Prepare has to come before the points, because cairo transforms coordinates as they are added.
 * Cairo's saves are counted in FDepth, which scenes, saved states and the destructor all unwind.
 * Input that cairo would reject is mostly filtered out beforehand, since an error stays in a cairo
 * context and stops later drawing.
 */
#include "fmx/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fmx/bitmap.h"
#include "rtl/length_limits.h"

namespace fmx {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Colours are packed as 0xAARRGGBB with straight alpha, and Opacity multiplies the alpha alone.
// For example 0x80FF0000 at opacity 0.5 gives red 1.0 and alpha 128/255 * 0.5, about 0.25.
void SetSourceColor(cairo_t* Cr, uint32_t C, float Opacity) {
  cairo_set_source_rgba(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                        ((C >> 24) & 0xFF) / 255.0 * std::clamp(Opacity, 0.0f, 1.0f));
}

void AddStop(cairo_pattern_t* P, double Offset, uint32_t C) {
  cairo_pattern_add_color_stop_rgba(P, std::clamp(Offset, 0.0, 1.0), ((C >> 16) & 0xFF) / 255.0,
                                    ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0, ((C >> 24) & 0xFF) / 255.0);
}

// The finite points sorted by offset.
std::vector<TGradientPoint> SortedPoints(const TGradient& G) {
  std::vector<TGradientPoint> P;
  // A NaN offset would break the ordering that the sort depends on, so such points are dropped
  // first.
  for (const TGradientPoint& p : G.Points)
    if (std::isfinite(p.Offset)) P.push_back(p);
  // The sort is stable so that two points at one offset keep their given order, which decides the
  // direction of a hard colour change.
  std::stable_sort(P.begin(), P.end(),
                   [](const TGradientPoint& a, const TGradientPoint& b) { return a.Offset < b.Offset; });
  return P;
}

// Dash lengths in user units, empty for a solid line or a list cairo would refuse.
std::vector<double> DashesOf(const TStrokeBrush& B, double& Offset) {
  // Lengths are multiples of the line thickness, alternating drawn and blank: Dash at thickness 2
  // becomes 6 on, 2 off.
  static const std::vector<float> Dash{3, 1}, Dot{1, 1}, DashDot{3, 1, 1, 1}, DashDotDot{3, 1, 1, 1, 1, 1};
  const std::vector<float>* Units = nullptr;
  switch (B.Dash) {
    case TStrokeDash::Solid: return {};
    case TStrokeDash::Dash: Units = &Dash; break;
    case TStrokeDash::Dot: Units = &Dot; break;
    case TStrokeDash::DashDot: Units = &DashDot; break;
    case TStrokeDash::DashDotDot: Units = &DashDotDot; break;
    case TStrokeDash::Custom: Units = &B.DashArray; break;
  }
  double t = B.Thickness > 0 && rtl::IsFinite(B.Thickness) ? B.Thickness : 1;
  std::vector<double> D;
  double Sum = 0;
  for (float u : *Units) {
    double v = double(u) * t;
    // Cairo puts the whole context into an error state for a negative length or a list that sums
    // to zero. One bad entry therefore turns the line solid.
    if (!std::isfinite(v) || v < 0) return {};
    D.push_back(v);
    Sum += v;
  }
  if (!(Sum > 0) || !std::isfinite(Sum)) return {};
  // Offset is written only once the list is known to be usable; on the earlier returns the
  // caller's value stands. It scales with the thickness like the lengths do.
  Offset = std::isfinite(double(B.DashOffset) * t) ? double(B.DashOffset) * t : 0;
  return D;
}

}  // namespace

// ---- TMatrix

TMatrix TMatrix::CreateScaling(float sx, float sy) {
  TMatrix M;
  M.m11 = sx;
  M.m22 = sy;
  return M;
}

TMatrix TMatrix::CreateTranslation(float dx, float dy) {
  TMatrix M;
  M.m31 = dx;
  M.m32 = dy;
  return M;
}

// Points are row vectors, so (1, 0) goes to (cos, sin). With y growing downwards a positive angle
// turns clockwise on screen: a quarter turn takes (1, 0) to (0, 1), which is below the origin.
TMatrix TMatrix::CreateRotation(float Radians) {
  TMatrix M;
  float c = std::cos(Radians), s = std::sin(Radians);
  M.m11 = c;
  M.m12 = s;
  M.m21 = -s;
  M.m22 = c;
  return M;
}

// With row vectors the left operand acts first: in A * B a point goes through A and then through
// B. Swapping the operands changes the result as soon as scaling or rotation meets translation.
TMatrix TMatrix::operator*(const TMatrix& M) const {
  TMatrix R;
  R.m11 = m11 * M.m11 + m12 * M.m21 + m13 * M.m31;
  R.m12 = m11 * M.m12 + m12 * M.m22 + m13 * M.m32;
  R.m13 = m11 * M.m13 + m12 * M.m23 + m13 * M.m33;
  R.m21 = m21 * M.m11 + m22 * M.m21 + m23 * M.m31;
  R.m22 = m21 * M.m12 + m22 * M.m22 + m23 * M.m32;
  R.m23 = m21 * M.m13 + m22 * M.m23 + m23 * M.m33;
  R.m31 = m31 * M.m11 + m32 * M.m21 + m33 * M.m31;
  R.m32 = m31 * M.m12 + m32 * M.m22 + m33 * M.m32;
  R.m33 = m31 * M.m13 + m32 * M.m23 + m33 * M.m33;
  return R;
}

TPointF TMatrix::Transform(const TPointF& P) const {
  return TPointF(P.X * m11 + P.Y * m21 + m31, P.X * m12 + P.Y * m22 + m32);
}

// All four corners are transformed because rotation can make any of them the extreme one. The
// result is the upright box around them: a 10 by 10 square turned by 45 degrees gives a box about
// 14.14 wide. Left and Right come out in order even if the matrix mirrors.
TRectF TMatrix::TransformRect(const TRectF& R) const {
  TPointF p[4] = {Transform({R.Left, R.Top}), Transform({R.Right, R.Top}), Transform({R.Left, R.Bottom}),
                  Transform({R.Right, R.Bottom})};
  TRectF Res(p[0].X, p[0].Y, p[0].X, p[0].Y);
  for (const TPointF& q : p) {
    Res.Left = std::min(Res.Left, q.X);
    Res.Top = std::min(Res.Top, q.Y);
    Res.Right = std::max(Res.Right, q.X);
    Res.Bottom = std::max(Res.Bottom, q.Y);
  }
  return Res;
}

// Cairo needs an invertible matrix, so finite entries and a determinant clear of zero are
// required. The third column is not looked at, as a cairo matrix has none. A scale of 1e-7 both
// ways has a determinant near 1e-14 and is refused.
bool TMatrix::Usable() const {
  const float v[6] = {m11, m12, m21, m22, m31, m32};
  for (float f : v)
    if (!std::isfinite(f)) return false;
  double det = double(m11) * m22 - double(m12) * m21;
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Inverts the affine part, taking the third column as 0, 0, 1. For x * 2 + 10 with y scaled by 2
// as well, the determinant is 4 and m31 becomes -20 / 4 = -5, which is x / 2 - 5. On failure
// Result is left as it was.
bool TMatrix::Inverse(TMatrix& Result) const {
  if (!Usable()) return false;
  double det = double(m11) * m22 - double(m12) * m21;
  // Built in a local so that Result may be the very matrix being inverted.
  TMatrix R;
  R.m11 = float(m22 / det);
  R.m12 = float(-m12 / det);
  R.m21 = float(-m21 / det);
  R.m22 = float(m11 / det);
  R.m31 = float((double(m21) * m32 - double(m22) * m31) / det);
  R.m32 = float((double(m12) * m31 - double(m11) * m32) / det);
  Result = R;
  return true;
}

void TStrokeBrush::SetCustomDash(const std::vector<float>& Dashes, float Offset) {
  Dash = TStrokeDash::Custom;
  DashArray = Dashes;
  DashOffset = Offset;
}

// ---- TPathData

TPointF TPathData::LastPoint() const { return FPoints.empty() ? TPointF(0, 0) : FPoints.back().Point; }

// FStart remembers where the current figure began, for ClosePath to return to. Points that are not
// finite are ignored here and in the other drawing steps, leaving the path as it was.
void TPathData::MoveTo(const TPointF& P) {
  if (!rtl::IsFinite(P)) return;
  FPoints.push_back({TPathPointKind::MoveTo, P});
  FStart = P;
}

void TPathData::LineTo(const TPointF& P) {
  if (!rtl::IsFinite(P)) return;
  if (FPoints.empty()) return MoveTo(P);
  FPoints.push_back({TPathPointKind::LineTo, P});
}

// A curve is stored as three CurveTo entries in a row: two control points and the end point. Data
// and AppendTo read them as a group, so nothing may be inserted between them. In an empty path the
// curve starts at its first control point.
void TPathData::CurveTo(const TPointF& C1, const TPointF& C2, const TPointF& P) {
  if (!rtl::IsFinite(C1) || !rtl::IsFinite(C2) || !rtl::IsFinite(P)) return;
  if (FPoints.empty()) MoveTo(C1);
  FPoints.push_back({TPathPointKind::CurveTo, C1});
  FPoints.push_back({TPathPointKind::CurveTo, C2});
  FPoints.push_back({TPathPointKind::CurveTo, P});
}

void TPathData::ClosePath() {
  if (FPoints.empty()) return;
  // The Close entry carries the figure's start, so LastPoint after closing returns the place where
  // drawing continues, and GetBounds meets no stray coordinate.
  FPoints.push_back({TPathPointKind::Close, FStart});
}

// Angles are in degrees and a sweep is limited to one full turn; a negative sweep runs the other
// way. The arc is approximated by cubic curves of at most a quarter turn each.
void TPathData::AddArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle) {
  if (!rtl::IsFinite(Center) || !rtl::IsFinite(Radius) || !rtl::IsFinite(StartAngle) || !rtl::IsFinite(SweepAngle)) return;
  double sweep = std::clamp(double(SweepAngle), -360.0, 360.0) * Pi / 180;
  double a = double(StartAngle) * Pi / 180;
  double rx = Radius.X, ry = Radius.Y;
  TPointF P0(float(Center.X + rx * std::cos(a)), float(Center.Y + ry * std::sin(a)));
  // An arc joins the open figure with a straight line, unless the path already ends exactly at its
  // first point. After a closed figure, or in an empty path, it starts a new one.
  if (FPoints.empty())
    MoveTo(P0);
  else if (FPoints.back().Kind == TPathPointKind::Close || FPoints.back().Point.X != P0.X ||
           FPoints.back().Point.Y != P0.Y)
    FPoints.back().Kind == TPathPointKind::Close ? MoveTo(P0) : LineTo(P0);
  // The small subtraction keeps rounding from adding a piece: 90 degrees stays one curve, 100
  // degrees becomes two of 50. At least one piece is made, so a zero sweep gives a curve of no
  // length and no division by zero.
  int n = std::max(1, int(std::ceil(std::fabs(sweep) / (Pi / 2) - 1e-9)));
  double step = sweep / n;
  // Length of the control arms, along the tangents, for a unit circle. For a quarter turn it is
  // 4/3 * tan(22.5 degrees), about 0.5523. It takes the sign of the step, so arcs in the negative
  // direction need no separate case.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    double a1 = a + step;
    double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(a1), s1 = std::sin(a1);
    CurveTo(TPointF(float(Center.X + rx * (c0 - k * s0)), float(Center.Y + ry * (s0 + k * c0))),
            TPointF(float(Center.X + rx * (c1 + k * s1)), float(Center.Y + ry * (s1 - k * c1))),
            TPointF(float(Center.X + rx * c1), float(Center.Y + ry * s1)));
    a = a1;
  }
}

void TPathData::AddEllipse(const TRectF& R) {
  if (!rtl::IsFinite(R)) return;
  TPointF C((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  TPointF Rad(R.Width() / 2, R.Height() / 2);
  // Starts a separate figure; without it AddArc would draw a line from the previous figure to the
  // ellipse. It is the same point as the arc's start, so AddArc adds no line of its own.
  MoveTo(TPointF(C.X + Rad.X, C.Y));
  AddArc(C, Rad, 0, 360);
  ClosePath();
}

void TPathData::AddRectangle(const TRectF& R, float XRadius, float YRadius, uint8_t Corners,
                             TCornerType CornerType) {
  if (!rtl::IsFinite(R) || !rtl::IsFinite(XRadius) || !rtl::IsFinite(YRadius)) return;
  float w = std::fabs(R.Width()), h = std::fabs(R.Height());
  // Radii are held to half the sides so that neighbouring corners cannot overlap: a 10 by 4
  // rectangle with both radii 8 gets 5 across and 2 down.
  float rx = std::clamp(XRadius, 0.0f, w / 2), ry = std::clamp(YRadius, 0.0f, h / 2);
  bool round = rx > 0 && ry > 0;
  // Corners holds one bit per TCorner value. If either radius is zero no corner counts as cut,
  // whatever the bits say.
  auto has = [&](TCorner c) { return round && (Corners & (1u << uint8_t(c))) != 0; };
  const float k = 0.5522847f;
  // Runs to From, where the straight side ends, then cuts the corner to To. The control points lie
  // k of the way from each end towards the sharp corner, which makes a close fit to a quarter
  // ellipse.
  auto corner = [&](TPointF From, TPointF Corner, TPointF To) {
    LineTo(From);
    if (CornerType == TCornerType::Bevel || CornerType == TCornerType::InnerLine) {
      LineTo(To);
    } else {
      CurveTo(TPointF(From.X + (Corner.X - From.X) * k, From.Y + (Corner.Y - From.Y) * k),
              TPointF(To.X + (Corner.X - To.X) * k, To.Y + (Corner.Y - To.Y) * k), To);
    }
  };
  float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  float tlx = has(TCorner::TopLeft) ? rx : 0, tly = has(TCorner::TopLeft) ? ry : 0;
  float trx = has(TCorner::TopRight) ? rx : 0, tr_y = has(TCorner::TopRight) ? ry : 0;
  float brx = has(TCorner::BottomRight) ? rx : 0, bry = has(TCorner::BottomRight) ? ry : 0;
  float blx = has(TCorner::BottomLeft) ? rx : 0, bly = has(TCorner::BottomLeft) ? ry : 0;
  // The outline runs along the top, right, bottom and left sides, in that order. It begins after
  // the top left corner, so that corner's cut is drawn last and ends on the starting point.
  MoveTo(TPointF(L + tlx, T));
  if (trx > 0) corner({Rt - trx, T}, {Rt, T}, {Rt, T + tr_y}); else LineTo({Rt, T});
  if (brx > 0) corner({Rt, B - bry}, {Rt, B}, {Rt - brx, B}); else LineTo({Rt, B});
  if (blx > 0) corner({L + blx, B}, {L, B}, {L, B - bly}); else LineTo({L, B});
  if (tlx > 0) corner({L, T + tly}, {L, T}, {L + tlx, T}); else LineTo({L, T});
  ClosePath();
}

void TPathData::AddPath(const TPathData& Path) {
  for (const TPathPoint& p : Path.FPoints) FPoints.push_back(p);
  // A later ClosePath has to close the appended figure, so its start is taken over too. An empty
  // path leaves the current start alone.
  if (!Path.FPoints.empty()) FStart = Path.FStart;
}

// Control points are counted like points on the outline, so the box encloses the curves but can be
// larger than they are. A curve from (0,0) to (10,0) with controls (0,10) and (10,10) reaches y =
// 7.5, yet the box goes to 10.
TRectF TPathData::GetBounds() const {
  if (FPoints.empty()) return TRectF(0, 0, 0, 0);
  TRectF R(FPoints[0].Point.X, FPoints[0].Point.Y, FPoints[0].Point.X, FPoints[0].Point.Y);
  for (const TPathPoint& p : FPoints) {
    R.Left = std::min(R.Left, p.Point.X);
    R.Top = std::min(R.Top, p.Point.Y);
    R.Right = std::max(R.Right, p.Point.X);
    R.Bottom = std::max(R.Bottom, p.Point.Y);
  }
  return R;
}

void TPathData::ApplyMatrix(const TMatrix& M) {
  for (TPathPoint& p : FPoints) p.Point = M.Transform(p.Point);
  // The remembered start moves with the points; otherwise a following ClosePath would record a
  // place from before the transform.
  FStart = M.Transform(FStart);
}

// Writes the path as SVG-like text with absolute coordinates, such as "M0,0 L10,0 Z", which
// SetData can read back.
rtl::String TPathData::Data() const {
  std::string s;
  char buf[64];
  auto num = [&](const TPointF& P) {
    // Nine significant digits are enough to tell any two floats apart, so the numbers survive the
    // trip through text.
    std::snprintf(buf, sizeof buf, "%.9g,%.9g", double(P.X), double(P.Y));
    s += buf;
  };
  for (size_t i = 0; i < FPoints.size(); ++i) {
    const TPathPoint& p = FPoints[i];
    if (!s.empty()) s += ' ';
    switch (p.Kind) {
      case TPathPointKind::MoveTo: s += 'M'; num(p.Point); break;
      case TPathPointKind::LineTo: s += 'L'; num(p.Point); break;
      case TPathPointKind::CurveTo:
        // A curve lacking its second or third point is not written; the text ends with what came
        // before it.
        if (i + 2 >= FPoints.size()) return rtl::UTF8ToUTF16(s);
        s += 'C';
        num(p.Point);
        s += ' ';
        num(FPoints[i + 1].Point);
        s += ' ';
        num(FPoints[i + 2].Point);
        i += 2;
        break;
      case TPathPointKind::Close: s += 'Z'; break;
    }
  }
  return rtl::UTF8ToUTF16(s);
}

// Replaces the path with the one described by S. Reading stops at the first malformed number or
// unknown letter, and the steps read so far are kept.
void TPathData::SetData(const rtl::String& S) {
  Clear();
  std::string s = rtl::UTF16ToUTF8(S);
  const char* p = s.c_str();
  const char* end = p + s.size();
  auto skip = [&] {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  };
  auto number = [&](float& v) {
    skip();
    if (p >= end) return false;
    char* e = nullptr;
    // Parsing ends at the first character that cannot belong to the number, so "1-2" is read as 1
    // and then -2 with no separator. The zero byte after the string bounds the read. Words such as
    // "inf" also parse, hence the finite check.
    double d = std::strtod(p, &e);
    if (e == p || !std::isfinite(d)) return false;
    p = e;
    v = float(d);
    return true;
  };
  auto point = [&](TPointF& P, bool Rel, const TPointF& Cur) {
    if (!number(P.X) || !number(P.Y)) return false;
    if (Rel) P = TPointF(P.X + Cur.X, P.Y + Cur.Y);
    return true;
  };
  char cmd = 0;
  TPointF cur(0, 0);
  while (true) {
    skip();
    if (p >= end) break;
    // A letter sets the command, and cmd stays in force for further numbers without one: "L1 1 2
    // 2" draws two lines. Numbers before any letter end the reading.
    if (std::isalpha(static_cast<unsigned char>(*p))) cmd = *p++;
    if (!cmd) break;
    bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    TPointF a, b, c;
    switch (std::toupper(static_cast<unsigned char>(cmd))) {
      case 'M':
        if (!point(a, rel, cur)) return;
        MoveTo(a);
        cur = a;
        // Further pairs after a move are lines, by the rules of SVG path data: "M0 0 10 0 10 10"
        // is one move and two lines.
        cmd = rel ? 'l' : 'L';
        break;
      case 'L':
        if (!point(a, rel, cur)) return;
        LineTo(a);
        cur = a;
        break;
      case 'H':
        if (!number(a.X)) return;
        a = TPointF(rel ? cur.X + a.X : a.X, cur.Y);
        LineTo(a);
        cur = a;
        break;
      case 'V':
        if (!number(a.Y)) return;
        a = TPointF(cur.X, rel ? cur.Y + a.Y : a.Y);
        LineTo(a);
        cur = a;
        break;
      case 'C':
        // In the relative form all three points count from the point before the curve, so cur may
        // move only after the last of them is read.
        if (!point(a, rel, cur) || !point(b, rel, cur) || !point(c, rel, cur)) return;
        CurveTo(a, b, c);
        cur = c;
        break;
      case 'Q': {
        if (!point(a, rel, cur) || !point(c, rel, cur)) return;
        // Raises the quadratic curve to an equal cubic by placing each control point two thirds of
        // the way from an end to the single control point. From (0,0) over (3,3) to (6,0) the
        // controls become (2,2) and (4,2).
        CurveTo(TPointF(cur.X + 2.0f / 3 * (a.X - cur.X), cur.Y + 2.0f / 3 * (a.Y - cur.Y)),
                TPointF(c.X + 2.0f / 3 * (a.X - c.X), c.Y + 2.0f / 3 * (a.Y - c.Y)), c);
        cur = c;
        break;
      }
      case 'Z':
        ClosePath();
        cur = FStart;
        // Close takes no numbers, so it must not repeat; a number straight after it ends the
        // reading, and this also keeps the loop from closing again without consuming anything.
        cmd = 0;
        break;
      default: return;
    }
  }
}

// Adds to whatever path the context already holds, using the matrix in force at that moment. The
// callers clear the old path and call Prepare first.
void TPathData::AppendTo(cairo_t* Cr) const {
  for (size_t i = 0; i < FPoints.size(); ++i) {
    const TPathPoint& p = FPoints[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: cairo_move_to(Cr, p.Point.X, p.Point.Y); break;
      case TPathPointKind::LineTo: cairo_line_to(Cr, p.Point.X, p.Point.Y); break;
      case TPathPointKind::CurveTo:
        if (i + 2 >= FPoints.size()) return;
        cairo_curve_to(Cr, p.Point.X, p.Point.Y, FPoints[i + 1].Point.X, FPoints[i + 1].Point.Y,
                       FPoints[i + 2].Point.X, FPoints[i + 2].Point.Y);
        i += 2;
        break;
      case TPathPointKind::Close: cairo_close_path(Cr); break;
    }
  }
}

// ---- TCanvas

TCanvas::TCanvas(cairo_surface_t* ASurface, float AScale) {
  FCr = cairo_create(ASurface);
  if (cairo_surface_get_type(ASurface) == CAIRO_SURFACE_TYPE_IMAGE) {
    FWidth = cairo_image_surface_get_width(ASurface);
    FHeight = cairo_image_surface_get_height(ASurface);
  }
  Init(AScale);
}

TCanvas::TCanvas(cairo_t* ACr, float AScale) {
  // Takes a reference of its own, which the destructor's cairo_destroy gives back; the caller
  // keeps its own.
  FCr = cairo_reference(ACr);
  cairo_surface_t* S = cairo_get_target(ACr);
  if (cairo_surface_get_type(S) == CAIRO_SURFACE_TYPE_IMAGE) {
    FWidth = cairo_image_surface_get_width(S);
    FHeight = cairo_image_surface_get_height(S);
  }
  Init(AScale);
}

void TCanvas::Init(float AScale) {
  // A scale that is not finite or not positive falls back to 1. With scale 2, a shape 10 units
  // wide covers 20 device pixels until SetMatrix replaces this starting matrix.
  FScale = rtl::IsFinite(AScale) && AScale > 0 ? AScale : 1;
  FMatrix = TMatrix::CreateScaling(FScale, FScale);
}

TCanvas::~TCanvas() {
  // Undoes only the saves made through this canvas, so a context passed in goes back to its owner
  // without leftover clips or states from here.
  while (FDepth > 0) {
    cairo_restore(FCr);
    --FDepth;
  }
  cairo_destroy(FCr);
}

bool TCanvas::BeginScene(const std::vector<TRectF>* ClipRects) {
  // Nested scenes are just counted: the outermost call sets the clip, and the ClipRects of inner
  // calls have no effect.
  if (FSceneCount++ > 0) return true;
  cairo_save(FCr);
  ++FDepth;
  // The clip rectangles are device pixels, so FMatrix must not apply to them. Prepare loads it
  // again at the next drawing call.
  cairo_identity_matrix(FCr);
  // A clip that covers the whole surface clips nothing: left out, so cairo keeps its fast paths.
  bool Whole = ClipRects && ClipRects->size() == 1 && FWidth > 0 && (*ClipRects)[0].Left <= 0 &&
               (*ClipRects)[0].Top <= 0 && (*ClipRects)[0].Right >= FWidth && (*ClipRects)[0].Bottom >= FHeight;
  // No list, or an empty one, leaves the scene unclipped. If every rectangle given is non-finite
  // the path stays empty, and clipping to it hides all drawing.
  if (ClipRects && !ClipRects->empty() && !Whole) {
    cairo_new_path(FCr);
    for (const TRectF& R : *ClipRects)
      if (rtl::IsFinite(R)) cairo_rectangle(FCr, R.Left, R.Top, R.Width(), R.Height());
    cairo_clip(FCr);
  }
  return true;
}

void TCanvas::EndScene() {
  if (FSceneCount <= 0) return;
  if (--FSceneCount > 0) return;
  // Ending the outermost scene unwinds states that were never restored as well. Their objects are
  // freed below, so pointers from SaveState do not outlive the scene.
  while (FDepth > 0) {
    cairo_restore(FCr);
    --FDepth;
  }
  FStates.clear();
  cairo_surface_flush(cairo_get_target(FCr));
}

// The returned object stays owned by FStates and is valid until it is restored or the scene ends.
// Depth records the save count including this one, which tells RestoreState how far to unwind.
TCanvasSaveState* TCanvas::SaveState() {
  cairo_save(FCr);
  ++FDepth;
  FStates.push_back(std::make_unique<TCanvasSaveState>());
  FStates.back()->Depth = FDepth;
  return FStates.back().get();
}

// Restoring a state also undoes the ones saved after it. With states at depths 2, 3 and 4,
// restoring the one at 3 unwinds to depth 2 and drops both 3 and 4. A pointer not found in the
// list is only compared, and the call does nothing.
void TCanvas::RestoreState(TCanvasSaveState* State) {
  auto it = std::find_if(FStates.begin(), FStates.end(), [State](const auto& s) { return s.get() == State; });
  if (it == FStates.end()) return;
  int32_t Target = (*it)->Depth - 1;
  while (FDepth > Target && FDepth > 0) {
    cairo_restore(FCr);
    --FDepth;
  }
  FStates.erase(it, FStates.end());
}

void TCanvas::SetMatrix(const TMatrix& M) { FMatrix = M; }

// M acts before the matrix already set, so it works in the current local coordinates. With a scale
// of 2 in force, moving by 10 shifts the drawing 20 device pixels.
void TCanvas::MultiplyMatrix(const TMatrix& M) { FMatrix = M * FMatrix; }

// Brings the context in line with FBlending and FMatrix, and returns false if the matrix cannot be
// used. Fills and strokes then draw nothing, while the clip methods clip everything away.
bool TCanvas::Prepare() {
  cairo_operator_t Op = FBlending ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE;
  if (cairo_get_operator(FCr) != Op) cairo_set_operator(FCr, Op);
  if (!FMatrix.Usable()) return false;
  cairo_matrix_t m, cur;
  cairo_matrix_init(&m, FMatrix.m11, FMatrix.m12, FMatrix.m21, FMatrix.m22, FMatrix.m31, FMatrix.m32);
  // Setting a matrix drops the context's font and inverse: only a new one is set.
  cairo_get_matrix(FCr, &cur);
  if (cur.xx != m.xx || cur.yx != m.yx || cur.xy != m.xy || cur.yy != m.yy || cur.x0 != m.x0 || cur.y0 != m.y0)
    cairo_set_matrix(FCr, &m);
  return true;
}

namespace {

// One pass of a box blur over a line of N premultiplied pixels, Step apart, through Tmp.
void BoxBlurLine(uint32_t* P, int32_t N, int32_t Step, int32_t R, std::vector<uint32_t>& Tmp) {
  Tmp.resize(size_t(N));
  // Works from a copy, since the results overwrite the line while earlier and later pixels are
  // still needed for the sums.
  for (int32_t i = 0; i < N; ++i) Tmp[size_t(i)] = P[int64_t(i) * Step];
  const int32_t w = 2 * R + 1;
  uint32_t sum[4] = {0, 0, 0, 0};
  auto add = [&](uint32_t px, int32_t sign) {
    // Multiplying by the unsigned form of -1 subtracts modulo 2^32. The sums come out exact, as a
    // pixel is removed only after it was added.
    for (int c = 0; c < 4; ++c) sum[c] += uint32_t(sign) * ((px >> (8 * c)) & 0xFF);
  };
  // Edges repeat the outermost pixel.
  for (int32_t i = -R; i <= R; ++i) add(Tmp[size_t(std::clamp(i, 0, N - 1))], 1);
  // A running sum per channel makes the cost independent of the radius: after each pixel the
  // window drops its leftmost entry and takes in the next on the right. All channels are averaged
  // and rounded down alike, so colour stays at or below alpha, as premultiplied pixels require.
  for (int32_t i = 0; i < N; ++i) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= (sum[c] / uint32_t(w)) << (8 * c);
    P[int64_t(i) * Step] = out;
    add(Tmp[size_t(std::clamp(i - R, 0, N - 1))], -1);
    add(Tmp[size_t(std::clamp(i + R + 1, 0, N - 1))], 1);
  }
}

}  // namespace

// Blurs the pixels in place, bypassing the context's clip and operator. It does nothing unless the
// target is an ARGB32 image and Radius is at least 1.
void TCanvas::BlurRect(const TRectF& R, float Radius) {
  cairo_surface_t* s = cairo_get_target(FCr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || !std::isfinite(Radius) || Radius < 1) return;
  // Cairo must finish pending drawing before its memory is touched directly, and must be told
  // afterwards which rectangle changed.
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int32_t sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  const int32_t stride = cairo_image_surface_get_stride(s);
  if (!data || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return;
  double x0 = R.Left, y0 = R.Top, x1 = R.Right, y1 = R.Bottom;
  cairo_user_to_device(FCr, &x0, &y0);
  cairo_user_to_device(FCr, &x1, &y1);
  // Limits a device coordinate to the surface, with NaN becoming 0, so the conversion to an
  // integer cannot overflow. Right and bottom are exclusive, hence the limit is the full width or
  // height.
  auto clampTo = [](double v, int32_t hi) { return int32_t(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, double(hi))); };
  const int32_t l = clampTo(std::min(x0, x1), sw), r = clampTo(std::max(x0, x1), sw);
  const int32_t t = clampTo(std::min(y0, y1), sh), b = clampTo(std::max(y0, y1), sh);
  if (r <= l || b <= t) return;
  // Three box passes come close to a Gaussian blur, each with about a third of the radius: Radius
  // 9 gives 4, a window of 9 pixels. The cap at 256 gives at most 86.
  const int32_t rad = int32_t(std::min(Radius, 256.0f)) / 3 + 1;
  std::vector<uint32_t> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t y = t; y < b; ++y) BoxBlurLine(reinterpret_cast<uint32_t*>(data + int64_t(y) * stride) + l, r - l, 1, rad, tmp);
    for (int32_t x = l; x < r; ++x)
      BoxBlurLine(reinterpret_cast<uint32_t*>(data + int64_t(t) * stride) + x, b - t, stride / 4, rad, tmp);
  }
  cairo_surface_mark_dirty_rectangle(s, l, t, r - l, b - t);
}

void TCanvas::IntersectClipRect(const TRectF& R) {
  cairo_new_path(FCr);
  if (!Prepare() || !rtl::IsFinite(R)) {
    // If the matrix or rectangle is unusable, an empty rectangle is clipped to, which hides later
    // drawing instead of letting it spill outside the intended area.
    cairo_identity_matrix(FCr);
    cairo_rectangle(FCr, 0, 0, 0, 0);
  } else {
    cairo_rectangle(FCr, R.Left, R.Top, R.Width(), R.Height());
  }
  cairo_clip(FCr);
}

void TCanvas::IntersectClipPath(const TPathData& Path, bool Winding) {
  cairo_new_path(FCr);
  if (!Prepare()) {
    cairo_identity_matrix(FCr);
    cairo_rectangle(FCr, 0, 0, 0, 0);
  } else {
    Path.AppendTo(FCr);
    // The fill rule decides which parts of a self-crossing path count as inside, and cairo_clip
    // reads it, so it is set before clipping.
    cairo_set_fill_rule(FCr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  }
  cairo_clip(FCr);
}

// Returns a new pattern that the caller must destroy, or null when there is nothing to paint.
// Bounds is the shape's box in user units, used to place gradients and stretched bitmaps. Opacity
// enters solid colours only; for the other kinds the callers pass 1 and apply it while painting.
cairo_pattern_t* TCanvas::MakePattern(const TBrush& Brush, const TRectF& Bounds, float Opacity) const {
  switch (Brush.Kind) {
    case TBrushKind::None: return nullptr;
    case TBrushKind::Solid: {
      uint32_t C = Brush.Color;
      return cairo_pattern_create_rgba(((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                                       ((C >> 24) & 0xFF) / 255.0 * std::clamp(Opacity, 0.0f, 1.0f));
    }
    case TBrushKind::Gradient: {
      const TGradient& G = Brush.Gradient;
      std::vector<TGradientPoint> P = SortedPoints(G);
      if (P.empty()) {
        TBrush S(TBrushKind::Solid, Brush.Color);
        return MakePattern(S, Bounds, Opacity);
      }
      auto solid = [&](uint32_t C) {
        TBrush S(TBrushKind::Solid, C);
        return MakePattern(S, Bounds, Opacity);
      };
      cairo_pattern_t* Pat;
      if (G.Style == TGradientStyle::Linear) {
        double w = Bounds.Width(), h = Bounds.Height();
        // Start and stop are fractions of the box: with Left 10, width 200 and StartPosition.X 0.5
        // the gradient starts at x = 110.
        double x0 = Bounds.Left + G.StartPosition.X * w, y0 = Bounds.Top + G.StartPosition.Y * h;
        double x1 = Bounds.Left + G.StopPosition.X * w, y1 = Bounds.Top + G.StopPosition.Y * h;
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
            (x0 == x1 && y0 == y1))
          return solid(P.front().Color);
        Pat = cairo_pattern_create_linear(x0, y0, x1, y1);
        for (const TGradientPoint& p : P) AddStop(Pat, p.Offset, p.Color);
      } else {
        const TRadialTransform& T = G.RadialTransform;
        double cx, cy, rx, ry;
        // With a radius given, Position is the top left of the ellipse's box in user units: Radius
        // 50, Scale 1 and Position (10, 20) put the centre at (60, 70). Otherwise the ellipse fits
        // Bounds, and Position shifts its centre by fractions of the box size.
        if (T.Radius > 0) {
          rx = double(T.Radius) * T.Scale.X;
          ry = double(T.Radius) * T.Scale.Y;
          cx = T.Position.X + rx;
          cy = T.Position.Y + ry;
        } else {
          rx = Bounds.Width() / 2.0 * T.Scale.X;
          ry = Bounds.Height() / 2.0 * T.Scale.Y;
          cx = (Bounds.Left + Bounds.Right) / 2.0 + T.Position.X * Bounds.Width();
          cy = (Bounds.Top + Bounds.Bottom) / 2.0 + T.Position.Y * Bounds.Height();
        }
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry) || rx < 1e-6 ||
            ry < 1e-6)
          return solid(P.back().Color);
        // The pattern is a unit circle at the origin; the matrix below turns it into the ellipse.
        // A pattern matrix maps user space to pattern space, so it divides: with cx 60 and rx 50,
        // x = 110 becomes 2.2 - 1.2 = 1, the rim. Radii near zero were excluded above because of
        // this division.
        Pat = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        // Offsets count from the rim: cairo's count from the centre.
        for (auto it = P.rbegin(); it != P.rend(); ++it) AddStop(Pat, 1.0 - it->Offset, it->Color);
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1 / rx, 0, 0, 1 / ry, -cx / rx, -cy / ry);
        cairo_pattern_set_matrix(Pat, &m);
      }
      cairo_pattern_set_extend(Pat, CAIRO_EXTEND_PAD);
      return Pat;
    }
    case TBrushKind::Bitmap: {
      if (!Brush.Bitmap || !Brush.Bitmap->Surface()) return nullptr;
      cairo_pattern_t* Pat = cairo_pattern_create_for_surface(Brush.Bitmap->Surface());
      double bw = Brush.Bitmap->Width(), bh = Brush.Bitmap->Height();
      if (Brush.WrapMode == TWrapMode::TileStretch) {
        double w = Bounds.Width(), h = Bounds.Height();
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
          cairo_pattern_destroy(Pat);
          return nullptr;
        }
        cairo_matrix_t m;
        // Maps the box onto the bitmap's pixels. For a bitmap 100 wide and a box of width 200
        // starting at 20, x = 20 gives 0 and x = 220 gives 110 - 10 = 100.
        cairo_matrix_init(&m, bw / w, 0, 0, bh / h, -Bounds.Left * bw / w, -Bounds.Top * bh / h);
        cairo_pattern_set_matrix(Pat, &m);
        cairo_pattern_set_extend(Pat, CAIRO_EXTEND_PAD);
      } else {
        // With no pattern matrix set, the bitmap is laid out from the user-space origin and not
        // from Bounds, so neighbouring shapes share one continuous tiling.
        cairo_pattern_set_extend(Pat, Brush.WrapMode == TWrapMode::Tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
      }
      return Pat;
    }
  }
  return nullptr;
}

// Fills the context's current path and leaves the path empty on each way out, so nothing carries
// over into the next shape.
void TCanvas::FillCurrent(const TBrush& Brush, const TRectF& Bounds, float Opacity, bool Winding) {
  cairo_set_fill_rule(FCr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  bool Solid = Brush.Kind == TBrushKind::Solid;
  if (Solid) {
    SetSourceColor(FCr, Brush.Color, Opacity);
    cairo_fill(FCr);
    return;
  }
  cairo_pattern_t* Pat = MakePattern(Brush, Bounds, 1);
  if (!Pat) {
    cairo_new_path(FCr);
    return;
  }
  cairo_set_source(FCr, Pat);
  // The context holds its own reference once the source is set, so this one can go at once.
  cairo_pattern_destroy(Pat);
  if (Opacity >= 1) {
    cairo_fill(FCr);
  } else {
    cairo_save(FCr);
    // cairo_fill takes no opacity, so the shape becomes a clip and the pattern is painted through
    // it with alpha. The save and restore around it remove that clip again.
    cairo_clip(FCr);
    cairo_paint_with_alpha(FCr, std::clamp(rtl::IsFinite(Opacity) ? Opacity : 0.0f, 0.0f, 1.0f));
    cairo_restore(FCr);
  }
}

void TCanvas::StrokeCurrent(const TStrokeBrush& Brush, const TRectF& Bounds, float Opacity) {
  // A negative or non-finite thickness counts as 1, while exactly 0 draws nothing.
  double t = rtl::IsFinite(Brush.Thickness) && Brush.Thickness >= 0 ? Brush.Thickness : 1;
  if (t <= 0) {
    cairo_new_path(FCr);
    return;
  }
  cairo_set_line_width(FCr, t);
  cairo_set_line_join(FCr, Brush.Join == TStrokeJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : Brush.Join == TStrokeJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                              : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(FCr, Brush.Cap == TStrokeCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  double Off = 0;
  std::vector<double> D = DashesOf(Brush, Off);
  // Set on each stroke, also with an empty list, as dashes from an earlier stroke would otherwise
  // stay in the context.
  cairo_set_dash(FCr, D.empty() ? nullptr : D.data(), int(D.size()), Off);
  bool Solid = Brush.Kind == TBrushKind::Solid;
  cairo_pattern_t* Pat = MakePattern(Brush, Bounds, Solid ? Opacity : 1);
  if (!Pat) {
    cairo_new_path(FCr);
    return;
  }
  if (Solid || Opacity >= 1) {
    cairo_set_source(FCr, Pat);
    cairo_stroke(FCr);
  } else {
    // cairo_stroke takes no opacity either, so a non-solid stroke is drawn at full strength on a
    // temporary layer, which is then painted with alpha. A solid colour carries the opacity in its
    // own alpha and needs no layer.
    cairo_push_group(FCr);
    cairo_set_source(FCr, Pat);
    cairo_stroke(FCr);
    cairo_pop_group_to_source(FCr);
    cairo_paint_with_alpha(FCr, std::clamp(rtl::IsFinite(Opacity) ? Opacity : 0.0f, 0.0f, 1.0f));
  }
  cairo_pattern_destroy(Pat);
}

void TCanvas::FillPath(const TPathData& Path, float Opacity, const TBrush* Brush, bool Winding) {
  // Clears leftovers before the early return, so an unusable matrix or empty path cannot leave old
  // points behind.
  cairo_new_path(FCr);
  if (!Prepare() || Path.IsEmpty()) return;
  Path.AppendTo(FCr);
  const TBrush& B = Brush ? *Brush : Fill;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Solid paint does not depend on the box, so measuring the path is skipped for it. The extents
  // are in user units, as MakePattern expects.
  if (B.Kind != TBrushKind::Solid) cairo_path_extents(FCr, &x1, &y1, &x2, &y2);
  FillCurrent(B, TRectF(float(x1), float(y1), float(x2), float(y2)), Opacity, Winding);
}

void TCanvas::DrawPath(const TPathData& Path, float Opacity, const TStrokeBrush* Brush) {
  cairo_new_path(FCr);
  if (!Prepare() || Path.IsEmpty()) return;
  Path.AppendTo(FCr);
  const TStrokeBrush& B = Brush ? *Brush : Stroke;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The box is that of the path itself, without the line width. A gradient is spread over the
  // path, and its end colours continue into the outer half of the stroke.
  if (B.Kind != TBrushKind::Solid) cairo_path_extents(FCr, &x1, &y1, &x2, &y2);
  StrokeCurrent(B, TRectF(float(x1), float(y1), float(x2), float(y2)), Opacity);
}

void TCanvas::DrawLine(const TPointF& P1, const TPointF& P2, float Opacity, const TStrokeBrush* Brush) {
  TPathData P;
  P.MoveTo(P1);
  P.LineTo(P2);
  DrawPath(P, Opacity, Brush);
}

void TCanvas::FillEllipse(const TRectF& R, float Opacity, const TBrush* Brush) {
  TPathData P;
  P.AddEllipse(R);
  FillPath(P, Opacity, Brush);
}

void TCanvas::DrawEllipse(const TRectF& R, float Opacity, const TStrokeBrush* Brush) {
  TPathData P;
  P.AddEllipse(R);
  DrawPath(P, Opacity, Brush);
}

void TCanvas::DrawArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle,
                      float Opacity, const TStrokeBrush* Brush) {
  TPathData P;
  P.AddArc(Center, Radius, StartAngle, SweepAngle);
  DrawPath(P, Opacity, Brush);
}

void TCanvas::FillRect(const TRectF& R, float XRadius, float YRadius, uint8_t Corners, float Opacity,
                       const TBrush* Brush, TCornerType CornerType) {
  TPathData P;
  P.AddRectangle(R, XRadius, YRadius, Corners, CornerType);
  FillPath(P, Opacity, Brush);
}

void TCanvas::DrawRect(const TRectF& R, float XRadius, float YRadius, uint8_t Corners, float Opacity,
                       const TStrokeBrush* Brush, TCornerType CornerType) {
  TPathData P;
  P.AddRectangle(R, XRadius, YRadius, Corners, CornerType);
  DrawPath(P, Opacity, Brush);
}

void TCanvas::DrawBitmap(const TBitmap& Bitmap, const TRectF& SrcRect, const TRectF& DstRect, float Opacity,
                         bool HighSpeed) {
  // Drawing from the bitmap leaves its reduced copy in place (Surface() would drop it).
  if (Bitmap.IsEmpty() || !Bitmap.FSurface || !rtl::IsFinite(SrcRect) || !rtl::IsFinite(DstRect) ||
      !rtl::IsFinite(Opacity) || Opacity <= 0)
    return;
  Bitmap.FUntouched = false;
  double sw = SrcRect.Width(), sh = SrcRect.Height(), dw = DstRect.Width(), dh = DstRect.Height();
  if (!(sw > 0) || !(sh > 0) || !(dw > 0) || !(dh > 0)) return;
  cairo_new_path(FCr);
  if (!Prepare()) return;
  cairo_save(FCr);
  cairo_translate(FCr, DstRect.Left, DstRect.Top);
  // From here one unit is one source pixel, with the origin at the destination's corner. The shift
  // by -SrcRect then brings the wanted part of the picture to that origin.
  cairo_scale(FCr, dw / sw, dh / sh);
  double sx = -SrcRect.Left, sy = -SrcRect.Top;
  cairo_surface_t* Source = Bitmap.FSurface;
  cairo_surface_t* Reduced = nullptr;
  const bool Whole = SrcRect.Left == 0 && SrcRect.Top == 0 && sw == Bitmap.Width() && sh == Bitmap.Height();
  if (!HighSpeed && Whole) {
    // Device pixels per picture pixel along each of its axes. Drawn below half size both ways,
    // the picture is first averaged over whole blocks of pixels. The factor leaves cairo's
    // filter nothing to do at a whole fraction; otherwise it leaves the filter a reduction of
    // 1/0.85 or more, which it draws closer to the area average than a slighter one.
    // Only the whole picture: the blocks of a part of it would take in pixels beyond its edges.
    cairo_matrix_t m;
    cairo_get_matrix(FCr, &m);
    const double px = std::hypot(m.xx, m.yx), py = std::hypot(m.xy, m.yy);
    auto Factor = [](double Scale, int32_t Size) {
      // A scale of 0.25 gives 4 exactly. At 0.3 the nearest whole is 3, but 3 * 0.3 is 0.9, so
      // floor(0.85 / 0.3) = 2 is used and cairo reduces by the remaining 0.6. At 0.45 the result
      // is 1, and no averaging is done.
      const double whole = std::round(1 / Scale);
      // A scale a rounding step away from a whole fraction takes that fraction's factor.
      const double f = std::fabs(whole * Scale - 1) < 1e-4 ? whole : std::floor(0.85 / Scale);
      return int32_t(std::min(f, double(Size)));
    };
    if (px > 0 && py > 0 && px < 0.5 && py < 0.5) {
      const int32_t fx = Factor(px, Bitmap.Width()), fy = Factor(py, Bitmap.Height());
      if (fx >= 2 && fy >= 2) Reduced = Bitmap.ReducedSurface(fx, fy);
      if (Reduced) {
        // Each reduced pixel stands for fx by fy original ones, so the scale grows and the sizes
        // shrink by the same factors. A width of 1001 with factor 4 becomes 250.25, which keeps
        // the edge in its exact place. If no reduced copy was made, the full picture is drawn.
        cairo_scale(FCr, fx, fy);
        sx /= fx, sy /= fy, sw /= fx, sh /= fy;
        Source = Reduced;
      }
    }
  }
  cairo_set_source_surface(FCr, Source, sx, sy);
  cairo_pattern_t* Pat = cairo_get_source(FCr);
  cairo_pattern_set_filter(Pat, HighSpeed ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  // Without padding, the filter would mix transparent pixels into the picture's border and leave
  // soft edges.
  cairo_pattern_set_extend(Pat, CAIRO_EXTEND_PAD);
  cairo_rectangle(FCr, 0, 0, sw, sh);
  cairo_clip(FCr);
  cairo_paint_with_alpha(FCr, std::min(Opacity, 1.0f));
  cairo_restore(FCr);
  // The reduced surface is held by a reference of this call, which has to be given back after
  // drawing.
  if (Reduced) cairo_surface_destroy(Reduced);
}

// Replaces the pixels, alpha included, within the current clip. Working under identity and not
// through Prepare, it also works when FMatrix is unusable, and the restore puts operator, source
// and matrix back.
void TCanvas::Clear(uint32_t Color) {
  cairo_save(FCr);
  cairo_identity_matrix(FCr);
  cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(FCr, Color, 1);
  cairo_paint(FCr);
  cairo_restore(FCr);
}

bool TCanvas::PtInPath(const TPointF& P, const TPathData& Path, bool Winding) {
  if (!rtl::IsFinite(P) || Path.IsEmpty()) return false;
  // The tiny surface only serves to get a context: cairo_in_fill tests geometry and ignores
  // surface size and clip. No matrix is set, so P must be in the path's own coordinates.
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(S);
  Path.AppendTo(Cr);
  cairo_set_fill_rule(Cr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  bool In = cairo_in_fill(Cr, P.X, P.Y) != 0;
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
  return In;
}

}  // namespace fmx
