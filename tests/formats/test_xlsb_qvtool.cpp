// qvtool on binary workbooks and OpenOffice spreadsheets: convert (HTML, text, with a password)
// and render reach their readers through the registry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qvtool_run.h"

namespace {

using qvtest::RunQvtool;
using qvtest::TRun;

std::filesystem::path Corpus() {
  if (const char* c = std::getenv("QV_CORPUS")) return c;
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

TEST(XLSBQvtool, ConvertAndRender) {
  const std::filesystem::path xlsb = Corpus() / "xlsb", sxc = Corpus() / "sxc";
  if (!std::filesystem::is_directory(xlsb) || !std::filesystem::is_directory(sxc))
    GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const struct {
    std::filesystem::path File;
    std::vector<std::string> Extra;
    const char* Text;
  } cases[] = {{xlsb / "testVarious.xlsb", {}, "This is a string"},
               {xlsb / "protected_passtika.xlsb", {"--password", "tika"}, "You can't see me"},
               {sxc / "t.sxc", {}, "Both alike"}};
  // Each case runs convert twice with one argument list: first for HTML, then with --text added,
  // where the cell text must appear and no td tag may be left.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert", c.File.string()};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    TRun html = RunQvtool(args);
    EXPECT_EQ(html.Status, 0) << html.Out;
    EXPECT_NE(html.Out.find("<table"), std::string::npos) << c.File;
    args.push_back("--text");
    TRun text = RunQvtool(args);
    EXPECT_EQ(text.Status, 0) << text.Out;
    EXPECT_NE(text.Out.find(c.Text), std::string::npos) << c.File << ": " << text.Out;
    EXPECT_EQ(text.Out.find("<td"), std::string::npos) << c.File;
    // A case with extra arguments ends here, so the protected workbook is converted but not
    // rendered.
    if (!c.Extra.empty()) continue;
    const std::string png = (std::filesystem::path(testing::TempDir()) / "sheet.png").string();
    // A picture left by the case before, or by an earlier run, would otherwise satisfy the check
    // below.
    std::filesystem::remove(png);
    args = {"render", c.File.string(), "--png", png, "--width", "400", "--height", "300"};
    TRun render = RunQvtool(args);
    EXPECT_EQ(render.Status, 0) << render.Out;
    // file_size throws for a missing file, so a picture that was not written counts as size 0 and
    // fails the check.
    EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 100u) << c.File;
  }
  // A damaged workbook fails with one line or converts.
  const TRun bad = RunQvtool({"convert", (xlsb / "issue_666_panic.xlsb").string()});
  if (bad.Status != 0) {
    // The first line feed must be the last character, so a second line of output is refused.
    EXPECT_EQ(bad.Out.find('\n'), bad.Out.size() - 1) << bad.Out;
  }
}

}  // namespace
