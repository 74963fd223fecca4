// THtmlEditor: the tracked-change markup ("_added" and "_deleted" spans titled with the author
// and the time), splitting and deleting inside a text, keeping the caret out of what goes away,
// and the relayout after an edit. The shared tree operations of html_editor_tree.h live here.
#include <algorithm>
#include <vector>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "css/css_style_getters.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace qv {

// ---- Tree operations ----

TElement* NewEditorElement(TElement* Parent, const String& Tag) {
  THtNodeClass cls = Parent ? Parent->GetElementClass(Tag, nullptr) : nullptr;
  THtNode* n = cls ? cls->Create() : nullptr;
  TElement* e = AsElement(n);
  if (!e) {
    delete n;
    throw EHtmlEditorException(u"Cannot create element " + Tag);
  }
  e->SetTag(Tag);
  e->TagType = htIdent;
  return e;
}

TTextElement* NewEditorText(TElement* Parent, const String& Content) {
  auto* t = static_cast<TTextElement*>(TTextElement::ClassRef.Create());
  t->SetContent(Content);
  return t;
}

void RefreshContainers(TElement* Root) {
  if (!Root) return;
  Root->FindContainer();
  // Top-down, each from its parent's answer (as FindContainer climbs): a deep chain of inline
  // elements costs its length, not its length squared.
  const THtNode* end = nullptr;
  for (const THtNode* a = Root; a && !end; a = a->FParent) end = a->FNextSibling;
  // (Nearly every node is an element: the cheap test first.)
  auto styled = [](THtNode* N) -> TStyledHTMLNode* {
    if (TElement* e = AsElement(N)) return e;
    return dynamic_cast<TStyledHTMLNode*>(N);
  };
  for (THtNode* n = Root->NextNode(); n && n != end; n = n->NextNode()) {
    TStyledHTMLNode* e = styled(n);
    TStyledHTMLNode* p = styled(n->FParent);
    if (!e) continue;
    if (!p) {
      e->FindContainer();
      continue;
    }
    const bool inlineParent = p->FStyle && p->FStyle->FDisplay == dsInline && !p->IsFloated();
    e->Container = inlineParent && p->Container ? p->Container : p;
  }
}

void DetachFromParent(TElement* E) {
  TElement::TakeRunsOut(E);
  if (E->FParent && E->FParent->FNodes) E->FParent->FNodes->RemoveItem(E);
  E->FParent = nullptr;
  // A text read its parent's style; it reads the new parent's at the next style pass.
  if (!E->FStyle.Owned()) E->FStyle.Share(nullptr);
}

void MoveChildren(TElement* Source, int32_t From, TElement* Target, TElement* After, int32_t To) {
  const int32_t total = Source->ChildCount();
  const int32_t n = To < 0 ? total : std::min(To, total);
  From = std::max(From, 0);
  if (From >= n) return;
  // Both child lists are built anew in one pass each, so a move costs the lengths of the two
  // lists whatever part of them it takes.
  THtNodeList* sl = Source->ChildNodeList();
  std::vector<THtNode*> all;
  all.reserve(size_t(total));
  for (int32_t i = 0; i < total; ++i) all.push_back(sl->GetNode(i));
  sl->ExtractAll();
  for (int32_t i = 0; i < total; ++i)
    if (i < From || i >= n) sl->Add(all[size_t(i)]);
  bool rows = false;
  for (int32_t i = From; i < n; ++i) {
    TElement* c = AsElement(all[size_t(i)]);
    c->FParent = nullptr;
    // A text read its parent's style; it reads the new parent's at the next style pass.
    if (!c->FStyle.Owned()) c->FStyle.Share(nullptr);
    rows = rows || TagIn(c->Tag(), {u"tr", u"tbody", u"thead", u"tfoot", u"td", u"th"});
  }
  THtNodeList* tl = Target->Nodes();
  const int32_t tn = tl->Count();
  const int32_t at = After ? tl->IndexOfNode(After) : -1;
  std::vector<THtNode*> tall;
  tall.reserve(size_t(tn));
  for (int32_t i = 0; i < tn; ++i) tall.push_back(tl->GetNode(i));
  tl->ExtractAll();
  for (int32_t i = 0; i <= at; ++i) tl->Add(tall[size_t(i)]);
  for (int32_t i = From; i < n; ++i) tl->Add(all[size_t(i)]);
  for (int32_t i = at + 1; i < tn; ++i) tl->Add(tall[size_t(i)]);
  for (int32_t i = From; i < n; ++i) {
    TElement* c = AsElement(all[size_t(i)]);
    c->SetParent(Target);
    RefreshContainers(c);
  }
  if (Target->Document) Target->Document->MarkNeedsReindex();
  if (Source->Document) Source->Document->MarkNeedsReindex();
  if (rows) {
    TableStructureChanged(Source);
    TableStructureChanged(Target);
  }
}

void TableStructureChanged(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (auto* t = dynamic_cast<TTableElement*>(e)) {
      t->Prepare();
      return;
    }
}

void DeleteElement(TElement* E) {
  TElement* parent = E ? E->GetParent() : nullptr;
  if (!parent) return;
  // Freeing takes E's runs out of the flows around (the lines there stay for a local layout).
  TTableElement* table = nullptr;
  for (TElement* e = parent; e && !table; e = e->GetParent()) table = dynamic_cast<TTableElement*>(e);
  parent->DeleteChild(E);
  if (table) table->Prepare();
}

bool TagIn(const String& Tag, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* n : Names)
    if (rtl::SameText(Tag, n)) return true;
  return false;
}

// ---- Markup of tracked changes ----

String THtmlEditor::ChangeTitle() {
  const rtl::TDateTime now = Clock ? Clock() : rtl::Now();
  return u"<b>" + Author + u"</b> " + rtl::FormatDateTime(u"dd.mm.yyyy hh:nn:ss", now);
}

bool THtmlEditor::SchemaAllows(TElement* Node, const String& Tag) {
  if (Tag.empty() || !Node || Node->Tag().empty() || !EditorSchema) return true;
  return EditorSchema->CanAddTag(Node, Tag);
}

TElement* THtmlEditor::WrapBlock(TElement* BL, const String& Tag, const String& Attributes) {
  TElement* parent = BL ? BL->GetParent() : nullptr;
  if (!parent || !SchemaAllows(parent, Tag)) return nullptr;
  TElement* w = NewEditorElement(parent, Tag);
  parent->InsertAfter(BL, w);
  w->Add(BL);
  RefreshContainers(w);
  if (TagIn(BL->Tag(), {u"tr", u"tbody", u"thead", u"tfoot", u"td", u"th"})) TableStructureChanged(parent);
  if (!Attributes.empty()) w->ParseAttributes(Attributes);
  if (Doc()) Doc()->MarkNeedsReindex();
  return w;
}

namespace {

bool HasClassUp(TElement* E, const String& Class) {
  for (TElement* e = E; e; e = e->GetParent())
    if (!e->IsText() && e->HasClass(Class)) return true;
  return false;
}

void SetChangeAttributes(TElement* Span, const char16_t* Class, const String& Title) {
  Span->SetAttribute(u"class", Class);
  Span->SetAttribute(u"title", Title);
}

}  // namespace

bool THtmlEditor::IsInsideAdded(TElement* E) { return HasClassUp(E, u"_added"); }

bool THtmlEditor::IsInsideDeleted(TElement* E) { return HasClassUp(E, u"_deleted"); }

namespace {

// Cells and list items keep their place in their table or list: the mark goes inside them.
bool MarkedInside(TElement* E) { return TagIn(E->Tag(), {u"td", u"th", u"li", u"dt", u"dd"}); }

}  // namespace

TElement* THtmlEditor::MarkChange(TElement* E, const char16_t* Class) {
  TElement* span = nullptr;
  if (MarkedInside(E)) {
    span = NewEditorElement(E, u"span");
    E->InsertAfter(nullptr, span);
    MoveChildren(E, 1, span, nullptr);
  } else {
    span = WrapBlock(E, u"span", String());
  }
  if (span) SetChangeAttributes(span, Class, ChangeTitle());
  return span;
}

TElement* THtmlEditor::MarkAdded(TElement* E) {
  if (!TrackChanges || !E || IsInsideAdded(E)) return nullptr;
  return MarkChange(E, u"_added");
}

TElement* THtmlEditor::MarkDeleted(TElement* E) {
  if (!TrackChanges || !E || IsInsideDeleted(E)) return nullptr;
  return MarkChange(E, u"_deleted");
}

bool THtmlEditor::CanEditElement(TElement* E) {
  if (!E) return false;
  TBaseElementStyle* s = E->BaseStyle();
  if (!s || !ContentEditable(*s)) return false;
  return !IsInsideDeleted(E);
}

bool THtmlEditor::CaretAtStartOfDeleted() {
  TElement* e = fCurrent;
  if (!e || !e->GetParent()) return false;
  // The current element is the first non-empty child of its parent.
  for (TElement* c = e->GetParent()->GetChild(0); c && c != e; c = c->Next())
    if (!c->IsText() || HasNonEmptyText(c)) return false;
  // Up to the "_deleted" span every element is a first child.
  TElement* p = e->GetParent();
  TElement* child = e;
  while (p && !(!p->IsText() && p->HasClass(u"_deleted"))) {
    if (p != e->GetParent() && p->GetChild(0) != child) return false;
    child = p;
    p = p->GetParent();
  }
  if (!p || (Doc() && p == Doc()->BodyElement)) return false;
  if (p->GetChild(0) != child && child != e) return false;
  int32_t first = 1;
  if (e->IsText()) first = std::max(1, static_cast<TTextElement*>(e)->FirstVisibleChar());
  return Caret.CurrentChar <= first;
}

bool THtmlEditor::HasNonEmptyText(TElement* E) {
  return E && !rtl::Trim(E->IsText() ? String(E->Content()) : E->InnerText()).empty();
}

// ---- Splitting and deleting text ----

void THtmlEditor::SplitTextAt(TTextElement* T, int32_t Pos, TTextElement*& First, TTextElement*& Second) {
  First = Second = nullptr;
  if (!T) return;
  const String content = T->Content();
  const int32_t firstVisible = std::max(1, T->FirstVisibleChar());
  if (Pos <= firstVisible) {
    Second = T;
    return;
  }
  if (Pos > int32_t(content.size())) {
    First = T;
    return;
  }
  // Every character stays: the element keeps those before Pos, the new one the rest.
  String rest = content.substr(size_t(Pos - 1));
  if (!rest.empty() && rest[0] == u' ') rest[0] = u'\u00A0';
  TElement* parent = T->GetParent();
  TTextElement* t = NewEditorText(parent, rest);
  T->SetContent(content.substr(0, size_t(Pos - 1)));
  if (parent) parent->InsertAfter(T, t);
  t->FindContainer();
  if (Doc()) Doc()->MarkNeedsReindex();
  First = T;
  Second = t;
  SetModified(true);
}

void THtmlEditor::DeleteRangeInText(TTextElement* T, int32_t From, int32_t To) {
  if (!T || To <= From) return;
  const int32_t firstVisible = std::max(1, T->FirstVisibleChar());
  const int32_t length = int32_t(T->Content().size());
  TTextElement *first = nullptr, *second = nullptr;
  if (From > firstVisible && To > length) {
    SplitTextAt(T, From, first, second);
    if (second) MarkDeleted(second);
    if (first && first == fCurrent) Caret.CurrentChar = int32_t(first->Content().size()) + 1;
  } else if (From > firstVisible) {
    SplitTextAt(T, To, first, second);
    TTextElement *a = nullptr, *middle = nullptr;
    if (first) SplitTextAt(first, From, a, middle);
    if (middle) MarkDeleted(middle);
    if (second && second != middle) {
      fCurrent = second;
      Caret.CurrentChar = 1;
    }
  } else {
    SplitTextAt(T, To, first, second);
    if (first) MarkDeleted(first);
    if (second && second != first && (fCurrent == T || !fCurrent)) {
      fCurrent = second;
      Caret.CurrentChar = 1;
    }
  }
}

// ---- Removing elements with the caret kept valid ----

void THtmlEditor::MoveCaretOutOf(TElement* E) {
  if (!E) return;
  if (TDocSelection* sel = Selection(); sel && !sel->Empty()) {
    const bool endInside = (sel->StartElement() && InSubtree(sel->StartElement(), E)) ||
                           (sel->EndElement() && InSubtree(sel->EndElement(), E));
    if (endInside || sel->InSelection(E)) sel->Clear();
  }
  if (!fCurrent || !InSubtree(fCurrent, E)) return;
  TElement* last = E;
  while (last->ChildCount() > 0) last = last->GetChild(last->ChildCount() - 1);
  TElement* next = last->NextLineElement();
  if (next && !InSubtree(next, E)) {
    fCurrent = next;
    Caret.CurrentChar = next->IsText() ? std::max(1, static_cast<TTextElement*>(next)->FirstChar()) : 0;
    return;
  }
  TElement* prev = E->PreviousLineElement();
  if (prev && InSubtree(prev, E)) prev = nullptr;
  fCurrent = prev;
  if (prev) Caret.CurrentChar = prev->IsText() ? static_cast<TTextElement*>(prev)->LastChar() + 1 : 2;
}

void THtmlEditor::RemoveElementMoveCaret(TElement* E) {
  if (!E || !E->GetParent()) return;
  MoveCaretOutOf(E);
  DeleteElement(E);
  SetModified(true);
}

void THtmlEditor::DeleteNodeWithCaret(TElement* Node) {
  if (!Node || !Node->GetParent()) return;
  TElement* parent = Node->GetParent();
  DocChanged(parent, eopOther, true);
  const bool hadCaret = fCurrent && InSubtree(fCurrent, Node);
  TElement* before = parent->PreviousLineElement();
  DeleteElement(Node);
  if (hadCaret && before && IsLive(before)) {
    fCurrent = before;
    Caret.CurrentChar = before->IsText() ? static_cast<TTextElement*>(before)->LastChar() + 1 : 2;
  }
  Refresh(true);
}

void THtmlEditor::SetSelectedCellsInnerHTML(const String& HTML) {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d || sel->Empty() || !sel->CellMode) return;
  TElement* top = sel->TopElement();
  if (!top) top = d;
  std::vector<TElement*> cells;
  const THtNode* end = nullptr;
  for (const THtNode* a = top; a && !end; a = a->FParent) end = a->FNextSibling;
  for (TElement* e = top; e && e != end;) {
    if (!e->IsText() && AsTableCell(e) && sel->InSelection(e) && sel->IsTopSelectedCell(e)) {
      if (CanEditElement(e) && !(fCurrent && InSubtree(fCurrent, e))) cells.push_back(e);
      // A cell's own tables are not top cells: the walk goes on after the cell.
      TElement* next = nullptr;
      for (TElement* a = e; a && a != top && !next; a = a->GetParent()) next = a->Next();
      e = next;
      continue;
    }
    e = e->NextElement();
  }
  for (TElement* c : cells) {
    c->SetInnerHTML(HTML);
    RefreshContainers(c);
  }
  if (!cells.empty()) {
    TableStructureChanged(cells.front());
    d->MarkNeedsReindex();
  }
}

// ---- Layout after an edit ----

TElement* THtmlEditor::RelayoutRoot(TElement* E) {
  if (!E) return nullptr;
  auto* c = dynamic_cast<TElement*>(E->Container);
  TElement* root = c ? c : E->GetParent();
  if (!root) return E;
  if (root->Flags.Contains(efHasOutOfFlowElements)) {
    TElement* body = Doc() ? Doc()->BodyElement : nullptr;
    for (TElement* e = root; e; e = e->GetParent()) {
      root = e;
      if (e == body || e == Doc()) break;
      TBaseElementStyle* s = e->BaseStyle();
      if (!s) continue;
      const TDisplayStyle d = e->DisplayOf();
      const TElementPosition p = s->FPosition;
      if (d == dsInlineBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsFlex ||
          d == dsInlineFlex || d == dsInlineTable || p == epAbsolute || p == epFixed || p == epRunning ||
          e->IsFloated() || OverflowX(*s) != eoVisible || OverflowY(*s) != eoVisible)
        break;
    }
  }
  if (root->DisplayOf() == dsTableCell)
    for (TElement* e = root->GetParent(); e; e = e->GetParent())
      if (e->DisplayOf() == dsTable || e->DisplayOf() == dsInlineTable) {
        root = e;
        break;
      }
  TElement* flex = nullptr;
  for (TElement* e = root->GetParent(); e; e = e->GetParent())
    if (e->DisplayOf() == dsFlex || e->DisplayOf() == dsInlineFlex) flex = e;
  return flex ? flex : root;
}

void THtmlEditor::FinishRelayout() {
  THtDocument* d = Doc();
  if (LastRelayout == THtDocument::TSubtreeLayout::Whole) {
    d->ResetCache();
    d->RecalcIndexes();
    d->CalcStyle(&d->Styles);
    d->Recalc();
  } else {
    d->InvalidatePaint();
  }
}

void THtmlEditor::RelayoutAfterEdit(TElement* E) {
  THtDocument* d = Doc();
  if (!d || !E) return;
  using K = THtDocument::TSubtreeLayout;
  const int32_t pos = Caret.CurrentChar;
  TElement* cur = fCurrent;
  // The part the edit can change: its root's subtree is styled and laid out again, and what
  // follows it moves when its height changed.
  TElement* root = IsLive(E) && E->GetParent() ? RelayoutRoot(E) : nullptr;
  LastRelayout = K::Whole;
  // A restyle or layout asked for before (a style, a list, a table changed) is one of the whole
  // document; a text edit asks for neither.
  if (root && root != d && !d->NeedsRestyle() && !d->NeedsWholeLayout()) {
    d->RecalcIndexes();
    const bool outOfFlow = root->Flags.Contains(efHasOutOfFlowElements);
    // Boxes out of flow that the edit brought in widen the part it changes.
    if (d->CalcSubtreeStyle(root) && (outOfFlow || !root->Flags.Contains(efHasOutOfFlowElements) ||
                                      RelayoutRoot(E) == root))
      LastRelayout = d->RelayoutSubtree(root, &root);
  }
  FinishRelayout();
  // The caret goes back where the layout may have moved it.
  if (cur && IsLive(cur) && !fCaretDisabled && (LastRelayout != K::InPlace || InSubtree(cur, root)))
    CarettoElement(cur, pos, false, false);
}

void THtmlEditor::RelayoutAfterBlocksEdit(TElement* Parent, TElement* First, TElement* Last, bool PutCaret) {
  const bool ok = Parent && First && Last && IsLive(Parent) && First->GetParent() == Parent &&
                  Last->GetParent() == Parent && Parent->FNodes;
  const int32_t from = ok ? Parent->FNodes->IndexOfNode(First) : -1, to = ok ? Parent->FNodes->IndexOfNode(Last) : -1;
  RelayoutChildrenAt(ok && from >= 0 && to >= from ? Parent : nullptr, from, to, PutCaret);
}

void THtmlEditor::RelayoutChildrenAt(TElement* Parent, int32_t From, int32_t To, bool PutCaret) {
  THtDocument* d = Doc();
  if (!d) return;
  using K = THtDocument::TSubtreeLayout;
  const int32_t pos = Caret.CurrentChar;
  TElement* cur = fCurrent;
  LastRelayout = K::Whole;
  if (Parent && IsLive(Parent) && Parent->FNodes && From >= 0 && To >= From - 1 && To < Parent->ChildCount() &&
      !d->NeedsRestyle() && !d->NeedsWholeLayout()) {
    d->RecalcIndexes();
    THtNodeList* list = Parent->FNodes;
    const int32_t from = From, to = To;
    const THtDocument::TSiblingRules rules = d->StylesReadSiblings();
    bool styled = rules != THtDocument::srSiblings;
    for (int32_t i = from; styled && i <= to; ++i)
      if (TElement* c = AsElement(list->GetNode(i))) styled = d->CalcSubtreeStyle(c);
    // The block after the range may have become its parent's first child.
    if (styled && rules == THtDocument::srChildPosition)
      for (int32_t i = to + 1; i < list->Count(); ++i)
        if (TElement* c = AsElement(list->GetNode(i)); c && !c->IsText()) {
          styled = d->CalcSubtreeStyle(c);
          break;
        }
    if (styled) LastRelayout = d->RelayoutChildren(Parent, from, to);
  }
  FinishRelayout();
  if (PutCaret && cur && IsLive(cur) && !fCaretDisabled) CarettoElement(cur, pos, false, false);
}

void THtmlEditor::RelayoutAfterNewBlock(TElement* B) {
  if (!B || !IsLive(B) || !B->GetParent()) {
    Refresh(true);
    return;
  }
  TElement* prev = B->Previous();
  while (prev && prev->IsText()) prev = prev->Previous();
  RelayoutAfterBlocksEdit(B->GetParent(), prev ? prev : B, B);
  Repaint();
  UpdateCaret();
}

void THtmlEditor::RelayoutAfterJoin(TElement* Target, TElement* SourceParent, int32_t SourceIndex) {
  if (!Target || !SourceParent || !IsLive(Target) || !IsLive(SourceParent) || !Target->GetParent()) {
    Refresh(true);
    return;
  }
  // The child of A that holds E (E itself when it is one).
  auto childOf = [](TElement* A, TElement* E) {
    while (E && E->GetParent() != A) E = E->GetParent();
    return E;
  };
  TElement* A = nullptr;
  int32_t from = -1, to = -1;
  if (Target == SourceParent || InSubtree(SourceParent, Target)) {
    // The place left is inside Target: Target is laid out again whole.
    A = Target->GetParent();
    from = to = IndexInParent(A, Target);
  } else if (InSubtree(Target, SourceParent)) {
    A = SourceParent;
    const int32_t x = IndexInParent(A, childOf(A, Target));
    const int32_t s = std::clamp(SourceIndex, 0, A->ChildCount());
    from = std::min(x, s);
    to = x < s ? s - 1 : x;
  } else {
    A = Target->CommonParentWith(SourceParent);
    if (A) {
      const int32_t x = IndexInParent(A, childOf(A, Target)), y = IndexInParent(A, childOf(A, SourceParent));
      from = std::min(x, y);
      to = std::max(x, y);
    }
  }
  if (!A || from < 0 || to < from || to >= A->ChildCount()) {
    Refresh(true);
    return;
  }
  RelayoutAfterBlocksEdit(A, A->GetChild(from), A->GetChild(to));
  Repaint();
  UpdateCaret();
}

void THtmlEditor::RelayoutAfterRemoval(TElement* Parent, int32_t Index, bool Block) {
  if (!Parent || !IsLive(Parent) || !Parent->GetParent()) {
    Refresh(true);
    return;
  }
  if (Block) {
    RelayoutChildrenAt(Parent, std::clamp(Index, 0, Parent->ChildCount()), std::clamp(Index, 0, Parent->ChildCount()) - 1);
  } else if (const int32_t n = Parent->ChildCount(); n > 0) {
    // Inline content went: the block that holds the place is laid out again.
    RelayoutAfterEdit(Parent->GetChild(std::clamp(Index, 0, n - 1)));
  } else {
    // Its last content went: the block is laid out again among its siblings.
    TElement* up = Parent->GetParent();
    const int32_t i = IndexInParent(up, Parent);
    RelayoutChildrenAt(up, i, i);
  }
  Repaint();
  UpdateCaret();
}

TElement* THtmlEditor::BlockHoldingSelection() {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d || sel->Empty() || sel->CellMode) return nullptr;
  TElement* block = NearestBlockOf(sel->RealStartElement());
  if (!block || block == d || block == d->BodyElement || block != NearestBlockOf(sel->RealEndElement()) ||
      sel->FullSelected(block))
    return nullptr;
  return block;
}

void THtmlEditor::RelayoutBlockContent(TElement* Block, bool Fresh) {
  if (!Fresh || !Block || !IsLive(Block) || !Block->GetParent() || Block->ChildCount() == 0 || !Doc()) {
    Refresh(false);
    return;
  }
  Doc()->WithdrawLayoutRequests();
  // The layout root of a child of the block is the block (or what holds it).
  RelayoutAfterEdit(Block->GetChild(0));
  UpdateCaret();
}

void THtmlEditor::DoAfterChange(bool ARefresh) {
  SetModified(true);
  if (ARefresh) {
    Refresh(true);
    UpdateCaretUserX();
    if (!fCurrent && Doc()) {
      // A body left without content gets its default paragraph.
      if (TElement* body = Doc()->BodyElement; body && IsEmptyBlock(body)) CreateDefaultParagraph();
      CaretStart();
    }
  }
  if (AfterChange) AfterChange(this);
}

void THtmlEditor::UpdateCaretUserX() { Caret.UserX = Caret.X - DocOffsetX(); }

}  // namespace qv
