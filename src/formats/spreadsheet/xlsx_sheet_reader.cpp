// One worksheet part read with the pull reader into the current sheet: default row height,
// column ranges, rows and cells, merged ranges.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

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
// The same reader works on the decoded text and on the part's UTF-8 bytes; on bytes, only
// ASCII is of the plain shape, so every text it keeps is its own decoding.

template <class C>
using TView = std::basic_string_view<C>;

// A view that spells the ASCII name Name.
template <class C>
bool Is(TView<C> A, std::string_view Name) {
  if (A.size() != Name.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != C(Name[i])) return false;
  return true;
}

template <class C>
struct TPlainAttr {
  TView<C> Name, Value;
};

template <class C>
struct TPlainTag {
  TView<C> Name;
  TPlainAttr<C> Attrs[12];
  int32_t Count = 0;
  bool Closed = false;
  // The attribute of each name of the reader's known list, by its place in that list; -1 when absent.
  int8_t Known[4] = {-1, -1, -1, -1};
  bool GetKnown(int32_t Place, TView<C>& Out) const {
    if (Known[Place] < 0) return false;
    Out = Attrs[Known[Place]].Value;
    return true;
  }
};

template <class C>
bool IsBlankChar(C c) {
  return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r');
}

template <class C>
bool IsPlainNameChar(C c) {
  if constexpr (sizeof(C) == 1) return uint8_t(c) < 128 && HtmlTagCharClass[uint8_t(c)] == 1;
  else return c < 256 && HtmlTagCharClass[c] == 1;
}

// A character a plain value or text may hold as it stands: no control character, and on bytes
// ASCII only.
template <class C>
bool IsPlainTextChar(C c) {
  if constexpr (sizeof(C) == 1) return uint8_t(c) >= 0x20 && uint8_t(c) < 0x80;
  else return c >= 0x20;
}

// The characters up to U+00FF at which a quoted value's plain run stops: the quotes, '&', '<',
// control characters, and on bytes everything past ASCII.
constexpr std::array<bool, 256> MakeValueStops(bool Bytes) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = c < 0x20 || (Bytes && c >= 0x80);
  t[size_t('"')] = t[size_t('\'')] = t[size_t('&')] = t[size_t('<')] = true;
  return t;
}
inline constexpr std::array<bool, 256> ByteValueStops = MakeValueStops(true);
inline constexpr std::array<bool, 256> CharValueStops = MakeValueStops(false);

template <class C>
bool IsValueStop(C c) {
  if constexpr (sizeof(C) == 1) return ByteValueStops[uint8_t(c)];
  else return c < 256 && CharValueStops[c];
}

template <class C>
const C* SkipBlankChars(const C* at, const C* end) {
  while (at < end && IsBlankChar(*at)) ++at;
  return at;
}

template <class C, class D>
inline bool SameIgnoringCase(TView<C> A, TView<D> B) {
  if (A.size() != B.size()) return false;
  if (A.empty()) return true;
  // Most names differ in their first character.
  if (rtl::AsciiLower(Char(A[0])) != rtl::AsciiLower(Char(B[0]))) return false;
  for (size_t i = 1; i < A.size(); ++i)
    if (rtl::AsciiLower(Char(A[i])) != rtl::AsciiLower(Char(B[i]))) return false;
  return true;
}

// Reads the start tag at At ('<' and a name without prefix): its name and attributes, and where
// the names of Known (at most four) stand among them. Null when it is not of the plain shape: a
// name of another spelling for one of Known, a repeated attribute, a value holding a reference
// or a control character, too many attributes.
template <class C>
const C* ReadPlainTag(const C* at, const C* end, TPlainTag<C>& Tag, std::initializer_list<std::string_view> Known) {
  if (at >= end || *at != C('<')) return nullptr;
  const C* name = ++at;
  while (at < end && IsPlainNameChar(*at)) {
    if (*at == C(':')) return nullptr;
    ++at;
  }
  if (at == name) return nullptr;
  Tag.Name = TView<C>(name, size_t(at - name));
  Tag.Count = 0;
  Tag.Closed = false;
  for (int8_t& k : Tag.Known) k = -1;
  for (;;) {
    const C* gap = at;
    at = SkipBlankChars(at, end);
    if (at >= end) return nullptr;
    if (*at == C('>')) return at + 1;
    if (*at == C('/')) {
      if (at + 1 >= end || at[1] != C('>')) return nullptr;
      Tag.Closed = true;
      return at + 2;
    }
    if (at == gap || Tag.Count == 12) return nullptr;
    const C* an = at;
    while (at < end && IsPlainNameChar(*at)) ++at;
    if (at == an || at >= end || *at != C('=')) return nullptr;
    const TView<C> aname(an, size_t(at - an));
    ++at;
    if (at >= end || (*at != C('"') && *at != C('\''))) return nullptr;
    const C quote = *at++;
    const C* av = at;
    for (;;) {
      while (at < end && !IsValueStop(*at)) ++at;
      if (at >= end) return nullptr;
      if (*at == quote) break;
      // The other quote stands in the value as it is; anything else at a stop is not plain.
      if (*at != C('"') && *at != C('\'')) return nullptr;
      ++at;
    }
    // A name spelt otherwise than one of Known is not plain; one spelt as it is has its place.
    int32_t place = -1, k = 0;
    for (std::string_view known : Known) {
      if (known.size() == aname.size()) {
        if (Is(aname, known)) {
          place = k;
          break;
        }
        if (SameIgnoringCase(aname, known)) return nullptr;
      }
      ++k;
    }
    if (place >= 0 && place < 4) {
      // No other name can repeat a known one: those spelt otherwise were refused.
      if (Tag.Known[place] >= 0) return nullptr;
      Tag.Known[place] = int8_t(Tag.Count);
    } else {
      // Names of another length cannot match: most attributes are told apart by that alone.
      for (int32_t i = 0; i < Tag.Count; ++i)
        if (Tag.Attrs[i].Name.size() == aname.size() && SameIgnoringCase(Tag.Attrs[i].Name, aname)) return nullptr;
    }
    Tag.Attrs[Tag.Count++] = {aname, TView<C>(av, size_t(at - av))};
    ++at;
  }
}

// The start tag of a cell in the shape workbooks are written with: "<c", then r, s and t in that
// order, each optional, each after one space with a double-quoted plain value, then ">" or "/>".
// It reads as ReadPlainTag reads such a tag; null for any other shape, which ReadPlainTag then
// reads from the same place.
template <class C>
const C* ReadCommonCellTag(const C* at, const C* end, TPlainTag<C>& Tag) {
  if (end - at < 3 || at[0] != C('<') || at[1] != C('c')) return nullptr;
  Tag.Name = TView<C>(at + 1, 1);
  Tag.Count = 0;
  Tag.Closed = false;
  for (int8_t& k : Tag.Known) k = -1;
  at += 2;
  static constexpr char kNames[3] = {'r', 's', 't'};
  for (int32_t place = 0; place < 3; ++place) {
    if (end - at < 4 || at[0] != C(' ') || at[1] != C(kNames[place]) || at[2] != C('=') || at[3] != C('"')) continue;
    const C* value = at + 4;
    const C* p = value;
    while (p < end && !IsValueStop(*p)) ++p;
    if (p >= end || *p != C('"')) return nullptr;
    Tag.Known[place] = int8_t(Tag.Count);
    Tag.Attrs[Tag.Count++] = {TView<C>(at + 1, 1), TView<C>(value, size_t(p - value))};
    at = p + 1;
  }
  if (at < end && *at == C('>')) return at + 1;
  if (end - at >= 2 && at[0] == C('/') && at[1] == C('>')) {
    Tag.Closed = true;
    return at + 2;
  }
  return nullptr;
}

// The end tag "</Name>" at At; null when something else stands there.
template <class C, class N>
const C* ReadPlainEndTag(const C* at, const C* end, const N& Name) {
  if (end - at < ptrdiff_t(Name.size() + 3) || at[0] != C('<') || at[1] != C('/')) return nullptr;
  for (size_t i = 0; i < Name.size(); ++i)
    if (at[2 + i] != C(Name[i])) return nullptr;
  if (at[2 + Name.size()] != C('>')) return nullptr;
  return at + Name.size() + 3;
}

// Text up to the next '<'; null when it holds a reference or a control character, or (when
// Trimmed) starts or ends with a blank.
template <class C>
const C* ReadPlainText(const C* at, const C* end, TView<C>& Text, bool Trimmed) {
  const C* from = at;
  while (at < end && *at != C('<')) {
    if (*at == C('&') || !IsPlainTextChar(*at)) return nullptr;
    ++at;
  }
  if (at >= end) return nullptr;
  Text = TView<C>(from, size_t(at - from));
  if (Trimmed && !Text.empty() && (IsBlankChar(Text.front()) || IsBlankChar(Text.back()))) return nullptr;
  return at;
}

template <class C>
struct TPlainCell {
  TPlainTag<C> Tag;
  bool HasValue = false;
  TView<C> Value;
  // Room for the tags inside the cell, made once for all cells.
  TPlainTag<C> Child, Inner;
};

// One cell element at At; null when it is not of the plain shape.
template <class C>
const C* ReadPlainCell(const C* at, const C* end, TPlainCell<C>& Cell) {
  const C* common = ReadCommonCellTag(at, end, Cell.Tag);
  at = common ? common : ReadPlainTag(at, end, Cell.Tag, {"r", "s", "t"});
  if (!at || !Is(Cell.Tag.Name, "c")) return nullptr;
  Cell.HasValue = false;
  Cell.Value = TView<C>();
  if (Cell.Tag.Closed) return at;
  TPlainTag<C>& child = Cell.Child;
  for (;;) {
    at = SkipBlankChars(at, end);
    if (at + 1 >= end || *at != C('<')) return nullptr;
    if (at[1] == C('/')) return ReadPlainEndTag(at, end, std::string_view("c"));
    at = ReadPlainTag(at, end, child, {});
    if (!at) return nullptr;
    if (Is(child.Name, "v")) {
      Cell.HasValue = true;
      Cell.Value = TView<C>();
      if (child.Closed) continue;
      at = ReadPlainText(at, end, Cell.Value, true);
      if (!at || !(at = ReadPlainEndTag(at, end, std::string_view("v")))) return nullptr;
    } else if (Is(child.Name, "is")) {
      // One t element, its text as it stands.
      Cell.HasValue = false;
      Cell.Value = TView<C>();
      if (child.Closed) continue;
      at = SkipBlankChars(at, end);
      TPlainTag<C>& t = Cell.Inner;
      at = ReadPlainTag(at, end, t, {});
      if (!at || !Is(t.Name, "t")) return nullptr;
      if (!t.Closed) {
        at = ReadPlainText(at, end, Cell.Value, true);
        if (!at || !(at = ReadPlainEndTag(at, end, std::string_view("t")))) return nullptr;
      }
      at = SkipBlankChars(at, end);
      if (!(at = ReadPlainEndTag(at, end, std::string_view("is")))) return nullptr;
    } else if (!child.Closed) {
      // Another child (a formula, say) with text only is passed over.
      TView<C> text;
      at = ReadPlainText(at, end, text, false);
      if (!at || !(at = ReadPlainEndTag(at, end, child.Name))) return nullptr;
    }
  }
}

// Whether the attribute at Place of the known list is "1" or "true".
template <class C>
bool IsTrueValue(const TPlainTag<C>& Tag, int32_t Place) {
  TView<C> v;
  return Tag.GetKnown(Place, v) && (Is(v, "1") || Is(v, "true"));
}

// The text of a plain view: on bytes it is ASCII, each byte one character.
template <class C>
String Wide(TView<C> V) {
  if constexpr (sizeof(C) == 1) return String(V.begin(), V.end());
  else return String(V);
}

// A style attribute's index: short digit runs as they stand, anything else as the runtime reads it.
template <class C>
int32_t StyleIndexOf(TView<C> Style) {
  if (!Style.empty() && Style.size() <= 9 &&
      std::all_of(Style.begin(), Style.end(), [](C c) { return c >= C('0') && c <= C('9'); })) {
    int32_t s = 0;
    for (C c : Style) s = s * 10 + (c - C('0'));
    return s;
  }
  if constexpr (sizeof(C) == 1) return rtl::StrToIntDef(Wide(Style), 0);
  else return rtl::StrToIntDef(Style, 0);
}

// The value kind a type attribute names: b, e and n by their first letter, "s" shared strings.
template <class C>
TExcelDataType TypeOf(TView<C> T) {
  if (T.empty()) return edUnknown;
  if (T[0] == C('b')) return edBoolean;
  if (T[0] == C('e')) return edError;
  if (T[0] == C('n')) return edNumber;
  if (T.size() == 1 && T[0] == C('s')) return edString;
  return edUnknown;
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
    StoreCell(cell, col, hasStyle, hasStyle ? StyleIndexOf(StringView(style)) : 0, TypeOf(StringView(t)), !t.empty(),
              value, rich, hasValue);
  }
}

void TXLSXDocument::StoreCell(TExcelCell* cell, int32_t col, bool HasStyle, int32_t Style, TExcelDataType type,
                              bool Typed, String& value, bool rich, bool hasValue) {
  TExcelSheet* sheet = FCurrentSheet;
  int32_t numFmtId = 0;
  if (!FTextOnly) {
    int32_t s = 0;
    if (HasStyle) s = Style;
    else if (col < int32_t(sheet->Cols.size())) s = sheet->Cols[size_t(col)].XF;
    cell->XF = int16_t(s >= 0 && s <= 32767 ? s : 0);
    if (cell->XF != -1) numFmtId = CellNumFmtId(cell->XF);
  }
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
  const bool numeric = type == edNumber || (type == edUnknown && !Typed);
  if (type == edBoolean) {
    value = value == u"0" ? u"FALSE" : value == u"1" ? u"TRUE" : value;
  } else if (numFmtId != 0 && !rich && numeric) {
    value = FormatNumber(value, numFmtId);
    cell->DataType = numFmtId <= MaxBuiltInFormatId ? BuiltInFormatType(numFmtId) : edString;
  } else if (IsDigits(value) && !rich) {
    cell->DataType = edNumber;
  } else if (!rich && type != edError) {
    double v;
    if (PlainDecimalValue(value, v)) {
      // The general picture gives the text back as it stands.
      cell->DataType = edNumber;
      cell->Value = v;
      cell->Text = std::move(value);
      return;
    }
    String shown;
    if (GeneralDecimalText(value, shown)) {
      value = std::move(shown);
      cell->DataType = edNumber;
    } else if (rtl::TryStrToFloat(value, v) && std::isfinite(v) && value.find_first_of(u"0123456789") != String::npos) {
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
    // What the general picture wrote is mostly a plain decimal, whose value needs no float parsing.
    if (PlainDecimalValue(value, v)) cell->Value = v;
    else cell->Value = rtl::TryStrToFloat(value, v) && std::isfinite(v) ? v : FastStrToFloat(value);
  }
  cell->Text = std::move(value);
}

template <class C>
const C* TXLSXDocument::ReadPlainRowsIn(const C* at, const C* end, TPlainRowsState& State) {
  TExcelSheet* sheet = FCurrentSheet;
  TPlainTag<C> rowTag;
  TPlainCell<C> cell;
  State.Limit = false;
  State.MidRow = false;
  for (;;) {
    at = SkipBlankChars(at, end);
    const C* next = ReadPlainTag(at, end, rowTag, {"r", "hidden", "customHeight", "ht"});
    if (!next || !Is(rowTag.Name, "row")) break;
    TView<C> v;
    int32_t r;
    const int32_t index = rowTag.GetKnown(0, v) && rtl::TryStrToInt(Wide(v), r) ? r - 1 : State.RowIndex + 1;
    // Hidden rows and rows beyond the sheet are passed over by the parser.
    if (IsTrueValue(rowTag, 1) || index < 0 || index >= MaxSheetRows) break;
    State.RowIndex = index;
    State.Any = true;
    State.Largest = std::max(State.Largest, State.RowIndex);
    if (State.RowIndex >= sheet->RowCount) sheet->SetRowCount(State.RowIndex + 1);
    if (IsTrueValue(rowTag, 2)) {
      double ht;
      if (rowTag.GetKnown(3, v) && rtl::TryStrToFloat(Wide(v), ht) && std::isfinite(ht) && ht >= 0)
        sheet->Rows[size_t(State.RowIndex)].Height = uint16_t(std::min<double>(rtl::Round(ht * 15 * 96 / 72), 65535));
    }
    at = next;
    if (!rowTag.Closed) {
      const int32_t first = State.RowIndex;
      if (first > 0 && sheet->Rows[size_t(first)].Cells.empty())
        sheet->Rows[size_t(first)].Cells.reserve(std::min<size_t>(sheet->Rows[size_t(first) - 1].Cells.size(), 1024));
      int32_t column = -1;
      for (;;) {
        at = SkipBlankChars(at, end);
        if (const C* after = ReadPlainEndTag(at, end, std::string_view("row"))) {
          at = after;
          break;
        }
        const C* after = ReadPlainCell(at, end, cell);
        if (!after) {
          // The rest of the row goes through the parser.
          State.MidRow = true;
          State.Column = column;
          State.FirstRow = first;
          return at;
        }
        at = after;
        int32_t col = column + 1, row = State.RowIndex;
        if (cell.Tag.GetKnown(0, v)) ParseCellRefIn(v, col, row);
        TExcelCell* target = nullptr;
        std::vector<TExcelCell>& cells = sheet->Rows[size_t(State.RowIndex)].Cells;
        if (row == State.RowIndex && col == int32_t(cells.size()) && col < MaxSheetColumns) {
          // The next cell of the row: what GetCell does, without looking for the row.
          target = &cells.emplace_back();
          if (col >= int32_t(sheet->Cols.size())) sheet->GrowCols(col + 1);
          sheet->MaxCol = std::max(sheet->MaxCol, col);
        } else if (col >= 0 && row >= 0) {
          target = sheet->GetCell(row, col);
        }
        if (!target) continue;
        column = col;
        State.RowIndex = row;
        State.Largest = std::max(State.Largest, row);
        TView<C> style, type;
        const bool hasStyle = cell.Tag.GetKnown(1, style);
        cell.Tag.GetKnown(2, type);
        String value = Wide(cell.Value);
        StoreCell(target, col, hasStyle, hasStyle ? StyleIndexOf(style) : 0, TypeOf(type), !type.empty(), value, false,
                  cell.HasValue);
      }
      std::vector<TExcelCell>& cells = sheet->Rows[size_t(first)].Cells;
      if (cells.capacity() > cells.size()) cells.shrink_to_fit();
    }
    if (State.Largest > FMaxElements) {
      State.Limit = true;
      break;
    }
  }
  return at;
}

// Ends a row the plain reader left to the parser mid-way.
void TXLSXDocument::FinishPlainRow(THtmlParser& p, TPlainRowsState& State) {
  ReadCells(p, State.RowIndex, State.Largest, State.Column);
  std::vector<TExcelCell>& cells = FCurrentSheet->Rows[size_t(State.FirstRow)].Cells;
  if (cells.capacity() > cells.size()) cells.shrink_to_fit();
}

bool TXLSXDocument::ReadPlainRows(THtmlParser& p, int32_t& RowIndex, int32_t& Largest, bool& Any) {
  THTMLTokenizer& tokenizer = *p.Tokenizer;
  TStringParser& text = *tokenizer.FParser;
  // The parser must stand just after a tag, with nothing of the next item read.
  if (p.RepeatCurrent || tokenizer.FInTag || tokenizer.FEof || text.p <= text.s.data() || text.p[-1] != u'>')
    return false;
  TPlainRowsState state{RowIndex, Largest, Any};
  for (;;) {
    text.p = ReadPlainRowsIn<Char>(text.p, text.pend, state);
    if (!state.MidRow) break;
    FinishPlainRow(p, state);
    if (state.Largest > FMaxElements) {
      state.Limit = true;
      break;
    }
  }
  RowIndex = state.RowIndex;
  Largest = state.Largest;
  Any = state.Any;
  return state.Limit;
}

namespace {

// Where the sheet data element starts in a worksheet part, when everything before it can be read
// on its own: its start tag stands outside every other tag and inside the root element only,
// after elements that are all closed, with no comment, section or declaration before it. npos
// otherwise (the part is then read whole).
size_t SheetDataStart(const uint8_t* d, size_t n) {
  static constexpr std::string_view kTag = "<sheetData";
  int64_t depth = 0;
  size_t i = 0;
  while (i < n) {
    if (d[i] != '<') {
      ++i;
      continue;
    }
    if (i + 1 >= n || d[i + 1] == '!') return std::string_view::npos;
    if (n - i > kTag.size() && std::memcmp(d + i, kTag.data(), kTag.size()) == 0) {
      const uint8_t c = d[i + kTag.size()];
      if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
        return depth == 1 ? i : std::string_view::npos;
    }
    const bool close = d[i + 1] == '/', instruction = d[i + 1] == '?';
    size_t j = i + 1;
    uint8_t quote = 0;
    for (; j < n; ++j) {
      const uint8_t c = d[j];
      if (c == '<') return std::string_view::npos;
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (j >= n) return std::string_view::npos;
    if (!instruction) {
      if (close) --depth;
      else if (d[j - 1] != '/') ++depth;
    }
    if (depth < 0) return std::string_view::npos;
    i = j + 1;
  }
  return std::string_view::npos;
}

}  // namespace

// A worksheet's sheet data is most of its part: when the part allows, the rows are read from the
// UTF-8 bytes themselves and only what comes before them and after the plain rows is decoded for
// the parser.
void TXLSXDocument::ReadSheet(const String& PartName) {
  TExcelSheet* sheet = FCurrentSheet;
  const int32_t entry = EntryIndex(PartName);
  if (!sheet || entry < 0) return;
  TBytes bytes;
  ReadEntry(entry, bytes);
  bool spansReset = false;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t start = SheetDataStart(data, bytes.size());
  if (start == std::string_view::npos) {
    THtmlParser p(rtl::UTF8ToUTF16(bytes.data(), bytes.size()), true);
    bytes = TBytes();
    p.SetCaseSensitive(true);
    ReadSheetItems(p, PartName, spansReset);
    return;
  }
  {
    THtmlParser head(rtl::UTF8ToUTF16(bytes.data(), start), true);
    head.SetCaseSensitive(true);
    ReadSheetItems(head, PartName, spansReset);
  }
  const char* at = reinterpret_cast<const char*>(data + start);
  const char* end = reinterpret_cast<const char*>(data + bytes.size());
  TPlainTag<char> tag;
  const char* rows = ReadPlainTag(at, end, tag, {});
  if (!rows || tag.Closed) {
    // The parser reads the sheet data and the rest.
    THtmlParser p(rtl::UTF8ToUTF16(std::string_view(at, size_t(end - at))), true);
    bytes = TBytes();
    p.SetCaseSensitive(true);
    ReadSheetItems(p, PartName, spansReset);
    return;
  }
  TPlainRowsState state;
  at = ReadPlainRowsIn<char>(rows, end, state);
  THtmlParser p(rtl::UTF8ToUTF16(std::string_view(at, size_t(end - at))), true);
  bytes = TBytes();
  p.SetCaseSensitive(true);
  if (state.MidRow) {
    FinishPlainRow(p, state);
    if (state.Largest > FMaxElements) state.Limit = true;
  }
  if (state.Limit) {
    while (NextChild(p)) SkipElement(p);
  } else {
    ReadSheetData(p, state);
  }
  EndSheetData(state);
  ReadSheetItems(p, PartName, spansReset);
}

void TXLSXDocument::ReadSheetData(THtmlParser& p, TPlainRowsState& State) {
  TExcelSheet* sheet = FCurrentSheet;
  for (;;) {
    if (ReadPlainRows(p, State.RowIndex, State.Largest, State.Any)) {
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
    State.RowIndex = HasAttr(p, u"r") && rtl::TryStrToInt(Attr(p, u"r"), r) ? r - 1 : State.RowIndex + 1;
    if (IsTrueAttr(Attr(p, u"hidden")) || State.RowIndex < 0 || State.RowIndex >= MaxSheetRows) {
      SkipElement(p);
      continue;
    }
    State.Any = true;
    State.Largest = std::max(State.Largest, State.RowIndex);
    if (State.RowIndex >= sheet->RowCount) sheet->SetRowCount(State.RowIndex + 1);
    if (IsTrueAttr(Attr(p, u"customHeight"))) {
      double ht;
      if (rtl::TryStrToFloat(Attr(p, u"ht"), ht) && std::isfinite(ht) && ht >= 0)
        sheet->Rows[size_t(State.RowIndex)].Height = uint16_t(std::min<double>(rtl::Round(ht * 15 * 96 / 72), 65535));
    }
    if (!p.TagClosed) ReadRow(p, State.RowIndex, State.Largest);
    if (State.Largest > FMaxElements) {
      // The rest of the sheet data is passed over.
      while (NextChild(p)) SkipElement(p);
      break;
    }
  }
}

void TXLSXDocument::EndSheetData(const TPlainRowsState& State) {
  // The rows the data reached decide the row count.
  const int32_t count = State.Any ? State.Largest + 1 : 0;
  FCurrentSheet->Rows.resize(size_t(count));
  FCurrentSheet->RowCount = count;
}

void TXLSXDocument::ReadSheetItems(THtmlParser& p, const String& PartName, bool& spansReset) {
  TExcelSheet* sheet = FCurrentSheet;
  while (p.NextItem()) {
    if (!IsElement(p) || p.IsCloseTag) continue;
    const StringView tag = Local(p.Tag);
    // Conditional formats in a row apply together, before anything else touches the cells.
    if (tag != u"conditionalFormatting") ApplyConditionalChecks();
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
      TPlainRowsState state;
      ReadSheetData(p, state);
      EndSheetData(state);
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
  ApplyConditionalChecks();
}

}  // namespace qv
