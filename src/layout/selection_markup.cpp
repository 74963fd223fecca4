// The markup and plain text of the selection. While the document writes its selected HTML,
// every element writes only what lies in the selection, with enough of the surrounding tags to
// keep the structure (paragraphs, list items, table rows and cells, inline formatting) and
// without the tags of containers that the selection only crossed in part.
#include <algorithm>

#include "foundation/fast_string.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "markup/html_tree_builder.h"

namespace qv {

namespace {

bool InlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

bool TagIs(const TElement* E, std::initializer_list<const char16_t*> Tags) {
  for (const char16_t* t : Tags)
    if (E->Tag() == t) return true;
  return false;
}

bool Within(const TElement* E, const TElement* A) { return E && A && (E == A || E->HasAsParent(A)); }

// The first line element inside E (what NextLineElement finds when it lies inside E), looked
// for in E's subtree only, so that a run of empty blocks costs no walk past each of them.
TElement* FirstLineElementInside(TElement* E) {
  TElement* end = nullptr;
  for (const TElement* a = E; a && !end; a = a->GetParent()) end = a->Next();
  for (TElement* e = E->NextElement(); e && e != end; e = e->NextElement()) {
    if (!e->Visible() || e->Flags.Contains(efDestroying) || !e->FirstRun() || e->IsFloated()) continue;
    const TElementPosition p = e->OwnPosition();
    if (p == epAbsolute || p == epFixed || p == epRunning) continue;
    if (e->IsText()) {
      if (!static_cast<TTextElement*>(e)->Empty()) return e;
      continue;
    }
    const TDisplayStyle d = e->DisplayOf();
    if (e->ChildCount() == 0 && (d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable)) return e;
  }
  return nullptr;
}

// The selection-aware writer of an element that is at least partly selected.
void WriteSelectedHTML(TElement* E, TFastString& FS) {
  THtDocument* doc = E->Document;
  TDocSelection& sel = *doc->Selection;
  TElement* rs = sel.RealStartElement();
  TElement* re = sel.RealEndElement();
  const TDisplayStyle d = E->DisplayOf();
  const bool differentContainers = rs->Container != re->Container;
  const bool keepTag = InlineLevel(d) || !TagIs(E, {u"p", u"div", u"td", u"th", u"tr"});
  // The body writes only its content: the copied markup is a fragment of it.
  const bool body = E == doc->BodyElement;
  bool write = keepTag && !body && rs->GetParent() == E;
  if (TagIs(E, {u"p", u"li", u"blockquote"}) && (differentContainers || sel.FullSelected(E))) write = true;
  if (sel.CellMode && E->Tag() == u"table" && (Within(rs, E) || Within(re, E))) write = true;
  const bool blockLike = d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup ||
                         d == dsListItem || d == dsFlex;
  if (blockLike && !sel.CellMode) {
    // A selection that ends at the very start of the block does not drag the block in.
    TElement* n = FirstLineElementInside(E);
    if (n && re->Index <= n->Index && sel.RealEndPos() < 2 && !n->IsReplacedElement()) return;
  }
  if (sel.CellMode)
    if (ITableRow* row = AsTableRow(E)) {
      const int32_t r = row->RowIndex();
      ITableCell* sc = AsTableCell(rs);
      ITableCell* ec = AsTableCell(re);
      if (sel.SingleTable && row->RowTable() && row->RowTable() == sel.SelectedTable()) {
        if (sc && ec && r >= sc->CellRow() && r <= ec->CellRow()) write = true;
      } else if (sc && sc->CellTable() && E->HasAsParent(sc->CellTable())) {
        if (r >= sc->CellRow()) write = true;
      } else if (ec && ec->CellTable() && E->HasAsParent(ec->CellTable())) {
        if (r <= ec->CellRow()) write = true;
      }
    }
  if (sel.CellMode && E->Tag() == u"col") write = true;
  if (body || (!write && !sel.FullSelected(E) && !TagIs(E, {u"span", u"b", u"i", u"u", u"s"}))) {
    for (int32_t i = 0; i < E->ChildCount(); ++i)
      if (TElement* c = E->GetChild(i)) c->FastInnerHTML(FS);
    return;
  }
  E->THtmlNode::FastInnerHTML(FS);
}

// The replaced element (a picture) that draws E, or null.
TElement* PictureOf(TElement* E) {
  for (TElement* a = E; a; a = a->GetParent())
    if (a->IsReplacedElement()) return a;
  return nullptr;
}

// Whether the text a picture draws for Cur starts a line of its own after the one it drew for
// Prev: another picture, or a text element of the picture that stands apart from Prev's.
bool PictureLineBreak(TElement* Prev, TElement* Cur) {
  if (!Prev) return false;
  auto textOf = [](TElement* T) {
    TElement* a = T->GetParent();
    while (a && a->Tag() == u"tspan") a = a->GetParent();
    return a;
  };
  TElement* a = textOf(Prev);
  TElement* b = textOf(Cur);
  if (!a || !b || a == b) return false;
  if (PictureOf(a) != PictureOf(b)) return true;
  return b->OuterRect.Top >= a->OuterRect.Bottom || b->OuterRect.Bottom <= a->OuterRect.Top;
}

bool IsPictureText(TElement* E) {
  return E->IsText() && static_cast<TTextElement*>(E)->TextFlags.Contains(tfPictureText);
}

}  // namespace

void TElement::FastInnerHTML(TFastString& FS) {
  if (!Document || !Document->SelectedMarkup || !Document->Selection) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  // What is not shown is not copied (scripts, style sheets, hidden boxes).
  if (Hidden() || !Document->Selection->PartiallyInSelection(this)) return;
  WriteSelectedHTML(this, FS);
}

void TTextElement::FastInnerHTML(TFastString& FS) {
  if (!Document || !Document->SelectedMarkup || !Document->Selection) {
    if (!Template().empty())
      FS.Add(EscapeHTMLText(Template()));
    else
      THtmlNode::FastInnerHTML(FS);
    return;
  }
  if (Hidden() || !Document->Selection->InSelection(this)) return;
  if (Flags.Contains(efLineBreak)) {
    FS.Add(u"<br/>");
    return;
  }
  FS.Add(EscapeHTMLText(Template().empty() ? SelectedHTMLText() : Template()));
}

// ---- The document's selected text and markup -----------------------------------------------

String THtDocument::GetSelectedText() {
  TDocSelection& sel = *Selection;
  if (sel.Empty()) return String();
  TFastString FS(4096);
  TElement* end = sel.RealEndElement();
  bool pending = false, pendingSpace = false;
  TElement* lastPictureText = nullptr;
  // Text a picture draws breaks its lines where the picture places them apart.
  auto pictureText = [&](TElement* T) {
    if (!IsPictureText(T)) return;
    if (PictureLineBreak(lastPictureText, T)) pending = true;
    lastPictureText = T;
  };
  TElement* e = sel.RealStartElement();
  const int64_t startKey = e->Index, endKey = end->Index;
  while (e) {
    // Nothing after the end (and outside it) is selected.
    if (e->Index > end->Index && !Within(e, end)) break;
    if (e->Hidden()) {
      // Nothing of a box that is not shown is copied.
      TElement* next = nullptr;
      for (const TElement* a = e; a && !next; a = a->GetParent()) next = a->Next();
      e = next;
      continue;
    }
    TElement* cur = e;
    e = e->NextElement();
    // A text strictly between the ends (outside cell mode) is wholly selected: its range is
    // set as the selection would set it, without asking the selection again.
    if (EnableSelection && !sel.CellMode && cur->IsText() && !cur->Flags.Contains(efLineBreak) &&
        cur->Index > startKey &&
        cur->Index < endKey) {
      auto* t = static_cast<TTextElement*>(cur);
      t->TextFlags.Include(tfInSelection);
      t->SelStart = 1;
      t->SelEnd = int32_t(std::min<size_t>(t->Text.size(), 1 << 30));
      String s = t->PlainSelectedText(true);
      if (s.empty()) continue;
      pictureText(t);
      if (FS.TotalLength() > 0) {
        if (pending)
          FS.AddChar(u'\n');
        else if (pendingSpace)
          FS.AddChar(u' ');
      }
      pending = pendingSpace = false;
      FS.Add(s);
      continue;
    }
    if (!sel.InSelection(cur)) continue;
    if (cur->Flags.Contains(efLineBreak)) {
      FS.AddChar(u'\n');
      pending = pendingSpace = false;
    } else if (cur->IsText()) {
      String t = static_cast<TTextElement*>(cur)->SelectedText();
      if (t.empty()) continue;
      pictureText(cur);
      // A pending break separates blocks and a pending blank cells; neither goes before the
      // first text.
      if (FS.TotalLength() > 0) {
        if (pending)
          FS.AddChar(u'\n');
        else if (pendingSpace)
          FS.AddChar(u' ');
      }
      pending = pendingSpace = false;
      FS.Add(t);
    } else {
      const TDisplayStyle d = cur->DisplayOf();
      if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsListItem || d == dsFlex)
        pending = true;
      else if (d == dsTableCell || cur->Flags.Contains(efTableCell))
        pendingSpace = true;
    }
  }
  return FS.AsString();
}

String THtDocument::GetSelectedHTML() {
  if (!Selection || Selection->Empty()) return String();
  TElement* body = BodyElement ? BodyElement : this;
  TFastString FS(65535);
  struct TModeGuard {
    bool& Flag;
    explicit TModeGuard(bool& F) : Flag(F) { Flag = true; }
    ~TModeGuard() { Flag = false; }
  } guard(SelectedMarkup);
  if (body == this) {
    for (int32_t i = 0; i < ChildCount(); ++i)
      if (TElement* c = GetChild(i)) c->FastInnerHTML(FS);
  } else {
    body->FastInnerHTML(FS);
  }
  return FS.AsString();
}

}  // namespace qv
