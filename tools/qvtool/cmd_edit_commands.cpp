// The name tables of qvtool edit's `command` lines: editor operations and editor properties,
// one row each. A row checks its arguments through the context (a bad one ends the script with
// status 2) and calls the editor.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cmd_edit.h"
#include "editor/editor_types.h"
#include "editor/windows/html_editor.h"

namespace qvtool {

using qv::String;
using qv::THtmlEditor;

namespace {

// A move without arguments; whatever the move answers is not printed (the caret line says it).
template <auto Move>
void Go(TEditContext& C) {
  C.Expect(0);
  (C.Editor.*Move)();
}

void SetOptions(TEditContext& C) {
  C.Expect(1);
  qv::THtEditorOptions options;
  const String list = C.Text(0);
  size_t at = 0;
  while (at <= list.size() && !list.empty()) {
    size_t end = list.find(u',', at);
    if (end == String::npos) end = list.size();
    qv::THtEditorOption o;
    if (!qv::EditorOptionByName(list.substr(at, end - at), o)) C.Bad("unknown option in: " + C.Args[0]);
    options.Include(o);
    at = end + 1;
  }
  C.Editor.SetOptions(options);
}

}  // namespace

const std::map<std::string_view, TEditHandler>& EditOperations() {
  static const std::map<std::string_view, TEditHandler> table = {
      {"CaretStart", Go<&THtmlEditor::CaretStart>},
      {"CaretEnd", Go<&THtmlEditor::CaretEnd>},
      {"CaretLineStart", Go<&THtmlEditor::CaretLineStart>},
      {"CaretLineEnd", Go<&THtmlEditor::CaretLineEnd>},
      {"CaretNext", Go<&THtmlEditor::CaretNext>},
      {"CaretPrevious", [](TEditContext& C) { C.Expect(0, 1); C.Editor.CaretPrevious(C.Args.empty() ? false : C.Bool(0)); }},
      {"CaretNextWord", Go<&THtmlEditor::CaretNextWord>},
      {"CaretPreviousWord", Go<&THtmlEditor::CaretPreviousWord>},
      {"CaretNextCell", Go<&THtmlEditor::CaretNextCell>},
      {"CaretPreviousCell", Go<&THtmlEditor::CaretPreviousCell>},
      {"CaretFirstCell", Go<&THtmlEditor::CaretFirstCell>},
      {"CaretLastCell", Go<&THtmlEditor::CaretLastCell>},
      {"CaretDown", Go<&THtmlEditor::CaretDown>},
      {"CaretUp", Go<&THtmlEditor::CaretUp>},
      {"CaretPageDown", Go<&THtmlEditor::CaretPageDown>},
      {"CaretPageUp", Go<&THtmlEditor::CaretPageUp>},
      {"CaretParaStart", Go<&THtmlEditor::CaretParaStart>},
      {"CaretParaEnd", Go<&THtmlEditor::CaretParaEnd>},
      {"SetCarettoPoint", [](TEditContext& C) { C.Expect(2); C.Editor.SetCarettoPoint(C.Number(0), C.Number(1)); }},
      // Deleting and paragraph formats.
      {"SetAlignment", [](TEditContext& C) { C.Expect(1); C.Editor.SetAlignment(C.Text(0)); }},
      {"SetVerticalAlignment", [](TEditContext& C) { C.Expect(1); C.Editor.SetVerticalAlignment(C.Text(0)); }},
      {"SetHeaderLevel", [](TEditContext& C) { C.Expect(1); C.Editor.SetHeaderLevel(C.Int(0)); }},
      {"SetLineHeight", [](TEditContext& C) { C.Expect(1); C.Editor.SetLineHeight(C.Text(0)); }},
      {"SplitBlockAtCursor", [](TEditContext& C) { C.Expect(0, 1); C.Editor.SplitBlockAtCursor(C.Args.empty() || C.Bool(0)); }},
      {"RemoveTrailingEmptyPara", Go<&THtmlEditor::RemoveTrailingEmptyPara>},
      {"DeleteSelection",
       [](TEditContext& C) {
         C.Expect(0, 3);
         const bool a = C.Args.size() < 1 || C.Bool(0), b = C.Args.size() < 2 || C.Bool(1), c = C.Args.size() < 3 || C.Bool(2);
         C.Editor.DeleteSelection(a, b, c);
       }},
      {"DeletePreviousWord", Go<&THtmlEditor::DeletePreviousWord>},
      {"DeletePreviousChar", Go<&THtmlEditor::DeletePreviousChar>},
      {"DeleteChar", [](TEditContext& C) { C.Expect(0); C.Editor.DeleteChar(C.Editor.Current(), C.Editor.Caret.CurrentChar); }},
  };
  return table;
}

const std::map<std::string_view, TEditHandler>& EditProperties() {
  static const std::map<std::string_view, TEditHandler> table = {
      {"ReadOnly", [](TEditContext& C) { C.Expect(1); C.Editor.SetReadOnly(C.Bool(0)); }},
      {"Options", SetOptions},
      {"DefaultParaTag", [](TEditContext& C) { C.Expect(1); C.Editor.SetDefaultParaTag(C.Text(0)); }},
      {"BlockHighlightColor", [](TEditContext& C) { C.Expect(1); C.Editor.SetBlockHighlightColor(C.Color(0)); }},
      {"ContentScale", [](TEditContext& C) { C.Expect(1); C.Editor.SetContentScale(C.Number(0)); }},
      {"AbsoluteCaretPosition", [](TEditContext& C) { C.Expect(1); C.Editor.SetAbsoluteCaretPosition(C.Int(0)); }},
  };
  return table;
}

// ---- Arguments ----

void TEditContext::Bad(const std::string& Why) const { throw EditScriptError(Name + ": " + Why); }

void TEditContext::Expect(size_t Min, size_t Max) const {
  if (Args.size() < Min || Args.size() > Max) {
    const std::string want = Min == Max ? std::to_string(Min) : std::to_string(Min) + " to " + std::to_string(Max);
    Bad("takes " + want + " argument(s), not " + std::to_string(Args.size()));
  }
}

int32_t TEditContext::Int(size_t I) const {
  const std::string& s = Args.at(I);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX) Bad("not an integer: " + s);
  return int32_t(v);
}

float TEditContext::Number(size_t I) const {
  const std::string& s = Args.at(I);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !std::isfinite(v) || std::fabs(v) > 1e9) Bad("not a number: " + s);
  return float(v);
}

bool TEditContext::Bool(size_t I) const {
  const std::string& s = Args.at(I);
  if (s == "true") return true;
  if (s == "false") return false;
  Bad("not true or false: " + s);
}

String TEditContext::Text(size_t I) const { return rtl::UTF8ToUTF16(Args.at(I)); }

uint32_t TEditContext::Color(size_t I) const {
  const std::string& s = Args.at(I);
  if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
    uint32_t v = 0;
    for (size_t k = 1; k < s.size(); ++k) {
      const char c = s[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) Bad("not a colour: " + s);
      v = v << 4 | uint32_t(d);
    }
    return s.size() == 7 ? 0xFF000000u | v : v;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (s.empty() || s[0] == '-' || *end || errno || v > UINT32_MAX) Bad("not a colour: " + s);
  return uint32_t(v);
}

std::vector<std::string> SplitEditLine(std::string_view Line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
    if (i >= Line.size()) break;
    std::string w;
    if (Line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < Line.size()) {
        char c = Line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < Line.size()) {
          const char e = Line[i++];
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == '"' || e == '\\' ? e : 0;
          if (!c) throw EditScriptError(std::string("bad escape \\") + e + " in: " + std::string(Line));
        }
        w += c;
      }
      if (!closed) throw EditScriptError("unterminated quote in: " + std::string(Line));
      if (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
        throw EditScriptError("text after a closing quote in: " + std::string(Line));
    } else {
      while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t') w += Line[i++];
    }
    words.push_back(std::move(w));
  }
  return words;
}

}  // namespace qvtool
