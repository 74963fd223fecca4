// The report document, the start-up registrations, map charts and chart parts to chart markup.
#include <gtest/gtest.h>

#include "chart_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/html_node.h"
#include "office/charts/bar_chart.h"
#include "office/charts/chart_colors.h"
#include "office/charts/chart_types.h"
#include "office/charts/line_chart.h"
#include "office/charts/map_chart.h"
#include "office/charts/pie_chart.h"
#include "office/charts/report_document.h"
#include "office/charts/report_unit.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

using qvtest::CountOf;
using qvtest::U8;

class ChartsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeReportUnit();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
  }
  void TearDown() override { FinalizeReportUnit(); }
};

const char16_t* const kSmallChart =
    u"<chart width=\"300\" height=\"200\"><series><s type=\"bar\" x=\"x\" y=\"y\"/></series>"
    u"<rowdata><r x=\"a\" y=\"1\"/><r x=\"b\" y=\"2\"/></rowdata></chart>";

TEST_F(ChartsReport, AReportThatIsOneChartGivesItsSvgAlone) {
  auto doc = THtReportDocument::CreatefromString(kSmallChart);
  const std::string html = U8(doc->Render());
  // With nothing beside the chart, the output carries no wrapper or document type. rfind with a
  // position of 0 can match only at the start, so it serves as a prefix test.
  EXPECT_EQ(html.rfind("<svg", 0), 0u) << html.substr(0, 80);
  EXPECT_EQ(CountOf(html, "<svg"), 1u);
  EXPECT_EQ(CountOf(html, "<chart"), 0u);
}

TEST_F(ChartsReport, DocumentTypeIsKeptWithALineFeedAndReportObjectsAreDropped) {
  auto doc = THtReportDocument::CreatefromString(
      u"<!DOCTYPE html>\n  <div>{{title}}</div><report-objects><object name=\"o\"/></report-objects>");
  // Double braces escape what they insert, so the bracket in this value must arrive as an entity.
  doc->ReportContext->SetAttribute(u"title", u"T<");
  const std::string html = U8(doc->Render());
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<div>", 0), 0u) << html;
  EXPECT_NE(html.find("T&lt;"), std::string::npos) << html;
  EXPECT_EQ(html.find("report-objects"), std::string::npos) << html;
}

TEST_F(ChartsReport, AdaptersVariablesAndElementClasses) {
  THtReportDocument doc;
  // The word before the parenthesis picks the adapter class and the text inside becomes its
  // Params, commas included; an unknown word or an empty text gives a null pointer.
  THtSQLAdapter* a = doc.GetAdapter(u"xml(one,two)");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(U8(a->Params), "one,two");
  EXPECT_NE(dynamic_cast<THtXMLAdapter*>(a), nullptr);
  EXPECT_EQ(doc.GetAdapter(u"oracle(x)"), nullptr);
  EXPECT_EQ(doc.GetAdapter(String()), nullptr);

  doc.RegisterVariable(u"v", new THtXMLNode(u"<first/>"), true);
  doc.RegisterVariable(u"v", new THtXMLNode(u"<second/>"), true);
  EXPECT_EQ(U8(doc.Variable(u"v")->Tag()), "second");
  EXPECT_EQ(U8(doc.ProcessTemplate(u"{{{v}}}")), "<second/>");

  // Tag names match in any letter case; a tag without a class of its own falls back to the plain
  // THtmlNode.
  EXPECT_EQ(doc.GetElementClass(u"CHART", nullptr), &TChartElement::ClassRef);
  EXPECT_EQ(doc.GetElementClass(u"chart", nullptr), &TChartElement::ClassRef);
  EXPECT_EQ(doc.GetElementClass(u"p", nullptr), &THtmlNode::ClassRef);
}

TEST_F(ChartsReport, ARequiredParameterThatIsMissingStopsTheReport) {
  auto doc = THtReportDocument::CreatefromString(
      u"<report-objects><object name=\"o\" requires=\"{{id}}\"/></report-objects><p>x</p>");
  // Render must throw here, so reaching the statement after it counts as a failure. The same
  // document is rendered again once id is set, which shows that a refused attempt leaves it
  // usable.
  try {
    doc->Render();
    ADD_FAILURE() << "rendered without its parameter";
  } catch (const EHtReportException& e) {
    EXPECT_EQ(std::string(e.what()), "Report requires {{id}} parameters");
  }
  doc->ReportContext->SetAttribute(u"id", u"7");
  EXPECT_NE(U8(doc->Render()).find("<p>x</p>"), std::string::npos);
  // Names come in order of first use, without the colon and without repeats: A appears twice in
  // the text and once in the list.
  EXPECT_EQ(ExtractParamNames(u"select * from t where a=:A and b = :b or c=:A"), (std::vector<String>{u"A", u"b"}));
}

TEST_F(ChartsReport, TheTenChartTypesAndASecondStartRegisteringNothing) {
  const std::pair<const char16_t*, const THtChartTypeClass*> expected[] = {
      {u"pie", &PieChartClass()},        {u"donut", &PieChartClass()},  {u"bar", &BarChartClass()},
      {u"vbar", &BarChartClass()},       {u"line", &LineChartClass()},  {u"area", &LineChartClass()},
      {u"scatter", &LineChartClass()},   {u"linescatter", &LineChartClass()},
      {u"bubble", &LineChartClass()},    {u"map", &MapChartClass()}};
  for (const auto& [name, cls] : expected) EXPECT_EQ(FindChartType(name), cls) << U8(name);
  EXPECT_EQ(ChartTypeEntries().size(), 10u);
  // The replaced pie entry is a marker: if the second InitializeReportUnit registered the types
  // again, pie would go back to PieChartClass.
  RegisterChartType(u"pie", &LineChartClass());
  InitializeReportUnit();
  EXPECT_EQ(FindChartType(u"pie"), &LineChartClass());
  // This pairs with the second initialisation; the types stay registered because the fixture's own
  // start has not been matched yet.
  FinalizeReportUnit();
  EXPECT_NE(FindChartType(u"bar"), nullptr);
  RegisterChartType(u"pie", &PieChartClass(), u"Pie");
}

TEST_F(ChartsReport, FindChartMarkupReadsTheStoredMarkupOfActiveChartsOnly) {
  String active = kSmallChart;
  // Position 6 is just behind the opening bracket and the word chart, so the attribute joins the
  // chart's own tag.
  active.insert(6, u" active=\"true\"");
  THtmlNode page;
  page.Parse(THtReportDocument::CreatefromString(active)->Render());
  THtNode* legend = nullptr;
  // Text nodes have an empty tag. The walk passes over text directly inside xchart and keeps the
  // last match, giving a drawn label "a" from which the search for the chart can start.
  for (THtNode* n = &page; n; n = n->NextNode())
    if (n->Tag().empty() && n->Content() == u"a" && n->Parent() && n->Parent()->Tag() != u"xchart") legend = n;
  ASSERT_NE(legend, nullptr);
  THtNode* svg = nullptr;
  std::unique_ptr<THtXMLNode> markup = FindChartMarkup(legend, svg);
  ASSERT_NE(markup, nullptr);
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(U8(svg->Tag()), "svg");
  EXPECT_EQ(U8(markup->GetAttribute(u"width")), "300");
  EXPECT_NE(markup->NodebyName(u"rowdata"), nullptr);

  THtmlNode still;
  still.Parse(THtReportDocument::CreatefromString(kSmallChart)->Render());
  THtNode* inner = still.FindNode(u"svg");
  ASSERT_NE(inner, nullptr);
  // Without active="true" the search finds no stored markup. The qualified call names THtNode's
  // own GetNode and bypasses any override.
  EXPECT_EQ(FindChartMarkup(inner->GetCount() ? inner->THtNode::GetNode(0) : inner, svg), nullptr);
}

TEST(ChartsReportRoutines, FloatToStrDotAndCSSIdentifiers) {
  EXPECT_EQ(U8(FloatToStrDot(1234.5)), "1234.5");
    EXPECT_EQ(U8(CSSIdentifier(u"DE")), "DE");
  // A leading digit is written as its hex code, and so are the brace and the angle bracket. The
  // blank after each code ends it: without it, \31 followed by a would read as the longer code
  // 31a.
  EXPECT_EQ(U8(CSSIdentifier(u"1a}b<")), "\\31 a\\7D b\\3C ");
}

// ---- Map charts ----

String MapMarkup(const String& SeriesAttrs, const String& Regions, const String& Rows) {
  return u"<chart width=\"400\" height=\"300\"><series><s type=\"map\" " + SeriesAttrs + u"><map>" + Regions +
         u"</map></s></series><rowdata>" + Rows + u"</rowdata></chart>";
}

// The colour of the rule of a region id, empty when there is none.
std::string RuleOf(const std::string& Html, const std::string& Id) {
  const std::string head = "#" + Id + " {fill: ";
  const size_t at = Html.find(head);
  // Past the head there must be 7 characters of colour and the closing brace, 8 in all. From "#DE
  // {fill: #123456}" the result is "#123456"; a longer or shorter value has no brace at that place
  // and gives an empty text.
  if (at == std::string::npos || at + head.size() + 8 > Html.size()) return std::string();
  const std::string colour = Html.substr(at + head.size(), 7);
  return Html[at + head.size() + 7] == '}' ? colour : std::string();
}

// The mask drops the bits above the three colour bytes: 0xFF123456 gives #123456.
std::string Hex(uint32_t C) { return "#" + U8(rtl::IntToHex(C & 0xFFFFFF, 6)); }

TEST_F(ChartsReport, MapRegionsTakeTheColourOfTheirValueClass) {
  // The rows lo and hi match no region; they only stretch the scale to 0 to 100.
  THtChartProcessor p;
  p.Parse(nullptr, MapMarkup(u"x=\"id\" y=\"v\" hint=\"h\"",
                             u"<path id=\"DE\" title=\"Germany\"/><path id=\"FR\" title=\"France\"/>",
                             u"<r id=\"DE\" v=\"10\" h=\" (10)\"/><r id=\"FR\" v=\"90\" h=\" (90)\"/>"
                             u"<r id=\"lo\" v=\"0\"/><r id=\"hi\" v=\"100\"/>"));
  const std::string html = U8(p.GenerateHTML());
  double top = 0, bottom = 0, step = 0;
  p.GetYScale(nullptr, top, bottom, step);
  ASSERT_EQ(bottom, 0);
  ASSERT_EQ(step, 20) << top;
  EXPECT_EQ(CountOf(html, "#DE {"), 1u);
  EXPECT_EQ(CountOf(html, "#FR {"), 1u);
  // With steps of 20 from 0, the value 10 falls into class 0 and 90 into class 4, as 90/20 is 4.5;
  // the class number picks the colour.
  EXPECT_EQ(RuleOf(html, "DE"), Hex(GetColor(p, 0))) << html;
  EXPECT_EQ(RuleOf(html, "FR"), Hex(GetColor(p, 4))) << html;
  EXPECT_NE(RuleOf(html, "DE"), RuleOf(html, "FR"));
  // The hint is appended to the region's own title as it stands, so its leading blank matters.
  EXPECT_NE(html.find("title=\"Germany (10)\""), std::string::npos) << html;
  EXPECT_EQ(html.find("<map"), std::string::npos);
  EXPECT_NE(html.find("<g><path id=\"DE\""), std::string::npos) << html;
}

TEST_F(ChartsReport, MapRegionsFoundByAnotherAttributeAndHostileIds) {
  THtChartProcessor p;
  // Regions are matched by the attribute that x names, here Code finding code, even inside a
  // nested g; the rule still uses the region's id, r1. Row 999 has no region and adds no rule,
  // which leaves 2.
  p.Parse(nullptr, MapMarkup(u"x=\"Code\" y=\"v\"", u"<g><path id=\"r1\" code=\"276\"/></g><path id=\"a}b\" code=\"250\"/>",
                             u"<r Code=\"276\" v=\"10\"/><r Code=\"250\" v=\"90\"/><r Code=\"999\" v=\"5\"/>"));
  const std::string html = U8(p.GenerateHTML());
  EXPECT_FALSE(RuleOf(html, "r1").empty()) << html;
  // An unescaped brace in the id would close the rule early, so it is written as the code 7D.
  EXPECT_NE(html.find("#a\\7D b {fill: #"), std::string::npos) << html;
  EXPECT_EQ(CountOf(html, "{fill:"), 2u);
}

TEST_F(ChartsReport, LogarithmicMapLegendTexts) {
  THtChartProcessor p;
  p.Parse(nullptr, MapMarkup(u"x=\"id\" y=\"v\" logarithmic=\"true\"", u"<path id=\"A\"/>",
                             u"<r id=\"A\" v=\"0\"/><r id=\"B\" v=\"1000\"/>"));
  p.GenerateHTML();
  double top = 0, bottom = 0, step = 0;
  p.GetYScale(nullptr, top, bottom, step);
  ASSERT_EQ(top, 1000);
  ASSERT_EQ(bottom, 0);
  // A logarithmic scale can't start at 0, so the first range starts at 1. The bounds fit powers of
  // ten 0.3 apart: 10^0.3 is about 2 and 10^0.6 about 3.98.
  const std::vector<String> texts = MapRangeTexts(p, p.Series ? p.Series->GetNode(0) : nullptr);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(U8(texts[0]), "1 - 2");
  EXPECT_EQ(U8(texts[1]), "2 - 3.98");
}

// ---- Chart parts ----

String ChartPart(const String& PlotArea, const String& Chart = String(), const String& Space = String()) {
  return u"<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\">" + Space + u"<c:chart>" + Chart + u"<c:plotArea>" + PlotArea +
         u"</c:plotArea></c:chart></c:chartSpace>";
}

// Category i and value i get the same idx, which is what joins them into one row. Name and texts
// go in unescaped, so they must already be valid XML.
String Series(const String& Name, const std::vector<std::pair<String, String>>& Points) {
  String s = u"<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>" + Name +
             u"</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache>";
  for (size_t i = 0; i < Points.size(); ++i)
    s += u"<c:pt idx=\"" + rtl::IntToStr(int64_t(i)) + u"\"><c:v>" + Points[i].first + u"</c:v></c:pt>";
  s += u"</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>";
  for (size_t i = 0; i < Points.size(); ++i)
    s += u"<c:pt idx=\"" + rtl::IntToStr(int64_t(i)) + u"\"><c:v>" + Points[i].second + u"</c:v></c:pt>";
  return s + u"</c:numCache></c:numRef></c:val></c:ser>";
}

std::string Markup(const String& Part) {
  TOODocument doc;
  THtXMLNode space(Part);
  return U8(doc.ChartMarkup(&space, 640, 480));
}

TEST_F(ChartsReport, ChartGroupsBecomeSeriesElementsAndRows) {
  EXPECT_NE(Markup(ChartPart(u"<c:pie3DChart>" + Series(u"s", {{u"a", u"1"}}) + u"</c:pie3DChart>"))
                .find("<SERIES><S type=\"pie\" x=\"x\" y=\"y\" percent3d=\"20\" /></SERIES>"),
            std::string::npos);
  // A clustered group makes one series element, and the rows of its c:ser elements follow one
  // another in a single ROWDATA, so category a appears twice.
  const std::string clustered =
      Markup(ChartPart(u"<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>" +
                       Series(u"one", {{u"a", u"1"}, {u"b", u"2"}}) + Series(u"two", {{u"a", u"3"}}) + u"</c:barChart>"));
  EXPECT_NE(clustered.find("<S type=\"vbar\" x=\"x\" y=\"y\" percent3d=\"0\" />"), std::string::npos) << clustered;
  EXPECT_NE(clustered.find("<ROWDATA><R x=\"a\" y=\"1\" /><R x=\"b\" y=\"2\" /><R x=\"a\" y=\"3\" /></ROWDATA>"),
            std::string::npos)
      << clustered;
  // Stacking adds an s attribute with the series name to each row, and stack="s" on the series
  // element points at it.
  const std::string stacked = Markup(ChartPart(u"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"stacked\"/>" +
                                               Series(u"one", {{u"a", u"1"}}) + Series(u"two", {{u"a", u"3"}}) +
                                               u"</c:barChart>"));
  EXPECT_NE(stacked.find("<S type=\"bar\" x=\"x\" y=\"y\" percent3d=\"0\"  stack=\"s\" />"), std::string::npos) << stacked;
  EXPECT_NE(stacked.find("<R x=\"a\" y=\"1\"  s=\"one\"/><R x=\"a\" y=\"3\"  s=\"two\"/>"), std::string::npos) << stacked;
  // Without a c:barDir the bars come out as vbar. The axis between the groups is passed over, and
  // the series elements follow the order of the groups.
  const std::string two = Markup(ChartPart(u"<c:barChart>" + Series(u"b", {{u"a", u"1"}}) + u"</c:barChart><c:valAx/>" +
                                           u"<c:lineChart>" + Series(u"l", {{u"a", u"2"}}) + u"</c:lineChart>"));
  EXPECT_NE(two.find("<S type=\"vbar\" x=\"x\" y=\"y\" percent3d=\"0\" /><S type=\"line\""), std::string::npos) << two;
}

TEST_F(ChartsReport, CategoriesJoinByIdxAndLegendAndTitles) {
  // Values out of order, one without a category, a duplicate category idx (the first wins).
  const String ser =
      u"<c:ser><c:cat><c:strRef><c:strCache><c:pt idx=\"1\"><c:v>B &amp; C</c:v></c:pt><c:pt idx=\"0\"><c:v>A</c:v>"
      u"</c:pt><c:pt idx=\"0\"><c:v>dup</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>"
      u"<c:pt idx=\"1\"><c:v>2</c:v></c:pt><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"9\"><c:v>3</c:v></c:pt>"
      u"</c:numCache></c:numRef></c:val></c:ser>";
  const String title = u"<c:title><c:tx><c:rich><a:p><a:r><a:t>{{x}} {{{y}}}</a:t></a:r></a:p></c:rich></c:tx></c:title>";
  // The title of c:catAx becomes x-name, and the legend position tr becomes top.
  const std::string m = Markup(ChartPart(u"<c:lineChart>" + ser + u"</c:lineChart><c:catAx>" + title + u"</c:catAx>",
                                         u"<c:legend><c:legendPos val=\"tr\"/></c:legend>"));
  EXPECT_NE(m.find("<R x=\"B &amp; C\" y=\"2\" /><R x=\"A\" y=\"1\" /><R x=\"\" y=\"3\" />"), std::string::npos) << m;
  // Adjacent opening braces become character references, so the template pass over the markup
  // finds nothing to expand, while XML decoding later restores them as text; closing braces alone
  // start nothing and stay.
  EXPECT_NE(m.find("<LEGEND position=\"top\" x-name=\"&#123;&#123;x}} &#123;&#123;&#123;y}}}\"/>"), std::string::npos)
      << m;
  EXPECT_EQ(m.find("{{"), std::string::npos);
}

// Categories and values meet by equal "idx" text, whatever the text: numbers written with a
// leading zero, a sign or blanks, numbers far beyond the count of points and words are keys of
// their own; the first category of a key wins.
TEST_F(ChartsReport, CategoriesJoinByTheExactIdxText) {
  const std::pair<const char16_t*, const char16_t*> cats[] = {
      {u"1", u"one"},  {u"01", u"zero-one"}, {u"+2", u"plus-two"}, {u"2", u"two"},   {u"4000000000", u"far"},
      {u"x", u"ex"},   {u"", u"empty"},      {u" 3", u"blank"},    {u"1", u"dup"},   {u"99", u"ninety-nine"}};
  // Each value is paired with the category text it must find. 3 and 98 have no category of exactly
  // that spelling, while " 3" with its blank does.
  const std::pair<const char16_t*, const char16_t*> values[] = {
      {u"01", u"zero-one"}, {u"1", u"one"}, {u"2", u"two"}, {u"+2", u"plus-two"}, {u"4000000000", u"far"},
      {u"3", u""},          {u" 3", u"blank"}, {u"x", u"ex"}, {u"99", u"ninety-nine"}, {u"98", u""}, {u"0", u""}};
  String ser = u"<c:ser><c:cat><c:strRef><c:strCache>";
  for (const auto& [idx, text] : cats) ser += u"<c:pt idx=\"" + String(idx) + u"\"><c:v>" + text + u"</c:v></c:pt>";
  ser += u"<c:pt><c:v>no idx</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>";
  std::string expected = "<ROWDATA>";
  // Input and expectation grow together, so the rows must keep the order of the values and not
  // that of the categories.
  for (const auto& [idx, text] : values) {
    ser += u"<c:pt idx=\"" + String(idx) + u"\"><c:v>5</c:v></c:pt>";
    expected += "<R x=\"" + U8(text) + "\" y=\"5\" />";
  }
  ser += u"<c:pt><c:v>6</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
  expected += "<R x=\"empty\" y=\"6\" /></ROWDATA>";
  const std::string m = Markup(ChartPart(u"<c:lineChart>" + ser + u"</c:lineChart>"));
  EXPECT_NE(m.find(expected), std::string::npos) << m;
}

TEST_F(ChartsReport, DocumentTextIsNeverExpandedAndColoursStayInTheirPlace) {
  // After XML decoding the colour value holds a quote, a template tag, a closing COLOR tag and a
  // report-objects tag, each of which would change the markup if copied as it is.
  const String hostile = u"<c:spPr><a:solidFill><a:srgbClr val=\"&quot;{{x}}&lt;/COLOR&gt;&lt;report-objects&gt;\"/>"
                         u"</a:solidFill></c:spPr>";
  const String ser = Series(u"{{#upper}}n{{/upper}}", {{u"{{x}}", u"1"}, {u"{{{y}}}", u"2"}});
  TOODocument doc;
  THtXMLNode space(ChartPart(u"<c:pieChart>" + ser + u"</c:pieChart>", String(), hostile));
  const std::string markup = U8(doc.ChartMarkup(&space, 300, 200));
  EXPECT_EQ(markup.find("{{"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("<report-objects"), std::string::npos) << markup;
  // An extra closing tag from the colour value would make this 7.
  EXPECT_EQ(CountOf(markup, "</COLOR>"), 6u) << markup;
  const std::string html = U8(doc.ChartAsHTML(&space, 300, 200));
  EXPECT_EQ(html.rfind("<svg", 0), 0u) << html.substr(0, 100);
  // The text shows its braces again after rendering: they were encoded in the markup, not removed
  // or expanded.
  EXPECT_NE(html.find("{{x}}"), std::string::npos) << html;
  EXPECT_NE(html.find("{{{y}}}"), std::string::npos) << html;
  EXPECT_EQ(html.find("{{#upper}}N"), std::string::npos);
}

TEST_F(ChartsReport, AChartPartWithoutPlotAreaGivesAnEmptySvgOfTheSize) {
  TOODocument doc;
  // No plot area means there is no data to draw, yet the requested size is still kept.
  THtXMLNode space(u"<c:chartSpace xmlns:c=\"c\"><c:chart/></c:chartSpace>");
  const std::string html = U8(doc.ChartAsHTML(&space, 320, 240));
  EXPECT_EQ(html.rfind("<svg", 0), 0u) << html;
  EXPECT_NE(html.find("width=\"320\""), std::string::npos) << html;
  EXPECT_NE(html.find("height=\"240\""), std::string::npos) << html;
}

TEST_F(ChartsReport, LargeCachesStayLinear) {
  String cats, vals;
  // A scan of the categories for each value would need about 50,000 steps on average, 5 billion in
  // total, so a slow join shows as a test that hardly ends; no time is measured. The descending
  // idx also rules out taking idx as the position.
  const int n = 100000;
  for (int i = n - 1; i >= 0; --i) {
    cats += u"<c:pt idx=\"" + rtl::IntToStr(i) + u"\"><c:v>c" + rtl::IntToStr(i) + u"</c:v></c:pt>";
    vals += u"<c:pt idx=\"" + rtl::IntToStr(i) + u"\"><c:v>" + rtl::IntToStr(i) + u"</c:v></c:pt>";
  }
  TOODocument doc;
  THtXMLNode space(ChartPart(u"<c:barChart><c:ser><c:cat><c:strRef><c:strCache>" + cats +
                             u"</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>" + vals +
                             u"</c:numCache></c:numRef></c:val></c:ser></c:barChart>"));
  const std::string m = U8(doc.ChartMarkup(&space, 640, 480));
  EXPECT_EQ(CountOf(m, "<R "), size_t(n));
  EXPECT_NE(m.find("<R x=\"c99999\" y=\"99999\" />"), std::string::npos);
}

TEST_F(ChartsReport, ManyGroupsDrawWithinABudget) {
  String points;
  for (int i = 0; i < 100; ++i)
    points += u"<c:pt idx=\"" + rtl::IntToStr(i) + u"\"><c:v>" + rtl::IntToStr(i) + u"</c:v></c:pt>";
  const String group = u"<c:barChart><c:ser><c:val><c:numRef><c:numCache>" + points +
                       u"</c:numCache></c:numRef></c:val></c:ser></c:barChart>";
  String plot;
  for (int i = 0; i < 1000; ++i) plot += group;
  TOODocument doc;
  THtXMLNode space(ChartPart(plot));
  const std::string m = U8(doc.ChartMarkup(&space, 640, 480));
  // Every row is kept; the series elements stop where groups times rows reach 400,000.
  EXPECT_EQ(CountOf(m, "<R "), 100000u);
  // 1000 groups of 100 points give 100,000 rows shared by every series element, so 4 elements
  // already reach 4 * 100,000 = 400,000.
  EXPECT_EQ(CountOf(m, "<S "), 4u);
  THtXMLNode two(ChartPart(group + group));
  EXPECT_EQ(CountOf(U8(doc.ChartMarkup(&two, 640, 480)), "<S "), 2u);
}

// Every chart part of the corpus packages converts to one svg.
TEST_F(ChartsReport, CorpusChartPartsConvertToOneSvgEach) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int32_t charts = 0;
  for (const char* folder : {"pptx", "xlsx", "docx"}) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      TOODocument doc;
      try {
        doc.LoadFromBytes(TBytes(bytes.begin(), bytes.end()));
      } catch (const rtl::Exception&) {
        continue;  // encrypted or not a package
      }
      if (!doc.FZip) continue;
      // The theme is loaded in a pass of its own, because chart colours may refer to it and the
      // archive can list charts first; the first theme found is kept.
      for (int32_t i = 0; i < doc.FZip->FileCount(); ++i) {
        const std::string name = U8(doc.FZip->FileName(i));
        if (name.find("theme/theme1.xml") != std::string::npos && !doc.FThemePart)
          doc.FThemePart = doc.LoadXML(doc.FZip->FileName(i));
      }
      for (int32_t i = 0; i < doc.FZip->FileCount(); ++i) {
        const std::string name = U8(doc.FZip->FileName(i));
        const size_t at = name.rfind("/charts/chart");
        // Only digits may stand between "/charts/chart" and ".xml". at + 13 is just behind the
        // first part: in ppt/charts/chart12.xml the digits start at 16 and the first other
        // character is the dot at 18, which is 22 - 4.
        if (at == std::string::npos || name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0 ||
            name.find_first_not_of("0123456789", at + 13) != name.size() - 4)
          continue;
        std::unique_ptr<THtXMLNode> part = doc.LoadXML(doc.FZip->FileName(i));
        const String out = doc.ChartAsHTML(part.get(), 640, 480);
        const std::string html = U8(out);
        EXPECT_EQ(html.rfind("<svg", 0), 0u) << e.path() << " " << name;
        EXPECT_EQ(CountOf(html, "<svg"), 1u) << e.path() << " " << name;
        THtmlNode parsed;
        parsed.Parse(out);
        EXPECT_NE(parsed.FindNode(u"svg"), nullptr);
        ++charts;
      }
    }
  }
  // Guards against a corpus in which no chart was found and the loop checked nothing.
  EXPECT_GE(charts, 2);
}

}  // namespace
}  // namespace qv
