/*
 * Builds one HTML body from the zip entries of an EPUB, or just its plain text. LoadDocument
 * indexes the entries, follows container, package document, manifest and spine to a list of
 * chapters, and then writes style sheets and chapters into FHTML. In text-only mode it stops at
 * the list, and AsText later extracts the chapters one by one. Entry lookups go through FindEntry,
 * so IndexEntries must have run first. Both ways stop at MaxBodyChars and record that in
 * FTruncated.
 */
#include "formats/ebook/epub_document.h"

#include <algorithm>

#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "fonts/font_rebuilder.h"
#include "formats/ebook/package_paths.h"
#include "formats/ebook/book_loading.h"
#include "foundation/checksums.h"
#include "foundation/fast_string.h"
#include "markup/html_node.h"
#include "markup/node_list.h"
#include "markup/sax_reader.h"
#include "markup/untrusted_html.h"
#include "office/office_conversions.h"
#include "rtl/stream.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TEPUBDocument, TOODocument)

void TEPUBDocument::LoadFromFile(const String& FileName) { LoadBookFromFile(*this, FileName); }

void TEPUBDocument::LoadFromStream(rtl::TStream& Stream) { LoadBookFromStream(*this, Stream); }

int64_t TEPUBDocument::MaxBodyChars = int64_t(256) << 20;

const char16_t* const TEPUBDocument::STruncated =
    u"The rest of this book is left out: it is larger than the viewer shows.";

namespace {

// A manifest item's attribute; items may carry a namespace prefix on their element only.
String ItemAttr(THtNode* Item, const String& Name) { return Item ? Item->GetAttribute(Name) : String(); }

}  // namespace

// Of entries whose names differ only in letter case, the first in the zip is kept, as emplace does
// not overwrite.
void TEPUBDocument::IndexEntries() {
  FLowerEntries.clear();
  FLowerEntries.reserve(size_t(FZip->FileCount()) * 2);
  for (int32_t i = 0; i < FZip->FileCount(); ++i) FLowerEntries.emplace(rtl::LowerCase(FZip->FileName(i)), i);
}

// An empty name is a miss. Callers rely on this when an address does not resolve to a package path
// and pass the empty result straight on.
int32_t TEPUBDocument::FindEntry(const String& Name) const {
  if (Name.empty()) return -1;
  const auto it = FLowerEntries.find(rtl::LowerCase(Name));
  return it == FLowerEntries.end() ? -1 : it->second;
}

TBytes TEPUBDocument::ReadEntryBytes(const String& Name) {
  TBytes bytes;
  const int32_t i = FindEntry(Name);
  if (i >= 0) ReadEntry(i, bytes);
  return bytes;
}

String TEPUBDocument::ReadEntryText(const String& Name) {
  const TBytes bytes = ReadEntryBytes(Name);
  return bytes.empty() ? String() : BytestoString(bytes, 65001, 0, -1);
}

// A body of exactly MaxBodyChars is still allowed. The sum is made in 64 bits so that it cannot
// wrap.
bool TEPUBDocument::BodyHasRoom(int64_t Count) const { return int64_t(FHTML->TotalLength()) + Count <= MaxBodyChars; }

// Creators add up while a later title replaces an earlier one: creators Ann and Bob give "Ann Bob
// ".
void TEPUBDocument::ReadMetadata(THtXMLNode* Metadata) {
  if (!Metadata) return;
  for (int32_t i = 0; i < Metadata->Count(); ++i) {
    THtXMLNode* n = Metadata->GetNode(i);
    if (n->Tag() == u"dc:creator") {
      FAuthor += n->GetValue() + u" ";
    } else if (n->Tag() == u"dc:title") {
      FTitle = n->GetValue();
    }
  }
}

void TEPUBDocument::LoadDocument() {
  // The base load comes first, because IndexEntries reads FZip.
  TOODocument::LoadDocument();
  IndexEntries();

  // This default serves only packages without a container entry. A container that names no
  // rootfile empties opf, so the lookup below misses and the load ends with an empty body.
  String opf = u"OEBPS/content.opf";
  const int32_t c = FindEntry(u"META-INF/container.xml");
  if (c >= 0) {
    std::unique_ptr<THtXMLNode> container = ReadXMLEntry(c);
    THtXMLNode* rootfiles = container->NodebyNameNS(u"rootfiles");
    THtXMLNode* rootfile = rootfiles ? rootfiles->NodebyNameNS(u"rootfile") : nullptr;
    opf = rootfile ? ResolvePackageHref(String(), rootfile->GetAttribute(u"full-path")) : String();
  }
  // Hrefs of the package document are written from its own folder, however deep it lies.
  FRootFolder = PackageFolder(opf);
  const int32_t p = FindEntry(opf);
  if (p < 0) return;
  FPackage = ReadXMLEntry(p);
  FSpine = FPackage->NodebyNameNS(u"spine");
  FManifest = FPackage->NodebyNameNS(u"manifest");
  if (!FSpine || !FManifest) return;
  // The metadata element is read with or without its namespace prefix.
  ReadMetadata(FPackage->NodebyNameNS(u"metadata"));

  // The index stores node positions, counting the untagged nodes that are skipped, because the
  // spine loop passes them back to GetNode. A repeated id keeps its first item.
  for (int32_t i = 0; i < FManifest->Count(); ++i) {
    THtXMLNode* item = FManifest->GetNode(i);
    if (item->Tag().empty()) continue;
    FManifestIndex.emplace(item->GetAttribute(u"id"), i);
    if (ItemAttr(item, u"media-type") == u"text/css") {
      const String name = ResolvePackageHref(FRootFolder, item->GetAttribute(u"href"));
      if (!name.empty()) FStyleSheets.push_back(name);
    }
  }
  // Spine entries with an unknown idref are dropped. The search for "html" accepts both
  // application/xhtml+xml and text/html. Whether the entry exists is not checked here; a missing
  // one reads as empty text later.
  for (int32_t i = 0; i < FSpine->Count(); ++i) {
    THtXMLNode* ref = FSpine->GetNode(i);
    if (ref->Tag().empty()) continue;
    const auto it = FManifestIndex.find(ref->GetAttribute(u"idref"));
    if (it == FManifestIndex.end()) continue;
    THtXMLNode* item = FManifest->GetNode(it->second);
    if (item->GetAttribute(u"media-type").find(u"html") == String::npos) continue;
    const String name = ResolvePackageHref(FRootFolder, item->GetAttribute(u"href"));
    if (!name.empty()) FChapters.push_back(TChapter{name, it->second});
  }
  // The body stays empty here, which is how AsText knows that it has to extract the chapters
  // itself.
  if (FTextOnly) return;

  FHTML->Add(u"<style> .docbody {margin: 10px 20px}");
  for (const String& sheet : FStyleSheets) {
    const String css = ReadEntryText(sheet);
    if (!css.empty()) FHTML->Add(EmbedFonts(css, PackageFolder(sheet)));
  }
  FHTML->Add(u"</style><div class=\"part docbody\">");

  // A chapter the reading order names more than once is converted once.
  std::unordered_map<int32_t, int32_t> uses;
  // Counted by manifest position: a spine of a, b, a gives a the count 2, so its HTML is kept for
  // the second use.
  for (const TChapter& ch : FChapters) ++uses[ch.Item];
  std::unordered_map<int32_t, String> converted;
  for (const TChapter& ch : FChapters) {
    String html;
    const auto done = converted.find(ch.Item);
    if (done != converted.end()) {
      html = done->second;
    } else {
      const String text = ReadEntryText(ch.Name);
      if (text.empty()) continue;
      bool hasBody = true;
      if (GetDrawGraphics()) {
        html = ChapterHTML(ch.Name, text, hasBody);
      } else {
        // Without graphics no tree is built and no picture address is resolved; the filtered text
        // goes in whole.
        html = ConfineUntrustedHTML(text, umForeign);
        hasBody = true;
      }
      if (!hasBody) continue;
      if (GetDrawGraphics()) html += u"<p>&nbsp;</p>";
      // Only chapters that occur more than once are stored, since embedded pictures can make their
      // HTML large.
      if (uses[ch.Item] > 1) converted.emplace(ch.Item, html);
    }
    // The size tested is that of the converted HTML, embedded pictures included. The loop ends at
    // the first chapter that does not fit, so no shorter later chapter appears after a gap; the
    // closing div is still written.
    if (!BodyHasRoom(int64_t(html.size()))) {
      FTruncated = true;
      FHTML->Add(u"<p class=\"truncated\">");
      FHTML->Add(STruncated);
      FHTML->Add(u"</p>");
      break;
    }
    FHTML->Add(html);
  }
  FHTML->Add(u"</div>");
}

String TEPUBDocument::ChapterHTML(const String& Name, const String& Text, bool& HasBody) {
  // Confined first: the picture addresses set below are the document's own and stay.
  THtmlNode doc;
  doc.Parse(ConfineUntrustedHTML(Text, umForeign));
  auto* body = dynamic_cast<THtmlNode*>(doc.FindNode(u"body"));
  HasBody = body != nullptr;
  if (!body) return String();
  const String folder = PackageFolder(Name);
  auto resolve = [&](THtNode* N, const String& Attr) {
    // Picture addresses are relative to the chapter's own folder, not to that of the package
    // document.
    const String path = ResolvePackageHref(folder, N->GetAttribute(Attr));
    // Addresses outside the package stay as the markup filter left them.
    if (path.empty()) return;
    if (FEmbedImages) {
      const int32_t e = FindEntry(path);
      // A picture the package lacks stays as it was written.
      if (e < 0) return;
      TBytes bytes;
      ReadEntry(e, bytes);
      N->SetAttribute(Attr, u"data:image/bitmap;base64," + EncodeBase64(bytes));
    } else {
      // With the root folder "OEBPS/", the path "OEBPS/img/a.png" is written as "img/a.png", and
      // GetImage puts the folder back. A path outside that folder is written in full and found by
      // GetImage's second lookup.
      const String rel = rtl::StartsStr(FRootFolder, path) ? path.substr(FRootFolder.size()) : path;
      N->SetAttribute(u"loading", u"lazy");
      N->SetAttribute(Attr, FImageURLPrefix + rel);
    }
  };
  TRef<IHtNodeList> images = body->XPath(u"//img");
  for (int32_t i = 0; images && i < images->GetCount(); ++i) resolve(images->GetNode(i), u"src");
  TRef<IHtNodeList> svgImages = body->XPath(u"//image");
  for (int32_t i = 0; svgImages && i < svgImages->GetCount(); ++i) resolve(svgImages->GetNode(i), u"xlink:href");
  // Only the content is returned, so the chapter's body element is not nested in the document's
  // own block.
  return body->GetInnerHTML();
}

String TEPUBDocument::EmbedFonts(const String& CSS, const String& SheetFolder) {
  TCSSStyleSheet sheet;
  sheet.Parse(CSS);
  if (FEmbedFonts) {
    TCSSStyleSheet model;
    // Parsed only to obtain the tokens of a src value in the form the sheet classes use. Its first
    // token is the url, whose name is replaced for each font below. If no tokens result, no rule
    // is changed.
    model.Parse(u"@font-face {src: url(a) format('woff')}");
    TCSSTokens woffSource;
    if (model.SectionCount() > 0 && !model.Sections(0)->Values.empty()) woffSource = model.Sections(0)->Values[0].Tokens;
    for (int32_t i = 0; i < sheet.SectionCount() && !woffSource.empty(); ++i) {
      TCSSSection* rule = sheet.Sections(i);
      if (!rule->FontFace) continue;
      for (TCSSValue& v : rule->Values) {
        if (!rtl::SameText(v.NameToken.Name.str(), u"src")) continue;
        // Only the first url of the src list is tried. When it can be embedded, the new value
        // replaces the whole list, with its local names and fallbacks.
        const TCSSToken* url = nullptr;
        for (size_t k = 0; k < v.Tokens.size() && !url; ++k)
          if (v.Tokens[k].CType == ctURI) url = &v.Tokens[k];
        if (url) {
          const String address = url->Name.str();
          const int32_t e = FindEntry(ResolvePackageHref(SheetFolder, address));
          if (e >= 0) {
            TBytes bytes;
            ReadEntry(e, bytes);
            bool ok = !bytes.empty();
            if (ok && !rtl::EndsStr(u".woff", address)) {
              try {
                // Running out of memory is passed on and ends the load; other exceptions of the
                // conversion cost only this one font.
                bytes = ConvertFontToWOFF(bytes, String());
              } catch (const rtl::EOutOfMemory&) {
                throw;
              } catch (const rtl::Exception&) {
                // A font that does not load is left as it is written.
                ok = false;
              }
            }
            if (ok && !bytes.empty()) {
              v.Tokens = woffSource;
              // The base64 is written without line breaks, which neither a CSS string nor an
              // unquoted url may contain.
              v.Tokens[0].Name = u"data:font/woff;base64," + EncodeBase64NoBreaks(bytes);
            }
          }
        }
        break;
      }
    }
  }
  // Written back in any case: the text then holds nothing that could end the style block.
  return sheet.AsString();
}

void TEPUBDocument::ExtractChapterText(const String& Name) {
  const int32_t e = FindEntry(Name);
  if (e < 0) return;
  // Tested before unpacking, with the entry's size in bytes standing in for characters. For UTF-8
  // this errs on the high side: a three-byte character becomes one UTF-16 unit, a four-byte one
  // becomes two.
  if (!BodyHasRoom(int64_t(FZip->FileInfo(e).UncompressedSize))) {
    FTruncated = true;
    FHTML->Add(u"\r\n");
    FHTML->Add(STruncated);
    return;
  }
  TBytes bytes;
  ReadEntry(e, bytes);
  rtl::TBytesStream stream(std::move(bytes));
  // Chapters are XML: UTF-8 unless a byte-order mark or their declaration says otherwise.
  THtSAXXMLParser sax(stream, heUTF8);
  TFastString text(65536);
  sax.ExtractText(text);
  const String chapter = text.AsString();
  if (chapter.empty()) return;
  // Each chapter starts on a line of its own.
  if (FHTML->TotalLength() > 0 && !FEndsWithBreak) FHTML->Add(u"\r\n");
  FHTML->Add(chapter);
  // The chapter is not empty here, as back() requires. The flag carries over to the next call,
  // which adds a line break only if this text did not end with one.
  FEndsWithBreak = chapter.back() == u'\r' || chapter.back() == u'\n';
}

String TEPUBDocument::AsText(const THtTextCallback& Callback) {
  // After a full load the body is markup: the base reads the text from it.
  if (FHTML->TotalLength() > 0) return THtOfficeDocument::AsText(Callback);
  // The callback runs after each chapter, also after one that added nothing or only the truncation
  // note. When it returns false, the extraction stops and the result is empty, not the text so
  // far.
  for (const TChapter& ch : FChapters) {
    ExtractChapterText(ch.Name);
    if (Callback && !Callback(this, *FHTML)) return String();
    if (FTruncated) break;
  }
  return AsHTML();
}

TBytes TEPUBDocument::GetImage(const String& Name) {
  if (!FZip) return TBytes();
  // The name is tried below the root folder first, so an entry there wins over one of the same
  // name at the top of the package.
  int32_t e = FindEntry(FRootFolder + Name);
  if (e < 0) e = FindEntry(Name);
  TBytes bytes;
  if (e >= 0) ReadEntry(e, bytes);
  return bytes;
}

}  // namespace qv
