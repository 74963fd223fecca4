// Working on chart markup from outside the report road: THtChartTransformer holds the click
// handlers of interactive charts (each reads the markup stored in the picture, changes it and
// renders the picture again in place), and THtChart with THtChartSeries and THtChartColors builds
// chart markup from values in code and renders it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "markup/node_tree.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class THtChartTransformer {
 public:
  static void SetType(THtNode* Sender, const String& ChartType);
  static void ToggleMarks(THtNode* Sender);
  static void Toggle3d(THtNode* Sender);
  static void ToggleSidebySide(THtNode* Sender);
  static void ToggleStack(THtNode* Sender);
  static void ToggleLegend(THtNode* Sender, const String& AStackValue);
  // UserWidth and UserHeight are the picture's sizes set by the user, 0 where none is set.
  static void Resize(THtNode* Sender, double UserWidth, double UserHeight);
  static void SetLegendPos(THtNode* Sender, const String& APos);

  // The changes themselves, on a chart markup root.
  static void ApplySetType(THtXMLNode* Chart, const String& ChartType);
  static void ApplyToggleMarks(THtXMLNode* Chart);
  static void ApplyToggle3d(THtXMLNode* Chart);
  static void ApplyToggleSidebySide(THtXMLNode* Chart);
  static void ApplyToggleStack(THtXMLNode* Chart);
  static void ApplyToggleLegend(THtXMLNode* Chart, const String& AStackValue);
  static void ApplySetLegendPos(THtXMLNode* Chart, const String& APos);
};

class THtChart;

class THtChartSeries {
 public:
  THtChartSeries(THtChart* AChart, int32_t AIndex, const String& Name, const String& SeriesType);
  THtChartSeries& AddStringFloat(const std::vector<String>& XValues, const std::vector<double>& YValues);
  THtChartSeries& AddFloatFloat(const std::vector<double>& XValues, const std::vector<double>& YValues);
  int32_t Donut() const;
  void SetDonut(int32_t V);
  int32_t Percent3d() const;
  void SetPercent3d(int32_t V);

  THtChart* Chart;
  int32_t Index;
  String sType;
  THtXMLNode* Node;  // its "S" element; owned by the chart's markup
  String XField, YField;

 private:
  THtXMLNode* Row(int32_t I);
};

class THtChartColors {
 public:
  THtChartColors(THtChart* AChart, bool Second);
  String Start() const;
  void SetStart(const String& V);
  int32_t HueStep() const;
  void SetHueStep(int32_t V);
  int32_t SaturationStep() const;
  void SetSaturationStep(int32_t V);

  THtChart* Chart;
  THtXMLNode* Node;
};

class THtChart {
 public:
  THtChart(double AWidth, double AHeight);
  ~THtChart();
  THtChart(const THtChart&) = delete;
  THtChart& operator=(const THtChart&) = delete;

  THtChartSeries& AddSeries(const String& Name, const String& SeriesType);
  String Render();
  double Width() const;
  void SetWidth(double V);
  double Height() const;
  void SetHeight(double V);
  THtChartColors& Colors();
  THtChartColors& Colors2();

  std::unique_ptr<THtXMLNode> CN;
  THtXMLNode* Data = nullptr;
  THtXMLNode* SeriesNode = nullptr;
  std::unique_ptr<THtChartColors> FChartColors, FChartColors2;
  std::vector<std::unique_ptr<THtChartSeries>> FSeries;
};

}  // namespace qv
