// The cell formats of a BIFF workbook as CSS: one rule of class "x" + index per XF record
// (alignment, wrapping, indent, borders, fill, the extended fill colours of XFEXT records and the
// font), and the colour lookups by BIFF colour index (the PALETTE record, else the default
// palette).
//
// Workbook text that reaches CSS is checked: colours are written from numbers, font families as
// escaped CSS strings.
#include <algorithm>
#include <vector>

#include "formats/spreadsheet/excel_palette.h"
#include "formats/spreadsheet/xls_document.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "office/office_conversions.h"
#include "office/theme_colors.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

String RGBText(uint32_t RGB) { return u"#" + rtl::IntToHex(RGB & 0xFFFFFF, 6); }

// 0x00BBGGRR as stored (red first) to 0xRRGGBB.
uint32_t SwapRedBlue(uint32_t V) { return (V & 0xFF) << 16 | (V & 0xFF00) | (V >> 16 & 0xFF); }

// The line style of a border as CSS style and width; false for none and the styles without a
// CSS form.
bool BorderLine(uint32_t Style, const char16_t*& Line, const char16_t*& Width) {
  switch (Style) {
    case 1: Line = u"solid"; Width = u"1px"; return true;
    case 2: Line = u"solid"; Width = u"2px"; return true;
    case 3: Line = u"dashed"; Width = u"1px"; return true;
    case 4: Line = u"dotted"; Width = u"1px"; return true;
    case 5: Line = u"solid"; Width = u"3px"; return true;
    default: return false;
  }
}

}  // namespace

void TExcelDocument::ReadPalette(const TExcelRecord& Record) {
  Palette.clear();
  const size_t count = std::min<size_t>(Record.U16(0), Record.Data.size() >= 2 ? (Record.Data.size() - 2) / 4 : 0);
  Palette.reserve(count);
  for (size_t i = 0; i < count; ++i) Palette.push_back(0xFF000000u | SwapRedBlue(Record.U32(2 + 4 * i)));
}

String TExcelDocument::ColorIndexCSS(int32_t Index) const {
  if (Index >= 8 && size_t(Index - 8) < Palette.size()) return RGBText(Palette[size_t(Index - 8)]);
  return DefaultPaletteColorCSS(Index);
}

void TExcelDocument::FontToCSS(const TExcelRecord& Font, TCSSStyleSet& Style) const {
  String px = rtl::IntToStr(TwipstoPixels(Font.U16(0)));
  Style.SetValue(u"font-size", px + u"px");
  const uint8_t options = Font.U8(2);
  if (options & 0x02) Style.SetValue(u"font-style", u"italic");
  if (options & 0x08) Style.SetValue(u"text-decoration", u"line-through");
  if (options & 0x20) Style.SetValue(u"text-shadow", u"2px 2px 2px #555");
  const String color = ColorIndexCSS(Font.U16(4));
  if (!color.empty()) Style.SetValue(u"color", color);
  if (Font.U16(6) >= 700) Style.SetValue(u"font-weight", u"bold");
  if (Font.U8(10) != 0) Style.SetValue(u"text-decoration", u"underline");
  switch (Font.U16(8)) {
    case 1: Style.SetValue(u"vertical-align", u"super"); break;
    case 2: Style.SetValue(u"vertical-align", u"sub"); break;
    default: break;
  }
  const size_t count = Font.U8(14);
  const String name = IsBIFF8 ? ReadChars(Font, 16, count, Font.U8(15) & 1) : Decode8Bit(Font, 15, count);
  if (!name.empty()) Style.SetValue(u"font-family", CSSFontFamily(name));
}

void TExcelDocument::ApplyXFExt(const TExcelRecord& Ext, TCSSStyleSet& Style) const {
  const uint32_t count = Ext.U16(18);
  size_t at = 20;
  for (uint32_t i = 0; i < count && at + 4 <= Ext.Data.size(); ++i) {
    const uint16_t type = Ext.U16(at);
    const uint16_t size = Ext.U16(at + 2);
    if (type == 4) {
      const uint16_t colorType = Ext.U16(at + 4);
      const int16_t tint = int16_t(Ext.U16(at + 6));
      const uint32_t value = Ext.U32(at + 8);
      if (colorType == 1) {
        const String c = DefaultPaletteColorCSS(int32_t(std::min<uint32_t>(value, 0x7FFFFFFF)));
        if (!c.empty()) Style.SetValue(u"background-color", c);
      } else if (colorType == 2) {
        Style.SetValue(u"background-color", RGBText(SwapRedBlue(value)));
      } else if (colorType == 3 && value < 10) {
        const String theme = RGBText(ThemeColors[value]);
        // The tint lightens towards white or darkens towards black by its share of 32767, as
        // the tints of the workbook packages do.
        Style.SetValue(u"background-color", tint == 0 ? theme : XLSXTintColor(theme, tint / 32767.0));
      }
    } else if (type == 18) {
      Style.SetValue(u"padding-left", rtl::IntToStr(Ext.U16(at + 4) * 6) + u"px");
    }
    // A property must at least hold its own header, so the walk always moves on.
    at += std::max<size_t>(size, 4);
  }
}

void TExcelDocument::XFtoCSS(int32_t Index, TCSSStyleSet& Style) {
  // The parent chain is applied from its far end, so that each format's own declarations win.
  // It stops at an XF already on it and after MaxXFParentDepth parents.
  std::vector<int32_t> chain;
  for (int32_t i = Index; XFRecord(i) && int32_t(chain.size()) <= MaxXFParentDepth;) {
    if (std::find(chain.begin(), chain.end(), i) != chain.end()) break;
    chain.push_back(i);
    const int32_t parent = XFRecord(i)->U16(4) >> 4;
    if (parent == 0) break;
    i = parent;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) OwnXFtoCSS(*it, Style);
}

void TExcelDocument::OwnXFtoCSS(int32_t Index, TCSSStyleSet& Style) {
  const TExcelRecord& d = *XFRecord(Index);
  const uint8_t align = d.U8(6);
  switch (align & 7) {
    case 2: Style.SetValue(u"text-align", u"center"); break;
    case 3: Style.SetValue(u"text-align", u"right"); break;
    case 4: Style.SetValue(u"text-align", u"center;"); break;
    case 5: Style.SetValue(u"text-align", u"justify"); break;
    default: break;
  }
  Style.SetValue(u"white-space", align & 8 ? u"pre-wrap" : u"nowrap");
  switch (align >> 4 & 7) {
    case 0: Style.SetValue(u"vertical-align", u"top"); break;
    case 1: Style.SetValue(u"vertical-align", u"middle"); break;
    case 2: Style.SetValue(u"vertical-align", u"bottom"); break;
    default: break;
  }
  if (const int32_t indent = d.U8(8) & 0x0F) Style.SetValue(u"padding-left", rtl::IntToStr(indent * 10) + u"px");

  static const char16_t* const kSides[4] = {u"left", u"right", u"top", u"bottom"};
  const uint32_t styles[4] = {uint32_t(d.U8(10) & 0x0F), uint32_t(d.U8(10) >> 4), uint32_t(d.U8(11) & 0x0F),
                              uint32_t(d.U8(11) >> 4)};
  const int32_t colors[4] = {d.U16(12) & 0x3F, d.U16(12) >> 7 & 0x3F, d.U16(14) & 0x3F, d.U16(14) >> 7 & 0x3F};
  const bool same = std::all_of(styles, styles + 4, [&](uint32_t s) { return s == styles[0]; }) &&
                    std::all_of(colors, colors + 4, [&](int32_t c) { return c == colors[0]; });
  if (same) {
    const char16_t *line, *width;
    if (BorderLine(styles[0], line, width))
      Style.SetValue(u"border", String(line) + u" " + width + u" " + ColorIndexCSS(colors[0]));
  } else {
    for (int k = 0; k < 4; ++k) {
      const String side = String(u"border-") + kSides[k];
      const char16_t *line, *width;
      if (BorderLine(styles[k], line, width)) {
        Style.SetValue(side + u"-style", line);
        Style.SetValue(side + u"-width", width);
      }
      if (styles[k] > 0) Style.SetValue(side + u"-color", u"black");
    }
    for (int k = 0; k < 4; ++k)
      if (colors[k] != 0) Style.SetValue(String(u"border-") + kSides[k] + u"-color", ColorIndexCSS(colors[k]));
  }

  const uint16_t fill = d.U16(16);
  if (fill >> 10 & 0x1F) {
    const String c = ColorIndexCSS(d.U16(18) & 0x7F);
    if (!c.empty()) Style.SetValue(u"background-color", c);
  }
  if (fill & 0x200)
    if (const TExcelRecord* ext = XFExtRecord(Index)) ApplyXFExt(*ext, Style);
  if (const TExcelRecord* font = FontRecord(d.U16(0))) FontToCSS(*font, Style);
}

String TExcelDocument::GetCSS() {
  String s =
      u".sheet {font-size: 11px; min-width: 210mm; padding: 16px; margin: 16px; vertical-align: top;} "
      u".sheettable td{white-space:pre-wrap;position:relative;overflow:hidden;vertical-align: "
      u"bottom;word-break:break-word}.sheettable .xp{white-space:pre;overflow:visible}.sheettable "
      u".xr{text-align:right}.sheettable .xhp{overflow:hidden;white-space:pre}.sheettable "
      u".xhr{text-align:right}.sheettable .xhpr{white-space:pre;text-align:right}.sheettable "
      u".xpr{white-space:pre;overflow:visible;text-align:right}";
  TCSSStyleSet style;
  for (size_t i = 0; i < std::min(XFRecords.size(), MaxXFRules); ++i) {
    style.Clear();
    XFtoCSS(int32_t(i), style);
    s += u".sheettable .x" + rtl::IntToStr(int64_t(i)) + u"{" + style.AsString() + u"}\n";
  }
  return s;
}

}  // namespace qv
