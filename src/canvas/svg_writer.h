// The text builder in which SVG markup and SVG path data are assembled: chained path
// commands with a repeat rule for command letters, numbers in fixed precision, colours,
// stroke attributes and whole elements. The writer knows no document structure; callers
// open and close the svg element and groups themselves.
//
// The raw parameters (s, Style, Attr, Anchor, Transform, Attrs) are markup: callers escape
// values taken from documents before passing them.
#pragma once

#include <cstdint>

#include "canvas/drawing_tools.h"
#include "canvas/path.h"
#include "foundation/fast_string.h"
#include "rtl/strings.h"

namespace qv {

class THtSVGWriter : public TFastString {
 public:
  explicit THtSVGWriter(int32_t ADelta = 4096) : TFastString(ADelta) {}

  bool GetEmpty() const { return TotalLength() == 0; }
  bool Empty() const { return GetEmpty(); }

  // Path data.
  THtSVGWriter& Com(Char ACommand);
  THtSVGWriter& Move(float X, float Y);
  THtSVGWriter& MoveRel(float dx, float dy);
  THtSVGWriter& LineTo(float X, float Y);
  THtSVGWriter& LineRel(float dx, float dy);
  THtSVGWriter& h(float Value);
  THtSVGWriter& HRel(float Delta);
  THtSVGWriter& V(float Value);
  THtSVGWriter& VRel(float Delta);
  THtSVGWriter& Arc(float Rx, float Ry, float Angle, int32_t large, int32_t sweep, float X, float Y);
  THtSVGWriter& Z();
  THtSVGWriter& F(float Value);
  THtSVGWriter& FS(float Value);
  THtSVGWriter& s(StringView Value);
  THtSVGWriter& Color(uint32_t AColor);

  // Attributes.
  THtSVGWriter& Stroke(const THtPen& APen);
  THtSVGWriter& Stroke(uint32_t AColor, float AWidth);
  // The stroke attributes as text: a custom dash list (rounded to integers) or the style's pattern.
  static String StrokeStyle(uint32_t AColor, float AWidth, THtPenStyle AStyle, const TSingleArray& DashArray);
  static String StrokeStyleCSS(uint32_t AColor, float AWidth, THtPenStyle AStyle, const TSingleArray& DashArray);
  void AddFillStroke(uint32_t Fill, uint32_t Stroke, float StrokeWidth);

  // Elements.
  THtSVGWriter& BeginPath(uint32_t Fill, uint32_t Stroke, float StrokeWidth, const String& Style, bool CrispEdges,
                          const String& Attr);
  THtSVGWriter& EndPath();
  THtSVGWriter& Path(const String& APath, uint32_t Fill, uint32_t Stroke, float StrokeWidth);
  THtSVGWriter& StrokePath(const THtPath& Path, const THtPen& Pen);
  THtSVGWriter& Line(float x1, float y1, float x2, float y2, uint32_t Stroke, float StrokeWidth);
  THtSVGWriter& Circle(float CX, float CY, float R, uint32_t Fill, uint32_t Stroke, float StrokeWidth);
  THtSVGWriter& Ellipse(float CX, float CY, float RX, float RY, uint32_t Fill, uint32_t Stroke, float StrokeWidth);
  THtSVGWriter& Rect(float X, float Y, float W, float H, uint32_t Fill, uint32_t Stroke, float StrokeWidth,
                     const String& Style, float RX, float RY, const String& Attr);
  THtSVGWriter& Text(float X, float Y, const String& Anchor, const String& Value, const String& Style,
                     const String& Transform, const String& Attrs);

  // The number formats: N2, N3, N4 at that many decimals, no zero before the point.
  THtSVGWriter& N(float Value, int32_t Digits) {
    Add(double(Value), Digits, false);
    return *this;
  }

 private:
  THtSVGWriter& Blank() {
    AddChar(u' ');
    return *this;
  }

  Char FLastCommand = 0;
};

// Stroke widths: FloatToShortStr at 2 decimals.
String SVGWidth(float Value);

}  // namespace qv
