// The SVG writer: path commands, numbers, colours and the basic elements.
#include "canvas/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"

namespace qv {

// Used by StrokeStyle, StrokeStyleCSS, StrokePath, BeginPath and AddFillStroke; the Stroke methods
// write widths through F at three decimals instead.
String SVGWidth(float Value) { return FloatToShortStr(Value, 2); }

namespace {

// The dash patterns of the pen styles: attribute text, CSS text.
const char16_t* DashAttr(THtPenStyle S) {
  // Each pattern starts with a blank so that it can follow the previous attribute directly. Solid
  // and unlisted styles add nothing.
  switch (S) {
    case hpsDash: return u" stroke-dasharray=\"8\"";
    case hpsDot: return u" stroke-dasharray=\"1\"";
    case hpsDashDot: return u" stroke-dasharray=\"8,1,1,1\"";
    case hpsDashDotDot: return u" stroke-dasharray=\"8,1,1,1,1,1\"";
    default: return u"";
  }
}

const char16_t* DashCSS(THtPenStyle S) {
  // The same patterns as DashAttr, but each is a complete declaration ending in a semicolon, to
  // follow the stroke-width declaration in StrokeStyleCSS.
  switch (S) {
    case hpsDash: return u" stroke-dasharray:8;";
    case hpsDot: return u" stroke-dasharray:1;";
    case hpsDashDot: return u" stroke-dasharray:8,1,1,1;";
    case hpsDashDotDot: return u" stroke-dasharray:8,1,1,1,1,1;";
    default: return u"";
  }
}

// Dash lengths rounded half to even, joined by commas.
String DashList(const TSingleArray& A) {
  String s;
  for (size_t i = 0; i < A.size(); ++i) {
    if (i) s += u',';
    // A length that is not finite counts as 0, and the clamp keeps the cast to int64_t in range.
    // Lengths 2.5 and 3.5 give "2,4".
    const double r = std::isfinite(A[i]) ? std::nearbyint(double(A[i])) : 0.0;
    s += rtl::ToString(std::to_string(int64_t(std::clamp(r, -1e15, 1e15))));
  }
  return s;
}

}  // namespace

THtSVGWriter& THtSVGWriter::Com(Char ACommand) {
  // Move(1.25, 2.75) followed by LineTo(3.25, 4.75) gives "M1.25 2.75 3.25 4.75": the move is
  // remembered as L, so the line needs no letter. For the same reason a second Move does write its
  // M again and starts a new subpath.
  if (ACommand == FLastCommand) {
    // The letter is implied; keep two numbers from running together.
    const Char last = LastChar();
    // Move and LineTo end without a blank, while the commands that end with one need no second.
    if (last >= u'0' && last <= u'9') AddChar(u' ');
  } else {
    AddChar(ACommand);
  }
  // Coordinate pairs after a move are lines.
  FLastCommand = ACommand == u'M' ? u'L' : ACommand == u'm' ? u'l' : ACommand;
  return *this;
}

THtSVGWriter& THtSVGWriter::Move(float X, float Y) { return Com(u'M').N(X, 2).Blank().N(Y, 2); }

THtSVGWriter& THtSVGWriter::MoveRel(float dx, float dy) { return Com(u'm').N(dx, 4).Blank().N(dy, 4).Blank(); }

THtSVGWriter& THtSVGWriter::LineTo(float X, float Y) { return Com(u'L').N(X, 2).Blank().N(Y, 2); }

THtSVGWriter& THtSVGWriter::LineRel(float dx, float dy) {
  // Horizontal and vertical steps use the one-number commands, and a run of them shares one
  // letter. A step of 0,0 comes out as a zero-length h.
  if (dy == 0) return Com(u'h').N(dx, 4).Blank();
  if (dx == 0) return Com(u'v').N(dy, 4).Blank();
  return Com(u'l').N(dx, 4).Blank().N(dy, 4).Blank();
}

// Writes the absolute H; the relative h comes from HRel.
THtSVGWriter& THtSVGWriter::h(float Value) { return Com(u'H').N(Value, 4).Blank(); }
THtSVGWriter& THtSVGWriter::HRel(float Delta) { return Com(u'h').N(Delta, 4).Blank(); }
THtSVGWriter& THtSVGWriter::V(float Value) { return Com(u'V').N(Value, 4).Blank(); }
THtSVGWriter& THtSVGWriter::VRel(float Delta) { return Com(u'v').N(Delta, 4).Blank(); }

THtSVGWriter& THtSVGWriter::Arc(float Rx, float Ry, float Angle, int32_t large, int32_t sweep, float X, float Y) {
  Com(u'A');
  N(Rx, 4).Blank().N(Ry, 4).Blank().N(Angle, 4).Blank();
  // The two flags go out as integers because SVG accepts only 0 or 1 there; they are written as
  // given.
  Add(int64_t(large)).AddChar(u' ').Add(int64_t(sweep)).AddChar(u' ');
  return N(X, 4).Blank().N(Y, 4).Blank();
}

THtSVGWriter& THtSVGWriter::Z() { return Com(u'z').Blank(); }

// No blank follows, which suits attribute values; FS adds one for use in number lists.
THtSVGWriter& THtSVGWriter::F(float Value) { return N(Value, 3); }

THtSVGWriter& THtSVGWriter::FS(float Value) { return N(Value, 4).Blank(); }

THtSVGWriter& THtSVGWriter::s(StringView Value) {
  Add(Value);
  // Free text may end the path data, so the next command must write its letter even if it equals
  // the last one.
  FLastCommand = 0;
  return *this;
}

THtSVGWriter& THtSVGWriter::Color(uint32_t AColor) { return s(ColorToHTML(AColor)); }

// A pen's own dash pattern (kept in units of its width) and its offset in pixels, else the
// pattern of its style. A pattern with a length that is not finite, negative or all zero
// strokes solid, as on the screen.
static String PenDashAttr(const THtPen& Pen) {
  // The pen's own dashes take precedence over its style, and the dash offset is written only with
  // them.
  if (Pen.Dashes.empty()) return DashAttr(Pen.Style());
  // A width that is zero, negative or not finite counts as 1, so the pattern is not scaled away to
  // nothing. Dashes 3 and 1 with width 2 become lengths 6 and 2.
  const float W = Pen.Width() > 0 && std::isfinite(Pen.Width()) ? Pen.Width() : 1;
  String List;
  bool Any = false;
  for (size_t i = 0; i < Pen.Dashes.size() && i < 1024; ++i) {
    const float v = Pen.Dashes[i] * W;
    // Testing the product also catches a finite length that overflows when multiplied by the
    // width.
    if (!std::isfinite(v) || v < 0) return String();
    Any = Any || v > 0;
    if (i) List += u',';
    List += FloatToShortStr(v, 2);
  }
  if (!Any) return String();
  String r = u" stroke-dasharray=\"" + List + u"\"";
  const float Off = Pen.DashOffset();
  if (Off != 0 && std::isfinite(Off)) r += u" stroke-dashoffset=\"" + FloatToShortStr(Off, 2) + u"\"";
  return r;
}

THtSVGWriter& THtSVGWriter::Stroke(const THtPen& APen) {
  Stroke(APen.Color(), APen.Width());
  return s(PenDashAttr(APen));
}

// A custom dash list replaces the style's pattern and, unlike a pen's own dashes, is not scaled by
// the width. The text starts without a blank, so the caller supplies the separator.
String THtSVGWriter::StrokeStyle(uint32_t AColor, float AWidth, THtPenStyle AStyle, const TSingleArray& DashArray) {
  String r = u"stroke=\"" + ColorToHTML(AColor) + u"\" stroke-width=\"" + SVGWidth(AWidth) + u"\"";
  if (!DashArray.empty()) return r + u" stroke-dasharray=\"" + DashList(DashArray) + u"\"";
  return r + DashAttr(AStyle);
}

String THtSVGWriter::StrokeStyleCSS(uint32_t AColor, float AWidth, THtPenStyle AStyle,
                                    const TSingleArray& DashArray) {
  String r = u"stroke:" + ColorToHTML(AColor) + u"; stroke-width:" + SVGWidth(AWidth) + u";";
  if (!DashArray.empty()) return r + u" stroke-dasharray:" + DashList(DashArray) + u";";
  return r + DashCSS(AStyle);
}

THtSVGWriter& THtSVGWriter::StrokePath(const THtPath& Path, const THtPen& Pen) {
  // Without fill="none" SVG would fill the path's interior, in black by default. Add is used
  // throughout, so the remembered command letter stays as it was.
  Add(u"<path fill=\"none\" stroke=\"").Add(ColorToHTML(Pen.Color()));
  Add(u"\" stroke-width=\"").Add(SVGWidth(Pen.Width())).AddChar(u'"');
  Add(PenDashAttr(Pen));
  Add(u" d=\"").Add(Path.AsString()).Add(u"\"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Stroke(uint32_t AColor, float AWidth) {
  s(u" stroke=\"").Color(AColor).s(u"\" stroke-width=\"").F(AWidth);
  return s(u"\"");
}

void THtSVGWriter::AddFillStroke(uint32_t Fill, uint32_t Stroke, float StrokeWidth) {
  // A 0 leaves the attribute out, so the shape takes the inherited value: for fill that is black
  // unless a parent sets it. BeginPath differs, writing fill="none" for 0.
  if (Fill != 0) s(u" fill=\"").Color(Fill).s(u"\"");
  if (Stroke != 0) s(u" stroke=\"").Color(Stroke).s(u"\"");
  if (StrokeWidth != 0) s(u" stroke-width=\"").s(SVGWidth(StrokeWidth)).s(u"\"");
}

THtSVGWriter& THtSVGWriter::BeginPath(uint32_t Fill, uint32_t Stroke, float StrokeWidth, const String& Style,
                                      bool CrispEdges, const String& Attr) {
  // Appends through the builder: the remembered command letter is kept.
  Add(u"<path ");
  // A caller with its own paint, such as a gradient reference, passes Fill 0 and puts fill= in
  // Attr, which suppresses the "none". Passing both would repeat the attribute, which XML does not
  // allow.
  if (Fill != 0)
    Add(u" fill=\"").Add(ColorToHTML(Fill)).AddChar(u'"');
  else if (Attr.find(u"fill=") == String::npos)
    Add(u" fill=\"none\"");
  if (Stroke != 0) Add(u" stroke=\"").Add(ColorToHTML(Stroke)).AddChar(u'"');
  if (StrokeWidth != 0) Add(u" stroke-width=\"").Add(SVGWidth(StrokeWidth)).AddChar(u'"');
  if (!Style.empty()) Add(u" style=\"").Add(Style).AddChar(u'"');
  if (CrispEdges) Add(u" shape-rendering=\"crispEdges\"");
  // The d attribute is left open: path commands are appended next, and EndPath closes both the
  // attribute and the element.
  AddChar(u' ').Add(Attr).Add(u" d=\"");
  return *this;
}

THtSVGWriter& THtSVGWriter::EndPath() {
  Add(u"\"/>");
  return *this;
}

THtSVGWriter& THtSVGWriter::Path(const String& APath, uint32_t Fill, uint32_t Stroke, float StrokeWidth) {
  BeginPath(Fill, Stroke, StrokeWidth, String(), false, String());
  Add(EscapeAttributeValue(APath));
  return EndPath();
}

THtSVGWriter& THtSVGWriter::Line(float x1, float y1, float x2, float y2, uint32_t Stroke, float StrokeWidth) {
  s(u"<line x1=\"").F(x1).s(u"\" y1=\"").F(y1).s(u"\" x2=\"").F(x2).s(u"\" y2=\"").F(y2).s(u"\"");
  // A line has no interior, so no fill is passed.
  AddFillStroke(0, Stroke, StrokeWidth);
  return s(u"/>");
}

THtSVGWriter& THtSVGWriter::Circle(float CX, float CY, float R, uint32_t Fill, uint32_t Stroke, float StrokeWidth) {
  s(u"<circle r=\"").F(R).s(u"\" cx=\"").F(CX).s(u"\" cy=\"").F(CY).s(u"\"");
  AddFillStroke(Fill, Stroke, StrokeWidth);
  return s(u"/>");
}

THtSVGWriter& THtSVGWriter::Ellipse(float CX, float CY, float RX, float RY, uint32_t Fill, uint32_t Stroke,
                                    float StrokeWidth) {
  s(u"<ellipse rx=\"").F(RX).s(u"\" ry=\"").F(RY).s(u"\" cx=\"").F(CX).s(u"\" cy=\"").F(CY).s(u"\"");
  AddFillStroke(Fill, Stroke, StrokeWidth);
  return s(u"/>");
}

THtSVGWriter& THtSVGWriter::Rect(float X, float Y, float W, float H, uint32_t Fill, uint32_t Stroke,
                                 float StrokeWidth, const String& Style, float RX, float RY, const String& Attr) {
  s(u"<rect x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(W).s(u"\" height=\"").F(H).s(u"\"");
  // SVG lets a missing radius take the value of the other, so RX 0 with RY 5 still rounds both
  // ways.
  if (RX != 0) s(u" rx=\"").F(RX).s(u"\"");
  if (RY != 0) s(u" ry=\"").F(RY).s(u"\"");
  AddFillStroke(Fill, Stroke, StrokeWidth);
  if (!Style.empty()) s(u" style=\"").s(Style).s(u"\"");
  // Attr follows the last quote directly and must bring its own leading blank; Text adds that
  // blank for its Attrs.
  return s(Attr).s(u"/>");
}

THtSVGWriter& THtSVGWriter::Text(float X, float Y, const String& Anchor, const String& Value, const String& Style,
                                 const String& Transform, const String& Attrs) {
  s(u"<text x=\"").N(X, 4).s(u" \" y=\"").N(Y, 4).s(u" \"");
  if (!Anchor.empty()) s(u" text-anchor=\"").s(Anchor).s(u"\"");
  if (!Style.empty()) s(u" style=\"").s(Style).s(u"\"");
  if (!Transform.empty()) s(u" transform=\"").s(Transform).s(u"\"");
  if (!Attrs.empty()) s(u" ").s(Attrs);
  // Value is plain text and is escaped here, so callers must not escape it beforehand.
  return s(u">").s(EscapeHTMLText(Value)).s(u"</text>");
}

}  // namespace qv
