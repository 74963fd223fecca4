// qvtool css: every rule of a style sheet as the CSS parser reads it, one a line:
//   SELECTORS { name: value; name: value !important }
// the selector texts joined by ", ", then the rule's compiled declarations (what the cascade
// sees: shorthands expanded, vendor-prefixed and unknown properties left out) in order.
// Bad CSS is passed over the way the parser passes over it; it is never an error.
#include <memory>

#include "css/css_parser.h"
#include "css/css_text_output.h"
#include "qvtool.h"
#include "rtl/codepage.h"

namespace qvtool {
// The style sheet and cascade views (cmd_css_cascade.cpp).
int RunCssSheet(const Args& args);
int RunCssMatch(const Args& args);
}  // namespace qvtool

namespace {

using namespace qv;

// The value as the CSS text output writes it (strings quoted, functions with their arguments),
// without the blank a leading hash gets in a declaration.
String ValueTextOf(const TCSSValue& V) {
  String s = rtl::Trim(CSSTokensText(V.Tokens));
  if (V.Important) s += u" !important";
  return s;
}

int RunCss(const qvtool::Args& args) {
  if (!args.empty() && args[0] == "--sheet") return qvtool::RunCssSheet({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "--match") return qvtool::RunCssMatch({args.begin() + 1, args.end()});
  if (args.size() != 1) throw qvtool::UsageError(args.empty() ? "missing FILE" : "too many arguments");
  rtl::TBytes bytes = qvtool::ReadFileArg(args[0]);
  String text = rtl::DecodeText(bytes.data(), bytes.size());
  TCSSParser parser(text);
  while (parser.NextSection()) {
    const TCSSSection& rule = *parser.Section;
    // A rule whose every selector was invalid is dropped, as CSS drops it.
    if (rule.Selectors.Count() == 0) continue;
    String line;
    for (int32_t i = 0; i < rule.Selectors.Count(); ++i) {
      if (i > 0) line += u", ";
      line += SelectorText(rule.Selectors[i]);
    }
    line += u" {";
    for (size_t i = 0; i < rule.CompiledValues.size(); ++i) {
      const TCSSValue& v = rule.CompiledValues[i];
      line += i == 0 ? u" " : u"; ";
      line += v.Name + u": " + ValueTextOf(v);
    }
    line += rule.CompiledValues.empty() ? u"}" : u" }";
    qvtool::PrintLine(line);
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("css",
               "FILE.css: every rule, one a line: selectors { name: value; ... }; "
               "--sheet FILE.css: the sheet as its text output writes it; "
               "--match FILE.html: each element's matching rules in cascade order",
               RunCss);
