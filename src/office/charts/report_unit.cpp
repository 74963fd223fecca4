#include "office/charts/report_unit.h"

#include <algorithm>
#include <mutex>

#include "office/charts/bar_chart.h"
#include "office/charts/chart_picture_text.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_types.h"
#include "office/charts/line_chart.h"
#include "office/charts/map_chart.h"
#include "office/charts/pie_chart.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The elements of reports that draw no more than their content here: data-packet tables and
// bar and QR codes come with a data side the converted documents never have.
class THtDataPacketElement : public THtmlNode {
  QV_NODE_CLASS(THtDataPacketElement)
  THtDataPacketElement() = default;
};
class THtBarcodeElement : public THtmlNode {
  QV_NODE_CLASS(THtBarcodeElement)
  THtBarcodeElement() = default;
};
class THtQRCodeElement : public THtmlNode {
  QV_NODE_CLASS(THtQRCodeElement)
  THtQRCodeElement() = default;
};

std::mutex& UnitLock() {
  static std::mutex m;
  return m;
}
int32_t UnitCount = 0;

// Chart markup to the HTML the report document makes of it.
String RenderChartMarkup(const String& Markup) {
  String out;
  if (RenderPlainChartMarkup(Markup, out)) return out;
  auto doc = THtReportDocument::CreatefromString(Markup);
  return doc->Render();
}

bool StartsWithAt(const String& S, size_t At, StringView What) { return S.compare(At, What.size(), What) == 0; }

// Whether Markup has the shape chart parts give: it starts with the chart's start tag and ends
// with its end tag, every tag between is one of the markup's elements, and text stands only in
// the colours. Such markup needs no template pass (no "{{"), holds no report element but the
// one chart and no declaration, comment, query or interactive chart; a report document would
// read it into the same chart element and rows as the processor's XML reader does.
bool IsPlainChartMarkup(const String& Markup) {
  static const StringView inner[] = {u"COLORS", u"COLOR", u"SERIES", u"S", u"LEGEND", u"ROWDATA", u"R"};
  if (!StartsWithAt(Markup, 0, u"<chart ") || Markup.size() < 16 ||
      !StartsWithAt(Markup, Markup.size() - 8, u"</chart>") || Markup.find(u"{{") != String::npos)
    return false;
  size_t charts = 0;
  bool inColor = false;
  for (size_t at = Markup.find(u'<'); at != String::npos;) {
    const size_t nameAt = at + 1 + (at + 1 < Markup.size() && Markup[at + 1] == u'/');
    size_t end = nameAt;
    while (end < Markup.size() && ((Markup[end] >= u'A' && Markup[end] <= u'Z') || (Markup[end] >= u'a' && Markup[end] <= u'z')))
      ++end;
    const StringView name(Markup.data() + nameAt, end - nameAt);
    if (end >= Markup.size() || (Markup[end] != u' ' && Markup[end] != u'>' && Markup[end] != u'/')) return false;
    bool known = name == u"chart";
    if (known && nameAt == at + 1 && ++charts > 1) return false;
    for (StringView n : inner) known = known || name == n;
    if (!known) return false;
    const bool endTag = nameAt != at + 1;
    inColor = name == u"COLOR" && !endTag;
    const size_t close = Markup.find(u'>', end);
    if (close == String::npos) return false;
    // Attribute values of the markup never hold '<' or '>' (they are escaped), so the tag ends here.
    at = close + 1;
    if (at >= Markup.size()) break;
    if (Markup[at] != u'<') {
      if (!inColor) return false;
      at = Markup.find(u'<', at);
      if (at == String::npos) return false;
    }
  }
  return charts == 1 && StringView(Markup).substr(0, Markup.find(u'>')).find(u"active") == StringView::npos;
}

}  // namespace

bool RenderPlainChartMarkup(const String& Markup, String& Out) {
  if (!IsPlainChartMarkup(Markup)) return false;
  String picture;
  {
    THtChartProcessor p;
    p.Parse(nullptr, Markup);
    picture = p.GenerateHTML();
  }
  String written;
  if (AppendPictureAsWritten(picture, written)) {
    Out = std::move(written);
    return true;
  }
  // A picture of another shape comes out as the report's reader and writer give it.
  THtmlNode holder;
  auto* node = static_cast<THtmlNode*>(holder.AddChild(&THtmlNode::ClassRef));
  node->SetOuterHTML(picture);
  Out = node->GetOuterHTML();
  return true;
}

QV_DEFINE_NODE_CLASS(THtDataPacketElement, THtmlNode)
QV_DEFINE_NODE_CLASS(THtBarcodeElement, THtmlNode)
QV_DEFINE_NODE_CLASS(THtQRCodeElement, THtmlNode)

void InitializeReportUnit() {
  std::lock_guard<std::mutex> g(UnitLock());
  if (UnitCount++ > 0) return;
  RegisterReportElementClass(u"datapacket", &THtDataPacketElement::ClassRef);
  RegisterReportElementClass(u"chart", &TChartElement::ClassRef);
  RegisterReportElementClass(u"barcode", &THtBarcodeElement::ClassRef);
  RegisterReportElementClass(u"qrcode", &THtQRCodeElement::ClassRef);
  for (const char16_t* name : {u"xml", u"json"})
    RegisterDataAdapter(name, [](const String& P) { return std::make_unique<THtXMLAdapter>(P); });
  // The script host's entries ("runhtreport", the transformer and report classes,
  // "HSBtoRGBColor") belong to a host that runs scripts; the program has none, so interactive
  // charts' handlers stay inert. The functions themselves are RunHtReport and HSBtoRGBColor
  // (foundation).
  RegisterChartType(u"pie", &PieChartClass(), u"Pie");
  RegisterChartType(u"donut", &PieChartClass(), u"Donut");
  RegisterChartType(u"bar", &BarChartClass(), u"Bar");
  RegisterChartType(u"vbar", &BarChartClass(), u"Vertical bar");
  RegisterChartType(u"line", &LineChartClass(), u"Line");
  RegisterChartType(u"area", &LineChartClass(), u"Area");
  RegisterChartType(u"scatter", &LineChartClass(), u"Scatter");
  RegisterChartType(u"linescatter", &LineChartClass(), u"Line scatter");
  RegisterChartType(u"bubble", &LineChartClass(), u"Bubble");
  RegisterChartType(u"map", &MapChartClass(), u"Map");
  ReportDocumentClass = &THtReportDocument::ClassRef;
  SetChartMarkupRenderer(&RenderChartMarkup);
}

void FinalizeReportUnit() {
  std::lock_guard<std::mutex> g(UnitLock());
  if (UnitCount <= 0 || --UnitCount > 0) return;
  ClearReportElementClasses();
  ClearDataAdapters();
  ClearChartTypes();
  SetChartMarkupRenderer(nullptr);
  ReportDocumentClass = nullptr;
}

std::unique_ptr<THtXMLNode> FindChartMarkup(THtNode* Node, THtNode*& SVG) {
  SVG = nullptr;
  if (!Node) return nullptr;
  auto isSvg = [](const THtNode* n) { return n && rtl::AsciiLowerCase(n->Tag()) == u"svg"; };
  THtNode* s = isSvg(Node) ? Node : Node->UpTo(u"svg");
  for (THtNode* n = Node; !s && n; n = n->Parent())
    if (isSvg(n->NextSibling())) s = n->NextSibling();
  if (!s) return nullptr;
  SVG = s;
  THtNode* x = s->NodebyName(u"xchart");
  if (!x || x->GetCount() == 0) return nullptr;
  const String text = DecodeEmbeddedChartMarkup(x->THtNode::GetNode(0)->Content());
  return std::make_unique<THtXMLNode>(text);
}

void RenderChartElement(THtNode*& Element, THtXMLNode* ChartNode) {
  auto* e = dynamic_cast<THtmlNode*>(Element);
  if (!e || !ChartNode) return;
  const String text = ChartNode->Code();
  String picture;
  {
    THtChartProcessor p;
    p.Element = ChartNode;
    p.Parse(ChartNode, text);
    picture = p.GenerateHTML();
  }
  if (!text.empty()) {
    const size_t end = picture.rfind(u"</svg>");
    if (end != String::npos)
      picture.replace(end, 6, String(ChartEmbedStart) + EncodeEmbeddedChartMarkup(text) + ChartEmbedEnd);
  }
  e->SetOuterHTML(picture);
  if (!text.empty()) {
    THtNode* svg = rtl::AsciiLowerCase(e->Tag()) == u"svg" ? e : e->NodebyName(u"svg");
    if (svg) svg->SetAttribute(u"onresize", u"THtChartTransformer.Resize(this)");
  }
}

bool ReportVariable(THtReportDocument& Document, const String& Name, String& Res) {
  if (THtXMLNode* v = Document.Variable(rtl::LowerCase(Name))) {
    Res = v->Code();
    return true;
  }
  THtXMLNode* c = Document.ReportContext.get();
  const String upper = rtl::UpperCase(Name);
  Res = c->HasAttribute(upper) ? c->GetAttribute(upper) : c->GetAttribute(rtl::LowerCase(Name));
  return true;
}

void AddReportObject(THtReportDocument& Document, THtXMLNode* Obj) {
  if (Obj) Document.ReportObjects.emplace_back(Obj);
}

String RunHtReport(const String& Report, const String& Params) {
  auto doc = THtReportDocument::CreatefromString(Report);
  if (!Params.empty()) {
    THtXMLNode params(Params);
    doc->ReportContext->Assign(&params);
  }
  return doc->Render();
}

String FloatToStrDot(double V) {
  String s = rtl::FloatToStr(V);
  for (Char& c : s)
    if (c == u',') c = u'.';
  return s;
}

}  // namespace qv
