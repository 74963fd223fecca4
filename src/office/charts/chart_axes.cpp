/*
 * Draws the axes of bar and line charts as SVG around one plot box that all series share.
 * SharePlotBox stores that box in Chart.AxesRect, which DrawAxes and DrawXLabel read, so the box
 * must be set before either runs. DrawAxes takes its values from GridValues and sends each through
 * AxisPos, once for the line and again for the label. Category lines and labels skip AxisPos and
 * count in category widths. Output goes to the caller's writer in painting order, except that
 * ValueMark returns its element as text.
 */
#include "office/charts/chart_axes.h"

#include <algorithm>
#include <cmath>

#include "foundation/date_parsing.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

String Legend(const THtChartProcessor& Chart, const char16_t* Name) {
  return Chart.Legend.Node ? Chart.Legend.Node->GetAttribute(Name) : String();
}

// The leading space lets callers append the result straight to an open tag; with no usable colour
// nothing is added.
String Fill(const THtChartProcessor& Chart, const char16_t* Name) {
  String c = ChartColorText(Legend(Chart, Name));
  return c.empty() ? String() : u" fill=\"" + c + u"\"";
}

// A number that is not finite becomes 0, so no "nan" or "inf" reaches a transform.
String Short(float V) { return FloatToShortStr(std::isfinite(V) ? V : 0, 2); }

// The turned axis name beside a vertical axis.
String RotateBeside(const THtChartProcessor& Chart, float M) {
  // The pivot lies 10 to the right of the text's own x. With Right 400 and M 120, a name placed at
  // x 403 turns about 413, so its anchor ends at (413, 110) and it reads downwards; right to left
  // it reads upwards.
  if (Chart.Direction == cdRTL) return u"rotate(-90 10," + Short(M) + u" )";
  return u"rotate(90 " + Short(Chart.AxesRect.Right + 13) + u" ," + Short(M) + u" )";
}

}  // namespace

String ChartColorText(const String& S) {
  if (S.empty()) return String();
  const uint32_t c = ParseColor(S);
  if (c == clInvalidColor) return String();
  if (c == clNoneColor) return u"none";
  return ColorToHTML(c);
}

// The four references go in and out: series 0 publishes its box unchanged, while a later series
// has its own overwritten. Series 0 must therefore come first.
void SharePlotBox(THtChartProcessor& Chart, float& Left, float& Top, float& Right, float& Bottom) {
  if (Chart.SeriesIndex == 0) {
    Chart.AxesRect = TRectF(Left, Top, Right, Bottom);
    return;
  }
  Left = Chart.AxesRect.Left;
  Top = Chart.AxesRect.Top;
  Right = Chart.AxesRect.Right;
  Bottom = Chart.AxesRect.Bottom;
}

// A linear axis with Min 0 and Scale 2 puts 10.25 at 20.5, rounded to 20. A logarithmic one with
// Min 0 and Scale 50 puts 100 at 2 * 50 + 1 = 101. A result that is not finite gives 0, and the
// clamp comes before the cast because converting an out-of-range double is undefined.
int32_t AxisPos(const TChartAxis& Axis, float V) {
  const double d = Axis.Reverse ? double(Axis.Max) - V : double(V) - Axis.Min;
  double r = Axis.Log ? std::log10(std::max(1.0, d)) * Axis.Scale + 1 : d * Axis.Scale;
  if (!std::isfinite(r)) return 0;
  r = std::nearbyint(r);
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return int32_t(r);
}

std::vector<float> GridValues(float Min, float Max, float Step, bool Log) {
  std::vector<float> values;
  if (!(Step > 0) || !std::isfinite(Step) || !std::isfinite(Min) || !std::isfinite(Max)) return values;
  // Linear values are whole multiples of Step, with both ends rounded to the nearest one: 3 to 20
  // by 5 gives 5, 10, 15 and 20.
  const double g0 = std::nearbyint(double(Min) / Step), g1 = std::nearbyint(double(Max) / Step);
  if (!std::isfinite(g0) || !std::isfinite(g1) || g1 - g0 > MaxGridLines) return values;
  if (!Log) {
    for (double g = g0; g <= g1; ++g) values.push_back(float(g * Step));
    return values;
  }
  // Step only sets the number of lines here. From 0 to 100 by 50, N is 2 and D is 1, which gives
  // 1, 10 and 100. N is at least 1 to keep the division valid.
  const double N = g1 - g0 > 0 ? g1 - g0 : 1;
  const double D = std::log10(std::max(1.0, double(Max) - Min)) / N;
  for (double g = 0; g <= N; ++g) values.push_back(float(Min + std::pow(10.0, g * D)));
  return values;
}

void DrawAxes(THtChartProcessor& Chart, bool ValuesUp, int32_t CategoryCount, bool XNumeric, bool XReverse,
              bool YReverse, float XStep, float XScale, float YStep, float YScale, float Depth, float XMax, float XMin,
              float YMax, float YMin, bool XLog, bool YLog, THtSVGWriter& SVG) {
  const TRectF& R = Chart.AxesRect;
  const bool rtl = Chart.Direction == cdRTL;
  const TChartAxis xa{XReverse, XLog, XMax, XScale, XMin};
  const TChartAxis ya{YReverse, YLog, YMax, YScale, YMin};
  if (Depth != 0 && std::isfinite(Depth)) {
    SVG.BeginPath(0xFFE0E0E0, 0, 0, String(), false, String());
    // With Depth 10 and a box from (100, 20) to (400, 220) the outline runs (99, 20), (90, 30),
    // (90, 230), (390, 230), (400, 220), (100, 220), (100, 20): a strip along the left side and
    // the floor.
    SVG.Move(R.Left - 1, R.Top).LineTo(R.Left - Depth, R.Top + Depth).VRel(R.Bottom - R.Top).HRel(R.Right - R.Left);
    SVG.LineRel(Depth, -Depth).HRel(R.Left - R.Right).VRel(R.Top - R.Bottom).Z().EndPath();
  }
  const std::vector<float> yv = GridValues(YMin, YMax, YStep, YLog);
  SVG.BeginPath(0, Chart.GridColor, 0, String(), true, u"class=\"xlines\"");
  for (float v : yv) {
    const float P = float(AxisPos(ya, v));
    // SVG y grows downwards, so distances are taken off Bottom. The half pixel centres a one-pixel
    // line on a pixel row instead of across two.
    if (ValuesUp) SVG.Move(R.Left, std::nearbyint(R.Bottom - P) + 0.5f).HRel(R.Right - R.Left).Z();
    else SVG.Move(std::nearbyint(R.Left + P) + 0.5f, R.Top).VRel(R.Bottom - R.Top).Z();
  }
  SVG.EndPath();

  SVG.Add(u"\r\n<g id=\"ymarks\"").Add(Fill(Chart, u"y-color")).Add(u">");
  const String anchor = rtl ? String() : String(u"end");
  const float labelX = rtl ? R.Right + 10 : R.Left - 10;
  const String attrs = Chart.IsActive ? String(u"onclick=\"THtChartTransformer.ToggleMarks(this)\"") : String();
  for (float v : yv) {
    const float P = float(AxisPos(ya, v));
    // The local flag rtl does not hide the namespace, because the lookup of a name before ::
    // ignores variables.
    const String text = rtl::FormatFloat(Chart.YMarkFormat(), v);
    SVG.Add(u"\n");
    if (ValuesUp) SVG.Text(labelX, R.Bottom - P + 5, anchor, text, String(), String(), attrs);
    else SVG.Text(rtl ? R.Right - P : R.Left + P, R.Top - 5, u"middle", text, String(), String(), attrs);
  }
  SVG.Add(u"\r\n</g>");

  SVG.Add(u"\r\n");
  SVG.BeginPath(0, Chart.GridColor, 0, String(), true, u"class=\"xlines\"");
  std::vector<float> xv;
  if (XNumeric) {
    xv = GridValues(XMin, XMax, XStep, XLog);
    for (float v : xv) {
      const float P = float(AxisPos(xa, v));
      if (ValuesUp) SVG.Move(std::nearbyint(R.Left + 0.5f + P), R.Top).VRel(R.Bottom - R.Top).Z();
      else SVG.Move(R.Left, std::nearbyint(R.Bottom + 0.5f - P)).HRel(R.Right - R.Left).Z();
    }
  } else if (std::isfinite(XStep) && XStep > 0 && std::isfinite(XScale)) {
    const int32_t n = std::clamp(CategoryCount, 0, 1 << 20);
    // n categories have n + 1 borders: 3 categories with a step of 40 and a scale of 1 give lines
    // at 0, 40, 80 and 120.
    for (int32_t g = 0; g <= n; ++g) {
      const float Q = std::nearbyint(float(g) * XStep * XScale);
      if (ValuesUp) SVG.Move(R.Left + Q + 0.5f, R.Top).VRel(R.Bottom - R.Top).Z();
      else SVG.Move(R.Left, R.Top + Q + 0.5f).HRel(R.Right - R.Left).Z();
    }
  }
  SVG.EndPath();

  if (XNumeric) {
    SVG.Add(u"\r\n<g id=\"xmarks\"").Add(Fill(Chart, u"x-color")).Add(u">");
    for (float v : xv) {
      const float P = float(AxisPos(xa, v));
      const String text = rtl::FormatFloat(Chart.XMarkFormat(), v);
      // The floor of the wall reaches Depth below the box, so labels under it move down by as
      // much.
      if (ValuesUp)
        SVG.Text(rtl ? R.Right - P : R.Left + P, R.Bottom + 12 + Depth, u"middle", text, String(), String(), String());
      else SVG.Text(labelX, R.Bottom - P + 5, anchor, text, String(), String(), String());
    }
    SVG.Add(u"\r\n</g>");
  }

  if (Chart.Legend.Node) {
    const float M = R.Top + (R.Bottom - R.Top) / 2;
    const float besideX = rtl ? 0 : R.Right + 3;
    const float H = float(Chart.Height);
    String name = Legend(Chart, u"x-name");
    if (!name.empty()) {
      String c = ChartColorText(Legend(Chart, u"x-color"));
      String style = c.empty() ? String() : u" fill:" + c;
      if (ValuesUp)
        SVG.Text(R.Left + (R.Right - R.Left) / 2, XNumeric ? R.Bottom + 32 : H - 16, u"middle", name, style, String(),
                 String());
      else SVG.Text(besideX, M, u"middle", name, style, RotateBeside(Chart, M), String());
    }
    name = Legend(Chart, u"y-name");
    if (!name.empty()) {
      String c = ChartColorText(Legend(Chart, u"y-color"));
      String style = c.empty() ? String() : u" fill:" + c;
      if (ValuesUp) SVG.Text(besideX, M, u"middle", name, style, RotateBeside(Chart, M), String());
      else SVG.Text(R.Left + (R.Right - R.Left) / 2, H - 16, u"middle", name, style, String(), String());
    }
  }
}

void DrawXLabel(THtChartProcessor& Chart, THtSVGWriter& SVG, bool Below, int32_t Index, float StepWidth, float Scale,
                float YOffset, float XOffset, int32_t Every, const String& Text, const String& Attrs) {
  // The label's text: a category read as a date when the x format is a date format.
  auto labelText = [&]() {
    const String& fmt = Chart.XMarkFormat();
    // A format without # is taken for a date format; an empty one leaves the text as it is.
    if (!fmt.empty() && fmt.find(u'#') == String::npos) {
      try {
        return rtl::FormatDateTime(fmt, StrToDateTimeMask(Text, StringView()));
      } catch (const rtl::Exception&) {
        // A category that is no date keeps its text.
      }
    }
    return Text;
  };
  const bool link = Chart.IsActive && !Chart.stackfield.empty();
  if (link) SVG.Add(u"<a onclick=\"THtChartTransformer.ToggleStack(this)\">");
  const TRectF& R = Chart.AxesRect;
  if (Below) {
    // Only every Every-th category is labelled; the others write nothing.
    if (Every < 1) Every = 1;
    // With Every 3 the labels are those of 0, 3, 6 and so on. The link is already open here, so
    // leaving early must close it.
    if (Index % Every != 0) {
      if (link) SVG.Add(u"</a>");
      return;
    }
    const float W = StepWidth * Scale;
    const float L = float(Chart.XLabelMaxWidth);
    String anchor = u"middle", transform;
    float shift = 0;
    // Compares the widest label L with the room W of a category: with L 100, a W of 60 turns the
    // text upright, 80 slants it and 100 leaves it level.
    if (0.7f * L > W) {
      anchor = u"end";
      shift = 12;
      transform = u"rotate(-90, " + Short(XOffset + StepWidth / 2 + 5) + u" ," + Short(R.Bottom + 11 + YOffset) + u" )";
    } else if (L > W) {
      anchor = u"end";
      shift = 12;
      transform = u"rotate(-45, " + Short(XOffset + StepWidth / 2 + 8) + u" ," + Short(R.Bottom + 15 + YOffset) + u" )";
    }
    SVG.Text(XOffset + StepWidth / 2 + shift, R.Bottom + 14 + YOffset, anchor, labelText(), String(), transform,
             String());
  } else {
    // Attrs goes into the tag as given, so it must be finished markup; the label text is escaped
    // here.
    SVG.Add(u"<text ").Add(Attrs).Add(u" y=\"");
    SVG.N(R.Top + float(Index) * StepWidth * Scale + StepWidth / 2 + 5, 4);
    SVG.Add(u"\">").Add(EscapeHTMLText(labelText())).Add(u"</text>");
  }
  if (link) SVG.Add(u"</a>");
}

String ValueMark(THtChartProcessor& Chart, const String& Anchor, float X, float Y, float Value) {
  THtSVGWriter w(1024);
  w.Text(X, Y, Anchor, rtl::FormatFloat(Chart.ValueMarkFormat(), Value), String(), String(), u"class=\"valuemark\"");
  return w.AsString();
}

}  // namespace qv
