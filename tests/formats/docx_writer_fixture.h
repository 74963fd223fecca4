// HTML laid out and written into a DOCX document, and the small package writer of the tests: the
// written parts (main part, relationships, numbering, pictures of the part catalogue) with the
// package's relationships and content types into a zip of stored entries, which the DOCX reader
// (or another program) reads back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "docx_fixture.h"
#include "formats/word/docx_html_writer.h"
#include "layout/document.h"
#include "office/oo_relations.h"

namespace docxwrite {

// A DOCX document with an empty body, ready for ImportDocument.
inline std::unique_ptr<qv::TDOCXDocument> EmptyDocument() { return docxfix::Load(docxfix::Package(docxfix::DocumentXML(""))); }

// The HTML laid out at Width pixels.
inline std::unique_ptr<qv::THtDocument> LaidOut(const std::string& HTML, int32_t Width = 800) {
  qv::StartEngine();  // the default style sheet and the registered converters
  auto doc = std::make_unique<qv::THtDocument>();
  doc->Parse(rtl::UTF8ToUTF16(HTML));
  doc->CalcSize(Width, 600);
  return doc;
}

// The DOCX document written from the HTML.
inline std::unique_ptr<qv::TDOCXDocument> Written(const std::string& HTML, int32_t Width = 800) {
  auto html = LaidOut(HTML, Width);
  auto d = EmptyDocument();
  d->ImportDocument(html.get());
  return d;
}

// The text the laid-out page shows: its text elements outside hidden boxes, the document's head,
// SVG pictures and absolutely placed boxes (which the writer writes as drawings), with a space
// wherever the enclosing block changes.
inline rtl::String ShownText(qv::THtDocument& Doc) {
  rtl::String r;
  const qv::THtNode* lastBlock = nullptr;
  for (qv::THtNode* n = &Doc; n; n = n->NextNode()) {
    auto* t = dynamic_cast<qv::TElement*>(n);
    if (!t || !t->IsText()) continue;
    bool shown = true;
    const qv::THtNode* block = nullptr;
    for (qv::THtNode* a = t->Parent(); a && shown; a = a->Parent()) {
      auto* e = dynamic_cast<qv::TElement*>(a);
      if (!e) continue;
      const qv::TBaseElementStyle* s = e->FStyle.get();
      if ((s && (s->Display() == qv::dsNone || s->Position() == qv::epAbsolute || s->Position() == qv::epFixed)) || e->Tag() == u"head" ||
          e->Tag() == u"svg" || e->Tag() == u"script" || e->Tag() == u"style")
        shown = false;
      if (!block && s && s->Display() != qv::dsInline) block = e;
    }
    if (!shown) continue;
    if (block != lastBlock) r += u' ';
    lastBlock = block;
    r += t->GetInnerText();
  }
  return r;
}

// The body's XML without its section properties.
inline std::string BodyXML(qv::TDOCXDocument& D) {
  std::string s = rtl::UTF16ToUTF8(D.Body()->Code());
  const size_t sect = s.find("<w:sectPr");
  if (sect != std::string::npos) s.erase(sect, s.find("</w:sectPr>", sect) + 11 - sect);
  return s;
}

inline std::string BodyXML(const std::string& HTML, int32_t Width = 800) { return BodyXML(*Written(HTML, Width)); }

// The package of the written document: stored entries.
inline std::string PackageOf(qv::TDOCXDocument& D) {
  using qvtest::TZipEntryDesc;
  std::vector<TZipEntryDesc> entries;
  qv::TOORelations* rels = D.Relations();
  const bool numbered = D.FNumberingXML && D.FNumberingXML->Tag() == u"w:numbering";
  if (numbered && rels->GetFileName(u"rIdNumbering").empty())
    rels->AddRelation(u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering", u"numbering.xml", u"rIdNumbering");
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  if (D.FContentTypes)
    if (qv::THtNodeList* list = D.FContentTypes->ChildNodeList())
      for (qv::THtNode* c : *list) {
        const qv::String ext = c->GetAttribute(u"Extension");
        if (c->Tag() != u"Default" || ext.empty() || ext == u"rels" || ext == u"xml") continue;
        types += "<Default Extension=\"" + rtl::UTF16ToUTF8(ext) + "\" ContentType=\"" + rtl::UTF16ToUTF8(c->GetAttribute(u"ContentType")) + "\"/>";
      }
  types +=
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  if (numbered)
    types += "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";
  types += "</Types>";
  entries.push_back({"[Content_Types].xml", types, false});
  entries.push_back({"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"word/document.xml\"/></Relationships>",
                     false});
  entries.push_back({"word/document.xml", D.FMainPart->UTF8Code(true), false});
  entries.push_back({"word/_rels/document.xml.rels", rels->UTF8Code(true), false});
  if (numbered) entries.push_back({"word/numbering.xml", D.FNumberingXML->UTF8Code(true), false});
  if (qv::THtNodeList* list = rels->ChildNodeList())
    for (qv::THtNode* c : *list) {
      const qv::String target = c->GetAttribute(u"Target");
      if (target.rfind(u"media/", 0) != 0) continue;
      qv::TObject* item = nullptr;
      if (!D.FPartCatalog->TryGetValue(u"word/" + target, item) || !item) continue;
      const qv::TBytes& data = static_cast<qv::THtFileCatalogItem*>(item)->Data;
      entries.push_back({"word/" + rtl::UTF16ToUTF8(target), std::string(data.begin(), data.end()), false});
    }
  return qvtest::MakeZip(entries);
}

}  // namespace docxwrite
