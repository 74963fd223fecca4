/*
 * Keeps the two ends of a document's selection and answers from them which elements, cells and
 * characters are selected. The ends are stored in the order they were set, which may run
 * backwards; most queries first put them in document order by comparing Index. Both end setters
 * finish in NormalizeCellSelection, which can move the ends to whole cells and overwrite the
 * positions with 0 and 1, so code here assigns a position before it sets the matching end. Saving
 * turns the ends into document-wide numbers, and restoring walks the document to find the elements
 * again.
 */
#include "layout/selection.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "layout/document.h"
#include "layout/run_chain.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

bool IsCellTag(const TElement* E) { return E && (E->Tag() == u"td" || E->Tag() == u"th"); }

// E itself when it is tagged "td" or "th", else its nearest ancestor so tagged.
TElement* CellOf(TElement* E) {
  if (!E) return nullptr;
  if (IsCellTag(E)) return E;
  return AsElement(E->UpTo({u"td", u"th"}));
}

// E is A or lies inside A.
bool Within(const TElement* E, const TElement* A) { return E && A && (E == A || E->HasAsParent(A)); }

// The last element of E's subtree in document order, or E itself when it has no children. Its
// Index closes the range of indexes that the subtree covers.
TElement* DeepestLast(TElement* E) {
  while (E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}

int32_t LastCharOf(TElement* E) { return E ? E->LastChar() : 0; }
int32_t FirstCharOf(TElement* E) { return E && E->IsText() ? static_cast<TTextElement*>(E)->FirstChar() : 0; }

TElement* BodyOf(THtDocument* D) { return D->BodyElement ? D->BodyElement : D; }

TElement* FirstVisibleAfter(TElement* E) {
  TElement* end = nullptr;
  // The walk must not leave E's subtree, so it stops at the next sibling of E or of the nearest
  // ancestor that has one. With no such sibling the subtree reaches the end of the document and
  // end stays null.
  for (const TElement* a = E; a && !end; a = a->GetParent()) end = a->Next();
  for (TElement* e = E->NextElement(); e && e != end; e = e->NextElement())
    if (e->Visible()) return e;
  return nullptr;
}

}  // namespace

// ---- Ends ----------------------------------------------------------------------------------

void TDocSelection::SetStartElement(TElement* Value) {
  FStartElement = Value;
  NormalizeCellSelection();
}

void TDocSelection::SetEndElement(TElement* Value) {
  FEndElement = Value;
  NormalizeCellSelection();
}

bool TDocSelection::Empty() const {
  // Two different elements count as a selection even if no character lies between them. Within one
  // element equal positions mean empty, such as 3 and 3, except for a cell selected as a whole,
  // where the positions don't matter.
  if (!FStartElement || !FEndElement) return true;
  if (FStartElement != FEndElement) return false;
  if (SingleTable && AsTableCell(FStartElement)) return false;
  return StartPos == EndPos;
}

bool TDocSelection::Inverted() const {
  if (Empty()) return false;
  // Index gives document order between elements, but two ends in one element share it, so there
  // the positions decide.
  if (FStartElement == FEndElement) return EndPos < StartPos;
  return FStartElement->Index > FEndElement->Index;
}

void TDocSelection::Invert() {
  std::swap(FStartElement, FEndElement);
  std::swap(StartPos, EndPos);
}

void TDocSelection::Clear() {
  // The repaint is requested before the ends are reset, because Empty() would be true afterwards.
  if (!Empty() && FDocument) FDocument->InvalidatePaint();
  FStartElement = FEndElement = nullptr;
  StartPos = EndPos = 0;
  CellMode = SingleTable = false;
}

void THtDocument::SelectionSubtreeFreed(const TElement* Root, bool WithRoot) {
  if (Selection) Selection->SubtreeFreed(Root, WithRoot);
}

void TDocSelection::SubtreeFreed(const TElement* Root, bool WithRoot) {
  if (!Root) return;
  // HasAsParent reads the end elements themselves, so this has to run while they still exist.
  // Without WithRoot the root survives and an end on it stays valid.
  auto in = [&](const TElement* E) { return E && ((WithRoot && E == Root) || E->HasAsParent(Root)); };
  if (!in(FStartElement) && !in(FEndElement)) return;
  // One lost end drops the whole selection, since the other end alone selects nothing. Unlike
  // Clear, this requests no repaint.
  FStartElement = FEndElement = nullptr;
  StartPos = EndPos = 0;
  CellMode = SingleTable = false;
}

TElement* TDocSelection::RealStartElement() const { return Inverted() ? FEndElement : FStartElement; }
TElement* TDocSelection::RealEndElement() const { return Inverted() ? FStartElement : FEndElement; }
int32_t TDocSelection::RealStartPos() const { return Inverted() ? EndPos : StartPos; }
int32_t TDocSelection::RealEndPos() const { return Inverted() ? StartPos : EndPos; }

void TDocSelection::NormalizeCellSelection() {
  if (!FStartElement || !FEndElement) {
    // A missing end element leaves CellMode as it was; a missing start element turns it off.
    if (!FStartElement) CellMode = false;
    SingleTable = false;
    return;
  }
  TElement* s = CellOf(FStartElement);
  TElement* e = CellOf(FEndElement);
  ITableCell* sc = AsTableCell(s);
  ITableCell* ec = AsTableCell(e);
  // Ends in two different cells switch to cell mode, whatever the mode was before.
  if (s && e && s != e && sc && ec) {
    // A cell of a table nested in the other end's table stands for the outer table's cell that
    // holds it.
    for (int32_t guard = 0; guard <= MaxElementDepth && sc && ec && sc->CellTable() != ec->CellTable(); ++guard) {
      TElement* st = sc->CellTable();
      TElement* et = ec->CellTable();
      if (!st || !et) break;
      // The side that lies deeper climbs to the cell around its table until both cells share a
      // table. With the start in a table nested in cell B and the end in cell C of the outer
      // table, s becomes B. If the end is B itself, both become B and that one cell is selected.
      if (st->HasAsParent(et)) {
        TElement* up = CellOf(s->GetParent());
        if (!up || !AsTableCell(up)) break;
        s = up;
        sc = AsTableCell(up);
      } else if (et->HasAsParent(st)) {
        TElement* up = CellOf(e->GetParent());
        if (!up || !AsTableCell(up)) break;
        e = up;
        ec = AsTableCell(up);
      } else {
        // Neither table contains the other, so the cells stay as they are and SingleTable comes
        // out false below.
        break;
      }
    }
    CellMode = true;
    FStartElement = s;
    FEndElement = e;
    SingleTable = sc->CellTable() && sc->CellTable() == ec->CellTable();
    StartPos = 0;
    EndPos = 1;
    return;
  }
  // Both ends in one cell select the whole cell if cell mode is already on. Otherwise this stays a
  // character selection inside the cell.
  if (s && s == e && CellMode) {
    FStartElement = FEndElement = s;
    SingleTable = true;
    StartPos = 0;
    EndPos = 1;
    return;
  }
  if (!s && !e) CellMode = false;
  // This must be cleared before FullSelected is asked below, because with SingleTable set a cell
  // selection is answered by the grid rectangle instead of by document order.
  SingleTable = false;
  // A selection that ends in a cell coming from outside the table selects cells when the cell
  // beside the end one is wholly selected.
  if (e && !s && ec) {
    // Both neighbours are tried because the selection can enter the table from either side: coming
    // from below it covers the next cell, coming from above the previous one.
    TElement* n = ec->NextCell();
    if (n && FullSelected(n))
      CellMode = true;
    else if (TElement* p = ec->PreviousCell(); p && FullSelected(p))
      CellMode = true;
  }
}

// ---- Membership ----------------------------------------------------------------------------

namespace {

// The grid rectangle of a cell selection: rows and columns from the start cell to the end cell.
struct TCellBox {
  int32_t Row0 = 0, Row1 = -1, Col0 = 0, Col1 = -1;
};

TCellBox CellBox(ITableCell* S, ITableCell* T) {
  TCellBox b;
  // The start cell comes first in document order but may stand further right, so each side takes
  // its own minimum and maximum. A start at row 0, column 3 and an end at row 2, column 1 give
  // rows 0 to 2 and columns 1 to 3.
  b.Row0 = std::min(S->CellRow(), T->CellRow());
  b.Row1 = std::max(S->CellRow(), T->CellRow());
  b.Col0 = std::min(S->CellCol(), T->CellCol());
  // A column span widens the box to the right: a cell at column 2 with span 2 reaches column 3.
  b.Col1 = std::max(S->CellCol() + S->CellColSpan() - 1, T->CellCol() + T->CellColSpan() - 1);
  return b;
}

int32_t ColIndex(const TElement* E) {
  // The zero-based place of E among its siblings tagged "col"; other siblings are skipped.
  int32_t n = 0;
  for (const TElement* p = E->Previous(); p; p = p->Previous())
    if (p->Tag() == u"col") ++n;
  return n;
}

}  // namespace

bool TDocSelection::InSelection(TElement* E) const {
  if (Empty() || !E) return false;
  TElement* S = RealStartElement();
  TElement* T = RealEndElement();
  if (CellMode && SingleTable) {
    ITableCell* sc = AsTableCell(S);
    ITableCell* tc = AsTableCell(T);
    if (!sc || !tc) return false;
    TElement* table = sc->CellTable();
    if (!table) return false;
    const TCellBox box = CellBox(sc, tc);
    // A col element holds no cells, so it is matched by its number against the columns of the box.
    if (E->Tag() == u"col" && E->HasAsParent(table)) {
      const int32_t c = ColIndex(E);
      return c >= box.Col0 && c <= box.Col1;
    }
    // Rows first: the row of the start cell comes before that cell in document order.
    if (ITableRow* r = AsTableRow(E); r && r->RowTable() == table)
      return r->RowIndex() >= box.Row0 && r->RowIndex() <= box.Row1;
    // Elements inside the end cell have a higher Index than the cell and still belong to the
    // selection, hence the Within test.
    if (E->Index < S->Index || (E->Index > T->Index && !Within(E, T))) {
      // The table itself precedes its cells, so it arrives here. It counts as selected when the
      // start is its cell at 0, 0 and the end cell reaches the last row and column: in a 3 by 3
      // table, a cell at 2, 2 with spans of 1 gives 3 both ways.
      if (E != table) return false;
      ITableElement* te = AsTableElement(table);
      if (!te || te->CellAt(0, 0) != S) return false;
      return tc->CellRow() + tc->CellRowSpan() >= te->TableRowCount() &&
             tc->CellCol() + tc->CellColSpan() >= te->TableColumnCount();
    }
    // Document order is not enough, since cells between the ends can stand outside the box's
    // columns. The walk finds the cell of this table around E, passing over cells of nested
    // tables, and tests its row and column.
    for (TElement* c = E; c; c = c->GetParent()) {
      ITableCell* cc = AsTableCell(c);
      if (cc && cc->CellTable() == table)
        return cc->CellRow() >= box.Row0 && cc->CellRow() <= box.Row1 && cc->CellCol() >= box.Col0 &&
               cc->CellCol() <= box.Col1;
      if (c == table) break;
    }
    return false;
  }
  // In cell mode the end cell is taken with its contents, whose indexes lie after its own.
  if (CellMode && E->Index > T->Index && Within(E, T)) return true;
  if (E->Index < S->Index || E->Index > T->Index) return false;
  // Position 1 is behind a replaced element, so a selection starting there leaves it out.
  if (E == S && E->IsReplacedElement() && RealStartPos() == 1) return false;
  // The end is exclusive: at or before the first character it takes nothing of this text.
  if (E == T && E->IsText() && RealEndPos() <= FirstCharOf(E)) return false;
  return true;
}

bool TDocSelection::PartiallyInSelection(TElement* E) const {
  if (Empty() || !E) return false;
  if (InSelection(E)) return true;
  // InSelection has already decided for a text, and the checks below are for elements that can
  // contain an end.
  if (E->IsText()) return false;
  TElement* S = RealStartElement();
  TElement* T = RealEndElement();
  if (CellMode) {
    // A table or col counts as touched when an end cell belongs to that table. The col needs this
    // route because the cells are not its descendants.
    TElement* table = AsTableElement(E) ? E : nullptr;
    if (!table && E->Tag() == u"col") table = AsElement(E->UpTo(u"table"));
    if (table) {
      for (TElement* end : {S, T})
        if (ITableCell* c = AsTableCell(end); c && c->CellTable() == table) return true;
    }
  }
  // What lies wholly between the ends was accepted above, so what is left is a container around an
  // end: the start or end Index must fall between E's own and that of its last descendant.
  const int64_t last = DeepestLast(E)->Index;
  return (S->Index >= E->Index && S->Index <= last) || (T->Index >= E->Index && T->Index <= last);
}

bool TDocSelection::FullSelected(TElement* E) const {
  if (Empty() || !E) return false;
  // A picture that is the stored end element counts as full without a look at the positions.
  if (E == FEndElement && E->IsReplacedElement() && E->Tag() == u"img") return true;
  TElement* S = RealStartElement();
  TElement* T = RealEndElement();
  if (CellMode) {
    if (SingleTable) return InSelection(E);
    if (ITableElement* te = AsTableElement(E)) {
      // Across tables, a table is full when the selection starts at its first cell and either runs
      // out of the table or stops at its last cell.
      TElement* first = te->CellAt(0, 0);
      if (first && first == S && (!Within(T, E) || T == te->GetLastCell())) return true;
    }
    if (E->Index >= S->Index && E->Index <= T->Index) return true;
    return E->Index > T->Index && Within(E, T);
  }
  const int32_t sp = RealStartPos(), tp = RealEndPos();
  if (E->IsText()) {
    // For characters 1 to 5, the start must be at 1 or less and the end at 6 or more when both
    // ends lie in this text.
    const bool startsIn = E->Index > S->Index || (E == S && sp <= FirstCharOf(E));
    const bool endsIn = E->Index < T->Index || (E == T && tp > LastCharOf(E));
    return startsIn && endsIn;
  }
  int64_t startIndex = S->Index;
  // A selection that starts at the very beginning of E starts at E.
  if (S->IsText() && sp <= FirstCharOf(S)) {
    TElement* p = S->GetParent();
    if (p && p->FirstNonEmptyChild() == S) {
      static const String kWrap[] = {u"b", u"i", u"u", u"s", u"span", u"li", u"a"};
      static const String kTarget[] = {u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div"};
      auto in = [](const String& Tag, const auto& List) { return std::find(std::begin(List), std::end(List), Tag) != std::end(List); };
      for (int32_t guard = 0; p && guard <= MaxElementDepth; ++guard) {
        if (p == E) {
          if (in(E->Tag(), kTarget)) startIndex = E->Index;
          break;
        }
        // E also counts as started when p is its last non-empty child. Outside cell mode a td or
        // tr does not pass this on, so a selected last cell does not make its row full.
        if (p->GetParent() == E && E->LastNonEmptyChild() == p &&
            (CellMode || (p->Tag() != u"td" && p->Tag() != u"tr"))) {
          startIndex = E->Index;
          break;
        }
        // Climbing goes on through inline wrappers and list items with a single child; anything
        // else ends it with startIndex unchanged.
        if (p->ChildCount() != 1 || !in(p->Tag(), kWrap)) break;
        p = p->GetParent();
      }
    }
  }
  if (E->Index < startIndex) return false;
  TElement* last = DeepestLast(E);
  // The last descendant must lie before the end element, or be that element with its last
  // character taken.
  return last->Index < T->Index || (last == T && tp > LastCharOf(T));
}

// ---- Cells ---------------------------------------------------------------------------------

int32_t TDocSelection::SelectedRows() const {
  if (!CellMode || !SingleTable || Empty()) return 0;
  ITableCell* s = AsTableCell(RealStartElement());
  ITableCell* t = AsTableCell(RealEndElement());
  if (!s || !t) return 0;
  const TCellBox b = CellBox(s, t);
  return b.Row1 - b.Row0 + 1;
}

int32_t TDocSelection::SelectedCols() const {
  if (!CellMode || !SingleTable || Empty()) return 0;
  ITableCell* s = AsTableCell(RealStartElement());
  ITableCell* t = AsTableCell(RealEndElement());
  if (!s || !t) return 0;
  // A single cell counts as one column even when its span makes the box wider, for example 3.
  if (s == t) return 1;
  const TCellBox b = CellBox(s, t);
  return b.Col1 - b.Col0 + 1;
}

TElement* TDocSelection::SelectedTable() const {
  if (!CellMode || !SingleTable || Empty()) return nullptr;
  ITableCell* s = AsTableCell(RealStartElement());
  return s ? s->CellTable() : nullptr;
}

TElement* TDocSelection::TopCell() const {
  if (Empty()) return nullptr;
  // Without cell mode too, this gives the cell that holds both ends, and null when the selection
  // leaves the cell.
  TElement* c = CellOf(RealStartElement());
  return c && Within(RealEndElement(), c) ? c : nullptr;
}

TElement* TDocSelection::FirstCell() const {
  if (Empty()) return nullptr;
  TElement* end = RealEndElement();
  for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
    // The test comes before the break so that an end element which is a cell is still found. A
    // cell that merely surrounds the start is not met, as the walk goes forward from the start.
    if (AsTableCell(e)) return e;
    if (e == end) break;
  }
  return nullptr;
}

TElement* TDocSelection::LastCell() const {
  TElement* c = FirstCell();
  if (!c) return nullptr;
  TElement* end = RealEndElement();
  // Each step moves forward in document order, so the walk ends.
  for (int32_t guard = 0; guard < (1 << 26); ++guard) {
    ITableCell* tc = AsTableCell(c);
    TElement* n = tc ? tc->NextCell() : nullptr;
    // Stops before a cell that begins after the end element, and also if the next cell does not
    // lie further on in the document.
    if (!n || n->Index > end->Index || n->Index <= c->Index) break;
    c = n;
  }
  return c;
}

bool TDocSelection::IsTopSelectedCell(TElement* E) const {
  if (Empty() || !CellMode) return false;
  ITableCell* c = AsTableCell(E);
  if (!c) return false;
  ITableCell* s = AsTableCell(FStartElement);
  ITableCell* t = AsTableCell(FEndElement);
  TElement* st = s ? s->CellTable() : nullptr;
  TElement* tt = t ? t->CellTable() : nullptr;
  // Cells of either end's own table are top cells. Past this line, cells nested deeper inside
  // those tables are not, while cells outside both tables are.
  if (c->CellTable() && (c->CellTable() == st || c->CellTable() == tt)) return true;
  return !Within(E, st) && !Within(E, tt);
}

TElement* TDocSelection::TopElement() const {
  TElement* s = RealStartElement();
  if (s && s->IsText()) s = s->GetParent();
  // Without a start element there is nothing to climb from, so the call throws; callers need a
  // start.
  if (!s) throw rtl::EAssertionFailed(rtl::SAssertionFailed);
  TElement* end = RealEndElement();
  while (s && !Within(end, s)) s = s->GetParent();
  // After the climb to the nearest ancestor holding both ends, an inline box with one child gives
  // way to its parent: a lone bold run in a paragraph yields the paragraph. Rows and row groups
  // are left in the same way, and running out of ancestors yields the document.
  while (s && (s->DisplayOf() == dsInline || s->DisplayOf() == dsInlineBlock) && s->ChildCount() == 1)
    s = s->GetParent();
  while (s && (s->DisplayOf() == dsTableRow || s->DisplayOf() == dsTableRowGroup)) s = s->GetParent();
  return s ? s : FDocument;
}

TElement* TDocSelection::LastSelected() const {
  TElement* e = RealEndElement();
  // An end before the first character selects nothing of this text, so the line element before it
  // is the last one selected.
  if (e && e->IsText() && RealEndPos() <= FirstCharOf(e)) return e->PreviousLineElement();
  return e;
}

// ---- Whole-selection operations ------------------------------------------------------------

void TDocSelection::ShrinktoText() {
  if (CellMode || Empty()) return;
  // The steps below move the start forward and the end backward, which needs the stored ends in
  // document order.
  if (Inverted()) Invert();
  TElement* body = BodyOf(FDocument);
  // With both ends on the body, a backward search for the end would leave it, so the end first
  // goes to the last descendant. The start is moved by the forward search below.
  if (FStartElement == body && FEndElement == body) {
    FEndElement = DeepestLast(body);
    EndPos = LastCharOf(FEndElement) + 1;
  }
  // A start behind the last character, such as 6 in a text of 5, moves to the next line element,
  // but not into another block.
  if (FStartElement->IsText() && StartPos > LastCharOf(FStartElement)) {
    TElement* n = FStartElement->NextLineElement();
    if (n && n->NearestBlockParent() == FStartElement->NearestBlockParent()) {
      FStartElement = n;
      StartPos = 1;
    }
  }
  if (!FStartElement->IsLineElement()) {
    TElement* e = FStartElement->NextElement();
    while (e && !e->IsLineElement()) e = e->NextElement();
    if (e) {
      FStartElement = e;
      StartPos = 1;
    }
  }
  if (!FEndElement->IsLineElement()) {
    TElement* e = FEndElement->PreviousElement();
    while (e && !e->IsLineElement()) e = e->PreviousElement();
    if (e) {
      FEndElement = e;
      // The end is exclusive, so one past the last character keeps that character selected.
      EndPos = LastCharOf(e) + 1;
    }
  }
  NormalizeCellSelection();
}

void TDocSelection::SelectAll() {
  TElement* body = BodyOf(FDocument);
  TElement* first = FirstVisibleAfter(body);
  if (!first) {
    Clear();
    return;
  }
  TElement* last = DeepestLast(body);
  CellMode = SingleTable = false;
  // The old ends are dropped and the start is written directly, so normalizing runs once, with
  // both new ends in place. The positions come first because a cell selection replaces them.
  FStartElement = FEndElement = nullptr;
  StartPos = first->IsText() ? FirstCharOf(first) : 0;
  EndPos = last->IsText() ? LastCharOf(last) + 1 : 1;
  FStartElement = first;
  SetEndElement(last);
  FDocument->InvalidatePaint();
}

bool TDocSelection::AllSelected() const {
  if (Empty()) return false;
  TElement* body = BodyOf(FDocument);
  // The start may be 0 before a non-text element or 1 at the first character of a text; both count
  // as the very beginning.
  return RealStartElement() == FirstVisibleAfter(body) && RealStartPos() <= 1 &&
         RealEndElement() == DeepestLast(body) && RealEndPos() >= LastCharOf(RealEndElement());
}

// ---- Document-wide positions ---------------------------------------------------------------

namespace {
int32_t PositionIn(TElement* E, int32_t Pos) {
  if (E->IsText()) return static_cast<TTextElement*>(E)->VisibleCharIndex(Pos);
  return Pos;
}
// Adds in 64 bits and clamps, so a large document position can't overflow.
int32_t Sum(int64_t A, int64_t B) { return int32_t(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX)); }
}  // namespace

int32_t TDocSelection::AbsoluteStart() const {
  if (Empty()) return 0;
  TElement* e = RealStartElement();
  return Sum(e->AbsoluteLinePosition(), PositionIn(e, RealStartPos()));
}

int32_t TDocSelection::AbsoluteEnd() const {
  if (Empty()) return 0;
  TElement* e = RealEndElement();
  return Sum(e->AbsoluteLinePosition(), PositionIn(e, RealEndPos()));
}

void TDocSelection::SetAbsoluteStart(int32_t Value) {
  // Each element's delta is taken off until the rest falls inside one. With deltas 5 and 8, Value
  // 7 leaves 2 after the first element and lands at 2 in the second.
  int64_t rest = Value;
  TElement* last = nullptr;
  for (TElement* e = FDocument->NextElement(); e; e = e->NextElement()) {
    last = e;
    const int32_t d = e->AbsolutePositionDelta();
    // Outside cell mode a rest equal to the delta stays at the end of this element; in cell mode
    // it moves on to the next. CellMode must therefore be set before the call.
    if (rest - d < 0 || (!CellMode && rest == d)) {
      int32_t pos;
      if (e->IsText()) {
        auto* t = static_cast<TTextElement*>(e);
        // The conversion may land before the first character, so the start is raised to it.
        pos = std::max(t->VisibleToCharIndex(int32_t(rest)), t->FirstChar());
      } else {
        pos = int32_t(std::llabs(rest));
      }
      StartPos = pos;
      SetStartElement(e);
      return;
    }
    rest -= d;
  }
  // Past the end of the document: the start is the end of the last element.
  if (last) {
    StartPos = last->IsText() ? LastCharOf(last) + 1 : 1;
    SetStartElement(last);
  }
}

void TDocSelection::SetAbsoluteEnd(int32_t Value) {
  int64_t rest = Value;
  TElement* last = nullptr;
  for (TElement* e = FDocument->NextElement(); e; e = e->NextElement()) {
    last = e;
    const int32_t d = e->AbsolutePositionDelta();
    // One more than the delta still belongs to this element because the end is exclusive: with a
    // delta of 5, Value 6 ends here behind the fifth place, where a start of 6 would go to the
    // next element.
    if (rest - d < 0 || (!CellMode && rest - d < 2)) {
      EndPos = e->IsText() ? static_cast<TTextElement*>(e)->VisibleToCharIndex(int32_t(rest))
                           : int32_t(std::llabs(rest));
      SetEndElement(e);
      return;
    }
    rest -= d;
  }
  // Past the end of the document: the end takes the last element up to its end (the end
  // position is exclusive, so its last character stays selected).
  if (last) {
    EndPos = last->IsText() ? LastCharOf(last) + 1 : 1;
    SetEndElement(last);
  }
}

void TDocSelection::SaveSelection() {
  // The mode is stored apart from the positions, as two numbers can't tell a whole cell from the
  // text in it.
  FSavedCellMode = CellMode;
  if (Empty()) {
    FSavedStart = FSavedEnd = -1;
    return;
  }
  if (CellMode) {
    // One position into the cell's first line element (or the cell): restoring lands inside
    // the cell, not at the end of the element before it.
    auto linePos = [](TElement* E) {
      TElement* n = E->NextLineElement();
      if (n && n->HasAsParent(E)) E = n;
      return E->AbsoluteLinePosition() + 1;
    };
    // Cell ends are saved in stored order, so a backward cell selection stays backward. Character
    // ends are saved in document order and come back running forward.
    FSavedStart = linePos(FStartElement);
    FSavedEnd = linePos(FEndElement);
    return;
  }
  FSavedStart = AbsoluteStart();
  FSavedEnd = AbsoluteEnd();
}

void TDocSelection::RestoreSelection() {
  if (FSavedStart < 0 || FSavedEnd < 0) {
    Clear();
    return;
  }
  // Mode and old ends are cleared first: the walks below depend on CellMode, and normalizing must
  // not pair the new start with the old end.
  CellMode = SingleTable = false;
  FStartElement = FEndElement = nullptr;
  SetAbsoluteStart(FSavedStart);
  SetAbsoluteEnd(FSavedEnd);
  if (FSavedCellMode) {
    CellMode = true;
    // Two ends in one cell come back as a character selection, since CellMode was off when they
    // were set. Here they are raised to their cells directly, without the setters.
    if (TElement* c = CellOf(FStartElement); c && c != FStartElement) FStartElement = c;
    if (TElement* c = CellOf(FEndElement); c && c != FEndElement) FEndElement = c;
    // If an end no longer falls in a cell after the relayout, the selection goes on as one of
    // characters.
    CellMode = AsTableCell(FStartElement) && AsTableCell(FEndElement);
    if (CellMode) {
      StartPos = 0;
      EndPos = 1;
      SingleTable = AsTableCell(FStartElement)->CellTable() == AsTableCell(FEndElement)->CellTable();
    }
  }
  if (FDocument) FDocument->InvalidatePaint();
}

// ---- Markers, fonts, lengths, text ---------------------------------------------------------

bool TDocSelection::AtPoint(int32_t X, int32_t Y, bool& Left) const {
  if (Empty()) return false;
  const float scale = FDocument && FDocument->SceneScale > 0 ? FDocument->SceneScale : 1;
  // The reach shrinks as the scene is enlarged: 30 at scale 1, 15 at scale 2.
  const float tol = std::nearbyint(30 / scale);
  const float x = float(X), y = float(Y);
  const float lx = std::min(LeftPoint.X, RightPoint.X), rx = std::max(LeftPoint.X, RightPoint.X);
  if (x >= lx && x <= rx && LeftPoint.Y == RightPoint.Y) {
    if (std::fabs(y - LeftPoint.Y) > tol) return false;
    // Between two markers on one line the nearer one wins, and the exact middle goes to the right
    // one.
    Left = std::fabs(x - LeftPoint.X) < std::fabs(x - RightPoint.X);
    return true;
  }
  // The right marker is tested first, so it wins where both are within reach.
  if (std::fabs(x - RightPoint.X) <= tol && std::fabs(y - RightPoint.Y) <= tol) {
    Left = false;
    return true;
  }
  if (std::fabs(x - LeftPoint.X) <= tol && std::fabs(y - LeftPoint.Y) <= tol) {
    Left = true;
    return true;
  }
  return false;
}

int32_t TDocSelection::SelectedFontCount() const {
  if (Empty()) return 0;
  std::set<String> names;
  TElement* end = RealEndElement();
  for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
    // Fonts are told apart by RealName alone, so two font objects with one name count once.
    if (e->IsText())
      if (THtFont* f = static_cast<TTextElement*>(e)->Font) names.insert(f->RealName);
    if (e == end) break;
  }
  return int32_t(names.size());
}

int32_t TDocSelection::VisibleLength() const {
  if (Empty()) return 0;
  TElement* s = RealStartElement();
  TElement* t = RealEndElement();
  const int32_t sp = RealStartPos(), tp = RealEndPos();
  int64_t n = 0;
  THtLineBlock* first = s->FirstRun();
  if (s->IsText()) {
    first = static_cast<TTextElement*>(s)->CharBlock(sp);
    // Counts from the start position to the end of its run, both included: a run ending at 9 with
    // a start of 7 gives 3.
    if (first) n += std::max(0, RunLastChar(first) - sp + 1);
  } else if (s->IsReplacedElement()) {
    n += 1;
  }
  THtLineBlock* last = t->FirstRun();
  if (t->IsText()) {
    last = static_cast<TTextElement*>(t)->CharBlock(tp);
    // Both ends in one run replace the count made above, which ran to the end of the run:
    // positions 3 and 7 give 4.
    if (last && last == first)
      n = std::max(0, tp - sp);
    else if (last)
      n += std::clamp(tp - last->Start, 0, last->Count);
  } else if (t->IsReplacedElement()) {
    n += 1;
  }
  // The runs between the two were not counted yet and add their visible length.
  if (first && last && first != last)
    for (THtLineBlock* b = NextVisible(first); b && b != last; b = NextVisible(b)) n += RunVisibleLength(b);
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

String TDocSelection::Text() const { return FDocument ? FDocument->GetSelectedText() : String(); }

void TDocSelection::SetText(const String& Value) {
  if (CellMode || Empty()) return;
  if (Inverted()) Invert();
  // An end at 0 of the next line element takes nothing from it, so it is pulled back to the end of
  // the start element. The selection then lies in one element and passes the test below.
  if (EndPos == 0 && FEndElement->PreviousLineElement() == FStartElement) {
    FEndElement = FStartElement;
    EndPos = LastCharOf(FStartElement) + 1;
  }
  if (FStartElement != FEndElement || !FStartElement->IsText()) return;
  auto* t = static_cast<TTextElement*>(FStartElement);
  String c = t->Content();
  const int32_t len = int32_t(std::min<size_t>(c.size(), 1 << 30));
  // Clamping keeps the range inside the text and b at or after a. For "hello" with positions 2 and
  // 4, replace(1, 2) swaps "el" for Value, and "X" gives "hXlo".
  const int32_t a = std::clamp(StartPos, 1, len + 1), b = std::clamp(EndPos, a, len + 1);
  c.replace(size_t(a - 1), size_t(b - a), Value);
  t->SetAndPrepareContent(c);
  if (FDocument) FDocument->Refresh();
}

}  // namespace qv
