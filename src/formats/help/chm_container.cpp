#include "formats/help/chm_container.h"

#include <vector>

#include "formats/help/chm_document.h"
#include "formats/help/chm_sheet_text.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "markup/untrusted_html.h"
#include "rtl/base64.h"

namespace qv {

namespace {

bool StartsWithNoCase(const String& S, const char16_t* Prefix) {
  const String p(Prefix);
  return S.size() >= p.size() && rtl::LowerCase(S.substr(0, p.size())) == p;
}

bool EndsWithNoCase(const String& S, const char16_t* Suffix) {
  const String p(Suffix);
  return S.size() >= p.size() && rtl::LowerCase(S.substr(S.size() - p.size())) == p;
}

// AddNameSegments for a reference that must stay a name: no segment holds ':' (a scheme or a
// drive).
bool AddSegments(std::vector<String>& Segments, StringView Path) {
  if (!AddNameSegments(Segments, Path)) return false;
  for (const String& s : Segments)
    if (s.find(u':') != String::npos) return false;
  return true;
}

String Joined(const std::vector<String>& Segments, char16_t Separator) {
  String r;
  for (const String& s : Segments) {
    if (!r.empty()) r += Separator;
    r += s;
  }
  return r;
}

// The segments of the folder of an internal name.
std::vector<String> FolderOf(const String& PageName) {
  std::vector<String> segs;
  AddNameSegments(segs, PageName);
  if (!segs.empty()) segs.pop_back();
  return segs;
}

// An internal reference of the page PageName as the name the directory files it under ("" when
// it leaves the help file): from the root for a leading separator, else from the page's folder.
String ResolveInternal(StringView Ref, const String& PageName) {
  std::vector<String> segs;
  if (Ref.empty() || (Ref[0] != u'/' && Ref[0] != u'\\')) segs = FolderOf(PageName);
  if (!AddSegments(segs, Ref) || segs.empty()) return String();
  return Joined(segs, u'/');
}

// The folder of a path, without its last separator.
String FolderOfPath(const String& Path) {
  const size_t at = Path.find_last_of(u"/\\");
  return at == String::npos ? String() : Path.substr(0, at);
}

// Where the path part of a reference ends: at its query or fragment.
size_t PathEnd(const String& Href) {
  const size_t at = Href.find_first_of(u"?#");
  return at == String::npos ? Href.size() : at;
}

}  // namespace

String CHMLinkTarget(const String& Href, const String& CHMFileName, const String& PageName) {
  String href = Href;
  if (StartsWithNoCase(href, u"http") || StartsWithNoCase(href, u"mailto") || (!href.empty() && href[0] == u'#'))
    return href;
  // Pages of help files open through the help-file converters again.
  if (EndsWithNoCase(href, u".htm"))
    href.replace(href.size() - 3, 3, u"chm");
  else if (EndsWithNoCase(href, u".html"))
    href.replace(href.size() - 4, 4, u"chml");
  if (StartsWithNoCase(href, u"ms-its:")) {
    // "ms-its:" FILE.chm "::" PAGE: FILE must be a help file beside this one, PAGE inside it.
    const String rest = href.substr(7);
    const size_t sep = rest.find(u"::");
    String file = rest.substr(0, sep);
    while (!file.empty() && (file.back() == u'/' || file.back() == u'\\')) file.pop_back();
    if (file.empty() || file.find_first_of(u"/\\:") != String::npos || file == u".." ||
        !EndsWithNoCase(file, u".chm") || file.size() <= 4)
      return String();
    String target = file;
    if (sep != String::npos) {
      const String page = rest.substr(sep + 2);
      const size_t end = PathEnd(page);
      std::vector<String> segs;
      if (!AddSegments(segs, StringView(page).substr(0, end))) return String();
      if (!segs.empty()) target += u"\\" + Joined(segs, u'\\');
      target += page.substr(end);
    }
    return u"doc?name=" + FolderOfPath(CHMFileName) + u"\\" + target;
  }
  // A page of this help file; any other scheme, a drive or a way out of the file is no link.
  const size_t end = PathEnd(href);
  const String page = ResolveInternal(StringView(href).substr(0, end), PageName);
  if (page.empty()) return String();
  String target = page;
  for (char16_t& c : target)
    if (c == u'/') c = u'\\';
  return u"doc?name=" + CHMFileName + u"\\" + target + href.substr(end);
}

TCHMPageStream::TCHMPageStream(TCHMDocument& ADocument, const String& APageName,
                               std::unique_ptr<rtl::TBytesStream> APage)
    : TStreamClone(*APage, 0, APage->Size()), Document(&ADocument), PageName(APageName), Page(std::move(APage)) {}

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TCHMContainer, THtOfficeDocument)

// Pictures are embedded by the container itself: no image converter is needed, and only a text
// conversion (which turns graphics off) leaves style sheets and pictures out.
TCHMContainer::TCHMContainer() {
  SetTextOnly(true);
  FDrawGraphics = true;
}

TCHMContainer::~TCHMContainer() = default;

void TCHMContainer::LoadDocument() {
  if (auto* page = dynamic_cast<TCHMPageStream*>(FStream)) {
    LoadPage(*page);
    return;
  }
  // The help file itself: opened over the source (which stays the caller's), its start page
  // converted.
  auto source = std::make_unique<TStreamClone>(*FStream, 0, FStream->Size());
  FOwnDocument = std::make_unique<TCHMDocument>(std::move(source));
  TCHMDocument& doc = *FOwnDocument;
  doc.SetFileName(FFileName);
  const String start = doc.StartPage();
  if (start.empty()) throw ECHMException("The help file has no topic to show");
  const TCHMContentObject* entry = doc.FindEntry(start);
  TBytes bytes = doc.ReadEntry(entry);
  if (bytes.empty() && entry->Length > 0) throw ECHMException(u"The topic " + start + u" cannot be read");
  TCHMPageStream page(doc, entry->Name, std::make_unique<rtl::TBytesStream>(std::move(bytes)));
  LoadPage(page);
}

void TCHMContainer::LoadPage(TCHMPageStream& Page) {
  TCHMDocument& chm = *Page.Document;
  // A page is read as its help file's text is: by its charset, else its language's code page.
  const String text = chm.DecodeText(Page.ReadRemaining());
  const bool full = FDrawGraphics;
  THtmlNode root;
  root.Parse(text);
  std::vector<THtNode*> scripts;
  for (THtNode* n = root.NextNode(); n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag == u"a") {
      const String href = n->GetAttribute(u"href");
      if (href.empty()) continue;
      const String target = CHMLinkTarget(href, chm.FileName(), Page.PageName);
      if (target.empty())
        n->Attributes()->ClearAttr(u"href");
      else
        n->SetAttr(u"href", target);
    } else if (tag == u"script") {
      scripts.push_back(n);
    } else if (!full) {
      continue;
    } else if (tag == u"link") {
      if (rtl::LowerCase(n->GetAttribute(u"rel")) != u"stylesheet") continue;
      String href = n->GetAttribute(u"href");
      if (!href.empty() && href[0] == u'\\') href.erase(0, 1);
      const TCHMContentObject* e = chm.FindTopic(href, Page.PageName);
      if (!e) e = chm.FindEntry(href);
      if (!e) continue;
      const String sheet = chm.ReadText(e);
      if (sheet.empty()) continue;
      n->Attributes()->Clear();
      n->SetTag(u"style");
      n->SetContent(CHMSheetText(sheet));
    } else if (tag == u"img") {
      String src = n->GetAttribute(u"src");
      if (!src.empty() && src[0] == u'\\') src.erase(0, 1);
      if (src.empty()) continue;
      const TCHMContentObject* e = chm.FindTopic(src, Page.PageName);
      if (!e) e = chm.FindEntry(src);
      TBytes data = chm.ReadEntry(e);
      if (data.empty()) continue;
      String b64 = rtl::EncodeBase64(data);
      std::erase_if(b64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
      n->SetAttr(u"src", u"data:image/bitmap;base64," + b64);
    }
  }
  for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) (*it)->Parent()->DeleteChild(*it);
  FHTML->Add(ConfineUntrustedHTML(root.GetInnerHTML(), umForeign));
}

THtOfficeDocumentClass TCHMConverterInt::OfficeDocumentClass() { return &TCHMContainer::ClassRef; }

}  // namespace qv
