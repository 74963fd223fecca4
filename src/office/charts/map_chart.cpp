/*
 * Colours the regions of a map by the rows' values and puts a legend of value ranges before it.
 * The drawing pass indexes the map's elements by the key attribute, turns each row's value into a
 * colour class, collects one CSS rule for a row whose region has an id, then writes the style
 * block, the legend and the map markup. The legend's layout and its drawing both take their texts
 * from MapRangeTexts, so the space reserved and the entries drawn agree.
 */
#include "office/charts/map_chart.h"

#include <cmath>
#include <unordered_map>

#include "office/charts/chart_colors.h"
#include "office/charts/chart_legend.h"
#include "office/charts/chart_rows.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// More range texts than this only come from a broken scale.
constexpr int32_t MaxRangeTexts = 100;

struct TMapRange {
  double ytop = 0, ybottom = 0, ystep = 0, g = 0;
  bool Log = false;
};

// The span g is what the legend divides by ten. On a logarithmic scale it is the exponent of the
// span: a scale from 0 to 1000 gives g = 3.
TMapRange MapRange(THtChartProcessor& Chart, THtXMLNode* Series) {
  TMapRange r;
  r.Log = Series && Series->GetAttribute(u"logarithmic") == u"true";
  Chart.GetYScale(Series, r.ytop, r.ybottom, r.ystep);
  r.g = r.ytop - r.ybottom;
  if (r.Log) r.g = std::log10(r.g);
  return r;
}

String RangeNumber(double V) { return rtl::FormatFloat(ChartDefaultValueFormat, V); }

// Every element below Root (not Root itself), in document order, without recursion.
template <typename F>
void ForEachBelow(THtXMLNode* Root, F&& Visit) {
  std::vector<THtXMLNode*> stack;
  // Children are pushed last to first, so that popping yields them in document order. Nodes with
  // an empty tag are not visited, but their children still are.
  for (int32_t i = Root->GetCount() - 1; i >= 0; --i) stack.push_back(Root->GetNode(i));
  while (!stack.empty()) {
    THtXMLNode* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (!n->Tag().empty()) Visit(n);
    for (int32_t i = n->GetCount() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

}  // namespace

std::vector<String> MapRangeTexts(THtChartProcessor& Chart, THtXMLNode* Series) {
  const TMapRange r = MapRange(Chart, Series);
  const double s = r.g / 10;
  std::vector<String> texts;
  double t = 0;
  // A linear span of 100 gives s = 10 and the texts "0 - 10", "10 - 20" and so on; a logarithmic g
  // of 3 steps the exponent by 0.3. A span that is negative, zero or NaN gives no texts.
  while (r.g > t && int32_t(texts.size()) < MaxRangeTexts) {
    if (r.Log)
      texts.push_back(RangeNumber(std::pow(10.0, t)) + u" - " + RangeNumber(std::pow(10.0, t + s)));
    else
      texts.push_back(RangeNumber(t) + u" - " + RangeNumber(t + s));
    if (!(s > 0)) break;
    t += s;
  }
  return texts;
}

String CSSIdentifier(const String& Text) {
  String r;
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-' || c > 0x7F;
    const bool digit = c >= u'0' && c <= u'9';
    if (letter || (digit && i > 0)) {
      r += c;
    } else {
      // The space ends the escape, so that a following hexadecimal digit is not read as part of
      // it: "1a" becomes "\31 a".
      r += u'\\';
      r += rtl::IntToHex(c, 1);
      r += u' ';
    }
  }
  return r;
}

void THtChartTypeMapClass::CalcLegend(THtChartProcessor& Chart, THtXMLNode* Series) const {
  Chart.Legend.Count = 0;
  const std::vector<String> names = MapRangeTexts(Chart, Series);
  Chart.Legend.Count = int32_t(names.size());
  PlaceLegend(Chart.Legend, Chart.Packet.get(), Chart.DefaultChartRect, Chart.Legend.Count,
              LegendItemWidth(Chart, Series, &names), 20, Chart.Direction);
}

void THtChartTypeMap::Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
                              const String& yfield, const String& stackfield, THtSVGWriter& SVG, const TRectF& R) {
  const String hint = Chart.hintfield;
  THtXMLNode* map = Series ? Series->NodebyName(u"map") : nullptr;
  // Without a map nothing is written, not even the legend.
  if (!map) return;
  CalcColors(Chart, 10);
  const TMapRange range = MapRange(Chart, Series);
  const bool byId = rtl::SameText(xfield, u"id");
  const String key = rtl::LowerCase(xfield);
  // The first region of each value of the key attribute.
  std::unordered_map<String, THtXMLNode*> regions;
  ForEachBelow(map, [&](THtXMLNode* n) {
    if (n->HasAttribute(key)) regions.emplace(n->GetAttribute(key), n);
  });
  String style;
  const int32_t rows = Data ? Data->GetCount() : 0;
  for (int32_t i = 0; i < rows; ++i) {
    const double v = GetFieldFloat(Chart, i, yfield);
    double k = 0;
    if (range.Log) {
      // With g = 3, a value 100 above the bottom gives 2 / 3 * 10, rounded to class 7.
      k = std::round(std::log10(v - range.ybottom) / range.g * 10);
      // Written as a negated test so that NaN, the logarithm of a negative number, also lands in
      // class 0, like the minus infinity of a zero.
      if (!(k >= 0)) k = 0;
    } else if (range.ystep > 0) {
      k = std::trunc((v - range.ybottom) / range.ystep);
    }
    if (!std::isfinite(k)) k = 0;
    // The clamp comes before the cast because converting a double outside the range of int32_t is
    // undefined.
    const int32_t cls = int32_t(std::clamp(k, -1e6, 1e6));
    const String rowKey = Data->GetNode(i)->GetAttribute(xfield);
    auto found = regions.find(rowKey);
    THtXMLNode* region = found == regions.end() ? nullptr : found->second;
    // When rows are keyed by id, the row's key is the id itself and a rule is written even if no
    // region matched. With another key the id has to come from the region found.
    const String id = byId ? rowKey : (region ? region->GetAttribute(u"id") : String());
    if (!id.empty())
      style += u"#" + CSSIdentifier(id) + u" {fill: #" + rtl::IntToHex(GetColor(Chart, cls) & 0xFFFFFF, 6) + u"}\n";
    // The hint is appended, so several rows for one region add up in its title.
    if (!hint.empty() && region) region->SetAttribute(u"title", region->GetAttribute(u"title") + GetFieldValue(Chart, i, hint));
  }
  SVG.Add(u"<style>").Add(style).Add(u"</style>");
  const std::vector<String> names = MapRangeTexts(Chart, Series);
  SVG.Add(u"<g>").Add(DrawLegend(Chart, Series, &names, nullptr)).Add(u"</g>");
  // The node is renamed in place, in the series' own tree, so that its markup comes out as an SVG
  // group.
  map->SetTag(u"g");
  SVG.Add(map->Code());
}

const THtChartTypeClass& MapChartClass() {
  static THtChartTypeMapClass cls;
  return cls;
}

}  // namespace qv
