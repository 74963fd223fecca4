/*
 * Finds the value range, label width and sums of a series by folding its rows, one at a time, into
 * fields of the chart. CalcSeriesRange widens miny and maxy directly for plain rows and box plots,
 * but stacked rows first gather in StackValues and StackSums and reach the range after the last
 * row, since a category's total is not known earlier. The range is only widened here, so its
 * starting values must be set beforehand. Expression fields read the row in fScriptVarsNode, which
 * both passes clear when done.
 */
#include "office/charts/chart_ranges.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_routines.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

bool IsExpression(const String& Field) { return !Field.empty() && Field[0] == u'='; }

// A value of the range pass: an expression's number as it is, any other result read from its
// text; a plain field read from the row's attribute.
double RangeValue(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field) {
  if (!IsExpression(Field)) return RowFieldFloat(Chart, Row, Field);  // read in place
  TScriptExpression& e = Chart.Expression(Field.substr(1));
  // The row must be in place before Evaluate, because RowVariable looks the names up in
  // fScriptVarsNode.
  Chart.fScriptVarsNode = Row;
  rtl::Variant v = e.Evaluate();
  return ScriptIsNumber(v) ? ScriptToFloat(v) : FastStrToFloat(ScriptToStr(v));
}

// The x text of the range pass: an expression's number in the value format, else its text.
String RangeText(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field) {
  if (!IsExpression(Field)) return Row->GetAttribute(Field);
  TScriptExpression& e = Chart.Expression(Field.substr(1));
  Chart.fScriptVarsNode = Row;
  rtl::Variant v = e.Evaluate();
  return ScriptIsNumber(v) ? rtl::FormatFloat(Chart.ValueMarkFormat(), ScriptToFloat(v)) : ScriptToStr(v);
}

// Widens [Min, Max] by V; values that are not finite are skipped.
void Widen(double& Min, double& Max, double V) {
  // An infinite value would stay in Min or Max for good, as no later finite value could bring the
  // range back.
  if (!std::isfinite(V)) return;
  Min = std::min(Min, V);
  Max = std::max(Max, V);
}
void Lower(double& Min, double V) {
  if (std::isfinite(V)) Min = std::min(Min, V);
}
void Raise(double& Max, double V) {
  if (std::isfinite(V)) Max = std::max(Max, V);
}

}  // namespace

int32_t IndexOfStackValue(const THtChartProcessor& Chart, const String& XValue) {
  auto it = Chart.StackValueIndex.find(XValue);
  return it == Chart.StackValueIndex.end() ? -1 : it->second;
}

int32_t IndexOfStackSum(const THtChartProcessor& Chart, const String& Stack) {
  auto it = Chart.StackSumIndex.find(Stack);
  return it == Chart.StackSumIndex.end() ? -1 : it->second;
}

void AddStackSum(THtChartProcessor& Chart, const String& Stack, double Value) {
  int32_t k = IndexOfStackSum(Chart, Stack);
  if (k >= 0) {
    Chart.StackSums[size_t(k)].sumx += Value;
    return;
  }
  // StackSumIndex holds positions in StackSums, so the entry is appended first and its index is
  // the new size less one.
  Chart.StackSums.push_back(TStackSums{Stack, Value});
  Chart.StackSumIndex.emplace(Stack, int32_t(Chart.StackSums.size() - 1));
}

void AddStackValue(THtChartProcessor& Chart, const String& Stack, const String& XValue, double Y, double E) {
  AddStackSum(Chart, Stack, Y);
  int32_t k = IndexOfStackValue(Chart, XValue);
  if (k < 0) {
    TStackValues v;
    v.xvalue = XValue;
    // The first value sets both ends, whatever its sign; later ones move maxy if above 0 and miny
    // otherwise. Values 5, -2 and 3 leave miny -2, maxy 5, sumpy 8 and summy -2.
    v.miny = v.maxy = Y;
    v.errorvalue = E * E;
    if (Y > 0) v.sumpy = Y;
    else v.summy = Y;
    Chart.StackValues.push_back(std::move(v));
    Chart.StackValueIndex.emplace(XValue, int32_t(Chart.StackValues.size() - 1));
    return;
  }
  TStackValues& v = Chart.StackValues[size_t(k)];
  if (Y > 0) {
    v.maxy = std::max(v.maxy, Y);
    v.sumpy += Y;
  } else {
    v.miny = std::min(v.miny, Y);
    v.summy += Y;
  }
  v.errorvalue += E * E;
}

void CalcSeriesRange(THtChartProcessor& Chart, THtXMLNode* Series) {
  const bool counted = Chart.FilterRecord(Series->GetAttribute(u"name")) || !Series->GetAttribute(u"stack").empty();
  const bool showSum = Series->GetAttribute(u"showlegendsum") == u"true";
  const bool stacked = !Chart.stackfield.empty();
  Chart.IsSidebySide = Series->GetAttribute(u"sidebyside") == u"true";
  const bool boxPlot = Series->GetAttribute(u"boxplot") == u"true";
  String q1, q3, qmin, qmax;
  if (boxPlot) {
    q1 = Series->GetAttribute(u"q1");
    q3 = Series->GetAttribute(u"q3");
    qmin = Series->GetAttribute(u"qmin");
    qmax = Series->GetAttribute(u"qmax");
  }
  double total = 0;
  const int32_t rows = ChartRowCount(Chart);
  // A series left out by the filter is still walked when its sum is shown: it adds to total and to
  // the label width but leaves the range alone.
  if (counted || showSum) {
    for (int32_t r = 0; r < rows; ++r) {
      THtXMLNode* row = ChartRow(Chart, r);
      const double y = RangeValue(Chart, row, Chart.yfield);
      // Labels are measured to their first characters only; an attribute's text is not copied for it.
      const size_t xLength = IsExpression(Chart.xfield) ? RangeText(Chart, row, Chart.xfield).size()
                                                        : RowAttributeLength(row, Chart.xfield);
      int64_t len = std::min<int64_t>(int64_t(xLength), ChartLabelMeasureLength);
      // A label of 5 characters gives 35; a narrower label does not shrink the width already
      // found.
      Chart.XLabelMaxWidth = std::max<int32_t>(Chart.XLabelMaxWidth, int32_t(7 * len));
      const bool finite = std::isfinite(y);
      if (counted) {
        double e = Chart.efield.empty() ? 0 : RangeValue(Chart, row, Chart.efield);
        // A NaN or infinite error would otherwise spoil the category's errorvalue for the rest of
        // the pass.
        if (!std::isfinite(e)) e = 0;
        if (boxPlot) {
          // Box plots take the range from these fields even when y is not finite, and add nothing
          // to the stack entries.
          Lower(Chart.miny, RangeValue(Chart, row, q1));
          Raise(Chart.maxy, RangeValue(Chart, row, q3));
          Lower(Chart.miny, RangeValue(Chart, row, qmin));
          Raise(Chart.maxy, RangeValue(Chart, row, qmax));
        } else if (finite && stacked) {
          AddStackValue(Chart, row->GetAttribute(Chart.stackfield), row->GetAttribute(Chart.xfield), y, e);
        } else if (finite && !Chart.efield.empty()) {
          // The error is the whole span around y: y 10 with error 4 covers 8 to 12.
          Widen(Chart.miny, Chart.maxy, y - e / 2);
          Widen(Chart.miny, Chart.maxy, y + e / 2);
          Widen(Chart.miny, Chart.maxy, y);
        } else if (finite) {
          Widen(Chart.miny, Chart.maxy, y);
        }
      }
      if (finite) total += y;
    }
  }
  Chart.fScriptVarsNode = nullptr;
  if (counted && stacked) {
    for (const TStackValues& v : Chart.StackValues) {
      // Side by side, single values set the range; stacked on each other, the category's sums do.
      if (Chart.IsSidebySide) {
        Lower(Chart.miny, v.miny);
        Raise(Chart.maxy, v.maxy);
      } else {
        // Errors combine as the root of the summed squares: 3 and 4 give 25, then 5, and half of
        // that, 2.5, stretches a positive sum of 8 from 5.5 to 10.5.
        const double e = std::sqrt(std::fabs(v.errorvalue)) / 2;
        Lower(Chart.miny, v.summy);
        Lower(Chart.miny, v.sumpy - e);
        Raise(Chart.maxy, v.sumpy);
        Raise(Chart.maxy, v.sumpy + e);
      }
    }
  }
  if (showSum) {
    if (stacked) {
      // Set in name order, so that each attribute goes to the end of the sorted list rather than
      // moving the others.
      std::vector<const TStackSums*> sums;
      // Pointers are sorted instead of the entries themselves, whose positions StackSumIndex
      // records.
      sums.reserve(Chart.StackSums.size());
      for (const TStackSums& s : Chart.StackSums) sums.push_back(&s);
      std::sort(sums.begin(), sums.end(), [](const TStackSums* a, const TStackSums* b) { return a->stack < b->stack; });
      for (const TStackSums* s : sums)
        Series->SetAttribute(u"sumx-" + s->stack, rtl::FormatFloat(Chart.LegendFormat(), s->sumx));
    } else {
      Series->SetAttribute(u"sumx", rtl::FormatFloat(Chart.LegendFormat(), total));
    }
  }
}

// Min and Max must hold starting values on entry; with no rows they come back unchanged.
void CalcFieldRange(THtChartProcessor& Chart, const String& Field, double& Min, double& Max) {
  for (int32_t r = 0, n = ChartRowCount(Chart); r < n; ++r) Widen(Min, Max, RangeValue(Chart, ChartRow(Chart, r), Field));
  Chart.fScriptVarsNode = nullptr;
}

}  // namespace qv
