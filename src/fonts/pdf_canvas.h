// The PDF canvas: the back end of the device-independent canvas that draws one PDF page as a
// content stream. Fonts come from a THtPDFFontCollection, which loads the system's TrueType
// fonts and records per font the glyphs drawn and the characters each stands for; pictures go
// into a document-wide THtPDFImageList, links into Annotations, gradient and image brushes into
// Brushes. The canvas writes nothing but the page's content; an exporter turns the font data,
// the image list, the brushes and the annotations into PDF objects afterwards.
//
// The canvas works in CSS pixels, y down; the content starts with the matrix that maps pixels
// to points (0.75) and flips the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/font_collection.h"
#include "canvas/path.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_font.h"
#include "fonts/pdf_writer.h"

namespace qv {

inline constexpr const char16_t* SPDFCanvasNotForUI = u"PDF canvas should be not used for UI";

// One laid-out run of glyphs in visual order: glyph numbers, advances and offsets in pixels,
// and for each glyph the first and the count of the code units of the text it stands for.
struct TPDFGlyphRun {
  std::vector<uint16_t> Glyphs;
  std::vector<float> Advances, XOffsets, YOffsets;
  std::vector<int32_t> ClusterStart, ClusterLength;
};

// What the document knows of one font file, shared by every size of one family and style.
class TPDFFontData : public TObject {
 public:
  int32_t CIDMin = 0;  // smallest UTF-16 code unit drawn; 0: nothing drawn yet
  int32_t CIDMax = 0;
  int32_t GIDMin = 0;
  int32_t GIDMax = 0;
  TOTFFont* OTFFont = nullptr;  // owned by the collection
  // The text each drawn glyph stands for (from the runs' clusters): a ligature maps to all
  // its characters, a joining form to its character. First recorded wins.
  std::unordered_map<uint16_t, String> GlyphText;
  // The longest text kept per glyph.
  static constexpr size_t MaxGlyphText = 32;

  // A shaped run and what drawing it left: once its glyphs are recorded (marked used, their
  // texts kept) a repeat records nothing new; the text show written for it is written again as
  // it stands for the same word spacing.
  struct TShapedRun {
    TPDFGlyphRun Run;
    bool Recorded = false;
    std::string Shown;
    float ShownWordSpacing = 0;
  };
  // The run of Text shaped with this font at Height pixels (see LayoutPDFGlyphRun). Runs drawn
  // again (running headers and footers, repeated cells and phrases) are shaped once: runs of up
  // to MaxShapedRunText code units are kept, at most MaxShapedRuns of them and MaxShapedUnits
  // code units in all (a few MB); others are shaped into Scratch, which is answered.
  TShapedRun& ShapedRun(const String& Text, float Height, bool RTL, TShapedRun& Scratch);
  static constexpr size_t MaxShapedRuns = 4096;
  static constexpr size_t MaxShapedRunText = 256;
  static constexpr size_t MaxShapedUnits = 131072;

 private:
  std::unordered_map<String, TShapedRun> FShapedRuns;
  size_t FShapedUnits = 0;
};

class THtFontPDF : public THtFont {
 public:
  using THtFont::THtFont;
  static const THtFontClass* ClassRef();
  const THtFontClass* ClassType() const override { return ClassRef(); }
  void SetFamily(const String& Value) { FFamily = Value; }

  TPDFFontData* FontData = nullptr;  // owned by the collection
  // Distance from the top of a text rectangle to the baseline, where the screen's text layout
  // puts it: the hhea ascender, unless the OS/2 table asks for its typographic metrics (fsSelection
  // bit 7) or hhea has none. `Ascent` (the typographic one) stays the measured metric.
  float BaselineOffset = 0;
};

class THtPDFFontCollection : public THtFontCollection {
 public:
  THtPDFFontCollection();
  ~THtPDFFontCollection() override;

  // The font for the family, style and height in pixels (features are not used). Fonts that
  // differ in height or decoration share their font data and resource name "F" + index.
  THtFont* GetFont(const String& Family, THtFontStyles Style, const std::vector<String>& FontFeatures,
                   float Height) override;

  // One entry per family and style in resource order; entry i is font "F" + i.
  int32_t FontFileCount() const { return int32_t(FFontKeys.size()); }
  THtFontPDF* FontFile(int32_t Index) const { return FFontKeys[size_t(Index)].second; }

  // Where font files come from: THtFontManager::GetFontOrStandIn (the face the screen draws the
  // family in) unless a test sets another source.
  using TFontSource = std::function<TBytes(const String& Family, THtFontStyles Style)>;
  TFontSource FontSource;

  // The font, at Base's height and style, of the face that draws Character where Base's own face
  // has no glyph for it: a face that stood in before when it has one, else the family
  // FallbackSource names; nil when no face has a glyph for it.
  THtFontPDF* FallbackFont(THtFontPDF& Base, uint32_t Character);
  // Where fallback families come from: THtFontManager::FontConfigFamilyForCharacter (the face the
  // screen's text layout falls back to) unless a test sets another source.
  using TFallbackSource = std::function<String(const String& Family, THtFontStyles Style, uint32_t Character)>;
  TFallbackSource FallbackSource;
  // The characters FallbackSource is asked about at most, per collection.
  static constexpr size_t MaxFallbackQuestions = 512;

 private:
  std::vector<String> FFallbackFamilies;                    // in the order they stood in
  std::unordered_map<uint32_t, String> FFallbackOfCharacter;  // what FallbackSource answered
  std::vector<std::pair<String, THtFontPDF*>> FFontKeys;
  std::unordered_map<String, size_t> FFontKeyIndex;
  std::vector<std::unique_ptr<TOTFFont>> FOTFFonts;
  std::vector<std::unique_ptr<TPDFFontData>> FFontDatas;
  // GetFont's key buffer and the text of the height it last wrote.
  String FKeyScratch;
  String FLastHeightText;
  uint32_t FLastHeightBits = 0;
  bool FHasLastHeight = false;
};

// A picture as it goes into the PDF: the encoded bytes (JPEG as they are, GIF re-encoded as
// JPEG through the registered image converter, other formats as they are).
class THtImagePDF : public THtImage {
 public:
  static const THtImageClass* ClassRef();
  const THtImageClass* ClassType() const override { return ClassRef(); }
  TStream* DataStream() override { return FDataStream.get(); }
  void LoadFromBytes(const TBytes& B, bool Delayed) override;

 private:
  std::unique_ptr<rtl::TBytesStream> FDataStream;
};

// The document's pictures, shared by its pages; entry i is XObject "Im" + i.
class THtPDFImageList {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  THtImagePDF* Items(int32_t Index) const { return FItems[size_t(Index)].get(); }
  // The index of an image of the list, -1 for any other image.
  int32_t IndexOf(const THtImage* Image) const;
  int32_t Add(std::unique_ptr<THtImagePDF> Image);

 private:
  std::vector<std::unique_ptr<THtImagePDF>> FItems;
  std::unordered_map<const THtImage*, int32_t> FIndex;
};

enum THtPDFLinkKind : uint8_t { plkURI, plkGoTo };

// A link rectangle in page space (points, y up) and its target: a URI (http, https, mailto)
// or, for plkGoTo, the name of a target in the document (the text after "#").
class THtPDFAnnotaion : public TObject {
 public:
  THtPDFAnnotaion(const TRectF& ARect, const String& ADestination, THtPDFLinkKind AKind = plkURI)
      : R(ARect), Destination(ADestination), Kind(AKind) {}
  TRectF R;
  String Destination;
  THtPDFLinkKind Kind;
};

// True for an href the PDF may open: http:, https: or mailto: (ASCII case ignored).
bool IsSafePDFLink(const String& Href);

// The colour hook: true when it wrote OutColor (operands for k / K) for the colour.
using THtColorConversionProc = std::function<bool(uint32_t InColor, String& OutColor)>;

// Lays Text out with the font at Height pixels, its glyphs in visual order: RTL gives the run a
// right-to-left base direction, inside which left-to-right letters and digits keep their order.
TPDFGlyphRun LayoutPDFGlyphRun(const TOTFFont& Font, const String& Text, float Height, bool RTL);

class THtPDFCanvasClass : public THtCanvasClass {
 public:
  THtPDFCanvasClass() : THtCanvasClass(u"THtPDFCanvas", THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
  THtStringList* AllFonts() const override;
  const THtFontClass* FontClass() const override { return THtFontPDF::ClassRef(); }
  const THtImageClass* ImageClass() const override { return THtImagePDF::ClassRef(); }
  float MeasureString(const String&, THtFont*, const THtTextStyle&, float, int32_t, int32_t) const override {
    return 0;
  }
};

class THtPDFCanvas : public THtCanvas {
 public:
  THtPDFCanvas(THtPDFFontCollection* AFontCollection, THtPDFImageList* AImageList);
  ~THtPDFCanvas() override;

  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  // The content bytes written so far.
  TBytes Data() const { return FStream.Bytes(); }

  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(const THtPath* ClipPath) override;
  void DrawPath(THtPen* Pen, const THtPath* Path) override;
  void FillPath(THtBrush* Brush, const THtPath* Path) override;
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override;
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, int32_t AFirstChar,
                  int32_t ALength) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  // Box shadows are painted as the screen paints them, into a picture placed on the page (its
  // alpha as the picture's soft mask).
  void DrawShadow(const THtPath* Path, const THtShadowProps& Props) override;
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;

  THtColorConversionProc ColorConversion;
  std::vector<std::unique_ptr<THtBrush>> Brushes;  // entry i is shading "B" + i
  std::vector<std::unique_ptr<THtPDFAnnotaion>> Annotations;
  // The alpha values (0..254) the page paints with: each is selected as graphics state "A" + value,
  // whose fill and stroke alpha are value / 255. Empty when everything is opaque.
  std::set<uint8_t> Alphas;
  // The largest count of glyphs one TJ array holds; longer runs are written in pieces.
  static constexpr size_t MaxGlyphsPerShow = 4096;

 private:
  void EndText();
  void WritePath(const THtPath* Path);
  void Stroke(THtPen* Pen);
  void LineStyle(THtPen* Pen);
  // "q " before the path of a fill that is not solid (it becomes the shading's clip).
  void BeginFill(THtBrush* Brush);
  // EvenOdd fills (and clips gradients) by the even-odd rule, as paths that do not wind do.
  void Fill(THtBrush* Brush, bool EvenOdd = false);
  void TextColor(uint32_t Color);
  void WriteRun(TPDFFontData::TShapedRun& Shaped, bool Keep, TOTFFont* Font, float Height, const THtTextStyle& TextStyle,
                const String& Text);
  // Draws Part in one font from R's left edge (right edge for right-to-left text), its baseline
  // Baseline below R's top, and returns its width; the characters of Whole, the string Part is
  // cut from, count as the font's characters.
  float DrawPart(const String& Part, const TRectF& R, THtFontPDF* PF, const THtTextStyle& TextStyle, float Baseline,
                 const String& Whole);
  void Q();
  // Places picture i of the image list over R (user space) at Opacity.
  void PlaceImage(int32_t Index, const TRectF& R, float Opacity);
  // Paints with the screen canvas into a picture covering Bounds (user space, whole pixels) and
  // places it on the page, its alpha as the picture's soft mask.
  void PaintAsPicture(const TRectF& Bounds, const std::function<void(THtCanvas&)>& Paint);
  // "q /A<alpha> gs " when Alpha is below 255 (the caller closes it with Q), else nothing; true
  // when it wrote the q.
  bool BeginAlpha(uint32_t Alpha);
  // "/A<alpha> gs " when Alpha is below 255, inside a q the caller has opened.
  void SelectAlpha(uint32_t Alpha);

  rtl::TBytesStream FStream;
  THtPDFWriter FOut;
  THtPDFImageList* FImageList;
  std::unique_ptr<THtPDFImageList> FOwnImageList;  // when none was given
  TPDFFontData* FLastFont = nullptr;
  float FLastFontSize = 0, FLastFontX = 0, FLastFontY = 0;
  uint32_t FLastFontColor = 0;
  bool FFillAlphaOpen = false;  // BeginFill selected an alpha that Fill closes
  float FLastCharSpacing = 0;
  float FPageHeightPt = 0;  // H * 72 / 96
  int32_t FSavedStates = 0;  // q written by SaveState and not yet closed
  // Line cap, join and dashes last written, valid while FLineStateKnown.
  bool FLineStateKnown = true;
  int32_t FLastCap = 0, FLastJoin = 0;
  std::vector<float> FLastDashes;
  float FLastDashPhase = 0;
};

}  // namespace qv
