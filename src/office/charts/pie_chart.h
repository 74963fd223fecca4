// The pie chart type: one series as a pie or a ring, flat or with 3-D sides and walls, with
// percentage marks that move apart and a legend of its rows.
#pragma once

#include "office/charts/chart_types.h"

namespace qv {

class THtChartTypePie : public THtChartType {
 public:
  void Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) override;
};

// Pies always show their legend.
class THtChartTypePieClass : public TChartTypeClassOf<THtChartTypePie> {
 public:
  bool ShowLegend(THtChartProcessor&) const override { return true; }
};
const THtChartTypeClass& PieChartClass();

// The sizes of a pie in its rectangle: centre, radii of the pie and of its hole, and depth.
struct TPieFrame {
  float CX = 0, CY = 0;
  int32_t RX = 0, RY = 0, InnerRX = 0, InnerRY = 0, Depth = 0;
};
TPieFrame PieFrame(const TRectF& R, int32_t Percent3d, int32_t Donut);

}  // namespace qv
