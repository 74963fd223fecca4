// qvtool pdf: what a PDF file opens as: its page count, its encryption, each page's visible size
// in points and rotation, and the outline (see PDFInfoText). --password P answers the password
// request once; a file that no password opens ends with "File is encrypted".
#include <cstdio>
#include <string>

#include "formats/engine.h"
#include "formats/pdf/pdf_document.h"
#include "password_event.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace {

int RunPdf(const qvtool::Args& args) {
  std::string file, password;
  bool havePassword = false, info = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size()) {
      password = args[++i];
      havePassword = true;
    } else if (args[i] == "--info") {
      info = true;
    } else if (file.empty() && (args[i].empty() || args[i][0] != '-')) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (!info) throw qvtool::UsageError("missing --info");
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  try {
    qv::TPDFDocument doc;
    if (havePassword) doc.FOnPasswordRequest = qvtool::PasswordOnce(password);
    doc.SetTextOnly(true);
    doc.LoadFromBytes(bytes);
    const std::string out = qv::PDFInfoText(doc);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  } catch (const rtl::Exception& e) {
    throw qv::EOpenDocumentError((qvtool::PrintablePath(file) + ": " + e.what()).c_str());
  }
}

}  // namespace

QVTOOL_COMMAND("pdf", "FILE --info [--password P]: a PDF file's pages (size in points, rotation), encryption and outline",
               RunPdf);
