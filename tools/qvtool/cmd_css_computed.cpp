// qvtool css-computed: the computed values of every element of an HTML document, as the CSS
// engine answers them through its getters before any layout. For each element in document
// order a line with its path (tag names from the top, with the 1-based position among
// siblings of the same tag where there are several: html/body/div[2]/p), then one line per
// property, two spaces and name=value.
//
// The document is the layout engine's document object, styled by its own style pass (the
// user-agent sheet, the document's sheets and each element's presentational attributes and style
// attribute, parents before children, media queries for the document's default width) before any
// layout: percentages of box sizes have no base and count 0, and containers are not known.
#include <cmath>

#include "css/css_keyword_enums.h"
#include "css/css_style_getters.h"
#include "css/styled_node.h"
#include "element_paths.h"
#include "layout/document.h"
#include "qvtool.h"
#include "rtl/numbers.h"
#include "styled_document.h"

namespace {

using namespace qv;

String Lower(StringView s) { return rtl::AsciiLowerCase(s); }

// ---- Values as text -------------------------------------------------------------------------

String Number(double v, const char16_t* Format) {
  String s = rtl::FormatFloat(Format, v);
  return s == u"-0" ? String(u"0") : s;
}

String Px(float v) { return Number(std::isfinite(v) ? v : 0, u"0.##") + u"px"; }

String Length(TMeasure m) { return m.GetAuto() ? String(u"auto") : Px(m.Px()); }

String Hex2(uint32_t v) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String s;
  s += kHex[(v >> 4) & 15];
  s += kHex[v & 15];
  return s;
}

String Colour(uint32_t argb) {
  String s = u"#" + Hex2(argb >> 16) + Hex2(argb >> 8) + Hex2(argb);
  if ((argb >> 24) != 0xFF) s += Hex2(argb >> 24);
  return s;
}

// The CSS spelling of a keyword value, "?" for a value outside its enumeration.
String Keyword(const rtl::TEnumNames& Spellings, int32_t Ordinal) {
  return Ordinal >= 0 && Ordinal < Spellings.Count ? String(Spellings.Names[Ordinal]) : String(u"?");
}

// The weight the text style bits stand for.
int32_t FontWeight(const THtFontStyles& s) {
  if (s.Contains(hfsBlack)) return 900;
  if (s.Contains(hfsBold)) return 700;
  if (s.Contains(hfsUltraLight)) return 200;
  if (s.Contains(hfsLight)) return 300;
  return 400;
}

// The family the style answers, in double quotes when it was written as a string.
String FontFamilyText(TBaseElementStyle& S) {
  String family = S.FontFamily();
  PCSSValue v = S.FindProp(cspFontFamily, true);
  if (v && !v->Tokens.empty() && v->Tokens[0].CType == ctString && !v->Inherit) {
    String q = u"\"";
    for (Char c : family) {
      if (c == u'"' || c == u'\\') q += u'\\';
      q += c;
    }
    return q + u"\"";
  }
  return family;
}

// ---- The document -----------------------------------------------------------------------------

String LowerTagStep(const THtNode* n) { return Lower(n->FTag); }

// Text ("br") reads its parent's style object; it prints the values of a text box: its
// parent's inherited values and the initial values of the others.
std::unique_ptr<TBaseElementStyle> TextBoxStyle(TElement& T) {
  std::unique_ptr<TBaseElementStyle> s(T.ElementStyleClass()->Create());
  s->FElement = &T;
  if (TElement* p = T.GetParent(); p && p->FStyle) {
    s->Inherit(*p->FStyle);
    s->IntFontSize = p->FStyle->IntFontSize;
  }
  s->FDisplay = T.DisplayOf() == dsNone ? dsNone : dsInline;
  return s;
}

void PrintElement(TElement& n, qvtool::TElementPaths& Paths) {
  std::unique_ptr<TBaseElementStyle> own = n.IsText() ? TextBoxStyle(n) : nullptr;
  TBaseElementStyle& s = own ? *own : *n.FStyle;
  qvtool::PrintLine(Paths.Path(&n));
  auto line = [](const char16_t* name, const String& value) {
    qvtool::PrintLine(String(u"  ") + name + u"=" + value);
  };
  line(u"display", Keyword(DisplayStyleKeywords, s.FDisplay));
  line(u"position", Keyword(ElementPositionKeywords, s.FPosition));
  line(u"float", Keyword(FloatKeywords, Float(s)));
  line(u"clear", Keyword(ClearKeywords, s.Clear));
  line(u"visibility", Keyword(CSSVisibilityKeywords, s.Visibility));
  line(u"font-family", FontFamilyText(s));
  line(u"font-size", Px(FontSize(s).Px()));
  line(u"font-weight", rtl::IntToStr(FontWeight(s.CalculatedTextStyle)));
  line(u"font-style", FontStyle(s).Contains(hfsItalic) ? u"italic" : u"normal");
  line(u"line-height", Length(LineHeight(s)));
  line(u"color", Colour(TextColor(s)));
  line(u"background-color", Colour(BackgroundColor(s)));
  line(u"text-align", Keyword(HAlignKeywords, TextAlign(s)));
  line(u"vertical-align", Keyword(VAlignKeywords, VerticalAlign(s)));
  line(u"white-space", Keyword(WhiteSpaceKeywords, s.WhiteSpace));
  line(u"text-decoration-line", Keyword(CSSTextDecorationLineKeywords, TextDecorationLine(s)));
  line(u"list-style-type", Keyword(ListStyleTypeKeywords, ListStyleType(s)));
  line(u"z-index", rtl::IntToStr(s.ZIndex));
  line(u"opacity", Number(Opacity(s), u"0.###"));
  line(u"margin-top", Length(s.MarginTop()));
  line(u"margin-right", Length(s.MarginRight()));
  line(u"margin-bottom", Length(s.MarginBottom()));
  line(u"margin-left", Length(s.MarginLeft()));
  line(u"padding-top", Length(s.PaddingTop()));
  line(u"padding-right", Length(s.PaddingRight()));
  line(u"padding-bottom", Length(s.PaddingBottom()));
  line(u"padding-left", Length(s.PaddingLeft()));
  line(u"border-top-width", Length(BorderTopWidth(s)));
  line(u"border-right-width", Length(BorderRightWidth(s)));
  line(u"border-bottom-width", Length(BorderBottomWidth(s)));
  line(u"border-left-width", Length(BorderLeftWidth(s)));
  line(u"border-top-style", Keyword(LineStyleKeywords, s.BorderTopStyle()));
  line(u"border-right-style", Keyword(LineStyleKeywords, s.BorderRightStyle()));
  line(u"border-bottom-style", Keyword(LineStyleKeywords, s.BorderBottomStyle()));
  line(u"border-left-style", Keyword(LineStyleKeywords, s.BorderLeftStyle()));
}

int RunCssComputed(const qvtool::Args& args) {
  if (args.size() != 1)
    throw qvtool::UsageError(args.empty() ? "missing FILE.html" : "too many arguments");
  std::unique_ptr<THtDocument> doc = qvtool::StyledDocument(args[0]);
  qvtool::TElementPaths paths(qvtool::IsStyledElement, LowerTagStep);
  for (THtNode* n = doc.get(); n; n = n->NextNode())
    if (qvtool::IsStyledElement(n)) PrintElement(*AsElement(n), paths);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("css-computed",
               "FILE.html: every element's path, then its computed display, position, font, "
               "colour, box and border values, one name=value a line",
               RunCssComputed);
