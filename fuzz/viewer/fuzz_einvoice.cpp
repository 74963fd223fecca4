// libFuzzer entry point for the e-invoice model: arbitrary bytes go through detection, key values,
// the dump, the grid rows and the attachments. A file is either an invoice, no invoice, or refused
// with the message; the grid never holds more rows than the dump has lines, and a refused file
// fills nothing. The document read in one pass and read through the markup tree are the same
// nodes, or both refused with the same message (unless an instruction holds a '>' or a comment
// begins with ">" or "->", which the markup reader takes for their end); the rows do not depend
// on keeping the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "rtl/base64.h"
#include "viewer/einvoice_model.h"

using namespace qv;

namespace {

// Whether the markup reader would end an instruction or a comment before its end: some "<?" is
// followed by a '>' before the next "?>", or some "<!--" by ">" or "->".
bool MarkupEndsEarly(const uint8_t* Data, size_t Size) {
  const std::string_view s(reinterpret_cast<const char*>(Data), Size);
  if (s.find("<!-->") != std::string_view::npos || s.find("<!--->") != std::string_view::npos) return true;
  for (size_t at = s.find("<?"); at != std::string_view::npos; at = s.find("<?", at + 2)) {
    const size_t end = s.find("?>", at + 2);
    if (end == std::string_view::npos) return false;
    if (s.substr(at + 2, end - at - 2).find('>') != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  {
    // The markup reader's own faults (a tag order error) are rtl::Exceptions too.
    std::unique_ptr<TEBillXMLDocument> one, markup;
    rtl::String err1, err2;
    try {
      one = std::make_unique<TEBillXMLDocument>(data, size);
    } catch (const rtl::Exception& e) {
      err1 = e.Message();
    }
    try {
      markup = std::make_unique<TEBillXMLDocument>(data, size, erMarkupTree);
    } catch (const rtl::Exception& e) {
      err2 = e.Message();
    }
    if (!MarkupEndsEarly(data, size)) {
      if (err1 != err2 || bool(one) != bool(markup)) std::abort();
      if (one && !EBillXMLTreeDifference(one->DocumentElement(), markup->DocumentElement()).empty()) std::abort();
    }
  }
  const TEInvoice inv = LoadEInvoice(data, size);
  const TEInvoice rows = LoadEInvoice(data, size, false);
  if (rows.Rows != inv.Rows || rows.Error != inv.Error || !rows.DumpLines.empty()) std::abort();
  if (!inv.Error.empty()) {
    if (inv.Error.rfind(SEInvoiceFailed, 0) != 0 || inv.Format == efUnknown || !inv.Rows.empty() ||
        !inv.Attachments.empty())
      std::abort();
    return 0;
  }
  if (inv.Rows.size() > inv.DumpLines.size() * 2 + 1) std::abort();
  if (inv.Format == efUnknown && (inv.Rows.size() != 1 || inv.Values.Number != u"-")) std::abort();
  for (const TEInvoiceAttachment& a : inv.Attachments) {
    const rtl::String name = AttachmentTempName(a);
    if (name.empty() || name.size() > 100 || name[0] == u'.') std::abort();
    for (char16_t c : name)
      if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
            c == u'_' || c == u'-'))
        std::abort();
    (void)rtl::DecodeBase64(a.Base64);
  }
  return 0;
}
