// qvtool edit FILE ACTIONS [--width W]: FILE opened as render opens it, in a headless editor
// with the focus, a W x 600 client and the settings a new editor has (editable), on the
// in-memory clipboard. ACTIONS is a file of actions, one a line ("-" reads them from stdin);
// after each action a line `caret PATH OFFSET`, at the end `html` and the document's markup.
//
//   click X Y                      a left press and release at the view-port point
//   key NAME [shift] [ctrl] [alt]  a key press delivered as the desktop delivers it
//   type TEXT                      the rest of the line typed, each UTF-16 code unit as a key
//                                  press with that character (outside the basic plane two)
//   select-all | copy | cut | undo | redo
//   paste FILE                     FILE's bytes on the clipboard (as HTML for .html and .htm,
//                                  else as text), then the editor's paste
//   command NAME [ARGS]            an editor operation (cmd_edit_commands.cpp): the caret's
//                                  moves, SetAlignment, SetVerticalAlignment and SetLineHeight
//                                  VALUE, SetHeaderLevel N, SplitBlockAtCursor [HISTORY],
//                                  RemoveTrailingEmptyPara, DeleteSelection [EMPTIES HISTORY
//                                  REFRESH], DeletePreviousWord, DeletePreviousChar (Backspace),
//                                  DeleteChar (Delete at the caret)
//   command set PROPERTY VALUE     an editor property
//   text-styles                    every text of the body with its block, list level and the
//                                  weight, slant, decoration and colour it is drawn with
//
// `copy` and `cut` print `clipboard FORMAT BYTES` for every format the clipboard then holds. The editor
// needs no display: the desktop libraries are loaded, not started.
#include <gdk/gdk.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "canvas/windows/clipboard.h"
#include "cmd_edit.h"
#include "editor/windows/html_editor.h"
#include "element_paths.h"
#include "fmx/controls.h"
#include "fmx/windows/keys.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "office/templates/html_templates.h"
#include "painted_document.h"
#include "qvtool.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "styled_document.h"

namespace qvtool {

using qv::String;
using qv::THtmlEditor;
using qv::TElement;

namespace {

struct TKeyName {
  const char* Name;
  uint32_t Keyval;
};

// The keys a script names, as the desktop's key values (letters are given lower case; with
// Shift the upper-case value, as the desktop reports it).
const TKeyName kKeys[] = {
    {"Left", GDK_KEY_Left},         {"Right", GDK_KEY_Right},       {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},         {"Home", GDK_KEY_Home},         {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up},    {"PageDown", GDK_KEY_Page_Down}, {"Insert", GDK_KEY_Insert},
    {"Delete", GDK_KEY_Delete},     {"Backspace", GDK_KEY_BackSpace}, {"Tab", GDK_KEY_Tab},
    {"Enter", GDK_KEY_Return},      {"Escape", GDK_KEY_Escape},     {"Space", GDK_KEY_space},
    {"F7", GDK_KEY_F7},             {"NumPlus", GDK_KEY_KP_Add},    {"NumMinus", GDK_KEY_KP_Subtract},
    {"Minus", GDK_KEY_minus},       {"Equal", GDK_KEY_equal},       {"Period", GDK_KEY_period},
};

uint32_t KeyvalOf(const std::string& Name, bool Shift) {
  if (Name.size() == 1 && Name[0] >= 'A' && Name[0] <= 'Z')
    return uint32_t((Shift ? GDK_KEY_A : GDK_KEY_a) + (Name[0] - 'A'));
  if (Name.size() == 1 && Name[0] >= '0' && Name[0] <= '9') return uint32_t(GDK_KEY_0 + (Name[0] - '0'));
  for (const TKeyName& k : kKeys)
    if (Name == k.Name) return Shift && k.Keyval == GDK_KEY_Tab ? uint32_t(GDK_KEY_ISO_Left_Tab) : k.Keyval;
  return 0;
}

bool IsTextNode(const qv::THtNode* N) {
  auto* e = dynamic_cast<TElement*>(const_cast<qv::THtNode*>(N));
  return e && e->IsText();
}

String TagStep(const qv::THtNode* N) { return N->FTag; }

// The current element's path as css --match writes element paths; a text element adds the step
// "#text", numbered among its parent's text children where there are several.
String CaretPath(TElement* E) {
  if (!E) return u"-";
  TElementPaths paths(IsStyledElement, TagStep);
  if (!IsTextNode(E)) return paths.Path(E);
  String path;
  const qv::THtNode* parent = E->FParent;
  if (parent && IsStyledElement(parent)) path = paths.Path(parent) + u"/";
  int32_t count = 0, index = 0;
  if (parent && parent->FNodes)
    for (const qv::THtNode* c : *parent->FNodes)
      if (IsTextNode(c)) {
        ++count;
        if (c == E) index = count;
      }
  path += u"#text";
  if (count > 1) path += u"[" + rtl::IntToStr(index) + u"]";
  return path;
}

void PrintCaret(THtmlEditor& E) {
  const std::string line = "caret " + rtl::UTF16ToUTF8(CaretPath(E.Current())) + " " +
                           std::to_string(E.Caret.CurrentChar) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// A picture's size from its PNG header, "?" when the bytes are no PNG.
std::string PngSize(const rtl::TBytes& B) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (B.size() < 24 || !std::equal(kSignature, kSignature + 8, B.begin())) return "?";
  auto be32 = [&](size_t at) { return uint32_t(B[at]) << 24 | uint32_t(B[at + 1]) << 16 | uint32_t(B[at + 2]) << 8 | B[at + 3]; };
  return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

void PrintClipboard() {
  for (const auto& [format, bytes] : qv::THtClipboard::MemoryFormats()) {
    std::string line = "clipboard " + format + " ";
    if (format == "image/png") {
      line += PngSize(bytes);
    } else {
      line += '"';
      AppendQuoted(line, rtl::UTF8ToUTF16(bytes.data(), bytes.size()));
      line += '"';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

void PressKey(THtmlEditor& E, const std::vector<std::string>& W) {
  if (W.size() < 2) throw EditScriptError("key: a key name is wanted");
  bool shift = false, ctrl = false, alt = false;
  for (size_t i = 2; i < W.size(); ++i) {
    bool& m = W[i] == "shift" ? shift : W[i] == "ctrl" ? ctrl : W[i] == "alt" ? alt : shift;
    if (W[i] != "shift" && W[i] != "ctrl" && W[i] != "alt") throw EditScriptError("key: unknown modifier: " + W[i]);
    m = true;
  }
  const uint32_t keyval = KeyvalOf(W[1], shift);
  if (!keyval) throw EditScriptError("key: unknown key: " + W[1]);
  const uint32_t state = (shift ? GDK_SHIFT_MASK : 0) | (ctrl ? GDK_CONTROL_MASK : 0) | (alt ? GDK_MOD1_MASK : 0);
  // The key's call and its character's call; the editor takes nothing at the key's release.
  fmx::DeliverKeyPress(keyval, state, [&](uint16_t& Key, char16_t& Ch, fmx::TShiftState S) { E.KeyDown(Key, Ch, S); });
}

void RunCommand(THtmlEditor& E, TEditSession& S, const std::vector<std::string>& W) {
  if (W.size() < 2) throw EditScriptError("command: an operation name is wanted");
  const bool set = W[1] == "set";
  if (set && W.size() < 3) throw EditScriptError("command set: a property name is wanted");
  const std::string& name = W[set ? 2 : 1];
  const auto& table = set ? EditProperties() : EditOperations();
  auto it = table.find(name);
  if (it == table.end()) throw EditScriptError(std::string(set ? "unknown property: " : "unknown operation: ") + name);
  TEditContext c(E, S, name, std::vector<std::string>(W.begin() + (set ? 3 : 2), W.end()));
  it->second(c);
  if (c.Result) {
    std::string line = "result \"";
    AppendQuoted(line, *c.Result);
    line += "\"\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

void RunAction(THtmlEditor& E, TEditSession& S, const std::vector<std::string>& W) {
  const std::string& a = W[0];
  auto noArgs = [&] {
    if (W.size() != 1) throw EditScriptError(a + ": takes no arguments");
  };
  if (a == "click") {
    if (W.size() != 3) throw EditScriptError("click: X and Y are wanted");
    float x = 0, y = 0;
    try {
      x = ParseCoordinate(W[1]);
      y = ParseCoordinate(W[2]);
    } catch (const UsageError& e) {
      throw EditScriptError(std::string("click: ") + e.what());
    }
    E.MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, x, y);
    E.MouseUp(fmx::mbLeft, fmx::TShiftState(), x, y);
  } else if (a == "key") {
    PressKey(E, W);
  } else if (a == "select-all") {
    noArgs();
    E.SelectAll();
  } else if (a == "copy") {
    noArgs();
    E.CopySelectiontoClipboard();
    PrintClipboard();
  } else if (a == "cut") {
    noArgs();
    E.CutSelectiontoClipboard();
    PrintClipboard();
  } else if (a == "undo") {
    noArgs();
    E.Undo();
  } else if (a == "redo") {
    noArgs();
    E.Redo();
  } else if (a == "paste") {
    // The file's bytes on the clipboard as they stand: HTML for .html and .htm, else text.
    if (W.size() != 2) throw EditScriptError("paste: a file is wanted");
    const rtl::TBytes b = ReadFileArg(W[1]);
    const qv::String content = rtl::UTF8ToUTF16(std::string(b.begin(), b.end()));
    std::string ext = W[1].size() >= 5 ? W[1].substr(W[1].size() - 5) : W[1];
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const bool html = ext == ".html" || (ext.size() >= 4 && ext.substr(ext.size() - 4) == ".htm");
    if (html) qv::THtClipboard::SetHTML(content, qv::String(), qv::String());
    else qv::THtClipboard::SetHTML(qv::String(), content, qv::String());
    E.PastefromClipboard();
  } else if (a == "command") {
    RunCommand(E, S, W);
  } else if (a == "text-styles") {
    noArgs();
    PrintTextStyles(E);
  } else {
    throw EditScriptError("unknown action: " + a);
  }
}

std::string ReadScript(const std::string& Path) {
  if (Path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  const rtl::TBytes b = ReadFileArg(Path);
  return std::string(b.begin(), b.end());
}

// The clipboard of the run is the in-memory one, left again however the run ends.
struct TMemoryClipboard {
  TMemoryClipboard() { qv::THtClipboard::UseMemoryStore(true); }
  ~TMemoryClipboard() { qv::THtClipboard::UseMemoryStore(false); }
};

int RunEdit(const Args& args) {
  std::vector<std::string> pos;
  int32_t width = 800;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size()) width = ParseWidth(args[++i]);
    else pos.push_back(args[i]);
  }
  if (pos.size() != 2) throw UsageError("FILE and ACTIONS are wanted");
  const std::string script = ReadScript(pos[1]);
  const qv::TDocumentSource source = qv::ReadDocumentSource(rtl::UTF8ToUTF16(pos[0]));

  TMemoryClipboard clipboard;
  fmx::TControl host;
  auto editor = std::make_unique<THtmlEditor>();
  THtmlEditor& E = *editor;
  E.SetParent(&host);
  E.SetBounds(0, 0, float(width), 600);
  E.SetCurrentFile(source.FileName);
  E.HTML().SetText(source.HTML);
  E.Resize();
  E.FocusGained();
  // The template functions the host knows are listed for the editor before the first line.
  qv::TemplateFunctionNames();
  TEditSession session(host, float(width));

  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find('\n', at);
    if (end == std::string::npos) end = script.size();
    std::string_view line(script.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) == "type ") {
      // Each code unit as the desktop delivers a typed character: a key call with it.
      for (char16_t ch : rtl::UTF8ToUTF16(std::string(line.substr(5)))) {
        uint16_t key = 0;
        char16_t c = ch;
        E.KeyDown(key, c, fmx::TShiftState());
      }
      PrintCaret(E);
      continue;
    }
    const std::vector<std::string> words = SplitEditLine(line);
    if (words.empty()) continue;
    RunAction(E, session, words);
    PrintCaret(E);
  }
  std::fputs("html\n", stdout);
  if (qv::THtDocument* d = E.Doc()) {
    Print(d->OuterHTML());
    std::fputc('\n', stdout);
  }
  return 0;
}

}  // namespace

}  // namespace qvtool

QVTOOL_COMMAND("edit",
               "FILE ACTIONS [--width W]: runs the actions of the file ACTIONS (one a line; - for stdin) "
               "in an editor holding FILE, printing the caret after each and the markup at the end",
               qvtool::RunEdit);
