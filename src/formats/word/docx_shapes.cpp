// Word-processing shapes ("wps:wsp"): one positioned div whose box, border, fill and text come
// from the shape's properties. Rectangles and ellipses are drawn in CSS, a straight line as a
// small SVG path, and every other preset or custom geometry by the DrawingML shape renderer, with
// the shape's text inside the picture.
#include <algorithm>
#include <cmath>

#include "canvas/document_converter.h"
#include "canvas/matrix.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_pictures.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "office/office_conversions.h"
#include "office/theme_colors.h"
#include "rtl/base64.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

int64_t IntegerText(StringView S) { return DrawingInteger(S); }

int64_t IntOf(THtXMLNode* N, const char16_t* Name) { return DrawingIntegerAttr(N, Name); }

// Rounded halves to even, within the engine's length limit.
int64_t RoundPx(double V) { return rtl::Round(double(rtl::ClampLength(float(V)))); }

// The theme's a:themeElements/a:fmtScheme/<List>, with or without the a:theme root in the path.
THtXMLNode* ThemeStyleList(TDOCXDocument* D, const String& List) {
  // Without a document or a theme part there is no list, and the callers then treat the style
  // reference as giving no fill.
  if (!D || !D->FThemePart) return nullptr;
  const String path = u"a:themeElements/a:fmtScheme/" + List;
  if (THtXMLNode* n = D->FThemePart->NodebyName(path)) return n;
  return D->FThemePart->NodebyName(u"a:theme/" + path);
}

// Child Idx - 1 of a theme style list when Idx is 1 or more and it exists.
THtXMLNode* ThemeStyle(TDOCXDocument* D, const String& List, int64_t Idx) {
  THtXMLNode* list = Idx >= 1 ? ThemeStyleList(D, List) : nullptr;
  // Idx is compared while still 64 bits wide, so the narrowing to int32_t below can't turn a huge
  // index from the file into a valid one. An idx of 3 reads child 2, and a list of two children
  // gives null for it.
  if (!list || Idx > list->Count()) return nullptr;
  return static_cast<THtXMLNode*>(list->GetNode(int32_t(Idx - 1)));
}

// A file extension fit to stand in a data URL's media type: 1 to 8 letters and digits.
bool PlainExtension(const String& Ext) {
  // ImageFillHTML writes the extension into the src attribute unescaped, so the check has to
  // refuse quotes, blanks and punctuation. "PNG" passes; "SVG+XML" fails on the plus sign and an
  // empty text fails at once.
  if (Ext.empty() || Ext.size() > 8) return false;
  return std::all_of(Ext.begin(), Ext.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
}

}  // namespace

// ---- Getters ----

String TDOCXWordShapeNode::PresetGeometry() {
  // An empty result means no preset is named. AsHTML then writes the text alone unless the shape
  // has custom geometry.
  THtXMLNode* g = Props(u"spPr/a:prstGeom");
  return g ? g->GetAttribute(u"prst") : String();
}

// AsHTML asks for this only when it draws a rectangle or an ellipse.
THtXMLNode* TDOCXWordShapeNode::ImageFill() { return Props(u"spPr/a:blipFill/a:blip"); }

// An explicit a:noFill wins over everything, then the shape's own a:solidFill, and last the theme
// fill that the style reference names. Empty text means nothing is painted.
String TDOCXWordShapeNode::SolidFill() {
  if (Props(u"spPr/a:noFill")) return String();
  TDOCXDocument* d = Document();
  THtXMLNode* colour = Props(u"spPr/a:solidFill");
  if (!colour)
    if (THtXMLNode* ref = Props(u"style/a:fillRef")) {
      // A theme entry of another kind is passed over here; a gradient entry is found by
      // GradientElement, which AsHTML asks first.
      THtXMLNode* s = ThemeStyle(d, u"a:fillStyleLst", IntOf(ref, u"idx"));
      if (s && s->Tag() == u"a:solidFill") colour = s;
    }
  return colour && d ? d->ColorfromNode(colour, String(), false, false) : String();
}

// The node returned belongs to the shape's tree or to the theme, so callers must not free it.
// Placeholder is written only on the way through the style reference: a gradient of the shape's
// own leaves it as the caller set it, and it can be filled even when the result is null.
THtXMLNode* TDOCXWordShapeNode::GradientElement(String& Placeholder) {
  if (Props(u"spPr/a:noFill")) return nullptr;
  if (THtXMLNode* g = Props(u"spPr/a:gradFill")) return g;
  THtXMLNode* ref = Props(u"style/a:fillRef");
  if (!ref) return nullptr;
  TDOCXDocument* d = Document();
  // The colour of the reference itself is kept, because the stops of a theme gradient may stand
  // for the colour of the shape that uses them.
  if (d) Placeholder = d->ColorfromNode(ref, String(), true, false);
  THtXMLNode* s = ThemeStyle(d, u"a:fillStyleLst", IntOf(ref, u"idx"));
  return s && s->Tag() == u"a:gradFill" ? s : nullptr;
}

String TDOCXWordShapeNode::GradientFill() {
  String placeholder;
  THtXMLNode* g = GradientElement(placeholder);
  return g ? GradientCSS(this, g, placeholder) : String();
}

namespace {

// The gradient as an SVG definition with the id "docxgrad" + Id, for shapes drawn as SVG, whose
// paths cannot be painted with a CSS gradient: linear along the gradient's angle, radial from the
// centre of its fill rectangle.
String SVGGradientDefinition(TDOCXDocument* D, THtXMLNode* G, const String& Placeholder, int32_t Id) {
  THtXMLNode* path = G->NodebyName(u"a:path");
  // Only a path of kind "circle" becomes a radial gradient; any other path kind is drawn as a
  // linear one. GradientCSS makes the same choice, so both outputs agree.
  const bool radial = path && path->GetAttribute(u"path") == u"circle";
  String def = radial ? u"<radialGradient id=\"docxgrad" : u"<linearGradient id=\"docxgrad";
  def += rtl::IntToStr(Id) + u"\"";
  if (radial) {
    THtXMLNode* to = path->NodebyName(u"a:fillToRect");
    // The rectangle's sides are in thousandths of a percent: 25000 gives 25. A missing side gives
    // the middle, 50, and values outside 0 to 100 are clamped.
    auto centre = [to](const char16_t* Name) {
      const String v = to ? to->GetAttribute(Name) : String();
      return v.empty() ? int64_t(50) : std::clamp<int64_t>(IntegerText(v) / 1000, 0, 100);
    };
    // A radius of 71% just reaches the corners from a centre of 50%, 50%, because half the
    // diagonal of a unit box is about 0.707.
    def += u" cx=\"" + rtl::IntToStr(centre(u"l")) + u"%\" cy=\"" + rtl::IntToStr(centre(u"t")) + u"%\" r=\"71%\"";
  } else {
    // The DrawingML angle runs clockwise from the left-to-right direction.
    THtXMLNode* lin = G->NodebyName(u"a:lin");
    // The angle is in 60000ths of a degree, and the remainder drops whole turns. For 5400000 it is
    // 90 degrees, so dx is 0 and dy 0.5, and the line runs from (0.5, 0) to (0.5, 1), top to
    // bottom. Without a:lin the angle is 0 and the line runs left to right.
    const double a = double(lin ? IntegerText(lin->GetAttribute(u"ang")) % 21600000 : 0) / 60000.0 * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(a) / 2, dy = std::sin(a) / 2;
    def += u" x1=\"" + FloatToShortStr(0.5 - dx, 4) + u"\" y1=\"" + FloatToShortStr(0.5 - dy, 4) + u"\" x2=\"" + FloatToShortStr(0.5 + dx, 4) +
           u"\" y2=\"" + FloatToShortStr(0.5 + dy, 4) + u"\"";
  }
  def += u">";
  if (THtXMLNode* stops = G->NodebyName(u"a:gsLst"))
    for (int32_t i = 0; i < stops->Count(); ++i) {
      auto* stop = dynamic_cast<THtXMLNode*>(stops->GetNode(i));
      // Text between the elements has no tag and is no stop.
      if (!stop || stop->Tag().empty()) continue;
      // Positions are in thousandths of a percent too: 35000 becomes 35.
      const int64_t pos = std::clamp<int64_t>(IntegerText(stop->GetAttribute(u"pos")) / 1000, 0, 100);
      def += u"<stop offset=\"" + rtl::IntToStr(pos) + u"%\" stop-color=\"" +
             EscapeAttributeValue(D ? D->ColorfromNode(stop, Placeholder, false, false) : String()) + u"\"/>";
    }
  return def + (radial ? u"</radialGradient>" : u"</linearGradient>");
}

}  // namespace

rtl::TRectF TDOCXWordShapeNode::PaddingRect() {
  // Each side starts at 5 pixels, and bodyPr replaces only the sides whose attribute is present.
  // An inset of "0" is present and gives 0, while a missing one keeps the 5.
  rtl::TRectF r(5, 5, 5, 5);
  THtXMLNode* body = Props(u"bodyPr");
  if (!body) return r;
  auto inset = [body](const char16_t* Name, float& Side) {
    const String v = body->GetAttribute(Name);
    if (!v.empty()) Side = float(RoundPx(double(EMUtoPixelsF(float(IntegerText(v))))));
  };
  inset(u"lIns", r.Left);
  inset(u"tIns", r.Top);
  inset(u"rIns", r.Right);
  inset(u"bIns", r.Bottom);
  return r;
}

// 1 becomes vertical-rl and 2 vertical-lr in AsHTML; 0 leaves the text horizontal, which is also
// the result for any value not tested here.
uint8_t TDOCXWordShapeNode::TextDirection() {
  const String v = XPathValue(u"wps:bodyPr/@vert");
  if (v == u"vert" || v == u"eaVert") return 1;
  return v == u"vert270" ? 2 : 0;
}

int32_t TDOCXWordShapeNode::TextRotation() {
  // The attribute is in 60000ths of a degree and the result in whole degrees: 5400000 gives 90,
  // and 2730000, which is 45.5, rounds to the even 46.
  return int32_t(rtl::Round(double(IntegerText(XPathValue(u"wps:bodyPr/@rot"))) / 60000.0));
}

// Only the direct parent is looked at. AsHTML places a shape in a group absolutely and any other
// shape relatively.
bool TDOCXWordShapeNode::InGroup() { return Parent() && Parent()->Tag() == u"wpg:wgp"; }

// ---- Outline and fill texts ----

String StrokeAttributes(const TShapeBorder& Border) {
  // Without attributes an SVG path has no stroke, so empty text is the right form of no border.
  if (IsNoBorder(Border)) return String();
  String s = u" stroke-width=\"" + FloatToShortStr(Border.Width, 1) + u"\" stroke=\"" + EscapeAttributeValue(Border.Color) + u"\"";
  // Dash codes outside 1 to 4 draw a solid line.
  switch (Border.Dash) {
    case 1: s += u" stroke-dasharray=\"8\" "; break;
    case 2: s += u" stroke-dasharray=\"1\" "; break;
    case 3: s += u" stroke-dasharray=\"8,1,1,1\" "; break;
    case 4: s += u" stroke-dasharray=\"8,1,1,1,1,1\" "; break;
    default: break;
  }
  return s;
}

String GradientCSS(TDOCXWordShapeNode* Shape, THtXMLNode* G, const String& Placeholder) {
  TDOCXDocument* d = Shape ? Shape->Document() : nullptr;
  TFastString out(256);
  THtXMLNode* path = G->NodebyName(u"a:path");
  const bool radial = path && path->GetAttribute(u"path") == u"circle";
  if (radial) {
    out.Add(u"radial-gradient(circle at ");
    if (THtXMLNode* to = path->NodebyName(u"a:fillToRect")) {
      auto side = [to](const char16_t* Name) {
        const String v = to->GetAttribute(Name);
        return v.empty() ? int64_t(50) : IntegerText(v) / 1000;
      };
      out.Add(side(u"l"));
      out.Add(u"% ");
      out.Add(side(u"t"));
      out.Add(u"%,");
    } else {
      out.Add(u"center,");
    }
  } else {
    out.Add(u"linear-gradient(");
    THtXMLNode* lin = G->NodebyName(u"a:lin");
    // With no angle the direction is left out, and CSS then runs the gradient from top to bottom.
    if (lin && !lin->GetAttribute(u"ang").empty()) {
      const int32_t a = GradientAngle(G);
      if (a == 90) {
        out.Add(u"to bottom,");
      } else {
        // CSS counts 0deg as upwards and DrawingML counts 0 as left to right, both clockwise, so a
        // quarter turn is added: 45 becomes 135deg. The "to bottom" above is the same as 180deg.
        out.Add(int64_t(a) + 90);
        out.Add(u"deg,");
      }
    }
  }
  if (THtXMLNode* stops = G->NodebyName(u"a:gsLst"))
    for (int32_t i = 0; i < stops->Count(); ++i) {
      auto* stop = dynamic_cast<THtXMLNode*>(stops->GetNode(i));
      if (!stop || stop->Tag().empty()) continue;
      if (d) out.Add(d->ColorfromNode(stop, Placeholder, false, false));
      out.AddChar(u' ');
      out.Add(IntegerText(stop->GetAttribute(u"pos")) / 1000);
      out.Add(u"%,");
    }
  String s = out.AsString();
  // Each stop ends in a comma, as in "red 0%,blue 100%,", and the last comma has to go before the
  // parenthesis closes or the value is not valid CSS.
  s.pop_back();
  return s + u")";
}

String ImageFillHTML(TDOCXWordShapeNode* Shape, THtXMLNode* Blip, int32_t Width, int32_t Height, const String& Style) {
  TDOCXDocument* d = Shape ? Shape->Document() : nullptr;
  // The result is empty when there is no document or picture reference, when graphics are switched
  // off, or when the relationship has no target. Callers add it to their output without a test.
  if (!d || !Blip || !d->GetDrawGraphics()) return String();
  const String id = Blip->GetAttribute(u"r:embed");
  if (id.empty() || d->RelationTarget(id).empty()) return String();
  String file;
  TBytes bytes = d->GetRelationImage(id, file);
  const size_t dot = file.rfind(u'.');
  const size_t slash = file.rfind(u'/');
  // A dot counts only after the last slash, so "a.b/image1" has no extension. Upper case lets the
  // comparisons below ignore the case of the file name.
  String ext = dot == String::npos || (slash != String::npos && dot < slash) ? String() : rtl::AsciiUpperCase(file.substr(dot + 1));
  // A size of 0 means the caller has none, and the page size takes its place.
  if (Width == 0) Width = int32_t(RoundPx(d->FPageWidth));
  if (Height == 0) Height = int32_t(RoundPx(d->FPageHeight));
  // Browsers don't draw Windows metafiles in an img element, so these are turned into SVG. Without
  // a converter or any bytes nothing is written.
  if (ext == u"EMF" || ext == u"WMF") {
    IHtImageConverterRef converter = THtDocumentConverter::ImageConverter();
    if (!converter || bytes.empty()) return String();
    return converter->EMFtoSVG(d, bytes, Width, Height, u"position: absolute;" + Style, !d->GetDrawGraphics());
  }
  // A colour can be made transparent only in bytes that are written into the page; a linked image
  // is loaded from its own file. This has to come before the bytes are encoded further down.
  if (d->FEmbedImages)
    if (THtXMLNode* change = Blip->NodebyName(u"a:clrChange")) {
      THtXMLNode* to = change->NodebyName(u"a:clrTo");
      const uint32_t target = to ? ParseColor(d->ColorfromNode(to, String(), false, false)) : 1;
      // The top byte of the colour is its alpha, so only a change to a fully transparent colour is
      // carried out.
      if (to && (target >> 24) == 0)
        if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter()) {
          THtXMLNode* from = change->NodebyName(u"a:clrFrom");
          const uint32_t key = from ? ParseColor(d->ColorfromNode(from, String(), false, false)) : 0;
          converter->MakeTransparent(Shape, bytes, ext, key);
        }
    }
  TFastString out(256);
  rtl::TRectF crop;
  const bool cropped = SourceRect(Blip->Parent() ? static_cast<THtXMLNode*>(Blip->Parent()) : nullptr, crop);
  // The style attribute stays open while the size and opacity are added. The src text then starts
  // with the quote that ends the style, and this text starts with the quote that ends src, so
  // nothing else may be written between them.
  String closing;
  auto two = [](double V) { return FloatToShortStr(rtl::ClampLength(float(V)), 2); };
  if (cropped) {
    out.Add(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;");
    double l = crop.Left, t = crop.Top, r = crop.Right, b = crop.Bottom;
    if (Width != 0) {
      out.Add(u"width:");
      out.Add(int64_t(Width));
      out.Add(u"px;");
      // The crop sides are percentages of the box and become pixels here. With Width 200, Left 10
      // and Right 20, l is 20 and r is 40: the image is 260 pixels wide, moved 20 to the left, and
      // the div cuts it to 200.
      l = l * Width / 100.0;
      r = r * Width / 100.0;
    }
    if (Height != 0) {
      out.Add(u"height:");
      out.Add(int64_t(Height));
      out.Add(u"px;");
      t = t * Height / 100.0;
      b = b * Height / 100.0;
    }
    out.Add(u"\"><img style=\"position:relative;left:" + two(-l) + u"px;top:" + two(-t) + u"px;");
    if (Width != 0 && Height != 0)
      out.Add(u"width:" + two(Width + l + r) + u"px;height:" + two(Height + t + b) + u"px;");
    else
      out.Add(u"width:100%;height:100%;");
    closing = u"\"/></div>";
  } else {
    out.Add(u"<img style=\"position:absolute;max-width:100%;max-height:100%;");
    if (Width != 0) {
      out.Add(u"width:");
      out.Add(int64_t(Width));
      out.Add(u"px;");
    }
    if (Height != 0) {
      out.Add(u"height:");
      out.Add(int64_t(Height));
      out.Add(u"px;");
    }
    closing = u"\"/>";
  }
  if (THtXMLNode* alpha = Blip->NodebyName(u"a:alphaModFix")) {
    const String amt = alpha->GetAttribute(u"amt");
    // The amount is in thousandths of a percent, so 50000 gives an opacity of 0.5.
    if (!amt.empty()) out.Add(u"opacity:" + FloatToShortStr(double(IntegerText(amt)) / 100000.0, 2) + u";");
  }
  if (d->FEmbedImages) {
    String b64 = rtl::EncodeBase64(bytes);
    // Line breaks from the encoder are taken out so that the data URL is one unbroken run.
    std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    out.Add(u"\" src=\"data:image/");
    out.Add(PlainExtension(ext) ? ext : String(u"bitmap"));
    out.Add(u";base64,");
    out.Add(b64);
  } else {
    out.Add(u"\" loading=\"lazy\" src=\"");
    // The name comes from the package and may hold quotes or ampersands, so it is escaped together
    // with the prefix.
    out.Add(EscapeAttributeValue(d->FImageURLPrefix + file));
  }
  out.Add(closing);
  return out.AsString();
}

// ---- The shape ----

void TDOCXWordShapeNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  const rtl::TRectF r = ShapeRect();
  int64_t x = rtl::Round(double(r.Left)), y = rtl::Round(double(r.Top));
  const int64_t w = RoundPx(double(r.Right) - double(r.Left)), h = RoundPx(double(r.Bottom) - double(r.Top));
  const TShapeBorder border = BorderStyle();
  THtXMLNode* custom = CustomGeometry();
  if (custom) {
    // The drawing of a custom outline starts half a border further left and up. A border 3 pixels
    // wide gives 1.5, which rounds to the even 2.
    const int64_t half = rtl::Round(double(border.Width) / 2.0);
    x -= half;
    y -= half;
  }
  // The style attribute opened here is closed by the geometry branches below, each writing its own
  // closing quote and bracket. Any new style text must come before that, and a new branch must
  // close the attribute as well.
  Output.Add(u"<div class=\"shape\" style=\"position:");
  Output.Add(InGroup() ? u"absolute;" : u"relative;");
  Output.Add(u"text-align:left;left:");
  Output.Add(x);
  Output.Add(u"px;top:");
  Output.Add(y);
  Output.Add(u"px;");
  // The size is written only when both sides are known, so a level line of height 0 gets no width
  // either.
  if (w != 0 && h != 0) {
    Output.Add(u"width: ");
    Output.Add(w);
    Output.Add(u"px; height:");
    Output.Add(h);
    Output.Add(u"px;");
  }
  const rtl::TRectF pad = PaddingRect();
  Output.Add(u"padding:");
  // CSS wants the order top, right, bottom, left, while the rectangle's own order starts at the
  // left.
  Output.Add(RoundPx(pad.Top));
  Output.Add(u"px ");
  Output.Add(RoundPx(pad.Right));
  Output.Add(u"px ");
  Output.Add(RoundPx(pad.Bottom));
  Output.Add(u"px ");
  Output.Add(RoundPx(pad.Left));
  Output.Add(u"px;");
  THtMatrixData m = THtMatrixData::Identity();
  if (FlipVertical()) m.a22() = -1;
  if (FlipHorizontal()) m.a11() = -1;
  if (const int32_t rot = Rotation()) m.Rotate(float(rot));
  // The flips are written straight into the matrix entries, so the flags are worked out again
  // before they decide whether a transform is needed at all.
  m.UpdateFlags();
  if (m.Flags != mfIdentity) {
    Output.Add(u"transform:");
    Output.Add(m.AsString(true));
    Output.AddChar(u';');
  }
  Output.Add(u"font-weight:normal;font-style:normal;text-decoration:none;");
  const uint8_t dir = TextDirection();
  if (dir == 1) Output.Add(u"writing-mode:vertical-rl;");
  else if (dir == 2) Output.Add(u"writing-mode:vertical-lr;");
  String gradientPlaceholder;
  THtXMLNode* gradient = GradientElement(gradientPlaceholder);
  String fill = gradient ? GradientCSS(this, gradient, gradientPlaceholder) : String();
  // A gradient comes before a solid fill, which is looked up only when there is no gradient text.
  if (fill.empty()) fill = SolidFill();
  TFastString bodyText(1024);
  // The text is rendered first because the SVG renderer takes it as an argument and places it
  // inside the picture.
  ChildrenAsHTML(bodyText);
  const String body = bodyText.AsString();
  int32_t scratchCounter = 0;
  // The document's counter keeps gradient ids such as "docxgrad7" different across all its shapes.
  // A shape without a document counts from 0 on its own.
  int32_t& counter = d ? d->FSVGCounter : scratchCounter;
  const String strokeWidth = FloatToShortStr(border.Width, 1) + u"px";
  const String prst = PresetGeometry();
  // Geometry drawn as SVG takes its gradient as a definition of the picture.
  auto svgFill = [&]() { return gradient ? SVGGradientDefinition(d, gradient, gradientPlaceholder, ++counter) : fill; };
  // Custom geometry is tested before the preset name, since a shape with no preset would otherwise
  // be taken for a plain text box.
  if (custom) {
    Output.Add(u"\">");
    // The tags of a geometry from the document carry the "a:" prefix; the library definitions
    // further down are read with an empty one.
    TOOShape shape(custom->Code(), u"a:");
    Output.Add(shape.AsSVG(0, 0, float(w), float(h), svgFill(), border.Color, strokeWidth, counter, 0, 0, 0, 0, String(), body, border.Dash));
  } else if (prst.empty()) {
    Output.Add(u"\">\n");
    Output.Add(body);
  } else if (prst == u"ellipse" || prst == u"rect") {
    if (!fill.empty()) {
      Output.Add(u"background:");
      Output.Add(fill);
      Output.AddChar(u';');
    }
    if (!IsNoBorder(border)) {
      Output.Add(u"border:");
      Output.Add(ShapeBorderCSS(border));
      Output.AddChar(u';');
    }
    // Clipping keeps a picture fill and long text inside the ellipse.
    if (prst == u"ellipse") Output.Add(u"border-radius:50%;overflow:hidden;");
    Output.Add(u"\">");
    if (THtXMLNode* blip = ImageFill()) Output.Add(ImageFillHTML(this, blip, int32_t(w), int32_t(h), String()));
    Output.Add(body);
  } else {
    Output.Add(u"\">");
    // The line always runs from the top left to the bottom right corner; other directions come
    // from the flips in the div's transform.
    if (prst == u"line") {
      Output.Add(u"<svg style=\"position:absolute\"><path ");
      Output.Add(StrokeAttributes(border));
      Output.Add(u" d=\"M0 0 l ");
      Output.Add(w);
      Output.AddChar(u' ');
      Output.Add(h);
      Output.Add(u"\"/></svg>");
      Output.Add(body);
    } else if (THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(prst)) {
      TOOShape shape(def->Code(), String());
      THtXMLNode* geometry = Props(u"spPr/a:prstGeom");
      // The adjustments come from the shape itself, since the library definition is shared by
      // every shape of that preset.
      shape.AdjustValues = geometry ? geometry->NodebyName(u"a:avLst") : nullptr;
      Output.Add(shape.AsSVG(0, 0, float(w), float(h), svgFill(), border.Color, strokeWidth, counter, 0, 0, 0, 0, String(), body, border.Dash));
    } else {
      // A preset the library doesn't know loses its outline but keeps its text.
      Output.Add(body);
    }
  }
  Output.Add(u"</div>\n");
}

}  // namespace qv
