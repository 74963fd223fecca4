// qvtool chm: the listing of a help file's internal files and the bytes of one, and a one-line
// failure for a missing name or a file that is not a help file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chm_fixture.h"
#include "qvtool_run.h"

namespace {

using qvtest::RunQvtool;
using qvtest::TRun;

// The process id in the name keeps test processes that run at the same time from sharing a file.
// The stream is a temporary, so it is flushed and closed before the path goes back. The caller
// removes the file.
std::string WriteTemp(const chmfix::Bytes& b, const char* name) {
  const std::string path = testing::TempDir() + name + std::to_string(getpid());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return path;
}

TEST(CHMQvtool, ListsAndPrintsInternalFiles) {
  chmfix::TChmBuilder b;
  b.Plain = {{"/#SYSTEM", chmfix::B("system")}};
  b.Compressed = {{"/Topics/One.htm", chmfix::B("<p>one</p>")}, {"/two.htm", chmfix::B(std::string(40000, 't'))}};
  const std::string path = WriteTemp(b.Build(), "qv_chm_tool_");
  const TRun list = RunQvtool({"chm", path});
  EXPECT_EQ(list.Status, 0);
  // A line holds the name without its leading slash, the section (0 plain, 1 compressed) and the
  // length: "system" gives 6, "<p>one</p>" gives 10. The NameList length is left open because the
  // builder decides it.
  for (const char* line : {"#SYSTEM\t0\t6\n", "Topics/One.htm\t1\t10\n", "two.htm\t1\t40000\n", "::DataSpace/NameList\t0\t"})
    EXPECT_NE(list.Out.find(line), std::string::npos) << line << " in\n" << list.Out;
  // The case differs from the stored "/Topics/One.htm" and the slash is missing, so the lookup
  // must bridge both.
  const TRun one = RunQvtool({"chm", path, "--file", "TOPICS/one.htm"});
  EXPECT_EQ(one.Status, 0);
  EXPECT_EQ(one.Out, "<p>one</p>");

  const TRun missing = RunQvtool({"chm", path, "--file", "three.htm"});
  EXPECT_NE(missing.Status, 0);
  // Exactly one newline means the whole failure fits on one line.
  EXPECT_EQ(std::count(missing.Out.begin(), missing.Out.end(), '\n'), 1) << missing.Out;
  const std::string notChm = WriteTemp(chmfix::B("plain text, not a help file"), "qv_chm_tool_text_");
  const TRun bad = RunQvtool({"chm", notChm});
  EXPECT_NE(bad.Status, 0);
  EXPECT_EQ(std::count(bad.Out.begin(), bad.Out.end(), '\n'), 1) << bad.Out;
  std::remove(path.c_str());
  std::remove(notChm.c_str());
}

}  // namespace
