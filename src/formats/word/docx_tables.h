// Word tables: a "w:tbl" becomes one HTML table. The table writes its own box (width, right
// float, indent), turns its borders and default cell margins into the CSS every cell repeats
// (or one shared class for a long table) and lists its grid columns after the rows; a row
// writes its height and the cells its "w:gridBefore" skips; a cell takes its column and row
// spans from "w:gridSpan" and "w:vMerge", the banding of the table style and its own properties.
//
// The same classes build tables for the HTML to DOCX writer: grid columns, rows and cells, and
// the cell properties copied from the computed style of an HTML cell (pixels to twips and to
// eighths of a point).
//
// Spans from the file are kept within the grid the layout engine holds (MaxGridColumns), and a
// table walk works out every row's index and every cell's column once, so long tables stay
// linear.
#pragma once

#include <cstdint>

#include "css/css_keyword_enums.h"
#include "formats/word/docx_node.h"

namespace qv {

class TBaseElementStyle;

// The widest grid a table is written with: column spans and skipped columns stop here.
inline constexpr int32_t MaxGridColumns = 2047;

class TDOCXTableNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXTableNode)
  TDOCXTableNode() = default;

  // The declarations every cell writes at the start of its style attribute (tables of fewer
  // than 20 children), or the class holding them (longer tables); set by AsHTML.
  String CellStyle;
  String CellClass;

  // The value at w:tblPr/w:tblStyle/@w:val.
  String StyleName() override;
  void SetStyleName(const String& Value) override;
  void AsHTML(TFastString& Output) override;
  // The CSS width of the table's own w:tblPr/w:tblW followed by ";", empty for auto and
  // unknown types.
  String TableWidth();
  // Banding is on unless w:tblLook says w:noVBand (w:noHBand) "1".
  bool UseVBand();
  bool UseHBand();

  // What every cell asks of its table, taken once per walk (PrepareCells): the table style
  // element and the banding switches.
  void PrepareCells();
  THtXMLNode* FCellStyleNode = nullptr;
  bool FVBand = true, FHBand = true, FCellsPrepared = false;

  // ---- Building ----
  // A w:gridCol in the table's w:tblGrid (created when missing), Width pixels wide (w:w in
  // twips; none for 0).
  void AddColumn(float Width);
  THtXMLNode* AddRow();
};

class TDOCXTableRowNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXTableRowNode)
  TDOCXTableRowNode() = default;

  void AsHTML(TFastString& Output) override;
  // "height:" value in pixels ("20px") of w:trPr/w:trHeight; empty without one.
  String Height();
  // The number of rows before this one among its siblings (0 for the first).
  int32_t Row();
  // w:trPr/w:gridBefore/@w:val; 0 when absent or not a number, at most MaxGridColumns.
  int32_t SkippedColumns();
  // Appends a w:tc with an empty w:tcPr and returns it.
  THtXMLNode* AddCell();

  // The row's index, set by the table as it writes its rows; -1 until then.
  int32_t FRow = -1;
};

class TDOCXTableCellNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXTableCellNode)
  TDOCXTableCellNode() = default;

  // The text alignment the HTML to DOCX writer gives the paragraphs it opens in the cell.
  THAlign CellAlign = thInherit;

  void AsHTML(TFastString& Output) override;
  // The grid column the cell starts in: the spans of the cells before it in its row.
  int32_t Column();
  // A continuation of a vertical merge: w:tcPr/w:vMerge without "restart".
  bool VMerged();
  // The nearest ancestor table (searched from the cell's grandparent); null when none.
  TDOCXTableNode* Table();
  // The cell's w:tcPr, created when missing.
  THtXMLNode* Props();
  // Borders, shading, vertical alignment and margins of an HTML cell's computed style.
  void ApplyHTMLCellStyle(TBaseElementStyle& Style);

  // Set by the row as it writes its cells: the column and the sibling before the cell.
  int32_t FColumn = -1;
  THtNode* FPrevNode = nullptr;
  bool FPrevKnown = false;
};

// ---- Table routines ----
// The node at Path below the table, else below its style, else below that style's basedOn
// style (one level); null when none has it.
THtXMLNode* TableProperty(TDOCXTableNode* Table, const String& Path);
// w:tblPr/w:tblInd in pixels: "pt" values times 96 / 72 rounded, dxa twips times 96 / 1440.
float TableIndent(TDOCXTableNode* Table);
// w:tblPr/w:tblCellMar/w:top (right, bottom, left) of type dxa in pixels, else 0.
float CellMarginTop(TDOCXTableNode* Table);
float CellMarginRight(TDOCXTableNode* Table);
float CellMarginBottom(TDOCXTableNode* Table);
float CellMarginLeft(TDOCXTableNode* Table);
// The N-th w:gridCol (from 0) of the table's grid; null when there is none.
THtXMLNode* GridColumn(THtXMLNode* Table, int32_t N);
// Name: Value "px" (two decimals at most); nothing for 0.
void SetPxValue(TCSSStyleSet& Style, const String& Name, float Value);
// w:tcPr/w:gridSpan/@w:val, 1 without one; kept within 1..MaxGridColumns.
int32_t CellGridSpan(THtNode* Cell);
// w:tcPr/w:vMerge/@w:val is "restart".
bool IsMergeStart(THtNode* Cell);
// The w:tc of Row that covers grid column Column (the row's skipped columns counted); the last
// cell when the row ends first; null before the first cell or for a row without cells.
THtXMLNode* CellAtGridColumn(THtXMLNode* Row, int32_t Column);

// ---- Building routines of the writer ----
void SetCellBorder(TDOCXTableCellNode* Cell, const String& Side, TLineStyle LineStyle, uint32_t Color, float Width);
void SetCellShading(TDOCXTableCellNode* Cell, uint32_t Color);
void SetCellVAlign(TDOCXTableCellNode* Cell, TVAlign Align);
void SetCellMargins(TDOCXTableCellNode* Cell, float Start, float Top, float End, float Bottom);
void SetCellMargin(THtXMLNode* Margins, const String& Side, float Value);
// The border name of a CSS line style: "single", "dashed", "threeDEmboss" ...
String BorderValueName(TLineStyle LineStyle);

}  // namespace qv
