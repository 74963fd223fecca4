// One worksheet part read with the pull reader into the current sheet: default row height,
// column ranges, rows and cells, merged ranges.
#include <algorithm>
#include <cmath>

#include "formats/spreadsheet/number_formats.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "foundation/number_routines.h"
#include "markup/html_parser.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

StringView Local(StringView Tag) {
  const size_t p = Tag.rfind(u':');
  return p == StringView::npos ? Tag : Tag.substr(p + 1);
}

bool IsElement(const THtmlParser& P) { return !P.Tag.empty() && P.TagType == htIdent; }

bool IsTextItem(const THtmlParser& P) {
  return P.Tag.empty() &&
         (P.TagType == htIdent || P.TagType == htSpace || P.TagType == htString || P.TagType == htCData);
}

String Attr(const THtmlParser& P, StringView Name) { return P.Attributes ? P.Attributes->GetAttribute(Name) : String(); }
bool HasAttr(const THtmlParser& P, StringView Name) { return P.Attributes && P.Attributes->Indexof(Name) >= 0; }
bool IsTrueAttr(const String& V) { return V == u"1" || V == u"true"; }

// Reads past the end of the element whose start tag the parser stands on.
void SkipElement(THtmlParser& P) {
  if (P.TagClosed) return;
  int32_t depth = 1;
  while (depth > 0 && P.NextItem())
    if (IsElement(P)) {
      if (P.IsCloseTag) --depth;
      else if (!P.TagClosed) ++depth;
    }
}

// Moves to the next child start tag of the element being read; false at the element's end. The
// caller reads each child to its end, or passes it over with SkipElement.
bool NextChild(THtmlParser& P) {
  while (P.NextItem())
    if (IsElement(P)) return !P.IsCloseTag;
  return false;
}

// The text of the element whose start tag the parser stands on, read to its end.
String ElementText(THtmlParser& P) {
  String s;
  if (P.TagClosed) return s;
  int32_t depth = 1;
  while (depth > 0 && P.NextItem()) {
    if (IsTextItem(P)) {
      if (depth == 1) AppendXMLText(s, P.Value);
    } else if (IsElement(P)) {
      if (P.IsCloseTag) --depth;
      else if (!P.TagClosed) ++depth;
    }
  }
  return s;
}

bool IsDigits(const String& S) {
  if (S.empty()) return false;
  for (Char c : S)
    if (c < u'0' || c > u'9') return false;
  return true;
}



// ---- The plain shape of sheet data, read straight from the text ----
// Most sheet data is rows of cells whose attributes are plain values and whose children are a
// value or an inline string of one run. Such rows are read from the characters themselves;
// the first tag of any other shape (references, comments, sections, prefixed names, blanks
// around values, anything unexpected) is left to the pull parser, which reads it as before.

struct TPlainAttr {
  StringView Name, Value;
};

struct TPlainTag {
  StringView Name;
  TPlainAttr Attrs[12];
  int32_t Count = 0;
  bool Closed = false;
  // The value of an attribute; false when absent.
  bool Get(StringView AName, StringView& Out) const {
    for (int32_t i = 0; i < Count; ++i)
      if (Attrs[i].Name == AName) {
        Out = Attrs[i].Value;
        return true;
      }
    return false;
  }
};

bool IsBlankChar(Char c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsPlainNameChar(Char c) { return c < 256 && HtmlTagCharClass[c] == 1; }

const Char* SkipBlankChars(const Char* at, const Char* end) {
  while (at < end && IsBlankChar(*at)) ++at;
  return at;
}

bool SameIgnoringCase(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (rtl::AsciiLower(A[i]) != rtl::AsciiLower(B[i])) return false;
  return true;
}

// Reads the start tag at At ('<' and a name without prefix): its name and attributes. Null
// when it is not of the plain shape: a name of another spelling for one of Known, a repeated
// attribute, a value holding a reference or a control character, too many attributes.
const Char* ReadPlainTag(const Char* at, const Char* end, TPlainTag& Tag, std::initializer_list<StringView> Known) {
  if (at >= end || *at != u'<') return nullptr;
  const Char* name = ++at;
  while (at < end && IsPlainNameChar(*at)) {
    if (*at == u':') return nullptr;
    ++at;
  }
  if (at == name) return nullptr;
  Tag.Name = StringView(name, size_t(at - name));
  Tag.Count = 0;
  Tag.Closed = false;
  for (;;) {
    const Char* gap = at;
    at = SkipBlankChars(at, end);
    if (at >= end) return nullptr;
    if (*at == u'>') return at + 1;
    if (*at == u'/') {
      if (at + 1 >= end || at[1] != u'>') return nullptr;
      Tag.Closed = true;
      return at + 2;
    }
    if (at == gap || Tag.Count == 12) return nullptr;
    const Char* an = at;
    while (at < end && IsPlainNameChar(*at)) ++at;
    if (at == an || at >= end || *at != u'=') return nullptr;
    const StringView aname(an, size_t(at - an));
    ++at;
    if (at >= end || (*at != u'"' && *at != u'\'')) return nullptr;
    const Char quote = *at++;
    const Char* av = at;
    while (at < end && *at != quote) {
      if (*at == u'&' || *at == u'<' || *at < 0x20) return nullptr;
      ++at;
    }
    if (at >= end) return nullptr;
    // Names of another length cannot match: most attributes are told apart by that alone.
    for (int32_t i = 0; i < Tag.Count; ++i)
      if (Tag.Attrs[i].Name.size() == aname.size() && SameIgnoringCase(Tag.Attrs[i].Name, aname)) return nullptr;
    for (StringView k : Known)
      if (k.size() == aname.size() && aname != k && SameIgnoringCase(aname, k)) return nullptr;
    Tag.Attrs[Tag.Count++] = {aname, StringView(av, size_t(at - av))};
    ++at;
  }
}

// The end tag "</Name>" at At; null when something else stands there.
const Char* ReadPlainEndTag(const Char* at, const Char* end, StringView Name) {
  if (end - at < ptrdiff_t(Name.size() + 3) || at[0] != u'<' || at[1] != u'/') return nullptr;
  if (StringView(at + 2, Name.size()) != Name || at[2 + Name.size()] != u'>') return nullptr;
  return at + Name.size() + 3;
}

// Text up to the next '<'; null when it holds a reference or a control character, or (when
// Trimmed) starts or ends with a blank.
const Char* ReadPlainText(const Char* at, const Char* end, StringView& Text, bool Trimmed) {
  const Char* from = at;
  while (at < end && *at != u'<') {
    if (*at == u'&' || *at < 0x20) return nullptr;
    ++at;
  }
  if (at >= end) return nullptr;
  Text = StringView(from, size_t(at - from));
  if (Trimmed && !Text.empty() && (IsBlankChar(Text.front()) || IsBlankChar(Text.back()))) return nullptr;
  return at;
}

struct TPlainCell {
  TPlainTag Tag;
  bool HasValue = false;
  StringView Value;
};

// One cell element at At; null when it is not of the plain shape.
const Char* ReadPlainCell(const Char* at, const Char* end, TPlainCell& Cell) {
  at = ReadPlainTag(at, end, Cell.Tag, {u"r", u"s", u"t"});
  if (!at || Cell.Tag.Name != u"c") return nullptr;
  Cell.HasValue = false;
  Cell.Value = StringView();
  if (Cell.Tag.Closed) return at;
  TPlainTag child;
  for (;;) {
    at = SkipBlankChars(at, end);
    if (at + 1 >= end || *at != u'<') return nullptr;
    if (at[1] == u'/') return ReadPlainEndTag(at, end, u"c");
    at = ReadPlainTag(at, end, child, {});
    if (!at) return nullptr;
    if (child.Name == u"v") {
      Cell.HasValue = true;
      Cell.Value = StringView();
      if (child.Closed) continue;
      at = ReadPlainText(at, end, Cell.Value, true);
      if (!at || !(at = ReadPlainEndTag(at, end, u"v"))) return nullptr;
    } else if (child.Name == u"is") {
      // One t element, its text as it stands.
      Cell.HasValue = false;
      Cell.Value = StringView();
      if (child.Closed) continue;
      at = SkipBlankChars(at, end);
      TPlainTag t;
      at = ReadPlainTag(at, end, t, {});
      if (!at || t.Name != u"t") return nullptr;
      if (!t.Closed) {
        at = ReadPlainText(at, end, Cell.Value, true);
        if (!at || !(at = ReadPlainEndTag(at, end, u"t"))) return nullptr;
      }
      at = SkipBlankChars(at, end);
      if (!(at = ReadPlainEndTag(at, end, u"is"))) return nullptr;
    } else if (!child.Closed) {
      // Another child (a formula, say) with text only is passed over.
      StringView text;
      at = ReadPlainText(at, end, text, false);
      if (!at || !(at = ReadPlainEndTag(at, end, child.Name))) return nullptr;
    }
  }
}

bool IsTrueValue(const TPlainTag& Tag, StringView Name) {
  StringView v;
  return Tag.Get(Name, v) && (v == u"1" || v == u"true");
}

}  // namespace

// The cells of one row, from its start tag to its end. A cell without a reference takes the next
// column of the row; a cell's own row replaces the row index for it and the cells after it.
void TXLSXDocument::ReadRow(THtmlParser& p, int32_t& RowIndex, int32_t& Largest) {
  TExcelSheet* sheet = FCurrentSheet;
  int32_t column = -1;
  // A row is likely as long as the one above: its cells are allocated once, and what is left
  // over is given back when the row ends.
  const int32_t first = RowIndex;
  if (first > 0 && sheet->Rows[size_t(first)].Cells.empty())
    sheet->Rows[size_t(first)].Cells.reserve(std::min<size_t>(sheet->Rows[size_t(first) - 1].Cells.size(), 1024));
  ReadCells(p, RowIndex, Largest, column);
  std::vector<TExcelCell>& cells = sheet->Rows[size_t(first)].Cells;
  if (cells.capacity() > cells.size()) cells.shrink_to_fit();
}

void TXLSXDocument::ReadCells(THtmlParser& p, int32_t& RowIndex, int32_t& Largest, int32_t& column) {
  TExcelSheet* sheet = FCurrentSheet;
  while (NextChild(p)) {
    if (Local(p.Tag) != u"c") {
      SkipElement(p);
      continue;
    }
    int32_t col = column + 1, row = RowIndex;
    if (HasAttr(p, u"r")) ParseCellRef(Attr(p, u"r"), col, row);
    TExcelCell* cell = col >= 0 && row >= 0 ? sheet->GetCell(row, col) : nullptr;
    if (!cell) {
      SkipElement(p);
      continue;
    }
    column = col;
    RowIndex = row;
    Largest = std::max(Largest, row);
    const bool hasStyle = HasAttr(p, u"s");
    const String style = hasStyle ? Attr(p, u"s") : String();
    const String t = Attr(p, u"t");
    String value;
    bool rich = false, hasValue = false;
    if (!p.TagClosed)
      while (NextChild(p)) {
        const StringView child = Local(p.Tag);
        if (child == u"v") {
          hasValue = true;
          value = ElementText(p);
        } else if (child == u"is") {
          value = ReadRichText(p, rich);
          hasValue = false;
        } else {
          SkipElement(p);
        }
      }
    StoreCell(cell, col, hasStyle, style, t, value, rich, hasValue);
  }
}

void TXLSXDocument::StoreCell(TExcelCell* cell, int32_t col, bool HasStyle, StringView Style, StringView t,
                              String& value, bool rich, bool hasValue) {
  TExcelSheet* sheet = FCurrentSheet;
  int32_t numFmtId = 0;
  if (!FTextOnly) {
    int32_t s = 0;
    if (HasStyle) s = rtl::StrToIntDef(Style, 0);
    else if (col < int32_t(sheet->Cols.size())) s = sheet->Cols[size_t(col)].XF;
    cell->XF = int16_t(s >= 0 && s <= 32767 ? s : 0);
    if (cell->XF != -1) numFmtId = CellNumFmtId(cell->XF);
  }
  TExcelDataType type = edUnknown;
  if (!t.empty() && t[0] == u'b') type = edBoolean;
  else if (!t.empty() && t[0] == u'e') type = edError;
  else if (!t.empty() && t[0] == u'n') type = edNumber;
  else if (t == u"s") type = edString;
  cell->DataType = type;
  if (hasValue && type == edString) {
    int64_t index;
    String shared;
    if (rtl::TryStrToInt64(value, index) && index >= 0 && index < int64_t(FSharedStrings.size())) {
      TSharedString& entry = FSharedStrings[size_t(index)];
      shared = entry.Text;
      rich = entry.Rich;
      if (FTextOnly) entry = TSharedString();
    }
    value = std::move(shared);
  }
  cell->IsHTML = rich;
  if (value.empty()) return;
  // Number formats apply to numbers only: text, booleans and errors keep their text.
  const bool numeric = type == edNumber || (type == edUnknown && t.empty());
  if (type == edBoolean) {
    value = value == u"0" ? u"FALSE" : value == u"1" ? u"TRUE" : value;
  } else if (numFmtId != 0 && !rich && numeric) {
    value = FormatNumber(value, numFmtId);
    cell->DataType = numFmtId <= MaxBuiltInFormatId ? BuiltInFormatType(numFmtId) : edString;
  } else if (IsDigits(value) && !rich) {
    cell->DataType = edNumber;
  } else if (!rich && type != edError) {
    double v;
    if (rtl::TryStrToFloat(value, v) && std::isfinite(v) && value.find_first_of(u"0123456789") != String::npos) {
      value = rtl::FormatFloat(u"0.#####", v);
      cell->DataType = edNumber;
    }
  }
  if (cell->DataType == edNumber) {
    double v;
    // Up to 15 digits the integer is exact in a double, so it needs no float parsing.
    if (value.size() <= 15 && IsDigits(value)) {
      int64_t n = 0;
      for (Char c : value) n = n * 10 + (c - u'0');
      cell->Value = double(n);
      cell->Text = std::move(value);
      return;
    }
    cell->Value = rtl::TryStrToFloat(value, v) && std::isfinite(v) ? v : FastStrToFloat(value);
  }
  cell->Text = std::move(value);
}

bool TXLSXDocument::ReadPlainRows(THtmlParser& p, int32_t& RowIndex, int32_t& Largest, bool& Any) {
  THTMLTokenizer& tokenizer = *p.Tokenizer;
  TStringParser& text = *tokenizer.FParser;
  // The parser must stand just after a tag, with nothing of the next item read.
  if (p.RepeatCurrent || tokenizer.FInTag || tokenizer.FEof || text.p <= text.s.data() || text.p[-1] != u'>')
    return false;
  TExcelSheet* sheet = FCurrentSheet;
  const Char* end = text.pend;
  const Char* at = text.p;
  TPlainTag rowTag;
  TPlainCell cell;
  bool limit = false;
  for (;;) {
    at = SkipBlankChars(at, end);
    const Char* next = ReadPlainTag(at, end, rowTag, {u"r", u"hidden", u"customHeight", u"ht"});
    if (!next || rowTag.Name != u"row") break;
    StringView v;
    int32_t r;
    const int32_t index = rowTag.Get(u"r", v) && rtl::TryStrToInt(v, r) ? r - 1 : RowIndex + 1;
    // Hidden rows and rows beyond the sheet are passed over by the parser.
    if (IsTrueValue(rowTag, u"hidden") || index < 0 || index >= MaxSheetRows) break;
    RowIndex = index;
    Any = true;
    Largest = std::max(Largest, RowIndex);
    if (RowIndex >= sheet->RowCount) sheet->SetRowCount(RowIndex + 1);
    if (IsTrueValue(rowTag, u"customHeight")) {
      double ht;
      if (rowTag.Get(u"ht", v) && rtl::TryStrToFloat(v, ht) && std::isfinite(ht) && ht >= 0)
        sheet->Rows[size_t(RowIndex)].Height = uint16_t(std::min<double>(rtl::Round(ht * 15 * 96 / 72), 65535));
    }
    at = next;
    if (!rowTag.Closed) {
      const int32_t first = RowIndex;
      if (first > 0 && sheet->Rows[size_t(first)].Cells.empty())
        sheet->Rows[size_t(first)].Cells.reserve(std::min<size_t>(sheet->Rows[size_t(first) - 1].Cells.size(), 1024));
      int32_t column = -1;
      for (;;) {
        at = SkipBlankChars(at, end);
        if (const Char* after = ReadPlainEndTag(at, end, u"row")) {
          at = after;
          break;
        }
        const Char* after = ReadPlainCell(at, end, cell);
        if (!after) {
          // The rest of the row goes through the parser.
          text.p = at;
          ReadCells(p, RowIndex, Largest, column);
          at = text.p;
          break;
        }
        at = after;
        int32_t col = column + 1, row = RowIndex;
        if (cell.Tag.Get(u"r", v)) ParseCellRef(v, col, row);
        TExcelCell* target = col >= 0 && row >= 0 ? sheet->GetCell(row, col) : nullptr;
        if (!target) continue;
        column = col;
        RowIndex = row;
        Largest = std::max(Largest, row);
        StringView style, type;
        const bool hasStyle = cell.Tag.Get(u"s", style);
        cell.Tag.Get(u"t", type);
        String value(cell.Value);
        StoreCell(target, col, hasStyle, style, type, value, false, cell.HasValue);
      }
      std::vector<TExcelCell>& cells = sheet->Rows[size_t(first)].Cells;
      if (cells.capacity() > cells.size()) cells.shrink_to_fit();
    }
    if (Largest > FMaxElements) {
      limit = true;
      break;
    }
  }
  text.p = at;
  return limit;
}

void TXLSXDocument::ReadSheet(const String& PartName) {
  TExcelSheet* sheet = FCurrentSheet;
  const int32_t entry = EntryIndex(PartName);
  if (!sheet || entry < 0) return;
  TBytes bytes;
  ReadEntry(entry, bytes);
  THtmlParser p(rtl::UTF8ToUTF16(bytes.data(), bytes.size()), true);
  bytes = TBytes();
  p.SetCaseSensitive(true);
  bool spansReset = false;
  while (p.NextItem()) {
    if (!IsElement(p) || p.IsCloseTag) continue;
    const StringView tag = Local(p.Tag);
    if (tag == u"sheetView") {
      SkipElement(p);
    } else if (tag == u"sheetFormatPr") {
      double h;
      if (rtl::TryStrToFloat(Attr(p, u"defaultRowHeight"), h) && std::isfinite(h) && h > 0 && h < 4096)
        sheet->DefaultRowHeight = int32_t(rtl::Round(h * 96 / 72));
    } else if (tag == u"cols") {
      if (p.TagClosed) continue;
      while (NextChild(p)) {
        TExcelColumnRange r;
        r.First = rtl::StrToIntDef(Attr(p, u"min"), 0) - 1;
        r.Last = rtl::StrToIntDef(Attr(p, u"max"), 0) - 1;
        double w = 0;
        if (rtl::TryStrToFloat(Attr(p, u"width"), w) && std::isfinite(w) && w > 0 && w < 65536) r.Width = float(w * 7);
        r.Hidden = IsTrueAttr(Attr(p, u"hidden"));
        r.XF = rtl::StrToIntDef(Attr(p, u"style"), 0);
        sheet->ColumnRanges.push_back(r);
        SkipElement(p);
      }
    } else if (tag == u"sheetData") {
      if (p.TagClosed) continue;
      int32_t largest = 0, rowIndex = -1;
      bool any = false;
      for (;;) {
        if (ReadPlainRows(p, rowIndex, largest, any)) {
          while (NextChild(p)) SkipElement(p);
          break;
        }
        if (!NextChild(p)) break;
        if (Local(p.Tag) != u"row") {
          SkipElement(p);
          continue;
        }
        // A row without a number follows the previous one.
        int32_t r;
        rowIndex = HasAttr(p, u"r") && rtl::TryStrToInt(Attr(p, u"r"), r) ? r - 1 : rowIndex + 1;
        if (IsTrueAttr(Attr(p, u"hidden")) || rowIndex < 0 || rowIndex >= MaxSheetRows) {
          SkipElement(p);
          continue;
        }
        any = true;
        largest = std::max(largest, rowIndex);
        if (rowIndex >= sheet->RowCount) sheet->SetRowCount(rowIndex + 1);
        if (IsTrueAttr(Attr(p, u"customHeight"))) {
          double ht;
          if (rtl::TryStrToFloat(Attr(p, u"ht"), ht) && std::isfinite(ht) && ht >= 0)
            sheet->Rows[size_t(rowIndex)].Height = uint16_t(std::min<double>(rtl::Round(ht * 15 * 96 / 72), 65535));
        }
        if (!p.TagClosed) ReadRow(p, rowIndex, largest);
        if (largest > FMaxElements) {
          // The rest of the sheet data is passed over.
          while (NextChild(p)) SkipElement(p);
          break;
        }
      }
      // The rows the data reached decide the row count.
      const int32_t count = any ? largest + 1 : 0;
      sheet->Rows.resize(size_t(count));
      sheet->RowCount = count;
    } else if (tag == u"mergeCells") {
      if (FTextOnly || p.TagClosed) {
        SkipElement(p);
        continue;
      }
      if (!spansReset) {
        spansReset = true;
        for (TExcelRow& row : sheet->Rows)
          for (TExcelCell& c : row.Cells) {
            c.ColSpan = 0;
            c.RowSpan = 0;
            c.Merged = 0;
          }
      }
      while (NextChild(p)) {
        const String ref = Attr(p, u"ref");
        SkipElement(p);
        const size_t colon = ref.find(u':');
        int32_t c1, r1, c2, r2;
        ParseCellRef(StringView(ref).substr(0, colon), c1, r1);
        if (colon == String::npos) {
          c2 = c1, r2 = r1;
        } else {
          ParseCellRef(StringView(ref).substr(colon + 1), c2, r2);
        }
        if (c1 >= 0 && c2 >= 0) sheet->MergeRange(r1, c1, r2, c2, true);
      }
    } else if (tag == u"dimension") {
      const String ref = Attr(p, u"ref");
      const size_t colon = ref.find(u':');
      int32_t c, r;
      ParseCellRef(colon == String::npos ? StringView(ref) : StringView(ref).substr(colon + 1), c, r);
      // The extent grows the columns only: the rows come from the data.
      if (c >= 0) sheet->GrowCols(c + 1);
    } else if (tag == u"drawing") {
      const String id = Attr(p, u"r:id");
      SkipElement(p);
      ReadSheetDrawing(PartName, id);
    } else if (tag == u"conditionalFormatting") {
      if (FTextOnly) SkipElement(p);
      else ReadConditionalFormatting(p);
    } else if (tag == u"extLst") {
      SkipElement(p);
    }
  }
}

}  // namespace qv
