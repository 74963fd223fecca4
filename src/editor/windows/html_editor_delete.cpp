// THtmlEditor: deleting. The selection, one character forward (Delete) and backward
// (Backspace), the previous word and a whole element. An emptied line keeps a placeholder (one
// no-break space), emptied inline wrappers and list items go, table structure is never cut
// apart, and with change tracking the deleted content stays inside "_deleted" spans. The walks
// are iterative, and the elements between the ends of a selection leave their parents in runs,
// so that a selection over many elements costs one pass.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "editor/caret_runs.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

namespace {

constexpr char16_t kPlaceholder = u'\u00A0';

bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

bool IsWrapper(TElement* E) {
  return E && !E->IsText() && TagIn(E->Tag(), {u"a", u"span", u"b", u"i", u"u", u"s", u"font"});
}

bool IsTableStructure(TElement* E) {
  return E && !E->IsText() && TagIn(E->Tag(), {u"td", u"th", u"tr", u"tbody", u"tfoot", u"thead", u"col", u"colgroup"});
}

bool IsTable(TElement* E) {
  return E && !E->IsText() && (rtl::SameText(E->Tag(), u"table") || E->DisplayOf() == dsTable || E->DisplayOf() == dsInlineTable);
}

bool IsInlineLevel(TElement* E) {
  const TDisplayStyle d = E->DisplayOf();
  return d == dsInline || d == dsInlineBlock;
}

TElement* CellOf(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (!e->IsText() && TagIn(e->Tag(), {u"td", u"th"})) return e;
  return nullptr;
}

// The nearest cell, row or table around E: what a join never crosses.
TElement* TableBoundaryOf(TElement* E) {
  for (TElement* e = E ? E->GetParent() : nullptr; e; e = e->GetParent())
    if (TagIn(e->Tag(), {u"td", u"th", u"tr", u"table"})) return e;
  return nullptr;
}

// The element that follows E's subtree in document order.
TElement* AfterSubtree(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (TElement* n = e->Next()) return n;
  return nullptr;
}

TTextElement* AsText(TElement* E) { return E && E->IsText() && !E->IsLineBreak() ? static_cast<TTextElement*>(E) : nullptr; }

bool InTemplate(TElement* E) { return E && E->UpTo(u"xtemplate"); }

bool HasClassOn(TElement* E, const char16_t* Class) { return E && !E->IsText() && E->HasClass(Class); }

// The caret position after the last character of a line element.
int32_t EndPosOf(TElement* E) {
  if (auto* t = AsText(E)) return t->LastChar() + 1;
  return 2;
}

// What the list-aware removal of E takes away: an item that is the only one of its list takes
// the list with it, and so on upward.
TElement* RemovalTarget(TElement* E) {
  TElement* t = E;
  for (TElement* list = t->GetParent(); list && list->GetParent(); list = t->GetParent()) {
    int32_t items = 0;
    const bool plain = TagIn(list->Tag(), {u"ol", u"ul"}) && rtl::SameText(t->Tag(), u"li");
    const bool definitions = rtl::SameText(list->Tag(), u"dl") && TagIn(t->Tag(), {u"dt", u"dd"});
    if (!plain && !definitions) break;
    for (int32_t i = 0; i < list->ChildCount(); ++i)
      if (plain ? rtl::SameText(list->GetChild(i)->Tag(), u"li") : TagIn(list->GetChild(i)->Tag(), {u"dt", u"dd"}))
        ++items;
    if (items != 1) break;
    t = list;
  }
  return t;
}

// With change tracking: the Count characters of T from position From join a "_deleted" span
// that stands right beside T (before it at T's start, after it at T's end) and begins or ends
// with text, so that deleting key after key grows one span. False when there is none.
bool MergeIntoDeletedNeighbour(TTextElement* T, int32_t From, int32_t Count) {
  const String c = T->Content();
  const size_t at = size_t(From - 1);
  if (From < 1 || Count < 1 || at + size_t(Count) > c.size() || size_t(Count) == c.size()) return false;
  const String chars = c.substr(at, size_t(Count));
  if (at == 0) {
    TElement* s = T->Previous();
    if (!HasClassOn(s, u"_deleted") || s->ChildCount() == 0) return false;
    TTextElement* last = AsText(s->GetChild(s->ChildCount() - 1));
    if (!last) return false;
    last->SetContent(last->Content() + chars);
    T->SetContent(c.substr(size_t(Count)));
    return true;
  }
  if (at + size_t(Count) == c.size()) {
    TElement* s = T->Next();
    if (!HasClassOn(s, u"_deleted") || s->ChildCount() == 0) return false;
    TTextElement* first = AsText(s->GetChild(0));
    if (!first) return false;
    first->SetContent(chars + first->Content());
    T->SetContent(c.substr(0, at));
    return true;
  }
  return false;
}

}  // namespace

// ---- Small steps shared by the deleting operations ----

void THtmlEditor::DeleteElement(TElement* E) { qv::DeleteElement(E); }

void THtmlEditor::DissolveWrappersAbove(TElement* E) {
  // Single-child wrappers above E give their place to their child, up to the first block or
  // the first node holding more than one child.
  TElement* child = E;
  for (TElement* w = E ? E->GetParent() : nullptr; IsWrapper(w) && w->ChildCount() < 2 && w->GetParent();) {
    TElement* parent = w->GetParent();
    MoveChildren(w, 0, parent, w);
    RefreshContainers(child);
    if (ShiftElement == w) ShiftElement = nullptr;
    if (DesignerElement == w) DesignerElement = nullptr;
    qv::DeleteElement(w);
    w = parent;
  }
}

void THtmlEditor::CaretOutOfStale() {
  if (fCurrent && !IsLive(fCurrent)) fCurrent = nullptr;
  if (fCurrent && IsInsideDeleted(fCurrent)) {
    // The caret stands outside deleted content: on the next line element that may be edited.
    TElement* e = fCurrent;
    while (e && (IsInsideDeleted(e) || !e->IsLineElement())) e = e->NextLineElement();
    if (e) {
      fCurrent = e;
      Caret.CurrentChar = e->IsText() ? std::max(1, static_cast<TTextElement*>(e)->FirstChar()) : 0;
    }
  }
}

void THtmlEditor::RemoveSiblingRuns(const std::vector<TElement*>& Doomed) {
  // Neighbouring siblings leave their parent together: one rebuild of the child list for the
  // run instead of a search and a shift for each.
  size_t i = 0;
  while (i < Doomed.size()) {
    TElement* first = Doomed[i];
    TElement* parent = first->GetParent();
    size_t j = i + 1;
    while (j < Doomed.size() && Doomed[j]->GetParent() == parent && Doomed[j - 1]->Next() == Doomed[j]) ++j;
    if (!parent) {
      i = j;
      continue;
    }
    if (j - i == 1) {
      qv::DeleteElement(first);
    } else {
      const int32_t from = IndexInParent(parent, first);
      TElement* bin = NewEditorElement(parent, u"div");
      parent->InsertAfter(Doomed[j - 1], bin);
      MoveChildren(parent, from, bin, nullptr, from + int32_t(j - i));
      qv::DeleteElement(bin);
    }
    i = j;
  }
}

// ---- The selection ----

void THtmlEditor::DeleteSelection(bool DeleteEmptyElements, bool AddtoHistory, bool DoRefresh) {
  THtDocument* d = Doc();
  TDocSelection* sel = Selection();
  if (!d || !sel || sel->Empty() || !d->BodyElement) return;
  TElement* body = d->BodyElement;
  FreeSelectionToolbars();
  if (sel->Inverted()) sel->Invert();

  // The whole document.
  if (sel->AllSelected()) {
    if (AddtoHistory) DocChanged(body, eopOther, true);
    fCurrent = nullptr;
    ShiftElement = nullptr;
    sel->Clear();
    if (TrackChanges) {
      TElement* div = NewEditorElement(body, u"div");
      body->InsertAfter(nullptr, div);
      MoveChildren(body, 1, div, nullptr);
      div->SetAttribute(u"class", u"_deleted");
      div->SetAttribute(u"title", ChangeTitle());
      RefreshContainers(div);
    } else {
      body->SetInnerHTML(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
      RefreshContainers(body);
    }
    d->MarkNeedsReindex();
    Refresh(true);
    CaretStart();
    CaretOutOfStale();
    SetModified(true);
    if (AfterChange) AfterChange(this);
    return;
  }

  TElement* formerStart = sel->StartElement();
  sel->ShrinktoText();
  if (sel->Empty()) {
    // Nothing to delete: the document stands as laid out, only the selection goes.
    fCurrent = nullptr;
    sel->Clear();
    if (d->NeedsLayout() || d->NeedsRestyle() || d->NeedsReindex())
      Refresh(true);
    else
      Repaint();
    if (IsLive(formerStart)) CarettoStartof(formerStart);
    return;
  }

  TElement* S = sel->RealStartElement();
  TElement* L = sel->RealEndElement();
  const int32_t sp = sel->RealStartPos(), ep = sel->RealEndPos();
  // Nothing is recorded for a deletion that changes nothing: a cell selection that does not
  // cover its table, or a text that may not be edited.
  TElement* table = nullptr;
  if (sel->CellMode && CellOf(S)) {
    table = sel->SelectedTable();
    if (!table || !sel->FullSelected(table)) return;
  } else if (S == L && AsText(S) && (!CanEditElement(S) || InTemplate(S))) {
    return;
  }

  ShiftElement = nullptr;
  TElement* recorded = sel->TopElement();
  if (AddtoHistory) DocChanged(recorded, eopOther, true);
  const bool lFull = sel->FullSelected(L) || L->IsReplacedElement();
  TElement* topCell = sel->TopCell();

  if (table) {
    TElement* after = AfterSubtree(table);
    if (after && sel->InSelection(after) && after != L) {
      sel->SetStartElement(after);
      sel->StartPos = 0;
      S = after;
    } else {
      sel->Clear();
    }
    RemoveElement(table);
    if (sel->Empty()) {
      DoAfterChange(DoRefresh);
      CaretOutOfStale();
      return;
    }
  }

  // One text.
  if (S == L && AsText(S)) {
    auto* t = static_cast<TTextElement*>(S);
    if (!CanEditElement(S) || InTemplate(S)) return;
    const bool added = IsInsideAdded(S);
    if (TrackChanges && !added && sel->FullSelected(S)) {
      sel->Clear();
      MoveCaretOutOf(S);
      MarkDeleted(S);
    } else if (TrackChanges && !added) {
      sel->Clear();
      DeleteRangeInText(t, sp, ep);
    } else {
      const String c = t->Content();
      const size_t from = size_t(std::clamp<int32_t>(sp, 1, int32_t(c.size()) + 1) - 1);
      const size_t to = std::max(from, size_t(std::clamp<int32_t>(ep, 1, int32_t(c.size()) + 1) - 1));
      String rest = c.substr(0, from) + c.substr(to);
      // Where the deletion brings two blanks together, the second stays drawn as a no-break
      // space (as when Delete takes a character between two blanks): "one | three" keeps both.
      if (from > 0 && from < rest.size() && (rest[from - 1] == u' ' || rest[from - 1] == kPlaceholder) &&
          rest[from] == u' ')
        rest[from] = kPlaceholder;
      bool placeholder = false;
      if (rest.empty()) {
        TElement* block = NearestBlockOf(S);
        t->SetContent(rest);
        const bool alone = !S->NextLineElement() && !S->PreviousLineElement();
        if (alone || (block && IsEmptyBlock(block)) || !DeleteEmptyElements) {
          rest = String(1, kPlaceholder);
          placeholder = true;
        }
      }
      t->SetContent(rest);
      if (rest.empty()) {
        // An emptied text goes, and an inline parent or list item it leaves empty with it.
        TElement* parent = S->GetParent();
        const bool parentGoes = parent && parent != body && parent->GetParent() &&
                                (((IsInlineLevel(parent) || rtl::SameText(parent->Tag(), u"a")) && IsEmptyInline(parent)) ||
                                 (rtl::SameText(parent->Tag(), u"li") && IsEmptyBlock(parent)));
        if (parentGoes && AddtoHistory) {
          // The snapshot is widened to what the parent's removal reaches, taken of the text as
          // it was.
          TElement* top = RemovalTarget(parent);
          while (top->GetParent() && top->GetParent() != body && IsInlineLevel(top->GetParent()) &&
                 top->GetParent()->ChildCount() == 1)
            top = top->GetParent();
          if (top->GetParent()) {
            t->SetContent(c);
            History->DeleteLastState();
            DocChanged(top->GetParent(), eopOther, true);
            t->SetContent(rest);
          }
        }
        sel->Clear();
        RemoveElementMoveCaret(S);
        if (parentGoes && IsLive(parent)) DeleteElement(parent, false, false);
      } else {
        if (fCurrent == S) Caret.CurrentChar = placeholder ? 1 : int32_t(from) + 1;
        TElement* wrapper = S->GetParent();
        const bool dissolve = placeholder && IsWrapper(wrapper) && wrapper->ChildCount() < 2;
        if (placeholder) DissolveWrappersAbove(S);
        sel->Clear();
        if (dissolve)
          Refresh(true);
        else
          RelayoutAfterEdit(S);
        SetModified(true);
        CaretOutOfStale();
        if (AfterChange) AfterChange(this);
        return;
      }
    }
    sel->Clear();
    Refresh(false);
    DoAfterChange(DoRefresh);
    CaretOutOfStale();
    return;
  }

  // Several elements. The selection goes first: what follows removes what it points at.
  sel->Clear();
  fCurrent = nullptr;
  bool handleL = true;
  TElement* walkFrom = S;  // the element whose successors the middle walk starts at
  if (AsText(S) && sp <= std::max(1, static_cast<TTextElement*>(S)->FirstVisibleChar())) {
    // S is wholly selected: climb while the parent is wholly selected too.
    std::unordered_set<TElement*> aboveL;
    for (TElement* e = L; e; e = e->GetParent()) aboveL.insert(e);
    TElement* T = S;
    for (TElement* p = T->GetParent(); p && p != body && !IsTableStructure(p) && !aboveL.count(p) && !IsTable(p);
         p = p->GetParent()) {
      // The parent is wholly selected when L lies after its subtree.
      TElement* last = DeepestLast(p);
      if (last->Index >= L->Index) break;
      T = p;
    }
    walkFrom = nullptr;
    TElement* afterT = AfterSubtree(T);
    if (TrackChanges) {
      MarkDeleted(T);
      walkFrom = T;
    } else if (T->IsText()) {
      TElement* block = NearestBlockOf(T);
      if (!block || !rtl::SameText(block->Tag(), u"li") || rtl::Trim(block->InnerText()) != rtl::Trim(T->Content())) {
        RemoveElementMoveCaret(T);
      } else {
        if (InSubtree(L, block)) handleL = false;
        afterT = AfterSubtree(block);
        RemoveElement(block);
      }
    } else {
      DeleteElement(T, false, false);
    }
    if (!walkFrom) walkFrom = afterT;
  } else if (AsText(S)) {
    auto* t = static_cast<TTextElement*>(S);
    if (TrackChanges)
      DeleteRangeInText(t, sp, int32_t(t->Content().size()) + 1);
    else
      t->SetContent(t->Content().substr(0, size_t(std::clamp<int32_t>(sp, 1, int32_t(t->Content().size()) + 1) - 1)));
    if (!t->Content().empty()) {
      fCurrent = t;
      Caret.CurrentChar = int32_t(t->Content().size()) + 1;
    }
  }
  const bool lLive = handleL && IsLive(L);
  if (lLive && AsText(L)) {
    auto* t = static_cast<TTextElement*>(L);
    const int32_t cut = std::clamp<int32_t>(ep, 1, int32_t(t->Content().size()) + 1);
    if (TrackChanges) {
      TElement* keep = fCurrent;
      DeleteRangeInText(t, 1, cut);
      if (keep) fCurrent = keep;
    } else {
      t->SetContent(t->Content().substr(size_t(cut - 1)));
    }
    if (!fCurrent && !t->Content().empty()) {
      Refresh(false);
      fCurrent = t;
      Caret.CurrentChar = std::max(1, t->FirstVisibleChar());
    }
  }
  if (!fCurrent && lLive) {
    if (TElement* n = L->NextLineElement()) {
      fCurrent = n;
      Caret.CurrentChar = L->IsText() && L->Content().empty() ? 0 : 1;
    }
  }
  // The elements between the two ends: every one that is not an ancestor of L and not table
  // structure; a cell's only text keeps a placeholder.
  if (lLive && walkFrom) {
    std::unordered_set<TElement*> aboveL;
    for (TElement* e = L; e; e = e->GetParent()) aboveL.insert(e);
    std::vector<TElement*> doomed;
    TElement* e = walkFrom == S && IsLive(S) ? S->NextElement() : walkFrom;
    if (walkFrom != S && TrackChanges) e = AfterSubtree(walkFrom);
    while (e && e != L) {
      if (aboveL.count(e) || IsTableStructure(e)) {
        e = e->NextElement();
        continue;
      }
      TElement* parent = e->GetParent();
      if (e->IsText() && parent && TagIn(parent->Tag(), {u"td", u"th"}) && parent->ChildCount() == 1) {
        e->SetContent(String(1, kPlaceholder));
        e = e->NextElement();
        continue;
      }
      TElement* next = AfterSubtree(e);
      if (fCurrent && InSubtree(fCurrent, e)) MoveCaretOutOf(e);
      doomed.push_back(e);
      e = next;
    }
    if (TrackChanges) {
      for (TElement* x : doomed) MarkDeleted(x);
    } else {
      for (TElement* x : doomed) {
        if (ShiftElement && InSubtree(ShiftElement, x)) ShiftElement = nullptr;
        if (DesignerElement && InSubtree(DesignerElement, x)) DesignerElement = nullptr;
        if (fSelectedImage && InSubtree(fSelectedImage, x)) fSelectedImage = nullptr;
      }
      RemoveSiblingRuns(doomed);
    }
    d->MarkNeedsReindex();
  }
  // A wholly selected end goes with the branch that holds only it.
  if (lLive && IsLive(L) && lFull && !AsTableCell(L)) {
    // The climb stays inside the element recorded for undo.
    TElement* n = L;
    while (n->GetParent() && n->GetParent() != body && n->GetParent() != recorded && n->GetParent()->ChildCount() == 1 &&
           !TagIn(n->GetParent()->Tag(), {u"td", u"th", u"tr"}))
      n = n->GetParent();
    MoveCaretOutOf(n);
    if (TrackChanges)
      MarkDeleted(L);
    else if (IsBlockLevelElement(n))
      RemoveElement(n);
    else
      RemoveElementMoveCaret(n);
  }
  sel->Clear();
  if (IsLive(topCell) && IsEmptyBlock(topCell)) AddCaretPlaceholder(topCell);
  Refresh(false);
  CaretOutOfStale();
  DoAfterChange(DoRefresh);
  CaretOutOfStale();
}

// ---- A whole element ----

void THtmlEditor::DeleteElement(TElement* E, bool AddHistory, bool CaretForward) {
  if (!IsLive(E) || !E->GetParent()) return;
  TElement* body = Doc()->BodyElement;
  // A parent left around nothing goes instead, climbing as far as that holds.
  while (E->GetParent() && E->GetParent() != body && E->GetParent()->GetParent() && !E->GetParent()->IsText() &&
         IsInlineLevel(E->GetParent()) && E->GetParent()->ChildCount() == 1)
    E = E->GetParent();
  TElement* parent = E->GetParent();
  const int32_t at = IndexInParent(parent, E);
  const bool block = IsBlockLevelElement(E);
  if (AddHistory) DocChanged(parent, eopOther, true);
  const bool heldCaret = fCurrent && InSubtree(fCurrent, E);
  if (heldCaret) {
    TElement* block = NearestBlockOf(E);
    TElement* next = DeepestLast(E)->NextLineElement();
    if (next && InSubtree(next, E)) next = nullptr;
    if (next) {
      fCurrent = next;
      Caret.CurrentChar = next->IsText() ? std::max(1, static_cast<TTextElement*>(next)->FirstVisibleChar()) : 0;
      if (!CaretForward && NearestBlockOf(next) != block) {
        TElement* prev = E->PreviousLineElement();
        if (prev && !InSubtree(prev, E) && (NearestBlockOf(prev) == block || (block && InSubtree(prev, block)))) {
          fCurrent = prev;
          Caret.CurrentChar = EndPosOf(prev);
        }
      }
    } else {
      TElement* prev = E->PreviousLineElement();
      fCurrent = prev && !InSubtree(prev, E) ? prev : nullptr;
      if (fCurrent) Caret.CurrentChar = EndPosOf(prev);
    }
  }
  MoveCaretOutOf(E);
  if (ShiftElement && InSubtree(ShiftElement, E)) ShiftElement = nullptr;
  if (DesignerElement && InSubtree(DesignerElement, E)) DesignerElement = nullptr;
  if (fSelectedImage && InSubtree(fSelectedImage, E)) fSelectedImage = nullptr;
  qv::DeleteElement(E);
  SetModified(true);
  if (rtl::SameText(parent->Tag(), u"li") && parent->GetParent() && IsEmptyBlock(parent)) {
    if (AddHistory)
      if (TElement* top = RemovalTarget(parent)->GetParent()) DocChanged(top, eopOther, true);
    RemoveElement(parent);
    if (Doc()) Doc()->MarkNeedsReindex();
    Refresh(true);
    return;
  }
  if (heldCaret && TagIn(parent->Tag(), {u"td", u"th"}) && IsEmptyBlock(parent)) AddCaretPlaceholder(parent);
  if (Doc()) Doc()->MarkNeedsReindex();
  RelayoutAfterRemoval(parent, at, block);
}

// ---- One character forward ----

void THtmlEditor::DeleteChar(TElement* E, int32_t Char) {
  THtDocument* d = Doc();
  if (!d || !IsLive(E) || !E->GetParent()) return;
  TElement* body = d->BodyElement;
  auto* t = AsText(E);
  if (!CanEditElement(E)) {
    // Deleted text at its end may still join what follows, when that is live.
    TElement* n = E->NextLineElement();
    if (!(t && IsInsideDeleted(E) && Char > t->LastVisibleChar() && n && !IsInsideDeleted(n))) return;
  }
  // Footnotes go whole.
  for (TElement* f : {E->GetParent(), E->GetParent()->GetParent()})
    if (HasClassOn(f, u"footnote") && f->GetParent()) {
      DeleteNodeWithCaret(f);
      if (AfterChange) AfterChange(this);
      return;
    }
  // Template variables go whole, from their first position only.
  if (TElement* var = AsElement(E->UpTo(u"xtemplate"))) {
    if (Char != 1 || !var->GetParent()) return;
    DocChanged(var->GetParent(), eopOther, true);
    const bool held = fCurrent && InSubtree(fCurrent, var);
    TElement* prev = var->PreviousLineElement();
    if (TrackChanges) {
      MoveCaretOutOf(var);
      MarkDeleted(var);
    } else {
      RemoveElementMoveCaret(var);
    }
    if (held && prev && IsLive(prev)) {
      fCurrent = prev;
      Caret.CurrentChar = EndPosOf(prev);
    }
    Refresh(true);
    return;
  }
  if (E->IsLineBreak()) {
    DeleteElement(E, true, true);
    return;
  }
  if (!t) {
    if (Char <= 1) DeleteElement(E, true, true);
    return;
  }

  // Runs that reach past the text were laid out for an earlier text (an edit that did not lay
  // the document out again): the positions below are read from fresh runs.
  if (t->LastVisibleChar() > int32_t(t->Content().size())) {
    Refresh(false);
    if (!IsLive(E)) return;
  }
  const int32_t firstVisible = std::max(1, t->FirstVisibleChar());
  const int32_t lastVisible = t->LastVisibleChar();
  const int32_t visibleLength = t->VisibleLength();
  const bool placeholderOnly = t->Content() == String(1, kPlaceholder);
  const bool inside = Char >= firstVisible && Char <= lastVisible && lastVisible > 0;
  TElement* nextLine = E->NextLineElement();

  if (inside && (visibleLength > 1 || !placeholderOnly || nextLine)) {
    if (visibleLength <= 1 && IsBlankText(E)) {
      DeleteElement(E, true, true);
      return;
    }
    const int32_t recorded = History->Count();
    DocChanged(E->GetParent(), visibleLength > 1 ? eopBackspace : eopOther, true);
    if (TrackChanges && !IsInsideAdded(E)) {
      const String c = t->Content();
      const size_t at = size_t(Char - 1);
      const int32_t n = at + 1 < c.size() && ((IsHighSurrogate(c[at]) && IsLowSurrogate(c[at + 1])) ||
                                              (c[at] == u'\r' && c[at + 1] == u'\n'))
                            ? 2
                            : 1;
      const bool held = fCurrent == E;
      if (MergeIntoDeletedNeighbour(t, Char, n)) {
        if (held) Caret.CurrentChar = Char;
      } else {
        DeleteRangeInText(t, Char, Char + n);
        if (held && IsLive(fCurrent) && fCurrent != E) Caret.CurrentChar = 1;
      }
      Refresh(false);
      DoAfterChange(false);
      Repaint();
      return;
    }
    const String original = t->Content();
    String v = t->VisibleText();
    int32_t idx = std::max(1, VisibleCaretIndex(t, Char));
    if (fCurrent == E) Caret.CurrentChar -= Char - idx;
    if (idx > int32_t(v.size())) idx = int32_t(v.size());
    const size_t at = size_t(idx - 1);
    // Two characters go only for a pair that is one character: a surrogate pair or CR LF.
    size_t n = 1;
    if (at + 1 < v.size() && ((IsHighSurrogate(v[at]) && IsLowSurrogate(v[at + 1])) || (v[at] == u'\r' && v[at + 1] == u'\n')))
      n = 2;
    v.erase(at, n);
    if (at < v.size() && v[at] == u' ') v[at] = kPlaceholder;
    if (v.empty() && !nextLine) v = String(1, kPlaceholder);
    // The caret stays within the shortened text.
    if (fCurrent == E) Caret.CurrentChar = std::clamp(Caret.CurrentChar, 1, int32_t(v.size()) + 1);
    if (!v.empty()) {
      t->SetAndPrepareContent(v);
      RelayoutAfterEdit(E);
      DoAfterChange(false);
      Repaint();
      return;
    }
    // The text is emptied.
    t->SetContent(v);
    TElement* block = NearestBlockOf(E);
    TElement* prev = E->Previous();
    if (prev && prev->IsText() && block && !IsTableStructure(block)) {
      RemoveElementMoveCaret(E);
      if (IsLive(prev)) {
        fCurrent = prev;
        Caret.CurrentChar = EndPosOf(prev);
      }
      d->MarkNeedsReindex();
      Refresh(false);
      DoAfterChange(false);
      Repaint();
      return;
    }
    // The snapshot taken covers only E's parent: what goes now reaches further up. It is taken
    // again of the text as it was.
    auto widenSnapshot = [&](TElement* Top) {
      if (!Top) return;
      t->SetContent(original);
      // A snapshot that merged into the typing before it is not this step's to drop.
      if (History->Count() > recorded) History->DeleteLastState();
      DocChanged(Top, eopOther, true);
      t->SetContent(v);
    };
    if (!nextLine || !block || IsTableStructure(block) || block == body) {
      widenSnapshot(block ? block : E->GetParent());
      t->SetContent(String(1, kPlaceholder));
      DissolveWrappersAbove(E);
      if (fCurrent == E) Caret.CurrentChar = 1;
      RelayoutAfterEdit(E);
    } else if (IsEmptyBlock(block) && block->GetParent()) {
      widenSnapshot(block->GetParent());
      // Lays out the place the block left.
      DeleteElement(block, false, true);
    } else {
      widenSnapshot(block->GetParent() ? block->GetParent() : block);
      DeleteElement(E, false, true);
    }
    DoAfterChange(false);
    Repaint();
    return;
  }

  // At the end of the text (or on a lone placeholder of the last line): join what follows.
  const bool atEnd = Char > lastVisible || (placeholderOnly && !nextLine);
  if (!atEnd) return;
  // The caret put back after a join stands at most at the end of the text.
  Char = std::min(Char, int32_t(t->Content().size()) + 1);
  TElement* boundary = TableBoundaryOf(E);
  TElement* block = NearestBlockOf(E);
  for (TElement* n = E->NextElement(); n;) {
    if (boundary && !InSubtree(n, boundary)) return;
    if (!n->Tag().empty() && n->Tag()[0] == u'!') {
      n = AfterSubtree(n);
      continue;
    }
    if (HasClassOn(n, u"footnote")) {
      DeleteNodeWithCaret(n);
      if (AfterChange) AfterChange(this);
      return;
    }
    if (n->IsLineBreak()) {
      DocChanged(n->GetParent(), eopOther, true);
      RemoveElementMoveCaret(n);
      if (fCurrent == nullptr) {
        fCurrent = E;
        Caret.CurrentChar = Char;
      }
      Refresh(false);
      DoAfterChange(false);
      Repaint();
      return;
    }
    if (n->IsText()) {
      auto* nt = static_cast<TTextElement*>(n);
      if (nt->Content().empty() || nt->VisibleLength() == 0) {
        TElement* after = AfterSubtree(n);
        DocChanged(n->GetParent(), eopOther, true);
        RemoveElementMoveCaret(n);
        n = after;
        continue;
      }
    }
    if (!n->IsText() && TagIn(n->Tag(), {u"ul", u"ol"})) {
      std::vector<TElement*> items;
      for (int32_t i = 0; i < n->ChildCount(); ++i)
        if (rtl::SameText(n->GetChild(i)->Tag(), u"li")) items.push_back(n->GetChild(i));
      TElement* ownList = block ? block->GetParent() : nullptr;
      const bool merge = items.size() > 1 && !IsEmptyBlock(items.front()) && block &&
                         rtl::SameText(block->Tag(), u"li") && ownList && rtl::SameText(ownList->Tag(), n->Tag());
      // The items may move into the caret's list: the snapshot then holds both lists.
      TElement* top = RemovalTarget(n)->CommonParentWith(E);
      if (top && ownList && merge && !InSubtree(ownList, top)) top = ownList->GetParent();
      if (items.empty()) {
        DocChanged(top ? top : body, eopOther, true);
        RemoveElementMoveCaret(n);
      } else if (IsEmptyBlock(items.front())) {
        DocChanged(RemovalTarget(items.front())->GetParent(), eopOther, true);
        RemoveElement(items.front());
      } else if (merge) {
        DocChanged(top ? top : body, eopOther, true);
        MoveChildren(n, 0, ownList, ownList->GetChild(ownList->ChildCount() - 1));
        RemoveElementMoveCaret(n);
      }
      // A list whose first item has content stays as it is.
      Refresh(true);
      DoAfterChange(false);
      return;
    }
    if (!n->IsText() && !n->Tag().empty() && !IsInlineLevel(n) && !IsTableStructure(n)) {
      // A table is never poured into a block: the key changes nothing before it.
      if (IsTable(n)) return;
      DocChanged(n->GetParent() ? n->GetParent() : body, eopOther, true);
      TElement* w = E;
      while (w->GetParent() && IsWrapper(w->GetParent()) && !rtl::SameText(w->GetParent()->Tag(), u"a") &&
             w->GetParent()->ChildCount() == 1)
        w = w->GetParent();
      if (InSubtree(w, n)) return;
      // A block whose content starts with a block of its own (a quote or a division holding
      // paragraphs) gives up that first block, so its first line joins the caret's line (its
      // whole block moved in would stand as a paragraph inside the paragraph); the containers
      // it leaves empty go.
      auto firstChild = [](TElement* B) {
        TElement* c = B->ChildCount() > 0 ? B->GetChild(0) : nullptr;
        while (c && IsBlankText(c)) c = c->Next();
        return c;
      };
      TElement* source = n;
      for (TElement* c = firstChild(source); c && !c->IsText() && IsBlockLevelElement(c) && !IsTableStructure(c) &&
                                             !IsTable(c) && !TagIn(c->Tag(), {u"ul", u"ol", u"dl"});
           c = firstChild(source))
        source = c;
      TElement* emptied = source != n ? source->GetParent() : nullptr;
      TElement* const stop = n->GetParent();
      const int32_t pos = Char;
      TElement* target = w->GetParent();
      // The place the join leaves: Source's, or that of the outermost container it empties.
      TElement* place = source->GetParent();
      int32_t at = place ? IndexInParent(place, source) : -1;
      if (JoinBlocks(source, target, w, false)) {
        while (emptied && emptied != stop && !firstChild(emptied)) {
          TElement* up = emptied->GetParent();
          place = up;
          at = up ? IndexInParent(up, emptied) : -1;
          RemoveElementMoveCaret(emptied);
          emptied = up;
        }
        if (IsLive(E)) {
          fCurrent = E;
          Caret.CurrentChar = pos;
        }
        CaretOutOfStale();
        RelayoutAfterJoin(target, place, at);
        DoAfterChange(false);
      }
      return;
    }
    if (!n->IsText() && IsInlineLevel(n) && IsEmptyInline(n) && !n->IsReplacedElement()) {
      TElement* after = AfterSubtree(n);
      DocChanged(n->GetParent(), eopOther, true);
      RemoveElementMoveCaret(n);
      n = after;
      continue;
    }
    if (!n->IsText() && n->ChildCount() > 0 && !n->GetChild(0)->IsText() && IsBlockLevelElement(n->GetChild(0)) &&
        !IsTableStructure(n->GetChild(0)) && !IsTable(n->GetChild(0)) && IsEmptyBlock(n->GetChild(0))) {
      DocChanged(n, eopOther, true);
      RemoveElementMoveCaret(n->GetChild(0));
      Refresh(true);
      DoAfterChange(false);
      return;
    }
    TElement* next = E->NextLineElement();
    if (!next || (boundary && !InSubtree(next, boundary))) return;
    if (NearestBlockOf(next) == block) {
      DeleteChar(next, next->IsText() ? std::max(1, static_cast<TTextElement*>(next)->FirstVisibleChar()) : 1);
      return;
    }
    // Inline content of another block comes up behind the caret's top inline node.
    TElement* top = E;
    while (top->GetParent() && top->GetParent() != block && IsInlineLevel(top->GetParent())) top = top->GetParent();
    TElement* source = next->GetParent();
    TElement* first = next;
    while (first->GetParent() && first->GetParent() != source) first = first->GetParent();
    while (source && source != body && IsInlineLevel(source) && source->GetParent()) {
      first = source;
      source = source->GetParent();
    }
    if (!source || InSubtree(top, first) || IsTableStructure(source)) return;
    // The snapshot holds both blocks and the source's parent, which may lose the source.
    TElement* holder = InSubtree(E, source) ? source : source->CommonParentWith(E);
    if (holder && block && InSubtree(holder, block)) holder = block;
    DocChanged(holder ? holder : body, eopOther, true);
    const int32_t from = IndexInParent(source, first);
    int32_t to = from;
    while (to < source->ChildCount() && !IsBlockLevelElement(source->GetChild(to))) ++to;
    TElement* target = top->GetParent();
    if (to > from && target) MoveChildren(source, from, target, top, to);
    TElement* place = source;
    int32_t at = from;
    if (source != body && source->GetParent() && IsEmptyBlock(source)) {
      place = source->GetParent();
      at = IndexInParent(place, source);
      RemoveElementMoveCaret(source);
    }
    if (IsLive(E)) {
      fCurrent = E;
      Caret.CurrentChar = Char;
    }
    RelayoutAfterJoin(target, place, at);
    DoAfterChange(false);
    return;
  }
}

// ---- One character backward ----

void THtmlEditor::DeletePreviousChar() {
  THtDocument* d = Doc();
  if (!d || !IsLive(fCurrent)) return;
  TElement* cur = fCurrent;
  auto* t = AsText(cur);
  const int32_t pos = Caret.CurrentChar;
  if (t && pos > std::max(1, t->FirstVisibleChar()) && CanEditElement(cur) && !InTemplate(cur)) {
    const String c = t->Content();
    if (c == String(1, kPlaceholder) && pos == 2) {
      CarettoElement(cur, 1, true, false);
      return;
    }
    const size_t at = size_t(std::clamp<int32_t>(pos - 1, 1, int32_t(c.size())) - 1);
    const size_t n = at > 0 && IsLowSurrogate(c[at]) && IsHighSurrogate(c[at - 1]) ? 2 : 1;
    const size_t from = at + 1 - n;
    // A text emptied with nothing after it dissolves the single-child wrappers above it (below,
    // outside tracked deletion): the snapshot then covers its block, which stays.
    TElement* recorded = cur->GetParent();
    if (c.size() == n && !cur->Next() && !(TrackChanges && !IsInsideAdded(cur)))
      if (TElement* b = NearestBlockOf(cur)) recorded = b;
    DocChanged(recorded, eopBackspace, true);
    if (TrackChanges && !IsInsideAdded(cur) && MergeIntoDeletedNeighbour(t, int32_t(from) + 1, int32_t(n))) {
      Caret.CurrentChar = int32_t(from) + 1;
      Refresh(false);
      DoAfterChange(false);
      Repaint();
      return;
    }
    if (TrackChanges && !IsInsideAdded(cur)) {
      TTextElement *left = nullptr, *rest = nullptr, *mid = nullptr, *right = nullptr;
      SplitTextAt(t, int32_t(from) + 1, left, rest);
      if (rest) SplitTextAt(rest, int32_t(n) + 1, mid, right);
      if (!mid) mid = rest;
      if (mid) MarkDeleted(mid);
      if (left && left != mid) {
        fCurrent = left;
        Caret.CurrentChar = int32_t(left->Content().size()) + 1;
      } else if (right && right != mid) {
        fCurrent = right;
        Caret.CurrentChar = 1;
      } else {
        fCurrent = cur;
        CaretOutOfStale();
      }
      Refresh(false);
      DoAfterChange(false);
      Repaint();
      return;
    }
    String v = c;
    v.erase(from, n);
    Caret.CurrentChar = int32_t(from) + 1;
    TElement* block = NearestBlockOf(cur);
    if (v.empty() && !cur->Next()) {
      v = String(1, kPlaceholder);
      Caret.CurrentChar = 1;
      t->SetContent(v);
      DissolveWrappersAbove(cur);
    }
    t->SetContent(v);
    if (!v.empty() && block && IsEmptyBlock(block)) {
      t->SetContent(String(1, kPlaceholder));
      Caret.CurrentChar = 1;
    }
    if (!t->Content().empty()) {
      RelayoutAfterEdit(cur);
      DoAfterChange(false);
      Repaint();
      return;
    }
    // The emptied text goes; the caret takes the run before it in its block, or the one after.
    TElement* prev = cur->PreviousLineElement();
    TElement* next = cur->NextLineElement();
    if (prev && !prev->IsLineBreak() && NearestBlockOf(prev) == block) {
      fCurrent = prev;
      Caret.CurrentChar = EndPosOf(prev);
    } else if (next && block && InSubtree(next, block)) {
      fCurrent = next;
      Caret.CurrentChar = next->IsText() ? std::max(1, static_cast<TTextElement*>(next)->FirstChar()) : 0;
    } else if (prev) {
      fCurrent = prev;
      Caret.CurrentChar = EndPosOf(prev);
    } else {
      fCurrent = nullptr;
    }
    RemoveElementMoveCaret(cur);
    DoAfterChange(true);
    if (!fCurrent) CaretStart();
    return;
  }
  if (!t && !cur->IsLineBreak() && !cur->IsLineElement()) return;
  if (!CanEditElement(cur) || InTemplate(cur)) return;

  // At the start of a text: the element before it.
  TElement* item = AsElement(cur->UpTo(u"li"));
  TElement* cell = CellOf(cur);
  if (item && CellOf(item) == cell && item->GetParent() && TagIn(item->GetParent()->Tag(), {u"ul", u"ol"})) {
    TElement* firstLine = item;
    while (firstLine && !firstLine->IsLineElement()) firstLine = firstLine->NextElement();
    TElement* list = item->GetParent();
    TElement* firstItem = nullptr;
    for (int32_t i = 0; i < list->ChildCount() && !firstItem; ++i)
      if (rtl::SameText(list->GetChild(i)->Tag(), u"li")) firstItem = list->GetChild(i);
    if (firstLine == cur && firstItem == item && list->GetParent()) {
      bool last = true;
      for (TElement* s = item->Next(); s && last; s = s->Next())
        if (rtl::SameText(s->Tag(), u"li")) last = false;
      // An item of a nested list goes out behind the item that holds its list.
      TElement* top = list->GetParent();
      if (last && rtl::SameText(top->Tag(), u"li") && top->GetParent()) top = top->GetParent();
      DocChanged(top, eopOther, true);
      if (last) {
        OutdentBlock(item);
      } else {
        // The item's children go in front of the list, the item goes.
        MoveChildren(item, 0, list->GetParent(), list->Previous());
        qv::DeleteElement(item);
      }
      Refresh(true);
      CaretOutOfStale();
      if (IsLive(cur)) CarettoElement(cur, 1, true, false);
      DoAfterChange(false);
      return;
    }
  }
  TElement* prevEl = cur->PreviousElement();
  while (prevEl && (InSubtree(cur, prevEl) || (!prevEl->IsText() && IsInlineLevel(prevEl) && !prevEl->IsReplacedElement())))
    prevEl = prevEl->PreviousElement();
  if (prevEl && rtl::SameText(prevEl->Tag(), u"hr") && CellOf(prevEl) == cell) {
    DeleteElement(prevEl, true, false);
    DoAfterChange(false);
    return;
  }
  if (CaretPrevious(true) && IsLive(fCurrent) && fCurrent != cur) {
    if (auto* p = AsText(fCurrent); p && p->Content() == String(1, kPlaceholder) && Caret.CurrentChar == 2) {
      p->SetContent(String());
      Caret.CurrentChar = 1;
    }
    DeleteChar(fCurrent, Caret.CurrentChar);
    return;
  }
  for (TElement* e = cur->PreviousElement(); e; e = e->PreviousElement())
    if (!e->IsText() && (rtl::SameText(e->Tag(), u"p") || rtl::SameText(e->Tag(), fDefaultParaTag)) &&
        !InSubtree(cur, e)) {
      DeleteElement(e, true, true);
      return;
    }
}

// ---- The previous word ----

void THtmlEditor::DeletePreviousWord() {
  if (!CurrentIsText() || !IsLive(fCurrent)) return;
  TDocSelection* sel = Selection();
  if (!sel) return;
  DisableCaret();
  TElement* end = fCurrent;
  const int32_t endPos = Caret.CurrentChar;
  CaretPreviousWord();
  if (CurrentIsText() && IsLive(fCurrent)) {
    sel->SetStartElement(fCurrent);
    sel->StartPos = Caret.CurrentChar;
    sel->SetEndElement(end);
    sel->EndPos = endPos;
    for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
      if (e->IsText()) static_cast<TTextElement*>(e)->GetSelectionRange();
      if (e == sel->RealEndElement()) break;
    }
    DeleteSelection(true, true, true);
  }
  EnableCaret();
}

}  // namespace qv
