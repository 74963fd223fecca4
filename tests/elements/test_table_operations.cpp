// Table operations on parsed documents: sorting, grouping, rows and columns inserted and
// deleted, spans merged and split, and the tab-separated export.
#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

bool ClassIsGroup(TElement* R) { return R->GetAttribute(u"class") == u"group"; }

TElement* FirstLink(TTableElement* T) {
  for (THtNode* n = T->NextNode(); n && n->HasAsParent(T); n = n->NextNode())
    if (rtl::SameText(n->FTag, u"a")) return AsElement(n);
  return nullptr;
}

// The texts of column Col of every body row, joined by "|".
std::string Column(TTableElement* T, int32_t Col) {
  std::string r;
  for (TTableRow* row : T->Body) {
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
  EXPECT_EQ(Column(t, 0), "3|20|1 000");
  EXPECT_TRUE(t->RowsSorted);
  // The header link shows the direction; the tree and the layout follow the order.
  EXPECT_TRUE(FirstLink(t)->HasClass(u"sort-up"));
  EXPECT_LT(BoxOf(t->Body[0]).Y, BoxOf(t->Body[1]).Y);
  EXPECT_NE(t->GetOuterHTML().find(u"3</td></tr><tr><td class=\"float\">20"), String::npos) << rtl::UTF16ToUTF8(t->GetOuterHTML());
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
  EXPECT_EQ(t->Body.size(), 7u);
  EXPECT_EQ(t->RowCount(), 8);
  // The grouped column is hidden.
  EXPECT_TRUE(dynamic_cast<TTableCell*>(t->Body[1]->GetChild(0))->Hidden());
  // The hidden column leaves the grid: the values are column 0 now. Sorting by it (the sort
  // column already, so the direction turns) keeps every row in its group.
  t->Sort(0, false);
  EXPECT_EQ(Column(t, 0), "#-|5|#a|9|1|#b|2");
  t->Sort(0, false);
  EXPECT_EQ(Column(t, 0), "#-|5|#a|1|9|#b|2");
}

TEST(TableOperations, GroupCaptionIsText) {
  auto doc = TableDoc("<table><tr><td>&lt;b&gt;x&lt;/b&gt;</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Group(0);
  ASSERT_TRUE(ClassIsGroup(t->Body[0]));
  EXPECT_EQ(rtl::UTF16ToUTF8(rtl::Trim(t->Body[0]->GetInnerText())), "<b>x</b>");
}

TEST(TableOperations, InsertRowInsideASpan) {
  auto doc = TableDoc(
      "<table><tr><td rowspan=2 colspan=2>A</td><td>b</td></tr><tr><td>c</td></tr>"
      "<tr><td>d</td><td>e</td><td>f</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableCell* a = t->GetCells(0, 0);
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
  t->SetColCount(3);
  EXPECT_EQ(t->ColCount(), 3);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"1\"\t\"2\"\t\"3\"\r\n\"6\"\t\"7\"\t\"7\"");
  auto one = TableDoc("<table><tr><td>only</td></tr></table><p>x</p>");
  TTableElement* t1 = Tables(*one).at(0);
  t1->DeleteRow(0);
  EXPECT_TRUE(Tables(*one).empty());
}

TEST(TableOperations, InsertColumnChecksTheLimitFirst) {
  std::string row;
  for (int i = 0; i < TableColumnLimit - 1; ++i) row += "<td>x";
  auto doc = TableDoc("<table><tr>" + row + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  ASSERT_EQ(t->ColCount(), TableColumnLimit - 1);
  const int32_t children = t->Row(0)->ChildCount();
  EXPECT_THROW(t->InsertCol(0, u"y", String()), rtl::Exception);
  EXPECT_EQ(t->Row(0)->ChildCount(), children);
}

TEST(TableOperations, MergeAndSplitColumns) {
  auto doc = TableDoc("<table><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->GetCells(0, 0)->SetColSpan(2);
  EXPECT_EQ(t->ColCount(), 3);
  TTableCell* a = t->GetCells(0, 0);
  EXPECT_EQ(a->ColSpan(), 2);
  EXPECT_EQ(t->GetCells(1, 0), a);
  EXPECT_NE(a->GetInnerText().find(u"b"), String::npos);
  a->SetColSpan(1);
  EXPECT_NE(t->GetCells(1, 0), a);
  EXPECT_EQ(t->GetCells(1, 0)->GetChild(0)->FContent, String(1, Char(0xA0)));
}

TEST(TableOperations, CsvBytes) {
  auto doc = TableDoc("<table><tr><td>a</td><td>b </td></tr><tr><td>c</td><td>d\"e</td></tr></table><table></table>");
  auto t = Tables(*doc);
  EXPECT_EQ(rtl::UTF16ToUTF8(t[0]->AsCSV()), "\"a\"\t\"b\"\r\n\"c\"\t\"d\"\"e\"");
  EXPECT_EQ(t[1]->AsCSV(), u"");
}

TEST(TableOperations, RemovesSpansEveryCellOfAColumnShares) {
  auto doc = TableDoc("<table><col span=3><tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td>d</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->RemoveUnecessaryColspans();
  EXPECT_EQ(t->GetCells(0, 0)->ColSpan(), 1);
  EXPECT_FALSE(t->GetCells(0, 0)->HasAttribute(u"colspan"));
  EXPECT_EQ(t->GetCells(1, 0)->GetChild(0)->FContent, u"b");
}

// Every operation on odd tables (spans across everything, hidden and empty cells) leaves the
// lists and the grid whole: as many rows as the lists hold, each row in its table, every cell
// on the grid inside the columns, and the export as many lines as rows.
TEST(TableOperations, OperationsKeepTheModelWhole) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 12; ++round) {
    std::string html = "<table><thead><tr><th><a>h</a></th><th>g</th></tr></thead><tbody>";
    const int rows = 2 + int(next(5));
    for (int r = 0; r < rows; ++r) {
      html += r == 1 ? "<tr class=group>" : (r == rows - 1 ? "<tr class=total>" : "<tr>");
      for (int c = 0; c < 1 + int(next(4)); ++c) {
        html += "<td";
        if (next(3) == 0) html += " colspan=" + std::to_string(next(4));
        if (next(3) == 0) html += " rowspan=" + std::to_string(next(5));
        if (next(5) == 0) html += " style='display:none'";
        html += next(2) ? " class=float>" : ">";
        html += std::to_string(next(50)) + "</td>";
      }
      html += "</tr>";
    }
    html += "</tbody></table>";
    auto doc = TableDoc(html);
    TTableElement* t = Tables(*doc).at(0);
    auto check = [&](const char* op) {
      SCOPED_TRACE(std::string(op) + " on " + html);
      ASSERT_EQ(t->RowCount(), int32_t(t->Header.size() + t->Body.size()));
      for (int32_t i = 0; i < t->RowCount(); ++i) {
        ASSERT_EQ(t->Row(i)->Table(), t);
        for (int32_t k = 0; k < t->Row(i)->ChildCount(); ++k) {
          auto* c = dynamic_cast<TTableCell*>(t->Row(i)->GetChild(k));
          if (c && c->InGrid) {
            EXPECT_LT(c->Col(), std::max<int32_t>(t->ColCount(), 1));
          }
        }
      }
      std::string csv = rtl::UTF16ToUTF8(t->AsCSV());
      size_t lines = t->RowCount() ? 1 : 0;
      for (size_t p = 0; (p = csv.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
      EXPECT_EQ(lines, size_t(t->RowCount()));
    };
    switch (round % 6) {
      case 0: t->Sort(0, false), check("sort"); t->Sort(1, false), check("sort again"); break;
      case 1: t->Group(0), check("group"); t->Ungroup(u"x", 1), check("ungroup"); break;
      case 2: t->InsertRow(1, u"n"), check("insert row"); t->DeleteRow(2), check("delete row"); break;
      case 3: t->InsertCol(1, u"c", u"10"), check("insert col"); t->DeleteCol(0), check("delete col"); break;
      case 4:
        if (TTableCell* c = t->GetCells(0, std::min(1, t->RowCount() - 1))) {
          c->SetColSpan(2), check("merge columns");
          c->SetRowSpan(2), check("merge rows");
          c->SetRowSpan(1), check("split rows");
        }
        break;
      default: t->MoveColumn(0, 1), check("move column"); t->RemoveUnecessaryColspans(), check("spans"); break;
    }
  }
}

// Rows taken out by generic tree code before the next layout: the operations work on the tree
// as it is, and freeing the table touches no freed row.
TEST(TableOperations, RowsRemovedBehindTheTablesBack) {
  auto doc = TableDoc("<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableRow* b = t->Row(1);
  b->GetParent()->DeleteChild(b);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"a\"\r\n\"c\"");
  TTableRow* c = t->Row(1);
  c->GetParent()->DeleteChild(c);
  doc.reset();
}

TEST(TableOperations, UngroupBringsTheColumnBack) {
  auto doc = TableDoc(
      "<table><thead><tr><th field=k>k</th><th field=v>v</th></tr></thead><tbody>"
      "<tr><td field=k>a</td><td field=v>1</td></tr><tr><td field=k>b</td><td field=v>2</td></tr></tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->Group(0);
  ASSERT_EQ(t->RowCount(), 5);
  // The hidden column leaves the grid; a spanning group row adds no column of its own.
  EXPECT_EQ(t->ColCount(), 1);
  // The tag dropped on the header of column 0 (v, while k is hidden): k comes back and moves
  // to where that header stands once k is back (column 1).
  t->Ungroup(u"k", 0);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"v\"\t\"k\"\r\n\"1\"\t\"a\"\r\n\"2\"\t\"b\"");
}

TEST(TableOperations, MergeRows) {
  auto doc = TableDoc("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td colspan=2>e</td></tr>"
                      "<tr><td>f</td><td>g</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  t->GetCells(0, 0)->SetRowSpan(2);
  TTableCell* a = t->GetCells(0, 0);
  EXPECT_EQ(a->RowSpan(), 2);
  EXPECT_NE(a->GetInnerText().find(u"c"), String::npos);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"a\nc\"\t\"b\"\r\n\t\"d\"\r\n\"e\"\t\"e\"\r\n\"f\"\t\"g\"");
  // Different column spans below: refused.
  t->GetCells(1, 1)->SetRowSpan(2);
  EXPECT_EQ(t->GetCells(1, 1)->RowSpan(), 1);
  // A cell as wide as the table deletes the rows it would take.
  t->GetCells(0, 2)->SetRowSpan(2);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->GetCells(0, 2)->RowSpan(), 1);
}
