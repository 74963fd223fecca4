// Section markers and the running header and footer blocks of a DOCX body.
#include "formats/word/docx_sections.h"

#include <algorithm>
#include <cmath>

#include "formats/word/docx_document.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "office/office_conversions.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXSectionNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXHeaderFooterNode, TDOCXNode)

namespace {

bool IsReferenceTag(const String& Tag) { return Tag == u"w:headerReference" || Tag == u"w:footerReference"; }

}  // namespace

// The element alone switches the title page on; only a w:val of "0" or "false" switches it off. A
// null section has none.
bool HasTitlePage(THtXMLNode* Section) {
  THtXMLNode* t = Section ? Section->NodebyName(u"w:titlePg") : nullptr;
  if (!t) return false;
  const String v = t->GetAttribute(u"w:val");
  return v != u"0" && v != u"false";
}

// ---- TDOCXSectionNode ----

void TDOCXSectionNode::Parsed() {
  if (TDOCXDocument* d = Document()) ++d->FSectionCount;
}

void TDOCXSectionNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  // A section break ends the lists without interrupting their numbering: items after it open
  // a new list that goes on counting.
  if (d) d->CloseLists(Output, false);
  // The header and footer references are written before FCurrentSection moves on, because they
  // choose their page selector by the section current at that moment.
  ChildrenAsHTML(Output);
  if (!d) return;
  THtXMLNode* s = nullptr;
  if (LeadingSection) {
    s = this;
  } else {
    // A DOCX section's properties stand at its end, so this node closes its own section and
    // announces the next. With three sections, the node at index 0 switches to FSections[1]; the
    // one at index 2 finds no successor and writes no marker. A leading section stands at the
    // start and announces itself.
    auto it = d->FSectionIndex.find(this);
    if (it != d->FSectionIndex.end() && it->second + 1 < d->FSections.size()) s = d->FSections[it->second + 1];
  }
  if (!s) return;
  d->FCurrentSection = s;
  // A side the file gives as nothing, zero, negative or below an inch stays A4's, as on the
  // style sheet's page.
  d->FPageWidth = PageSide(float(d->SectionPageWidth()), kA4Width);
  d->FPageHeight = PageSide(float(d->SectionPageHeight()), kA4Height);
  Output.Add(u"<doc-section");
  THtXMLNode* sz = s->NodebyName(u"w:pgSz");
  const int32_t w = sz ? LengthToPixelsRound(sz->GetAttribute(u"w:w")) : 0;
  const int32_t h = sz ? LengthToPixelsRound(sz->GetAttribute(u"w:h")) : 0;
  // The size is written only when both sides are known; a missing or zero side leaves the
  // attribute out, although FPageWidth and FPageHeight have their fallback.
  if (w != 0 && h != 0) {
    Output.Add(u" size=\"");
    Output.Add(EscapeAttributeValue(PageSizeCSS(float(w), float(h))));
    Output.AddChar(u'"');
  }
  THtXMLNode* mar = s->NodebyName(u"w:pgMar");
  auto margin = [mar](const char16_t* Attr) { return mar ? LengthToPixelsRound(mar->GetAttribute(Attr)) : 0; };
  const int32_t top = margin(u"w:top"), right = margin(u"w:right"), bottom = margin(u"w:bottom"), left = margin(u"w:left");
  Output.Add(u" margins=\"");
  // CSS order, top first. FPageMargins below starts with the left side instead, so the two lists
  // must not be swapped.
  const int32_t sides[4] = {top, right, bottom, left};
  for (int i = 0; i < 4; ++i) {
    if (i) Output.AddChar(u' ');
    Output.Add(int64_t(sides[i]));
    Output.Add(u"px");
  }
  Output.Add(u"\">");
  d->FPageMargins = {float(left), float(top), float(right), float(bottom)};
  const bool titlePage = HasTitlePage(s);
  if (s->FNodes)
    for (THtNode* c : *s->FNodes) {
      if (!IsReferenceTag(c->Tag())) continue;
      const String type = c->GetAttribute(u"w:type");
      // The same test guards TDOCXHeaderFooterNode::AsHTML, so the marker does not refer to a
      // first-page block that is not written.
      if (type == u"first" && !titlePage) continue;
      // "header" and "footer" both have six letters after the "w:" prefix, so one cut serves both
      // tags.
      const String name = c->Tag().substr(2, 6);
      Output.AddChar(u'<');
      Output.Add(name);
      Output.Add(u" ref=\"");
      // The relationship id is also the id of the div the reference node writes, which ties the
      // marker to its block.
      Output.Add(EscapeAttributeValue(c->GetAttribute(u"r:id")));
      Output.AddChar(u'"');
      if (type != u"default") {
        Output.Add(u" style=\"");
        Output.Add(EscapeAttributeValue(u"page:" + type));
        Output.AddChar(u'"');
      }
      Output.Add(u"></");
      Output.Add(name);
      Output.AddChar(u'>');
    }
  Output.Add(u"</doc-section>");
}

// ---- TDOCXHeaderFooterNode ----

TDOCXHeaderFooterNode::~TDOCXHeaderFooterNode() = default;

bool TDOCXHeaderFooterNode::IsHeader() { return Tag() == u"w:headerReference"; }

// A missing or unknown type gives hfpNone, which AsHTML treats like the default type.
THtHeaderFooterPageType TDOCXHeaderFooterNode::PageType() {
  const String t = GetAttribute(u"w:type");
  if (t == u"default") return hfpDefault;
  if (t == u"first") return hfpFirst;
  if (t == u"even") return hfpEven;
  if (t == u"odd") return hfpOdd;
  return hfpNone;
}

String TDOCXHeaderFooterNode::Target() {
  TDOCXDocument* d = Document();
  TOORelations* rels = d ? d->Relations() : nullptr;
  return rels ? rels->Target(GetAttribute(u"r:id")) : String();
}

// Targets are taken relative to the word folder: "header1.xml" gives "word/header1.xml", and its
// relationships are at "word/_rels/header1.xml.rels". An unresolved id stays empty in both, so
// that callers can test for it.
String TDOCXHeaderFooterNode::FileName() {
  const String t = Target();
  return t.empty() ? String() : u"word/" + t;
}

String TDOCXHeaderFooterNode::RelsFileName() {
  const String t = Target();
  return t.empty() ? String() : u"word/_rels/" + t + u".rels";
}

// The part is read on first use and then kept by this node, which owns the tree; callers get a
// borrowed pointer.
THtXMLNode* TDOCXHeaderFooterNode::LoadContent() {
  if (Content) return Content.get();
  TDOCXDocument* d = Document();
  if (!d) return nullptr;
  Content = d->LoadXML(FileName(), &TDOCXNode::ClassRef, d);
  const String rels = RelsFileName();
  // A part without pictures or links often has no relationships file, so the entry is looked up
  // before loading.
  if (!ContentRelations && !rels.empty() && d->EntryIndex(rels) >= 0) LoadRelations();
  return Content.get();
}

// Precondition: the package holds the relationships file. The base path makes targets resolve to
// package paths, as "media/a.png" to "word/media/a.png".
void TDOCXHeaderFooterNode::LoadRelations() {
  TDOCXDocument* d = Document();
  if (!d) return;
  std::unique_ptr<THtXMLNode> n = d->LoadXML(RelsFileName(), &TOORelations::ClassRef);
  ContentRelations.reset(static_cast<TOORelations*>(n.release()));
  ContentRelations->FBasePath = u"word/";
}

void TDOCXHeaderFooterNode::Delete() {
  if (TDOCXDocument* d = Document()) {
    // Both names are resolved through the relationship removed below, so they must be read first.
    const String file = FileName(), rels = RelsFileName();
    if (!file.empty()) d->MarkPartRemoved(file);
    if (!rels.empty()) d->MarkPartRemoved(rels);
    const String id = GetAttribute(u"r:id");
    TOORelations* relations = d->Relations();
    if (relations && !id.empty())
      if (THtNodeList* list = relations->ChildNodeList())
        for (THtNode* c : *list)
          if (c->GetAttribute(u"Id") == id) {
            relations->DeleteChild(c);
            // The list being walked has just changed, so the loop must end here.
            break;
          }
  }
  TDOCXNode::Delete();
}

void TDOCXHeaderFooterNode::AsHTML(TFastString& Output) {
  TDOCXDocument* d = Document();
  auto* section = static_cast<THtXMLNode*>(Parent());
  if (PageType() == hfpFirst && !HasTitlePage(section)) return;
  if (!d) {
    ChildrenAsHTML(Output);
    return;
  }
  const String file = FileName();
  // A part that is being written is not written again inside itself: a header part may hold a
  // section whose references lead back to it, directly or through other parts.
  if (!file.empty() && std::find(d->FRunningParts.begin(), d->FRunningParts.end(), file) != d->FRunningParts.end()) {
    ChildrenAsHTML(Output);
    return;
  }
  const bool header = IsHeader();
  Output.Add(header ? u"<div class=\"pageheader\" id=\"" : u"<div class=\"pagefooter\" id=\"");
  Output.Add(EscapeAttributeValue(GetAttribute(u"r:id")));
  Output.Add(u"\" style=\"");
  // The first section's blocks go by page type; later sections', and the closing copy of a
  // document's only section, name a page no document reaches, so each page shows one block.
  const std::vector<THtXMLNode*>& all = d->FSections;
  // Null when the reference's parent is not a section node; such a reference is never a closing
  // copy.
  auto* own = dynamic_cast<TDOCXSectionNode*>(section);
  // In a document with one section, front and back are the same node, so the current-section test
  // alone would give the closing copy a real page selector and show its block a second time.
  const bool closingCopy = own && !own->LeadingSection && !all.empty() && all.back() == section;
  if (!d->FCurrentSection || (!all.empty() && d->FCurrentSection == all.front() && !closingCopy)) {
    switch (PageType()) {
      case hfpFirst: Output.Add(u"page:1;"); break;
      case hfpEven: Output.Add(u"page:even;"); break;
      case hfpOdd: Output.Add(u"page:odd;"); break;
      default: Output.Add(u"page:0;"); break;
    }
  } else {
    Output.Add(u"page:9922;");
  }
  Output.Add(u"padding-left:");
  Output.Add(int64_t(std::lround(d->FPageMargins.Left)));
  Output.Add(u"px;padding-right:");
  Output.Add(int64_t(std::lround(d->FPageMargins.Right)));
  // The side padding counts within the block's width, so the block does not grow beyond it by the
  // page margins.
  Output.Add(u"px;box-sizing:border-box;");
  if (header) {
    Output.Add(u"padding-top:");
    Output.Add(double(d->FHeaderDistance), 2, true);
  } else {
    Output.Add(u"padding-bottom:");
    Output.Add(double(d->FFooterDistance), 2, true);
  }
  Output.Add(u"px;\">");
  // The part's own relationships are in use while it is written, and the document's come back
  // on every way out.
  TOORelations* saved = d->FRelations;
  // Remembering the depth rather than popping one entry works whether or not a file name is pushed
  // below.
  const size_t depth = d->FRunningParts.size();
  struct TRestore {
    TDOCXDocument* D;
    TOORelations* Saved;
    size_t Depth;
    ~TRestore() {
      D->FRelations = Saved;
      D->FRunningParts.resize(Depth);
    }
  } restore{d, saved, depth};
  if (!file.empty()) d->FRunningParts.push_back(file);
  // Must come before FRelations is switched: the part's file name is found by looking up r:id in
  // the relationships of the enclosing part.
  LoadContent();
  // A part without relationships gets an empty set. Otherwise an id such as rId1 inside it would
  // resolve to the document's own rId1, an unrelated target.
  if (!ContentRelations) ContentRelations = std::make_unique<TOORelations>();
  d->FRelations = ContentRelations.get();
  if (TDOCXNode* c = AsDOCXNode(Content.get())) c->AsHTML(Output);
  Output.Add(u"</div>");
  // Restored here as well as by the guard, because the reference's own children follow and belong
  // to the enclosing part. The guard covers an exception thrown while the part is written;
  // repeating the restore changes nothing.
  d->FRelations = saved;
  d->FRunningParts.resize(depth);
  ChildrenAsHTML(Output);
}

}  // namespace qv
