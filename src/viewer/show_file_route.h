// How the viewer's main form shows a file: the route its extension takes, and the HTML the two
// tabs get from a converted document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "rtl/strings.h"

namespace qv {

inline constexpr rtl::StringView GreyPageStyle =
    u"<style>@media screen { body {background: #909095; margin: 10px}} @media print {body{ margin: 0 0}}</style>";
inline constexpr rtl::StringView WhitePageStyle =
    u"<style>@media screen { body {background: white; margin: 10px}} @media print {body{ margin: 0 0}}</style>";
inline constexpr rtl::StringView GreyBodyStyle = u"<style>body {background: #909095}</style>";

enum class TViewerRoute {
  vrNothing,    // no extension, or one nothing reads: both tabs stay empty
  vrEInvoice,   // ".xml": the e-invoice view
  vrMetafile,   // ".wmf", ".emf": the metafile player's SVG in the text-selection tab
  vrText,       // text and CSV: escaped lines
  vrConverter,  // a registered converter of the extension
  vrEngine,     // ".svg", ".xhtml", ".htm", ".html" without a converter: the engine loads the file
};

// The route of FileName; HasConverter answers for an extension without its dot, lower-cased.
TViewerRoute ViewerRouteFor(rtl::StringView FileName, const std::function<bool(rtl::StringView)>& HasConverter);

// Where the bytes of an ".xml" file are shown: an invoice in either syntax in the e-invoice view,
// every other file (XML or not) as text. An invoice that is not well-formed raises
// EOpenDocumentError with the invoice reader's message, for the window's error display.
enum class TXMLFileView { xvInvoice, xvText };
TXMLFileView XMLFileViewFor(const uint8_t* Data, size_t Size);

// Why FileName cannot be shown, as the window and stderr say it: "Datei nicht gefunden: NAME" when
// nothing is there, "Kein lesbares Dokument: NAME" for a folder, device, pipe or socket or a file
// that cannot be read; empty for a readable regular file. NAME is printable (bad bytes as \xHH).
rtl::String ViewerFileProblem(const rtl::String& FileName);

struct TConvertedViews {
  rtl::String LastDoc;     // the document kept for the print preview
  rtl::String PageHtml;    // the page view's HTML
  rtl::String EditorHtml;  // the text-selection tab's HTML
};
// The tabs' HTML for a converted document of extension Ext (with its dot, any case). MakePaged
// turns HTML into paged pictures; without one (no image converter registered) the HTML is used as
// it is.
TConvertedViews ConvertedViewsFor(rtl::StringView Ext, const rtl::String& Html,
                                  const std::function<rtl::String(const rtl::String&)>& MakePaged);

}  // namespace qv
