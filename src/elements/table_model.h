// The table kinds: TTableElement ("table"), TTableRow ("tr") and TTableCell ("td", "th"). The
// table gathers its rows from its sections (header rows of the thead, then every other row in
// document order), places every cell on the column grid (row spans cover the columns below
// them), reads the legacy table attributes, and answers the engine's table interfaces. Column
// widths live in table_columns.h; layout, painting, pages, the editing operations and user
// sizing are in table_layout.cpp, table_paint.cpp, table_paging.cpp, table_operations.cpp and
// table_sizing.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "elements/table_columns.h"
#include "layout/element.h"
#include "layout/table_interface.h"
#include "rtl/set.h"

namespace qv {

class TTableRow;
class TTableCell;

enum TTableFlag : uint8_t { tfHasColspans, tfHasRowspans, tfHasAutoColumns, tfNeedPrepare };
using TTableFlags = rtl::Set<TTableFlag, 8>;

// The grid has fewer than this many columns; cells beyond the last column stay out of it.
inline constexpr int32_t TableColumnLimit = 2048;
inline constexpr int32_t MaxColSpan = 1024;
// Row spans are cut here (the occupancy counters are 16-bit).
inline constexpr int32_t MaxRowSpan = 65534;

class TTableElement : public TElement, public ITableElement {
  QV_NODE_CLASS(TTableElement)

  TTableElement();
  ~TTableElement() override;

  // ---- Fields ----
  int16_t FSortColumn = -1;
  uint16_t FColCount = 0;
  bool SortAscending = false;
  bool RowsSorted = false;
  bool CollapseBorders = false;
  bool LastRowComplete = true;
  bool AllHeaderRowsFit = true;
  int32_t PageFirstRow = 0, PageLastRow = -1, PrevPageLastRow = -1;
  int32_t PageFirstHeaderRow = 0, PageLastHeaderRow = 0, PrevPageLastHeaderRow = -1;
  int32_t FRowCount = 0;
  float ColumnsWidth = 0;
  std::vector<TTableRow*> Header;  // not owned: the element tree owns the rows
  std::vector<TTableRow*> Body;
  bool HasLists = false;  // Header and Body were built
  TTableFlags TableFlags;
  std::unique_ptr<TTableColumns> Columns;
  std::vector<TElement*> ColDesc;
  int32_t CellBorderWidth = 0;
  int32_t ColDescCount = 0;
  int32_t HCellSpacing = 2, VCellSpacing = 2;
  int32_t CellPadding = 1;
  int32_t BorderWidth = 0;
  TElement* THead = nullptr;
  TElement* TFoot = nullptr;
  std::vector<TElement*> TBodies;
  TElement* Caption = nullptr;
  int32_t AddRowMark = -1, AddColMark = -1;
  bool HeaderFit = true;
  bool HeaderRepeat = true;
  // The left edge of every column inside the content box, and one past the last, found once
  // per layout after the widths are solved.
  std::vector<float> ColLefts;
  // The sums of the row heights, each with the vertical spacing, before every row (and one past
  // the last), found once per layout before the rows are fitted to their heights.
  std::vector<double> RowHeightSums;

  // ---- Properties ----
  int32_t SortColumn() const { return FSortColumn; }
  void SetSortColumn(int32_t Column) { Sort(Column, false); }
  int32_t ColCount() const { return FColCount; }
  void SetColCount(int32_t Count);
  int32_t RowCount() const { return FRowCount; }
  void SetRowCount(int32_t Count);

  // ---- Accessors ----
  TTableRow* Row(int32_t Index) const;
  TTableCell* GetCells(int32_t Column, int32_t RowIndex) const;
  TTableCell* LastCell() const;
  TTableCell* HeaderCell(int32_t Column) const;
  TTableCell* BodyCell(int32_t Column) const;
  int32_t HeaderHeight() const;
  float ColWidth(int32_t First, int32_t Count) const;
  float StyleInnerWidth();
  // The left edge of the range of N columns from C inside the content box.
  float ColumnLeft(int32_t C, int32_t N) const;

  // ---- Model ----
  void Prepare();
  void BuildGrid();
  TTableRow* AddRow();
  // Moves Rows, in their order, to the end of Target's children: every row is taken out of its
  // parent from the last child on, so that long tables move in one pass.
  void MoveRowsInto(TElement* Target, const std::vector<TTableRow*>& Rows);
  // Raises "Too many table columns" for a count of 2048 or more.
  void CheckColCount(int32_t Count);

  // ---- Overrides of the element ----
  void ParseAttribute(const String& Param, const String& Value) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  void FastInnerHTML(TFastString& FS) override;
  void CalcBoxes(TFlow* Flow) override;
  void CalcTableColumns() override;
  void BeforeCalcLayout() override;
  bool CalcLayout() override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;

  // ---- Column collection (the table's intrinsic widths) ----
  void CalcMinMax();

  // ---- Operations ----
  void Sort(int32_t Column, bool Flag);
  void Group(int32_t Column);
  void Ungroup(const String& Field, int32_t Target) override;
  void MoveColumn(int32_t From, int32_t To);
  void SetColumnStyle(int32_t Column, const String& Style);
  TTableRow* InsertRow(int32_t Index, const String& Text);
  TElement* InsertCol(int32_t Index, const String& Text, const String& Width);
  void DeleteRow(int32_t Index);
  void DeleteCol(int32_t Index);
  void RemoveUnecessaryColspans();
  String AsCSV();

  // ---- User sizing and the pointer ----
  void ApplyUserSize() override;
  // The inherited search, then the add marks (while no button is held).
  bool MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) override;
  // The add-row and add-column marks for a pointer at (X, Y) in document coordinates, as the
  // document's designer grid and options show them; True when a mark changed.
  bool FindAddMarks(float X, float Y);
  // Hit tests: the border rectangle; a row's answer for a point in its vertical range.
  bool ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) override;
  THtLineBlock* GetNearestLineBlockAt(float X, float Y) override;
  // The rows within Reach of document height Y, last first, then the rows above whose
  // spanning cells reach down to it.
  std::vector<TTableRow*> RowsNear(float Y, float Reach);
  // The rows that start cells spanning two or more rows and the longest span, for the layout
  // of generation SpanRowsGeneration.
  std::vector<int32_t> SpanRows;
  int32_t LongestSpan = 1;
  int64_t SpanRowsGeneration = -1;
  void CellsNear(float Y, std::vector<TElement*>& Cells) override;

  // ---- ITableElement ----
  int32_t TableRowCount() override { return FRowCount; }
  int32_t TableColumnCount() override { return FColCount; }
  TElement* GetLastCell() override;
  TElement* CellAt(int32_t RowIndex, int32_t Col) override;
  int32_t SelectedColumn() override { return -1; }
  void PageKeeps(float PageHeight, std::vector<std::pair<float, float>>& Keeps) override;
  bool RepeatedHeader(rtl::TRectF& Band, float& BodyTop, float& BodyBottom) override;
  void SpanningCells(std::vector<std::pair<TElement*, rtl::TRectF>>& Cells) override;
  bool PageRowElements(std::vector<TElement*>& Out) override;
  bool PaintsPageRows() override;
  void CommitPageRows(int32_t Page) override;

  // ---- Page by page (table_pages.cpp) ----
  // While the document lays out one page, the table lays out the rows that go onto it (the
  // windows above) and paints only those; the windows move on when the page is painted.
  bool PagedLayout = false;      // the last layout was such a page's
  bool MovedWhole = false;       // the table avoids breaks inside and waits for the next page
  bool PaintHeaderRows = false;  // the page shows header rows
  int32_t LastRowOnPage = -1;    // the page's last table row (header rows counted)
  // The page's first body row continues a row cut at the end of the page before, of which
  // ContinuedShown pixels were shown on the earlier pages (0 when the cells' own flows stopped
  // at the page end and continue by themselves). SplitShown is the same for the row cut at
  // this page's end, up to this page.
  bool FirstRowContinues = false;
  float ContinuedShown = 0, SplitShown = 0;
  bool SplitAnywhere = false;  // the cut row is alone on its page: its lines may be cut too
  // The header rows do not fit even on a page of their own: they are shown once, cut, and
  // the body follows on the next pages without them.
  bool HeaderAlone = false;
  // The cells that span onto the next page from the pages before it: body row and column.
  std::vector<std::pair<int32_t, int32_t>> CarriedCells;
  // A row whose cells' own flows stopped at the page end continues on the next page: its cells
  // that printed all of their content there show only their box (row and cells).
  int32_t DoneCellsRow = -1;
  std::vector<TElement*> DoneCells;
  // The table rows of the page in order (all rows outside pages).
  std::vector<int32_t> PageRows() const;
  // The rows of the page that show a part of their whole layout: table row, whole height,
  // the part shown on earlier pages.
  std::vector<std::tuple<int32_t, float, float>> PageCuts;
  // Each page's layout is committed once: the windows move on then (the page is painted
  // after it, with what the layout placed).
  int64_t PageLayouts = 0, PagesCommitted = 0;
  // The page the last layout was committed for (-1: none); its painting shows the runs
  // stamped with it.
  int32_t CommittedPage = -1;
  // What the commit hands to the next page's layout (the page's painting still needs the
  // values of its own): the carried cells, the row going on and its ended cells, the part of
  // it shown.
  bool HasPendingPage = false;
  std::vector<std::pair<int32_t, int32_t>> PendingCarried;
  int32_t PendingDoneRow = -1;
  std::vector<TElement*> PendingDone;
  bool PendingContinues = false;
  float PendingShown = 0;
  // A row the table cut itself goes on with its cells laid out again from where this page's
  // layout started them (the first runs on this page of the flows inside it), shifted by what
  // was shown.
  std::vector<std::pair<TElement*, THtLineBlock*>> CutRowStarts;
  // The tables inside that row, with the windows they had on this page.
  struct TCutRowTable {
    TTableElement* Table;
    int32_t PrevPageLastRow, PrevPageLastHeaderRow;
    bool HeaderRepeat;
  };
  std::vector<TCutRowTable> CutRowTables;
  // Hands the pending state over to the layout of the next page.
  void TakePendingPage();
  // Sets the page windows and what pages carry from one to the next back to the first page.
  void ResetPageState();
  // Lays the rows of the page out (header rows repeated, body rows from the first one not yet
  // printed); False when the table moves to the next page whole.
  bool LayoutPageRows(float CaptionH);
  // Whether the page shows the caption (on the table's first page only).
  bool CaptionOnPage() const;
  // Whether table row I lies in the page's windows.
  bool OnPage(int32_t I) const;
  // The row's part on this page is cut from its whole layout (top, bottom or both).
  bool RowCutOnPage(int32_t I) const;
  // Moves the cut of the row cut at the page's end up to the top of the first line of text it
  // would cut in two.
  void CutAtLine(TTableRow* R);
  // Paints the page's rows; then the windows move on.
  void PaintPageRows(THtCanvas& C, const THtDrawInfo& DI);

 private:
  void ResetLists();
  void AppendRow(std::vector<TTableRow*>& List, TElement* E);
  void AddColDesc(TElement* Col);
  // Lays the rows out and stacks them below the caption.
  bool LayoutRows();
  // Stretches the rows under the cells that span down from rows First..Last. On a page
  // (PageLast >= 0) only the rows from First to PageLast count, and the page's last row takes
  // what is left.
  void DistributeRowSpans(int32_t First, int32_t Last, int32_t PageLast = -1);
  void DistributeTableHeight(const std::vector<int32_t>& Rows);
  void PlaceSections(const std::vector<int32_t>& Rows);

 public:
  // After a change of the tree: new indexes, styles (with Restyle), lists and layout.
  void AfterChange(bool Restyle);
  // Passes a change notification to the table's parent.
  void NotifyParent(THtChangeOperation Op, int32_t Index);
};

class TTableRow : public TElement, public ITableRow {
  QV_NODE_CLASS(TTableRow)

  TTableRow();

  // For every span length n (at least 2) that occurs among the cells starting in this row, the
  // tallest outer height of such a cell, by ascending n: only the lengths that occur are kept.
  std::vector<std::pair<int32_t, float>> SpanHeights;
  bool HasHeight = false;
  bool HeightIsRelative = false;
  int32_t FRow = 0;
  float MaxTopBorder = 0, MaxBottomBorder = 0;
  // The owning table; read through Table(), which answers it only while it is the row's
  // parent or grandparent.
  TTableElement* FTable = nullptr;
  float ContentH = 0;  // the tallest single-row cell while laying out

  TTableElement* Table() const;
  float MaxSpanHeight() const;
  int32_t MaxRowSpan() const { return SpanHeights.empty() ? 1 : SpanHeights.back().first; }
  float GetSpanHeight(int32_t N) const;
  void SetSpanHeight(int32_t N, float H);
  // The first cell whose columns contain Column, or null.
  TTableCell* Cells(int32_t Column) const;
  TTableCell* AddCell(const String& HTML);
  void MoveCell(int32_t From, int32_t To);
  // Gives the row its final height and fits its cells to it.
  void UpdateHeight(float Height);
  // Whether the row's bottom edge may be dragged at the document point (X, Y): not where a
  // cell that spans down from this row covers it.
  bool CanDragBottomEdge(float X, float Y);
  // The bottom of the last row that this row's row-spanning cells reach, in the row's
  // coordinates (the row's own bottom without such cells).
  float SpannedBottom();
  // The run nearest to a document point among the cells' runs (from the horizontally nearest
  // cell); the cell whose border box holds the point. Null when none.
  THtLineBlock* NearestCellRun(float X, float Y);
  TTableCell* CellAtPoint(float X, float Y);

  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool CalcLayout() override;
  // The pointer: no resize cursor and no sizing over a bottom edge a spanning cell covers.
  bool MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) override;
  void BeginSizing(bool Horizontal, bool Vertical, int32_t X, int32_t Y) override;
  bool ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) override;

  // ---- ITableRow ----
  TElement* RowTable() override;
  int32_t RowIndex() override { return FRow; }
};

class TTableCell : public TElement, public ITableCell {
  QV_NODE_CLASS(TTableCell)

  TTableCell();

  uint16_t FCol = 0;
  uint16_t FColSpan = 1;
  bool InGrid = false;  // placed on the grid (cells beyond the last column are not)
  // How far a baseline-aligned cell's content moves down to sit on its row's baseline.
  float BaselineShift = 0;

  int32_t Col() const { return FCol; }
  int32_t ColSpan() const { return FColSpan; }
  void SetColSpan(int32_t Value);
  int32_t Row() const;
  int32_t RowSpan();
  void SetRowSpan(int32_t Value);
  TTableElement* Table() const;
  TTableRow* ParentRow() const;
  TTableCell* NextRowCell() const;
  TTableCell* PreviousRowCell() const;
  TTableCell* NextCellOf();
  TTableCell* PreviousCellOf();
  // Takes the table's cell padding and border width on the sides the cell's style leaves open.
  void ApplyTableBoxSides(TTableElement* T);

  void ParseAttribute(const String& Param, const String& Value) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  THAlign DefaultAlign() override;
  uint32_t DefaultBorderColor() override;
  bool CalcLayout() override;
  bool RelativeWidth() override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  // A cell beyond the grid shows nothing of its content.
  bool MarkContentDrawn(float) override { return !InGrid; }
  // The content's vertical place for the cell's final height.
  void UpdateVAlign() override;
  // The user set the cell's width: its column takes it, in this table and in every table of
  // the document with the same id.
  void SetUserWidth(int32_t Value) override;
  // A header cell dropped on Target: on a header cell of its row the column moves there, on a
  // group box ("table-group-box") the table is grouped by the column. True when it acted.
  bool DropOn(TElement* Target);
  // After the user sized the cell (the width went to its column on every move).
  void ApplyUserSize() override;
  // A dragged header cell dropped on a header cell of its row or on a group box.
  void EndDrag(int32_t X, int32_t Y) override;

  // ---- ITableCell ----
  int32_t TableColCount() override;
  TElement* CellTable() override { return Table(); }
  int32_t CellRow() override { return Row(); }
  int32_t CellCol() override { return FCol; }
  int32_t CellRowSpan() override { return RowSpan(); }
  int32_t CellColSpan() override { return FColSpan; }
  TElement* NextCell() override { return NextCellOf(); }
  TElement* PreviousCell() override { return PreviousCellOf(); }
};

// Registers "table", "tr", "td" and "th" with the engine's class registry.
void RegisterTableElements();

// Tag tests without regard to ASCII case.
bool IsTag(const TElement* E, const char16_t* Tag);

}  // namespace qv
