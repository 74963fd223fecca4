// Helpers of the chart tests: a chart type that records what the processor hands it, and the
// processor run over a markup text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_rows.h"
#include "office/charts/chart_types.h"
#include "rtl/strings.h"

namespace qvtest {

using qv::String;

inline std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// How often What occurs in S (overlapping occurrences count).
inline size_t CountOf(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + 1)) ++n;
  return n;
}

// One call of Process as the recording type saw it.
struct TRecordedSeries {
  String Name, XField, YField, StackField;
  qv::TRectF R;
  std::vector<String> XValues;  // the x attribute of every row, in row order
  int32_t SeriesIndex = 0;
};

inline std::vector<TRecordedSeries>& Recorded() {
  static std::vector<TRecordedSeries> calls;
  return calls;
}

// Writes one "g" element per drawn series, named by the series, and records the call.
class TRecordingChartType : public qv::THtChartType {
 public:
  void Process(qv::THtChartProcessor& Chart, qv::THtXMLNode* Series, qv::THtXMLNode* Data, const String& xfield,
               const String& yfield, const String& stackfield, qv::THtSVGWriter& SVG, const qv::TRectF& R) override {
    TRecordedSeries r;
    r.Name = Series->GetAttribute(u"name");
    r.XField = xfield;
    r.YField = yfield;
    r.StackField = stackfield;
    r.R = R;
    r.SeriesIndex = Chart.SeriesIndex;
    for (int32_t i = 0; Data && i < Data->GetCount(); ++i) r.XValues.push_back(Data->GetNode(i)->GetAttribute(xfield));
    Recorded().push_back(r);
    SVG.Add(u"<g class=\"series\" id=\"").Add(r.Name).Add(u"\"/>");
  }
};

// The recording type's class; Legend says what ShowLegend answers (nothing: the base rule).
class TRecordingChartClass : public qv::TChartTypeClassOf<TRecordingChartType> {};
inline const TRecordingChartClass& RecordingClass() {
  static TRecordingChartClass cls;
  return cls;
}

// Registers the recording type under the names the tests use, with the reference canvas
// measuring legend texts.
inline void RegisterRecordingTypes() {
  for (const char16_t* n : {u"bar", u"vbar", u"line", u"pie"}) qv::RegisterChartType(n, &RecordingClass());
  if (!qv::RefCanvasClass) qv::RefCanvasClass = qv::RefCanvasClassOTF();
  Recorded().clear();
}

// A processor that has parsed Markup (its own chart element is Markup's root).
inline std::unique_ptr<qv::THtChartProcessor> ParsedChart(const String& Markup) {
  auto p = std::make_unique<qv::THtChartProcessor>();
  p->Parse(nullptr, Markup);
  return p;
}

// The svg text of Markup.
inline String ChartSVG(const String& Markup) { return ParsedChart(Markup)->GenerateHTML(); }

}  // namespace qvtest
