/*
 * Draws one series as a pie or ring in SVG, with optional depth. Row values become shares of their
 * total, and the same slice record is run over all rows three times: for the cut sides, for the
 * walls and for the tops with their labels. Each pass gathers its markup in a list that is flushed
 * before the next one starts, so later passes paint over earlier ones. PieFrame fixes the sizes
 * first, and the angles and points come from AdvanceSliceAngles and CalcSlice.
 */
#include "office/charts/pie_chart.h"

#include <algorithm>
#include <cmath>

#include "foundation/geometry_colour.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_legend.h"
#include "office/charts/chart_rows.h"
#include "office/charts/pie_geometry.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

int32_t RoundI(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::nearbyint(v);
  return int32_t(std::clamp(v, -1e9, 1e9));
}

// A whole number of the markup: Default when absent or no integer.
int32_t IntAttr(THtXMLNode* Node, const char16_t* Name, int32_t Default) {
  int32_t v = 0;
  const String s = Node->GetAttribute(Name);
  return !s.empty() && rtl::TryStrToInt(s, v) ? v : Default;
}

// A number of the markup to the nearest whole number; 0 when absent or no number.
int32_t RoundedAttr(THtXMLNode* Node, const char16_t* Name) {
  double v = 0;
  const String s = Node->GetAttribute(Name);
  return !s.empty() && rtl::TryStrToFloat(s, v) ? RoundI(v) : 0;
}

}  // namespace

const THtChartTypeClass& PieChartClass() {
  static THtChartTypePieClass cls;
  return cls;
}

// A rectangle of 600 by 400 with Percent3d 30 gives a = 100 and b = 420 / 1.3 / 3, about 108, so
// RY = 100, RX = 130 and Depth = 20. The centre is raised by the depth, from 200 to 180. Both
// candidates are at least 20, so a tiny rectangle still yields a pie, which may then reach beyond
// it.
TPieFrame PieFrame(const TRectF& R, int32_t Percent3d, int32_t Donut) {
  TPieFrame f;
  const double p = Percent3d / 100.0;
  f.CX = float(RoundI((R.Left + R.Right) / 2.0));
  const int32_t a = std::max(20, RoundI((R.Bottom - R.Top) / 4.0));
  const int32_t b = std::max(20, RoundI((R.Right - R.Left - 180) / (1 + p) / 3));
  f.RY = std::min(a, b);
  f.RX = RoundI((1 + p) * f.RY);
  f.Depth = RoundI(f.RX * Percent3d / 200.0);
  f.CY = float(RoundI((R.Top + R.Bottom) / 2.0) - f.Depth);
  f.InnerRY = RoundI(f.RX * Donut / 100.0);
  f.InnerRX = RoundI((1 + p) * f.InnerRY);
  return f;
}

void THtChartTypePie::Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode*, const String& xfield,
                              const String& yfield, const String&, THtSVGWriter& SVG, const TRectF& R) {
  // 1. Settings and geometry.
  const int32_t p3 = std::clamp(IntAttr(Series, u"percent3d", 30), 0, 1000);
  const int32_t donut = std::clamp(RoundedAttr(Series, u"donut"), 0, 100);
  const int32_t startangle = RoundedAttr(Series, u"startangle");
  const bool ccw = Series->GetAttribute(u"direction") == u"ccw";
  const bool marks = Series->GetAttribute(u"marks") != u"false";
  const TPieFrame f = PieFrame(R, p3, donut);
  const float cx = f.CX, cy = f.CY, depth = float(f.Depth);

  // 2, 3. Values, total and the visible sectors.
  const int32_t rows = ChartRowCount(Chart);
  std::vector<float> values(size_t(std::max(rows, 0)));
  double total = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const float v = float(GetFieldFloat(Chart, i, yfield));
    // A value that is not finite counts as 0, so it neither spoils the total nor gets drawn.
    values[size_t(i)] = std::isfinite(v) ? v : 0;
    total += values[size_t(i)];
  }
  // Every share is divided by the total, so without a usable one nothing is written, the legend
  // included.
  if (total == 0 || !std::isfinite(float(total))) return;
  const float Total = float(total);
  std::vector<bool> visible(values.size());
  int32_t shown = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    // Slices of half a percent or less are left out: of a total of 300, a value of 1 is hidden and
    // 2 is drawn. A negative value in a positive total is hidden as well.
    visible[i] = values[i] / Total > 0.005f;
    if (visible[i]) ++shown;
  }
  TPieSlice S;
  S.Total = Total;
  S.Direction = ccw ? -1 : 1;
  // One visible slice is drawn as a full ellipse, even if hidden rows hold a small rest of the
  // total.
  S.OneSlice = shown < 2;
  S.Donut = float(donut);
  S.RX = f.RX;
  S.RY = f.RY;
  S.InnerRX = f.InnerRX;
  S.InnerRY = f.InnerRY;
  const bool single = S.OneSlice;
  // The running total counts in value units, not degrees: a start angle of 90 with a total of 200
  // begins at 50. Counter-clockwise it begins one full turn later, at 250, and runs down to 50,
  // which keeps the angles from going negative.
  float start = float(startangle) / 360 * Total;
  if (ccw) start += Total;

  std::vector<String> list;
  const float rx = float(f.RX), ry = float(f.RY), irx = float(f.InnerRX), iry = float(f.InnerRY);
  auto at = [&](const TPointF& P) { return TPointF(cx + P.X, cy + P.Y); };
  // 4, 5. Three passes: sides, walls (back to front), tops with their marks.
  for (int32_t pass = 1; pass <= 3; ++pass) {
    // The slice record moves its running total on with each row, so every pass has to begin again
    // at the same start.
    S.Cumulated = start;
    // These lie far off the drawing, so the first label drawn keeps its own place even when hidden
    // rows come before it.
    float y0 = -1000, prevY = -1000, prevX = -1000;
    for (int32_t i = 0; i < rows; ++i) {
      S.Value = values[size_t(i)];
      if (!visible[size_t(i)]) {
        // A slice too small to draw needs no points, only its angles for the slices after it.
        AdvanceSliceAngles(S);
        continue;
      }
      CalcSlice(S);
      const uint32_t color = GetColor(Chart, i);
      const TPointF os = at(S.OuterStart), oe = at(S.OuterEnd), is = at(S.InnerStart), ie = at(S.InnerEnd);
      THtSVGWriter w(1024);
      if (pass == 1) {
        w.s(u"<g class=\"sector-side\">");
        w.BeginPath(DarkenColor(color, 20), LightenColor(color, 10), 0, String(), false, String());
        if (!single) {
          // Only faces turned to the viewer are drawn. A slice runs clockwise from its start, so
          // its start face looks forward when it lies left of the centre, and its end face when it
          // lies to the right.
          if (S.OuterStart.X < 0) w.Move(os.X, os.Y).LineTo(is.X, is.Y).VRel(depth).LineTo(os.X, os.Y + depth).Z();
          if (S.OuterEnd.X > 0) w.Move(ie.X, ie.Y).LineTo(oe.X, oe.Y).VRel(depth).LineTo(ie.X, ie.Y + depth).Z();
        }
        w.EndPath().s(u"</g>");
        list.push_back(w.AsString());
      } else if (pass == 2) {
        w.s(u"<g>");
        w.BeginPath(DarkenColor(color, 20), LightenColor(color, 40), 0, String(), false, String());
        if (donut > 0) {
          if (single) {
            // An SVG arc cannot close a full ellipse in one go, since equal end points draw
            // nothing. The inner wall is therefore two halves, the first through the bottom and
            // the second through the top.
            w.Move(cx + irx, cy).Arc(irx, iry, 0, S.LargeArc, 1, cx - irx, cy).VRel(depth);
            w.Arc(irx, iry, 0, S.LargeArc, 0, cx + irx, cy + depth);
            w.Move(cx + irx, cy).Arc(irx, iry, 0, S.LargeArc, 0, cx - irx, cy).VRel(depth);
            w.Arc(irx, iry, 0, S.LargeArc, 1, cx + irx, cy + depth).Z();
          } else {
            w.Move(is.X, is.Y).Arc(irx, iry, 0, S.LargeArc, 1, ie.X, ie.Y).VRel(depth);
            w.Arc(irx, iry, 0, S.LargeArc, 0, is.X, is.Y + depth).Z();
          }
        }
        if (single) {
          // Of the outer wall of a full pie just the lower half is drawn; the top covers the upper
          // half.
          w.Move(cx + rx, cy).Arc(rx, ry, 0, S.LargeArc, 1, cx - rx, cy).VRel(depth);
          w.Arc(rx, ry, 0, S.LargeArc, 0, cx + rx, cy + depth).Z();
        } else {
          w.Move(os.X, os.Y).Arc(rx, ry, 0, S.LargeArc, 1, oe.X, oe.Y).VRel(depth);
          w.Arc(rx, ry, 0, S.LargeArc, 0, os.X, os.Y + depth).Z();
        }
        w.EndPath().s(u"</g>");
        list.push_back(w.AsString());  // reversed after the pass: walls come out back to front
      } else {
        w.s(u"<g class=\"sector-top\">");
        w.BeginPath(color, LightenColor(color, 10), 0, String(), false, String());
        if (single) {
          // The arc ends 1 above its start, as an arc back to the same point would vanish; closing
          // the path fills the gap. The hole runs the opposite way round, so that it is cut out of
          // the fill.
          w.Move(cx + rx, cy).Arc(rx, ry, 0, S.LargeArc, 1, cx + rx, cy - 1);
          if (donut > 1) w.Move(cx + irx, cy - 1).Arc(irx, iry, 0, S.LargeArc, 0, cx + irx, cy);
        } else {
          w.Move(is.X, is.Y).LineTo(os.X, os.Y).Arc(rx, ry, 0, S.LargeArc, 1, oe.X, oe.Y).LineTo(ie.X, ie.Y);
          if (donut > 1) w.Arc(irx, iry, 0, S.LargeArc, 0, is.X, is.Y);
        }
        w.Z().EndPath();
        if (marks) {
          // 10. The mark: a leader from the edge out to the label, labels kept 13 apart.
          const bool whole = S.Value == Total;
          // A slice that holds the entire total gets a centred label above the pie and no leader
          // line.
          TPointF mp = S.MidPoint, an = S.LabelPoint;
          if (whole) {
            mp = TPointF(cx, cy - ry - 5);
            an = TPointF(cx, cy - ry - depth / 2 - 5);
          } else {
            // In the lower half the mark moves down along the wall, in proportion to its distance
            // below the centre: not at all at the sides, by half the depth at the very bottom.
            if (mp.Y > 0) {
              mp.Y += depth / 2 * (mp.Y / ry);
              an.Y += depth / 2 * (an.Y / ry);
            }
            mp = at(mp);
            an = at(an);
          }
          const float offset = whole ? 0.0f : mp.X > cx ? 20.0f : -20.0f;
          float y = an.Y;
          const float u = y;
          // u is the label's natural height and y0 that of the label before it; their order tells
          // whether labels run down or up. With the previous label placed at 100 and its natural
          // height also 100, one at 105 moves to 113 and one at 95 moves to 87. Labels at least ry
          // apart horizontally do not get this push of 13, though they still keep the running
          // order.
          if (i > 0) {
            y = u >= y0 ? std::max(y, prevY) : std::min(y, prevY);
            if (std::fabs(prevY - y) < 13 && std::fabs(prevX - an.X) < ry)
              y = prevY + 13 * float((u > y0) - (u < y0));
          }
          y0 = u;
          an.Y = y;
          if (!whole) {
            w.BeginPath(0, LightenColor(color, 10), 0, String(), false, String());
            w.Move(mp.X, mp.Y).LineTo(an.X, an.Y).HRel(offset).EndPath();
          }
          String label = rtl::Trim(rtl::FormatFloat(u"0.##", double(S.Value) * 100 / Total)) + u"%";
          const String x = GetFieldValue(Chart, i, xfield);
          // The name is cut to 50 characters, the percentage is not: a value of 1 in a total of 3
          // reads "name - 33.33%".
          if (!x.empty()) label = x.substr(0, 50) + u" - " + label;
          const String anchor = whole ? String(u"middle") : an.X < cx ? String(u"end") : String();
          w.Text(an.X + offset, an.Y + 5, anchor, label, String(), String(), String());
          prevX = an.X;
          prevY = an.Y;
        }
        w.s(u"</g>");
        list.push_back(w.AsString());
      }
    }
    if (pass == 2) std::reverse(list.begin(), list.end());
    // Flushing also empties the list, so the reversal above touches the walls alone.
    FlushLines(list, SVG);
  }
  // 11. The legend of the rows.
  if (Series->GetAttribute(u"legend") != u"false") WriteLegend(Chart, Series, nullptr, nullptr, SVG);
}

}  // namespace qv
