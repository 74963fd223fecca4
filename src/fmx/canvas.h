// The framework canvas over a cairo context: scenes with a clip list, saved clip states, the
// 3 x 3 row-vector matrix, blending, brushes (solid, linear and radial gradients, bitmaps),
// stroke brushes (thickness, dash kinds and custom dashes, joins, caps), path data with its
// string form, rectangles with corners, ellipses, arcs, lines, bitmaps and Clear. It paints on
// any cairo surface: a bitmap's image surface, a window, a printed page.
//
// cairo keeps a context in a lasting error state after a singular or non-finite matrix, a bad
// dash list or a broken path; this layer never hands it one: a matrix that cannot be used
// makes drawing calls do nothing until a usable one is set, bad dashes draw solid, and
// non-finite coordinates are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace fmx {

using rtl::TPointF;
using rtl::TRectF;

class TBitmap;

// Row vectors: x' = x*m11 + y*m21 + m31, y' = x*m12 + y*m22 + m32.
struct TMatrix {
  float m11 = 1, m12 = 0, m13 = 0;
  float m21 = 0, m22 = 1, m23 = 0;
  float m31 = 0, m32 = 0, m33 = 1;

  static TMatrix Identity() { return TMatrix(); }
  static TMatrix CreateScaling(float sx, float sy);
  static TMatrix CreateTranslation(float dx, float dy);
  static TMatrix CreateRotation(float Radians);
  // Self first, then M.
  TMatrix operator*(const TMatrix& M) const;
  TPointF Transform(const TPointF& P) const;
  // The bounding rectangle of R's four transformed corners.
  TRectF TransformRect(const TRectF& R) const;
  // True when the matrix is finite and invertible (cairo can use it).
  bool Usable() const;
  bool Inverse(TMatrix& Result) const;
};

enum class TBrushKind : uint8_t { None, Solid, Gradient, Bitmap };
enum class TGradientStyle : uint8_t { Linear, Radial };
enum class TWrapMode : uint8_t { Tile, TileOriginal, TileStretch };

struct TGradientPoint {
  uint32_t Color = 0;
  float Offset = 0;
};

// Positions are fractions of the filled area's bounds. A radial gradient counts its offsets
// from the rim (0) to the centre (1); its circle is the filled area's bounds, or, when Radius
// is above 0, the circle of that radius whose box has its top-left at Position (pixels),
// scaled by Scale.
struct TRadialTransform {
  TPointF Position{0, 0};
  TPointF Scale{1, 1};
  TPointF RotationCenter{0.5f, 0.5f};
  float Radius = 0;
};

class TGradient {
 public:
  std::vector<TGradientPoint> Points;
  TGradientStyle Style = TGradientStyle::Linear;
  TPointF StartPosition{0, 0};
  TPointF StopPosition{0, 1};
  TRadialTransform RadialTransform;
};

class TBrush {
 public:
  TBrush(TBrushKind AKind, uint32_t AColor) : Kind(AKind), Color(AColor) {}
  virtual ~TBrush() = default;
  TBrushKind Kind;
  uint32_t Color;
  TGradient Gradient;
  const TBitmap* Bitmap = nullptr;  // of a Bitmap brush, not owned
  TWrapMode WrapMode = TWrapMode::Tile;
};

enum class TStrokeDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TStrokeJoin : uint8_t { Miter, Round, Bevel };
enum class TStrokeCap : uint8_t { Flat, Round };

class TStrokeBrush : public TBrush {
 public:
  TStrokeBrush(TBrushKind AKind, uint32_t AColor) : TBrush(AKind, AColor) {}
  float Thickness = 1;
  TStrokeDash Dash = TStrokeDash::Solid;
  TStrokeJoin Join = TStrokeJoin::Miter;
  TStrokeCap Cap = TStrokeCap::Flat;
  // Custom dash lengths in units of the thickness, and the offset in the same units.
  std::vector<float> DashArray;
  float DashOffset = 0;
  // Sets the kind Custom with these lengths.
  void SetCustomDash(const std::vector<float>& Dashes, float Offset);
};

enum class TPathPointKind : uint8_t { MoveTo, LineTo, CurveTo, Close };

struct TPathPoint {
  TPathPointKind Kind = TPathPointKind::MoveTo;
  TPointF Point;
};

enum class TCorner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };
enum class TCornerType : uint8_t { Round, Bevel, InnerRound, InnerLine };
inline constexpr uint8_t AllCorners = 0x0F;

// Path data: MoveTo, LineTo, three points per CurveTo, Close. Its string form is SVG path
// syntax with absolute M, L, C and Z.
class TPathData {
 public:
  void Clear() { FPoints.clear(); }
  bool IsEmpty() const { return FPoints.empty(); }
  int32_t Count() const { return int32_t(FPoints.size()); }
  const TPathPoint& Points(int32_t Index) const { return FPoints[size_t(Index)]; }
  TPointF LastPoint() const;
  void MoveTo(const TPointF& P);
  void LineTo(const TPointF& P);
  void CurveTo(const TPointF& C1, const TPointF& C2, const TPointF& P);
  void ClosePath();
  // Angles in degrees, clockwise on the screen.
  void AddArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle);
  void AddEllipse(const TRectF& R);
  void AddRectangle(const TRectF& R, float XRadius, float YRadius, uint8_t Corners, TCornerType CornerType);
  void AddPath(const TPathData& Path);
  TRectF GetBounds() const;
  void ApplyMatrix(const TMatrix& M);
  rtl::String Data() const;
  // Reads SVG path syntax (all commands, relative and absolute); stops at the first error.
  void SetData(const rtl::String& S);
  // The path on a cairo context (no new_path first).
  void AppendTo(cairo_t* Cr) const;

 private:
  std::vector<TPathPoint> FPoints;
  TPointF FStart;  // of the current figure
};

// A saved clip (and whatever else the context keeps); restoring returns to it.
class TCanvasSaveState {
 public:
  int32_t Depth = 0;
};

class TCanvas {
 public:
  // A canvas on a surface (referenced while the canvas lives); Scale: device pixels per unit.
  explicit TCanvas(cairo_surface_t* ASurface, float AScale = 1);
  // A canvas on an existing context (the caller's, referenced).
  explicit TCanvas(cairo_t* ACr, float AScale = 1);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  cairo_t* Context() const { return FCr; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  float Scale() const { return FScale; }

  // Begins a scene clipped to the union of ClipRects (device pixels; none: no clip). Scenes
  // nest only by count; EndScene of the outermost undoes every state and clip.
  bool BeginScene(const std::vector<TRectF>* ClipRects = nullptr);
  void EndScene();
  int32_t BeginSceneCount() const { return FSceneCount; }

  TCanvasSaveState* SaveState();
  // Returns to State and frees it (every state saved after it is dropped as well).
  void RestoreState(TCanvasSaveState* State);
  void IntersectClipRect(const TRectF& R);
  // Blurs what the canvas's surface holds inside R (device pixels after the current matrix's
  // translation) with a box blur of Radius pixels run three times, near a Gaussian; nothing
  // on a surface that is not an image.
  void BlurRect(const TRectF& R, float Radius);
  // Clips to the exact outline.
  void IntersectClipPath(const TPathData& Path, bool Winding);

  const TMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TMatrix& M);
  // M first, then the current matrix.
  void MultiplyMatrix(const TMatrix& M);

  bool Blending() const { return FBlending; }
  void SetBlending(bool Value) { FBlending = Value; }

  TBrush Fill{TBrushKind::Solid, 0xFF000000};
  TStrokeBrush Stroke{TStrokeBrush(TBrushKind::Solid, 0xFF000000)};

  void FillPath(const TPathData& Path, float Opacity, const TBrush* Brush = nullptr, bool Winding = true);
  void DrawPath(const TPathData& Path, float Opacity, const TStrokeBrush* Brush = nullptr);
  void DrawLine(const TPointF& P1, const TPointF& P2, float Opacity, const TStrokeBrush* Brush = nullptr);
  void FillEllipse(const TRectF& R, float Opacity, const TBrush* Brush = nullptr);
  void DrawEllipse(const TRectF& R, float Opacity, const TStrokeBrush* Brush = nullptr);
  void DrawArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle, float Opacity,
               const TStrokeBrush* Brush = nullptr);
  void FillRect(const TRectF& R, float XRadius, float YRadius, uint8_t Corners, float Opacity,
                const TBrush* Brush = nullptr, TCornerType CornerType = TCornerType::Round);
  void DrawRect(const TRectF& R, float XRadius, float YRadius, uint8_t Corners, float Opacity,
                const TStrokeBrush* Brush = nullptr, TCornerType CornerType = TCornerType::Round);
  // HighSpeed: nearest-neighbour sampling.
  void DrawBitmap(const TBitmap& Bitmap, const TRectF& SrcRect, const TRectF& DstRect, float Opacity,
                  bool HighSpeed = false);
  // Every pixel in the clip becomes Color (alpha included).
  void Clear(uint32_t Color);
  // Winding or even-odd test in user coordinates (the path as given, no matrix).
  static bool PtInPath(const TPointF& P, const TPathData& Path, bool Winding = true);

  // Applies the canvas matrix to the context; false when it cannot be used (nothing drawn).
  bool Prepare();

 private:
  void Init(float AScale);
  cairo_pattern_t* MakePattern(const TBrush& Brush, const TRectF& Bounds, float Opacity) const;
  void FillCurrent(const TBrush& Brush, const TRectF& Bounds, float Opacity, bool Winding);
  void StrokeCurrent(const TStrokeBrush& Brush, const TRectF& Bounds, float Opacity);

  cairo_t* FCr = nullptr;
  int32_t FWidth = 0, FHeight = 0;
  float FScale = 1;
  int32_t FSceneCount = 0;
  int32_t FDepth = 0;  // cairo saves made by scenes and states
  std::vector<std::unique_ptr<TCanvasSaveState>> FStates;
  TMatrix FMatrix;
  bool FBlending = true;
};

// Packs 8-bit channels; the layer's colours are 32-bit ARGB.
inline uint32_t MakeColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
}

}  // namespace fmx
