// TDOCXNode's reading of property elements: the children of "w:pPr", "w:rPr" and "w:tcPr" as CSS
// declarations, the border routines, the style element a node refers to and a run's style.
#include <algorithm>

#include "foundation/number_routines.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"

namespace qv {

namespace {

// "#rrggbb" of a colour text that parses to an opaque colour; empty otherwise.
String OpaqueColor(const String& S) {
  const uint32_t c = ParseColor(S);
  // The top byte is the alpha. 0xFF336699 passes, while anything transparent or partly so gives an
  // empty string, which callers take as no colour.
  if ((c >> 24) != 0xFF) return String();
  return u"#" + ColorToHex(c);
}

// A decimal integer ("-" and digits); 0 for any other text and for values beyond 32 bits.
int32_t IntegerValue(StringView S) {
  // Text with a unit is turned away here, before TwipsValue gets to see it.
  if (S.size() >= 2 && S.substr(S.size() - 2) == u"pt") return 0;
  return TwipsValue(S);
}

// An empty value is not off, so a bare element such as w:b or w:caps switches its property on.
bool IsOff(const String& Val) { return Val == u"0" || Val == u"none" || Val == u"false" || Val == u"off"; }

// Lengths are twentieths of a point: a w:left of 720 gives 36pt. w:left is read after w:start and
// replaces it when both are present.
void ParseIndentation(THtXMLNode* Ind, TCSSStyleSet& Style) {
  String v = Ind->GetAttribute(u"w:start");
  if (!v.empty()) Style.SetValue(u"margin-left", TwipsToStr(v, 20, true) + u"pt");
  v = Ind->GetAttribute(u"w:left");
  if (!v.empty()) Style.SetValue(u"margin-left", TwipsToStr(v, 20, false) + u"pt");
  v = Ind->GetAttribute(u"w:end");
  if (!v.empty()) Style.SetValue(u"margin-right", TwipsToStr(v, 20, true) + u"pt");
  v = Ind->GetAttribute(u"w:right");
  if (!v.empty()) Style.SetValue(u"padding-right", TwipsToStr(v, 20, false) + u"pt");
  v = Ind->GetAttribute(u"w:hanging");
  if (!v.empty()) {
    // A hanging indent pulls the first line back, hence the negative divisor: 360 becomes -18pt.
    // It takes precedence, and w:firstLine is read only when w:hanging is missing or empty.
    Style.SetValue(u"text-indent", TwipsToStr(v, -20, true) + u"pt");
  } else {
    v = Ind->GetAttribute(u"w:firstLine");
    if (!v.empty()) Style.SetValue(u"text-indent", TwipsToStr(v, 20, true) + u"pt");
  }
}

// Each attribute is handled on its own, and a missing one leaves the value that a style may have
// set. A w:before of 120 gives a top margin of 6pt.
void ParseSpacing(THtXMLNode* Sp, TCSSStyleSet& Style) {
  if (Sp->HasAttribute(u"w:before")) Style.SetValue(u"margin-top", TwipsToStr(Sp->GetAttribute(u"w:before"), 20, true) + u"pt");
  if (Sp->HasAttribute(u"w:after")) Style.SetValue(u"margin-bottom", TwipsToStr(Sp->GetAttribute(u"w:after"), 20, true) + u"pt");
  if (!Sp->HasAttribute(u"w:line")) return;
  const String line = Sp->GetAttribute(u"w:line");
  // The unit of L depends on the rule: twentieths of a point for exact and atLeast, 240ths of a
  // line otherwise.
  const double L = IntegerValue(line);
  const String rule = Sp->GetAttribute(u"w:lineRule");
  if (line == u"240") {
    Style.SetValue(u"line-height", u"1.2");
  } else if (rule == u"exactly" || rule == u"exact") {
    Style.SetValue(u"line-height", FloatToShortStr(L / 20.0, 2) + u"pt");
  } else if (rule == u"atLeast") {
    if (Style.GetValue(u"font-size").empty()) return;
    const double F = double(Style.GetPx(u"font-size")) * 72.0 / 96.0;
    Style.SetValue(u"line-height", FloatToShortStr(1.2 * std::max(L / 20.0, F), 2) + u"pt");
  } else {
    // 1.2 is the height of a single line, and only what exceeds 240 is added: 360 gives 1.2 + 0.5
    // = 1.7. Values below 240 stay at 1.2.
    Style.SetValue(u"line-height", FloatToShortStr(1.2 + std::max(0.0, (L - 240.0) / 240.0), 2));
  }
}

void ParseShading(THtXMLNode* Shd, TCSSStyleSet& Style) {
  const String fill = Shd->GetAttribute(u"w:fill");
  if (fill.empty() || fill == u"auto" || fill == u"none") return;
  // White on nothing is not worth a declaration. Once a background is set, by a style for example,
  // white has to be written to cover it.
  if (fill == u"FFFFFF" && Style.GetValue(u"background-color").empty()) return;
  const String c = OpaqueColor(fill);
  if (!c.empty()) Style.SetValue(u"background-color", c);
}

// Adds one declaration after another in document order and calls itself for nested property
// elements. Beyond the permitted depth it returns quietly, keeping what has been gathered so far.
// Doc may be null, in which case theme fonts are not resolved.
void ParseStyleAt(THtXMLNode* Props, TCSSStyleSet& Style, TDOCXDocument* Doc, bool IgnoreRunProps, int32_t Depth) {
  if (!Props || !Props->FNodes || Depth > TDOCXNode::MaxPropertyNesting) return;
  for (THtNode* n : *Props->FNodes) {
    auto* c = static_cast<THtXMLNode*>(n);
    // Text between the elements is a child too, with an empty tag, and carries no property.
    if (c->Tag().empty()) continue;
    const String name = c->LocalName();
    if (name.empty()) continue;
    const String val = c->GetAttribute(u"w:val");
    const bool off = IsOff(val);
    // Names are compared without their prefix and with case. The first letter picks the group, so
    // a new property must go under its own letter or it will never be compared.
    switch (name[0]) {
      case u'b':
        if (name == u"b") Style.SetValue(u"font-weight", off ? u"normal" : u"bold");
        else if (name == u"bdr") Style.SetValue(u"border", BorderToCSS(c));
        break;
      case u'c':
        if (name == u"caps") Style.SetValue(u"text-transform", off ? u"" : u"uppercase");
        else if (name == u"color") Style.SetValue(u"color", DOCXColor(c));
        break;
      case u'e':
        if (name == u"emboss") Style.SetValue(u"text-shadow", u"1px 1px 2px white");
        break;
      case u'h':
        if (name == u"highlight" && !IgnoreRunProps && val != u"auto" && val != u"none") {
          const String col = HighlightColor(val);
          if (!col.empty()) Style.SetValue(u"background-color", col);
        }
        break;
      case u'i':
        if (name == u"ind") ParseIndentation(c, Style);
        else if (name == u"i") Style.SetValue(u"font-style", off ? u"normal" : u"italic");
        else if (name == u"imprint") Style.SetValue(u"text-shadow", u"-1px -1px 2px white");
        break;
      case u'j':
        // Every value not named here, "start" and an empty one included, comes out as left.
        if (name == u"jc")
          Style.SetValue(u"text-align", val == u"end" || val == u"right" ? u"right"
                                        : val == u"center"               ? u"center"
                                        : val == u"both"                 ? u"justify"
                                                                         : u"left");
        break;
      case u'k':
        if (name == u"keepLines") Style.SetValue(u"page-break-inside", u"avoid");
        break;
      case u'n':
        if (name == u"noWrap") {
          // Asks Props and not the element itself, because w:textDirection is a sibling and may
          // stand before or after w:noWrap. Only horizontal text gets the nowrap.
          const String dir = Props->XPathValue(u"w:textDirection/@w:val");
          if (dir.empty() || dir == u"lrTb") Style.SetValue(u"white-space", u"nowrap");
        }
        break;
      case u'p':
        if (name == u"pBdr") ParseBorders(c, Style);
        else if (name == u"pageBreakBefore") Style.SetValue(u"page-break-before", off ? u"auto" : u"always");
        else if (name == u"pPr") ParseStyleAt(c, Style, Doc, IgnoreRunProps, Depth + 1);
        break;
      case u'r':
        if (name == u"rFonts") {
          // An explicit font name comes before the theme references, of which the ascii one is
          // tried first. Without any of the three the font family stays as it was.
          String font = c->GetAttribute(u"w:ascii");
          if (font.empty()) font = c->GetAttribute(u"w:asciiTheme");
          if (font.empty()) font = c->GetAttribute(u"w:hAnsiTheme");
          if (!font.empty()) Style.SetValue(u"font-family", CSSFontFamily(Doc ? Doc->ThemeFont(font) : font));
        } else if (name == u"rtl") {
          if (!off) Style.SetValue(u"direction", u"rtl");
        } else if (name == u"rPr") {
          // The flag is known to be false at this point, so passing false on changes nothing for
          // the nested level.
          if (!IgnoreRunProps) ParseStyleAt(c, Style, Doc, false, Depth + 1);
        }
        break;
      case u's':
        if (name == u"spacing") {
          // In run properties an element of the same name sets the spacing between characters, so
          // only the one in w:pPr is read as paragraph spacing.
          if (Props->Tag() == u"w:pPr") ParseSpacing(c, Style);
        } else if (name == u"sz") {
          // Half points: "21" gives 10.5pt.
          Style.SetValue(u"font-size", FloatToShortStr(double(IntegerValue(val)) / 2.0, 2) + u"pt");
        } else if (name == u"strike") {
          Style.SetValue(u"text-decoration", off ? u"" : u"line-through");
        } else if (name == u"smallCaps") {
          Style.SetValue(u"font-variant", off ? u"none" : u"small-caps");
        } else if (name == u"shd") {
          ParseShading(c, Style);
        }
        break;
      case u't':
        if (name == u"textAlignment") {
          // Other values, such as "baseline", leave an earlier vertical-align as it is.
          if (val == u"top" || val == u"bottom") Style.SetValue(u"vertical-align", val);
          else if (val == u"center") Style.SetValue(u"vertical-align", u"middle");
        } else if (name == u"tcBorders") {
          ParseBorders(c, Style);
        } else if (name == u"textDirection") {
          // Horizontal text writes an empty value over a direction that an earlier style may have
          // set.
          if (val == u"lrTb") Style.SetValue(u"writing-mode", u"");
          else if (val == u"btLr") Style.SetValue(u"writing-mode", u"sideways-lr");
          else if (val == u"tbRl" || val == u"lrTbV" || val == u"tbRlV" || val == u"tbLrV")
            Style.SetValue(u"writing-mode", u"vertical-lr");
        } else if (name == u"tcPr") {
          ParseStyleAt(c, Style, Doc, false, Depth + 1);
        } else if (name == u"tcW") {
          // A width of "0" is no measurement and must not collapse the cell.
          if (c->GetAttribute(u"w:w") != u"0") Style.SetValue(u"width", WidthCSS(c));
        }
        break;
      case u'u':
        if (name == u"u") Style.SetValue(u"text-decoration", off ? u"none" : u"underline");
        break;
      case u'v':
        if (name == u"vanish") {
          if (!off) Style.SetValue(u"display", u"none");
        } else if (name == u"vertAlign") {
          if (val == u"subscript") Style.SetValue(u"vertical-align", u"sub");
          else if (val == u"superscript") Style.SetValue(u"vertical-align", u"super");
        } else if (name == u"vAlign") {
          if (val == u"top" || val == u"bottom") Style.SetValue(u"vertical-align", val);
          else if (val == u"center") Style.SetValue(u"vertical-align", u"middle");
        }
        break;
      case u'w':
        if (name == u"wordWrap") {
          if (val == u"off") Style.SetValue(u"white-space", u"nowrap");
        } else if (name == u"webHidden") {
          if (!off) Style.SetValue(u"display", u"none");
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

void TDOCXNode::ParseStyle(THtXMLNode* Props, TCSSStyleSet& Style, TDOCXDocument* Doc, bool IgnoreRunProps) {
  ParseStyleAt(Props, Style, Doc, IgnoreRunProps, 0);
}

// The names are looked up first because some mean something else in CSS: "green" is #00ff00 here,
// whereas CSS green is #008000. The comparison respects case, and a name not in the table is tried
// as colour text.
String HighlightColor(const String& Name) {
  struct TEntry {
    const char16_t *Name, *Color;
  };
  static const TEntry names[] = {
      {u"black", u"#000000"},       {u"blue", u"#0000ff"},        {u"cyan", u"#00ffff"},
      {u"green", u"#00ff00"},       {u"magenta", u"#ff00ff"},     {u"red", u"#ff0000"},
      {u"yellow", u"#ffff00"},      {u"white", u"#ffffff"},       {u"darkBlue", u"#000080"},
      {u"darkCyan", u"#008080"},    {u"darkGreen", u"#008000"},   {u"darkMagenta", u"#800080"},
      {u"darkRed", u"#800000"},     {u"darkYellow", u"#808000"},  {u"darkGray", u"#808080"},
      {u"lightGray", u"#c0c0c0"},
  };
  for (const TEntry& e : names)
    if (Name == e.Name) return e.Color;
  return OpaqueColor(Name);
}

// A null element gives an empty string, which is different from "none", the value for a border
// that is expressly absent. Styles without a counterpart, "single" among them, become solid.
String BorderToCSS(THtXMLNode* Border) {
  if (!Border) return String();
  const String val = Border->GetAttribute(u"w:val");
  if (val == u"nil" || val == u"none") return u"none";
  String out = val == u"dashed" || val == u"dotted" || val == u"double" || val == u"inset" || val == u"outset" ? val
               : val == u"threeDEmboss"                                                                   ? u"groove"
               : val == u"threeDEngrave"                                                                  ? u"ridge"
                                                                                                          : u"solid";
  const String color = Border->GetAttribute(u"w:color");
  // "auto" and text that is no opaque colour both end up as black, so the value always names a
  // colour.
  const String parsed = color == u"auto" ? String() : OpaqueColor(color);
  out += parsed.empty() ? String(u" black") : u" " + parsed;
  // Border widths are eighths of a point: "12" is 1.5pt. A "single" border with colour "auto" and
  // size "8" reads "solid black 1pt".
  out += u" " + TwipsToStr(Border->GetAttribute(u"w:sz"), 8, true) + u"pt";
  return out;
}

void ParseBorders(THtXMLNode* Borders, TCSSStyleSet& Style) {
  if (!Borders) return;
  if (Borders->FNodes)
    for (THtNode* n : *Borders->FNodes) {
      const String& tag = n->Tag();
      // w:start and w:end are treated as left and right. Children that are no outer side, such as
      // w:insideH, give null and are passed over.
      const char16_t* side = tag == u"w:top"                       ? u"border-top"
                             : tag == u"w:left" || tag == u"w:start" ? u"border-left"
                             : tag == u"w:bottom"                  ? u"border-bottom"
                             : tag == u"w:right" || tag == u"w:end" ? u"border-right"
                                                                   : nullptr;
      if (side) Style.SetValue(side, BorderToCSS(static_cast<THtXMLNode*>(n)));
    }
  // The sides are read back from Style, not from the element, so one set earlier by a style takes
  // part in the comparison. The copy in top survives the clearing of border-top below.
  const String top = Style.GetValue(u"border-top");
  if (Style.GetValue(u"border-left") == top && Style.GetValue(u"border-right") == top &&
      Style.GetValue(u"border-bottom") == top) {
    // The single sides are emptied first, leaving "border" as the only one of the five with a
    // value.
    for (const char16_t* s : {u"border-top", u"border-left", u"border-right", u"border-bottom"}) Style.SetValue(s, u"");
    Style.SetValue(u"border", top);
  }
}

// Returns the cached element without looking at StyleName again. A failed search is not
// remembered, so the next call repeats it.
THtXMLNode* StyleNode(TDOCXNode* Node) {
  if (!Node) return nullptr;
  if (Node->FStyleNode) return Node->FStyleNode;
  TDOCXDocument* doc = Node->Document();
  if (!doc) return nullptr;
  const String id = Node->StyleName();
  if (id.empty()) return nullptr;
  Node->FStyleNode = doc->FindStyle(id);
  return Node->FStyleNode;
}

void ParseRunStyle(TDOCXNode* Node) {
  if (!Node) return;
  // Cleared first so that repeated calls do not pile up: a property removed from the run since the
  // last call disappears from RunStyle too.
  Node->RunStyle.Clear();
  TDOCXDocument* doc = Node->Document();
  // The style goes in before the run's own properties because a later value replaces an earlier
  // one. With 12pt in the style and 14pt on the run, font-size ends as 14pt, while a colour set
  // only in the style remains.
  if (THtXMLNode* style = StyleNode(Node))
    if (THtXMLNode* props = style->NodebyName(u"w:rPr")) TDOCXNode::ParseStyle(props, Node->RunStyle, doc, false);
  if (THtXMLNode* props = Node->NodebyName(u"w:rPr")) TDOCXNode::ParseStyle(props, Node->RunStyle, doc, false);
}

}  // namespace qv
