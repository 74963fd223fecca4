// The shapes of the bar chart type: bars with their 3-D faces and gradients, error bars and box
// plots.
#include <cmath>
#include <cstring>

#include "foundation/geometry_colour.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/charts/bar_chart.h"
#include "office/charts/chart_axes.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Shared by error bars and the outline, whiskers and median of box plots.
constexpr uint32_t kFrameColor = 0xFFAAAAAA;

// Since a value that is not finite becomes 0 here, DrawBar tests the unrounded extents; the
// rounded ones would pass.
float RoundF(float v) { return std::isfinite(v) ? std::nearbyint(v) : 0.0f; }

// The draw methods call this before their first output, so a skipped shape leaves no half-written
// element behind.
bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

const String& THtChartTypeBar::MarkText(float V) {
  const String& format = Chart->ValueMarkFormat();
  // The texts depend on the format, so a new format empties the cache, as does reaching 4096
  // entries. That ends the life of references returned earlier; plain insertions do not.
  if (format != FMarkFormat || FMarkTexts.size() >= 4096) {
    FMarkTexts.clear();
    FMarkFormat = format;
  }
  uint32_t bits;
  // Keyed by bits, a NaN can be found again, which comparing floats would not allow; 0 and -0 get
  // separate entries.
  std::memcpy(&bits, &V, sizeof bits);
  auto it = FMarkTexts.find(bits);
  if (it == FMarkTexts.end()) it = FMarkTexts.emplace(bits, rtl::FormatFloat(format, V)).first;
  return it->second;
}

// The leading space lets the result follow a tag name directly. The text goes in unescaped, so
// pathstyle must hold no quotes; Process builds it from a parsed integer.
String THtChartTypeBar::GroupStyle() const { return pathstyle.empty() ? String() : u" style=\"" + pathstyle + u"\""; }

float THtChartTypeBar::SlotWidth() const {
  // The slot less a margin on both sides; stacked bars use all of it.
  float L = xstep * xscale - 2 * bmargin;
  if (Chart->StackList.empty()) {
    const int32_t S = Chart->VisibleSeriesCount();
    // One share more than there are bars leaves room between groups: a slot of 120 with margin 22
    // leaves 76, and two series get about 25.3 each.
    if (S >= 2) L /= float(S + 1);
  } else if (SidebySide) {
    L /= float(Chart->StackList.size() + 1);
  }
  return L;
}

void THtChartTypeBar::DrawErrorBar(float X, float Y, float Err) {
  // Rows with no error, or one too small to see, get no bar.
  if (std::fabs(Err) <= 1e-4f || !std::isfinite(Err)) return;
  const float d = SlotWidth();
  const float half = ValueExtent(Err / 2), whole = ValueExtent(Err);
  if (!Finite({X, Y, d, half, whole})) return;
  SVG->BeginPath(0, kFrameColor, 0, pathstyle, false, String());
  if (Vertical) {
    // Top cap, back to the middle, stem, back to the left, bottom cap. An error of 4 at yscale 5
    // runs from Y - 10 to Y + 10.
    SVG->Move(bmargin + X, Y - half).HRel(d).MoveRel(-d / 2, 0).VRel(whole).MoveRel(-d / 2, 0).HRel(d);
  } else {
    // y3d is added because the front face of a horizontal bar lies that much lower in its slot.
    SVG->Move(X - half, bmargin + Y + y3d).VRel(d).MoveRel(0, -d / 2).HRel(whole).MoveRel(0, -d / 2).VRel(d);
  }
  SVG->EndPath();
}

void THtChartTypeBar::DrawBoxPlot(int32_t Row, uint32_t Color, const String& Id, float X, float ALeft, float ARight,
                                  float ABottom) {
  const int32_t S = Chart->VisibleSeriesCount();
  // The box takes half the slot and is centred: in a slot of 80 it spans 20 to 60, with the
  // whiskers at 40.
  float h = xstep * xscale / 2;
  if (S >= 2) h /= float(S + 1);
  auto field = [&](const String& f) {
    const float v = float(GetFieldFloat(*Chart, Row, f));
    return std::isfinite(v) ? v : 0.0f;
  };
  const float Q1 = field(q1field), Q2 = field(q2field), Q3 = field(q3field), QMIN = field(qminfield),
              QMAX = field(qmaxfield);
  const float b = ValueExtent(Q3 - Q1);
  float d = RoundF(h / 2 + X);
  // Process took bmargin off X when there are several series, so it is added back.
  if (S >= 2) d += bmargin;
  const float c = h / 2 + d;
  if (!Finite({b, d, c, h, ValueOffset(Q1), ValueOffset(Q3), ValueExtent(QMAX - Q3), ValueExtent(Q1 - QMIN)})) return;
  SVG->s(u"<g shape-rendering=\"crispEdges\"").s(GroupStyle());
  if (!Id.empty()) SVG->s(u" id=\"").s(EscapeAttributeValue(Id)).s(u"\"");
  SVG->s(u">");
  // Each whisker and the median is a path of its own, so each call needs its EndPath.
  auto begin = [&]() { SVG->BeginPath(0, kFrameColor, 0, pathstyle, false, String()); };
  if (Vertical) {
    // Y grows downwards, so the top edge is Q3. With a base of 300, ybottom 0 and yscale 2,
    // quartiles 20 and 50 give t = 200 and b = 60, and the box ends at 260, the place of Q1.
    const float t = RoundF(ABottom - ValueOffset(Q3));
    SVG->Rect(d, t, h, b, Color, kFrameColor, 0, pathstyle, 0, 0, String());
    begin();
    SVG->Move(c, t).VRel(-ValueExtent(QMAX - Q3)).MoveRel(-h / 2, 0).HRel(h).EndPath();
    begin();
    SVG->Move(c, t + b).VRel(ValueExtent(Q1 - QMIN)).MoveRel(-h / 2, 0).HRel(h).EndPath();
    begin();
    SVG->Move(d, ABottom - ValueOffset(Q2)).HRel(h - 1).EndPath();
  } else if (Chart->Direction == cdRTL) {
    // Values grow to the left here, so the box's left edge is Q3 and its right edge Q1.
    const float x0 = ARight - ValueOffset(Q3);
    SVG->Rect(x0, d, b, h, Color, kFrameColor, 0, pathstyle, 0, 0, String());
    begin();
    SVG->Move(x0, c).HRel(-ValueExtent(QMAX - Q3)).MoveRel(0, -h / 2).VRel(h).EndPath();
    begin();
    SVG->Move(x0 + b, c).HRel(ValueExtent(Q1 - QMIN)).MoveRel(0, -h / 2).VRel(h).EndPath();
    begin();
    SVG->Move(x0 + ValueExtent(Q3 - Q2), d).VRel(h - 1).EndPath();
  } else {
    // Values grow to the right, so the left edge is Q1 and the upper whisker leaves from the other
    // side.
    const float x0 = ALeft + ValueOffset(Q1);
    SVG->Rect(x0, d, b, h, Color, kFrameColor, 0, pathstyle, 0, 0, String());
    begin();
    SVG->Move(ALeft + ValueOffset(Q3), c).HRel(ValueExtent(QMAX - Q3)).MoveRel(0, -h / 2).VRel(h).EndPath();
    begin();
    SVG->Move(x0, c).HRel(-ValueExtent(Q1 - QMIN)).MoveRel(0, -h / 2).VRel(h).EndPath();
    begin();
    SVG->Move(ALeft + ValueOffset(Q2), d).VRel(h - 1).EndPath();
  }
  SVG->s(u"</g>");
}

void THtChartTypeBar::DrawBar(uint32_t Color, uint32_t Color2, const String& Title, const String& Id, bool ShowMark,
                              float X, float Y, float V0, float V1) {
  const float mark = V1;
  // With the ends sorted, one path serves both signs; for a negative value A is the value and B
  // the zero end.
  const float A = std::min(V0, V1), B = std::max(V0, V1);
  const bool rtl = Chart->Direction == cdRTL;
  // The front face is moved against the depth: in a column the rear edge, y3d higher, then lies on
  // the base line.
  if (Vertical) Y += y3d;
  else if (rtl && V1 < 0) X += y3d;
  else X -= y3d;
  // D and H give the length, F and J the distance from the axis edge. For 0 to 30 at yscale 2 with
  // ybottom -10, the length is 60 and the bar runs from 20 to 80.
  const float D = RoundF(ValueExtent(A)), H = RoundF(ValueExtent(B)), F = ValueOffset(A), J = ValueOffset(B);
  const float L = SlotWidth();
  // A bar whose place is no number is left out.
  if (!Finite({X, Y, F, J, L, ValueExtent(A), ValueExtent(B)})) return;
  // The title: the series' name before the value's text, escaped for the attribute.
  // Escaping works character by character, so the pieces are escaped one by one.
  auto escaped = [this](const String& T) {
    // Text with nothing to escape is written directly, without building a copy.
    if (AttributeEscapeLength(T) == 0) SVG->s(T);
    else SVG->s(EscapeAttributeValue(T));
  };
  // The reference stays valid to the end, as MarkText is not called again in this method.
  const String& value = MarkText(V1);
  SVG->s(u"<g shape-rendering=\"crispEdges\" title=\"");
  if (!Title.empty()) {
    escaped(Title);
    SVG->s(u": ");
  }
  escaped(value);
  SVG->s(u"\"");
  if (!pathstyle.empty()) SVG->s(GroupStyle());
  if (!Id.empty()) {
    SVG->s(u" id=\"");
    escaped(Id);
    SVG->s(u"\"");
  }
  // The face's fill travels in its fill text alone: a second fill attribute would make the
  // element malformed.
  String gradient;
  // Points at the local gradient text or the cached member, which saves a copy per bar.
  const String* fill = &gradient;
  if (Vertical && Color != Color2) {
    const String G = NewUniqueId();
    // The gradient runs from top to bottom. Swapping the stops below zero keeps Color at the value
    // end of the bar in both directions.
    const uint32_t s0 = A < 0 ? Color2 : Color, s1 = A < 0 ? Color : Color2;
    Defs += u"<linearGradient id=\"lb" + G + u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    Defs += u"<stop stop-color=\"" + ColorToHTML(s0) + u"\" offset=\"0\"/>";
    Defs += u"<stop stop-color=\"" + ColorToHTML(s1) + u"\" offset=\"1\"/>";
    Defs += u"</linearGradient>\n";
    gradient = u"class=\"bar-face\" fill=\"url('#lb" + G + u"')\"";
  } else {
    // Bars of one series share their colour: its face attributes are made once.
    if (Color != FFaceColor || FFaceAttributes.empty()) {
      // FFaceColor starts as 0, which is also a colour a bar may have, so the empty text is what
      // marks the cache as unfilled.
      FFaceColor = Color;
      FFaceAttributes = Color == 0 ? String(u"class=\"bar-face\" fill=\"none\"")
                                   : u"class=\"bar-face\" fill=\"" + ColorToHTML(Color) + u"\"";
    }
    fill = &FFaceAttributes;
  }
  SVG->s(u">");
  SVG->BeginPath(0, Color, 0, String(), false, *fill);
  if (Vertical) {
    // From the lower left corner up by the length, across, down and closed; D - H is zero or
    // negative.
    SVG->Move(bmargin + X, Y - F).VRel(D - H).HRel(L).VRel(H - D).Z().EndPath();
    if (percent3d > 0) {
      const uint32_t light = LightenColor(Color, 20), dark = DarkenColor(Color, 15);
      SVG->BeginPath(light, Color, 0, String(), false, u"class=\"bar-end\"");
      // The lighter face sits on the upper edge J and slants right and up by the depth.
      SVG->Move(bmargin + X, Y - J).LineRel(y3d, -y3d).HRel(L - 0.5f).LineRel(-y3d, y3d).EndPath();
      SVG->BeginPath(dark, Color, 0, String(), false, u"class=\"bar-side\"");
      SVG->Move(bmargin + X + L, Y - J).LineRel(y3d, -y3d).VRel(H - D).LineRel(-y3d, y3d).Z().EndPath();
    }
    // The mark stands 10 above the top edge, or 13 below the lower edge for a negative value.
    if (ShowMark)
      SVG->s(ValueMark(*Chart, u"middle", L / 2 + bmargin + X, mark < 0 ? Y - F + 13 : Y - J - 10, mark));
  } else if (rtl) {
    // Same shape mirrored: the bar starts at F and grows to the left.
    SVG->Move(X - F, y3d + bmargin + Y).HRel(D - H).VRel(L).HRel(H - D).Z().EndPath();
    if (percent3d > 0) {
      const uint32_t light = LightenColor(Color, 20), dark = DarkenColor(Color, 15);
      SVG->BeginPath(light, Color, 0, String(), false, u"class=\"bar-side\"");
      // The depth goes left and up here, so the end face hangs on the left edge J.
      SVG->Move(X - F, y3d + bmargin + Y).LineRel(-y3d, -y3d).HRel(D - H).LineRel(y3d, y3d).Z().EndPath();
      SVG->BeginPath(dark, Color, 0, String(), false, u"class=\"bar-end\"");
      SVG->Move(X - J - y3d, bmargin + Y).VRel(L).LineRel(y3d, y3d).VRel(-L).Z().EndPath();
    }
    // Half the bar's thickness plus 3 puts the text's base line slightly below the middle.
    const float m = Y + bmargin + L / 2 + 3;
    if (ShowMark)
      SVG->s(mark < 0 ? ValueMark(*Chart, u"start", X - F + 8, m, mark) : ValueMark(*Chart, u"end", X - J - 8, m, mark));
  } else {
    SVG->Move(X + F, y3d + bmargin + Y).HRel(H - D).VRel(L).HRel(D - H).Z().EndPath();
    if (percent3d > 0) {
      const uint32_t light = LightenColor(Color, 20), dark = DarkenColor(Color, 15);
      SVG->BeginPath(light, Color, 0, String(), false, u"class=\"bar-side\"");
      SVG->Move(X + F, y3d + bmargin + Y).LineRel(y3d, -y3d).HRel(H - D).LineRel(-y3d, y3d).Z().EndPath();
      SVG->BeginPath(dark, Color, 0, String(), false, u"class=\"bar-end\"");
      SVG->Move(X + J + y3d, bmargin + Y).VRel(L).LineRel(-y3d, y3d).VRel(-L).Z().EndPath();
    }
    const float m = Y + bmargin + L / 2 + 3;
    // The anchor faces the bar, so the text runs away from it: leftwards from F for a negative
    // value, rightwards from J otherwise.
    if (ShowMark)
      SVG->s(mark < 0 ? ValueMark(*Chart, u"end", X + F - 8, m, mark) : ValueMark(*Chart, u"start", X + J + 8, m, mark));
  }
  SVG->s(u"</g>");
}

}  // namespace qv
