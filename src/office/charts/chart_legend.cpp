/*
 * Writes the legend of a chart as SVG: a coloured dot and a text for each item, laid out in rows
 * and columns. With Names there is one item per name, and an active chart wraps each in a link and
 * adds buttons below; without Names there is one item per data row, with its value in bold.
 * LegendItemPos places the items from Chart.Legend, and their colours come from GetColor by item
 * index, so the colour table has to be filled beforehand. DrawLegend returns the output of
 * WriteLegend as a string.
 */
#include "office/charts/chart_legend.h"

#include <cstring>
#include <unordered_map>

#include "markup/attributes.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

String First50(const String& S) { return S.size() > 50 ? S.substr(0, 50) : S; }

// The series elements of the chart's "series" element.
std::vector<THtXMLNode*> SeriesElements(const THtChartProcessor& Chart) {
  std::vector<THtXMLNode*> list;
  // Without a series element the list is empty, and WriteLegend then reads the sum attributes from
  // its own Node.
  if (!Chart.Series) return list;
  for (int32_t i = 0; i < Chart.Series->GetCount(); ++i) {
    THtXMLNode* s = Chart.Series->GetNode(i);
    if (s && s->Tag() == u"s") list.push_back(s);
  }
  return list;
}

// A name as a single-quoted script argument: embedded single quotes doubled.
String QuotedArgument(const String& S) {
  String r = u"'";
  for (Char c : S) {
    if (c == u'\'') r += u'\'';
    r += c;
  }
  r += u'\'';
  return r;
}

// OnClick and Glyph are written unescaped, so they must be ready markup; the glyphs are passed as
// character references.
void SideButton(TFastString& FS, const char16_t* OnClick, float X, float Y, const char16_t* Glyph) {
  THtSVGWriter w(256);
  w.s(u"<a onclick=\"").s(OnClick).s(u"\" style=\"cursor: pointer\" class=\"sidebutton\">");
  w.s(u"<text x=\"").N(X, 4).s(u" \" y=\"").N(Y, 4).s(u" \" style=\"font-size: 16pt; color: silver\">");
  w.s(Glyph).s(u"</text></a>");
  FS.Add(w.AsString());
}

}  // namespace

TLegendItemPos LegendItemPos(const THtChartProcessor& Chart, int32_t Index) {
  const THtChartLegend& L = Chart.Legend;
  // Keeps the division and remainder below from meeting 0 columns.
  const int32_t cols = L.Cols > 0 ? L.Cols : 1;
  const float W = float(L.ItemWidth), VW = float(L.ValueWidth);
  TLegendItemPos p;
  p.Y = L.R.Top + 16 + float(Index / cols) * 20;
  if (Chart.Direction == cdRTL) {
    p.X = L.R.Right - 10 - float(Index % cols) * W;
    p.TextX = p.X - 10;
    p.ValueX = p.X - W + VW;
    p.Anchor = u"end";
  } else {
    // With Left 10, Top 0, 3 columns, ItemWidth 120 and ValueWidth 40, item 4 falls in row 1,
    // column 1: Y is 36, X 138, TextX 146 and ValueX 238.
    p.X = L.R.Left + 8 + float(Index % cols) * W;
    p.TextX = p.X + 8;
    p.ValueX = p.X + W - VW + 20;
  }
  return p;
}

String DrawLegend(THtChartProcessor& Chart, THtXMLNode* Node, const std::vector<String>* Names,
                  const std::vector<String>* Captions) {
  THtSVGWriter FS(4096);
  WriteLegend(Chart, Node, Names, Captions, FS);
  return FS.AsString();
}

void WriteLegend(THtChartProcessor& Chart, THtXMLNode* Node, const std::vector<String>* Names,
                 const std::vector<String>* Captions, THtSVGWriter& FS) {
  // Only the exact text "false" hides the legend, and then not even the empty group is written.
  if (Node && Node->GetAttribute(u"legend") == u"false") return;
  FS.Add(u"<g class=\"chart-legend\">");
  float MaxY = 0;
  if (Names) {
    const std::vector<THtXMLNode*> elements = SeriesElements(Chart);
    for (size_t i = 0; i < Names->size(); ++i) {
      const String& name = (*Names)[i];
      const TLegendItemPos p = LegendItemPos(Chart, int32_t(i));
      FS.Add(u"<g class=\"chart-legend-item\" value=\"").Add(EscapeAttributeValue(name)).Add(u"\">");
      if (Chart.IsActive) {
        FS.Add(u"<a style=\"cursor: pointer;");
        if (!Chart.FilterRecord(name)) FS.Add(u"text-decoration: line-through; opacity: 0.5;");
        else if (!Chart.StackFilterList.empty()) FS.Add(u"font-weight: bold;");
        FS.Add(u"\" onclick=\"THtChartTransformer.ToggleLegend(this,")
            .Add(EscapeAttributeValue(QuotedArgument(name)))
            .Add(u")\">");
      }
      THtXMLNode* attr = Node;
      // With a stack field the first series element serves every name. Otherwise name i takes
      // element i, and names past the last element fall back to the first.
      if (!elements.empty()) attr = (!Chart.stackfield.empty() || i >= elements.size()) ? elements.front() : elements[i];
      String text = First50(Captions && i < Captions->size() ? (*Captions)[i] : name);
      if (attr && attr->GetAttribute(u"showlegendsum") == u"true") {
        String stacksum;
        // The key holds the name cut to 50, so a sum stored under a longer name is not found. A
        // stack's sum is joined after both parts are cut, while the plain sum is cut together with
        // the text.
        if (!Chart.stackfield.empty()) stacksum = attr->GetAttribute(u"sumx-" + First50(name));
        if (!stacksum.empty()) {
          text += u" / " + First50(stacksum);
        } else {
          String sum = attr->GetAttribute(u"sumx");
          if (!sum.empty()) text = First50(text + u" / " + sum);
        }
      }
      FS.Circle(p.X, p.Y, 5, GetColor(Chart, int32_t(i)), 0, 0);
      FS.Text(p.TextX, p.Y + 5, p.Anchor, text, String(), String(), String());
      // Remembers the lowest item, because the buttons go 30 below it.
      if (p.Y > MaxY) MaxY = p.Y;
      if (Chart.IsActive) FS.Add(u"</a>");
      FS.Add(u"</g>");
    }
    if (Chart.IsActive) {
      float X = Chart.Legend.R.Left;
      const float Y = MaxY + 30;
      SideButton(FS, u"THtChartTransformer.Toggle3d(this)", X, Y, Chart.Is3d ? u"&#x25FB;" : u"&#x2752;");
      X += 23;
      if (!Chart.stackfield.empty())
        SideButton(FS, u"THtChartTransformer.ToggleSidebySide(this)", X, Y,
                   Chart.IsSidebySide ? u"&#8721;" : u"&#9776;");
    }
  } else {
    const int32_t n = ChartRowCount(Chart);
    // The value texts of repeated values are formatted once (a few thousand at most are kept).
    const String& format = Chart.LegendFormat();
    std::unordered_map<uint32_t, String> valueTexts;
    for (int32_t i = 0; i < n; ++i) {
      const float V = float(GetFieldFloat(Chart, i, Chart.yfield));
      const TLegendItemPos p = LegendItemPos(Chart, i);
      const String x = GetFieldValue(Chart, i, Chart.xfield);
      FS.Add(u"<g class=\"chart-legend-item\" value=\"");
      if (AttributeEscapeLength(x) == 0) FS.Add(x);
      else FS.Add(EscapeAttributeValue(x));
      FS.Add(u"\">");
      FS.Circle(p.X, p.Y, 5, GetColor(Chart, i), 0, 0);
      FS.Text(p.TextX, p.Y + 5, p.Anchor, First50(x), String(), String(), String());
      // The bit pattern serves as the key because a NaN does not equal itself, so as a float key
      // it would be missed on every lookup.
      uint32_t bits;
      std::memcpy(&bits, &V, sizeof bits);
      auto known = valueTexts.find(bits);
      if (known == valueTexts.end()) {
        String t = rtl::Trim(rtl::FormatFloat(format, V));
        // A full cache takes no more entries: the text is written directly and the item closed
        // here, because continue skips the shared ending.
        if (valueTexts.size() >= 4096) {
          FS.Text(p.ValueX, p.Y + 5, p.Anchor, t, u"font-weight: bold", String(), String());
          FS.Add(u"</g>");
          continue;
        }
        known = valueTexts.emplace(bits, std::move(t)).first;
      }
      FS.Text(p.ValueX, p.Y + 5, p.Anchor, known->second, u"font-weight: bold", String(), String());
      FS.Add(u"</g>");
    }
  }
  FS.Add(u"</g>");
}

}  // namespace qv
