// qvtool edit: a headless editor driven by a script of actions, one a line. The operations that
// `command NAME ARGS` reaches and the properties of `command set NAME VALUE` are the rows of two
// name tables (cmd_edit_commands.cpp): an editor operation is added to qvtool with one row.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qvtool.h"
#include "rtl/strings.h"

namespace fmx {
class TControl;
}

namespace qv {
class THtmlEditor;
class THtTagNavigator;
}  // namespace qv

namespace qvtool {

// Bad input in a script: an unknown action, operation or property, or an argument that does not
// fit. The command prints its message as one line and exits with status 2.
struct EditScriptError : UsageError {
  using UsageError::UsageError;
};

// What a run keeps beside its editor: the control both sit on, its width, and the tag navigator,
// made on the first line that needs it and freed before the editor.
struct TEditSession {
  TEditSession(fmx::TControl& Host, float Width);
  ~TEditSession();
  // The navigator beside the editor, made and attached on the first call.
  qv::THtTagNavigator& Navigator(qv::THtmlEditor& Editor);

  fmx::TControl& Host;
  const float Width;

 private:
  std::unique_ptr<qv::THtTagNavigator> FNavigator;
};

// One `command` line as its handler sees it: the editor, the arguments after the name (quotes
// removed) and the answer a handler may give, which is printed as `result "TEXT"`.
class TEditContext {
 public:
  TEditContext(qv::THtmlEditor& Editor, TEditSession& Session, std::string Name, std::vector<std::string> Args)
      : Editor(Editor), Session(Session), Name(std::move(Name)), Args(std::move(Args)) {}

  qv::THtmlEditor& Editor;
  TEditSession& Session;
  const std::string Name;
  const std::vector<std::string> Args;
  std::optional<qv::String> Result;

  // The argument count lies in [Min, Max]; otherwise the line is bad.
  void Expect(size_t Min, size_t Max) const;
  void Expect(size_t N) const { Expect(N, N); }
  // Argument I as a decimal integer, a finite number, `true`/`false`, or text.
  int32_t Int(size_t I) const;
  float Number(size_t I) const;
  bool Bool(size_t I) const;
  qv::String Text(size_t I) const;
  // A colour as a decimal number or as #RRGGBB / #AARRGGBB (opaque when no alpha is given).
  uint32_t Color(size_t I) const;
  [[noreturn]] void Bad(const std::string& Why) const;
};

using TEditHandler = void (*)(TEditContext&);

// `command NAME ARGS`: every operation by its name.
const std::map<std::string_view, TEditHandler>& EditOperations();
// `command set PROPERTY VALUE`: every property by its name.
const std::map<std::string_view, TEditHandler>& EditProperties();

// The words of an action line: separated by blanks; a word in double quotes may hold blanks and
// the escapes \" \\ \n \t. An unterminated quote is bad input.
std::vector<std::string> SplitEditLine(std::string_view Line);

// The `text-styles` action: every text and line break of the editor's body with the block it
// stands in, its list level and the weight, slant, decoration and colour it is drawn with
// (cmd_edit_styles.cpp).
void PrintTextStyles(qv::THtmlEditor& E);

}  // namespace qvtool
