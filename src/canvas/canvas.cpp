/*
 * Keeps the state of a paint pass and gives default drawing built on DrawPath, FillPath and
 * DrawString, which back ends supply. BeginScene copies the caller's scene and resets the matrices
 * and the state stack, so it comes before drawing and before SaveState. Dirty rectangles collected
 * in the scene then steer Clear and the view tests, with an empty list standing for the whole clip
 * rectangle. Tools, paths and pages come from the factories on the class object that ClassType()
 * answers, so a derived canvas changes them without touching the drawing code here.
 */
#include "canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/geometry_colour.h"
#include "rtl/numbers.h"

namespace qv {

const THtCanvasClass* RefCanvasClass = nullptr;

// ---------------------------------------------------------------------------------------
// Scenes

void THtCanvasScene::Init(const TRect& AViewPort, fmx::TCanvas* ACanvas) {
  Canvas = ACanvas;
  Window = 0;
  ViewPort = AViewPort;
  // Starts as the whole view port. AddUpdateRect only unites further rectangles with it, so adding
  // dirty areas never shrinks it.
  ClipRect = AViewPort;
  OffsetX = OffsetY = 0;
  ScrollX = ScrollY = 0;
  Scale = 1;
  Bitmap = nullptr;
  UpdateRects.clear();
  EditorMode = false;
  Transform = THtMatrixData::Identity();
}

void THtCanvasScene::AddUpdateRect(const TRect& R) {
  if (R.Top >= R.Bottom || R.Left >= R.Right) return;
  if (!RectsIntersect(R, ViewPort)) return;
  TRect I = IntersectRect(R, ViewPort);
  if (I.Width() <= 0 || I.Height() <= 0) return;
  // The containment test works one way: a new rectangle inside a listed one is dropped, but a new
  // one that covers a listed one is added beside it, so the list may hold overlaps.
  for (const TRect& U : UpdateRects)
    if (RectInRect(R, U)) return;
  // R goes in uncut; the intersection above only decides whether it counts. Parts beyond the view
  // port therefore also widen ClipRect.
  UpdateRects.push_back(R);
  ClipRect = UnionRect(ClipRect, R);
}

void THtCanvasScene::ExpandUpdateRects(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  // The clamp applies to all four sides even when an amount is 0, so a rectangle that was listed
  // uncut is trimmed to the view port here. ClipRect is left as it was.
  for (TRect& U : UpdateRects) {
    U.Left = std::max(ViewPort.Left, U.Left - ALeft);
    U.Top = std::max(ViewPort.Top, U.Top - ATop);
    U.Right = std::min(ViewPort.Right, U.Right + ARight);
    U.Bottom = std::min(ViewPort.Bottom, U.Bottom + ABottom);
  }
}

void THtCanvasScene::AddScrollUpdateRects(int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t Stride,
                                          uint8_t** psrc, uint8_t** pdest) {
  // Moving right shifts the destination start by 4 bytes a pixel, so dx = 3 gives 12 bytes; moving
  // left shifts the source start instead. The rectangles already listed grow towards the movement,
  // because their stale pixels are carried along by the blit.
  if (dx > 0) {
    if (pdest) *pdest += ptrdiff_t(dx) * 4;
    ExpandUpdateRects(0, 0, dx, 0);
  } else if (dx < 0) {
    if (psrc) *psrc += ptrdiff_t(-dx) * 4;
    ExpandUpdateRects(-dx, 0, 0, 0);
  }
  if (dy > 0) {
    if (pdest) {
      // The sign of Stride decides which pointer moves, and the offset added is positive either
      // way. With dy = 2, a Stride of 400 moves pdest by 800 bytes, while -400 moves psrc by 800.
      if (Stride > 0)
        *pdest += ptrdiff_t(Stride) * dy;
      else if (psrc)
        *psrc += -ptrdiff_t(Stride) * dy;
    }
    ExpandUpdateRects(0, 0, 0, dy);
  } else if (dy < 0) {
    if (psrc) {
      if (Stride > 0)
        *psrc += -ptrdiff_t(Stride) * dy;
      else if (pdest)
        *pdest += ptrdiff_t(Stride) * dy;
    }
    ExpandUpdateRects(0, -dy, 0, 0);
  }
  // Each exposed strip is widened by the scale rounded up, so it overlaps the moved pixels. At
  // scale 1.25, c is 2 and dx = 3 marks a strip 5 pixels wide. The strips are added after the
  // growing above, which would otherwise widen them too.
  int32_t c = int32_t(std::ceil(Scale));
  if (dx > 0) AddUpdateRect(TRect(0, 0, dx + c, Height));
  if (dx < 0) AddUpdateRect(TRect(Width + dx - c, 0, Width, Height));
  if (dy > 0) AddUpdateRect(TRect(0, 0, Width, dy + c));
  if (dy < 0) AddUpdateRect(TRect(0, Height + dy - c, Width, Height));
}

// ---------------------------------------------------------------------------------------
// The class side

static const THtPathClass HtCustomPathClass = {u"THtCustomPath", nullptr,
                                               []() -> THtPath* { return new THtCustomPath(false); }};

bool THtCanvasClass::InheritsFrom(const THtCanvasClass* Other) const {
  // Compares addresses, so each canvas class must have a single class object. A class counts as
  // its own descendant, and a null Other gives false because the loop ends before comparing null.
  for (const THtCanvasClass* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

THtCanvas* THtCanvasClass::Create() const { AbstractError(); }
THtStringList* THtCanvasClass::AllFonts() const { AbstractError(); }
float THtCanvasClass::MeasureString(const String&, THtFont*, const THtTextStyle&, float, int32_t, int32_t) const {
  AbstractError();
}
const THtBrushClass* THtCanvasClass::BrushClass() const { return THtBrush::ClassRef(); }
const THtPenClass* THtCanvasClass::PenClass() const { return THtPen::ClassRef(); }
const THtFontClass* THtCanvasClass::FontClass() const { return THtFont::ClassRef(); }
const THtImageClass* THtCanvasClass::ImageClass() const { return THtImage::ClassRef(); }
const THtPathClass* THtCanvasClass::PathClass() const { return &HtCustomPathClass; }
const THtPageClass* THtCanvasClass::PageClass() const { return THtPage::ClassRef(); }
const THtBitmapClass* THtCanvasClass::BitmapClass() const { return THtBitmap::ClassRef(); }
THtFontCollection* THtCanvasClass::CreateFontCollection() const { return new THtFontCollection(this, false); }
THtCanvasFlags THtCanvasClass::GetFlags() const {
  return THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
}

const THtCanvasClass* THtCanvas::ClassRef() {
  // Built on the first call, so class objects in other units can name it as their parent during
  // static initialisation.
  static const THtCanvasClass C(u"THtCanvas", nullptr);
  return &C;
}

// ---------------------------------------------------------------------------------------
// The font service

namespace {
std::mutex& FontServiceLock() {
  // A local static exists from its first use, so registering works even while other units are
  // still initialising their statics.
  static std::mutex m;
  return m;
}
IHtFontServiceRef& FontServiceRef() {
  static IHtFontServiceRef r;
  return r;
}
}  // namespace

void THtCanvas::RegisterFontService(const IHtFontServiceRef& AFontService) {
  std::lock_guard<std::mutex> g(FontServiceLock());
  FontServiceRef() = AFontService;
}

IHtFontServiceRef THtCanvas::FontService() {
  std::lock_guard<std::mutex> g(FontServiceLock());
  // The reference is copied out while the lock is still held, so a registration on another thread
  // cannot change it halfway through the copy.
  return FontServiceRef();
}

// ---------------------------------------------------------------------------------------
// The canvas

THtShadowCache::~THtShadowCache() { delete B; }

THtCanvas::THtCanvas() { Scene.Scale = 1; }

THtCanvas::~THtCanvas() = default;

THtPath* THtCanvas::NewPath() const { return PathClass()->Create(); }

THtPage* THtCanvas::GetPage(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= fPages.size()) return nullptr;
  return fPages[size_t(Index)].get();
}

void THtCanvas::BeginScene(const THtCanvasScene& AScene) {
  Scene = AScene;
  // Drops states left over from an earlier pass but keeps the vector's storage for reuse.
  FStateStackIndex = -1;
  FCurrentMatrix = THtMatrixData::Identity();
  InitialMatrix = THtMatrixData::Identity();
  // Only prepared here: FCurrentMatrix stays the identity until something applies this matrix.
  RootMatrix = THtMatrixData::Identity();
  RootMatrix.Translate(AScene.ViewPort.Left + AScene.OffsetX, AScene.ViewPort.Top + AScene.OffsetY);
  if (!SameSingle(AScene.Scale, 1)) RootMatrix.Scale(AScene.Scale, AScene.Scale);
  // The content moves against the scroll distance. With ScrollY = 30, dy is -30 and a dirty
  // rectangle with Top 100 now starts at 70, covering both the old and the new place of its
  // pixels. Distances that round to 0 change nothing.
  int32_t dx = -RoundInt((double(Scene.ScrollX)));
  int32_t dy = -RoundInt((double(Scene.ScrollY)));
  if (dx != 0 || dy != 0) {
    // Changes the canvas's own copy; the caller's AScene keeps its rectangles.
    for (TRect& U : Scene.UpdateRects) {
      if (dx > 0)
        U.Right = std::min(Scene.ViewPort.Right, U.Right + dx);
      else
        U.Left = std::max(0, U.Left + dx);
      if (dy > 0)
        U.Bottom = std::min(Scene.ViewPort.Bottom, U.Bottom + dy);
      else
        U.Top = std::max(0, U.Top + dy);
    }
  }
}

void THtCanvas::SaveState() {
  // The vector grows only when the index stands on its last entry; slots freed by RestoreState are
  // overwritten. The index, not the size, tells how many states are saved.
  if (FStateStackIndex >= int32_t(FStateStack.size()) - 1) FStateStack.resize(FStateStack.size() + 1);
  ++FStateStackIndex;
  FStateStack[size_t(FStateStackIndex)] = FCurrentMatrix;
}

void THtCanvas::RestoreState() {
  // A restore without a matching save leaves the matrix alone.
  if (FStateStackIndex < 0) return;
  FCurrentMatrix = FStateStack[size_t(FStateStackIndex)];
  --FStateStackIndex;
}

// Default shapes: one drawing path per figure.

void THtCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  // The path is destroyed on return, here and in the shapes below, so a DrawPath or FillPath that
  // records must copy what it needs.
  std::unique_ptr<THtPath> P(NewPath());
  P->AddLine(x1, y1, x2, y2);
  DrawPath(Pen, P.get());
}

void THtCanvas::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  std::unique_ptr<THtPath> P(NewPath());
  P->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
  DrawPath(Pen, P.get());
}

void THtCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  std::unique_ptr<THtPath> P(NewPath());
  // The arc stops 0.1 degrees short of a full turn, and CloseFigure bridges the gap with a line.
  P->AddArc(X, Y, w, h, 0, 359.9f, 1);
  P->CloseFigure();
  FillPath(Brush, P.get());
}

void THtCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  std::unique_ptr<THtPath> P(NewPath());
  P->AddArc(X, Y, w, h, 0, 360, 1);
  P->CloseFigure();
  DrawPath(Pen, P.get());
}

void THtCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  std::unique_ptr<THtPath> P(NewPath());
  P->AddRectangle(X, Y, w, h);
  FillPath(Brush, P.get());
}

void THtCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  std::unique_ptr<THtPath> P(NewPath());
  P->AddRectangle(X, Y, w, h);
  DrawPath(Pen, P.get());
}

void THtCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  // Smoothing is not switched back afterwards.
  SetSmoothingMode(true);
  std::unique_ptr<THtPath> P(NewPath());
  P->AddRoundRect(R, RadiusX, RadiusY);
  DrawPath(Pen, P.get());
}

void THtCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  // Both radii must be zero for the plain rectangle; a single zero radius still takes the path.
  if (SameSingle(RadiusX, 0) && SameSingle(RadiusY, 0)) {
    FillRectangle(Brush, R);
    return;
  }
  std::unique_ptr<THtPath> P(NewPath());
  P->AddRoundRect(R, RadiusX, RadiusY);
  FillPath(Brush, P.get());
}

void THtCanvas::DrawStringEx(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke, int32_t AFirstChar,
                             int32_t ALength) {
  // The base ignores ASpacing, AFill and AStroke; a back end that supports them has to override
  // this method.
  DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
}

void THtCanvas::DrawPlacedChars(const String& s, const std::vector<TRectF>& Boxes, THtFont* Font,
                                const THtTextStyle& TextStyle) {
  // The shorter of the two sets the count, so surplus characters or boxes are skipped. The index k
  // is 0-based while DrawString counts from 1, hence k + 1.
  const size_t n = std::min(s.size(), Boxes.size());
  for (size_t k = 0; k < n; ++k) DrawString(s, Boxes[k], Font, TextStyle, int32_t(k + 1), 1);
}

// Transforms

void THtCanvas::ScaleTransform(float XScale, float YScale) {
  if (SameSingle(XScale, 1) && SameSingle(YScale, 1)) return;
  THtMatrixData M;
  M.Init(XScale, 0, 0, YScale, 0, 0);
  MatrixTransform(M, true);
}

void THtCanvas::TranslateTransform(float XOffset, float YOffset) {
  if (SameSingle(XOffset, 0) && SameSingle(YOffset, 0)) return;
  THtMatrixData M;
  M.Init(1, 0, 0, 1, XOffset, YOffset);
  MatrixTransform(M, true);
}

void THtCanvas::RotateTransform(float Angle) {
  THtMatrixData M;
  M.CreateRotation(Angle);
  MatrixTransform(M, true);
}

void THtCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  // Multiplying keeps the transforms already in force, while assigning discards them, including
  // any view-port mapping. As M is applied first, a translation by 10 followed by a scale of 2
  // takes x = 3 to 6 and then to 16.
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

// Adding both terms keeps the factor under quarter turns: a scale of 2 gives 2 unrotated, and also
// after 90 degrees, when a11 is 0 and a12 holds it.
float THtCanvas::CurrentScale() const { return std::fabs(FCurrentMatrix.a11()) + std::fabs(FCurrentMatrix.a12()); }

// Shared tools

THtPen* THtCanvas::GetPen(uint32_t AColor, float AWidth) {
  // One pen serves all callers, so each property a previous user may have set is put back. The
  // next call changes the pen handed out before; two different pens cannot be held at once this
  // way.
  if (FPen) {
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    FPen->SetLineJoin(ljMiter);
    FPen->SetLineCap(lcFlat);
    FPen->SetStyle(hpsSolid);
    FPen->SetDashUnits(TSingleArray());
  } else {
    FPen.reset(PenClass()->Create(AColor, AWidth));
  }
  return FPen.get();
}

THtBrush* THtCanvas::GetBrush(uint32_t AColor) {
  if (FSolidBrush)
    FSolidBrush->SetColor(AColor);
  else
    FSolidBrush.reset(BrushClass()->Create(AColor));
  return FSolidBrush.get();
}

void THtCanvas::SetImageColorMatrix(const THtColorMatrix& CM) {
  // ImageColorMatrix() answers null until the first call. Later calls overwrite the same object,
  // so a pointer obtained from it stays valid.
  if (!FImageColorMatrix) FImageColorMatrix = std::make_unique<THtColorMatrix>();
  *FImageColorMatrix = CM;
}

void THtCanvas::Clear(uint32_t AColor) {
  // Copy mode lets a translucent colour replace the old pixels instead of blending with them.
  // Blending is switched on at the end whatever the mode was before.
  SetCompositingMode(false);
  THtMatrixData M = FCurrentMatrix;
  // The dirty rectangles are in device pixels but FillRectangle works under the current matrix, so
  // they are mapped back through its inverse first.
  M.Inverse();
  if (!Scene.UpdateRects.empty()) {
    // The list is copied: a back end's fill may add to the scene.
    std::vector<TRect> Rects = Scene.UpdateRects;
    for (const TRect& U : Rects) FillRectangle(GetBrush(AColor), M.TransformRect(RectToRectF(U)));
  } else {
    FillRectangle(GetBrush(AColor), M.TransformRect(RectToRectF(Scene.ClipRect)));
  }
  SetCompositingMode(true);
}

// Paging

static int32_t MMToPixels(int32_t DPI, float MM) { return RoundInt((double(DPI) * MM / 25.4)); }

void THtCanvas::BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI, TCSSOrientation AOrientation) {
  FPageWidthMM = APageWidthMM;
  FPageHeightMM = APageHeightMM;
  // Must be set before the two conversions below, which read it.
  FDPI = ADPI;
  FPageWidthPixels = MMToPixels(FDPI, FPageWidthMM);
  FPageHeightPixels = MMToPixels(FDPI, FPageHeightMM);
  FPaged = true;
  // Emptied before NewPage, which numbers a page from the current count, so the first page gets
  // number 1.
  fPages.clear();
  NewPage(AOrientation);
}

void THtCanvas::NewPage(TCSSOrientation Orientation) {
  // Page numbers start at 1, while GetPage takes an index from 0: page 1 is GetPage(0).
  std::unique_ptr<THtPage> P(PageClass()->Create(FPageWidthMM, FPageHeightMM, PageCount() + 1, FDPI));
  P->Orientation = Orientation;
  fPages.push_back(std::move(P));
}

void THtCanvas::SetPageWidthMM(float Value) {
  FPageWidthMM = Value;
  // Uses the resolution of this moment. SetDPI does not recompute the pixel sizes, so set it
  // before the millimetre sizes.
  FPageWidthPixels = MMToPixels(FDPI, Value);
}

void THtCanvas::SetPageHeightMM(float Value) {
  FPageHeightMM = Value;
  FPageHeightPixels = MMToPixels(FDPI, Value);
}

void THtCanvas::SavetoPDF(const String& FileName) {
  TFileStream F(FileName, rtl::fmCreate);
  // The base SavetoPDFStream writes nothing, so a canvas that does not override it leaves an empty
  // file.
  SavetoPDFStream(F);
}

// Views

int32_t THtCanvas::Scale(float X) const { return RoundInt((double(X) * ScaleFactor())); }

bool THtCanvas::CanvasRectInView(const TRect& R) const {
  if (!RectsIntersect(R, Scene.ClipRect)) return false;
  if (Scene.UpdateRects.empty()) return true;
  for (const TRect& U : Scene.UpdateRects)
    if (RectsIntersect(R, U)) return true;
  return false;
}

bool THtCanvas::DocumentRectInView(const TRectF& R) const {
  TRectF D = FCurrentMatrix.TransformRect(R);
  // Half a pixel is added on each side before rounding, so partly covered pixels count: a left
  // edge of 10.6 becomes 10 and a right edge of 20.2 becomes 21.
  TRect I(RoundInt((double(D.Left) - 0.5)), RoundInt((double(D.Top) - 0.5)),
          RoundInt((double(D.Right) + 0.5)), RoundInt((double(D.Bottom) + 0.5)));
  return CanvasRectInView(I);
}

bool THtCanvas::DocumentRectInViewPort(const TRectF& R) const {
  // Tests against the whole view port and disregards dirty rectangles, so it can be true where
  // DocumentRectInView is false.
  return RectsIntersect(FCurrentMatrix.TransformRect(R), Scene.ViewPort);
}

}  // namespace qv
