// The screen canvas: THtCanvas painted through the framework canvas (fmx::TCanvas over cairo),
// with its drawing tools (brushes, pens, paths kept twice -- as framework path data and as a
// record path --, bitmaps, fonts over pango text layouts) and its font collections, which take
// a document's fonts into a font map of their own. The canvas becomes the system's reference
// canvas for measuring text when the engine's start-up (or a test) calls UseScreenCanvasClass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "canvas/canvas.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/text.h"

namespace qv {

class THtBrushFMX : public THtBrush {
 public:
  explicit THtBrushFMX(uint32_t AColor);
  THtBrushFMX(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const TRectF& AFillRect);
  THtBrushFMX(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
              const THtMatrixData& AMatrix);

  static const THtBrushClass* ClassRef();
  const THtBrushClass* ClassType() const override { return ClassRef(); }

  uint32_t GetColor() const override { return Brush->Color; }
  void SetColor(uint32_t Value) override;
  void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) override;

  std::unique_ptr<fmx::TBrush> Brush;
};

class THtPenFMX : public THtPen {
 public:
  THtPenFMX(uint32_t AColor, float AWidth);

  static const THtPenClass* ClassRef();
  const THtPenClass* ClassType() const override { return ClassRef(); }

  uint32_t GetColor() const override { return Pen->Color; }
  float GetWidth() const override { return Pen->Thickness; }
  bool GetAlignInset() const override { return false; }
  THtPenStyle GetStyle() const override;
  THtLineJoin GetLineJoin() const override;
  float GetDashOffset() const override { return FDashOffset; }
  void SetColor(uint32_t Value) override;
  void SetWidth(float Value) override;
  void SetAlignInset(bool) override {}
  void SetStyle(THtPenStyle Value) override;
  void SetLineJoin(THtLineJoin Value) override;
  void SetDashOffset(float Value) override;
  void SetDashes(const TSingleArray& ADashes) override;
  void SetDashUnits(const TSingleArray& AUnits) override;

  std::unique_ptr<fmx::TStrokeBrush> Pen;

 private:
  void UpdateDash();
};

class THtPathFMX : public THtPath {
 public:
  explicit THtPathFMX(bool AForClip = false);
  // Records says whether the record path mirrors the figure; a path made only to be drawn
  // once needs none (its record path stays empty).
  THtPathFMX(bool AForClip, bool Records);

  static const THtPathClass* ClassRef();

  bool GetFillModeWinding() const override { return FFillModeWinding; }
  void SetFillModeWinding(bool Value) override { FFillModeWinding = Value; }
  float XEllipse(float Angle, float Rx, float Ry) const override { return Angle; }
  void BeginPath() override;
  void EndPath() override;
  void Clear() override;
  THtPath* Clone() const override;
  void CloseFigure() override;
  void AddLine(float x1, float y1, float x2, float y2) override;
  void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) override;
  void AddRectangle(float X, float Y, float w, float h) override;
  void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) override;
  void AddBeziers(const TPointFArray& Points) override;
  void AddPath(const THtPath* APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(float CX, float CY) override;
  void LineTo(float X, float Y) override;
  bool Empty() const override { return Path.IsEmpty(); }
  using THtPath::AddArc;
  using THtPath::AddRectangle;
  using THtPath::AddRoundRect;

  fmx::TPathData Path;

 private:
  bool FRecords = true;

 private:
  bool FFillModeWinding = true;
};

class THtBitmapFMX : public THtBitmap {
 public:
  THtBitmapFMX(int32_t AWidth, int32_t AHeight, bool DIB);

  static const THtBitmapClass* ClassRef();
  const THtBitmapClass* ClassType() const override { return ClassRef(); }

  int32_t GetHeight() const override { return Bitmap->Height(); }
  int32_t GetWidth() const override { return Bitmap->Width(); }
  fmx::TCanvas* GetCanvas() override;
  void FillRect(const TRect& R, uint32_t Color) override;
  void DrawOnCanvas(fmx::TCanvas* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) override;
  void SetSize(int32_t NewWidth, int32_t NewHeight) override;
  // Trades the platform bitmap with Other (the canvas follows the pixels).
  void SwapBitmap(std::unique_ptr<fmx::TBitmap>& Other);

  std::unique_ptr<fmx::TBitmap> Bitmap;

 private:
  std::unique_ptr<fmx::TCanvas> FCanvas;
};

// A font collection. Fonts a document brings (AddFontFile, AddFontStream) go into a font map of
// this collection alone, beside the system fonts; their bytes are written under generated names
// to a private temporary folder, removed when the collection goes and at exit, or when the
// process ends otherwise, by the next process that makes its folder.
class THtFMXFontCollection : public THtFontCollection {
 public:
  using THtFontCollection::THtFontCollection;
  ~THtFMXFontCollection() override;

  void AddFontFile(const String& Name, const String& FileName) override;
  void AddFontStream(const String& Name, TStream& Stream) override;
  // The collection's font map: the system's until a document font arrives.
  fmx::TFontMap* FontMap() const;
  // Font files taken, for tests.
  int32_t DocumentFontCount() const { return int32_t(FFiles.size()); }
  // Removes, in TempFolder, the font folders ("qv-fonts-*") of processes that have ended: the
  // user's own folders whose lock is free, their generated files and then the folder.
  static void RemoveStaleFontFolders(const std::string& TempFolder);

 private:
  std::unique_ptr<fmx::TFontMap> FPrivateMap;
  std::vector<std::string> FFiles;  // written font files, removed by the destructor
  // The fonts taken, by name, as offered to back ends that embed them; withdrawn by the destructor.
  std::vector<std::pair<String, std::shared_ptr<const TBytes>>> FOffered;
};

class THtFontFMX : public THtFont {
 public:
  THtFontFMX(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle);
  ~THtFontFMX() override;

  static const THtFontClass* ClassRef();
  const THtFontClass* ClassType() const override { return ClassRef(); }

  void SetStyle(THtFontStyles AStyle) override;
  void RecreateLayout();
  // Takes the collection's current font map: a new layout, new metrics, no cached widths.
  void Remap();

  fmx::TTextLayout* Layout() const { return FLayout.get(); }
  fmx::TFont Font;

  // ---- Laid-out text kept for drawing ----
  // A layout of Text in this font (right to left or not) that keeps its shaped glyphs, for a
  // text drawn again; nullptr for a text met the first time (the caller lays it out on Layout()).
  fmx::TTextLayout* DrawLayout(const String& Text, bool RTL);
  // The layout that places characters one by one (shaped without kerning or ligatures).
  fmx::TTextLayout* PlacedLayout();
  void DropDrawLayouts();

  // ---- Widths as sums of advances ----
  // The width of t as the sum of its characters' advances when every character of t shapes to a
  // glyph of its own and every neighbouring pair measures as its two characters do apart (no
  // kerning, ligature or fallback run between them), which is then the number a layout of t
  // gives; false otherwise. The advances and pairs are measured once on Layout() and kept.
  bool AdvanceSum(const String& t, float& W);
  // Whether the next whole text measured in this font is to be summed: the first few are laid
  // out, since measuring the characters and pairs of a text costs more than one layout of it.
  bool SumsNextWholeText() {
    if (FWholeTexts <= LaidOutWholeTexts) ++FWholeTexts;
    return FWholeTexts > LaidOutWholeTexts;
  }
  static constexpr int32_t LaidOutWholeTexts = 32;

 private:
  void UpdateMetrics();
  void DropAdvances();
  // The width of t laid out on Layout(), in layout units; -1 where the layout does not start it
  // at the left edge or is too wide to be counted exactly.
  int32_t LayoutUnits(const String& t);
  // Advances of the summed characters (all below 0x250) in layout units (-1 not measured yet,
  // -2 not usable); states of character pairs (0 not measured yet, 1 apart, 2 joined), those of
  // two ASCII characters in a table, the others in a bounded map.
  std::vector<int32_t> FAdvances;
  std::vector<uint8_t> FAsciiPairs;
  std::unordered_map<uint32_t, uint8_t> FPairs;
  fmx::TFont FAdvanceFont;
  int32_t FWholeTexts = 0;
  fmx::TFontMap* FFontMap;
  std::unique_ptr<fmx::TTextLayout> FLayout, FPlacedLayout;
  // Drawn texts: hashes of those met once, the layouts of those met again (up to a bound, for
  // the font they were made with).
  std::unordered_set<size_t> FDrawnOnce;
  std::unordered_map<String, std::unique_ptr<fmx::TTextLayout>> FDrawLayouts[2];
  fmx::TFont FDrawFont;
};

class THtCanvasFMX : public THtCanvas {
 public:
  THtCanvasFMX();
  ~THtCanvasFMX() override;

  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void DrawTiledImage(THtImage* Image, const TRectF& R, const TPointF& Origin, bool RepeatX, bool RepeatY,
                      float TileWidth, float TileHeight, float Opacity, float Radius) override;
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(const THtPath* ClipPath) override;
  void SetCompositingMode(bool ModeOver) override;
  void DrawPath(THtPen* Pen, const THtPath* Path) override;
  void FillPath(THtBrush* Brush, const THtPath* Path) override;
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override;
  void DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override;
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int32_t AFirstChar, int32_t ALength) override;
  void DrawPlacedChars(const String& s, const std::vector<TRectF>& Boxes, THtFont* Font,
                       const THtTextStyle& TextStyle) override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) override;
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) override;
  bool Print(TObject* PrintDialog, const String& Title) override { return false; }
  void Clear(uint32_t AColor) override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;

  // The platform canvas of the current scene.
  fmx::TCanvas* Canvas = nullptr;
  const String& ClipRegionData() const { return FClipRegionData; }
  const fmx::TBitmap* BackBuffer() const { return FBackBuffer.get(); }

  // Device pixels a scene's blur temporaries may take (width x height).
  static inline int64_t MaxBlurPixels = 64 * 1024 * 1024;

 protected:
  // The piece of s that DrawString paints, line feeds as blanks, in T; false when there is nothing
  // to paint (no piece, no screen font or surface, full transparency, or only blanks without lines).
  bool TextToDraw(const String& s, THtFontFMX* F, const THtTextStyle& TextStyle, int32_t AFirstChar,
                  int32_t ALength, String& T) const;

 private:
  struct TFMXSaveState {
    fmx::TCanvasSaveState* State = nullptr;
    fmx::TMatrix CM;
  };
  void LazySave();
  bool Ready() const { return Canvas != nullptr; }

  std::vector<TFMXSaveState> StateStack;
  String FClipRegionData;
  float FSceneScale = 1;
  std::unique_ptr<fmx::TBitmap> FBackBuffer;
};

// The platform matrix of a canvas matrix and back.
fmx::TMatrix ToPlatformMatrix(const THtMatrixData& M);
THtMatrixData FromPlatformMatrix(const fmx::TMatrix& M);

// One box-filter blur of a rectangle of 32-bit pixels, in place, run twice.
void BoxBlurRect(uint8_t* Bits, int32_t Width, int32_t Height, int32_t Pitch, const TRect& Rect, int32_t Radius);

// Color with alpha 255.
inline uint32_t MakeOpaque(uint32_t Color) { return Color | 0xFF000000u; }
// The names of the fonts the platform knows.
void GetSystemFontList(TStringList& List);

// Makes the screen canvas the reference canvas (RefCanvasClass) that documents measure text
// with. Called once at start-up, before the first document is laid out.
void UseScreenCanvasClass();

}  // namespace qv
