// The chart processor: one "chart" element of the chart markup (chart_markup.h) becomes one
// "svg" element. THtChartProcessor reads the markup as XML, loads the data rows (chart_rows.h),
// measures the value ranges (chart_ranges.h), sizes the picture, writes the svg frame, builds
// the colour tables (chart_colors.h), places the legend and hands every visible series to the
// chart type registered under its "type" (chart_types.h), which appends its drawing to the
// processor's SVG writer. The processor is the one context object of every chart routine: they
// read and write its fields rather than pass values around.
//
// TChartElement is the node class of the "chart" tag in report documents: writing the element
// the first time replaces it by its picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/svg_writer.h"
#include "css/css_keyword_enums.h"
#include "markup/html_node.h"
#include "markup/xml_node.h"
#include "office/charts/chart_markup.h"
#include "office/charts/script_expression.h"
#include "rtl/exceptions.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class THtFontCollection;
class THtFont;

// The errors of report documents and their data.
RTL_DECLARE_EXCEPTION(EHtReportException, rtl::Exception)
inline constexpr const char16_t* SNoSQLAdapter = u"No SQL adapter available";
inline constexpr const char16_t* SDefaultCanvasClassNotSet = u"Default canvas class is not set";

// The class of report documents. The report unit sets it; a chart whose tree's root is of this
// class (or a descendant) takes "sql" rows from a data adapter rather than from "rows".
extern THtNodeClass ReportDocumentClass;
bool IsReportDocument(const THtNode* Node);

enum TLegendPosition : uint8_t { lpNone, lpLeft, lpRight, lpTop, lpBottom };
// A "position" that names no placement: stored as it comes, it places nothing.
inline constexpr TLegendPosition lpUnknown = TLegendPosition(0xFF);

struct THtChartLegend {
  TLegendPosition Position = lpNone;
  THtXMLNode* Node = nullptr;  // the "legend" element of the markup; not owned
  TRectF R;                    // the legend's box in chart pixels
  int32_t Cols = 0;
  int32_t Lines = 0;
  int32_t Count = 0;
  int32_t ItemWidth = 0;
  int32_t ItemHeight = 0;
  int32_t ValueWidth = 0;
  bool Visible = false;
};

// One category of the stacked values: its lowest value at or below 0, highest above 0, the sums
// of the positive and the negative values, and the sum of the squared error values.
struct TStackValues {
  String xvalue;
  double miny = 0, maxy = 0, sumpy = 0, summy = 0, errorvalue = 0;
};

// One stack: its name and the sum of its values.
struct TStackSums {
  String stack;
  double sumx = 0;
};

// An x value of the stack preparation.
struct TXListValue {
  String Name;
  double Sum = 0;
};
using TXList = std::vector<TXListValue>;

class THtChartProcessor {
 public:
  THtChartProcessor();
  ~THtChartProcessor();
  THtChartProcessor(const THtChartProcessor&) = delete;
  THtChartProcessor& operator=(const THtChartProcessor&) = delete;

  // Reads the chart markup: APacket is the chart element (its tree's root is the document),
  // Html its outer markup, which is parsed as XML.
  void Parse(THtNode* APacket, const String& Html);
  // The svg text of the chart.
  String GenerateHTML();
  // A nice scale of the y (x) range: bottom and top are whole multiples of the step. SR is not
  // consulted.
  void GetYScale(THtXMLNode* SR, double& ytop, double& ybottom, double& ystep);
  void GetXScale(THtXMLNode* SR, double& xtop, double& xbottom, double& xstep);
  // True when there is no stack filter or AStackValue is one of its entries.
  bool FilterRecord(const String& AStackValue) const;

  int32_t VisibleSeriesCount() const;
  const String& ValueMarkFormat() const { return FValueMarkFormat.empty() ? FDefaultValueFormat : FValueMarkFormat; }
  const String& XMarkFormat() const { return FXMarkFormat.empty() ? FDefaultValueFormat : FXMarkFormat; }
  const String& YMarkFormat() const { return FYMarkFormat.empty() ? FDefaultValueFormat : FYMarkFormat; }
  const String& LegendFormat() const { return FLegendFormat.empty() ? FDefaultValueFormat : FLegendFormat; }

  // A compiled "=" expression (Text without the "="), kept for the processor's lifetime so that
  // each text is parsed once however many rows read it. Its variables are the current row's.
  TScriptExpression& Expression(const String& Text);
  // The variable lookup of every row expression: the attribute of fScriptVarsNode named as the
  // upper-case form of Name, else the lower-case form; unassigned when neither exists.
  bool RowVariable(const String& Name, rtl::Variant& Value) const;

  // ---- Fields (the chart routines read and write them) ----
  std::unique_ptr<THtXMLNode> SQLPacket;
  bool Stretch = false;
  int32_t StepWidth = 0;
  int32_t MinHeight = 0, MinWidth = 0;
  int32_t XLabelMaxWidth = 0;
  int32_t SeriesCount = 0;
  int32_t SeriesIndex = 0;
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  bool xaxisalignmiddle = false;
  std::vector<TStackValues> StackValues;
  std::vector<TStackSums> StackSums;
  // Indexes of the entries above by their text, kept beside the arrays.
  std::unordered_map<String, int32_t> StackValueIndex, StackSumIndex;
  TRectF DefaultChartRect;
  bool RowsPresent = false;
  String FDefaultValueFormat = ChartDefaultValueFormat;
  String FValueMarkFormat, FXMarkFormat, FYMarkFormat, FLegendFormat;
  THtXMLNode* fScriptVarsNode = nullptr;
  String xfield, yfield, stackfield, hintfield, zfield, efield;
  std::vector<uint32_t> ccolors, ccolors2;
  THtNode* Element = nullptr;
  THtNode* Document = nullptr;
  std::unique_ptr<THtXMLNode> Packet;
  THtXMLNode* Rows = nullptr;    // a child of Packet
  THtXMLNode* Series = nullptr;  // a child of Packet
  int32_t Width = 0, Height = 0;
  uint32_t GridColor = 0;
  TCSSDirection Direction = cdLTR;
  String ValueFormat;
  THtChartLegend Legend;
  // The stack values of the current series: sorted, except for "*" stacks and a "stackorder".
  std::vector<String> StackList;
  // Counts every loading, reordering and folding of the rows, so that what is derived from them
  // is known to still hold while it stands.
  uint32_t RowsVersion = 0;
  // A stack preparation kept for the next one of the same series over the same rows and fields
  // (the legend prepares the stacks before the chart type does): that one takes its lists.
  struct TPreparedStacks {
    bool Kept = false;
    THtXMLNode* Series = nullptr;
    uint32_t RowsVersion = 0;
    String xfield, yfield, stackfield;
    std::vector<String> StackList;
    TXList XList;
  } PreparedStacks;
  // The rendering's SVG text; chart types append to it.
  THtSVGWriter SVG;
  TRectF AxesRect;
  bool IsActive = false, IsSidebySide = false, Is3d = false;
  std::vector<String> StackFilterList;  // sorted

  // The regular and bold legend fonts at the chart's "fontsize" (measuring only).
  THtFont* LegendFont(bool Bold);
  // The measured width of a text in a legend font, to the nearest whole number.
  int32_t MeasureLegendText(const String& Text, bool Bold);

 private:
  std::unordered_map<String, std::unique_ptr<TScriptExpression>> FExpressions;
  THtFontCollection* FFonts = nullptr;
  THtFont* FLegendFonts[2] = {nullptr, nullptr};
};

// Builds the chart's StackList, a new list of its x values with their sums, and (with
// ValuesOnly) the y range of one series.
void PrepareStacks(THtChartProcessor& Chart, TXList& XList, THtXMLNode* Series, bool ValuesOnly);
// Keeps XList, just made by PrepareStacks(Chart, XList, Series, false), for the next preparation
// of the same series, when its fields are plain attributes and no order is evaluated.
void KeepPreparedStacks(THtChartProcessor& Chart, TXList&& XList, THtXMLNode* Series);
// The width of one legend item in pixels; Names are the item texts, or null for the rows' x texts.
int32_t LegendItemWidth(THtChartProcessor& Chart, THtXMLNode* Series, const std::vector<String>* Names);

// The user-interface text of a word: the word itself while no translation table is loaded.
String TranslateText(const String& Text);

class TChartElement : public THtmlNode {
  QV_NODE_CLASS(TChartElement)
  TChartElement() = default;
  // On the first call, when the tag is "chart" (any case), replaces the element by its picture;
  // then writes the element as any node does.
  void FastInnerHTML(TFastString& FS) override;
  // Replaces the element's content by the chart picture (an element inside a "datapacket" and
  // one without "sql" or "rowdata" stay as they are).
  virtual void CreateChart();

  bool Processed = false;
  THtChartProcessor* Processor = nullptr;  // the processor of the current rendering
  // The picture as written, for a chart at the top of its document whose picture has the plain
  // shape of chart_picture_text.h: written in place of the element without reading it into nodes.
  String PictureText;
};

}  // namespace qv
