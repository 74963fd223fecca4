/*
 * Changes chart markup that already exists and builds new chart markup from values. The public
 * handlers of THtChartTransformer go through Transform, which finds the markup behind the sender,
 * runs one of the Apply functions on its root and renders the result into the same picture. The
 * Apply functions touch nothing but the markup, so they also work on a tree that has no picture.
 * On the building side THtChart owns the tree, while its series and colour objects hold plain
 * pointers into it and must not outlive it. Render hands that tree to a processor, so everything
 * set before the call is drawn.
 */
#include "office/charts/chart_transformer.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_routines.h"
#include "office/charts/chart_markup.h"
#include "office/charts/chart_processor.h"
#include "office/charts/report_unit.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Every series element of the markup ("//s"), whatever the case its writer used.
std::vector<THtXMLNode*> AllSeries(THtXMLNode* Root) {
  std::vector<THtXMLNode*> r, stack{Root};
  while (!stack.empty()) {
    THtXMLNode* n = stack.back();
    stack.pop_back();
    // The root is left out even if its own tag is "s".
    if (n != Root && rtl::AsciiLowerCase(n->Tag()) == u"s") r.push_back(n);
    // Children are pushed last to first, so that they are popped in document order.
    // ApplyToggleStack relies on this order, because the last series decides how the rows are
    // sorted.
    for (int32_t i = n->GetCount() - 1; i >= 0; --i)
      if (THtXMLNode* c = n->GetNode(i)) stack.push_back(c);
  }
  return r;
}

// Looks at direct children only and returns the first match, or null. Only the tag is lower-cased,
// so Lower must already be in lower case.
THtXMLNode* ChildNoCase(THtXMLNode* Node, StringView Lower) {
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && rtl::AsciiLowerCase(c->Tag()) == Lower) return c;
  return nullptr;
}

// Runs find, change and render in one call. Without a stored markup or a picture element it
// returns before Change runs. The markup tree is freed on return, so Change must not keep pointers
// into it.
template <typename F>
void Transform(THtNode* Sender, F&& Change) {
  THtNode* svg = nullptr;
  std::unique_ptr<THtXMLNode> markup = FindChartMarkup(Sender, svg);
  if (!markup || !svg) return;
  Change(markup.get());
  RenderChartElement(svg, markup.get());
}

String NumberText(double V) { return FloatToStrDot(V); }

}  // namespace

// Sets the type on every series, so a chart of mixed types becomes uniform. Pie and donut differ
// here in the "donut" attribute: pie blanks it and donut writes 30. Other types leave it alone, so
// a donut turned into a line chart still carries its 30.
void THtChartTransformer::ApplySetType(THtXMLNode* Chart, const String& ChartType) {
  for (THtXMLNode* s : AllSeries(Chart)) {
    s->SetAttribute(u"type", ChartType);
    if (ChartType == u"pie") s->SetAttribute(u"donut", String());
    if (ChartType == u"donut") s->SetAttribute(u"donut", u"30");
  }
}

// Any text in "marks" counts as on, even "false". Each series flips on its own, so a chart with
// marks on some series swaps which ones have them.
void THtChartTransformer::ApplyToggleMarks(THtXMLNode* Chart) {
  for (THtXMLNode* s : AllSeries(Chart))
    s->SetorRemoveAttribute(u"marks", s->GetAttribute(u"marks").empty() ? u"true" : u"");
}

// Switches between flat and 3-D while remembering the depth in "xpercent3d". A series with
// percent3d 25 becomes 0 with 25 set aside, and the next call brings the 25 back. With nothing set
// aside the depth becomes 18.
void THtChartTransformer::ApplyToggle3d(THtXMLNode* Chart) {
  for (THtXMLNode* s : AllSeries(Chart)) {
    const String p = s->GetAttribute(u"percent3d");
    if (!p.empty() && p != u"0") {
      s->SetAttribute(u"xpercent3d", p);
      // The zero has to be written out: the line chart takes a missing percent3d as 15, not as
      // flat.
      s->SetAttribute(u"percent3d", u"0");
    } else {
      const String x = s->GetAttribute(u"xpercent3d");
      s->SetAttribute(u"percent3d", x.empty() ? String(u"18") : x);
      s->SetorRemoveAttribute(u"xpercent3d", String());
    }
  }
}

// Unlike the marks, only the exact text "true" counts as on here, so any other value is switched
// to "true".
void THtChartTransformer::ApplyToggleSidebySide(THtXMLNode* Chart) {
  for (THtXMLNode* s : AllSeries(Chart))
    s->SetorRemoveAttribute(u"sidebyside", s->GetAttribute(u"sidebyside") == u"true" ? u"" : u"true");
}

// Swaps the category field and the stack field of each series: x "Year" with stack "Region"
// becomes x "Region" with stack "Year". A second call swaps them back, but does not restore the
// filter.
void THtChartTransformer::ApplyToggleStack(THtXMLNode* Chart) {
  String lastStack;
  for (THtXMLNode* s : AllSeries(Chart)) {
    const String stack = s->GetAttribute(u"stack");
    const String x = s->GetAttribute(u"x");
    s->SetorRemoveAttribute(u"stack", x);
    s->SetorRemoveAttribute(u"x", stack);
    // The old stack field is the new category field, and the one from the last series is used to
    // sort the rows.
    lastStack = stack;
  }
  // The filter lists values of the old stack field, which mean nothing for the new one.
  Chart->SetAttribute(u"stackfilter", String());
  if (THtXMLNode* rows = ChildNoCase(Chart, u"rowdata")) rows->SortbyAttr(lastStack, true);
}

// Treats "stackfilter" as a list of stack values: a value found in it is taken out, and one not
// found is added at the end. The comparison is exact, including case.
void THtChartTransformer::ApplyToggleLegend(THtXMLNode* Chart, const String& AStackValue) {
  const String sep = ChartStackFilterSeparator;
  const String filter = Chart->GetAttribute(u"stackfilter");
  std::vector<String> list;
  // An empty filter must give an empty list, not a list with one empty entry. The test is <= so
  // that a separator at the very end still yields its empty last entry. After the last piece,
  // start moves past the end by the separator's length and the loop stops.
  for (size_t start = 0; !filter.empty() && start <= filter.size();) {
    size_t at = filter.find(sep, start);
    if (at == String::npos) at = filter.size();
    list.push_back(filter.substr(start, at - start));
    start = at + sep.size();
  }
  auto it = std::find(list.begin(), list.end(), AStackValue);
  if (it != list.end())
    list.erase(it);
  else
    list.push_back(AStackValue);
  String joined;
  for (size_t i = 0; i < list.size(); ++i) joined += (i ? sep : String()) + list[i];
  Chart->SetAttribute(u"stackfilter", joined);
}

// Reuses the legend element whatever the case of its tag, and adds one if the chart has none.
// PlaceLegend puts "lp" in front of this text to look it up, so APos carries no such prefix.
void THtChartTransformer::ApplySetLegendPos(THtXMLNode* Chart, const String& APos) {
  THtXMLNode* legend = ChildNoCase(Chart, u"legend");
  if (!legend) legend = Chart->Add(u"LEGEND");
  legend->SetAttribute(u"position", APos);
}

void THtChartTransformer::SetType(THtNode* Sender, const String& ChartType) {
  Transform(Sender, [&](THtXMLNode* c) { ApplySetType(c, ChartType); });
}
void THtChartTransformer::ToggleMarks(THtNode* Sender) { Transform(Sender, ApplyToggleMarks); }
void THtChartTransformer::Toggle3d(THtNode* Sender) { Transform(Sender, ApplyToggle3d); }
void THtChartTransformer::ToggleSidebySide(THtNode* Sender) { Transform(Sender, ApplyToggleSidebySide); }
void THtChartTransformer::ToggleStack(THtNode* Sender) { Transform(Sender, ApplyToggleStack); }
void THtChartTransformer::ToggleLegend(THtNode* Sender, const String& AStackValue) {
  Transform(Sender, [&](THtXMLNode* c) { ApplyToggleLegend(c, AStackValue); });
}
void THtChartTransformer::SetLegendPos(THtNode* Sender, const String& APos) {
  Transform(Sender, [&](THtXMLNode* c) { ApplySetLegendPos(c, APos); });
}
// A size that is zero or negative leaves its attribute as it was, so one side can change alone.
// Sizes are rounded to whole numbers, halves away from zero: 640.5 is stored as 641. The picture
// is rendered again even if neither size was given.
void THtChartTransformer::Resize(THtNode* Sender, double UserWidth, double UserHeight) {
  Transform(Sender, [&](THtXMLNode* c) {
    if (UserWidth > 0) c->SetAttribute(u"width", rtl::IntToStr(int64_t(std::llround(UserWidth))));
    if (UserHeight > 0) c->SetAttribute(u"height", rtl::IntToStr(int64_t(std::llround(UserHeight))));
  });
}

// ---- The builder ----

THtChart::THtChart(double AWidth, double AHeight) : CN(std::make_unique<THtXMLNode>(u"<CHART/>")) {
  SetWidth(AWidth);
  SetHeight(AHeight);
  // Both containers must exist before the first AddSeries, since each series adds its element
  // under SeriesNode and its values under Data.
  SeriesNode = CN->Add(u"series");
  Data = CN->Add(u"rowdata");
}

THtChart::~THtChart() = default;

// The size is kept only in the markup, so a direct change to the tree shows here at once.
double THtChart::Width() const { return FastStrToFloat(CN->GetAttribute(u"width")); }
void THtChart::SetWidth(double V) { CN->SetAttribute(u"width", NumberText(V)); }
double THtChart::Height() const { return FastStrToFloat(CN->GetAttribute(u"height")); }
void THtChart::SetHeight(double V) { CN->SetAttribute(u"height", NumberText(V)); }

// The colour object, and with it the "colors" element, comes into being on the first call. Later
// calls return the same object.
THtChartColors& THtChart::Colors() {
  if (!FChartColors) FChartColors = std::make_unique<THtChartColors>(this, false);
  return *FChartColors;
}

THtChartColors& THtChart::Colors2() {
  if (!FChartColors2) FChartColors2 = std::make_unique<THtChartColors>(this, true);
  return *FChartColors2;
}

// The index is the number of series before this one, so the first gets 0. Each series sits in its
// own allocation, which keeps earlier returned references valid when the vector grows.
THtChartSeries& THtChart::AddSeries(const String& Name, const String& SeriesType) {
  FSeries.push_back(std::make_unique<THtChartSeries>(this, int32_t(FSeries.size()), Name, SeriesType));
  return *FSeries.back();
}

// Uses a new processor each time, so the chart can be changed and rendered again.
String THtChart::Render() {
  THtChartProcessor p;
  p.Element = CN.get();
  p.Parse(CN.get(), CN->Code());
  return p.GenerateHTML();
}

// Gives the series its own pair of row fields, X0 and Y0 for the first, X1 and Y1 for the second.
// That is how all series share the same rows without overwriting each other.
THtChartSeries::THtChartSeries(THtChart* AChart, int32_t AIndex, const String& Name, const String& SeriesType)
    : Chart(AChart), Index(AIndex), sType(SeriesType) {
  Node = Chart->SeriesNode->Add(u"S");
  Node->SetAttribute(u"name", Name);
  Node->SetAttribute(u"type", SeriesType);
  XField = u"X" + rtl::IntToStr(Index);
  YField = u"Y" + rtl::IntToStr(Index);
  Node->SetAttribute(u"x", XField);
  Node->SetAttribute(u"y", YField);
}

// Adds at most one row per call, so callers must count up from 0 without gaps. The first series
// creates the rows, and a longer one extends them.
THtXMLNode* THtChartSeries::Row(int32_t I) {
  return I < Chart->Data->GetCount() ? Chart->Data->GetNode(I) : Chart->Data->Add(u"R");
}

// Writes from the first row on, so a second call overwrites the earlier values, and a shorter one
// leaves the rest of them in place. The counts are compared before anything is written.
THtChartSeries& THtChartSeries::AddStringFloat(const std::vector<String>& XValues, const std::vector<double>& YValues) {
  if (XValues.size() != YValues.size()) throw rtl::Exception(u"X and Y values count mismatch");
  for (size_t i = 0; i < XValues.size(); ++i) {
    THtXMLNode* r = Row(int32_t(i));
    r->SetAttribute(XField, XValues[i]);
    r->SetAttribute(YField, NumberText(YValues[i]));
  }
  return *this;
}

THtChartSeries& THtChartSeries::AddFloatFloat(const std::vector<double>& XValues, const std::vector<double>& YValues) {
  // Makes the line chart place points by their x value instead of in evenly spaced slots.
  Node->SetAttribute(u"x-type", u"number");
  if (XValues.size() != YValues.size()) throw rtl::Exception(u"X and Y values count mismatch");
  for (size_t i = 0; i < XValues.size(); ++i) {
    THtXMLNode* r = Row(int32_t(i));
    r->SetAttribute(XField, NumberText(XValues[i]));
    r->SetAttribute(YField, NumberText(YValues[i]));
  }
  return *this;
}

int32_t THtChartSeries::Donut() const { return rtl::StrToIntDef(Node->GetAttribute(u"donut"), 0); }
void THtChartSeries::SetDonut(int32_t V) { Node->SetAttribute(u"donut", rtl::IntToStr(V)); }
// Reads a missing attribute as 0, although the line chart draws such a series with a depth of 15.
int32_t THtChartSeries::Percent3d() const { return rtl::StrToIntDef(Node->GetAttribute(u"percent3d"), 0); }
void THtChartSeries::SetPercent3d(int32_t V) { Node->SetAttribute(u"percent3d", rtl::IntToStr(V)); }

// Takes over an existing element of that name, so colours already in the markup are kept.
THtChartColors::THtChartColors(THtChart* AChart, bool Second) : Chart(AChart) {
  const char16_t* name = Second ? u"colors2" : u"colors";
  Node = Chart->CN->NodebyName(name);
  if (!Node) Node = Chart->CN->Add(name);
}

String THtChartColors::Start() const { return Node->GetAttribute(u"start"); }
void THtChartColors::SetStart(const String& V) { Node->SetAttribute(u"start", V); }
int32_t THtChartColors::HueStep() const { return rtl::StrToIntDef(Node->GetAttribute(u"hue_step"), 0); }
void THtChartColors::SetHueStep(int32_t V) { Node->SetAttribute(u"hue_step", rtl::IntToStr(V)); }
int32_t THtChartColors::SaturationStep() const { return rtl::StrToIntDef(Node->GetAttribute(u"saturation_step"), 0); }
void THtChartColors::SetSaturationStep(int32_t V) { Node->SetAttribute(u"saturation_step", rtl::IntToStr(V)); }

}  // namespace qv
