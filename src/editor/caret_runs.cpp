#include "editor/caret_runs.h"

#include <algorithm>

#include "css/css_style_getters.h"
#include "layout/element.h"
#include "layout/run_chain.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"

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

bool BlankText(const THtLineBlock* R) {
  return R->E->IsText() && OnlyCollapsibleSpace(static_cast<TTextElement*>(R->E));
}

// A blank text whose space is drawn between other content of its line (the space between two
// inline elements: "<b>a</b> <i>b</i>") is a character the caret passes like any other.
bool DrawnBetweenOnItsLine(const THtLineBlock* R) {
  if (R->Count <= 0 || !(R->LogicalWidth > 0)) return false;
  const THtLineBlock* p = PreviousVisible(R);
  const THtLineBlock* n = NextVisible(R);
  return p && n && RunSameLine(p, R) && RunSameLine(n, R) && !BlankText(p) && !BlankText(n);
}
}  // namespace

bool CaretStopsIn(const THtLineBlock* R) {
  if (!R || !R->E) return false;
  if (BlankText(R) && !DrawnBetweenOnItsLine(R)) return false;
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
  if (!R->E->IsText()) return R->E->CharPoint(1, false).Y;
  auto* t = static_cast<TTextElement*>(R->E);
  // The y of the caret before the run's first character, without measuring any text: runs along
  // a horizontal line take their line's top, so only the run the caret lands in (as the text's
  // caret point picks it) matters. Turned and upward runs place by their measured widths.
  const THtLineBlocks& runs = t->LineBlocks;
  const int32_t n = runs.Count();
  if (n == 0 || R->Turned || RunsUpward(R)) return t->CharPoint(R->Start, false).Y;
  const int32_t length = int32_t(std::min<size_t>(t->Text.size(), size_t(1) << 30));
  const int32_t index = std::min(std::max(R->Start, runs.GetBlock(0)->Start), length + 1);
  // The last run starting at or before the index, and the first run of its line.
  int32_t idx = -1, lineFirst = 0;
  for (int32_t i = 0; i < n && runs.GetBlock(i)->Start <= index; ++i) {
    if (idx < 0 || runs.GetBlock(i)->Line != runs.GetBlock(lineFirst)->Line) lineFirst = i;
    idx = i;
  }
  if (idx < 0) return t->CharPoint(R->Start, false).Y;
  while (idx > 0 && runs.GetBlock(idx)->Flags.Contains(trfHidden)) --idx;
  lineFirst = std::min(lineFirst, idx);
  const THtLineBlock* run = runs.GetBlock(idx);
  const THtLineBlock* first = runs.GetBlock(lineFirst);
  if (run->Turned || first->Turned || RunsUpward(run) || RunsUpward(first)) return t->CharPoint(R->Start, false).Y;
  const bool inside = index < run->Start + run->Count;
  TElement* parent = t->GetParent();
  const bool justify = parent && parent->FStyle && TextAlign(*parent->FStyle) == thJustify;
  const bool atRun = !inside || run->Flags.Contains(trfLineBreak) || justify;
  return t->GetRealTop() + (atRun ? run->Top : first->Top);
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
