// The data rows of a chart and the fields of its series. A row is an element whose attributes
// are its fields; a field name that begins with "=" is an expression over the row's fields
// (script_expression.h), evaluated with the row as the processor's fScriptVarsNode. These are
// the routines through which every chart routine reads rows: loading them, reading a series'
// field names, reading one field of one row, and the reorderings (by "order", by "stackorder"
// and "x-order", and the folding of the rows beyond "maxcount").
#pragma once

#include <cstdint>
#include <vector>

#include "office/charts/chart_processor.h"

namespace qv {

// One field of row RowIndex: the expression's result as text, or the attribute.
String GetFieldValue(THtChartProcessor& Chart, int32_t RowIndex, const String& Field);
// The same as a number: a text (result or attribute) read leniently, other results converted.
double GetFieldFloat(THtChartProcessor& Chart, int32_t RowIndex, const String& Field);
// The same on a row node.
String RowFieldValue(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field);
double RowFieldFloat(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field);
// The length of a row's attribute Field, read in place (0 when the row has none).
size_t RowAttributeLength(THtXMLNode* Row, const String& Field);
// The x text of a row: RowFieldValue of the series' x field.
inline String RowXText(THtChartProcessor& Chart, THtXMLNode* Row) { return RowFieldValue(Chart, Row, Chart.xfield); }

// The row at Index (raises "Node index %d out of range" outside the rows).
THtXMLNode* ChartRow(THtChartProcessor& Chart, int32_t Index);
int32_t ChartRowCount(const THtChartProcessor& Chart);

// Copies the series' "x", "y", "z", "error", "stack", "hint" and "valueformat" into the
// processor; rows that do not come from "rowdata" name their fields in upper case, so plain
// field names are upper-cased for them.
void ReadSeriesFields(THtChartProcessor& Chart, THtXMLNode* Series);
// Sets Rows from the chart node: "rowdata" without its total rows, or the rows of "sql"
// (its "rows" text outside a report document), filtered by "sql/@filter".
void LoadRows(THtChartProcessor& Chart);
// Orders the rows by the expression's value, ascending; rows of equal value keep their order.
void SortRows(THtChartProcessor& Chart, const String& Expression);
// Orders a list by the expression's value (the variable "value" is the item's text) converted
// to an integer, ascending; equal keys keep their order.
void SortByExpression(THtChartProcessor& Chart, std::vector<String>& List, TScriptExpression& Expression);
void SortByExpression(THtChartProcessor& Chart, TXList& List, TScriptExpression& Expression);
// Keeps the MaxCount rows of the smallest y values in ascending order and folds the others
// into one row labelled "...(n)" that carries their sum. YField may become "_y_".
void FoldRows(THtChartProcessor& Chart, String& XField, String& YField, int32_t MaxCount);

// Puts the rows in the order of Order (each a row of Rows) and frees the rows not in it, with
// no allocation inside the child list.
void ArrangeRows(THtXMLNode* Rows, const std::vector<THtNode*>& Order);

}  // namespace qv
