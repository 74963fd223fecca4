// The axes of bar and line charts: the 3-D back wall, the grid of both axes, the value labels of
// the value axis and of a numeric x axis, and the axis names (DrawAxes); the category labels,
// turned by the room they have (DrawXLabel); and the number shown beside a bar or point
// (ValueMark). Every position goes through one axis mapping, AxisPos.
#pragma once

#include <cstdint>
#include <vector>

#include "office/charts/chart_processor.h"

namespace qv {

// One axis: values grow towards the origin when Reverse; Scale is pixels per unit (per decade on
// a logarithmic axis).
struct TChartAxis {
  bool Reverse = false;
  bool Log = false;
  float Max = 0;
  float Scale = 0;
  float Min = 0;
};

// The distance of V from the axis start in pixels, rounded half to even. On a logarithmic axis
// every difference below 1 counts as 1.
int32_t AxisPos(const TChartAxis& Axis, float V);

// The most grid lines one axis draws; a finer grid would only fill the picture.
inline constexpr int32_t MaxGridLines = 1000;

// The grid values of an axis from Min to Max by Step (linear), or spread by decades (log). No
// values when the step is not finite and positive or the range not finite.
std::vector<float> GridValues(float Min, float Max, float Step, bool Log);

// Draws wall, grid, marks and axis names around Chart.AxesRect. ValuesUp puts the values on the
// vertical axis. Depth is the 3-D depth, 0 when flat.
void DrawAxes(THtChartProcessor& Chart, bool ValuesUp, int32_t CategoryCount, bool XNumeric, bool XReverse,
              bool YReverse, float XStep, float XScale, float YStep, float YScale, float Depth, float XMax, float XMin,
              float YMax, float YMin, bool XLog, bool YLog, THtSVGWriter& SVG);

// The label of category Index: under the plot area when Below (turned by the room it has, only
// every Every-th), else a text element beside it with the caller's x and anchor in Attrs.
void DrawXLabel(THtChartProcessor& Chart, THtSVGWriter& SVG, bool Below, int32_t Index, float StepWidth, float Scale,
                float YOffset, float XOffset, int32_t Every, const String& Text, const String& Attrs);

// The text element of one value mark.
String ValueMark(THtChartProcessor& Chart, const String& Anchor, float X, float Y, float Value);

// Every series of a chart shares the first series' plot box: a later series (SeriesIndex not 0)
// takes AxesRect, the first stores its own there.
void SharePlotBox(THtChartProcessor& Chart, float& Left, float& Top, float& Right, float& Bottom);

// A colour text of the markup as the SVG colour it names; empty when it names none.
String ChartColorText(const String& S);

}  // namespace qv
