// qvtool metafile: a WMF becomes an SVG file or a PNG of the asked width; a picture that cannot
// be played is bad input (one line on stderr, exit 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../office/wmf_writer.h"
#include "qvtool_files.h"

namespace {

std::string Temp(const std::string& name) { return testing::TempDir() + "qvtool_metafile_wmf_" + name; }

using qvtest::ReadFile;
using qvtest::RunTool;
using qvtest::WriteFile;

TEST(QvtoolMetafileWMF, SvgPngAndBadInput) {
  const std::string wmf = Temp("pic.wmf"), svg = Temp("pic.svg"), png = Temp("pic.png"), err = Temp("err.txt");
  // A placeable picture of 400 x 100 units at 96 per inch, a red rectangle on it.
  WriteFile(wmf, qvtest::TWMFWriter().WindowExt(400, 100).Brush(0, 0x0000FF).Select(0).Rectangle(0, 0, 200, 100)
                     .Eof().Bytes(true, 0, 0, 400, 100, 96));
  ASSERT_EQ(RunTool("metafile " + wmf + " --svg " + svg, err), 0) << ReadFile(err);
  const std::string s = ReadFile(svg);
  EXPECT_EQ(s.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\" viewbox=\"0 0 400 100\"", 0), 0u)
      << s;
  EXPECT_NE(s.find("<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\""), std::string::npos);

  ASSERT_EQ(RunTool("metafile " + wmf + " --png " + png + " --width 200", err), 0) << ReadFile(err);
  const std::string p = ReadFile(png);
  ASSERT_GE(p.size(), 24u);
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(p[at])) << 24 | uint32_t(uint8_t(p[at + 1])) << 16 | uint32_t(uint8_t(p[at + 2])) << 8 |
           uint8_t(p[at + 3]);
  };
  EXPECT_EQ(be32(16), 200u);
  EXPECT_EQ(be32(20), 50u);

  // A record error: the picture plays to nothing.
  WriteFile(wmf, qvtest::TWMFWriter().Sized(1, 0x041B, {}).Eof().Bytes());
  EXPECT_EQ(RunTool("metafile " + wmf + " --svg " + svg, err), 2);
  const std::string e = ReadFile(err);
  EXPECT_NE(e.find("cannot be played"), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1);
  // Usage errors.
  EXPECT_NE(RunTool("metafile " + wmf, err), 0);
  EXPECT_NE(RunTool("metafile " + wmf + " --svg " + svg + " --width 0", err), 0);
}

}  // namespace
