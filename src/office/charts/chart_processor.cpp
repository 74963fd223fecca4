/*
 * Turns chart markup into an SVG picture. Parse reads the markup into a packet of its own, takes
 * the settings and the stack filter from it and loads the rows. GenerateHTML then walks the series
 * twice, first to collect names and widen the value ranges, then to let the chart types draw into
 * the shared SVG writer. The free functions at the end work on the same processor: they group rows
 * into stacks and x sums and measure legend entries. The current field names, the ranges and
 * fScriptVarsNode are shared state, so the order of the steps matters.
 */
#include "office/charts/chart_processor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "canvas/canvas.h"
#include "canvas/font_collection.h"
#include "canvas/text_measure.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_legend.h"
#include "office/charts/chart_ranges.h"
#include "office/charts/chart_rows.h"
#include "office/charts/chart_types.h"
#include "rtl/numbers.h"

namespace qv {


namespace {

// An integer setting: its value when it is an integer above 0, else the default.
int32_t PositiveSetting(const String& Text, int32_t Default) {
  int32_t v;
  return rtl::TryStrToInt(Text, v) && v > 0 ? v : Default;
}

// rows x series x step width, held within the largest automatic size.
int32_t AutoSize(int64_t Rows, int64_t Series, int64_t Step) {
  if (Rows <= 0 || Series <= 0 || Step <= 0) return 0;
  const int64_t cap = ChartMaxAutoSize;
  // Holding each factor at the cap first keeps the product below at 2^45 or less, well within
  // int64_t. For example, 10 rows of 2 series at step 30 give 600, while 5000 rows of the same
  // give 300000 and are held at 32768.
  if (Rows > cap || Series > cap || Step > cap) return int32_t(cap);
  return int32_t(std::min(cap, Rows * Series * Step));
}

String Leading(const String& S, size_t N) { return S.size() > N ? S.substr(0, N) : S; }

}  // namespace

THtChartProcessor::THtChartProcessor() : SVG(4096) {}
THtChartProcessor::~THtChartProcessor() = default;

int32_t THtChartProcessor::VisibleSeriesCount() const {
  // The filter's length counts only in a stretched chart; otherwise the hidden series keep their
  // share of the size. Stretch must therefore be set before this is asked.
  return Stretch && !StackFilterList.empty() ? int32_t(StackFilterList.size()) : SeriesCount;
}

bool THtChartProcessor::FilterRecord(const String& AStackValue) const {
  if (StackFilterList.empty()) return true;
  // The binary search relies on the sorting at the end of Parse's filter step; whoever fills
  // StackFilterList elsewhere must sort it too. An empty list means no filter, so everything
  // passes.
  return std::binary_search(StackFilterList.begin(), StackFilterList.end(), AStackValue);
}

// Each text gets one expression object, kept for the processor's life. The map owns it through a
// pointer, so the returned reference stays valid when later texts are added. The callback reads
// fScriptVarsNode at the moment of evaluation, which lets one expression serve row after row; it
// also captures this, so the processor must stay at its address.
TScriptExpression& THtChartProcessor::Expression(const String& Text) {
  auto it = FExpressions.find(Text);
  if (it != FExpressions.end()) return *it->second;
  auto e = std::make_unique<TScriptExpression>(Text);
  e->OnGetVariable = [this](const String& Name, rtl::Variant& Value) { return RowVariable(Name, Value); };
  TScriptExpression& ref = *e;
  FExpressions.emplace(Text, std::move(e));
  return ref;
}

bool THtChartProcessor::RowVariable(const String& Name, rtl::Variant& Value) const {
  THtAttributes* a = fScriptVarsNode ? fScriptVarsNode->Attributes() : nullptr;
  if (!a) return false;
  int32_t k;
  // A name is tried in upper case, then in lower case, so an expression may spell it in any case
  // as long as the row's attribute is written wholly in one of the two. Without a current row no
  // name is known.
  if (a->Find(rtl::UpperCase(Name), k) || a->Find(rtl::LowerCase(Name), k)) {
    Value = a->GetValue(k);
    return true;
  }
  return false;
}

void THtChartProcessor::Parse(THtNode* APacket, const String& Html) {
  Element = Element ? Element : APacket;
  Document = APacket ? APacket->Root() : nullptr;
  IsActive = APacket && APacket->GetAttribute(u"active") == u"true";
  // No data adapter exists for converted documents: a report's query fails when its rows load.
  Packet = std::make_unique<THtXMLNode>(Html);
  // The tags must be lowered before the lookups that follow, which ask for lower-case names.
  LowerChartTags(Packet.get());
  Series = Packet->NodebyName(u"series");
  Legend.Node = Packet->NodebyName(u"legend");
  String s = Packet->GetAttribute(u"gridcolor");
  GridColor = s.empty() ? ChartDefaultGridColor : ParseColor(s);
  Direction = Packet->GetAttribute(u"direction") == u"rtl" ? cdRTL : cdLTR;
  FDefaultValueFormat = Packet->GetAttribute(u"valueformat");
  if (FDefaultValueFormat.empty()) FDefaultValueFormat = ChartDefaultValueFormat;
  FYMarkFormat = Packet->GetAttribute(u"ymarkformat");
  FXMarkFormat = Packet->GetAttribute(u"xmarkformat");
  if (Legend.Node) FLegendFormat = Legend.Node->GetAttribute(u"valueformat");
  s = Packet->GetAttribute(u"stackfilter");
  StackFilterList.clear();
  if (!s.empty()) {
    const StringView sep = ChartStackFilterSeparator;
    size_t b = 0;
    // Splits at every separator and keeps empty pieces: "b~#~a" gives "b", then b moves to 4 and
    // the rest gives "a"; a text that ends with the separator adds an empty entry. The last piece
    // is the one for which no further separator is found.
    while (true) {
      size_t e = s.find(sep, b);
      StackFilterList.push_back(s.substr(b, e == String::npos ? String::npos : e - b));
      if (e == String::npos) break;
      b = e + sep.size();
    }
    std::sort(StackFilterList.begin(), StackFilterList.end());
  }
  LoadRows(*this);
}

// The font of each weight is made on first use and then kept, so "fontsize" counts only as it
// stands at that moment. Without a canvas class there is nothing to measure with, and the call
// throws.
THtFont* THtChartProcessor::LegendFont(bool Bold) {
  if (FLegendFonts[Bold]) return FLegendFonts[Bold];
  const THtCanvasClass* cc = RefCanvasClass;
  if (!cc) throw rtl::EAssertionFailed(SDefaultCanvasClassNotSet);
  if (!FFonts) {
    FFonts = cc->SharedFontCollection();
    if (!FFonts) {
      // A class without a shared collection gets one per thread, so that a document of many
      // charts loads its font files once.
      thread_local std::unordered_map<const THtCanvasClass*, std::unique_ptr<THtFontCollection>> own;
      std::unique_ptr<THtFontCollection>& c = own[cc];
      if (!c) c.reset(cc->CreateFontCollection());
      // FFonts is only borrowed. The thread's own map holds the collection until the thread ends,
      // so a processor that took it must not be used from another thread or outlive this one.
      FFonts = c.get();
    }
  }
  String fs = Packet ? Packet->GetAttribute(u"fontsize") : String();
  const int32_t size = fs.empty() ? ChartDefaultFontSize : rtl::StrToInt(fs);
  THtFontStyles style;
  if (Bold) style.Include(hfsBold);
  FLegendFonts[Bold] = FFonts->GetFont(u"Arial", style, {}, float(size));
  return FLegendFonts[Bold];
}

int32_t THtChartProcessor::MeasureLegendText(const String& Text, bool Bold) {
  // The font is fetched before the empty-text test, so a missing canvas class can show even when
  // the text is empty.
  THtFont* f = LegendFont(Bold);
  if (Text.empty() || !f) return 0;
  // A legend measures each entry once, often many thousands of them.
  float w = MeasureWholeString(RefCanvasClass, Text, f);
  return rtl::SaturateToInt32(double(rtl::Round(double(w))));
}

// ---------------------------------------------------------------------------------------
// Scales

namespace {

// A nice scale of [Min, Max]: a step of 1, 2, ... 10 times a power of ten (single precision),
// bottom and top whole multiples of it. A step that is not finite and positive (ranges beyond
// the single-precision range, or too narrow for their magnitude) becomes the range's magnitude,
// else 1; a scale never has more than 1,000 steps.
void NiceScale(double& Min, double& Max, double& Top, double& Bottom, double& Step) {
  // Equal ends would give a range of 0 and no usable step, so the top is raised by 1. Max is a
  // reference, so the caller's maximum changes with it.
  if (std::fabs(Min - Max) <= 1e-16) Max = Min + 1;
  const float range = float(std::fabs(Min - Max));
  const float rough = range / 6;
  const float magnitude = float(std::pow(10.0f, std::floor(std::log10(rough))));
  // Rounds the rough step to the nearest whole multiple of its power of ten. For 0 to 100 the
  // range over 6 is 16.67, the magnitude 10, and 1.667 + 0.5 truncates to 2: the step is 20, the
  // bottom 0 and the top 100.
  float step = float(std::trunc(rough / magnitude + 0.5f)) * magnitude;
  double s = step;
  if (!(std::isfinite(s) && s > 0)) {
    const double r = std::fabs(Min - Max);
    s = std::pow(10.0, std::floor(std::log10(r)));
    if (!(std::isfinite(s) && s > 0)) s = 1;
  }
  Bottom = std::floor(Min / s) * s;
  Top = std::ceil(Max / s) * s;
  const int32_t maxSteps = 1000;
  // The negated test also catches NaN, which a plain "greater than" would let through.
  if (!(Top / s - Bottom / s <= maxSteps)) {
    // Dividing each end before subtracting avoids the overflow that Max - Min could reach. The
    // divisor 998 leaves two steps free, because rounding the bottom down and the top up can add
    // one at each end.
    s = Max / (maxSteps - 2) - Min / (maxSteps - 2);
    if (!(std::isfinite(s) && s > 0)) s = 1;
    Bottom = std::floor(Min / s) * s;
    Top = std::ceil(Max / s) * s;
  }
  Step = s;
}

}  // namespace

// The scale comes from the chart's current range, not from the node. When miny and maxy are equal,
// maxy itself is raised by 1, so code that reads it afterwards sees the widened range.
void THtChartProcessor::GetYScale(THtXMLNode*, double& ytop, double& ybottom, double& ystep) {
  NiceScale(miny, maxy, ytop, ybottom, ystep);
}

void THtChartProcessor::GetXScale(THtXMLNode*, double& xtop, double& xbottom, double& xstep) {
  NiceScale(minx, maxx, xtop, xbottom, xstep);
}

// ---------------------------------------------------------------------------------------
// The picture

String THtChartProcessor::GenerateHTML() {
  if (!Packet) Packet = std::make_unique<THtXMLNode>(u"<chart/>");  // not parsed: an empty chart
  THtXMLNode* chart = Packet.get();
  String cw = chart->GetAttribute(u"chartwidth");
  Width = rtl::StrToIntDef(cw.empty() ? chart->GetAttribute(u"width") : cw, 0);
  Stretch = chart->GetAttribute(u"stretch") == u"true";
  xaxisalignmiddle = chart->GetAttribute(u"xaxis-align") == u"middle";
  SeriesCount = 0;
  SeriesIndex = 0;
  XLabelMaxWidth = 0;
  // The ranges start inverted, so the first value met replaces both ends whatever its sign.
  miny = minx = DBL_MAX;
  maxy = maxx = -DBL_MAX;
  SVG.Clear();
  std::vector<String> names, captions;
  std::vector<THtXMLNode*> series;
  if (Series)
    for (int32_t i = 0, n = Series->GetCount(); i < n; ++i) {
      THtXMLNode* s = Series->GetNode(i);
      if (s->Tag() == u"s") series.push_back(s);
    }
  const bool haveRows = Rows && Rows->GetCount() > 0;
  for (THtXMLNode* s : series) {
    ++SeriesCount;
    names.push_back(s->GetAttribute(u"name"));
    String cap = s->GetAttribute(u"legendcaption");
    captions.push_back(cap.empty() ? names.back() : cap);
    // This sets the chart's current field names to those of s; the row loop and the range
    // calculations below read them, so it must come first.
    ReadSeriesFields(*this, s);
    if (Rows) {
      const bool xExpression = !xfield.empty() && xfield[0] == u'=';
      for (int32_t r = 0, n = Rows->GetCount(); r < n; ++r) {
        THtXMLNode* row = Rows->GetNode(r);
        const size_t xLength =
            xExpression ? RowFieldValue(*this, row, xfield).size() : RowAttributeLength(row, xfield);
        // The label width is an estimate of 7 per character rather than a measurement, counting at
        // most 50 characters: a label of 12 gives 84, and none gives more than 350.
        int64_t len = std::min<int64_t>(int64_t(xLength), ChartLabelMeasureLength);
        XLabelMaxWidth = std::max<int32_t>(XLabelMaxWidth, int32_t(7 * len));
      }
      // The current row is dropped so that RowVariable no longer answers from the row the label
      // loop ended on.
      fScriptVarsNode = nullptr;
      CalcSeriesRange(*this, s);
    }
    String v = s->GetAttribute(u"miny");
    // A limit given on a series can only widen the range: "miny" of 10 over data that falls to 5
    // leaves 5.
    if (!v.empty()) miny = std::min(miny, FastStrToFloat(v));
    v = s->GetAttribute(u"maxy");
    if (!v.empty()) maxy = std::max(maxy, FastStrToFloat(v));
    if (Rows) CalcFieldRange(*this, xfield, minx, maxx);
    v = s->GetAttribute(u"minx");
    if (!v.empty()) minx = std::min(minx, FastStrToFloat(v));
    v = s->GetAttribute(u"maxx");
    if (!v.empty()) maxx = std::max(maxx, FastStrToFloat(v));
    const String type = s->GetAttribute(u"type");
    // Bars are given a range that includes zero, so values from 40 to 90 yield 0 to 90. Without
    // rows this also replaces the inverted starting values by 0 and 0, which NiceScale can then
    // open to 0 and 1.
    if (type == u"bar" || type == u"vbar" || !haveRows) {
      miny = std::min(miny, 0.0);
      maxy = std::max(maxy, 0.0);
      minx = std::min(minx, 0.0);
      maxx = std::max(maxx, 0.0);
    }
    if (s->GetAttribute(u"sidebyside") == u"true") IsSidebySide = true;
    String p3 = s->GetAttribute(u"percent3d");
    if (!p3.empty() && p3 != u"0") Is3d = true;
  }
  if (xaxisalignmiddle) {
    // Puts zero in the middle by giving both ends the larger magnitude: -30 to 20 becomes -30 to
    // 30. maxy must be set first, as miny is derived from it.
    maxy = std::max(std::fabs(miny), maxy);
    miny = -maxy;
  }
  StepWidth = PositiveSetting(chart->GetAttribute(u"stepwidth"), ChartDefaultStepWidth);
  MinHeight = PositiveSetting(chart->GetAttribute(u"minheight"), ChartDefaultMinSize);
  MinWidth = PositiveSetting(chart->GetAttribute(u"minwidth"), ChartDefaultMinSize);
  const int32_t rowCount = ChartRowCount(*this);
  const int32_t sizedSeries = Stretch ? VisibleSeriesCount() : SeriesCount;
  const bool autoWidth = chart->GetAttribute(u"width") == u"auto";
  if (autoWidth) Width = AutoSize(rowCount, sizedSeries, StepWidth);
  Width = std::max(Width, MinWidth);
  // The computed width replaces "auto" in the packet, because the svg tag below writes the
  // attribute and not the member. A second GenerateHTML on the same packet therefore finds a
  // number here and no longer sizes automatically.
  if (autoWidth) chart->SetAttribute(u"width", rtl::IntToStr(Width));
  if (chart->GetAttribute(u"height") == u"auto" && Rows) {
    Height = AutoSize(rowCount, sizedSeries, StepWidth);
  } else {
    String ch = chart->GetAttribute(u"chartheight");
    Height = LeadingInteger(ch.empty() ? chart->GetAttribute(u"height") : ch);
  }
  Height = std::max(Height, MinHeight);

  // The frame: every text taken from the markup is escaped.
  SVG.Add(u"<svg width=\"").Add(EscapeAttributeValue(chart->GetAttribute(u"width")));
  SVG.Add(u"\" height=\"").Add(EscapeAttributeValue(chart->GetAttribute(u"height"))).Add(u"\"");
  String id = chart->GetAttribute(u"id");
  if (!id.empty()) SVG.Add(u" id=\"").Add(EscapeAttributeValue(id)).Add(u"\"");
  if (SeriesCount > 0)
    SVG.Add(u" class=\"").Add(EscapeAttributeValue(series.back()->GetAttribute(u"type"))).Add(u"\"");
  String vb = chart->GetAttribute(u"viewbox");
  if (!vb.empty()) SVG.Add(u" viewbox=\"").Add(EscapeAttributeValue(vb)).Add(u"\"");
  else SVG.Add(u" viewbox=\"0 0 ").Add(rtl::IntToStr(Width)).Add(u" ").Add(rtl::IntToStr(Height)).Add(u"\"");
  String style = chart->GetAttribute(u"style");
  if (!style.empty()) SVG.Add(u" style=\"").Add(EscapeAttributeValue(style)).Add(u"\"");
  SVG.Add(u">");
  DefaultChartRect = TRectF(0, 0, float(Width), float(Height));

  // With two or more series the legend lists the series and is always shown. With a single one the
  // chart type decides and places it itself, unless "legend" is "true", which forces it. The
  // colours are calculated in both cases before the drawing loop, which overwrites single entries
  // of the tables.
  if (SeriesCount >= 2) {
    CalcColors(*this, 30);
    Legend.Visible = true;
    PlaceLegend(Legend, chart, DefaultChartRect, SeriesCount, LegendItemWidth(*this, series.front(), &names), 20,
                Direction);
  } else if (SeriesCount == 1) {
    CalcColors(*this, 10);
    if (const THtChartTypeClass* cls = FindChartType(series.front()->GetAttribute(u"type"))) {
      Legend.Visible = series.front()->GetAttribute(u"legend") == u"true" || cls->ShowLegend(*this);
      if (Legend.Visible) cls->CalcLegend(*this, series.front());
    }
  }

  if (Rows) {
    int32_t drawn = 0;
    THtXMLNode* last = nullptr;
    for (THtXMLNode* s : series) {
      // An empty filter lets every series through. Otherwise the series must be listed by name,
      // except that one with a "stack" attribute passes whatever its name is.
      if (FilterRecord(s->GetAttribute(u"name")) || !s->GetAttribute(u"stack").empty()) {
        // The fields are read again because the first loop left those of the last series in the
        // chart.
        ReadSeriesFields(*this, s);
        // A colour beyond the tables would never be read: the tables cycle before it.
        String c = s->GetAttribute(u"color");
        if (!c.empty() && size_t(SeriesIndex) < ccolors.size()) ccolors[size_t(SeriesIndex)] = ParseColor(c);
        c = s->GetAttribute(u"color2");
        if (!c.empty() && size_t(SeriesIndex) < ccolors2.size()) ccolors2[size_t(SeriesIndex)] = ParseColor(c);
        if (const THtChartTypeClass* cls = FindChartType(s->GetAttribute(u"type"))) {
          String order = s->GetAttribute(u"order");
          if (!order.empty()) SortRows(*this, order);
          String mc = s->GetAttribute(u"maxcount");
          if (!mc.empty()) FoldRows(*this, xfield, yfield, rtl::StrToInt(mc));
          std::unique_ptr<THtChartType> t = cls->Create();
          t->Process(*this, s, Rows, xfield, yfield, stackfield, SVG, DefaultChartRect);
          ++drawn;
          last = s;
          // With "*" one drawing covers the whole chart, since PrepareStacks then gathers the "y"
          // fields of all sibling series; going on would draw them again.
          if (stackfield == u"*") break;
        }
      }
      // The index also advances past series that were filtered out or have an unknown type, so
      // hiding one does not shift the colours of those after it.
      ++SeriesIndex;
    }
    // Only the legend of several series is written here, steered by the attributes of the last
    // series drawn. If nothing was drawn there is no such series, and no legend.
    if (drawn > 0 && Legend.Visible && SeriesCount >= 2) {
      SVG.Add(u"\r\n");
      SVG.Add(DrawLegend(*this, last, &names, captions.empty() ? nullptr : &captions));
    }
  }
  SVG.Add(u"</svg>");
  return SVG.AsString();
}

// ---------------------------------------------------------------------------------------
// Stacks and legend items

namespace {

bool IsFieldExpression(const String& Field) { return !Field.empty() && Field[0] == u'='; }

// Whether a preparation of Series without ValuesOnly reads nothing but attributes of the rows: then
// a second one over the same rows gives the same lists.
bool StacksArePlain(const THtChartProcessor& Chart, THtXMLNode* Series) {
  return Series && Chart.stackfield != u"*" && !IsFieldExpression(Chart.xfield) &&
         !IsFieldExpression(Chart.yfield) && !IsFieldExpression(Chart.stackfield) &&
         Series->GetAttribute(u"stackorder").empty() && Series->GetAttribute(u"x-order").empty();
}

}  // namespace

// Stores the lists together with everything they were made from: the series, the row version and
// the three field names. XList is moved from only when the lists qualify, and otherwise stays with
// the caller; StackList is copied because the chart goes on using it.
void KeepPreparedStacks(THtChartProcessor& Chart, TXList&& XList, THtXMLNode* Series) {
  THtChartProcessor::TPreparedStacks& k = Chart.PreparedStacks;
  k.Kept = StacksArePlain(Chart, Series);
  if (!k.Kept) return;
  k.Series = Series;
  k.RowsVersion = Chart.RowsVersion;
  k.xfield = Chart.xfield;
  k.yfield = Chart.yfield;
  k.stackfield = Chart.stackfield;
  k.StackList = Chart.StackList;
  k.XList = std::move(XList);
}

// Collects the distinct stack values and one entry per distinct x with the sum of its y values,
// then widens the y range by those sums. Rows Jan 5, Jan 7 and Feb 3 give Jan 12 and Feb 3, so
// maxy becomes at least 12. With ValuesOnly the range is widened by the single values instead and
// the sums stay 0.
void PrepareStacks(THtChartProcessor& Chart, TXList& XList, THtXMLNode* Series, bool ValuesOnly) {
  auto widen = [&Chart](double v) {
    if (!std::isfinite(v)) return;
    Chart.miny = std::min(Chart.miny, v);
    Chart.maxy = std::max(Chart.maxy, v);
  };
  if (THtChartProcessor::TPreparedStacks& k = Chart.PreparedStacks;
      k.Kept && !ValuesOnly && k.Series == Series && k.RowsVersion == Chart.RowsVersion && k.xfield == Chart.xfield &&
      k.yfield == Chart.yfield && k.stackfield == Chart.stackfield && StacksArePlain(Chart, Series)) {
    // The same rows read the same way: the kept lists, and the range widened by their sums again.
    k.Kept = false;
    Chart.StackList = std::move(k.StackList);
    XList = std::move(k.XList);
    for (const TXListValue& v : XList) widen(v.Sum);
    Chart.fScriptVarsNode = nullptr;
    return;
  }
  Chart.StackList.clear();
  XList.clear();
  // For "*" the stack list holds field names, the "y" of each sibling element, instead of values
  // found in the rows. It keeps the order of the markup, since the sort further down leaves it
  // alone.
  const bool all = Chart.stackfield == u"*";
  if (all) {
    if (THtXMLNode* parent = Series ? Series->Parent() : nullptr)
      for (int32_t i = 0, n = parent->GetCount(); i < n; ++i) {
        THtXMLNode* c = parent->GetNode(i);
        if (!c->Tag().empty()) Chart.StackList.push_back(c->GetAttribute(u"y"));
      }
  }
  std::unordered_set<String> stacks;
  std::unordered_map<String, size_t> xindex;
  xindex.reserve(100);
  for (int32_t r = 0, n = ChartRowCount(Chart); r < n; ++r) {
    THtXMLNode* row = ChartRow(Chart, r);
    if (!all) {
      String st = row->GetAttribute(Chart.stackfield);
      if (stacks.insert(st).second) Chart.StackList.push_back(std::move(st));
    }
    String x = RowXText(Chart, row);
    auto it = xindex.find(x);
    // xindex maps an x text to its place in XList, so the entries stay in order of first
    // appearance. A position is kept rather than a pointer because XList moves its entries as it
    // grows.
    size_t k;
    if (it == xindex.end()) {
      k = XList.size();
      XList.push_back(TXListValue{x, 0});
      xindex.emplace(std::move(x), k);
    } else {
      k = it->second;
    }
    auto take = [&](double v) {
      if (ValuesOnly) widen(v);
      else if (std::isfinite(v)) XList[k].Sum += v;
    };
    if (!all) take(RowFieldFloat(Chart, row, Chart.yfield));
    else
      for (const String& f : Chart.StackList) take(RowFieldFloat(Chart, row, f));
  }
  Chart.fScriptVarsNode = nullptr;
  if (!all) std::sort(Chart.StackList.begin(), Chart.StackList.end());
  String so = Series ? Series->GetAttribute(u"stackorder") : String();
  if (!so.empty()) SortByExpression(Chart, Chart.StackList, Chart.Expression(so));
  // With ValuesOnly the sums are all 0, so as soon as there is one row this brings zero into the
  // range.
  for (const TXListValue& v : XList) widen(v.Sum);
  String xo = Series ? Series->GetAttribute(u"x-order") : String();
  if (!xo.empty()) SortByExpression(Chart, XList, Chart.Expression(xo));
}

// Gives the width of the widest entry, at least 50, plus 25. With names the entries are the names,
// with their sums if asked for; without, they are the rows' x texts and a value column is added. A
// widest text of 80 gives 105 with names; for rows, a value text of 40 makes the column 70 and the
// result 175.
int32_t LegendItemWidth(THtChartProcessor& Chart, THtXMLNode* Series, const std::vector<String>* Names) {
  int32_t w = 50;
  if (Series && Series->GetAttribute(u"legend") == u"false") return w;
  Chart.LegendFont(false);
  Chart.Legend.ValueWidth = 0;
  const size_t L = size_t(ChartLabelMeasureLength);
  if (Names) {
    const bool showSum = Series && Series->GetAttribute(u"showlegendsum") == u"true";
    for (const String& name : *Names) {
      String text = Leading(name, L);
      if (showSum) {
        if (!Chart.stackfield.empty() && !Series->GetAttribute(u"sumx-" + text).empty()) {
          text += u" / " + Leading(Series->GetAttribute(u"sumx-" + name), L);
        } else {
          String sx = Series->GetAttribute(u"sumx");
          // Here the name and the sum are cut to 50 characters together, so a long name can push
          // the sum out of the measured text.
          if (!sx.empty()) text = Leading(text + u" / " + sx, L);
        }
      }
      w = std::max(w, Chart.MeasureLegendText(text, false));
    }
  } else {
    for (int32_t r = 0, n = ChartRowCount(Chart); r < n; ++r)
      w = std::max(w, Chart.MeasureLegendText(Leading(RowXText(Chart, ChartRow(Chart, r)), L), false));
    Chart.fScriptVarsNode = nullptr;
    Chart.Legend.ValueWidth =
        Chart.MeasureLegendText(rtl::FormatFloat(Chart.ValueFormat, Chart.maxy + 0.1111), true) + 30;
    w += Chart.Legend.ValueWidth;
  }
  return w + 25;
}

}  // namespace qv
