// qvtool edit: scripts of actions against a small page, the caret line after every action, the
// clipboard lines of copy, the markup at the end, and the lines a script may not hold. Every run
// is made without a display: the headless editor must not need one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qvtool_files.h"

namespace {

struct Result {
  int Status = -1;
  std::string Out, Err;
};

std::string Fixture(const std::string& Name) { return std::string(QV_FIXTURE_DIR) + "/" + Name; }

std::string Quote(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class QvtoolEdit : public testing::Test {
 protected:
  void SetUp() override {
    Dir = testing::TempDir() + "qvtool_edit_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // Runs the script against FILE without a display; stdout through the pipe.
  Result Edit(const std::string& Script, const std::string& Extra = "",
              const std::string& File = Fixture("edit_page.html")) {
    const std::string script = Dir + "script.txt", err = Dir + "stderr.txt";
    qvtest::WriteFile(script, std::vector<uint8_t>(Script.begin(), Script.end()));
    const std::string cmd = "env -u DISPLAY " + Quote(QVTOOL_PATH) + " edit " + Quote(File) + " " + Quote(script) +
                            Extra + " 2>" + Quote(err);
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
      ADD_FAILURE() << cmd;
      return r;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    const int st = pclose(p);
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.Err = qvtest::ReadFile(err);
    return r;
  }
  // The lines before "html", and the markup after it.
  static std::string Lines(const std::string& Out) { return Out.substr(0, Out.find("html\n")); }
  static std::string Markup(const std::string& Out) {
    const size_t at = Out.find("html\n");
    return at == std::string::npos ? std::string("<no html line>") : Out.substr(at + 5);
  }

  std::string Dir;
};

const char* const kAll =
    "clipboard text/html \"<p>one, two</p><p>three <b>four</b> five</p><table><tbody><tr><td>a1</td><td>b1</td>"
    "</tr><tr><td>a2</td><td>b2</td></tr></tbody></table>\\r\\n<p><img height=\\\"30\\\" src=\\\"alpha.png\\\" "
    "width=\\\"40\\\"/></p>\"\n"
    "clipboard text/plain \"one, two\\nthree four five\\na1 b1\\na2 b2 \"\n";

TEST_F(QvtoolEdit, ScriptsPrintTheCaretAfterEveryActionAndLeaveTheMarkup) {
  struct Case {
    const char* Name;
    const char* Script;
    std::string Lines;
    const char* Width = "";
  };
  const std::string p1 = "caret html/body/p[1]/#text ";
  const std::string b2 = "caret html/body/table/tbody/tr[2]/td[2]/#text 3\n";
  const Case cases[] = {
      {"start", "command CaretStart\n", p1 + "1\n"},
      // Words stop after "one, " and at the text's end.
      {"words", "command CaretStart\ncommand CaretNextWord\ncommand CaretNextWord\n", p1 + "1\n" + p1 + "6\n" + p1 + "9\n"},
      {"keys", "command CaretStart\nkey Right\nkey Right\nkey End\n", p1 + "1\n" + p1 + "2\n" + p1 + "3\n" + p1 + "9\n"},
      // Down from the end of the first line keeps the column: after "fo" of "four".
      {"down", "command CaretStart\nkey End\nkey Down\n", p1 + "1\n" + p1 + "9\ncaret html/body/p[2]/b/#text 3\n"},
      {"cells", "command CaretEnd\ncommand CaretFirstCell\n", b2 + "caret html/body/table/tbody/tr[2]/td[1]/#text 1\n"},
      {"home", "command CaretEnd\nkey Home ctrl\n", b2 + p1 + "1\n"},
      {"click", "click 30 20\n", p1 + "3\n"},
      // At zoom 2 the same character lies at twice the view-port point.
      {"zoomed click", "command set ContentScale 2\nclick 60 40\n", p1 + "1\n" + p1 + "3\n"},
      // A narrow client wraps "one, two": Down stays in the text.
      {"narrow", "command CaretStart\nkey Down\n", p1 + "1\n" + p1 + "6\n", " --width 60"},
      // Shift extends; a move without it leaves the clipboard as it was, since a run copies
      // nothing.
      {"shift", "click 30 20\nkey Right shift\nkey Right shift\ncopy\nkey Right\ncopy\n",
       p1 + "3\n" + p1 + "4\n" + p1 + "5\nclipboard text/html \"e,\"\nclipboard text/plain \"e,\"\n" + p1 + "5\n" + p1 +
           "6\nclipboard text/html \"e,\"\nclipboard text/plain \"e,\"\n" + p1 + "6\n"},
      {"select all", "command CaretStart\nselect-all\ncopy\n", p1 + "1\n" + p1 + "1\n" + kAll + p1 + "1\n"},
      {"ctrl+a", "key A ctrl\ncopy\n", b2 + kAll + b2},
      {"picture", "command CaretEnd\nkey Down\ncopy\n",
       b2 + "caret html/body/p[3]/img 2\nclipboard image/png 1x1\ncaret html/body/p[3]/img 2\n"},
      {"properties",
       "command set Options eoCaretVisible,eoHighlightCurrentBlock\ncommand set Options \"\"\n"
       "command set DefaultParaTag div\ncommand set BlockHighlightColor #102030\nundo\nredo\n",
       p1 + "1\n" + p1 + "1\n" + p1 + "1\n" + p1 + "1\n" + p1 + "1\n" + p1 + "1\n"},
  };
  const Result empty = Edit("");
  ASSERT_EQ(empty.Status, 0) << empty.Err;
  EXPECT_EQ(Lines(empty.Out), "");
  const std::string markup = Markup(empty.Out);
  EXPECT_NE(markup.find("<p>one, two</p>"), std::string::npos) << markup;
  for (const Case& c : cases)
    for (const char* mode : {"", "command set ReadOnly true\n"}) {
      SCOPED_TRACE(std::string(c.Name) + (*mode ? " (read-only)" : ""));
      const Result r = Edit(std::string(mode) + c.Script, c.Width);
      ASSERT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Err, "");
      // The switch to read-only prints the caret where the page left it.
      EXPECT_EQ(Lines(r.Out), (*mode ? p1 + "1\n" : std::string()) + c.Lines);
      // Neither clicks, keys, moves nor copies change the page.
      EXPECT_EQ(Markup(r.Out), markup);
    }
}

TEST_F(QvtoolEdit, TheEditingCommandsChangeThePage) {
  struct Case {
    const char* Name;
    const char* Script;
    const char* Markup;  // what the page's body starts with afterwards
  };
  const Case cases[] = {
      {"alignment", "command CaretStart\ncommand SetAlignment center\n", "<body><p style=\"text-align:center;\">one, two</p>"},
      {"line height", "command CaretStart\ncommand SetLineHeight 150%\n", "<body><p style=\"line-height:150%;\">one, two</p>"},
      {"heading", "command CaretStart\ncommand SetHeaderLevel 3\n", "<body><h3>one, two</h3>"},
      {"no heading 9", "command CaretStart\ncommand SetHeaderLevel 9\n", "<body><p>one, two</p>"},
      {"split", "command CaretStart\nkey Right\nkey Right\nkey Right\ncommand SplitBlockAtCursor\n",
       "<body><p>one</p><p>, two</p>"},
      {"select all, delete", "command CaretStart\nselect-all\ncommand DeleteSelection\n", "<body><p>&nbsp;</p></body>"},
      {"previous word", "command CaretStart\nkey End\ncommand DeletePreviousWord\n", "<body><p>one, </p>"},
      {"delete key", "command CaretStart\nkey Delete\n", "<body><p>ne, two</p>"},
      {"delete at the caret", "command CaretStart\nkey Right\ncommand DeleteChar\n", "<body><p>oe, two</p>"},
      {"backspace", "command CaretStart\nkey Right\nkey Right\ncommand DeletePreviousChar\n", "<body><p>oe, two</p>"},
      {"cell", "command CaretEnd\ncommand CaretFirstCell\ncommand SetVerticalAlignment bottom\n",
       "<body><p>one, two</p><p>three <b>four</b> five</p><table><tbody><tr><td>a1</td><td>b1</td></tr><tr><td "
       "style=\"vertical-align:bottom;\">a2</td>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Result r = Edit(c.Script);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string m = Markup(r.Out);
    const size_t body = m.find("<body>");
    ASSERT_NE(body, std::string::npos) << m;
    EXPECT_EQ(m.substr(body, std::string(c.Markup).size()), c.Markup) << m;
  }
  // Read-only, the keys change nothing.
  const Result r = Edit("command set ReadOnly true\ncommand CaretStart\nkey Delete\nkey Right\nkey Backspace\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(Markup(r.Out).find("<p>one, two</p>"), std::string::npos);
}

TEST_F(QvtoolEdit, ABadLineEndsTheRunWithOneLineAndStatusTwo) {
  const char* const bad[] = {
      "jump\n", "command\n", "command Fly\n", "command set\n", "command set Colour 1\n",
      "command set ReadOnly maybe\n", "command CaretStart now\n", "command set ContentScale nan\n",
      "command set Options eoNoSuch\n", "command set BlockHighlightColor #12\n", "command set AbsoluteCaretPosition 9999999999\n",
      "click 1\n", "click 1 x\n", "key Foo\n", "key Left meta\n", "key\n", "copy now\n",
      "command DefaultParaTag \"open\n", "command CaretPrevious \"a\"b\n", "command SetHeaderLevel two\n",
      "command SetAlignment\n", "command DeleteSelection true true true true\n", "command SplitBlockAtCursor yes\n",
  };
  for (const char* script : bad) {
    SCOPED_TRACE(script);
    const Result r = Edit(script);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_FALSE(r.Err.empty());
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
  // What ran before the bad line was printed; nothing after it.
  const Result r = Edit("command CaretStart\njump\ncommand CaretEnd\n");
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "caret html/body/p[1]/#text 1\n");
  // A file that does not open.
  const Result missing = Edit("", "", Dir + "none.html");
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Err.find('\n'), missing.Err.size() - 1) << missing.Err;
}

}  // namespace
