// qvtool metafile FILE (--svg OUT | --png OUT) [--width W]: a picture file played into SVG, or
// painted into a PNG.
#include <cstdio>
#include <cstdlib>

#include "formats/engine.h"
#include "metafile_wmf.h"
#include "qvtool.h"

namespace {

int RunMetafile(const qvtool::Args& args) {
  std::string file;
  qvtool::MetafileOutput out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--svg" && i + 1 < args.size()) out.Svg = args[++i];
    else if (args[i] == "--png" && i + 1 < args.size()) out.Png = args[++i];
    else if (args[i] == "--width" && i + 1 < args.size()) {
      char* end = nullptr;
      const long v = std::strtol(args[++i].c_str(), &end, 10);
      if (args[i].empty() || *end || v <= 0 || v > qv::MaxRenderSide) throw qvtool::UsageError("bad width: " + args[i]);
      out.Width = int32_t(v);
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') file = args[i];
    else throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (out.Svg.empty() == out.Png.empty()) throw qvtool::UsageError("one of --svg OUT or --png OUT");
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  if (!qvtool::IsWindowsMetafile(bytes)) {
    std::fprintf(stderr, "qvtool metafile: %s: not a picture this command reads\n", qvtool::PrintablePath(file).c_str());
    return 2;
  }
  return qvtool::ConvertWindowsMetafile(file, bytes, out);
}

}  // namespace

QVTOOL_COMMAND("metafile", "FILE (--svg OUT | --png OUT) [--width W]: a WMF or EMF picture as SVG or PNG",
               RunMetafile);
