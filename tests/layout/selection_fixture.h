// Shared pieces of the selection, character-position and query tests: small documents measured
// with fixed metrics (10 px text, every character 5 px wide, lines 12.5 px tall), painted once,
// and test-only table kinds that answer the engine's table interfaces (grid places with row and
// column spans), registered for "table", "tr", "td" and "th".
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/selection.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv::test {

class TTestTable;

// The grid of a table: every cell of the table's own rows (not those of nested tables) with
// its row, column and spans.
struct TTestGrid {
  // Row and Col count from 0. RowSpan is clipped to the rows the table has; ColSpan is kept as
  // written.
  struct TPlace {
    int32_t Row, Col, RowSpan, ColSpan;
  };
  std::vector<TElement*> Rows;
  std::vector<TElement*> Cells;  // document order
  // Keyed by plain element pointers that the grid does not own, so a grid is good only until the
  // tree changes.
  std::map<TElement*, TPlace> Places;
  // The furthest right edge of any cell, spans included.
  int32_t ColCount = 0;
};

// Reads the leading digits of a span attribute. Missing, zero or non-numeric values give 1, and
// "3x" gives 3.
inline int32_t SpanAttr(TElement* E, const char16_t* Name) {
  String v = E->GetAttribute(Name);
  int32_t n = 0;
  for (Char c : v) {
    // Stopping once n has passed 1000 keeps the sum far from overflow: "12345" ends as 1234.
    if (c < u'0' || c > u'9' || n > 1000) break;
    n = n * 10 + (c - u'0');
  }
  return n < 1 ? 1 : n;
}

// Tells a table's own rows from those of a table nested in one of its cells.
inline TElement* OwnTable(TElement* E) { return AsElement(E->UpTo(u"table")); }

// Places cells row by row, each in the first free column of its row. If row 0 starts with a cell
// of rowspan 2, the first cell of row 1 lands in column 1.
inline TTestGrid BuildGrid(TElement* Table) {
  TTestGrid g;
  // The rows are collected first because clipping a rowspan needs their total number.
  for (TElement* e = Table->NextElement(); e && e->HasAsParent(Table); e = e->NextElement())
    if (e->Tag() == u"tr" && OwnTable(e) == Table) g.Rows.push_back(e);
  // Slots covered by cells placed so far, including those reaching down from earlier rows. Looking
  // up an absent slot adds it as false, that is, free.
  std::map<std::pair<int32_t, int32_t>, bool> taken;
  for (int32_t r = 0; r < int32_t(g.Rows.size()); ++r) {
    int32_t col = 0;
    for (int32_t i = 0; i < g.Rows[size_t(r)]->ChildCount(); ++i) {
      TElement* c = g.Rows[size_t(r)]->GetChild(i);
      if (c->Tag() != u"td" && c->Tag() != u"th") continue;
      while (taken[{r, col}]) ++col;
      // A rowspan of 5 in the second row of a two-row table becomes min(5, 2 - 1) = 1.
      TTestGrid::TPlace p{r, col, std::min(SpanAttr(c, u"rowspan"), int32_t(g.Rows.size()) - r),
                          SpanAttr(c, u"colspan")};
      for (int32_t dr = 0; dr < p.RowSpan; ++dr)
        for (int32_t dc = 0; dc < p.ColSpan; ++dc) taken[{r + dr, col + dc}] = true;
      g.Places[c] = p;
      g.Cells.push_back(c);
      col += p.ColSpan;
      g.ColCount = std::max(g.ColCount, col);
    }
  }
  return g;
}

// Rebuilds the grid for every query, so answers follow changes to the document and there is no
// cache to invalidate.
class TTestTable : public TElement, public ITableElement {
  QV_NODE_CLASS(TTestTable)
  int32_t TableRowCount() override { return int32_t(BuildGrid(this).Rows.size()); }
  int32_t TableColumnCount() override { return BuildGrid(this).ColCount; }
  TElement* GetLastCell() override {
    TTestGrid g = BuildGrid(this);
    return g.Cells.empty() ? nullptr : g.Cells.back();
  }
  // Gives the cell covering the slot, not just one that starts there, and null for holes and
  // places outside the grid. Where spans overlap, the cell earlier in document order wins.
  TElement* CellAt(int32_t Row, int32_t Col) override {
    TTestGrid g = BuildGrid(this);
    for (TElement* c : g.Cells) {
      const TTestGrid::TPlace& p = g.Places[c];
      if (Row >= p.Row && Row < p.Row + p.RowSpan && Col >= p.Col && Col < p.Col + p.ColSpan) return c;
    }
    return nullptr;
  }
  int32_t SelectedColumn() override { return -1; }
};

class TTestRow : public TElement, public ITableRow {
  QV_NODE_CLASS(TTestRow)
  TElement* RowTable() override { return OwnTable(this); }
  // A row outside any table answers 0, the same as a first row.
  int32_t RowIndex() override {
    TElement* t = OwnTable(this);
    if (!t) return 0;
    TTestGrid g = BuildGrid(t);
    for (size_t i = 0; i < g.Rows.size(); ++i)
      if (g.Rows[i] == this) return int32_t(i);
    return 0;
  }
};

class TTestCell : public TElement, public ITableCell {
  QV_NODE_CLASS(TTestCell)
  TTestGrid::TPlace Place() {
    // A cell without a table, or one BuildGrid did not place, counts as a single slot at row 0,
    // column 0.
    TElement* t = OwnTable(this);
    if (!t) return {0, 0, 1, 1};
    TTestGrid g = BuildGrid(t);
    auto it = g.Places.find(this);
    return it == g.Places.end() ? TTestGrid::TPlace{0, 0, 1, 1} : it->second;
  }
  int32_t TableColCount() override { return OwnTable(this) ? BuildGrid(OwnTable(this)).ColCount : 0; }
  TElement* CellTable() override { return OwnTable(this); }
  int32_t CellRow() override { return Place().Row; }
  int32_t CellCol() override { return Place().Col; }
  int32_t CellRowSpan() override { return Place().RowSpan; }
  int32_t CellColSpan() override { return Place().ColSpan; }
  TElement* NextCell() override { return Neighbour(1); }
  TElement* PreviousCell() override { return Neighbour(-1); }

 private:
  // Steps through the cells in document order, so it runs on from the end of one row to the start
  // of the next. Null before the first and after the last cell.
  TElement* Neighbour(int32_t D) {
    TElement* t = OwnTable(this);
    if (!t) return nullptr;
    TTestGrid g = BuildGrid(t);
    for (size_t i = 0; i < g.Cells.size(); ++i)
      if (g.Cells[i] == this) {
        // Signed arithmetic, so stepping back from index 0 gives -1 and fails the range check
        // instead of wrapping round.
        const int64_t j = int64_t(i) + D;
        return j >= 0 && j < int64_t(g.Cells.size()) ? g.Cells[size_t(j)] : nullptr;
      }
    return nullptr;
  }
};

// One test source per executable includes this header: the class references live here.
QV_DEFINE_NODE_CLASS(TTestTable, TElement)
QV_DEFINE_NODE_CLASS(TTestRow, TElement)
QV_DEFINE_NODE_CLASS(TTestCell, TElement)

inline void RegisterTestTables() {
  // BuildGrid treats td and th alike, so both share one cell class.
  RegisterElementClass(u"table", &TTestTable::ClassRef);
  RegisterElementClass(u"tr", &TTestRow::ClassRef);
  RegisterElementClass(u"td", &TTestCell::ClassRef);
  RegisterElementClass(u"th", &TTestCell::ClassRef);
}

// Css follows the built-in rules in the same style sheet, so it overrides them at equal
// specificity. The height is fixed at 300.
inline std::unique_ptr<THtDocument> Doc(const std::string& Body, const std::string& Css = "", int32_t W = 400) {
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                              "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
  doc->CalcSize(W, 300);
  TRecCanvas C;
  PaintDocument(*doc, C, TPaintOptions());
  // Drops what the first paint recorded, so a test sees only its own drawing.
  RecLog().clear();
  return doc;
}

// A missing id marks the test as failed but does not stop it, so callers may still receive null.
inline TElement* ById(THtDocument& D, const char* Id) {
  TElement* e = D.GetElementbyId(rtl::UTF8ToUTF16(Id));
  EXPECT_NE(e, nullptr) << Id;
  return e;
}

// The first text child of the element with the id.
inline TTextElement* TextIn(THtDocument& D, const char* Id) {
  TElement* e = ById(D, Id);
  // Walks the whole subtree, so text inside nested elements is found too. Line breaks also answer
  // IsText and have to be skipped by their flag.
  for (TElement* c = e ? e->NextElement() : nullptr; c && c->HasAsParent(e); c = c->NextElement())
    if (c->IsText() && !c->Flags.Contains(efLineBreak)) return static_cast<TTextElement*>(c);
  ADD_FAILURE() << "no text in " << Id;
  return nullptr;
}

// Clears the earlier selection first, then sets each position before its element.
inline void Select(THtDocument& D, TElement* S, int32_t SP, TElement* E, int32_t EP) {
  TDocSelection& sel = *D.Selection;
  sel.Clear();
  sel.StartPos = SP;
  sel.SetStartElement(S);
  sel.EndPos = EP;
  sel.SetEndElement(E);
}

inline std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

}  // namespace qv::test
