// The caret's moves: by character, word, line, paragraph, page and table cell, to the start
// and end of lines and of the document, and the character and word at the caret. Every move
// finds a target element and position from the laid-out runs and ends in the central placement.
#include <algorithm>
#include <cmath>

#include "editor/caret_runs.h"
#include "editor/windows/html_editor.h"
#include "layout/run_chain.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "markup/char_classes.h"

namespace qv {

namespace {

// The element after E's whole subtree in document order.
TElement* AfterSubtree(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (TElement* n = e->Next()) return n;
  return nullptr;
}

// The middle of a run's line in document coordinates.
float RunDocTopOf(THtLineBlock* R) { return RunDocTop(R) + R->LogicalHeight / 2; }

// Two runs on one line of the view: on one line of a flow, or in cells of one table row.
bool SameVisualLine(THtLineBlock* A, THtLineBlock* B) {
  if (RunSameLine(A, B)) return true;
  TElement* ca = NearestCell(A->E);
  TElement* cb = NearestCell(B->E);
  return ca && cb && ca != cb && ca->GetParent() == cb->GetParent();
}

int32_t StartPosOf(THtLineBlock* R) { return R->E->IsText() ? R->Start : 1; }
int32_t EndPosOf(THtLineBlock* R) { return R->E->IsText() ? R->Start + R->Count : 2; }

// The horizontal span of a run in document coordinates.
void RunSpan(THtLineBlock* R, float& Left, float& Right) {
  if (R->E->IsText()) {
    Left = R->E->CharPoint(R->Start, false).X;
    Right = Left + R->LogicalWidth;
  } else {
    const rtl::TRectF b = R->E->GetBoundingClientRect();
    Left = b.Left, Right = b.Right;
  }
}

// The first line element inside E that shows something, or null.
TElement* FirstLineElementIn(TElement* E) {
  if (!E) return nullptr;
  if (E->IsLineElement() && E->FirstRun()) return E;
  TElement* n = E->NextLineElement();
  return n && n != E && [&] {
    for (TElement* p = n; p; p = p->GetParent())
      if (p == E) return true;
    return false;
  }() ? n : nullptr;
}

// A line move in text that pictures draw (no flow lays it out): the next (previous) line of the
// same picture, else the first (last) line of the next (previous) picture that draws text, or
// the first laid-out text after (before) it.
bool PictureLineMove(THtmlEditor& Ed, TTextElement* T, bool Down) {
  const float x = Ed.Caret.UserX;
  TElement* owner = nullptr;
  rtl::TPointF p;
  for (TElement* a = T->GetParent(); a && !owner; a = a->GetParent())
    if (a->IsReplacedElement() && a->ContentCharPoint(T, 1, p)) owner = a;
  if (!owner) return false;
  TElement* e = nullptr;
  int32_t pos = 0;
  if (owner->ContentTextLine(T, Down, x, e, pos)) return Ed.CarettoElement(e, pos, false, false);
  TElement* n = nullptr;
  if (Down) {
    for (const TElement* a = owner; a && !n; a = a->GetParent()) n = a->Next();
  } else {
    n = owner->PreviousElement();
  }
  for (; n; n = Down ? n->NextElement() : n->PreviousElement()) {
    if (n->IsReplacedElement() && n->ContentTextLine(nullptr, Down, x, e, pos))
      return Ed.CarettoElement(e, pos, false, false);
    if (n->IsText() && n->LineBlocks.Count() > 0 && !static_cast<TTextElement*>(n)->Empty()) {
      auto* t = static_cast<TTextElement*>(n);
      return Ed.CarettoElement(t, Down ? t->FirstChar() : t->LastChar() + 1, false, false);
    }
  }
  return false;
}

}  // namespace

// ---- Characters and words at the caret ----

Char THtmlEditor::CharAtCursor() {
  if (!IsLive(fCurrent) || !fCurrent->IsText()) return 0;
  if (fCurrent->IsLineBreak()) return u'\n';
  auto* t = static_cast<TTextElement*>(fCurrent);
  const int32_t cc = Caret.CurrentChar;
  if (cc < 1) return 0;
  if (cc > t->LastChar()) {
    THtLineBlock* r = t->LastRun();
    for (THtLineBlock* n = r ? NextCaretRun(r) : nullptr; n; n = NextCaretRun(n)) {
      if (!n->E->IsText()) continue;
      const String s = RunContentText(n);
      return s.empty() ? Char(u' ') : s[0];
    }
    return 0;
  }
  return size_t(cc - 1) < t->Text.size() ? t->Text[size_t(cc - 1)] : Char(u' ');
}

String THtmlEditor::WordAtCursor() {
  if (!IsLive(fCurrent) || !fCurrent->IsText()) return String();
  return static_cast<TTextElement*>(fCurrent)->GetWordAt(Caret.CurrentChar);
}

String THtmlEditor::WordAt(float ScreenX, float ScreenY, TElement*& E, int32_t& CharPos) {
  if (!Doc()) return String();
  const float s = DocScale() > 0 ? DocScale() : 1;
  const float x = ScreenX / s - DocOffsetX(), y = ScreenY / s - DocOffsetY();
  if (!std::isfinite(x) || !std::isfinite(y)) return String();
  TElement* e = nullptr;
  int32_t pos = 0;
  Doc()->GetNearestElement(int32_t(std::clamp(x, -1e7f, 1e7f)), int32_t(std::clamp(y, -1e7f, 1e7f)), e, pos);
  if (!e || !e->IsText()) return String();
  E = e;
  CharPos = pos;
  return static_cast<TTextElement*>(e)->GetWordAt(pos);
}

// ---- Document start and end ----

bool THtmlEditor::CaretStart() {
  THtDocument* d = Doc();
  if (!d) return false;
  if (d->NeedsLayout()) RealignContent();
  if (!fCaretDisabled) {
    ScrollX(-OffsetX);
    ScrollY(-OffsetY);
  }
  TElement* e = d->BodyElement ? d->BodyElement->NextElement() : d->NextElement();
  while (e) {
    if (OutOfFlowBox(e)) {
      e = AfterSubtree(e);
      continue;
    }
    // Blank text beside a block has a run but shows nothing: the caret would stand, and a Shift
    // move select, where nothing is seen.
    const bool shows = !e->IsText() || (e->LineBlocks.Count() > 0 && !static_cast<TTextElement*>(e)->Empty());
    if (e->IsLineElement() && shows) {
      const int32_t pos = e->IsText() ? static_cast<TTextElement*>(e)->FirstChar() : 1;
      return CarettoElement(e, pos, true, false);
    }
    e = e->NextElement();
  }
  return false;
}

void THtmlEditor::CaretEnd() {
  THtDocument* d = Doc();
  if (!d) return;
  if (d->NeedsLayout()) RealignContent();
  // The last text of the normal flow: text inside a positioned or floated box is passed over,
  // so the caret never ends in a box placed out of the flow.
  TTextElement* last = nullptr;
  TElement* from = IsLive(fCurrent) ? fCurrent : d;
  if (from->IsText() && !static_cast<TTextElement*>(from)->Empty() && from->Visible() && !InOutOfFlowBox(from))
    last = static_cast<TTextElement*>(from);
  for (TElement* e = from->NextLineElement(); e; e = e->NextLineElement())
    if (e->IsText() && !static_cast<TTextElement*>(e)->Empty() && e->Visible() && !InOutOfFlowBox(e))
      last = static_cast<TTextElement*>(e);
  if (!last && from != d)
    for (TElement* e = d->NextLineElement(); e; e = e->NextLineElement())
      if (e->IsText() && !static_cast<TTextElement*>(e)->Empty() && e->Visible() && !InOutOfFlowBox(e))
        last = static_cast<TTextElement*>(e);
  if (!last) return;
  const int32_t pos = BlockShowsOnlyPlaceholder(last) ? last->LastChar() : last->LastChar() + 1;
  CarettoElement(last, pos, true, false);
}

// ---- Lines ----

void THtmlEditor::CaretLineStart() {
  THtLineBlock* r = CurrentRun();
  if (!r) return;
  ScrollX(-OffsetX);
  THtLineBlock* first = r;
  for (THtLineBlock* p = PreviousCaretRun(r); p && RunSameLine(p, r); p = PreviousCaretRun(p)) first = p;
  CarettoElement(first->E, StartPosOf(first), true, false);
}

void THtmlEditor::CaretLineEnd() {
  THtLineBlock* r = CurrentRun();
  if (!r) return;
  THtLineBlock* last = r;
  for (THtLineBlock* n = NextCaretRun(r); n && RunSameLine(n, r); n = NextCaretRun(n)) last = n;
  if (last->E->IsLineBreak()) {
    CarettoElement(last->E, 1, true, false);
    return;
  }
  if (last->E->IsText()) {
    const int32_t end = last->Start + last->Count;
    CarettoElement(last->E, BlockShowsOnlyPlaceholder(last->E) ? end - 1 : end, true, true);
    return;
  }
  if (NextCaretRun(last) || !CanEdit()) {
    // Read-only nothing is added after the element: the caret stands after it.
    CarettoElement(last->E, 2, true, false);
    return;
  }
  if (TElement* br = AddLineBreak(last->E, false, false); br && IsLive(br)) CarettoElement(br, 1, true, false);
  else CarettoElement(last->E, 2, true, false);
}

// ---- Characters ----

bool THtmlEditor::CaretNext() {
  THtLineBlock* r = CurrentRun();
  if (!r) {
    CaretStart();
    return false;
  }
  TElement* E = fCurrent;
  const int32_t cc = Caret.CurrentChar;
  if (E->IsLineBreak()) {
    THtLineBlock* n = NextCaretRun(r);
    if (!n) return false;
    return CarettoElement(n->E, StartPosOf(n), true, false);
  }
  if (E->IsText()) {
    auto* t = static_cast<TTextElement*>(E);
    const int32_t runEnd = r->Start + r->Count;
    if (cc < runEnd && !BlockShowsOnlyPlaceholder(E)) {
      int32_t step = 1;
      if (size_t(cc - 1) < t->Text.size()) {
        const Char c = t->Text[size_t(cc - 1)];
        if (IsHighSurrogate(c) || IsArabicDiacritic(c)) step = 2;
      }
      const int32_t pos = std::min(cc + step, runEnd);
      // A wrapped line's end stays on its line when the element goes on below.
      THtLineBlock* n = NextCaretRun(r);
      const bool atWrap = pos == runEnd && n && n->E == E && !RunSameLine(n, r);
      return CarettoElement(E, pos, true, atWrap);
    }
    THtLineBlock* n = NextCaretRun(r);
    if (n && n->E == E) {
      if (n->Start > cc) return CarettoElement(E, n->Start, true, false);
      return CarettoElement(E, std::min(n->Start + 1, n->Start + n->Count), true, false);
    }
  } else if (cc < 2) {
    return CarettoElement(E, 2, true, false);
  }
  // At the end of the element: on to the next visible run.
  THtLineBlock* n = NextCaretRun(r);
  if (n && n->E->IsLineBreak() && RunSameLine(n, r)) {
    THtLineBlock* after = NextCaretRun(n);
    if (after) n = after;
  }
  if (!n) {
    TElement* cell = NearestCell(E);
    ITableCell* c = cell ? AsTableCell(cell) : nullptr;
    if (c && c->CellTable() && CanEdit()) AddPlaceholderAfterTable(c->CellTable());
    return false;
  }
  if (n->E->IsLineBreak()) return CarettoElement(n->E, 1, true, false);
  if (RunSameLine(n, r)) {
    const int32_t second = n->E->IsText() ? std::min(n->Start + 1, n->Start + n->Count) : 2;
    return CarettoElement(n->E, second, true, false);
  }
  return CarettoElement(n->E, StartPosOf(n), true, false);
}

bool THtmlEditor::CaretPrevious(bool IsBackspace) {
  (void)IsBackspace;
  THtLineBlock* r = CurrentRun();
  if (!r) {
    CaretStart();
    return false;
  }
  TElement* E = fCurrent;
  const int32_t cc = Caret.CurrentChar;
  if (E->IsText() && !E->IsLineBreak()) {
    auto* t = static_cast<TTextElement*>(E);
    if (cc > r->Start && !BlockShowsOnlyPlaceholder(E)) {
      int32_t step = 1;
      if (cc >= 3 && size_t(cc - 3) < t->Text.size()) {
        const Char c = t->Text[size_t(cc - 3)];
        if (IsHighSurrogate(c) || IsArabicDiacritic(c)) step = 2;
      }
      return CarettoElement(E, std::max(cc - step, r->Start), true, false);
    }
  } else if (!E->IsText() && cc >= 2) {
    return CarettoElement(E, 1, true, false);
  }
  THtLineBlock* p = PreviousCaretRun(r);
  if (!p) return false;
  if (p->E == E) {
    // The previous run of the same element: its end, or one character back when that end is
    // where the caret already stands.
    int32_t pos = p->Start + p->Count;
    if (pos >= cc) pos = std::max(p->Start, cc - 1);
    return CarettoElement(E, pos, true, !RunSameLine(p, r) && pos == p->Start + p->Count);
  }
  if (p->E->IsLineBreak()) {
    if (RunSameLine(p, r)) {
      THtLineBlock* before = PreviousCaretRun(p);
      if (before && RunSameLine(before, p)) p = before;
      else return CarettoElement(p->E, 1, true, false);
    } else {
      return CarettoElement(p->E, 1, true, false);
    }
  }
  if (!p->E->IsText()) return CarettoElement(p->E, RunSameLine(p, r) ? 1 : 2, true, false);
  const int32_t end = p->Start + p->Count;
  const bool oneBefore = RunSameLine(p, r) || BlockShowsOnlyPlaceholder(p->E);
  return CarettoElement(p->E, oneBefore ? std::max(p->Start, end - 1) : end, true, !oneBefore);
}

// ---- Words ----

void THtmlEditor::CaretNextWord() {
  THtLineBlock* r = CurrentRun();
  if (!r) {
    CaretStart();
    return;
  }
  DisableCaret();
  THtLineBlock* startRun = r;
  // The move ends at the line's end rather than past it.
  auto atLineEnd = [&]() {
    THtLineBlock* cur = CurrentRun();
    if (!cur) return true;
    const bool runEnd = fCurrent->IsText() ? Caret.CurrentChar >= cur->Start + cur->Count : Caret.CurrentChar >= 2;
    if (!runEnd) return false;
    THtLineBlock* n = NextCaretRun(cur);
    return !n || !RunSameLine(n, startRun);
  };
  bool crossed = false;
  if (atLineEnd()) {
    // From a line's end the move goes to the next line's first word.
    crossed = CaretNext();
    if (crossed && CurrentRun()) startRun = CurrentRun();
    while (crossed && IsWordSeparator(CharAtCursor()) && !atLineEnd() && CaretNext()) {
    }
  }
  while (!crossed && !atLineEnd() && CaretNext()) {
    const Char c = CharAtCursor();
    if (c == 0 || IsWordSeparator(c)) {
      while (true) {
        const Char s = CharAtCursor();
        if (s == 0 || !IsWordSeparator(s)) break;
        THtLineBlock* before = CurrentRun();
        if (!CaretNext() || (before && CurrentRun() && !RunSameLine(CurrentRun(), startRun))) break;
      }
      break;
    }
    THtLineBlock* now = CurrentRun();
    if (!now || !RunSameLine(now, startRun)) break;
  }
  fCaretDisabled = false;
  // One placement ends the move: it scrolls, remembers the column and notifies once.
  if (IsLive(fCurrent)) CarettoElement(fCurrent, Caret.CurrentChar, true, LineEndFlag);
}

void THtmlEditor::CaretPreviousWord() {
  THtLineBlock* r = CurrentRun();
  if (!r) {
    CaretStart();
    return;
  }
  DisableCaret();
  // The character before the caret, or 0 at the start of the element.
  auto before = [this]() -> Char {
    if (!IsLive(fCurrent) || !fCurrent->IsText() || fCurrent->IsLineBreak()) return 0;
    auto* t = static_cast<TTextElement*>(fCurrent);
    const int32_t i = Caret.CurrentChar - 2;
    return i >= 0 && size_t(i) < t->Text.size() ? t->Text[size_t(i)] : Char(0);
  };
  bool moved = CaretPrevious();
  while (moved && IsWordSeparator(CharAtCursor()) && CaretPrevious()) {
  }
  THtLineBlock* line = CurrentRun();
  bool stoppedEarly = false;
  while (moved) {
    const Char c = CharAtCursor();
    if (c == 0 || IsWordSeparator(c)) {
      stoppedEarly = true;
      break;
    }
    const Char b = before();
    if (b == 0 && !fCurrent->IsText()) break;
    if (!CaretPrevious()) break;
    THtLineBlock* now = CurrentRun();
    if (!now || !line || !RunSameLine(now, line)) {
      stoppedEarly = true;
      break;
    }
  }
  if (stoppedEarly) CaretNext();
  fCaretDisabled = false;
  // One placement ends the move: it scrolls, remembers the column and notifies once.
  if (IsLive(fCurrent)) CarettoElement(fCurrent, Caret.CurrentChar, true, LineEndFlag);
}

// ---- Table cells ----

void THtmlEditor::CaretNextCell() {
  TElement* cell = IsLive(fCurrent) ? NearestCell(fCurrent) : nullptr;
  if (!cell) return;
  TElement* n = DeepestLast(cell)->NextLineElement();
  if (!n) return;
  CarettoElement(n, n->IsText() ? static_cast<TTextElement*>(n)->FirstChar() : 1, true, false);
}

void THtmlEditor::CaretPreviousCell() {
  TElement* cell = IsLive(fCurrent) ? NearestCell(fCurrent) : nullptr;
  if (!cell) return;
  TElement* p = cell->PreviousLineElement();
  if (!p) return;
  CarettoElement(p, p->IsText() ? static_cast<TTextElement*>(p)->LastChar() + 1 : 2, true, false);
}

void THtmlEditor::CaretFirstCell() {
  TElement* cell = IsLive(fCurrent) ? NearestCell(fCurrent) : nullptr;
  ITableCell* c = cell ? AsTableCell(cell) : nullptr;
  ITableElement* t = c && c->CellTable() ? AsTableElement(c->CellTable()) : nullptr;
  if (!t) return;
  TElement* target = t->CellAt(c->CellRow(), 0);
  if (!target) return;
  TElement* e = FirstLineElementIn(target);
  CarettoElement(e ? e : target, e && e->IsText() ? static_cast<TTextElement*>(e)->FirstChar() : 1, true, false);
}

void THtmlEditor::CaretLastCell() {
  TElement* cell = IsLive(fCurrent) ? NearestCell(fCurrent) : nullptr;
  ITableCell* c = cell ? AsTableCell(cell) : nullptr;
  ITableElement* t = c && c->CellTable() ? AsTableElement(c->CellTable()) : nullptr;
  if (!t) return;
  TElement* target = t->CellAt(c->CellRow(), std::max(0, t->TableColumnCount() - 1));
  if (!target) return;
  TElement* e = FirstLineElementIn(target);
  CarettoElement(e ? e : target, e && e->IsText() ? static_cast<TTextElement*>(e)->FirstChar() : 1, true, false);
}

bool THtmlEditor::AddPlaceholderAfterTable(TElement* Table) {
  // Only an editable document gets the text after its last table.
  if (!CanEdit() || !Table || !Table->GetParent()) return false;
  auto* t = static_cast<TTextElement*>(Table->GetParent()->CreateChild(&TTextElement::ClassRef));
  Table->GetParent()->InsertAfter(Table, t);
  t->SetContent(u"\u00A0");
  Doc()->RecalcIndexes();
  Doc()->RecalcStyles();
  Doc()->Recalc();
  CarettoElement(t, 1, true, false);
  return true;
}

// ---- Vertical moves ----

bool THtmlEditor::MoveVertical(bool Down) {
  if (!fEditorOptions.Contains(eoCaretVisible) && GetReadOnly()) {
    ScrollY(Down ? 12 : -12);
    return true;
  }
  if (auto* t = dynamic_cast<TTextElement*>(fCurrent);
      t && IsLive(t) && t->LineBlocks.Count() == 0 && t->TextFlags.Contains(tfPictureText))
    return PictureLineMove(*this, t, Down);
  THtLineBlock* r = CurrentRun();
  if (!r) {
    CaretStart();
    return false;
  }
  // The first run of the next (previous) line.
  THtLineBlock* target = Down ? NextCaretRun(r) : PreviousCaretRun(r);
  while (target && SameVisualLine(target, r)) target = Down ? NextCaretRun(target) : PreviousCaretRun(target);
  TElement* cell = NearestCell(fCurrent);
  // Only a target outside the cell (a nested table inside it is still the cell's content).
  if (cell && (!target || !InSubtree(target->E, cell))) {
    ITableCell* c = AsTableCell(cell);
    TElement* table = c ? c->CellTable() : nullptr;
    ITableElement* t = table ? AsTableElement(table) : nullptr;
    if (t) {
      const int32_t row = Down ? c->CellRow() + std::max(1, c->CellRowSpan()) : c->CellRow() - 1;
      if (row >= 0 && row < t->TableRowCount()) {
        TElement* below = t->CellAt(row, c->CellCol());
        TElement* e = below ? FirstLineElementIn(below) : nullptr;
        if (e) {
          THtLineBlock* fr = RunAt(e, e->IsText() ? static_cast<TTextElement*>(e)->FirstChar() : 1);
          if (fr) return CarettoElement(e, fr, std::floor(Caret.UserX), RunDocTopOf(fr), false);
        }
        if (below && !e) return CarettoElement(below, 1, false, false);
      } else if (Down) {
        // From the last row: the first line after the table.
        TElement* after = DeepestLast(table)->NextLineElement();
        while (after && !CaretStopsIn(after->FirstRun())) after = after->NextLineElement();
        if (after) {
          THtLineBlock* fr = RunAt(after, after->IsText() ? static_cast<TTextElement*>(after)->FirstChar() : 1);
          if (fr) return CarettoElement(after, fr, std::floor(Caret.UserX), RunDocTopOf(fr), false);
        }
        // Nothing after the table, but the document goes on in a later cell of the last row
        // (a page laid out in the columns of one table): the walk goes on there.
        if (target && !target->E->Flags.Contains(efDestroying)) {
          if (RunIsLineElement(target))
            return CarettoElement(target->E, target, std::floor(Caret.UserX), RunDocTopOf(target), false);
          return CarettoElement(target->E, StartPosOf(target), false, false);
        }
        AddPlaceholderAfterTable(table);
        return false;
      } else {
        TElement* before = table->PreviousLineElement();
        if (!before) return false;
        THtLineBlock* lr = before->IsText() ? static_cast<TTextElement*>(before)->LastRun() : before->FirstRun();
        if (!lr) return false;
        return CarettoElement(before, EndPosOf(lr), true, false);
      }
    }
  }
  if (!target) return false;
  // On the target line: the run whose span holds the remembered column, else the last run
  // that starts left of it.
  THtLineBlock* first = target;
  if (!Down)
    for (THtLineBlock* p = PreviousCaretRun(target); p && SameVisualLine(p, target); p = PreviousCaretRun(p)) first = p;
  THtLineBlock* pick = first;
  for (THtLineBlock* b = first; b && SameVisualLine(b, first); b = NextCaretRun(b)) {
    float left, right;
    RunSpan(b, left, right);
    if (Caret.UserX >= left && Caret.UserX <= right) {
      pick = b;
      break;
    }
    if (left <= Caret.UserX) pick = b;
  }
  // The column is taken at the whole pixel the caret is drawn at, so that a column between two
  // characters of one line does not round over to the next character of another.
  if (RunIsLineElement(pick)) return CarettoElement(pick->E, pick, std::floor(Caret.UserX), RunDocTopOf(pick), false);
  return CarettoElement(pick->E, StartPosOf(pick), false, false);
}

bool THtmlEditor::CaretDown() { return MoveVertical(true); }
bool THtmlEditor::CaretUp() { return MoveVertical(false); }

void THtmlEditor::CaretPageDown() {
  DisableCaret();
  const float s = DocScale();
  SetCarettoPoint((Caret.UserX + DocOffsetX()) * s, Caret.Y * s + ClientHeight());
  PageDown();
  EnableCaret();
  UpdateCaretPosition();
  Repaint();
}

void THtmlEditor::CaretPageUp() {
  DisableCaret();
  const float s = DocScale();
  SetCarettoPoint((Caret.UserX + DocOffsetX()) * s, Caret.Y * s - ClientHeight());
  PageUp();
  EnableCaret();
  UpdateCaretPosition();
  Repaint();
}

// ---- Elements and paragraphs ----

void THtmlEditor::CarettoStartof(TElement* E) {
  if (!IsLive(E)) return;
  TElement* cur = E;
  if (!E->IsLineElement()) {
    TElement* n = E->NextLineElement();
    if (n && InSubtree(n, E)) {
      cur = n;
    } else if (E->Tag() != u"p") {
      if (TElement* p = E->PreviousLineElement()) cur = p;
    } else if (CanEdit()) {
      auto* t = static_cast<TTextElement*>(E->AddChild(&TTextElement::ClassRef));
      t->SetContent(u" ");
      Doc()->RecalcIndexes();
      Doc()->RecalcStyles();
      Doc()->Recalc();
      cur = t;
    }
  }
  SetCurrent(cur);
  Caret.CurrentChar = cur->IsText() ? std::max(1, static_cast<TTextElement*>(cur)->FirstChar()) : 1;
}

void THtmlEditor::CarettoEndof(TElement* E) {
  if (!E) {
    SetCurrent(nullptr);
    return;
  }
  if (!IsLive(E)) return;
  TElement* last = nullptr;
  for (TElement* e = DeepestLast(E); e && InSubtree(e, E); e = e->PreviousElement())
    if (e->IsLineElement() && e->FirstRun() && (!e->IsText() || !static_cast<TTextElement*>(e)->Empty())) {
      last = e;
      break;
    }
  if (!last) last = E->IsLineElement() ? E : nullptr;
  if (!last) return;
  SetCurrent(last);
  THtLineBlock* lr = E->LastRun();
  Caret.CurrentChar = last->IsText() && lr ? lr->Start + lr->Count : 2;
}

void THtmlEditor::CaretParaStart() {
  if (!IsLive(fCurrent)) return;
  auto paraOf = [](TElement* E) -> TElement* {
    for (TElement* p = E->GetParent(); p; p = p->GetParent()) {
      switch (p->DisplayOf()) {
        case dsBlock: case dsInlineBlock: case dsTableCell: case dsListItem: case dsFlex:
          return p;
        default:
          break;
      }
    }
    return nullptr;
  };
  TElement* from = fCurrent;
  for (int32_t round = 0; round < 2 && from; ++round) {
    TElement* para = paraOf(from);
    if (!para) return;
    TElement* first = FirstLineElementIn(para);
    if (!first) return;
    const int32_t pos = first->IsText() ? static_cast<TTextElement*>(first)->FirstChar() : 1;
    if (first != fCurrent || pos != Caret.CurrentChar) {
      CarettoElement(first, pos, true, false);
      return;
    }
    from = first->PreviousLineElement();
  }
}

void THtmlEditor::CaretParaEnd() {
  if (!IsLive(fCurrent)) return;
  auto paraOf = [](TElement* E) -> TElement* {
    static const char16_t* const tags[] = {u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3",
                                           u"h4", u"h5", u"pre", u"dd", u"dt"};
    for (TElement* p = E->GetParent(); p; p = p->GetParent())
      for (const char16_t* t : tags)
        if (p->Tag() == t) return p;
    return nullptr;
  };
  TElement* from = fCurrent;
  for (int32_t round = 0; round < 2 && from; ++round) {
    TElement* para = paraOf(from);
    if (!para) return;
    TElement* last = nullptr;
    for (TElement* e = DeepestLast(para); e && InSubtree(e, para); e = e->PreviousElement())
      if (e->IsLineElement() && e->FirstRun()) {
        last = e;
        break;
      }
    if (!last) return;
    const int32_t pos = last->IsText() ? static_cast<TTextElement*>(last)->LastChar() + 1 : 2;
    if (last != fCurrent || pos != Caret.CurrentChar) {
      CarettoElement(last, pos, true, false);
      return;
    }
    from = last->NextLineElement();
  }
}

}  // namespace qv
