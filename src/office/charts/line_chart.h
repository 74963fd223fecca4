// The line chart type: lines, filled areas, scatter points and bubbles on a category or numeric,
// linear or logarithmic, plain or reversed x axis, with dots, gradients and hints. One series
// becomes one group; the first series also draws the axes.
#pragma once

#include "office/charts/chart_types.h"

namespace qv {

class THtChartTypeLine : public THtChartType {
 public:
  void Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) override;

  String zfield;
};

class THtChartTypeLineClass : public TChartTypeClassOf<THtChartTypeLine> {};
const THtChartTypeClass& LineChartClass();

}  // namespace qv
