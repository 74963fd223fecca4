// The range pass over the rows of a series, before anything is drawn: the value range the value
// axis must cover, the widest category label, the per-category totals of stacked series
// (StackValues), the per-stack sums (StackSums) and the sums the legend may show. Box plots widen
// the range by their quartile fields instead. Values that are not finite are skipped, so the
// ranges stay finite.
#pragma once

#include <cstdint>

#include "office/charts/chart_processor.h"

namespace qv {

// The range pass for one series (its fields already read by ReadSeriesFields).
void CalcSeriesRange(THtChartProcessor& Chart, THtXMLNode* Series);
// Lowers Min and raises Max to cover the value of Field in every row.
void CalcFieldRange(THtChartProcessor& Chart, const String& Field, double& Min, double& Max);
// The index of the entry with that text (exact comparison), or -1.
int32_t IndexOfStackValue(const THtChartProcessor& Chart, const String& XValue);
int32_t IndexOfStackSum(const THtChartProcessor& Chart, const String& Stack);
// Adds Value to the entry of Stack, appending one when there is none.
void AddStackSum(THtChartProcessor& Chart, const String& Stack, double Value);
// AddStackSum(Stack, Y), then the category entry of XValue takes Y and the error E.
void AddStackValue(THtChartProcessor& Chart, const String& Stack, const String& XValue, double Y, double E);

}  // namespace qv
