// Chart parts to chart markup: the plot area's chart groups with their series caches, the legend
// position, the axis titles, the theme's accent colours and the chart-space fill. Every text of
// the part reaches the markup escaped, with its braces as character references, so the report's
// template pass never expands document text.
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

std::atomic<TChartMarkupRenderer> ChartRenderer{nullptr};

// Series elements times rows that a chart draws at most (beyond the first series element).
constexpr size_t MaxDrawnGroupRows = 400000;

size_t CountRows(const String& Rows) {
  size_t n = 0;
  for (size_t at = Rows.find(u"<R "); at != String::npos; at = Rows.find(u"<R ", at + 3)) ++n;
  return n;
}

// Text for an attribute value of the markup.
String MarkupAttr(const String& S) {
  const String e = EscapeAttributeValue(S);
  if (e.find(u'{') == String::npos) return e;
  return rtl::StringReplaceAll(e, u"{", u"&#123;");
}

// The same appended to Out; a text that needs no escape is copied as it stands.
void AppendMarkupAttr(String& Out, const String& S) {
  if (S.find(u'{') == String::npos && AttributeEscapeLength(S) == 0) Out += S;
  else Out += MarkupAttr(S);
}

// Text for element content of the markup.
String MarkupText(const String& S) {
  const String e = EscapeHTMLText(S);
  if (e.find(u'{') == String::npos) return e;
  return rtl::StringReplaceAll(e, u"{", u"&#123;");
}

THtXMLNode* Path(THtXMLNode* Node, const char16_t* P) { return Node ? Node->NodebyName(P) : nullptr; }

THtXMLNode* FirstElement(THtXMLNode* Node) {
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && !c->Tag().empty()) return c;
  return nullptr;
}

// The text of a point's value element appended to Out as markup attribute text; the element's
// own text is read in place when it has no children (as chart parts write it).
void AppendPointText(String& Out, THtXMLNode* Pt) {
  THtXMLNode* v = FirstElement(Pt);
  if (!v) return;
  if (v->GetCount() == 0 && v->ClassType() == &THtXMLNode::ClassRef) AppendMarkupAttr(Out, v->Content());
  else AppendMarkupAttr(Out, v->TextContent());
}

// The "idx" of a point, read in place; empty when it has none.
const String& PointIndex(THtXMLNode* Pt) {
  static const String none;
  int32_t k;
  THtAttributes* a = Pt->Attributes();
  return a && a->Find(u"idx", k) ? a->GetValue(k) : none;
}

// The category texts of a series by the text of their "idx". An "idx" written as a plain decimal
// number (no sign, no leading zero) below a bound taken from the number of categories has a slot
// of its own, as spreadsheet programs write them; any other text is looked up by hash. Two texts
// are the same key exactly when they are equal, as before.
class TCategoryTexts {
 public:
  explicit TCategoryTexts(size_t Count) : FLimit(Count * 2 + 16) {}
  // The text to fill for Key, or nullptr when Key already has one (the first point wins).
  String* Add(const String& Key) {
    const int64_t k = Slot(Key);
    if (k < 0) {
      auto [at, added] = FOther.try_emplace(Key);
      return added ? &at->second : nullptr;
    }
    if (size_t(k) >= FTexts.size()) {
      FTexts.resize(size_t(k) + 1);
      FFilled.resize(size_t(k) + 1, 0);
    }
    if (FFilled[size_t(k)]) return nullptr;
    FFilled[size_t(k)] = 1;
    return &FTexts[size_t(k)];
  }
  const String* Find(const String& Key) const {
    const int64_t k = Slot(Key);
    if (k < 0) {
      auto at = FOther.find(Key);
      return at == FOther.end() ? nullptr : &at->second;
    }
    return size_t(k) < FFilled.size() && FFilled[size_t(k)] ? &FTexts[size_t(k)] : nullptr;
  }

 private:
  int64_t Slot(const String& Key) const {
    if (Key.empty() || Key.size() > 9 || (Key[0] == u'0' && Key.size() > 1)) return -1;
    int64_t v = 0;
    for (Char c : Key) {
      if (c < u'0' || c > u'9') return -1;
      v = v * 10 + (c - u'0');
    }
    return size_t(v) < FLimit ? v : -1;
  }
  size_t FLimit;
  std::vector<String> FTexts;
  std::vector<uint8_t> FFilled;
  std::unordered_map<String, String> FOther;
};

// The rows of one series: one "R" per value point, its category found by the point's "idx".
void ChartSeriesRowstoXML(String& Rows, THtXMLNode* Series, bool Stacked) {
  THtXMLNode* nameNode = Path(Series, u"c:tx/c:strRef/c:strCache/c:pt/c:v");
  const String name = nameNode ? MarkupAttr(nameNode->TextContent()) : String();
  // Scatter-like groups (bubbles) keep their points as x and y values instead.
  const bool xy = !Series->NodebyName(u"c:val") && Series->NodebyName(u"c:yVal");
  THtXMLNode* cats = Path(Series, xy ? u"c:xVal/c:strRef/c:strCache" : u"c:cat/c:strRef/c:strCache");
  if (!cats) cats = Path(Series, xy ? u"c:xVal/c:numRef/c:numCache" : u"c:cat/c:numRef/c:numCache");
  // Each category text is escaped once, however many values name its idx.
  TCategoryTexts categories(cats ? size_t(cats->GetCount()) : 0);
  if (cats) {
    for (int32_t i = 0, n = cats->GetCount(); i < n; ++i)
      if (THtXMLNode* pt = cats->GetNode(i); pt && pt->Tag() == u"c:pt")
        if (String* text = categories.Add(PointIndex(pt))) AppendPointText(*text, pt);
  }
  THtXMLNode* values = Path(Series, xy ? u"c:yVal/c:numRef/c:numCache" : u"c:val/c:numRef/c:numCache");
  if (!values) return;
  for (int32_t i = 0, n = values->GetCount(); i < n; ++i) {
    THtXMLNode* pt = values->GetNode(i);
    if (!pt || pt->Tag() != u"c:pt") continue;
    const String* cat = categories.Find(PointIndex(pt));
    Rows += u"<R x=\"";
    if (cat) Rows += *cat;
    Rows += u"\" y=\"";
    AppendPointText(Rows, pt);
    Rows += u"\" ";
    if (Stacked) Rows.append(u" s=\"").append(name).append(u"\"");
    Rows += u"/>";
  }
}

// The "S" element of one chart group; the rows of its series go to Rows.
String ChartSeriestoXML(String& Rows, THtXMLNode* ChartGroup, const String& ChartType, const String& Percent3d) {
  const int32_t depth = rtl::StrToIntDef(Percent3d, 0);
  String s = u"<S type=\"" + ChartType + u"\" x=\"x\" y=\"y\" percent3d=\"" + rtl::IntToStr(depth) + u"\" ";
  THtXMLNode* grouping = ChartGroup->NodebyName(u"c:grouping");
  const bool stacked = grouping && grouping->GetAttribute(u"val") == u"stacked";
  if (stacked) s += u" stack=\"s\" ";
  s += u"/>";
  for (int32_t i = 0, n = ChartGroup->GetCount(); i < n; ++i)
    if (THtXMLNode* ser = ChartGroup->GetNode(i); ser && ser->Tag() == u"c:ser") ChartSeriesRowstoXML(Rows, ser, stacked);
  return s;
}

// The chart type and the 3-D depth text of a plot-area child; false for the children not drawn.
bool ChartGroupType(THtXMLNode* Group, String& Type, String& Percent3d) {
  static const std::unordered_map<String, std::pair<const char16_t*, const char16_t*>> types = {
      {u"c:areaChart", {u"area", u""}}, {u"c:area3DChart", {u"area", u"20"}},  {u"c:barChart", {u"vbar", u""}},
      {u"c:bar3DChart", {u"vbar", u"20"}}, {u"c:bubbleChart", {u"bubble", u""}}, {u"c:lineChart", {u"line", u""}},
      {u"c:line3DChart", {u"line", u"20"}}, {u"c:pieChart", {u"pie", u""}},      {u"c:ofPieChart", {u"pie", u""}},
      {u"c:pie3DChart", {u"pie", u"20"}}};
  auto it = types.find(Group->Tag());
  if (it == types.end()) return false;
  Type = it->second.first;
  Percent3d = it->second.second;
  // Bars run sideways when the group says so; the bar type draws both directions.
  if (Type == u"vbar")
    if (THtXMLNode* dir = Group->NodebyName(u"c:barDir"); dir && dir->GetAttribute(u"val") == u"bar") Type = u"bar";
  return true;
}

}  // namespace

void SetChartMarkupRenderer(TChartMarkupRenderer Renderer) { ChartRenderer.store(Renderer); }

String TOODocument::ChartMarkup(THtXMLNode* ChartSpace, int32_t Width, int32_t Height) {
  String m = u"<chart width=\"" + rtl::IntToStr(Width) + u"\" height=\"" + rtl::IntToStr(Height) + u"\"";
  if (THtXMLNode* fill = Path(ChartSpace, u"c:spPr/a:solidFill"))
    m += u" style=\"background:" + MarkupAttr(ColorfromNode(fill, String(), false, false)) + u"\"";
  m += u"><COLORS>";
  for (int32_t i = 1; i <= 6; ++i) m += u"<COLOR>" + MarkupText(SchemeColor(u"accent" + rtl::IntToStr(i))) + u"</COLOR>";
  m += u"</COLORS><SERIES>";
  String rows;
  std::vector<String> groups;
  if (THtXMLNode* plot = Path(ChartSpace, u"c:chart/c:plotArea")) {
    String type, percent3d;
    for (int32_t i = 0, n = plot->GetCount(); i < n; ++i)
      if (THtXMLNode* g = plot->GetNode(i); g && ChartGroupType(g, type, percent3d))
        groups.push_back(ChartSeriestoXML(rows, g, type, percent3d));
  }
  // Every series element draws every row, so the drawing grows with groups times rows. Past a
  // budget the later groups are left out; their rows stay and are drawn by the groups before.
  const size_t rowCount = CountRows(rows);
  const size_t keep = std::max<size_t>(1, MaxDrawnGroupRows / std::max<size_t>(1, rowCount));
  for (size_t i = 0; i < groups.size() && i < keep; ++i) m += groups[i];
  m += u"</SERIES><LEGEND";
  if (THtXMLNode* pos = Path(ChartSpace, u"c:chart/c:legend/c:legendPos")) {
    const String v = pos->GetAttribute(u"val");
    if (v == u"r") m += u" position=\"right\"";
    else if (v == u"l") m += u" position=\"left\"";
    else if (v == u"t" || v == u"tr") m += u" position=\"top\"";
    else if (v == u"b") m += u" position=\"bottom\"";
  }
  // The category axis is the chart's x axis and the value axis its y axis: each title goes to the
  // name the axis drawing places at that axis (below a column chart's categories, beside a
  // horizontal bar chart's).
  const std::pair<const char16_t*, const char16_t*> axes[] = {{u"c:chart/c:plotArea/c:catAx/c:title/c:tx", u"x"},
                                                              {u"c:chart/c:plotArea/c:valAx/c:title/c:tx", u"y"}};
  for (const auto& [path, axis] : axes)
    if (THtXMLNode* tx = Path(ChartSpace, path)) {
      m += u" " + String(axis) + u"-name=\"" + MarkupAttr(tx->TextContent()) + u"\"";
      if (THtXMLNode* fill = tx->NodebyName(u"c:rich/a:p/a:pPr/a:defRPr/a:solidFill"))
        m += u" " + String(axis) + u"-color=\"" + MarkupAttr(ColorfromNode(fill, String(), false, false)) + u"\"";
    }
  m += u"/><ROWDATA>" + rows + u"</ROWDATA></chart>";
  return m;
}

String TOODocument::ChartAsHTML(THtXMLNode* ChartSpace, int32_t Width, int32_t Height) {
  const String markup = ChartMarkup(ChartSpace, Width, Height);
  TChartMarkupRenderer render = ChartRenderer.load();
  return render ? render(markup) : String();
}

}  // namespace qv
