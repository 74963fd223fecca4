// Table operations on parsed documents: sorting, grouping, rows and columns inserted and
// deleted, spans merged and split, and the tab-separated export.
#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// The whole attribute is compared, so a row with a second class beside group would not count.
bool ClassIsGroup(TElement* R) { return R->GetAttribute(u"class") == u"group"; }

// Walks the nodes below T in document order and stops at the first one outside it. The first link
// found is the one in the header cell when the header comes first; null when T holds no link.
TElement* FirstLink(TTableElement* T) {
  for (THtNode* n = T->NextNode(); n && n->HasAsParent(T); n = n->NextNode())
    if (rtl::SameText(n->FTag, u"a")) return AsElement(n);
  return nullptr;
}

// The texts of column Col of every body row, joined by "|".
std::string Column(TTableElement* T, int32_t Col) {
  std::string r;
  for (TTableRow* row : T->Body) {
    // Null where the row has no cell of its own at Col, and the row then adds no text. Otherwise
    // only the cell's first child node is read, so text wrapped in an element inside the cell is
    // not seen.
    TTableCell* c = row->Cells(Col);
    if (!r.empty()) r += "|";
    if (ClassIsGroup(row)) r += "#";
    r += c ? rtl::UTF16ToUTF8(rtl::Trim(c->FNodes && c->FNodes->Count() ? c->GetChild(0)->FContent : String())) : "";
  }
  return r;
}

}  // namespace

TEST(TableOperations, SortsNumbersAndTogglesTheDirection) {
  auto doc = TableDoc(
      "<table><thead><tr><th><a>n</a></th></tr></thead><tbody>"
      "<tr><td class=float>1 000</td></tr><tr><td class=float>20</td></tr><tr><td class=float>3</td></tr>"
      "</tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Sort(0, false);
  // As text, "1 000" would come first and "3" last; this order shows that float cells compare as
  // numbers, with the blank inside 1 000 skipped.
  EXPECT_EQ(Column(t, 0), "3|20|1 000");
  EXPECT_TRUE(t->RowsSorted);
  // The header link shows the direction; the tree and the layout follow the order.
  EXPECT_TRUE(FirstLink(t)->HasClass(u"sort-up"));
  EXPECT_LT(BoxOf(t->Body[0]).Y, BoxOf(t->Body[1]).Y);
  EXPECT_NE(t->GetOuterHTML().find(u"3</td></tr><tr><td class=\"float\">20"), String::npos) << rtl::UTF16ToUTF8(t->GetOuterHTML());
  // The same call again: a repeated sort of the current sort column reverses it, though the second
  // argument is still false.
  t->Sort(0, false);
  EXPECT_EQ(Column(t, 0), "1 000|20|3");
  EXPECT_TRUE(FirstLink(t)->HasClass(u"sort-down"));
  EXPECT_FALSE(FirstLink(t)->HasClass(u"sort-up"));
}

TEST(TableOperations, GroupsAndSortsInsideGroups) {
  auto doc = TableDoc(
      "<table><thead><tr><th>k</th><th>v</th></tr></thead><tbody>"
      "<tr><td>b</td><td>2</td></tr><tr><td>a</td><td>9</td></tr><tr><td>a</td><td>1</td></tr>"
      "<tr><td></td><td>5</td></tr></tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Group(0);
  // Group rows before each run of equal values, the blank value captioned "-".
  std::string groups;
  for (TTableRow* r : t->Body)
    if (ClassIsGroup(r)) groups += rtl::UTF16ToUTF8(rtl::Trim(r->GetInnerText())) + ";";
  EXPECT_EQ(groups, "-;a;b;");
  // Four data rows and three group rows; RowCount adds the header row to make 8.
  EXPECT_EQ(t->Body.size(), 7u);
  EXPECT_EQ(t->RowCount(), 8);
  // The grouped column is hidden.
  EXPECT_TRUE(dynamic_cast<TTableCell*>(t->Body[1]->GetChild(0))->Hidden());
  // The hidden column leaves the grid: the values are column 0 now. Sorting by it (the sort
  // column already, so the direction turns) keeps every row in its group.
  t->Sort(0, false);
  // Only the run of "a" has two rows to reorder: 9, 1 here and 1, 9 after the next call, while the
  // group rows stay put.
  EXPECT_EQ(Column(t, 0), "#-|5|#a|9|1|#b|2");
  t->Sort(0, false);
  EXPECT_EQ(Column(t, 0), "#-|5|#a|1|9|#b|2");
}

TEST(TableOperations, GroupCaptionIsText) {
  auto doc = TableDoc("<table><tr><td>&lt;b&gt;x&lt;/b&gt;</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Group(0);
  ASSERT_TRUE(ClassIsGroup(t->Body[0]));
  // Had the caption been parsed as markup, the tags would be gone and the inner text would be just
  // "x".
  EXPECT_EQ(rtl::UTF16ToUTF8(rtl::Trim(t->Body[0]->GetInnerText())), "<b>x</b>");
}

TEST(TableOperations, InsertRowInsideASpan) {
  auto doc = TableDoc(
      "<table><tr><td rowspan=2 colspan=2>A</td><td>b</td></tr><tr><td>c</td></tr>"
      "<tr><td>d</td><td>e</td><td>f</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableCell* a = t->GetCells(0, 0);
  // Row 1 lies inside A's span of rows 0 and 1, so A grows to three rows and covers columns 0 and
  // 1 of the new row. Only column 2 is left to get a cell.
  t->InsertRow(1, u"n");
  EXPECT_EQ(a->GetAttribute(u"rowspan"), u"3");
  EXPECT_EQ(t->RowCount(), 4);
  TTableRow* added = t->Row(1);
  int cells = 0;
  for (int32_t i = 0; i < added->ChildCount(); ++i) cells += dynamic_cast<TTableCell*>(added->GetChild(i)) ? 1 : 0;
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(t->GetCells(2, 1)->GetParent(), added);
}

TEST(TableOperations, DeletingRowsAndColumns) {
  auto doc = TableDoc("<table><tr><td>1<td>2<td>3<td>4<td>5</tr><tr><td>6<td colspan=4>7</tr></table><p>x</p>");
  TTableElement* t = Tables(*doc).at(0);
  // Columns 3 and 4 go. The cell "7" covered columns 1 to 4 and keeps 1 and 2, and the export
  // repeats its text for each column it covers.
  t->SetColCount(3);
  EXPECT_EQ(t->ColCount(), 3);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"1\"\t\"2\"\t\"3\"\r\n\"6\"\t\"7\"\t\"7\"");
  auto one = TableDoc("<table><tr><td>only</td></tr></table><p>x</p>");
  TTableElement* t1 = Tables(*one).at(0);
  // Deleting the only row takes the table out of the document, so the check asks the document and
  // not t1.
  t1->DeleteRow(0);
  EXPECT_TRUE(Tables(*one).empty());
}

TEST(TableOperations, InsertColumnChecksTheLimitFirst) {
  std::string row;
  for (int i = 0; i < TableColumnLimit - 1; ++i) row += "<td>x";
  auto doc = TableDoc("<table><tr>" + row + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  ASSERT_EQ(t->ColCount(), TableColumnLimit - 1);
  // Taken before the call, to show that the refused insertion left no extra cell in the row.
  const int32_t children = t->Row(0)->ChildCount();
  EXPECT_THROW(t->InsertCol(0, u"y", String()), rtl::Exception);
  EXPECT_EQ(t->Row(0)->ChildCount(), children);
}

TEST(TableOperations, MergeAndSplitColumns) {
  auto doc = TableDoc("<table><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  // Widening takes in the neighbour: the text of "b" moves into the first cell, and the grid keeps
  // its three columns.
  t->GetCells(0, 0)->SetColSpan(2);
  EXPECT_EQ(t->ColCount(), 3);
  TTableCell* a = t->GetCells(0, 0);
  EXPECT_EQ(a->ColSpan(), 2);
  EXPECT_EQ(t->GetCells(1, 0), a);
  EXPECT_NE(a->GetInnerText().find(u"b"), String::npos);
  a->SetColSpan(1);
  EXPECT_NE(t->GetCells(1, 0), a);
  // Splitting puts a new cell in the freed column, holding a single no-break space.
  EXPECT_EQ(t->GetCells(1, 0)->GetChild(0)->FContent, String(1, Char(0xA0)));
}

TEST(TableOperations, CsvBytes) {
  auto doc = TableDoc("<table><tr><td>a</td><td>b </td></tr><tr><td>c</td><td>d\"e</td></tr></table><table></table>");
  auto t = Tables(*doc);
  // Cell text is trimmed and quoted, with inner quotes doubled. Tabs part the cells and CR LF the
  // rows, with none after the last.
  EXPECT_EQ(rtl::UTF16ToUTF8(t[0]->AsCSV()), "\"a\"\t\"b\"\r\n\"c\"\t\"d\"\"e\"");
  EXPECT_EQ(t[1]->AsCSV(), u"");
}

TEST(TableOperations, RemovesSpansEveryCellOfAColumnShares) {
  auto doc = TableDoc("<table><col span=3><tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td>d</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  // No cell starts in column 1, since both rows span columns 0 and 1. Dropping the spans closes
  // that column, and "b" moves from column 2 to 1.
  t->RemoveUnecessaryColspans();
  EXPECT_EQ(t->GetCells(0, 0)->ColSpan(), 1);
  EXPECT_FALSE(t->GetCells(0, 0)->HasAttribute(u"colspan"));
  EXPECT_EQ(t->GetCells(1, 0)->GetChild(0)->FContent, u"b");
}
