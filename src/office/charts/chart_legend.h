// The chart legend: one group with a coloured dot and a caption per entry (a series, a stack
// value or, for single-series charts, a data row), the entry's sum or value, and in interactive
// charts the links that hide or show an entry and the buttons that switch 3-D and stacking.
// PlaceLegend (chart_types.h) has decided the box, the columns and the cell widths beforehand.
#pragma once

#include <cstdint>
#include <vector>

#include "office/charts/chart_processor.h"

namespace qv {

// The place of one legend entry inside the legend box.
struct TLegendItemPos {
  float X = 0, Y = 0;      // the dot's centre
  float TextX = 0;         // the caption
  float ValueX = 0;        // the value text
  String Anchor;           // "" (start) or "end"
};
TLegendItemPos LegendItemPos(const THtChartProcessor& Chart, int32_t Index);

// The legend markup of Node (the series element whose attributes steer it): one entry per name
// when Names is given (Captions, when given, holds the text shown for each), else one per data
// row; empty when Node's "legend" is "false".
String DrawLegend(THtChartProcessor& Chart, THtXMLNode* Node, const std::vector<String>* Names,
                  const std::vector<String>* Captions);
// The same appended to Out, the picture being drawn: a legend of many rows is not built apart
// and copied in. The legend writes no path commands, so Out's own state stays as it was.
void WriteLegend(THtChartProcessor& Chart, THtXMLNode* Node, const std::vector<String>* Names,
                 const std::vector<String>* Captions, THtSVGWriter& Out);

}  // namespace qv
