// Drawing shape getters and the pictures of a DOCX body.
#include "formats/word/docx_pictures.h"

#include <algorithm>
#include <cmath>

#include "canvas/document_converter.h"
#include "formats/word/docx_document.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "office/office_conversions.h"
#include "rtl/base64.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXWordShapeNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXPicNode, TDOCXWordShapeNode)

namespace {

// A decimal integer attribute (optional sign, digits only); 0 for anything else. Saturates.
int64_t IntegerValue(StringView S) {
  size_t i = !S.empty() && (S[0] == u'-' || S[0] == u'+') ? 1 : 0;
  if (i == S.size()) return 0;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return 0;
    if (v < int64_t(1) << 50) v = v * 10 + (S[i] - u'0');
  }
  return S[0] == u'-' ? -v : v;
}

int64_t IntAttr(THtXMLNode* N, const char16_t* Name) { return N ? IntegerValue(N->GetAttribute(Name)) : 0; }

float EMUPixels(int64_t EMU) { return rtl::ClampLength(EMUtoPixelsF(float(EMU))); }

// Round halves to even, within the engine's length limit.
int64_t RoundLength(double V) { return rtl::Round(double(rtl::ClampLength(float(V)))); }

bool EndsWithNoCase(const String& S, const char16_t* Suffix) {
  const String suf(Suffix);
  return S.size() >= suf.size() && rtl::AsciiLowerCase(S.substr(S.size() - suf.size())) == suf;
}

}  // namespace

// ---- TDOCXWordShapeNode ----

THtXMLNode* TDOCXWordShapeNode::Props(const String& Path) { return NodebyName(NamespacePrefix() + Path); }

rtl::TRectF TDOCXWordShapeNode::ShapeRect() {
  rtl::TRectF r;
  THtXMLNode* xfrm = Props(u"spPr/a:xfrm");
  if (!xfrm) return r;
  if (THtXMLNode* off = xfrm->NodebyName(u"a:off")) {
    r.Left = EMUPixels(IntAttr(off, u"x"));
    r.Top = EMUPixels(IntAttr(off, u"y"));
  }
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
        if (!list) list = d && d->FThemePart ? d->FThemePart->NodebyName(u"a:theme/a:themeElements/a:fmtScheme/a:lnStyleLst") : nullptr;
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
  if (colour && d) b.Color = d->ColorfromNode(colour, String(), false, false);
  return b;
}

bool IsNoBorder(const TShapeBorder& Border) { return Border.Dash == 5 || Border.Color.empty() || Border.Width == 0; }

String ShapeBorderCSS(const TShapeBorder& Border) {
  if (IsNoBorder(Border)) return String();
  const char16_t* kind = Border.Dash == 1 ? u"dashed " : Border.Dash == 2 ? u"dotted " : u"solid ";
  return kind + Border.Color + u" " + FloatToShortStr(Border.Width, 1) + u"px";
}

// ---- Pictures ----

String PictureEmbedId(THtXMLNode* Pic) { return Pic ? Pic->XPathValue(u"pic:blipFill/a:blip/@r:embed") : String(); }

rtl::TRectF CropRect(THtXMLNode* Pic) {
  rtl::TRectF c;
  THtXMLNode* src = Pic ? Pic->NodebyName(u"pic:blipFill/a:srcRect") : nullptr;
  if (!src) return c;
  // Insets outside 0..99 % or adding up to 100 % or more on one axis would leave the picture no
  // size or a negative one.
  auto inset = [src](const char16_t* Name) { return float(std::clamp<int64_t>(IntAttr(src, Name), 0, 99000)) / 1000.0f; };
  c.Left = inset(u"l");
  c.Top = inset(u"t");
  c.Right = std::min(inset(u"r"), 99.0f - c.Left);
  c.Bottom = std::min(inset(u"b"), 99.0f - c.Top);
  return c;
}

void TDOCXPicNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  const rtl::TRectF r = ShapeRect();
  int64_t x = rtl::Round(double(r.Left)), y = rtl::Round(double(r.Top));
  int64_t w = RoundLength(double(r.Right) - double(r.Left)), h = RoundLength(double(r.Bottom) - double(r.Top));
  const TShapeBorder border = BorderStyle();
  if (CustomGeometry()) {
    const int64_t half = rtl::Round(double(border.Width) / 2.0);
    x -= half;
    y -= half;
  }
  const String id = PictureEmbedId(this);
  const String path = d ? d->RelationTarget(id) : String();
  if (d && (EndsWithNoCase(path, u".emf") || EndsWithNoCase(path, u".wmf"))) {
    String file;
    TBytes bytes = d->GetRelationImage(id, file);
    if (!bytes.empty())
      if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter())
        Output.Add(converter->EMFtoSVG(d, bytes, int32_t(w), int32_t(h), String(), !d->FDrawGraphics));
    return;
  }
  const rtl::TRectF crop = CropRect(this);
  const bool cropped = crop.Left != 0 || crop.Top != 0 || crop.Right != 0 || crop.Bottom != 0;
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
      const double full = rest == 0 ? double(Size) : double(Size) * 100.0 / rest;
      Near = Near * full / 100.0;
      Size = RoundLength(double(Size) + Near + Far * full / 100.0);
    };
    axis(u"width:", w, left, crop.Right);
    axis(u"height:", h, top, crop.Bottom);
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
    std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    Output.Add(u"data:image/bitmap;base64,");
    Output.Add(b64);
  } else if (d) {
    Output.Add(EscapeAttributeValue(d->FImageURLPrefix + path));
  }
  Output.Add(u"\"/>");
  if (cropped) Output.Add(u"</div>");
}

}  // namespace qv
