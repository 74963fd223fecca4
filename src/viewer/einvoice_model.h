// The e-invoice model, free of any window: which syntax an invoice file is written in (UBL or
// CII), its five key values, the invoice dump (one line per node), the three-column grid rows the
// dump gives, and the embedded attachments. The e-invoice frame, qvtool einvoice and the tests
// share it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "viewer/ebill_xml_dom.h"

namespace qv {

enum TEInvoiceFormat : uint8_t { efUnknown, efCII, efUBL };

inline constexpr const char16_t* SEInvoiceUnknown =
    u"Unbekanntes Rechnungsformat. Die Datei entspricht weder XRechnung noch ZUGFeRD.";
inline constexpr const char16_t* SEInvoiceFailed = u"Fehler beim Verarbeiten der E-Rechnung: ";
inline constexpr const char16_t* SEInvoiceNoRoot = u"Ungültige XML-Datei oder Root-Element nicht gefunden.";
inline constexpr const char16_t* SEInvoiceBadDate = u"Ungültiges Datumsformat: %s";

// The marker test on the raw text: CII when it holds "rsm:CrossIndustryInvoice" and "</ram",
// else UBL when it holds "ubl:Invoice" and "</cac:".
TEInvoiceFormat DetectInvoiceByMarkers(rtl::StringView Text);
// By the document element: Invoice or CreditNote in the UBL 2 namespaces, CrossIndustryInvoice in
// the CII namespace; efUnknown for any other element.
TEInvoiceFormat DetectInvoiceByRoot(const TEBillXMLNode& Root);
// The document element's verdict, else the markers' (also for a text that is no XML).
TEInvoiceFormat DetectInvoiceFormat(rtl::StringView Text, const TEBillXMLNode* Root);

struct TEInvoiceDate {
  int32_t Year = 0, Month = 0, Day = 0;
};
// "yyyymmdd" and "yyyy-mm-dd", the whole text; EConvertError "Ungültiges Datumsformat: ..." else.
TEInvoiceDate ParseCIIDate(rtl::StringView Text);
TEInvoiceDate ParseUBLDate(rtl::StringView Text);
// "dd.mm.yyyy".
rtl::String FormatInvoiceDate(const TEInvoiceDate& Date);

// The five values of the bottom bar, "-" where the invoice gives none.
struct TEInvoiceKeyValues {
  rtl::String Number = u"-", Date = u"-", Amount = u"-", Seller = u"-", Buyer = u"-";
};
// Each value on its own: a missing node leaves its value "-", a date that does not parse leaves
// only the date "-".
TEInvoiceKeyValues InvoiceKeyValues(const TEBillXMLNode& Root, TEInvoiceFormat Format);

// Depth-first search in document order starting with Node: the first node whose local name equals
// Name ignoring ASCII case; null when none.
const TEBillXMLNode* FindXMLNode(const TEBillXMLNode* Node, rtl::StringView Name);

// Appends the node and its subtree to Out: a text element as LF, name, ": ", text; any other node
// as LF, name, LF, then its children.
void DumpXMLNode(const TEBillXMLNode& Node, rtl::String& Out);
// The dump of a document: its title line, the nodes, every pair of consecutive LFs made one.
rtl::String InvoiceDumpText(const TEBillXMLNode& Root, TEInvoiceFormat Format);
// Lines split at LF, CR and CR LF.
std::vector<rtl::String> SplitDumpLines(rtl::StringView Text);
// SplitDumpLines(InvoiceDumpText(Root, Format)), written line by line without the whole text.
std::vector<rtl::String> InvoiceDumpLines(const TEBillXMLNode& Root, TEInvoiceFormat Format);

// The grid: rows of three cells (heading, key, value), as many rows as received a cell.
using TEInvoiceGridRow = std::array<rtl::String, 3>;
std::vector<TEInvoiceGridRow> FillGridRows(const std::vector<rtl::String>& Lines);
// The names the grid never shows (whole word, ignoring case).
bool IsSkippedGridName(rtl::StringView Text);

struct TEInvoiceAttachment {
  rtl::String Name;      // the reference's ID
  rtl::String Base64;    // the embedded object's whole text
  rtl::String MimeCode;  // the object's mimeCode attribute
  rtl::String FileName;  // the object's filename attribute
};
// One per UBL AdditionalDocumentReference and CII AdditionalReferencedDocument holding an
// embedded object, in document order.
std::vector<TEInvoiceAttachment> InvoiceAttachments(const TEBillXMLNode& Root);
// The file name an attachment is written under: its file name (else its ID) cleaned to
// [A-Za-z0-9._-], at most 100 characters, no leading dot, with the extension of the declared
// attachment type (pdf, png, jpg, csv, xlsx, ods, xml), else ".bin".
rtl::String AttachmentTempName(const TEInvoiceAttachment& Attachment);
// The user's "Datei öffnen": the content decoded into a fresh file (0600) of the process's private
// folder (0700) under AttachmentTempName, opened with the desktop's default application. The
// result is the file's path.
rtl::String OpenEInvoiceAttachment(const TEInvoiceAttachment& Attachment);
// The user's "Datei speichern unter...": the content decoded into Path, and nowhere else.
void SaveEInvoiceAttachment(const TEInvoiceAttachment& Attachment, const rtl::String& Path);

// Everything the view shows of one file.
struct TEInvoice {
  TEInvoiceFormat Format = efUnknown;
  TEInvoiceKeyValues Values;
  std::vector<rtl::String> DumpLines;
  std::vector<TEInvoiceGridRow> Rows;
  std::vector<TEInvoiceAttachment> Attachments;
  // Empty, or the message of a file that is no well-formed invoice ("Fehler beim Verarbeiten der
  // E-Rechnung: " and the reason); then nothing else is filled.
  rtl::String Error;
};
// Without KeepDumpLines the dump's lines make the grid rows and are not kept (DumpLines stays
// empty): the view and qvtool show the rows only.
TEInvoice LoadEInvoice(const uint8_t* Data, size_t Size, bool KeepDumpLines = true);

}  // namespace qv
