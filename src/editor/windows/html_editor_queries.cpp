// The small questions every editing operation asks of the caret: whether it stands in text,
// that text, the run that holds it, and the word around it.
#include "editor/windows/html_editor.h"
#include "layout/run_chain.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"

namespace qv {

bool THtmlEditor::CurrentIsText() const { return fCurrent && fCurrent->IsText(); }

TTextElement* THtmlEditor::CurrentText() const {
  if (!fCurrent) return nullptr;
  if (!fCurrent->IsText()) throw rtl::EInvalidCast(u"Invalid class typecast");
  return static_cast<TTextElement*>(fCurrent);
}

THtLineBlock* THtmlEditor::CurrentRun(bool UseLineEndFlag) {
  if (!IsLive(fCurrent)) return nullptr;
  if (!fCurrent->IsText() || static_cast<TTextElement*>(fCurrent)->Empty()) return fCurrent->FirstRun();
  auto* t = static_cast<TTextElement*>(fCurrent);
  if (t->LineBlocks.Count() == 0) return nullptr;
  const int32_t i = t->CharBlockIndex(Caret.CurrentChar);
  THtLineBlock* r = t->LineBlocks.GetBlock(i);
  // At the start of a wrapped line the caret may be shown at the end of the line before.
  if (UseLineEndFlag && LineEndFlag && i > 0 && Caret.CurrentChar == r->Start) return t->LineBlocks.GetBlock(i - 1);
  return r;
}

void THtmlEditor::SelectWordAtCursor() {
  THtLineBlock* r = CurrentRun(false);
  if (!r || !CurrentIsText() || fCurrent->IsLineBreak()) return;
  RunSelectWordAt(r, Caret.CurrentChar, true, true);
}

}  // namespace qv
