/*
 * Holds one spreadsheet sheet in memory and writes it out as an HTML table or as tab-separated
 * text. Rows, cells and columns grow on demand as cells are asked for, and the record readers fill
 * column formats, merged ranges and page setup from raw bytes. A merge puts its spans on the top
 * left cell and marks the others, within budgets shared by the whole sheet. Both writers first
 * find the last column and row worth writing, then walk the rows from the top, skipping hidden,
 * marked and spanned cells. Column ranges and merges therefore have to be in place before the
 * output is made.
 */
#include "formats/spreadsheet/excel_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "markup/escape_tables.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Reads a little-endian 16-bit value, so the bytes 34 12 give 0x1234. Nothing is checked here: the
// caller makes sure that at + 1 lies inside the data.
uint16_t Word(const uint8_t* d, size_t at) { return uint16_t(d[at] | (d[at + 1] << 8)); }

// The decimal digits of v, written at the end of Room.
StringView Digits(int64_t v, char16_t (&Room)[24]) {
  // Filled from the back, since division yields the last digit first. The returned view points
  // into Room, so it is good only as long as the caller's array lives.
  char16_t* p = Room + 24;
  // Negating in unsigned arithmetic keeps the smallest int64_t valid, whose positive counterpart
  // does not fit the signed type.
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  // The body runs at least once, so 0 comes out as "0" and not as an empty view.
  do {
    *--p = char16_t(u'0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = u'-';
  return StringView(p, size_t(Room + 24 - p));
}

void AddInt(String& s, int64_t v) {
  char16_t room[24];
  s += Digits(v, room);
}

// One row's HTML, written into a buffer that the rows reuse and then appended to the sheet's text
// at once: each piece only checks for room.
class TRowText {
 public:
  // Only the length goes back to zero; the buffer keeps its size, so later rows seldom allocate.
  void Clear() { FEnd = 0; }
  template <size_t N>
  void Lit(const char16_t (&Text)[N]) {
    // N counts the literal's closing zero, which is not copied: the request is one character more
    // than the N - 1 that are added.
    Room(N);
    std::memcpy(FBuf.data() + FEnd, Text, (N - 1) * sizeof(char16_t));
    FEnd += N - 1;
  }
  void Add(StringView Text) {
    Room(Text.size());
    if (!Text.empty()) std::memcpy(FBuf.data() + FEnd, Text.data(), Text.size() * sizeof(char16_t));
    FEnd += Text.size();
  }
  void Add(Char C) {
    Room(1);
    FBuf[FEnd++] = C;
  }
  void Int(int64_t V) {
    char16_t room[24];
    Add(Digits(V, room));
  }
  // Text that needs no reference as it stands, the rest through the markup writer's escape.
  void Escaped(const String& Text) {
    // The first character that is 0x100 or above, or flagged in the table, sends the whole text
    // through the escape. Nothing has been added by then, so no part is written twice.
    for (Char c : Text)
      if (c >= 0x100 || TextEscapeExtra[c] != 0) {
        Add(EscapeHTMLText(Text));
        return;
      }
    Add(Text);
  }
  void AppendTo(String& S) const { S.append(FBuf.data(), FEnd); }

 private:
  void Room(size_t More) {
    // The vector's size is the room and FEnd the length in use. Growth at least doubles, so a long
    // row is not copied again for each piece; the first request, of 5 characters say, makes room
    // for 4101.
    if (FEnd + More > FBuf.size()) FBuf.resize(std::max(FBuf.size() * 2, FEnd + More + 4096));
  }
  std::vector<char16_t> FBuf;
  size_t FEnd = 0;
};

// A literal of known length.
template <size_t N>
void Lit(String& s, const char16_t (&Text)[N]) {
  s.append(Text, N - 1);
}

const char16_t* const PaperSizes[36] = {
    u"8.5in 11in",  u"8.5in 11in",  u"11in 17in",   u"17in 11in",     u"8.5in 14in",      u"5.5in 8.5in",
    u"7.25in 10.5in", u"A3",        u"A4",          u"A4",            u"A5",              u"250mm 354mm",
    u"182mm 257mm", u"8.5in 13in",  u"215mm 275mm", u"10in 14in",     u"11in 17in",       u"8.5in 11in",
    u"3.875in 8.875in", u"4.125in 9.5in", u"4.5in 10.375in", u"4in 11in", u"5in 11.5in", u"432mm 559mm",
    u"559mm 864mm", u"864mm 1118mm", u"110mm 220mm", u"162mm 229mm",  u"324mm 458mm",     u"229mm 324mm",
    u"114mm 162mm", u"114mm 229mm", u"250mm 353mm", u"176mm 250mm",   u"176mm 125mm",     u"110mm 230mm"};

// The rows down to which a merged range written above covers each column, so that the cells
// under a span are passed over whether or not the range marked them.
class TSpanCover {
 public:
  // -1 stands for a column that no span covers, as it is below every row number.
  explicit TSpanCover(int32_t Columns) : FUntil(size_t(std::max(Columns, 0)), -1) {}
  // The answer is right only while rows are visited from top to bottom, because a column keeps
  // just the lowest row reached and not where the span began.
  bool Covered(int32_t Row, int32_t Col) const { return Col < int32_t(FUntil.size()) && FUntil[size_t(Col)] >= Row; }
  // The cell at (Row, Col) was written with its spans.
  void Add(int32_t Row, int32_t Col, const TExcelCell& Cell) {
    // Covered has to be asked before this call: afterwards the cell's own position counts as
    // covered too. A cell at row 2, column 1 with RowSpan 3 and ColSpan 2 sets columns 1 and 2 to
    // row 4, so both are passed over in rows 3 and 4, and column 2 also in row 2.
    if (Cell.ColSpan <= 1 && Cell.RowSpan <= 1) return;
    const int32_t until = Row + std::max(Cell.RowSpan, 1) - 1;
    const int32_t last = std::min(Col + std::max(int32_t(Cell.ColSpan), 1) - 1, int32_t(FUntil.size()) - 1);
    // The larger row wins, so a short span cannot cut off a longer one that overlaps it.
    for (int32_t k = Col; k <= last; ++k) FUntil[size_t(k)] = std::max(FUntil[size_t(k)], until);
  }

 private:
  std::vector<int32_t> FUntil;
};

}  // namespace

// Codes count from 1, so code 9 reads entry 8, "A4"; a code outside 1 to 36 gives an empty string.
String PaperSizeName(int32_t Code) { return Code >= 1 && Code <= 36 ? String(PaperSizes[Code - 1]) : String(); }

// Keeps what follows the last slash: "a/b.xml" gives "b.xml", a text without a slash comes back
// whole, and one that ends in a slash gives an empty string.
String StripPath(const String& Text) {
  const size_t p = Text.rfind(u'/');
  return p == String::npos ? Text : Text.substr(p + 1);
}

// Joins the identifiers, spaces and strings that the parser reports without a tag; tags and the
// other kinds of item are dropped.
String HTMLtoPlainText(const String& HTML) {
  THtmlParser parser(HTML, false);
  String s;
  while (parser.NextItem())
    if (parser.Tag.empty() && (parser.TagType == htIdent || parser.TagType == htSpace || parser.TagType == htString))
      s += parser.Value;
  return s;
}

// ---- Cells ----

TExcelCell& TExcelCell::operator=(const TExcelCell& O) {
  if (this == &O) return *this;
  Text = O.Text;
  Format = O.Format;
  Value = O.Value;
  RowSpan = O.RowSpan;
  XF = O.XF;
  ColSpan = O.ColSpan;
  DataType = O.DataType;
  IsHTML = O.IsHTML;
  Merged = O.Merged;
  // Each cell owns its extra data alone, so a copy gets its own object, and a target whose source
  // has none loses what it held.
  if (O.FExtra) FExtra = std::make_unique<TExcelCellExtra>(*O.FExtra);
  else FExtra.reset();
  return *this;
}

// Creates the extra data on first use, so a caller that only wants to look should not come through
// here. The reference ends with the next assignment to the cell, which replaces the object.
TExcelCellExtra& TExcelCell::Extra() {
  if (!FExtra) FExtra = std::make_unique<TExcelCellExtra>();
  return *FExtra;
}

const String TExcelCell::NoCellText;

// ---- Rows ----

int32_t TExcelRow::GetHeight() const { return int32_t(rtl::Round(Height / 15.0)); }

// The stored height is 15 units to the pixel: 20 pixels are held as 300. The field has 16 bits, so
// heights are capped at 65535, which is 4369 pixels, and negative ones become 0.
void TExcelRow::SetHeight(int32_t Pixels) { Height = uint16_t(std::clamp(Pixels * 15, 0, 65535)); }

// ---- Growth ----

void TExcelSheet::SetRowCount(int32_t Count) {
  Count = std::clamp(Count, 0, MaxSheetRows);
  RowCount = Count;
  // Rows only grows, with 64 spare so that adding rows one at a time does not resize at each step.
  // It can thus be longer than RowCount, which is why the loops over the sheet take the smaller of
  // the two as their bound.
  if (int32_t(Rows.size()) < Count) Rows.resize(size_t(Count) + 64);
}

void TExcelSheet::GrowCols(int32_t Count) {
  Count = std::min(Count, MaxSheetColumns);
  if (int32_t(Cols.size()) < Count) Cols.resize(size_t(Count), TExcelCol{float(DefaultColWidth), 0, 0});
}

// Creates whatever is needed to reach the cell: rows, the cells to its left and the columns. Null
// is returned only outside the sheet limits. The pointer may dangle once the row gets more cells,
// so it should not be kept across another call.
TExcelCell* TExcelSheet::GetCell(int32_t Row, int32_t Column) {
  if (Row < 0 || Column < 0 || Row >= MaxSheetRows || Column >= MaxSheetColumns) return nullptr;
  if (Row >= RowCount) SetRowCount(Row + 1);
  std::vector<TExcelCell>& cells = Rows[size_t(Row)].Cells;
  if (int32_t(cells.size()) <= Column) cells.resize(size_t(Column) + 1);
  GrowCols(Column + 1);
  MaxCol = std::max(MaxCol, Column);
  return &cells[size_t(Column)];
}

void TExcelSheet::ApplyColumnRanges() {
  // A later range wins over an earlier one, so the ranges are applied last first and every
  // column is set once: next[c] leads to the first column from c on that no range has set yet.
  const int32_t n = int32_t(Cols.size());
  // One entry more than there are columns: entry n always leads to itself, so a search that finds
  // no free column ends there, beyond any range.
  std::vector<int32_t> next(size_t(n) + 1);
  for (int32_t i = 0; i <= n; ++i) next[size_t(i)] = i;
  auto find = [&next](int32_t i) {
    int32_t root = i;
    while (next[size_t(root)] != root) root = next[size_t(root)];
    // Points every entry passed on the way straight at the root, which keeps later searches short
    // when many ranges overlap.
    while (next[size_t(i)] != root) {
      const int32_t up = next[size_t(i)];
      next[size_t(i)] = root;
      i = up;
    }
    return root;
  };
  // With ranges 0 to 5 and then 2 to 3, the second is applied first and sets columns 2 and 3. The
  // first then sets 0 and 1, is led from 2 to 4, and sets 4 and 5.
  for (auto it = ColumnRanges.rbegin(); it != ColumnRanges.rend(); ++it) {
    const int32_t last = std::min(it->Last, n - 1);
    if (it->First > last) continue;
    for (int32_t c = find(std::max(it->First, 0)); c <= last; c = find(c)) {
      Cols[size_t(c)].Width = it->Width;
      Cols[size_t(c)].Hidden = it->Hidden;
      Cols[size_t(c)].XF = it->XF;
      // Takes the column out of the search; without this the loop would find the same column for
      // ever.
      next[size_t(c)] = c + 1;
    }
  }
}

bool TExcelSheet::IsColumnHidden(int32_t Column) const {
  // A column without an entry in Cols counts as visible.
  return Column >= 0 && Column < int32_t(Cols.size()) && Cols[size_t(Column)].Hidden != 0;
}

float TExcelSheet::ColumnsWidth(int32_t From, int32_t To) const {
  // Both ends are included. Columns beyond those held add nothing, and a To below From gives 0.
  To = std::min(To, int32_t(Cols.size()) - 1);
  float w = 0;
  for (int32_t c = std::max(From, 0); c <= To; ++c) w += Cols[size_t(c)].Width;
  return w;
}

bool TExcelSheet::IsColumnEmpty(int32_t Column) const {
  const int32_t rows = std::min(RowCount, int32_t(Rows.size()));
  for (int32_t r = 0; r < rows; ++r) {
    const std::vector<TExcelCell>& cells = Rows[size_t(r)].Cells;
    if (Column < int32_t(cells.size())) {
      const TExcelCell& cell = cells[size_t(Column)];
      // Any text counts here, even a lone space, unlike in IsRowEmpty.
      if (!cell.Text.empty() || cell.Merged || cell.HasAnchors()) return false;
    }
    const int32_t left = std::min(Column, int32_t(cells.size()));
    // A box anchored further left can reach over this column: one at column 2 with AnchorCols 3
    // keeps columns up to 5 from being empty.
    for (int32_t c = 0; c < left; ++c)
      if (cells[size_t(c)].HasAnchors() && c + cells[size_t(c)].AnchorCols() >= Column) return false;
  }
  return true;
}

bool TExcelSheet::IsRowEmpty(int32_t Row) const {
  if (Row < 0 || Row >= int32_t(Rows.size())) return true;
  const std::vector<TExcelCell>& cells = Rows[size_t(Row)].Cells;
  for (size_t c = 0; c < cells.size(); ++c) {
    // Content in a hidden column does not keep a row, as the writers leave that column out.
    if (IsColumnHidden(int32_t(c))) continue;
    if (cells[c].HasAnchors()) return false;
    // Spaces and control characters, all below 33, do not count as content.
    for (Char ch : cells[c].Text)
      if (ch >= 33) return false;
  }
  return true;
}

int32_t TExcelSheet::LastColumn() const {
  int32_t last = 0;
  const int32_t rows = std::min(RowCount, int32_t(Rows.size()));
  for (int32_t r = 0; r < rows; ++r) last = std::max(last, int32_t(Rows[size_t(r)].Cells.size()) - 1);
  // Gives -1 when the sheet has no columns; the writers then make no cells at all.
  last = std::min(last, int32_t(Cols.size()) - 1);
  if (last <= 0) return last;
  // The last column at or before that one which a cell fills (its text, a merge mark, a box)
  // or a box anchored to its left reaches; one pass over the cells, so that a sheet of many rows
  // and wide rows costs its cells and not its rows times its columns.
  int32_t filled = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const std::vector<TExcelCell>& cells = Rows[size_t(r)].Cells;
    const int32_t n = std::min(int32_t(cells.size()), last + 1);
    // Walks from the right and stops at the best column so far, since cells at or before it cannot
    // raise the result.
    for (int32_t c = n - 1; c > filled; --c) {
      const TExcelCell& cell = cells[size_t(c)];
      if (!cell.Text.empty() || cell.Merged || cell.HasAnchors()) {
        filled = c;
        break;
      }
    }
    for (int32_t c = 0; c < n; ++c)
      if (cells[size_t(c)].HasAnchors())
        filled = std::max(filled, int32_t(std::min<int64_t>(int64_t(c) + cells[size_t(c)].AnchorCols(), last)));
  }
  return filled;
}

// ---- Merged ranges ----

bool TExcelSheet::MergeRange(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol, bool CreateCells) {
  if (FirstRow < 0 || FirstCol < 0 || LastRow < FirstRow || LastCol < FirstCol) return false;
  // The range needs an existing first row and, below, an existing first cell, because the spans
  // are stored there. ReadMergedCells calls GetCell beforehand for this reason.
  if (FirstRow >= RowCount || FirstRow >= int32_t(Rows.size())) return false;
  LastRow = std::min(LastRow, std::min(RowCount, int32_t(Rows.size())) - 1);
  if (int32_t(Rows[size_t(FirstRow)].Cells.size()) <= FirstCol) return false;
  // A range over whole rows reaches no further than the columns the sheet holds.
  if (LastCol - FirstCol >= 1024) LastCol = std::min(LastCol, std::max({MaxCol, int32_t(Cols.size()) - 1, FirstCol}));
  TExcelCell& first = Rows[size_t(FirstRow)].Cells[size_t(FirstCol)];
  // The spans are set before the loop below, which may resize this same row and leave the
  // reference dangling.
  first.ColSpan = uint16_t(std::min(LastCol - FirstCol + 1, 65535));
  first.RowSpan = LastRow - FirstRow + 1;
  // The cells of the ranges are marked, and created, within budgets per sheet; beyond them a
  // range keeps its spans, and the writers still pass over the cells it covers.
  const int64_t area = int64_t(LastRow - FirstRow + 1) * (LastCol - FirstCol + 1);
  // True is returned although no cell gets marked: the spans are already stored, and TSpanCover
  // works from them alone.
  if (area > MaxMergeWork - FMergeWork) return true;
  FMergeWork += area;
  // When the creation budget is used up, cells that already exist are still marked; only new ones
  // are not made.
  const bool create = CreateCells && area <= MaxMergeCells - FMergeCells;
  if (create) FMergeCells += area;
  for (int32_t r = FirstRow; r <= LastRow; ++r) {
    std::vector<TExcelCell>& cells = Rows[size_t(r)].Cells;
    if (create && int32_t(cells.size()) <= LastCol) {
      // A row grows from its last cell, so the cells left of the range are made too: what is
      // made counts against the same budget.
      const int64_t made = int64_t(LastCol) + 1 - int64_t(cells.size());
      // A row of 3 cells and a range over columns 10 to 12 need 10 new cells, not 3.
      if (made <= MaxMergeCells - FMergeMade) {
        FMergeMade += made;
        cells.resize(size_t(LastCol) + 1);
      }
    }
    const int32_t last = std::min(LastCol, int32_t(cells.size()) - 1);
    // The top left cell stays unmarked, as it is the one that gets written and carries the spans.
    for (int32_t c = FirstCol; c <= last; ++c)
      if (r != FirstRow || c != FirstCol) cells[size_t(c)].Merged = 1;
  }
  return true;
}

// ---- Binary records ----

void TExcelSheet::ReadColInfo(const uint8_t* Data, size_t Size, int32_t DocumentDefaultColWidth) {
  if (Size < 12) return;
  const int32_t first = Word(Data, 0), last = std::min(int32_t(Word(Data, 2)), MaxSheetColumns - 1);
  // The field counts 256ths of a unit of 7 pixels: 2560 gives a width of 70.
  const float width = float(Word(Data, 4)) / 256.0f * 7.0f;
  const int32_t xf = Word(Data, 6);
  const bool hidden = (Word(Data, 8) & 1) != 0;
  // Columns that the growth adds before the range get the document's default width. Columns
  // already set are overwritten below, so the later record wins.
  if (last >= int32_t(Cols.size())) Cols.resize(size_t(last) + 1, TExcelCol{float(DocumentDefaultColWidth), 0, 0});
  for (int32_t c = first; c <= last; ++c) Cols[size_t(c)] = TExcelCol{width, uint8_t(hidden), xf};
}

void TExcelSheet::ReadMergedCells(const uint8_t* Data, size_t Size) {
  // The first two bytes are skipped and the number of ranges follows from Size: 18 bytes hold two.
  // A cut-off range at the end is ignored.
  for (size_t at = 2; at + 8 <= Size; at += 8) {
    const int32_t r1 = Word(Data, at), r2 = Word(Data, at + 2), c1 = Word(Data, at + 4), c2 = Word(Data, at + 6);
    if (r1 > r2 || c1 > c2 || !GetCell(r1, c1)) continue;
    // The range's own extent counts as held by the sheet.
    if (c2 < MaxSheetColumns) MaxCol = std::max(MaxCol, c2);
    // MergeRange cuts a range at RowCount, so the rows have to exist before the call.
    if (r2 < MaxSheetRows && r2 >= RowCount) SetRowCount(r2 + 1);
    MergeRange(r1, c1, r2, c2, true);
  }
}

void TExcelSheet::ReadSetup(const uint8_t* Data, size_t Size) {
  if (Size < 12) return;
  const int32_t paper = Word(Data, 0);
  const uint16_t options = Word(Data, 10);
  // With this bit set the page size stays as it was.
  if (options & 4) return;
  PageSize = PaperSizeName(paper);
  // Either bit gives portrait: paper code 9 with options 2 becomes "A4 portrait".
  PageSize += (options & 0x40) || (options & 2) ? u" portrait" : u" landscape";
}

// ---- Output ----

void TExcelSheet::AnchorBoxes(int32_t R, const TExcelRow& Row, int32_t C, int32_t LastCol, String& Out) const {
  const int32_t upto = std::min(int32_t(Row.Cells.size()) - 1, LastCol);
  for (int32_t k = C; k <= upto && (k == C || Row.Cells[size_t(k)].Merged || IsColumnHidden(k)); ++k) {
    const TExcelCell& cell = Row.Cells[size_t(k)];
    if (cell.AnchorHTML().empty()) continue;
    const int32_t w = int32_t(rtl::Round(ColumnsWidth(k, k + cell.AnchorCols() - 1)));
    int32_t h = 0;
    const int32_t lastRow = std::min(R + int32_t(cell.AnchorRows()) - 1, std::min(RowCount, int32_t(Rows.size())) - 1);
    // A row counts with at least 16 pixels, so rows without a stored height still add to the box.
    for (int32_t r = R; r <= lastRow; ++r) h += std::max(16, Rows[size_t(r)].GetHeight());
    // The offset is measured from cell C, which holds the box: with C at 2, a box at column 4 and
    // two columns of 64 pixels between, left is 128.
    const int32_t left = k == C ? 0 : int32_t(rtl::Round(ColumnsWidth(C, k - 1)));
    Out += u"<div style=\"position:absolute;width:";
    AddInt(Out, w);
    Out += u"px;height:";
    AddInt(Out, h);
    Out += u"px;left:";
    AddInt(Out, left);
    Out += u"px;top:0px;\">";
    Out += cell.AnchorHTML();
    Out += u"</div>";
  }
}

// Follows the same run of cells as AnchorBoxes, so both outputs show the same boxes; each text is
// followed by a space.
void TExcelSheet::AnchorText(const TExcelRow& Row, int32_t C, int32_t LastCol, String& Out) const {
  const int32_t upto = std::min(int32_t(Row.Cells.size()) - 1, LastCol);
  for (int32_t k = C; k <= upto && (k == C || Row.Cells[size_t(k)].Merged || IsColumnHidden(k)); ++k)
    if (!Row.Cells[size_t(k)].AnchorHTML().empty()) {
      Out += HTMLtoPlainText(Row.Cells[size_t(k)].AnchorHTML());
      Out += u' ';
    }
}

String TExcelSheet::AsHTML() {
  String s;
  s.reserve(128000);
  AppendHTML(s);
  return s;
}

void TExcelSheet::AppendHTML(String& s) {
  // The caller's string may already hold text, so the output limit is measured from here.
  const size_t start = s.size();
  const int32_t lastCol = LastColumn();
  const int32_t rows = std::min(RowCount, int32_t(Rows.size()));
  int32_t lastRow = rows - 1;
  while (lastRow >= 1001 && IsRowEmpty(lastRow)) --lastRow;
  // Trailing blank rows are dropped only from index 1001 on, and one is kept after the last filled
  // row: with content ending at row 2999 of 5000, the table ends at row 3000.
  lastRow = std::min(rows - 1, lastRow + 1);
  if (DefaultRowHeight != 0) {
    Lit(s, u"<style> #sheet");
    AddInt(s, Index);
    Lit(s, u" tr {height:");
    AddInt(s, DefaultRowHeight);
    Lit(s, u"px}</style>");
  }
  if (!PageSize.empty()) s += u"<doc-section size=\"" + EscapeHTMLText(PageSize) + u"\"/>";
  if (!Name.empty()) s += u"<h2 class=\"sheetname\">" + EscapeHTMLText(Name) + u"</h2>";
  Lit(s, u"<table class=\"sheettable\" id=\"sheet");
  AddInt(s, Index);
  Lit(s, u"\" style=\"font-size: 11px;border-collapse: collapse; table-layout: fixed;");
  const float total = ColumnsWidth(0, lastCol);
  if (total > 1) s += u"width:" + rtl::FormatFloat(u"0.##", total) + u"px;";
  Lit(s, u"\"");
  if (ShowHeaders) Lit(s, u" border=\"1\" bordercolor=\"#eee\"");
  Lit(s, u"><colgroup>");
  if (ShowHeaders) Lit(s, u"<col width=\"50\"/>");
  for (int32_t c = 0; c <= lastCol && c < int32_t(Cols.size()); ++c) {
    // Hidden columns get no col element, just as they get no cells; otherwise the widths would
    // shift onto the wrong columns.
    if (Cols[size_t(c)].Hidden) continue;
    if (Cols[size_t(c)].Width != 0) {
      Lit(s, u"<col width=\"");
      AddInt(s, rtl::Round(Cols[size_t(c)].Width));
      Lit(s, u"\"/>");
    } else {
      Lit(s, u"<col/>");
    }
  }
  Lit(s, u"</colgroup>");
  {
    // The rows are written into room made once: a generous guess of their length (pages the
    // text does not reach are never touched), bounded by the output limit. Long sheets are
    // guessed from every stride-th row, so that the guess does not read every cell once more.
    const int32_t stride = lastRow >= 8192 ? lastRow / 4096 : 1;
    size_t guess = 0;
    for (int32_t r = 0; r <= lastRow && guess <= MaxSheetHTMLChars; r += stride) {
      const TExcelRow& row = Rows[size_t(r)];
      size_t chars = 48 + 24 * size_t(lastCol + 1);
      for (const TExcelCell& cell : row.Cells) {
        chars += 40 + cell.Text.size();
        if (cell.HasAnchors() || cell.HasStyle()) chars += cell.Style().size() + cell.AnchorHTML().size();
      }
      guess += chars * size_t(stride);
    }
    guess = std::min(guess, MaxSheetHTMLChars + 65536);
    if (s.capacity() - s.size() < guess) s.reserve(s.size() + guess);
  }
  TSpanCover cover(lastCol + 1);
  TRowText w;
  String boxes;
  // The limit is tested between rows, so the output can exceed it by one row, but no row is cut
  // and the table is closed.
  for (int32_t r = 0; r <= lastRow && s.size() - start <= MaxSheetHTMLChars; ++r) {
    const TExcelRow& row = Rows[size_t(r)];
    w.Clear();
    w.Lit(u"<tr ");
    const int32_t h = row.GetHeight();
    // With a default of 20, a height of 12 also lifts the minimum height, 30 sets just the height,
    // and 20 or 0 adds no style.
    if (h != 0 && h < DefaultRowHeight) {
      w.Lit(u"style=\"min-height:0px;height:");
      w.Int(h);
      w.Lit(u"px\"");
    } else if (h != 0 && h != DefaultRowHeight) {
      w.Lit(u"style=\"height:");
      w.Int(h);
      w.Lit(u"px\"");
    }
    w.Lit(u">\n");
    if (ShowHeaders) {
      w.Lit(u"<td style=\"font-size: 10px; color: gray\">");
      w.Int(r + 1);
      w.Lit(u"</td>");
    }
    const int32_t n = int32_t(row.Cells.size());
    const int32_t upto = std::min(n - 1, lastCol);
    for (int32_t c = 0; c <= upto; ++c) {
      const TExcelCell& cell = row.Cells[size_t(c)];
      if (IsColumnHidden(c) || cell.Merged || cover.Covered(r, c)) continue;
      cover.Add(r, c, cell);
      w.Lit(u"<td class=\"x");
      // An XF of -1 means the cell has no format of its own, so the row's is used.
      w.Int(cell.XF != -1 ? cell.XF : row.XFIndex());
      if (cell.ColSpan > 1 && c + cell.ColSpan - 1 < n) {
        w.Lit(u" x");
        w.Int(uint16_t(row.Cells[size_t(c + cell.ColSpan - 1)].XF));
      }
      // Testing for the row's last cell first keeps the look at the right neighbour inside the
      // row.
      if (c == n - 1 || row.Cells[size_t(c + 1)].Text.empty() || cell.HasAnchors())
        cell.DataType == edNumber ? w.Lit(u" xpr") : w.Lit(u" xp");
      else if (cell.DataType == edNumber)
        w.Lit(u" xr");
      w.Lit(u"\"");
      if (cell.HasStyle()) {
        w.Lit(u" style=\"");
        w.Add(cell.Style());
        w.Add(u'"');
      }
      if (cell.RowSpan > 1) {
        w.Lit(u" rowspan=\"");
        w.Int(cell.RowSpan);
        w.Lit(u"\"");
      }
      if (cell.ColSpan > 1) {
        w.Lit(u" colspan=\"");
        w.Int(cell.ColSpan);
        w.Lit(u"\"");
      }
      w.Lit(u">");
      // Boxes stand at this cell or at the merged and hidden cells right of it.
      if (cell.HasAnchors() || (c < upto && (row.Cells[size_t(c + 1)].Merged || IsColumnHidden(c + 1))))
      {
        boxes.clear();
        AnchorBoxes(r, row, c, lastCol, boxes);
        w.Add(boxes);
      }
      // Text marked as HTML goes out unchanged and so must already be finished markup; the rest is
      // escaped.
      if (cell.IsHTML) w.Add(cell.Text);
      else w.Escaped(cell.Text);
      w.Lit(u"</td>");
    }
    // Fills the row up to the last column with empty cells in the column's format. For a row
    // without cells upto is -1, so this begins at column 0.
    for (int32_t c = std::max(upto + 1, 0); c <= lastCol; ++c) {
      if (IsColumnHidden(c) || cover.Covered(r, c)) continue;
      w.Lit(u"<td class=\"x");
      w.Int(c < int32_t(Cols.size()) ? Cols[size_t(c)].XF : 0);
      w.Lit(u"\"></td>");
    }
    w.Lit(u"</tr>\n");
    w.AppendTo(s);
  }
  Lit(s, u"</table>");
}

String TExcelSheet::AsText(const THtTextCallback& Callback) {
  TFastString s(131072);
  const int32_t lastCol = LastColumn();
  const int32_t rows = std::min(RowCount, int32_t(Rows.size()));
  int32_t lastRow = rows - 1;
  while (lastRow > 0 && IsRowEmpty(lastRow)) --lastRow;
  String anchors;
  TSpanCover cover(lastCol + 1);
  for (int32_t r = 0; r <= lastRow; ++r) {
    const TExcelRow& row = Rows[size_t(r)];
    const int32_t upto = std::min(int32_t(row.Cells.size()) - 1, lastCol);
    bool first = true;
    for (int32_t c = 0; c <= upto; ++c) {
      const TExcelCell& cell = row.Cells[size_t(c)];
      if (IsColumnHidden(c) || cell.Merged || cover.Covered(r, c)) continue;
      cover.Add(r, c, cell);
      // Cells are separated by a tab and rows end with a line feed.
      if (!first) s.AddChar(u'\t');
      // Set by the first cell written and not by column 0, so hidden columns at the start leave no
      // leading tab.
      first = false;
      if (cell.HasAnchors() || (c < upto && (row.Cells[size_t(c + 1)].Merged || IsColumnHidden(c + 1)))) {
        anchors.clear();
        AnchorText(row, c, lastCol, anchors);
        s.Add(anchors);
      }
      if (!cell.IsHTML) s.Add(cell.Text);
    }
    s.AddChar(u'\n');
    // The callback sees the whole text so far after each row; when it returns false, that text is
    // the result.
    if (Callback && !Callback(this, s)) break;
  }
  return s.AsString();
}

}  // namespace qv
