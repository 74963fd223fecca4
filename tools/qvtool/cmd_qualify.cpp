// qvtool qualify: the format key that the content of a file names ("DOC", "XLSX", "PDF" ...),
// or "unknown".
#include "formats/engine.h"
#include "office/format_qualifier.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace {

int RunQualify(const qvtool::Args& args) {
  if (args.size() != 1) throw qvtool::UsageError(args.empty() ? "missing FILE" : "unexpected argument: " + args[1]);
  const rtl::TBytes bytes = qvtool::ReadFileArg(args[0]);
  rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  rtl::String key;
  try {
    qv::THtFormatQualifier q;
    key = q.GetFormat(s);
  } catch (const rtl::Exception& e) {
    throw qv::EOpenDocumentError((qvtool::PrintablePath(args[0]) + ": " + e.what()).c_str());
  }
  qvtool::PrintLine(key.empty() ? rtl::String(u"unknown") : key);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("qualify", "FILE: the format key the file's content names, or unknown", RunQualify);
