// The device-independent drawing surface of the engine. Layout, elements and office pictures
// paint only through THtCanvas; the screen, recording, SVG, PDF and measuring canvases derive
// from it. The base gives the tool factories, the scene and matrix stack of a paint pass,
// default shapes in terms of DrawPath/FillPath, paging, form-control glyphs, shadows, vector
// and background images, and the text services (text runs, font lookup, generic families).
//
// Class-level operations (the factories, AllFonts, MeasureString, SplitString, HasFont, ...)
// live on the canvas class object, THtCanvasClass: one static instance per canvas class,
// derived along with the canvas classes. A canvas answers its own with ClassType(), and
// forwards the class operations to it so drawing code can call them on the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/canvas_pages.h"
#include "canvas/drawing_tools.h"
#include "canvas/font_collection.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "canvas/text_runs.h"
#include "css/css_background_values.h"  // TElementBackground
#include "css/css_keyword_enums.h"
#include "css/css_values.h"  // TCSSOrientation
#include "foundation/robin_hood_dictionary.h"  // THtStringList
#include "rtl/geometry.h"
#include "rtl/list.h"
#include "rtl/refcount.h"
#include "rtl/set.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace fmx {
class TCanvas;  // the platform drawing surface
}

namespace qv {

class THtCanvas;
class THtBaseFont;

// One paint pass.
struct THtCanvasScene {
  fmx::TCanvas* Canvas = nullptr;  // the platform surface, a bitmap's for off-screen passes
  uint64_t Window = 0;             // native window handle, 0 when none
  TRect ViewPort;                  // device pixels
  TRect ClipRect;                  // union of the dirty area
  std::vector<TRect> UpdateRects;  // dirty rectangles; empty: the whole clip rectangle
  float OffsetX = 0, OffsetY = 0;  // document offset added to the view-port origin
  float Scale = 1;
  float ScrollX = 0, ScrollY = 0;  // scroll distance since the previous pass
  THtBitmap* Bitmap = nullptr;     // the off-screen bitmap the pass paints into
  bool EditorMode = false;
  THtMatrixData Transform = THtMatrixData::Identity();

  void Init(const TRect& AViewPort, fmx::TCanvas* ACanvas);
  // Adds a dirty rectangle that meets the view port and is not inside a listed one.
  void AddUpdateRect(const TRect& R);
  // Grows every listed rectangle by the four amounts, clamped to the view port.
  void ExpandUpdateRects(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  // Prepares a scroll blit of a 32-bit back buffer (moving psrc or pdest) and marks the
  // exposed strips dirty.
  void AddScrollUpdateRects(int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t Stride,
                            uint8_t** psrc, uint8_t** pdest);
};

// Passed with every text call.
struct THtTextStyle {
  float WordSpacing = 0, LetterSpacing = 0, Opacity = 1;
  TCSSTextOverflow Overflow = toClip;
  bool Shadow = false, RTL = false, EditorMode = false;
  uint32_t Color = 0, ShadowColor = 0, DecorationColor = 0;
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
  float ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
  TCSSWritingMode WritingMode = wmHorizontalTB;
  String FontFeatures;

  void Reset() { *this = THtTextStyle(); }
  void Assign(const THtTextStyle& ASource) { *this = ASource; }
  static THtTextStyle Default() { return THtTextStyle(); }
};

enum THtCanvasFlag : uint8_t {
  hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts,
  hcfFullRepaint, hcfSupportsImageRef, hcfHasVSync, hcfIntCoordinates
};
using THtCanvasFlags = rtl::Set<THtCanvasFlag, 16>;

// A 5 x 5 colour matrix, row by row.
struct THtColorMatrix {
  float M[25] = {};
};

// The stretchable bitmap of the last large box shadow and the shadow it was rendered for.
class THtShadowCache : public TObject {
 public:
  ~THtShadowCache() override;
  THtBitmap* B = nullptr;  // owned
  THtShadowProps Props;
};

// What the font subsystem offers the canvas; registered once at start-up.
class IHtFontService : public rtl::TRefCounted {
 public:
  // A complete font file rebuilt from an embedded program, with Font's character map.
  virtual TBytes CompleteFont(const TBytes& Data, THtBaseFont* Font) = 0;
  // Web-font data (WOFF or a plain font file) as a font file named FamilyName when not empty.
  virtual TBytes DecodeWebFont(const TBytes& Data, const String& FamilyName) = 0;
};
using IHtFontServiceRef = rtl::TRef<IHtFontService>;

using TRenderPDFPageEvent = std::function<void(TObject* Sender, int32_t Page)>;

// The class side of a canvas class. Derive one along with each canvas class, override
// Create and what the class changes, and keep one static instance (see THtCanvas::ClassRef).
class THtCanvasClass {
 public:
  constexpr THtCanvasClass(const char16_t* AClassName, const THtCanvasClass* AParent)
      : ClassName(AClassName), Parent(AParent) {}
  virtual ~THtCanvasClass() = default;
  THtCanvasClass(const THtCanvasClass&) = delete;
  THtCanvasClass& operator=(const THtCanvasClass&) = delete;

  const char16_t* ClassName;
  const THtCanvasClass* Parent;
  bool InheritsFrom(const THtCanvasClass* Other) const;

  // The virtual constructor. THtCanvas itself is abstract: its class raises the abstract-call
  // error.
  virtual THtCanvas* Create() const;

  // The installed font names in lower case, filled by HasFont; abstract.
  virtual THtStringList* AllFonts() const;
  virtual const THtBrushClass* BrushClass() const;
  virtual const THtPenClass* PenClass() const;
  virtual const THtFontClass* FontClass() const;
  virtual const THtImageClass* ImageClass() const;
  // The base gives the record path, which every canvas can draw.
  virtual const THtPathClass* PathClass() const;
  virtual const THtPageClass* PageClass() const;
  virtual const THtCanvasClass* PrintCanvasClass() const { return this; }
  virtual const THtBitmapClass* BitmapClass() const;
  virtual THtFontCollection* SharedFontCollection() const { return nullptr; }
  virtual THtFontCollection* CreateFontCollection() const;
  virtual THtCanvasFlags GetFlags() const;
  // Adds the names of the installed fonts; nothing in the base.
  virtual void GetFonts(TStringList& List) const {}
  virtual bool HasFont(const String& FontName) const;
  virtual TBytes ImageListItemtoBytes(const TObject* ImageList, int32_t Index) const { return TBytes(); }
  // The advance width of ALength characters of s from the 1-based AFirstChar; abstract.
  virtual float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                              int32_t AFirstChar, int32_t ALength) const;
  // Appends the runs of s (Runs is not cleared).
  virtual void SplitString(const String& s, THtTextRuns& Runs, const THtTextRunClass* RunClass) const;
  // Maps the CSS generic families to concrete fonts.
  virtual void DecodeFontFamily(String& Family) const;
  virtual bool PointInPath(float X, float Y, const THtPath* Path) const { return false; }
  virtual bool PointOnPath(float X, float Y, const THtPath* Path, float w) const { return false; }
};

class THtCanvas : public TObject {
 public:
  THtCanvas();
  ~THtCanvas() override;
  THtCanvas(const THtCanvas&) = delete;
  THtCanvas& operator=(const THtCanvas&) = delete;

  static const THtCanvasClass* ClassRef();
  virtual const THtCanvasClass* ClassType() const { return ClassRef(); }

  // ---- class operations, forwarded to the canvas class
  THtStringList* AllFonts() const { return ClassType()->AllFonts(); }
  const THtBrushClass* BrushClass() const { return ClassType()->BrushClass(); }
  const THtPenClass* PenClass() const { return ClassType()->PenClass(); }
  const THtFontClass* FontClass() const { return ClassType()->FontClass(); }
  const THtImageClass* ImageClass() const { return ClassType()->ImageClass(); }
  const THtPathClass* PathClass() const { return ClassType()->PathClass(); }
  const THtPageClass* PageClass() const { return ClassType()->PageClass(); }
  const THtCanvasClass* PrintCanvasClass() const { return ClassType()->PrintCanvasClass(); }
  const THtBitmapClass* BitmapClass() const { return ClassType()->BitmapClass(); }
  THtFontCollection* SharedFontCollection() const { return ClassType()->SharedFontCollection(); }
  THtFontCollection* CreateFontCollection() const { return ClassType()->CreateFontCollection(); }
  THtCanvasFlags GetFlags() const { return ClassType()->GetFlags(); }
  void GetFonts(TStringList& List) const { ClassType()->GetFonts(List); }
  bool HasFont(const String& FontName) const { return ClassType()->HasFont(FontName); }
  TBytes ImageListItemtoBytes(const TObject* ImageList, int32_t Index) const {
    return ClassType()->ImageListItemtoBytes(ImageList, Index);
  }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const {
    return ClassType()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  void SplitString(const String& s, THtTextRuns& Runs, const THtTextRunClass* RunClass) const {
    ClassType()->SplitString(s, Runs, RunClass);
  }
  void DecodeFontFamily(String& Family) const { ClassType()->DecodeFontFamily(Family); }
  bool PointInPath(float X, float Y, const THtPath* Path) const { return ClassType()->PointInPath(X, Y, Path); }
  bool PointOnPath(float X, float Y, const THtPath* Path, float w) const {
    return ClassType()->PointOnPath(X, Y, Path, w);
  }
  // A new drawing path of this canvas's path class (owned by the caller).
  THtPath* NewPath() const;

  // ---- instance operations, in the order of the canvas's table
  virtual THtPage* GetPage(int32_t Index) const;
  // Tiles R with DrawImage; Radius is not used.
  virtual void DrawTiledImage(THtImage* Image, const TRectF& R, const TPointF& Origin, bool RepeatX, bool RepeatY,
                              float TileWidth, float TileHeight, float Opacity, float Radius);

  virtual void BeginScene(const THtCanvasScene& AScene);
  virtual void BeforeEndScene() {}
  virtual void EndScene() {}
  virtual void CachedDraw(fmx::TCanvas* Canvas, const TRectF& R, float DocOffsetX, float DocOffsetY,
                          uint32_t BackgroundColor, float ADocScale) {}
  virtual void SaveState();
  virtual void RestoreState();
  virtual void IntersectClip(const TRectF& R) {}
  virtual void IntersectClip(const THtPath* ClipPath) {}
  virtual void SetClip(const TRectF& R) {}
  virtual void SetSmoothingMode(bool Smooth) {}
  // False: copy compositing (the source replaces the destination, alpha included).
  virtual void SetCompositingMode(bool ModeOver) {}
  virtual void DrawPath(THtPen* Pen, const THtPath* Path) = 0;
  virtual void FillPath(THtBrush* Brush, const THtPath* Path) = 0;
  virtual void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2);
  virtual void DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle);
  virtual void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h);
  virtual void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h);
  virtual void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h);
  virtual void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h);
  virtual void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY);
  virtual void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY);
  virtual void DrawCheck(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawRadio(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawButton(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
  virtual void DrawWavyLine(float x1, float y1, float x2, float y2, THtPen* Pen);
  // Draws ALength characters of s from the 1-based AFirstChar in R.
  virtual void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                          int32_t AFirstChar, int32_t ALength) = 0;
  virtual void DrawStringEx(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                            const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke, int32_t AFirstChar,
                            int32_t ALength);
  // Draws character k of s alone in Boxes[k], for every box (as DrawString of each character).
  virtual void DrawPlacedChars(const String& s, const std::vector<TRectF>& Boxes, THtFont* Font,
                               const THtTextStyle& TextStyle);
  virtual THtTextObject* CreateTextObject(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                          const TRectF& R, int32_t AFirstChar, int32_t ALength) {
    return nullptr;
  }
  virtual void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {}
  virtual void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {}
  virtual void BeginLink(const String& Href, const String& Title) {}
  virtual void EndLink() {}
  virtual void ScaleTransform(float XScale, float YScale);
  virtual void TranslateTransform(float XOffset, float YOffset);
  virtual void RotateTransform(float Angle);
  // Add: the current matrix is multiplied by M (M applied first); else it becomes M.
  virtual void MatrixTransform(const THtMatrixData& M, bool Add);
  virtual void DrawShadow(const THtPath* Path, const THtShadowProps& Props);
  virtual void DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                              float HOffset, float VOffset, float Blur, uint32_t ShadowColor);
  // Back ends blur the pixels of R in place.
  virtual void BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) {}
  // Plays a recorded vector image.
  virtual void DrawImage(THtImage* Image, const TRectF& R, float Opacity);
  // A CSS background image.
  virtual void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                         const TElementBackground& Background, float Opacity, float Radius);
  virtual void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) {}
  // The shared pen and brush, owned by the canvas; reset on every call.
  virtual THtPen* GetPen(uint32_t AColor, float AWidth);
  virtual THtBrush* GetBrush(uint32_t AColor);
  virtual void SetImageColorMatrix(const THtColorMatrix& CM);
  virtual void BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI, TCSSOrientation AOrientation);
  virtual void EndPaging() {}
  virtual void NewPage(TCSSOrientation Orientation);
  virtual bool Print(TObject* PrintDialog, const String& Title) { return false; }
  // Creates (or replaces) the file and writes the pages to it.
  virtual void SavetoPDF(const String& FileName);
  virtual void SavetoPDFStream(TStream& Stream) {}
  virtual float CurrentScale() const;
  virtual THtMatrixData* CurrentMatrix() { return &FCurrentMatrix; }
  virtual void Clear(uint32_t AColor);
  virtual bool FastScale(const THtCanvasScene& AScene, const TRectF& NewRect) { return false; }

  // ---- non-virtual
  static void RegisterFontService(const IHtFontServiceRef& AFontService);
  static IHtFontServiceRef FontService();

  int32_t Scale(float X) const;
  void DrawRectangle(THtPen* Pen, const TRectF& R) { DrawRectangle(Pen, R.Left, R.Top, R.Width(), R.Height()); }
  void FillRectangle(THtBrush* Brush, const TRectF& R) { FillRectangle(Brush, R.Left, R.Top, R.Width(), R.Height()); }
  THtCanvas& G() { return *this; }
  bool CanvasRectInView(const TRect& R) const;
  bool DocumentRectInView(const TRectF& R) const;
  bool DocumentRectInViewPort(const TRectF& R) const;
  int32_t GetPageCount() const { return int32_t(fPages.size()); }
  int32_t PageCount() const { return GetPageCount(); }
  // Printing of recorded pages: the pages go to the printer as bitmaps when set (the
  // document's Print sets it; the screen back end's recording canvas reads it).
  bool PrintAsBitmap() const { return FPrintAsBitmap; }
  void SetPrintAsBitmap(bool Value) { FPrintAsBitmap = Value; }

  // ---- properties
  TCSSOrientation MultipageOrientation() const { return FMultipageOrientation; }
  void SetMultipageOrientation(TCSSOrientation Value) { FMultipageOrientation = Value; }
  int32_t VPages() const { return FVPages; }
  void SetVPages(int32_t Value) { FVPages = Value; }
  int32_t HPages() const { return FHPages; }
  void SetHPages(int32_t Value) { FHPages = Value; }
  THtFontCollection* FontCollection() const { return FFontCollection; }
  void SetFontCollection(THtFontCollection* Value) { FFontCollection = Value; }
  float ScreenScale() const { return FScreenScale; }
  void SetScreenScale(float Value) { FScreenScale = Value; }
  int32_t PageHeightPixels() const { return FPageHeightPixels; }
  void SetPageHeightPixels(int32_t Value) { FPageHeightPixels = Value; }
  int32_t PageWidthPixels() const { return FPageWidthPixels; }
  float PageWidthMM() const { return FPageWidthMM; }
  void SetPageWidthMM(float Value);
  float PageHeightMM() const { return FPageHeightMM; }
  void SetPageHeightMM(float Value);
  int32_t DPI() const { return FDPI; }
  void SetDPI(int32_t Value) { FDPI = Value; }
  bool Paged() const { return FPaged; }
  bool Cached() const { return FCached; }
  bool NeedCacheUpdate() const { return FNeedCacheUpdate; }
  void SetNeedCacheUpdate(bool Value) { FNeedCacheUpdate = Value; }
  const TRenderPDFPageEvent& OnRenderPDFPage() const { return FOnRenderPDFPage; }
  void SetOnRenderPDFPage(TRenderPDFPageEvent Value) { FOnRenderPDFPage = std::move(Value); }
  float ScaleFactor() const { return Scene.Scale; }
  void SetScaleFactor(float Value) { Scene.Scale = Value; }
  const TRect& ClipRect() const { return Scene.ClipRect; }
  const THtColorMatrix* ImageColorMatrix() const { return FImageColorMatrix.get(); }
  THtShadowCache* ShadowCache() const { return FShadowCache.get(); }
  // The deepest saved entry in use, -1 when nothing is saved.
  int32_t StateStackIndex() const { return FStateStackIndex; }

  THtMatrixData InitialMatrix = THtMatrixData::Identity();
  THtMatrixData RootMatrix = THtMatrixData::Identity();  // maps the document into the view port
  THtCanvasScene Scene;

  // Shadow bitmaps stay within this many pixels (width x height); larger shadows are drawn
  // with less blur and offset, so a hostile blur radius cannot size a huge allocation.
  static inline int64_t MaxShadowPixels = 16 * 1024 * 1024;
  // At most this many tiles per DrawTiledImage call.
  static inline int64_t MaxTilesPerCall = 100000;

 protected:
  // Exact shadow of a box below 40000 square pixels, rendered in an off-screen bitmap.
  void DrawSmallShadow(const THtPath* Path, const THtShadowProps& Props, float Margin);
  // Large shadow: eight slices of a cached, stretchable bitmap.
  void DrawLargeShadow(const THtShadowProps& Props, float Margin);
  // Inset shadow: inside the shape, the shape less the shape moved by the offsets, blurred.
  void DrawInsetShadow(const THtPath* Path, const THtShadowProps& Props);
  // True while a paint pass with a visible area is on: only then is work outside the view
  // skipped (a canvas drawn without a scene, such as a recording, keeps everything).
  bool HasView() const { return !Scene.ClipRect.IsEmpty(); }
  // Fills the shadow shape of Props (Path, a round rectangle or a rectangle) with Brush.
  void FillShadowShape(const THtPath* Path, const THtShadowProps& Props, const TRectF& R, THtBrush* Brush);

  TCSSOrientation FMultipageOrientation = coDefault;
  int32_t FVPages = 1, FHPages = 1;
  THtFontCollection* FFontCollection = nullptr;  // not owned
  float FScreenScale = 1;
  int32_t FPageHeightPixels = 0, FPageWidthPixels = 0;
  float FPageWidthMM = 0, FPageHeightMM = 0;
  int32_t FDPI = 96;
  bool FPaged = false;
  std::vector<std::unique_ptr<THtPage>> fPages;
  bool FCached = false, FNeedCacheUpdate = false;
  std::unique_ptr<THtColorMatrix> FImageColorMatrix;
  TRenderPDFPageEvent FOnRenderPDFPage;
  THtMatrixData FCurrentMatrix = THtMatrixData::Identity();
  std::vector<THtMatrixData> FStateStack;
  int32_t FStateStackIndex = -1;
  std::unique_ptr<THtPen> FPen;
  std::unique_ptr<THtBrush> FSolidBrush;
  std::unique_ptr<THtStringList> FFontDictionary;  // for back ends
  std::unique_ptr<THtShadowCache> FShadowCache;
  bool FPrintAsBitmap = false;
};

// The canvas class used to measure text when no screen canvas is at hand; set by the screen
// back end when it starts (until then, by whoever provides a measuring canvas).
extern const THtCanvasClass* RefCanvasClass;

}  // namespace qv
