// Fuzz target of the chart processor: random chart markup (its attributes, rows, "=" fields,
// filters, orders, palettes and legends) is parsed and drawn with the bar, line and pie types,
// and with a type ("check") that checks what it is handed; the picture must parse as XML with an
// svg root and carry no number that is not finite. The
// input's first byte picks how the rest is used: as markup of its own, or as values spliced into
// a chart that has every part the processor reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/html_parser.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_ranges.h"
#include "office/charts/bar_chart.h"
#include "office/charts/chart_types.h"
#include "office/charts/line_chart.h"
#include "office/charts/pie_chart.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

int gCalls = 0;

class TCheckingType : public THtChartType {
 public:
  void Process(THtChartProcessor& Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
               const String& yfield, const String&, THtSVGWriter& SVG, const TRectF& R) override {
    ++gCalls;
    if (!Series || !Data || Data != Chart.Rows) std::abort();
    if (!std::isfinite(R.Left) || !std::isfinite(R.Right) || !std::isfinite(R.Top) || !std::isfinite(R.Bottom))
      std::abort();
    if (Chart.Width > 0 && Chart.Width < 100) std::abort();  // the minimum applies
    double top, bottom, step;
    Chart.GetYScale(nullptr, top, bottom, step);
    if (!(std::isfinite(step) && step > 0) || !(top / step - bottom / step <= 1000)) std::abort();
    for (int32_t i = 0; i < Data->GetCount(); ++i) {
      THtXMLNode* r = Data->GetNode(i);
      (void)r->GetAttribute(xfield);
      (void)r->GetAttribute(yfield);
    }
    SVG.Add(u"<g/>");
  }
};

class TLegendType : public TChartTypeClassOf<TCheckingType> {
 public:
  bool ShowLegend(THtChartProcessor&) const override { return true; }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  static TLegendType legend;
  RegisterChartType(u"check", &legend);
  for (const char16_t* n : {u"bar", u"vbar"}) RegisterChartType(n, &BarChartClass());
  for (const char16_t* n : {u"line", u"area", u"scatter", u"linescatter", u"bubble"})
    RegisterChartType(n, &LineChartClass());
  for (const char16_t* n : {u"pie", u"donut"}) RegisterChartType(n, &PieChartClass());
  RefCanvasClass = RefCanvasClassOTF();
  RegisterScriptFunction(u"abs", 1, 1, [](std::span<const rtl::Variant> a) { return rtl::Variant(std::fabs(ScriptToFloat(a[0]))); });
}

// A chart with every part, the fuzzer's text as the values of its settings and fields.
String Spliced(const std::string& In) {
  std::vector<String> v;
  String cur;
  for (char c : In) {
    if (c == '\n' || c == '|') {
      v.push_back(cur);
      cur.clear();
    } else if (c != '"' && c != '<' && c != '&') {
      cur.push_back(char16_t(uint8_t(c)));
    }
  }
  v.push_back(cur);
  auto at = [&v](size_t i) { return i < v.size() ? v[i] : String(); };
  String m = u"<chart width=\"" + at(0) + u"\" height=\"" + at(1) + u"\" stepwidth=\"" + at(2) + u"\" stackfilter=\"" +
             at(3) + u"\" xaxis-align=\"" + at(4) + u"\" direction=\"" + at(5) + u"\" stretch=\"true\"><colors hue_step=\"" +
             at(6) + u"\"><color>" + at(7) + u"</color></colors><legend position=\"" + at(8) + u"\"/><series>";
  for (int s = 0; s < 3; ++s)
    m += u"<s type=\"" + at(9 + s) + u"\" name=\"" + at(12 + s) + u"\" x=\"x\" y=\"" + at(15 + s) + u"\" stack=\"" + at(18 + s) +
         u"\" order=\"" + at(21 + s) + u"\" maxcount=\"" + at(24 + s) + u"\" error=\"" + at(27 + s) +
         u"\" showlegendsum=\"true\" stackorder=\"" + at(30 + s) + u"\" x-order=\"" + at(33 + s) +
         u"\" percent3d=\"" + at(24 + s) + u"\" donut=\"" + at(27 + s) + u"\" z=\"s\" marks=\"true\" sidebyside=\"" +
         at(3) + u"\" boxplot=\"" + at(4) + u"\" q1=\"y\" q2=\"x\" q3=\"s\" qmin=\"x\" qmax=\"y\" x-type=\"" + at(8) +
         u"\" y-log=\"" + at(4) + u"\" x-log=\"" + at(4) + u"\" linedots=\"" + at(3) + u"\"/>";
  m += u"</series><sql filter=\"" + at(36) + u"\"/><rowdata>";
  for (size_t r = 37; r + 2 < v.size(); r += 3)
    m += u"<r x=\"" + v[r] + u"\" y=\"" + v[r + 1] + u"\" s=\"" + v[r + 2] + u"\" class=\"" + v[r + 2] + u"\"/>";
  return m + u"</rowdata></chart>";
}

// Whether no coordinate, size or path of the picture is a number that is not finite.
bool FiniteGeometry(THtXMLNode* Node, int Depth) {
  if (Depth > 64) return true;
  // The root's size is the markup's own text; below it every coordinate is the writer's.
  if (Depth > 0)
    for (const char16_t* a : {u"x", u"y", u"cx", u"cy", u"r", u"width", u"height", u"d", u"x1", u"y1", u"x2", u"y2"}) {
      const String v = Node->GetAttribute(a);
      if (v.find(u"nan") != String::npos || v.find(u"inf") != String::npos) return false;
    }
  for (int32_t i = 0; i < Node->GetCount(); ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && !FiniteGeometry(c, Depth + 1)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0 || size > 20000) return 0;
  std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  String markup = (data[0] & 1) ? Spliced(in) : rtl::UTF8ToUTF16(in);
  gCalls = 0;
  String svg;
  try {
    THtChartProcessor p;
    p.Parse(nullptr, markup);
    svg = p.GenerateHTML();
  } catch (const rtl::Exception&) {
    return 0;  // markup, expression, conversion and font errors end a drawing cleanly
  }
  try {
    THtXMLNode parsed(svg);
    if (parsed.Tag() != u"svg") std::abort();
    if (!FiniteGeometry(&parsed, 0)) std::abort();
  } catch (const rtl::Exception&) {
    std::abort();
  }
  return 0;
}
