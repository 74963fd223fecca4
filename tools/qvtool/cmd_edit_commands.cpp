// The name tables of qvtool edit's `command` lines: editor operations and editor properties,
// one row each. A row checks its arguments through the context (a bad one ends the script with
// status 2) and calls the editor.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <filesystem>
#include <fstream>

#include "cmd_edit.h"
#include "css/css_keyword_enums.h"
#include "css/css_units.h"
#include "editor/editor_types.h"
#include "editor/template_storage.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/tag_navigator.h"
#include "elements/table_model.h"
#include "fmx/controls.h"
#include "rtl/datetime.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/numbers.h"

namespace qvtool {

using qv::String;
using qv::THtmlEditor;

namespace {

// A move without arguments; whatever the move answers is not printed (the caret line says it).
template <auto Move>
void Go(TEditContext& C) {
  // The count is checked before the move, so a line with a stray argument ends the script with the
  // caret where it was. A member pointer carries no default arguments, so a move that takes a
  // parameter needs its own row, as CaretPrevious has.
  C.Expect(0);
  (C.Editor.*Move)();
}

// The list is one argument of comma-separated names, and the set is built from nothing, so a name
// left out is not carried over from the editor's present options. An empty argument ("") gives the
// empty set.
void SetOptions(TEditContext& C) {
  C.Expect(1);
  qv::THtEditorOptions options;
  const String list = C.Text(0);
  size_t at = 0;
  // For "a,b" the passes start at 0 and 2, and the next start, 4, lies past the size 3 and ends
  // the loop. With `at` equal to the size the loop still runs, so the empty name after a trailing
  // comma is looked up like the others.
  while (at <= list.size() && !list.empty()) {
    size_t end = list.find(u',', at);
    if (end == String::npos) end = list.size();
    qv::THtEditorOption o;
    if (!qv::EditorOptionByName(list.substr(at, end - at), o)) C.Bad("unknown option in: " + C.Args[0]);
    options.Include(o);
    at = end + 1;
  }
  // Reached when every name was known; Bad throws before this, so a list with one wrong name
  // changes nothing in the editor.
  C.Editor.SetOptions(options);
}


// ---- The caret's text style: `command TextStyle.NAME VALUE` ----

template <void (qv::THtEditorTextStyle::*Set)(bool)>
void StyleFlag(TEditContext& C) {
  C.Expect(1);
  (C.Editor.TextStyle.*Set)(C.Bool(0));
}

template <void (qv::THtEditorTextStyle::*Set)(uint32_t)>
void StyleColor(TEditContext& C) {
  C.Expect(1);
  (C.Editor.TextStyle.*Set)(C.Color(0));
}

// A size as a number and a length unit ("12pt", "1.5em", "120%").
void StyleFontSize(TEditContext& C) {
  C.Expect(1);
  const std::string& s = C.Args[0];
  // The split falls at the first character that is neither digit nor dot: "1.5em" gives "1.5" and
  // "em". A sign leaves the number empty, and "1e3px" splits into "1" and "e3px", which matches no
  // unit.
  size_t unitAt = 0;
  while (unitAt < s.size() && (std::isdigit(static_cast<unsigned char>(s[unitAt])) || s[unitAt] == '.')) ++unitAt;
  const std::string number = s.substr(0, unitAt), unit = s.substr(unitAt);
  char* end = nullptr;
  // With an empty number strtod is not called and `end` stays null, which is why the next check
  // tests number.empty() before it reads *end. "1.2.3" stops strtod at the second dot, so *end is
  // not the terminator and the size is refused.
  const double v = number.empty() ? -1 : std::strtod(number.c_str(), &end);
  if (number.empty() || *end || !std::isfinite(v) || v <= 0 || v > 10000) C.Bad("not a font size: " + s);
  // Units are compared exactly and in lower case: "12PT" is refused, and so is a bare "12", whose
  // unit is the empty string.
  static const std::pair<const char*, qv::TMeasureUnit> units[] = {
      {"px", qv::muPX}, {"%", qv::muPercent}, {"in", qv::muIN}, {"mm", qv::muMM}, {"pt", qv::muPt},
      {"cm", qv::muCM}, {"em", qv::muEM},     {"ex", qv::muEX}, {"pc", qv::muPC}, {"rem", qv::muREM}};
  for (const auto& u : units)
    if (unit == u.first) {
      C.Editor.TextStyle.SetFontSizeValue(u.second, float(v));
      return;
    }
  // Bad does not return, so falling out of the loop ends the script; the tables of names below
  // rely on the same thing.
  C.Bad("not a font size: " + s);
}

// The argument must equal one of the names exactly, case included; "Uppercase" is a bad line.
void StyleTextTransform(TEditContext& C) {
  C.Expect(1);
  static const std::pair<const char*, qv::TCSSTextTransform> values[] = {
      {"none", qv::cttNone}, {"lowercase", qv::cttLowerCase}, {"uppercase", qv::cttUpperCase},
      {"capitalize", qv::cttCapitalize}};
  for (const auto& v : values)
    if (C.Args[0] == v.first) {
      C.Editor.TextStyle.SetTextTransform(v.second);
      return;
    }
  C.Bad("not a text transform: " + C.Args[0]);
}

// An alignment keyword of CSS ("center", "text-top").
template <typename T>
T Keyword(TEditContext& C, const rtl::TEnumNames& Names, const char16_t* Prefix, std::initializer_list<T> Allowed) {
  // The count is checked here for the callers too, and their setters run after this has returned a
  // value, so a bad word leaves the style as it was.
  C.Expect(1);
  const String word = C.Text(0);
  // Words with capitals, digits or blanks do not reach the name lookup and get -1 instead, so an
  // enumerator's own spelling is not offered as a keyword.
  const bool plain = !word.empty() && word.find_first_not_of(u"abcdefghijklmnopqrstuvwxyz-") == String::npos;
  const int32_t k = plain ? Names.FindKeyword(Prefix, word) : -1;
  // The enumeration may hold more names than a property can take; a word that is found but absent
  // from Allowed is refused like an unknown one.
  for (T a : Allowed)
    if (k == int32_t(a)) return a;
  C.Bad("not an alignment: " + C.Args[0]);
}

// The prefix is the one the enumerators carry, "th" here and "va" in StyleVAlign, so the script
// writes "center" for thCenter.
void StyleParaAlign(TEditContext& C) {
  C.Editor.TextStyle.SetParaAlign(
      Keyword<qv::THAlign>(C, qv::HAlignNames, u"th", {qv::thLeft, qv::thRight, qv::thCenter, qv::thJustify}));
}

void StyleVAlign(TEditContext& C) {
  C.Editor.TextStyle.SetVAlign(Keyword<qv::TVAlign>(
      C, qv::VAlignNames, u"va",
      {qv::vaBaseLine, qv::vaTop, qv::vaBottom, qv::vaMiddle, qv::vaSub, qv::vaSuper, qv::vaTextTop, qv::vaTextBottom}));
}

// ---- Properties ----

// The time tracked changes carry, as YYYY-MM-DDTHH:MM:SS.
void SetClock(TEditContext& C) {
  C.Expect(1);
  const std::string& s = C.Args[0];
  // In the shape a 'd' stands for a digit and every other character for itself. sizeof counts the
  // terminator, hence the minus one: the text must have exactly 19 characters.
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  bool shaped = s.size() == sizeof kShape - 1;
  for (size_t i = 0; shaped && i < s.size(); ++i)
    shaped = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] == kShape[i];
  // std::stoi throws its own exception on text without digits, so this may be called only once the
  // shape has matched; the `!shaped ||` below sees to that. For a time part 14:07:09 the calls at
  // 11, 14 and 17 give 14, 7 and 9.
  auto num = [&](size_t At, size_t N) { return int32_t(std::stoi(s.substr(At, N))); };
  rtl::TDateTime date = 0, time = 0;
  // The shape admits digits that form no real date or time, such as month 13; the two encoders
  // refuse those.
  if (!shaped || !rtl::TryEncodeDate(num(0, 4), num(5, 2), num(8, 2), date) ||
      !rtl::TryEncodeTime(num(11, 2), num(14, 2), num(17, 2), 0, time))
    C.Bad("not a time YYYY-MM-DDTHH:MM:SS: " + s);
  const rtl::TDateTime at = date + time;
  // The value is captured by copy because the local is gone when the editor calls the clock. The
  // clock stands still: each call answers the same moment, which keeps a script's output
  // repeatable.
  C.Editor.Clock = [at] { return at; };
}

// A file a line names (a schema, a variable catalogue) is read only inside the folder of the
// edited document, and at most 1 MB of it.
constexpr uintmax_t MaxDocumentFolderBytes = uintmax_t(1) << 20;

// The checks run from the folder to the file to its size, and the bytes are read last. Each
// failure goes through Bad, so a caller gets the whole text or does not continue.
String ReadBesideDocument(TEditContext& C) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path doc = fs::path(rtl::UTF16ToUTF8(C.Editor.CurrentFile()));
  // canonical resolves links and ".." and fails on a path that does not exist. A document named
  // without a folder, such as "a.html", has an empty parent path, so the working directory stands
  // in for it.
  const fs::path folder = fs::canonical(doc.has_parent_path() ? doc.parent_path() : fs::path("."), ec);
  if (ec || doc.empty()) C.Bad("the document has no folder");
  // A relative argument is resolved against the working directory, not the document's folder, so a
  // script run from elsewhere must give a path that leads into that folder.
  const fs::path file = fs::canonical(fs::path(C.Args[0]), ec);
  // A folder or a device is refused here, before its size is asked for.
  if (ec || !fs::is_regular_file(file, ec)) C.Bad("not a file: " + C.Args[0]);
  // This compares path text alone, which is enough because both sides are canonical. With folder
  // /a/b, the file /a/b/c/x.xml gives c/x.xml and passes; /a/d/x.xml gives ../d/x.xml, whose first
  // step is "..", and is refused. The result is empty when no relative path exists.
  const auto rel = file.lexically_relative(folder);
  if (rel.empty() || *rel.begin() == "..") C.Bad("outside the document's folder: " + C.Args[0]);
  // The size is known before the buffer is allocated, so the limit also bounds the memory used. A
  // file of exactly 1048576 bytes passes.
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size > MaxDocumentFolderBytes) C.Bad("larger than 1 MB: " + C.Args[0]);
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  // read fails unless it gets all `size` bytes, so this covers both a file that did not open and
  // one that shrank after its size was taken.
  if (!in.read(text.data(), std::streamsize(size))) C.Bad("cannot read: " + C.Args[0]);
  return rtl::UTF8ToUTF16(text);
}

void SetEditSchema(TEditContext& C) {
  C.Expect(1);
  C.Editor.SetEditSchema(ReadBesideDocument(C));
}

// ---- Templates, running header and footer, tag navigator ----

// A catalogue file's variables registered; text that is no well-formed XML is a bad line.
void RegisterVariables(TEditContext& C) {
  C.Expect(1);
  // Read outside the try: the handler is meant for what the registration throws, and Bad has
  // already worded the reading errors.
  const String xml = ReadBesideDocument(C);
  try {
    C.Editor.TemplateStorage().RegisterVariables(xml);
  } catch (const rtl::Exception& e) {
    C.Bad(C.Args[0] + ": " + e.what());
  }
  // Reached after a successful registration only; the document is refreshed so that the page can
  // show the new variables.
  C.Editor.Refresh(true);
}

void SetTemplateMode(TEditContext& C) {
  C.Expect(1);
  static const std::pair<const char*, qv::THtTemplateMode> modes[] = {
      {"htmName", qv::htmName}, {"htmCaption", qv::htmCaption}, {"htmValue", qv::htmValue}};
  for (const auto& m : modes)
    if (C.Args[0] == m.first) {
      C.Editor.SetTemplateMode(m.second);
      return;
    }
  C.Bad("not a template mode: " + C.Args[0]);
}

// What the page shows for each placeholder, in document order, one a line.
void ShownTemplates(TEditContext& C) {
  // A text counts when its direct parent is an xtemplate element; text nested deeper inside a
  // placeholder is passed over. IsText is what the cast to TTextElement rests on.
  C.Expect(0);
  String shown;
  if (qv::THtDocument* d = C.Editor.Doc())
    for (qv::TElement* e = d->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->GetParent() && e->GetParent()->Tag() == u"xtemplate") {
        if (!shown.empty()) shown += u'\n';
        shown += static_cast<qv::TTextElement*>(e)->Content();
      }
  // Set even when nothing was found, so the script still gets a line, `result ""`.
  C.Result = shown;
}

void WrapInFunction(TEditContext& C) {
  C.Expect(1);
  C.Result = String(C.Editor.WrapInTemplateFunction(C.Text(0)) ? u"true" : u"false");
}

// The navigator's row for the caret.
void TagNavigatorRow(TEditContext& C) {
  C.Expect(0);
  qv::THtTagNavigator& n = C.Session.Navigator(C.Editor);
  // Called here before LastText is read, so the row belongs to the present caret even if the
  // navigator was made just now or missed earlier moves.
  n.OnCaretMoved();
  C.Result = n.LastText();
}

// A click on the navigator's link K (0 is the caret's own element).
void TagNavigatorClick(TEditContext& C) {
  C.Expect(1);
  const int32_t k = C.Int(0);
  qv::THtTagNavigator& n = C.Session.Navigator(C.Editor);
  // The links are brought up to the caret first, since the search below runs over the navigator's
  // own document and not the editor's.
  n.OnCaretMoved();
  qv::TElement* link = nullptr;
  // The number is written back as text to compare with the id attribute, so "02" finds the link
  // with id 2. The loop ends at the first match.
  const String id = rtl::IntToStr(k);
  if (qv::THtDocument* d = n.Doc())
    for (qv::TElement* e = d->NextElement(); e && !link; e = e->NextElement())
      if (e->Tag() == u"a" && e->GetAttribute(u"id") == id) link = e;
  if (!link) C.Bad("the navigator has no link " + C.Args[0]);
  n.QueueUrlClick(link);
}

// The selection commands that leave the undo snapshot to their caller (the text-style setters
// record it) get one here, as a setter would, so that a script's `undo` takes them back.
template <typename F>
void WithSnapshot(TEditContext& C, F Command) {
  // The snapshot has to precede the command, or it would hold the changed document. Without a
  // selection, or with an empty one, none is taken and the command still runs.
  if (qv::TDocSelection* s = C.Editor.Selection(); s && !s->Empty()) C.Editor.DocChanged(s->TopElement());
  Command();
}

void CaseCommand(TEditContext& C) {
  C.Expect(1);
  static const std::pair<const char*, qv::TTextCaseAction> names[] = {
      {"tcaSentense", qv::tcaSentense}, {"tcaLower", qv::tcaLower}, {"tcaUpper", qv::tcaUpper},
      {"tcaFirstUpper", qv::tcaFirstUpper}, {"tcaChangeCase", qv::tcaChangeCase}};
  for (const auto& n : names)
    if (C.Args[0] == n.first) {
      // The snapshot is taken after the name has matched, so an unknown action leaves no entry in
      // the undo history.
      WithSnapshot(C, [&] { C.Editor.SetSelectionCase(n.second); });
      return;
    }
  C.Bad("unknown case action: " + C.Args[0]);
}

}  // namespace

// Built on the first call and shared afterwards. The keys are views of string literals, which last
// as long as the program; a key made from a temporary string would dangle. Handlers are plain
// function pointers, so a row's lambda must not capture. Two rows with the same name would leave
// just one in the map.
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
      {"InsertTextAtCaret", [](TEditContext& C) { C.Expect(1, 2); C.Editor.InsertTextAtCaret(C.Text(0), C.Args.size() > 1 ? C.Text(1) : String()); }},
      {"TextStyle.Bold", StyleFlag<&qv::THtEditorTextStyle::SetBold>},
      {"TextStyle.Italic", StyleFlag<&qv::THtEditorTextStyle::SetItalic>},
      {"TextStyle.Underline", StyleFlag<&qv::THtEditorTextStyle::SetUnderline>},
      {"TextStyle.Strikeout", StyleFlag<&qv::THtEditorTextStyle::SetStrikeout>},
      {"TextStyle.Subscript", StyleFlag<&qv::THtEditorTextStyle::SetSubscript>},
      {"TextStyle.Superscript", StyleFlag<&qv::THtEditorTextStyle::SetSuperscript>},
      {"TextStyle.Color", StyleColor<&qv::THtEditorTextStyle::SetColor>},
      {"TextStyle.BgColor", StyleColor<&qv::THtEditorTextStyle::SetBgColor>},
      {"TextStyle.FontName", [](TEditContext& C) { C.Expect(1); C.Editor.TextStyle.SetFontName(C.Text(0)); }},
      {"TextStyle.FontSize", StyleFontSize},
      {"TextStyle.TextTransform", StyleTextTransform},
      {"TextStyle.ParaAlign", StyleParaAlign},
      {"TextStyle.VAlign", StyleVAlign},
      {"ApplyAllChanges", Go<&THtmlEditor::ApplyAllChanges>},
      {"ChangesReport", [](TEditContext& C) { C.Expect(0); C.Result = C.Editor.ChangesReport(); }},
      {"CreateTableofContents", [](TEditContext& C) { C.Expect(0); C.Result = C.Editor.CreateTableofContents(); }},
      {"CreateSearchResult", [](TEditContext& C) { C.Expect(1); C.Result = C.Editor.CreateSearchResult(C.Text(0)); }},
      {"SetEditSchema", SetEditSchema},
      {"ShowNextMisspelledWord", Go<&THtmlEditor::ShowNextMisspelledWord>},
      // Inserting and table editing
      {"AddHTMLAtCursor", [](TEditContext& C) { C.Expect(1); C.Editor.AddHTMLAtCursor(C.Text(0)); }},
      {"AddHR", [](TEditContext& C) { C.Expect(0); C.Editor.AddHR(); }},
      {"AddTable", [](TEditContext& C) {
         C.Expect(5);
         // All five arguments are converted before the call starts, so a bad integer ends the
         // script before a table is inserted.
         C.Editor.AddTable(C.Int(0), C.Int(1), C.Text(2), C.Text(3), C.Int(4));
       }},
      {"AddImageAtCursor", [](TEditContext& C) {
         C.Expect(1, 4);
         // Expect can state a range but not a gap in it: one or four arguments are meant, so two
         // and three are refused here. With the URL alone, zero sizes and an empty alignment are
         // passed.
         if (C.Args.size() == 2 || C.Args.size() == 3) C.Bad("AddImageAtCursor: URL or URL WIDTH HEIGHT ALIGN");
         if (C.Args.size() == 1) C.Editor.AddImageAtCursor(C.Text(0), 0, 0, String());
         else C.Editor.AddImageAtCursor(C.Text(0), C.Int(1), C.Int(2), C.Text(3));
       }},
      {"InsertFootnote", [](TEditContext& C) { C.Expect(1); C.Editor.InsertFootnote(C.Text(0)); }},
      {"MergeSelectedCells", Go<&THtmlEditor::MergeSelectedCells>},
      {"UnMergeSelectedCell", Go<&THtmlEditor::UnMergeSelectedCell>},
      {"DeleteTableRow", [](TEditContext& C) {
         C.Expect(1);
         qv::TElement* cur = C.Editor.Current();
         // The search goes up from the caret's element. No current element, no table around it and
         // an element of another class all come out as null, and the line is refused before the
         // row number is read.
         auto* table = cur ? dynamic_cast<qv::TTableElement*>(cur->UpTo(u"table")) : nullptr;
         if (!table) C.Bad("DeleteTableRow: the caret is in no table");
         C.Editor.DeleteTableRow(table, C.Int(0));
       }},
      // Templates, running header and footer, tag navigator
      {"RegisterVariables", RegisterVariables},
      {"ShownTemplates", ShownTemplates},
      {"WrapInTemplateFunction", WrapInFunction},
      {"PageHeader", [](TEditContext& C) { C.Expect(0); C.Result = C.Editor.PageHeader(); }},
      {"PageFooter", [](TEditContext& C) { C.Expect(0); C.Result = C.Editor.PageFooter(); }},
      {"TagNavigator", TagNavigatorRow},
      {"TagNavigatorClick", TagNavigatorClick},
      // Lists, indentation and inline formatting
      {"SetListStyle", [](TEditContext& C) { C.Expect(1, 2); C.Editor.SetListStyle(C.Text(0), C.Args.size() > 1 ? C.Text(1) : String()); }},
      {"UnListSelection", Go<&THtmlEditor::UnListSelection>},
      {"IncreaseIdent", Go<&THtmlEditor::IncreaseIdent>},
      {"DecreaseIdent", Go<&THtmlEditor::DecreaseIdent>},
      {"TagSelection", [](TEditContext& C) {
         C.Expect(1, 2);
         // The count is checked before this, so a line with too many arguments takes no snapshot;
         // a missing second argument becomes an empty text.
         WithSnapshot(C, [&] { C.Editor.TagSelection(C.Text(0), C.Args.size() > 1 ? C.Text(1) : String()); });
       }},
      {"UntagSelection", [](TEditContext& C) {
         C.Expect(1, 2);
         WithSnapshot(C, [&] { C.Editor.UntagSelection(C.Text(0), C.Args.size() > 1 ? C.Text(1) : String()); });
       }},
      {"SetSelectionCSS", [](TEditContext& C) { C.Expect(1); WithSnapshot(C, [&] { C.Editor.SetSelectionCSS(C.Text(0)); }); }},
      {"ClearSelectionFormatting", Go<&THtmlEditor::ClearSelectionFormatting>},
      {"SetSelectionCase", CaseCommand},
      // From the caret's element (the body without one).
      {"SelectTextbyStyle", [](TEditContext& C) {
         C.Expect(1);
         qv::TElement* from = C.Editor.Current();
         // Without a document either, `from` stays null and is handed on as it is.
         if (!from && C.Editor.Doc()) from = C.Editor.Doc()->BodyElement;
         C.Editor.SelectTextbyStyle(C.Text(0), from);
       }},
      {"GetFormatFromSelection", [](TEditContext& C) {
         C.Expect(0);
         C.Editor.GetFormatFromSelection();
         // The call's outcome is taken from the editor's field, so it must be read after
         // GetFormatFromSelection.
         C.Result = C.Editor.FFormatPainter;
       }},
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
         // A flag left out counts as true: `DeleteSelection false` gives false, true, true. Each
         // size test must stand before its Bool, because Args.at throws std::out_of_range for a
         // missing argument. All three are read before anything is deleted.
         const bool a = C.Args.size() < 1 || C.Bool(0), b = C.Args.size() < 2 || C.Bool(1), c = C.Args.size() < 3 || C.Bool(2);
         C.Editor.DeleteSelection(a, b, c);
       }},
      {"DeletePreviousWord", Go<&THtmlEditor::DeletePreviousWord>},
      {"DeletePreviousChar", Go<&THtmlEditor::DeletePreviousChar>},
      {"DeleteChar", [](TEditContext& C) { C.Expect(0); C.Editor.DeleteChar(C.Editor.Current(), C.Editor.Caret.CurrentChar); }},
  };
  return table;
}

// Kept apart from the operations, so one name can serve both ways: `command PageHeader` answers
// the header and `command set PageHeader TEXT` writes it. The rules for rows are those of
// EditOperations.
const std::map<std::string_view, TEditHandler>& EditProperties() {
  static const std::map<std::string_view, TEditHandler> table = {
      {"ReadOnly", [](TEditContext& C) { C.Expect(1); C.Editor.SetReadOnly(C.Bool(0)); }},
      {"Options", SetOptions},
      {"DefaultParaTag", [](TEditContext& C) { C.Expect(1); C.Editor.SetDefaultParaTag(C.Text(0)); }},
      {"BlockHighlightColor", [](TEditContext& C) { C.Expect(1); C.Editor.SetBlockHighlightColor(C.Color(0)); }},
      {"ContentScale", [](TEditContext& C) { C.Expect(1); C.Editor.SetContentScale(C.Number(0)); }},
      {"AbsoluteCaretPosition", [](TEditContext& C) { C.Expect(1); C.Editor.SetAbsoluteCaretPosition(C.Int(0)); }},
      {"TrackChanges", [](TEditContext& C) { C.Expect(1); C.Editor.TrackChanges = C.Bool(0); }},
      {"Author", [](TEditContext& C) { C.Expect(1); C.Editor.Author = C.Text(0); }},
      {"PreserveStyleOnNewBlock", [](TEditContext& C) { C.Expect(1); C.Editor.PreserveStyleOnNewBlock = C.Bool(0); }},
      {"Clock", SetClock},
      {"PageHeader", [](TEditContext& C) { C.Expect(1); C.Editor.SetPageHeader(C.Text(0)); }},
      {"PageFooter", [](TEditContext& C) { C.Expect(1); C.Editor.SetPageFooter(C.Text(0)); }},
      {"TemplateMode", SetTemplateMode},
      {"WordCorrection", [](TEditContext& C) { C.Expect(1); C.Editor.WordCorrection = C.Bool(0); }},
      {"SpellChecking", [](TEditContext& C) { C.Expect(1); C.Editor.SetSpellChecking(C.Bool(0)); }},
      {"TabSpaces", [](TEditContext& C) { C.Expect(1); C.Editor.TabSpaces = C.Int(0); }},
      {"WantTabs", [](TEditContext& C) { C.Expect(1); C.Editor.WantTabs = C.Bool(0); }},
      {"WantReturns", [](TEditContext& C) { C.Expect(1); C.Editor.WantReturns = C.Bool(0); }},
  };
  return table;
}

// ---- The run's session ----

TEditSession::TEditSession(fmx::TControl& Host, float Width) : Host(Host), Width(Width) {}

// Defined here because the header merely declares THtTagNavigator, and unique_ptr needs the
// complete class to delete it. RunEdit creates the session after the editor and the host, so the
// navigator goes before both.
TEditSession::~TEditSession() = default;

// The Editor argument counts on the first call alone; later calls return the same navigator, still
// attached to the first editor.
qv::THtTagNavigator& TEditSession::Navigator(THtmlEditor& Editor) {
  if (!FNavigator) {
    FNavigator = std::make_unique<qv::THtTagNavigator>();
    FNavigator->SetParent(&Host);
    // Placed straight below the editor, which RunEdit gives the same width and a height of 600; a
    // change of that height must be made here too.
    FNavigator->SetBounds(0, 600, Width, 30);
    FNavigator->SetEditor(&Editor);
  }
  return *FNavigator;
}

// ---- Arguments ----

void TEditContext::Bad(const std::string& Why) const { throw EditScriptError(Name + ": " + Why); }

// Both ends are included and the operation's name is not counted. Handlers call this first, since
// the readers below index Args directly. Five arguments for a range of 1 to 4 give "takes 1 to 4
// argument(s), not 5".
void TEditContext::Expect(size_t Min, size_t Max) const {
  if (Args.size() < Min || Args.size() > Max) {
    const std::string want = Min == Max ? std::to_string(Min) : std::to_string(Min) + " to " + std::to_string(Max);
    Bad("takes " + want + " argument(s), not " + std::to_string(Args.size()));
  }
}

int32_t TEditContext::Int(size_t I) const {
  const std::string& s = Args.at(I);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so a value left by an earlier call would
  // condemn a good number.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Empty text needs its own test: strtoll would answer 0 with *end at the terminator. Parsing
  // into the wider type lets 2147483648 be seen and refused instead of wrapping to a negative
  // number.
  if (s.empty() || *end || errno || v < INT32_MIN || v > INT32_MAX) Bad("not an integer: " + s);
  return int32_t(v);
}

float TEditContext::Number(size_t I) const {
  const std::string& s = Args.at(I);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan" and turns an overflow into infinity; isfinite refuses all
  // three. Exponents are accepted, so "1e3" is 1000, and the magnitude may not exceed 1e9.
  if (s.empty() || *end || !std::isfinite(v) || std::fabs(v) > 1e9) Bad("not a number: " + s);
  return float(v);
}

// Exactly these two words are accepted; "1", "yes" and "True" end the script.
bool TEditContext::Bool(size_t I) const {
  const std::string& s = Args.at(I);
  if (s == "true") return true;
  if (s == "false") return false;
  Bad("not true or false: " + s);
}

String TEditContext::Text(size_t I) const { return rtl::UTF8ToUTF16(Args.at(I)); }

uint32_t TEditContext::Color(size_t I) const {
  const std::string& s = Args.at(I);
  // Other lengths, such as "#FFF", fall through to the decimal branch, where parsing stops at the
  // '#' and the text is refused.
  if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
    uint32_t v = 0;
    for (size_t k = 1; k < s.size(); ++k) {
      const char c = s[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) Bad("not a colour: " + s);
      // Each digit moves the earlier ones up by four bits. Eight digits fill the 32 bits exactly,
      // so none is lost.
      v = v << 4 | uint32_t(d);
    }
    // Six digits get a full alpha byte: "#102030" becomes 0xFF102030. With eight the first pair is
    // the alpha, and "#80102030" stays 0x80102030.
    return s.size() == 7 ? 0xFF000000u | v : v;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  // A decimal number is the whole 32-bit value, alpha byte included: 4278190335 is 0xFF0000FF. The
  // minus sign is refused explicitly because strtoull accepts it and wraps the result into the
  // unsigned range.
  if (s.empty() || s[0] == '-' || *end || errno || v > UINT32_MAX) Bad("not a colour: " + s);
  return uint32_t(v);
}

// A line of blanks gives no words, which RunEdit takes as nothing to do. The line `paste "a
// b.html"` gives two words, paste and a b.html.
std::vector<std::string> SplitEditLine(std::string_view Line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
    // Blanks at the end of the line stop here, so they do not add an empty word.
    if (i >= Line.size()) break;
    std::string w;
    // A quote is special only at the start of a word; inside a bare word quotes and backslashes
    // are ordinary characters.
    if (Line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < Line.size()) {
        char c = Line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // The escape takes its second character here, so \" does not reach the closing test above.
        // A backslash that ends the line is kept as it is, but the missing quote then makes the
        // line bad.
        if (c == '\\' && i < Line.size()) {
          const char e = Line[i++];
          // Zero marks an unknown escape; none of the four valid ones produces it.
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == '"' || e == '\\' ? e : 0;
          if (!c) throw EditScriptError(std::string("bad escape \\") + e + " in: " + std::string(Line));
        }
        w += c;
      }
      if (!closed) throw EditScriptError("unterminated quote in: " + std::string(Line));
      // A closing quote must end the word: "ab"c is refused rather than joined into one word or
      // split into two.
      if (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
        throw EditScriptError("text after a closing quote in: " + std::string(Line));
    } else {
      while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t') w += Line[i++];
    }
    // An empty pair of quotes arrives here as an empty word and is kept, which is how a script
    // passes an empty argument.
    words.push_back(std::move(w));
  }
  return words;
}

}  // namespace qvtool
