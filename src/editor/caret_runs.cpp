#include "editor/caret_runs.h"

#include "layout/element.h"
#include "layout/run_chain.h"
#include "layout/text_element.h"

namespace qv {

namespace {
bool OnlyCollapsibleSpace(TTextElement* T) {
  if (T->IsLineBreak()) return false;
  const TWhiteSpace ws = T->WhiteSpaceMode();
  if (ws == wsPre || ws == wsPreWrap || ws == wsPreLine) return false;
  for (Char c : T->Text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f') return false;
  return true;
}
}  // namespace

bool CaretStopsIn(const THtLineBlock* R) {
  if (!R || !R->E) return false;
  if (R->E->IsText() && OnlyCollapsibleSpace(static_cast<TTextElement*>(R->E))) return false;
  return true;
}

// Where the chain of runs ends (the content of a table cell, of a box that lays out its own
// lines), the walk goes on with the next (previous) line element of the document.
THtLineBlock* NextCaretRun(const THtLineBlock* R) {
  THtLineBlock* n = NextVisible(R);
  // A long stretch of blank texts is passed in one walk; every run is visited once.
  while (n && !CaretStopsIn(n)) n = NextVisible(n);
  if (n || !R || !R->E) return n;
  for (TElement* e = R->E->NextLineElement(); e; e = e->NextLineElement()) {
    THtLineBlock* f = e->FirstRun();
    if (f && RunIsVisible(f) && CaretStopsIn(f)) return f;
  }
  return nullptr;
}

THtLineBlock* PreviousCaretRun(const THtLineBlock* R) {
  THtLineBlock* p = PreviousVisible(R);
  while (p && !CaretStopsIn(p)) p = PreviousVisible(p);
  if (p || !R || !R->E) return p;
  for (TElement* e = R->E->PreviousLineElement(); e; e = e->PreviousLineElement()) {
    THtLineBlock* l = e->IsText() ? e->LastVisibleRun() : e->FirstRun();
    if (l && RunIsVisible(l) && CaretStopsIn(l)) return l;
  }
  return nullptr;
}

float RunDocTop(THtLineBlock* R) {
  return R->E->IsText() ? R->E->CharPoint(R->Start, false).Y : R->E->CharPoint(1, false).Y;
}

bool OutOfFlowBox(TElement* E) {
  if (E->IsText()) return false;
  const TElementPosition p = E->OwnPosition();
  return p == epAbsolute || p == epFixed || p == epRunning || E->IsFloated();
}

bool InOutOfFlowBox(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (OutOfFlowBox(e)) return true;
  return false;
}

TElement* DeepestLast(TElement* E) {
  while (E && E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}

}  // namespace qv
