// THtmlEditor: the block structure of the document. Blocks split at an element (formatting
// going on in the second half) and joined, list items made, split and outdented, elements and
// the lists they leave empty removed with the caret kept valid, and the small tests these
// share. Every new element is asked of the editor schema first. The walks are iterative and
// move children in bulk, so deep nesting and long child lists cost linear time.
#include <algorithm>
#include <vector>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "markup/attributes.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool IsFormattingWrapper(TElement* E) {
  return E && !E->IsText() && TagIn(E->Tag(), {u"span", u"font", u"b", u"i", u"u", u"s"});
}

bool IsBlockLike(TElement* E) {
  if (!E || E->IsText()) return false;
  const TDisplayStyle d = E->DisplayOf();
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

bool IsInlineDisplay(TElement* E) {
  const TDisplayStyle d = E->DisplayOf();
  return d == dsInline || d == dsInlineBlock;
}

// A text whose content is empty (or, with Nbsp, a single no-break space), or a chain of
// single-child formatting elements ending in such a text or in an element without children.
bool BlankFormatting(TElement* E, bool Nbsp) {
  for (TElement* e = E; e;) {
    if (e->IsText()) {
      const String& c = e->Content();
      return !e->IsLineBreak() && (c.empty() || (Nbsp && c == u"\u00A0"));
    }
    if (e->ChildCount() == 0) return true;
    if (e->ChildCount() != 1 || !TagIn(e->Tag(), {u"b", u"i", u"u", u"s", u"span", u"font"})) return false;
    e = e->GetChild(0);
  }
  return false;
}

// The list tags compare without regard to case.
bool IsListWithTag(TElement* E, const String& Tag) { return E && !E->IsText() && rtl::SameText(E->Tag(), Tag); }

// The nearest sibling before (or after) E that is not a blank text.
TElement* SiblingElement(TElement* E, bool Before) {
  TElement* s = Before ? E->Previous() : E->Next();
  while (s && IsBlankText(s)) s = Before ? s->Previous() : s->Next();
  return s;
}

int32_t IndexIn(TElement* Parent, TElement* Child) {
  THtNodeList* l = Parent->ChildNodeList();
  return l ? l->IndexOfNode(Child) : -1;
}

// The element that follows E's subtree in document order.
TElement* AfterSubtreeOf(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (TElement* n = e->Next()) return n;
  return nullptr;
}

bool SameAttributes(TElement* A, TElement* B) {
  THtAttributes* a = A->Attributes();
  THtAttributes* b = B->Attributes();
  const int32_t na = a ? a->Count : 0, nb = b ? b->Count : 0;
  if (na != nb) return false;
  for (int32_t i = 0; i < na; ++i)
    if (a->GetName(i) != b->GetName(i) || a->GetValue(i) != b->GetValue(i)) return false;
  return true;
}

// Whether E or an ancestor is a wrapper of W's tag and attributes: W would format nothing anew
// there (a wrapper with other attributes, a coloured span in a plain one, keeps them).
bool SameWrapperUp(TElement* E, TElement* W) {
  for (TElement* e = E; e; e = e->GetParent())
    if (!e->IsText() && rtl::SameText(e->Tag(), W->Tag()) && SameAttributes(e, W)) return true;
  return false;
}

// Whether E holds anything but blank text.
bool HasContent(TElement* E) {
  for (int32_t i = 0; i < E->ChildCount(); ++i)
    if (!IsBlankText(E->GetChild(i))) return true;
  return false;
}

int32_t CountChildTags(TElement* E, std::initializer_list<const char16_t*> Tags) {
  int32_t n = 0;
  for (int32_t i = 0; i < E->ChildCount(); ++i)
    if (TagIn(E->GetChild(i)->Tag(), Tags)) ++n;
  return n;
}

bool IsList(TElement* E) { return E && TagIn(E->Tag(), {u"ul", u"ol", u"menu", u"dir", u"dl"}); }

// Lists, and items in a list, are copied like inline ancestors: the items that move stay items.
bool KeepsListStructure(TElement* E) {
  return IsList(E) || (TagIn(E->Tag(), {u"li", u"dt", u"dd"}) && IsList(E->GetParent()));
}

// Moves Point and everything after it inside Scope (up to and including Scope's child
// LastChild, or to Scope's end) into Into, an empty element. The inline ancestors between Point
// and Scope are copied (tag and attributes) so that their formatting goes on in Into, and so are
// lists and their items; content of other ancestors moves without them. The copies are built from the inside out, so a deep
// chain costs linear time.
void SplitContentAt(TElement* Scope, TElement* Point, TElement* Into, TElement* LastChild) {
  while (Point->GetParent() != Scope && Point->GetParent()->GetChild(0) == Point) Point = Point->GetParent();
  const int32_t end = LastChild ? IndexIn(Scope, LastChild) + 1 : -1;
  if (Point->GetParent() == Scope) {
    MoveChildren(Scope, IndexIn(Scope, Point), Into, nullptr, end);
    return;
  }
  TElement* inner = nullptr;  // the copy made last
  TElement* from = Point;     // the node this level's move starts at (after it above the first)
  bool first = true;
  std::vector<TElement*> holders;  // stand-ins for ancestors that are not copied
  TElement* level = Point->GetParent();
  while (level != Scope) {
    TElement* copy = NewEditorElement(level, level->Tag());
    if (IsFormattingWrapper(level) || IsInlineDisplay(level) || KeepsListStructure(level))
      copy->CopyAttributesFrom(level);
    else
      holders.push_back(copy);
    if (inner) copy->Add(inner);
    MoveChildren(level, IndexIn(level, from) + (first ? 0 : 1), copy, inner);
    first = false;
    inner = copy;
    from = level;
    level = level->GetParent();
  }
  Into->Add(inner);
  MoveChildren(Scope, IndexIn(Scope, from) + 1, Into, inner, end);
  struct TFix {
    TElement* E;
    ~TFix() { RefreshContainers(E); }
  } fix{Into};
  // Outermost first: each stand-in gives its children to its parent in its place.
  for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
    TElement* h = *it;
    TElement* parent = h->GetParent();
    MoveChildren(h, 0, parent, h);
    DeleteElement(h);
  }
}

}  // namespace

// ---- Small tests ----

TElement* THtmlEditor::NearestItemOrPara(TElement* E) {
  if (!E) return nullptr;
  if (THtNode* n = E->UpTo({String(u"li"), String(u"p")})) return AsElement(n);
  for (TElement* e = E->GetParent(); e && e->GetParent(); e = e->GetParent())
    if (IsBlockLike(e)) return e;
  return nullptr;
}

TElement* THtmlEditor::TopBlockUnderBody(TElement* Node) {
  TElement* body = Doc() ? Doc()->BodyElement : nullptr;
  for (TElement* e = Node; e; e = e->GetParent())
    if (e->GetParent() == body && body) return e;
  return nullptr;
}

String THtmlEditor::LeadingWhitespace(const String& S) {
  size_t n = 0;
  while (n < S.size() && (S[n] == u' ' || S[n] == u'\u00A0')) ++n;
  return S.substr(0, n);
}

namespace {

enum TChildVerdict { cvBlank, cvLookInside, cvContent };

// True when no descendant reached from E is content: Judge says of each child whether it is
// blank, is to be looked into, or is content. Without recursion.
template <typename TJudge>
bool NoContentBelow(TElement* E, TJudge Judge) {
  if (!E) return true;
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < e->ChildCount(); ++i) {
      TElement* c = e->GetChild(i);
      switch (Judge(e, c)) {
        case cvBlank: break;
        case cvLookInside: stack.push_back(c); break;
        case cvContent: return false;
      }
    }
  }
  return true;
}

}  // namespace

bool THtmlEditor::IsEmptyInline(TElement* E) {
  return NoContentBelow(E, [](TElement*, TElement* c) {
    if (c->IsLineBreak()) return cvContent;
    if (c->IsText()) return c->Content().empty() ? cvBlank : cvContent;
    return IsInlineDisplay(c) ? cvLookInside : cvContent;
  });
}

bool THtmlEditor::IsEmptyBlock(TElement* E) {
  return NoContentBelow(E, [](TElement* e, TElement* c) {
    if (c->IsText()) return c->IsLineBreak() || rtl::Trim(c->Content()).empty() ? cvBlank : cvContent;
    if (IsBlockLike(c)) return cvLookInside;
    // A picture is content, whatever its display.
    return !e->IsReplacedElement() && !c->IsReplacedElement() && IsEmptyInline(c) ? cvBlank : cvContent;
  });
}

bool THtmlEditor::IsNotTableStructure(const String& Tag) {
  return !TagIn(Tag, {u"td", u"th", u"tr", u"tbody", u"tfoot", u"thead", u"col", u"colgroup"});
}

TTextElement* THtmlEditor::CreateDefaultParagraph() {
  THtDocument* d = Doc();
  if (!d || !d->BodyElement) return nullptr;
  TElement* p = NewEditorElement(d->BodyElement, fDefaultParaTag);
  d->BodyElement->Add(p);
  TTextElement* t = NewEditorText(p, u"\u00A0");
  p->Add(t);
  d->RecalcIndexes();
  d->RecalcStyles();
  d->Recalc();
  return t;
}

// ---- Splitting and joining ----

bool THtmlEditor::SplitBlockAt(const String& Tag, TElement* E, TElement*& First, TElement*& Second, bool After) {
  First = Second = nullptr;
  First = E ? AsElement(E->UpTo(Tag)) : nullptr;
  if (!First) throw EHtmlEditorException(u"Cannot split block - p element not found");
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  TElement* scopeEnd = nullptr;  // the last child of First that the split covers (body only)
  if (First->GetParent() && First != body) {
    if (!SchemaAllows(First->GetParent(), Tag)) return false;
    // An item that markup left outside a list is not doubled there (as the schema refuses).
    if (TagIn(First->Tag(), {u"li", u"dt", u"dd"}) && !IsList(First->GetParent())) return false;
    Second = NewEditorElement(First->GetParent(), Tag);
    Second->CopyAttributesFrom(First);
    First->GetParent()->InsertAfter(First, Second);
  } else {
    TElement* holder = E;
    while (holder->GetParent() != First) holder = holder->GetParent();
    while (IsFormattingWrapper(holder->Next())) holder = holder->Next();
    if (!SchemaAllows(First, fDefaultParaTag)) return false;
    Second = NewEditorElement(First, fDefaultParaTag);
    First->InsertAfter(holder, Second);
    scopeEnd = holder;
  }
  TElement* point = E;
  if (After) {
    point = AfterSubtreeOf(E);
    if (point && (!InSubtree(point, First) || point == Second)) point = nullptr;
    if (point && scopeEnd) {
      TElement* top = point;
      while (top->GetParent() != First) top = top->GetParent();
      if (IndexIn(First, top) > IndexIn(First, scopeEnd)) point = nullptr;
    }
  }
  if (point) SplitContentAt(First, point, Second, scopeEnd);
  if (TagIn(Tag, {u"tr", u"tbody", u"thead", u"tfoot", u"td", u"th"})) TableStructureChanged(First);
  if (d) d->MarkNeedsReindex();
  if (!FDeferRelayout && First->GetParent() && Second->GetParent() == First->GetParent()) {
    // The two halves are laid out again, what follows them moves.
    RelayoutAfterBlocksEdit(First->GetParent(), First, Second);
    UpdateCaret();
  } else {
    StructureChanged();
  }
  return true;
}

bool THtmlEditor::JoinBlocks(TElement* Source, TElement* Target, TElement* After, bool Recalc) {
  if (!Source || !Target || Source == Target || InSubtree(Target, Source)) return false;
  // A table's structure is never poured into a block: a join would lose the table.
  if (rtl::SameText(Source->Tag(), u"table") || !IsNotTableStructure(Source->Tag())) return false;
  if (After && After->GetParent() != Target) After = nullptr;
  if (After && IsFormattingWrapper(Target) && Target->GetChild(Target->ChildCount() - 1) == After &&
      IsBlockLike(Source) && Target->GetParent()) {
    After = Target;
    Target = Target->GetParent();
  }
  // The children to place, the next one at the back.
  std::vector<TElement*> work;
  for (int32_t i = Source->ChildCount() - 1; i >= 0; --i) {
    TElement* c = Source->GetChild(i);
    DetachFromParent(c);
    work.push_back(c);
  }
  TElement* prev = After;
  bool leading = true;  // leading blank formatting goes
  while (!work.empty()) {
    TElement* c = work.back();
    work.pop_back();
    if (leading && BlankFormatting(c, true)) {
      Target->InsertAfter(prev, c);
      RefreshContainers(c);
      MoveCaretOutOf(c);
      DeleteElement(c);
      continue;
    }
    leading = false;
    // An item goes into a list only: poured into another block it gives its content instead.
    const bool strayItem = (rtl::SameText(c->Tag(), u"li") && !TagIn(Target->Tag(), {u"ul", u"ol", u"menu", u"dir"})) ||
                           (TagIn(c->Tag(), {u"dt", u"dd"}) && !rtl::SameText(Target->Tag(), u"dl"));
    const bool refused = !c->IsText() && (strayItem || !SchemaAllows(Target, c->Tag()));
    const bool repeated = IsFormattingWrapper(c) && SameWrapperUp(Target, c);
    // In the document first, so that freeing it goes the usual way (caret and selection kept).
    Target->InsertAfter(prev, c);
    RefreshContainers(c);
    if (!refused && !repeated && !BlankFormatting(c, false)) {
      prev = c;
      continue;
    }
    if (refused || repeated) {
      // Its children take its place and are placed in turn; nothing of the text is lost.
      for (int32_t i = c->ChildCount() - 1; i >= 0; --i) {
        TElement* k = c->GetChild(i);
        DetachFromParent(k);
        work.push_back(k);
      }
    }
    MoveCaretOutOf(c);
    DeleteElement(c);
  }
  TElement* place = Source->GetParent();
  const int32_t at = place ? IndexInParent(place, Source) : -1;
  if (place) {
    MoveCaretOutOf(Source);
    DeleteElement(Source);
  }
  SetModified(true);
  if (THtDocument* d = Doc()) {
    d->MarkNeedsReindex();
    if (Recalc) {
      // The joined block and the place Source left are laid out again.
      d->RecalcIndexes();
      if (place)
        RelayoutAfterJoin(Target, place, at);
      else
        Refresh(false);
    }
  }
  return true;
}

// ---- Lists ----

void THtmlEditor::MakeListItem(TElement* Block, const String& ListTag, TElement* ListParent) {
  if (!Block) return;
  const bool cell = TagIn(Block->Tag(), {u"td", u"th"});
  TElement* lp = ListParent ? ListParent : cell ? Block : Block->GetParent();
  if (!lp || !SchemaAllows(lp, ListTag)) return;
  TElement* item = Block;
  if (cell) {
    item = NewEditorElement(Block, u"li");
    MoveChildren(Block, 0, item, nullptr);
    Block->Add(item);
  } else {
    item->SetTag(u"li");
  }
  if (!ListParent && item->GetParent()) {
    TElement* before = SiblingElement(item, true);
    TElement* after = SiblingElement(item, false);
    if (IsListWithTag(before, ListTag)) {
      before->Add(item);
      RefreshContainers(item);
      TElement* next = SiblingElement(before, false);
      if (IsListWithTag(next, ListTag)) {
        MoveChildren(next, 0, before, before->GetChild(before->ChildCount() - 1));
        DeleteElement(next);
      }
      SetModified(true);
      return;
    }
    if (IsListWithTag(after, ListTag)) {
      after->InsertAfter(nullptr, item);
      RefreshContainers(item);
      TElement* previous = SiblingElement(after, true);
      if (IsListWithTag(previous, ListTag)) {
        MoveChildren(previous, 0, after, nullptr);
        DeleteElement(previous);
      }
      SetModified(true);
      return;
    }
  }
  TElement* list = NewEditorElement(lp, ListTag);
  if (ListParent)
    ListParent->Add(list);
  else
    item->GetParent()->InsertAfter(item, list);
  list->Add(item);
  RefreshContainers(list);
  SetModified(true);
}

void THtmlEditor::MakeListItems(const std::vector<TElement*>& Blocks, size_t From, size_t To, const String& ListTag) {
  TElement* first = Blocks[From];
  TElement* last = Blocks[To - 1];
  TElement* parent = first->GetParent();
  if (!parent || !SchemaAllows(parent, ListTag)) return;
  for (size_t k = From; k < To; ++k)
    if (TagIn(Blocks[k]->Tag(), {u"td", u"th"})) return;
  for (size_t k = From; k < To; ++k) Blocks[k]->SetTag(u"li");
  TElement* list = SiblingElement(first, true);
  TElement* after = nullptr;
  if (IsListWithTag(list, ListTag)) {
    after = list->ChildCount() > 0 ? list->GetChild(list->ChildCount() - 1) : nullptr;
  } else {
    list = NewEditorElement(parent, ListTag);
    parent->InsertBefore(first, list);
  }
  MoveChildren(parent, IndexIn(parent, first), list, after, IndexIn(parent, last) + 1);
  if (TElement* next = SiblingElement(list, false); IsListWithTag(next, ListTag)) {
    MoveChildren(next, 0, list, list->GetChild(list->ChildCount() - 1));
    DeleteElement(next);
  }
  // (The items moved learnt their containing blocks as they moved.)
  list->FindContainer();
  SetModified(true);
}

namespace {

// The block a list command works on for E: its nearest "li", "p", "td", "th" or default
// paragraph, else its nearest block or table cell.
TElement* ListBlockOf(TElement* E, const String& ParaTag) {
  for (TElement* e = E ? E->GetParent() : nullptr; e; e = e->GetParent())
    if (TagIn(e->Tag(), {u"li", u"p", u"td", u"th"}) || rtl::SameText(e->Tag(), ParaTag)) return e;
  for (TElement* e = E ? E->GetParent() : nullptr; e; e = e->GetParent())
    if (IsBlockLike(e) || e->DisplayOf() == dsTableCell || !e->GetParent()) return e;
  return nullptr;
}

}  // namespace

void THtmlEditor::ApplyListStyle(const String& ListTag, TElement* ListParent) {
  const TViewRestTakenBack restBack(this);
  THtDocument* d = Doc();
  if (!d || !fCurrent) return;
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  TElement* body = d->BodyElement;
  // What changes: the blocks (or, at the body, the caret's element) from First to Last, with the
  // lists of the tag before First and after Last that their items may join. (A list beside a
  // block between them shares that block's parent and lies inside the part: only the two ends
  // look at their siblings.)
  std::vector<TElement*> changing;
  auto addPart = [&changing, &ListTag](TElement* First, TElement* Last, const std::vector<TElement*>& Between) {
    TElement* before = SiblingElement(First, true);
    TElement* after = SiblingElement(Last, false);
    changing.push_back(IsListWithTag(before, ListTag) ? before : First);
    changing.insert(changing.end(), Between.begin(), Between.end());
    changing.push_back(IsListWithTag(after, ListTag) ? after : Last);
  };
  TChangedChildren part;
  if (!sel || sel->Empty()) {
    TElement* block = ListBlockOf(fCurrent, fDefaultParaTag);
    if (!block) return;
    TElement* at = block == body || block == d ? fCurrent : block;
    addPart(at, at, {});
    // (A list made in another parent may go anywhere: the whole document is laid out then.)
    if (!ListParent) part = ChangedChildren(changing);
    // The new item may join a list beside the block: the snapshot holds the block's parent.
    DocChanged(block->GetParent() ? block->GetParent() : block, eopOther, true);
    if (block == body || block == d) {
      // The new item is made only where its list may go, so that no item is left outside one.
      TElement* parent = fCurrent->GetParent();
      if (!SchemaAllows(parent, u"li") || !SchemaAllows(ListParent ? ListParent : parent, ListTag)) return;
      block = WrapBlock(fCurrent, u"li", String());
      if (!block) return;
    }
    MakeListItem(block, ListTag, ListParent);
  } else {
    TElement* top = sel->TopElement();
    DocChanged(top && top->GetParent() ? top->GetParent() : top, eopOther, true);
    TElement* end = sel->RealEndElement();
    TElement* e = sel->RealStartElement();
    if (e && IsBlankText(e) && e != end) e = e->NextLineElement();
    std::vector<TElement*> blocks;
    while (e) {
      TElement* block = ListBlockOf(e, fDefaultParaTag);
      if (!block || block == body || block == d) break;
      if (blocks.empty() || blocks.back() != block) blocks.push_back(block);
      if (!end || InSubtree(end, block) || e->Index > end->Index) break;
      TElement* last = block;
      while (last->ChildCount() > 0) last = last->GetChild(last->ChildCount() - 1);
      e = last->NextLineElement();
      if (e && end && e->Index > end->Index && !InSubtree(end, ListBlockOf(e, fDefaultParaTag))) break;
    }
    if (!blocks.empty()) addPart(blocks.front(), blocks.back(), blocks);
    if (!ListParent) part = ChangedChildren(changing);
    for (size_t i = 0; i < blocks.size();) {
      // A run of neighbouring paragraphs becomes items of one list in one move.
      size_t j = i + 1;
      while (j < blocks.size() && SiblingElement(blocks[j - 1], false) == blocks[j]) ++j;
      if (j - i > 1 && !ListParent && !TagIn(blocks[i]->Tag(), {u"td", u"th"})) {
        MakeListItems(blocks, i, j, ListTag);
      } else {
        MakeListItem(blocks[i], ListTag, ListParent);
        j = i + 1;
      }
      i = j;
    }
  }
  RelayoutChangedChildren(part, fresh, true, sel);
  Repaint();
}

void THtmlEditor::OutdentBlock(TElement* E) {
  if (!E || !E->GetParent()) return;
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  if (rtl::SameText(E->Tag(), u"li")) {
    TElement* list = E->GetParent();
    // The item around a nested list, when that item is itself in a list (else the list counts
    // as a top-level one and the item becomes a paragraph).
    TElement* outer = list->GetParent() && rtl::SameText(list->GetParent()->Tag(), u"li") && IsList(list->GetParent()->GetParent())
                          ? list->GetParent()
                          : nullptr;
    // The list goes with its only item, never with other content it holds.
    const bool only = !SiblingElement(E, false) && !SiblingElement(E, true);
    const bool last = !SiblingElement(E, false);
    if (only) {
      if (outer) {
        outer->GetParent()->InsertAfter(outer, E);
      } else if (list->GetParent()) {
        E->SetTag(fDefaultParaTag);
        list->GetParent()->InsertBefore(list, E);
      }
      RefreshContainers(E);
      MoveCaretOutOf(list);
      DeleteElement(list);
      TElement* cell = E->GetParent();
      if (!outer && cell && TagIn(cell->Tag(), {u"td", u"th"}) && cell->ChildCount() == 1) {
        MoveChildren(E, 0, cell, E);
        DeleteElement(E);
      }
    } else if (last) {
      if (outer) {
        outer->GetParent()->InsertAfter(outer, E);
      } else if (list->GetParent()) {
        E->SetTag(fDefaultParaTag);
        list->GetParent()->InsertAfter(list, E);
      }
      RefreshContainers(E);
    } else {
      TElement *first = nullptr, *second = nullptr;
      if (!SplitBlockAt(list->Tag(), E, first, second, true)) return;
      if (outer) {
        outer->GetParent()->InsertAfter(outer, E);
        if (second) E->Add(second);
        RefreshContainers(E);
        // The first item of a nested list leaves its first half without items: that goes, as
        // at the top level (else an empty list stays in the outer item).
        if (first && first->GetParent() && !HasContent(first)) {
          MoveCaretOutOf(first);
          DeleteElement(first);
        }
      } else {
        E->SetTag(fDefaultParaTag);
        list->GetParent()->InsertAfter(list, E);
        RefreshContainers(E);
        for (TElement* half : {first, second})
          if (half && half->GetParent() && !HasContent(half)) {
            MoveCaretOutOf(half);
            DeleteElement(half);
          }
      }
    }
    SetModified(true);
    return;
  }
  if (rtl::SameText(E->Tag(), u"blockquote")) {
    TElement* parent = E->GetParent();
    if (parent == body) {
      E->SetTag(fDefaultParaTag);
    } else {
      TElement* target = E;
      // An outer quote that holds nothing else goes instead.
      if (rtl::SameText(parent->Tag(), u"blockquote")) {
        bool only = true;
        for (int32_t i = 0; i < parent->ChildCount() && only; ++i) {
          TElement* c = parent->GetChild(i);
          if (c != E && (!c->IsText() || HasNonEmptyText(c))) only = false;
        }
        if (only && parent->GetParent()) target = parent;
      }
      JoinBlocks(target, target->GetParent(), target, !FDeferRelayout);
    }
    SetModified(true);
  }
}

TElement* THtmlEditor::SplitListItemAtCaret() {
  TElement* cur = fCurrent;
  TElement* item = cur ? AsElement(cur->UpTo(u"li")) : nullptr;
  if (!item) return nullptr;
  TElement* list = item->GetParent();
  if (cur->IsLineBreak() && item->NextElement() == cur && !SiblingElement(item, false)) {
    // Enter on an empty last item ends the list.
    if (TElement* br = AddLineBreak(list, false, false)) {
      fCurrent = br;
      Caret.CurrentChar = 1;
    }
    RemoveElement(item);
    return nullptr;
  }
  // An item outside a list (markup left so) makes no second one there.
  if (!list || !TagIn(list->Tag(), {u"ul", u"ol", u"menu", u"dir"}) || !SchemaAllows(list, u"li")) return nullptr;
  THtDocument* d = Doc();
  // The two items are laid out again between the item's neighbours (what follows moves) to
  // learn which of them shows no line; the whole document where a layout was due before.
  bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  const TChangedChildren part = ChangedChildren({item});
  auto layOut = [&] {
    RelayoutChangedChildren(part, fresh, false);
    fresh = true;
  };
  TElement* start = nullptr;
  if (cur->IsText() && !cur->IsLineBreak()) {
    TTextElement *a = nullptr, *b = nullptr;
    SplitTextAt(static_cast<TTextElement*>(cur), Caret.CurrentChar, a, b);
    start = b;
  }
  if (!start) start = AfterSubtreeOf(cur);
  if (start && !InSubtree(start, item)) start = nullptr;
  TElement* newItem = NewEditorElement(list, u"li");
  list->InsertAfter(item, newItem);
  if (start) SplitContentAt(item, start, newItem, nullptr);
  d->MarkNeedsReindex();
  layOut();
  bool added = false;
  for (TElement* it : {item, newItem})
    if (it->ContentHeight <= 0) {
      TTextElement* br = NewEditorText(it, u"\n");
      br->SetTag(u"br");
      br->TagType = htIdent;
      it->Add(br);
      added = true;
    }
  if (added) {
    d->MarkNeedsReindex();
    layOut();
  }
  TElement* first = newItem;
  while (first->ChildCount() > 0) first = first->GetChild(0);
  if (first != newItem) {
    fCurrent = first;
    Caret.CurrentChar = 1;
    if (!fCaretDisabled && first->BaseStyle()) CarettoElement(first, 1, true, false);
  }
  SetModified(true);
  return newItem;
}

void THtmlEditor::RemoveElement(TElement* E) {
  if (!E || !E->GetParent()) return;
  // An item that is the only one of its list takes the list with it, and so on upward.
  TElement* target = E;
  for (;;) {
    TElement* list = target->GetParent();
    if (!list || !list->GetParent()) break;
    const bool onlyItem = (TagIn(list->Tag(), {u"ol", u"ul"}) && rtl::SameText(target->Tag(), u"li") &&
                           CountChildTags(list, {u"li"}) == 1) ||
                          (rtl::SameText(list->Tag(), u"dl") && TagIn(target->Tag(), {u"dt", u"dd"}) &&
                           CountChildTags(list, {u"dt", u"dd"}) == 1);
    if (!onlyItem) break;
    target = list;
  }
  if (fCurrent && InSubtree(fCurrent, target)) {
    TElement* prev = target->PreviousLineElement();
    if (prev && !InSubtree(prev, target)) {
      fCurrent = prev;
      Caret.CurrentChar = prev->IsText() ? static_cast<TTextElement*>(prev)->LastChar() + 1 : 2;
    } else {
      TElement* last = target;
      while (last->ChildCount() > 0) last = last->GetChild(last->ChildCount() - 1);
      TElement* next = last->NextLineElement();
      fCurrent = next && !InSubtree(next, target) ? next : nullptr;
      if (fCurrent) Caret.CurrentChar = next->IsText() ? std::max(1, static_cast<TTextElement*>(next)->FirstChar()) : 0;
    }
  }
  if (TDocSelection* sel = Selection(); sel && !sel->Empty()) {
    const bool endInside = (sel->StartElement() && InSubtree(sel->StartElement(), target)) ||
                           (sel->EndElement() && InSubtree(sel->EndElement(), target));
    if (endInside || sel->InSelection(target)) sel->Clear();
  }
  DeleteElement(target);
  SetModified(true);
  if (!fCurrent) CaretStart();
}

}  // namespace qv
