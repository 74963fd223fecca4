// The styles of word/styles.xml as CSS classes: each w:style merged over its basedOn chain and
// its linked style, table styles with their first-row and first-column rules, and the lookup of
// a style by id that the nodes use.
#include "formats/word/docx_styles.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "css/css_style_indexer.h"
#include "foundation/number_routines.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"

namespace qv {

namespace {

// These children hold a style's own formatting. The conditional parts of a table style,
// w:tblStylePr, are not among them, and StyleCSS handles those apart.
bool IsStylePropsTag(const String& Tag) {
  return Tag == u"w:pPr" || Tag == u"w:rPr" || Tag == u"w:tblPr" || Tag == u"w:tcPr" || Tag == u"w:trPr";
}

// An element without w:val counts as on, so a bare w:b means bold.
bool IsOn(THtXMLNode* N) {
  const String v = N->GetAttribute(u"w:val");
  return v != u"0" && v != u"none" && v != u"false";
}

// A decimal integer; 0 for any other text.
int32_t IntegerAttr(THtXMLNode* N, const char16_t* Name) {
  const String v = N->GetAttribute(Name);
  if (v.size() >= 2 && v.substr(v.size() - 2) == u"pt") return 0;
  return TwipsValue(v);
}

// The colour is parsed and written again as "#" and hexadecimal digits, so text from the file
// never reaches the CSS itself. Anything not fully opaque gives empty text, and callers then drop
// the declaration or fall back to black.
String OpaqueColorText(const String& S) {
  const uint32_t c = ParseColor(S);
  if ((c >> 24) != 0xFF) return String();
  return u"#" + ColorToHex(c);
}

// The side name of a border or margin child, "w:start" counting as left and "w:end" as right;
// null for any other child.
const char16_t* SideName(const String& Tag) {
  if (Tag == u"w:top") return u"top";
  if (Tag == u"w:left" || Tag == u"w:start") return u"left";
  if (Tag == u"w:bottom") return u"bottom";
  if (Tag == u"w:right" || Tag == u"w:end") return u"right";
  return nullptr;
}

void AppendIndentation(THtXMLNode* Ind, String& Out) {
  // When both names are present two declarations are written and the later one, w:left, wins. The
  // value is in twentieths of a point: 720 gives 36pt.
  for (const char16_t* a : {u"w:start", u"w:left"}) {
    const String v = Ind->GetAttribute(a);
    if (!v.empty()) Out += u" margin-left: " + TwipsToStr(v, 20, true) + u"pt;";
  }
  for (const char16_t* a : {u"w:end", u"w:right"}) {
    const String v = Ind->GetAttribute(a);
    if (!v.empty()) Out += u" margin-right: " + TwipsToStr(v, 20, true) + u"pt;";
  }
  const String hanging = Ind->GetAttribute(u"w:hanging");
  // A hanging indent takes precedence over w:firstLine and is written negative: 360 gives -18pt.
  if (!hanging.empty()) {
    Out += u" text-indent: " + TwipsToStr(hanging, -20, true) + u"pt;";
  } else {
    const String first = Ind->GetAttribute(u"w:firstLine");
    if (!first.empty()) Out += u" text-indent: " + TwipsToStr(first, 20, true) + u"pt;";
  }
}

void AppendSpacing(THtXMLNode* Sp, String& Out) {
  const String before = Sp->GetAttribute(u"w:before");
  if (!before.empty()) Out += u" margin-top: " + TwipsToStr(before, 20, true) + u"pt;";
  const String after = Sp->GetAttribute(u"w:after");
  if (!after.empty()) Out += u" margin-bottom: " + TwipsToStr(after, 20, true) + u"pt;";
  const String line = Sp->GetAttribute(u"w:line");
  if (line.empty()) return;
  // For an exact or minimum height the value is in twentieths of a point, so 280 gives 14pt.
  // Otherwise 240 is single spacing, written as 1.2, and the rest is added in 240ths: 360 gives
  // 1.2 + 0.5 = 1.7.
  const double L = IntegerAttr(Sp, u"w:line");
  const String rule = Sp->GetAttribute(u"w:lineRule");
  if (rule == u"atLeast" || rule == u"exact" || rule == u"exactly")
    Out += u" line-height: " + FloatToShortStr(L / 20.0, 2) + u"pt;";
  else if (line == u"240")
    Out += u"line-height: 1.2;";
  else
    Out += u" line-height: " + FloatToShortStr(1.2 + (L - 240.0) / 240.0, 2) + u";";
}

}  // namespace

// Makes declarations fit to stand inside a rule of a style element: a "<" can't begin a closing
// tag and a brace can't end the rule early. Colons, semicolons and quotes stay, because the
// declarations need them. The blank after each escape ends it.
String CSSRuleText(StringView S) {
  String out;
  out.reserve(S.size());
  for (Char c : S) {
    switch (c) {
      case u'<': out += u"\\3c "; break;
      case u'{': out += u"\\7b "; break;
      case u'}': out += u"\\7d "; break;
      default: out += c; break;
    }
  }
  return out;
}

// A null node gives empty text, while "nil" and "none" give the CSS value none. Line kinds other
// than dashed and dotted, such as double, are drawn solid.
String BorderValueCSS(THtXMLNode* Node) {
  if (!Node) return String();
  const String val = Node->GetAttribute(u"w:val");
  if (val == u"nil" || val == u"none") return u"none";
  String out = val == u"dashed" ? u"dashed" : val == u"dotted" ? u"dotted" : u"solid";
  const String color = Node->GetAttribute(u"w:color");
  if (color == u"auto" || !Node->HasAttribute(u"w:color")) {
    out += u" black";
  } else {
    const String parsed = OpaqueColorText(color);
    // A colour that can't be used falls back to black, the same as "auto" or a missing one.
    out += parsed.empty() ? String(u" black") : u" " + parsed;
  }
  // Border widths are in eighths of a point, so 4 is half a point.
  out += u" " + TwipsToStr(Node->GetAttribute(u"w:sz"), 8, true) + u"pt";
  return out;
}

// Text(side, child) for every side child of Node, concatenated.
template <class F>
String SidesCSS(THtXMLNode* Node, F&& Text) {
  String out;
  if (!Node || !Node->FNodes) return out;
  for (THtNode* n : *Node->FNodes)
    if (const char16_t* side = SideName(n->Tag())) out += Text(String(side), static_cast<THtXMLNode*>(n));
  return out;
}

String BordersCSS(THtXMLNode* Node) {
  return SidesCSS(Node, [](const String& Side, THtXMLNode* B) { return u"border-" + Side + u": " + BorderValueCSS(B) + u";"; });
}

String CellMarginsCSS(THtXMLNode* Node) {
  return SidesCSS(Node, [](const String& Side, THtXMLNode* M) {
    return u"padding-" + Side + u":" + TwipsToStr(M->GetAttribute(u"w:w"), 20, false) + u"pt;";
  });
}

// Writes one run of declarations in the order of the children, so where two set the same property
// the later one wins in CSS. StyleCSS uses it for the conditional rules of table styles and passes
// the result through CSSRuleText. Without a document, theme font names are not resolved.
String PropertiesCSS(THtXMLNode* Props, TDOCXDocument* Doc) {
  String out;
  if (!Props || !Props->FNodes) return out;
  for (THtNode* n : *Props->FNodes) {
    auto* c = static_cast<THtXMLNode*>(n);
    const String& tag = c->Tag();
    if (tag.empty()) continue;
    const String val = c->GetAttribute(u"w:val");
    if (tag == u"w:jc") {
      if (val == u"end" || val == u"right") out += u"text-align: right;";
      else if (val == u"center") out += u"text-align: center;";
      else if (val == u"both") out += u"text-align: justify;";
    } else if (tag == u"w:pBdr" || tag == u"w:tcBorders") {
      out += BordersCSS(c);
    } else if (tag == u"w:tcMar") {
      out += CellMarginsCSS(c);
    } else if (tag == u"w:textAlignment") {
      if (val == u"top") out += u"vertical-align: top;";
      else if (val == u"bottom") out += u"vertical-align: bottom;";
      else if (val == u"center") out += u"vertical-align: middle;";
    } else if (tag == u"w:ind") {
      AppendIndentation(c, out);
    } else if (tag == u"w:spacing") {
      AppendSpacing(c, out);
    } else if (tag == u"w:rFonts") {
      const String font = c->GetAttribute(u"w:ascii");
      // The font name is free text from the file, so it is quoted and escaped, after the theme
      // name has been replaced by a real one.
      if (!font.empty()) out += u" font-family: " + CSSFontFamily(Doc ? Doc->ThemeFont(font) : font) + u";";
    } else if (tag == u"w:wordWrap") {
      if (val == u"off") out += u" white-space: nowrap;";
    } else if (tag == u"w:noWrap") {
      out += u" white-space: nowrap;";
    } else if (tag == u"w:bdr") {
      out += u"border:" + BorderValueCSS(c) + u";";
    } else if (tag == u"w:color") {
      out += u"color:" + DOCXColor(c) + u";";
    } else if (tag == u"w:shd") {
      const String fill = c->GetAttribute(u"w:fill");
      if (!fill.empty() && fill != u"auto" && fill != u"none") {
        const String col = OpaqueColorText(fill);
        if (!col.empty()) out += u"background-color: " + col + u";";
      }
    } else if (tag == u"w:highlight") {
      if (val != u"auto" && val != u"none") {
        const String col = HighlightColor(val);
        if (!col.empty()) out += u"background-color: " + col + u";";
      }
    } else if (tag == u"w:rtl") {
      out += u"direction: rtl;";
    } else if (tag == u"w:sz") {
      // Font sizes are in half points: 24 gives 12pt.
      out += u"font-size: " + FloatToShortStr(double(IntegerAttr(c, u"w:val")) / 2.0, 2) + u"pt;";
    } else if (tag == u"w:vanish") {
      if (val != u"0") out += u"display: none;";
    } else if (tag == u"w:vertAlign") {
      if (val == u"subscript") out += u"vertical-align: sub;";
      else if (val == u"superscript") out += u"vertical-align: super;";
    } else if (tag == u"w:tblW" || tag == u"w:tcW") {
      out += u"width:" + WidthCSS(c) + u";";
    } else if (tag == u"w:keepLines") {
      out += u" page-break-inside: avoid;";
    } else if (tag == u"w:pageBreakBefore") {
      if (val != u"0") out += u" page-break-before: always;";
    } else {
      struct TToggle {
        const char16_t *Tag, *Text;
      };
      static const TToggle toggles[] = {
          {u"w:b", u"font-weight: bold;"},
          {u"w:i", u"font-style: italic;"},
          {u"w:u", u"text-decoration: underline;"},
          {u"w:strike", u"text-decoration: line-through;"},
          {u"w:caps", u" text-transform: uppercase;"},
          {u"w:smallCaps", u" font-variant: small-caps;"},
          {u"w:emboss", u"text-shadow: 1px 1px 2px white;"},
          {u"w:imprint", u"text-shadow: -1px -1px 2px white;"},
      };
      // A toggle that is switched off writes nothing; it does not write a declaration that undoes
      // an inherited one.
      for (const TToggle& t : toggles)
        if (tag == t.Tag) {
          if (IsOn(c)) out += t.Text;
          break;
        }
    }
  }
  return out;
}

// ---- TDOCXDocument: the style lookup and the style classes ----

THtXMLNode* TDOCXDocument::StylesRoot() const {
  // The part's root may be w:styles itself or a node that holds it. Style indexes are child
  // positions under the node returned here, so all lookups must go through it.
  THtXMLNode* styles = FStylesPart.get();
  if (styles && styles->Tag() != u"w:styles")
    if (THtXMLNode* s = styles->NodebyName(u"w:styles")) styles = s;
  return styles;
}

int32_t TDOCXDocument::FindStyleIndex(const String& StyleId) {
  THtXMLNode* styles = StylesRoot();
  if (!styles || !styles->FNodes) return -1;
  // The id index is built once per document, the first style of an id winning.
  if (!FStyleCacheBuilt) {
    const int32_t n = styles->GetCount();
    for (int32_t i = 0; i < n; ++i) {
      THtNode* s = styles->GetNode(i);
      // The positions stored here stay right only while the children of w:styles keep their order.
      if (s->Tag() == u"w:style") FStyleCache.emplace(s->GetAttribute(u"w:styleId"), i);
    }
    FStyleCacheBuilt = true;
  }
  auto it = FStyleCache.find(StyleId);
  // A position past the current end counts as not found, so GetNode is not called with it.
  if (it == FStyleCache.end() || it->second >= styles->GetCount()) return -1;
  return it->second;
}

THtXMLNode* TDOCXDocument::FindStyle(const String& StyleId) {
  const int32_t i = FindStyleIndex(StyleId);
  return i < 0 ? nullptr : static_cast<THtXMLNode*>(StylesRoot()->GetNode(i));
}

void TDOCXDocument::ApplyOwnStyleProps(THtXMLNode* Style, TCSSStyleSet& S, bool IgnoreRunProps) {
  if (!Style || !Style->FNodes) return;
  // The children are merged in document order into S, which already holds what was applied before.
  for (THtNode* n : *Style->FNodes)
    if (IsStylePropsTag(n->Tag())) TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(n), S, this, IgnoreRunProps);
}

// Fills S with the merged properties of the styles that Style is based on, without those of Style
// itself. SelfIndex is the position of Style, or -1 when it has none of its own, and lets the walk
// notice a chain that leads back to its start.
void TDOCXDocument::StyleAncestorsCSS(THtXMLNode* Style, int32_t SelfIndex, TCSSStyleSet& S, bool IgnoreRunProps) {
  THtXMLNode* styles = StylesRoot();
  if (!styles) return;
  auto basedOn = [this](THtXMLNode* N) {
    THtXMLNode* b = N->NodebyName(u"w:basedOn");
    return b ? FindStyleIndex(b->GetAttribute(u"w:val")) : -1;
  };
  // Stored results always include the run properties, so a walk that ignores those may neither
  // read nor add to them.
  const bool memo = !IgnoreRunProps;
  if (memo && FStyleChains.size() < size_t(styles->GetCount())) FStyleChains.resize(size_t(styles->GetCount()));
  // Nearest ancestor first. The walk ends at a style without a base, at one already in the
  // chain (a cycle), at MaxStyleChain ancestors, or at an ancestor whose merged properties are
  // known from an earlier walk.
  std::vector<int32_t> walk;
  const TCSSStyleSet* known = nullptr;
  bool cycle = false;
  for (int32_t cur = basedOn(Style); cur >= 0;) {
    // If A is based on B and B on A, the walk from A collects B, meets A again and stops, so the
    // loop ends and each style is applied once.
    if (cur == SelfIndex || std::find(walk.begin(), walk.end(), cur) != walk.end()) {
      cycle = true;
      break;
    }
    if (memo && FStyleChains[size_t(cur)]) {
      known = FStyleChains[size_t(cur)].get();
      break;
    }
    if (int32_t(walk.size()) == MaxStyleChain) break;
    walk.push_back(cur);
    cur = basedOn(static_cast<THtXMLNode*>(styles->GetNode(cur)));
  }
  // A stored set already includes everything farther up the chain, so only the nearer styles
  // collected in walk remain to be applied.
  if (known) S.Assign(*known);
  // Farthest first; a chain that did not return to itself gives each of its styles its merged
  // properties for the walks of the styles based on them.
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
    // Going from the farthest to the nearest lets a style override what it is based on. S holds at
    // each step exactly the merged properties of that ancestor, which is why a copy can be stored
    // here.
    ApplyOwnStyleProps(static_cast<THtXMLNode*>(styles->GetNode(*it)), S, IgnoreRunProps);
    if (memo && !cycle && !FStyleChains[size_t(*it)]) FStyleChains[size_t(*it)] = std::make_unique<TCSSStyleSet>(S);
  }
}

void TDOCXDocument::StyleCSS(THtXMLNode* Style, bool IgnoreRunProps) {
  if (!Style || Style->Tag() != u"w:style") return;
  const String id = Style->GetAttribute(u"w:styleId");
  int32_t self = FindStyleIndex(id);
  // When two styles share an id the index names the first. For the second one self must be -1, or
  // the walk would take the first style for the one being written.
  if (self >= 0 && StylesRoot()->GetNode(self) != Style) self = -1;
  TCSSStyleSet S;
  // The order of the three merges decides which wins: ancestors first, then the linked style, then
  // the style's own properties on top.
  StyleAncestorsCSS(Style, self, S, IgnoreRunProps);
  // The linked style's own properties, without its ancestors.
  if (THtXMLNode* link = Style->NodebyName(u"w:link"))
    ApplyOwnStyleProps(FindStyle(link->GetAttribute(u"w:val")), S, IgnoreRunProps);
  std::vector<String> T;  // the conditional rules of a table style, each after the class selector
  if (Style->FNodes)
    for (THtNode* n : *Style->FNodes) {
      if (IsStylePropsTag(n->Tag())) {
        TDOCXNode::ParseStyle(static_cast<THtXMLNode*>(n), S, this, IgnoreRunProps);
        continue;
      }
      if (n->Tag() != u"w:tblStylePr") continue;
      const String type = n->GetAttribute(u"w:type");
      // Of the conditional formats only the first row and first column have a selector; the others
      // are skipped.
      const char16_t* selector = type == u"firstRow" ? u" tr:first-child > td {" : type == u"firstCol" ? u" td:first-child {" : nullptr;
      if (!selector) continue;
      String D;
      if (n->FNodes)
        for (THtNode* p : *n->FNodes) {
          const String& t = p->Tag();
          if (t == u"w:pPr" || t == u"w:rPr" || t == u"w:tcPr" || t == u"w:trPr")
            D += PropertiesCSS(static_cast<THtXMLNode*>(p), this);
        }
      // The class name goes in front later, which gives for example ".s_Grid tr:first-child > td
      // {...} ".
      T.push_back(selector + CSSRuleText(D) + u"} ");
    }
  // Links keep the colour and decoration of the text around them.
  if (rtl::AsciiLowerCase(id) == u"hyperlink") {
    S.SetValue(u"text-decoration", u"");
    S.SetValue(u"color", u"");
  }
  // Headings without a size of their own take the size of their surroundings.
  if (rtl::AsciiLowerCase(id).rfind(u"heading", 0) == 0) {
    // Without these zeros the browser's own heading margins would show.
    for (const char16_t* p : {u"margin-top", u"margin-bottom"})
      if (S.GetValue(p).empty()) S.SetValue(p, u"0");
    if (S.GetValue(u"font-size").empty()) S.SetValue(u"font-size", u"inherit");
  }
  const String C = StyleClassName(id);
  if (T.empty()) {
    FStyleIndexer->AddStyle(S.AsString(), C);
  } else {
    // The conditional rules refer to the class by name in their selectors, so the base rule is
    // written as plain CSS under that same name, ahead of them. This path bypasses the style
    // indexer, and the text is escaped here for that reason.
    AddCSS(u"." + C + u"{" + CSSRuleText(S.AsString()) + u"}\n");
    for (const String& rule : T) AddCSS(u"." + C + u" " + rule + u"\n");
  }
  // This keeps a plain pointer into the styles part, so it is valid only as long as that part
  // lives. If several table styles are marked as default, the last one written stays.
  if (Style->GetAttribute(u"w:default") == u"1" && Style->GetAttribute(u"w:type") == u"table") FDefaultTableStyle = Style;
}

}  // namespace qv
