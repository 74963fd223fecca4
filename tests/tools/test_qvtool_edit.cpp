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

TEST_F(QvtoolEdit, FormattingCommandsChangeTheMarkupAndAnswerTheCapturedFormat) {
  const std::string sel = "command CaretStart\nkey Right shift\nkey Right shift\nkey Right shift\n";
  // The "u" of the bold "four".
  const std::string bold = "command CaretStart\nkey End\nkey Down\nkey Right shift\n";
  const struct {
    const char* Name;
    std::string Script;
    const char* Markup;
  } cases[] = {
      {"tag", sel + "command TagSelection b\n", "<p><b>one</b>, two</p>"},
      {"tag with attributes", sel + "command TagSelection span \"class=\\\"k\\\"\"\n", "<p><span class=\"k\">one</span>, two</p>"},
      {"css", sel + "command SetSelectionCSS \"color: red\"\n", "<p><span style=\"color: red\">one</span>, two</p>"},
      {"untag", bold + "command UntagSelection b\n", "<p>three <b>fo</b>u<b>r</b> five</p>"},
      {"case", sel + "command SetSelectionCase tcaUpper\n", "<p>ONE, two</p>"},
      {"first upper", sel + "command SetSelectionCase tcaFirstUpper\n", "<p>One, two</p>"},
      // A new list takes no marker style; the list at the caret does.
      {"list", "command SetListStyle ol lower-roman\n", "<ol><li>one, two</li></ol>"},
      {"list style", "command SetListStyle ol\ncommand SetListStyle ol lower-roman\n",
       "<ol style=\"list-style-type:lower-roman;\"><li>one, two</li></ol>"},
      {"list and back", "command SetListStyle ul\ncommand UnListSelection\n", "<p>one, two</p><p>three"},
      {"indent", "command IncreaseIdent\n", "<blockquote style=\"margin-right:0px;\">one, two</blockquote>"},
      {"indent and out", "command IncreaseIdent\ncommand DecreaseIdent\n", "<p style=\"margin-right:0px;\">one, two</p>"},
      {"tag undone", sel + "command TagSelection i\nundo\n", "<p>one, two</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Result r = Edit(c.Script);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Markup(r.Out).find(c.Markup), std::string::npos) << Markup(r.Out);
  }
  // The captured format is answered before the caret line.
  const Result r = Edit(bold + "command GetFormatFromSelection\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string lines = Lines(r.Out);
  const size_t at = lines.find("result \"");
  ASSERT_NE(at, std::string::npos) << lines;
  EXPECT_NE(lines.find("font-weight:bold;", at), std::string::npos) << lines;
  EXPECT_EQ(lines.find("caret", at), lines.find('\n', at) + 1) << lines;
  // The next bold text after the caret's element.
  const Result found = Edit("command CaretStart\ncommand SelectTextbyStyle \"font-weight: bold\"\ncopy\n");
  EXPECT_NE(Lines(found.Out).find("clipboard text/plain \"four\""), std::string::npos) << Lines(found.Out);
  for (const char* bad : {"command SetSelectionCase tcaShout\n", "command TagSelection\n", "command IncreaseIdent now\n",
                          "command SetListStyle\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Edit(bad).Status, 2);
  }
}

TEST_F(QvtoolEdit, ABadLineEndsTheRunWithOneLineAndStatusTwo) {
  const char* const bad[] = {
      "jump\n", "command\n", "command Fly\n", "command set\n", "command set Colour 1\n",
      "command set ReadOnly maybe\n", "command CaretStart now\n", "command set ContentScale nan\n",
      "command set Options eoNoSuch\n", "command set BlockHighlightColor #12\n", "command set AbsoluteCaretPosition 9999999999\n",
      "click 1\n", "click 1 x\n", "key Foo\n", "key Left meta\n", "key\n", "copy now\n",
      "command DefaultParaTag \"open\n", "command CaretPrevious \"a\"b\n",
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
