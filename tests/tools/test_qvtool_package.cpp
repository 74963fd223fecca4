// qvtool package: the entry list of a package, and of a protected package opened with --password;
// qvtool convert on DOCX packages: HTML and text, the corpus's protected package with and without
// its password, and a damaged part as one line with exit status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"

namespace {

// Runs the tool as a child process on packages written by the test or taken from a corpus, and
// checks exit status, stdout and stderr separately. Tool quotes its arguments and passes the
// command to RunShell, which fills a Result. The corpus tests are skipped unless QV_CORPUS names a
// directory.
struct Result {
  // Stays -1 when the command could not be started or did not exit normally, a value no real exit
  // status has.
  int Status = -1;
  std::string Out, Err;
};

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// mkstemp replaces the X's in place and creates the file, which reserves the name; removing it is
// left to the caller.
std::string TempPath(const char* Stem) {
  std::string p = testing::TempDir() + Stem + "_XXXXXX";
  const int fd = mkstemp(p.data());
  if (fd >= 0) close(fd);
  return p;
}

// Only stdout comes through the pipe. Stderr goes to a file, so the child cannot stall on a full
// second pipe while this one is being read.
Result RunShell(const std::string& Cmd) {
  const std::string err = TempPath("qvtool_package_err");
  Result r;
  FILE* p = popen((Cmd + " 2>" + ShellQuote(err)).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // pclose waits for the child to end, so the error file is complete when it is read below.
  const int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Err = ReadFile(err);
  std::remove(err.c_str());
  return r;
}

Result Tool(const std::vector<std::string>& Args) {
  std::string cmd = ShellQuote(QVTOOL_PATH);
  for (const std::string& a : Args) cmd += " " + ShellQuote(a);
  return RunShell(cmd);
}

TEST(QvtoolPackage, ListsTheEntriesInDirectoryOrder) {
  const std::string path = TempPath("qvtool_package_zip");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it. The last entry name holds a newline, expected back as \x0A so
  // that the list keeps one entry per line.
  std::ofstream(path, std::ios::binary) << qvtest::MakeZip(
      {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>", true}, {"a\nb", "x"}});
  const Result r = Tool({"package", path});
  std::remove(path.c_str());
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "[Content_Types].xml\nword/document.xml\na\\x0Ab\n");
  EXPECT_NE(Tool({"package"}).Status, 0);
}

TEST(QvtoolPackage, AProtectedPackageOpensWithItsPasswordOnly) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::string file = (std::filesystem::path(env) / "xlsx/encryptSHA512.xlsx").string();
  const std::string out = TempPath("qvtool_package_plain");
  const Result r = Tool({"package", file, "--password", "password", "--decrypted", out});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // The decrypted copy is listed by a second program, to compare names and order with the tool's
  // own list.
  const Result unzip = RunShell("LC_ALL=C.UTF-8 unzip -Z1 " + ShellQuote(out));
  std::remove(out.c_str());
  // Where unzip is not installed the shell reports a nonzero status and the comparison is left
  // out; the workbook check below still runs.
  if (unzip.Status == 0) {
    EXPECT_EQ(r.Out, unzip.Out);
  }
  EXPECT_NE(r.Out.find("xl/workbook.xml\n"), std::string::npos);

  const Result none = Tool({"package", file});
  EXPECT_NE(none.Status, 0);
  EXPECT_NE(none.Err.find("File is encrypted"), std::string::npos) << none.Err;
  EXPECT_EQ(none.Out, "");
  // A wrong password is refused in one line that does not repeat it.
  const Result wrong = Tool({"package", file, "--password", "sekrit-guess"});
  EXPECT_NE(wrong.Status, 0);
  EXPECT_NE(wrong.Err.find("Incorrect password"), std::string::npos) << wrong.Err;
  EXPECT_EQ(wrong.Err.find("sekrit-guess"), std::string::npos);
  // The first newline must be the last character, which means exactly one line. Empty output would
  // pass too, as npos equals size() - 1 wrapped around, so the message check above is needed as
  // well.
  EXPECT_EQ(wrong.Err.find('\n'), wrong.Err.size() - 1);
}

TEST(QvtoolDOCX, ConvertsHTMLAndText) {
  const std::string path = TempPath("qvtool_package_docx") + ".docx";
  std::ofstream(path, std::ios::binary) << qvtest::MakeZip(
      {{"[Content_Types].xml", "<Types/>"},
       {"word/document.xml",
        "<w:document><w:body><w:p><w:r><w:t>one &amp; two</w:t></w:r></w:p><w:p><w:r><w:t>three</w:t></w:r></w:p>"
        "</w:body></w:document>",
        true}});
  const Result html = Tool({"convert", path});
  const Result text = Tool({"convert", path, "--text"});
  // The damaged package overwrites the same path, so this must run after both good conversions;
  // the lambda closes the file before starting the tool.
  const Result broken = [&] {
    std::ofstream(path, std::ios::binary) << qvtest::MakeZip(
        {{"word/document.xml", "<w:document><w:body><w:p></w:body></w:document>", true}});
    return Tool({"convert", path});
  }();
  std::remove(path.c_str());
  EXPECT_EQ(html.Status, 0) << html.Err;
  // The document's style sheet, with the page of a document without sections, then the body.
  const std::string body = "</style><div class=\"docbody part\">\n<div class=\"docpara \">one &amp; two</div><div class=\"docpara \">three</div></div>";
  EXPECT_EQ(html.Out.rfind("<style>", 0), 0u) << html.Out;
  EXPECT_NE(html.Out.find("\n@page{size:A4 portrait;margin:10mm 3mm;}\n"), std::string::npos) << html.Out;
  // Stops the test on short output, where the unsigned subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(html.Out.size(), body.size());
  EXPECT_EQ(html.Out.substr(html.Out.size() - body.size()), body);
  EXPECT_EQ(text.Status, 0) << text.Err;
  // Text output decodes the entity that HTML keeps as &amp; and ends each paragraph with CR LF.
  EXPECT_EQ(text.Out, "one & two\r\nthree\r\n");
  EXPECT_EQ(broken.Status, 2);
  EXPECT_NE(broken.Err.find("Tag order error: /w:p expected, /w:body found"), std::string::npos) << broken.Err;
  EXPECT_EQ(broken.Err.find('\n'), broken.Err.size() - 1) << broken.Err;
}

TEST(QvtoolDOCX, TheProtectedPackageNeedsItsPassword) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::string file = (std::filesystem::path(env) / "docx/bug53475-password-is-pass.docx").string();
  const Result without = Tool({"convert", file});
  EXPECT_EQ(without.Status, 2);
  EXPECT_NE(without.Err.find("File is encrypted"), std::string::npos) << without.Err;
  const Result with = Tool({"convert", file, "--password", "pass", "--text"});
  EXPECT_EQ(with.Status, 0) << with.Err;
  EXPECT_EQ(with.Out, "The is a password protected document.\r\n");
}

}  // namespace
