// The interfaces through which the layout engine reads tables without knowing the table
// classes: the table kinds of the element layer implement them when they register their tags,
// and the engine's selection, copying and painting reach rows and cells through them (a cast of
// the element to the interface; an element that is not of a table kind answers null).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/geometry.h"

#include "rtl/strings.h"

namespace qv {

class TElement;

// A cell of the table grid ("td", "th").
class ITableCell {
 public:
  virtual ~ITableCell() = default;
  // The number of columns of the cell's table (0 while detached).
  virtual int32_t TableColCount() = 0;
  // The table element that holds the cell, or null.
  virtual TElement* CellTable() = 0;
  // The cell's place in the grid (0-based) and its spans (at least 1).
  virtual int32_t CellRow() = 0;
  virtual int32_t CellCol() = 0;
  virtual int32_t CellRowSpan() = 0;
  virtual int32_t CellColSpan() = 0;
  // The next and the previous cell of the table in document order (through rows and row
  // groups), or null.
  virtual TElement* NextCell() = 0;
  virtual TElement* PreviousCell() = 0;
};

// A row of the table grid ("tr").
class ITableRow {
 public:
  virtual ~ITableRow() = default;
  virtual TElement* RowTable() = 0;
  // The row's index in the grid (0-based).
  virtual int32_t RowIndex() = 0;
};

// The table element itself.
class ITableElement {
 public:
  virtual ~ITableElement() = default;
  virtual int32_t TableRowCount() = 0;
  virtual int32_t TableColumnCount() = 0;
  // The last cell in document order, or null.
  virtual TElement* GetLastCell() = 0;
  // The cell that covers grid place (Row, Col), or null.
  virtual TElement* CellAt(int32_t Row, int32_t Col) = 0;
  // The column the designer marked, or -1.
  virtual int32_t SelectedColumn() = 0;

  // ---- Paged output ----
  // The ranges of the document (Top, Bottom in document coordinates) that the paginator keeps
  // on one page for pages of PageHeight px: rows that keep together, or the whole table.
  virtual void PageKeeps(float PageHeight, std::vector<std::pair<float, float>>& Keeps) { (void)PageHeight, (void)Keeps; }
  // The header rows a page repeats at its top when it starts inside the table's body: their
  // band (document coordinates) and the range of the body. False without header rows.
  virtual bool RepeatedHeader(rtl::TRectF& Band, float& BodyTop, float& BodyBottom) { return false; }
  // The cells that span two or more rows, with their border boxes (document coordinates): a
  // page that starts inside one draws its border again from the page's first row.
  virtual void SpanningCells(std::vector<std::pair<TElement*, rtl::TRectF>>& Cells) { (void)Cells; }
  // A table laid out for one page of a document laid out page by page: the elements it prints
  // on that page (its caption on its first page, the rows of the page), in order; False when
  // its last layout was not a page's (all of it is printed with it).
  virtual bool PageRowElements(std::vector<TElement*>& Out) { (void)Out; return false; }
  // Whether the table paints the rows of its page itself (the page's painting of the document
  // leaves its subtree, positioned boxes included, to it).
  virtual bool PaintsPageRows() { return false; }
  // The page the table was laid out for is committed as printed: its windows move on to the
  // rows after the ones the page printed.
  virtual void CommitPageRows(int32_t Page) { (void)Page; }
  // Undoes the grouping of the table's rows by the field AField (the dragged group tag's
  // "field") at column ACol; tables that do not group ignore it.
  virtual void Ungroup(const String& AField, int32_t ACol) {}

  // ---- Hit search ----
  // The cells whose rows lie at document height Y (rows spanning down to it included): rows and
  // cells are no runs of a flow, so the search of what lies under a point visits these.
  virtual void CellsNear(float Y, std::vector<TElement*>& Cells) { (void)Y, (void)Cells; }
};

// E as a cell, row or table of the table kinds, or null.
ITableCell* AsTableCell(TElement* E);
ITableRow* AsTableRow(TElement* E);
ITableElement* AsTableElement(TElement* E);

}  // namespace qv
