// qvtool einvoice: what the e-invoice view shows of an invoice file, without a window: the
// syntax, the five key values, each attachment with its decoded size, and every grid row that
// holds a cell (with --labels, the first two columns as the grid draws them).
#include <charconv>
#include <cstdio>
#include <string>

#include "qvtool.h"
#include "tree_print.h"
#include "rtl/base64.h"
#include "viewer/ebill_words.h"
#include "viewer/einvoice_model.h"

namespace {

using namespace qv;

int RunEInvoice(const qvtool::Args& args) {
  bool labels = false;
  std::string file;
  for (const std::string& a : args) {
    if (a == "--labels") labels = true;
    else if (file.empty()) file = a;
    else throw qvtool::UsageError("einvoice: one file expected");
  }
  if (file.empty()) throw qvtool::UsageError("einvoice: FILE expected");
  const qvtool::FileView view(file);
  // The rows are printed; the dump's lines themselves are not kept.
  const TEInvoice inv = LoadEInvoice(view.Data(), view.Size(), false);
  if (!inv.Error.empty()) {
    std::fprintf(stderr, "%s\n", rtl::UTF16ToUTF8(inv.Error).c_str());
    return 2;
  }
  const char* format = inv.Format == efCII ? "CII" : inv.Format == efUBL ? "UBL" : "unknown";
  std::string out = std::string("format=") + format + "\n";
  auto line = [&](const char* key, const String& v) {
    out += key;
    out += rtl::UTF16ToUTF8(v);
    out += '\n';
  };
  line("number=", inv.Values.Number);
  line("date=", inv.Values.Date);
  line("amount=", inv.Values.Amount);
  line("seller=", inv.Values.Seller);
  line("buyer=", inv.Values.Buyer);
  for (const TEInvoiceAttachment& a : inv.Attachments)
    out += "attachment " + rtl::UTF16ToUTF8(a.Name) + " bytes=" + std::to_string(rtl::DecodedBase64Size(a.Base64)) +
           "\n";
  size_t bytes = out.size();
  for (const TEInvoiceGridRow& row : inv.Rows) bytes += 16 + row[0].size() + row[1].size() + row[2].size();
  out.reserve(bytes);
  for (size_t r = 0; r < inv.Rows.size(); ++r) {
    const TEInvoiceGridRow& row = inv.Rows[r];
    if (row[0].empty() && row[1].empty() && row[2].empty()) continue;
    char number[24];
    out += "row ";
    out.append(number, size_t(std::to_chars(number, number + sizeof number, r).ptr - number));
    for (size_t c = 0; c < 3; ++c) {
      out += '\t';
      if (labels && c < 2 && !row[c].empty()) qvtool::AppendName(out, EBillDisplayText(row[c]));
      else qvtool::AppendName(out, row[c]);
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("einvoice",
               "FILE [--labels]: an e-invoice's syntax, key values, attachments (decoded sizes) and grid "
               "rows (with --labels the first two columns as drawn)",
               RunEInvoice, /*StartsEngine=*/false);
