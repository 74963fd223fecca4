// qvtool decode: the text of a file as the runtime layer reads it (byte-order mark, then
// UTF-8, then the given or default 8-bit code page), written as UTF-8.
#include <cstdlib>

#include "qvtool.h"
#include "rtl/codepage.h"

namespace {

int RunDecode(const qvtool::Args& args) {
  uint32_t codePage = rtl::CP_WINDOWS1252;
  std::string file;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--codepage" && i + 1 < args.size()) {
      char* end = nullptr;
      unsigned long cp = std::strtoul(args[++i].c_str(), &end, 10);
      if (!end || *end || !rtl::IsCodePageSupported(uint32_t(cp)))
        throw qvtool::UsageError("unsupported code page: " + args[i]);
      codePage = uint32_t(cp);
    } else if (file.empty()) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  rtl::TBytes bytes = qvtool::ReadFileArg(file);
  qvtool::Print(rtl::DecodeText(bytes.data(), bytes.size(), codePage));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("decode", "[--codepage N] FILE: the file's text, decoded by BOM, UTF-8 or code page N",
               RunDecode);
