// Table edits on a cell selection: merging a clean rectangle of cells and giving it back,
// refusing a ragged one, deleting rows plainly and under change tracking.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "rtl/datetime.h"

using namespace qv;
using namespace qv::test;

// Loads small tables, selects cells or places the caret by their texts, runs one table edit and
// then counts cells, reads spans or compares the markup. Cells are looked up again by text after
// an edit, because merging, undo and loading may replace the elements. Refused edits are checked
// by unchanged markup and, in one case, by an unchanged history. The function here is the
// LeakSanitizer hook that leaves out leaks from libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TableEditTest : public EditorTest {
 protected:
  // Looked up by id at each call, so it still fits after an undo or a new load; null if there is
  // no such table.
  TTableElement* Table() { return dynamic_cast<TTableElement*>(ById(u"t")); }
  TTableCell* CellOf(const String& Part) {
    TTextElement* t = Text(Part);
    // Null when the text is absent or stands in no td, so a removed cell can be told from a
    // present one.
    return t ? dynamic_cast<TTableCell*>(t->UpTo(u"td")) : nullptr;
  }
  // A cell selection from the cell holding From to the cell holding To.
  void SelectCells(const String& From, const String& To) {
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(Text(From));
    sel->StartPos = 1;
    sel->SetEndElement(Text(To));
    sel->EndPos = 2;
    // The cell mode is not set here but must follow from the two ends. A failed check leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(sel->CellMode);
  }
  int Cells() {
    int n = 0;
    // Counts the td elements of the whole document, with text elements ruled out before their tag
    // is asked.
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement()) n += !e->IsText() && e->Tag() == u"td";
    return n;
  }
};

// The letter of a cell's text names its column and the digit its row.
constexpr const char* kTwoByTwo =
    "<table id=t><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table><p>after</p>";

constexpr const char* kThreeByTwo =
    "<table id=t><tr><td>a1</td><td>b1</td><td>c1</td></tr><tr><td>a2</td><td>b2</td><td>c2</td></tr></table>";

TEST_F(TableEditTest, TwoByTwoMergesIntoOneCellAndUnmergesIntoFour) {
  Load(kThreeByTwo);
  SelectCells(u"a1", u"b2");
  E->MergeSelectedCells();
  // Four of the six cells become one, and c1 and c2 stay: three in all.
  ASSERT_EQ(Cells(), 3) << rtl::UTF16ToUTF8(BodyHTML());
  TTableCell* merged = CellOf(u"a1");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->ColSpan(), 2);
  EXPECT_EQ(merged->RowSpan(), 2);
  const String text = merged->TextContent();
  for (const char16_t* part : {u"a1", u"b1", u"a2", u"b2"}) EXPECT_NE(text.find(part), String::npos) << rtl::UTF16ToUTF8(part);
  // The caret's cell unmerges.
  CaretAt(u"a1", 1);
  // Unmerging works on the caret's cell and needs no selection. A span of 2 by 2 gives back three
  // cells beside the first, so 3 becomes 6.
  E->UnMergeSelectedCell();
  EXPECT_EQ(Cells(), 6) << rtl::UTF16ToUTF8(BodyHTML());
  EXPECT_EQ(CellOf(u"a1")->ColSpan(), 1);
  EXPECT_EQ(CellOf(u"a1")->RowSpan(), 1);
  // Undo of both steps gives the table back.
  E->Undo();
  E->Undo();
  EXPECT_EQ(Cells(), 6);
  EXPECT_NE(BodyHTML().find(u"<td>b2</td>"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
}

TEST_F(TableEditTest, AMergeAsWideAsTheTableKeepsTheContentOfTheRowsItTakes) {
  Load(kTwoByTwo);
  SelectCells(u"a1", u"b2");
  E->MergeSelectedCells();
  ASSERT_EQ(Cells(), 1) << rtl::UTF16ToUTF8(BodyHTML());
  // The text is read from the whole table: the second row has no cell left, yet a2 and b2 must
  // still be found.
  const String text = Table()->TextContent();
  for (const char16_t* part : {u"a1", u"b1", u"a2", u"b2"}) EXPECT_NE(text.find(part), String::npos) << rtl::UTF16ToUTF8(part);
}

TEST_F(TableEditTest, OneRowAndOneColumnStretchTheFirstCell) {
  Load(kTwoByTwo);
  SelectCells(u"a1", u"b1");
  E->MergeSelectedCells();
  EXPECT_EQ(CellOf(u"a1")->ColSpan(), 2);
  // Two cells become one, which leaves three of four, along a row as well as down a column.
  EXPECT_EQ(Cells(), 3);
  Load(kTwoByTwo);
  SelectCells(u"b1", u"b2");
  E->MergeSelectedCells();
  EXPECT_EQ(CellOf(u"b1")->RowSpan(), 2);
  EXPECT_EQ(Cells(), 3);
}

TEST_F(TableEditTest, ARaggedSelectionChangesNothingAndRecordsNothing) {
  // With its colspan, b1 covers the second and third columns, while a selection from a1 to b2
  // spans only the first two. The rectangle would cut through b1.
  Load("<table id=t><tr><td>a1</td><td colspan=2>b1</td></tr><tr><td>a2</td><td>b2</td><td>c2</td></tr></table>");
  const String before = BodyHTML();
  const int32_t steps = E->History->Count();
  // b1 reaches past the selection's right edge.
  SelectCells(u"a1", u"b2");
  E->MergeSelectedCells();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(E->History->Count(), steps);
}

TEST_F(TableEditTest, CellsOutsideTheGridMergeNothingAndRaiseNothing) {
  // Cells ahead of any row: the table's grid has no row for them (nor are they laid out).
  Load("<p>one</p><table id=t><ttd><td>x1</td><td>y1</td><abl-><p>end</p>");
  auto holding = [&](const String& S) -> TElement* {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->Content() == S) return e;
    return nullptr;
  };
  ASSERT_NE(holding(u"x1"), nullptr);
  // The ends are set directly, without the helper, since that one insists on cell mode.
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(holding(u"x1"));
  sel->SetEndElement(holding(u"y1"));
  const String before = BodyHTML();
  // Both edits must give up quietly when a cell has no place in the grid, instead of indexing a
  // row that does not exist.
  EXPECT_NO_THROW(E->MergeSelectedCells());
  EXPECT_NO_THROW(E->UnMergeSelectedCell());
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(TableEditTest, ARowIsDeletedOrMarkedDeletedUnderTracking) {
  Load(kTwoByTwo);
  CaretAt(u"a1", 2);
  E->DeleteTableRow(Table(), 0);
  EXPECT_EQ(Table()->RowCount(), 1);
  EXPECT_EQ(Text(u"a1"), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  // The caret stood in the deleted row and goes to the first text of the row that follows.
  EXPECT_EQ(E->Current(), Text(u"a2"));
  E->Undo();
  EXPECT_NE(Text(u"a1"), nullptr);

  Load(kTwoByTwo);
  E->TrackChanges = true;
  E->Author = u"Ann";
  // A fixed clock makes the time in the title predictable, down to the second.
  E->Clock = [] { return rtl::EncodeDate(2026, 12, 29) + rtl::EncodeTime(3, 4, 5, 0); };
  E->DeleteTableRow(Table(), 1);
  // Under tracking the row keeps its place and its text; only the class and the title with author
  // and time are added.
  TElement* row = Table()->Row(1);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->HasClass(u"_deleted"));
  EXPECT_EQ(row->GetAttribute(u"title"), u"<b>Ann</b> 29.12.2026 03:04:05");
  EXPECT_NE(Text(u"b2"), nullptr);
  // Rows outside the table change nothing.
  const String before = BodyHTML();
  // Rows count from 0, so the two rows are 0 and 1, and both 2 and -1 lie outside.
  E->DeleteTableRow(Table(), 2);
  E->DeleteTableRow(Table(), -1);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(TableEditTest, TheOnlyRowTakesTheTableWithIt) {
  Load("<p>before</p><table id=t><tr><td>only</td></tr></table><p>after</p>");
  CaretAt(u"only", 2);
  // A table without rows is not left behind, so the caret has to leave the table too: it ends on a
  // text or nowhere.
  E->DeleteTableRow(Table(), 0);
  EXPECT_EQ(Text(u"only"), nullptr);
  EXPECT_NE(Text(u"after"), nullptr);
  EXPECT_TRUE(E->Current() == nullptr || E->Current()->IsText());
}

}  // namespace
