/*
 * Loads a workbook package into one TExcelSheet per listed sheet and writes the sheets out as
 * HTML, CSS or plain text. LoadDocument drives the work: it reads theme, workbook, styles and
 * shared strings first, then fills the sheets one by one through FCurrentSheet, which GetCell also
 * answers from. XML and binary packages differ in how their parts are read, but both leave node
 * trees with the same element names, so the node lookups after that are shared. The raw node
 * pointers kept in the document point into the part trees it owns and live no longer than those.
 * Colour, font and number helpers turn workbook attributes into checked CSS text.
 */
#include "formats/spreadsheet/xlsx_document.h"

#include <algorithm>
#include <cmath>

#include "formats/spreadsheet/excel_palette.h"
#include "formats/spreadsheet/number_formats.h"
#include "foundation/number_routines.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "office/theme_colors.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TXLSXDocument, TOODocument)

THtOfficeDocumentClass TXLSXConverterInt::OfficeDocumentClass() { return &TXLSXDocument::ClassRef; }

namespace {

// Lookups go by local name because a part may bind any prefix to its namespace: "x:row" and "row"
// both give "row". The result is a view into Tag and lives no longer than that text.
StringView LocalName(StringView Tag) {
  const size_t p = Tag.rfind(u':');
  return p == StringView::npos ? Tag : Tag.substr(p + 1);
}

bool IsTextItem(const THtmlParser& P) {
  return P.Tag.empty() &&
         (P.TagType == htIdent || P.TagType == htSpace || P.TagType == htString || P.TagType == htCData);
}

String ParserAttr(const THtmlParser& P, StringView Name) {
  return P.Attributes ? P.Attributes->GetAttribute(Name) : String();
}

// Takes the node over as relations. Ownership is released only after the cast succeeds; otherwise
// the node is destroyed here and an empty relations object is returned, so callers can set
// FBasePath without a null check.
std::unique_ptr<TOORelations> AsRelations(std::unique_ptr<THtXMLNode> Node) {
  auto* r = dynamic_cast<TOORelations*>(Node.get());
  if (!r) return std::make_unique<TOORelations>();
  Node.release();
  return std::unique_ptr<TOORelations>(r);
}

}  // namespace

// ---- Helpers ----

void ParseCellRef(StringView Text, int32_t& Column, int32_t& Row) { ParseCellRefIn(Text, Column, Row); }

THtXMLNode* ChildByLocalName(const THtXMLNode* Node, StringView Name) {
  // A null Node is accepted so that lookups can be chained, as in ThemeColor, where a missing
  // outer element simply gives null at the end. Only direct children are searched, and the first
  // match wins.
  if (!Node) return nullptr;
  for (int32_t i = 0; i < Node->Count(); ++i) {
    THtNode* c = Node->GetNode(i);
    if (!c->Tag().empty() && LocalName(c->Tag()) == Name) return static_cast<THtXMLNode*>(c);
  }
  return nullptr;
}

void AppendXMLText(String& Out, const String& Text) {
  // Text without a carriage return is the usual case and is appended in one piece.
  if (Text.find(u'\r') == String::npos) {
    Out += Text;
    return;
  }
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r') {
      Out += Text[i];
    } else {
      Out += u'\n';
      if (i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    }
  }
}

String CSSFontFamily(const String& Family) {
  String s = u"'";
  for (Char c : Family) {
    // These characters become a hexadecimal escape. The blank after the digits ends the escape;
    // without it a following letter such as B would be read as another digit. A'B gives 'A\27 B'.
    if (c == u'\'' || c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c == u'&') {
      s += u'\\';
      s += rtl::IntToHex(c, 0);
      s += u' ';
    } else if (c < 32) {
      s += u' ';
    } else {
      s += c;
    }
  }
  return s + u"'";
}

String CSSNumber(const String& Value) {
  double v;
  // Infinity and NaN are refused like unreadable text, so the caller leaves the declaration out.
  // At most two decimals are kept: "11.50" gives 11.5.
  if (!rtl::TryStrToFloat(Value, v) || !std::isfinite(v)) return String();
  return rtl::FormatFloat(u"0.##", v);
}

String RGBColorCSS(const String& ARGB) {
  if (ARGB.size() < 6) return String();
  // The last six digits are the colour and a leading alpha pair is dropped: FF336699 gives
  // #336699.
  const String six = ARGB.substr(ARGB.size() - 6);
  return IsHexColorDigits(six) ? u"#" + six : String();
}

// ---- Life ----

TXLSXDocument::TXLSXDocument() = default;
TXLSXDocument::~TXLSXDocument() = default;

TOfficeObject* TXLSXDocument::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException(u"Part index out of range");
  return FParts[size_t(Index)].get();
}

// Refers to the sheet being filled; once loading is done that is the last sheet. Null when there
// is no sheet yet.
TExcelCell* TXLSXDocument::GetCell(int32_t Row, int32_t Column) {
  return FCurrentSheet ? FCurrentSheet->GetCell(Row, Column) : nullptr;
}

void TXLSXDocument::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  FShortFileName = StripPath(FileName);
  LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void TXLSXDocument::LoadFromStream(rtl::TStream& Stream) {
  FStream = &Stream;
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

void TXLSXDocument::LoadDocument() {
  TOODocument::LoadDocument();
  // Without the theme part, ThemeColor finds no scheme and answers its black default.
  if (!FTextOnly) {
    FThemePart = LoadXML(u"xl/theme/theme1.xml");
    FThemeRelations = AsRelations(LoadXML(u"xl/theme/_rels/theme1.xml.rels", &TOORelations::ClassRef));
    FThemeRelations->FBasePath = u"xl/theme/";
  }
  // The presence of the binary workbook part decides the format for the whole package, including
  // how each sheet part is read below.
  FBinary = EntryIndex(u"xl/workbook.bin") >= 0;
  if (FBinary) {
    FMainPart = ReadBinaryPart(u"xl/workbook.bin", &TXLSXDocument::ReadBinaryWorkbook);
    FStylesPart = ReadBinaryPart(u"xl/styles.bin", &TXLSXDocument::ReadBinaryStyles);
    FMainRelations = AsRelations(LoadXML(u"xl/_rels/workbook.bin.rels", &TOORelations::ClassRef));
    ReadBinarySharedStrings();
  } else {
    FMainPart = LoadXML(u"xl/workbook.xml");
    FStylesPart = LoadXML(u"xl/styles.xml");
    FMainRelations = AsRelations(LoadXML(u"xl/_rels/workbook.xml.rels", &TOORelations::ClassRef));
    ReadSharedStrings();
  }
  // These lookups give null when the styles part lacks the element. Only the sheet list is
  // required.
  FNumFmtsNode = ChildByLocalName(FStylesPart.get(), u"numFmts");
  FMainRelations->FBasePath = u"xl/";
  FSheetsNode = ChildByLocalName(FMainPart.get(), u"sheets");
  if (!FSheetsNode) throw EHtOfficeException(u"Sheets node not not found in XLSX");
  if (THtXMLNode* pr = ChildByLocalName(FMainPart.get(), u"workbookPr")) {
    const String d = pr->GetAttribute(u"date1904");
    FDate1904 = d == u"1" || d == u"true";
  }
  if (THtXMLNode* colors = ChildByLocalName(FStylesPart.get(), u"colors"))
    if (THtXMLNode* indexed = ChildByLocalName(colors, u"indexedColors")) ReadCustomPalette(indexed);
  FCellXfsNode = ChildByLocalName(FStylesPart.get(), u"cellXfs");
  FCellStyleXfsNode = ChildByLocalName(FStylesPart.get(), u"cellStyleXfs");
  FFillsNode = ChildByLocalName(FStylesPart.get(), u"fills");
  FFontsNode = ChildByLocalName(FStylesPart.get(), u"fonts");
  FBordersNode = ChildByLocalName(FStylesPart.get(), u"borders");
  // Sheets are read in the order of the sheet list. A sheet whose relation cannot be resolved
  // fails the whole load.
  for (int32_t i = 0; i < FSheetsNode->Count(); ++i) {
    THtNode* child = FSheetsNode->GetNode(i);
    if (child->Tag().empty()) continue;
    const String id = child->GetAttribute(u"r:id");
    const String part = FMainRelations->GetFileName(id);
    if (part.empty()) throw EHtOfficeException(rtl::Format(u"Relation for sheet %s not found", {id}));
    FParts.push_back(std::make_unique<TExcelSheet>(this));
    // The sheet readers work on FCurrentSheet, so it must be set, with its defaults, before the
    // part is read.
    FCurrentSheet = FParts.back().get();
    FCurrentSheet->DefaultColWidth = 64;
    FCurrentSheet->Name = child->GetAttribute(u"name");
    if (FBinary) {
      ReadBinaryPart(part, &TXLSXDocument::ReadBinarySheet);
      FCurrentSheet->Rows.resize(size_t(FCurrentSheet->RowCount));
    } else {
      ReadSheet(part);
    }
    FCurrentSheet->ApplyColumnRanges();
    // Runs after the column ranges have been applied, so that only columns still without a width
    // get the 64 pixel default.
    for (TExcelCol& c : FCurrentSheet->Cols)
      if (c.Width == 0) c.Width = 64;
  }
  for (size_t i = 0; i < FParts.size(); ++i) FParts[i]->Index = int32_t(i);
}

// ---- Shared strings ----

void TXLSXDocument::ReadSharedStrings() {
  const int32_t entry = EntryIndex(u"xl/sharedStrings.xml");
  if (entry < 0) return;
  TBytes bytes;
  ReadEntry(entry, bytes);
  THtmlParser parser(rtl::UTF8ToUTF16(bytes.data(), bytes.size()), true);
  parser.SetCaseSensitive(true);
  // Depth of open elements: the table itself is level 1, its string items are level 2.
  int32_t level = 0;
  size_t used = 0;
  bool sized = false;
  while (parser.NextItem()) {
    if (parser.Tag.empty() || parser.TagType != htIdent) continue;
    if (parser.IsCloseTag) {
      --level;
      continue;
    }
    ++level;
    if (!sized && rtl::EndsStr(u"sst", parser.Tag)) {
      sized = true;
      // The table is sized by the count the part claims, but never beyond what the part can
      // hold: every item takes at least "<si/>".
      int64_t n = rtl::StrToInt64Def(ParserAttr(parser, u"uniqueCount"), 1024);
      // The claimed count is only a starting size. A part of 500 bytes is capped at 101 entries
      // whatever it claims, and the table grows by 16 when more items follow.
      n = std::clamp<int64_t>(n, 0, int64_t(bytes.size() / 5) + 1);
      FSharedStrings.resize(size_t(n));
    } else if (level == 2) {
      if (used >= FSharedStrings.size()) FSharedStrings.resize(FSharedStrings.size() + 16);
      TSharedString& s = FSharedStrings[used++];
      // Must be noted before ReadRichText, which moves the parser on to other items.
      const bool closed = parser.TagClosed;
      s.Text = ReadRichText(parser, s.Rich);
      if (closed) {
        --level;
        continue;
      }
      --level;  // ReadRichText consumed the item's end tag
      continue;
    }
    if (parser.TagClosed) --level;
  }
}

// Builds plain text and markup side by side and picks one at the end. Rich is only ever set to
// true here, so the caller passes it in as false. In text-only mode no run sets it and the result
// is plain text.
String TXLSXDocument::ReadRichText(THtmlParser& Parser, bool& Rich) {
  // The plain text of every t element, and the markup: runs as spans, text outside runs escaped.
  String plain, html;
  // A self-closed item has no end tag, so reading on would consume the next item.
  if (Parser.TagClosed) return plain;
  // Counts open elements with the item itself as 1, so the loop ends on the item's own end tag, or
  // earlier if the input runs out.
  int32_t depth = 1;
  bool bold = false, italic = false, inT = false, inRPr = false, inRun = false, tagOpen = false;
  const bool styled = !FTextOnly;
  // A run's span start tag stays open while its properties add declarations to the style
  // attribute. The first text, or the end of the run, completes it; properties met after that are
  // ignored.
  auto closeTag = [&] {
    if (tagOpen) html += u"\">";
    tagOpen = false;
  };
  while (depth > 0 && Parser.NextItem()) {
    if (IsTextItem(Parser)) {
      if (!inT) continue;
      // Only the piece just appended is escaped into the markup, as plain already holds the text
      // of earlier items.
      const size_t from = plain.size();
      AppendXMLText(plain, Parser.Value);
      if (styled) {
        closeTag();
        html += EscapeHTMLText(plain.substr(from));
      }
      continue;
    }
    if (Parser.Tag.empty() || Parser.TagType != htIdent) continue;
    const StringView name = LocalName(Parser.Tag);
    if (Parser.IsCloseTag) {
      --depth;
      if (name == u"t") inT = false;
      if (name == u"rPr" && inRPr) {
        inRPr = false;
        // A run that names no bold or italic states normal explicitly; otherwise the span would
        // inherit the cell's own bold or italic.
        if (styled && tagOpen) {
          if (!bold) html += u"font-weight:normal;";
          if (!italic) html += u"font-style:normal;";
        }
      }
      if (name == u"r" && inRun) {
        inRun = false;
        closeTag();
        html += u"</span>";
      }
      continue;
    }
    if (!Parser.TagClosed) ++depth;
    if (name == u"t") {
      inT = !Parser.TagClosed;
    } else if (name == u"r") {
      if (styled && !inRun) {
        Rich = true;
        closeTag();
        html += u"<span style=\"";
        tagOpen = true;
        inRun = !Parser.TagClosed;
        bold = italic = false;
        // A self-closed run sends no end tag, so its span is finished here.
        if (!inRun) {
          closeTag();
          html += u"</span>";
        }
      }
    } else if (name == u"rPr") {
      inRPr = !Parser.TagClosed;
    } else if (name == u"rPh") {
      // Phonetic runs are not shown: their subtree is skipped.
      if (!Parser.TagClosed) {
        int32_t d = 1;
        while (d > 0 && Parser.NextItem())
          if (!Parser.Tag.empty() && Parser.TagType == htIdent) {
            if (Parser.IsCloseTag) --d;
            else if (!Parser.TagClosed) ++d;
          }
        // The inner loop has consumed the end tag of this element, so the depth added for it above
        // is taken back.
        --depth;
      }
    } else if (inRPr && styled && tagOpen) {
      const String val = ParserAttr(Parser, u"val");
      if (name == u"sz") {
        const String n = CSSNumber(val);
        if (!n.empty()) html += u"font-size:" + n + u"pt;";
      } else if (name == u"rFont") {
        html += u"font-family:" + EscapeHTMLText(CSSFontFamily(val)) + u";";
      } else if (name == u"b") {
        html += u"font-weight:bold;";
        bold = true;
      } else if (name == u"i") {
        html += u"font-style:italic;";
        italic = true;
      } else if (name == u"color") {
        // An explicit rgb value wins; the theme index is asked only when that gives no colour.
        String c = RGBColorCSS(ParserAttr(Parser, u"rgb"));
        if (c.empty() && Parser.Attributes && Parser.Attributes->Indexof(u"theme") >= 0)
          c = ThemeColor(rtl::StrToIntDef(ParserAttr(Parser, u"theme"), -1));
        if (!c.empty()) html += u"color:" + c + u";";
      }
    }
  }
  // Reached with an open run only when the input ended inside it; the span is closed to keep the
  // markup balanced.
  if (inRun) {
    closeTag();
    html += u"</span>";
  }
  return Rich ? html : plain;
}

// ---- Colours ----

String TXLSXDocument::ThemeColor(int32_t Index) {
  String result = u"#000000";
  if (Index < 0) return result;
  // Theme indexes list light before dark, while the scheme stores dark before light, so the first
  // four swap in pairs: 0 and 1, 2 and 3. Index 0 reads the scheme's second entry.
  if (Index < 4) Index ^= 1;
  THtXMLNode* scheme = ChildByLocalName(ChildByLocalName(FThemePart.get(), u"themeElements"), u"clrScheme");
  THtXMLNode* entry = ElementChild(scheme, Index);
  if (!entry) return result;
  THtXMLNode* value = ElementChild(entry, 0);
  if (!value) return result;
  // System colours carry the concrete colour in lastClr and a name in val; plain colours have only
  // val.
  String v = value->GetAttribute(u"lastClr");
  if (v.empty()) v = value->GetAttribute(u"val");
  if (v == u"windowText") return u"black";
  if (v == u"window") return u"white";
  if (IsHexColorDigits(v)) return u"#" + v;
  if (IsColorName(v)) return v;
  return result;
}

void TXLSXDocument::ReadCustomPalette(THtXMLNode* IndexedColors) {
  for (int32_t i = 0; i < IndexedColors->Count(); ++i) {
    THtNode* c = IndexedColors->GetNode(i);
    if (c->Tag().empty()) continue;
    // Counts stored colours rather than nodes, so text between the elements does not shift the
    // default colour used for an unreadable entry.
    const int32_t position = int32_t(FCustomPalette.size());
    const String rgb = RGBColorCSS(c->GetAttribute(u"rgb"));
    FCustomPalette.push_back(rgb.empty() ? DefaultPaletteColor(position)
                                         : 0xFF000000u | uint32_t(HexToInt(StringView(rgb).substr(1))));
  }
}

String TXLSXDocument::IndexedColor(int32_t Index) {
  if (Index >= 0 && Index < int32_t(FCustomPalette.size())) {
    const uint32_t c = FCustomPalette[size_t(Index)];
    // Zero marks an entry without a colour. Custom colours are stored with the top byte set, so
    // custom black is 0xFF000000 and still gives #000000.
    return c == 0 ? String() : u"#" + rtl::IntToHex(c & 0xFFFFFF, 6);
  }
  return DefaultPaletteColorCSS(Index);
}

// Positions count elements only, not text nodes. The child list is built on the first request and
// kept under the node's address, so a node passed here must outlive the document's use of it and
// must not gain or lose children afterwards.
THtXMLNode* TXLSXDocument::ElementChild(THtXMLNode* Node, int32_t Index) {
  if (!Node || Index < 0) return nullptr;
  size_t k = 0;
  while (k < FChildCacheOwner.size() && FChildCacheOwner[k] != Node) ++k;
  if (k == FChildCacheOwner.size()) {
    FChildCacheOwner.push_back(Node);
    FChildCache.emplace_back();
    for (int32_t i = 0; i < Node->Count(); ++i) {
      THtNode* c = Node->GetNode(i);
      if (!c->Tag().empty()) FChildCache.back().push_back(static_cast<THtXMLNode*>(c));
    }
  }
  const std::vector<THtXMLNode*>& children = FChildCache[k];
  return Index < int32_t(children.size()) ? children[size_t(Index)] : nullptr;
}

// ---- Output ----

String TXLSXDocument::AsHTML() {
  String s;
  for (auto& sheet : FParts) {
    s += u"<div class=\"part sheet\">";
    sheet->AppendHTML(s);
    s += u"</div>";
  }
  return s;
}

String TXLSXDocument::GetHTML() {
  const String css = GetCSS();
  String s;
  if (!css.empty()) s += u"<style>" + css + u"</style>";
  for (auto& sheet : FParts) {
    s += u"<div class=\"part sheet\">";
    sheet->AppendHTML(s);
    s += u"</div>";
  }
  return s;
}

String TXLSXDocument::AsText(const THtTextCallback& Callback) {
  String s;
  for (auto& sheet : FParts) {
    s += sheet->AsText(Callback);
    s += u"\n";
  }
  return s;
}

String TXLSXDocument::GetCSS() {
  String s =
      u".sheet {font-size:11px;min-width:210mm;padding:16px;margin:16px;vertical-align:top;background:white} "
      u".sheettable td{white-space:pre-wrap;position:relative;overflow:hidden;vertical-align: "
      u"bottom;word-break:break-word}.sheettable .xp{white-space:pre;overflow:visible}.sheettable "
      u".xr{text-align:right}.sheettable .xhp{overflow:hidden;white-space:pre}.sheettable "
      u".xhr{text-align:right}.sheettable .xhpr{white-space:pre;text-align:right}.sheettable "
      u".xpr{white-space:pre;overflow:visible;text-align:right}";
  if (!FCellXfsNode) return s;
  TCSSStyleSet style;
  // The class number is the format's position in cellXfs, so the first format becomes .x0. The
  // loop stops at the first position without an element.
  for (int32_t i = 0;; ++i) {
    if (!ElementChild(FCellXfsNode, i)) break;
    // The style set is reused, so it is emptied first; otherwise declarations of one format would
    // carry over into the next.
    style.Clear();
    CellFormatCSS(i, style);
    s += u".sheettable .x" + rtl::IntToStr(i) + u"{" + style.AsString() + u"}\n";
  }
  return s;
}

}  // namespace qv
