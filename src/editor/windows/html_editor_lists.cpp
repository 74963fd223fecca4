// THtmlEditor: the list and indentation commands. The list at the caret changes its kind and
// marker style or blocks become list items; items are released back into paragraphs; blocks
// are indented (nested under the item before them, or quoted outside lists) and outdented.
// Each command keeps the selection across its changes and lays the document out once at its
// end, however many blocks it changed: the structure routines only mark the tree stale while
// a command runs.
#include <algorithm>
#include <exception>
#include <vector>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool IsListElement(TElement* E) { return E && !E->IsText() && TagIn(E->Tag(), {u"ul", u"ol"}); }

TElement* NearestList(TElement* E) { return E ? AsElement(E->UpTo({String(u"ul"), String(u"ol")})) : nullptr; }

TElement* NearestItem(TElement* E) { return E ? AsElement(E->UpTo(u"li")) : nullptr; }

TElement* LastDescendant(TElement* E) {
  while (E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}

TElement* FirstChildTag(TElement* E) {
  for (int32_t i = 0; i < E->ChildCount(); ++i)
    if (!E->GetChild(i)->IsText()) return E->GetChild(i);
  return nullptr;
}

TElement* LastChildTag(TElement* E) {
  for (int32_t i = E->ChildCount() - 1; i >= 0; --i)
    if (!E->GetChild(i)->IsText()) return E->GetChild(i);
  return nullptr;
}

bool HoldsItem(TElement* List) {
  for (int32_t i = 0; i < List->ChildCount(); ++i)
    if (rtl::SameText(List->GetChild(i)->Tag(), u"li")) return true;
  return false;
}

bool HoldsBlock(TElement* E) {
  for (int32_t i = 0; i < E->ChildCount(); ++i) {
    TElement* c = E->GetChild(i);
    if (c->IsText()) continue;
    const TDisplayStyle ds = c->DisplayOf();
    if (ds != dsInline && ds != dsInlineBlock && ds != dsNone) return true;
  }
  return false;
}

// Blocks that indentation never quotes: the body and the parts of a table.
bool MayQuote(TElement* E, TElement* Body) {
  return E && E != Body && E->GetParent() && !TagIn(E->Tag(), {u"td", u"th", u"tr", u"tbody", u"thead", u"tfoot",
                                                               u"table", u"html", u"body", u"caption"});
}

// The item or paragraph IncreaseIdent works on for E (E itself when it is one), else its
// nearest block.
TElement* IndentBlockOf(TElement* E) {
  if (E && !E->IsText() && TagIn(E->Tag(), {u"li", u"p"})) return E;
  return THtmlEditor::NearestItemOrPara(E);
}

TElement* OutdentBlockOf(TElement* E) {
  if (!E) return nullptr;
  if (!E->IsText() && TagIn(E->Tag(), {u"li", u"blockquote"})) return E;
  return AsElement(E->UpTo({String(u"li"), String(u"blockquote")}));
}

// The element whose subtree holds everything that outdenting B changes: an item nested in an
// item of an outer list moves into that outer list; a top-level item becomes a block beside
// its list; a quote's content goes up one level, or two when the quote is alone in another.
TElement* OutdentScope(TElement* B) {
  TElement* parent = B->GetParent();
  TElement* grand = parent ? parent->GetParent() : nullptr;
  if (!grand) return parent ? parent : B;
  if (rtl::SameText(B->Tag(), u"li") && rtl::SameText(grand->Tag(), u"li") && IsListElement(grand->GetParent()))
    return grand->GetParent();
  return grand;
}

// The element whose subtree holds everything that indenting B changes: an item goes under
// the item before it in its own list; a paragraph is retagged in place; any other block is
// wrapped in a quote inside its parent.
TElement* IndentScope(TElement* B) {
  if (NearestList(B)) {
    TElement* item = rtl::SameText(B->Tag(), u"li") ? B : NearestItem(B);
    return item && item->GetParent() ? item->GetParent() : B;
  }
  if (rtl::SameText(B->Tag(), u"p") || !B->GetParent()) return B;
  return B->GetParent();
}

int32_t DepthOf(TElement* E) {
  int32_t n = 0;
  for (TElement* e = E; e; e = e->GetParent()) ++n;
  return n;
}

TElement* CommonAncestor(TElement* A, TElement* B) {
  if (!A || !B) return A ? A : B;
  int32_t da = DepthOf(A), db = DepthOf(B);
  for (; da > db; --da) A = A->GetParent();
  for (; db > da; --db) B = B->GetParent();
  while (A != B) {
    A = A->GetParent();
    B = B->GetParent();
  }
  return A;
}

// The child of Scope whose subtree holds E (E itself when it is one), or null.
TElement* ChildHolding(TElement* Scope, TElement* E) {
  while (E && E->GetParent() != Scope) E = E->GetParent();
  return E;
}

// The item or nested list an item goes under when it is indented, or null for a first item.
TElement* ItemBefore(TElement* Item) {
  TElement* prev = SiblingOf(Item, true);
  while (prev && !rtl::SameText(prev->Tag(), u"li") && !IsListElement(prev)) prev = SiblingOf(prev, true);
  return prev;
}

// The children indenting B changes: an item with the item it goes under, any other block
// where it stands (retagged, or wrapped in its parent).
void AddIndentPart(TElement* B, std::vector<TElement*>& Part) {
  TElement* item = NearestList(B) ? (rtl::SameText(B->Tag(), u"li") ? B : NearestItem(B)) : nullptr;
  if (item && item->GetParent()) {
    TElement* prev = ItemBefore(item);
    Part.push_back(prev ? prev : item);
    Part.push_back(item);
  } else if (B->GetParent()) {
    Part.push_back(B);
  }
}

// The children outdenting B changes: a nested item leaves the item that holds its list (or
// becomes a block beside its list); a quote gives its content to its parent, or an outer quote
// that holds only it goes instead.
void AddOutdentPart(TElement* B, std::vector<TElement*>& Part) {
  TElement* parent = B->GetParent();
  if (!parent) return;
  if (rtl::SameText(B->Tag(), u"li")) {
    TElement* outer = parent->GetParent();
    Part.push_back(outer && rtl::SameText(outer->Tag(), u"li") && outer->GetParent() ? outer : parent);
  } else if (rtl::SameText(parent->Tag(), u"blockquote") && parent->GetParent()) {
    Part.push_back(parent);
  } else {
    Part.push_back(B);
  }
}

}  // namespace

// ---- Layout after a command ----

THtmlEditor::TChangedChildren THtmlEditor::ChangedChildren(const std::vector<TElement*>& Children) {
  TChangedChildren r;
  TElement* scope = nullptr;
  if (Children.empty()) return r;
  for (TElement* c : Children) {
    if (!c || !c->GetParent()) return r;
    scope = scope ? CommonAncestor(scope, c->GetParent()) : c->GetParent();
  }
  if (!scope) return r;
  TElement* lo = ChildHolding(scope, Children.front());
  TElement* hi = ChildHolding(scope, Children.back());
  if (!lo || !hi) return r;
  // The first child comes first (one walk along the children between them).
  TElement* e = lo;
  while (e && e != hi) e = e->Next();
  if (!e) std::swap(lo, hi);
  // Out to the nearest plain block in which a block follows the part and something precedes it
  // (the margins of a first block may join through the block that holds it).
  while (scope) {
    TElement* after = SiblingOf(hi, false);
    TElement* before = SiblingOf(lo, true);
    if (scope->DisplayOf() == dsBlock && after && !after->IsText() && before) {
      r.Scope = scope;
      r.Before = before;
      r.After = after;
      return r;
    }
    lo = hi = scope;
    scope = scope->GetParent();
  }
  return r;
}

void THtmlEditor::RelayoutChangedChildren(const TChangedChildren& Part, bool Fresh, bool PlaceCaret,
                                          TDocSelection* Restore) {
  THtDocument* d = Doc();
  if (!d) return;
  TElement* scope = Part.Scope;
  TElement *first = nullptr, *last = nullptr;
  if (Fresh && scope && IsLive(scope) && scope->FNodes && Part.After) {
    // (Found among the children by address: neither end is read before it is found there.)
    THtNodeList* list = scope->FNodes;
    const int32_t before = Part.Before ? list->IndexOfNode(Part.Before) : -1;
    const int32_t from = before + 1, to = list->IndexOfNode(Part.After) - 1;
    if ((!Part.Before || before >= 0) && to >= from) {
      first = AsElement(list->GetNode(from));
      last = AsElement(list->GetNode(to));
    }
  }
  if (!first || !last) {
    if (PlaceCaret && Restore && ViewFirstLayout) {
      LayOutViewFirst(Restore);
      return;
    }
    if (PlaceCaret) {
      Refresh(false);
    } else {
      LastRelayout = THtDocument::TSubtreeLayout::Whole;
      FinishRelayout();
    }
    if (Restore) Restore->RestoreSelection();
    return;
  }
  // What the command asked for is this part's alone: it is styled and laid out again here.
  d->WithdrawLayoutRequests();
  RelayoutAfterBlocksEdit(scope, first, last, false);
  if (PlaceCaret) UpdateCaret();
  if (Restore) Restore->RestoreSelection();
}

namespace {

// The shown elements the first try of a layout of the view lays out: a screen of short blocks
// and their inline elements, and more for each further try.
constexpr int32_t kViewBudget = 48;

}  // namespace

void THtmlEditor::LayOutViewFirst(TDocSelection* Restore) {
  THtDocument* d = THtPanel::Doc();
  if (!d) return;
  bool live = false;
  {
    THoldViewRest hold(this);
    d->ResetCache();
    d->RecalcIndexes();
    // The saved positions are found in the whole tree, before the rest leaves it.
    Restore->RestoreSelection();
    LastRelayout = THtDocument::TSubtreeLayout::Whole;
    const float scale = ContentScale() > 0 ? ContentScale() : 1;
    const float bottom = (std::max(0.0f, OffsetY) + ClientHeight()) / scale;
    FViewRestWaits = d->LayOutFirstScreen(d->ViewPort, bottom, kViewBudget);
    live = IsLive(fCurrent);
    FCaretWaits = FViewRestWaits && live && d->WaitsForLayout(fCurrent);
    // Placed as UpdateCaret places it, without its notice yet.
    LineEndFlag = false;
    fCaretDisabled = true;
    if (FCaretWaits)
      HideCaret();
    else if (live)
      UpdateCaretPosition();
  }
  // Whatever the notice's receivers read completes the layout first.
  if (live) EnableCaret();
}

THtmlEditor::TViewRestTakenBack::TViewRestTakenBack(THtmlEditor* AEditor) : Editor(AEditor) {
  if (!Editor->FViewRestWaits) return;
  Editor->FViewRestWaits = false;
  // The command places the caret again when it lays the document out.
  Editor->FCaretWaits = false;
  THtDocument* d = Editor->THtPanel::Doc();
  if (!d || !d->LayoutIncomplete()) return;
  d->PutBackRest();
  Taken = true;
  Generation = d->LayoutGeneration;
}

THtmlEditor::TViewRestTakenBack::~TViewRestTakenBack() {
  THtDocument* d = Editor->THtPanel::Doc();
  if (Taken && d && d->LayoutGeneration == Generation && std::uncaught_exceptions() == 0) Editor->Refresh(false);
}

// ---- Relayout bracket ----

THtmlEditor::TDeferredRelayout::TDeferredRelayout(THtmlEditor* AEditor) : Editor(AEditor), Was(AEditor->FDeferRelayout) {
  Editor->FDeferRelayout = true;
}

THtmlEditor::TDeferredRelayout::~TDeferredRelayout() { Editor->FDeferRelayout = Was; }

void THtmlEditor::StructureChanged() {
  THtDocument* d = Doc();
  if (!d) return;
  if (FDeferRelayout) {
    d->MarkNeedsReindex();
    d->MarkChanged();
    d->MarkNeedsLayout();
  } else {
    Refresh(false);
  }
}

// ---- SetListStyle ----

void THtmlEditor::SetListStyle(const String& ListStyle, const String& ListStyleType) {
  const TViewRestTakenBack restBack(this);
  if (!fCurrent || !Doc()) return;
  TDocSelection* sel = Selection();
  if (TElement* list = NearestList(fCurrent)) {
    const bool fresh = !Doc()->NeedsRestyle() && !Doc()->NeedsLayout();
    const TChangedChildren part = ChangedChildren({list});
    if (sel) sel->SaveSelection();
    DocChanged(list, eopOther, true);
    list->SetTag(ListStyle);
    list->ClearCSS(u"list-style-type", true);
    // Written into the style attribute as well, so that the marker style is saved with the
    // document and kept by undo snapshots taken later.
    if (!ListStyleType.empty()) list->AddCSS(u"list-style-type: " + ListStyleType, true);
    list->StyleChanged(true);
    Doc()->MarkNeedsReindex();
    RelayoutChangedChildren(part, fresh, true, sel);
    Repaint();
    return;
  }
  ApplyListStyle(ListStyle, nullptr);
}

// ---- UnListSelection ----

void THtmlEditor::UnListSelection() {
  const TViewRestTakenBack restBack(this);
  THtDocument* d = Doc();
  if (!fCurrent || !d) return;
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  TElement *first = nullptr, *last = nullptr;
  if (!sel || sel->Empty()) {
    first = last = NearestItem(fCurrent);
  } else {
    TElement* start = sel->RealStartElement();
    TElement* end = sel->RealEndElement();
    if (start && !start->IsLineElement()) start = start->NextLineElement();
    if (!start || !end || start->Index > end->Index) return;
    // The item of each element, remembered along the way: a walk down one item's subtree asks
    // for its item once per level, not once per element.
    TElement* item = nullptr;
    for (TElement* e = start; e; e = e->NextElement()) {
      TElement* own = rtl::SameText(e->Tag(), u"li") && !e->IsText() ? e : nullptr;
      if (!own && item && !InSubtree(e, item)) item = nullptr;
      if (own) item = own;
      else if (!item) item = NearestItem(e);
      if (item) {
        if (!first) first = item;
        else if (item != first && item->GetParent() == first->GetParent()) last = item;
      }
      if (e == end) break;
    }
    if (first && !last) last = first;
  }
  if (!first) return;
  TElement* list = first->GetParent();
  // An item that markup left outside a list is no list to release.
  if (!IsListElement(list) || !list->GetParent()) return;
  TElement* parent = list->GetParent();
  if (first->Index > last->Index) std::swap(first, last);
  // The items go into the list's place: what changes lies between its neighbours.
  const TChangedChildren part = ChangedChildren({list});

  if (FirstChildTag(list) == first && LastChildTag(list) == last) {
    // The whole list: its items become paragraphs in its place. Recorded like every other
    // change, so that undo brings the list back and older snapshots still find their element.
    DocChanged(parent, eopOther, true);
    for (int32_t i = 0; i < list->ChildCount(); ++i)
      if (TElement* c = list->GetChild(i); rtl::SameText(c->Tag(), u"li")) c->SetTag(fDefaultParaTag);
    // (The items learn their containing blocks as they move.)
    MoveChildren(list, 0, parent, list->Previous());
    MoveCaretOutOf(list);
    DeleteElement(list);
  } else {
    DocChanged(parent, eopOther, true);
    TElement *firstHalf = nullptr, *secondHalf = nullptr;
    {
      TDeferredRelayout defer(this);
      if (!SplitBlockAt(list->Tag(), first, firstHalf, secondHalf, false) || !secondHalf) {
        RelayoutChangedChildren(part, fresh, true, sel);
        Repaint();
        return;
      }
    }
    // The released items, first to last, now open the second half.
    std::vector<TElement*> released;
    bool reached = false;
    for (int32_t i = 0; i < secondHalf->ChildCount() && !reached; ++i) {
      TElement* c = secondHalf->GetChild(i);
      if (c->IsText()) continue;
      released.push_back(c);
      reached = c == last;
    }
    TElement* after = firstHalf;
    for (TElement* r : released) {
      if (rtl::SameText(r->Tag(), u"li")) r->SetTag(fDefaultParaTag);
      DetachFromParent(r);
      parent->InsertAfter(after, r);
      after = r;
    }
    RefreshContainers(parent);
    for (TElement* half : {firstHalf, secondHalf})
      if (half && half->GetParent() && !HoldsItem(half)) {
        MoveCaretOutOf(half);
        DeleteElement(half);
      }
    // A cell left with one paragraph holds its content directly.
    if (parent->ChildCount() == 1 && rtl::SameText(parent->GetChild(0)->Tag(), u"p") &&
        parent->DisplayOf() == dsTableCell)
      JoinBlocks(parent->GetChild(0), parent, nullptr, false);
  }
  SetModified(true);
  d->MarkNeedsReindex();
  RelayoutChangedChildren(part, fresh, true, sel);
  Repaint();
}

// ---- IncreaseIdent ----

THtmlEditor::TIndentResult THtmlEditor::IndentBlock(TElement* Block, TElement*& LastItem) {
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  if (TElement* list = NearestList(Block)) {
    TElement* item = rtl::SameText(Block->Tag(), u"li") ? Block : NearestItem(Block);
    // An item goes in once, however many of its paragraphs were gathered; an item that
    // markup left outside a list is passed.
    if (!item || item == LastItem || !IsListElement(item->GetParent()) || !InSubtree(item, list)) return irPassed;
    LastItem = item;
    TElement* itemList = item->GetParent();
    TElement* prev = ItemBefore(item);
    if (!prev) return irFirstItem;
    TElement* nested = IsListElement(prev) ? prev : LastChildTag(prev);
    if (IsListElement(nested)) {
      // A nested list before the item: the item joins its end.
      if (!SchemaAllows(nested, item->Tag())) return irPassed;
    } else {
      if (!SchemaAllows(prev, itemList->Tag())) return irPassed;
      nested = NewEditorElement(prev, itemList->Tag());
      prev->Add(nested);
    }
    DetachFromParent(item);
    nested->Add(item);
    // Only what moved learns its new containing block: a long nested list is not walked again
    // for each item that joins it.
    RefreshContainers(item->GetParent() == nested && nested->ChildCount() == 1 ? nested : item);
    // A nested list the item carried at its end joins the one it went into.
    if (TElement* own = LastChildTag(item);
        IsListElement(own) && rtl::SameText(own->Tag(), nested->Tag()) && !SiblingOf(own, false)) {
      const int32_t from = nested->ChildCount();
      MoveChildren(own, 0, nested, item);
      DeleteElement(own);
      for (int32_t i = from; i < nested->ChildCount(); ++i) RefreshContainers(nested->GetChild(i));
    }
    return irChanged;
  }
  if (!MayQuote(Block, body)) return irPassed;
  if (rtl::SameText(Block->Tag(), u"p")) {
    if (!SchemaAllows(Block->GetParent(), u"blockquote")) return irPassed;
    Block->SetTag(u"blockquote");
    Block->AddCSS(u"margin-right:0px", true);
    Block->StyleChanged(true);
    return irChanged;
  }
  return WrapBlock(Block, u"blockquote", u"style=\"margin-right:0px\"") ? irChanged : irRefused;
}

void THtmlEditor::IncreaseIdent() {
  THtDocument* d = Doc();
  if (!fCurrent || !d) return;
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  TDocSelection* sel = Selection();
  std::vector<TElement*> blocks;
  if (!sel || sel->Empty()) {
    TElement* b = IndentBlockOf(fCurrent);
    if (!b) return;
    if (sel) sel->SaveSelection();
    TElement* list = NearestList(b);
    DocChanged(list ? list : b, eopOther, true);
    blocks.push_back(b);
  } else {
    sel->SaveSelection();
    TElement* top = sel->TopElement();
    TElement* list = NearestList(top);
    TElement* end = sel->RealEndElement();
    TElement* e = sel->RealStartElement();
    if (e && !e->IsLineElement()) e = e->NextLineElement();
    while (e) {
      TElement* b = IndentBlockOf(e);
      if (!b) break;
      if (blocks.empty() || blocks.back() != b) blocks.push_back(b);
      if (!end || b == end || InSubtree(end, b)) break;
      e = LastDescendant(b)->NextLineElement();
      if (!e || e->Index > end->Index) break;
    }
    // The snapshot covers the selection and every block the walk gathered: a selection inside
    // a paragraph's inline element or table cell indents the paragraph around it.
    TElement* scope = list ? list : top;
    for (TElement* b : blocks) {
      TElement* s = IndentScope(b);
      if (!(s == scope || InSubtree(s, scope))) scope = CommonAncestor(scope, s);
    }
    DocChanged(scope, eopOther, true);
  }
  std::vector<TElement*> changing;
  for (TElement* b : blocks) AddIndentPart(b, changing);
  const TChangedChildren part = ChangedChildren(changing);
  bool changed = false, refused = false;
  {
    TDeferredRelayout defer(this);
    TElement* lastItem = nullptr;
    for (TElement* b : blocks) {
      const TIndentResult r = IndentBlock(b, lastItem);
      changed = changed || r == irChanged;
      // A block that cannot go in (the first item of a list, a refused quote) ends the walk;
      // what changed so far stays, covered by the snapshot, and the document is laid out and
      // the selection restored as on every other way out.
      if (r == irFirstItem || r == irRefused) {
        refused = r == irRefused;
        break;
      }
    }
  }
  if (!changed && !refused) History->DeleteLastState();
  if (changed) SetModified(true);
  d->MarkNeedsReindex();
  RelayoutChangedChildren(part, fresh);
  if (sel) sel->RestoreSelection();
  Repaint();
}

// ---- DecreaseIdent ----

void THtmlEditor::DecreaseIdent() {
  THtDocument* d = Doc();
  if (!fCurrent || !d) return;
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  TDocSelection* sel = Selection();
  if (sel) sel->SaveSelection();
  std::vector<TElement*> blocks;
  TElement* scope = nullptr;
  if (!sel || sel->Empty()) {
    if (TElement* b = OutdentBlockOf(fCurrent)) {
      blocks.push_back(b);
      scope = OutdentScope(b);
    }
  } else {
    TElement* end = sel->RealEndElement();
    TElement* e = sel->RealStartElement();
    while (e) {
      TElement* b = OutdentBlockOf(e);
      if (b) {
        if (blocks.empty() || blocks.back() != b) blocks.push_back(b);
        if (b == end || (end && InSubtree(end, b))) break;
      }
      if (e == end) break;
      e = (b ? LastDescendant(b) : e)->NextLineElement();
      if (!e || (end && e->Index > end->Index)) break;
    }
    // The snapshot covers the selection and every place an outdented block goes to, so that
    // undo gives back the document as it was.
    scope = sel->TopElement();
    for (TElement* b : blocks) {
      TElement* s = OutdentScope(b);
      if (!scope || !(s == scope || InSubtree(s, scope))) scope = CommonAncestor(scope, s);
    }
  }
  if (scope) DocChanged(scope, eopOther, true);
  std::vector<TElement*> changing;
  for (TElement* b : blocks) AddOutdentPart(b, changing);
  const TChangedChildren part = ChangedChildren(changing);
  {
    TDeferredRelayout defer(this);
    for (size_t i = blocks.size(); i-- > 0;) {
      TElement* b = blocks[i];
      if (!b->GetParent()) continue;
      // A quote of blocks in the body gives them back to the body: retagged as a paragraph it
      // would hold blocks inside a paragraph.
      if (rtl::SameText(b->Tag(), u"blockquote") && b->GetParent() == d->BodyElement && HoldsBlock(b))
        JoinBlocks(b, b->GetParent(), b, false);
      else
        OutdentBlock(b);
    }
  }
  d->MarkNeedsReindex();
  RelayoutChangedChildren(part, fresh);
  SetModified(true);
  if (sel) sel->RestoreSelection();
  Repaint();
}

}  // namespace qv
