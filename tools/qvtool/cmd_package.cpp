// qvtool package: the entries of an OOXML package, one name a line in directory order, opened as
// the package document opens it (a protected package decrypted with the default password, then
// with --password P, which answers the password request once); with --decrypted OUT the
// decrypted package of a protected file is written to OUT.
#include <cstdio>
#include <memory>
#include <string>

#include "formats/engine.h"
#include "office/oo_document.h"
#include "password_event.h"
#include "qvtool.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace {

int RunPackage(const qvtool::Args& args) {
  std::string file, password, decrypted;
  bool havePassword = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size()) {
      password = args[++i];
      havePassword = true;
    } else if (args[i] == "--decrypted" && i + 1 < args.size()) {
      decrypted = args[++i];
    } else if (file.empty() && (args[i].empty() || args[i][0] != '-')) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  try {
    qv::TOODocument doc;
    if (havePassword) doc.FOnPasswordRequest = qvtool::PasswordOnce(password);
    rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
    doc.SetTextOnly(true);
    doc.LoadFromStream(s);
    std::string out;
    for (int32_t i = 0; i < doc.FZip->FileCount(); ++i) out += qvtool::PrintablePath(rtl::UTF16ToUTF8(doc.FZip->FileName(i))) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!decrypted.empty()) {
      if (!doc.FPackageStream) throw rtl::Exception("the package is not encrypted");
      const auto* m = static_cast<const uint8_t*>(doc.FPackageStream->Memory());
      rtl::WriteAllBytes(rtl::UTF8ToUTF16(decrypted), m, size_t(doc.FPackageStream->Size()));
    }
    return 0;
  } catch (const rtl::Exception& e) {
    throw qv::EOpenDocumentError((qvtool::PrintablePath(file) + ": " + e.what()).c_str());
  }
}

}  // namespace

QVTOOL_COMMAND("package",
               "FILE [--password P] [--decrypted OUT]: the entries of an OOXML package, one a line (a protected "
               "package decrypted first; OUT gets its decrypted bytes)",
               RunPackage);
