// The colour tables of a chart: ccolors, the main colour of each series or category, and
// ccolors2, the second colour (the end colour of gradients). CalcColors builds both from the
// markup's "colors" and "colors2" elements, or by stepping along the hue circle from the start
// colour; ColorToRGBA and NewUniqueId are the small colour routines the chart types share.
#pragma once

#include <cstdint>

#include "office/charts/chart_processor.h"

namespace qv {

// The length both tables have at least.
inline constexpr int32_t ChartColorTableLength = 50;

// Fills ccolors and ccolors2 of the chart; DefaultHueStep is the hue distance when "colors"
// gives none (30 for charts of several series, 10 for one).
void CalcColors(THtChartProcessor& Chart, int32_t DefaultHueStep);
// Entry Index modulo (length - 1) of ccolors (ccolors2): a table of 50 cycles through 49.
uint32_t GetColor(const THtChartProcessor& Chart, int32_t Index);
uint32_t GetColor2(const THtChartProcessor& Chart, int32_t Index);
// "rgba(r,g,b,a)" with the colour's red, green and blue and Alpha as "0.##" (the colour's own
// alpha plays no part).
String ColorToRGBA(uint32_t Color, float Alpha);
// A fresh identifier: a new GUID's text without its hyphens, "{" 32 hexadecimal digits "}".
String NewUniqueId();

}  // namespace qv
