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

// Status holds the tool's exit code and stays -1 when the command could not be started or did not
// end by a normal exit, so a comparison with 0 or 2 cannot pass by accident in those cases.
struct Result {
  int Status = -1;
  std::string Out, Err;
};

// QV_FIXTURE_DIR comes from the build and has no trailing slash of its own to rely on, hence the
// one added here.
std::string Fixture(const std::string& Name) { return std::string(QV_FIXTURE_DIR) + "/" + Name; }

// Makes one shell word of any text. Inside single quotes the shell takes everything literally
// except the quote itself, so that one closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each test gets its own fixture object with a fresh directory. Edit is the one way the tests
// reach the tool; Lines and Markup then cut its standard output into the part printed by the
// actions and the page that follows.
class QvtoolEdit : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Within one process the name repeats from test to test, which works because TearDown removes
    // the directory before the next SetUp. The trailing slash matters: file names are appended to
    // Dir directly.
    Dir = testing::TempDir() + "qvtool_edit_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(Dir);
  }
  // Removes the whole tree, including the subfolders tests create. A symbolic link in it is
  // removed as a link; its target is not followed.
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // Runs the script against FILE without a display; stdout through the pipe.
  Result Edit(const std::string& Script, const std::string& Extra = "",
              const std::string& File = Fixture("edit_page.html")) {
    // Both names are the same for every call, so each run overwrites the script and the error text
    // of the one before. That is fine as long as runs follow one another, since the error text is
    // copied into the Result before Edit returns.
    const std::string script = Dir + "script.txt", err = Dir + "stderr.txt";
    qvtest::WriteFile(script, std::vector<uint8_t>(Script.begin(), Script.end()));
    // The command goes through a shell, so the tool, page and script paths are quoted. Extra is
    // not: it is meant to be split into words and must start with a space, as " --width 60" does,
    // or it would stick to the script's path. Standard error goes to a file because popen hands
    // back only one stream.
    const std::string cmd = "env -u DISPLAY " + Quote(QVTOOL_PATH) + " edit " + Quote(File) + " " + Quote(script) +
                            Extra + " 2>" + Quote(err);
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
      ADD_FAILURE() << cmd;
      return r;
    }
    // The pipe is read to its end before pclose. Closing it early could stop the tool in the
    // middle of its output, and waiting without reading could block it once the pipe is full.
    // Appending by length keeps zero bytes too.
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    // pclose waits for the command and returns a wait status, not the exit code: an exit with 2
    // has to be unpacked by WEXITSTATUS. After this the error file is complete and can be read.
    const int st = pclose(p);
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.Err = qvtest::ReadFile(err);
    return r;
  }
  // The lines before "html", and the markup after it.
  static std::string Lines(const std::string& Out) { return Out.substr(0, Out.find("html\n")); }
  // The separator is the first "html" directly followed by a line end. Caret lines hold
  // "html/body" and clipboard lines "text/html" with a space after it, so neither matches; the 5
  // skips the separator itself. Without a separator the placeholder is returned, so a search for
  // markup fails with a readable message, while Lines then returns the whole output.
  static std::string Markup(const std::string& Out) {
    const size_t at = Out.find("html\n");
    return at == std::string::npos ? std::string("<no html line>") : Out.substr(at + 5);
  }

  // Ends with a slash and is valid from SetUp to TearDown.
  std::string Dir;
};

// What copying the whole fixture page prints: the HTML line first, then the plain text. The tool
// escapes quotes and line breaks inside the quoted value, so the backslashes here are doubled to
// stand for themselves in the output.
const char* const kAll =
    "clipboard text/html \"<p>one, two</p><p>three <b>four</b> five</p><table><tbody><tr><td>a1</td><td>b1</td>"
    "</tr><tr><td>a2</td><td>b2</td></tr></tbody></table>\\r\\n<p><img height=\\\"30\\\" src=\\\"alpha.png\\\" "
    "width=\\\"40\\\"/></p>\"\n"
    "clipboard text/plain \"one, two\\nthree four five\\na1 b1\\na2 b2 \"\n";

// Every case is run on a writable and on a read-only page and must give the same caret lines in
// both. The markup an empty script prints serves as the reference for "unchanged".
TEST_F(QvtoolEdit, ScriptsPrintTheCaretAfterEveryActionAndLeaveTheMarkup) {
  // Width is the Extra argument of Edit; cases that leave it out run at the tool's default width.
  struct Case {
    const char* Name;
    const char* Script;
    std::string Lines;
    const char* Width = "";
  };
  // Offsets count from 1, which stands before the first character. "one, two" has 8 characters, so
  // its end is 9, and the 3 in b2 is the end of "b2". p1 lacks the number so that each case can
  // add its own.
  const std::string p1 = "caret html/body/p[1]/#text ";
  const std::string b2 = "caret html/body/table/tbody/tr[2]/td[2]/#text 3\n";
  // Each action adds one caret line, including property changes and an undo with nothing edited;
  // copy prints its clipboard lines before that caret line. In the shift case the click lands at 3
  // and two extended steps end at 5, which selects the third and fourth characters, "e,".
  // Select-all leaves the caret at 1, so the caret alone does not show what is selected.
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
  // An empty script is valid: it prints no caret lines, just the page as the tool writes it.
  // Comparing with this output rather than with the fixture file keeps differences in how the
  // markup is written out of the later checks.
  const Result empty = Edit("");
  ASSERT_EQ(empty.Status, 0) << empty.Err;
  EXPECT_EQ(Lines(empty.Out), "");
  const std::string markup = Markup(empty.Out);
  EXPECT_NE(markup.find("<p>one, two</p>"), std::string::npos) << markup;
  // The second mode puts one more action in front of the script, which accounts for the extra
  // caret line at 1 in the expected text below.
  for (const Case& c : cases)
    for (const char* mode : {"", "command set ReadOnly true\n"}) {
      SCOPED_TRACE(std::string(c.Name) + (*mode ? " (read-only)" : ""));
      const Result r = Edit(std::string(mode) + c.Script, c.Width);
      // A wrong status ends the whole test here, since the output of a failed run would only add
      // misleading mismatches. The checks after it are independent and let the loop go on.
      ASSERT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Err, "");
      // The switch to read-only prints the caret where the page left it.
      EXPECT_EQ(Lines(r.Out), (*mode ? p1 + "1\n" : std::string()) + c.Lines);
      // Neither clicks, keys, moves nor copies change the page.
      EXPECT_EQ(Markup(r.Out), markup);
    }
}

// Each script selects text, or places the caret, from a known position and then looks for a
// fragment of the resulting markup. The commands that answer with text and the argument errors
// follow after the table.
TEST_F(QvtoolEdit, FormattingCommandsChangeTheMarkupAndAnswerTheCapturedFormat) {
  // Three extended steps from offset 1 to 4 select "one". In the second script End goes to offset
  // 9, Down lands after "fo", and one extended step takes the next character, so a command has to
  // split the bold element to act on it.
  const std::string sel = "command CaretStart\nkey Right shift\nkey Right shift\nkey Right shift\n";
  // The "u" of the bold "four".
  const std::string bold = "command CaretStart\nkey End\nkey Down\nkey Right shift\n";
  // Script text is escaped twice: once for C++ and once for the script's own quoted arguments. The
  // attribute in the second row reaches the tool as "class=\"k\"" and arrives in the command as
  // class="k". Markup is a fragment that may stand anywhere in the page, so it carries enough of
  // its surroundings to show where the change was made.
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
    // On failure the complete markup is printed, because a missing fragment alone does not tell
    // what the command did instead.
    EXPECT_NE(Markup(r.Out).find(c.Markup), std::string::npos) << Markup(r.Out);
  }
  // The captured format is answered before the caret line.
  const Result r = Edit(bold + "command GetFormatFromSelection\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string lines = Lines(r.Out);
  // The actions that set up the selection have printed caret lines already, so the checks below
  // search from the result line onwards.
  const size_t at = lines.find("result \"");
  ASSERT_NE(at, std::string::npos) << lines;
  EXPECT_NE(lines.find("font-weight:bold;", at), std::string::npos) << lines;
  // The first "caret" after the result must stand right behind the first line end. This proves
  // both that the answer takes exactly one line and that it comes before the caret line of the
  // same command.
  EXPECT_EQ(lines.find("caret", at), lines.find('\n', at) + 1) << lines;
  // The next bold text after the caret's element.
  const Result found = Edit("command CaretStart\ncommand SelectTextbyStyle \"font-weight: bold\"\ncopy\n");
  // The selection is made visible through copy: the plain text is exactly the bold word, without
  // the text around it.
  EXPECT_NE(Lines(found.Out).find("clipboard text/plain \"four\""), std::string::npos) << Lines(found.Out);
  // In turn an unknown value, a missing tag name, an argument where none is taken, and a missing
  // list type.
  for (const char* bad : {"command SetSelectionCase tcaShout\n", "command TagSelection\n", "command IncreaseIdent now\n",
                          "command SetListStyle\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Edit(bad).Status, 2);
  }
}

// Unlike the formatting test, the expected text is pinned to the start of the body, so anything
// inserted before the changed block fails the case.
TEST_F(QvtoolEdit, TheEditingCommandsChangeThePage) {
  struct Case {
    const char* Name;
    const char* Script;
    const char* Markup;  // what the page's body starts with afterwards
  };
  // Deleting forwards at offset 2 and backwards at offset 3 both remove the "n" of "one", hence
  // the same "oe" twice. In the cell case the caret goes from the last cell to the first one of
  // the same row, so "a2" takes the style and not "a1". A heading level of 9 is accepted and
  // changes nothing, whereas a level that is no number is a bad line in the next test.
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
    // As many characters are compared as the case gives, and the rest of the page is left
    // unchecked. Deleting everything includes the closing body tag, so that row fixes the whole
    // body.
    EXPECT_EQ(m.substr(body, std::string(c.Markup).size()), c.Markup) << m;
  }
  // Read-only, the keys change nothing.
  const Result r = Edit("command set ReadOnly true\ncommand CaretStart\nkey Delete\nkey Right\nkey Backspace\n");
  // Delete and Backspace on a read-only page are not errors: the run ends with 0 and the page is
  // written as usual.
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(Markup(r.Out).find("<p>one, two</p>"), std::string::npos);
}

TEST_F(QvtoolEdit, ABadLineEndsTheRunWithOneLineAndStatusTwo) {
  // Covers the words of the script language, argument counts, value ranges and quoting. Among the
  // less obvious rows: switches take true or false, not 1 or on; a font size needs a known unit
  // and no minus sign; 30 February and hour 24 are refused although they have the right shape; a
  // quoted argument must be closed and followed by a space or the line's end; and link 7 of the
  // tag navigator is refused although it is a number.
  const char* const bad[] = {
      "jump\n", "command\n", "command Fly\n", "command set\n", "command set Colour 1\n",
      "command set ReadOnly maybe\n", "command CaretStart now\n", "command set ContentScale nan\n",
      "command set Options eoNoSuch\n", "command set BlockHighlightColor #12\n", "command set AbsoluteCaretPosition 9999999999\n",
      "click 1\n", "click 1 x\n", "key Foo\n", "key Left meta\n", "key\n", "copy now\n",
      "command DefaultParaTag \"open\n", "command CaretPrevious \"a\"b\n",
      "command TextStyle.Bold yes\n", "command TextStyle.Color red\n", "command TextStyle.FontSize 12\n",
      "command TextStyle.FontSize pt\n", "command TextStyle.FontSize 12qq\n", "command TextStyle.FontSize -3px\n",
      "command TextStyle.TextTransform lower-case\n", "command TextStyle.ParaAlign middle\n",
      "command TextStyle.VAlign left\n", "command TextStyle.FontName\n", "command set Clock 2026-13-01T00:00:00\n",
      "command set Clock \"2026-12-29 03:04:05\"\n", "command set Clock 2026-02-30T00:00:00\n",
      "command set Clock 2026-12-29T24:00:00\n", "command set TrackChanges 1\n", "command set Author\n",
      "command set PreserveStyleOnNewBlock on\n", "command InsertTextAtCaret\n",
      "command SetHeaderLevel two\n",
      "command SetAlignment\n", "command DeleteSelection true true true true\n", "command SplitBlockAtCursor yes\n",
      "command set TemplateMode caption\n", "command set PageHeader\n", "command PageFooter now\n",
      "command RegisterVariables\n", "command WrapInTemplateFunction\n", "command TagNavigator 1\n",
      "command TagNavigatorClick 7\n", "command TagNavigatorClick one\n",
  };
  for (const char* script : bad) {
    SCOPED_TRACE(script);
    const Result r = Edit(script);
    EXPECT_EQ(r.Status, 2);
    // The page is not printed either, so a caller cannot mistake a failed run for an unchanged
    // page.
    EXPECT_EQ(r.Out, "");
    // Needed for the next check to mean something: with an empty text, find returns npos and
    // size() - 1 wraps around to the same value, so the comparison would hold.
    EXPECT_FALSE(r.Err.empty());
    // The first line end being the last character means exactly one line, properly ended.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
  // What ran before the bad line was printed; nothing after it.
  const Result r = Edit("command CaretStart\njump\ncommand CaretEnd\n");
  EXPECT_EQ(r.Status, 2);
  // Lines are carried out as they come, so the first action has already printed its caret. The
  // page itself is missing from the output because the run did not reach its end.
  EXPECT_EQ(r.Out, "caret html/body/p[1]/#text 1\n");
  // A file that does not open.
  const Result missing = Edit("", "", Dir + "none.html");
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Err.find('\n'), missing.Err.size() - 1) << missing.Err;
}

TEST_F(QvtoolEdit, TrackingAuthorClockAndTextStyleRows) {
  // A tracked insertion carries the author and the fixed time; the author stays text of the
  // title, whatever it holds.
  const Result t = Edit(
      "command set TrackChanges true\ncommand set Author \"A \\\"q\\\" <i>\"\n"
      "command set Clock 2026-12-29T03:04:05\ncommand set PreserveStyleOnNewBlock true\n"
      "command CaretStart\nkey Right\ncommand InsertTextAtCaret X Y\n");
  ASSERT_EQ(t.Status, 0) << t.Err;
  // The text goes in at offset 2, between "o" and "ne". The clock given as 2026-12-29T03:04:05
  // appears as 29.12.2026 03:04:05, and fixing it is what makes the title predictable at all.
  EXPECT_NE(Markup(t.Out).find("<p>o<span class=\"_added\" title=\"&lt;b&gt;A &quot;q&quot; &lt;i&gt;&lt;/b&gt; "
                               "29.12.2026 03:04:05\">XY</span>ne, two</p>"),
            std::string::npos)
      << Markup(t.Out);
  // The caret stands between the two texts.
  EXPECT_NE(Lines(t.Out).find("caret html/body/p[1]/span/#text 2\n"), std::string::npos) << t.Out;
  // Untracked the text goes into the paragraph's own text.
  const Result u = Edit("command CaretStart\nkey Right\ncommand InsertTextAtCaret X Y\n");
  // The same insertion without tracking, to show that the added span comes from tracking and not
  // from the command.
  ASSERT_EQ(u.Status, 0) << u.Err;
  EXPECT_NE(Markup(u.Out).find("<p>oXYne, two</p>"), std::string::npos) << Markup(u.Out);

  // Every text-style row takes its values; the alignment of a picture is written to it.
  const Result s = Edit(
      "command CaretStart\ncommand TextStyle.Bold true\ncommand TextStyle.Italic true\n"
      "command TextStyle.Underline true\ncommand TextStyle.Strikeout false\ncommand TextStyle.Subscript true\n"
      "command TextStyle.Superscript false\ncommand TextStyle.Color #102030\ncommand TextStyle.BgColor #FFFFFF\n"
      "command TextStyle.FontName \"DejaVu Serif\"\ncommand TextStyle.FontSize 12pt\n"
      "command TextStyle.FontSize 1.5em\ncommand TextStyle.TextTransform uppercase\n"
      "command TextStyle.VAlign text-top\ncommand CaretEnd\nkey Down\ncommand TextStyle.ParaAlign right\n");
  // For the text rows it is enough that every value is accepted without a message. The last three
  // lines select the picture the way the picture case does, so the alignment applies to it and has
  // to show both as an attribute and as a style.
  ASSERT_EQ(s.Status, 0) << s.Err;
  EXPECT_EQ(s.Err, "");
  EXPECT_NE(Markup(s.Out).find("align=\"right\""), std::string::npos) << Markup(s.Out);
  EXPECT_NE(Markup(s.Out).find("float:right"), std::string::npos) << Markup(s.Out);
}

TEST_F(QvtoolEdit, ChangesAreReportedAndAcceptedAndASchemaIsReadOnlyBesideTheDocument) {
  // The document gets a folder one level below Dir, so that Dir itself can hold a file that lies
  // outside the document's folder.
  const std::string folder = Dir + "doc/";
  std::filesystem::create_directories(folder);
  // One tracked insertion with author and date in its title, and one deletion whose text is
  // written with entities and reads as <old>.
  const std::string page =
      "<p>a <span class=_added title=\"&lt;b&gt;Ann&lt;/b&gt; 1.1.2027\">new</span> "
      "<span class=_deleted>&lt;old&gt;</span></p>";
  qvtest::WriteFile(folder + "page.html", std::vector<uint8_t>(page.begin(), page.end()));
  const std::string schema = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";
  qvtest::WriteFile(folder + "s.xsd", std::vector<uint8_t>(schema.begin(), schema.end()));
  qvtest::WriteFile(Dir + "outside.xsd", std::vector<uint8_t>(schema.begin(), schema.end()));

  // The order carries the test: report the changes, accept them, report again. The second report
  // must be an empty body, and the search for a text the page lacks must answer with a dash. The
  // schema inside the folder is accepted, which gives the refusals below their meaning.
  const Result r = Edit("command ChangesReport\ncommand ApplyAllChanges\ncommand ChangesReport\n"
                        "command CreateSearchResult zzz\ncommand SetEditSchema " + folder + "s.xsd\n"
                        "command set WordCorrection true\n",
                        "", folder + "page.html");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string lines = Lines(r.Out);
  EXPECT_NE(lines.find("result \"<body><a href=\\\"#\\\" class=\\\"added\\\" pos=\\\"2\\\">"
                       "<span class=\\\"author\\\"><b>Ann</b> 1.1.2027</span>"),
            std::string::npos)
      << lines;
  // The deleted text keeps its entities in the report. Written out plainly it would turn into a
  // tag there.
  EXPECT_NE(lines.find("<span class=\\\"content\\\">&lt;old&gt;</span></a></body>\"\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("result \"<body></body>\"\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("result \"<h3>-</h3>\"\n"), std::string::npos) << lines;
  // Checked in the final page, not in the output as a whole, because the first report describes
  // the changes as well.
  EXPECT_EQ(Markup(r.Out).find("_deleted"), std::string::npos);
  EXPECT_EQ(Markup(r.Out).find("_added"), std::string::npos);

  // A schema outside the document's folder is not read, nor one a link inside leads out to.
  std::filesystem::create_symlink(Dir + "outside.xsd", folder + "link.xsd");
  // The outside file has the same content as the accepted schema, so it is refused for its place
  // alone: by its full path, through "..", and through the link, whose own name lies inside the
  // folder. The missing file is refused for not being there.
  for (const std::string& file :
       {Dir + "outside.xsd", folder + "../outside.xsd", folder + "missing.xsd", folder + "link.xsd"}) {
    const Result bad = Edit("command SetEditSchema " + file + "\n", "", folder + "page.html");
    EXPECT_EQ(bad.Status, 2) << file;
    EXPECT_EQ(bad.Out, "");
  }
}

TEST_F(QvtoolEdit, TypedTextTabsAndCuttingChangeThePageOnlyWhereItMayChange) {
  const std::string p1 = "caret html/body/p[1]/#text ";
  // Umlauts and a character outside the basic plane (two code units, one character).
  const Result typed = Edit("command CaretStart\ntype Z\xC3\xA4\xF0\x9F\x98\x80 \n");
  ASSERT_EQ(typed.Status, 0) << typed.Err;
  // Z and the umlaut count one each, the character outside the basic plane two, and the space one:
  // 5 units, which takes the caret from 1 to 6. The space before the line end belongs to the typed
  // text.
  EXPECT_EQ(Lines(typed.Out), p1 + "1\n" + p1 + "6\n");
  // The umlaut is written as UTF-8, the character outside the basic plane as a numeric reference.
  EXPECT_NE(Markup(typed.Out).find("<p>Z\xC3\xA4&#x01F600; one, two</p>"), std::string::npos) << Markup(typed.Out);
  // Tab types TabSpaces no-break spaces; WantTabs and WantReturns are taken.
  const Result tabs = Edit("command set TabSpaces 2\ncommand set WantTabs true\ncommand set WantReturns false\n"
                           "command CaretStart\nkey Tab\n");
  ASSERT_EQ(tabs.Status, 0) << tabs.Err;
  EXPECT_NE(Markup(tabs.Out).find("<p>&nbsp;&nbsp;one, two</p>"), std::string::npos) << Markup(tabs.Out);
  // Cutting copies and, only where the page may change, deletes.
  const Result cut = Edit("command set ReadOnly true\nselect-all\ncut\ntype x\n");
  ASSERT_EQ(cut.Status, 0) << cut.Err;
  // Cut still fills the clipboard on a read-only page; the deletion and the typed character are
  // dropped without making the run fail.
  EXPECT_NE(Lines(cut.Out).find(kAll), std::string::npos) << cut.Out;
  EXPECT_NE(Markup(cut.Out).find("<p>one, two</p>"), std::string::npos);
  const Result bad = Edit("command set TabSpaces four\n");
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(Edit("cut now\n").Status, 2);
}

TEST_F(QvtoolEdit, PasteAndTheInsertingAndTableCommandsChangeThePage) {
  // Clipboard HTML as another program writes it, and plain text.
  const std::string html = Dir + "clip.html", text = Dir + "clip.txt";
  // The clipboard form begins with header lines and marks the wanted part by two comments. Only
  // that part may reach the page, and the script element within it has to be left out.
  const std::string clip =
      "Version:0.9\r\nSourceURL:http://example.com/a/\r\n<html><body><!--StartFragment--><i>pasted</i>"
      "<script>evil()</script><!--EndFragment--></body></html>";
  qvtest::WriteFile(html, std::vector<uint8_t>(clip.begin(), clip.end()));
  const std::string plain = "a < b";
  qvtest::WriteFile(text, std::vector<uint8_t>(plain.begin(), plain.end()));
  // Plain text is escaped on its way in, as is the text of a footnote, while AddHTMLAtCursor takes
  // its argument as markup. The picture row fixes the order of the arguments: source, width,
  // height, alignment.
  const struct {
    const char* Name;
    std::string Script;
    const char* Markup;  // found in the page's markup afterwards
  } cases[] = {
      {"paste html", "command CaretStart\nkey End\npaste " + html + "\n", "<p>one, two<i>pasted</i></p>"},
      {"paste text", "command CaretStart\nkey End\npaste " + text + "\n", "<p>one, twoa &lt; b</p>"},
      {"html", "command CaretStart\nkey End\ncommand AddHTMLAtCursor \"<u>x</u>\"\n", "<p>one, two<u>x</u></p>"},
      {"rule", "command CaretStart\nkey Right\nkey Right\nkey Right\ncommand AddHR\n", "<p>one<hr/>, two</p>"},
      {"table", "command CaretStart\nkey End\ncommand AddTable 2 1 border=1 \"\" 1\n", "<p>one, two</p><table border=\"1\">\n  <thead>"},
      {"picture", "command CaretStart\ncommand AddImageAtCursor p.png 5 6 left\n",
       "<p><img align=\"left\" height=\"6\" src=\"p.png\" width=\"5\"/>one, two</p>"},
      {"footnote", "command CaretStart\nkey End\ncommand InsertFootnote \"<n>\"\n",
       "<p>one, two<span class=\"footnote\" style=\"float:footnote\">&lt;n&gt;</span></p>"},
      {"row", "command CaretEnd\ncommand CaretFirstCell\ncommand DeleteTableRow 0\n", "<tr><td>a2</td><td>b2</td></tr></tbody>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Result r = Edit(c.Script);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string m = Markup(r.Out);
    EXPECT_NE(m.find(c.Markup), std::string::npos) << m;
    EXPECT_EQ(m.find("evil"), std::string::npos);
  }
  // DeleteTableRow is well formed here but has no row to act on, since the caret is put at the
  // start of the page, outside the table. The other rows lack arguments or have one too many.
  for (const char* bad : {"command AddTable 2 1\n", "command AddImageAtCursor a.png 5\n", "command DeleteTableRow 0\n",
                          "paste\n", "command AddHR now\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Edit(std::string("command CaretStart\n") + bad).Status, 2);
  }
}

TEST_F(QvtoolEdit, TemplateVariablesRunningHeaderAndFooterAndTheTagNavigator) {
  const std::string folder = Dir + "doc/";
  std::filesystem::create_directories(folder);
  // Three placeholders for the three ways one can be shown: a known variable, the same variable
  // inside a function, and one the catalogue does not hold.
  const std::string page =
      "<html><body><div><p>Dear <xtemplate>{{customer.name}}</xtemplate>, <b>bold</b> "
      "<xtemplate>{{#upper}}{{customer.name}}{{/upper}}</xtemplate> <xtemplate>{{nothing}}</xtemplate></p></div>"
      "</body></html>";
  qvtest::WriteFile(folder + "page.html", std::vector<uint8_t>(page.begin(), page.end()));
  // The nesting of the elements gives the variable its name, customer.name, and the captions along
  // the same path give Customer.Name.
  const std::string vars =
      "<catalogue><customer caption=\"Customer\"><name caption=\"Name\" sample=\"Jane\"/></customer></catalogue>";
  for (const std::string& f : {folder + "vars.xml", Dir + "outside.xml"})
    qvtest::WriteFile(f, std::vector<uint8_t>(vars.begin(), vars.end()));
  // The closing tag does not match the open element, so this is not well-formed XML.
  const std::string broken = "<catalogue><customer></total></catalogue>";
  qvtest::WriteFile(folder + "broken.xml", std::vector<uint8_t>(broken.begin(), broken.end()));

  // Each row and the result line it prints; the registered function shows around the variable,
  // an unknown placeholder as itself.
  const struct {
    const char* Name;
    std::string Script;
    // Joined with a bar between them. The header case starts with a bar because the first answer
    // is empty: no header has been set yet. In the navigator rows the links are numbered from the
    // innermost element outwards, so the paragraph is 0 while the caret is in its own text and 1
    // once the caret is inside a placeholder.
    std::string Results;  // the result lines of the run, in order
  } cases[] = {
      {"unregistered", "command ShownTemplates\n",
       "{{customer.name}}\\n{{#upper}}{{customer.name}}{{/upper}}\\n{{nothing}}"},
      {"by name", "command RegisterVariables " + folder + "vars.xml\ncommand ShownTemplates\n",
       "customer.name\\nupper(customer.name)\\n{{nothing}}"},
      {"by caption",
       "command RegisterVariables " + folder + "vars.xml\ncommand set TemplateMode htmCaption\ncommand ShownTemplates\n",
       "Customer.Name\\nupper(Customer.Name)\\n{{nothing}}"},
      {"by sample",
       "command RegisterVariables " + folder + "vars.xml\ncommand set TemplateMode htmValue\ncommand ShownTemplates\n",
       "Jane\\nupper(Jane)\\n{{nothing}}"},
      {"header and footer",
       "command PageHeader\ncommand set PageHeader \"<b>H1</b>\"\ncommand PageHeader\ncommand set PageHeader H2\n"
       "command set PageFooter F\ncommand PageHeader\ncommand PageFooter\n",
       "|<b>H1</b>|H2|F"},
      // The row follows the caret; a click on the paragraph's link chooses it and the row stays.
      {"navigator",
       "command CaretStart\ncommand TagNavigator\nkey End\ncommand TagNavigator\ncommand TagNavigatorClick 1\n"
       "command TagNavigator\n",
       "<a href=\\\"#\\\" id=1>div</a>&#10132;<a href=\\\"#\\\" id=0><b>p</b></a>|"
       "<a href=\\\"#\\\" id=2>div</a>&#10132;<a href=\\\"#\\\" id=1>p</a>&#10132;"
       "<a href=\\\"#\\\" id=0><b>xtemplate</b></a>|"
       "<a href=\\\"#\\\" id=2>div</a>&#10132;<a href=\\\"#\\\" id=1>p</a>&#10132;"
       "<a href=\\\"#\\\" id=0><b>xtemplate</b></a>"},
      // Outside a variable nothing is wrapped; inside, twice.
      {"wrap", "command CaretStart\ncommand WrapInTemplateFunction upper\nkey End\ncommand WrapInTemplateFunction trim\n"
               "key End\ncommand WrapInTemplateFunction trim\n",
       "false|true|true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Result r = Edit(c.Script, "", folder + "page.html");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string results;
    const std::string lines = Lines(r.Out);
    // A flag rather than a test for empty text, since an empty first answer must still be followed
    // by a separator.
    bool first = true;
    for (size_t at = lines.find("result \""); at != std::string::npos; at = lines.find("result \"", at + 1)) {
      // Quotes and line breaks within an answer are escaped, so a quote directly before a real
      // line end can only be the closing one. The 8 is the length of the opening word with its
      // space and quote.
      const size_t end = lines.find("\"\n", at);
      if (!first) results += '|';
      first = false;
      results += lines.substr(at + 8, end - at - 8);
    }
    EXPECT_EQ(results, c.Results) << r.Out;
    // The running blocks stand at the start of the body, the footer first although the header was
    // set before it. The header holds only H2, so setting it again replaced H1.
    if (std::string(c.Name) == "header and footer") {
      const std::string m = Markup(r.Out);
      EXPECT_NE(m.find("<body><div class=\"footer\" style=\"position: running(footer)\">F</div>"
                       "<div class=\"header\" style=\"position: running(heading)\">H2</div><div>"),
                std::string::npos)
          << m;
    }
  }
  // Index 6 is the wrap case; a row added before it in the table would shift this number.
  const Result wrapped = Edit(cases[6].Script, "", folder + "page.html");
  EXPECT_NE(Markup(wrapped.Out).find("<xtemplate>{{#trim}}{{#trim}}{{nothing}}{{/trim}}{{/trim}}</xtemplate>"),
            std::string::npos)
      << Markup(wrapped.Out);
  // The click put the caret at the paragraph's start.
  const Result clicked = Edit("key End\ncommand TagNavigatorClick 1\n", "", folder + "page.html");
  // The key moves the caret into the last placeholder, where link 1 is the paragraph. The caret
  // line then names the paragraph element itself, not one of its texts.
  EXPECT_NE(Lines(clicked.Out).find("caret html/body/div/p 1\n"), std::string::npos) << clicked.Out;

  // A catalogue outside the document's folder, or one that is no XML, is a bad line.
  for (const std::string& file : {Dir + "outside.xml", folder + "../outside.xml", folder + "broken.xml"}) {
    SCOPED_TRACE(file);
    const Result bad = Edit("command RegisterVariables " + file + "\n", "", folder + "page.html");
    EXPECT_EQ(bad.Status, 2);
    EXPECT_EQ(bad.Out, "");
  }
}

}  // namespace

// The fixture class can still be used here, because names of an unnamed namespace are visible in
// the rest of the file.
TEST_F(QvtoolEdit, TextStylesListTheTextsWithTheirBlocksListsAndDrawnStyles) {
  const std::string page = Dir + "styles.html";
  const std::string html =
      "<!DOCTYPE html><html><body><p>a <b>b</b><br><u><i style=\"color:#c00000\">c</i></u></p>"
      "<ul><li>d<ol><li><s>e</s></li></ol></li></ul><pre>f\n g</pre></body></html>";
  qvtest::WriteFile(page, std::vector<uint8_t>(html.begin(), html.end()));
  // A line break of its own; weight, slant, decoration and colour as drawn (the underline and the
  // strike-through carried down to the text); lists counted around an item's text.
  const Result r = Edit("text-styles\n", "", page);
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The values of undecorated text outside a pre block, with a space at both ends so that it fits
  // between the list numbers and the quoted text.
  const std::string plain = " pre=0 weight=400 italic=0 under=0 through=0 color=#000000 ";
  // All lines are searched as one string, so their order matters and nothing may stand between
  // them. The break does not start a new block: "c" is still in block 0. The item "e" lies in a
  // list within a list and so has list=2, item=1, and the pre text is in no list. Its single line
  // feed is printed as a carriage return and a line feed.
  EXPECT_NE(Lines(r.Out).find("text block=0 list=0 item=0" + plain + "\"a \"\n"
                              "text block=0 list=0 item=0 pre=0 weight=700 italic=0 under=0 through=0 color=#000000 \"b\"\n"
                              "br block=0\n"
                              "text block=0 list=0 item=0 pre=0 weight=400 italic=1 under=1 through=0 color=#c00000 \"c\"\n"
                              "text block=1 list=1 item=1" + plain + "\"d\"\n"
                              "text block=2 list=2 item=1 pre=0 weight=400 italic=0 under=0 through=1 color=#000000 \"e\"\n"
                              "text block=3 list=0 item=0 pre=1 weight=400 italic=0 under=0 through=0 color=#000000 "
                              "\"f\\r\\n g\"\n"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(Edit("text-styles now\n").Status, 2);
}
