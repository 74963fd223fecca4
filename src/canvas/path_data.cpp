// SVG path data: the parser that turns a d attribute into the path's building calls, and the
// conversion of an SVG endpoint arc to the centre form that AddArc takes.
#include <cmath>
#include <memory>

#include "canvas/path.h"
#include "canvas/path_geometry.h"
#include "markup/string_scanner.h"
#include "rtl/exceptions.h"

namespace qv {

using namespace path_geometry;

namespace {

inline bool IsLetter(Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsNumberStart(Char c) { return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'); }
inline Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }

// Numbers that do not fit a single become 0, so no infinity or NaN enters the path.
inline double SingleOrZero(double v) { return std::isfinite(v) && std::fabs(v) <= 3.0e38 ? v : 0.0; }

}  // namespace

namespace {

// The centre form of an SVG endpoint arc with parametric angles (radians): the start T1 and
// the signed sweep Delta as the endpoint formulas give them. Rx, Ry become the radii the arc
// really has. False for a degenerate arc (no chord or a zero radius).
bool EndpointToCentre(float X0, float Y0, float X, float Y, float& Rx, float& Ry, float Phi, bool LargeFlag,
                      bool SweepFlag, float& CX, float& CY, double& T1, double& Delta) {
  if ((X0 == X && Y0 == Y) || Rx == 0 || Ry == 0) {
    CX = X0;
    CY = Y0;
    T1 = Delta = 0;
    return false;
  }
  Rx = std::fabs(Rx);
  Ry = std::fabs(Ry);
  const float phi = float(Phi * kDegToRad);
  const float cosp = std::cos(phi), sinp = std::sin(phi);
  const float dx = (X0 - X) / 2, dy = (Y0 - Y) / 2;
  const float x1 = cosp * dx + sinp * dy;
  const float y1 = cosp * dy - sinp * dx;
  float rx2 = Rx * Rx, ry2 = Ry * Ry;
  const float x12 = x1 * x1, y12 = y1 * y1;
  const float lambda = (std::fabs(rx2) <= 1e-4f || std::fabs(ry2) <= 1e-4f) ? 0.0f : x12 / rx2 + y12 / ry2;
  if (lambda > 1) {
    const float f = std::sqrt(lambda);
    Rx *= f;
    Ry *= f;
    rx2 = Rx * Rx;
    ry2 = Ry * Ry;
  }
  const float sgn = LargeFlag == SweepFlag ? -1.0f : 1.0f;
  const float q = (rx2 * ry2 - rx2 * y12 - ry2 * x12) / (rx2 * y12 + ry2 * x12);
  const float k = q <= 0 ? 0.0f : sgn * std::sqrt(q);  // NaN when q is
  const float cx1 = k * Rx * y1 / Ry;
  const float cy1 = -k * Ry * x1 / Rx;
  CX = cosp * cx1 - sinp * cy1 + (X0 + X) / 2;
  CY = sinp * cx1 + cosp * cy1 + (Y0 + Y) / 2;
  const float ux = (x1 - cx1) / Rx, uy = (y1 - cy1) / Ry;
  const float vx = (-x1 - cx1) / Rx, vy = (-y1 - cy1) / Ry;
  auto clamp1 = [](double v) { return v < -1 ? -1.0 : v > 1 ? 1.0 : v; };
  const double ulen = std::hypot(double(ux), double(uy));
  const double vlen = std::hypot(double(vx), double(vy));
  T1 = std::acos(clamp1(ux / ulen));
  if (uy < 0) T1 = -T1;
  if (T1 < 0) T1 += kTwoPi;
  Delta = std::acos(clamp1((double(ux) * vx + double(uy) * vy) / (ulen * vlen)));
  if (double(ux) * vy - double(uy) * vx < 0) Delta = -Delta;
  return true;
}

// The sweep direction the flag asks for, by whole turns.
double DirectedSweep(double Delta, bool SweepFlag) {
  if (!SweepFlag && Delta > 0) return Delta - kTwoPi;
  if (SweepFlag && Delta < 0) return Delta + kTwoPi;
  return Delta;
}

}  // namespace

void THtPath::CalcArc(float X0, float Y0, float X, float Y, float& Rx, float& Ry, float Phi, bool LargeFlag,
                      bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep) const {
  double t1, delta;
  if (!EndpointToCentre(X0, Y0, X, Y, Rx, Ry, Phi, LargeFlag, SweepFlag, CX, CY, t1, delta)) {
    AStart = ASweep = 0;
    return;
  }
  // Angles as this path class's arcs take them.
  const double a1 = XEllipse(float(t1), Rx, Ry);
  const double a2 = XEllipse(float(t1 + delta), Rx, Ry);
  AStart = float(a1 * kRadToDeg);
  ASweep = float(DirectedSweep(a2 - a1, SweepFlag) * kRadToDeg);
}

void THtPath::Parse(const String& s) {
  TStringParser P(s);
  ParseData(P);
}

void THtPath::Parse(String&& s) {
  // Long path data is handed over rather than copied once more.
  TStringParser P(std::move(s));
  ParseData(P);
}

void THtPath::ParseData(TStringParser& P) {
  P.RaiseException = false;
  Char cmd = 0, lcmd = 0, prevCmd = 0;
  double curX = 0, curY = 0;
  float startX = 0, startY = 0;
  bool figureOpen = false;
  float lastCtrlX = 0, lastCtrlY = 0;
  TPointFArray pts;
  pts.reserve(16);

  auto num = [&P]() { return SingleOrZero(P.ReadNumEx()); };
  auto isCubic = [](Char c) { return c == u'c' || c == u's'; };
  auto isQuad = [](Char c) { return c == u'q' || c == u't'; };
  // Hands the collected curve points to the path.
  auto flush = [&]() {
    if (pts.empty()) return;
    const bool cubic = isCubic(lcmd);
    if (cubic)
      AddBeziers(pts);
    else
      AddQBeziers(pts);
    // The pen stands at the end of the last complete segment; points of a segment cut short
    // by the next command are dropped.
    const size_t per = cubic ? 3 : 2;
    const size_t used = pts.size() / per * per;
    if (used >= 2) {
      lastCtrlX = pts[used - 2].X;
      lastCtrlY = pts[used - 2].Y;
      curX = pts[used - 1].X;
      curY = pts[used - 1].Y;
    } else {
      lastCtrlX = float(curX);
      lastCtrlY = float(curY);
    }
    pts.clear();
  };
  auto subpathStart = [&](float x, float y) {
    if (!figureOpen) {
      startX = x;
      startY = y;
    }
  };

  // A line right after a close starts the next figure at its point (the path makes it a move).
  auto lineStart = [&]() {
    if (!figureOpen && prevCmd == u'z') {
      startX = float(curX);
      startY = float(curY);
    }
  };

  while (true) {
    P.SkipBlanks();
    if (P.Empty()) break;
    const Char* passStart = P.PTail();
    const Char c = P.Current();
    if (!IsLetter(c) && !IsNumberStart(c)) {
      P.Skip(1);
      continue;
    }
    if (IsLetter(c)) {
      if (isCubic(lcmd) || isQuad(lcmd)) flush();
      cmd = c;
      lcmd = Lower(c);
      if (lcmd == u's' || lcmd == u't') {
        const bool smooth = lcmd == u's' ? isCubic(prevCmd) : isQuad(prevCmd);
        if (smooth)
          pts.push_back(TPointF(float(2 * curX - lastCtrlX), float(2 * curY - lastCtrlY)));
        else
          pts.push_back(TPointF(float(curX), float(curY)));
      }
      P.Skip(1);
      P.SkipBlanks();
    } else if (lcmd == u'z' || cmd == 0) {
      // Numbers with no command to repeat: before any command that is an error, after a
      // close they are skipped.
      if (cmd == 0) throw rtl::Exception(String(u"Unknown path command ") + Char(0));
      const Char* before = P.PTail();
      num();
      if (P.PTail() == before) P.Skip(1);
      continue;
    }
    if (lcmd == u'z') {
      if (figureOpen) {
        CloseFigure();
        curX = startX;
        curY = startY;
        figureOpen = false;
        prevCmd = u'z';
        continue;
      }
      prevCmd = u'z';
      continue;
    }
    const double first = num();
    const bool rel = cmd >= u'a';
    switch (lcmd) {
      case u'm': {
        const double y = num();
        if (rel) {
          curX += first;
          curY += y;
        } else {
          curX = first;
          curY = y;
        }
        MoveTo(float(curX), float(curY));
        startX = float(curX);
        startY = float(curY);
        cmd = rel ? u'l' : u'L';
        lcmd = u'l';
        break;
      }
      case u'l': {
        const double y = num();
        if (rel) {
          curX += first;
          curY += y;
        } else {
          curX = first;
          curY = y;
        }
        lineStart();
        LineTo(float(curX), float(curY));
        break;
      }
      case u'h':
        curX = rel ? curX + first : first;
        lineStart();
        LineTo(float(curX), float(curY));
        break;
      case u'v':
        curY = rel ? curY + first : first;
        lineStart();
        LineTo(float(curX), float(curY));
        break;
      case u'c': {
        const double y = num();
        if (!figureOpen && pts.empty()) subpathStart(float(curX), float(curY));
        pts.push_back(rel ? TPointF(float(curX + first), float(curY + y)) : TPointF(float(first), float(y)));
        if (pts.size() % 3 == 0) {
          curX = pts.back().X;
          curY = pts.back().Y;
        }
        break;
      }
      case u's': {
        const double y = num();
        if (pts.size() % 3 == 0 && pts.size() >= 3) {
          const TPointF c2 = pts[pts.size() - 2];
          pts.push_back(TPointF(float(2 * curX - c2.X), float(2 * curY - c2.Y)));
        }
        const TPointF p = rel ? TPointF(float(curX + first), float(curY + y)) : TPointF(float(first), float(y));
        subpathStart(p.X, p.Y);
        pts.push_back(p);
        if (pts.size() % 3 == 0) {
          curX = pts.back().X;
          curY = pts.back().Y;
        }
        break;
      }
      case u'q': {
        const double y = num();
        pts.push_back(rel ? TPointF(float(curX + first), float(curY + y)) : TPointF(float(first), float(y)));
        if (pts.size() % 2 == 0) {
          curX = pts.back().X;
          curY = pts.back().Y;
        }
        break;
      }
      case u't': {
        const double y = num();
        if (pts.size() % 2 == 0 && pts.size() >= 2) {
          const TPointF c1 = pts[pts.size() - 2];
          pts.push_back(TPointF(float(2 * curX - c1.X), float(2 * curY - c1.Y)));
        }
        const TPointF p = rel ? TPointF(float(curX + first), float(curY + y)) : TPointF(float(first), float(y));
        subpathStart(p.X, p.Y);
        pts.push_back(p);
        curX = p.X;
        curY = p.Y;
        break;
      }
      case u'a': {
        float rx = float(first), ry = float(num());
        const float phi = float(num());
        const bool large = P.ReadInt1() == 1;
        const bool sweep = P.ReadInt1() == 1;
        double ex = num(), ey = num();
        if (rel) {
          ex += curX;
          ey += curY;
        }
        const float x0 = float(curX), y0 = float(curY);
        curX = ex;
        curY = ey;
        subpathStart(float(ex), float(ey));
        if (x0 == float(ex) && y0 == float(ey)) break;
        if (rx == 0 || ry == 0) {
          LineTo(float(ex), float(ey));
          break;
        }
        if (phi == 0) {
          float cx, cy, astart, asweep;
          CalcArc(x0, y0, float(ex), float(ey), rx, ry, phi, large, sweep, cx, cy, astart, asweep);
          if (std::isnan(cx) || !std::isfinite(cy) || !std::isfinite(astart) || !std::isfinite(asweep) ||
              !std::isfinite(rx) || !std::isfinite(ry))
            break;
          AddArc(cx - rx, cy - ry, 2 * rx, 2 * ry, astart, asweep, 1);
        } else {
          // A rotated ellipse is no arc record: its curves, rotated about the centre, continue
          // the figure from the current point.
          float cx, cy;
          double t1, delta;
          EndpointToCentre(x0, y0, float(ex), float(ey), rx, ry, phi, large, sweep, cx, cy, t1, delta);
          delta = DirectedSweep(delta, sweep);
          if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(t1) || !std::isfinite(delta) ||
              !std::isfinite(rx) || !std::isfinite(ry))
            break;
          TPointFArray arc;
          ArctoBezier(cx, cy, rx, ry, t1, delta, arc);
          if (arc.size() < 4) break;
          THtMatrixData m;
          m.Reset();
          m.Translate(-cx, -cy);
          m.Rotate(phi);
          m.Translate(cx, cy);
          arc.erase(arc.begin());
          for (TPointF& p : arc) p = m.TransformPoint(p);
          AddBeziers(arc);
        }
        break;
      }
      default:
        throw rtl::Exception(String(u"Unknown path command ") + cmd);
    }
    figureOpen = true;
    prevCmd = lcmd;
    // Every pass consumes text, so no input keeps the loop in place.
    if (P.PTail() == passStart) P.Skip(1);
  }
  if (isCubic(lcmd) || isQuad(lcmd)) flush();
}

}  // namespace qv
