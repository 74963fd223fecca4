/*
 * Decides how a file is shown: whether it can be opened, which route its extension takes, whether
 * XML data is an invoice or plain text, and which HTML each view of a converted document gets. The
 * functions share no state, and the converter lookup and the paging step come in as callbacks that
 * may be empty.
 */
#include "viewer/show_file_route.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "formats/engine.h"
#include "rtl/files.h"
#include "viewer/einvoice_model.h"
#include "viewer/text_route.h"

namespace qv {

using rtl::String;
using rtl::StringView;

namespace {

bool OneOf(StringView s, std::initializer_list<StringView> list) {
  for (StringView x : list)
    if (s == x) return true;
  return false;
}

}  // namespace

TViewerRoute ViewerRouteFor(StringView FileName, const std::function<bool(StringView)>& HasConverter) {
  const String ext = ViewerExtension(FileName);
  if (ext == u".xml") return TViewerRoute::vrEInvoice;
  if (ext.empty()) return TViewerRoute::vrNothing;
  if (ext == u".wmf" || ext == u".emf") return TViewerRoute::vrMetafile;
  // The order of the tests is the priority: ".csv" goes to the text route even if a converter is
  // registered for it, while ".html" reaches the engine only when no converter takes it.
  if (IsViewerTextExtension(ext)) return TViewerRoute::vrText;
  if (HasConverter && HasConverter(StringView(ext).substr(1))) return TViewerRoute::vrConverter;
  if (OneOf(ext, {u".svg", u".xhtml", u".htm", u".html"})) return TViewerRoute::vrEngine;
  return TViewerRoute::vrNothing;
}

TXMLFileView XMLFileViewFor(const uint8_t* Data, size_t Size) {
  const TEInvoice inv = LoadEInvoice(Data, Size, false);
  // The error is tested before the format, so data the reader reports an error for is never passed
  // on as text.
  if (!inv.Error.empty()) throw EOpenDocumentError(inv.Error);
  return inv.Format == efUnknown ? TXMLFileView::xvText : TXMLFileView::xvInvoice;
}

String ViewerFileProblem(const String& FileName) {
  const std::string sys = rtl::ToSysPath(FileName);
  const String name = rtl::UTF8ToUTF16(PrintableFileName(sys));
  struct stat st {};
  if (::stat(sys.c_str(), &st) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? u"Datei nicht gefunden: " + name : u"Kein lesbares Dokument: " + name;
  if (!S_ISREG(st.st_mode) || ::access(sys.c_str(), R_OK) != 0) return u"Kein lesbares Dokument: " + name;
  return String();
}

TConvertedViews ConvertedViewsFor(StringView Ext, const String& Html,
                                  const std::function<String(const String&)>& MakePaged) {
  const String ext = rtl::AsciiUpperCase(Ext);
  auto paged = [&] { return MakePaged ? MakePaged(Html) : Html; };
  TConvertedViews v;
  if (OneOf(ext, {u".PDF", u".PPT", u".PPTX"})) {
    v.LastDoc = String(GreyBodyStyle) + Html;
    v.PageHtml = v.LastDoc;
  } else if (OneOf(ext, {u".DOCX", u".XLS", u".XLSX", u".XLSB", u".MD", u".MSG", u".EML", u".CHM", u".EPUB"})) {
    v.LastDoc = String(WhitePageStyle) + Html;
    // Only this group keeps two versions: the print preview and the text-selection tab get the
    // unpaged HTML, the page view the paged one. In the other groups all three are the same.
    v.PageHtml = String(GreyPageStyle) + paged();
  } else {
    v.LastDoc = String(GreyPageStyle) + paged();
    v.PageHtml = v.LastDoc;
  }
  v.EditorHtml = v.LastDoc;
  return v;
}

}  // namespace qv
