// The map chart type: the regions of a map (ready-made SVG shapes in the series' "map" child,
// each region an element with an "id") coloured by the values of the data rows, one CSS rule a
// region, behind a legend of ten value ranges (linear, or logarithmic with "logarithmic").
#pragma once

#include <vector>

#include "office/charts/chart_types.h"

namespace qv {

class THtChartTypeMap : public THtChartType {
 public:
  // xfield names the row attribute that identifies the region, yfield the value.
  void Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) override;
};

class THtChartTypeMapClass : public TChartTypeClassOf<THtChartTypeMap> {
 public:
  bool ShowLegend(THtChartProcessor&) const override { return true; }
  void CalcLegend(THtChartProcessor& Chart, THtXMLNode* Series) const override;
};
const THtChartTypeClass& MapChartClass();

// The legend texts of the value ranges, from 0 up to the scale's range.
std::vector<String> MapRangeTexts(THtChartProcessor& Chart, THtXMLNode* Series);

// Text as a CSS identifier: letters, digits, "-", "_" and characters above U+007F stay, every
// other character (and a leading digit) is written as a hexadecimal escape.
String CSSIdentifier(const String& Text);

}  // namespace qv
