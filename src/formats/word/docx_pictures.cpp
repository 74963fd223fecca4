// Drawing shape getters and the pictures of a DOCX body.
#include "formats/word/docx_pictures.h"

#include <algorithm>
#include <cmath>

#include "canvas/document_converter.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_paragraph.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "office/office_conversions.h"
#include "rtl/base64.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

// Turns the drawings of a DOCX body into positioned HTML boxes and the pictures inside them into
// img elements or SVG. A drawing node works out its rectangle, anchors and text wrap, writes a div
// whose style follows from them, then lets its children write themselves into it. A picture node
// reads size, crop, rotation, flips and outline from its own shape properties and takes its image
// data or URL from the document's relations. The two meet at quarter turns, where the drawing
// looks ahead at the picture's rotation to size its box. Page margins and widths are read from the
// document while the HTML is written, so the result depends on the values it holds at that moment.
QV_DEFINE_NODE_CLASS(TDOCXWordShapeNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXPicNode, TDOCXWordShapeNode)

namespace {

int64_t IntegerValue(StringView S) { return DrawingInteger(S); }

int64_t IntAttr(THtXMLNode* N, const char16_t* Name) { return DrawingIntegerAttr(N, Name); }

float EMUPixels(int64_t EMU) { return rtl::ClampLength(EMUtoPixelsF(float(EMU))); }

// Round halves to even, within the engine's length limit.
int64_t RoundLength(double V) { return rtl::Round(double(rtl::ClampLength(float(V)))); }

// Only S is lowered before the comparison, so Suffix has to be given in lower case.
bool EndsWithNoCase(const String& S, const char16_t* Suffix) {
  const String suf(Suffix);
  return S.size() >= suf.size() && rtl::AsciiLowerCase(S.substr(S.size() - suf.size())) == suf;
}

}  // namespace

// Accepts an optional sign followed by digits alone. Empty text, a lone sign or a foreign
// character anywhere gives 0, so "-12" is -12 but "12.5" is 0.
int64_t DrawingInteger(StringView S) {
  size_t i = !S.empty() && (S[0] == u'-' || S[0] == u'+') ? 1 : 0;
  if (i == S.size()) return 0;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return 0;
    // Digits stop being added once v reaches 2^50. The largest result is then about 1.1e16, far
    // inside int64_t, however long the text is. Later digits are still checked, so a bad character
    // at the end still gives 0.
    if (v < int64_t(1) << 50) v = v * 10 + (S[i] - u'0');
  }
  return S[0] == u'-' ? -v : v;
}

int64_t DrawingIntegerAttr(THtXMLNode* Node, const char16_t* Name) { return Node ? DrawingInteger(Node->GetAttribute(Name)) : 0; }

// ---- TDOCXWordShapeNode ----

THtXMLNode* TDOCXWordShapeNode::Props(const String& Path) { return NodebyName(NamespacePrefix() + Path); }

// The rectangle in CSS pixels from the shape's own a:xfrm. Without that element it is the default
// rectangle.
rtl::TRectF TDOCXWordShapeNode::ShapeRect() {
  rtl::TRectF r;
  THtXMLNode* xfrm = Props(u"spPr/a:xfrm");
  if (!xfrm) return r;
  if (THtXMLNode* off = xfrm->NodebyName(u"a:off")) {
    r.Left = EMUPixels(IntAttr(off, u"x"));
    r.Top = EMUPixels(IntAttr(off, u"y"));
  }
  // Collapses the rectangle onto its top left corner first, so that a transform without a:ext has
  // a position but no width or height.
  r.Right = r.Left;
  r.Bottom = r.Top;
  if (THtXMLNode* ext = xfrm->NodebyName(u"a:ext")) {
    r.Right = r.Left + EMUPixels(IntAttr(ext, u"cx"));
    r.Bottom = r.Top + EMUPixels(IntAttr(ext, u"cy"));
  }
  return r;
}

int32_t TDOCXWordShapeNode::Rotation() {
  THtXMLNode* xfrm = Props(u"spPr/a:xfrm");
  if (!xfrm) return 0;
  // The attribute counts sixtieths of a thousandth of a degree, 60000 to the degree. Rounding
  // comes before the remainder, so 21599999 becomes 360 and then 0. A negative angle is brought
  // into 0 to 359: -5400000 is -90 and returns 270.
  const int64_t deg = rtl::Round(double(IntAttr(xfrm, u"rot")) / 60000.0) % 360;
  return int32_t(deg < 0 ? deg + 360 : deg);
}

bool TDOCXWordShapeNode::FlipHorizontal() {
  THtXMLNode* xfrm = Props(u"spPr/a:xfrm");
  return xfrm && xfrm->GetAttrB(u"flipH");
}

bool TDOCXWordShapeNode::FlipVertical() {
  THtXMLNode* xfrm = Props(u"spPr/a:xfrm");
  return xfrm && xfrm->GetAttrB(u"flipV");
}

THtXMLNode* TDOCXWordShapeNode::CustomGeometry() { return Props(u"spPr/a:custGeom"); }

// The outline comes from a:ln; without one, or with a:noFill inside it, the default border is
// returned. A colour written in a:ln wins, and the shape's a:lnRef into the theme is followed only
// when a:ln has no a:solidFill. Color stays as it was by default when no colour is found or there
// is no document, and IsNoBorder treats an empty one as no border.
TShapeBorder TDOCXWordShapeNode::BorderStyle() {
  TShapeBorder b;
  THtXMLNode* ln = Props(u"spPr/a:ln");
  if (!ln || ln->NodebyName(u"a:noFill")) return b;
  const String w = ln->GetAttribute(u"w");
  b.Width = w.empty() ? 1.0f : std::max(1.0f, EMUPixels(IntegerValue(w)));
  if (ln->XPathValue(u"a:prstDash/@val") == u"dash") b.Dash = 1;
  TDOCXDocument* d = Document();
  THtXMLNode* colour = ln->NodebyName(u"a:solidFill");
  if (!colour)
    if (THtXMLNode* ref = Props(u"style/a:lnRef")) {
      const int64_t idx = IntAttr(ref, u"idx");
      if (idx >= 1) {
        THtXMLNode* list = d && d->FThemePart ? d->FThemePart->NodebyName(u"a:themeElements/a:fmtScheme/a:lnStyleLst") : nullptr;
        // The theme part may be the a:theme element itself or a node above it, so both paths are
        // tried.
        if (!list) list = d && d->FThemePart ? d->FThemePart->NodebyName(u"a:theme/a:themeElements/a:fmtScheme/a:lnStyleLst") : nullptr;
        // Theme line styles are numbered from 1 and the list's nodes from 0: idx 2 reads node 1.
        // An index past the end of the list leaves style null, and the width and dash read from
        // a:ln stay.
        auto* style = list && idx <= list->Count() ? static_cast<THtXMLNode*>(list->GetNode(int32_t(idx - 1))) : nullptr;
        if (style && !style->GetAttribute(u"w").empty()) {
          b.Width = EMUPixels(IntegerValue(style->GetAttribute(u"w")));
          b.Dash = style->XPathValue(u"a:prstDash/@val") == u"dash" ? 1 : 0;
          colour = style->NodebyName(u"a:solidFill");
        }
      } else {
        colour = ref;
      }
    }
  // A reference of index 0 names no theme style: its colour is the one written inside it, which a
  // look-up that followed the reference would give up.
  const bool ownReference = colour && colour->Tag() == u"a:lnRef";
  if (colour && d) b.Color = d->ColorfromNode(colour, String(), ownReference, false);
  return b;
}

bool IsNoBorder(const TShapeBorder& Border) { return Border.Dash == 5 || Border.Color.empty() || Border.Width == 0; }

// Gives the value of a CSS border without the property name, which the caller writes. It is empty
// when there is no border to draw.
String ShapeBorderCSS(const TShapeBorder& Border) {
  if (IsNoBorder(Border)) return String();
  const char16_t* kind = Border.Dash == 1 ? u"dashed " : Border.Dash == 2 ? u"dotted " : u"solid ";
  return kind + Border.Color + u" " + FloatToShortStr(Border.Width, 1) + u"px";
}

// ---- Pictures ----

String PictureEmbedId(THtXMLNode* Pic) { return Pic ? Pic->XPathValue(u"pic:blipFill/a:blip/@r:embed") : String(); }

// The four fields are insets in percent cut from each side, not the corners of a rectangle. The
// file stores thousandths of a percent, so 25000 becomes 25.
rtl::TRectF CropRect(THtXMLNode* Pic) {
  rtl::TRectF c;
  THtXMLNode* src = Pic ? Pic->NodebyName(u"pic:blipFill/a:srcRect") : nullptr;
  if (!src) return c;
  // Insets outside 0..99 % or adding up to 100 % or more on one axis would leave the picture no
  // size or a negative one.
  auto inset = [src](const char16_t* Name) { return float(std::clamp<int64_t>(IntAttr(src, Name), 0, 99000)) / 1000.0f; };
  c.Left = inset(u"l");
  c.Top = inset(u"t");
  // The far inset gives way to the near one, so at least 1 % of the picture stays visible. With
  // l=60000 and r=70000 the left is 60 and the right is cut to 39.
  c.Right = std::min(inset(u"r"), 99.0f - c.Left);
  c.Bottom = std::min(inset(u"b"), 99.0f - c.Top);
  return c;
}

// Writes the picture as an img, inside a clipping div when it is cropped. EMF and WMF files take a
// separate path and leave early, so the crop, transform and border code below is not reached for
// them.
void TDOCXPicNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  const rtl::TRectF r = ShapeRect();
  int64_t x = rtl::Round(double(r.Left)), y = rtl::Round(double(r.Top));
  int64_t w = RoundLength(double(r.Right) - double(r.Left)), h = RoundLength(double(r.Bottom) - double(r.Top));
  const TShapeBorder border = BorderStyle();
  if (CustomGeometry()) {
    // With custom geometry the picture moves up and left by half the outline's width.
    const int64_t half = rtl::Round(double(border.Width) / 2.0);
    x -= half;
    y -= half;
  }
  const String id = PictureEmbedId(this);
  const String path = d ? d->RelationTarget(id) : String();
  if (d && (EndsWithNoCase(path, u".emf") || EndsWithNoCase(path, u".wmf"))) {
    String file;
    TBytes bytes = d->GetRelationImage(id, file);
    // Without image data or a registered converter the metafile produces no output at all, not
    // even an empty img.
    if (!bytes.empty())
      if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter())
        Output.Add(converter->EMFtoSVG(d, bytes, int32_t(w), int32_t(h), String(), !d->FDrawGraphics));
    return;
  }
  const rtl::TRectF crop = CropRect(this);
  const bool cropped = crop.Left != 0 || crop.Top != 0 || crop.Right != 0 || crop.Bottom != 0;
  // The clipping div gets the visible size, while the img inside is enlarged to the whole picture
  // and shifted so that the wanted part shows. The div's style is still open here because axis()
  // writes the width and height into it.
  if (cropped) {
    Output.Add(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;");
    double left = crop.Left, top = crop.Top;
    // One axis: the visible size, then the whole picture's size with the cut-off insets in pixels.
    auto axis = [&Output](const char16_t* Name, int64_t& Size, double& Near, double Far) {
      if (Size == 0) return;
      Output.Add(Name);
      Output.Add(Size);
      Output.Add(u"px;");
      const double rest = 100.0 - Near - Far;
      // Size is the visible part, so the whole picture is scaled up from it. For Size 100 with 25
      // % cut from both sides, rest is 50 and full is 200; Near becomes 50 pixels and Size becomes
      // 100 + 50 + 50 = 200.
      const double full = rest == 0 ? double(Size) : double(Size) * 100.0 / rest;
      Near = Near * full / 100.0;
      Size = RoundLength(double(Size) + Near + Far * full / 100.0);
    };
    axis(u"width:", w, left, crop.Right);
    axis(u"height:", h, top, crop.Bottom);
    // axis() leaves Near as a percentage when the size is 0, so the shift is applied only where it
    // was converted to pixels.
    if (w != 0) x -= rtl::Round(left);
    if (h != 0) y -= rtl::Round(top);
    Output.Add(u"\">");
  }
  const int32_t rotation = Rotation();
  Output.Add(rotation != 0 ? u"<img style=\"position: absolute;" : u"<img style=\"position: relative;");
  Output.Add(u"left: ");
  Output.Add(x);
  Output.Add(u"px; top: ");
  Output.Add(y);
  Output.Add(u"px; width: ");
  Output.Add(w);
  Output.Add(u"px; height:");
  Output.Add(h);
  Output.Add(u"px;");
  const bool fh = FlipHorizontal(), fv = FlipVertical();
  if (fh && fv) Output.Add(u"transform: scale(-1, -1);");
  else if (fh) Output.Add(u"transform: scale(-1, 1);");
  else if (fv) Output.Add(u"transform: scale(1, -1);");
  else if (rotation >= 269 && rotation <= 271) {
    // Turns the picture about its centre and sets it in a box with the sides exchanged. For w=200
    // and h=100 the last translate moves the centre (100, 50) to the origin, the rotation leaves
    // it there, and the first puts it at (50, 100), the middle of a box 100 wide and 200 high.
    // That is the box the drawing writes for a rotation of 270.
    Output.Add(u"transform-origin: 0 0; transform: translate(");
    Output.Add(rtl::Round(double(h) / 2.0));
    Output.Add(u"px, ");
    Output.Add(rtl::Round(double(w) / 2.0));
    Output.Add(u"px) rotate(");
    Output.Add(int64_t(rotation));
    Output.Add(u"deg) translate(");
    Output.Add(rtl::Round(double(-w) / 2.0));
    Output.Add(u"px, ");
    Output.Add(rtl::Round(double(-h) / 2.0));
    Output.Add(u"px);");
  } else if (rotation != 0) {
    Output.Add(u"transform: rotate(");
    Output.Add(int64_t(rotation));
    Output.Add(u"deg);transform-origin: 50% 50%;");
  }
  if (!IsNoBorder(border)) {
    Output.Add(u"border: ");
    Output.Add(ShapeBorderCSS(border));
    Output.AddChar(u';');
  }
  Output.Add(u"\" loading=\"lazy\" src=\"");
  if (d && d->FEmbedImages) {
    String file;
    String b64 = rtl::EncodeBase64(d->GetRelationImage(id, file));
    // Line breaks are taken out of the encoded text so that the data URL in the attribute is one
    // unbroken run.
    std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    Output.Add(u"data:image/bitmap;base64,");
    Output.Add(b64);
  } else if (d) {
    // The path comes from the file, so it is escaped together with the prefix before it enters the
    // quoted attribute.
    Output.Add(EscapeAttributeValue(d->FImageURLPrefix + path));
  }
  Output.Add(u"\"/>");
  if (cropped) Output.Add(u"</div>");
}

}  // namespace qv

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXDrawingNode, TDOCXNode)

namespace {

// Both sides are lowered, so the names in the tables below may keep their mixed case.
bool SameNoCase(const String& A, const char16_t* B) { return rtl::AsciiLowerCase(A) == rtl::AsciiLowerCase(String(B)); }

// Limits the value to the engine's length range before formatting it, so that oversized numbers in
// a file do not reach the CSS.
String Short(double V, int32_t Digits) { return FloatToShortStr(rtl::ClampLength(float(V)), Digits); }

}  // namespace

// The search starts at the parent: the node's own tag does not count.
bool TDOCXDrawingNode::HasAncestor(const char16_t* Tag) {
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (p->Tag() == Tag) return true;
  return false;
}

// Looks for the position element directly under the anchor first, then in the fallback branch of
// an mc:AlternateContent. Null when neither has it, as for an inline drawing.
THtXMLNode* TDOCXDrawingNode::Position(const char16_t* Name) {
  if (THtXMLNode* n = NodebyName(u"wp:anchor/" + String(Name))) return n;
  return NodebyName(u"wp:anchor/mc:AlternateContent/mc:Fallback/" + String(Name));
}

namespace {

template <class T>
struct TNamedValue {
  const char16_t* Name;
  T Value;
};

// The value named V (letter case ignored); Default when none is.
template <class T, size_t N>
T NamedValue(const String& V, const TNamedValue<T> (&Names)[N], T Default) {
  for (const auto& n : Names)
    if (SameNoCase(V, n.Name)) return n.Value;
  return Default;
}

}  // namespace

String TDOCXDrawingNode::RelativeFrom(const char16_t* Name) {
  THtXMLNode* p = Position(Name);
  return p ? p->GetAttribute(u"relativeFrom") : String();
}

// A missing or unknown relativeFrom is treated as relative to the character.
TShapeHPositionAnchor TDOCXDrawingNode::HPositionAnchor() {
  static const TNamedValue<TShapeHPositionAnchor> kNames[] = {
      {u"character", haCharacter},   {u"column", haColumn}, {u"insideMargin", haInsideMargin}, {u"leftMargin", haLeftMargin},
      {u"margin", haMargin},         {u"outsizeMargin", haOutsizeMargin}, {u"outsideMargin", haOutsizeMargin},
      {u"page", haPage},             {u"rightMargin", haRightMargin}};
  return NamedValue(RelativeFrom(u"wp:positionH"), kNames, haCharacter);
}

TShapeVPositionAnchor TDOCXDrawingNode::VPositionAnchor() {
  static const TNamedValue<TShapeVPositionAnchor> kNames[] = {
      {u"bottomMargin", vaBottomMargin}, {u"insideMargin", vaInsideMargin}, {u"line", vaLine},
      {u"margin", vaMargin},             {u"outsizeMargin", vaOutsizeMargin}, {u"outsideMargin", vaOutsizeMargin},
      {u"page", vaPage},                 {u"paragraph", vaParagraph},       {u"topMargin", vaTopMargin}};
  return NamedValue(RelativeFrom(u"wp:positionV"), kNames, vaParagraph);
}

// paLeft is also the answer for a missing or unknown alignment, so it does not show that the file
// asks for left. FloatLeft compares the text itself for that reason.
TDOCXPositionAlign TDOCXDrawingNode::HPositionAlign() {
  static const TNamedValue<TDOCXPositionAlign> kNames[] = {{u"center", paCenter}, {u"inside", paInside}, {u"left", paLeft},
                                                           {u"outside", paOutside}, {u"right", paRight},  {u"bottom", paBottom},
                                                           {u"top", paTop}};
  return NamedValue(XPathValue(u"wp:anchor/wp:positionH/wp:align"), kNames, paLeft);
}

bool TDOCXDrawingNode::FixedVerticalPosition() {
  const String v = RelativeFrom(u"wp:positionV");
  return v == u"page" || v == u"margin" || v == u"topMargin";
}

bool TDOCXDrawingNode::FixedHorizontalPosition() {
  const String v = RelativeFrom(u"wp:positionH");
  return v == u"page" || v == u"margin" || v == u"leftMargin";
}

bool TDOCXDrawingNode::FloatLeft() { return XPathValue(u"wp:anchor/wp:positionH/wp:align") == u"left"; }

// An explicit right alignment or the right margin as reference decides at once. Otherwise the
// position is judged: the shape must be nearer to the right edge of the text than its own left
// offset, with a gap under an eighth of the page width, and be narrower than the text area. With a
// page of 816, margins of 96 and a shape from 500 to 620, the gap is 100, below both 500 and 102,
// and 624 exceeds 120, so it floats right.
bool TDOCXDrawingNode::FloatRight() {
  if (XPathValue(u"wp:anchor/wp:positionH/wp:align") == u"right" || XPathValue(u"wp:anchor/wp:positionH/@relativeFrom") == u"rightMargin")
    return true;
  TDOCXDocument* d = Document();
  if (!d) return false;
  const rtl::TRectF r = ShapeRect();
  const float w = float(d->SectionPageWidth());
  const float gap = w - d->FPageMargins.Right - r.Right;
  return r.Left > gap && gap < w / 8 && w - d->FPageMargins.Right - d->FPageMargins.Left > r.Right - r.Left;
}

// A drawing placed relative to a line or paragraph moves with the text, so its alignment is not
// looked at.
bool TDOCXDrawingNode::FloatBottom() {
  const String from = XPathValue(u"wp:anchor/wp:positionV/@relativeFrom");
  if (from == u"line" || from == u"paragraph") return false;
  const String a = XPathValue(u"wp:anchor/wp:positionV/wp:align");
  // The margin outside the page's binding is spelled both ways in files.
  const bool placed = a == u"bottom" || a == u"center" || a == u"top" || a == u"bottomMargin" || a == u"insideMargin" ||
                      a == u"ousideMargin" || a == u"outsideMargin" || a == u"page";
  if (placed && (IsInFooter() || IsInHeader())) return true;
  return a == u"bottom" || a == u"bottomMargin";
}

// The drawing's box in CSS pixels. An inline drawing has its corner at 0,0 and only a size; an
// anchored one has its offsets adapted to the page margins and to whether it sits in a header or
// footer. FloatRight calls this method, so calling FloatRight from here would recurse without end.
rtl::TRectF TDOCXDrawingNode::ShapeRect() {
  rtl::TRectF r;
  if (IsInline()) {
    THtXMLNode* ext = NodebyName(u"wp:inline/wp:extent");
    r.Right = ext ? EMUPixels(IntAttr(ext, u"cx")) : 0;
    r.Bottom = ext ? EMUPixels(IntAttr(ext, u"cy")) : 0;
    return r;
  }
  TDOCXDocument* d = Document();
  const TDOCXDocument::TPageMargins m = d ? d->FPageMargins : TDOCXDocument::TPageMargins();
  const float pageWidth = d ? d->FPageWidth : 0;
  auto offset = [this](const char16_t* Name) {
    THtXMLNode* p = Position(Name);
    THtXMLNode* o = p ? p->NodebyName(u"wp:posOffset") : nullptr;
    return o ? EMUPixels(IntegerValue(o->Value())) : 0.0f;
  };
  float left = offset(u"wp:positionH"), top = offset(u"wp:positionV");
  THtXMLNode* ext = NodebyName(u"wp:anchor/wp:extent");
  const float w = ext ? EMUPixels(IntAttr(ext, u"cx")) : 0, h = ext ? EMUPixels(IntAttr(ext, u"cy")) : 0;
  const bool header = IsInHeader(), footer = IsInFooter();
  const TShapeHPositionAnchor ha = HPositionAnchor();
  const TShapeVPositionAnchor va = VPositionAnchor();
  // An offset from the page's top edge is turned into one from the text area by taking off the top
  // margin. Headers, footers and bottom-anchored drawings keep the offset as read.
  if (FixedVerticalPosition() && !FloatBottom() && !header && !footer && va == vaPage) top -= m.Top;
  if (HPositionAlign() == paCenter) {
    // Centring replaces the offset read from the file. With a page of 816, margins of 96 and a
    // width of 200, centring on the page gives 308 - 96 = 212 and on the text area (624 - 200) / 2
    // = 212. They differ once the margins are unequal. In a header or footer the left margin is
    // added back, giving 308.
    const float c = pageWidth - m.Right - m.Left;
    left = ha == haPage ? (pageWidth - w) / 2 - m.Left : (c - w) / 2;
    if (footer || header) left += m.Left;
  } else if ((ha == haMargin || ha == haPage) && (va == vaMargin || va == vaPage)) {
    left = header ? left + m.Left : left - m.Left;
  }
  r = rtl::TRectF(left, top, left + w, top + h);
  return r;
}

// The fields are four distances to the surrounding text, not corners. The room that effects take
// up on each side is added to the anchor's or inline's own distances.
rtl::TRectF TDOCXDrawingNode::MarginRect() {
  THtXMLNode* box = NodebyName(u"wp:anchor");
  if (!box) box = NodebyName(u"wp:inline");
  rtl::TRectF m;
  if (!box) return m;
  m = rtl::TRectF(EMUPixels(IntAttr(box, u"distL")), EMUPixels(IntAttr(box, u"distT")), EMUPixels(IntAttr(box, u"distR")),
                  EMUPixels(IntAttr(box, u"distB")));
  if (THtXMLNode* e = box->NodebyName(u"wp:effectExtent")) {
    m.Left += EMUPixels(IntAttr(e, u"l"));
    m.Top += EMUPixels(IntAttr(e, u"t"));
    m.Right += EMUPixels(IntAttr(e, u"r"));
    m.Bottom += EMUPixels(IntAttr(e, u"b"));
  }
  return m;
}

// The first of the three wrap elements found decides, and a wrapText other than the three tested
// gives twNone. The value names the side the text runs on, so AsHTML floats a twLeft box to the
// right and a twRight box to the left.
TOOTextWrap TDOCXDrawingNode::WrapType() {
  for (const char16_t* name : {u"wp:anchor/wp:wrapSquare", u"wp:anchor/wp:wrapThrough", u"wp:anchor/wp:wrapTight"})
    if (THtXMLNode* n = NodebyName(name)) {
      const String t = n->GetAttribute(u"wrapText");
      if (t == u"left") return twLeft;
      if (t == u"right") return twRight;
      if (t == u"bothSides") return twAround;
      return twNone;
    }
  return NodebyName(u"wp:anchor/wp:wrapTopAndBottom") ? twTopBottom : twNone;
}

// The style is built in one pass, so each step relies on flags set earlier: absolute drops the
// text distances in step 6, useMargins and bottomAnchored choose what step 4 writes, and wrapped
// closes the extra outer div at the end.
void TDOCXDrawingNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  const TDOCXDocument::TPageMargins m = d ? d->FPageMargins : TDOCXDocument::TPageMargins();
  rtl::TRectF r = ShapeRect();
  const TOOTextWrap wrap = WrapType();
  const TShapeHPositionAnchor ha = HPositionAnchor();
  const TShapeVPositionAnchor va = VPositionAnchor();
  const bool floating = Floating();
  const bool inCell = XPathValue(u"wp:anchor/@layoutInCell") == u"1" && HasAncestor(u"w:tc");
  bool absolute = false, useMargins = false, bottomAnchored = false, wrapped = false;
  const bool pageAnchoredV = va == vaMargin || va == vaPage || va == vaTopMargin;
  // 1. Objects in front of or behind the text, anchored to the paragraph, span the text area.
  if (va == vaParagraph && floating && wrap == twNone) {
    Output.Add(u"<div style=\"position:absolute;width:100%;");
    // Only a drawing explicitly marked as not behind the text is raised above it.
    if (XPathValue(u"wp:anchor/@behindDoc") == u"0") Output.Add(u"z-index:1;");
    for (THtNode* p = Parent(); p; p = p->Parent())
      if (auto* para = dynamic_cast<TDOCXPNode*>(p)) {
        float start = 0, before = 0, end = 0, after = 0;
        para->Indents(start, before, end, after);
        // Pulls the outer div up by the space before the nearest enclosing paragraph, so that the
        // drawing's offset does not start below that space.
        Output.Add(u"margin-top:" + Short(-before, 2) + u"px;");
        break;
      }
    if (ha == haMargin || ha == haPage) Output.Add(u";left:0px");
    Output.Add(u"\">");
    wrapped = true;
  } else if (IsInHeader() && floating && (wrap == twNone || wrap == twTopBottom)) {
    // 2. In a header, page and column offsets are taken from the text area's edge.
    if (ha == haPage) {
      // Both edges move together, because step 5 takes the width from their difference.
      r.Left -= m.Left;
      r.Right -= m.Left;
    } else if (ha == haColumn) {
      r.Left += m.Left;
      r.Right += m.Left;
    }
  }
  // 3. The inner box.
  const bool floatRight = floating && FloatRight();
  if (!floating) {
    Output.Add(u"<div style=\"position:relative;display:inline-block;");
  } else {
    switch (wrap) {
      case twLeft:
        Output.Add(u"<div style=\"float:right;position:relative;");
        useMargins = true;
        break;
      case twRight:
        Output.Add(u"<div style=\"float:left;position:relative;");
        useMargins = true;
        break;
      case twTopBottom:
        if (FixedVerticalPosition() && FixedHorizontalPosition()) {
          Output.Add(u"<div style=\"position:absolute;");
          absolute = true;
        } else {
          Output.Add(u"<div style=\"position:relative;");
        }
        break;
      case twAround:
        bottomAnchored = FloatBottom();
        if (pageAnchoredV) {
          Output.Add(u"<div ");
          if (bottomAnchored) Output.Add(u"class=\"bottomanchor\" ");
          Output.Add(u"style=\"position:absolute;");
        } else {
          Output.Add(floatRight ? u"<div style=\"float:right;position:relative;" : u"<div style=\"float:left;position:relative;");
        }
        break;
      case twNone:
        if (FloatBottom()) {
          if (IsInHeader() || IsInFooter()) {
            Output.Add(u"<div style=\"position:absolute;bottom:0px;");
            absolute = true;
          } else {
            Output.Add(u"<div class=\"bottomanchor\" style=\"");
          }
          bottomAnchored = true;
        } else {
          Output.Add(u"<div style=\"position:absolute;");
          absolute = true;
        }
        break;
    }
    // 4. Position.
    if (useMargins) {
      const bool margins = r.Left > 0 && r.Top > 0;
      Output.Add(margins ? u"margin-left:" : u"left:");
      Output.Add(Short(r.Left, 1));
      Output.Add(margins ? u"px;margin-top:" : u"px;top:");
      Output.Add(Short(r.Top, 1));
      Output.Add(u"px;");
    } else if (floatRight) {
      Output.Add(u"right:0px;top:" + Short(r.Top, 1) + u"px;");
    } else {
      if (inCell && (ha == haMargin || ha == haPage)) {
        // The right edge has to be moved before Left is cleared, or the width would grow. A box
        // from 40 to 140 becomes 0 to 100. The vertical case below works in the same way.
        r.Right -= r.Left;
        r.Left = 0;
      }
      if (inCell && pageAnchoredV) {
        r.Bottom -= r.Top;
        r.Top = 0;
      }
      Output.Add(u"left:" + Short(r.Left, 1) + u"px;");
      // A bottom-anchored box gets no top, which would compete with its placement at the bottom.
      if (!bottomAnchored) Output.Add(u"top:" + Short(r.Top, 1) + u"px;");
    }
  }
  // 5. Size; a picture turned a quarter has its box turned too.
  const double w = double(r.Right) - double(r.Left), h = double(r.Bottom) - double(r.Top);
  // If either side is 0 no size is written and the box is left to take its size from its content.
  if (w != 0 && h != 0) {
    bool turned = false;
    // The walk goes in document order through this drawing's descendants and ends at the first
    // node after them. Only the first picture found decides. With a rotation of 90 or 270, a box
    // of 200 by 100 is written with height 200 and width 100.
    THtNode* stop = SubtreeEnd(this);
    for (THtNode* n = NextNode(); n && n != stop; n = n->NextNode())
      if (auto* pic = dynamic_cast<TDOCXPicNode*>(n)) {
        const int32_t rot = pic->Rotation();
        turned = rot == 90 || rot == 270;
        break;
      }
    if (turned) Output.Add(u"height:" + Short(w, 1) + u"px;width:" + Short(h, 1) + u"px;");
    else Output.Add(u"width:" + Short(w, 1) + u"px;height:" + Short(h, 1) + u"px;");
  }
  // 6. Distance from the text.
  if (!absolute) {
    const rtl::TRectF mr = MarginRect();
    if (mr.Left != 0 || mr.Top != 0 || mr.Right != 0 || mr.Bottom != 0) {
      Output.Add(u"margin:");
      // CSS reads the four values as top, right, bottom, left, which is not the order of the
      // rectangle's fields.
      Output.Add(rtl::Round(double(mr.Top)));
      Output.Add(u"px ");
      Output.Add(rtl::Round(double(mr.Right)));
      Output.Add(u"px ");
      Output.Add(rtl::Round(double(mr.Bottom)));
      Output.Add(u"px ");
      Output.Add(rtl::Round(double(mr.Left)));
      Output.Add(u"px;");
    }
  }
  Output.Add(u"\">");
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
  if (wrapped) Output.Add(u"</div>");
}

}  // namespace qv
