// End-to-end checks of qvtool's output formats. Tests, benchmarks and people read these formats,
// so every expected text below is written out from the format rules, not taken from a run of the
// tool. The fixtures are small files beside this one, each line there made to exercise one rule.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../office/cfb_writer.h"

namespace {

struct Result {
  int Status = -1;  // exit code, or -1 when the tool did not exit normally
  std::string Out;
  std::string Err;
};

std::string Fixture(const std::string& name) { return std::string(QV_FIXTURE_DIR) + "/" + name; }

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs qvtool with the arguments; stdout through the pipe, stderr through a temporary file.
// Assignments in env ("NAME=value ") are made for the tool alone.
Result RunTool(const std::vector<std::string>& args, const std::string& env = "") {
  std::string errPath = testing::TempDir() + "qvtool_contract_stderr_XXXXXX";
  int fd = mkstemp(errPath.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot create a temporary file";
    return {};
  }
  close(fd);
  std::string cmd = env + ShellQuote(QVTOOL_PATH);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  cmd += " 2>" + ShellQuote(errPath);
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "popen failed: " << cmd;
    std::remove(errPath.c_str());
    return r;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Err = ReadFile(errPath);
  std::remove(errPath.c_str());
  return r;
}

std::string Describe(const std::vector<std::string>& args) {
  std::string s = "qvtool";
  for (const std::string& a : args) s += " " + a;
  return s;
}

struct OutputCase {
  std::vector<std::string> Args;  // file arguments are fixture names, resolved by Resolve
  std::string Expected;
};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Fixture names are the arguments that end in a known extension.
std::vector<std::string> Resolve(std::vector<std::string> args) {
  for (std::string& a : args)
    if (EndsWith(a, ".html") || EndsWith(a, ".xml") || EndsWith(a, ".json") || EndsWith(a, ".css") ||
        EndsWith(a, ".gif") || EndsWith(a, ".bmp") || EndsWith(a, ".png") || EndsWith(a, ".jpg"))
      a = Fixture(a);
  return args;
}

// Each case must succeed silently with exactly the expected stdout.
void CheckOutputs(const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(Describe(c.Args));
    Result r = RunTool(Resolve(c.Args));
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, c.Expected);
  }
}

// ---- html-tree ---------------------------------------------------------------------------------

TEST(QvtoolContract, HtmlTree) {
  CheckOutputs({
      // tree.html: the DOCTYPE makes no node; the line ends between the top elements are text
      // nodes where the parser puts them; attributes come in the node's own order (the node keeps
      // them sorted by name, whatever the source order z, a, title); the script's raw text is
      // kept on the element and shows one level deeper; escapes in a text: tab, U+0001,
      // backslash, U+007F and CR escaped, U+00E9, U+0085 and U+1F600 in UTF-8.
      {{"html-tree", "tree.html"},
       "#root\n"
       "  #text \"\\n\"\n"
       "  html\n"
       "    head\n"
       "      title\n"
       "        #text \"T\"\n"
       "      script\n"
       "        #text \"if (a < b && c > \\\"d\\\") x();\"\n"
       "    #text \"\\n\"\n"
       "    body\n"
       "      #comment \" a \\\"note\\\" \"\n"
       "      p a=\"2\" title=\"say \\\"hi\\\"\" z=\"1\"\n"
       "        #text \"a\\tb\\u0001c\\\\d \xc3\xa9\\u007F\xc2\x85\xf0\x9f\x98\x80\\r\"\n"
       "      #pi \"pi go\"\n"
       "  #text \"\\n\"\n"},
      // A fragment without html and body: the top node is the body the parser makes of it.
      {{"html-tree", "fragment.html"},
       "body\n"
       "  p\n"
       "    #text \"a\"\n"
       "  p\n"
       "    #text \"b\"\n"
       "  #text \"\\n\"\n"},
      // The compact serialiser: void br self-closed, text escaped, comment as written.
      {{"html-tree", "--html", "text.html"},
       "<body><p>one <b>two</b></p><p class=\"k\">3 &lt; 4</p><br/><!--c--></body>\n"},
      // Plain text: the second paragraph starts a line, br is a line feed, the comment is hidden.
      {{"html-tree", "--text", "text.html"}, "one two\n3 < 4\n\n"},
  });
}

// ---- xml-tree and xpath ------------------------------------------------------------------------

TEST(QvtoolContract, XmlTree) {
  CheckOutputs({
      // The stored instructions first, then the tree. Element names keep their prefix; "lead" is
      // the element's own text, before its children; the blanks between the elements are no
      // text of the document (the writers leave them out too).
      {{"xml-tree", "invoice.xml"},
       "#pi \"xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"\"\n"
       "#pi \"style href=\\\"a.css\\\"\"\n"
       "inv:Invoice id=\"7\" xmlns:inv=\"urn:x\"\n"
       "  #comment \" c \"\n"
       "  inv:Line a=\"q\\\"\" n=\"1\"\n"
       "    #text \"lead\"\n"
       "    b\n"
       "      #text \"x\"\n"
       "    #text \"tail\"\n"
       "  inv:Line n=\"2\"\n"
       "    #text \"T&\xc3\xa9\\t\"\n"},
      // Compact writer: instructions each followed by CR LF, blank content of an element with
      // children left out.
      {{"xml-tree", "--code", "invoice.xml"},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
       "<?style href=\"a.css\"?>\r\n"
       "<inv:Invoice id=\"7\" xmlns:inv=\"urn:x\"><!-- c --><inv:Line a=\"q&quot;\" n=\"1\">lead"
       "<b>x</b>tail</inv:Line><inv:Line n=\"2\">T&amp;\xc3\xa9\t</inv:Line></inv:Invoice>\n"},
      // Indented writer: each element on a new line two blanks a level, comments and text inline,
      // the end tag on a line of its own after element children.
      {{"xml-tree", "--formatted", "invoice.xml"},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
       "<?style href=\"a.css\"?>\r\n"
       "<inv:Invoice id=\"7\" xmlns:inv=\"urn:x\"><!-- c -->\r\n"
       "  <inv:Line a=\"q&quot;\" n=\"1\">lead\r\n"
       "    <b>x</b>tail\r\n"
       "  </inv:Line>\r\n"
       "  <inv:Line n=\"2\">T&amp;\xc3\xa9\t</inv:Line>\r\n"
       "</inv:Invoice>\n"},
      // UTF-8 writer: its own declaration and LF, no stored instructions, and the blank content
      // of the root (the four gaps between its children) written as it is.
      {{"xml-tree", "--utf8", "invoice.xml"},
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<inv:Invoice id=\"7\" xmlns:inv=\"urn:x\">\n  \n  \n  \n<!-- c --><inv:Line a=\"q&quot;\" "
       "n=\"1\">lead<b>x</b>tail</inv:Line><inv:Line n=\"2\">T&amp;\xc3\xa9\t</inv:Line>"
       "</inv:Invoice>\n"},
  });
}

TEST(QvtoolContract, XPath) {
  CheckOutputs({
      {{"xpath", "invoice.xml", "//inv:Line[@n='2']"},
       "<inv:Line n=\"2\">T&amp;\xc3\xa9\t</inv:Line>\n"},
      {{"xpath", "invoice.xml", "//inv:Line"},
       "<inv:Line a=\"q&quot;\" n=\"1\">lead<b>x</b>tail</inv:Line>\n"
       "<inv:Line n=\"2\">T&amp;\xc3\xa9\t</inv:Line>\n"},
      {{"xpath", "--text", "invoice.xml", "//inv:Line"}, "leadxtail\nT&\xc3\xa9\t\n"},
      {{"xpath", "--attr", "n", "invoice.xml", "//inv:Line"}, "1\n2\n"},
      // The attribute value as it is, not escaped.
      {{"xpath", "--attr", "a", "invoice.xml", "//inv:Line[@n='1']"}, "q\"\n"},
      // Options may follow the operands.
      {{"xpath", "invoice.xml", "//b", "--text"}, "x\n"},
      // An empty result prints nothing and succeeds.
      {{"xpath", "invoice.xml", "//inv:Line[@n='9']"}, ""},
      {{"xpath", "--text", "invoice.xml", "//nothing"}, ""},
  });
}

// ---- json and sax ------------------------------------------------------------------------------

TEST(QvtoolContract, JsonAndSax) {
  CheckOutputs({
      // The JSON writer's layout: "{" or "[" and a line feed opening each object and array, an
      // array's items separated by "," and a line feed and its "]" followed by a line feed. Scalar
      // members (attributes of the node, kept in name order) come before object and array
      // members (children, in source order), and every scalar is written as a string. Escapes
      // come back as \" \\ \n \t; \u00e9 as the UTF-8 character.
      {{"json", "data.json"},
       "{\n"
       "\"name\":\"a\\\"b\\\\c\\n\xc3\xa9\\t\",\"list\":[\n"
       "\"1\",\n"
       "\"two\",\n"
       "\"null\",\n"
       "[\n"
       "\"true\"]\n"
       "]\n"
       ",\"obj\":{\n"
       "\"b\":\"2\",\"k\":\"v\"},\"empty\":[\n"
       "]\n"
       "}\n"},
      // Comments and instructions make no events; references are decoded; the text is quoted
      // with the tree escapes (tab, quotation marks).
      {{"sax", "events.xml"},
       "start doc\n"
       "start w:t\n"
       "text \" hi & A\\t\\\"q\\\"\"\n"
       "end w:t\n"
       "start e\n"
       "end e\n"
       "start p\n"
       "text \"A\"\n"
       "end p\n"
       "start p\n"
       "text \"B\"\n"
       "end p\n"
       "end doc\n"},
      // The extracted text: the leading blank dropped, a carriage return around each p.
      {{"sax", "--text", "events.xml"}, "hi & A\t\"q\"\rA\rB\r"},
  });
}

// ---- css ---------------------------------------------------------------------------------------

TEST(QvtoolContract, Css) {
  CheckOutputs({
      // Selectors as the selector writer gives them; the margin shorthand as its four sides;
      // !important after its value; the unknown property and the nameless declaration passed
      // over; the rule inside @media on its own line like any other.
      {{"css", "sheet.css"},
       "h1, p.note>em { color: red !important; margin-top: 1px; margin-right: 2px; "
       "margin-bottom: 1px; margin-left: 2px }\n"
       "div { width: 10px }\n"
       "p { display: none }\n"
       "a:Hover { text-decoration-line: underline }\n"},
      // Stray braces, an empty declaration, one without a value, a rule whose selector is no
      // selector, and a block that the end of the file closes: passed over, no error.
      {{"css", "bad.css"}, "p { color: red }\nq { color: blue }\n"},
      // The sheet's own output: each rule as selectors, LF, "{", declarations as written one a
      // line after two blanks, "}" and CR LF; the @media rule in a block of its own.
      {{"css", "--sheet", "sheet.css"},
       "h1, p.note>em\n{  color:red!important;\n  margin:1px 2px;\n}\r\n"
       "div\n{  colr:blue;\n  width:10px;\n}\r\n"
       "@media  print {\r\n"
       "p\n{  display:none;\n}\r\n"
       "}\r\n"
       "a:Hover\n{  text-decoration:underline;\n}\r\n"},
      // Matching: paths with positions only among several same-tag siblings; the user-agent
      // rules weigh 0, document rules their specificity (tag 1, class 16, id 256), with
      // 0xFF000000 added for !important declarations (#b has both kinds, so two lines); the
      // style attribute weighs 0xFF000000. Lightest first.
      {{"css", "--match", "page.html"},
       "html\n"
       "  ua 0 html\n"
       "html/head\n"
       "  ua 0 head\n"
       "html/head/style\n"
       "  ua 0 style\n"
       "html/body\n"
       "  ua 0 body\n"
       "  ua 0 body\n"
       "html/body/div[1]\n"
       "  ua 0 div\n"
       "html/body/div[1]/p\n"
       "  ua 0 p\n"
       "  ua 0 p\n"
       "  doc 2 div p\n"
       "html/body/div[2]\n"
       "  ua 0 div\n"
       "  doc 256 #b\n"
       "  doc 4278190336 #b\n"
       "html/body/div[2]/p[1]\n"
       "  ua 0 p\n"
       "  ua 0 p\n"
       "  doc 2 div p\n"
       "  doc 16 .x\n"
       "html/body/div[2]/p[2]\n"
       "  ua 0 p\n"
       "  ua 0 p\n"
       "  doc 2 div p\n"
       "  self 4278190080 *\n"},
      // A fragment: the document's body is the top element of every path. Without a doctype
      // the quirks rules take the first paragraph's top margin.
      {{"css", "--match", "fragment.html"},
       "body\n"
       "  ua 0 body\n"
       "  ua 0 body\n"
       "body/p[1]\n"
       "  ua 0 p\n"
       "  ua 0 p\n"
       "  quirks 0 body>p:FirstChild\n"
       "body/p[2]\n"
       "  ua 0 p\n"
       "  ua 0 p\n"},
      // Of the two media rules only the one for the width of the document's style pass (the
      // one css-computed gives) matches.
      {{"css", "--match", "media.html"},
       "html\n"
       "  ua 0 html\n"
       "html/head\n"
       "  ua 0 head\n"
       "html/head/style\n"
       "  ua 0 style\n"
       "html/body\n"
       "  ua 0 body\n"
       "  ua 0 body\n"
       "html/body/p\n"
       "  ua 0 p\n"
       "  ua 0 p\n"
       "  doc 1 p\n"},
  });
}

// ---- css-computed ------------------------------------------------------------------------------

using Properties = std::vector<std::pair<std::string, std::string>>;
using Elements = std::vector<std::pair<std::string, Properties>>;

// Splits the output into elements (a line without indent) and their "  name=value" lines.
Elements ParseComputed(const std::string& out) {
  Elements e;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) != 0) {
      e.push_back({line, {}});
      continue;
    }
    size_t eq = line.find('=');
    if (e.empty() || eq == std::string::npos) {
      ADD_FAILURE() << "stray line: " << line;
      continue;
    }
    e.back().second.push_back({line.substr(2, eq - 2), line.substr(eq + 1)});
  }
  return e;
}

const std::vector<std::string> kComputedNames = {
    "display", "position", "float", "clear", "visibility", "font-family", "font-size",
    "font-weight", "font-style", "line-height", "color", "background-color", "text-align",
    "vertical-align", "white-space", "text-decoration-line", "list-style-type", "z-index",
    "opacity", "margin-top", "margin-right", "margin-bottom", "margin-left", "padding-top",
    "padding-right", "padding-bottom", "padding-left", "border-top-width", "border-right-width",
    "border-bottom-width", "border-left-width", "border-top-style", "border-right-style",
    "border-bottom-style", "border-left-style"};

bool AllDigits(const std::string& s, bool hex) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
  return true;
}

// -12px, 0px, 2.5px, 13.33px; not 13.333px, 1.px or px.
bool IsPx(const std::string& v) {
  if (!EndsWith(v, "px")) return false;
  std::string n = v.substr(v[0] == '-' ? 1 : 0, v.size() - 2 - (v[0] == '-' ? 1 : 0));
  size_t dot = n.find('.');
  if (dot == std::string::npos) return !n.empty() && AllDigits(n, false);
  std::string frac = n.substr(dot + 1);
  return dot > 0 && AllDigits(n.substr(0, dot), false) && !frac.empty() && frac.size() <= 2 &&
         AllDigits(frac, false);
}

bool IsColour(const std::string& v) {
  return (v.size() == 7 || v.size() == 9) && v[0] == '#' && AllDigits(v.substr(1), true);
}

// Every element has the same names in the same order; lengths are px with at most two
// decimals (margins may be auto), colours #rrggbb or #rrggbbaa.
void CheckComputedForm(const Elements& elements) {
  for (const auto& [path, props] : elements) {
    SCOPED_TRACE(path);
    std::vector<std::string> names;
    for (const auto& [name, value] : props) {
      names.push_back(name);
      bool length = name == "font-size" || name == "line-height" || name.rfind("margin-", 0) == 0 ||
                    name.rfind("padding-", 0) == 0 ||
                    (name.rfind("border-", 0) == 0 && name.find("-width") != std::string::npos);
      if (length && !(name.rfind("margin-", 0) == 0 && value == "auto")) {
        EXPECT_TRUE(IsPx(value)) << name << "=" << value;
      }
      if (name == "color" || name == "background-color") {
        EXPECT_TRUE(IsColour(value)) << name << "=" << value;
      }
    }
    EXPECT_EQ(names, kComputedNames);
  }
}

TEST(QvtoolContract, CssComputed) {
  struct Case {
    const char* File;
    std::vector<std::string> Paths;
    // Values that the style rules of the file fix: (path, name, value).
    std::vector<std::vector<std::string>> Values;
  };
  const std::vector<Case> cases = {
      {"page.html",
       {"html", "html/head", "html/head/style", "html/body", "html/body/div[1]",
        "html/body/div[1]/p", "html/body/div[2]", "html/body/div[2]/p[1]", "html/body/div[2]/p[2]"},
       {
           {"html", "display", "block"},
           {"html/head", "display", "none"},
           {"html/head/style", "display", "none"},
           {"html/body/div[1]", "display", "block"},
           {"html/body/div[1]/p", "color", "#ff0000"},
           {"html/body/div[1]/p", "font-size", "16px"},
           {"html/body/div[1]/p", "margin-top", "16px"},
           {"html/body/div[1]/p", "font-weight", "400"},
           {"html/body/div[2]", "font-family", "\"Open Sans\""},
           {"html/body/div[2]", "margin-top", "1px"},
           {"html/body/div[2]", "margin-right", "2px"},
           {"html/body/div[2]", "margin-bottom", "1px"},
           {"html/body/div[2]", "margin-left", "2px"},
           // 13.3333px and 1em of it rounded to two decimals; 1.5 times it is 20px.
           {"html/body/div[2]/p[1]", "font-family", "\"Open Sans\""},
           {"html/body/div[2]/p[1]", "font-size", "13.33px"},
           {"html/body/div[2]/p[1]", "font-weight", "700"},
           {"html/body/div[2]/p[1]", "line-height", "20px"},
           {"html/body/div[2]/p[1]", "color", "#ff0000"},
           {"html/body/div[2]/p[1]", "background-color", "#0000ff80"},
           {"html/body/div[2]/p[1]", "margin-top", "13.33px"},
           {"html/body/div[2]/p[1]", "margin-right", "auto"},
           {"html/body/div[2]/p[1]", "margin-bottom", "13.33px"},
           {"html/body/div[2]/p[1]", "margin-left", "-1.5px"},
           {"html/body/div[2]/p[1]", "border-top-width", "2.5px"},
           {"html/body/div[2]/p[1]", "border-top-style", "dashed"},
           {"html/body/div[2]/p[1]", "border-right-width", "0px"},
           {"html/body/div[2]/p[1]", "border-right-style", "none"},
           {"html/body/div[2]/p[2]", "font-size", "20px"},
           {"html/body/div[2]/p[2]", "margin-top", "20px"},
           {"html/body/div[2]/p[2]", "opacity", "0.5"},
       }},
      // The same paths as css --match gives: the document's body heads them.
      {"fragment.html",
       {"body", "body/p[1]", "body/p[2]"},
       {
           {"body/p[1]", "display", "block"},
           {"body/p[1]", "margin-top", "0px"},
           {"body/p[2]", "margin-top", "16px"},
       }},
      // Media rules for the one width of the document's style pass, as css --match shows them.
      {"media.html",
       {"html", "html/head", "html/head/style", "html/body", "html/body/p"},
       {
           {"html/body/p", "color", "#00ff00"},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Result r = RunTool({"css-computed", Fixture(c.File)});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    Elements elements = ParseComputed(r.Out);
    std::vector<std::string> paths;
    std::map<std::string, std::map<std::string, std::string>> values;
    for (const auto& [path, props] : elements) {
      paths.push_back(path);
      for (const auto& [name, value] : props) values[path][name] = value;
    }
    EXPECT_EQ(paths, c.Paths);
    CheckComputedForm(elements);
    for (const auto& v : c.Values) {
      auto e = values.find(v[0]);
      if (e == values.end()) {
        ADD_FAILURE() << "no element " << v[0];
        continue;
      }
      auto p = e->second.find(v[1]);
      EXPECT_TRUE(p != e->second.end() && p->second == v[2])
          << v[0] << " " << v[1] << ": expected " << v[2] << ", got "
          << (p == e->second.end() ? std::string("nothing") : p->second);
    }
  }
}

// ---- text-runs ---------------------------------------------------------------------------------

TEST(QvtoolContract, TextRuns) {
  CheckOutputs({
      // Words, a comma that allows a break after it, spaces, a number with its point, a tab and
      // CR LF as one line break; the quote escapes as in the tree dumps.
      {{"text-runs", "Ab, 3.14\t\"x\r\n"},
       "1 2 ltr - \"Ab\"\n"
       "3 1 neutral BreakAfter \",\"\n"
       "4 1 neutral Space,Blank,BreakBefore,BreakAfter \" \"\n"
       "5 4 weak - \"3.14\"\n"
       "9 1 neutral Space,Blank,BreakBefore,BreakAfter,Tab \"\\t\"\n"
       "10 1 neutral - \"\\\"\"\n"
       "11 1 ltr - \"x\"\n"
       "12 2 neutral Space,Blank,BreakBefore,BreakAfter,LineBreak \"\\r\\n\"\n"},
      // Ideographs one a run; an emoji (two UTF-16 units) stays whole.
      {{"text-runs", "\xe4\xb8\xad\xe3\x80\x82\xf0\x9f\x98\x80"},
       "1 1 ltr BreakBefore \"\xe4\xb8\xad\"\n"
       "2 1 ltr BreakAfter \"\xe3\x80\x82\"\n"
       "3 2 neutral - \"\xf0\x9f\x98\x80\"\n"},
      // With a language, word runs get their break positions: МОЛОКО breaks before 3 and 5.
      {{"text-runs", "--lang", "ru", "\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x9e \xd0\xb4\xd0\xb0"},
       "1 6 ltr - \"\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x9e\" hyphens=3,5\n"
       "7 1 neutral Space,Blank,BreakBefore,BreakAfter \" \"\n"
       "8 2 ltr - \"\xd0\xb4\xd0\xb0\"\n"},
      {{"text-runs", ""}, ""},
  });
}

// ---- layout ------------------------------------------------------------------------------------

TEST(QvtoolContract, Layout) {
  CheckOutputs({
      // Border boxes in document coordinates, text line by line; comments and hidden elements
      // are left out, a br prints its break run.
      {{"layout", "layout.html", "--width", "200", "--height", "100", "--fixed-metrics"},
       "html 0.00 0.00 200.00 100.00\n"
       "  body 0.00 0.00 200.00 70.00\n"
       "    div#box 0.00 0.00 70.00 35.00\n"
       "      #text 5.00 5.00 35.00 12.50 \"one two\"\n"
       "      #text 5.00 17.50 25.00 12.50 \"three\"\n"
       "    p 0.00 45.00 200.00 25.00\n"
       "      #text 0.00 45.00 10.00 12.50 \"a \"\n"
       "      b 10.00 45.00 20.00 10.00\n"
       "        #text 10.00 45.00 20.00 12.50 \"bold\"\n"
       "      #text 30.00 45.00 25.00 12.50 \" word\"\n"
       "      br 55.00 45.00 1.00 12.50\n"
       "      #text 0.00 57.50 20.00 12.50 \"next\"\n"},
  });
}

TEST(QvtoolContract, TableCsv) {
  CheckOutputs({
      // Quoted cells, trailing blanks cut, TAB between cells, CR LF between rows and none after
      // the last; a spanning cell repeats in every column it covers.
      {{"table", "--csv", "table.html"}, "\"a\"\t\"b\"\r\n\"c \"\"q\"\"\"\t\"c \"\"q\"\"\""},
      {{"table", "--csv", "table.html", "--index", "1"}, "\"second\""},
  });
  Result r = RunTool({"table", "--csv", Fixture("table.html"), "--index", "2"});
  EXPECT_NE(r.Status, 0);
}

TEST(QvtoolContract, HitAndSelect) {
  CheckOutputs({
      // In the padding of the box: the box and the body hold the point, no text run does.
      {{"hit", "layout.html", "2", "2"}, "div#box\nbody\nchar none\n"},
      // Everything: paragraphs on lines of their own, the line break kept, hidden text left out.
      {{"select", "layout.html", "--all"}, "one two three\na bold word\nnext\n"},
      {{"select", "layout.html", "--all", "--html"},
       "<div id=\"box\">one two three</div><p>a <b>bold</b> word<br/>next</p>\n"},
  });
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"hit", "layout.html", "x", "2"},
                                             {"hit", "layout.html", "1"},
                                             {"select", "layout.html", "1", "2", "3"},
                                             {"select", "no-such-file.html", "--all"}}) {
    SCOPED_TRACE(Describe(args));
    Result r = RunTool(Resolve(args));
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
}

TEST(QvtoolContract, Render) {
  // The SVG is well-formed XML holding the document's text; the PNG is a PNG.
  std::string svg = testing::TempDir() + "qvtool_render_contract" + std::to_string(getpid()) + ".svg";
  Result r = RunTool(Resolve({"render", "layout.html", "--width", "300", "--svg", svg}));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  std::string text = ReadFile(svg);
  EXPECT_EQ(text.rfind("<svg ", 0), 0u) << text;
  EXPECT_NE(text.find("three</text>"), std::string::npos) << text;
  EXPECT_EQ(std::system(("xmllint --noout " + ShellQuote(svg)).c_str()), 0);
  std::string png = testing::TempDir() + "qvtool_render_contract" + std::to_string(getpid()) + ".png";
  std::vector<std::string> args = Resolve({"render", "layout.html", "--width", "300", "--scale", "2"});
  args.insert(args.end(), {"--png", png});  // after Resolve, which would take it for a fixture
  r = RunTool(args);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  Result info = RunTool({"image", png, "--info"});
  EXPECT_NE(info.Out.find("width=600\n"), std::string::npos) << info.Out;
  // The PDF: A4 pages that pass qpdf's check, the text as real text.
  std::string pdf = testing::TempDir() + "qvtool_render_contract" + std::to_string(getpid()) + ".pdf";
  r = RunTool(Resolve({"render", "layout.html", "--pdf", pdf}));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(std::system(("qpdf --check " + ShellQuote(pdf) + " >/dev/null").c_str()), 0);
  std::string txt = pdf + ".txt";
  EXPECT_EQ(std::system(("pdftotext " + ShellQuote(pdf) + " " + ShellQuote(txt)).c_str()), 0);
  std::string words = ReadFile(txt);
  EXPECT_NE(words.find("three"), std::string::npos) << words;
  EXPECT_NE(words.find("next"), std::string::npos) << words;
  std::remove(pdf.c_str());
  std::remove(txt.c_str());
  // Running headers and footers on every page, the footnote on the page of its text.
  r = RunTool(Resolve({"render", "running.html", "--pdf", pdf}));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(std::system(("qpdf --check " + ShellQuote(pdf) + " >/dev/null").c_str()), 0);
  int pages = 0;
  for (int page = 1; page <= 10; ++page) {
    std::string q = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
    if (std::system(("pdftotext" + q + ShellQuote(pdf) + " " + ShellQuote(txt) + " 2>/dev/null").c_str()) != 0) break;
    std::string t = ReadFile(txt);
    if (t.find("Absatz") == std::string::npos) break;
    ++pages;
    EXPECT_NE(t.find("Laufende Kopfzeile"), std::string::npos) << page << ": " << t;
    EXPECT_NE(t.find("Laufende Fusszeile"), std::string::npos) << page << ": " << t;
    EXPECT_EQ(t.find("Eine Fussnote") != std::string::npos, page == 1) << page << ": " << t;
  }
  EXPECT_GE(pages, 3);
  std::remove(pdf.c_str());
  std::remove(txt.c_str());
  // Sections of two sizes: an A5 page, then an A4 landscape page whose text is laid out at its
  // own width (the long sentence on one line); the header numbers its page; the footnote starts
  // with its number at the foot of the first page.
  r = RunTool(Resolve({"render", "sections.html", "--pdf", pdf}));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(std::system(("qpdf --check " + ShellQuote(pdf) + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("pdfinfo -f 1 -l 2 " + ShellQuote(pdf) + " > " + ShellQuote(txt)).c_str()), 0);
  std::string sizes = ReadFile(txt);
  EXPECT_NE(sizes.find("Pages:           2\n"), std::string::npos) << sizes;
  EXPECT_NE(sizes.find("Page    1 size:  419.25 x 595.5 pts"), std::string::npos) << sizes;
  EXPECT_NE(sizes.find("Page    2 size:  842.25 x 595.5 pts"), std::string::npos) << sizes;
  std::vector<std::string> pageText;
  for (int page = 1; page <= 2; ++page) {
    std::string q = " -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
    EXPECT_EQ(std::system(("pdftotext" + q + ShellQuote(pdf) + " " + ShellQuote(txt)).c_str()), 0);
    pageText.push_back(ReadFile(txt));
  }
  EXPECT_NE(pageText[0].find("Seite 1"), std::string::npos) << pageText[0];
  EXPECT_NE(pageText[0].find("1Eine Fussnote"), std::string::npos) << pageText[0];
  EXPECT_NE(pageText[0].find("Ende des ersten Abschnitts"), std::string::npos) << pageText[0];
  EXPECT_EQ(pageText[0].find("Breiter"), std::string::npos) << pageText[0];
  EXPECT_NE(pageText[1].find("Seite 2"), std::string::npos) << pageText[1];
  EXPECT_NE(pageText[1].find("in einer Zeile Platz findet."), std::string::npos) << pageText[1];
  EXPECT_EQ(pageText[1].find("Ende des ersten"), std::string::npos) << pageText[1];
  std::remove(pdf.c_str());
  std::remove(txt.c_str());
  // One output, and sizes within bounds.
  EXPECT_NE(RunTool(Resolve({"render", "layout.html"})).Status, 0);
  EXPECT_NE(RunTool(Resolve({"render", "layout.html", "--svg", svg, "--pdf", pdf})).Status, 0);
  EXPECT_NE(RunTool(Resolve({"render", "layout.html", "--width", "20000", "--svg", svg})).Status, 0);
  std::remove(svg.c_str());
  std::remove(png.c_str());
}

TEST(QvtoolContract, Save) {
  // The four encodings by their first bytes; a bad encoding or a missing output is refused.
  std::string out = testing::TempDir() + "qvtool_save_contract" + std::to_string(getpid()) + ".html";
  struct {
    const char* Encoding;
    std::string Head;
  } cases[] = {{"utf8", "\xEF\xBB\xBF<"}, {"utf16", std::string("\xFF\xFE<\0", 4)}, {"ansi", "<"}, {"ascii", "<"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = Resolve({"save", "layout.html"});
    args.insert(args.end(), {out, "--encoding", c.Encoding});
    Result r = RunTool(args);
    EXPECT_EQ(r.Status, 0) << c.Encoding << " " << r.Err;
    EXPECT_EQ(ReadFile(out).substr(0, c.Head.size()), c.Head) << c.Encoding;
  }
  std::vector<std::string> bad = Resolve({"save", "layout.html"});
  bad.insert(bad.end(), {out, "--encoding", "ebcdic"});
  EXPECT_NE(RunTool(bad).Status, 0);
  EXPECT_NE(RunTool(Resolve({"save", "layout.html"})).Status, 0);
  std::remove(out.c_str());
}

// ---- errors ------------------------------------------------------------------------------------

TEST(QvtoolContract, FileNamesAreBytes) {
  // A name that is not UTF-8 (0xE9, "e" with an accent in an old 8-bit code page) reaches the file
  // as it is, and an error names it readably on one line.
  const std::string dir = testing::TempDir();
  const std::string odd = dir + "qvtool_caf\xE9_names";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"tree.html", {"html-tree"}}, {"invoice.xml", {"xml-tree"}}, {"events.xml", {"sax"}},
      {"data.json", {"json"}},      {"sheet.css", {"css"}},        {"page.html", {"css-computed"}},
  };
  for (const auto& [fixture, command] : cases) {
    const std::string copy = odd + fixture;
    {
      std::ofstream f(copy, std::ios::binary);
      f << ReadFile(Fixture(fixture));
    }
    std::vector<std::string> plain = command, bytes = command;
    plain.push_back(Fixture(fixture));
    bytes.push_back(copy);
    SCOPED_TRACE(Describe(bytes));
    const Result expected = RunTool(plain), got = RunTool(bytes);
    EXPECT_EQ(got.Status, 0);
    EXPECT_EQ(got.Err, "");
    EXPECT_FALSE(expected.Out.empty());
    EXPECT_EQ(got.Out, expected.Out);
    std::remove(copy.c_str());
  }
  const Result missing = RunTool({"html-tree", odd + "\x01.html"});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("qvtool_caf\\xE9_names\\x01.html"), std::string::npos) << missing.Err;
  EXPECT_EQ(missing.Err.find('\n'), missing.Err.size() - 1) << missing.Err;
}

TEST(QvtoolContract, RenderOpensAsTheViewerDoes) {
  const std::string dir = testing::TempDir() + "qvtool_front_" + std::to_string(getpid());
  std::system(("mkdir -p " + ShellQuote(dir)).c_str());
  const std::string xml = dir + "/invoice.xml", out = dir + "/out.png";
  std::ofstream(xml, std::ios::binary) << "<?xml version=\"1.0\"?><Invoice/>";
  // A file that does not open: one line of its own, no usage text, nothing written.
  const struct {
    std::string File, Err;
  } refused[] = {
      {xml, "qvtool render: " + xml + " is not supported yet\n"},
      {dir, "qvtool render: " + dir + " is a folder\n"},
      {dir + "/none.html", "qvtool render: no such file: " + dir + "/none.html\n"},
  };
  for (const auto& c : refused) {
    Result r = RunTool({"render", c.File, "--png", out});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
  // What the page leaves unpainted is white, or clear with --transparent.
  const std::string page = dir + "/page.html";
  std::ofstream(page) << "<p>x</p>";
  Result r = RunTool({"render", page, "--width", "40", "--height", "20", "--png", out});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string white = ReadFile(out);
  r = RunTool({"render", page, "--width", "40", "--height", "20", "--transparent", "--png", out});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(ReadFile(out), white);
  r = RunTool({"image", out, "--info"});
  EXPECT_NE(r.Out.find("width=40\nheight=20\n"), std::string::npos) << r.Out;
  // A page taller than the largest picture says that the picture shows its top.
  std::ofstream(page) << "<body style=margin:0><div style=height:20000px></div>";
  r = RunTool({"render", page, "--width", "10", "--png", out});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Err.find("16384"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

// An encrypted PDF opens with --password P and paints as its decrypted copy does; one that needs
// a password ends "File is encrypted" without it or with a wrong one, and writes no picture.
TEST(QvtoolContract, RenderTakesThePasswordOfAnEncryptedPdf) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::string dir = testing::TempDir() + "qvtool_password_" + std::to_string(getpid());
  std::system(("mkdir -p " + ShellQuote(dir)).c_str());
  const std::string plain = dir + "/plain.pdf";
  ASSERT_EQ(RunTool({"render", Fixture("layout.html"), "--pdf", plain}).Status, 0);
  struct Case {
    std::string File, Password;
    bool Needed;
  };
  std::vector<Case> cases;
  const struct {
    const char *Name, *Encrypt;
  } made[] = {{"aes256.pdf", "--encrypt 'se cret' owner 256"},
              {"aes128.pdf", "--encrypt 'se cret' owner 128 --use-aes=y"},
              {"rc4.pdf", "--allow-weak-crypto --encrypt 'se cret' owner 40"}};
  for (const auto& m : made) {
    const std::string file = dir + "/" + m.Name;
    ASSERT_EQ(std::system(("qpdf " + std::string(m.Encrypt) + " -- " + ShellQuote(plain) + " " + ShellQuote(file))
                              .c_str()),
              0);
    cases.push_back({file, "se cret", true});
  }
  // The encrypted files of the corpus, with the passwords their sources give.
  if (const char* env = std::getenv("QV_CORPUS")) {
    const std::string pdf = std::string(env) + "/pdf/";
    if (std::ifstream(pdf + "issue3371.pdf").good())
      cases.insert(cases.end(), {{pdf + "issue3371.pdf", "ELXRTQWS", true},
                                 {pdf + "r4-aes-user-password.pdf", "asdfzxcv", true},
                                 {pdf + "r6-user-password.pdf", "asdfzxcv", false},
                                 {pdf + "r2-empty-password.pdf", "", false}});
  }
  const std::string ours = dir + "/ours.png", theirs = dir + "/theirs.png", decrypted = dir + "/decrypted.pdf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::remove(decrypted.c_str());
    ASSERT_EQ(std::system(("qpdf --password=" + ShellQuote(c.Password) + " --decrypt " + ShellQuote(c.File) + " " +
                           ShellQuote(decrypted))
                              .c_str()),
              0);
    Result r = RunTool({"render", decrypted, "--scale", "0.5", "--png", theirs});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::remove(ours.c_str());
    r = RunTool({"render", c.File, "--scale", "0.5", "--password", c.Password, "--png", ours});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(ReadFile(ours) == ReadFile(theirs)) << "the picture differs from the decrypted copy's";
    if (!c.Needed) continue;
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"render", c.File, "--png", ours},
          std::vector<std::string>{"render", c.File, "--password", c.Password + "x", "--png", ours}}) {
      std::remove(ours.c_str());
      r = RunTool(refused);
      EXPECT_EQ(r.Status, 2);
      EXPECT_EQ(r.Err, "qvtool render: " + c.File + ": File is encrypted\n");
      EXPECT_NE(access(ours.c_str(), F_OK), 0);
    }
  }
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

TEST(QvtoolContract, Errors) {
  const std::string missing = Fixture("no-such-file.html");
  const std::vector<std::vector<std::string>> cases = {
      // A file that is not there.
      {"decode", missing},
      {"html-tree", missing},
      {"html-tree", "--text", missing},
      {"xml-tree", missing},
      {"xml-tree", "--code", missing},
      {"xpath", missing, "//a"},
      {"json", missing},
      {"sax", missing},
      {"sax", "--text", missing},
      {"css", missing},
      {"css", "--sheet", missing},
      {"css", "--match", missing},
      {"css-computed", missing},
      // A directory is no readable file.
      {"html-tree", QV_FIXTURE_DIR},
      {"sax", QV_FIXTURE_DIR},
      // Unknown options, beside a good file.
      {"decode", "--bogus", Fixture("tree.html")},
      {"html-tree", "--bogus", Fixture("tree.html")},
      {"xml-tree", "--bogus", Fixture("invoice.xml")},
      {"xpath", "--bogus", Fixture("invoice.xml"), "//b"},
      {"json", "--bogus", Fixture("data.json")},
      {"sax", "--bogus", Fixture("events.xml")},
      {"css", "--bogus", Fixture("sheet.css")},
      {"css-computed", "--bogus", Fixture("page.html")},
      // Missing or surplus arguments.
      {"html-tree"},
      {"html-tree", Fixture("tree.html"), Fixture("text.html")},
      {"xpath", Fixture("invoice.xml")},
      {"xpath", Fixture("invoice.xml"), "//b", "--attr"},
      {"css", "--match"},
      {"css-computed"},
      {"bogus-command"},
      {"text-runs"},
      {"text-runs", "--lang"},
      {"text-runs", "--bogus", "a"},
      {"text-runs", "a", "b"},
      {"layout"},
      {"layout", missing},
      {"layout", Fixture("layout.html"), "--width", "0"},
      {"layout", Fixture("layout.html"), "--bogus"},
      // Input the reader refuses.
      {"json", Fixture("bad.json")},
      {"xml-tree", Fixture("bad.xml")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(Describe(args));
    Result r = RunTool(args);
    EXPECT_GT(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    // One line: text, then the only line feed at the end.
    EXPECT_GT(r.Err.size(), 1u);
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
}

// The office commands: a compound file's streams and bytes, the content's format key, the
// registry's rows and a conversion; bad input is one line and exit status 2.
TEST(QvtoolContract, OfficeCommands) {
  const std::string dir = testing::TempDir();
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string p = dir + "qvtool_office_" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  // Root -> "\x05Info", storage "Sub" (with "Inner"), "Words" (600 bytes, so the file is long
  // enough to be qualified).
  const std::string cfb = write("a.cfb", qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 2, ""},
                                                           {u"\x05Info", 2, -1, -1, -1, "info"},
                                                           {u"Sub", 1, 1, 3, 4, ""},
                                                           {u"WordDocument", 2, -1, -1, -1, std::string(600, 'w')},
                                                           {u"Inner", 2, -1, -1, -1, "in"}})
                                              .Bytes);
  const std::string text = write("notes.txt", "a & b\n");
  const std::string book = write(
      "book.fb2",
      "<?xml version=\"1.0\"?><FictionBook><body><section><p>Hi <emphasis>there</emphasis></p></section></body>"
      "</FictionBook>");
  CheckOutputs({
      {{"cfb", cfb}, "\\x05Info\t4\nSub/Inner\t2\nWordDocument\t600\n"},
      {{"cfb", cfb, "--stream", "Sub/Inner"}, "in"},
      {{"cfb", cfb, "--stream", "\\x05Info"}, "info"},
      {{"qualify", cfb}, "DOC\n"},
      {{"qualify", text}, "unknown\n"},
      {{"formats"}, "DOC\t*.doc\tWord 97-2003\nDOCX\t*.docx\tWord\nXLS\t*.xls\tExcel 97-2003\nXLSX\t*.xlsx\tExcel\nXLSB\t*.xlsb\tExcel Binary\nPPT\t*.ppt\tPowerPoint 97-2003\nPPTX\t*.pptx\tPowerPoint\nEPUB\t*.epub\tEPub\nPDF\t*.pdf\tPDF\nRTF\t*.rtf\tRich Text Format\nHTML\t*.html\tHTML\nHTM\t*.htm\tHTML\n"
                    "TXT\t*.txt\tText\nCSV\t*.csv\tComma Separated\nCFG\t*.cfg\tConfig\nMD\t*.md\tMarkdown\nMSG\t*.msg\tMessage\nFB2\t*.fb2\tFB2\n"
                    "PICT\t*.pict\tPICT\nPCT\t*.pct\tPICT\nSXC\t*.sxc\tSXC\nCHM\t*.chm\tCHM\nCHML\t*.chml\tCHM\nTIFF\t*.tiff\tTIFF\nTIF\t*.tif\tTIF\n"},
      {{"convert", book, "--text"}, "    Hi there\r\n\r\n  "},
      {{"convert", book}, "<style>.docbody {font-family:Garamond;font-size:12pt;max-width:210mm;padding:16px}.docbody "
                          "img {display:block; margin:10px}div.title {font-size:18pt;}</style><div class=\"docbody "
                          "part\"><section><p>Hi <em>there</em></p></section></div>"},
      {{"convert", text, "--text"}, "a & b\n"},
      {{"convert", text, "--type", "cfg", "--text"}, "a & b\n"},
  });
  std::string broken = ReadFile(cfb);
  broken[30] = 20;
  const std::string bad = write("broken.cfb", broken);
  const std::vector<std::vector<std::string>> errors = {
      {"cfb", dir + "qvtool_office_missing.cfb"}, {"cfb", text}, {"cfb", bad}, {"cfb", cfb, "--stream", "Nope"},
      {"cfb"},       {"qualify", bad},  {"qualify"},  {"convert", cfb}, {"convert", text, "--type", "DOC"},
      {"convert", text, "--bogus"}, {"formats", "x"}};
  for (const auto& args : errors) {
    SCOPED_TRACE(Describe(args));
    Result r = RunTool(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_GT(r.Err.size(), 1u);
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
}

// qvtool opens the web client only when a command first calls it: a fetch from a port where
// nothing listens reaches the client with its options intact (the address in its message came
// through the variadic option call) and fails with one line.
TEST(QvtoolContract, WebClientOpensOnFirstUse) {
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(proxy);
  Result r = RunTool({"fetch", "http://127.0.0.1:1/"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("127.0.0.1 port 1"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
}

// What the loader maps for the tool before it runs (ldd's lines).
std::string LoaderNeeds() {
  FILE* p = popen((std::string("ldd '") + QVTOOL_PATH + "' 2>&1").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return pclose(p) == 0 ? out : "";
}

// The tool runs without the desktop: the loader brings in no GTK, GDK or transfer library (the
// web client opens the latter by name when a fetch needs it).
TEST(QvtoolContract, LoadsNoToolkitAndNoTransferLibrary) {
  const std::string out = LoaderNeeds();
  ASSERT_NE(out.find("libc.so"), std::string::npos) << out;
  for (const char* lib : {"libgtk", "libgdk-3", "libcurl"}) EXPECT_EQ(out.find(lib), std::string::npos) << lib;
}

#ifdef QVTOOL_LAZY_LIBRARIES
// The drawing and text stack, the picture codecs and the cipher library are loaded when a command
// first calls them: the tool names none of them to the loader, a command that draws nothing
// starts without them, and a command that draws loads them and draws as before.
TEST(QvtoolContract, LoadsTheDrawingLibrariesOnFirstUse) {
  const std::vector<std::string> lazy = {"libcairo", "libpango",   "libglib", "libgobject", "libfontconfig",
                                         "libfreetype", "libharfbuzz", "libpng", "libjpeg",   "libtiff",
                                         "libcrypto",  "libz.so",    "libgtk-3", "libgdk-3"};
  const std::string deps = LoaderNeeds();
  ASSERT_NE(deps.find("libc.so"), std::string::npos) << deps;
  for (const std::string& lib : lazy) EXPECT_EQ(deps.find(lib), std::string::npos) << lib;

  // The loader's log of the files it opens, on stderr.
  auto loaded = [&](const std::vector<std::string>& args, Result& r) {
    r = RunTool(args, "LD_DEBUG=files ");
    std::vector<std::string> found;
    for (const std::string& lib : lazy) {
      if (r.Err.find("file=" + lib) != std::string::npos) found.push_back(lib);
    }
    return found;
  };
  const std::string dir = testing::TempDir() + "qvtool_lazy_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  const std::string json = dir + "tiny.json";
  std::ofstream(json) << "{\"a\":[1,2]}";
  Result r;
  EXPECT_EQ(loaded({"json", json}, r), std::vector<std::string>{}) << r.Err;
  EXPECT_EQ(r.Status, 0);
  // As the JSON rules above write it: items one a line, every scalar a string.
  EXPECT_EQ(r.Out, "{\n\"a\":[\n\"1\",\n\"2\"]\n}\n");

  const std::string png = dir + "page.png";
  std::vector<std::string> drawn = loaded({"render", Fixture("page.html"), "--png", png}, r);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "libcairo"), drawn.end()) << r.Err;
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "libpango"), drawn.end()) << r.Err;
  EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");

  // Only the editor of edit loads the toolkit.
  const std::string script = dir + "script.txt";
  std::ofstream(script) << "command CaretStart\n";
  std::vector<std::string> edited = loaded({"edit", Fixture("page.html"), script}, r);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(std::find(edited.begin(), edited.end(), "libgtk-3"), edited.end()) << r.Err;
  std::filesystem::remove_all(dir);
}
#endif

TEST(QvtoolContract, SvgPath) {
  // Line 1 the bounds at three decimals, line 2 the path data as the path writes it.
  Result r = RunTool({"svg-path", "M0 0 h10 v10 h-10 z"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "bounds 0.000 0.000 10.000 10.000\nM0 0h10 v10 h-10 z \n");
  r = RunTool({"svg-path", "M1.5,2.25 C 3 -4 5 6 7.125 8"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "bounds 1.500 -4.000 7.125 8.000\nM1.5 2.25c1.5 -6.25,3.5 3.75,5.625 5.75\n");
  for (const char* bad : {"M0 0 X 4", "5 5"}) {
    SCOPED_TRACE(bad);
    r = RunTool({"svg-path", bad});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
}

TEST(QvtoolContract, Meta) {
  // page.meta is a page recorded at zoom 2 (written by the recording canvas's tests): one record
  // a line, the class without its prefix and its fields, the page count filled in.
  Result r = RunTool({"meta", Fixture("page.meta")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Matrix 2 0 0 2 0 0\n"
            "State save\n"
            "Clip rect 0 0 400 300\n"
            "Matrix 1 0 0 1 10 20\n"
            "Rect 0 0 100 50 fill FF336699\n"
            "Rect 10 20 100 50 rounded 4 4 stroke pen FFCC0000 2 dash dashes 3 1\n"
            "Line 0 60 100 60 pen FF000000 1.5 solid\n"
            "Ellipse 5 5 20 10 pen FF000000 1.5 solid\n"
            "Path fill \"M0 0l10 5 -10 5 z \" brush solid FF336699\n"
            "Text \"Seite 1 von 1 \\\"\xC3\xA4\\\" \" font \"Arial\" 16 rect 0 80 200 100 color FF000000 opacity 1\n"
            "State restore\n");
  // A stream cut inside a record: one line on stderr, exit 2.
  std::string whole = ReadFile(Fixture("page.meta"));
  ASSERT_GT(whole.size(), 100u);
  std::string cut = testing::TempDir() + "qvtool_contract_cut" + std::to_string(getpid()) + ".meta";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 100);
  r = RunTool({"meta", cut});
  std::remove(cut.c_str());
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
}

}  // namespace

// ---- image ---------------------------------------------------------------------------------------

TEST(QvtoolContract, Image) {
  CheckOutputs({
      // anim.gif: loop field 0; delays, disposals and transparency as stored, the third frame's
      // graphic control delay 0; its interlace bit.
      {{"image", "anim.gif", "--info"},
       "format=GIF\nwidth=4\nheight=3\nframes=3\nloop=0\n"
       "frame 0: x=0 y=0 w=4 h=3 delay=10 disposal=1 transparent=none interlaced=0\n"
       "frame 1: x=1 y=1 w=2 h=2 delay=20 disposal=2 transparent=0 interlaced=0\n"
       "frame 2: x=3 y=0 w=1 h=3 delay=0 disposal=3 transparent=none interlaced=1\n"},
      // Without graphic control extension: delay and disposal 0; no loop extension.
      {{"image", "still.gif", "--info"},
       "format=GIF\nwidth=3\nheight=2\nframes=1\nloop=none\n"
       "frame 0: x=1 y=1 w=2 h=1 delay=0 disposal=0 transparent=none interlaced=0\n"},
      {{"image", "picture.bmp", "--info"}, "format=BMP\nwidth=5\nheight=3\nframes=1\nloop=none\n"},
      {{"image", "palette.png", "--info"}, "format=PNG\nwidth=2\nheight=1\nframes=1\nloop=none\n"},
      {{"image", "grey16.png", "--info"}, "format=PNG\nwidth=1\nheight=1\nframes=1\nloop=none\n"},
      {{"image", "progressive.jpg", "--info"}, "format=JPEG\nwidth=16\nheight=12\nframes=1\nloop=none\n"},
      {{"image", "cmyk.jpg", "--info"}, "format=JPEG\nwidth=16\nheight=12\nframes=1\nloop=none\n"},
  });
  // Each written picture is a PNG of the screen's size.
  std::string out = testing::TempDir() + "qvtool_image_contract" + std::to_string(getpid()) + ".png";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"image", "anim.gif", "--frame", "2"}, std::vector<std::string>{"image", "still.gif"},
        std::vector<std::string>{"image", "alpha.png"}, std::vector<std::string>{"image", "cmyk.jpg"},
        std::vector<std::string>{"image", "picture.bmp"}}) {
    SCOPED_TRACE(Describe(args));
    std::vector<std::string> full = Resolve(args);
    full.insert(full.end(), {"--png", out});
    Result r = RunTool(full);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFile(out).substr(0, 8), "\x89PNG\r\n\x1a\n");
    Result info = RunTool({"image", out, "--info"});
    EXPECT_EQ(info.Out.substr(0, 11), "format=PNG\n");
  }
  std::remove(out.c_str());
  // A file that does not decode: one line on stderr, exit 2.
  for (const char* bad : {"bad.json", "page.html"}) {
    Result r = RunTool(Resolve({"image", bad, "--info"}));
    EXPECT_EQ(r.Status, 2) << bad;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  std::vector<std::string> pastEnd = Resolve({"image", "anim.gif", "--frame", "3"});
  pastEnd.insert(pastEnd.end(), {"--png", out});
  Result r = RunTool(pastEnd);
  EXPECT_EQ(r.Status, 2);
}

// A file that is no font, a font cut off inside its tables, an empty file and a collection
// without the font asked for: one line on stderr, nothing on stdout, exit 2 (shape too).
TEST(QvtoolContract, FontBadInput) {
  const std::string dir = testing::TempDir() + "qvtool_font_contract" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(dir)).c_str()), 0);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  // A sfnt header of one table whose bytes lie past the end, and a collection of one font.
  const std::string cut("\0\1\0\0\0\1\0\x10\0\0\0\0head\0\0\0\0\0\0\1\0\0\0\0\x36", 28);
  const std::string ttc("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16);
  std::vector<std::vector<std::string>> cases = {
      {"font", write("empty.ttf", "")},
      {"font", write("text.ttf", "not a font at all\n")},
      {"font", write("cut.ttf", cut)},
      {"font", write("one.ttc", ttc + cut.substr(0, 12)), "--index", "3"},
      {"shape", dir + "/text.ttf", "ab"},
  };
  const std::string sans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  const std::string whole = ReadFile(sans);
  if (whole.size() > 4096) cases.push_back({"font", write("half.ttf", whole.substr(0, whole.size() / 2))});
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(Describe(c));
    Result r = RunTool(c);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  if (!whole.empty()) {
    EXPECT_EQ(RunTool({"font", sans}).Status, 0);
  }
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
}

TEST(QvtoolContract, MetaRender) {
  std::string svg = testing::TempDir() + "qvtool_meta_contract" + std::to_string(getpid()) + ".svg";
  std::string png = testing::TempDir() + "qvtool_meta_contract" + std::to_string(getpid()) + ".png";
  Result r = RunTool({"meta", Fixture("screen_page.meta"), "--svg", svg});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  std::string s = ReadFile(svg);
  EXPECT_NE(s.find("<svg "), std::string::npos);
  EXPECT_NE(s.find("><style>text {white-space:pre}"), std::string::npos);
  EXPECT_NE(s.find(">Dateibetrachter<"), std::string::npos);
  // 8-bit RGBA at the default size, and at scale 2.
  for (auto [args, w, h] : {std::tuple{std::vector<std::string>{}, 794u, 1123u},
                            std::tuple{std::vector<std::string>{"--scale", "2"}, 1588u, 2246u},
                            std::tuple{std::vector<std::string>{"--width", "100", "--height", "50"}, 100u, 50u}}) {
    std::vector<std::string> full{"meta", Fixture("screen_page.meta"), "--png", png};
    full.insert(full.end(), args.begin(), args.end());
    Result p = RunTool(full);
    EXPECT_EQ(p.Status, 0) << p.Err;
    std::string b = ReadFile(png);
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(b.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t o) {
      return uint32_t(uint8_t(b[o])) << 24 | uint32_t(uint8_t(b[o + 1])) << 16 | uint32_t(uint8_t(b[o + 2])) << 8 |
             uint8_t(b[o + 3]);
    };
    EXPECT_EQ(be32(16), w);
    EXPECT_EQ(be32(20), h);
    EXPECT_EQ(b[24], 8);
    EXPECT_EQ(b[25], 6);
  }
  std::remove(svg.c_str());
  std::remove(png.c_str());
  // Usage errors and a page cut short.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"meta", Fixture("screen_page.meta"), "--svg"},
        std::vector<std::string>{"meta", Fixture("screen_page.meta"), "--png", png, "--scale", "0"},
        std::vector<std::string>{"meta", Fixture("screen_page.meta"), "--png", png, "--width", "10"},
        std::vector<std::string>{"meta", Fixture("screen_page.meta"), "--png", png, "--scale", "100000"}}) {
    Result e = RunTool(bad);
    EXPECT_NE(e.Status, 0) << Describe(bad);
    EXPECT_EQ(std::count(e.Err.begin(), e.Err.end(), '\n'), 1) << e.Err;
  }
  std::string cut = testing::TempDir() + "qvtool_meta_cut" + std::to_string(getpid()) + ".meta";
  {
    std::string whole = ReadFile(Fixture("screen_page.meta"));
    FILE* f = std::fopen(cut.c_str(), "wb");
    std::fwrite(whole.data(), 1, whole.size() / 2, f);
    std::fclose(f);
  }
  Result c = RunTool({"meta", cut, "--png", png});
  EXPECT_EQ(c.Status, 2);
  EXPECT_EQ(std::count(c.Err.begin(), c.Err.end(), '\n'), 1) << c.Err;
  std::remove(cut.c_str());
  std::remove(png.c_str());
}

TEST(QvtoolContract, Math) {
  // Every formula's box tree in document order, two blanks of indent a level; the broken third
  // formula prints nothing.
  Result r = RunTool({"math", Fixture("math.html"), "--fixed-metrics"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "math 0.00 0.00 14.00 54.00 ascent=0.00 center=27.00\n"
            "  mfrac 0.00 0.00 14.00 54.00 ascent=0.00 center=27.00\n"
            "    mi 0.00 0.00 12.00 25.00 ascent=16.00 center=12.50\n"
            "    mn 0.00 29.00 12.00 25.00 ascent=16.00 center=12.50\n"
            "math 0.00 0.00 39.04 27.50 ascent=18.50 center=12.50\n"
            "  msup 0.00 2.50 19.04 25.00 ascent=16.00 center=12.50\n"
            "    mi 0.00 0.00 12.00 25.00 ascent=16.00 center=12.50\n"
            "    mn 11.00 3.14 7.04 12.60 ascent=8.06 center=6.30\n"
            "  mrow 19.04 2.50 20.00 20.00 ascent=16.00 center=10.00\n");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"math"}, std::vector<std::string>{"math", Fixture("math.html"), "--bogus"},
        std::vector<std::string>{"math", Fixture("no-such-file.html")}}) {
    Result e = RunTool(bad);
    EXPECT_NE(e.Status, 0) << Describe(bad);
    EXPECT_EQ(e.Out, "");
    EXPECT_EQ(std::count(e.Err.begin(), e.Err.end(), '\n'), 1) << e.Err;
  }
}

// ---- animate -------------------------------------------------------------------------------

TEST(QvtoolContract, Animate) {
  // Ended animations first, then the running ones, with the values of the keyframe they show.
  Result r = RunTool({"animate", Fixture("animate.html"), "0"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "div#loop background-color #ff0000\n"
            "div#loop width 10px\n"
            "div#once background-color #ff0000\n"
            "div#once width 10px\n");
  r = RunTool({"animate", Fixture("animate.html"), "40"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "div#loop background-color #0000ff\n"
            "div#loop width 30px\n"
            "div#once background-color #0000ff\n"
            "div#once width 30px\n");
  r = RunTool({"animate", Fixture("animate.html"), "300"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "div#once background-color #0000ff\n"
            "div#once width 30px\n"
            "div#loop background-color #0000ff\n"
            "div#loop width 30px\n");
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"animate", Fixture("animate.html")},
                                             {"animate", Fixture("animate.html"), "-5"},
                                             {"animate", Fixture("animate.html"), "10", "--width", "0"}}) {
    Result b = RunTool(bad);
    EXPECT_EQ(b.Status, 2);
    EXPECT_EQ(b.Out, "");
  }
}

TEST(QvtoolContract, Pointer) {
  // Each dispatched event as "EVENT TAG[#ID]" (mousemove, then mouseover for an element entered,
  // innermost first), a cursor line on each change, immediate events where they run, and at the
  // end the style written by the sizing.
  Result r = RunTool({"pointer", Fixture("pointer.html"), Fixture("pointer_events.txt"), "--width", "400"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "mousemove div#b\nmouseover div#b\nmousemove body\nmouseover body\nmousemove html\nmouseover html\n"
            "mousemove div#b\nmousemove body\nmousemove html\ncursor col-resize\n"
            "resize div#b\nmousedown div#b\ncursor ew-resize\n"
            "resize div#b\n"
            "resizeend div#b\n"
            "div#b style=\"width:150px;\"\n");
  std::string bad = testing::TempDir() + "qvtool_pointer_bad" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream f(bad);
    f << "jump 1 2\n";
  }
  r = RunTool({"pointer", Fixture("pointer.html"), bad});
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Err.find("unknown action"), std::string::npos) << r.Err;
  std::remove(bad.c_str());
}

// ---- render of the corpus pages ----------------------------------------------------------------

// Every HTML page of the corpus renders to each format: the PNG whole, the SVG well-formed XML,
// the PDF passing qpdf's check with its text as real text. One case per page, so they run side
// by side.
class CorpusRender : public testing::TestWithParam<const char*> {};

const std::vector<std::string>& CorpusPages() {
  static const std::vector<std::string> pages = {
      "arabic_newspapers.html", "baidu.html", "hacker_news.html", "readability-data-url-image.html",
      "readability-hukumusume.html", "readability-mathjax.html", "readability-rtl-1.html",
      "readability-svg-parsing.html", "readability-table-style-attributes.html",
      "readability-wikipedia-2.html", "wikipedia.html", "xinhua.html"};
  return pages;
}

std::vector<const char*> CorpusPageNames() {
  std::vector<const char*> names;
  for (const std::string& p : CorpusPages()) names.push_back(p.c_str());
  return names;
}

// A page added to the corpus gets its case here.
TEST(CorpusRenderPages, EveryCorpusPageHasACase) {
  const char* env = std::getenv("QV_CORPUS");
  std::string dir = std::string(env ? env : "") + "/html";
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (!EndsWith(name, ".html")) continue;
    EXPECT_NE(std::find(CorpusPages().begin(), CorpusPages().end(), name), CorpusPages().end()) << name;
  }
}

TEST_P(CorpusRender, PngSvgAndPdf) {
  const char* env = std::getenv("QV_CORPUS");
  std::string page = std::string(env ? env : "") + "/html/" + GetParam();
  if (!env || !std::ifstream(page).good()) GTEST_SKIP() << "corpus page not found (set QV_CORPUS): " << GetParam();
  std::string base = testing::TempDir() + "qvtool_corpus_render" + std::to_string(getpid()) + "_" + GetParam();
  std::string png = base + ".png", svg = base + ".svg", pdf = base + ".pdf", txt = base + ".txt";

  Result r = RunTool({"render", page, "--width", "800", "--png", png});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  Result info = RunTool({"image", png, "--info"});
  EXPECT_NE(info.Out.find("width=800\n"), std::string::npos) << info.Out;

  r = RunTool({"render", page, "--width", "800", "--svg", svg});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFile(svg).rfind("<svg ", 0), 0u);
  // A page whose content is all hidden (shown by its scripts) paints no text.
  const bool hidden = std::string(GetParam()) == "baidu.html";
  EXPECT_EQ(ReadFile(svg).find("</text>") == std::string::npos, hidden);
  EXPECT_EQ(std::system(("xmllint --noout " + ShellQuote(svg)).c_str()), 0);

  r = RunTool({"render", page, "--pdf", pdf});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(std::system(("qpdf --check " + ShellQuote(pdf) + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("pdftotext " + ShellQuote(pdf) + " " + ShellQuote(txt)).c_str()), 0);
  std::string words = ReadFile(txt);
  size_t letters = std::count_if(words.begin(), words.end(), [](char c) { return c != ' ' && c != '\n' && c != '\f'; });
  if (hidden)
    EXPECT_EQ(letters, 0u) << words;
  else
    EXPECT_GE(letters, 20u) << words;

  for (const std::string& f : {png, svg, pdf, txt}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Pages, CorpusRender,
                         testing::ValuesIn(CorpusPageNames()),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });
