// The cell formats of a workbook as CSS declarations, and the number format a cell's value goes
// through.
#include <algorithm>
#include <cmath>

#include "formats/spreadsheet/number_formats.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "office/theme_colors.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The tag without its namespace prefix.
StringView LocalTag(const THtNode* N) {
  const String& tag = N->Tag();
  // Only the part after the last colon counts, so "x:font" and "font" both give "font". The result
  // is a view, not a copy: use it while the node lives.
  const size_t colon = tag.rfind(u':');
  return colon == String::npos ? StringView(tag) : StringView(tag).substr(colon + 1);
}

// IsTrue and IsOff are not opposites: an empty value is neither. An apply flag therefore has to be
// spelled out to pass IsTrue, while a bare bold element with no val counts as on because it is not
// off.
bool IsTrue(const String& V) { return V == u"true" || V == u"1" || V == u"on"; }
bool IsOff(const String& V) { return V == u"false" || V == u"0" || V == u"none"; }

// An index attribute: -1 when it is no integer (such a reference gives no declarations).
int32_t IndexValue(const String& V) { return rtl::StrToIntDef(V, -1); }

// Covers the built-in ids, for which IsDateFormat answers false; CellFormatCSS needs both tests to
// decide against right alignment.
bool IsListedDateId(int32_t Id) {
  static const int32_t ids[] = {14, 15, 16, 20, 21, 22, 30, 45, 46, 47, 49, 55};
  for (int32_t i : ids)
    if (i == Id) return true;
  return false;
}

// A border style as CSS width and line ("dash", "dot" and "hairline" are the names the binary
// workbook's styles give).
const char16_t* BorderLine(const String& Style) {
  // CSS has no dash-dot lines, so those styles fall to the nearest dashed or dotted one. Names
  // match exactly, case included.
  static const struct {
    const char16_t* Name;
    const char16_t* Line;
  } lines[] = {{u"thin", u"1px solid"},        {u"medium", u"2px solid"},         {u"thick", u"3px solid"},
               {u"dashed", u"1px dashed"},     {u"dotted", u"1px dotted"},        {u"double", u"3px double"},
               {u"hair", u"1px solid"},        {u"mediumDashed", u"2px dashed"},  {u"dashDot", u"1px dashed"},
               {u"mediumDashDot", u"2px dashed"}, {u"dashDotDot", u"1px dotted"}, {u"mediumDashDotDot", u"2px dotted"},
               {u"slantDashDot", u"2px dashed"}, {u"dash", u"1px dashed"},    {u"dot", u"1px dotted"},
               {u"hairline", u"1px solid"}};
  for (const auto& l : lines)
    if (Style == l.Name) return l.Line;
  // An unknown name, "none" or an empty style ends here, and BorderCSS then leaves that side as it
  // was.
  return nullptr;
}

}  // namespace

// Takes the first usable source in the order indexed, rgb, theme. Default is returned only when
// the element is absent or names no usable source; an empty result means a source was named but
// gives no colour, and each caller decides what that becomes.
String TXLSXDocument::ColorCSS(THtXMLNode* Color, const String& Default) {
  if (!Color) return Default;
  if (Color->HasAttribute(u"indexed")) {
    const int32_t i = IndexValue(Color->GetAttribute(u"indexed"));
    // An indexed attribute settles the matter: even when it gives no colour, rgb and theme are not
    // tried. An unreadable rgb, by contrast, falls through to theme.
    return i == 64 || i < 0 ? String() : IndexedColor(i);
  }
  if (Color->HasAttribute(u"rgb")) {
    const String c = RGBColorCSS(Color->GetAttribute(u"rgb"));
    if (!c.empty()) return c;
  }
  if (Color->HasAttribute(u"theme")) {
    String c = ThemeColor(IndexValue(Color->GetAttribute(u"theme")));
    double tint;
    // A tint that is not a finite number is ignored and the plain theme colour stands.
    if (Color->HasAttribute(u"tint") && rtl::TryStrToFloat(Color->GetAttribute(u"tint"), tint) && std::isfinite(tint))
      c = XLSXTintColor(c, tint);
    return c;
  }
  return Default;
}

// Builds the style in layers, later ones overwriting earlier ones: the parent cell style, the
// number format's alignment, then the cell's own border, font, fill and alignment. The order of
// the calls is what gives the cell precedence over its parent.
void TXLSXDocument::CellFormatCSS(int32_t Index, TCSSStyleSet& Style) {
  if (!FCellXfsNode || !FCellStyleXfsNode) return;
  THtXMLNode* xf = ElementChild(FCellXfsNode, Index);
  if (!xf) return;
  const String xfId = xf->GetAttribute(u"xfId");
  if (!xfId.empty() && xfId != u"0")
    if (THtXMLNode* parent = ElementChild(FCellStyleXfsNode, IndexValue(xfId))) {
      // For the parent the presence of an id is enough; its apply flags are not consulted.
      if (parent->HasAttribute(u"borderId")) BorderCSS(parent->GetAttribute(u"borderId"), Style);
      if (parent->HasAttribute(u"fillId")) FillIdCSS(parent->GetAttribute(u"fillId"), Style);
      if (parent->HasAttribute(u"fontId")) FontIdCSS(parent->GetAttribute(u"fontId"), Style);
    }
  const String numFmt = xf->GetAttribute(u"numFmtId");
  if (!numFmt.empty() && numFmt != u"0" && IsTrue(xf->GetAttribute(u"applyNumberFormat"))) {
    const int32_t id = rtl::StrToIntDef(numFmt, 0);
    // Numbers go right, dates do not. This must come before AlignmentCSS, whose horizontal value
    // replaces it.
    if (!IsListedDateId(id) && !IsDateFormat(id)) Style.SetValue(u"text-align", u"right");
  }
  if (IsTrue(xf->GetAttribute(u"applyBorder"))) BorderCSS(xf->GetAttribute(u"borderId"), Style);
  if (IsTrue(xf->GetAttribute(u"applyFont"))) FontIdCSS(xf->GetAttribute(u"fontId"), Style);
  if (IsTrue(xf->GetAttribute(u"applyFill"))) FillIdCSS(xf->GetAttribute(u"fillId"), Style);
  // A missing applyAlignment counts as on, unlike the border, font and fill flags above, which
  // must be set.
  if (!xf->HasAttribute(u"applyAlignment") || IsTrue(xf->GetAttribute(u"applyAlignment"))) {
    AlignmentCSS(ChildByLocalName(xf, u"alignment"), Style);
  } else {
    Style.SetValue(u"vertical-align", u"bottom");
    Style.SetValue(u"white-space", u"pre");
  }
}

// Cached per cell format: -1 marks an entry not yet worked out. Asking for index 5 first makes six
// entries, five of them still -1.
int32_t TXLSXDocument::CellNumFmtId(int32_t Index) {
  if (!FCellXfsNode || !FCellStyleXfsNode || Index < 0) return 0;
  if (Index < int32_t(FCellNumFmtIds.size()) && FCellNumFmtIds[size_t(Index)] >= 0) return FCellNumFmtIds[size_t(Index)];
  THtXMLNode* xf = ElementChild(FCellXfsNode, Index);
  if (!xf) return 0;
  const String numFmt = xf->GetAttribute(u"numFmtId");
  const String apply = xf->GetAttribute(u"applyNumberFormat");
  int32_t id = 0;
  // A missing apply flag counts as applied here; only an explicit "0" or "false" turns the format
  // off. Negative ids become 0, so a stored id can't be mistaken for the -1 marker.
  if (!numFmt.empty() && numFmt != u"0" && apply != u"0" && apply != u"false") id = std::max(rtl::StrToIntDef(numFmt, 0), 0);
  // Only formats that exist are kept, so the cache is no larger than the cell formats.
  if (int32_t(FCellNumFmtIds.size()) <= Index) FCellNumFmtIds.resize(size_t(Index) + 1, -1);
  FCellNumFmtIds[size_t(Index)] = id;
  return id;
}

// The first call copies the workbook's formats into two parallel arrays, ids and codes. The flag
// is set even when there is no formats node, so that node must be in place before the first call.
String TXLSXDocument::NumFmtCode(int32_t NumFmtId) {
  if (!FNumFmtsIndexed) {
    FNumFmtsIndexed = true;
    if (FNumFmtsNode)
      for (int32_t i = 0; i < FNumFmtsNode->Count(); ++i) {
        THtNode* c = FNumFmtsNode->GetNode(i);
        if (c->Tag().empty()) continue;
        // The two pushes belong together: entry i of one array describes entry i of the other. An
        // unreadable id is stored as -1.
        FNumFmtIds.push_back(rtl::StrToIntDef(c->GetAttribute(u"numFmtId"), -1));
        FNumFmtCodes.push_back(c->GetAttribute(u"formatCode"));
      }
  }
  // With duplicate ids the first declaration wins.
  for (size_t i = 0; i < FNumFmtIds.size(); ++i)
    if (FNumFmtIds[i] == NumFmtId) return FNumFmtCodes[i];
  return String();
}

// Built-in formats are ruled out first, so only the workbook's own codes are searched:
// "yyyy-mm-dd" is a date, "0.00" is not.
bool TXLSXDocument::IsDateFormat(int32_t NumFmtId) {
  if (!BuiltInFormatCode(NumFmtId).empty()) return false;
  const String code = NumFmtCode(NumFmtId);
  return code.find_first_of(u"ydm") != String::npos;
}

String TXLSXDocument::FormatNumber(const String& Value, int32_t NumFmtId) {
  const uint64_t key = uint64_t(uint32_t(NumFmtId));
  // The date system is part of the key because the same serial number is a different day under
  // each.
  const uint64_t system = FDate1904 ? 1 : 0;
  if (const String* known = FFormatMemo.Find(key, system, Value)) return *known;
  String code;
  bool found = false;
  // Called only to fill the arrays. Its result can't be used, since an empty string may mean
  // either an undeclared id or one declared with an empty code; the loop below tells them apart.
  NumFmtCode(NumFmtId);
  for (size_t i = 0; i < FNumFmtIds.size(); ++i)
    if (FNumFmtIds[i] == NumFmtId) {
      code = FNumFmtCodes[i];
      found = true;
      break;
    }
  // The workbook's own declaration takes precedence over the built-in code of the same id.
  if (!found) code = BuiltInFormatCode(NumFmtId);
  String text = FormatNumberCode(Value, code, FDate1904);
  // Long values are formatted anew each time, which bounds the size of a key in the memo.
  if (Value.size() <= 64) FFormatMemo.Add(key, system, Value, text);
  return text;
}

void TXLSXDocument::BorderCSS(const String& Index, TCSSStyleSet& Style) {
  THtXMLNode* border = ElementChild(FBordersNode, IndexValue(Index));
  if (!border) return;
  for (int32_t i = 0; i < border->Count(); ++i) {
    THtNode* n = border->GetNode(i);
    if (n->Tag().empty()) continue;
    const String side = String(LocalTag(n));
    // Other children, such as diagonal, have no matching CSS border.
    if (side != u"left" && side != u"right" && side != u"top" && side != u"bottom")
      continue;
    const char16_t* line = BorderLine(n->GetAttribute(u"style"));
    if (!line) continue;
    String colour = ColorCSS(ChildByLocalName(static_cast<THtXMLNode*>(n), u"color"), u"black");
    if (colour.empty()) colour = u"black";
    // For example, a left side of style "medium" with no colour element gives border-left "2px
    // solid black".
    Style.SetValue(u"border-" + side, String(line) + u" " + colour);
  }
}

void TXLSXDocument::FontIdCSS(const String& Index, TCSSStyleSet& Style) {
  if (!FFontsNode) return;
  THtXMLNode* font = ElementChild(FFontsNode, IndexValue(Index));
  if (!font) return;
  // Emptied first so that a parent's bold or colour does not show through a font that lacks it.
  // This happens only once the font is found, so a bad index leaves the style alone. Size and
  // family are not reset and carry over unless the font sets them.
  Style.SetValue(u"font-weight", u"");
  Style.SetValue(u"text-decoration", u"");
  Style.SetValue(u"font-style", u"");
  Style.SetValue(u"color", u"");
  FontCSS(font, Style);
}

void TXLSXDocument::FontCSS(THtXMLNode* Font, TCSSStyleSet& Style) {
  if (!Font) return;
  for (int32_t i = 0; i < Font->Count(); ++i) {
    THtNode* n = Font->GetNode(i);
    if (n->Tag().empty()) continue;
    const StringView tag = LocalTag(n);
    const String val = n->GetAttribute(u"val");
    const bool off = IsOff(val);
    if (tag == u"b") {
      Style.SetValue(u"font-weight", off ? u"normal" : u"bold");
    } else if (tag == u"u") {
      Style.SetValue(u"text-decoration", off ? u"none" : u"underline");
    } else if (tag == u"i") {
      Style.SetValue(u"font-style", off ? u"normal" : u"italic");
    } else if (tag == u"strike") {
      Style.SetValue(u"text-decoration", off ? u"none" : u"line-through");
    } else if (tag == u"sz") {
      const String sz = CSSNumber(val);
      if (!sz.empty()) Style.SetValue(u"font-size", sz + u"pt");
    } else if (tag == u"name") {
      Style.SetValue(u"font-family", CSSFontFamily(val));
    } else if (tag == u"color") {
      const String c = ColorCSS(static_cast<THtXMLNode*>(n), u"black");
      // With no colour to give, the property stays as FontIdCSS left it.
      if (!c.empty()) Style.SetValue(u"color", c);
    }
  }
}

void TXLSXDocument::FillIdCSS(const String& Index, TCSSStyleSet& Style) {
  if (!FFillsNode) return;
  FillCSS(ElementChild(FFillsNode, IndexValue(Index)), Style);
}

void TXLSXDocument::FillCSS(THtXMLNode* Fill, TCSSStyleSet& Style) {
  if (!Fill) return;
  // The colours sit one level down inside a pattern fill; without one, the children of the fill
  // itself are read.
  if (THtXMLNode* pattern = ChildByLocalName(Fill, u"patternFill")) Fill = pattern;
  // A pattern of "none" paints no background.
  if (Fill->GetAttribute(u"patternType") == u"none") {
    Style.SetValue(u"background-color", u"");
    return;
  }
  bool any = false;
  for (int32_t i = 0; i < Fill->Count(); ++i) {
    THtNode* n = Fill->GetNode(i);
    if (n->Tag().empty()) continue;
    any = true;
    const StringView tag = LocalTag(n);
    const String c = ColorCSS(static_cast<THtXMLNode*>(n), String());
    // A foreground without a usable colour paints black. A background element replaces the
    // foreground only if it yields a colour: with indexed="64" it yields none, and the foreground
    // stays.
    if (tag == u"fgColor") Style.SetValue(u"background-color", c.empty() ? String(u"black") : c);
    else if (tag == u"bgColor" && !c.empty()) Style.SetValue(u"background-color", c);
  }
  // A fill with no child elements also removes the background a parent style set.
  if (!any) Style.SetValue(u"background-color", u"");
}

void TXLSXDocument::AlignmentCSS(THtXMLNode* Alignment, TCSSStyleSet& Style) {
  if (!Alignment) return;
  // A value with anything but ASCII letters becomes empty, so only a bare keyword reaches the
  // style.
  auto keyword = [](const String& v) {
    for (Char c : v)
      if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return String();
    return v;
  };
  if (Alignment->HasAttribute(u"horizontal")) Style.SetValue(u"text-align", keyword(Alignment->GetAttribute(u"horizontal")));
  if (Alignment->HasAttribute(u"vertical")) {
    const String v = Alignment->GetAttribute(u"vertical");
    Style.SetValue(u"vertical-align", v == u"center" ? String(u"middle") : keyword(v));
  }
  // Set whenever there is an alignment element; both values keep the cell's runs of spaces, and
  // only pre-wrap lets long lines break.
  Style.SetValue(u"white-space", IsTrue(Alignment->GetAttribute(u"wrapText")) ? u"pre-wrap" : u"pre");
  if (Alignment->HasAttribute(u"indent")) {
    double v;
    // Ten pixels a step: an indent of 2 gives 20px. The limit keeps the rounded product within
    // integer range.
    if (rtl::TryStrToFloat(Alignment->GetAttribute(u"indent"), v) && std::isfinite(v) && std::fabs(v) < 1e6)
      Style.SetValue(u"padding-left", rtl::IntToStr(rtl::Round(v) * 10) + u"px");
  }
}

}  // namespace qv
