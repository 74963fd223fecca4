#include <algorithm>
#include <memory>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "office/charts/chart_picture_text.h"
#include "office/charts/chart_processor.h"
#include "office/charts/chart_types.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TChartElement, THtmlNode)

THtNodeClass ReportDocumentClass = nullptr;

bool IsReportDocument(const THtNode* Node) {
  return Node && ReportDocumentClass && Node->ClassType()->InheritsFrom(ReportDocumentClass);
}

String TranslateText(const String& Text) { return Text; }

namespace {

bool TagIs(const THtNode* Node, const char16_t* Lower) { return rtl::AsciiLowerCase(Node->Tag()) == Lower; }

THtNode* ChildByTag(const THtNode* Node, const char16_t* Lower) {
  for (THtNode* c = Node->GetCount() > 0 ? Node->THtNode::GetNode(0) : nullptr; c; c = c->NextSibling())
    if (TagIs(c, Lower)) return c;
  return nullptr;
}

// The menu of an interactive chart: the chart types, then the legend positions.
String ChartMenu() {
  String m = u"<div class=\"chartmenubutton\"><span style=\"font-size: 16pt\">&#9881;</span><div class=\"chartmenu\">"
             u"<div class=\"chartmenu-item\">";
  m += TranslateText(u"Type") + u"<div class=\"chartsubmenu\">";
  for (const THtChartTypeContainer* e : ChartTypeEntries())
    m += u"<div class=\"chartmenu-item\" onclick=\"THtChartTransformer.SetType(this, '" + EscapeAttributeValue(e->Name) +
         u"')\">" + EscapeAttributeValue(TranslateText(e->Title)) + u"</div>";
  m += u"</div></div><div class=\"chartmenu-item\">" + TranslateText(u"Legend") + u"<div class=\"chartsubmenu\">";
  const char16_t* const positions[][2] = {{u"right", u"Right"}, {u"bottom", u"Bottom"}, {u"left", u"Left"}, {u"top", u"Top"}};
  for (size_t i = 0; i < 4; ++i) {
    m += u"<div class=\"chartmenu-item\" onclick=\"THtChartTransformer.SetLegendPos(this, '" + String(positions[i][0]) +
         u"')\">" + TranslateText(positions[i][1]);
    if (i < 3) m += u"</div>";
  }
  m += u"</div></div></div></div></div>";
  return m;
}

THtNode* FindSVG(THtNode* Node) {
  for (THtNode* n = Node; n; n = n->NextNode()) {
    if (n != Node && !n->HasAsParent(Node)) break;
    if (TagIs(n, u"svg")) return n;
  }
  return nullptr;
}

// Clears the processor pointer of the element when the rendering ends, however it ends.
struct TProcessorScope {
  TChartElement& E;
  ~TProcessorScope() { E.Processor = nullptr; }
};

}  // namespace

void TChartElement::FastInnerHTML(TFastString& FS) {
  if (!Processed) {
    Processed = true;
    if (TagIs(this, u"chart")) CreateChart();
  }
  if (!PictureText.empty()) {
    FS.Add(PictureText);
    return;
  }
  THtmlNode::FastInnerHTML(FS);
}

void TChartElement::CreateChart() {
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (TagIs(p, u"datapacket")) return;
  if (!ChildByTag(this, u"sql") && !ChildByTag(this, u"rowdata")) return;
  auto processor = std::make_unique<THtChartProcessor>();
  Processor = processor.get();
  TProcessorScope scope{*this};
  processor->Element = this;
  processor->Parse(this, GetOuterHTML());
  const bool active = GetAttribute(u"active") == u"true";
  String saved;
  if (active) {
    THtNode* sql = ChildByTag(this, u"sql");
    if (sql && processor->Rows) {
      sql->SetAttribute(u"rows", processor->Rows->XML());
      sql->DeleteAllChildren();
    }
    SetTag(u"xchart");
    saved = GetOuterHTML();
  }
  SetTag(String());
  String picture = processor->GenerateHTML();
  // A static chart at the top of its document is read back as its picture alone: where the
  // picture has the plain shape the chart types write, its written text comes straight from it.
  if (!active && FParent && FParent->FTag.empty()) {
    TFastString written(int32_t(std::min<size_t>(picture.size() + 1024, 1 << 24)));
    if (AppendPictureAsWritten(picture, written)) {
      PictureText = written.AsString();
      return;
    }
  }
  if (active) {
    size_t end = picture.rfind(u"</svg>");
    if (end != String::npos)
      picture.replace(end, 6, String(ChartEmbedStart) + EncodeEmbeddedChartMarkup(saved) + ChartEmbedEnd);
    picture = u"<div class=\"chart\"> " + ChartMenu() + picture + u"</div>";
  }
  SetOuterHTML(picture);
  if (active)
    if (THtNode* svg = FindSVG(this)) svg->SetAttribute(u"onresize", u"THtChartTransformer.Resize(this)");
}

}  // namespace qv
