// Small tree operations that the editor's structure routines share: new elements and texts made
// for a parent, and children moved in bulk. Moving takes the children off the back of their
// old list and appends them behind a node, so that moving n children costs O(n) instead of a
// list search and shift per child.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "layout/element.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

// A detached element of the class the registry gives Tag, with the tag set.
TElement* NewEditorElement(TElement* Parent, const String& Tag);
// A detached text element holding Content.
TTextElement* NewEditorText(TElement* Parent, const String& Content);
// Points the containing block of Root and of everything inside it at its present ancestors
// (an element that moves keeps the one it had until the next style pass, which a removal of
// its old block would leave dangling).
void RefreshContainers(TElement* Root);
// Takes E out of its parent's list without freeing it.
void DetachFromParent(TElement* E);
// Moves Source's children from index From up to (not including) index To, or to the end when
// To is negative, in order, behind After in Target (at Target's start when After is null).
// Target must not lie among the moved subtrees.
void MoveChildren(TElement* Source, int32_t From, TElement* Target, TElement* After, int32_t To = -1);
// Deletes E from its parent; a table around it builds its row lists again (they must not keep a
// freed row).
void DeleteElement(TElement* E);
// A table around E (E itself included) builds its row lists again after its rows changed.
void TableStructureChanged(TElement* E);
// Whether a tag is one of the names, without regard to case.
bool TagIn(const String& Tag, std::initializer_list<const char16_t*> Names);

// The caret before character Pos of T as a place in T's visible text (1-based, between
// characters): one past the visible characters before it, so a caret after a drawn space and
// before the collapsed blanks behind it stands after that space (the visible index of the
// character at Pos would put it before the space).
inline int32_t VisibleCaretIndex(TTextElement* T, int32_t Pos) { return Pos <= 1 ? 1 : T->VisibleCharIndex(Pos - 1) + 1; }
// The nearest ancestor of E that is not inline (null at the top).
inline TElement* NearestBlockOf(TElement* E) { return E ? dynamic_cast<TElement*>(E->NearestBlockParent()) : nullptr; }
// A non-text element whose display is a block-level one (block, table, row, row group, list
// item, flex).
inline bool IsBlockLevelElement(TElement* E) {
  if (!E || E->IsText()) return false;
  const TDisplayStyle d = E->DisplayOf();
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}
// Child's index in Parent's child list, -1 when not there.
inline int32_t IndexInParent(TElement* Parent, TElement* Child) {
  THtNodeList* l = Parent->ChildNodeList();
  return l ? l->IndexOfNode(Child) : -1;
}

// A text of white space only (a line break is not blank).
inline bool IsBlankText(TElement* E) { return E->IsText() && !E->IsLineBreak() && rtl::Trim(E->Content()).empty(); }
// The sibling before (after) E that is not blank text, null when none.
inline TElement* SiblingOf(TElement* E, bool Before) {
  TElement* s = Before ? E->Previous() : E->Next();
  while (s && IsBlankText(s)) s = Before ? s->Previous() : s->Next();
  return s;
}

}  // namespace qv
