// Table edits on a cell selection: merging and unmerging cells, deleting a row.
#include <algorithm>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

TTextElement* FirstTextOf(TElement* E, TElement* End) {
  for (TElement* e = E; e && e != End; e = e->NextElement())
    if (e->IsText() && !e->IsLineBreak()) return static_cast<TTextElement*>(e);
  return nullptr;
}

TElement* AfterSubtreeOf(TElement* E) {
  for (TElement* a = E; a; a = a->GetParent())
    if (TElement* n = a->Next()) return n;
  return nullptr;
}

// The last text before E in document order.
TTextElement* TextBefore(TElement* E) {
  TTextElement* last = nullptr;
  for (TElement* e = E ? E->PreviousElement() : nullptr; e; e = e->PreviousElement())
    if (e->IsText() && !e->IsLineBreak()) {
      last = static_cast<TTextElement*>(e);
      break;
    }
  return last;
}

}  // namespace

void THtmlEditor::MergeSelectedCells() {
  TDocSelection* sel = Selection();
  if (!Doc() || !sel || sel->Empty() || !sel->CellMode) return;
  auto* a = dynamic_cast<TTableCell*>(sel->FirstCell());
  auto* b = dynamic_cast<TTableCell*>(sel->LastCell());
  if (!a || !b || a->Table() != b->Table() || !a->Table()) return;
  TTableElement* table = a->Table();
  const int32_t r0 = std::min(a->Row(), b->Row()), c0 = std::min(a->Col(), b->Col());
  const int32_t r1 = std::max(a->Row() + a->RowSpan(), b->Row() + b->RowSpan()) - 1;
  const int32_t c1 = std::max(a->Col() + a->ColSpan(), b->Col() + b->ColSpan()) - 1;
  // Cells outside the table's grid (a row span past the last row, a cell beyond the columns)
  // give no rectangle.
  if (r0 < 0 || c0 < 0 || r1 >= table->RowCount() || c1 >= table->ColCount()) return;
  TTableCell* top = table->GetCells(c0, r0);
  TTableCell* last = table->GetCells(c1, r1);
  if (!top || !last) return;
  // Only a clean rectangle merges: every cell inside it stays inside it, and the cells of the
  // last column and row span as the last cell does. One step per cell.
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1;) {
      TTableCell* cell = table->GetCells(c, r);
      if (!cell) return;
      if (cell->Col() < c0 || cell->Row() < r0 || cell->Col() + cell->ColSpan() - 1 > c1 ||
          cell->Row() + cell->RowSpan() - 1 > r1)
        return;
      if (cell->Col() == last->Col() && cell->ColSpan() != last->ColSpan()) return;
      if (cell->Row() == last->Row() && cell->RowSpan() != last->RowSpan()) return;
      c = cell->Col() + cell->ColSpan();
    }
  const int32_t rows = r1 - r0 + 1, cols = c1 - c0 + 1;
  if (rows == 1 && cols == 1) return;
  DocChanged(table, eopOther, true);
  if (rows == 1) {
    top->SetColSpan(cols);
  } else if (cols == 1) {
    top->SetRowSpan(rows);
  } else {
    for (int32_t r = r0; r <= r1; ++r)
      if (TTableCell* cell = table->GetCells(c0, r); cell && cell->Row() == r) cell->SetColSpan(cols);
    if (c0 == 0 && cols >= table->ColCount()) {
      // A cell as wide as the table takes the rows below by deleting them: their cells' content
      // moves into it first, so that nothing of it is lost.
      for (int32_t r = r0 + 1; r <= r1; ++r) {
        TTableCell* cell = table->GetCells(c0, r);
        if (!cell || cell == top || cell->Row() != r || cell->Count() == 0) continue;
        if (TElement* br = NewEditorElement(top, u"br")) top->AddNode(br);
        MoveChildren(cell, 0, top, dynamic_cast<TElement*>(top->LastChild()));
      }
    }
    top->SetRowSpan(rows);
  }
  sel->Clear();
  TableStructureChanged(table);
  SetCurrent(nullptr);
  SetModified(true);
  Refresh(true);
}

void THtmlEditor::UnMergeSelectedCell() {
  TDocSelection* sel = Selection();
  if (!Doc() || !sel) return;
  // A cell selection ends in two cells, so one selected cell is the cell that holds the caret.
  TTableCell* cell = nullptr;
  if (sel->CellMode && !sel->Empty()) {
    if (sel->FirstCell() != sel->LastCell()) return;
    cell = dynamic_cast<TTableCell*>(sel->FirstCell());
  } else if (fCurrent) {
    cell = dynamic_cast<TTableCell*>(fCurrent->UpTo(u"td"));
    if (auto* th = dynamic_cast<TTableCell*>(fCurrent->UpTo(u"th")); th && (!cell || InSubtree(th, cell))) cell = th;
  }
  TTableElement* table = cell ? cell->Table() : nullptr;
  if (!table) return;
  const int32_t rowSpan = cell->RowSpan(), colSpan = cell->ColSpan();
  if (rowSpan == 1 && colSpan == 1) return;
  DocChanged(table, eopOther, true);
  const int32_t row = cell->Row(), col = cell->Col();
  cell->SetRowSpan(1);
  if (colSpan > 1)
    for (int32_t r = std::max(row, 0); r < std::min(row + rowSpan, table->RowCount()); ++r)
      if (TTableCell* c = table->GetCells(col, r); c && c->Row() == r && c->ColSpan() == colSpan) c->SetColSpan(1);
  sel->Clear();
  TableStructureChanged(table);
  SetModified(true);
  Refresh(true);
}

void THtmlEditor::DeleteTableRow(TTableElement* Table, int32_t Row) {
  if (!Table || !Doc() || Row < 0 || Row >= Table->RowCount()) return;
  TTableRow* row = Table->Row(Row);
  if (!row) return;
  if (fCurrent && InSubtree(fCurrent, Table)) {
    TTextElement* to = nullptr;
    if (Row < Table->RowCount() - 1) {
      if (TTableRow* next = Table->Row(Row + 1)) to = FirstTextOf(next, AfterSubtreeOf(next));
    } else if (TElement* after = AfterSubtreeOf(Table)) {
      to = FirstTextOf(after, nullptr);
    }
    if (to) CarettoElement(to, 1, true, false);
    if (fCurrent && InSubtree(fCurrent, row)) {
      if (TTextElement* before = TextBefore(Table)) CarettoElement(before, int32_t(before->Content().size()) + 1, true, false);
      else SetCurrent(nullptr);
    }
  }
  TElement* top = Table->RowCount() < 2 && Table->GetParent() ? Table->GetParent() : Table;
  DocChanged(top, eopOther, true);
  if (TrackChanges) {
    const String cls = row->GetAttribute(u"class");
    row->SetAttribute(u"class", cls.empty() ? String(u"_deleted") : cls + u" _deleted");
    row->SetAttribute(u"title", ChangeTitle());
  } else {
    if (fCurrent && InSubtree(fCurrent, row)) SetCurrent(nullptr);
    Selection()->SubtreeFreed(row, true);
    Table->DeleteRow(Row);
  }
  Doc()->MarkNeedsReindex();
  Doc()->MarkNeedsLayout();
  SetModified(true);
  Refresh(true);
}

}  // namespace qv
