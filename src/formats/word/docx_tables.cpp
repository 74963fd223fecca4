/*
 * Turns a Word table tree into HTML and, in the other direction, fills table, row and cell
 * elements from computed CSS. Writing runs top down: the table settles its shared cell
 * declarations and banding, then writes its children and numbers the rows, and a row gives its
 * cells their column and preceding sibling before writing them. Cells use these stored values and
 * walk the tree when they were not set, so a row or cell can also be written on its own. Word
 * measures in twips (1440 per inch) or eighths of a point and CSS in pixels (96 per inch), hence
 * the factors 96 / 1440 and 72 / 96.
 */
#include "formats/word/docx_tables.h"

#include <algorithm>

#include "css/css_computed_style.h"
#include "css/css_style_getters.h"
#include "css/css_style_indexer.h"
#include "css/styled_node.h"
#include "foundation/number_routines.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_fields.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXTableNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXTableRowNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXTableCellNode, TDOCXNode)

namespace {

// A decimal integer attribute; 0 when absent or not a number.
int32_t IntValue(THtNode* N, const String& Name) {
  int32_t v = 0;
  if (!N || !rtl::TryStrToInt(N->GetAttribute(Name), v)) return 0;
  return v;
}

// Takes 64 bits so a wide value is limited before it is narrowed; the cast loses nothing because
// both bounds are int32_t.
int32_t Clamp(int64_t V, int32_t Lo, int32_t Hi) { return int32_t(std::clamp<int64_t>(V, Lo, Hi)); }

String Px(double V) { return FloatToShortStr(V, 2) + u"px"; }

String DecimalOf(double V) { return rtl::IntToStr(rtl::Round(V)); }

// Six hexadecimal digits of an ARGB colour.
String Hex6(uint32_t Color) { return ColorToHex(Color | 0xFF000000u); }

// Compares the exact class, which is what makes the static_cast in the callers valid. Null counts
// as no match.
bool IsRow(THtNode* N) { return N && N->ClassType() == &TDOCXTableRowNode::ClassRef; }
bool IsCell(THtNode* N) { return N && N->ClassType() == &TDOCXTableCellNode::ClassRef; }

}  // namespace

// ---- Routines ----

THtXMLNode* TableProperty(TDOCXTableNode* Table, const String& Path) {
  if (!Table) return nullptr;
  // The table's own properties win over those of its style, so the style is looked up only when
  // the table has nothing at Path.
  if (THtXMLNode* n = Table->NodebyName(Path)) return n;
  TDOCXDocument* doc = Table->Document();
  if (!doc) return nullptr;
  const String id = Table->StyleName();
  THtXMLNode* style = id.empty() ? nullptr : doc->FindStyle(id);
  if (!style) return nullptr;
  if (THtXMLNode* n = style->NodebyName(Path)) return n;
  // A single basedOn step is followed and no loop is run, so styles that name each other as their
  // base cannot trap the lookup.
  const String based = style->XPathValue(u"w:basedOn/@w:val");
  THtXMLNode* parent = based.empty() ? nullptr : doc->FindStyle(based);
  return parent ? parent->NodebyName(Path) : nullptr;
}

float TableIndent(TDOCXTableNode* Table) {
  THtXMLNode* ind = TableProperty(Table, u"w:tblPr/w:tblInd");
  if (!ind) return 0;
  const String w = ind->GetAttribute(u"w:w");
  // The suffix is tested before w:type because such a value carries its own unit: "36pt" gives 36
  // * 96 / 72 = 48 px whatever the type says. In the dxa case below, 720 twips give the same 48
  // px, without rounding.
  if (w.size() >= 2 && w.substr(w.size() - 2) == u"pt")
    return float(rtl::Round(FastStrToFloat(StringView(w).substr(0, w.size() - 2)) * 96.0 / 72.0));
  if (ind->GetAttribute(u"w:type") == u"dxa") return float(IntValue(ind, u"w:w") * 96.0 / 1440.0);
  return 0;
}

namespace {

// Each side is resolved separately, so the left margin may come from the table and the top one
// from its style. 108 twips give 7.2 px; a type other than dxa counts as no margin.
float CellMargin(TDOCXTableNode* Table, const char16_t* Side) {
  THtXMLNode* m = TableProperty(Table, String(u"w:tblPr/w:tblCellMar/") + Side);
  if (!m || m->GetAttribute(u"w:type") != u"dxa") return 0;
  return float(IntValue(m, u"w:w") * 96.0 / 1440.0);
}

}  // namespace

float CellMarginTop(TDOCXTableNode* Table) { return CellMargin(Table, u"w:top"); }
float CellMarginRight(TDOCXTableNode* Table) { return CellMargin(Table, u"w:right"); }
float CellMarginBottom(TDOCXTableNode* Table) { return CellMargin(Table, u"w:bottom"); }
float CellMarginLeft(TDOCXTableNode* Table) { return CellMargin(Table, u"w:left"); }

THtXMLNode* GridColumn(THtXMLNode* Table, int32_t N) {
  THtXMLNode* grid = Table ? Table->NodebyName(u"w:tblGrid") : nullptr;
  if (!grid || !grid->FNodes || N < 0) return nullptr;
  // The tag test comes first in the condition, so N counts down on w:gridCol elements alone and
  // other children do not shift the index.
  for (THtNode* c : *grid->FNodes)
    if (c->Tag() == u"w:gridCol" && N-- == 0) return static_cast<THtXMLNode*>(c);
  return nullptr;
}

void SetPxValue(TCSSStyleSet& Style, const String& Name, float Value) {
  if (Value == 0) return;
  Style.SetValue(Name, Px(Value));
}

int32_t CellGridSpan(THtNode* Cell) {
  THtNode* span = Cell ? Cell->NodebyName(u"w:tcPr") : nullptr;
  span = span ? span->NodebyName(u"w:gridSpan") : nullptr;
  if (!span) return 1;
  // A span below one would move the following cells backwards in the grid.
  return Clamp(IntValue(span, u"w:val"), 1, MaxGridColumns);
}

bool IsMergeStart(THtNode* Cell) {
  THtNode* props = Cell ? Cell->NodebyName(u"w:tcPr") : nullptr;
  THtNode* merge = props ? props->NodebyName(u"w:vMerge") : nullptr;
  // A w:vMerge without a value continues a merge, so the word "restart" has to be there. A cell
  // without w:vMerge neither starts nor continues one.
  return merge && merge->GetAttribute(u"w:val") == u"restart";
}

THtXMLNode* CellAtGridColumn(THtXMLNode* Row, int32_t Column) {
  auto* row = dynamic_cast<TDOCXTableRowNode*>(Row);
  // Makes the column relative to the first real cell of the row. A negative result lies in the
  // skipped columns, where there is no cell to return.
  int64_t n = int64_t(Column) - (row ? row->SkippedColumns() : 0);
  if (n < 0 || !Row || !Row->FNodes) return nullptr;
  THtXMLNode* found = nullptr;
  for (THtNode* c : *Row->FNodes) {
    if (c->Tag() != u"w:tc") continue;
    found = static_cast<THtXMLNode*>(c);
    // The cell whose span takes n below zero covers the column. With spans 2, 1 and 3 and column
    // 3, n goes 3, 1, 0, -3, so the third cell is found.
    n -= CellGridSpan(c);
    if (n < 0) break;
  }
  return found;
}

// ---- TDOCXTableNode ----

// The table's own properties are looked up child by child: a path query would visit every row.
String TDOCXTableNode::StyleName() {
  THtXMLNode* s = NodebyName(u"w:tblPr/w:tblStyle");
  return s ? s->GetAttribute(u"w:val") : String();
}

void TDOCXTableNode::SetStyleName(const String& Value) {
  // A new name makes a style element held in FStyleNode out of date, so it is cleared together
  // with the change.
  GetCreateNode(u"w:tblPr/w:tblStyle")->SetAttr(u"w:val", Value);
  FStyleNode = nullptr;
}

String TDOCXTableNode::TableWidth() {
  THtXMLNode* w = NodebyName(u"w:tblPr/w:tblW");
  const String css = w ? WidthCSS(w) : String();
  return css.empty() ? css : css + u";";
}

bool TDOCXTableNode::UseVBand() {
  THtXMLNode* look = NodebyName(u"w:tblPr/w:tblLook");
  return !look || look->GetAttribute(u"w:noVBand") != u"1";
}

bool TDOCXTableNode::UseHBand() {
  THtXMLNode* look = NodebyName(u"w:tblPr/w:tblLook");
  return !look || look->GetAttribute(u"w:noHBand") != u"1";
}

// AsHTML runs this again for each write of the table, so a w:tblLook changed between two writes is
// picked up. A cell runs it only when FCellsPrepared is still false.
void TDOCXTableNode::PrepareCells() {
  FCellStyleNode = StyleNode(this);
  FVBand = UseVBand();
  FHBand = UseHBand();
  FCellsPrepared = true;
}

void TDOCXTableNode::AddColumn(float Width) {
  THtXMLNode* col = GetCreateNode(u"w:tblGrid")->Add(u"w:gridCol");
  // One pixel is 15 twips, so a 100 px column stores 1500. A column of width 0 gets no w:w, which
  // AsHTML later writes as a col element without a width.
  if (Width != 0) col->SetAttr(u"w:w", DecimalOf(double(Width) * 20.0 * 72.0 / 96.0));
}

THtXMLNode* TDOCXTableNode::AddRow() { return Add(u"w:tr"); }

void TDOCXTableNode::AsHTML(TFastString& Output) {
  TDOCXDocument* doc = Document();
  TCSSStyleSet cellCSS;
  // Both are emptied because a write fills just one of them; a value left from an earlier write
  // would otherwise be repeated by the cells as well.
  CellStyle.clear();
  CellClass.clear();
  PrepareCells();
  const int32_t id = doc ? doc->NextTableId() : 1;
  THtXMLNode* floating = TableProperty(this, u"w:tblPr/w:tblpPr");
  Output.Add(u"<table id=\"_t");
  Output.Add(int64_t(id));
  Output.AddChar(u'"');
  const String styleName = StyleName();
  if (!styleName.empty()) {
    String cls = StyleClassName(styleName);
    if (doc && doc->FStyleIndexer) cls = doc->FStyleIndexer->ResolveClassName(cls);
    Output.Add(u" class=\"");
    Output.Add(EscapeAttributeValue(cls));
    Output.AddChar(u'"');
  }
  String box = u"border-collapse: collapse;";
  const String width = TableWidth();
  if (!width.empty()) box += u"width:" + width;
  // Gives the bare number of pixels, to which the callers add the unit: 180 twips become "12".
  auto distance = [](const String& Twips) { return FloatToShortStr(double(TwipsValue(Twips)) * 96.0 / 1440.0, 2); };
  if (floating) {
    // Only the position "right" floats the table. With another one it stays in the flow and keeps
    // its distance to the text on the right; the floated box needs that distance on its left side
    // instead.
    if (floating->GetAttribute(u"w:tblpXSpec") != u"right") {
      const String right = floating->GetAttribute(u"w:rightFromText");
      if (!right.empty()) box += u"margin-right:" + distance(right) + u"px;";
    } else {
      box += u"float:right;clear:both;";
      const String left = floating->GetAttribute(u"w:leftFromText");
      if (!left.empty()) box += u"margin-left:" + distance(left) + u"px;";
    }
  }
  // Written after the margins of a floating table, so if both declare margin-left the indent wins
  // as the later declaration.
  const float indent = TableIndent(this);
  if (indent != 0) box += u"margin-left:" + Px(indent) + u";";
  Output.Add(u" style=\"");
  Output.Add(EscapeAttributeValue(box));
  Output.Add(u"\">");

  if (THtXMLNode* borders = TableProperty(this, u"w:tblPr/w:tblBorders")) ParseBorders(borders, cellCSS);
  const float top = CellMarginTop(this), right = CellMarginRight(this), bottom = CellMarginBottom(this),
              left = CellMarginLeft(this);
  // Four equal margins shrink to a single padding declaration, which matters because this text may
  // be repeated in each cell.
  if (top == right && top == bottom && top == left) {
    SetPxValue(cellCSS, u"padding", top);
  } else {
    SetPxValue(cellCSS, u"padding-top", top);
    SetPxValue(cellCSS, u"padding-left", left);
    SetPxValue(cellCSS, u"padding-right", right);
    SetPxValue(cellCSS, u"padding-bottom", bottom);
  }
  const String text = cellCSS.AsString();
  if (!text.empty()) {
    // From 20 children up the declarations go into one shared class, so a long table does not
    // carry the same text in each cell. Without a style indexer there is nowhere to put the class
    // and the text stays inline.
    if (Count() >= 20 && doc && doc->FStyleIndexer) CellClass = doc->FStyleIndexer->AddStyle(text, String());
    else CellStyle = text;
  }

  // The children; every row learns its index on the way.
  int32_t row = 0;
  if (FNodes)
    for (THtNode* c : *FNodes) {
      // The index must be set before the row writes itself: its cells ask Row() for their
      // horizontal band, and without the stored value each of them would count the preceding rows
      // again.
      if (IsRow(c)) static_cast<TDOCXTableRowNode*>(c)->FRow = row++;
      if (TDOCXNode* n = AsDOCXNode(c)) n->AsHTML(Output);
    }

  if (THtXMLNode* grid = NodebyName(u"w:tblGrid"); grid && grid->FNodes)
    for (THtNode* c : *grid->FNodes) {
      if (c->Tag() != u"w:gridCol") continue;
      // A column without a width still writes its element, so the columns after it keep their
      // places. 2880 twips are written as 192.
      if (c->HasAttribute(u"w:w")) {
        Output.Add(u"<col width=\"");
        Output.Add(rtl::Round(double(IntValue(c, u"w:w")) * 96.0 / 1440.0));
        Output.Add(u"\"/>");
      } else {
        Output.Add(u"<col/>");
      }
    }
  Output.Add(u"</table>");
  if (doc) doc->CheckBodySize();
}

// ---- TDOCXTableRowNode ----

String TDOCXTableRowNode::Height() {
  THtXMLNode* h = NodebyName(u"w:trPr/w:trHeight");
  if (!h) return String();
  // 1440 / 96 = 15 twips make one pixel, so a height of 300 gives "20px".
  return Px(double(IntValue(h, u"w:val")) / 15.0);
}

int32_t TDOCXTableRowNode::Row() {
  // The count below is the fallback for a row not yet numbered by its table. It counts the same
  // row class as the table does, so both ways give the same index.
  if (FRow >= 0) return FRow;
  int32_t n = 0;
  if (FParent && FParent->FNodes)
    for (THtNode* c : *FParent->FNodes) {
      if (c == this) break;
      if (IsRow(c)) ++n;
    }
  return n;
}

int32_t TDOCXTableRowNode::SkippedColumns() {
  THtXMLNode* g = NodebyName(u"w:trPr/w:gridBefore");
  // The upper bound also limits how many empty cells AsHTML writes, and a negative value counts as
  // no skipped columns.
  return g ? Clamp(IntValue(g, u"w:val"), 0, MaxGridColumns) : 0;
}

THtXMLNode* TDOCXTableRowNode::AddCell() {
  THtXMLNode* cell = Add(u"w:tc");
  // Added at once so that it stays ahead of content appended later; WordprocessingML expects
  // w:tcPr as the first child of the cell.
  cell->Add(u"w:tcPr");
  return cell;
}

void TDOCXTableRowNode::AsHTML(TFastString& Output) {
  Output.Add(u"<tr");
  const String h = Height();
  if (!h.empty()) {
    Output.Add(u" style=\"height:");
    Output.Add(h);
    Output.AddChar(u'"');
  }
  Output.AddChar(u'>');
  // An empty cell stands in for each skipped column and pushes the first real cell to its place in
  // the grid.
  for (int32_t i = SkippedColumns(); i > 0; --i) Output.Add(u"<td></td>");
  // The cells learn their grid column and the sibling before them on the way.
  int64_t column = 0;
  THtNode* prev = nullptr;
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (IsCell(c)) {
        auto* cell = static_cast<TDOCXTableCellNode*>(c);
        // The sum is kept in 64 bits because a single span can reach MaxGridColumns and the number
        // of cells has no limit here; the stored value stops at the largest int32_t.
        cell->FColumn = int32_t(std::min<int64_t>(column, 2147483647));
        cell->FPrevNode = prev;
        cell->FPrevKnown = true;
        column += CellGridSpan(c);
      }
      if (TDOCXNode* n = AsDOCXNode(c)) n->AsHTML(Output);
      // Remembers any kind of child, not just cells, because a cell checks whether a bookmark
      // stands directly before it.
      prev = c;
    }
  Output.Add(u"</tr>");
}

// ---- TDOCXTableCellNode ----

int32_t TDOCXTableCellNode::Column() {
  // The stored column is used when the row has set it. Otherwise the spans before this cell are
  // added up the same way the row does it.
  if (FColumn >= 0) return FColumn;
  int64_t n = 0;
  if (FParent && FParent->FNodes)
    for (THtNode* c : *FParent->FNodes) {
      if (c == this) break;
      if (IsCell(c)) n += CellGridSpan(c);
    }
  return int32_t(std::min<int64_t>(n, 2147483647));
}

bool TDOCXTableCellNode::VMerged() {
  THtXMLNode* merge = NodebyName(u"w:tcPr/w:vMerge");
  return merge && merge->GetAttribute(u"w:val") != u"restart";
}

TDOCXTableNode* TDOCXTableCellNode::Table() {
  // Climbs past any elements between the row and the table. The first table met is the innermost,
  // so a cell of a nested table does not get the outer one.
  for (THtNode* a = FParent ? FParent->Parent() : nullptr; a; a = a->Parent())
    if (a->ClassType() == &TDOCXTableNode::ClassRef) return static_cast<TDOCXTableNode*>(a);
  return nullptr;
}

THtXMLNode* TDOCXTableCellNode::Props() { return GetCreateNode(u"w:tcPr"); }

void TDOCXTableCellNode::AsHTML(TFastString& Output) {
  // A continuation cell writes neither element nor content, because the cell that started the
  // merge spans over its place.
  if (VMerged()) return;
  TDOCXDocument* doc = Document();
  TCSSStyleSet cellCSS;
  Output.Add(u"<td");
  const int32_t span = CellGridSpan(this);
  if (span > 1) {
    Output.Add(u" colspan=\"");
    Output.Add(int64_t(span));
    Output.AddChar(u'"');
  }
  TDOCXTableNode* table = Table();
  const int32_t column = Column();
  if (IsMergeStart(this) && table) {
    // The continuation cells below, row by row, until a row whose cell at this column is none.
    THtNode* from = FParent;
    while (from && from->Parent() != table) from = from->Parent();
    // Begins at 1 for this cell itself: two continuation cells below make a rowspan of 3, and a
    // "restart" with nothing below it writes no attribute.
    int64_t rows = 1;
    for (THtNode* r = from ? from->NextSibling() : nullptr; r; r = r->NextSibling()) {
      if (!IsRow(r)) continue;
      // Cells are matched by column and not by child position, since rows with different column
      // spans hold the same column at different positions.
      THtXMLNode* c = CellAtGridColumn(static_cast<THtXMLNode*>(r), column);
      if (!c) continue;
      auto* cc = dynamic_cast<TDOCXTableCellNode*>(c);
      if (!cc || !cc->VMerged()) break;
      ++rows;
    }
    if (rows > 1) {
      Output.Add(u" rowspan=\"");
      Output.Add(rows);
      Output.AddChar(u'"');
    }
  }
  if (table) {
    // Covers a cell written without its table's AsHTML having run first.
    if (!table->FCellsPrepared) table->PrepareCells();
    THtXMLNode* style = table->FCellStyleNode;
    // The index counts from 0 and odd values take the first name: row 0 gets band2Horz, row 1
    // band1Horz, row 2 band2Horz again.
    auto band = [&](const char16_t* Odd, const char16_t* Even, int32_t Index) {
      THtXMLNode* part = style->NodebyAttr(u"w:type", Index % 2 != 0 ? Odd : Even);
      if (part) ParseStyle(part, cellCSS, doc, false);
    };
    // The sources go into one set from general to specific: vertical band, horizontal band, then
    // the cell's own w:tcPr. Changing this order changes which one prevails when they set the same
    // property.
    if (style && table->FVBand) band(u"band1Vert", u"band2Vert", column);
    if (style && table->FHBand) {
      auto* row = dynamic_cast<TDOCXTableRowNode*>(FParent);
      band(u"band1Horz", u"band2Horz", row ? row->Row() : 0);
    }
  }
  if (THtXMLNode* props = NodebyName(u"w:tcPr")) ParseStyle(props, cellCSS, doc, false);
  String s = table ? table->CellStyle : String();
  if (table && !table->CellClass.empty()) {
    Output.Add(u" class=\"");
    Output.Add(EscapeAttributeValue(table->CellClass));
    Output.AddChar(u'"');
  }
  // The cell's declarations follow those shared by the table, so the cell's own value wins where
  // both name a property.
  s += cellCSS.AsString();
  if (!s.empty()) {
    Output.Add(u" style=\"");
    Output.Add(EscapeAttributeValue(s));
    Output.AddChar(u'"');
  }
  Output.AddChar(u'>');
  // The remembered sibling is used only while it still stands directly before this cell; a
  // remembered null means the cell was the first child. In other cases the sibling is looked up
  // anew.
  THtNode* prev = FPrevKnown && (!FPrevNode || FPrevNode->NextSibling() == this) ? FPrevNode : PreviousSibling();
  // An HTML row has no valid place for an anchor between two cells, so the bookmark's anchor is
  // written inside the cell that follows it.
  if (prev && prev->ClassType() == &TDOCXBookmarkNode::ClassRef) WriteBookmarkAnchor(Output, prev);
  ChildrenAsHTML(Output);
  Output.Add(u"</td>");
}

// ---- Building ----

String BorderValueName(TLineStyle LineStyle) {
  switch (LineStyle) {
    case lsSolid: return u"single";
    case lsDotted: return u"dotted";
    case lsDashed: return u"dashed";
    case lsDouble: return u"double";
    case lsGroove: return u"threeDEmboss";
    case lsRidge: return u"threeDEngrave";
    case lsInset: return u"inset";
    case lsOutset: return u"outset";
    default: return u"none";
  }
}

// Side comes without the "w:" prefix, unlike in SetCellMargin. Existing elements are reused, so a
// second call for the same side replaces its values.
void SetCellBorder(TDOCXTableCellNode* Cell, const String& Side, TLineStyle LineStyle, uint32_t Color, float Width) {
  THtXMLNode* b = Cell->Props()->GetCreateNode(u"w:tcBorders")->GetCreateNode(u"w:" + Side);
  b->SetAttr(u"w:val", BorderValueName(LineStyle));
  b->SetAttr(u"w:color", Hex6(Color));
  // Border widths are stored in eighths of a point: 1 px is 0.75 pt and becomes 6.
  b->SetAttr(u"w:sz", DecimalOf(double(Width) * 8.0 * 72.0 / 96.0));
}

// The fill has six digits and no room for alpha, so a translucent colour is stored as its opaque
// form.
void SetCellShading(TDOCXTableCellNode* Cell, uint32_t Color) {
  Cell->Props()->GetCreateNode(u"w:shd")->SetAttr(u"w:fill", Hex6(Color));
}

void SetCellVAlign(TDOCXTableCellNode* Cell, TVAlign Align) {
  // Word calls the middle "center". An alignment other than these three leaves v null, and an
  // existing w:vAlign stays as it is.
  const char16_t* v = Align == vaTop ? u"top" : Align == vaBottom ? u"bottom" : Align == vaMiddle ? u"center" : nullptr;
  if (v) Cell->Props()->GetCreateNode(u"w:vAlign")->SetAttr(u"w:val", v);
}

// Side is the full element name with its prefix, such as "w:top". A Value of 8 px is stored as 120
// twips.
void SetCellMargin(THtXMLNode* Margins, const String& Side, float Value) {
  THtXMLNode* m = Margins->GetCreateNode(Side);
  m->SetAttr(u"w:w", DecimalOf(double(Value) * 20.0 * 72.0 / 96.0));
  m->SetAttr(u"w:type", u"dxa");
}

void SetCellMargins(TDOCXTableCellNode* Cell, float Start, float Top, float End, float Bottom) {
  THtXMLNode* m = Cell->Props()->GetCreateNode(u"w:tcMar");
  SetCellMargin(m, u"w:start", Start);
  SetCellMargin(m, u"w:end", End);
  SetCellMargin(m, u"w:top", Top);
  SetCellMargin(m, u"w:bottom", Bottom);
}

void TDOCXTableCellNode::ApplyHTMLCellStyle(TBaseElementStyle& Style) {
  if (Style.BorderPresent()) {
    SetCellBorder(this, u"top", Style.BorderTopStyle(), BorderTopColor(Style), Style.BorderTopWidthPx());
    SetCellBorder(this, u"end", Style.BorderRightStyle(), BorderRightColor(Style), Style.BorderRightWidthPx());
    SetCellBorder(this, u"bottom", Style.BorderBottomStyle(), BorderBottomColor(Style), Style.BorderBottomWidthPx());
    SetCellBorder(this, u"start", Style.BorderLeftStyle(), BorderLeftColor(Style), Style.BorderLeftWidthPx());
  }
  const uint32_t bg = BackgroundColor(Style);
  // A colour of 0 has no alpha and means there is no background to store, so no shading element is
  // created.
  if (bg != 0) SetCellShading(this, bg);
  SetCellVAlign(this, VerticalAlign(Style));
  TStyledHTMLNode* e = Style.Element();
  // Paddings and margins are read from the element, so without one the cell keeps just the
  // borders, shading and alignment set above.
  if (!e) return;
  float padStart = e->FPaddingLeft, padEnd = e->FPaddingRight;
  // The start side is the right one in right-to-left text, so the paddings change places: left 4
  // and right 10 give padStart 10 and padEnd 4.
  if (Style.CalculatedDirection == cdRTL) std::swap(padStart, padEnd);
  // The cell takes one distance per side, so CSS margin and padding are added: a top margin of 2
  // and a top padding of 6 give 8 px, stored as 120 twips.
  SetCellMargins(this, e->MarginLeft + padStart, e->MarginTop + e->PaddingTop, e->MarginRight + padEnd,
                 e->MarginBottom + e->PaddingBottom);
}

}  // namespace qv
