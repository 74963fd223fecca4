// RTF tables: the row and cell words keep each row's definition in a marker paragraph; the
// writer gathers a table's rows, lays their cells on one grid of column boundaries, derives
// column and row spans and writes one HTML table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "foundation/number_routines.h"
#include "markup/html_tree_builder.h"
#include "formats/word/docx_shared_routines.h"
#include "formats/word/rtf_processor.h"
#include "formats/word/rtf_text_routines.h"
#include "office/office_conversions.h"

namespace qv {

namespace {

// Twips as pixels for lengths that may lie beyond 32 bits.
double TwipsPixels(double Twips) {
  // Rounding and clamping come before the cast, because turning a double outside the int32_t range
  // into an int32_t is undefined. A length of 3000000000 twips is thus converted as 2147483647.
  return double(TwipstoPixels(int32_t(std::clamp(std::round(Twips), -2147483647.0, 2147483647.0))));
}

}  // namespace

// ---- The grid ----

void TOfficeTable::AddColPos(double X) {
  // Boundaries within 2 pixels of each other count as one, so rounding differences between rows
  // don't make sliver columns. With 0 and 100 stored, 101 adds nothing and 103 becomes a third
  // boundary. Inserting at the search position keeps Cols sorted, which the binary searches here
  // and in GetColIndex() need.
  const auto it = std::lower_bound(Cols.begin(), Cols.end(), X - 2);
  if (it != Cols.end() && *it <= X + 2) return;
  Cols.insert(it, X);
}

// Finds the boundary where a cell starts and counts the columns up to the one where it ends. With
// boundaries 0, 50 and 100, X = 0 and W = 100 give Start 0 and Span 2.
void TOfficeTable::GetColIndex(double X, double W, int32_t& Start, int32_t& Span) const {
  Span = 1;
  const auto it = std::lower_bound(Cols.begin(), Cols.end(), X - 2);
  if (it == Cols.end() || *it > X + 2) {
    Start = int32_t(Cols.size()) - 1;
    return;
  }
  Start = int32_t(it - Cols.begin());
  const double end = X + W;
  // The search begins after the start boundary, so a span is at least 1. An end that matches no
  // boundary leaves Span at 1.
  const auto e = std::upper_bound(it + 1, Cols.end(), end - 2);
  if (e != Cols.end() && std::fabs(end - *e) < 2) Span = int32_t(e - Cols.begin()) - Start;
}

// Needs Starts filled for the row. Its entries rise strictly, as running sums of spans of at least
// 1, so a binary search works. Null means a row without cells; a column at which no cell starts
// gives the row's last cell.
const TOfficeTableCell* TOfficeTable::CellAt(int32_t Col, int32_t Row) const {
  const TOfficeTableRow& r = Rows[size_t(Row)];
  if (r.Cells.empty()) return nullptr;
  const std::vector<int32_t>& starts = Starts[size_t(Row)];
  const auto it = std::lower_bound(starts.begin(), starts.end(), Col);
  if (it != starts.end() && *it == Col) return &r.Cells[size_t(it - starts.begin())];
  return &r.Cells.back();
}

// Works in three passes, and their order matters: a column span depends on the boundaries of all
// rows, and a row span on the column starts of the rows below. If one row has right edges 50 and
// 100 and another only 100, the boundaries are 0, 50 and 100, and the second row's cell gets
// ColSpan 2.
void TOfficeTable::CreateColumns() {
  AddColPos(0);
  for (TOfficeTableRow& row : Rows) {
    // A width in fiftieths of a percent is a share of the row, whose width its last boundary gives.
    const double rowWidth = row.Cells.empty() ? 0 : row.Cells.back().Right;
    double x = 0;
    for (TOfficeTableCell& c : row.Cells) {
      // Type 3 is a width in twips and type 2 a share of the row: 2500 in a row of 600 pixels
      // gives 300. Without a usable width, the cell reaches from the running x to its right edge,
      // or gets 0 if that edge lies further left.
      if (c.WidthType == 3 && c.Width != 0)
        c.ComputedWidth = TwipsPixels(c.Width);
      else if (c.WidthType == 2 && c.Width != 0 && rowWidth > 0)
        c.ComputedWidth = std::round(c.Width * rowWidth / 5000.0);
      else
        c.ComputedWidth = std::max(0.0, std::round(c.Right - x));
      AddColPos(x + c.ComputedWidth);
      x += c.ComputedWidth;
    }
  }
  Starts.assign(Rows.size(), {});
  for (size_t r = 0; r < Rows.size(); ++r) {
    double x = 0;
    int32_t col = 0;
    for (TOfficeTableCell& c : Rows[r].Cells) {
      int32_t start = 0;
      GetColIndex(x, c.ComputedWidth, start, c.ColSpan);
      x += c.ComputedWidth;
      // The recorded start is the sum of the spans before the cell. The row span pass counts
      // columns in the same way, so its lookups through CellAt() meet these numbers.
      Starts[r].push_back(col);
      col += c.ColSpan;
    }
  }
  // The rows a cell spans: the merged cells below it in its column. Each (row, column) pair is
  // counted once, from the bottom up, so long merged columns stay linear.
  std::unordered_map<uint64_t, int32_t> below;  // merged rows from (row, column) down
  // Counts the merged cells from Row downwards in one column, stopping at an unmerged cell, the
  // table's end or a count already known. If rows 1 to 3 are merged and row 4 is not, the call for
  // row 1 stores 0 for row 4, then 1, 2 and 3 for rows 3, 2 and 1. It returns 3, so the cell in
  // row 0 gets RowSpan 4.
  auto mergedRun = [&](int32_t Row, int32_t Col) {
    int32_t n = 0;
    int32_t r = Row;
    std::vector<int32_t> path;
    while (r < int32_t(Rows.size())) {
      // The row fills the upper 32 bits and the column the lower ones, so no two pairs share a
      // key.
      const uint64_t key = (uint64_t(uint32_t(r)) << 32) | uint32_t(Col);
      if (const auto it = below.find(key); it != below.end()) {
        n = it->second;
        break;
      }
      const TOfficeTableCell* c = CellAt(Col, r);
      if (!c || !c->Merged) {
        below.emplace(key, 0);
        break;
      }
      path.push_back(r);
      ++r;
    }
    // Goes from the lowest row up, adding to the 0 or the known count at which the walk stopped.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      ++n;
      below[(uint64_t(uint32_t(*it)) << 32) | uint32_t(Col)] = n;
    }
    return n;
  };
  for (size_t r = 0; r < Rows.size(); ++r) {
    int32_t col = 0;
    for (TOfficeTableCell& c : Rows[r].Cells) {
      c.RowSpan = 1 + mergedRun(int32_t(r) + 1, col);
      col += c.ColSpan;
    }
  }
}

// ---- Row and cell words ----

void TRTFProcessor::EnsureRow() {
  // An open row keeps its marker, so repeated table words in its paragraphs add no second one. The
  // marker is stored ahead of the row's text, which is where TableToHTML() looks for it.
  // CurrentRow only points to it; the paragraph list owns it.
  if (CurrentRow) return;
  auto marker = std::make_unique<TRTFPara>();
  marker->RowMarker = true;
  marker->State = std::make_unique<TRTFState>();
  marker->State->InTable = true;
  CurrentRow = Destination->Paras.emplace_back(std::move(marker)).get();
}

// The definition the next cell words address; none past the row's bound.
TRTFCellProp* TRTFProcessor::CellDefinition() {
  // The bound keeps a file with endless cell definitions from growing the row without limit. The
  // resize may move the cells, so the returned pointer holds only until the next call.
  if (!CurrentRow || CellIndex < 0 || CellIndex >= kRTFMaxRowCells) return nullptr;
  if (size_t(CellIndex) >= CurrentRow->Cells.size()) CurrentRow->Cells.resize(size_t(CellIndex) + 1);
  return &CurrentRow->Cells[size_t(CellIndex)];
}

void TRTFProcessor::DoInTable() {
  State->InTable = true;
  EnsureRow();
}

void TRTFProcessor::DoRowDefaults() {
  RowDefinition = true;
  // A repeated definition starts again at the first cell and writes over the cells already there.
  CellIndex = 0;
  EnsureRow();
}

void TRTFProcessor::DoCellX() {
  TRTFCellProp* c = CellDefinition();
  if (!c) {
    // At the bound the index stays put, so further definitions are dropped.
    if (CurrentRow && CellIndex < kRTFMaxRowCells) ++CellIndex;
    return;
  }
  c->Right = double(TwipstoPixels(Param32()));
  if (RowDefinition) {
    // Between the row's defaults and its end, ParaStyle gathers the style of the cell being
    // defined, such as its shading. It moves to the cell here and is then cleared, so the next
    // cell doesn't inherit it.
    c->Style = State->ParaStyle;
    for (int i = 0; i < 4; ++i) {
      c->Border.Widths[i] = State->Border.Widths[i];
      c->Border.Colors[i] = State->Border.Colors[i];
      // Each cell names its own borders: the next cell starts without them.
      State->Border.Widths[i] = 0;
    }
    State->ParaStyle.Clear();
  }
  // The right edge is the last word of a cell's definition, so the words that follow address the
  // next cell.
  ++CellIndex;
}

void TRTFProcessor::DoCellWidth() {
  // The number is kept as written, since its unit depends on WidthType, which may come later.
  // CreateColumns() converts it.
  if (TRTFCellProp* c = CellDefinition()) c->Width = double(Tokenizer.Param);
}

void TRTFProcessor::DoCellWidthType() {
  if (TRTFCellProp* c = CellDefinition()) c->WidthType = Param32();
}

void TRTFProcessor::DoCellMerge() {
  if (TRTFCellProp* c = CellDefinition()) c->Merged = true;
}

void TRTFProcessor::DoRowAlign() {
  if (!CurrentRow) return;
  // The word's last letter carries the alignment: "trqc" centres, "trqr" goes right and anything
  // else left.
  const Char c = Tokenizer.Token.back();
  CurrentRow->RowAlign = c == u'c' ? u"center" : c == u'r' ? u"right" : u"left";
}

void TRTFProcessor::DoCellShading() {
  const int64_t n = Tokenizer.Param;
  // Fills the background only while none is set, whereas DoCellPattern() overwrites it. The
  // pattern colour therefore wins whichever of the two words comes first.
  if (n > 0 && n < int64_t(Colors.size()) && State->ParaStyle.GetValue(u"background-color").empty())
    State->ParaStyle.SetValue(u"background-color", ColorCSS(n));
}

void TRTFProcessor::DoCellPattern() {
  const int64_t n = Tokenizer.Param;
  if (n > 0 && n < int64_t(Colors.size())) State->ParaStyle.SetValue(u"background-color", ColorCSS(n));
}

void TRTFProcessor::DoCell() {
  // TableToHTML() reads this flag from a paragraph's state to know where a cell's text stops, so
  // it is set before the paragraph is closed.
  State->CellEnd = true;
  CurrentPara();
  ClosePara();
}

void TRTFProcessor::DoRow() {
  // Cleared so that the next row word makes a new marker instead of adding to this row.
  CurrentRow = nullptr;
  if (OpenPara) {
    State->RowEnd = true;
    ClosePara();
  } else if (!Destination->Paras.empty() && Destination->Paras.back()->State) {
    // The last cell word has usually closed the paragraph already, so the row's end is noted on
    // the last one stored. In a row without text that is the marker itself.
    Destination->Paras.back()->State->RowEnd = true;
  }
  State->InTable = false;
  RowDefinition = false;
}

void TRTFProcessor::DoLastRow() {
  State->LastRow = true;
  if (!OpenPara && !Destination->Paras.empty()) Destination->Paras.back()->LastRow = true;
}

// ---- The table writer ----

void TRTFProcessor::TableToHTML(const TRTFParaList& Paras, size_t& Index, String& Out) {
  TOfficeTable table;
  String align;
  // A first pass gathers the rows and finds the table's end: the first paragraph whose state is
  // outside a table, or just past one marked LastRow. Paragraphs without a state don't end it.
  size_t end = Index;
  while (end < Paras.size()) {
    const TRTFPara& p = *Paras[end];
    if (p.State && !p.State->InTable) break;
    if (p.RowMarker) {
      // HTML aligns the table as a whole, so the last row that names an alignment decides.
      if (!p.RowAlign.empty()) align = p.RowAlign;
      size_t n = p.Cells.size();
      // A last cell with right edge 0 was begun by a width or merge word but never finished by its
      // edge, so it makes no column.
      if (n > 0 && p.Cells[n - 1].Right == 0) --n;
      TOfficeTableRow& row = table.AddRow();
      row.Cells.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        const TRTFCellProp& d = p.Cells[i];
        TOfficeTableCell& c = row.Cells.emplace_back();
        c.Right = d.Right;
        c.Width = d.Width;
        c.WidthType = d.WidthType;
        c.Merged = d.Merged;
        c.Border = d.Border;
        c.Style = d.Style;
      }
    }
    ++end;
    if (p.LastRow) break;
  }
  if (end == Index) ++end;  // never stand still
  // Must follow the gathering of all rows and precede the writing, because each cell's tag needs
  // its final spans.
  table.CreateColumns();

  if (align == u"right") Out += u"<div align=\"right\">";
  Out += u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ";
  if (align == u"center") Out += u" align=\"center\"";
  Out += u">";
  size_t pos = Index;
  auto cellEnds = [](const TRTFPara& P) { return P.State && (P.State->CellEnd || P.State->RowEnd); };
  auto rowEnds = [](const TRTFPara& P) { return P.State && P.State->RowEnd; };
  // The paragraphs of one cell, up to the one that ends it; row markers hold no text and are
  // stepped over.
  auto cellParagraphs = [&](bool Write, bool& RowDone) {
    while (pos < end && !RowDone) {
      const TRTFPara& p = *Paras[pos++];
      if (p.RowMarker) continue;
      if (Write) {
        if (p.State)
          Out += u"<p class=\"MsoNormal\" style=\"" + EscapeHTMLText(p.State->ParaStyle.AsString()) + u"\">" + p.HTML + u"</p>";
        else
          Out += u"<p class=\"MsoNormal\">" + p.HTML + u"</p>";
      }
      // A row's end also ends the cell. Once it is set, the row's remaining cells come out empty
      // instead of taking text from the next row.
      RowDone = rowEnds(p);
      if (cellEnds(p)) break;
    }
  };
  for (TOfficeTableRow& row : table.Rows) {
    bool rowDone = false;
    // The marker can carry the row's end itself when the row had no paragraphs.
    if (pos < end && Paras[pos]->RowMarker) rowDone = rowEnds(*Paras[pos++]);
    Out += u"<tr>";
    for (TOfficeTableCell& c : row.Cells) {
      if (c.Merged) {
        // The cell above covers this one through its rowspan, so no tag is written. Its paragraphs
        // are still consumed, or the following cells would receive the wrong text.
        cellParagraphs(false, rowDone);
        continue;
      }
      TCSSStyleSet style = c.Style;
      BorderCSS(c.Border, style);
      Out += u"<td";
      if (c.ColSpan != 1) Out += u" colspan=\"" + RTFDecimal(c.ColSpan) + u"\"";
      if (c.RowSpan != 1) Out += u" rowspan=\"" + RTFDecimal(c.RowSpan) + u"\"";
      if (style.Count() > 0) Out += u" style=\"" + EscapeHTMLText(style.AsString()) + u"\"";
      // Fiftieths of a percent become a percentage, 2500 giving 50%, and twips become pixels. A
      // cell with only a right edge gets the pixel width worked out from it.
      if (c.Width != 0 && c.WidthType == 2)
        Out += u" width=\"" + FloatToShortStr(c.Width / 50.0, 1) + u"%\"";
      else if (c.Width != 0 && c.WidthType == 3)
        Out += u" width=\"" + RTFDecimal(int64_t(TwipsPixels(c.Width))) + u"\"";
      else if (c.Width == 0 && c.Right != 0)
        Out += u" width=\"" + RTFDecimal(int64_t(c.ComputedWidth)) + u"\"";
      Out += u">";
      cellParagraphs(true, rowDone);
      Out += u"</td>";
    }
    // Cells beyond the row's definitions keep their text in cells of their own.
    while (!rowDone && pos < end && !Paras[pos]->RowMarker) {
      Out += u"<td>";
      cellParagraphs(true, rowDone);
      Out += u"</td>";
    }
    Out += u"</tr>";
  }
  Out += u"</table>";
  if (align == u"right") Out += u"</div>";
  // The caller goes on with the first paragraph after the table.
  Index = end;
}

}  // namespace qv
