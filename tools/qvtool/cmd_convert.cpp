// qvtool convert: the HTML (or with --text the text) that the registered converter makes of a
// document, to stdout or a file.
#include <cstdio>
#include <memory>
#include <string>

#include "formats/engine.h"
#include "password_event.h"
#include "qvtool.h"
#include "rtl/files.h"

namespace {

int RunConvert(const qvtool::Args& args) {
  std::string file, out, type, password;
  bool text = false, havePassword = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--text") {
      text = true;
    } else if (a == "--type" && i + 1 < args.size()) {
      type = args[++i];
    } else if (a == "--password" && i + 1 < args.size()) {
      password = args[++i];
      // Kept apart from the text so that an empty password given on the command line still counts
      // as given.
      havePassword = true;
    } else if (a == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (file.empty() && (a.empty() || a[0] != '-')) {
      // An option that lacks its value fails the tests above and, starting with a dash, is
      // reported as unexpected rather than taken for the file.
      file = a;
    } else {
      throw qvtool::UsageError("unexpected argument: " + a);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  qv::TConvertOptions options;
  // Only a to z are raised, so "docx" becomes "DOCX" and digits stay as they are; without --type
  // the field keeps its default.
  for (char c : type) options.FileType.push_back(char16_t(c >= 'a' && c <= 'z' ? c - 32 : c));
  if (havePassword) options.OnPassword = qvtool::PasswordOnce(password);
  const rtl::String name = rtl::UTF8ToUTF16(file);
  // The conversion finishes before any output is written, so when it throws, an existing OUT file
  // is left as it was.
  const rtl::String result = text ? qv::ConvertFileToText(name, options) : qv::ConvertFile(name, options);
  const std::string utf8 = rtl::UTF16ToUTF8(result);
  if (out.empty()) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  } else {
    rtl::WriteAllBytes(rtl::UTF8ToUTF16(out), utf8.data(), utf8.size());
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("convert",
               "FILE [--type TYPE] [--text] [--password P] [-o OUT]: the HTML (or text) the registered converter "
               "makes of the file",
               RunConvert);
