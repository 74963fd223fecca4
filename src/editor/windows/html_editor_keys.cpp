// THtmlEditor: the typed-character handler (Backspace, Tab, Enter, Escape, 127 and printable
// characters turned into editing operations), the word-prediction slot and the bridge to the
// input-method adapter after a change.
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "editor/windows/ime_adapter.h"
#include "fmx/controls.h"
#include "layout/document.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// KeyChar sends each typed character down one path: a control code runs its own case and returns,
// and what remains is inserted through AddChar. It depends on state set before the call:
// LastShiftState for the modifiers, fCurrent and Caret for the position, and the tail left by
// UpdateWordPrediction, which Tab can accept. ShiftElement and ShiftPos hold the fixed end of a
// Shift selection, so paths that insert or break text reset ShiftElement.
constexpr Char kNbsp = 0x00A0;

void ClearSelection(THtmlEditor* E) {
  if (TDocSelection* sel = E->Selection(); sel && !sel->Empty()) sel->Clear();
}

}  // namespace

// The anchor is taken once, on the first call with Shift held, and later calls keep it while the
// caret moves away. A call without Shift drops it.
void THtmlEditor::TrackShiftAnchor(fmx::TShiftState Shift) {
  if (!Shift.Contains(fmx::ssShift)) {
    ShiftElement = nullptr;
  } else if (!ShiftElement) {
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
}

// Pos and the result count from 1, and -1 means that no sentence begins here. For "Hi. x" with Pos
// 5, i goes from 4 to 3, finds the full stop and gives 4, the place just after it.
int32_t THtmlEditor::SentenceStart(const String& Text, int32_t Pos) {
  // Back from the position over blanks; a full stop, or the text's start, begins a sentence.
  int32_t i = std::min<int32_t>(Pos - 1, int32_t(Text.size()));
  while (i > 0 && (Text[size_t(i - 1)] == u' ' || Text[size_t(i - 1)] == kNbsp)) --i;
  if (i == 0) return 1;
  return Text[size_t(i - 1)] == u'.' ? i + 1 : -1;
}

THtmlEditor::TWordPredictionService& THtmlEditor::WordPredictionService() {
  // One service is shared by every editor, and returning a reference lets a caller install it.
  // While it is empty, prediction stays off.
  static TWordPredictionService service;
  return service;
}

void THtmlEditor::UpdateWordPrediction() {
  // Cleared before any early return, so that Tab can't insert a tail belonging to an earlier caret
  // position.
  FPredictedWord.clear();
  FPredictedTail.clear();
  const TWordPredictionService& service = WordPredictionService();
  THtLineBlock* run = CurrentRun(false);
  if (!service || !run || !IsLive(fCurrent) || !fCurrent->IsText()) return;
  const String runText = RunContentText(run);
  const int32_t inRun = Caret.CurrentChar - run->Start;
  // Predicts only at the end of a run; blanks after the caret don't count as text.
  if (inRun < int32_t(runText.size()) && !rtl::Trim(runText.substr(size_t(std::max(0, inRun)))).empty()) return;
  // The runs of the line before the current one are the context.
  String context;
  THtLineBlock* first = run;
  while (first->PreviousBlock && RunSameLine(first->PreviousBlock, run)) first = first->PreviousBlock;
  for (THtLineBlock* b = first; b && b != run; b = b->NextBlock)
    if (b->E && b->E->IsText()) context += RunContentText(b);
  const String word = rtl::Trim(runText);
  FPredictedWord = service(context, word);
  // The tail is cut by length alone: "ho" with the prediction "house" leaves "use", and a
  // prediction no longer than the word leaves nothing.
  FPredictedTail = FPredictedWord.size() > word.size() ? FPredictedWord.substr(word.size()) : String();
  if (Doc()) Doc()->InvalidatePaint();
}

void THtmlEditor::UpdateIMEIfActive() {
  if (!FImeProcessing) UpdateIME();
}

void THtmlEditor::KeyChar(char16_t Ch) {
  if (!IsLive(fCurrent)) CaretStart();
  if (!IsLive(fCurrent)) return;
  const bool shift = LastShiftState.Contains(fmx::ssShift), ctrl = LastShiftState.Contains(fmx::ssCtrl);
  if (Ch == u'-' && shift) return;
  switch (Ch) {
    case 8:
      if (!CanEdit()) return;
      if (!Selected()) DeletePreviousChar();
      else DeleteSelection(true, true, true);
      Repaint();
      // The deletion may have removed the current element, so it is tested again.
      if (IsLive(fCurrent)) UpdateCaret();
      return;
    case 9: {
      // Accepting a prediction comes before moving between cells or inserting spaces.
      if (!FPredictedTail.empty() && !ctrl && !shift && CanEdit()) {
        AddString(FPredictedTail + u" ");
        UpdateCaret();
        UpdateWordPrediction();
        Repaint();
        return;
      }
      if (!NearestCell(fCurrent) || ctrl) {
        // Tab's spaces change the document: only where the editor may change.
        if (ctrl || !CanEdit()) return;
        // A TabSpaces of 0 or 1 gives one space, 4 gives four.
        AddString(String(size_t(TabSpaces < 2 ? 1 : TabSpaces), kNbsp));
        Refresh(true);
        return;
      }
      if (shift) {
        ShiftElement = nullptr;
        ClearSelection(this);
        CaretPreviousCell();
      } else {
        CaretNextCell();
      }
      return;
    }
    case 13: {
      if (ctrl || !CanEdit() || (fCurrent && !CanEditElement(fCurrent))) return;
      // The option swaps the two keys: without it Enter splits the block and Shift+Enter breaks
      // the line, with it the reverse.
      const bool soft = shift != fEditorOptions.Contains(eoEnterSoftBreak);
      if (soft) {
        ShiftElement = nullptr;
        ClearSelection(this);
        AddLineBreak(nullptr, true, true);
      } else {
        if (CurrentIsText() && !fCurrent->IsLineBreak()) {
          auto* t = static_cast<TTextElement*>(fCurrent);
          String text = t->Content();
          int32_t pos = Caret.CurrentChar;
          // Correction runs before the split, while the text before the caret is still in one
          // element.
          if (AutoCorrect(u'\r', text, pos, t->IsLineStart())) {
            t->SetAndPrepareContent(text);
            Caret.CurrentChar = pos;
          }
        }
        TElement* block = IsLive(fCurrent) ? NearestBlock(fCurrent) : nullptr;
        const bool splits = block && (TagIn(block->Tag(), {u"h1", u"h2", u"h3", u"h4", u"h5", u"dd", u"dt", u"p", u"li",
                                                            u"body", u"xbody", u"blockquote"}) ||
                                      rtl::SameText(block->Tag(), fDefaultParaTag));
        // Blocks with other tags, such as a table cell, get a line break instead of being split.
        if (splits) SplitBlockAtCursor(true);
        else AddLineBreak(nullptr, true, false);
        ShiftElement = nullptr;
      }
      ClearSelection(this);
      if (AfterChange) AfterChange(this);
      return;
    }
    case 27:
      FreeSelectionToolbars();
      if (FContextToolbar) FContextToolbar->SetVisible(false);
      if (TableDrawMode) {
        TableDrawMode = false;
        SetDefaultCursor(fmx::crIBeam);
      }
      return;
    case 127:
      // Deleting a word changes the document: only where the editor may change.
      if (CanEdit()) DeletePreviousWord();
      return;
    default: break;
  }
  // Control codes without a case above end here and never reach the text.
  if (Ch < 32 || !CanEdit()) return;
  if (shift && !Selected()) ClearSelection(this);
  ShiftElement = nullptr;
  AddChar(Ch);
}

}  // namespace qv
