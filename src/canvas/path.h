// Vector paths: the abstract path every canvas back end implements, and the record-list path
// that keeps one record per building call. The record path's SVG text (AsString) is also the
// storage form of recorded paths, read back with Parse.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/matrix.h"
#include "foundation/object.h"
#include "rtl/classref.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class THtCanvas;
class THtPen;
class THtCustomPath;

using TPointFArray = std::vector<TPointF>;
using TSingleArray = std::vector<float>;

enum THtPathRecKind : uint8_t {
  prMoveTo, prLineTo, prCurveTo, prArc, prStartFigure, prCloseFigure, prEllipse, prQCurveto, prPolyline
};

struct THtPathRec {
  THtPathRecKind Kind = prMoveTo;
  TPointF Point;        // target of prMoveTo / prLineTo
  TPointFArray Points;  // prCurveTo: triples; prArc: (X,Y),(w,h),(Start,Sweep); prEllipse: (X,Y),(w,h)
};
using PHtPathRec = THtPathRec*;

class TStringParser;

class THtPath : public TObject {
 public:
  explicit THtPath(bool AForClip);
  ~THtPath() override;
  THtPath(const THtPath&) = delete;
  THtPath& operator=(const THtPath&) = delete;

  virtual bool GetFillModeWinding() const { return FFillModeWindings; }
  virtual void SetFillModeWinding(bool Value) { FFillModeWindings = Value; }
  bool FillModeWinding() const { return GetFillModeWinding(); }

  // Parametric to polar angle (radians) of an ellipse with radii Rx, Ry; back ends whose
  // arcs take parametric angles override it to return Angle unchanged.
  virtual float XEllipse(float Angle, float Rx, float Ry) const;

  virtual void BeginPath() {}
  virtual void EndPath() {}
  virtual void Clear() = 0;
  virtual THtPath* Clone() const = 0;
  virtual void StartFigure() {}
  virtual void CloseFigure() {}
  virtual void AddLine(float x1, float y1, float x2, float y2);
  virtual void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) = 0;
  virtual void AddRectangle(float X, float Y, float w, float h);
  virtual void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY);
  virtual void AddBeziers(const TPointFArray& Points) {}
  virtual void AddQBeziers(const TPointFArray& Points);
  virtual void AddPath(const THtPath* APath) = 0;
  virtual void GetBounds(TRectF& R, const THtMatrixData* M) const = 0;
  virtual void Transform(const THtMatrixData& M) = 0;
  virtual void MoveTo(float CX, float CY) = 0;
  virtual void LineTo(float X, float Y) = 0;
  virtual void AddEllipse(float X, float Y, float w, float h);
  // SVG path data; appends to the path.
  virtual void Parse(const String& s);
  void Parse(String&& s);
  virtual bool Empty() const { return false; }
  virtual String AsString() const;

  // The arc without its (ignored) pen width, as the font and picture code call it.
  void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
    AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
  }
  void AddRectangle(const TRectF& R) { AddRectangle(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  void AddRoundRect(const TRectF& R, float RadiusX, float RadiusY) {
    AddRoundRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, RadiusX, RadiusY);
  }

  THtCustomPath* CustomPath() const { return FCustomPath; }
  bool ForClip() const { return FForClip; }

  // Arc geometry. XCircle: polar to parametric; angles in radians unless named.
  static float XCircle(float Angle, float Rx, float Ry);
  static void ArctoBezier(float CX, float CY, float RX, float RY, double StartAngle, double SweepAngle,
                          TPointFArray& Pts);
  static TPointF GetPositionForAngle(double Angle, const TPointF& Center, float RadiusX, float RadiusY);
  // SVG endpoint arc to centre form; angles as this path class's XEllipse gives them.
  void CalcArc(float X0, float Y0, float X, float Y, float& Rx, float& Ry, float Phi, bool LargeFlag,
               bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep) const;

 protected:
  // Reads the path data the parser holds.
  void ParseData(TStringParser& P);
  bool FForClip;
  bool FFillModeWindings = false;
  THtCustomPath* FCustomPath = nullptr;  // freed by ~THtPath when it is another object
};

using THtPathClass = rtl::TClassRef<THtPath>;

class THtCustomPath : public THtPath {
 public:
  explicit THtCustomPath(bool AForClip = false);

  float Tolerance = 0.000001f;

  void Clear() override;
  THtPath* Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
  void AddRectangle(float X, float Y, float w, float h) override;
  void AddBeziers(const TPointFArray& Points) override;
  void AddPath(const THtPath* APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(float CX, float CY) override;
  void LineTo(float X, float Y) override;
  void AddEllipse(float X, float Y, float w, float h) override;
  bool Empty() const override { return FCount == 0; }
  String AsString() const override;
  virtual bool ContainsPoint(float x, float y) const;

  using THtPath::AddArc;
  using THtPath::AddRectangle;

  PHtPathRec Add();
  PHtPathRec GetRec(int32_t Index) { return &FRecs[Index]; }
  const THtPathRec* GetRec(int32_t Index) const { return &FRecs[Index]; }
  const THtPathRec& Recs(int32_t Index) const { return FRecs[Index]; }
  int32_t Count() const { return FCount; }

  void Translate(float dx, float dy);
  TPointF LastPoint() const;
  bool IsRect() const;
  bool HasCurves() const;
  void Assign(const THtCustomPath& ASource);
  // Appends a polygonal version of the path to Res (an existing, empty path).
  void Flatten(float Tolerance, THtCustomPath& Res) const;
  void DrawPath(THtCanvas& Canvas, THtPen* Pen) const;

 protected:
  std::vector<THtPathRec> FRecs;  // capacity; the records in use are the first FCount
  int32_t FCount = 0;
};

}  // namespace qv
