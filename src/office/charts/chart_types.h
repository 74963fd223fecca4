// The chart types: each series names one in its "type", and the processor draws the series with
// the type registered under that name. THtChartType is the drawing object (one per drawn series,
// freed right after); THtChartTypeClass is its class side, which the registry stores, with the
// class operations ShowLegend and CalcLegend. PlaceLegend is the legend placement every legend-
// drawing type and the processor share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object.h"
#include "office/charts/chart_processor.h"

namespace qv {

class THtChartType {
 public:
  THtChartType() = default;
  virtual ~THtChartType() = default;
  THtChartType(const THtChartType&) = delete;
  THtChartType& operator=(const THtChartType&) = delete;
  // Appends the series' drawing to SVG inside R (the chart rectangle less the legend).
  virtual void Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
                       const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) = 0;
};

// The class side of a chart type. Derive one per type (or use TChartTypeClassOf) and keep one
// static instance of it.
class THtChartTypeClass {
 public:
  virtual ~THtChartTypeClass() = default;
  virtual std::unique_ptr<THtChartType> Create() const = 0;
  // Whether a single-series chart shows its legend: when the series is stacked.
  virtual bool ShowLegend(THtChartProcessor& Chart) const;
  // Sizes and places the legend of a single-series chart: one item per stack (or per series,
  // whichever is more) for stacked series, else one per row.
  virtual void CalcLegend(THtChartProcessor& Chart, THtXMLNode* Series) const;
};

template <typename T>
class TChartTypeClassOf : public THtChartTypeClass {
 public:
  std::unique_ptr<THtChartType> Create() const override { return std::make_unique<T>(); }
};

// A registry entry (owned by the registry).
struct THtChartTypeContainer : public TObject {
  String Name;   // lower case; the key
  String Title;  // the registered title, or the name
  const THtChartTypeClass* ChartType = nullptr;
};

// Registers ChartTypeClass under Name lower-cased; a name registered again replaces the entry.
// An empty ATitle gives the lower-cased name as the title.
void RegisterChartType(const String& Name, const THtChartTypeClass* ChartTypeClass, const String& ATitle = String());
// The class registered under Name exactly as given (registered names are lower case, so a
// capitalised name finds nothing); null when none.
const THtChartTypeClass* FindChartType(const String& Name);
// Every entry in the registry's storage order.
std::vector<const THtChartTypeContainer*> ChartTypeEntries();
// Empties the registry (finalization).
void ClearChartTypes();

// Fills the legend record and shrinks R by the room the legend takes. Packet is the chart
// markup's root element (its "legend" child gives the position).
void PlaceLegend(THtChartLegend& Legend, THtXMLNode* Packet, TRectF& R, int32_t Count, int32_t ItemWidth,
                 int32_t ItemHeight, TCSSDirection Direction);

}  // namespace qv
