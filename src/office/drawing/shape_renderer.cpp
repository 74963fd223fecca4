/*
 * Builds the HTML of one shape as a single growing string. ShapeToHTML first gathers geometry,
 * transform, box, crop, outline and fill from the shape's nodes, then writes the opening div with
 * its style attribute left open. One of several geometry branches adds its last CSS, closes that
 * attribute and appends the content, so a new style must be added before the branches begin. The
 * fill is worked out as CSS first and replaced where a branch draws SVG.
 */
#include "office/drawing/shape_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The source of the first img element of a picture's HTML; empty without one.
String PictureSource(const String& HTML) {
  // The src is searched from the img onwards, and 5 is the length of src=" itself. For <img
  // src="a.png"> the result is a.png; a missing closing quote gives an empty string.
  const size_t img = HTML.find(u"<img");
  if (img == String::npos) return String();
  const size_t src = HTML.find(u"src=\"", img);
  if (src == String::npos) return String();
  const size_t end = HTML.find(u'"', src + 5);
  return end == String::npos ? String() : HTML.substr(src + 5, end - src - 5);
}

// A picture fill's a:blip: under the shape properties' blip fill, else the shape's own.
THtXMLNode* PictureBlip(TMSOShape* Shape, const String& Prefix, TOORelations*& Relations) {
  // Both lookups get the address of Relations and may change it, so callers pass a copy rather
  // than the shape's own pointer.
  THtXMLNode* fill = Shape->FindNode(Prefix + u"spPr/a:blipFill", &Relations);
  if (!fill) fill = Shape->FindNode(Prefix + u"blipFill", &Relations);
  return fill ? fill->NodebyName(u"a:blip") : nullptr;
}

// A size in whole pixels for a picture.
int32_t WholePixels(float V) { return std::isfinite(V) ? int32_t(std::lround(std::clamp(V, -1e9f, 1e9f))) : 0; }

}  // namespace

String ShapeToHTML(TMSOShape* Shape, bool Own, TOORelations* Relations, int32_t& Counter, bool AnchorRelative,
                   float X, float Y) {
  const String P = Shape->NamespacePrefix();
  TShapeContext ctx;
  ctx.Shape = Shape;
  ctx.Relations = Relations;
  // 1. Geometry and the placeholder's own drawing.
  THtXMLNode* geometry = Shape->FindNode(P + u"spPr/a:prstGeom");
  const String prst = geometry ? geometry->GetAttribute(u"prst") : String();
  // The userDrawn flag can only switch Own on; a caller's true is never taken back.
  if (THtXMLNode* nvPr = Shape->NodebyName(P + u"nvSpPr/" + P + u"nvPr"))
    if (nvPr->GetAttrB(u"userDrawn")) Own = true;
  ctx.OwnContent = Own;
  // 2. Rotation and flips.
  THtXMLNode* xfrm = Shape->FindNode(P + u"spPr/a:xfrm");
  bool flipH = false, flipV = false;
  int32_t rot = 0;
  if (xfrm) {
    flipH = xfrm->GetAttrB(u"flipH");
    flipV = xfrm->GetAttrB(u"flipV");
    rot = rtl::StrToIntDef(xfrm->GetAttribute(u"rot"), 0);
  }
  // 3. The box.
  TRectF r = TMSOShape::ShapeRect(Shape, xfrm);
  // With r.Left at 30 and X at 100, the anchored case shifts by 70 and the box ends at 100; the
  // other case shifts by 100 and it ends at 130.
  const float dx = AnchorRelative ? X - r.Left : X, dy = AnchorRelative ? Y - r.Top : Y;
  r.Offset(dx, dy);
  const float width = r.Width(), height = r.Height();
  // 4. The crop of a picture.
  float cropL = 0, cropT = 0, cropR = 0, cropB = 0;
  // Without a source rectangle the four crops stay 0. They reach only the branches that draw
  // through TOOShape.
  if (auto* src = Shape->Node ? dynamic_cast<THtXMLNode*>(static_cast<THtNode*>(Shape->Node)->FindNode(u"a:srcRect")) : nullptr) {
    cropL = float(src->GetAttrF(u"l"));
    cropT = float(src->GetAttrF(u"t"));
    cropR = float(src->GetAttrF(u"r"));
    cropB = float(src->GetAttrF(u"b"));
  }
  // 5. Outline; 6. a border straddles the geometry.
  String lineColor, lineWidthText;
  float lineWidth = 0;
  uint8_t dash = 0;
  TMSOShape::LineStyle(Shape, lineColor, lineWidthText, lineWidth, dash);
  THtXMLNode* custom = Shape->FindNode(P + u"spPr/a:custGeom");
  float left = r.Left, top = r.Top;
  // Half the line goes outside the box: a left of 100 with a line of 4 becomes 98. Custom geometry
  // keeps its place.
  if (!custom && lineWidth != 0) {
    left -= lineWidth / 2;
    top -= lineWidth / 2;
  }
  // 7. The box's div.
  String out = u"<div class=\"shape\" style=\"position: absolute; width: " + DrawingNumber(width) + u"px; height:" +
               DrawingNumber(height) + u"px;";
  // 8. Flip first, then the rotation in whole degrees about the box's centre, then the place.
  THtMatrixData m = THtMatrixData::Identity();
  if (rot != 0) {
    // The matrix carries the place itself: a box at 100, 50 of 80 by 40 turns about 140, 70, and
    // the last step moves its corner by -40, -20 so that the centre lies on the origin first.
    m.Translate(left + width / 2, top + height / 2);
    THtMatrixData t = THtMatrixData::Identity();
    // The division is between integers, so 2730000 gives 45 degrees, not 45.5.
    t.CreateRotation(float(rot / 60000));
    t.UpdateFlags();
    m.Multiply(t);
    if (flipH || flipV) {
      THtMatrixData f = THtMatrixData::Identity();
      f.Scale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f);
      m.Multiply(f);
    }
    THtMatrixData back = THtMatrixData::Identity();
    back.Translate(-width / 2, -height / 2);
    m.Multiply(back);
  } else {
    // No shift to the centre is needed here: CSS transforms about the box's centre by default, so
    // the mirror already leaves the box in place.
    m.Translate(left, top);
    if (flipH || flipV) {
      THtMatrixData f = THtMatrixData::Identity();
      f.Scale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f);
      m.Multiply(f);
    }
  }
  // A box that is only moved gets plain left and top. Otherwise the matrix holds the offset, and
  // left and top must be 0 or it would count twice.
  if (m.Flags == mfIdentity || m.Flags == mfTranslation) {
    out += u"left:" + DrawingNumber(left) + u"px;top:" + DrawingNumber(top) + u"px;";
  } else {
    // The text box is inside the transformed box: the context's own transform stays unset.
    out += u"left:0px;top:0px;transform:" + m.AsString(true) + u";";
    // The rotated matrix has its own shifts to and from the centre, so its CSS origin must be the
    // corner.
    if (rot != 0) out += u"transform-origin:0 0;";
  }
  // 9.
  ctx.DrawnAsSVG = custom || !(prst.empty() || prst == u"rect" || prst == u"line" || prst == u"ellipse");
  // 10. The fill.
  String fill;
  THtXMLNode* gradient = Shape->FindNode(P + u"spPr/a:gradFill");
  const bool noFill = Shape->NodebyName(P + u"spPr/a:noFill") != nullptr;
  THtXMLNode* solid = Shape->FindNode(P + u"spPr/a:solidFill");
  // The style's fill reference stands in when the shape has no solid fill of its own.
  if (!solid) solid = Shape->NodebyName(P + u"style/a:fillRef");
  if (!noFill) {
    if (gradient)
      fill = TMSOShape::CSSGradient(Shape, gradient);
    else if (solid)
      fill = TMSOShape::FillColor(ctx, solid);
  }
  // 11. Shadow; 12. text colour.
  if (THtXMLNode* shadow = Shape->FindNode(P + u"spPr/a:effectLst/a:outerShdw"))
    out += u"box-shadow: " + Shape->ShadowStyle(shadow) + u";";
  if (THtXMLNode* font = Shape->FindNode(P + u"style/a:fontRef")) {
    const String c = Shape->ColorfromNode(font, String(), false);
    if (!c.empty()) out += u"color:" + c + u";";
  }
  // 13. Geometry.
  const TRectF box(0, 0, width, height);
  // Must run after the style attribute is closed. The box starts at 0, 0 because the text lies
  // inside the placed div.
  auto TextAndPicture = [&]() {
    out += TMSOShape::TextBoxAsHTML(ctx, box);
    TOORelations* rels = Relations;
    if (THtXMLNode* blip = PictureBlip(Shape, P, rels))
      out += Shape->PictureAsHTML(blip, rels, WholePixels(width), WholePixels(height), false);
  };
  if (custom) {
    out += u"\">";
    // An SVG shape cannot use the CSS gradient text, so it is replaced; Counter is advanced first
    // to give the definition a fresh id.
    if (gradient) fill = TMSOShape::SVGGradient(Shape, gradient, ++Counter);
    TOOShape shape(custom->Code(), u"a:");
    out += shape.AsSVG(0, 0, width, height, fill, lineColor, lineWidthText, Counter, cropL, cropT, cropR, cropB,
                       String(), String(), dash);
    TextAndPicture();
  } else if (prst == u"rect" || prst == u"ellipse") {
    if (!fill.empty()) out += u"background: " + fill + u";";
    if (!lineColor.empty())
      out += u"border: " + String(dash == 1 ? u"dashed " : dash == 2 ? u"dotted " : u"solid ") + lineColor + u" " +
             lineWidthText + u";";
    // Hiding the overflow cuts text and picture to the ellipse.
    out += prst == u"ellipse" ? u"border-radius: 50%; overflow: hidden;\">" : u"\">";
    TextAndPicture();
  } else if (prst == u"line") {
    // A level line has height 0 and its drawing area would vanish; with a width of 200 and a line
    // of 3 the area is 200 by 3.
    out += u"\"><svg style=\"position:absolute;height:" + DrawingNumber(std::max(height, lineWidth)) + u"px;width:" +
           DrawingNumber(std::max(width, lineWidth)) + u"px\"><path ";
    if (!lineColor.empty())
      out += u"stroke=\"" + lineColor + u"\" stroke-width=\"" + DrawingNumber(lineWidth) + u"\"";
    out += DashArrayAttribute(dash);
    out += u" d=\"M0 0 l " + DrawingNumber(width) + u" " + DrawingNumber(height) + u"\"/></svg>";
    TextAndPicture();
  } else if (!prst.empty()) {
    out += u"\">";
    THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(prst);
    // An unknown preset name loses its outline but keeps its text and picture.
    if (!def) {
      TextAndPicture();
    } else {
      TOOShape shape(def->Code(), String());
      // geometry cannot be null here, since a non-empty prst was read from it.
      shape.AdjustValues = geometry->NodebyName(u"a:avLst");
      // The order sets the precedence: a gradient replaces the solid colour, and noFill clears
      // both.
      if (solid) fill = TMSOShape::FillColor(ctx, solid);
      if (gradient) fill = TMSOShape::SVGGradient(Shape, gradient, ++Counter);
      if (noFill) fill.clear();
      TOORelations* rels = Relations;
      // This comes after noFill, so a picture still shows in a shape without fill. Its source
      // becomes the fill of the geometry, which is why only the text box is added afterwards.
      if (THtXMLNode* blip = Shape->FindNode(P + u"blipFill", &rels) ? Shape->FindNode(P + u"blipFill/a:blip", &rels)
                                                                       : nullptr)
        fill = PictureSource(Shape->PictureAsHTML(blip, rels, WholePixels(width), WholePixels(height), false));
      out += shape.AsSVG(0, 0, width, height, fill, lineColor, lineWidthText, Counter, cropL, cropT, cropR, cropB,
                         String(), String(), dash);
      out += TMSOShape::TextBoxAsHTML(ctx, box);
    }
  } else {
    out += u"\">\n";
    TextAndPicture();
  }
  return out + u"</div>\n";
}

}  // namespace qv
