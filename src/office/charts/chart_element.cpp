#include <algorithm>
#include <memory>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_elements.h"
#include "markup/html_tree_builder.h"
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

// The chart element as the markup the processor reads, written as the HTML writer writes it
// except that every attribute keeps its value ("x=\"x\"" where the writer would put the bare
// name): the XML reader then builds the tree in one pass, where a bare name would hand the whole
// text to its slower parser, and gives the same tree. False for a subtree of other nodes than
// plain elements and texts, which the caller then writes as any node.
bool WriteMarkup(THtNode* Node, bool Root, TFastString& FS) {
  const THtNodeClass cls = Node->ClassType();
  if (Root ? !cls->InheritsFrom(&THtmlNode::ClassRef) : cls != &THtmlNode::ClassRef) return false;
  const String& tag = Node->Tag();
  if (tag.empty()) {
    if (Node->TagType == htComment || Node->TagType == htDirective || Node->TagType == htCData) return false;
    FS.Add(EscapeHTMLText(Node->Content(), -1));
    return true;
  }
  if (Node->TagType != htIdent || tag == u"style" || tag == u"script" || tag == u"meta" || tag == u"xbody")
    return false;
  FS.AddChar(u'<').Add(tag);
  if (THtAttributes* a = Node->FAttributes)
    for (int32_t i = 0; i < a->Count; ++i) {
      const String& value = a->GetValue(i);
      FS.AddChar(u' ').Add(a->GetName(i)).Add2Char(u'=', u'"');
      if (const int32_t extra = AttributeEscapeLength(value); extra == 0) FS.Add(value);
      else FS.Add(EscapeAttributeValue(value, extra));
      FS.AddChar(u'"');
    }
  const int32_t n = Node->GetCount();
  if (n == 0 && IsVoidTag(tag)) {
    FS.Add(u"/>");
    return true;
  }
  FS.AddChar(u'>');
  for (int32_t i = 0; i < n; ++i)
    if (!WriteMarkup(Node->THtNode::GetNode(i), false, FS)) return false;
  FS.Add(u"</").Add(tag).AddChar(u'>');
  return true;
}

String ElementMarkup(THtmlNode* Element) {
  TFastString fs(65500);
  if (WriteMarkup(Element, true, fs)) return fs.AsString();
  return Element->GetOuterHTML();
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
  processor->Parse(this, ElementMarkup(this));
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
    if (AppendPictureAsWritten(picture, PictureText)) return;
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
