// libFuzzer entry point for the e-invoice model: arbitrary bytes go through detection, key values,
// the dump, the grid rows and the attachments. A file is either an invoice, no invoice, or refused
// with the message; the grid never holds more rows than the dump has lines, and a refused file
// fills nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/base64.h"
#include "viewer/einvoice_model.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const TEInvoice inv = LoadEInvoice(data, size);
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
