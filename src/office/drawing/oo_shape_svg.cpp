/*
 * Draws a shape as an inline svg element from the guides kept by TOOShape. AsSVG sorts out the
 * fill, writes the opening tag and any definition or picture pattern, fills the guide table, then
 * calls DrawPath for each path and closes with the text box. PathX and PathY turn guide names into
 * pixels using ScaleX and ScaleY, which DrawPath sets anew for every path. Width and Height change
 * from pixels to EMU halfway through AsSVG, so the order of its steps matters.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas/path.h"
#include "canvas/svg_writer.h"
#include "foundation/geometry_colour.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/drawing/oo_shape.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr double EMUPerPixel = 9525;
constexpr double MaxEMU = 2147483648.0;  // 2^31

String Num2(double v) { return rtl::FormatFloat(u"0.##", v); }
String Num4(double v) { return rtl::FormatFloat(u"0.####", v); }

// Text for a double-quoted attribute.
String AttrEscape(const String& S) { return EscapeXMLAttributeValue(S); }

double ClampEMU(double v) {
  // clamp would return NaN unchanged, and it would then end up as text in the path data.
  if (std::isnan(v)) return 0;
  return std::clamp(v, -MaxEMU, MaxEMU);
}

// The point child Index of C, null when C has none there.
const THtXMLNode* PointChild(const THtXMLNode* C, int32_t Index) {
  int32_t n = 0;
  for (int32_t i = 0; i < C->GetCount(); ++i) {
    const THtXMLNode* p = C->GetNode(i);
    if (!p || p->Tag().empty()) continue;
    // Index counts only children with a tag, so 1 means the second point even when untagged nodes
    // lie between them.
    if (n++ == Index) return p;
  }
  return nullptr;
}

// Counts by the same rule as PointChild, so a count of at least n guarantees that the children 0
// to n - 1 are not null.
int32_t PointCount(const THtXMLNode* C) {
  int32_t n = 0;
  for (int32_t i = 0; i < C->GetCount(); ++i)
    if (C->GetNode(i) && !C->GetNode(i)->Tag().empty()) ++n;
  return n;
}

}  // namespace

String DashArrayAttribute(uint8_t DashStyle) {
  switch (DashStyle) {
    case 1: return u" stroke-dasharray=\"8\" ";
    case 2: return u" stroke-dasharray=\"1\" ";
    case 3: return u" stroke-dasharray=\"8,1,1,1\" ";
    case 4: return u" stroke-dasharray=\"8,1,1,1,1,1\" ";
    default: return String();
  }
}

// The clamp is applied in EMU, before the scale. With scale 1 an operand of 95250 gives 10 pixels,
// with scale 2 it gives 20.
float TOOShape::PathX(const String& Token) { return float(ClampEMU(Operand(Token)) / EMUPerPixel * ScaleX); }
float TOOShape::PathY(const String& Token) { return float(ClampEMU(Operand(Token)) / EMUPerPixel * ScaleY); }

String TOOShape::PathFillColor(const String& Color, const String& Mode) {
  if (Mode.empty() || Mode == u"norm") return Color;
  // An unknown mode changes no shade, but the colour is still parsed and written anew.
  uint32_t c = ParseColor(Color);
  if (Mode == u"darken")
    c = DarkenColor(c, 20);
  else if (Mode == u"darkenLess")
    c = DarkenColor(c, 10);
  else if (Mode == u"lighten")
    c = LightenColor(c, 20);
  else if (Mode == u"lightenLess")
    c = LightenColor(c, 10);
  return ColorToHTML(c);
}

// Collects the commands in W while Cur follows the current point, which arcTo needs because it
// names no start. The attributes are written afterwards, so damaged commands merely shorten the
// path data.
void TOOShape::DrawPath(const THtXMLNode* P, String& Out, const String& Fill, const String& Stroke,
                        const String& StrokeWidth, uint8_t DashStyle) {
  THtSVGWriter W(1024);
  int32_t Segments = 0;
  TPointF Cur(0, 0);
  // A path with its own coordinate space maps it onto the shape; a zero extent keeps scale 1.
  const double pw = rtl::StrToIntDef(P->GetAttribute(u"w"), 0), ph = rtl::StrToIntDef(P->GetAttribute(u"h"), 0);
  // Width is in EMU and pw in the path's own units, which cancels the 9525 in PathX. For a shape
  // 100 pixels wide and a path w of 100, ScaleX is 952500 / 100 = 9525, and x = 50 gives 50
  // pixels.
  ScaleX = pw != 0 ? Width / pw : 1;
  ScaleY = ph != 0 ? Height / ph : 1;
  auto Point = [this](const THtXMLNode* pt) { return TPointF(PathX(pt->GetAttribute(u"x")), PathY(pt->GetAttribute(u"y"))); };
  for (int32_t i = 0; i < P->GetCount(); ++i) {
    const THtXMLNode* C = P->GetNode(i);
    if (!C || C->Tag().empty()) continue;
    const String& tag = C->Tag();
    // Elements under another prefix are ignored. With the empty prefix of presets every tag passes
    // and is the command itself.
    if (!tag.starts_with(Prefix)) continue;
    const String cmd = tag.substr(Prefix.size());
    if (cmd == u"moveTo" || cmd == u"lnTo") {
      const THtXMLNode* pt = PointChild(C, 0);
      if (!pt) continue;  // a damaged command is skipped like a curve without its points
      Cur = Point(pt);
      if (cmd == u"moveTo") {
        W.Move(Cur.X, Cur.Y);
      } else {
        W.LineTo(Cur.X, Cur.Y);
        ++Segments;
      }
    } else if (cmd == u"arcTo") {
      // These are the diameters in pixels, already scaled; the angles are turned from 60000ths
      // into degrees.
      const double W2 = 2.0 * PathX(C->GetAttribute(u"wR")), H2 = 2.0 * PathY(C->GetAttribute(u"hR"));
      const double s = Operand(C->GetAttribute(u"stAng")) / 60000.0, d = Operand(C->GetAttribute(u"swAng")) / 60000.0;
      // Arcs with a radius under half a pixel are skipped and leave Cur where it was. Written as
      // negations, the comparisons would reject NaN too.
      if (!(W2 >= 1) || !(H2 >= 1) || !std::isfinite(s) || !std::isfinite(d)) continue;
      const double deg = 180.0 / std::numbers::pi, rad = std::numbers::pi / 180.0;
      // The angles are seen in the path's own coordinates: the radii there turn them into the
      // ellipse's parameter, which the scaling to the shape's size keeps.
      const double PW = ClampEMU(Operand(C->GetAttribute(u"wR"))), PH = ClampEMU(Operand(C->GetAttribute(u"hR")));
      auto Param = [&](double a) { return double(THtPath::XCircle(float(std::fmod(a, 360.0) * rad), float(PW), float(PH))) * deg; };
      const float rx = float(W2 / 2), ry = float(H2 / 2);
      // Cur is the arc's start, so the centre lies in the opposite direction from it: an arc
      // starting at 0 degrees has its centre to the left of Cur, at 180.
      const TPointF Centre = THtPath::GetPositionForAngle(Param(s) + 180.0, Cur, rx, ry);
      // In SVG a sweep flag of 1 means growing angles, which run clockwise on screen because y
      // points down.
      const int32_t sweep = d >= 0 ? 1 : 0;
      if (std::fabs(d) >= 359) {  // a full turn either way: two half arcs, as one arc to its own start draws nothing
        // The halfway point splits the turn, so both arcs have distinct ends: a sweep of 360 from
        // 0 passes through 180 and returns.
        const TPointF Mid = THtPath::GetPositionForAngle(Param(s + d / 2), Centre, rx, ry);
        W.Arc(rx, ry, 0, 1, sweep, Mid.X, Mid.Y);
        Cur = THtPath::GetPositionForAngle(Param(s + d), Centre, rx, ry);
        W.Arc(rx, ry, 0, 1, sweep, Cur.X, Cur.Y);
      } else {
        Cur = THtPath::GetPositionForAngle(Param(s + d), Centre, rx, ry);
        // The same two points and radii fit a short and a long arc; the flag picks the long one
        // for a sweep of 270 and the short one for 90.
        W.Arc(rx, ry, 0, std::fabs(d) > 180 ? 1 : 0, sweep, Cur.X, Cur.Y);
      }
      ++Segments;
    } else if (cmd == u"quadBezTo") {
      // Point dereferences its argument, so the count has to be checked before the children are
      // fetched.
      if (PointCount(C) < 2) continue;
      const TPointF c1 = Point(PointChild(C, 0)), e = Point(PointChild(C, 1));
      W.s(u"Q ").FS(c1.X).FS(c1.Y).FS(e.X).FS(e.Y);
      // A following arcTo starts from this end point, so Cur must move on with every curve.
      Cur = e;
      ++Segments;
    } else if (cmd == u"cubicBezTo") {
      if (PointCount(C) < 3) continue;
      const TPointF c1 = Point(PointChild(C, 0)), c2 = Point(PointChild(C, 1)), e = Point(PointChild(C, 2));
      W.s(u"C ").FS(c1.X).FS(c1.Y).s(u",").FS(c2.X).FS(c2.Y).s(u",").FS(e.X).FS(e.Y);
      Cur = e;
      ++Segments;
    } else if (cmd == u"close") {
      // Segments counts what was drawn since the last close. A moveTo followed directly by close
      // therefore writes no Z.
      if (Segments > 0) W.Z();
      Segments = 0;
    }
  }
  Out += u"<path ";
  const String pf = P->GetAttribute(u"fill");
  // A path may refuse the shape's fill with "none" or "false"; other values reach PathFillColor as
  // the shading mode.
  if (Fill.empty() || pf == u"none" || pf == u"false")
    Out += u"fill=\"none\" ";
  else
    Out += u"fill=\"" + AttrEscape(PathFillColor(Fill, pf)) + u"\" ";
  if (Stroke.empty() || P->GetAttribute(u"stroke") == u"false")
    Out += u"stroke=\"none\" ";
  else
    Out += u"stroke=\"" + AttrEscape(Stroke) + u"\" ";
  Out += u"stroke-width=\"" + AttrEscape(StrokeWidth) + u"\" ";
  Out += DashArrayAttribute(DashStyle);
  Out += u"d=\"" + W.AsString() + u"\"/>";
}

String TOOShape::AsSVG(float ALeft, float ATop, float ARight, float ABottom, const String& AFill, const String& Stroke,
                       const String& StrokeWidth, int32_t& PictureCounter, float CropL, float CropT, float CropR,
                       float CropB, const String& Style, const String& TextHTML, uint8_t DashStyle) {
  // Bounds stays in pixels throughout; InitGuides converts it itself, and it also serves as the
  // fallback text rectangle.
  Bounds = {ALeft, ATop, ARight, ABottom};
  Width = ARight - ALeft;
  Height = ABottom - ATop;
  String Fill = AFill, Definition, Picture;
  if (Fill.starts_with(u"<")) {
    // The definition is put aside and Fill emptied, so shape-fill is written empty; the reference
    // to the definition replaces it after the opening tag.
    Definition = Fill;
    Fill.clear();
  } else if (Fill.starts_with(u"data:")) {
    Picture = Fill;
    // The number is raised before use and names both the pattern and the reference: a counter of 4
    // gives img5 in each. The caller has to carry it from shape to shape to keep the ids distinct.
    ++PictureCounter;
    Fill = u"url(#img" + rtl::IntToStr(PictureCounter) + u")";
  } else if (Fill.starts_with(u".")) {
    Fill.clear();  // only data URLs are drawn: a file reference never becomes a relative link
  }
  String Out = u"<svg style=\"" + AttrEscape(Style) + u"\" class=\"oo-shape\" shape-type=\"" +
               AttrEscape(Root ? Root->Tag() : String()) + u"\" shape-fill=\"" + AttrEscape(Fill) +
               u"\" shape-stroke=\"" + AttrEscape(Stroke) + u"\" ";
  // An svg with a width or height of 0 is not rendered at all, so a flat shape such as a
  // horizontal line omits that attribute.
  if (std::fabs(Width) > 1e-6f) Out += u"width=\"" + Num2(Width) + u"\" ";
  if (std::fabs(Height) > 1e-6f) Out += u"height=\"" + Num2(Height) + u"\" ";
  Out += u">";
  if (!Definition.empty()) {
    // Parsed only to learn the id, such as the one SVGGradient writes; the markup itself is copied
    // as it came.
    THtXMLNode Def(Definition);
    Out += Definition;
    Fill = u"url(#" + Def.GetAttribute(u"id") + u")";
  }
  if (!Picture.empty()) {
    Out += u"<defs><pattern id=\"img" + rtl::IntToStr(PictureCounter) +
           u"\" patternUnits=\"userSpaceOnUse\" patternContentUnits=\"objectBoundingBox\" width=\"" + Num2(Width) +
           u"\" height=\"" + Num2(Height) + u"\"><image xlink:href=\"" + AttrEscape(Picture) + u"\"";
    // fx is the share of the picture left after cropping. Insets of 25000 on the left and right
    // give fx = 0.5, hence width 2 and x = -0.5: the picture is drawn twice as wide as the box and
    // shifted so that its middle half shows.
    const double fx = 1 - (double(CropL) + CropR) / 100000, fy = 1 - (double(CropT) + CropB) / 100000;
    // Insets that use up the whole picture make fx zero; the attributes are then left out instead
    // of dividing by it.
    if (fx != 0 && std::isfinite(fx))
      Out += u" x=\"" + Num4(CropL / (fx * -100000)) + u"\" width=\"" + Num4(1 / fx) + u"\"";
    if (fy != 0 && std::isfinite(fy))
      Out += u" height=\"" + Num4(1 / fy) + u"\" y=\"" + Num4(CropT / (fy * -100000)) + u"\"";
    Out += u"/></pattern></defs>";
  }
  // From here on the size is in EMU, as InitGuides and DrawPath expect. The svg and pattern sizes
  // above needed pixels, so the switch cannot come earlier.
  Width = float(double(Width) * EMUPerPixel);
  Height = float(double(Height) * EMUPerPixel);
  InitGuides();
  // The text rectangle is in the shape's own space, so a scale left by an earlier drawing must not
  // reach PathX and PathY here.
  ScaleX = ScaleY = 1;
  const THtXMLNode* r = Root ? Root->NodebyName(Prefix + u"rect") : nullptr;
  if (r)
    TextRect = {PathX(r->GetAttribute(u"l")), PathY(r->GetAttribute(u"t")), PathX(r->GetAttribute(u"r")),
                PathY(r->GetAttribute(u"b"))};
  else
    TextRect = Bounds;
  const THtXMLNode* List = Root ? Root->NodebyName(Prefix + u"pathLst") : nullptr;
  // Without a path list neither paths nor the text box are written, just the empty svg with its
  // definitions.
  if (List) {
    // Paths are written in list order, and SVG paints later ones over earlier ones.
    for (int32_t i = 0; i < List->GetCount(); ++i) {
      const THtXMLNode* P = List->GetNode(i);
      if (P && !P->Tag().empty()) DrawPath(P, Out, Fill, Stroke, StrokeWidth, DashStyle);
    }
    // Clamped before rounding, so the text rectangle's numbers stay within 32 bits.
    auto I = [](float v) { return rtl::IntToStr(int64_t(std::llround(std::clamp(double(v), -2147483647.0, 2147483647.0)))); };
    const String box = u"<foreignObject x=\"" + I(TextRect.Left) + u"\" y=\"" + I(TextRect.Top) + u"\" width=\"" +
                       I(TextRect.Right - TextRect.Left) + u"\" height=\"" + I(TextRect.Bottom - TextRect.Top) + u"\"";
    if (!TextHTML.empty())
      Out += box + u" >" + TextHTML + u"</foreignObject>";
    else
      Out += box + u"><div style=\"width:100%;height:100%;text-align:center;display:table-cell;vertical-align:middle\">"
                   u"&nbsp;</div></foreignObject>";
  }
  Out += u"</svg>";
  return Out;
}

}  // namespace qv
