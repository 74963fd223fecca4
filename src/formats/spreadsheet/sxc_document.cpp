/*
 * Turns the content.xml of a zipped spreadsheet into tables of cells, and those tables into HTML.
 * Loading finds the body and the automatic styles before it walks the table elements, because
 * columns and rows look up their widths and heights in those styles. ReadTable passes a row
 * element to ReadRow and lets RepeatRow copy it, and both measure what they create against the
 * table's counter FCells, which GetCell advances as it grows a row. Writing needs nothing but the
 * filled Rows and Columns: it trims the empty end of both and leaves out hidden columns and cells
 * that a span covers.
 */
#include "formats/spreadsheet/sxc_document.h"

#include <algorithm>
#include <cmath>

#include "markup/html_tree_builder.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TSXCConverter, TOODocument)

namespace {

constexpr float SXCColumnWidth = 120;

// Looks at direct children only. A null Node answers null, so a lookup in a part that has no root
// needs no test of its own.
THtXMLNode* Child(const THtXMLNode* Node, StringView Tag) {
  if (!Node) return nullptr;
  for (int32_t i = 0; i < Node->Count(); ++i) {
    THtXMLNode* c = Node->GetNode(i);
    if (c->Tag() == Tag) return c;
  }
  return nullptr;
}

// Nodes with an empty tag are passed over, so text between the tags is not mistaken for the
// properties element of a style.
THtXMLNode* FirstElement(const THtXMLNode* Node) {
  if (!Node) return nullptr;
  for (int32_t i = 0; i < Node->Count(); ++i) {
    THtXMLNode* c = Node->GetNode(i);
    if (!c->Tag().empty()) return c;
  }
  return nullptr;
}

// A count attribute: 1 when absent, no positive integer, or 0; at most Limit.
int32_t CountAttr(const THtXMLNode* Node, const String& Name, int32_t Limit) {
  // An absent attribute gives 1 whatever Limit is, so callers make sure that at least one place is
  // left or cut the result themselves.
  if (!Node->HasAttribute(Name)) return 1;
  int64_t v;
  if (!rtl::TryStrToInt64(rtl::Trim(Node->GetAttribute(Name)), v) || v < 1) return 1;
  return int32_t(std::min<int64_t>(v, Limit));
}

// Everything up to the space character is blank, tabs and line feeds included; a no-break space
// counts as content.
bool IsBlank(const String& S) {
  for (Char c : S)
    if (c > u' ') return false;
  return true;
}

// The text of a cell: its paragraphs, joined with line feeds.
String CellText(THtXMLNode* Cell) {
  String s;
  // A flag rather than a test for empty text, so that an empty first paragraph keeps its line: the
  // paragraphs "" and "a" give a line feed and "a".
  bool first = true;
  for (int32_t i = 0; i < Cell->Count(); ++i) {
    THtXMLNode* p = Cell->GetNode(i);
    if (p->Tag() != u"text:p") continue;
    if (!first) s += u'\n';
    first = false;
    s += p->TextContent();
  }
  return s;
}

}  // namespace

bool SXCLengthPixels(const String& Text, double& Pixels) {
  static const struct {
    const char16_t* Unit;
    double PerInch;
  } units[] = {{u"inch", 1}, {u"in", 1}, {u"cm", 2.54}, {u"mm", 25.4}, {u"pt", 72}, {u"pc", 6}, {u"px", 96}};
  const String t = rtl::Trim(Text);
  // The unit has to follow something, so a bare "cm" matches nothing, and units are compared
  // case-sensitively. "2.54cm" leaves 2.54, and 2.54 * 96 / 2.54 is 96 pixels.
  for (const auto& u : units) {
    const String unit = u.Unit;
    if (t.size() <= unit.size() || t.compare(t.size() - unit.size(), unit.size(), unit) != 0) continue;
    double v;
    // A matching unit settles the answer: if its number is unreadable, negative or above a
    // million, no other unit is tried and Pixels stays untouched. The upper bound also keeps the
    // rounded pixels within 32 bits, as 1e6 inches are 96,000,000.
    if (!rtl::TryStrToFloat(rtl::Trim(StringView(t).substr(0, t.size() - unit.size())), v) || !std::isfinite(v) ||
        v < 0 || v > 1e6)
      return false;
    Pixels = v * 96 / u.PerInch;
    return true;
  }
  return false;
}

// ---- The document ----

void TSXCConverter::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  FShortFileName = StripPath(FileName);
  LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void TSXCConverter::LoadFromStream(rtl::TStream& Stream) {
  FStream = &Stream;
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

TOfficeObject* TSXCConverter::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException(u"Part index out of range");
  // FTables keeps ownership; the caller gets a plain pointer into it.
  return FTables[size_t(Index)].get();
}

THtXMLNode* TSXCConverter::AutomaticStyle(const String& Name) const {
  if (!FAutomaticStylesNode || Name.empty()) return nullptr;
  for (int32_t i = 0; i < FAutomaticStylesNode->Count(); ++i) {
    THtXMLNode* s = FAutomaticStylesNode->GetNode(i);
    // The first style with the name wins; whether it was meant for a column, a row or a cell is
    // not compared.
    if (!s->Tag().empty() && s->GetAttribute(u"style:name") == Name) return s;
  }
  return nullptr;
}

void TSXCConverter::LoadDocument() {
  TOODocument::LoadDocument();
  FContentNode = LoadXML(u"content.xml");
  FStylesPart = LoadXML(u"styles.xml");
  // Both pointers lead into the tree that FContentNode owns and are valid only as long as that
  // tree. The styles have to be found before the first ReadTable call, which reads them through
  // AutomaticStyle.
  FBodyNode = Child(FContentNode.get(), u"office:body");
  FAutomaticStylesNode = Child(FContentNode.get(), u"office:automatic-styles");
  if (!FBodyNode) return;
  for (int32_t i = 0; i < FBodyNode->Count(); ++i) {
    THtXMLNode* n = FBodyNode->GetNode(i);
    // Tables are taken both directly from the body and from an office:spreadsheet element inside
    // it.
    if (n->Tag() == u"table:table") {
      ReadTable(n);
    } else if (n->Tag() == u"office:spreadsheet") {
      for (int32_t k = 0; k < n->Count(); ++k)
        if (n->GetNode(k)->Tag() == u"table:table") ReadTable(n->GetNode(k));
    }
  }
}

void TSXCConverter::ReadTable(THtXMLNode* Table) {
  FTables.push_back(std::make_unique<TSXCTable>(this));
  // The reference stays good even if FTables grows, since the vector holds pointers and the table
  // itself does not move.
  TSXCTable& t = *FTables.back();
  t.Name = Table->GetAttribute(u"table:name");
  int32_t row = 0;
  // Columns and rows, also inside their groups (header columns and rows, column and row groups).
  auto read = [&](auto&& self, THtXMLNode* Parent, int32_t Depth) -> void {
    for (int32_t i = 0; i < Parent->Count(); ++i) {
      THtXMLNode* n = Parent->GetNode(i);
      const String& tag = n->Tag();
      if (tag == u"table:table-column") {
        const int32_t first = int32_t(t.Columns.size());
        // Cuts the repeat to the columns still free: with two left, a repeat of 5 adds 2, and with
        // none left the element is skipped.
        const int32_t count = std::min(CountAttr(n, u"table:number-columns-repeated", MaxSheetColumns),
                                       MaxSheetColumns - first);
        if (count <= 0) continue;
        // The default stands unless the style exists and its first element has a readable column
        // width.
        float width = SXCColumnWidth;
        if (THtXMLNode* style = AutomaticStyle(n->GetAttribute(u"table:style-name"))) {
          double px;
          if (SXCLengthPixels(FirstElement(style) ? FirstElement(style)->GetAttribute(u"style:column-width") : String(),
                              px))
            width = float(rtl::Round(px));
        }
        t.Columns.resize(size_t(first + count), TExcelCol{width, 0, -1});
      } else if (tag == u"table:table-row") {
        if (row >= MaxSheetRows) continue;
        // The row limit tested just before leaves at least 1 for the count.
        const int32_t repeat = CountAttr(n, u"table:number-rows-repeated", MaxSheetRows - row);
        if (t.ReadRow(n, row) && repeat > 1) t.RepeatRow(row, repeat - 1);
        // The row number moves on by the full repeat even if nothing was copied, so later rows
        // keep their places: a blank row 4 repeated 1000 times puts the next one at 1004.
        row += repeat;
      } else if (Depth < 8 && (tag == u"table:table-header-columns" || tag == u"table:table-columns" ||
                               tag == u"table:table-column-group" || tag == u"table:table-header-rows" ||
                               tag == u"table:table-rows" || tag == u"table:table-row-group")) {
        // Groups share the row counter and the column list, so their content continues the
        // numbering. Depth bounds the recursion: eight levels of groups are entered, and a group
        // inside the eighth is passed over with all it holds.
        self(self, n, Depth + 1);
      }
    }
  };
  // The lambda cannot name itself, so it receives itself as its first argument.
  read(read, Table, 0);
}

String TSXCConverter::AsHTML() {
  // The pre-wrap rule makes the line feeds that CellText puts between paragraphs show as line
  // breaks.
  String s = u"<style> body {font-size: 11px;} td {white-space: pre-wrap} </style> ";
  for (auto& t : FTables) s += t->AsHTML();
  // Without a table: the head of an empty one.
  if (FTables.empty())
    s += u"<table style=\"border-collapse: collapse; table-layout: fixed;width:0px;\"><colgroup><col "
         u"width=\"50\"/></colgroup></table>";
  return s;
}

// ---- Tables ----

THtOfficeDocument* TSXCTable::Document() { return FOwner; }

// The pointer holds only until the row or the row list grows again. The cell budget is not tested
// here; callers do that before they ask for many cells.
TExcelCell* TSXCTable::GetCell(int32_t Row, int32_t Column) {
  if (Row < 0 || Column < 0 || Row >= MaxSheetRows || Column >= MaxSheetColumns) return nullptr;
  if (int32_t(Rows.size()) <= Row) Rows.resize(size_t(Row) + 1);
  std::vector<TExcelCell>& cells = Rows[size_t(Row)].Cells;
  if (int32_t(cells.size()) <= Column) {
    // Counts the cells that fill the gap as well: asking an empty row for column 9 adds 10.
    FCells += Column + 1 - int64_t(cells.size());
    cells.resize(size_t(Column) + 1);
  }
  if (int32_t(Columns.size()) <= Column) Columns.resize(size_t(Column) + 1, TExcelCol{SXCColumnWidth, 0, -1});
  return &cells[size_t(Column)];
}

bool TSXCTable::ReadRow(THtXMLNode* Row, int32_t Index) {
  // The entry is made even for a blank row, so that it can carry a height.
  if (int32_t(Rows.size()) <= Index) Rows.resize(size_t(Index) + 1);
  if (THtXMLNode* style = FOwner->AutomaticStyle(Row->GetAttribute(u"table:style-name")))
    if (style->GetAttribute(u"style:use-optimal-row-height") != u"true") {
      double px = 0;
      THtXMLNode* props = FirstElement(style);
      if (props && SXCLengthPixels(props->GetAttribute(u"style:row-height"), px) && px > 0)
        Rows[size_t(Index)].SetHeight(int32_t(std::min<double>(rtl::Round(px), 4000)));
    }
  bool content = false;
  int32_t c = -1;
  for (int32_t i = 0; i < Row->Count() && c + 1 < MaxSheetColumns; ++i) {
    THtXMLNode* cellNode = Row->GetNode(i);
    if (cellNode->Tag().empty()) continue;
    const int32_t first = c + 1;
    // c is the last column the element takes. With c at 2 and a repeat of 3, first is 3 and c
    // becomes 5. Any element with a tag counts, covered cells too, which keeps the following cells
    // in their columns.
    c = first + CountAttr(cellNode, u"table:number-columns-repeated", MaxSheetColumns - first) - 1;
    const String text = CellText(cellNode);
    const int32_t colSpan = CountAttr(cellNode, u"table:number-columns-spanned", MaxSheetColumns - first);
    const int32_t rowSpan = CountAttr(cellNode, u"table:number-rows-spanned", MaxSheetRows - Index);
    // A span makes the row count as content even without text, because its cell and the covered
    // marks must exist for the writer.
    if (colSpan > 1 || rowSpan > 1) {
      TExcelCell* cell = GetCell(Index, first);
      if (!cell) continue;
      content = true;
      // The spans are set before the loop below, since its GetCell calls may resize this row and
      // leave the pointer dangling.
      cell->ColSpan = uint16_t(std::min(colSpan, 65535));
      cell->RowSpan = rowSpan;
      // The covered cells, within the budget: beyond it the spans stay and the writer still
      // leaves out what they cover.
      const int64_t area = int64_t(colSpan) * rowSpan;
      if (area <= MaxSXCCells - FCells)
        for (int32_t r = Index; r < Index + rowSpan; ++r)
          for (int32_t k = first; k < first + colSpan; ++k)
            if (r != Index || k != first)
              if (TExcelCell* covered = GetCell(r, k)) covered->Merged = 1;
    }
    // Empty cells create nothing: only text is written out.
    if (text.empty()) continue;
    // A repeat that does not fit the remaining budget ends the row; the cells read so far stay.
    if (int64_t(c - first + 1) > MaxSXCCells - FCells) break;
    content = true;
    // GetCell hands back a cell that exists already, so a covered mark set by a span from a row
    // above survives while the text is filled in.
    for (int32_t k = first; k <= c; ++k)
      if (TExcelCell* cell = GetCell(Index, k)) cell->Text = text;
  }
  return content;
}

void TSXCTable::RepeatRow(int32_t From, int32_t Count) {
  if (From < 0 || From >= int32_t(Rows.size())) return;
  const int64_t cells = int64_t(Rows[size_t(From)].Cells.size());
  Count = std::min(Count, MaxSheetRows - 1 - From);
  // Only whole rows are copied: with 100 cells left and 30 in the row, three copies are made. An
  // exhausted budget gives 0 or less, and the method returns.
  if (cells > 0) Count = int32_t(std::min<int64_t>(Count, (MaxSXCCells - FCells) / cells));
  if (Count <= 0) return;
  // The list grows once, before the loop, so the references taken inside it stay valid.
  if (int32_t(Rows.size()) < From + 1 + Count) Rows.resize(size_t(From) + 1 + size_t(Count));
  for (int32_t k = 1; k <= Count; ++k) {
    TExcelRow& row = Rows[size_t(From + k)];
    // A row a span reached keeps its covered marks; the copy fills in the rest.
    const std::vector<TExcelCell>& source = Rows[size_t(From)].Cells;
    if (row.Cells.size() < source.size()) row.Cells.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      const uint8_t merged = row.Cells[i].Merged;
      row.Cells[i] = source[i];
      row.Cells[i].Merged |= merged;
    }
    row.Height = Rows[size_t(From)].Height;
    // Counts the full width of the source, also where a span had created some of the cells, so the
    // counter may run ahead of the cells that exist.
    FCells += cells;
  }
}

bool TSXCTable::ColumnHidden(int32_t Column) const {
  return Column >= 0 && Column < int32_t(Columns.size()) && Columns[size_t(Column)].Hidden != 0;
}

// Column must be 0 or more. A cell with an XF counts as used even if its text is blank, whereas a
// covered mark alone does not.
bool TSXCTable::IsColumnEmpty(int32_t Column) const {
  for (const TExcelRow& row : Rows)
    if (Column < int32_t(row.Cells.size())) {
      const TExcelCell& cell = row.Cells[size_t(Column)];
      if (!IsBlank(cell.Text) || cell.XF != -1) return false;
    }
  return true;
}

bool TSXCTable::IsRowEmpty(int32_t Row) const {
  // A row outside the list counts as empty, and text in a hidden column does not keep a row.
  if (Row < 0 || Row >= int32_t(Rows.size())) return true;
  const std::vector<TExcelCell>& cells = Rows[size_t(Row)].Cells;
  for (size_t c = 0; c < cells.size(); ++c)
    if (!ColumnHidden(int32_t(c)) && (!IsBlank(cells[c].Text) || !cells[c].AnchorHTML().empty())) return false;
  return true;
}

String TSXCTable::AsHTML() {
  // Trailing columns that are hidden or empty are dropped, but column 0 stays. Without columns
  // lastCol is -1 and the loops over columns do not run.
  int32_t lastCol = int32_t(Columns.size()) - 1;
  while (lastCol > 0 && (ColumnHidden(lastCol) || IsColumnEmpty(lastCol))) --lastCol;
  String s = u"<h2 class=\"sheetname\">" + EscapeHTMLText(Name) + u"</h2>";
  s += u"<table style=\"border-collapse: collapse; table-layout: fixed;width:0px;\"><colgroup><col width=\"50\"/>";
  for (int32_t c = 0; c <= lastCol; ++c)
    if (!ColumnHidden(c)) s += u"<col width=\"" + rtl::IntToStr(rtl::Round(Columns[size_t(c)].Width)) + u"\"/>";
  s += u"</colgroup>";
  const int32_t rowCount = int32_t(Rows.size());
  int32_t lastRow = rowCount - 1;
  while (lastRow > 0 && IsRowEmpty(lastRow)) --lastRow;
  // One row after the last used one is kept if there is one: with ten rows and text down to index
  // 4, indexes 0 to 5 are written. Without rows this stays -1.
  lastRow = std::min(rowCount - 1, lastRow + 1);
  for (int32_t r = 0; r <= lastRow; ++r) {
    // A few cells far apart would otherwise pad out billions of empty cells.
    if (size_t(s.size()) > MaxSheetHTMLChars) break;
    TExcelRow& row = Rows[size_t(r)];
    s += u"<tr ";
    if (row.GetHeight() != 0) s += u"style=\"height: " + rtl::IntToStr(row.GetHeight()) + u"px\"";
    s += u">";
    s += u"<td style=\"font-size: 10px; color: gray\">" + rtl::IntToStr(r + 1) + u"</td>";
    const int32_t lastCell = int32_t(row.Cells.size()) - 1;
    for (int32_t c = 0; c <= std::min(lastCol, lastCell); ++c) {
      const TExcelCell& cell = row.Cells[size_t(c)];
      // A covered cell gets no element, as the rowspan or colspan of its anchor already fills the
      // place; another one would push the row to the right.
      if (ColumnHidden(c) || cell.Merged) continue;
      s += u"<td ";
      if (cell.RowSpan > 1) s += u" rowspan=\"" + rtl::IntToStr(cell.RowSpan) + u"\"";
      if (cell.ColSpan > 1) s += u" colspan=\"" + rtl::IntToStr(cell.ColSpan) + u"\"";
      s += u">" + EscapeHTMLText(cell.Text) + u"</td>";
    }
    // A row holds cells only up to its last created one, so the rest is padded: with lastCol 5 and
    // two cells, columns 2 to 5 get empty ones.
    for (int32_t c = lastCell + 1; c <= lastCol; ++c)
      if (!ColumnHidden(c)) s += u"<td></td>";
    s += u"</tr>";
  }
  s += u"</table>";
  return s;
}

}  // namespace qv
