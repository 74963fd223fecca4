// Binary Word tables: cell borders, widths, merges and shading of a row, the layout pass, and
// tables rebuilt by the paragraph walk from cell and row marks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/word/doc_document.h"
#include "formats/word/doc_tables.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Checks how Word table properties become HTML tables, at two levels. TTable builds rows of empty
// cells and applies single table properties to the row that CurrentNode points to, after which
// LayoutTable may resolve merges and column widths. TTableWalk instead supplies text and paragraph
// properties and lets ConvertParagraphs build the table from the cell and row marks. Edges and
// heights are in twips, 15 to a pixel, so an edge at 1500 lies at 100px.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// The two helpers feed the two border formats: Brc80 is four bytes (width, style, colour index,
// distance), Brc is eight and starts with a four-byte colour.
String Brc80(std::vector<uint8_t> B) { return Brc80toCSS(TWordBytes(B.data(), int64_t(B.size())), 0); }
String Brc(std::vector<uint8_t> B) { return BrctoCSS(TWordBytes(B.data(), int64_t(B.size())), 0); }

// Writes the low byte first; a negative value goes in as its two's complement.
void Put16(TBytes& B, int32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}

// A TC80: flags, then the same Brc80 on all four sides.
void PutTc(TBytes& B, uint16_t Flags, std::vector<uint8_t> Border = {0, 0, 0, 0}) {
  Put16(B, Flags);
  Put16(B, 0);
  // Two words and four borders of four bytes make 20 bytes a cell. A Border of another length
  // would shift the descriptors after it.
  for (int i = 0; i < 4; ++i) B.insert(B.end(), Border.begin(), Border.end());
}

// Builds a row definition: the number of cells, one edge more than that, then a descriptor for
// each entry of Flags. Edges {0, 1500, 4500} state two cells, 100px and 200px wide. Edges must not
// be empty, since the count is its size less one.
TWordProperty DefTable(const std::vector<int32_t>& Edges, const std::vector<uint16_t>& Flags,
                       std::vector<uint8_t> Border = {0, 0, 0, 0}) {
  TWordProperty p{0xD608, {}};
  p.Operand.push_back(uint8_t(Edges.size() - 1));
  for (int32_t e : Edges) Put16(p.Operand, e);
  for (uint16_t f : Flags) PutTc(p.Operand, f, Border);
  return p;
}

// A table of rows of empty cells, the document's CurrentNode on the row being defined.
struct TTable {
  // D owns the node tree through Root. Table and Rows only point into it and are valid as long as
  // D keeps the tree.
  TWordDocument D;
  THtmlNode* Table = nullptr;
  std::vector<THtmlNode*> Rows;
  explicit TTable(const std::vector<int>& Cells) {
    D.Root = std::make_unique<THtmlNode>();
    D.Root->Parse(u"<table></table>");
    Table = static_cast<THtmlNode*>(D.Root->NodebyName(u"table"));
    for (int n : Cells) {
      // AddElement attaches to CurrentNode and does not move it. Without going back to the table
      // here, the next row would end up inside the previous one.
      D.CurrentNode = Table;
      THtmlNode* row = D.AddElement(u"tr");
      D.CurrentNode = row;
      for (int i = 0; i < n; ++i) D.AddElement(u"td");
      Rows.push_back(row);
    }
  }
  // A definition acts on the row in CurrentNode, so that has to be set before the call.
  void Define(size_t Row, const TWordProperty& P) {
    D.CurrentNode = Rows[Row];
    D.ApplyTableDefinition(P);
  }
  std::string Html() { return U8(Table->InnerHTML()); }
};

TEST(DocTableCells, BorderTexts) {
  EXPECT_EQ(U8(Brc80({4, 1, 1, 0})), "solid #000000 .5pt");
  EXPECT_EQ(U8(Brc80({0, 3, 0, 0})), "double .2pt");  // no colour; 2/8 at one decimal, halves to even
  // Width 255 is a real width when the style is valid (31.875, shown as 31.9). Only together with
  // style 0xFF does it mean that there is no border.
  EXPECT_EQ(U8(Brc80({255, 6, 6, 0})), "dotted #ff0000 31.9pt");
  EXPECT_EQ(U8(Brc80({0xFF, 0xFF, 1, 0})), "");
  EXPECT_EQ(U8(Brc80({8, 0, 1, 0})), "");
  // Width and style follow the colour here: 12 / 8 = 1.5pt. An automatic colour, with 0xFF in the
  // fourth byte, becomes the word black.
  EXPECT_EQ(U8(Brc({0x12, 0x34, 0x56, 0, 12, 1, 0, 0})), "solid #123456 1.5pt");
  EXPECT_EQ(U8(Brc({0x12, 0x34, 0x56, 0xFF, 6, 8, 0, 0})), "dashed black .75pt");
  // Style 64 counts its width in whole points, not eighths, so 3 gives 3pt. Style 255 keeps the
  // line but states no width.
  EXPECT_EQ(U8(Brc({0, 0, 0, 0, 3, 64, 0, 0})), "solid #000000 3pt");
  EXPECT_EQ(U8(Brc({0, 0, 0, 0, 3, 255, 0, 0})), "solid #000000");
  EXPECT_EQ(U8(Brc({0, 0, 0, 0, 3, 0, 0, 0})), "");
  // The alignment sits in the two bits from bit 7. The value 3 has no meaning of its own and falls
  // back to top.
  EXPECT_EQ(U8(CellVerticalAlign(1 << 7)), "middle");
  EXPECT_EQ(U8(CellVerticalAlign(2 << 7)), "bottom");
  EXPECT_EQ(U8(CellVerticalAlign(3 << 7)), "top");
}

TEST(DocTableCells, SingleBordersAndWidths) {
  TTable t({2});
  // Four equal sides shrink to one border declaration. Flag 1 << 7 centres the second cell
  // vertically, and the edges give 1500 / 15 = 100 and 3000 / 15 = 200.
  t.Define(0, DefTable({0, 1500, 4500}, {0, 1 << 7}, {4, 1, 1, 0}));
  EXPECT_EQ(t.Html(),
            "<tr><td style=\"border: solid #000000 .5pt; vertical-align: top;\" width=\"100\"></td>"
            "<td style=\"border: solid #000000 .5pt; vertical-align: middle;\" width=\"200\"></td></tr>");
}

TEST(DocTableCells, UnequalSidesInTheirOrder) {
  TTable t({1});
  // The count is 0, so a single edge follows, then the two words of a descriptor. The descriptor
  // still reaches the cell, but without a second edge no width is written.
  TWordProperty p{0xD608, {0}};
  Put16(p.Operand, 0);
  Put16(p.Operand, 0);
  Put16(p.Operand, 0);
  // The operand stores the sides as top, left, bottom, right, while the style lists top, right,
  // bottom. The left side has style 0 and drops out.
  for (uint8_t ico : {1, 0, 2, 6}) p.Operand.insert(p.Operand.end(), {8, uint8_t(ico ? 1 : 0), ico, 0});
  t.Define(0, p);
  EXPECT_EQ(t.Html(),
            "<tr><td style=\"border-top: solid #000000 1pt;border-right: solid #ff0000 1pt;border-bottom: solid "
            "#0000ff 1pt; vertical-align: top;\"></td></tr>");
}

TEST(DocTableCells, ShortDefinitionTouchesOnlyWhatItHolds) {
  TTable t({3});
  // 255 cells stated, two edges and no cell descriptors present.
  TWordProperty p{0xD608, {255}};
  // Two edges are enough for the width of the first cell. No style appears anywhere, because even
  // the default vertical-align comes with a descriptor.
  Put16(p.Operand, 0);
  Put16(p.Operand, 1500);
  t.Define(0, p);
  EXPECT_EQ(t.Html(), "<tr><td width=\"100\"></td><td></td><td></td></tr>");
}

TEST(DocTableCells, HorizontalMerge) {
  TTable t({3});
  // Flag 1 starts a horizontal merge and 2 continues it. The merged cells disappear, but their
  // edges still count, so the grid keeps three columns of 50px and the remaining cell spans them.
  t.Define(0, DefTable({0, 750, 1500, 2250}, {1, 2, 2}));
  t.D.LayoutTable(t.Table);
  EXPECT_EQ(t.Html(), "<tr><td colspan=\"3\" style=\" vertical-align: top;\"></td></tr><col width=\"50\"/><col width=\"50\"/>"
            "<col width=\"50\"/>");
}

TEST(DocTableCells, VerticalMerge) {
  TTable t({2, 2, 2});
  // The value 3 in the bits from bit 5 starts a vertical merge and 1 continues it. Layout removes
  // the continuing cells, which leaves one cell in the second and third rows.
  t.Define(0, DefTable({0, 1500, 3000}, {0, 3 << 5}));
  t.Define(1, DefTable({0, 1500, 3000}, {0, 1 << 5}));
  t.Define(2, DefTable({0, 1500, 3000}, {0, 1 << 5}));
  t.D.LayoutTable(t.Table);
  const std::string h = t.Html();
  EXPECT_NE(h.find("<td rowspan=\"3\""), std::string::npos) << h;
  EXPECT_EQ(t.Rows[1]->Count(), 1);
  EXPECT_EQ(t.Rows[2]->Count(), 1);
  // "s" and "f" are working marks for the start and the continuation of a merge, and none may
  // survive layout.
  EXPECT_EQ(h.find("\"s\""), std::string::npos);
  EXPECT_EQ(h.find("\"f\""), std::string::npos);
}

TEST(DocTableCells, MergesPastTheTableLeaveNoMarks) {
  TTable t({2, 1});
  // A horizontal merge continuing past the row's last cell and a vertical one past the last row.
  t.Define(0, DefTable({0, 1500, 3000}, {3 << 5, 1}));
  // The last row continues the merge and no later row ends it, so layout has to close it at the
  // end of the table, with a rowspan of 2.
  t.Define(1, DefTable({0, 1500}, {1 << 5}));
  t.D.LayoutTable(t.Table);
  const std::string h = t.Html();
  EXPECT_EQ(h.find("\"s\""), std::string::npos) << h;
  EXPECT_EQ(h.find("\"f\""), std::string::npos) << h;
  EXPECT_NE(h.find("rowspan=\"2\""), std::string::npos) << h;
}

TEST(DocTableCells, ColumnGrid) {
  TTable t({2, 2});
  // The rows end their first cells at 100 and 150, so the common edges are 0, 100, 150 and 300 and
  // the columns 100, 50 and 150. The wider cell of either row spans two of them, and the cells
  // lose their own widths.
  const int w[2][2] = {{100, 200}, {150, 150}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) static_cast<THtmlNode*>(t.Rows[size_t(r)]->GetNode(c))->SetAttrF(u"width", w[r][c]);
  t.D.LayoutTable(t.Table);
  EXPECT_EQ(t.Html(),
            "<tr><td></td><td colspan=\"2\"></td></tr><tr><td colspan=\"2\"></td><td></td></tr>"
            "<col width=\"100\"/><col width=\"50\"/><col width=\"150\"/>");
}

TEST(DocTableCells, EdgesAndSpans) {
  std::vector<double> e{0};
  AddColumnEdge(e, 100);
  // Edges stay sorted, and one closer than 2 to an existing edge is dropped: 101.5 merges into
  // 100, while 102.5 is 2.5 away and stays.
  AddColumnEdge(e, 101.5);
  AddColumnEdge(e, 50);
  AddColumnEdge(e, 102.5);
  EXPECT_EQ(e, (std::vector<double>{0, 50, 100, 102.5}));
  int32_t col = 0, span = 0;
  FindColumnSpan(e, 0, 100, col, span);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(span, 2);
  FindColumnSpan(e, 52, 48, col, span);  // the start may lie exactly 2 off
  EXPECT_EQ(col, 1);
  EXPECT_EQ(span, 1);
  FindColumnSpan(e, 48, 54, col, span);  // the end may not: at 102, 100 is passed over for 102.5
  EXPECT_EQ(col, 1);
  EXPECT_EQ(span, 2);
  // No edge lies near 30, so the search ends on the last index, and the span is still 1 and not 0.
  FindColumnSpan(e, 30, 10, col, span);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(span, 1);
}

TEST(DocTableCells, TableBorders) {
  auto borders = [](std::vector<uint8_t> H, std::vector<uint8_t> V) {
    TTable t({2});
    // The 32 zero bytes stand for the four outer borders of eight bytes. The inside horizontal and
    // vertical borders follow; they go to top and bottom, and to left and right, of a cell.
    TWordProperty p{0xD613, TBytes(32, 0)};
    p.Operand.insert(p.Operand.end(), H.begin(), H.end());
    p.Operand.insert(p.Operand.end(), V.begin(), V.end());
    t.D.CurrentNode = t.Rows[0];
    t.D.ApplyTableBorders(p);
    return U8(static_cast<THtmlNode*>(t.Rows[0]->GetNode(1))->GetAttribute(u"style"));
  };
  const std::vector<uint8_t> single = {1, 2, 3, 0, 8, 1, 0, 0}, none = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(borders(single, single), "border: solid #010203 1pt;");
  EXPECT_EQ(borders(none, single), "border-left: solid #010203 1pt; border-right: solid #010203 1pt;");
  // A missing vertical border counts as none and must not be read past the end of the operand.
  EXPECT_EQ(borders(single, {}), "border-top: solid #010203 1pt; border-bottom: solid #010203 1pt;");
  EXPECT_EQ(borders(none, none), "");
}

TEST(DocTableCells, ColoursAndShading) {
  TTable t({3});
  t.D.CurrentNode = t.Rows[0];
  // Colours take four bytes a cell, so the lone 7 is too short and the third cell stays untouched.
  // The 0xFF in the first entry does not suppress the colour here.
  t.D.ApplyCellBorderColors({0xD61A, {1, 2, 3, 0xFF, 4, 5, 6, 0, 7}}, u"top");
  // 0x0041 has foreground index 1 in its low five bits and background index 2 in the next five.
  // Both are written, and CSS uses the last, blue.
  t.D.ApplyCellShading80({0xD609, {0xFF, 0xFF, 0x41, 0x00}});  // both automatic; ico 1 back 2
  t.D.ApplyCellShading({0xD612, {0, 0, 0, 0xFF, 0x12, 0x34, 0x56, 0, 1, 0, 0xAA}});
  auto style = [&](int C) { return U8(static_cast<THtmlNode*>(t.Rows[0]->GetNode(C))->GetAttribute(u"style")); };
  EXPECT_EQ(style(0), "border-top-color:#010203;background: #123456;");
  EXPECT_EQ(style(1), "border-top-color:#040506;background: #000000;background: #0000ff;");
  EXPECT_EQ(style(2), "");
}

TEST(DocTableCells, RowCss) {
  TWordPropertyList l;
  // -300 and 300 both give 20px, and the row gets a single height from the two.
  l.Properties = {{0x9407, {0xD4, 0xFE}}, {0x3403, {1}}, {0x560B, {1}}, {0x9407, {0x2C, 0x01}}};
  EXPECT_EQ(U8(RowCSS(l)), "height:20px;page-break-inside:avoid;direction:rtl;");
  // The first 16 bytes are the four outer borders of four bytes. The inside horizontal border then
  // supplies top and bottom, the inside vertical one left and right.
  TWordProperty borders{0xD605, TBytes(16, 0)};
  borders.Operand.insert(borders.Operand.end(), {8, 1, 1, 0, 4, 1, 6, 0});
  l.Properties = {borders};
  EXPECT_EQ(U8(RowCSS(l)),
            "border-top:solid #000000 1pt;border-bottom:solid #000000 1pt;border-left:solid #ff0000 "
            ".5pt;border-right:solid #ff0000 .5pt;");
  borders.Operand.resize(22);  // the inside vertical border cut short
  l.Properties = {borders};
  EXPECT_EQ(U8(RowCSS(l)), "border-top:solid #000000 1pt;border-bottom:solid #000000 1pt;");
}

TEST(DocTableCells, DepthOfParagraphs) {
  TWordPropertyList l;
  EXPECT_EQ(TableDepthOf(l), 0);
  l.Properties = {{0x2416, {1}}};
  EXPECT_EQ(TableDepthOf(l), 1);
  // 0x6649 sets the depth and 0x664A changes it by a signed amount: 3 - 1 = 2. An excessive depth
  // is capped at kMaxTableDepth.
  l.Properties = {{0x2416, {1}}, {0x6649, {3, 0}}, {0x664A, {0xFF, 0xFF}}};
  EXPECT_EQ(TableDepthOf(l), 2);
  l.Properties = {{0x6649, {0xFF, 0xFF}}};
  EXPECT_EQ(TableDepthOf(l), kMaxTableDepth);
}

// ---- The walk ----

struct TTableWalk {
  TWordDocument D;
  static constexpr int32_t kFc = 1000;
  String Text;
  TTableWalk() {
    D.StyleIndexer = std::make_unique<TStyleIndexer>();
    D.Root = std::make_unique<THtmlNode>();
    D.Root->Parse(u"<div class=\"part docbody\"></div>");
    D.CurrentNode = static_cast<THtmlNode*>(D.Root->NodebyName(u"div"));
  }
  // Appends the text and registers a paragraph over exactly its characters. The end position is
  // inclusive, so T needs at least one character, its mark.
  void Para(const std::u16string& T, std::vector<TWordProperty> Props) {
    auto* s = new TWordParaStyle();
    s->Properties.Properties = std::move(Props);
    D.ParaStyles->Add(s);
    const int32_t from = kFc + int32_t(Text.size());
    Text += T;
    D.Paras.push_back({from, from + int32_t(T.size()) - 1, s});
  }
  void Cell(const std::u16string& T, uint8_t Depth = 1) { Para(T, {{0x2416, {1}}, {0x6649, {Depth, 0}}}); }
  // A row ends with a paragraph of its own, marked by 0x2417. More carries the row's properties,
  // such as its definition.
  void RowEnd(std::vector<TWordProperty> More = {}) {
    std::vector<TWordProperty> p = {{0x2416, {1}}, {0x2417, {1}}};
    p.insert(p.end(), More.begin(), More.end());
    Para(u"\x07", p);
  }
  // Call this once and last: it registers the collected text as a block of one byte a character
  // and then converts every paragraph added so far.
  std::string Html() {
    D.Text.AddBlock(kFc, kFc + int32_t(Text.size()), 0, Text, true, 0);
    D.ConvertParagraphs(0, int32_t(D.Paras.size()) - 1);
    return U8(static_cast<THtmlNode*>(D.Root->NodebyName(u"div"))->InnerHTML());
  }
};

TEST(DocTables, TwoRowsOfTwoCells) {
  TTableWalk w;
  for (int r = 0; r < 2; ++r) {
    w.Cell(u"a\x07");
    w.Cell(u"b\x07");
    w.RowEnd();
  }
  w.Para(u"after\r", {});
  EXPECT_EQ(w.Html(),
            "<table><tr><td>a</td>\r\n<td>b</td></tr><tr><td>a</td>\r\n<td>b</td></tr></table>"
            "<div>after&nbsp;</div>");
}

TEST(DocTables, RowDefinitionsReachTheCells) {
  TTableWalk w;
  w.Cell(u"a\x07");
  w.Cell(u"b\x07");
  w.RowEnd({DefTable({0, 1500, 4500}, {0, 0}), {0x9407, {0xD4, 0xFE}}});
  // The empty paragraph after the table leaves no element in the expected result, unlike the one
  // with text in the test above.
  w.Para(u"\r", {});
  EXPECT_EQ(w.Html(),
            "<table><tr><td style=\" vertical-align: top;height:20px;\">a</td>\r\n"
            "<td style=\" vertical-align: top;height:20px;\">b</td></tr>"
            "<col width=\"100\"/><col width=\"200\"/></table>");
}

TEST(DocTables, NestedTable) {
  TTableWalk w;
  w.Cell(u"x\r");
  w.Cell(u"i\x07", 2);
  // The end of an inner row is marked by 0x244C instead of 0x2417. The next paragraph is back at
  // depth 1, which closes the inner table, and its text continues in the outer cell.
  w.Para(u"\x07", {{0x2416, {1}}, {0x6649, {2, 0}}, {0x244C, {1}}});
  w.Cell(u"o\x07");
  w.RowEnd();
  w.Para(u"\r", {});
  EXPECT_EQ(w.Html(),
            "<table><tr><td><div>x&nbsp;</div><table><tr><td>i</td></tr></table>o</td></tr>"
            "</table>");
}

TEST(DocTables, CellParagraphs) {
  TTableWalk w;
  w.Cell(u"p\r");
  w.Cell(u"q\x07");
  w.Cell(u"1\r");
  w.Cell(u"2\r");
  w.Cell(u"3\x07");
  w.RowEnd();
  // No paragraph follows the row, so the end of the walk itself has to finish the table. The last
  // paragraph of these cells has a div but no &nbsp;, since it ends in a cell mark.
  EXPECT_EQ(w.Html(),
            "<table><tr><td><div>p&nbsp;</div><div>q</div></td>\r\n<td><div>1&nbsp;</div><div>2&nbsp;</div>"
            "<div>3</div></td></tr></table>");
}

TEST(DocTables, EmptyCells) {
  TTableWalk w;
  w.Cell(u"\x07");
  // 0xD62B marks a merged cell. It gets the vmerge attribute instead of the &nbsp; that keeps an
  // ordinary empty cell visible.
  w.Para(u"\x07", {{0x2416, {1}}, {0xD62B, {0}}});
  w.RowEnd();
  EXPECT_EQ(w.Html(), "<table><tr><td>&nbsp;</td>\r\n<td vmerge=\"1\"></td></tr></table>");
}

TEST(DocTables, RowEndOutsideATableStaysInTheBody) {
  TTableWalk w;
  w.Para(u"a\r", {});
  // A row end with no table open adds nothing. Root still having one child shows that the
  // following paragraph did not land beside the body.
  w.Para(u"\x07", {{0x2417, {1}}});
  w.Para(u"b\r", {});
  EXPECT_EQ(w.Html(), "<div>a&nbsp;</div><div>b&nbsp;</div>");
  EXPECT_EQ(w.D.Root->Count(), 1);
}

TEST(DocTables, DeepNestingIsBounded) {
  TTableWalk w;
  w.Para(u"deep\x07", {{0x6649, {0xFF, 0xFF}}});
  w.Html();
  int32_t tables = 0;
  // Walks the entire tree from the root and counts tables. The stated depth of 65535 must not
  // create that many.
  for (THtNode* n = w.D.Root.get(); n; n = n->NextNode())
    if (n->Tag() == u"table") ++tables;
  EXPECT_EQ(tables, kMaxTableDepth);
}

}  // namespace
}  // namespace qv
