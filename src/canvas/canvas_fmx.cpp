/*
 * Implements the screen canvas on a platform canvas: the class object hands out tool classes and
 * answers font, measuring and hit-test queries, and the canvas object draws. BeginScene picks the
 * target (bitmap canvas or given canvas), records its base matrix in InitialMatrix, reuses
 * scrolled pixels where it can and sets the clip; EndScene closes that bracket. Drawing calls turn
 * foreign pens, brushes and paths into screen ones first, then pass them to the platform canvas.
 * FCurrentMatrix holds the transform without the base, so device coordinates come from applying
 * FCurrentMatrix and then InitialMatrix. SaveState and RestoreState must pair up, since each works
 * on a local stack as well as the base class.
 */
#include "canvas/canvas_fmx.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "canvas/fmx_images.h"
#include "canvas/meta_canvas_fmx.h"
#include "canvas/meta_records.h"
#include "canvas/path_geometry.h"

namespace qv {

// Carries over the two axis rows and the translation row (m31, m32) value by value.
// FromPlatformMatrix is the reverse, so a matrix goes there and back unchanged apart from any
// narrowing of the number type.
fmx::TMatrix ToPlatformMatrix(const THtMatrixData& M) {
  fmx::TMatrix R;
  R.m11 = M.a11();
  R.m12 = M.a12();
  R.m21 = M.a21();
  R.m22 = M.a22();
  R.m31 = M.a31();
  R.m32 = M.a32();
  return R;
}

THtMatrixData FromPlatformMatrix(const fmx::TMatrix& M) {
  THtMatrixData R;
  R.Init(M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
  return R;
}

// Replaces what the list held instead of appending to it.
void GetSystemFontList(TStringList& List) {
  List.Clear();
  for (const String& S : fmx::GetSystemFontNames()) List.Add(S);
}

// ---------------------------------------------------------------------------------------
// The class side

namespace {

class THtCanvasFMXClass : public THtCanvasClass {
 public:
  using THtCanvasClass::THtCanvasClass;
  THtCanvas* Create() const override { return new THtCanvasFMX(); }
  // The list is created on the first call and shared by later ones, so callers must not delete it.
  // Nothing is added to it here.
  THtStringList* AllFonts() const override {
    static std::unique_ptr<THtStringList> L(new THtStringList(31, false));
    return L.get();
  }
  const THtBrushClass* BrushClass() const override { return THtBrushFMX::ClassRef(); }
  const THtPenClass* PenClass() const override { return THtPenFMX::ClassRef(); }
  const THtFontClass* FontClass() const override { return THtFontFMX::ClassRef(); }
  const THtImageClass* ImageClass() const override { return THtImageFMX::ClassRef(); }
  const THtPathClass* PathClass() const override { return THtPathFMX::ClassRef(); }
  const THtBitmapClass* BitmapClass() const override { return THtBitmapFMX::ClassRef(); }
  // Pages are recorded for printing and export.
  const THtCanvasClass* PrintCanvasClass() const override { return THtMetaCanvasFMX::ClassRef(); }
  // One collection for the whole program, built on the first call and still owned here;
  // CreateFontCollection, in contrast, returns a new object per call and keeps no hold on it.
  THtFontCollection* SharedFontCollection() const override {
    // Freed at exit, as the unit's finalization would.
    static std::unique_ptr<THtFMXFontCollection> C(new THtFMXFontCollection(this, true));
    return C.get();
  }
  THtFontCollection* CreateFontCollection() const override { return new THtFMXFontCollection(this, false); }
  THtCanvasFlags GetFlags() const override { return THtCanvasFlags{hcfCacheTextWidth, hcfSupportsSimpleLayouts}; }
  void GetFonts(TStringList& List) const override { GetSystemFontList(List); }
  // Accepts every name without looking it up, so a true result does not prove that the font is
  // installed.
  bool HasFont(const String&) const override { return true; }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const override;
  bool PointInPath(float X, float Y, const THtPath* Path) const override;
};

// The single class object; ClassRef and UseScreenCanvasClass both hand out its address, so
// comparing class pointers is enough to recognise this canvas class.
const THtCanvasFMXClass HtCanvasFMXClass(u"THtCanvasFMX", THtCanvas::ClassRef());

}  // namespace

// Declared in the text unit.
float MeasureStringFMX(const String& s, THtFont* AFont, const THtTextStyle& TextStyle, int32_t AFirstChar,
                       int32_t ALength);

// The scale argument is left unnamed because the result does not depend on it; the rest goes
// straight to the text unit.
float THtCanvasFMXClass::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float,
                                       int32_t AFirstChar, int32_t ALength) const {
  return MeasureStringFMX(s, Font, TextStyle, AFirstChar, ALength);
}

const THtCanvasClass* THtCanvasFMX::ClassRef() { return &HtCanvasFMXClass; }

void UseScreenCanvasClass() { RefCanvasClass = &HtCanvasFMXClass; }


// ---------------------------------------------------------------------------------------
// Tools of other classes (base tools, record paths) drawn through temporary screen tools.

namespace {

// Pairs a usable pointer with optional ownership. B points either at the caller's own brush, with
// Own empty, or at the temporary in Own. The struct must therefore outlive every use of B, which
// is why the drawing methods keep it in a local until they return. TPenRef and TPathRef work the
// same way.
struct TBrushRef {
  std::unique_ptr<THtBrushFMX> Own;
  THtBrushFMX* B = nullptr;
};

// A null brush gives a null B, which callers treat as nothing to draw. A brush that is already a
// screen brush is used directly; others are rebuilt by kind, with gradient colours added after
// construction, and any kind other than the two gradients becomes a solid brush of its colour.
TBrushRef ScreenBrush(THtBrush* Brush) {
  TBrushRef R;
  if (!Brush) return R;
  if ((R.B = dynamic_cast<THtBrushFMX*>(Brush))) return R;
  switch (Brush->Kind) {
    case hbGradient:
      R.Own = std::make_unique<THtBrushFMX>(Brush->GradientRect, 0, 0, Brush->Angle, Brush->FillRect);
      R.Own->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
      break;
    case hbRadial:
      R.Own = std::make_unique<THtBrushFMX>(Brush->OffsetX, Brush->OffsetY, Brush->CX, Brush->CY, Brush->FX,
                                            Brush->FY, Brush->Radius, Brush->Matrix);
      R.Own->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
      break;
    default: R.Own = std::make_unique<THtBrushFMX>(Brush->GetColor()); break;
  }
  R.B = R.Own.get();
  return R;
}

struct TPenRef {
  std::unique_ptr<THtPenFMX> Own;
  THtPenFMX* P = nullptr;
};

TPenRef ScreenPen(THtPen* Pen) {
  TPenRef R;
  if (!Pen) return R;
  if ((R.P = dynamic_cast<THtPenFMX*>(Pen))) return R;
  R.Own = std::make_unique<THtPenFMX>(Pen->GetColor(), Pen->GetWidth());
  // The constructor takes colour and width; Assign then copies from the source pen, so it has to
  // come after construction.
  R.Own->Assign(*Pen);
  R.P = R.Own.get();
  return R;
}

struct TPathRef {
  std::unique_ptr<THtPathFMX> Own;
  const THtPathFMX* P = nullptr;
};

// A record path replayed into a screen path.
TPathRef ScreenPath(const THtPath* Path) {
  TPathRef R;
  if (!Path) return R;
  // The cheap case: a screen path is borrowed, not copied, so no records are replayed.
  if ((R.P = dynamic_cast<const THtPathFMX*>(Path))) return R;
  const THtCustomPath* C = dynamic_cast<const THtCustomPath*>(Path);
  // A path that is not itself a record path may still carry one. If there is none either, P stays
  // null and the callers skip the operation.
  if (!C) C = Path->CustomPath();
  if (!C) return R;
  // The screen path is only drawn: it keeps no record path of its own, unless quadratic curves
  // need one (their conversion starts from the record path's last point).
  bool Quads = false;
  // Stops at the first quadratic curve, as one is enough to require the record path.
  for (int32_t i = 0; i < C->Count() && !Quads; ++i) Quads = C->Recs(i).Kind == prQCurveto;
  R.Own = std::make_unique<THtPathFMX>(Path->ForClip(), Quads);
  R.Own->SetFillModeWinding(Path->FillModeWinding());
  for (int32_t i = 0; i < C->Count(); ++i) {
    const THtPathRec& Rec = C->Recs(i);
    switch (Rec.Kind) {
      case prMoveTo: R.Own->MoveTo(Rec.Point.X, Rec.Point.Y); break;
      case prLineTo: R.Own->LineTo(Rec.Point.X, Rec.Point.Y); break;
      case prCurveTo: R.Own->AddBeziers(Rec.Points); break;
      case prQCurveto: R.Own->AddQBeziers(Rec.Points); break;
      case prPolyline:
        for (const TPointF& P : Rec.Points) R.Own->LineTo(P.X, P.Y);
        break;
      case prArc:
        if (Rec.Points.size() >= 3) {
          // Recorded arcs hold polar angles; the screen path takes the ellipse's parametric ones.
          const path_geometry::TArcGeometry g(Rec);
          R.Own->AddArc(Rec.Points[0].X, Rec.Points[0].Y, Rec.Points[1].X, Rec.Points[1].Y,
                        float(g.T0 * path_geometry::kRadToDeg), float((g.T1 - g.T0) * path_geometry::kRadToDeg), 1);
        }
        break;
      case prEllipse:
        if (Rec.Points.size() >= 2)
          R.Own->AddEllipse(Rec.Points[0].X, Rec.Points[0].Y, Rec.Points[1].X, Rec.Points[1].Y);
        break;
      case prCloseFigure: R.Own->CloseFigure(); break;
      case prStartFigure: break;
    }
  }
  R.P = R.Own.get();
  return R;
}

}  // namespace

// A null or unconvertible path contains no point. The fill mode is passed along because a point
// inside overlapping outlines can count as inside under one rule and outside under the other.
bool THtCanvasFMXClass::PointInPath(float X, float Y, const THtPath* Path) const {
  TPathRef P = ScreenPath(Path);
  return P.P && fmx::TCanvas::PtInPath(TPointF(X, Y), P.P->Path, P.P->FillModeWinding());
}

// ---------------------------------------------------------------------------------------
// The canvas

THtCanvasFMX::THtCanvasFMX() = default;
THtCanvasFMX::~THtCanvasFMX() = default;

// The base call comes first because the rest reads Scene. A bitmap scene starts from a pure screen
// scaling; a scene on a given canvas starts from the matrix that canvas already has.
void THtCanvasFMX::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  FSceneScale = Scene.Scale;
  StateStack.clear();
  FClipRegionData.clear();
  float s = ScreenScale();
  fmx::TMatrix ScreenM = fmx::TMatrix::CreateScaling(s, s);
  fmx::TMatrix Base;
  auto* SB = dynamic_cast<THtBitmapFMX*>(Scene.Bitmap);
  // A bitmap nothing was drawn on since its new size is clear already.
  const bool Clear = !(SB && SB->Bitmap->Untouched());
  if (SB) {
    Canvas = SB->GetCanvas();
    Base = ScreenM;
  } else {
    Canvas = Scene.Canvas;
    Scene.UpdateRects.clear();
    // A matrix whose m11 is practically zero is not taken as a base; the plain screen scaling
    // replaces it. A null canvas also lands there and leaves the method further down.
    Base = Canvas && std::fabs(Canvas->Matrix().m11) >= 0.0001f ? Canvas->Matrix() : ScreenM;
  }
  InitialMatrix = FromPlatformMatrix(Base);
  // The scroll distance becomes whole device pixels with reversed sign: ScrollY = 10 at a screen
  // scale of 1.5 gives dy = -15, so the old picture moves up by 15 pixels.
  int32_t dx = -RoundInt(double(Scene.ScrollX) * s), dy = -RoundInt(double(Scene.ScrollY) * s);
  bool NoClear = false;
  if (!SB || (dx == 0 && dy == 0)) {
    FBackBuffer.reset();
  } else if (SB->Bitmap->Surface()) {
    int32_t W = SB->Width(), H = SB->Height();
    // With a new or resized back buffer the shift is dropped: zeroing dx and dy skips the copy
    // below, and the update rectangles are emptied.
    if (!FBackBuffer) {
      FBackBuffer = std::make_unique<fmx::TBitmap>(W, H);
      dx = dy = 0;
      Scene.UpdateRects.clear();
      NoClear = true;
    } else if (FBackBuffer->Width() != W || FBackBuffer->Height() != H) {
      FBackBuffer->SetSize(W, H);
      dx = dy = 0;
      Scene.UpdateRects.clear();
    }
    // The old picture is drawn into the back buffer at an offset and the two bitmaps are swapped,
    // so a bitmap is not drawn onto itself. The canvas must be fetched again after the swap, and
    // NoClear keeps the moved pixels from being erased.
    if (dx != 0 || dy != 0) {
      {
        fmx::TCanvas BC(FBackBuffer->Surface());
        std::vector<TRectF> Clip{TRectF(0, 0, float(W), float(H))};
        BC.BeginScene(&Clip);
        BC.Clear(0);
        BC.SetMatrix(fmx::TMatrix::Identity());
        BC.DrawBitmap(*SB->Bitmap, TRectF(0, 0, float(W), float(H)),
                      TRectF(float(dx), float(dy), float(W + dx), float(H + dy)), 1, true);
        BC.EndScene();
      }
      SB->SwapBitmap(FBackBuffer);
      Canvas = SB->GetCanvas();
      NoClear = true;
    }
    Scene.AddScrollUpdateRects(dx, dy, Scene.ViewPort.Width(), Scene.ViewPort.Height(), 0, nullptr, nullptr);
  }
  if (!Canvas) return;
  std::vector<TRectF> Clip;
  // The clip is given in device pixels, before any scene transform is set. At a base scale of 1.5,
  // the rectangle (10, 20, 110, 60) becomes (15, 30, 165, 90). With no update rectangles, the
  // whole ClipRect is used instead.
  for (const TRect& U : Scene.UpdateRects) Clip.push_back(InitialMatrix.TransformRect(RectToRectF(U)));
  if (Clip.empty()) Clip.push_back(InitialMatrix.TransformRect(RectToRectF(Scene.ClipRect)));
  Canvas->BeginScene(&Clip);
  if (SB) {
    if (!NoClear && Clear) Canvas->Clear(0);
    Canvas->SetMatrix(ScreenM);
  }
  // The viewport corner is not scaled but the offset is, since scaling is added after the
  // translation. With ViewPort.Left = 10, OffsetX = 5 and Scale = 2, content x = 3 lands at 10 + 2
  // * (5 + 3) = 26, before the base matrix.
  TranslateTransform(Scene.ViewPort.Left + Scene.OffsetX * Scene.Scale,
                     Scene.ViewPort.Top + Scene.OffsetY * Scene.Scale);
  if (!SameSingle(Scene.Scale, 1) && std::fabs(Scene.Scale - 1) > 0.0001f) ScaleTransform(Scene.Scale, Scene.Scale);
}

void THtCanvasFMX::EndScene() {
  // The count guards against ending a platform scene that is not open.
  if (Canvas && Canvas->BeginSceneCount() > 0) Canvas->EndScene();
  THtCanvas::EndScene();
  Scene.Scale = FSceneScale;
  StateStack.clear();
}

// Records just the matrix. The platform state is saved later by LazySave, and not at all if no
// clip follows, so pairs that merely move the origin stay cheap.
void THtCanvasFMX::SaveState() {
  TFMXSaveState S;
  if (Canvas) S.CM = Canvas->Matrix();
  StateStack.push_back(S);
  THtCanvas::SaveState();
}

void THtCanvasFMX::RestoreState() {
  // An unmatched restore throws before anything is changed.
  if (StateStack.empty()) throw rtl::Exception(u"Restore from empty FMX state stack");
  TFMXSaveState& S = StateStack.back();
  if (Canvas) {
    // The order matters: the platform state was captured at the first clip, when the matrix may
    // already have moved on from SaveState, so the recorded matrix is set last. S refers into the
    // stack, hence the pop after its last use.
    if (S.State) Canvas->RestoreState(S.State);
    Canvas->SetMatrix(S.CM);
  }
  StateStack.pop_back();
  // The remembered clip outline is not stacked; any restore forgets it.
  FClipRegionData.clear();
  THtCanvas::RestoreState();
}

// Must run before a clip is changed. It saves at most once per stack level: after SaveState, a
// second clip finds State already set and adds to the same saved state.
void THtCanvasFMX::LazySave() {
  // Without a saved state the clip lives in the scene's own state, which EndScene undoes.
  if (!StateStack.empty() && !StateStack.back().State && Canvas) StateStack.back().State = Canvas->SaveState();
}

void THtCanvasFMX::IntersectClip(const TRectF& R) {
  if (!Ready()) return;
  LazySave();
  Canvas->IntersectClipRect(R);
}

void THtCanvasFMX::IntersectClip(const THtPath* ClipPath) {
  TPathRef PR = ScreenPath(ClipPath);
  const THtPathFMX* P = PR.P;
  if (!Ready() || !P) return;
  LazySave();
  // cairo clips to the outline itself, so content drawn inside a rounded clip keeps to it.
  Canvas->IntersectClipPath(P->Path, P->FillModeWinding());
  // Keeps the latest outline for DrawImage. It replaces the former one instead of intersecting
  // with it, unlike the clip itself.
  FClipRegionData = P->Path.Data();
}

void THtCanvasFMX::SetCompositingMode(bool ModeOver) {
  if (Canvas) Canvas->SetBlending(ModeOver);
}

void THtCanvasFMX::DrawPath(THtPen* Pen, const THtPath* Path) {
  TPathRef PR = ScreenPath(Path);
  TPenRef NR = ScreenPen(Pen);
  const THtPathFMX* P = PR.P;
  THtPenFMX* N = NR.P;
  if (!Ready() || !P || !N) return;
  Canvas->DrawPath(P->Path, 1, N->Pen.get());
}

void THtCanvasFMX::FillPath(THtBrush* Brush, const THtPath* Path) {
  TPathRef PR = ScreenPath(Path);
  TBrushRef BR = ScreenBrush(Brush);
  const THtPathFMX* P = PR.P;
  THtBrushFMX* B = BR.B;
  if (!Ready() || !P || !B) return;
  Canvas->FillPath(P->Path, 1, B->Brush.get(), P->FillModeWinding());
}

void THtCanvasFMX::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  TPenRef NR = ScreenPen(Pen);
  THtPenFMX* N = NR.P;
  if (!Ready() || !N) return;
  Canvas->DrawLine(TPointF(x1, y1), TPointF(x2, y2), 1, N->Pen.get());
}

void THtCanvasFMX::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  TPenRef NR = ScreenPen(Pen);
  THtPenFMX* N = NR.P;
  if (!Ready() || !N) return;
  // The platform call wants centre and radii, not a box: X = 10 and w = 40 give centre 30 and
  // radius 20.
  Canvas->DrawArc(TPointF(X + w / 2, Y + h / 2), TPointF(w / 2, h / 2), StartAngle, SweepAngle, 1, N->Pen.get());
}

void THtCanvasFMX::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  TBrushRef BR = ScreenBrush(Brush);
  THtBrushFMX* B = BR.B;
  if (!Ready() || !B) return;
  Canvas->FillEllipse(TRectF(X, Y, X + w, Y + h), 1, B->Brush.get());
}

void THtCanvasFMX::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  TPenRef NR = ScreenPen(Pen);
  THtPenFMX* N = NR.P;
  if (!Ready() || !N) return;
  Canvas->DrawEllipse(TRectF(X, Y, X + w, Y + h), 1, N->Pen.get());
}

void THtCanvasFMX::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  TBrushRef BR = ScreenBrush(Brush);
  THtBrushFMX* B = BR.B;
  if (!Ready() || !B) return;
  Canvas->FillRect(TRectF(X, Y, X + w, Y + h), 0, 0, 0, 1, B->Brush.get());
}

void THtCanvasFMX::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  TPenRef NR = ScreenPen(Pen);
  THtPenFMX* N = NR.P;
  if (!Ready() || !N) return;
  // Sharp corners need a miter join. When the caller passed a screen pen, these settings are made
  // on that very object and remain after the call.
  N->Pen->Cap = fmx::TStrokeCap::Flat;
  N->Pen->Join = fmx::TStrokeJoin::Miter;
  float W = N->GetWidth();
  // A stroke is centred on its outline, so the box shrinks by half the pen width to keep the line
  // inside. A box from 0 to 100 with a pen of 4 is stroked along 2 to 98 and covers 0 to 100.
  Canvas->DrawRect(TRectF(X + W / 2, Y + W / 2, X + w - W / 2, Y + h - W / 2), 0, 0, 0, 1, N->Pen.get());
}

void THtCanvasFMX::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  TPenRef NR = ScreenPen(Pen);
  THtPenFMX* N = NR.P;
  if (!Ready() || !N) return;
  // Radii are limited to half the side: for a 60 by 20 box with both radii 15, rx stays 15 and ry
  // becomes 10.
  float rx = std::min(RadiusX, R.Width() / 2), ry = std::min(RadiusY, R.Height() / 2);
  float W = N->GetWidth();
  Canvas->DrawRect(TRectF(R.Left + W / 2, R.Top + W / 2, R.Right - W / 2, R.Bottom - W / 2), rx, ry, fmx::AllCorners,
                   1, N->Pen.get(), fmx::TCornerType::Round);
}

// The base class updates FCurrentMatrix first. When adding, the same step is applied to the
// platform matrix; when replacing, that matrix is rebuilt from InitialMatrix and FCurrentMatrix,
// because setting FCurrentMatrix alone would lose the screen scaling or the host's own matrix.
void THtCanvasFMX::MatrixTransform(const THtMatrixData& M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  if (!Canvas) return;
  if (Add) {
    Canvas->MultiplyMatrix(ToPlatformMatrix(M));
  } else {
    THtMatrixData X = InitialMatrix;
    X.Multiply(FCurrentMatrix);
    Canvas->SetMatrix(ToPlatformMatrix(X));
  }
}

// Blurs four-byte pixels in place inside Rect, which is first cut to the bitmap. Each pass
// averages along rows into a scratch buffer and then along columns back into the bitmap. Averages
// use running sums, so the cost per pixel does not grow with the radius.
void BoxBlurRect(uint8_t* Bits, int32_t Width, int32_t Height, int32_t Pitch, const TRect& Rect, int32_t Radius) {
  if (!Bits || Width <= 0 || Height <= 0) return;
  int32_t Top = std::max(Rect.Top, 0);
  int32_t L = std::max(Rect.Left, 0), Right = std::min(Rect.Right, Width), Bottom = std::min(Rect.Bottom, Height);
  int32_t w = Right - L, h = Bottom - Top;
  if (w <= 0 || h <= 0) return;
  // The radius is held below half of each side: 100 by 20 with radius 30 uses min(30, 49, 9) = 9.
  // A side under 4 pixels gives 0 or less, and nothing is blurred.
  int32_t r = std::min({Radius, w / 2 - 1, h / 2 - 1});
  if (r <= 0) return;
  std::vector<uint8_t> Scratch(size_t(h) * size_t(Pitch));
  uint8_t* Rows = Bits + int64_t(Top) * Pitch;
  const float k = 1.0f / float(2 * r + 1);
  auto pass = [&] {
    // Horizontal: Rows -> Scratch.
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = Rows + int64_t(y) * Pitch + int64_t(L) * 4;
      uint8_t* dst = Scratch.data() + int64_t(y) * Pitch + int64_t(L) * 4;
      for (int c = 0; c < 4; ++c) {
        auto p = [&](int32_t j) { return int32_t(src[int64_t(std::clamp(j, 0, w - 1)) * 4 + c]); };
        // Starts the sum as the window centred one pixel before the edge, with the edge pixel
        // repeated outside. For 10, 20, 30, 40 and r = 1 it starts at 2 * 10 + 10 = 30; the first
        // step adds 20 and drops 10, giving 40 / 3, stored as 13. The next results are 20, 30 and
        // 37.
        int32_t sum = (r + 1) * p(0);
        for (int32_t j = 0; j < r; ++j) sum += p(j);
        for (int32_t j = 0; j < w; ++j) {
          sum += p(j + r) - p(j - r - 1);
          dst[int64_t(j) * 4 + c] = uint8_t(std::nearbyint(k * float(sum)));
        }
      }
    }
    // Vertical: Scratch -> Rows.
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        // Reads come from the scratch buffer alone, so overwriting Rows does not disturb sums
        // still being formed.
        auto p = [&](int32_t j) {
          return int32_t(Scratch[size_t(int64_t(std::clamp(j, 0, h - 1)) * Pitch + int64_t(L + x) * 4 + c)]);
        };
        int32_t sum = (r + 1) * p(0);
        for (int32_t j = 0; j < r; ++j) sum += p(j);
        for (int32_t j = 0; j < h; ++j) {
          sum += p(j + r) - p(j - r - 1);
          Rows[int64_t(j) * Pitch + int64_t(L + x) * 4 + c] = uint8_t(std::nearbyint(k * float(sum)));
        }
      }
  };
  pass();
  // The second pass takes the first one's result as input; two box averages in a row give a softer
  // falloff than one.
  pass();
}

// Works on bitmap scenes only, as it needs the pixels; otherwise it returns without effect. The
// area is converted to device pixels, and non-finite input is rejected before it is rounded to
// integers.
void THtCanvasFMX::BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) {
  auto* SB = dynamic_cast<THtBitmapFMX*>(Scene.Bitmap);
  if (!SB || !Canvas || !SB->Bitmap->Surface()) return;
  if (!std::isfinite(BlurRadius)) return;
  // Capping before rounding keeps a huge finite radius within integer range; BoxBlurRect narrows
  // it further.
  int32_t Rad = RoundInt(std::min(BlurRadius, 1e6f));
  TRectF D = InitialMatrix.TransformRect(FCurrentMatrix.TransformRect(R));
  if (!std::isfinite(D.Left) || !std::isfinite(D.Top) || !std::isfinite(D.Right) || !std::isfinite(D.Bottom)) return;
  fmx::TMatrix Saved = Canvas->Matrix();
  // An area as large as the bitmap is blurred directly in its memory, without a copy. The scene is
  // ended for the mapping and reopened afterwards, so the matrix has to be set again.
  if (RoundInt(R.Width()) == SB->Width() && RoundInt(R.Height()) == SB->Height()) {
    Canvas->EndScene();
    fmx::TBitmapData Data;
    if (!SB->Bitmap->Map(fmx::TMapAccess::ReadWrite, Data)) return;
    BoxBlurRect(Data.Data, Data.Width, Data.Height, Data.Pitch,
                TRect(RoundInt(D.Left), RoundInt(D.Top), RoundInt(D.Right), RoundInt(D.Bottom)), Rad);
    SB->Bitmap->Unmap(Data);
    Canvas->BeginScene();
    Canvas->SetMatrix(Saved);
    return;
  }
  int64_t tw = RoundInt(D.Width()), th = RoundInt(D.Height());
  if (tw <= 0 || th <= 0 || tw > 32767 || th > 32767 || tw * th > MaxBlurPixels) return;
  // Smaller areas are copied into a temporary bitmap at device size, blurred there and drawn back
  // over R with the saved matrix. The inner block finishes the temporary canvas before the pixels
  // are mapped.
  fmx::TBitmap T(static_cast<int32_t>(tw), static_cast<int32_t>(th));
  if (!T.Surface()) return;
  {
    fmx::TCanvas TC(T.Surface());
    TC.BeginScene();
    TC.SetMatrix(fmx::TMatrix::Identity());
    TC.DrawBitmap(*SB->Bitmap, D, TRectF(0, 0, float(tw), float(th)), 1, true);
    TC.EndScene();
  }
  fmx::TBitmapData Data;
  if (T.Map(fmx::TMapAccess::ReadWrite, Data)) {
    BoxBlurRect(Data.Data, Data.Width, Data.Height, Data.Pitch, TRect(0, 0, int32_t(tw), int32_t(th)), Rad);
    T.Unmap(Data);
    Canvas->SetMatrix(Saved);
    Canvas->DrawBitmap(T, TRectF(0, 0, float(tw), float(th)), R, 1, true);
  }
}

void THtCanvasFMX::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  if (!Image || !Ready()) return;
  if (Image->IsMeta) {
    SaveState();
    // The clip is set while R is still in the caller's coordinates; after the translation below it
    // would be shifted. The restore undoes clip, translation and scale together.
    IntersectClip(R);
    TranslateTransform(R.Left, R.Top);
    if (Image->Width > 0 && !SameSingle(R.Width(), float(Image->Width))) {
      // One factor, taken from the width, serves both directions: an image 200 wide drawn into a
      // width of 300 plays at 1.5, and content taller than R is cut by the clip.
      float s = R.Width() / float(Image->Width);
      ScaleTransform(s, s);
    }
    if (Image->Meta && MetaListOps.Play) MetaListOps.Play(Image->Meta, *this, Opacity);
    RestoreState();
    return;
  }
  auto* I = dynamic_cast<THtImageFMX*>(Image);
  if (!I) return;
  // Must come before ImageBitmap is asked, so that the bitmap belongs to the current frame.
  I->UpdateFrameBitmap();
  const fmx::TBitmap* Bmp = I->ImageBitmap();
  if (!Bmp || Bmp->IsEmpty()) return;
  if (!FClipRegionData.empty()) {
    String Data = FClipRegionData;
    std::replace(Data.begin(), Data.end(), u'E', u'e');
    fmx::TPathData P;
    P.SetData(Data);
    TRectF B = P.GetBounds();
    if (P.Count() > 5) {
      fmx::TBrush Br(fmx::TBrushKind::Bitmap, 0);
      Br.Bitmap = Bmp;
      // The translation is undone after the fill: later drawing keeps its own coordinates.
      fmx::TMatrix Saved = Canvas->Matrix();
      // An image box wholly within the outline's bounds is filled as a rectangle with the bitmap
      // stretched to it. The box test uses bounds, not the curve; the clip set earlier still trims
      // the corners.
      if (R.Left >= B.Left && R.Right <= B.Right && R.Top >= B.Top && R.Bottom <= B.Bottom) {
        Br.WrapMode = fmx::TWrapMode::TileStretch;
        Canvas->MultiplyMatrix(fmx::TMatrix::CreateTranslation(R.Left, R.Top));
        Canvas->FillRect(TRectF(0, 0, R.Width(), R.Height()), 0, 0, fmx::AllCorners, Opacity, &Br);
      } else {
        Br.WrapMode = fmx::TWrapMode::Tile;
        Canvas->MultiplyMatrix(fmx::TMatrix::CreateTranslation(R.Left, R.Top));
        Canvas->FillPath(P, Opacity, &Br);
      }
      Canvas->SetMatrix(Saved);
      return;
    }
  }
  // Adding both terms gives the horizontal scale for upright and quarter-turned drawing alike, as
  // one of them is then zero. A width of 100 at scale 2 for an image 200 wide differs by 0, so the
  // fast drawing mode is chosen.
  float s = std::fabs(FCurrentMatrix.a11()) + std::fabs(FCurrentMatrix.a12());
  bool HighSpeed = std::fabs(R.Width() * s - float(Image->Width)) <= 2.0f;
  Canvas->DrawBitmap(*Bmp, TRectF(0, 0, float(Bmp->Width()), float(Bmp->Height())), R, Opacity, HighSpeed);
}

void THtCanvasFMX::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) {
  auto* FB = dynamic_cast<THtBitmapFMX*>(B);
  if (!FB || !Ready()) return;
  // Here the platform matrix is used, so the base scaling counts too; the fast mode needs a match
  // within one pixel.
  bool HighSpeed = std::fabs((DestR.Right - DestR.Left) * Canvas->Matrix().m11 - float(FB->Width())) <= 1.0f;
  Canvas->DrawBitmap(*FB->Bitmap, RectToRectF(SrcR), DestR, Opacity, HighSpeed);
}

void THtCanvasFMX::DrawTiledImage(THtImage* Image, const TRectF& R, const TPointF& Origin, bool RepeatX,
                                  bool RepeatY, float TileWidth, float TileHeight, float Opacity, float Radius) {
  if (!Image || !Ready()) return;
  if (Image->IsMeta) {
    // Recorded images are tiled by the base class; the clip trims tiles that reach beyond R.
    SaveState();
    IntersectClip(R);
    THtCanvas::DrawTiledImage(Image, R, Origin, RepeatX, RepeatY, TileWidth, TileHeight, Opacity, Radius);
    RestoreState();
    return;
  }
  auto* I = dynamic_cast<THtImageFMX*>(Image);
  if (!I) return;
  I->UpdateFrameBitmap();
  const fmx::TBitmap* Bmp = I->ImageBitmap();
  if (!Bmp || !Bmp->Surface()) return;
  // The negated comparisons also reject NaN, which would pass a test such as TileWidth <= 0. Both
  // sizes are divisors further down.
  if (!(TileWidth > 0) || !(TileHeight > 0) || !std::isfinite(TileWidth) || !std::isfinite(TileHeight)) return;
  if (Bmp->Width() <= 0 || Bmp->Height() <= 0) return;
  fmx::TBrush Br(fmx::TBrushKind::Bitmap, 0);
  Br.Bitmap = Bmp;
  Br.WrapMode = fmx::TWrapMode::Tile;
  // One pattern fill: the tile is the bitmap scaled to the tile size, its phase the origin; a
  // direction that does not repeat keeps one row or column of tiles.
  auto Phase = [](float O, float T) {
    // Brings the origin into the range from 0 up to the tile size: 250 with tile 100 gives 50, and
    // -30 gives -30 + 100 = 70. The first tile then starts that far before R, so R is covered from
    // its edge.
    double f = double(O) - std::trunc(double(O) / T) * T;
    if (f < 0) f += T;
    return std::isfinite(f) ? float(f) : 0.0f;
  };
  const float x0 = R.Left - Phase(Origin.X, TileWidth), y0 = R.Top - Phase(Origin.Y, TileHeight);
  TRectF Area = R;
  // With R.Left = 0, origin 30 and tile 100, x0 is -30, so a non-repeating row ends at 70.
  if (!RepeatX) Area.Right = std::min(R.Right, x0 + TileWidth);
  if (!RepeatY) Area.Bottom = std::min(R.Bottom, y0 + TileHeight);
  if (!(Area.Right > Area.Left) || !(Area.Bottom > Area.Top)) return;
  const float kx = TileWidth / float(Bmp->Width()), ky = TileHeight / float(Bmp->Height());
  SaveState();
  TranslateTransform(x0, y0);
  ScaleTransform(kx, ky);
  // The brush tiles at bitmap size from the local origin, so moving to x0, y0 and scaling by kx,
  // ky gives the wanted tile. Area and radius are divided by the same factors to cancel that
  // scale: at kx = 0.25, a width of 50 is passed as 200.
  Canvas->FillRect(TRectF((Area.Left - x0) / kx, (Area.Top - y0) / ky, (Area.Right - x0) / kx, (Area.Bottom - y0) / ky),
                   Radius / kx, Radius / ky, fmx::AllCorners, Opacity, &Br, fmx::TCornerType::Bevel);
  RestoreState();
}

// In a bitmap scene a zero colour does nothing, leaving the pixels as BeginScene prepared them. On
// a given canvas an opaque colour clears directly, while others are blended over the update
// rectangles.
void THtCanvasFMX::Clear(uint32_t AColor) {
  if (!Ready()) return;
  if (Scene.Bitmap) {
    if (AColor != 0) Canvas->Clear(AColor);
    return;
  }
  if ((AColor >> 24) == 0xFF) {
    Canvas->Clear(AColor);
    return;
  }
  // Update rectangles are in scene coordinates, so the inverse cancels the current transform. With
  // translation (10, 20) and scale 2, (10, 20, 110, 120) becomes (0, 0, 50, 50), which is drawn
  // back at its original place.
  THtMatrixData M = FCurrentMatrix;
  M.Inverse();
  fmx::TBrush Br(fmx::TBrushKind::Solid, AColor);
  auto fill = [&](const TRect& U) { Canvas->FillRect(M.TransformRect(RectToRectF(U)), 0, 0, 0, 1, &Br); };
  if (!Scene.UpdateRects.empty())
    for (const TRect& U : Scene.UpdateRects) fill(U);
  else
    fill(Scene.ClipRect);
}

}  // namespace qv
