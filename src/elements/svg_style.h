// The computed style of SVG content (TSVGElementStyle): fill and stroke paint, stop values,
// position attributes, dashes, joins and caps, read by the cascade from the sixteen SVG
// properties this unit adds to the CSS property registry. Presentation attributes become
// declarations of the element's virtual style, so attributes, inline styles and style sheets
// meet in one cascade. The fill brush and stroke pen of a drawing element come from here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/drawing_tools.h"
#include "canvas/matrix.h"
#include "css/css_length.h"
#include "layout/element_style.h"
#include "rtl/strings.h"

namespace qv {

class THtCanvas;
class TStyledHTMLNode;

enum THtTextAnchor : uint8_t { taStart, taEnd, taMiddle };
enum THtFillRule : uint8_t { frNonZero, frEvenOdd };
enum TSVGDominantBaseline : uint8_t { dbAuto, dbAlphabetic, dbCentral, dbMiddle };
extern const rtl::TEnumNames SVGDominantBaselineNames;
enum TSVGShapeRendering : uint8_t { srDefault, srCrispEdges };

// The colour "none" reads as: no paint.
inline constexpr uint32_t NoColor = 0x1FFFFFFFu;
inline bool IsPaint(uint32_t C) { return C != 0 && C != NoColor; }

// The lengths only gradient stops (offset) and text (dx, dy) set: kept apart from the style of
// every other element.
struct TSVGRareLengths {
  TMeasure StopOffset;
  TMeasure DX, DY;
};

class TSVGElementStyle : public TElementStyle {
 public:
  static const TElementStyleClassRef ClassRef;
  TElementStyleClass ClassType() const override { return &ClassRef; }
  TSVGElementStyle();

  uint32_t Fill = 0;
  uint32_t Stroke = 0;
  uint32_t StopColor = 0;
  TMeasure X, Y;  // x, y, cx, cy, x1, y1
  TMeasure StrokeDashOffset;
  String FillUrl;  // "#" and the id of a url() fill
  String ClipId;   // the id of a clip-path property, for the element to take
  float StopOpacity = 1;
  THtTextAnchor TextAnchor = taStart;
  THtFillRule FillRule = frNonZero;
  TSVGDominantBaseline DominantBaseline = dbAuto;
  std::vector<float> StrokeDashArray;
  THtLineJoin StrokeLineJoin = ljMiter;
  THtLineCap StrokeLineCap = lcFlat;
  TSVGShapeRendering ShapeRendering = srDefault;
  // Cached by the element after each style computation (RefreshStrokeCache).
  float FStrokeWidth = 0;
  float FStrokeOpacity = 1;
  // Whether the two values above were computed: until then they are not read as set values.
  bool FStrokeCached = false;

  void ApplyValue(TCSSValue& Value, TCSSTokenSequence& TS) override;
  bool SameAs(TBaseElementStyle& Other, bool Force) override;
  void Inherit(const TBaseElementStyle& s) override;
  void Reset(bool ClearLastProps) override;

  // stroke-opacity of the element or its ancestors; 1 when none is set (not clamped).
  float StrokeOpacity() const;
  // fill-opacity of the element or its ancestors; 1 when none is set, at most 1.
  float FillOpacity() const;
  // stroke-width in px of the element or its ancestors (percentages of the inner width).
  float StrokeWidthPx();
  // Refreshes FStrokeWidth and FStrokeOpacity.
  void RefreshStrokeCache();
  // Whether the element's own rules set the property (not inherited).
  bool OwnProp(TCSSProperty P) const { return FindOwnProp(P) != nullptr; }

  // The stop offset and the text shifts: unset lengths until written; the Edit forms make them
  // on the first write.
  const TMeasure& StopOffset() const { return FRare ? FRare->StopOffset : UnsetLength(); }
  const TMeasure& DX() const { return FRare ? FRare->DX : UnsetLength(); }
  const TMeasure& DY() const { return FRare ? FRare->DY : UnsetLength(); }
  TMeasure& EditStopOffset() { return Rare().StopOffset; }
  TMeasure& EditDX() { return Rare().DX; }
  TMeasure& EditDY() { return Rare().DY; }

 private:
  std::unique_ptr<TSVGRareLengths> FRare;
  TSVGRareLengths& Rare();
  static const TMeasure& UnsetLength();
};

// The SVG properties of the registry: registered once; later calls do nothing.
void RegisterSVGProperties();

// The SVG style of an element, or null when its style is of another class.
TSVGElementStyle* SVGStyle(TStyledHTMLNode* E);

// Paint of one drawing: the fill and stroke colours in force (the element's own, or those a
// use element hands to what it draws) and the opacity factor of the element.
struct TSVGPaint {
  uint32_t Fill = 0;
  uint32_t Stroke = 0;
  String FillUrl;
  float Opacity = 1;
};

// The fill colour for the factor F: Fill with its alpha times fill opacity x F x opacity; 0
// when there is no paint.
uint32_t SVGFillColor(TSVGElementStyle& S, uint32_t Fill, float F);
// The stroke colour for the factor F, or 0.
uint32_t SVGStrokeColor(TSVGElementStyle& S, uint32_t Stroke, float F);
// The canvas's shared pen for the stroke, or null when nothing is stroked. A dash array with
// a negative entry, or one whose entries are all zero, strokes solid; lengths that are not
// finite are never handed on.
THtPen* SVGStrokePen(THtCanvas& C, TSVGElementStyle& S, uint32_t Stroke, float F);
bool SVGHasVisibleStroke(TSVGElementStyle& S, uint32_t Stroke, float F);
bool SVGHasVisibleFill(TSVGElementStyle& S, uint32_t Fill, float F);

// The functions of an SVG transform list, composed as written (the first is outermost):
// translate, scale, rotate with an optional centre, skewX, skewY, matrix. False when the text
// holds no valid list; the matrix is then the identity.
bool ParseTransformList(const String& Text, THtMatrixData& M);
// A gradient transform: the functions applied from the last to the first onto the identity,
// a matrix() setting the six values outright.
THtMatrixData ParseSVGTransform(const String& Text);
// A matrix that a canvas can take: finite, and not singular for its own scale.
bool SoundMatrix(const THtMatrixData& M);

// Numbers of an attribute such as viewBox, points or a dx list: separated by blanks or commas.
// Reading stops at the first text that is no number; at most MaxCount numbers are read.
std::vector<float> ReadNumberList(StringView S, size_t MaxCount = size_t(-1));

// The value as a CSS declaration only when it gives that one property (no ";", quote, brace
// or comment of its own); a font family is written as a CSS string.
void SetSVGDeclaration(TStyledHTMLNode& E, const String& Name, const String& Value);
void SetSVGFontFamily(TStyledHTMLNode& E, const String& Value);

}  // namespace qv
