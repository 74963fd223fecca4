/*
 * Draws line, area, scatter, bubble and linescatter series as SVG. Process reads the settings,
 * fixes the plot box and the scales, and then passes each row, or the rows of each stack, to
 * DrawPoint. With markers DrawPoint writes finished shapes at once; without them it only extends a
 * path text that is drawn when the line is complete. Each point is joined to the one before
 * through LastX and LastY, so points must come in drawing order. Series of one chart share the
 * processor's plot box, and the first of them also draws the axes.
 */
#include "office/charts/line_chart.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/geometry_colour.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/charts/chart_axes.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_legend.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Halves go to the even neighbour in the default rounding mode: 25.5 gives 26 and 2.5 gives 2.
// Infinity and NaN become 0, which keeps them out of the later conversions to int32_t.
float RoundF(double v) { return std::isfinite(v) ? float(std::nearbyint(v)) : 0.0f; }

// Pixels per unit of an axis of Range values over Pixels; a logarithmic axis spans at least one
// decade, so that a small range neither divides by zero nor turns the axis round.
float AxisScale(float Pixels, double Range, bool Log) {
  // A logarithmic range of 1000 over 300 pixels gives 100 pixels per decade. The 1.0 must stay the
  // first argument: a negative range makes the logarithm NaN, and std::max then returns its first
  // argument.
  const double d = Log ? std::max(1.0, std::log10(Range)) : Range;
  const double s = d != 0 ? Pixels / d : 0;
  return std::isfinite(s) ? float(s) : 0.0f;
}

String Num(float v) { return FloatToShortStr(v, 2); }

}  // namespace

// One shared instance that lasts until program end, as the registry stores only a plain pointer to
// it.
const THtChartTypeClass& LineChartClass() {
  static THtChartTypeLineClass cls;
  return cls;
}

void THtChartTypeLine::Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
                               const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) {
  // 1. Settings.
  zfield = Chart.zfield;
  const String type = Series->GetAttribute(u"type");
  const bool IsScatter = type == u"scatter", IsBubble = type == u"bubble", IsArea = type == u"area";
  // A linescatter is a line with dots, so it takes the same way as a line with "linedots" set.
  const bool Dots = Series->GetAttribute(u"linedots") == u"true" || type == u"linescatter";
  const bool XNumeric = Series->GetAttribute(u"x-type") == u"number";
  const bool XReverse = Series->GetAttribute(u"x-reverse") == u"true";
  const bool YReverse = Series->GetAttribute(u"y-reverse") == u"true";
  const bool XLog = Series->GetAttribute(u"x-log") == u"true";
  const bool YLog = Series->GetAttribute(u"y-log") == u"true";
  double p3 = 15;
  const String p3text = Series->GetAttribute(u"percent3d");
  // The default is set again so that it holds whatever a failed conversion left in p3. An explicit
  // "0" is kept and means flat.
  if (!p3text.empty() && !rtl::TryStrToFloat(p3text, p3)) p3 = 15;
  if (!std::isfinite(p3)) p3 = 15;
  const float percent3d = float(p3);
  int32_t N = Data ? ChartRowCount(Chart) : 0;

  // 2. The plot box.
  const float Depth = percent3d / 4;
  // This variable does not hide the namespace of the same name: a name before :: is never looked
  // up as a variable.
  const bool rtl = Chart.Direction == cdRTL;
  // The wider side margin is on the left, and moves to the right in right-to-left charts. For R
  // from 0 to 600, X runs from 60 to 570, or from 30 to 540 in right-to-left charts.
  float X1 = R.Left + 60, Y1 = R.Top + 30, X2 = R.Right - 30, Y2 = R.Bottom - 80;
  if (rtl) {
    X1 = R.Left + 30;
    X2 = R.Right - 60;
  }
  // 3. Stacks.
  TXList categories;
  if (!stackfield.empty()) {
    PrepareStacks(Chart, categories, Series, false);
    CalcColors(Chart, 30);
    // Stacked points are spaced by category, not by row, so from here on N no longer counts rows.
    N = int32_t(categories.size());
  }
  // 4. Every series shares the first one's box.
  SharePlotBox(Chart, X1, Y1, X2, Y2);
  // 5, 6. Scales.
  double ytop = 0, ybottom = 0, ystep = 0;
  Chart.GetYScale(Series, ytop, ybottom, ystep);
  // The value closest to zero within the scale, from which areas are filled: 0 for a scale from -5
  // to 20, 10 for 10 to 50, and -10 for -50 to -10.
  const float Baseline = ytop < 0 ? float(ytop) : ybottom > 0 ? float(ybottom) : 0.0f;
  const float yscale = AxisScale(Y2 - Y1, ytop - ybottom, YLog);
  // The product xstep * xscale is a width in pixels in both modes. For categories xstep is already
  // in pixels and xscale stays 1; for numbers xstep is in axis units and xscale converts it.
  float xscale = 1;
  float xstep = N >= 1 ? (X2 - X1) / float(N) : 1;
  double xtop = 0, xbottom = 0, xs = xstep;
  if (XNumeric) {
    Chart.GetXScale(Series, xtop, xbottom, xs);
    xstep = float(xs);
    xscale = AxisScale(X2 - X1, xtop - xbottom, XLog);
  }
  const TChartAxis xa{XReverse, XLog, float(xtop), xscale, float(xbottom)};
  const TChartAxis ya{YReverse, YLog, float(ytop), yscale, float(ybottom)};
  // 7. The label step is at least one, whatever the width.
  const int32_t Every =
      Chart.Width > 0 ? std::max<int32_t>(1, int32_t(int64_t(std::max(N, 0)) * 20 / Chart.Width)) : 1;
  // Moves a category's point to the middle of its slot. A numeric point stays exactly at its
  // value.
  const float Half = XNumeric ? 0 : RoundF(xstep * xscale / 2);
  // 8. Axes.
  if (Chart.SeriesIndex == 0)
    DrawAxes(Chart, true, N, XNumeric, XReverse, YReverse, xstep, xscale, float(ystep), yscale, Depth, float(xtop),
             float(xbottom), float(ytop), float(ybottom), XLog, YLog, SVG);
  // 9. Bubbles: the largest is 30 pixels across its radius.
  const int32_t rows = ChartRowCount(Chart);
  double bubbleScale = 0;
  if (IsBubble) {
    double MaxZ = 0;
    for (int32_t q = 0; q < rows; ++q) {
      const double z = GetFieldFloat(Chart, q, zfield);
      if (std::isfinite(z)) MaxZ = std::max(MaxZ, z);
    }
    // The square root makes the area of a bubble follow its value. With a largest value of 100 the
    // scale is 3, so 100 gets radius 30 and 25 gets radius 15.
    bubbleScale = MaxZ > 0.01 ? 30 / std::sqrt(MaxZ) : 0;
  }

  // 10. The points.
  THtSVGWriter S(4096);
  String Defs, LinePath, AreaStart;
  // LastX 0 means that no point has been drawn yet in the current line.
  int32_t LastX = 0, LastY = 0;
  const float base = Y2 - float(AxisPos(ya, Baseline));
  const bool markers = IsScatter || Dots || IsBubble || Chart.VisibleSeriesCount() < 1;
  // X is the left edge of the point's slot and Base is already a pixel position, while Value is
  // still in axis units. Bubbles draw no connecting line, scatters draw only circles, and the
  // other types with markers draw a segment and perhaps a dot.
  auto DrawPoint = [&](uint32_t Color, int32_t Index, float X, float Base, float Value) {
    const uint32_t Light = LightenColor(Color, 30);
    // The point's title is written only with markers; a hint field is read for every point.
    String Title;
    if (!Chart.hintfield.empty()) Title = GetFieldValue(Chart, Index, Chart.hintfield);
    const float Px = Half + X, Py = Y2 - float(AxisPos(ya, Value));
    // A point whose place is no number is left out.
    if (!std::isfinite(Px) || !std::isfinite(Py)) return;
    if (markers) {
      if (Chart.hintfield.empty()) Title = rtl::FormatFloat(Chart.ValueMarkFormat(), Value);
      S.s(u"<g title=\"").s(EscapeAttributeValue(Title)).s(u"\">");
      if (IsBubble) {
        const double z = GetFieldFloat(Chart, Index, zfield);
        const float Rad = float(std::sqrt(z) * bubbleScale);
        // A negative or unbounded size draws no bubble.
        if (std::isfinite(Rad) && z >= 0) {
          if (percent3d == 0) {
            S.Circle(Px, Py, Rad, Light, Color, 0);
          } else {
            // Ids are shared by the whole page, so each bubble needs its own for its fill to find
            // the right gradient.
            const String Id = NewUniqueId();
            Defs += u"<radialGradient id=\"bb" + Id +
                    u"\" cx=\"50%\" cy=\"50%\" r=\"80%\" fx=\"20%\" fy=\"20%\"><stop stop-color=\"" +
                    ColorToRGBA(LightenColor(Color, 50), 0.16f) + u"\" offset=\"0\"/><stop stop-color=\"" +
                    ColorToRGBA(Color, 0.64f) + u"\" offset=\"0.5\"/><stop stop-color=\"" + ColorToRGBA(Color, 0.64f) +
                    u"\" offset=\"1\"/></radialGradient>\n";
            S.s(u"<circle r=\"").F(Rad).s(u"\" cx=\"").F(Px).s(u"\" cy=\"").F(Py).s(u"\"");
            S.s(u" fill=\"url('#bb").s(Id).s(u"')\"  stroke=\"").s(ColorToHTML(Color)).s(u"\"/>");
          }
        }
      } else {
        // The segment is written before the circle, so the dot lies on top of the line that leads
        // to it.
        if (LastX != 0 && !IsScatter) S.Line(float(LastX), float(LastY), Px, Py, Color, 0);
        if (IsScatter || Dots) S.Circle(Px, Py, 3, Light, Color, 0);
      }
      S.s(u"</g>");
    } else if (LastX != 0) {
      // In a path, number pairs that follow the M are read as further line points. A point is
      // dropped only if it falls exactly on the rounded place of the last one.
      if (Px != float(LastX) || Py != float(LastY)) LinePath.append(u" ").append(Num(Px)).append(u"  ").append(Num(Py)).append(u" ");
    } else if (IsArea) {
      // For an area the path is kept in two parts. AreaStart holds the M at the baseline, and
      // LinePath has none, so it can follow AreaStart for the fill or get its own M for the
      // outline.
      AreaStart = u"M" + Num(Px) + u" " + Num(Base) + u" ";
      LinePath = Num(Px) + u" " + Num(Py) + u" ";
    } else {
      LinePath = u"M" + Num(Px) + u" " + Num(Py) + u" ";
    }
    LastX = int32_t(RoundF(Px));
    LastY = int32_t(RoundF(Py));
  };

  const float slot = RoundF(xstep * xscale);
  if (stackfield.empty()) {
    // 11. One point per row.
    for (int32_t q = 0; q < N; ++q) {
      const float V = float(GetFieldFloat(Chart, q, yfield));
      float L;
      if (XNumeric) {
        // A row without this series' x field gives no point, which lets series of different
        // lengths share rows. A field starting with "=" does not name an attribute, so the test is
        // skipped for it.
        if (xfield.empty() || (xfield[0] != u'=' && !ChartRow(Chart, q)->HasAttribute(xfield))) continue;
        L = float(AxisPos(xa, float(GetFieldFloat(Chart, q, xfield))));
      } else {
        L = RoundF(float(q) * xstep * xscale);
      }
      // Right to left, the first category takes the rightmost slot: with X2 540 and a slot of 51
      // it starts at 489.
      const float P = rtl ? X2 - L - slot : X1 + L;
      // A lone series takes a colour per row, while several series take one colour each.
      const uint32_t color = Chart.SeriesCount == 1 ? GetColor(Chart, q) : GetColor(Chart, Chart.SeriesIndex);
      S.Add(u"\r\n");
      DrawPoint(color, q, P, base, V);
      // Only every Every-th category is labelled: the others' texts are not read.
      if (Chart.SeriesIndex == 0 && !XNumeric && q % Every == 0)
        DrawXLabel(Chart, S, true, q, xstep, xscale, Depth, P, Every, GetFieldValue(Chart, q, xfield), String());
    }
  } else {
    // 12. One line per stack; the rows of each category and stack come from one index.
    std::unordered_map<String, std::vector<int32_t>> index;
    // Goes over all rows once, so the loops below need no search per category and stack. The \x01
    // keeps the two parts apart: without it "a" with "bc" and "ab" with "c" would give the same
    // key.
    for (int32_t q = 0; q < rows; ++q)
      index[GetFieldValue(Chart, q, xfield) + u'\x01' + ChartRow(Chart, q)->GetAttribute(stackfield)].push_back(q);
    const String xcolor = ChartColorText(Chart.Legend.Node ? Chart.Legend.Node->GetAttribute(u"x-color") : String());
    for (size_t i = 0; i < Chart.StackList.size(); ++i) {
      const String& stack = Chart.StackList[i];
      // Colours go by the position in StackList, so a stack keeps its colour when another one is
      // filtered out.
      if (!Chart.FilterRecord(stack)) continue;
      S.Add(u"<g id=\"xmarks\"");
      if (!xcolor.empty()) S.Add(u" fill=\"").Add(xcolor).Add(u"\"");
      S.Add(u">");
      for (size_t j = 0; j < categories.size(); ++j) {
        float P = RoundF(float(j) * xstep * xscale);
        P = rtl ? X2 - P - slot : P + X1;
        if (i == 0)
          DrawXLabel(Chart, S, true, int32_t(j), xstep, xscale, Depth, P, Every, categories[j].Name, String());
        auto it = index.find(categories[j].Name + u'\x01' + stack);
        // A category that lacks this stack adds no point, and the line runs straight on to the
        // next one that has it.
        if (it == index.end()) continue;
        for (int32_t q : it->second) {
          S.Add(u"\r\n");
          DrawPoint(GetColor(Chart, int32_t(i)), q, P, base, float(GetFieldFloat(Chart, q, yfield)));
        }
      }
      S.Add(u"</g>");
      // With markers the path is empty, because the points have already drawn their own segments.
      if (!LinePath.empty()) {
        if (IsArea) {
          S.BeginPath(GetColor(Chart, int32_t(i)), GetColor(Chart, Chart.SeriesIndex), 0, String(), true,
                      u"fill-opacity=\"0.7\"");
          S.Add(EscapeAttributeValue(AreaStart + LinePath));
          // Goes down to the baseline below the last point and closes the shape along it.
          S.LineTo(float(LastX), base).Z().EndPath();
        } else {
          S.BeginPath(0, GetColor(Chart, int32_t(i)), 0, String(), false, String());
          S.Add(EscapeAttributeValue(LinePath));
          S.EndPath();
        }
        LinePath.clear();
        AreaStart.clear();
      }
      // Has to be reset with markers too, or the first point of the next stack would be joined to
      // the last one of this stack.
      LastX = 0;
    }
  }

  // 13. The series line.
  if (stackfield.empty() && !LinePath.empty()) {
    uint32_t C1 = GetColor(Chart, Chart.SeriesIndex);
    const uint32_t C2 = GetColor2(Chart, Chart.SeriesIndex);
    String Fill;
    // Equal colours need no gradient: the fill is then plain, or none if the colour is 0.
    if (C1 == C2) {
      Fill = C1 == 0 ? String(u"fill=\"none\"") : u"fill=\"" + ColorToHTML(C1) + u"\"";
    } else {
      const String Id = NewUniqueId();
      Defs += u"<linearGradient id=\"lb" + Id + u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop stop-color=\"" +
              ColorToHTML(C1) + u"\" offset=\"0\"/><stop stop-color=\"" + ColorToHTML(C2) +
              u"\" offset=\"1\"/></linearGradient>\n";
      Fill = u"fill=\"url('#lb" + Id + u"')\"";
    }
    if (IsArea) {
      // The fill travels in the fill text alone: one fill attribute per element.
      S.BeginPath(0, 0, 0, String(), true, u"fill-opacity=\"0.7\" " + Fill);
      S.Add(EscapeAttributeValue(AreaStart + LinePath));
      S.LineTo(float(LastX), base).Z().EndPath();
      // The outline is a path of its own, so that it follows the points and not the sides and the
      // baseline of the area.
      S.BeginPath(0, GetColor(Chart, Chart.SeriesIndex), 0, String(), true, String());
      S.Add(u"M").Add(EscapeAttributeValue(LinePath));
      S.EndPath();
    } else {
      S.BeginPath(0, GetColor(Chart, Chart.SeriesIndex), 0, String(), false, String());
      S.Add(EscapeAttributeValue(LinePath));
      S.EndPath();
    }
  }
  // 14, 15.
  if (!stackfield.empty() && Chart.Legend.Visible) SVG.Add(DrawLegend(Chart, Series, &Chart.StackList, nullptr));
  SVG.Add(u"<g>");
  // The gradients are complete only once every point is drawn, which is why the shapes wait in S
  // and are added after them.
  if (!Defs.empty()) SVG.Add(u"\n<defs>").Add(Defs).Add(u"</defs>\n");
  SVG.Add(S.AsString()).Add(u"</g>");
}

}  // namespace qv
