// Tables under the document's pointer input: column boundaries dragged (the neighbour taking
// the change, tables sharing an id following), row edges over spanning cells, the editor's add
// marks, header cells dragged onto each other or into a group box, change notifications and
// the hit tests of tables and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/element_paint.h"
#include "markup/node_list.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// A table document painted once (the pointer is ignored before the first paint).
std::unique_ptr<THtDocument> Painted(std::unique_ptr<THtDocument> Doc) {
  TRecCanvas C;
  PaintDocument(*Doc, C, TPaintOptions());
  RecLog().clear();
  return Doc;
}

std::unique_ptr<THtDocument> PointerTable(const std::string& Body, const std::string& Css = "") {
  return Painted(TableDoc(Body, 800, Css));
}

std::string ColWidths(TTableElement* T) {
  std::string r;
  for (TElement* c : T->ColDesc) r += (r.empty() ? "" : "/") + rtl::UTF16ToUTF8(c->GetAttribute(u"width"));
  return r;
}

int32_t Px(float V) { return int32_t(std::lround(V)); }

const TShiftState kNone;
const TShiftState kLeft{ssLeft};

const char* kCells =
    "<tr><td style='width:100px'><i></i></td><td style='width:100px'><i></i></td>"
    "<td style='width:100px'><i></i></td></tr>";

TEST(TablePointer, DraggedColumnBoundaryGoesIntoTheNeighbourAndTheTwinTable) {
  auto doc = PointerTable(std::string("<table id=t cellspacing=0 cellpadding=0 style='width:300px'>") + kCells +
                              "</table><table id=t cellspacing=0 cellpadding=0 style='width:300px'>" + kCells +
                              "</table>",
                          "td{resize:horizontal;overflow:hidden}");
  doc->EnableResize = true;
  auto t = Tables(*doc);
  TTableCell* c = t[0]->GetCells(0, 0);
  const TBox b = BoxOf(c);
  const int32_t edge = Px(b.X + b.W), y = Px(b.Y + b.H / 2);
  doc->OnMouseMove(edge - 1, y, kNone);
  ASSERT_EQ(doc->SizingElement, c);
  EXPECT_EQ(doc->Cursor, fmx::crHSplit);
  doc->OnMouseDown(edge - 1, y, true, kLeft);
  ASSERT_TRUE(c->Flags.Contains(efHSizeTracking));
  // The cell's width follows the pointer.
  doc->OnMouseMove(edge + 20, y, kLeft);
  doc->OnMouseDown(edge + 20, y, false, kNone);
  doc->Refresh();
  EXPECT_EQ(ColWidths(t[0]), "120/80/100");
  EXPECT_EQ(ColWidths(t[1]), "120/80/100");
  for (TTableElement* x : t) {
    EXPECT_FLOAT_EQ(BoxOf(x->GetCells(0, 0)).W, 120);
    EXPECT_FLOAT_EQ(BoxOf(x->GetCells(1, 0)).W, 80);
    EXPECT_FLOAT_EQ(BoxOf(x).W, 300);
  }
  // The cell keeps no width of its own: the col elements hold them.
  EXPECT_FALSE(c->HasAttribute(u"style") && rtl::Pos(u"width", c->GetAttribute(u"style")) != 0);
}

TEST(TablePointer, DraggedTableEdgeGoesToTheLastColumn) {
  auto doc = PointerTable(std::string("<table cellspacing=0 cellpadding=0 style='width:300px;resize:horizontal;"
                                      "overflow:hidden'>") + kCells + "</table>");
  doc->EnableResize = true;
  TTableElement* t = Tables(*doc).at(0);
  const TBox b = BoxOf(t);
  const int32_t edge = Px(b.X + b.W), y = Px(b.Y + b.H / 2);
  doc->OnMouseMove(edge - 1, y, kNone);
  ASSERT_EQ(doc->SizingElement, t);
  doc->OnMouseDown(edge - 1, y, true, kLeft);
  doc->OnMouseMove(edge + 50, y, kLeft);
  doc->OnMouseDown(edge + 50, y, false, kNone);
  doc->Refresh();
  EXPECT_EQ(ColWidths(t), "100/100/150");
  EXPECT_FLOAT_EQ(BoxOf(t).W, 350);
  // The widths live in the col elements: the table keeps neither width nor resize of its own.
  const std::string style = rtl::UTF16ToUTF8(t->GetAttribute(u"style"));
  EXPECT_EQ(style.find("width"), std::string::npos) << style;
  EXPECT_EQ(style.find("resize"), std::string::npos) << style;
}

TEST(TablePointer, RowBottomEdgeOverASpanningCellIsNotOffered) {
  auto doc = PointerTable(
      "<table cellspacing=0 cellpadding=0><tr><td rowspan=2><i style='width:50px'></i></td>"
      "<td><i style='width:50px'></i></td></tr><tr><td><i style='width:50px'></i></td></tr></table>",
      "tr{resize:vertical;overflow:hidden}");
  doc->EnableResize = true;
  TTableElement* t = Tables(*doc).at(0);
  TTableRow* r = t->Row(0);
  const int32_t bottom = Px(BoxOf(r).Y + BoxOf(r).H);
  // Over the one-row cell the edge is offered (also from just inside the next row) and dragged.
  doc->OnMouseMove(70, bottom + 2, kNone);
  EXPECT_EQ(doc->SizingElement, r);
  doc->OnMouseMove(70, bottom - 1, kNone);
  ASSERT_EQ(doc->SizingElement, r);
  EXPECT_EQ(doc->Cursor, fmx::crVSplit);
  // Over the cell spanning both rows it is not.
  doc->OnMouseMove(10, bottom - 1, kNone);
  EXPECT_NE(doc->SizingElement, r);
  EXPECT_EQ(doc->Cursor, doc->DefaultCursor);
  // Even when a press reaches the row's sizing there, it does not start.
  doc->SizingElement = r;
  r->BeginSizing(false, true, 10, bottom - 1);
  EXPECT_FALSE(r->Flags.Contains(efVSizeTracking));
  r->BeginSizing(false, true, 70, bottom - 1);
  EXPECT_TRUE(r->Flags.Contains(efVSizeTracking));
  r->EndSizing();
  doc->SizingElement = nullptr;
  // A drag over the one-row cell makes the row taller.
  doc->OnMouseMove(70, bottom - 1, kNone);
  doc->OnMouseDown(70, bottom - 1, true, kLeft);
  doc->OnMouseMove(70, bottom + 29, kLeft);
  doc->OnMouseDown(70, bottom + 29, false, kNone);
  doc->Refresh();
  EXPECT_FLOAT_EQ(BoxOf(t->Row(0)).H, BoxOf(r).H);
  EXPECT_NEAR(BoxOf(t->Row(0)).H, 50, 1);
}

TEST(TablePointer, AddMarksFollowThePointer) {
  auto doc = PointerTable("<div style='padding:20px'><table cellspacing=0 cellpadding=0><tr><td><i style='width:50px'>"
                          "</i></td><td><i style='width:50px'></i></td></tr><tr><td><i></i></td><td><i></i></td></tr>"
                          "<tr><td><i></i></td><td><i></i></td></tr></table></div>");
  TTableElement* t = Tables(*doc).at(0);
  const TBox b = BoxOf(t);
  const int32_t x0 = Px(b.X), y0 = Px(b.Y);
  // No designer grid, no options: no marks.
  doc->OnMouseMove(x0 - 5, y0 - 3 + 3, kNone);
  EXPECT_EQ(t->AddRowMark, -1);
  doc->DesignerGrid = true;
  doc->Options.Include(hoAddRowMarks);
  doc->Options.Include(hoAddColMarks);
  doc->OnMouseMove(x0 - 5, y0 + 1, kNone);
  EXPECT_EQ(t->AddRowMark, 0);
  EXPECT_EQ(t->AddColMark, -1);
  EXPECT_EQ(doc->ActiveTable, t);
  EXPECT_EQ(doc->Event.Target, t);
  const TBox r2 = BoxOf(t->Row(2));
  doc->OnMouseMove(x0 - 5, Px(r2.Y + r2.H), kNone);
  EXPECT_EQ(t->AddRowMark, 3);
  const TBox r0 = BoxOf(t->Row(0));
  doc->OnMouseMove(x0 - 5, Px(r0.Y + r0.H) + 2, kNone);
  EXPECT_EQ(t->AddRowMark, 1);
  // Above the top edge at the second column's left edge.
  doc->OnMouseMove(x0 + 52, y0 - 4, kNone);
  EXPECT_EQ(t->AddRowMark, -1);
  EXPECT_EQ(t->AddColMark, 1);
  // Only the column marks asked for: no row mark at the left edge.
  doc->Options.Exclude(hoAddRowMarks);
  doc->OnMouseMove(x0 - 5, y0 + 1, kNone);
  EXPECT_EQ(t->AddRowMark, -1);
  // A held button keeps the marks as they are.
  doc->Options.Include(hoAddRowMarks);
  doc->OnMouseMove(x0 + 52, y0 - 4, kNone);
  ASSERT_EQ(t->AddColMark, 1);
  doc->OnMouseMove(x0 - 5, y0 + 1, kLeft);
  EXPECT_EQ(t->AddColMark, 1);
  EXPECT_EQ(t->AddRowMark, -1);
}

// Presses on the cell's middle, moves by (DX, DY) in steps and releases there.
void Drag(THtDocument& Doc, TElement* E, int32_t DX, int32_t DY) {
  const TBox b = BoxOf(E);
  const int32_t x = Px(b.X + b.W / 2), y = Px(b.Y + b.H / 2);
  Doc.OnMouseMove(x, y, kNone);
  Doc.OnMouseDown(x, y, true, kLeft);
  Doc.OnMouseMove(x + DX / 2, y + DY / 2, kLeft);
  Doc.OnMouseMove(x + DX, y + DY, kLeft);
  Doc.OnMouseDown(x + DX, y + DY, false, kNone);
}

TEST(TablePointer, HeaderCellDraggedOntoAnotherMovesTheColumn) {
  auto doc = PointerTable("<table cellspacing=0><thead><tr><th draggable=true><i style='width:60px'></i>a</th>"
                          "<th draggable=true><i style='width:60px'></i>b</th></tr></thead><tbody><tr><td>1</td>"
                          "<td>2</td></tr></tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  std::vector<std::string> moves;
  doc->AfterTableColumnMoved = [&](TElement* T, int32_t From, int32_t To) {
    moves.push_back(std::string(T == t ? "t " : "? ") + std::to_string(From) + ">" + std::to_string(To));
  };
  Drag(*doc, t->HeaderCell(0), 62, 0);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"b\"\t\"a\"\r\n\"2\"\t\"1\"");
  EXPECT_EQ(moves, std::vector<std::string>{"t 0>1"});
  // A drag that ends on a cell of another row moves nothing.
  moves.clear();
  Drag(*doc, t->HeaderCell(0), 0, 25);
  EXPECT_EQ(rtl::UTF16ToUTF8(t->AsCSV()), "\"b\"\t\"a\"\r\n\"2\"\t\"1\"");
  EXPECT_TRUE(moves.empty());
}

TEST(TablePointer, HeaderCellDroppedIntoTheGroupBoxGroupsAndComesBack) {
  auto doc = PointerTable(
      "<div class=table-group-box style='height:30px'></div><table cellspacing=0><thead><tr>"
      "<th draggable=true field=k><a onclick='x()'>K</a><i style='width:60px'></i></th><th>v</th></tr></thead>"
      "<tbody><tr><td>x</td><td>1</td></tr><tr><td>y</td><td>2</td></tr><tr><td>x</td><td>3</td></tr>"
      "</tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  TElement* box = doc->BodyElement->GetChild(0);
  ASSERT_TRUE(box && box->GetAttribute(u"class") == u"table-group-box");
  const TBox bb = BoxOf(box), hb = BoxOf(t->HeaderCell(0));
  Drag(*doc, t->HeaderCell(0), 0, Px(bb.Y + bb.H / 2 - (hb.Y + hb.H / 2)));
  ASSERT_EQ(box->ChildCount(), 1);
  TElement* tag = box->GetChild(0);
  EXPECT_EQ(rtl::UTF16ToUTF8(tag->FTag), "div");
  EXPECT_EQ(rtl::UTF16ToUTF8(tag->GetAttribute(u"class")), "group-tag");
  EXPECT_EQ(rtl::UTF16ToUTF8(tag->GetAttribute(u"field")), "k");
  EXPECT_EQ(rtl::UTF16ToUTF8(tag->GetAttribute(u"draggable")), "true");
  TElement* a = tag->GetChild(0);
  ASSERT_TRUE(a && a->FTag == u"a");
  EXPECT_FALSE(a->HasAttribute(u"onclick"));
  int32_t groups = 0;
  for (int32_t i = 0; i < t->RowCount(); ++i)
    if (t->Row(i)->GetAttribute(u"class") == u"group") ++groups;
  EXPECT_EQ(groups, 2);
  // The tag dropped back on a header cell ungroups the table (the engine's drop).
  doc->Refresh();
  TRecCanvas C;
  PaintDocument(*doc, C, TPaintOptions());
  TTableCell* v = nullptr;
  for (int32_t c = 0; c < t->ColCount() && !v; ++c)
    if (TTableCell* h = t->HeaderCell(c); h && !h->Hidden()) v = h;
  ASSERT_TRUE(v);
  const TBox tb = BoxOf(tag), vb = BoxOf(v);
  Drag(*doc, tag, Px(vb.X + vb.W / 2 - (tb.X + tb.W / 2)), Px(vb.Y + vb.H / 2 - (tb.Y + tb.H / 2)));
  groups = 0;
  for (int32_t i = 0; i < t->RowCount(); ++i)
    if (t->Row(i)->GetAttribute(u"class") == u"group") ++groups;
  EXPECT_EQ(groups, 0);
}

// A document that records the change notifications reaching it.
class TNotifiedDocument : public THtDocument {
 public:
  std::vector<std::string> Got;
  void NotifyChange(THtChangeOperation Op, int32_t Index) override {
    static const char* names[] = {"content", "size", "style", "col+", "col-", "row+", "row-"};
    Got.push_back(std::string(names[Op]) + " " + std::to_string(Index));
  }
};

TEST(TablePointer, OperationsTellTheAncestors) {
  RegisterElementKinds();
  auto doc = std::make_unique<TNotifiedDocument>();
  doc->CanvasClass = FixedMetricsCanvasClass();
  doc->FontCollection.reset(doc->CanvasClass->CreateFontCollection());
  doc->Parse(u"<html><body><div><div><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
             u"</div></div></body></html>");
  doc->CalcSize(800, 600);
  TTableElement* t = Tables(*doc).at(0);
  t->InsertRow(1, u"n");
  t->InsertCol(0, u"m", String());
  t->DeleteCol(2);
  t->DeleteRow(0);
  EXPECT_EQ(doc->Got, (std::vector<std::string>{"row+ 1", "col+ 0", "col- 2", "row- 0"}));
  // The last rows: the notification comes before the table leaves the tree.
  doc->Got.clear();
  t->DeleteRow(0);
  t->DeleteRow(0);
  EXPECT_EQ(doc->Got, (std::vector<std::string>{"row- 0", "row- 0"}));
  EXPECT_TRUE(Tables(*doc).empty());
}

TEST(TablePointer, HitTestsOfTablesAndRows) {
  auto doc = PointerTable(
      "<table cellspacing=10 cellpadding=0><tr><td rowspan=2><i style='width:50px'></i></td><td><i "
      "style='width:50px'></i></td></tr><tr><td><i style='width:50px'></i></td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableRow* r0 = t->Row(0);
  const TBox tall = BoxOf(t->GetCells(0, 0)), c1 = BoxOf(t->GetCells(1, 0)), row1 = BoxOf(t->Row(1));
  // The spacing between the cells of a row: in the table, not in the row.
  const float gapX = (tall.X + tall.W + c1.X) / 2, midY = c1.Y + c1.H / 2;
  EXPECT_TRUE(t->HitTest(gapX, midY, true, false));
  // Asked for what lies outside its container's clip, a table in the flow is not hit; one
  // taken out of the flow is.
  EXPECT_FALSE(t->HitTest(gapX, midY, true, true));
  t->FStyle->FPosition = epAbsolute;
  EXPECT_TRUE(t->HitTest(gapX, midY, true, true));
  t->FStyle->FPosition = epStatic;
  EXPECT_FALSE(r0->HitTest(gapX, midY, true, false));
  EXPECT_TRUE(r0->HitTest(c1.X + 5, midY, true, false));
  // The spanning cell's part beside the second row belongs to the first row.
  const float lowY = row1.Y + row1.H / 2;
  EXPECT_TRUE(r0->HitTest(tall.X + 5, lowY, true, false));
  EXPECT_FALSE(t->Row(1)->HitTest(tall.X + 5, lowY, true, false));
  // The document's look-ups under a point reach the cells.
  TElement* under = doc->GetElementAt(Px(c1.X + 5), Px(midY), u"td", String());
  EXPECT_EQ(under, t->GetCells(1, 0));
  EXPECT_EQ(doc->GetElementAt(Px(tall.X + 5), Px(lowY), u"td", String()), t->GetCells(0, 0));
  // Beside the table at the second row's height the nearest run is in that row.
  const TBox tb = BoxOf(t);
  THtLineBlock* near = t->GetNearestLineBlockAt(tb.X + tb.W + 40, lowY);
  ASSERT_TRUE(near && near->E);
  EXPECT_TRUE(near->E == t->Row(1) || near->E->HasAsParent(t->Row(1))) << rtl::UTF16ToUTF8(near->E->FTag);
}

}  // namespace

namespace {

TEST(TablePointer, LongTableWithHugeSpansFindsTheCellUnderThePointer) {
  // The first row starts a cell that claims to span a million rows (cut to the rows left), every
  // fourth row one spanning two.
  std::string rows;
  rows += "<tr><td rowspan=1000000><i style='width:20px'></i></td><td><i style='width:20px'></i></td></tr>";
  for (int32_t i = 1; i < 3000; ++i)
    rows += "<tr><td" + std::string(i % 4 == 1 ? " rowspan=2" : "") + "><i style='width:20px'></i></td></tr>";
  auto doc = PointerTable("<table cellspacing=0 cellpadding=0>" + rows + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  TTableCell* c = t->GetCells(1, 1500);
  ASSERT_TRUE(c);
  const TBox b = BoxOf(c);
  doc->OnMouseMove(Px(b.X + b.W / 2), Px(b.Y + b.H / 2), kNone);
  ASSERT_TRUE(doc->Event.Target);
  EXPECT_TRUE(doc->Event.Target == c || doc->Event.Target->HasAsParent(c)) << rtl::UTF16ToUTF8(doc->Event.Target->FTag);
  // Beside it, the cell of the first row that spans the whole table.
  TTableCell* tall = t->GetCells(0, 0);
  doc->OnMouseMove(Px(BoxOf(tall).X + 5), Px(b.Y + b.H / 2), kNone);
  ASSERT_TRUE(doc->Event.Target);
  EXPECT_TRUE(doc->Event.Target == tall || doc->Event.Target->HasAsParent(tall));
  EXPECT_TRUE(t->Row(0)->HitTest(BoxOf(tall).X + 5, b.Y + b.H / 2, true, false));
}

}  // namespace
