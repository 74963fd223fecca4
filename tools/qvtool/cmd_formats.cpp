// qvtool formats: the converter registry's rows in registration order, "TYPE<TAB>*.ext<TAB>Name".
#include "canvas/document_converter.h"
#include "formats/engine.h"
#include "qvtool.h"

namespace {

int RunFormats(const qvtool::Args& args) {
  if (!args.empty()) throw qvtool::UsageError("unexpected argument: " + args[0]);
  // Comes after the argument check, so a usage error is thrown before this call, and ahead of the
  // first read of the registry.
  qv::StartEngine();
  for (int32_t i = 0; i < qv::THtDocumentConverter::ConverterCount(); ++i) {
    // The pointer is used untested, so i must stay below ConverterCount(); an empty registry
    // prints nothing and still returns 0.
    const qv::THtDocumentConverterRec* r = qv::THtDocumentConverter::Converters(i);
    qvtool::PrintLine(r->FileType + u"\t" + r->FileExt + u"\t" + r->Name);
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("formats", ": the registered file types, one TYPE<TAB>*.ext<TAB>Name line each", RunFormats);
