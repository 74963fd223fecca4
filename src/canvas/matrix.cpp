// Affine matrices: the record's operations with their flag short cuts, the object wrapper and
// the save/restore stack.
#include "canvas/matrix.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/fast_string.h"
#include "foundation/number_routines.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

constexpr float kNear = 1e-4f;          // general near-equality of coefficients with 0 or 1
constexpr float kOffDiagonal = 1e-6f;   // a rotation/shear coefficient counts as zero below this
constexpr double kDegToRad = 0.017453292519943295;

inline bool NearZero(float v) { return std::fabs(v) <= kNear; }
inline bool NearOne(float v) { return std::fabs(v - 1.0f) <= kNear; }

// The cosine and sine of an angle in degrees, the radians rounded to a single first.
void SinCosDeg(float AAngle, float& s, float& c) {
  // The rounding leaves small residues: at 180 degrees the sine is about -8.7e-8 rather than 0.
  // That is below kOffDiagonal, so UpdateFlags files a half turn under mfNegativeScale, not
  // mfRotation.
  const float rad = static_cast<float>(AAngle * kDegToRad);
  const long double r = rad;
  s = static_cast<float>(std::sin(r));
  c = static_cast<float>(std::cos(r));
}

String Short4(float v) { return FloatToShortStr(v, 4); }

}  // namespace

void THtMatrixData::Init(float a11_, float a12_, float a21_, float a22_, float a31_, float a32_) {
  Data[0] = a11_;
  Data[1] = a12_;
  Data[2] = a21_;
  Data[3] = a22_;
  Data[4] = a31_;
  Data[5] = a32_;
  UpdateFlags();
}

// A positive angle turns the x axis towards the y axis: at 90 degrees (1, 0) maps to (0, 1).
void THtMatrixData::CreateRotation(float AAngle) {
  float s, c;
  SinCosDeg(AAngle, s, c);
  Init(c, s, -s, c, 0, 0);
}

void THtMatrixData::Reset() {
  Data[0] = 1;
  Data[1] = 0;
  Data[2] = 0;
  Data[3] = 1;
  Data[4] = 0;
  Data[5] = 0;
  Flags = mfIdentity;
}

void THtMatrixData::Multiply(const THtMatrixData& M) {
  // The flag decides, not the exact values, so an M within the tolerances of UpdateFlags is
  // dropped whole, tiny offset included.
  if (M.Flags == mfIdentity) return;
  // The translation of M mapped through the old linear part, then the old offset.
  const float t31 = M.a31() * a11() + a31() + M.a32() * a21();
  const float t32 = M.a31() * a12() + a32() + M.a32() * a22();
  // Both sums are taken before either offset is stored, and before the switch overwrites the
  // linear part they read. With M moving by 10 in x and an old scale of 2 with offset 5, the new
  // offset is 10 * 2 + 5 = 25.
  a31() = t31;
  a32() = t32;
  switch (M.Flags) {
    case mfTranslation:
      // The linear part is unchanged, so a scale or rotation keeps its flag.
      if (Flags == mfIdentity) Flags = mfTranslation;
      break;
    case mfScale:
    case mfNegativeScale: {
      // M's factors multiply the rows here, while Scale multiplies the columns: this scaling
      // happens before the old matrix, that one after it.
      a12() = M.a11() * a12();
      a21() = M.a22() * a21();
      a11() = M.a11() * a11();
      a22() = M.a22() * a22();
      // Two scales can cancel, as 2 and 0.5 do, so an already scaled or rotated matrix is
      // classified afresh.
      if (Flags == mfIdentity || Flags == mfTranslation)
        Flags = (a11() < -1e-8f || a22() < -1e-8f) ? mfNegativeScale : mfScale;
      else
        UpdateFlags();
      break;
    }
    default: {
      // Each new coefficient needs two old ones, hence the copies.
      const float t11 = a11(), t12 = a12(), t21 = a21(), t22 = a22();
      a11() = M.a11() * t11 + M.a12() * t21;
      a12() = M.a11() * t12 + M.a12() * t22;
      a21() = M.a21() * t11 + M.a22() * t21;
      a22() = M.a21() * t12 + M.a22() * t22;
      UpdateFlags();
      break;
    }
  }
}

// Replaces the matrix by its adjugate, which is the inverse still multiplied by the determinant.
// Flags are not touched; Inverse sets them after dividing.
void THtMatrixData::Adjoint() {
  const float t11 = a11(), t12 = a12(), t21 = a21(), t22 = a22(), t31 = a31(), t32 = a32();
  a11() = t22;
  a12() = -t12;
  a21() = -t21;
  a22() = t11;
  a31() = t21 * t32 - t31 * t22;
  a32() = t31 * t12 - t11 * t32;
}

bool THtMatrixData::Inverse() {
  // Singular is judged relative to the size of the linear part, so that a small but valid
  // scale (0.001, 0.005) inverts, while a rank-deficient matrix does not.
  const float det = a11() * a22() - a12() * a21();
  // A scale of 0.001 in both directions has a determinant of 1e-6 against a bound of 1e-12 and
  // inverts; scales of 1 and 1e-7 give 1e-7 against 1e-6 and count as singular.
  const float size = std::max({std::fabs(a11()), std::fabs(a12()), std::fabs(a21()), std::fabs(a22())});
  const bool singular = !std::isfinite(det) || !std::isfinite(a31()) || !std::isfinite(a32()) ||
                        !(std::fabs(det) > 1e-6f * size * size) || det == 0;
  if (!singular) {
    // Works on a copy, because the division can still overflow and a half-inverted matrix must not
    // be left behind.
    THtMatrixData r = *this;
    r.Adjoint();
    bool finite = true;
    for (float& v : r.Data) {
      v /= det;
      finite = finite && std::isfinite(v);
    }
    if (finite) {
      *this = r;
      UpdateFlags();
      return true;
    }
  }
  // On failure the old matrix is lost and identity takes its place, so a caller that needs the
  // original must keep a copy.
  Reset();
  return false;
}

// Moves the result of the mapping, so the offset is not scaled or rotated by the matrix, unlike a
// translation passed to Multiply.
void THtMatrixData::Translate(float dx, float dy) {
  a31() += dx;
  a32() += dy;
  if (Flags == mfIdentity && !(NearZero(dx) && NearZero(dy))) Flags = mfTranslation;
}

// Applied after the existing mapping, which is why the offset is scaled too: Scale(2, 3) turns an
// offset of (5, 1) into (10, 3).
void THtMatrixData::Scale(float ScaleX, float ScaleY) {
  a11() *= ScaleX;
  a21() *= ScaleX;
  a31() *= ScaleX;
  a12() *= ScaleY;
  a22() *= ScaleY;
  a32() *= ScaleY;
  UpdateFlags();
}

void THtMatrixData::Rotate(float Angle) {
  THtMatrixData r;
  r.CreateRotation(Angle);
  // Multiplying the rotation by the old matrix, and not the reverse, makes the rotation act last,
  // as Translate and Scale do.
  r.Multiply(*this);
  *this = r;
}

TPointF THtMatrixData::TransformPoint(const TPointF& P) const {
  return {P.X * a11() + P.Y * a21() + a31(), P.X * a12() + P.Y * a22() + a32()};
}

TPoint THtMatrixData::TransformPoint(const TPoint& P) const {
  const TPointF f = TransformPoint(TPointF(float(P.X), float(P.Y)));
  // Halves to even (the default rounding mode); values outside the integer range clamp.
  auto round = [](float v) -> int32_t {
    const double r = std::nearbyint(double(v));
    // The negated test also catches NaN, which becomes 0; 2.5 rounds to 2 and 3.5 to 4.
    if (!(r >= -2147483648.0)) return r != r ? 0 : INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return int32_t(r);
  };
  return {round(f.X), round(f.Y)};
}

// Gives the bounding box of the mapped rectangle, with the flag choosing the cheapest way. A
// quarter turn takes (0, 0, 2, 1) to about (-1, 0, 0, 2).
TRectF THtMatrixData::TransformRect(const TRectF& R) const {
  switch (Flags) {
    case mfIdentity:
      return R;
    case mfTranslation:
      return {R.Left + a31(), R.Top + a32(), R.Right + a31(), R.Bottom + a32()};
    case mfScale:
      return {R.Left * a11() + a31(), R.Top * a22() + a32(), R.Right * a11() + a31(), R.Bottom * a22() + a32()};
    default: {
      const TPointF p1 = TransformPoint(TPointF(R.Left, R.Top));
      const TPointF p2 = TransformPoint(TPointF(R.Right, R.Bottom));
      TRectF res(p1.X, p1.Y, p2.X, p2.Y);
      // A negative factor swaps the edges, so they are put back in order before use.
      if (res.Left > res.Right) std::swap(res.Left, res.Right);
      if (res.Top > res.Bottom) std::swap(res.Top, res.Bottom);
      if (NearZero(a12()) && NearZero(a21())) return res;
      const TPointF p3 = TransformPoint(TPointF(R.Left, R.Bottom));
      const TPointF p4 = TransformPoint(TPointF(R.Right, R.Top));
      res.Left = std::min({res.Left, p3.X, p4.X});
      res.Top = std::min({res.Top, p3.Y, p4.Y});
      res.Right = std::max({res.Right, p3.X, p4.X});
      res.Bottom = std::max({res.Bottom, p3.Y, p4.Y});
      return res;
    }
  }
}

float THtMatrixData::XScale() const { return std::fabs(a11()) + std::fabs(a12()); }
float THtMatrixData::YScale() const { return std::fabs(a21()) + std::fabs(a22()); }

// Tests run from the most general class to the simplest and the first match wins. A flag therefore
// does not rule out the simpler parts: a scale of 2 with offset (5, 5) is mfScale, and users of
// that flag must still apply the offset.
void THtMatrixData::UpdateFlags() {
  if (std::fabs(a12()) > kOffDiagonal || std::fabs(a21()) > kOffDiagonal)
    Flags = mfRotation;
  else if (a11() < -1e-7f || a22() < -1e-7f)
    Flags = mfNegativeScale;
  else if (!NearOne(a11()) || !NearOne(a22()))
    Flags = mfScale;
  else if (NearZero(a31()) && NearZero(a32()))
    Flags = mfIdentity;
  else
    Flags = mfTranslation;
}

String THtMatrixData::AsString(bool UsePX) const {
  TFastString b(64);
  auto num = [&b](float v) { b.Add(double(v), 4, false); };
  const bool scaled = Flags == mfScale || Flags == mfNegativeScale;
  // A scale with any nonzero offset takes the matrix form, so the translate and scale texts below
  // never appear together. Identity gives an empty string.
  if (Flags == mfRotation || (scaled && (a31() != 0 || a32() != 0))) {
    b.Add(u"matrix(");
    for (int i = 0; i < 6; ++i) {
      if (i) b.AddChar(u',');
      num(Data[i]);
    }
    b.AddChar(u')');
    return b.AsString();
  }
  if (!NearZero(a31()) || !NearZero(a32())) {
    b.Add(u"translate(");
    num(a31());
    b.Add(UsePX ? u"px," : u",");
    num(a32());
    b.Add(UsePX ? u"px)" : u")");
  }
  if (scaled) {
    b.Add(u" scale(");
    num(a11());
    b.AddChar(u',');
    num(a22());
    b.AddChar(u')');
  }
  return b.AsString();
}

String THtMatrixData::AsStringScaleRotate() const {
  if (Flags == mfRotation)
    return u"matrix(" + Short4(a11()) + u"," + Short4(a12()) + u"," + Short4(a21()) + u"," + Short4(a22()) +
           u",0,0)";
  if (!NearOne(a11()) || !NearOne(a22())) return u" scale(" + Short4(a11()) + u"," + Short4(a22()) + u")";
  return String();
}

// The length of the mapped x unit vector; a11 = 3 and a12 = 4 give 5. The y direction is not
// considered.
float THtMatrixData::ScaleFactor() const { return std::hypot(a11(), a12()); }

bool THtMatrixData::SameScaleRotate(const THtMatrixData* M) const {
  // Only the linear part is compared, so matrices differing just in offset are the same; a NaN
  // makes them differ.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(Data[i] - M->Data[i]) <= 1e-6f)) return false;
  return true;
}

// ---- THtCustomMatrix

THtCustomMatrix* THtCustomMatrix::CreateScaled(float ScaleX, float ScaleY) {
  return new THtCustomMatrix(ScaleX, 0, 0, ScaleY, 0, 0);
}

THtCustomMatrix* THtCustomMatrix::CreateRotation(float AAngle) {
  float s, c;
  SinCosDeg(AAngle, s, c);
  return new THtCustomMatrix(c, s, -s, c, 0, 0);
}

// Negative when the matrix mirrors: scales of -1 and 1 give -1.
float THtCustomMatrix::Determinant() const { return Matrix.a11() * Matrix.a22() - Matrix.a12() * Matrix.a21(); }

// The caller owns the new object.
THtCustomMatrix* THtCustomMatrix::Clone() const {
  auto* m = new THtCustomMatrix();
  m->Matrix = Matrix;
  return m;
}

String THtCustomMatrix::AsString(bool UsePX) const {
  const THtMatrixData& d = Matrix;
  if (d.Flags == mfRotation) {
    String s = u"matrix(";
    for (int i = 0; i < 6; ++i) {
      if (i) s += u',';
      s += Short4(d.Data[i]);
    }
    return s + u")";
  }
  String s;
  if (!NearZero(d.a31()) || !NearZero(d.a32())) {
    const String px = UsePX ? u"px" : u"";
    s = u" translate(" + Short4(d.a31()) + px + u"," + Short4(d.a32()) + px + u")";
  }
  // Written after translate because CSS applies the rightmost function first, which leaves the
  // offset unscaled as in the matrix.
  if (!NearOne(d.a11()) || !NearOne(d.a22())) s += u" scale(" + Short4(d.a11()) + u"," + Short4(d.a22()) + u")";
  return s;
}

// ---- THtCustomMatrixStack

THtCustomMatrixStack::THtCustomMatrixStack(bool AOwnsObjects)
    : THtObjectList(AOwnsObjects), CurrentMatrix(new THtCustomMatrix()) {}

THtCustomMatrixStack::~THtCustomMatrixStack() {
  // CurrentMatrix is not in the list, so it is freed here whatever AOwnsObjects says.
  delete CurrentMatrix;
  CurrentMatrix = nullptr;
}

void THtCustomMatrixStack::SaveState() {
  // The copy is made first, so a failure leaves the stack as it was. The current object itself
  // goes into the list and the copy becomes current; a pointer taken earlier now refers to the
  // saved state.
  std::unique_ptr<THtCustomMatrix> copy(CurrentMatrix->Clone());
  Add(CurrentMatrix);
  CurrentMatrix = copy.release();
}

void THtCustomMatrixStack::RestoreState() {
  rtl::Assert(Count() > 0);
  auto* saved = static_cast<THtCustomMatrix*>(Last());
  // Takes the matrix out of the list without freeing it, since it becomes the current one.
  // Pointers to the previous CurrentMatrix are invalid afterwards.
  Extract(saved);
  delete CurrentMatrix;
  CurrentMatrix = saved;
}

}  // namespace qv
