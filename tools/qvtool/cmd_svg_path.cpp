// qvtool svg-path: SVG path data read into a record-list path; prints its bounds and the
// path data the path writes back.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "canvas/path.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace {

std::string Fixed3(float v) {
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  if (s == "-0.000") s = "0.000";
  return s;
}

int RunSvgPath(const qvtool::Args& args) {
  if (args.size() != 1) throw qvtool::UsageError("expected one argument D");
  qv::THtCustomPath path;
  try {
    path.Parse(rtl::UTF8ToUTF16(args[0]));
  } catch (const rtl::Exception& e) {
    // The message names the offending character, which may be a NUL.
    std::string msg;
    for (char c : std::string(e.what())) msg += c ? std::string(1, c) : std::string("\\0");
    throw qvtool::UsageError(msg);
  }
  qv::TRectF r;
  path.GetBounds(r, nullptr);
  std::printf("bounds %s %s %s %s\n", Fixed3(r.Left).c_str(), Fixed3(r.Top).c_str(), Fixed3(r.Right).c_str(),
              Fixed3(r.Bottom).c_str());
  qvtool::PrintLine(path.AsString());
  return 0;
}

}  // namespace

QVTOOL_COMMAND("svg-path", "D: the bounds of SVG path data D and the path data written back", RunSvgPath);
