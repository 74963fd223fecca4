// Snapshots, the undo and redo stacks, the change report every edit goes through, refreshing
// and saving.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "editor/windows/editor_history.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

// The first element after the body in document order; the document's "html" element counts as
// the body.
TElement* BodyOf(THtDocument* D) {
  if (!D) return nullptr;
  if (D->BodyElement) return D->BodyElement;
  for (TElement* e = D->NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"html") return e;
  return nullptr;
}

// The tagged elements after the body counted up to and including E; -1 when E is not among them.
int32_t TagIndexAfterBody(THtDocument* D, TElement* E) {
  TElement* body = BodyOf(D);
  if (!body || !E) return -1;
  int32_t n = 0;
  for (TElement* e = body->NextElement(); e; e = e->NextElement()) {
    if (!e->Tag().empty()) ++n;
    if (e == E) return e->Tag().empty() ? -1 : n;
  }
  return -1;
}

// The parser drops the white space a page begins with, but the body's own text may begin with
// it: what the parse dropped of Code's leading white space goes back before the body's first
// child (or into the text that opens it).
void KeepLeadingWhiteSpace(THtDocument* D, const String& Code) {
  size_t n = 0;
  while (n < Code.size() && (Code[n] == u' ' || Code[n] == u'\t' || Code[n] == u'\n' || Code[n] == u'\r' ||
                             Code[n] == u'\f'))
    ++n;
  TElement* body = BodyOf(D);
  if (n == 0 || !body) return;
  const String lead = Code.substr(0, n);
  TElement* first = body->ChildCount() > 0 ? body->GetChild(0) : nullptr;
  if (first && first->IsText() && !first->IsLineBreak()) {
    if (!first->Content().starts_with(lead)) first->SetContent(lead + first->Content());
    return;
  }
  TElement* t = static_cast<TElement*>(body->CreateChild(&TTextElement::ClassRef));
  t->SetContent(lead);
  body->InsertAfter(nullptr, t);
}

size_t BytesOf(const THtEditorState& S) { return S.ElementCode.size() * sizeof(char16_t); }

}  // namespace

THtEditorState::THtEditorState(THtmlEditor* Editor, TElement* Element) {
  THtDocument* d = Editor->Doc();
  TElement* current = Editor->Current();
  TDocSelection* sel = Editor->Selection();
  const bool selected = sel && !sel->Empty();
  // A caret at the selection's end element finds the place of that element once for both (each
  // place is a walk from the start of the document).
  if (current && selected && sel->RealEndElement() == current && current->Document == d &&
      !current->Flags.Contains(efDestroying)) {
    const int64_t line = current->AbsoluteLinePosition();
    const int32_t first = current->IsText() ? static_cast<TTextElement*>(current)->FirstVisibleChar() : 1;
    const int32_t end = current->IsText() ? static_cast<TTextElement*>(current)->VisibleCharIndex(sel->RealEndPos())
                                          : sel->RealEndPos();
    CaretPosition = int32_t(line + Editor->Caret.CurrentChar - first);
    SelectionEnd = int32_t(std::clamp<int64_t>(line + end, INT32_MIN, INT32_MAX));
    SelectionStart = sel->AbsoluteStart();
  } else {
    CaretPosition = current ? Editor->AbsoluteCaretPosition() : -1;
    if (selected) {
      SelectionStart = sel->AbsoluteStart();
      SelectionEnd = sel->AbsoluteEnd();
    }
  }
  if (current && current->IsText())
    CaretAtStart = static_cast<TTextElement*>(current)->FirstVisibleChar() >= Editor->Caret.CurrentChar;
  if (sel) CellMode = sel->CellMode;
  OffsetX = Editor->DocOffsetX();
  OffsetY = Editor->DocOffsetY();
  TagIndex = Element && Element != d ? TagIndexAfterBody(d, Element) : -1;
  CurrentTagIndex = current && !current->IsLineElement() ? current->AbsoluteTagIndex() : 0;
  if (!d) return;
  ElementCode = TagIndex == -1 ? d->InnerHTML() : Element->OuterHTML();
}

TElement* THtEditorStateStack::TargetOf(const THtEditorState& State) const {
  THtDocument* d = Editor->Doc();
  if (!d) return nullptr;
  if (State.TagIndex == -1) return d;
  TElement* body = BodyOf(d);
  if (!body) return nullptr;
  int32_t n = 0;
  for (TElement* e = body->NextElement(); e; e = e->NextElement())
    if (!e->Tag().empty() && ++n == State.TagIndex) return e;
  return nullptr;
}

void THtEditorStateStack::Append(std::unique_ptr<THtEditorState> S) {
  FBytes += BytesOf(*S);
  Stack.push_back(std::move(S));
  // The oldest go first; the newest stays even when it alone is over the text budget.
  size_t drop = 0;
  while (Stack.size() - drop > 1 &&
         (int32_t(Stack.size() - drop) > MaxHistoryDepth || FBytes > MaxBytes)) {
    FBytes -= BytesOf(*Stack[drop]);
    ++drop;
  }
  if (drop) Stack.erase(Stack.begin(), Stack.begin() + ptrdiff_t(drop));
}

std::unique_ptr<THtEditorState> THtEditorStateStack::TakeLast() {
  if (Stack.empty()) throw EHtmlEditorException(u"Pop from empty editor state stack");
  std::unique_ptr<THtEditorState> s = std::move(Stack.back());
  Stack.pop_back();
  FBytes -= BytesOf(*s);
  return s;
}

void THtEditorStateStack::Push(TElement* Element, THtEditorOperation Operation) {
  if (Editor->DisableHistory) return;
  if (Element) {
    const String& tag = Element->Tag();
    if (tag == u"tr" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot") {
      TElement* table = Element->GetParent();
      while (table && table->Tag() != u"table") table = table->GetParent();
      // A row outside any table is recorded as it is.
      if (table) Element = table;
    }
  }
  TElement* current = Editor->Current();
  if (Operation == eopTyping && !Stack.empty() && Stack.back()->Operation == eopTyping &&
      Stack.back()->TextElement && Stack.back()->TextElement == current)
    return;
  auto s = std::make_unique<THtEditorState>(Editor, Element);
  s->Operation = Operation;
  if ((Operation == eopTyping || Operation == eopBackspace) && current && current->IsText()) s->TextElement = current;
  Append(std::move(s));
}

void THtEditorStateStack::Pop(bool Repaint) {
  std::unique_ptr<THtEditorState> s = TakeLast();
  RestoreState(*s, true);
  s.reset();
  if (Repaint) Editor->Repaint();
  Editor->DocChanged(nullptr, eopOther, false);
  Editor->DisableCaret();
  if (TElement* c = Editor->Current()) Editor->ScrollIntoView(c);
  Editor->EnableCaret();
  Editor->UpdateCaret();
}

void THtEditorStateStack::DeleteLastState() {
  if (Editor->DisableHistory) return;
  TakeLast();
}

void THtEditorStateStack::Clear() {
  Stack.clear();
  FBytes = 0;
}

void THtEditorStateStack::ForgetTextElement(const TElement* E) {
  for (auto& s : Stack)
    if (s->TextElement == E) s->TextElement = nullptr;
}

void THtEditorStateStack::RestoreState(THtEditorState& State, bool SaveOpposite) {
  THtDocument* d = Editor->Doc();
  if (!d) return;
  TElement* target = TargetOf(State);
  if (SaveOpposite && target) {
    THtEditorStateStack* other = this == Editor->History.get() ? Editor->RedoHistory.get() : Editor->History.get();
    other->Push(target == d ? nullptr : target, eopOther);
  }
  Editor->SetCurrent(nullptr);
  if (TDocSelection* sel = d->Selection.get()) sel->Clear();
  if (target == d) {
    // The whole document is read again, with the editor's own sheet after the document's. An
    // "html" document's inner markup is read inside its own start and end tags, as at its first
    // reading (the start tag names the document again), so that the white space after the start
    // tag stays the document's content instead of being dropped before the first tag.
    // A document read in standards mode stays in it: the recorded markup has no doctype, which
    // the reading is given again.
    // A body of the document's own element stays the body: markup read on its own below makes
    // the document its own body when content stands beside the body element.
    const bool bodyChild = d->BodyElement && d->BodyElement != d && d->BodyElement->GetParent() == d;
    d->DeleteAllChildren();
    const bool root = d->Tag() == u"html";
    const String shell = root ? d->OuterHTML() : String();
    const size_t end = shell.rfind(u"</");
    const String doctype = d->QuirksMode() ? String() : String(u"<!DOCTYPE html>");
    auto readInShell = [&] {
      if (end != String::npos) d->SetTag(String());
      d->Parse(doctype + (end == String::npos ? State.ElementCode
                                              : shell.substr(0, end) + State.ElementCode + shell.substr(end)));
      // A fragment's code is parsed alone, and the parser drops the white space it begins with.
      if (end == String::npos) KeepLeadingWhiteSpace(d, State.ElementCode);
    };
    readInShell();
    // Inside the start and end tags the parser moves text that stands before the head (typed
    // into the white space there, say) into a body of its own. Such code is read alone, in the
    // document's own element, and kept when it reads back as recorded.
    if (end != String::npos && d->InnerHTML() != State.ElementCode) {
      const String tag = d->Tag();
      d->DeleteAllChildren();
      d->SetTag(String());
      d->Parse(doctype + State.ElementCode);
      d->SetTag(tag);
      if (bodyChild && d->BodyElement == d)
        for (int32_t k = 0; k < d->ChildCount(); ++k)
          if (TElement* c = d->GetChild(k); c->Tag() == u"body") {
            d->BodyElement = c;
            break;
          }
      if (d->InnerHTML() != State.ElementCode) {
        d->DeleteAllChildren();
        readInShell();
      }
    }
    if (Editor->Styles().Count() > 0) d->Styles.Parse(Editor->Styles().Text());
    Editor->Refresh(false);
  } else if (target) {
    // The element is read again in place: only what it holds changed, and only that part is
    // laid out again (a block among its siblings, inline content in the block around it).
    target->SetOuterHTML(State.ElementCode);
    TElement* parent = target->GetParent();
    if (parent && IsBlockLevelElement(target)) {
      // A first or last block's margins may join through the block around it, whose place then
      // moves too: the part laid out grows out to a block whose margin stays its own.
      TElement* block = target;
      while (parent->GetParent() && parent != d->BodyElement && parent->DisplayOf() == dsBlock) {
        const bool first = !SiblingOf(block, true), last = !SiblingOf(block, false);
        if (!(first && parent->CanCollapseMargin(0)) && !(last && parent->CanCollapseMargin(2))) break;
        block = parent;
        parent = parent->GetParent();
      }
      const int32_t i = IndexInParent(parent, block);
      Editor->RelayoutChildrenAt(parent, i, i);
    } else {
      Editor->RelayoutAfterEdit(target);
    }
  }
  Editor->Caret.SelectRight = State.CaretAtStart;
  Editor->SetAbsoluteCaretPosition(State.CaretPosition);
  if (TDocSelection* sel = d->Selection.get()) {
    sel->CellMode = State.CellMode;
    if (State.SelectionStart != State.SelectionEnd) {
      sel->SetAbsoluteStart(State.SelectionStart);
      sel->SetAbsoluteEnd(State.SelectionEnd);
    }
  }
}

// ---- The editor's side ----

void THtmlEditor::DocChanged(TElement* TopElement, THtEditorOperation AOperation, bool ClearRedo) {
  if (TopElement) History->Push(TopElement, AOperation);
  if (ClearRedo) RedoHistory->Clear();
  SetModified(true);
}

bool THtmlEditor::Selected() const {
  TDocSelection* s = Selection();
  return s && !s->Empty();
}

bool THtmlEditor::CanUndo() const { return History->Count() > 0; }

bool THtmlEditor::CanRedo() { return RedoHistory->Count() > 0 && !GetReadOnly(); }

void THtmlEditor::Undo() {
  if (CanUndo()) History->Pop(true);
}

void THtmlEditor::Redo() {
  if (CanRedo()) RedoHistory->Pop(true);
}

void THtmlEditor::Refresh(bool ARepaint) {
  THtDocument* d = Doc();
  if (!d) return;
  d->ResetCache();
  d->RecalcIndexes();
  d->CalcStyle(&d->Styles);
  d->Recalc();
  if (ARepaint) Repaint();
  UpdateCaret();
}

void THtmlEditor::SavetoFile(const String& FileName) {
  // Nothing is written without a document: the editor keeps its file name and its changes.
  THtDocument* d = Doc();
  if (!d) throw EHtmlEditorException(u"Document is not created");
  d->SavetoFile(FileName, Encoding);
  SetCurrentFile(FileName);
  SetModified(false);
  if (AfterSave) AfterSave(this);
}

TElement* THtmlEditor::GetElementbyAbsolutePosition(int32_t Value, bool SelectRight) {
  return Doc() ? Doc()->GetElementbyAbsolutePosition(Value, SelectRight) : nullptr;
}

}  // namespace qv
