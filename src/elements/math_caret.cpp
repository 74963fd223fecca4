// Caret stops and the edits of an equation editor on the math box tree. The walks over the tree
// are iterative; every edit ends with a new layout of the document.
#include <algorithm>

#include "elements/math_model.h"
#include "markup/node_list.h"

namespace qv {

namespace {

// A null E answers false, so callers can pass the result of FirstOf, LastOf or a sibling lookup
// untested.
bool IsToken(TMathElement* E) { return E && dynamic_cast<TMathTextElement*>(E) != nullptr; }

TMathElement* NextSib(TMathElement* E) { return static_cast<TMathElement*>(E->FNextSibling); }
// The sibling before E. A node knows only its next sibling; the index of the last answer is kept,
// so that a walk backward along a long row finds each sibling at once instead of searching the
// row for it every step.
TMathElement* PrevSib(TMathElement* E) {
  // The kept parent is compared but never dereferenced, so it may have been freed meanwhile.
  thread_local const THtNode* lastParent = nullptr;
  thread_local int32_t lastIndex = -1;
  THtNode* p = E->FParent;
  if (!p || !p->FNodes) return nullptr;
  const int32_t n = p->FNodes->Count();
  int32_t i = -1;
  // The kept index counts only if the node there is still E, which catches insertions, removals
  // and a new parent at an old address. Stepping back from child 5 stores 4; the next call, for
  // child 4, matches at once.
  if (p == lastParent && lastIndex >= 0 && lastIndex < n && p->FNodes->GetNode(lastIndex) == E) i = lastIndex;
  if (i < 0) i = p->FNodes->IndexOfNode(E);
  // Covers both a first child and an E that was not found.
  if (i <= 0) return nullptr;
  lastParent = p;
  lastIndex = i - 1;
  return static_cast<TMathElement*>(p->FNodes->GetNode(i - 1));
}
TMathElement* FirstOf(TMathElement* E) { return E->GetElement(0); }
// A box without children asks for index -1 here, so callers test the answer for null.
TMathElement* LastOf(TMathElement* E) { return E->GetElement(E->ElementCount() - 1); }

// A and B are items of one sequence.
bool SameSequence(TMathElement* A, TMathElement* B) {
  TMathElement* p = A ? A->Parent() : nullptr;
  return p && B && B->Parent() == p && p->IsSequence();
}

void Recalc(TMathElement* E) {
  if (TMathDocument* d = E->Document()) d->Recalc();
}

std::unique_ptr<TMathElement> NewToken(const String& S) {
  // Typed text becomes an identifier token whatever its characters are. The caller owns it until
  // InsertAt hands it to the tree.
  auto t = std::make_unique<TMathTextElement>();
  t->SetTag(u"mi");
  t->TagType = htIdent;
  t->FContent = S;
  return t;
}

// Stores T as the whole text of a token.
void SetTokenText(TMathElement* E, const String& T) {
  // Runs backward so that a deletion does not shift the indices still to visit. Untagged children
  // go because the text is kept in FContent from here on; tagged children stay.
  for (int32_t i = E->ElementCount() - 1; i >= 0; --i)
    if (E->GetElement(i)->FTag.empty()) E->Delete(i);
  E->FContent = T;
}

// Puts E into Parent at Index and answers it.
TMathElement* InsertAt(TMathElement* Parent, int32_t Index, std::unique_ptr<TMathElement> E) {
  // An index past the end appends. Ownership passes to Parent with release, so the answered
  // pointer is a plain reference into the tree.
  Index = std::clamp(Index, 0, Parent->ElementCount());
  TMathElement* r = E.release();
  Parent->InsertNode(Index, r);
  return r;
}

void PutCaret(TMathDocument* D, TMathElement* E, int32_t CharPos) {
  if (!D) return;
  D->SetCurrent(E);
  D->Caret.CharPos = CharPos;
}

// Replaces E in its parent by a new empty row, which it answers; E is freed.
TMathElement* ReplaceByEmptyRow(TMathElement* E) {
  // Answers null and changes nothing for a root or a box outside a document. It does not lay out
  // again; that is left to the caller, which must not touch E afterwards.
  TMathElement* p = E->Parent();
  TMathDocument* d = E->Document();
  if (!p || !d) return nullptr;
  // Asked while E is still in the tree, because the test climbs from the caret through its
  // parents.
  const bool caretIn = d->CaretInside(E);
  if (d->FocusedElement && (d->FocusedElement == E || d->FocusedElement->HasAsParent(E))) d->FocusedElement = nullptr;
  if (caretIn) d->Caret.Element = nullptr;
  // The index has to be taken before Extract, or the new row could not go into the same slot.
  const int32_t i = E->NodeIndex();
  p->Extract(E);
  delete E;
  TMathElement* row = InsertAt(p, i, CreateEmptyRow());
  if (caretIn) PutCaret(d, row, 1);
  return row;
}

}  // namespace

// ---- Stops ----

bool TMathMrowElement::CaretBefore() {
  // A token at the start has its own position 1 at this very place, so the row offers a stop only
  // before another kind of box. An empty row answers false.
  TMathElement* f = FirstOf(this);
  return f && !IsToken(f);
}

bool TMathMrowElement::CaretAfter() {
  TMathElement* l = LastOf(this);
  return l && !IsToken(l);
}

bool TMathMultiScriptsElement::CaretBefore() {
  // The stop exists only where no neighbour provides the same place: the end of a preceding token,
  // or the stop after a preceding box, already stands there.
  TMathElement* p = Parent();
  if (!p || !p->IsSequence()) return false;
  TMathElement* prev = PrevSib(this);
  return !prev || (!IsToken(prev) && !prev->CaretAfter());
}

bool TMathFracElement::CaretBefore() {
  THtNode* last = Last();
  if (last == this) return true;
  return !static_cast<TMathElement*>(last)->CaretAfter();
}

// CharPos is both input and output. In a text it runs from 1 to CharCount() + 1; on a box 1 means
// before and 2 after. When no stop follows, E is null and CharPos keeps its value.
void TMathElement::GetNextCaretPos(TMathElement*& E, int32_t& CharPos) {
  TMathElement* start = this;
  E = nullptr;
  if (IsText() && CharPos <= CharCount()) {
    E = this;
    ++CharPos;
    return;
  }
  // The walk: either entering node n (from before it) or leaving it (from after its content).
  TMathElement* n = this;
  // stopOnLeave starts false so that a caret already standing after this box is not given the same
  // stop again.
  bool entering = false, stopOnLeave = false;
  if (!IsText() && CharPos <= 1) {
    // Before a box: into its content.
    TMathElement* c = FirstOf(this);
    if (c) {
      n = c;
      entering = true;
    } else {
      // An empty box has nothing to enter, so the stop after it is the next candidate, although it
      // is this box itself.
      stopOnLeave = true;
    }
  }
  for (;;) {
    if (entering) {
      if (n->IsText() || n->CaretBefore()) {
        E = n;
        // The end of one token and the start of the next in a row are one place on screen, so the
        // second is skipped. From "ab" at 3 the next stop in a following "cd" is 2, behind the c.
        // Across different parents the places differ and 1 is used.
        CharPos = IsToken(n) && n->CharCount() > 0 && SameSequence(start, n) ? 2 : 1;
        return;
      }
      if (TMathElement* c = FirstOf(n)) {
        n = c;
        continue;
      }
      // A box with neither a stop nor content is left at once, which still gives its after stop a
      // chance.
      entering = false;
      stopOnLeave = true;
      continue;
    }
    // Leaving n.
    if (stopOnLeave && n->CaretAfter()) {
      E = n;
      CharPos = 2;
      return;
    }
    stopOnLeave = true;
    TMathElement* p = n->Parent();
    if (!p) return;  // the end of the document
    // Siblings come before the parent: the walk climbs only from a last child, so a box's after
    // stop is met when all its content has been passed.
    if (TMathElement* s = NextSib(n)) {
      n = s;
      entering = true;
    } else {
      n = p;
    }
  }
}

// The mirror of GetNextCaretPos, with the same contract: E is null and CharPos unchanged when no
// stop comes before.
void TMathElement::GetPreviousCaretPos(TMathElement*& E, int32_t& CharPos) {
  TMathElement* start = this;
  E = nullptr;
  if (IsText() && CharPos >= 2) {
    E = this;
    --CharPos;
    return;
  }
  TMathElement* n = this;
  bool entering = false, stopOnLeave = false;
  if (!IsText() && CharPos >= 2) {
    // After a box: into its content from the end.
    TMathElement* c = LastOf(this);
    if (c) {
      n = c;
      entering = true;
    } else {
      stopOnLeave = true;
    }
  }
  for (;;) {
    if (entering) {
      if (n->CaretAfter()) {
        E = n;
        CharPos = 2;
        return;
      }
      if (n->IsText()) {
        E = n;
        const int32_t len = n->CharCount();
        // Position len + 1 would be the place the caret already has when it comes from the same
        // row. Going back from a following token into "ab" gives 2, between a and b; from another
        // parent it gives 3.
        CharPos = IsToken(n) && len > 0 && SameSequence(start, n) ? len : len + 1;
        return;
      }
      if (TMathElement* c = LastOf(n)) {
        n = c;
        continue;
      }
      entering = false;
      stopOnLeave = true;
      continue;
    }
    // Leaving n through its start.
    if (stopOnLeave && n->CaretBefore()) {
      E = n;
      CharPos = 1;
      return;
    }
    stopOnLeave = true;
    TMathElement* p = n->Parent();
    if (!p) return;
    if (TMathElement* s = PrevSib(n)) {
      n = s;
      entering = true;
    } else {
      n = p;
    }
  }
}

void TMathElement::LastCaretPosIn(TMathElement*& E, int32_t& CharPos) {
  if (IsText()) {
    E = this;
    CharPos = CharCount() + 1;
    return;
  }
  if (CaretAfter()) {
    E = this;
    CharPos = 2;
    return;
  }
  TMathElement* e = nullptr;
  // Position 2 makes the backward walk enter the content from its end.
  int32_t pos = 2;
  GetPreviousCaretPos(e, pos);
  // The walk may run out of this box when nothing inside it has a stop; such an answer is refused
  // and position 1 of the box itself is used.
  if (e && (e == this || e->HasAsParent(this))) {
    E = e;
    CharPos = pos;
    return;
  }
  E = this;
  CharPos = 1;
}

// Answers 0 without a document or when the pair is not a stop the walk visits. In a row of tokens
// "a" and "b" the walk gives (a,1), (a,2), (b,2), numbered 1 to 3, while (b,1) answers 0. The cost
// grows with the number of stops before the caret.
int32_t TMathElement::AbsoluteCharPos(int32_t CharPos) {
  // Stops are counted from 1 at the first stop of the document.
  TMathDocument* d = Document();
  if (!d) return 0;
  TMathElement* e = d;
  int32_t pos = 1;
  if (!d->CaretBefore()) {
    TMathElement* f = nullptr;
    int32_t p = 1;
    d->GetNextCaretPos(f, p);
    if (f) {
      e = f;
      pos = p;
    }
  }
  int32_t count = 1;
  while (e && !(e == this && pos == CharPos)) {
    TMathElement* next = nullptr;
    // pos goes in and out, so e and pos together always name the current stop.
    e->GetNextCaretPos(next, pos);
    e = next;
    ++count;
  }
  return e ? count : 0;
}

// ---- The document's caret ----

bool TMathDocument::CaretInside(TMathElement* E) const {
  TMathElement* c = Caret.Element;
  return c && E && (c == E || c->HasAsParent(E));
}

void TMathDocument::SetCurrent(TMathElement* E) {
  Caret.Element = E;
  FocusedElement = E;
  // The focus climbs at most two levels, to the nearest sequence, and halts earlier at a box that
  // is marked Separate or has its own stop before it. Separate is written during layout, so the
  // result depends on the last layout.
  for (int32_t k = 0; k < 2 && FocusedElement; ++k) {
    TMathElement* f = FocusedElement;
    if (!f->IsSequence() && f->Parent() && !f->Separate && !f->CaretBefore()) FocusedElement = f->Parent();
  }
  // The document itself does not count as a focused element.
  if (FocusedElement == this) FocusedElement = nullptr;
  if (E) {
    rtl::TRectF r = E->CharRect(Caret.CharPos);
    Caret.X = r.Left;
    Caret.Y = r.Top;
    Caret.Height = r.Height();
  }
}

bool TMathDocument::CaretNext() {
  if (!Caret.Element) return false;
  TMathElement* e = nullptr;
  int32_t pos = Caret.CharPos;
  Caret.Element->GetNextCaretPos(e, pos);
  if (!e) return false;
  // Stored before SetCurrent, which reads Caret.CharPos to find the caret rectangle.
  Caret.CharPos = pos;
  SetCurrent(e);
  return true;
}

bool TMathDocument::CaretPrevious() {
  if (!Caret.Element) return false;
  TMathElement* e = nullptr;
  int32_t pos = Caret.CharPos;
  Caret.Element->GetPreviousCaretPos(e, pos);
  if (!e) return false;
  Caret.CharPos = pos;
  SetCurrent(e);
  return true;
}

void TMathDocument::CarettoStartOf(TMathElement* E) {
  if (!E) return;
  if (E->IsText() || E->CaretBefore()) {
    PutCaret(this, E, 1);
    return;
  }
  TMathElement* e = nullptr;
  int32_t pos = 1;
  // Without a stop inside E this may land on one that lies behind it.
  E->GetNextCaretPos(e, pos);
  if (e) PutCaret(this, e, pos);
  else PutCaret(this, E, 1);
}

void TMathDocument::CarettoEndOf(TMathElement* E) {
  if (!E) return;
  TMathElement* e = nullptr;
  int32_t pos = 1;
  E->LastCaretPosIn(e, pos);
  // A token that ends its parent passes the caret on to the following stop of the document. At the
  // end of the document there is none and the caret stays behind the last character.
  if (IsToken(E) && E->Parent() && LastOf(E->Parent()) == E) {
    TMathElement* n = nullptr;
    int32_t p = pos;
    e->GetNextCaretPos(n, p);
    if (n) {
      e = n;
      pos = p;
    }
  }
  PutCaret(this, e, pos);
}

bool TMathDocument::CarettoFirstPlaceholder(TMathElement* E) {
  if (!E) return false;
  // The walk ends as soon as a node is no longer below E. An mrow without children is what
  // ReplaceByEmptyRow leaves, so this finds the first slot still to be filled.
  for (THtNode* n = E; n && (n == E || n->HasAsParent(E)); n = n->NextNode()) {
    auto* m = static_cast<TMathElement*>(n);
    if (m->FTag == u"mrow" && m->ElementCount() == 0) {
      PutCaret(this, m, 1);
      return true;
    }
  }
  return false;
}

void TMathDocument::CaretStart() {
  if (CaretBefore() || ElementCount() == 0) {
    PutCaret(this, this, 1);
    return;
  }
  TMathElement* e = nullptr;
  int32_t pos = 1;
  GetNextCaretPos(e, pos);
  if (e) PutCaret(this, e, pos);
  else PutCaret(this, this, 1);
}

void TMathDocument::CaretEnd() {
  if (CaretAfter() || ElementCount() == 0) {
    // An empty document has the single position 1.
    PutCaret(this, this, ElementCount() == 0 ? 1 : 2);
    return;
  }
  TMathElement* e = nullptr;
  int32_t pos = 1;
  LastCaretPosIn(e, pos);
  PutCaret(this, e, pos);
}

void TMathDocument::DeleteCurrentChar() {
  if (Caret.Element) Caret.Element->DeleteChar(Caret.CharPos);
}

void TMathDocument::DeletePreviousChar() {
  if (Caret.Element) Caret.Element->DeletePreviousChar(Caret.CharPos);
}

void TMathDocument::AddString(const String& S) {
  if (Caret.Element) Caret.Element->InsertString(S, Caret.CharPos);
}

void TMathDocument::DeleteElement(TMathElement* E) {
  TMathElement* p = E ? E->Parent() : nullptr;
  if (!p) return;
  // Read now, since E is gone from the parent when the answer is used.
  const bool wasLast = LastOf(p) == E;
  // The caret leaves E first: forward, or backward when it cannot.
  for (int32_t guard = 0; CaretInside(E) && guard < 1 << 20; ++guard)
    if (!CaretNext()) break;
  // Does something only when the forward walk hit the end of the document inside E. Both loops
  // need E still in the tree, because the caret walk follows its links.
  for (int32_t guard = 0; CaretInside(E) && guard < 1 << 20; ++guard)
    if (!CaretPrevious()) break;
  if (CaretInside(E)) Caret.Element = nullptr;
  if (FocusedElement && (FocusedElement == E || FocusedElement->HasAsParent(E))) FocusedElement = nullptr;
  p->Extract(E);
  delete E;
  // Asked after the removal, so it is the new last child that decides whether the row has a stop
  // behind it.
  if (wasLast && p->IsSequence() && p->CaretAfter()) PutCaret(this, p, 2);
  Recalc();
}

void TMathDocument::ReplaceWithPlaceholder(TMathElement* E) {
  // An mrow is refused as well as a root.
  if (!E || E->FTag == u"mrow" || !E->Parent()) return;
  ReplaceByEmptyRow(E);
  Recalc();
}

// ---- Typing ----

void TMathTextElement::InsertString(const String& S, int32_t CharPos) {
  String t = Text();
  // Position 2 in "ab" is index 1, so "x" gives "axb" and the caret moves to 3. The clamp keeps an
  // outdated position within the text.
  const size_t at = size_t(std::clamp(CharPos - 1, 0, int32_t(t.size())));
  t.insert(at, S);
  SetTokenText(this, t);
  TMathDocument* d = Document();
  if (d && d->Caret.Element == this) d->Caret.CharPos += int32_t(S.size());
  Recalc(this);
}

void TMathMrowElement::InsertString(const String& S, int32_t CharPos) {
  // Position 1 of a filled row puts the token in front; otherwise it goes to the end, which for an
  // empty row is index 0.
  TMathElement* t = InsertAt(this, ElementCount() > 0 && CharPos == 1 ? 0 : ElementCount(), NewToken(S));
  Recalc(this);
  PutCaret(Document(), t, t->CharCount() + 1);
}

void TMathElement::InsertString(const String& S, int32_t CharPos) {
  TMathElement* p = Parent();
  TMathDocument* d = Document();
  if (p && p->IsSequence() && CharPos == 1) {
    TMathElement* t = InsertAt(p, NodeIndex(), NewToken(S));
    // The layout comes first because PutCaret asks the new token for its character rectangle.
    Recalc(this);
    PutCaret(d, t, t->CharCount() + 1);
    return;
  }
  if (TMathElement* f = FirstOf(this)) {
    // The caret has to be on the child before the text goes in: a token moves the caret along only
    // when the caret is its own.
    if (d && d->Caret.Element == this) PutCaret(d, f, 1);
    f->InsertString(S, 1);
  }
}

void TMathMultiScriptsElement::InsertString(const String& S, int32_t CharPos) {
  TMathElement* p = Parent();
  if (!p) return;
  const int32_t i = NodeIndex();
  TMathElement* t = InsertAt(p, CharPos == 1 && ElementCount() > 0 ? i : i + 1, NewToken(S));
  Recalc(this);
  PutCaret(Document(), t, t->CharCount() + 1);
}

void TMathElement::InsertMath(const String& MathML, int32_t CharPos) {
  const String trimmed = rtl::TrimLeft(MathML);
  // Text without a leading tag is typed as it is, with its leading blanks.
  if (trimmed.empty() || trimmed[0] != u'<') {
    InsertString(MathML, CharPos);
    return;
  }
  // Built whole before the tree changes: a malformed fragment leaves the formula as it was.
  std::unique_ptr<TMathElement> box = CreateMathElement(trimmed);
  TMathDocument* d = Document();
  TMathElement* p = Parent();
  const String& tag = FTag;
  const bool container = tag == u"mrow" || tag == u"math" || tag == u"menclose" || tag == u"mtd";
  TMathElement* added = nullptr;
  TMathElement* into = nullptr;  // a row whose children the new row's were merged into
  if (CaretBefore() && CharPos == 1) {
    added = InsertAt(this, 0, std::move(box));
  } else if (CaretAfter() && CharPos == 2) {
    added = InsertAt(this, ElementCount(), std::move(box));
  } else if (container && (ElementCount() == 0 || !p || !p->IsSequence())) {
    // The children of a row are moved over one by one rather than nesting a row in a row. Extract
    // shifts the rest down, so the next one is again at index 0, and the emptied box is freed at
    // the end.
    if (tag == u"mrow" && box->FTag == u"mrow") {
      TMathElement* first = box->GetElement(0);
      while (box->ElementCount() > 0) {
        TMathElement* c = box->GetElement(0);
        box->Extract(c);
        AddNode(c);
      }
      into = this;
      added = first;
    } else {
      added = InsertAt(this, ElementCount(), std::move(box));
    }
  } else if (p && p->IsSequence()) {
    const int32_t i = NodeIndex();
    // The box goes beside this one and a token is not split: at "ab", position 3 puts it behind, 1
    // and 2 in front.
    added = InsertAt(p, CharPos > CharCount() ? i + 1 : i, std::move(box));
  } else {
    added = InsertAt(this, ElementCount(), std::move(box));
  }
  if (d) d->Recalc();
  if (!d) return;
  TMathElement* target = added ? added : into;
  if (!target) {
    d->CarettoEndOf(into);
    return;
  }
  // An empty slot in the new part, such as a blank numerator, takes the caret before anything
  // else.
  if (d->CarettoFirstPlaceholder(into ? into : target)) return;
  TMathElement* next = NextSib(target);
  if (target->Parent() && target->Parent()->IsSequence() && next)
    d->CarettoStartOf(next);
  else
    d->CarettoEndOf(into ? into : target);
}

// ---- Deleting ----

void TMathTextElement::DeleteChar(int32_t CharPos) {
  String t = Text();
  // Behind the last character the deletion passes to the next sibling: a token there loses its
  // first character, another box may become an empty row.
  if (CharPos > int32_t(t.size()) || CharPos < 1) {
    if (TMathElement* n = NextSib(this)) n->DeleteChar(1);
    return;
  }
  t.erase(size_t(CharPos - 1), 1);
  SetTokenText(this, t);
  TMathDocument* d = Document();
  if (t.empty()) {
    TMathElement* p = Parent();
    // In a sequence an emptied token can vanish. Elsewhere the child's index has a meaning, such
    // as base or script, so an empty row must hold the slot. Both calls free this object; only
    // locals may be used after them.
    if (p && p->IsSequence() && d) {
      d->DeleteElement(this);
      return;
    }
    ReplaceByEmptyRow(this);
  }
  if (d) d->Recalc();
}

void TMathTextElement::DeletePreviousChar(int32_t CharPos) {
  TMathDocument* d = Document();
  if (CharPos <= 1) {
    // From the start of a token the deletion becomes a forward one at the stop before. With "ab"
    // and "c" in a row, going back from (c,1) gives (ab,2), and DeleteChar(2) removes the b.
    TMathElement* e = nullptr;
    int32_t pos = CharPos;
    GetPreviousCaretPos(e, pos);
    if (e) e->DeleteChar(pos);
    return;
  }
  String t = Text();
  // In "abc" at position 3, at is 2, index 1 is erased, "ac" remains and the caret goes to 2.
  const int32_t at = std::min(CharPos - 1, int32_t(t.size()));
  if (at < 1) return;
  t.erase(size_t(at - 1), 1);
  SetTokenText(this, t);
  if (d && d->Caret.Element == this) d->Caret.CharPos = at;
  if (t.empty()) {
    TMathElement* p = Parent();
    if (p && p->IsSequence() && d) {
      // Fetched before DeleteElement frees this token and its sibling links with it.
      TMathElement* prev = PrevSib(this);
      d->DeleteElement(this);
      if (prev) d->CarettoEndOf(prev);
      return;
    }
    ReplaceByEmptyRow(this);
  }
  if (d) d->Recalc();
}

void TMathMrowElement::DeleteChar(int32_t CharPos) {
  if (CharPos == 1 && CaretBefore()) {
    ReplaceByEmptyRow(FirstOf(this));
    Recalc(this);
    return;
  }
  TMathElement::DeleteChar(CharPos);
}

void TMathMrowElement::DeletePreviousChar(int32_t CharPos) {
  if (CharPos == 2 && CaretAfter()) {
    TMathElement* last = LastOf(this);
    TMathDocument* d = Document();
    // Deleting backward takes two steps: a box first becomes an empty row, and the next deletion
    // removes that row.
    if (last->FTag == u"mrow" && last->ElementCount() == 0) {
      if (d && d->CaretInside(last)) d->Caret.Element = nullptr;
      Extract(last);
      delete last;
    } else {
      ReplaceByEmptyRow(last);
    }
    Recalc(this);
    // A row that lost its last child takes the caret itself, since there is no child to put it
    // behind.
    if (ElementCount() == 0) PutCaret(d, this, 1);
    else if (d) d->CarettoEndOf(LastOf(this));
    return;
  }
  TMathElement::DeletePreviousChar(CharPos);
}

void TMathElement::DeleteChar(int32_t CharPos) {
  TMathElement* p = Parent();
  if (!p || !p->IsSequence()) return;
  if (CharPos == 1) {
    ReplaceByEmptyRow(this);
  } else if (TMathElement* n = NextSib(this)) {
    ReplaceByEmptyRow(n);
  } else {
    return;
  }
  // Laid out through the parent, because this box may have been freed just above.
  Recalc(p);
}

void TMathElement::DeletePreviousChar(int32_t CharPos) {
  TMathElement* p = Parent();
  // Acts only from the stop before the box; the box in front becomes an empty row, and with none
  // in front nothing changes.
  if (!p || !p->IsSequence() || CharPos != 1 || !CaretBefore()) return;
  if (TMathElement* prev = PrevSib(this)) {
    ReplaceByEmptyRow(prev);
    Recalc(p);
  }
}

}  // namespace qv
