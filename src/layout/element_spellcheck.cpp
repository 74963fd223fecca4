// Spell checking of an element's words: each word of its own inline content is put to the
// document's word check, and the runs of the word carry the answer as their misspelling mark,
// which painting draws as a wavy line.
#include "layout/document.h"
#include "layout/element.h"
#include "layout/run_chain.h"

namespace qv {

void TElement::ProcessSpellcheck() {
  Flags.Include(efSpellChecked);
  THtDocument* d = Document;
  if (!d || !d->SpellChecking || !d->OnSpellCheck) return;
  THtWord w;
  // Words that begin with a letter only: numbers and signs are never misspelled.
  for (bool ok = GetFirstWord(w); ok; ok = GetNextSiblingWord(w, true)) {
    const bool right = d->OnSpellCheck(this, w.Text());
    for (THtLineBlock* b = w.StartBlock; b; b = b->NextBlock) {
      if (b->Flags.Contains(trfText)) {
        if (right) b->Flags.Exclude(trfSpellIncorrect);
        else b->Flags.Include(trfSpellIncorrect);
      }
      if (b == w.EndBlock) break;
    }
  }
}

}  // namespace qv
