// THtPanel: the texts and pictures a document asks for, loading HTML, copying and printing.
//
// Local references are read only inside the folder of the document's file: a reference with
// "..", a "?" or a scheme other than "file:" gives nothing, and a path that leads out of the
// folder (absolute, or through a symbolic link) gives nothing. Web addresses are fetched only
// while WebLoading is on; a page loaded by address (LoadFromURL) is the user's own request.
// The GUI thread keeps one web client; other threads (the image loader) use a client of their
// own per request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "canvas/canvas_fmx.h"
#include "canvas/meta_canvas_fmx.h"
#include "canvas/windows/meta_canvas_print.h"
#include "canvas/windows/clipboard.h"
#include "canvas/web/inet_client.h"
#include "elements/windows/panel.h"
#include "fmx/windows/forms.h"
#include "fmx/windows/image_control.h"
#include "foundation/url_routines.h"
#include "layout/document_pager.h"
#include "layout/resource_loader.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace qv {

namespace {

bool StartsWith(const String& S, const char16_t* P) { return S.rfind(P, 0) == 0; }

bool StartsWithNoCase(const String& S, StringView P) {
  if (S.size() < P.size()) return false;
  for (size_t i = 0; i < P.size(); ++i) {
    char16_t a = S[i], b = P[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

bool IsWeb(const String& S) { return StartsWithNoCase(S, u"http:") || StartsWithNoCase(S, u"https:"); }

// The bytes of a regular file, at most MaxLocalResourceBytes; False when it cannot be read.
bool ReadRegularFile(const std::string& P, TBytes& Out) {
  return rtl::TryReadFile(P, Out, MaxLocalResourceBytes) == rtl::frOk;
}

}  // namespace

String ConfinedResourcePath(const String& BaseFile, const String& Url) {
  if (BaseFile.empty() || Url.empty() || IsWeb(BaseFile)) return String();
  String u = Url;
  if (StartsWithNoCase(u, u"file://"))
    u.erase(0, 7);
  else if (StartsWithNoCase(u, u"file:"))
    u.erase(0, 5);
  // A reference with a query names no file of ours.
  if (u.find(u'?') != String::npos) return String();
  String folder = rtl::ExtractFileDir(BaseFile);
  if (folder.empty()) folder.assign(1, u'.');
  // The engine's one resolver: relative, decoded once, no climbing out, links resolved.
  String path;
  if (!ResolveInFolder(folder, u, path)) return String();
  return path;
}

String THtPanel::BaseOf(THtDocument* Sender) const {
  if (Sender && !Sender->CurrentFile.empty()) return Sender->CurrentFile;
  return FCurrentFile;
}

String THtPanel::WebUrl(const String& Url, const String& Base) {
  String u;
  for (char16_t c : Url) {
    if (c == 0x10)
      u += u"%10";
    else
      u += c;
  }
  if (StartsWithNoCase(Base, u"http") && !StartsWithNoCase(u, u"http")) u = CombineURL(Base, u);
  return u;
}

String THtPanel::FetchWebText(const String& Url) {
  try {
    if (std::this_thread::get_id() == FGuiThread) {
      if (!fInetClient) fInetClient = std::make_unique<THtInetClient>();
      return fInetClient->Get(Url);
    }
    THtInetClient own;
    return own.Get(Url);
  } catch (const std::exception&) {
    return String();
  }
}

TBytes THtPanel::FetchWebBytes(const String& Url) {
  try {
    if (std::this_thread::get_id() == FGuiThread) {
      if (!fInetClient) fInetClient = std::make_unique<THtInetClient>();
      return fInetClient->GetBytes(Url);
    }
    THtInetClient own;
    return own.GetBytes(Url);
  } catch (const std::exception&) {
    return TBytes();
  }
}

String THtPanel::DoGetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  const String base = BaseOf(Sender);
  if (OnGetURL) return OnGetURL(Sender, Url, Element);
  if (IsWeb(Url) || IsWeb(base)) {
    if (!WebLoading) return String();
    const String u = WebUrl(Url, base);
    if (!IsWeb(u)) return String();
    return FetchWebText(u);
  }
  String u = Url;
  if (StartsWith(u, u"//")) u.erase(0, 2);
  const String path = ConfinedResourcePath(base, u);
  if (path.empty()) return String();
  TBytes b;
  if (!ReadRegularFile(rtl::ToSysPath(path), b)) return String();
  return rtl::DecodeText(b.data(), b.size());
}

THtImage* THtPanel::DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element) {
  return OnGetImageObject ? OnGetImageObject(Sender, Url, Element) : nullptr;
}

TBytes THtPanel::DoGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  return OnGetImage ? OnGetImage(Sender, Url, Element) : DefaultGetImage(Sender, Url, Element);
}

TBytes THtPanel::DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  const String base = BaseOf(Sender);
  if (!Images.empty() && !Url.empty() && Url.size() <= 9 &&
      std::all_of(Url.begin(), Url.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    const int64_t n = std::stoll(rtl::UTF16ToUTF8(Url));
    if (n < int64_t(Images.size()) && !Images[size_t(n)].empty()) return Images[size_t(n)];
  }
  if (IsWeb(Url) || IsWeb(base)) {
    if (!WebLoading) return TBytes();
    const String u = WebUrl(Url, base);
    if (!IsWeb(u)) return TBytes();
    return FetchWebBytes(u);
  }
  if (StartsWith(Url, u"/form/")) return FormImageBytes(Url.substr(6));
  const String path = ConfinedResourcePath(base, Url);
  if (path.empty()) return TBytes();
  TBytes b;
  if (!ReadRegularFile(rtl::ToSysPath(path), b)) return TBytes();
  return b;
}

void THtPanel::LoadFromFile(const String& FileName) {
  if (IsWeb(FileName)) {
    LoadFromURL(FileName);
    return;
  }
  // Byte-order mark, then UTF-8, then Windows-1252, as documents are read everywhere.
  TBytes b = rtl::ReadAllBytes(FileName);
  FCurrentFile = FileName;
  FHTML->SetText(rtl::DecodeText(b.data(), b.size()));
}

void THtPanel::LoadFromURL(const String& AURL) {
  if (!fInetClient) fInetClient = std::make_unique<THtInetClient>();
  FCurrentFile = AURL;
  String text;
  try {
    text = fInetClient->Get(AURL);
  } catch (const std::exception&) {
    text.clear();
  }
  FHTML->SetText(text);
}

void THtPanel::CopySelectiontoClipboard() {
  if (!FDoc) return;
  CompleteLayout();
  String html, text;
  if (!SelectedContent(html, text)) return;
  THtClipboard::SetHTML(html, text, Location());
}

bool THtPanel::Print(TObject* PrintDialog) {
  return PrintTo(dynamic_cast<fmx::TPrintDialog*>(PrintDialog), fmx::Printer());
}

bool THtPanel::PrintTo(fmx::TPrintDialog* PrintDialog, fmx::TPrinter& APrinter) {
  if (!FDoc) return false;
  // A second document of the same HTML, paged as the document's own page rules say (A4
  // without them) onto a recording canvas that then goes to the printer.
  THtDocument doc;
  doc.OnGetUrl = FDoc->OnGetUrl;
  doc.OnGetImage = FDoc->OnGetImage;
  doc.CurrentFile = FDoc->CurrentFile;
  const THtDocument::THtmlEncoding encoding = FDoc->Encoding;
  FDoc->Encoding = THtDocument::heDefault;
  String html;
  try {
    html = FDoc->GetOuterHTML();
  } catch (...) {
    FDoc->Encoding = encoding;
    throw;
  }
  FDoc->Encoding = encoding;
  doc.Parse(html);
  if (FStyles->Count() > 0) {
    doc.Styles.Parse(FStyles->Text());
    doc.MarkChanged();
  }
  THtMetaCanvasFMX c;
  TDocumentPager pager(doc);
  pager.GeneratePagesForPrint(c, 0, 0, false);
  return PrintMetaPages(c, PrintDialog, String(), APrinter);
}

TBytes THtPanel::FormImageBytes(const String& Name) {
  if (std::this_thread::get_id() != FGuiThread || Name.empty()) return TBytes();
  fmx::TForm* f = fmx::ParentForm(this);
  if (!f) return TBytes();
  fmx::TImageControl* img = fmx::FindImageControl(f, Name);
  if (!img || img->Bitmap.IsEmpty()) return TBytes();
  rtl::TBytesStream s;
  img->Bitmap.SaveToStream(s);
  return s.Bytes();
}

}  // namespace qv
