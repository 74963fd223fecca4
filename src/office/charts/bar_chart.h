// The bar chart type: horizontal bars ("bar") and columns ("vbar"), one bar per row or, with a
// stack field, bars grouped per category, stacked or side by side, flat or with 3-D faces,
// with gradients, value marks, error bars and box plots. Process lays the series out and draws
// the axes for the first series; DrawBar, DrawErrorBar and DrawBoxPlot (bar_drawing.cpp) draw
// one shape each.
#pragma once

#include <unordered_map>

#include <cstdint>

#include "office/charts/chart_types.h"

namespace qv {

class THtChartTypeBar : public THtChartType {
 public:
  void Process(THtChartProcessor& AChart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, THtSVGWriter& ASVG, const TRectF& R) override;

  // An I-shaped error bar of length Err centred on the value at (X, Y).
  virtual void DrawErrorBar(float X, float Y, float Err);
  // The box plot of row Row in the slot at X.
  virtual void DrawBoxPlot(int32_t Row, uint32_t Color, const String& Id, float X, float ALeft, float ARight,
                           float ABottom);
  // One bar from V0 to V1 in the slot at (X, Y), with its faces, title and mark.
  virtual void DrawBar(uint32_t Color, uint32_t Color2, const String& Title, const String& Id, bool ShowMark, float X,
                       float Y, float V0, float V1);

  float ValueExtent(float v) const { return v * yscale; }
  float ValueOffset(float v) const { return (v - ybottom) * yscale; }
  // The width of one bar in its slot.
  float SlotWidth() const;

  String Defs;
  String q1field, q2field, q3field, qminfield, qmaxfield;
  // The series' z-index as a style declaration ("z-index: 3;"), or empty.
  String pathstyle;
  float xstep = 0, xscale = 0, ystep = 0, yscale = 0, ytop = 0, ybottom = 0, y3d = 0, bmargin = 0;
  int32_t percent3d = 0;
  bool ShowValue = false, Vertical = false, BoxPlot = false, SidebySide = false;
  THtSVGWriter* SVG = nullptr;
  THtChartProcessor* Chart = nullptr;

 private:
  // The value mark texts already formatted, by the value's bits: charts repeat values, and one
  // formatting costs more than the rest of a bar. At most a few thousand are kept.
  const String& MarkText(float V);
  std::unordered_map<uint32_t, String> FMarkTexts;
  String FMarkFormat;
  // The face attributes of the last plain colour drawn.
  uint32_t FFaceColor = 0;
  String FFaceAttributes;
  // The group attribute that carries pathstyle.
  String GroupStyle() const;
};

class THtChartTypeBarClass : public TChartTypeClassOf<THtChartTypeBar> {};
const THtChartTypeClass& BarChartClass();

}  // namespace qv
