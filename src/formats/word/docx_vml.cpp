// Legacy VML shapes of a DOCX body.
#include "formats/word/docx_vml.h"

#include <algorithm>
#include <cmath>

#include "canvas/document_converter.h"
#include "css/css_length.h"
#include "css/css_units.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_shared_routines.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/base64.h"
#include "rtl/exceptions.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

// The image class is based directly on TDOCXNode: it does not go through ApplyVMLStyle and fills
// the box of the element around it.
QV_DEFINE_NODE_CLASS(TDOCXVMLNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXVGroupNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXRectNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXRoundRectNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXLineNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXVShapeNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXVTextPath, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXPictNode, TDOCXVMLNode)
QV_DEFINE_NODE_CLASS(TDOCXVImageNode, TDOCXNode)

namespace {

// A length or factor written into CSS: finite and within the engine's length limit.
float Finite(double V) { return rtl::ClampLength(float(V)); }

String Px(double V, int32_t Digits) { return FloatToShortStr(Finite(V), Digits) + u"px"; }

// A whole number of the text (blanks around it allowed); false for anything else.
bool IntegerOf(StringView Text, int32_t& Value) { return rtl::TryStrToInt(rtl::Trim(Text), Value); }

// A number with "." as decimal separator; false for anything else or a value that is not finite.
bool NumberOf(StringView Text, double& Value) { return rtl::TryStrToFloat(rtl::Trim(Text), Value) && std::isfinite(Value); }

// A VML number ("32768f" as 16.16 fixed point, else plain); false when it is none.
bool VMLNumberOf(const String& Text, double& Value) {
  try {
    // "32768f" gives 32768 / 65536 = 0.5. Text that is no number raises EConvertError, which is
    // turned into false so that one bad attribute does not end the whole conversion.
    Value = double(ParseVMLNumber(rtl::Trim(Text)));
  } catch (const rtl::EConvertError&) {
    return false;
  }
  return std::isfinite(Value);
}

// The CSS colour of a VML colour attribute: the text before any "[" (the colour's index), parsed;
// empty when it is empty or no colour.
String VMLColor(const String& Attr, bool& Given) {
  // "#4f81bd [3204]" is cut to "#4f81bd"; without a bracket the whole text is kept.
  String c = rtl::Trim(Attr.substr(0, std::min(Attr.find(u'['), Attr.size())));
  // Given lets the caller tell a missing colour, which gets a default, from one that is present
  // but unreadable, which gets none. Both return an empty string.
  Given = !c.empty();
  if (c.empty()) return String();
  const uint32_t v = ParseColor(c);
  if (v == 1) return String();
  return ColorToHTML(v);
}

// Point P mapped through M.
void MapPoint(const THtMatrixData& M, double X, double Y, double& OutX, double& OutY) {
  // The point is a row vector, so a31 and a32 hold the shift. X and Y are passed by value, which
  // allows the outputs to be the same variables as the inputs.
  OutX = X * M.a11() + Y * M.a21() + M.a31();
  OutY = X * M.a12() + Y * M.a22() + M.a32();
}

// The "x,y" pair of a line end in pixels.
void LinePoint(const String& Text, double& X, double& Y) {
  const size_t comma = Text.find(u',');
  X = LengthToPixels(rtl::Trim(Text.substr(0, std::min(comma, Text.size()))));
  // Without a comma the whole text is X and Y is 0. "15pt,30pt" gives 20 and 40 px.
  Y = comma == String::npos ? 0 : LengthToPixels(rtl::Trim(Text.substr(comma + 1)));
  if (!std::isfinite(X)) X = 0;
  if (!std::isfinite(Y)) Y = 0;
}

// The start tag of a VML div: Prefix, the style's declarations, escaped, and the tag's end.
void WriteDiv(TFastString& Output, const char16_t* Prefix, const TCSSStyleSet& Style) {
  // Prefix goes out unescaped and must leave the style attribute open, ending in a semicolon. Its
  // declarations come first, so the same property in Style overrides them.
  Output.Add(Prefix);
  Output.Add(EscapeAttributeValue(Style.AsString()));
  Output.Add(u"\">");
}

}  // namespace

// ---- Anchors ----

TShapeVPositionAnchor TDOCXVMLNode::VerticalAnchor() {
  // The w10:wrap child has priority over the style. The fallback reads VMLStyle, so ApplyVMLStyle
  // must have loaded the style attribute before this gives a full answer. Values other than "page"
  // and "margin" mean the paragraph.
  String v = XPathValue(u"w10:wrap/@anchory");
  if (v.empty()) v = VMLStyle.GetValue(u"mso-position-vertical-relative");
  if (v == u"page") return vaPage;
  return v == u"margin" ? vaMargin : vaParagraph;
}

// Works like VerticalAnchor, with the column as the result for values other than "page" and
// "margin".
TShapeHPositionAnchor TDOCXVMLNode::HorizontalAnchor() {
  String v = XPathValue(u"w10:wrap/@anchorx");
  if (v.empty()) v = VMLStyle.GetValue(u"mso-position-horizontal-relative");
  if (v == u"page") return haPage;
  return v == u"margin" ? haMargin : haColumn;
}

// ---- The style ----

void ApplyVMLStyle(TDOCXVMLNode* Node) {
  // Has to run before a shape writes its children, because they read this node's VMLTransform as
  // their parent's coordinate system. Style and matrix are rebuilt from the attributes each time,
  // so a second write does not scale twice.
  TCSSStyleSet& style = Node->VMLStyle;
  THtMatrixData& m = Node->VMLTransform;
  m.Reset();
  style.SetAsString(Node->GetAttribute(u"style"));
  // The coordinate system: a coordinate size or origin that is no number keeps the identity.
  const String size = Node->GetAttribute(u"coordsize");
  if (!size.empty()) {
    const size_t comma = size.find(u',');
    int32_t cw = 0, ch = 0;
    if (comma != String::npos && IntegerOf(StringView(size).substr(0, comma), cw) && IntegerOf(StringView(size).substr(comma + 1), ch)) {
      // The scale is the box size divided by the coordinate size: a width of 200px and a coordsize
      // of "1000,500" give 0.2 per unit across. A zero size is skipped to avoid the division and
      // keeps the scale at 1.
      if (cw != 0) m.a11() = Finite(double(style.GetPx(u"width")) / cw);
      if (ch != 0) m.a22() = Finite(double(style.GetPx(u"height")) / ch);
      const String origin = Node->GetAttribute(u"coordorigin");
      if (!origin.empty()) {
        const size_t oc = origin.find(u',');
        double ox = 0, oy = 0;
        // A comma at the very start means that x was left out, and no horizontal shift is set. If
        // a number that is present cannot be read, neither shift is applied.
        const bool hasX = oc != String::npos && oc >= 1;
        const bool okX = !hasX || NumberOf(StringView(origin).substr(0, oc), ox);
        const bool okY = NumberOf(oc == String::npos ? StringView(origin) : StringView(origin).substr(oc + 1), oy);
        if (okX && okY) {
          // The shift is scaled too, so the origin itself maps to 0: with an origin x of 100 and a
          // scale of 0.2, a31 is -20 and x = 100 gives 20 - 20 = 0.
          if (hasX) m.a31() = Finite(-ox * m.a11());
          m.a32() = Finite(-oy * m.a22());
        }
      }
    }
    // The elements were written directly, so the flags must be brought up to date: children
    // compare them with mfIdentity to decide whether their box needs mapping.
    m.UpdateFlags();
  }
  // Inside a group with a coordinate system the box is in the group's units.
  auto* parent = dynamic_cast<TDOCXVMLNode*>(Node->Parent());
  if (parent && parent->VMLTransform.Flags != mfIdentity) {
    const THtMatrixData& p = parent->VMLTransform;
    const float w = style.GetPx(u"width"), h = style.GetPx(u"height");
    // A size of 0 is left as it stands, so no "0px" is written for it.
    if (w != 0) style.SetValue(u"width", Px(double(w) * p.a11(), 1));
    if (h != 0) style.SetValue(u"height", Px(double(h) * p.a22(), 1));
    double l = 0, t = 0;
    // With a scale of 0.2 and a shift of -20, a left of 500 becomes 500 * 0.2 - 20 = 80 px.
    MapPoint(p, style.GetPx(u"left"), style.GetPx(u"top"), l, t);
    if (Node->VerticalAnchor() == vaPage) style.SetValue(u"position", u"fixed");
    style.SetValue(u"left", Px(l, 1));
    style.SetValue(u"top", Px(t, 1));
    // The node's own scale was computed while its width and height were still in the parent's
    // units, so the parent's matrix has to be applied as well: 0.5 inside a group of 0.2 gives 0.1
    // for the node's children.
    m.Multiply(p);
  } else if (Node->VerticalAnchor() == vaPage) {
    style.SetValue(u"position", u"fixed");
  }
  TDOCXDocument* d = Node->Document();
  if (d) {
    // Runs after the group mapping because it needs the final height and replaces the top set
    // there. A page 1000 high with margins of 100 and a shape of 200 gives (1000 - 100 - 100 -
    // 200) / 2 = 300.
    if (style.GetValue(u"mso-position-vertical") == u"center" && Node->VerticalAnchor() == vaMargin)
      style.SetValue(u"top", Px((double(d->SectionPageHeight()) - d->FPageMargins.Top - d->FPageMargins.Bottom - style.GetPx(u"height")) / 2, 1));
    if (style.GetValue(u"mso-position-horizontal") == u"center" && Node->HorizontalAnchor() == haMargin)
      style.SetValue(u"left", Px((double(d->SectionPageWidth()) - d->FPageMargins.Left - d->FPageMargins.Right - style.GetPx(u"width")) / 2, 1));
  }
  // Fill.
  if (Node->GetAttribute(u"filled") != u"f") {
    bool given = false;
    const String c = VMLColor(Node->GetAttribute(u"fillcolor"), given);
    double opacity = 0;
    if (VMLNumberOf(Node->XPathValue(u"v:fill/@opacity"), opacity)) style.SetValue(u"opacity", FloatToShortStr(std::clamp(opacity, 0.0, 1.0), 2));
    // VML fills a shape with white when no colour is named. A colour that is named but unreadable
    // leaves the background undeclared.
    if (!given) style.SetValue(u"background-color", u"white");
    else if (!c.empty()) style.SetValue(u"background-color", c);
  }
  // Stroke.
  if (Node->GetAttribute(u"stroked") != u"f") {
    bool given = false;
    const String c = VMLColor(Node->GetAttribute(u"strokecolor"), given);
    // The same rule as for the fill, with black as the default line colour.
    if (!given) style.SetValue(u"border-color", u"black");
    else if (!c.empty()) style.SetValue(u"border-color", c);
    const String weight = Node->GetAttribute(u"strokeweight");
    String width = u"1px";
    if (!weight.empty()) {
      TMeasure len;
      len.Init(nullptr);
      len.Parse(rtl::Trim(weight));
      const TMeasureUnit u = len.FMUnit;
      // Percentages and units relative to a font or the viewport have nothing to refer to here, so
      // such a weight keeps the default of 1px.
      if (u != muPercent && u != muEM && u != muEX && u != muVW && u != muVH) width = FloatToShortStr(Finite(len.Px()), 1);
    }
    style.SetValue(u"border-width", width);
  }
  // Rotation about the box's centre.
  double degrees = 0;
  const String rotation = style.GetValue(u"rotation");
  if (!rotation.empty() && NumberOf(rotation, degrees))
    style.SetValue(u"transform", u"translate(50%, 50%) rotate(" + FloatToShortStr(degrees, 4) + u"deg) translate(-50%, -50%)");
}

// ---- Elements ----

void TDOCXVGroupNode::AsHTML(TFastString& Output) {
  // Comes before the children are written, since they place themselves by this group's matrix.
  ApplyVMLStyle(this);
  // The zero offsets apply to a group that declares no left or top; its own values follow later in
  // the attribute and win.
  WriteDiv(Output, u"<div style=\"left:0px;top:0px;", VMLStyle);
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

void TDOCXRectNode::AsHTML(TFastString& Output) {
  ApplyVMLStyle(this);
  WriteDiv(Output, u"<div style=\"position: absolute;", VMLStyle);
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

void TDOCXRoundRectNode::AsHTML(TFastString& Output) {
  ApplyVMLStyle(this);
  const String arc = GetAttribute(u"arcsize");
  double f = 0;
  // The radius is a fraction of the shorter side: an arcsize of 0.25 on a box of 200 by 100 px
  // gives 25 px. It is computed after ApplyVMLStyle, when width and height have been mapped out of
  // the group's units.
  if (!arc.empty() && VMLNumberOf(arc, f))
    VMLStyle.SetValue(u"border-radius", Px(f * std::min(VMLStyle.GetPx(u"width"), VMLStyle.GetPx(u"height")), 1));
  WriteDiv(Output, u"<div style=\"position: absolute;", VMLStyle);
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

void TDOCXLineNode::AsHTML(TFastString& Output) {
  ApplyVMLStyle(this);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  LinePoint(GetAttribute(u"from"), x1, y1);
  LinePoint(GetAttribute(u"to"), x2, y2);
  // The ends are given in the units of the surrounding group. A line without a coordsize of its
  // own has the group's matrix here, or the identity outside a group.
  MapPoint(VMLTransform, x1, y1, x1, y1);
  MapPoint(VMLTransform, x2, y2, x2, y2);
  x1 = Finite(x1), y1 = Finite(y1), x2 = Finite(x2), y2 = Finite(y2);
  // The box spans both ends; the line is drawn inside it in the colour and weight its border
  // would have had.
  const double left = std::min(x1, x2), top = std::min(y1, y2);
  // Replaces the position and size that ApplyVMLStyle took from the style, because the two ends
  // alone define the box.
  VMLStyle.SetValue(u"left", Px(left, 2));
  VMLStyle.SetValue(u"top", Px(top, 2));
  VMLStyle.SetValue(u"width", Px(std::fabs(x2 - x1), 2));
  VMLStyle.SetValue(u"height", Px(std::fabs(y2 - y1), 2));
  const String colour = VMLStyle.GetValue(u"border-color");
  const String weight = VMLStyle.GetValue(u"border-width");
  // Colour and weight were read just before; the border properties are then emptied so that the
  // box does not draw a frame around the line.
  VMLStyle.SetValue(u"border-color", String());
  VMLStyle.SetValue(u"border-width", String());
  WriteDiv(Output, u"<div style=\"position: absolute;", VMLStyle);
  // The colour is empty for a shape with stroked "f" or an unreadable colour. Then no line is
  // drawn, but the box and its children are still written.
  if (!colour.empty()) {
    // Coordinates are relative to the box: from 10,40 to 110,20 gives a box at 10,20 of 100 by 20
    // and a line from 0,20 to 100,0. A level line has a box of height 0, so overflow must be
    // visible for its stroke to show.
    Output.Add(u"<svg style=\"position:absolute;left:0px;top:0px;overflow:visible\" width=\"" + FloatToShortStr(Finite(std::fabs(x2 - x1)), 2) +
               u"\" height=\"" + FloatToShortStr(Finite(std::fabs(y2 - y1)), 2) + u"\"><line x1=\"" + FloatToShortStr(Finite(x1 - left), 2) +
               u"\" y1=\"" + FloatToShortStr(Finite(y1 - top), 2) + u"\" x2=\"" + FloatToShortStr(Finite(x2 - left), 2) + u"\" y2=\"" +
               FloatToShortStr(Finite(y2 - top), 2) + u"\" stroke=\"" + EscapeAttributeValue(colour) + u"\" stroke-width=\"" +
               EscapeAttributeValue(weight) + u"\"/></svg>");
  }
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

void TDOCXVShapeNode::AsHTML(TFastString& Output) {
  ApplyVMLStyle(this);
  if (NodebyName(u"v:textpath")) {
    // For a shape with a text path the fill belongs to the letters and not to the box. The colour
    // must be copied before the background is emptied.
    VMLStyle.SetValue(u"color", VMLStyle.GetValue(u"background-color"));
    VMLStyle.SetValue(u"background-color", String());
  }
  WriteDiv(Output, u"<div style=\"", VMLStyle);
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

void TDOCXVTextPath::AsHTML(TFastString& Output) {
  const String text = GetAttribute(u"string");
  if (text.empty()) return;
  String source = GetAttribute(u"style");
  // CSS accepts both kinds of quotes around a string, so a quoted font name reads the same after
  // the change.
  std::replace(source.begin(), source.end(), u'"', u'\'');
  TCSSStyleSet style;
  style.SetAsString(source);
  float size = style.GetPx(u"font-size");
  // The fallback size keeps the viewBox from having no width and height, which would leave the
  // text undrawn.
  if (size == 0 || !std::isfinite(size)) size = 13;
  size = Finite(size);
  Output.Add(u"<svg style=\"width:100%;");
  Output.Add(EscapeAttributeValue(style.AsString()));
  Output.Add(u"\" viewBox=\"0 0 ");
  // The width is an estimate from the number of characters, not a measurement: 17 characters at
  // size 36 give 17 * 36 / 1.7 = 360. The svg fills the shape's width and scales this area to it.
  Output.Add(FloatToShortStr(Finite(double(text.size()) * size / 1.7), 2));
  Output.AddChar(u' ');
  Output.Add(FloatToShortStr(size, 2));
  Output.Add(u"\"><text x=\"0\" y=\"0\">");
  Output.Add(EscapeHTMLText(text));
  Output.Add(u"</text></svg>");
}

void TDOCXVImageNode::AsHTML(TFastString& Output) {
  const String id = GetAttribute(u"r:id");
  TDOCXDocument* d = Document();
  if (id.empty() || !d) return;
  String file;
  TBytes bytes = d->GetRelationImage(id, file);
  // The extension is compared in upper case so that "image1.emf" and "IMAGE1.EMF" are treated
  // alike.
  const String upper = rtl::AsciiUpperCase(file);
  if (upper.ends_with(u".EMF") || upper.ends_with(u".WMF")) {
    // Browsers do not display EMF and WMF in an img element, so these go out as SVG. Without a
    // converter or image data nothing is written, and the return keeps the img element below from
    // being used.
    if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter())
      if (!bytes.empty()) Output.Add(converter->EMFtoSVG(d, bytes, 0, 0, String(), !d->GetDrawGraphics()));
    return;
  }
  Output.Add(u"<img style=\"width:100%;height:100%;\"");
  if (d->FEmbedImages) {
    String b64 = rtl::EncodeBase64(bytes);
    // Line breaks are removed so that the data URL is one unbroken run of characters.
    std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    Output.Add(u" src=\"data:image/bitmap;base64,");
    Output.Add(b64);
    Output.Add(u"\">");
  } else {
    Output.Add(u" loading=\"lazy\" src=\"");
    // The file name comes from the document, so it is escaped together with the prefix before it
    // goes into the attribute.
    Output.Add(EscapeAttributeValue(d->FImageURLPrefix + file));
    Output.Add(u"\">");
  }
}

}  // namespace qv
