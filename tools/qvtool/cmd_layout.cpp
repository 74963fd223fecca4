// qvtool layout: lays a document out for a view port and prints its box tree (see
// layout/layout_dump.h for the format).
#include <cstdlib>

#include "layout/document.h"
#include "layout/layout_dump.h"
#include "layout/layout_font.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

// Accepts a whole decimal number from 1 to 1000000. strtol stops at the first character it can't
// use, so "80px" leaves end on the "p" and is refused. A value too big for long comes back clamped
// and fails the upper bound, which also keeps the cast to int32_t exact.
int32_t ParseSize(const std::string& s) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v <= 0 || v > 1000000) throw qvtool::UsageError("bad size: " + s);
  return int32_t(v);
}

int RunLayout(const qvtool::Args& args) {
  std::string file;
  int32_t w = 800, h = 600;
  bool fixed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A size option given last, with no value after it, matches no branch here and ends as an
    // unexpected argument.
    if (args[i] == "--width" && i + 1 < args.size())
      w = ParseSize(args[++i]);
    else if (args[i] == "--height" && i + 1 < args.size())
      h = ParseSize(args[++i]);
    else if (args[i] == "--fixed-metrics")
      fixed = true;
    else if (file.empty() && !args[i].empty() && args[i][0] != '-')
      file = args[i];
    else
      throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE.html");
  qv::THtDocument doc;
  // Both replacements come before the load, and the font collection is made by the new canvas
  // class so that the two match.
  if (fixed) {
    doc.CanvasClass = qv::FixedMetricsCanvasClass();
    doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  }
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.CalcSize(w, h);
  qvtool::Print(qv::LayoutBoxTree(doc));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("layout",
               "FILE.html [--width W] [--height H] [--fixed-metrics]: lays the document out for a "
               "W x H view (800 x 600) and prints the box tree, one box a line; --fixed-metrics "
               "measures every character half an em wide whatever canvas is installed",
               RunLayout);
