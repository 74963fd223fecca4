// Affine matrices of the canvas: the record every transformation is held in, an object
// wrapping one record, and the save/restore stack used while replaying recorded pages.
// Row-vector convention: (x, y) maps to (x*a11 + y*a21 + a31, x*a12 + y*a22 + a32).
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/object_list.h"
#include "rtl/classref.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

// Exactly one applies to a matrix; kept current by every operation that changes Data.
enum THtMatrixFlag : uint8_t { mfIdentity, mfTranslation, mfScale, mfNegativeScale, mfRotation };

struct THtMatrixData {
  // a11, a12, a21, a22, a31, a32; matrix(a, b, c, d, e, f) in CSS/SVG terms.
  float Data[6] = {0, 0, 0, 0, 0, 0};
  THtMatrixFlag Flags = mfIdentity;

  float& a11() { return Data[0]; }
  float& a12() { return Data[1]; }
  float& a21() { return Data[2]; }
  float& a22() { return Data[3]; }
  float& a31() { return Data[4]; }
  float& a32() { return Data[5]; }
  float a11() const { return Data[0]; }
  float a12() const { return Data[1]; }
  float a21() const { return Data[2]; }
  float a22() const { return Data[3]; }
  float a31() const { return Data[4]; }
  float a32() const { return Data[5]; }

  void Init(float a11, float a12, float a21, float a22, float a31, float a32);
  void CreateRotation(float AAngle);
  // Self := M x Self: a point is mapped by M first, then by the old Self.
  void Multiply(const THtMatrixData& M);
  void Reset();
  void Adjoint();
  bool Inverse();
  void Translate(float dx, float dy);
  void Scale(float ScaleX, float ScaleY);
  void Rotate(float Angle);
  TPointF TransformPoint(const TPointF& P) const;
  TPoint TransformPoint(const TPoint& P) const;
  TRectF TransformRect(const TRectF& R) const;
  float XScale() const;
  float YScale() const;
  bool HasRotation() const { return Flags == mfRotation; }
  String AsString(bool UsePX) const;
  String AsStringScaleRotate() const;
  void UpdateFlags();
  float ScaleFactor() const;
  bool SameScaleRotate(const THtMatrixData* M) const;

  static THtMatrixData Identity() {
    THtMatrixData m;
    m.Reset();
    return m;
  }
};
using PHtMatrixData = THtMatrixData*;

class THtCustomMatrix : public TObject {
 public:
  THtMatrixData Matrix;

  THtCustomMatrix() { Matrix.Reset(); }
  THtCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy) {
    Matrix.Init(m11, m12, m21, m22, dx, dy);
  }
  static THtCustomMatrix* CreateScaled(float ScaleX, float ScaleY);
  static THtCustomMatrix* CreateRotation(float AAngle);

  void Reset() { Matrix.Reset(); }
  void Translate(float dx, float dy) { Matrix.Translate(dx, dy); }
  void Scale(float ScaleX, float ScaleY) { Matrix.Scale(ScaleX, ScaleY); }
  void Rotate(float Angle) { Matrix.Rotate(Angle); }
  bool Inverse() { return Matrix.Inverse(); }
  TPointF TransformPoint(const TPointF& P) const { return Matrix.TransformPoint(P); }
  TRectF TransformRect(const TRectF& R) const { return Matrix.TransformRect(R); }
  bool HasRotation() const { return Matrix.HasRotation(); }
  String AsStringScaleRotate() const { return Matrix.AsStringScaleRotate(); }
  float Determinant() const;
  bool IsIdentity() const { return Matrix.Flags == mfIdentity; }
  THtCustomMatrix* Clone() const;
  void Multiply(const THtCustomMatrix& M) { Matrix.Multiply(M.Matrix); }
  void MultiplyData(const THtMatrixData& Data) { Matrix.Multiply(Data); }
  void Assign(const THtCustomMatrix& M) { Matrix = M.Matrix; }
  void GetMatrixData(THtMatrixData& Data) const { Data = Matrix; }
  // Differs from the record's text: a scaled and translated matrix gives translate then scale.
  String AsString(bool UsePX) const;
};

using THtMatrixClass = rtl::TClassRef<THtCustomMatrix>;

// Saved matrices are THtCustomMatrix objects; CurrentMatrix is owned by the stack.
class THtCustomMatrixStack : public THtObjectList {
 public:
  THtCustomMatrix* CurrentMatrix;

  explicit THtCustomMatrixStack(bool AOwnsObjects);
  ~THtCustomMatrixStack() override;
  void Multiply(const THtMatrixData& M) { CurrentMatrix->Matrix.Multiply(M); }
  void SaveState();
  // Raises an assertion failure when nothing was saved.
  void RestoreState();
};

}  // namespace qv
