// The start of the report and chart unit: the report element classes, the data adapters and the
// ten chart types under the names a series' "type" uses, and the routines the report document,
// the chart transformer and the chart builder share (the markup stored beside an interactive
// chart, the report's variable lookup, "runhtreport", FloatToStrDot).
#pragma once

#include <memory>

#include "markup/node_tree.h"
#include "markup/xml_node.h"
#include "office/charts/report_document.h"
#include "rtl/strings.h"

namespace qv {

// Registers everything once; later calls only count. Each call is matched by one Finalize,
// the last of which empties the registries.
void InitializeReportUnit();
void FinalizeReportUnit();

// Chart markup of the shape chart parts give (TOODocument::ChartMarkup: one static "chart" of
// colours, series elements, a legend and rows, no template tags, no text outside the colours)
// drawn straight by the chart processor, into Out as a report document would write it; false,
// Out untouched, for markup of any other shape, which a report document then renders.
bool RenderPlainChartMarkup(const String& Markup, String& Out);

// The chart markup stored in the interactive chart that Node belongs to (a new node the caller
// owns), with that chart's svg element in SVG; null (SVG null) when Node is in no such chart.
std::unique_ptr<THtXMLNode> FindChartMarkup(THtNode* Node, THtNode*& SVG);
// Renders ChartNode again in place of Element (the svg FindChartMarkup gave), storing the markup
// in the new picture.
void RenderChartElement(THtNode*& Element, THtXMLNode* ChartNode);

// The report's variable lookup: a variable's XML text, else the context's attribute of the name
// in upper case, else in lower case.
bool ReportVariable(THtReportDocument& Document, const String& Name, String& Res);
// Hands Obj to the document, which frees it with itself.
void AddReportObject(THtReportDocument& Document, THtXMLNode* Obj);
// The HTML of a report text; Params, when given, is XML copied into the report's context.
String RunHtReport(const String& Report, const String& Params);
// The general float text with every "," written as ".".
String FloatToStrDot(double V);

}  // namespace qv
