// qvtool table --csv: one table of a document as its tab-separated export writes it.
#include <cstdlib>

#include "elements/table_model.h"
#include "layout/document.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

// Finds one table in a loaded document and prints its export. The arguments are checked before the
// file is opened; styles are then recalculated, and the node walk counts tables until it reaches
// the requested one. That table is prepared before AsCSV is called.
int RunTable(const qvtool::Args& args) {
  std::string file;
  bool csv = false;
  long index = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      csv = true;
    } else if (args[i] == "--index" && i + 1 < args.size()) {
      const std::string& s = args[++i];
      char* end = nullptr;
      index = std::strtol(s.c_str(), &end, 10);
      // strtol alone would read "12x" as 12 and an empty string as 0, so both are tested for here.
      // A number too large for long comes back clamped and fails the upper bound.
      if (s.empty() || *end || index < 0 || index > 100000000) throw qvtool::UsageError("bad index: " + s);
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (!csv) throw qvtool::UsageError("missing --csv");
  if (file.empty()) throw qvtool::UsageError("missing FILE.html");
  qv::THtDocument doc;
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.RecalcStyles();
  long n = 0;
  for (qv::THtNode* node = doc.NextNode(); node; node = node->NextNode())
    if (auto* t = dynamic_cast<qv::TTableElement*>(node)) {
      // The counter rises for every table met, matching or not: with --index 2, tables 0 and 1 are
      // passed over and the third is printed.
      if (n++ != index) continue;
      t->Prepare();
      qvtool::Print(t->AsCSV());
      return 0;
    }
  throw qvtool::UsageError("no table " + std::to_string(index) + " in " + qvtool::PrintablePath(file));
}

}  // namespace

QVTOOL_COMMAND("table",
               "--csv FILE.html [--index N]: prints table N (0-based, 0 by default) of the document as "
               "its tab-separated export writes it (quoted cells, TAB between cells, CR LF between "
               "rows), bytes unchanged",
               RunTable);
