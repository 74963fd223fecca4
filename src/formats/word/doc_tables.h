// Binary Word tables: cell borders, widths, merges and shading from the row-end properties,
// and the routines of the layout pass that derives a finished table's column grid.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/word/doc_structures.h"
#include "rtl/strings.h"

namespace qv {

class THtmlNode;

// The deepest table levels a paragraph may open.
constexpr int32_t kMaxTableDepth = 64;

// CSS of a 4-byte Brc80 and of an 8-byte BRC at At of Bytes; empty for none.
String Brc80toCSS(TWordBytes Bytes, int64_t At);
String BrctoCSS(TWordBytes Bytes, int64_t At);
// "top", "middle" or "bottom" from a TC80's flag word.
String CellVerticalAlign(uint16_t Flags);
// Flags of paragraph properties: in a table, ending a row, ending a row of a nested table.
bool IsInTable(const TWordPropertyList& Props);
bool IsRowEnd(const TWordPropertyList& Props);
bool IsInnerRowEnd(const TWordPropertyList& Props);
// The table depth of paragraph properties, at most kMaxTableDepth.
int32_t TableDepthOf(const TWordPropertyList& Props);
// CSS text for the cells of a row from its row-end properties.
String RowCSS(const TWordPropertyList& Props);
// Adds X to the sorted edges unless an edge lies within 2 of it.
void AddColumnEdge(std::vector<double>& Edges, double X);
// The column index of the edge at X and the number of columns a cell of width W spans there.
void FindColumnSpan(const std::vector<double>& Edges, double X, double W, int32_t& Col, int32_t& Span);
// The child of Row that covers column C; the last child visited when none.
THtmlNode* CellAtColumn(THtmlNode* Row, int32_t C);

}  // namespace qv
