/*
 * Lays out one series of a bar or column chart and writes it to the SVG writer. Process reads the
 * settings from the series' attributes, widens the value range where error bars or box plots need
 * it, fixes the plot rectangle and scales, and then walks either the rows or the categories with
 * their stacks. It hands the shapes to DrawBar, DrawErrorBar and DrawBoxPlot, which read the
 * scales, margins and flags from the object's fields, so those must be set before the first shape.
 * Gradient definitions gather in Defs while bars are drawn and are written out last.
 */
#include "office/charts/bar_chart.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "office/charts/chart_axes.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_legend.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
// and infinity give 0.
float RoundF(double v) { return std::isfinite(v) ? float(std::nearbyint(v)) : 0.0f; }

// The value of a field as a drawable single: a value beyond the single range reads as 0.
float FieldValue(THtChartProcessor& Chart, int32_t Row, const String& Field) {
  const float v = float(GetFieldFloat(Chart, Row, Field));
  // The test follows the narrowing, so a value such as 1e300, finite as a double, is caught too.
  return std::isfinite(v) ? v : 0.0f;
}

// The text of a field of row Row appended to Out: an attribute is copied from its place.
void AppendFieldValue(THtChartProcessor& Chart, int32_t Row, const String& Field, String& Out) {
  // A field that starts with "=" is no attribute name, so GetFieldValue works it out.
  if (!Field.empty() && Field[0] == u'=') {
    Out += GetFieldValue(Chart, Row, Field);
    return;
  }
  int32_t k;
  // A row without the attribute appends nothing and so shares its key with rows whose value is
  // empty.
  if (THtAttributes* a = ChartRow(Chart, Row)->Attributes(); a && a->Find(Field, k)) Out += a->GetValue(k);
}

}  // namespace

const THtChartTypeClass& BarChartClass() {
  static THtChartTypeBarClass cls;
  return cls;
}

void THtChartTypeBar::Process(THtChartProcessor& AChart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                              const String& yfield, const String& stackfield, THtSVGWriter& ASVG, const TRectF& R) {
  // 1. Settings.
  SVG = &ASVG;
  // The draw methods reach the writer and the chart through these two unowned pointers, so they
  // depend on Process having set them.
  Chart = &AChart;
  THtChartProcessor& C = AChart;
  Vertical = Series->GetAttribute(u"type") == u"vbar";
  BoxPlot = Series->GetAttribute(u"boxplot") == u"true";
  SidebySide = Series->GetAttribute(u"sidebyside") == u"true";
  ShowValue = Series->GetAttribute(u"marks") == u"true";
  q1field = Series->GetAttribute(u"q1");
  q2field = Series->GetAttribute(u"q2");
  q3field = Series->GetAttribute(u"q3");
  qminfield = Series->GetAttribute(u"qmin");
  qmaxfield = Series->GetAttribute(u"qmax");
  String id = Series->GetAttribute(u"id");
  // Only a whole number becomes the z-index: the text lands in style attributes.
  int32_t z = 0;
  const String zindex = Series->GetAttribute(u"zindex");
  pathstyle = !zindex.empty() && rtl::TryStrToInt(zindex, z) ? u"z-index: " + rtl::IntToStr(z) + u";" : String();
  int32_t p3 = 0;
  const String p3text = Series->GetAttribute(u"percent3d");
  // A missing or unreadable percentage gives 15. An explicit 0 stays 0, and DrawBar then draws
  // flat bars.
  percent3d = !p3text.empty() && rtl::TryStrToInt(p3text, p3) ? p3 : 15;
  if (!C.RowsPresent) {
    // The list holds pointers, so the fields themselves change. The id is converted as well, even
    // where it is used as plain text further down.
    for (String* f : {&q1field, &q2field, &q3field, &qminfield, &qmaxfield, &id}) *f = rtl::UpperCase(*f);
  }
  // The depth of the 3-D faces in drawing units: the default 15 gives 3.75.
  y3d = float(percent3d) / 4;

  // 2. Colours and data.
  TXList categories;
  const int32_t rows = ChartRowCount(C);
  if (!stackfield.empty()) {
    PrepareStacks(C, categories, Series, SidebySide);
    CalcColors(C, 30);
  } else {
    CalcColors(C, 10);
    // The range has to take in whiskers and error bars before step 4, where the text length of
    // maxy sets the left margin of columns.
    if (BoxPlot || !C.efield.empty()) {
      for (int32_t i = 0; i < rows; ++i) {
        if (BoxPlot) {
          C.miny = std::min(C.miny, GetFieldFloat(C, i, q1field));
          C.maxy = std::max(C.maxy, GetFieldFloat(C, i, q3field));
          C.miny = std::min(C.miny, GetFieldFloat(C, i, qminfield));
          C.maxy = std::max(C.maxy, GetFieldFloat(C, i, qmaxfield));
        } else {
          const double v = GetFieldFloat(C, i, yfield), e = GetFieldFloat(C, i, C.efield);
          // The error is the bar's whole length, half on each side: value 10 with error 4 widens
          // the range to 8 and 12. Bounds that are not finite are passed over.
          if (std::isfinite(v - e / 2)) C.miny = std::min(C.miny, v - e / 2);
          if (std::isfinite(v + e / 2)) C.maxy = std::max(C.maxy, v + e / 2);
        }
      }
    }
  }

  // 3. Categories.
  const int32_t N = !stackfield.empty() && stackfield != u"*" ? int32_t(categories.size()) : rows;

  // 4. The plot rectangle.
  float B = float(C.XLabelMaxWidth) + 20;
  // A label width of 50 gives 70 and is raised to 80; a width of 70 gives 90 and stays.
  if (B <= 79) B = 80;
  const bool rtl = C.Direction == cdRTL;
  float Left, Top, Right, Bottom;
  if (Vertical) {
    // Six units per character of the formatted maximum: nine characters take 54, while eight or
    // fewer get 50.
    float w = 6.0f * float(rtl::FormatFloat(C.ValueMarkFormat(), C.maxy).size());
    if (w <= 48) w = 50;
    Left = RoundF(w + R.Left + y3d);
    Top = RoundF(R.Top) + 30;
    Right = RoundF(R.Right) - 30;
    if (rtl) {
      Left = RoundF(R.Left) + 30;
      Right = RoundF(R.Right) - 60;
    }
    // The band below depends on the slot width, so xstep is needed here already; step 5 sets it
    // again after SharePlotBox.
    xstep = N > 0 ? (Right - Left) / float(N) : 1;
    // Narrower slots get a taller label band. With B at 80, slots of 100 or more take 50, slots
    // from 30 take 56, and narrower ones the full 80.
    const float band = xstep >= 100 ? 50 : xstep >= 30 ? RoundF(B * 0.7) : B;
    Bottom = RoundF(R.Bottom) - band;
  } else {
    Left = RoundF(B + R.Left + y3d);
    Top = RoundF(R.Top) + 40;
    Right = RoundF(R.Right) - 50;
    Bottom = RoundF(R.Bottom) - 20;
    if (rtl) {
      Left = R.Left + 30;
      Right = R.Right - 120;
    }
  }
  SharePlotBox(C, Left, Top, Right, Bottom);

  // 5. Scales.
  double t = 0, b = 0, st = 0;
  C.GetYScale(Series, t, b, st);
  ytop = float(t);
  ybottom = float(b);
  ystep = float(st);
  xscale = 1;
  const float range = ytop - ybottom;
  const float extent = Vertical ? Bottom - Top : Right - Left;
  // Drawing units per value unit: 200 units over a range of 50 give 4. A zero range gives 0, which
  // avoids the division and leaves bars without length.
  yscale = range != 0 && std::isfinite(range) ? extent / range : 0;
  xstep = N > 0 ? (Vertical ? Right - Left : Bottom - Top) / float(N) : 1;
  // A slot of 60 with a depth of 3.75 gives 1.875 + 10, rounded to 12. SlotWidth takes this off
  // both sides.
  bmargin = RoundF(y3d / 2 + xstep * xscale / 6);

  // 6. Axes and labels.
  const String xtype = Series->GetAttribute(u"x-type");
  if (C.SeriesIndex == 0)
    DrawAxes(C, Vertical, N, xtype == u"number", false, false, xstep, xscale, ystep, yscale, y3d, 0, 0, ytop, ybottom,
             false, false, ASVG);
  // The edge horizontal bars are measured from: the right one in right-to-left charts.
  const float O = rtl ? Right : Left;
  const String anchor = rtl ? u"x=\"" + FloatToShortStr(Right + 10, 1) + u"\""
                            : u"text-anchor=\"end\" x=\"" + FloatToShortStr(Left - 10, 1) + u"\"";
  // At least one, whatever the width: a chart of no width labels every category.
  const int32_t every = C.Width > 0 ? std::max<int32_t>(1, int32_t(int64_t(N) * 20 / C.Width)) : 1;
  const float m = xstep * xscale;

  if (stackfield.empty()) {
    // 7a. One bar per row.
    const int32_t S = C.VisibleSeriesCount();
    float W = 0, V = 0;
    if (S >= 2) {
      // A plot 600 long with 5 rows and 2 series gives W = 60 and V = 30. The lower bound of 1
      // keeps the integer division defined when there are no rows.
      W = float(int64_t(RoundF(Vertical ? Right - Left : Bottom - Top)) / std::max<int64_t>(int64_t(N) * S, 1));
      V = W / float(std::max(S, 1));
    }
    for (int32_t i = 0; i < rows; ++i) {
      // With several series a colour stands for the series, with one series for the row.
      const int32_t ci = S > 1 ? C.SeriesIndex : i;
      const float v = FieldValue(C, i, yfield);
      float p = RoundF(float(i) * m);
      // Right-to-left columns start at the right edge; taking off the slot width makes p the
      // slot's left edge again.
      if (Vertical) p = rtl ? (Right - p) - RoundF(m) : Left + p;
      else p = Top + p;
      // The label belongs to the whole slot, so its position is kept before p moves to this
      // series' bar.
      const float c = p;
      if (S >= 2) {
        // bmargin is taken off because DrawBar adds it again. With the numbers above, series 0
        // starts 30 into the slot and series 1 at 60.
        p = W / 2 + p - bmargin;
        p = p + (m / float(S) - V) * float(C.SeriesIndex);
      }
      // Without an id the series' y attribute serves; an id starting with "=" is evaluated per
      // row, and other text is used as it stands.
      String barId = id.empty() ? Series->GetAttribute(u"y")
                     : id[0] == u'=' ? GetFieldValue(C, i, id)
                                     : id;
      if (BoxPlot) DrawBoxPlot(i, GetColor(C, ci), barId, p, Left, Right, Bottom - 1);
      else if (Vertical) DrawBar(GetColor(C, ci), GetColor2(C, ci), String(), barId, ShowValue, p, Bottom - 1, 0, v);
      else DrawBar(GetColor(C, ci), GetColor2(C, ci), String(), barId, ShowValue, O, p, 0, v);
      if (!C.efield.empty()) {
        const float e = FieldValue(C, i, C.efield);
        if (Vertical) DrawErrorBar(p, Bottom - 1 - ValueOffset(v), e);
        else DrawErrorBar(rtl ? O - ValueOffset(v) : O + ValueOffset(v), p, e);
      }
      // Columns label every every-th category only: the others' texts are not read.
      if (C.SeriesIndex == 0 && (!Vertical || i % every == 0))
        DrawXLabel(C, ASVG, Vertical, i, xstep, xscale, y3d, c, every, GetFieldValue(C, i, xfield), anchor);
    }
  } else {
    // 7b. Bars per category and stack. The rows of each category (and stack) are found
    // through one index, so the walk stays linear in the rows.
    const bool all = stackfield == u"*";
    const int32_t K = int32_t(C.StackList.size());
    // Each key keeps its first and last row; the rows of a key are chained through next, in
    // row order.
    // Keys are made in one buffer, a field that is an attribute read in place.
    std::unordered_map<String, std::pair<int32_t, int32_t>> index;
    index.reserve(size_t(rows));
    std::vector<int32_t> next(size_t(rows), -1);
    String key;
    for (int32_t r = 0; r < rows; ++r) {
      key.clear();
      AppendFieldValue(C, r, xfield, key);
      if (!all) {
        // The separator keeps "ab" with "c" apart from "a" with "bc".
        key += u'\x01';
        AppendFieldValue(C, r, stackfield, key);
      }
      auto [it, added] = index.try_emplace(key, r, r);
      if (!added) {
        // The old last row must be linked before it is replaced. Rows 0, 3 and 5 of one key end as
        // the pair (0, 5), with next[0] = 3, next[3] = 5 and next[5] = -1.
        next[size_t(it->second.second)] = r;
        it->second.second = r;
      }
    }
    auto firstRow = [&](const String& x, const String& stack) -> int32_t {
      if (all) {
        auto it = index.find(x);
        return it == index.end() ? -1 : it->second.first;
      }
      // The map holds its own copies of the keys, so the buffer can be reused. The lookup is by
      // exact text, and -1 makes the row loop end at once.
      key.assign(x).append(1, u'\x01').append(stack);
      auto it = index.find(key);
      return it == index.end() ? -1 : it->second.first;
    };
    float W = 0, V = 0;
    if (SidebySide) {
      W = float(int64_t(RoundF(Vertical ? Right - Left : Bottom - Top)) / std::max<int64_t>(int64_t(N) * K, 1));
      V = W / float(std::max(K, 1));
    }
    // "*" stacks count rows; the list holds each distinct x text once.
    const int32_t cats = std::min<int32_t>(N, int32_t(categories.size()));
    for (int32_t i = 0; i < cats; ++i) {
      const String& cat = categories[size_t(i)].Name;
      // up and down are drawing offsets of the positive and negative runs, the totals are in value
      // units, and errors sums squares.
      float up = 0, down = 0, totalUp = 0, totalDown = 0, errors = 0;
      float p = RoundF(float(i) * m);
      if (Vertical) p = rtl ? (Right - p) - RoundF(m) : Left + p;
      else p = Top + p;
      const float c = p;
      if (SidebySide) p = W / 2 + p - bmargin;
      // Side-by-side horizontal bars are placed from the last stack to the first; k still picks
      // the colour, so a stack keeps its own.
      const bool backwards = !Vertical && SidebySide;
      for (int32_t n = 0; n < K; ++n) {
        const int32_t k = backwards ? K - 1 - n : n;
        const String& stack = C.StackList[size_t(k)];
        // A filtered stack is left before p advances, so it takes no place in the group.
        if (!C.FilterRecord(stack)) continue;
        for (int32_t r = firstRow(cat, stack); r >= 0; r = next[size_t(r)]) {
          const float v = FieldValue(C, r, all ? stack : yfield);
          if (!C.efield.empty()) {
            const float e = FieldValue(C, r, C.efield);
            errors += e * e;
          }
          ASVG.Add(u"\r\n");
          // Positive and negative values pile up separately. With yscale 2, the column values 30,
          // -10 and 20 start at offsets 0, 0 and 60.
          const float offset = v < 0 ? down : up;
          float X, Y;
          if (Vertical) {
            X = p;
            Y = all ? Bottom + 0.5f - RoundF(offset) : Bottom - 1 - RoundF(offset);
          } else {
            X = O + RoundF(offset);
            Y = p;
          }
          DrawBar(GetColor(C, k), GetColor2(C, k), stack, stack, ShowValue && SidebySide, X, Y, 0, v);
          // Side by side, both offsets stay 0 and each bar starts at the zero line.
          if (!SidebySide) {
            float inc = all ? v * yscale : RoundF(v * yscale);
            // Right-to-left bars grow towards smaller X, so the offset changes sign.
            if (!Vertical && rtl) inc = -inc;
            (v < 0 ? down : up) += inc;
          }
          (v < 0 ? totalDown : totalUp) += v;
        }
        if (SidebySide) p = p + (Vertical ? RoundF(m / float(K)) : m / float(K)) - V;
      }
      // Stacked bars get one mark per direction with the sum; side-by-side bars had theirs from
      // DrawBar.
      if (ShowValue && !SidebySide) {
        const float q = Top + RoundF(float(i) * m) + m * 0.5f + 3;
        if (Vertical) {
          if (totalUp > 0) ASVG.Add(ValueMark(C, u"middle", p + m / 2, Bottom - ValueOffset(totalUp) - 10, totalUp));
          if (totalDown < 0)
            ASVG.Add(ValueMark(C, u"middle", p + m / 2, Bottom - ValueOffset(totalDown) + 13, totalDown));
        } else if (rtl) {
          if (totalDown < 0) ASVG.Add(ValueMark(C, u"start", O - ValueOffset(totalDown) + 10, q, totalDown));
          if (totalUp > 0) ASVG.Add(ValueMark(C, u"end", O - ValueOffset(totalUp) - 10, q, totalUp));
        } else {
          if (totalDown < 0) ASVG.Add(ValueMark(C, u"end", O + ValueOffset(totalDown) - 5, q, totalDown));
          if (totalUp > 0) ASVG.Add(ValueMark(C, u"start", O + ValueOffset(totalUp) + 10, q, totalUp));
        }
      }
      p = c;
      if (!C.efield.empty() && !SidebySide) {
        // Errors of one category combine as the root of their squares: 3 and 4 give 5.
        const float e = std::sqrt(errors);
        if (Vertical) DrawErrorBar(p, Bottom - 1 - ValueOffset(0) - RoundF(up), e);
        else
          DrawErrorBar(rtl ? O - ValueOffset(0) + RoundF(up) : O + ValueOffset(0) + RoundF(up),
                       Top + RoundF(float(i) * m), e);
      }
      if (C.SeriesIndex == 0) DrawXLabel(C, ASVG, Vertical, i, xstep, xscale, y3d, c, every, cat, anchor);
    }
  }

  // 8. Closing.
  if (!Defs.empty()) ASVG.Add(u"\n<defs>").Add(Defs).Add(u"</defs>\n");
  if (!stackfield.empty() && stackfield != u"*" && C.Legend.Visible)
    ASVG.Add(DrawLegend(C, Series, &C.StackList, nullptr));
}

}  // namespace qv
