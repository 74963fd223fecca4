// Element transforms as geometry sees them: the CSS transform of an element as an affine map
// of document coordinates (about its transform origin), and the bounding rectangle of a box
// under the transforms of itself and its ancestors.
#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "layout/element.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

constexpr float kPi = 3.14159265358979f;

// The map of one item, in the coordinates of the border box's origin.
TAffine ItemMap(const TTransformItem& I, float W, float H) {
  TAffine m;
  auto arg = [&](size_t i, float base, float def) {
    if (i >= I.Args.size()) return def;
    TMeasure a = I.Args[i];
    if (a.FMUnit == muPercent) return rtl::ClampLength(a.FValue * base / 100);
    if (a.FMUnit == muNone || a.FMUnit == muDeg) return rtl::ClampLength(a.FValue);
    return rtl::ClampLength(a.Px());
  };
  switch (I.Kind) {
    case ttTranslate:
    case ttTranslate3d:
      m.E = arg(0, W, 0);
      m.F = arg(1, H, 0);
      break;
    case ttTranslateX: m.E = arg(0, W, 0); break;
    case ttTranslateY: m.F = arg(0, H, 0); break;
    case ttRotate: {
      float deg = arg(0, 0, 0);
      float s = std::sin(deg * kPi / 180), c = std::cos(deg * kPi / 180);
      m.A = c; m.B = s; m.C = -s; m.D = c;
      // rotate(a, x, y) turns about (x, y) of the box.
      if (I.Args.size() >= 3) {
        const float x = arg(1, W, 0), y = arg(2, H, 0);
        m.E = x - c * x + s * y;
        m.F = y - s * x - c * y;
      }
      break;
    }
    case ttRotateX: m.D = std::cos(arg(0, 0, 0) * kPi / 180); break;
    case ttScale: m.A = arg(0, 0, 1); m.D = arg(1, 0, m.A); break;
    case ttScaleX: m.A = arg(0, 0, 1); break;
    case ttScaleY: m.D = arg(0, 0, 1); break;
    case ttMatrix:
      if (I.Args.size() >= 6) {
        m.A = arg(0, 0, 1); m.B = arg(1, 0, 0); m.C = arg(2, 0, 0);
        m.D = arg(3, 0, 1); m.E = arg(4, 0, 0); m.F = arg(5, 0, 0);
      }
      break;
    default:
      break;
  }
  return m;
}

}  // namespace

rtl::TPointF TAffine::Map(rtl::TPointF P) const {
  return rtl::TPointF(A * P.X + C * P.Y + E, B * P.X + D * P.Y + F);
}

TAffine TAffine::Then(const TAffine& O) const {
  // O applied after this.
  TAffine r;
  r.A = O.A * A + O.C * B;
  r.B = O.B * A + O.D * B;
  r.C = O.A * C + O.C * D;
  r.D = O.B * C + O.D * D;
  r.E = O.A * E + O.C * F + O.E;
  r.F = O.B * E + O.D * F + O.F;
  return r;
}

namespace {

// A scale by 0 along either axis flattens the box to nothing.
bool Degenerate(const TTransform& T) {
  for (const TTransformItem& I : T.Items) {
    if (I.Kind != ttScale && I.Kind != ttScaleX && I.Kind != ttScaleY) continue;
    for (size_t i = 0; i < I.Args.size() && i < 2; ++i)
      if (I.Args[i].FValue == 0) return true;
  }
  return false;
}

}  // namespace

bool TElement::TransformMap(TAffine& M) { return TransformMapAt(GetSurfaceLeft(), GetSurfaceTop(), M, nullptr); }

bool TElement::TransformMapAt(float DX, float DY, TAffine& M, bool* Flat) {
  if (!FStyle || IsText() || !HasTransform(*FStyle)) return false;
  TTransform t;
  GetTransform(*FStyle, t, true);
  if (t.Items.empty()) return false;
  if (Flat) *Flat = Degenerate(t);
  rtl::TRectF b = BorderRect();
  b = rtl::TRectF(b.Left + DX, b.Top + DY, b.Right + DX, b.Bottom + DY);
  const float w = b.Width(), h = b.Height();
  t.RefWidth = w;
  t.RefHeight = h;
  auto origin = [](const TMeasure& m, float lo, float size, TMeasureFlag low, TMeasureFlag high) {
    if (m.Flags.Contains(low)) return lo;
    if (m.Flags.Contains(high)) return lo + size;
    if (m.Flags.Contains(mfCenter)) return lo + size / 2;
    if (m.FMUnit == muPercent) return lo + rtl::ClampLength(m.FValue * size / 100);
    TMeasure c = m;
    return lo + rtl::ClampLength(c.Px());
  };
  const float ox = origin(t.OriginX, b.Left, w, mfLeft, mfRight);
  const float oy = origin(t.OriginY, b.Top, h, mfTop, mfBottom);
  TAffine m;
  m.E = -ox;
  m.F = -oy;
  // The last function applies first to a point.
  for (size_t i = t.Items.size(); i-- > 0;) m = m.Then(ItemMap(t.Items[i], w, h));
  TAffine back;
  back.E = ox;
  back.F = oy;
  M = m.Then(back);
  return true;
}

rtl::TRectF TElement::GetBoundingClientRect() {
  rtl::TRectF r = BorderRect();
  float dx = GetSurfaceLeft(), dy = GetSurfaceTop();
  r = rtl::TRectF(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  rtl::TPointF p[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  bool any = false;
  // Own transform first, then each ancestor's; the walk is bounded by the depth limit.
  int32_t n = 0;
  for (TElement* e = this; e && n <= MaxElementDepth + 1; e = e->GetParent(), ++n) {
    TAffine m;
    if (!e->TransformMap(m)) continue;
    any = true;
    for (rtl::TPointF& q : p) q = m.Map(q);
  }
  if (!any) return r;
  float l = p[0].X, t = p[0].Y, rr = p[0].X, bb = p[0].Y;
  for (const rtl::TPointF& q : p) {
    l = std::min(l, q.X);
    t = std::min(t, q.Y);
    rr = std::max(rr, q.X);
    bb = std::max(bb, q.Y);
  }
  return rtl::TRectF(rtl::ClampLength(l), rtl::ClampLength(t), rtl::ClampLength(rr), rtl::ClampLength(bb));
}

}  // namespace qv
