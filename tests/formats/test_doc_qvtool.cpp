// qvtool on binary Word files: convert (HTML and text) and render reach the DOC reader, and an
// encrypted document exits 2 with "File is encrypted", also when a password is given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qvtool_run.h"

namespace {

using qvtest::RunQvtool;
using qvtest::TRun;

// Runs qvtool on sample documents and compares its exit status and output. The samples come from
// the directory named by QV_CORPUS or, without it, from a shared corpus beside the source tree; a
// test skips itself when that directory is absent. Results that go to a file use a temporary name,
// which is removed again.
std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "doc";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "doc";
}

TEST(DocQvtool, ConvertTextAndRender) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::string file = (dir / "SampleDoc.doc").string();
  const TRun html = RunQvtool({"convert", file});
  EXPECT_EQ(html.Status, 0);
  EXPECT_NE(html.Out.find("<div>I am a test document&nbsp;</div>"), std::string::npos) << html.Out;
  const TRun text = RunQvtool({"convert", file, "--text"});
  EXPECT_EQ(text.Status, 0);
  EXPECT_NE(text.Out.find("I am a test document\r"), std::string::npos) << text.Out;
  EXPECT_EQ(text.Out.find("<div"), std::string::npos);
  // The process id keeps test processes that run at the same time from overwriting each other's
  // picture.
  const std::string png = testing::TempDir() + "qv_doc_render_" + std::to_string(getpid()) + ".png";
  const TRun render = RunQvtool({"render", file, "--png", png, "--width", "400"});
  EXPECT_EQ(render.Status, 0) << render.Out;
  std::ifstream in(png, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  // These are the eight signature bytes of a PNG file. If the file is missing, head keeps its zero
  // bytes and the comparison fails.
  EXPECT_EQ(head, "\x89PNG\r\n\x1A\n");
  std::remove(png.c_str());
}

TEST(DocQvtool, EncryptedDocumentsExitWithTheirMessage) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  for (const char* name : {"PasswordProtected.doc", "password_tika_binaryrc4.doc", "password_password_cryptoapi.doc"}) {
    const std::string file = (dir / name).string();
    // Both rounds expect the same result: a given password must not change the status or the
    // message.
    for (bool password : {false, true}) {
      std::vector<std::string> args = {"convert", file};
      if (password) args.insert(args.end(), {"--password", "password"});
      const TRun r = RunQvtool(args);
      EXPECT_EQ(r.Status, 2) << name;
      EXPECT_EQ(r.Out, "qvtool convert: " + file + ": File is encrypted\n") << name;
    }
  }
}

TEST(DocQvtool, TableOfSevenColumns) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const TRun html = RunQvtool({"convert", (dir / "57603-seven_columns.doc").string()});
  ASSERT_EQ(html.Status, 0);
  const std::string out = testing::TempDir() + "qv_doc_table_" + std::to_string(getpid()) + ".html";
  // The stream is a temporary that closes at the end of this statement, so the HTML is completely
  // on disk before the next command reads it.
  std::ofstream(out, std::ios::binary) << html.Out;
  const TRun csv = RunQvtool({"table", "--csv", out});
  // Removed before the checks, so that a failing ASSERT leaves no file behind.
  std::remove(out.c_str());
  EXPECT_EQ(csv.Status, 0) << csv.Out;
  const std::string row = csv.Out.substr(0, csv.Out.find("\r\n"));
  ASSERT_FALSE(row.empty());
  // Fields are separated by tabs, so seven columns show as six tabs in the first row.
  EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 6) << csv.Out;
}

}  // namespace
