// TDOCXDocument's relationships, pictures and contents: relationship ids resolved to package
// paths, the pictures of embedded objects, the content types the writer side registers and the
// table-of-contents entries of the contents paragraphs.
#include "canvas/document_converter.h"
#include "formats/word/docx_document.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/base64.h"

namespace qv {

namespace {

// The lower-cased extension of a path with its dot; empty without one.
String LowerExtension(const String& Path) {
  const size_t dot = Path.rfind(u'.');
  const size_t slash = Path.rfind(u'/');
  if (dot == String::npos || (slash != String::npos && slash > dot)) return String();
  return rtl::AsciiLowerCase(Path.substr(dot));
}

bool IsMetafilePath(const String& Path) {
  const String ext = LowerExtension(Path);
  return ext == u".wmf" || ext == u".emf";
}

String TrimBlanks(const String& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= 32) ++b;
  while (e > b && S[e - 1] <= 32) --e;
  return S.substr(b, e - b);
}

// The first element below Node (in document order) whose tag is Tag.
THtNode* FirstBelow(THtNode* Node, const String& Tag) {
  THtNode* stop = SubtreeEnd(Node);
  for (THtNode* n = Node->NextNode(); n && n != stop; n = n->NextNode())
    if (n->Tag() == Tag) return n;
  return nullptr;
}

}  // namespace

String TDOCXDocument::RelationTarget(const String& RelId) {
  TOORelations* rels = Relations();
  return rels ? rels->GetFileName(RelId) : String();
}

TBytes TDOCXDocument::GetRelationImage(const String& RelId, String& FileName) {
  TBytes bytes;
  FileName = RelationTarget(RelId);
  if (FileName.empty() || !FZip) return bytes;
  const int32_t entry = EntryIndex(FileName);
  // Metafiles become SVG in any case; other pictures are read only to be embedded as data.
  if (entry >= 0 && (FEmbedImages || IsMetafilePath(FileName))) ReadEntry(entry, bytes);
  return bytes;
}

void TDOCXDocument::ObjectAsHTML(THtXMLNode* Node, TFastString& HTML) {
  const String id = Node->XPathValue(u"v:shape/v:imagedata/@r:id");
  if (id.empty()) return;
  String path;
  TBytes bytes = GetRelationImage(id, path);
  const String style = Node->XPathValue(u"v:shape/@style");
  // A metafile the package lacks has nothing to draw: it stays a reference like any picture.
  // The registered image converter hands metafiles to the metafile player (no size: the
  // picture's own frame).
  if (IsMetafilePath(path) && !bytes.empty())
    if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter()) {
      const String svg = converter->EMFtoSVG(this, bytes, 0, 0, style, !FDrawGraphics);
      if (!svg.empty()) {
        HTML.Add(svg);
        return;
      }
    }
  HTML.Add(u"<img");
  if (!style.empty()) {
    // The object stands in the text flow where the shape was placed on the page.
    String s = style;
    for (size_t at = s.find(u"absolute"); at != String::npos; at = s.find(u"absolute", at + 6)) s.replace(at, 8, u"static");
    HTML.Add(u" style=\"");
    HTML.Add(EscapeAttributeValue(s));
    HTML.AddChar(u'"');
  }
  if (FEmbedImages) {
    String b64 = rtl::EncodeBase64(bytes);
    std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    HTML.Add(u" src=\"data:image/bitmap;base64,");
    HTML.Add(b64);
  } else {
    HTML.Add(u" loading=\"lazy\" src=\"");
    HTML.Add(EscapeAttributeValue(FImageURLPrefix + path));
  }
  HTML.Add(u"\">");
}

void TDOCXDocument::EnsureContentType(const String& FileName) {
  static const struct {
    const char16_t* Ext;
    const char16_t* Type;
  } kTypes[] = {
      {u"bin", u"application/vnd.openxmlformats-officedocument.oleObject"},
      {u"emf", u"image/x-emf"},
      {u"jpeg", u"image/jpeg"},
      {u"jpg", u"image/jpeg"},
      {u"png", u"image/png"},
      {u"rels", u"application/vnd.openxmlformats-package.relationships+xml"},
      {u"tiff", u"image/tiff"},
      {u"wmf", u"image/x-wmf"},
      {u"xml", u"application/xml"},
      {u"gif", u"image/gif"},
  };
  if (!FContentTypes) return;
  for (const auto& t : kTypes) {
    const String suffix = u"." + String(t.Ext);
    if (FileName.size() < suffix.size() || FileName.compare(FileName.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    if (FContentTypes->NodebyAttr(u"Extension", t.Ext)) continue;
    THtXMLNode* d = FContentTypes->Add(u"Default");
    d->SetAttr(u"ContentType", t.Type);
    d->SetAttr(u"Extension", t.Ext);
  }
}

void TDOCXDocument::AddTOCEntry(THtXMLNode* Paragraph) {
  FTOC.emplace_back();
  THtTOCRec& e = FTOC.back();
  const String style = Paragraph->XPathValue(u"w:pPr/w:pStyle/@w:val");
  if (style.size() >= 4 && style[3] >= u'0' && style[3] <= u'9') e.Level = style[3] - u'0';
  if (THtNode* link = FirstBelow(Paragraph, u"w:hyperlink")) {
    e.Anchor = link->GetAttribute(u"w:anchor");
    THtNode* stop = SubtreeEnd(link);
    for (THtNode* n = link->NextNode(); n && n != stop; n = n->NextNode()) {
      if (n->Tag() != u"w:r" || static_cast<THtXMLNode*>(n)->NodebyName(u"w:rPr/w:webHidden")) continue;
      e.Caption = TrimBlanks(e.Caption + u" " + RunPlainText(static_cast<THtXMLNode*>(n)));
    }
    return;
  }
  e.Caption = EscapeHTMLText(NodeText(Paragraph));
}

}  // namespace qv
