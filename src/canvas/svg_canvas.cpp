/*
 * Turns canvas drawing calls into SVG markup, appended to one writer per scene and wrapped in an
 * svg element when the scene ends. SVG has no save and restore, so transforms and clips open
 * nested groups: FOpen lists the open groups and links in order, and FGCounts holds, per saved
 * state, how many groups RestoreState must close. BeginScene has to come first, since it replaces
 * the writer and resets both lists; EndScene closes what is left and stores the text in the last
 * page. Gradients and clips are written as definitions just ahead of the element that refers to
 * them, with ids from the shared counter FIds.
 */
#include "canvas/svg_canvas.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_set.h"
#include "foundation/checksums.h"       // EncodeBase64
#include "foundation/number_routines.h"  // FloatToShortStr
#include "markup/attributes.h"           // EscapeAttributeValue
#include "markup/colour_values.h"        // ColorToHTML
#include "rtl/numbers.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// Escaping

namespace {

// XML 1.0 allows no character below 0x20 except tab, line feed and carriage return, not even as a
// character reference, so Escape drops the others.
bool XmlControl(Char c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; }

// Attribute values also need the double quote escaped, and tabs and line breaks written as
// references, because an XML parser turns raw ones into spaces. A no-break space becomes a plain
// space in text but is kept in attributes. For example a<"b" gives a&lt;"b" as text and
// a&lt;&quot;b&quot; as an attribute.
String Escape(const String& S, bool Attr) {
  String r;
  r.reserve(S.size() + 8);
  for (Char c : S) {
    if (c == u'&') r += u"&amp;";
    else if (c == u'<') r += u"&lt;";
    else if (c == u'>') r += u"&gt;";
    else if (Attr && c == u'"') r += u"&quot;";
    else if (Attr && c == u'\t') r += u"&#9;";
    else if (Attr && c == u'\n') r += u"&#10;";
    else if (Attr && c == u'\r') r += u"&#13;";
    else if (c == 0xA0 && !Attr) r += u' ';
    else if (XmlControl(c) || c == 0xFFFE || c == 0xFFFF) continue;
    else r += c;
  }
  return r;
}

// A name fit to be written as an attribute name.
bool IsAttrName(const String& N) {
  // Accepts ASCII names only, a narrower set than XML allows. Digits, hyphens and dots are refused
  // in first place: data-x passes, 1x and -x do not.
  if (N.empty()) return false;
  for (size_t i = 0; i < N.size(); ++i) {
    Char c = N[i];
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' ||
              (i > 0 && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'));
    if (!ok) return false;
  }
  return true;
}

const char16_t* const SVGNamespace = u"http://www.w3.org/2000/svg";
const char16_t* const XLinkNamespace = u"http://www.w3.org/1999/xlink";

}  // namespace

String SVGEscapeText(const String& S) { return Escape(S, false); }
String SVGEscapeAttr(const String& S) { return Escape(S, true); }

// Compares a lower-cased copy without blanks and control characters, so " Java Script:x" is seen
// as javascript: and reported.
bool IsScriptHref(const String& Href) {
  String s;
  for (Char c : Href) {
    if (c <= 0x20) continue;  // blanks and control characters do not end a scheme for browsers
    s += (c >= u'A' && c <= u'Z') ? Char(c + 32) : c;
    // Eleven characters are the length of the longer prefix, so a long data address is not copied
    // in full.
    if (s.size() >= 11) break;
  }
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  return s.rfind(u"javascript:", 0) == 0 || s.rfind(u"vbscript:", 0) == 0;
}

// The image's own format decides unless it is unknown or a metafile; then the bytes are probed. A
// null Image goes straight to the probe, and fewer than 6 bytes are not probed at all, leaving
// Probe's initial format to choose the type.
String ImageMediaType(THtImage* Image, const TBytes& Bytes) {
  THtImageFormat F = Image ? Image->Format : hifUnknown;
  if (F == hifUnknown || F == hifMeta) {
    THtImage Probe;
    if (Bytes.size() >= 6) DetectImageFormat(Probe, Bytes);
    F = Probe.Format;
  }
  switch (F) {
    case hifPNG: return u"image/png";
    case hifJPEG: return u"image/jpeg";
    case hifGIF: return u"image/gif";
    case hifBitmap: return u"image/bmp";
    case hifSVG: return u"image/svg+xml";
    case hifIcon: return u"image/x-icon";
    case hifTIFF: return u"image/tiff";
    default: return u"image/bitmap";
  }
}

// ---------------------------------------------------------------------------------------
// Classes

const THtPageClass* THtPageSVG::ClassRef() {
  // The static local is built on the first call and shared afterwards, so the returned pointer
  // stays valid and the same for every caller.
  static const THtPageClass C = THtPageClass::Of<THtPageSVG>(u"THtPageSVG", THtPage::ClassRef());
  return &C;
}

THtCanvas* THtSVGCanvasClass::Create() const { return new THtSVGCanvas(); }

// Starts from the reference canvas's abilities and changes the two in which this canvas differs,
// so other flags follow the reference canvas.
THtCanvasFlags THtSVGCanvasClass::GetFlags() const {
  THtCanvasFlags F = RefCanvas()->GetFlags();
  F.Exclude(hcfSupportsTextLayouts);
  F.Include(hcfSupportsImageRef);
  return F;
}

const THtCanvasClass* THtSVGCanvas::ClassRef() {
  static const THtSVGCanvasClass C;
  return &C;
}

// A writer exists from construction on, so FWriter is not null before the first scene; BeginScene
// replaces it.
THtSVGCanvas::THtSVGCanvas()
    : FWriter(std::make_unique<THtSVGWriter>()),
      FIndexer(std::make_unique<TStyleIndexer>()),
      FCustomAttributes(std::make_unique<TStringList>()) {}

THtSVGCanvas::~THtSVGCanvas() = default;

// ---------------------------------------------------------------------------------------
// Scenes and groups

void THtSVGCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  FWriter = std::make_unique<THtSVGWriter>(1048576);
  // The first entry belongs to the scene itself. It must be in place before the scale and
  // translation below, so that groups they open are counted here and outlast every RestoreState.
  FGCounts.assign(1, 0);
  FOpen.clear();
  if (!SameSingle(AScene.Scale, 1)) ScaleTransform(AScene.Scale, AScene.Scale);
  if (AScene.ViewPort.Left != 0 || AScene.ViewPort.Top != 0)
    TranslateTransform(float(AScene.ViewPort.Left), float(AScene.ViewPort.Top));
}

void THtSVGCanvas::EndScene() {
  // Every element still open is closed, also those of states that were never restored.
  for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) FWriter->Add(*it == 'g' ? u"</g>" : u"</a>");
  FOpen.clear();
  FGCounts.clear();
  THtCanvas::EndScene();
  // With no page there is nowhere to store the markup, and it is dropped when the next scene
  // replaces the writer.
  if (PageCount() == 0) return;
  THtPage* P = GetPage(PageCount() - 1);
  String Head = String(u"<svg version=\"1.0\" xmlns=\"") + SVGNamespace + u"\" xmlns:xlink=\"" + XLinkNamespace +
                u"\" width=\"" + rtl::IntToStr(P->WidthPx) + u"\" height=\"" + rtl::IntToStr(P->HeightPx) + u"\">";
  // The cast relies on this canvas's pages being THtPageSVG objects. The head is joined on last
  // because the page size is read only here.
  static_cast<THtPageSVG*>(P)->SVG = Head + FWriter->AsString() + u"</svg>";
}

// Attr is written as it stands, so callers must escape its values first. The group is charged to
// the innermost saved state, whose restore will close it.
void THtSVGCanvas::OpenGroup(const String& Attr) {
  FWriter->Add(u"<g ").Add(Attr).AddChar(u'>');
  FOpen.push_back('g');
  if (!FGCounts.empty()) ++FGCounts.back();
}

// Closes n groups, innermost first. Links lying above them are closed on the way without being
// counted, since XML elements must nest: with g, a, g open and n = 2 it writes </g></a></g>. With
// n = 0 even a link on top stays open.
void THtSVGCanvas::CloseGroups(int32_t n) {
  while (n > 0 && !FOpen.empty()) {
    char k = FOpen.back();
    FOpen.pop_back();
    FWriter->Add(k == 'g' ? u"</g>" : u"</a>");
    if (k == 'g') --n;
  }
}

void THtSVGCanvas::SaveState() {
  THtCanvas::SaveState();
  // Kept in step with the base class's save: the new state starts with no groups of its own, and
  // those opened from now on are added to this entry.
  FGCounts.push_back(0);
}

void THtSVGCanvas::RestoreState() {
  THtCanvas::RestoreState();
  // The scene's own entry stays until EndScene, also for a restore without a save.
  if (FGCounts.size() <= 1) return;
  // Exactly the groups opened since the matching SaveState end here, which brings back the
  // transform and clip in force before it.
  CloseGroups(FGCounts.back());
  FGCounts.pop_back();
}

void THtSVGCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  // A matrix with empty text needs no group. Otherwise later drawing goes inside the new group, so
  // its transform combines with those of the groups around it.
  if (M.AsString(true).empty()) return;
  OpenGroup(u"transform=\"" + SVGEscapeAttr(M.AsString(false)) + u"\"");
}

// The clip takes effect through a group around all later drawing. Groups nest, so a second clip
// applies within the first and the visible area is their intersection, until RestoreState closes
// the group.
void THtSVGCanvas::IntersectClip(const TRectF& R) {
  String Id = rtl::IntToStr(FIds);
  THtSVGWriter& W = *FWriter;
  W.Add(u"<defs><clipPath id=\"").Add(Id).Add(u"\"><rect x=\"");
  W.Add(double(R.Left), 2, false).Add(u"\" y=\"").Add(double(R.Top), 2, false).Add(u"\" width=\"");
  W.Add(double(R.Right - R.Left), 2, false).Add(u"\" height=\"").Add(double(R.Bottom - R.Top), 2, false);
  W.Add(u"\"/></clipPath></defs>");
  // Clips and gradients share this counter, and gradient ids carry a leading g: a clip with id 4
  // may be followed by gradient g5. BeginScene does not restart it, so ids stay distinct across
  // one canvas's scenes.
  ++FIds;
  OpenGroup(u"clip-path=\"url(#" + Id + u")\"");
}

// ---------------------------------------------------------------------------------------
// Shapes

void THtSVGCanvas::DrawPath(THtPen* Pen, const THtPath* Path) { FWriter->StrokePath(*Path, *Pen); }

// Returns the value for a fill attribute, but for a gradient it first writes the definition to
// FWriter. Callers must therefore call it before they start their own element, or the definition
// would land inside an unfinished tag.
String THtSVGCanvas::FillPaint(THtBrush* Brush) {
  // Colours and positions are paired, so the shorter list sets the number of stops. A gradient
  // without stops falls back to the brush's plain colour.
  const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
  if ((Brush->Kind != hbGradient && Brush->Kind != hbRadial) || n == 0) return ColorToHTML(Brush->Color());
  const String Id = u"g" + rtl::IntToStr(FIds++);
  THtSVGWriter& W = *FWriter;
  if (Brush->Kind == hbRadial) {
    // Centre, focus and radius as the PDF shading and the screen take them: offset by the
    // brush's origin, in the canvas's units.
    W.s(u"<defs><radialGradient id=\"").s(Id).s(u"\" gradientUnits=\"userSpaceOnUse\" cx=\"");
    W.F(Brush->CX + Brush->OffsetX).s(u"\" cy=\"").F(Brush->CY + Brush->OffsetY).s(u"\" fx=\"");
    W.F(Brush->FX + Brush->OffsetX).s(u"\" fy=\"").F(Brush->FY + Brush->OffsetY).s(u"\" r=\"").F(Brush->Radius);
    W.s(u"\"");
    if (Brush->Matrix.Flags != mfIdentity) {
      const String M = Brush->Matrix.AsString(false);
      if (!M.empty()) W.s(u" gradientTransform=\"").s(SVGEscapeAttr(M)).s(u"\"");
    }
    W.s(u">");
  } else {
    // The gradient line runs between the two points the brush's angle gives in its fill rectangle.
    const TRectF L = Brush->CalcGradientRect();
    // L is not used as an area here: Left, Top is the start point of the line and Right, Bottom
    // its end point.
    W.s(u"<defs><linearGradient id=\"").s(Id).s(u"\" gradientUnits=\"userSpaceOnUse\" x1=\"").F(L.Left);
    W.s(u"\" y1=\"").F(L.Top).s(u"\" x2=\"").F(L.Right).s(u"\" y2=\"").F(L.Bottom).s(u"\">");
  }
  for (size_t i = 0; i < n; ++i) {
    const float P = Brush->GradientPositions[i];
    const uint32_t C = Brush->GradientColors[i];
    // Offsets are kept within 0 to 1: a position of 1.2 becomes 1, and infinity or NaN becomes 0.
    W.s(u"<stop offset=\"").F(std::isfinite(P) ? std::clamp(P, 0.0f, 1.0f) : 0.0f).s(u"\" stop-color=\"");
    // The colour is written as opaque and its alpha goes into stop-opacity, which is left out at
    // full alpha. 0x80FF0000 gives opaque red with an opacity of 128/255, about 0.502.
    W.Color(C | 0xFF000000u).s(u"\"");
    if ((C >> 24) != 0xFF) W.s(u" stop-opacity=\"").N(float(C >> 24) / 255, 3).s(u"\"");
    W.s(u"/>");
  }
  W.s(Brush->Kind == hbRadial ? u"</radialGradient></defs>" : u"</linearGradient></defs>");
  return u"url(#" + Id + u")";
}

void THtSVGCanvas::FillPath(THtBrush* Brush, const THtPath* Path) {
  const bool Gradient = Brush->Kind == hbGradient || Brush->Kind == hbRadial;
  // Only a plain colour with the winding rule takes the short way through the writer; nonzero
  // winding is SVG's default fill rule, so it needs no attribute. Gradients and even-odd fills
  // need the attribute text built below.
  if (!Gradient && Path->FillModeWinding()) {
    FWriter->Path(Path->AsString(), Brush->Color(), 0, 0);
    return;
  }
  // A path that does not wind is filled by the even-odd rule, so the inner figure of a ring
  // stays a hole.
  String Attr = u"fill=\"" + FillPaint(Brush) + u"\"";
  if (!Path->FillModeWinding()) Attr += u" fill-rule=\"evenodd\"";
  // Any gradient definition is already written by now, so it stands before the path element and
  // not within it.
  FWriter->BeginPath(0, 0, 0, String(), false, Attr);
  FWriter->Add(EscapeAttributeValue(Path->AsString()));
  FWriter->EndPath();
}

void THtSVGCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  THtSVGWriter& W = *FWriter;
  W.s(u"<line x1=\"").F(x1).s(u"\" y1=\"").F(y1).s(u"\" x2=\"").F(x2).s(u"\" y2=\"").F(y2).s(u"\"");
  W.Stroke(*Pen).s(u"/>");
}

void THtSVGCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  THtSVGWriter& W = *FWriter;
  const String Fill = FillPaint(Brush);
  // SVG wants centre and radii where the caller gives a box: X = 10 and w = 40 become cx = 30 and
  // rx = 20.
  W.s(u"<ellipse cx=\"").F(X + w / 2).s(u"\" cy=\"").F(Y + h / 2).s(u"\" rx=\"").F(w / 2).s(u"\" ry=\"").F(h / 2);
  W.s(u"\" fill=\"").s(Fill).s(u"\"/>");
}

void THtSVGCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  THtSVGWriter& W = *FWriter;
  W.s(u"<ellipse cx=\"").F(X + w / 2).s(u"\" cy=\"").F(Y + h / 2).s(u"\" rx=\"").F(w / 2).s(u"\" ry=\"").F(h / 2);
  // SVG fills shapes with black by default, so outlines must say fill none. Stroke adds the pen's
  // attributes while the tag is still open.
  W.s(u"\" fill=\"none\"").Stroke(*Pen).s(u"/>");
}

void THtSVGCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  THtSVGWriter& W = *FWriter;
  // Called before the rect is begun, as it may write a gradient definition of its own.
  const String Fill = FillPaint(Brush);
  W.s(u"<rect x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(w).s(u"\" height=\"").F(h);
  W.s(u"\" fill=\"").s(Fill).s(u"\"/>");
}

void THtSVGCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  THtSVGWriter& W = *FWriter;
  W.s(u"<rect fill=\"none\" x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(w).s(u"\" height=\"").F(h);
  W.s(u"\"").Stroke(*Pen).s(u"/>");
}

void THtSVGCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  THtSVGWriter& W = *FWriter;
  W.s(u"<rect fill=\"none\" x=\"").F(R.Left).s(u"\" y=\"").F(R.Top).s(u"\" width=\"").F(R.Right - R.Left);
  W.s(u"\" height=\"").F(R.Bottom - R.Top).s(u"\" rx=\"").F(RadiusX).s(u"\" ry=\"").F(RadiusY);
  W.s(u"\"").Stroke(*Pen).s(u"/>");
}

void THtSVGCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  THtSVGWriter& W = *FWriter;
  const String Fill = FillPaint(Brush);
  W.s(u"<rect fill=\"").s(Fill).s(u"\" stroke=\"none\" x=\"").F(R.Left).s(u"\" y=\"").F(R.Top);
  W.s(u"\" width=\"").F(R.Right - R.Left).s(u"\" height=\"").F(R.Bottom - R.Top).s(u"\" rx=\"").F(RadiusX);
  W.s(u"\" ry=\"").F(RadiusY).s(u"\"/>");
}

// ---------------------------------------------------------------------------------------
// Text, links, images

void THtSVGCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              int32_t AFirstChar, int32_t ALength) {
  // Without a font nothing is written, and attributes waiting in FCustomAttributes stay for the
  // next text.
  if (!Font) return;
  TCSSStyleSet Set;
  Set.SetValue(u"font-family", Font->RealName);
  Set.SetValue(u"font-size", FloatToShortStr(Font->Height(), 2) + u"px");
  Set.SetValue(u"fill", ColorToHTML(TextStyle.Color));
  THtFontStyles FS = Font->Style();
  if (FS.Contains(hfsBold)) Set.SetValue(u"font-weight", u"bold");
  if (FS.Contains(hfsItalic)) Set.SetValue(u"font-style", u"italic");
  THtSVGWriter& W = *FWriter;
  // SVG places text by its baseline, so the ascent is added to the top of the rectangle.
  float X = R.Left, Y = R.Top + Font->Ascent;
  if (TextStyle.WritingMode > wmHorizontalTB && TextStyle.WritingMode <= wmSidewaysLR) {
    // Vertical text starts on the centre line of its glyphs: down from R's top with the glyph
    // tops facing right (the screen puts them the font's height right of R's left edge), or for
    // sideways-lr up from R's bottom with the tops at R's left edge.
    const float Half = (Font->Ascent + Font->Descent) / 2;
    const bool Up = TextStyle.WritingMode == wmSidewaysLR;
    // With Ascent 12, Descent 4 and Height() 20, Half is 8: x is Left + 8 for sideways-lr and Left
    // + 12 for the other vertical modes.
    X = Up ? R.Left + Half : R.Left + Font->Height() - Half;
    Y = Up ? R.Bottom : R.Top;
  }
  W.s(u"<text x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\"");
  for (int32_t i = 0; i < FCustomAttributes->Count(); ++i) {
    String N = FCustomAttributes->Names(i);
    // Values are escaped, but a name cannot be, so an entry whose name would break the tag is
    // skipped.
    if (!IsAttrName(N)) continue;
    W.AddChar(u' ').Add(N).Add(u"=\"").Add(SVGEscapeAttr(FCustomAttributes->ValueFromIndex(i))).AddChar(u'"');
  }
  // The attributes belong to one text element; kept any longer, an id would be repeated on the
  // next one.
  FCustomAttributes->Clear();
  // The class is chosen before decoration and writing mode enter Set, so it does not depend on
  // them. They go into the style attribute with whatever Set holds then.
  String Cls = FIndexer->IndexSVGTextStyle(Set);
  if (!Cls.empty()) W.Add(u" class=\"").Add(SVGEscapeAttr(Cls)).AddChar(u'"');
  bool U = FS.Contains(hfsUnderline), S = FS.Contains(hfsStrikeOut);
  if (U && S)
    Set.SetValue(u"text-decoration", u"underline line-through");
  else if (U)
    Set.SetValue(u"text-decoration", u"underline");
  else if (S)
    Set.SetValue(u"text-decoration", u"line-through");
  // Indexed by the writing mode, so the order must match the enumeration. The null entry stands
  // for horizontal text, which the test below keeps out.
  static const char16_t* const Modes[] = {nullptr, u"vertical-rl", u"vertical-lr", u"sideways-rl", u"sideways-lr"};
  if (TextStyle.WritingMode > wmHorizontalTB && TextStyle.WritingMode <= wmSidewaysLR)
    Set.SetValue(u"writing-mode", Modes[TextStyle.WritingMode]);
  String St = Set.AsString();
  if (!St.empty()) W.Add(u" style=\"").Add(SVGEscapeAttr(St)).AddChar(u'"');
  W.AddChar(u'>');
  // AFirstChar counts from 1, and smaller values are raised to 1. A negative ALength means the
  // rest of the string: for "abcdef" from 3 it becomes 6 - 3 + 1 = 4, giving "cdef". A start past
  // the end gives an empty text element.
  int32_t First = std::max(AFirstChar, 1);
  if (ALength < 0) ALength = int32_t(s.size()) - First + 1;
  String Part = size_t(First - 1) < s.size() ? s.substr(size_t(First - 1), size_t(std::max(ALength, 0))) : String();
  W.Add(SVGEscapeText(Part)).Add(u"</text>\r\n");
}

// An anchor is not drawn at once; its name waits as the id of the next text element. An element
// can hold one id, so if another anchor comes first, the waiting one is written as an empty a
// element.
void THtSVGCanvas::DrawLink(const TRectF&, const String& Href, bool IsAnchor) {
  if (!IsAnchor) return;
  String Old = FCustomAttributes->Values(u"id");
  if (!Old.empty()) FWriter->Add(u"<a id=\"").Add(SVGEscapeAttr(Old)).Add(u"\"></a>");
  FCustomAttributes->SetValues(u"id", Href);
}

void THtSVGCanvas::BeginLink(const String& Href, const String& Title) {
  FWriter->Add(u"<a");
  // A script URL from a document is left out: exported SVG never runs code.
  if (!IsScriptHref(Href)) FWriter->Add(u" href=\"").Add(SVGEscapeAttr(Href)).AddChar(u'"');
  FWriter->Add(u" title=\"").Add(SVGEscapeAttr(Title)).Add(u"\">");
  // Links are recorded in FOpen but not in FGCounts, because CloseGroups counts groups only. The
  // entry is made even when the address was left out, so EndLink still finds its element.
  FOpen.push_back('a');
}

void THtSVGCanvas::EndLink() {
  // Only a link that is still the innermost open element is closed here; one enclosed by
  // groups since is closed with them.
  if (FOpen.empty() || FOpen.back() != 'a') return;
  FOpen.pop_back();
  FWriter->Add(u"</a>");
}

void THtSVGCanvas::DrawImage(THtImage* Image, const TRectF& R, float) {
  if (!Image || !Image->DataStream()) return;
  TBytes B = GetImageBytes(Image);
  THtSVGWriter& W = *FWriter;
  W.s(u"<image x=\"").F(R.Left).s(u"\" y=\"").F(R.Top).s(u"\"");
  // A zero extent is left out, since SVG does not draw an image whose width or height is written
  // as 0.
  if (R.Right != R.Left) W.s(u" width=\"").F(R.Right - R.Left).s(u"\"");
  if (R.Bottom != R.Top) W.s(u" height=\"").F(R.Bottom - R.Top).s(u"\"");
  // The picture is embedded as Base64, so the SVG needs no file beside it. The xlink prefix is
  // declared in the head that EndScene writes.
  W.Add(u" xlink:href=\"data:").Add(ImageMediaType(Image, B)).Add(u";base64,").Add(EncodeBase64(B));
  W.Add(u"\"/>");
}

}  // namespace qv
