// qvtool css-computed: the computed values of every element of an HTML document, as the CSS
// engine answers them through its getters before any layout. For each element in document
// order a line with its path (tag names from the top, with the 1-based position among
// siblings of the same tag where there are several: html/body/div[2]/p), then one line per
// property, two spaces and name=value.
//
// The document is styled the way the layout engine styles it: the HTML becomes styled nodes
// whose presentational attributes turn into their own declarations; the user-agent sheet,
// the document's <style> sheets (for a screen 800 px wide) and each element's own sheet are
// matched, parents before children; the font size in pixels of each element becomes the em
// base of its children, the document itself starting at 16 px. Nothing is laid out, so
// percentages of box sizes have no base and count 0, and containers are not known.
#include <cmath>
#include <memory>
#include <unordered_map>

#include "css/css_cascade.h"
#include "css/css_keyword_enums.h"
#include "css/css_media.h"
#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/css_user_agent_sheet.h"
#include "css/styled_node.h"
#include "element_paths.h"
#include "markup/attributes.h"
#include "qvtool.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace {

using namespace qv;

// The document's font size and the screen width media queries are tested against.
constexpr float kDocumentFontSize = 16;
constexpr int32_t kScreenWidth = 800;

// Elements, script and style elements among them; not text, comments or directives.
bool IsElement(const THtNode* n) {
  return n && (n->TagType == htIdent || n->TagType == htScript || n->TagType == htStyle) &&
         !n->FTag.empty() && n->FTag != u"!" && n->FTag != u"?";
}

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

// The text of a style element: the parser keeps it in the element's own content.
String TextOf(THtNode* n) {
  String s = n->Content();
  if (n->FNodes)
    for (THtNode* c : *n->FNodes)
      if (c->FTag.empty()) s += c->Content();
  return s;
}

void Style(TStyledHTMLNode& n, TCSSStyleSheet& Doc) {
  if (!n.FStyle) n.CreateStyle();
  TBaseElementStyle& s = *n.FStyle;
  n.ResetStyle(false);
  // :link, which the layout engine sets with the other element states.
  if (rtl::SameText(n.FTag, u"a") && n.HasAttribute(u"href")) s.CurrentPC.Include(pcLink);
  TStyledHTMLNode* parent = n.StyledParent();
  if (parent && parent->FStyle)
    s.Inherit(*parent->FStyle);
  else
    s.IntFontSize = kDocumentFontSize;  // the top element: the document's base font size
  if (!n.Flags.Contains(efSelfStyleProcessed)) {
    n.FreeSelfStyleSheet();
    n.BuildSelfStyleSheet();
  }
  TCSSWeightList wl;
  TCSSStyleSheet& ua = DefaultStyleSheet();
  if (ua.Main) ua.GetElementSelectors(&n, wl, ua.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth, kScreenWidth);
  if (Doc.Main) Doc.GetElementSelectors(&n, wl, Doc.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth, kScreenWidth);
  if (n.SelfStyleSheet) n.SelfStyleSheet->GetAllSelectors(wl);
  s.AssignProps(wl, false);
  // Scripts and style sheets are never displayed, whatever the rules say.
  if (n.TagType == htScript || n.TagType == htStyle) s.FDisplay = dsNone;
  float px = FontSize(s).Px();
  s.IntFontSize = s.Zoom != 0 ? px / s.Zoom : px;
}

void PrintElement(TStyledHTMLNode& n, qvtool::TElementPaths& Paths) {
  TBaseElementStyle& s = *n.FStyle;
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
  rtl::TBytes bytes = qvtool::ReadFileArg(args[0]);
  String text = rtl::DecodeText(bytes.data(), bytes.size());

  // The document sheet is declared before the tree: the styles borrow its compiled values.
  TCSSStyleSheet doc;
  TStyledHTMLNode root;
  root.Parse(text);
  root.CreateStyle();
  root.FStyle->FDisplay = dsBlock;
  root.FStyle->IntFontSize = kDocumentFontSize;
  // A fragment's tree has the body element itself at the top: it is an element like any other.
  if (!root.FTag.empty()) root.TagType = htIdent;
  THtNode* first = IsElement(&root) ? &root : root.NextNode();

  for (THtNode* n = first; n; n = n->NextNode()) {
    auto* e = dynamic_cast<TStyledHTMLNode*>(n);
    if (!e || !IsElement(e)) continue;
    e->CreateStyle();
    if (THtAttributes* a = e->Attributes())
      for (int32_t i = 0; i < a->Count; ++i) e->ParseAttribute(a->GetName(i), a->GetValue(i));
    if (rtl::SameText(e->FTag, u"style")) {
      // A sheet the parser gives up on keeps the rules read before the error, as in a viewer.
      try {
        doc.Parse(TextOf(e));
      } catch (const rtl::Exception&) {
      }
    }
  }
  doc.TestMediaSets(cmScreen, kScreenWidth, kScreenWidth);

  qvtool::TElementPaths paths(IsElement, LowerTagStep);
  for (THtNode* n = first; n; n = n->NextNode()) {
    auto* e = dynamic_cast<TStyledHTMLNode*>(n);
    if (!e || !IsElement(e)) continue;
    Style(*e, doc);
    PrintElement(*e, paths);
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("css-computed",
               "FILE.html: every element's path, then its computed display, position, font, "
               "colour, box and border values, one name=value a line",
               RunCssComputed);
