/*
 * Loads a .docx package and drives its conversion, into HTML or, in text-only mode, into plain
 * text streamed from at most two parts. For HTML, LoadDocument parses the parts, collects the
 * sections, starts the style sheet and then writes the body; the order matters because later steps
 * read members that earlier ones filled. Parsed trees belong to the document's members, while the
 * part catalogue only points at them. The free functions at the end turn attribute texts into
 * measures, colours and widths, and gather the text of runs.
 */
#include "formats/word/docx_document.h"

#include <algorithm>

#include "foundation/date_parsing.h"
#include "foundation/number_routines.h"
#include "formats/word/docx_sections.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "markup/sax_reader.h"
#include "rtl/numbers.h"
#include "rtl/zip_file.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TDOCXDocument, TOODocument)

TDOCXDocument::TDOCXDocument()
    : FStyleIndexer(std::make_unique<TStyleIndexer>()),
      FPartCatalog(std::make_unique<THtObjectDictionary>(16, true, FieldOffset(&THtFileCatalogItem::FileName))) {
  FStyleCache.reserve(256);
}

TDOCXDocument::~TDOCXDocument() = default;

std::unique_ptr<THtXMLNode> TDOCXDocument::LoadXML(const String& FileName, THtNodeClass NodeClass, void* TagObject) {
  std::unique_ptr<THtXMLNode> n = TOODocument::LoadXML(FileName, NodeClass, TagObject);
  // The catalogue gets a bare pointer, so its entry is usable only while the caller keeps the
  // returned tree alive.
  RegisterPart(FileName, n.get(), false);
  return n;
}

THtFileCatalogItem* TDOCXDocument::RegisterPart(const String& FileName, THtXMLNode* Node, bool Created) {
  // The catalogue owns the item once it holds it; until then a failed allocation frees it here.
  auto item = std::make_unique<THtFileCatalogItem>();
  item->FileName = FileName;
  item->Node = Node;
  item->CreatedHere = Created;
  // The catalogue is keyed through the offset of FileName and AddObject takes no key, so the name
  // must be set before this call.
  FPartCatalog->AddObject(item.get());
  return item.release();
}

THtFileCatalogItem* TDOCXDocument::FindPart(const String& FileName) const {
  TObject* o = nullptr;
  return FPartCatalog->TryGetValue(FileName, o) ? static_cast<THtFileCatalogItem*>(o) : nullptr;
}

void TDOCXDocument::MarkPartRemoved(const String& FileName) {
  THtFileCatalogItem* item = FindPart(FileName);
  if (!item) item = RegisterPart(FileName, nullptr, false);
  item->Removed = true;
}

std::unique_ptr<TOORelations> TDOCXDocument::LoadRelations(const String& FileName, const String& BasePath) {
  // Passing the TOORelations class makes the root node that type, which the unchecked downcast
  // below relies on.
  std::unique_ptr<THtXMLNode> n = LoadXML(FileName, &TOORelations::ClassRef);
  std::unique_ptr<TOORelations> r(static_cast<TOORelations*>(n.release()));
  r->FBasePath = BasePath;
  return r;
}

TBytes TDOCXDocument::GetImage(const String& Name) {
  TBytes bytes;
  const int32_t i = FZip ? EntryIndex(Name) : -1;
  if (i >= 0) ReadEntry(i, bytes);
  return bytes;
}

THtXMLNode* TDOCXDocument::Body() const { return FMainPart ? FMainPart->NodebyName(u"w:body") : nullptr; }

void TDOCXDocument::AddCSS(StringView Text) {
  FCSS.Add(Text);
  // The text is already appended when the limit is tested, so the sheet can pass the bound by one
  // piece before the exception.
  if (FCSS.TotalLength() > MaxDOCXBodyLength) throw EHtOfficeException(SDocumentTooLarge);
}

void TDOCXDocument::CheckBodySize() const {
  if (FHTML && FHTML->TotalLength() > MaxDOCXBodyLength) throw EHtOfficeException(SDocumentTooLarge);
}

String TDOCXDocument::AsText(const THtTextCallback& Callback) {
  if (!FTextOnly) return THtOfficeDocument::AsText(Callback);
  // FHTML holds plain text in this mode; the callback gets the builder before the result string is
  // taken from it.
  if (Callback) Callback(this, *FHTML);
  return FHTML->AsString();
}

// ---- Loading ----

void TDOCXDocument::ExtractPartText(int32_t EntryIndex, TFastString& Out) {
  // These bytes must outlive the reader, because the stream is given only a pointer and a length.
  TBytes bytes;
  ReadEntry(EntryIndex, bytes);
  rtl::TPointerStream stream(bytes.data(), int64_t(bytes.size()));
  THtSAXXMLParser sax(stream);
  bool inText = false;  // the element the reader is in is a w:t
  while (sax.Next()) {
    switch (sax.EventType()) {
      case seTagStart:
        // Any start tag replaces the flag and any end tag clears it, so text that follows a child
        // element inside the same w:t is not collected.
        inText = sax.Tag() == u"w:t";
        break;
      case seTagEnd:
        inText = false;
        // Both ends count: a table cell holding the single paragraph "A" gives A, CR LF for the
        // paragraph and another CR LF for the cell.
        if (sax.Tag() == u"w:p" || sax.Tag() == u"w:tc") Out.Add2Char(u'\r', u'\n');
        break;
      case seText:
        if (inText) Out.Add(sax.Text());
        break;
    }
  }
}

void TDOCXDocument::LoadParts() {
  FMainPart = LoadXML(u"word/document.xml", &TDOCXRootNode::ClassRef, this);
  FComments = LoadXML(u"word/comments.xml");
  FStylesPart = LoadXML(u"word/styles.xml");
  // The base path is the folder of the part that owns the relations, not the _rels folder the file
  // lies in.
  FMainRelations = LoadRelations(u"word/_rels/document.xml.rels", u"word/");
  FThemePart = LoadXML(u"word/theme/theme1.xml");
  FThemeRelations = LoadRelations(u"word/theme/_rels/theme1.xml.rels", u"word/theme/");
  FNumberingXML = LoadXML(u"word/numbering.xml");
  FSettingsPart = LoadXML(u"word/settings.xml");
  FCoreProperties = LoadXML(u"docProps/core.xml");
  FFontTablePart = LoadXML(u"word/fontTable.xml");
  FFontTableRelations = LoadRelations(u"word/_rels/fontTable.xml.rels", u"word/");
  FContentTypes = LoadXML(u"[Content_Types].xml");
}

void TDOCXDocument::ReadCoreProperties() {
  THtXMLNode* c = FCoreProperties.get();
  FAuthor = c->SafeNodeValue(u"dc:creator");
  FTitle = c->SafeNodeValue(u"dc:title");
  FKeywords = c->SafeNodeValue(u"cp:keywords");
  FLastModifiedBy = c->SafeNodeValue(u"cp:lastModifiedBy");
  // A date the mask cannot read leaves the property unset: the properties are informative and
  // never worth failing the conversion for.
  auto date = [](const String& S, rtl::TDateTime& Out) {
    if (S.empty()) return;
    try {
      // In the mask nn stands for the minutes, as mm is already the month.
      Out = StrToDateTimeMask(S, u"yyyy-mm-ddThh:nn:ssZ");
    } catch (const rtl::EConvertError&) {
    }
  };
  date(c->SafeNodeValue(u"dcterms:created"), FCreated);
  date(c->SafeNodeValue(u"dcterms:modified"), FModified);
}

void TDOCXDocument::LoadDocument() {
  TOODocument::LoadDocument();
  // Text-only mode returns before any tree is built, so sections and style sheet stay empty. A
  // missing main part raises, while missing comments are simply skipped.
  if (FTextOnly) {
    const int32_t main = EntryIndex(u"word/document.xml");
    if (main < 0) throw EZipException(u"File \"word/document.xml\" not found in the archive");
    ExtractPartText(main, *FHTML);
    const int32_t comments = EntryIndex(u"word/comments.xml");
    if (comments >= 0) ExtractPartText(comments, *FHTML);
    return;
  }
  LoadParts();
  // Fields left open by the part's end stay with the parse; writing starts with none open.
  ClearFields();
  ReadCoreProperties();
  FSections.clear();
  FSectionIndex.clear();
  FMainPart->XPath(u"//w:sectPr", [this](THtNode* N, bool&) {
    // The index is taken before the push, so size() is the position the node is about to get: 0
    // for the first section.
    FSectionIndex.emplace(static_cast<THtXMLNode*>(N), FSections.size());
    FSections.push_back(static_cast<THtXMLNode*>(N));
  });
  // Needs FSections filled, since the first section supplies the @page size and margins.
  BuildCSS();
  FHTML->Add(u"<div class=\"docbody part\">\n");
  // The leading section gives the first page geometry and running headers before any content.
  if (!FSections.empty())
    if (auto* s = dynamic_cast<TDOCXSectionNode*>(FSections.front())) {
      // The destructor clears the flag even when AsHTML throws, and it runs before WriteBody, so a
      // later visit to this node sees it off.
      struct TLeading {
        TDOCXSectionNode* S;
        ~TLeading() { S->LeadingSection = false; }
      } leading{s};
      s->LeadingSection = true;
      s->AsHTML(*FHTML);
    }
  WriteBody(FMainPart.get());
  // Lists still open after the last element must be closed before the enclosing div is.
  CloseLists(*FHTML, false);
  FHTML->Add(u"</div>");
  if (FEmbedFonts) AddCSS(EmbeddedFontsCSS());
  // The class rules collected from the styles part and during the walk come last.
  FStyleIndexer->WriteCSS(FCSS);
}

void TDOCXDocument::WriteBody(THtXMLNode* DocumentNode) {
  const int32_t n = DocumentNode->Count();
  // The bound is inclusive: with FMaxElements 10, up to 11 children are written. A node without
  // children gives -1 and the loop does not run.
  const int64_t last = std::min<int64_t>(int64_t(n) - 1, FMaxElements);
  for (int64_t i = 0; i <= last; ++i) {
    if (TDOCXNode* c = AsDOCXNode(DocumentNode->GetNode(int32_t(i)))) c->AsHTML(*FHTML);
    // Checked after each top-level child, so output stops growing soon after the limit without a
    // test on every append.
    CheckBodySize();
  }
}

// ---- Measures, colours and widths ----

int32_t TwipsValue(StringView S) {
  if (S.size() >= 2 && S.substr(S.size() - 2) == u"pt") {
    const double pt = FastStrToFloat(S.substr(0, S.size() - 2));
    return rtl::SaturateToInt32(double(rtl::Round(pt)) * 20.0);
  }
  // A decimal integer: an optional minus sign and digits only.
  size_t i = !S.empty() && S[0] == u'-' ? 1 : 0;
  // Covers both an empty text and a lone minus sign, and guarantees that S[0] exists further down.
  if (i == S.size()) return 0;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return 0;
    v = v * 10 + (S[i] - u'0');
    // Stopping here keeps v far from 64-bit overflow. 2147483648 itself may pass, because with a
    // minus sign it is the smallest int32_t; without one the last line turns it into 0.
    if (v > 2147483648LL) return 0;
  }
  if (S[0] == u'-') v = -v;
  return v > 2147483647LL ? 0 : int32_t(v);
}

String TwipsToStr(StringView S, int32_t Divisor, bool AllowNegative) {
  int32_t v = TwipsValue(S);
  if (v < 0 && !AllowNegative) v = 0;
  if (Divisor == 0) return u"0";
  TFastString out(32);
  out.Add(double(v) / double(Divisor), 1, true);
  return out.AsString();
}

String DOCXColor(THtXMLNode* Node) {
  const String v = Node ? Node->GetAttribute(u"w:val") : String();
  if (v == u"auto") return u"black";
  return u"#" + ColorToHex(ParseColor(v));
}

String WidthCSS(THtXMLNode* Node) {
  if (!Node) return String();
  const String w = Node->GetAttribute(u"w:w");
  // Tested before the type, so a width in points wins whatever w:type says.
  if (w.size() >= 2 && w.substr(w.size() - 2) == u"pt") return w;
  const String type = Node->GetAttribute(u"w:type");
  // Percentages are stored in fiftieths: 2500 / 50 gives 50%.
  if (type == u"pct") return TwipsToStr(w, 50, true) + u"%";
  // Twentieths of a point: 250 / 20 gives 12.5pt.
  if (type == u"dxa") return TwipsToStr(w, 20, true) + u"pt";
  if (type == u"nil") return u"0";
  return String();
}

String RunPlainText(THtXMLNode* Run) {
  THtXMLNode* t = Run ? Run->NodebyName(u"w:t") : nullptr;
  if (!t) return String();
  if (t->NodebyName(u"w:br")) return u"\n";
  return t->Value();
}

THtNode* SubtreeEnd(THtNode* Node) {
  // Climbs until some ancestor, or Node itself, has a next sibling; that sibling is the first node
  // outside the subtree.
  for (THtNode* a = Node; a; a = a->Parent())
    if (THtNode* next = a->NextSibling()) return next;
  return nullptr;
}

String NodeText(THtXMLNode* Node) {
  String out;
  if (!Node) return out;
  // The runs of Node's own subtree, in document order (a path query from "//" would search the
  // whole part).
  THtNode* stop = SubtreeEnd(Node);
  // When Node's subtree ends the tree, stop is null and the walk runs until NextNode does. Runs
  // nested inside other runs are visited as well.
  for (THtNode* n = Node->NextNode(); n && n != stop; n = n->NextNode())
    if (n->Tag() == u"w:r") out += RunPlainText(static_cast<THtXMLNode*>(n));
  return out;
}

int32_t GridColumnCount(THtXMLNode* Table) {
  THtXMLNode* grid = Table ? Table->NodebyName(u"w:tblGrid") : nullptr;
  if (!grid || !grid->FNodes) return 0;
  int32_t n = 0;
  for (THtNode* c : *grid->FNodes)
    if (c->Tag() == u"w:gridCol") ++n;
  return n;
}

}  // namespace qv
