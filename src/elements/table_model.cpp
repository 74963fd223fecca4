/*
 * Turns table, tr, td and th elements into a numbered grid. Prepare sorts the table's children
 * into header rows, body rows and column descriptions, then BuildGrid gives the shown cells their
 * columns, taking colspan and rowspan into account. Rows are numbered header first, then body, and
 * the lookups by row and column rely on that. The lists hold plain pointers into the element tree,
 * so replaced content needs a new Prepare. Style calculation feeds back: a row whose display
 * changes flags its table, whose next CalcStyle prepares again.
 */
#include "elements/table_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "css/css_style_getters.h"
#include "foundation/fast_string.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "markup/attributes.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TTableElement, TElement)
QV_DEFINE_NODE_CLASS(TTableRow, TElement)
QV_DEFINE_NODE_CLASS(TTableCell, TElement)

void RegisterTableElements() {
  // The section tags (thead, tbody, tfoot) get no class here; Prepare recognises them by tag
  // alone.
  RegisterElementClass(u"table", &TTableElement::ClassRef);
  RegisterElementClass(u"tr", &TTableRow::ClassRef);
  RegisterElementClass(u"td", &TTableCell::ClassRef);
  // th shares the class of td; the tag itself tells them apart later, as in DefaultAlign.
  RegisterElementClass(u"th", &TTableCell::ClassRef);
}

// A null element gives false, so callers can pass the result of GetChild unchecked.
bool IsTag(const TElement* E, const char16_t* Tag) { return E && rtl::SameText(E->FTag, Tag); }

namespace {

bool ReadInt(const String& S, int32_t& V) { return rtl::TryStrToInt(rtl::Trim(S), V); }

// The exact class is compared first because that is cheaper than dynamic_cast, which remains for
// classes derived from the cell.
TTableCell* AsCell(THtNode* N) {
  TElement* e = AsElement(N);
  return e && e->ClassType() == &TTableCell::ClassRef ? static_cast<TTableCell*>(e) : dynamic_cast<TTableCell*>(e);
}

TTableRow* AsRow(THtNode* N) {
  TElement* e = AsElement(N);
  return e && e->ClassType() == &TTableRow::ClassRef ? static_cast<TTableRow*>(e) : dynamic_cast<TTableRow*>(e);
}

// A placed cell: a table cell whose display is not none.
bool CellShown(TTableCell* C) { return C && !(C->FStyle && C->FStyle->FDisplay == dsNone); }

}  // namespace

// ---- TTableElement ------------------------------------------------------------------------

TTableElement::TTableElement() { FStyle->FDisplay = dsTable; }

// The rows' pointers back to the table are only compared with their ancestors (TTableRow::
// Table), never followed on their own: rows freed or moved since the lists were built need no
// fixing here.
TTableElement::~TTableElement() = default;

// The limit itself is already too many: the largest count accepted is TableColumnLimit - 1, the
// same cap BuildGrid puts on FColCount.
void TTableElement::CheckColCount(int32_t Count) {
  if (Count >= TableColumnLimit) throw rtl::Exception(u"Too many table columns");
}

// One index runs through both lists. With 2 header rows, index 3 becomes 1 after the subtraction
// and gives Body[1]. An index outside both lists gives null.
TTableRow* TTableElement::Row(int32_t Index) const {
  const int32_t h = int32_t(Header.size());
  if (Index < 0) return nullptr;
  if (Index < h) return Header[size_t(Index)];
  Index -= h;
  return Index < int32_t(Body.size()) ? Body[size_t(Index)] : nullptr;
}

// Unlike CellAt, which answers null, this throws for a row out of range. A column that no cell of
// the row covers still gives null.
TTableCell* TTableElement::GetCells(int32_t Column, int32_t RowIndex) const {
  if (RowIndex >= FRowCount || RowIndex < 0) throw rtl::Exception(u"Table row index out of range");
  TTableRow* r = Row(RowIndex);
  return r ? r->Cells(Column) : nullptr;
}

// Looks only at the bottom right position of the grid. It gives null if the last row has no cell
// of its own there, for instance when a rowspan from above fills the corner; GetLastCell searches
// backwards instead.
TTableCell* TTableElement::LastCell() const {
  if (FRowCount == 0 || FColCount == 0) return nullptr;
  TTableRow* r = Row(FRowCount - 1);
  return r ? r->Cells(FColCount - 1) : nullptr;
}

// With a single header row, a colspan cell answers for each column it covers. With several, the
// search runs from the lowest row up and accepts only a cell that starts exactly at Column, so a
// wide heading matches just its first column.
TTableCell* TTableElement::HeaderCell(int32_t Column) const {
  if (Header.empty()) return nullptr;
  if (Header.size() == 1) return Header[0]->Cells(Column);
  for (size_t i = Header.size(); i-- > 0;)
    for (int32_t k = 0; k < Header[i]->ChildCount(); ++k)
      if (TTableCell* c = AsCell(Header[i]->GetChild(k)); c && c->FStyle && c->FStyle->FDisplay == dsTableCell &&
                                                          c->Col() == Column)
        return c;
  return nullptr;
}

// Searches from the last row up, so the lowest cell covering the column wins. Colspans count here
// however many rows there are, since Cells does the matching.
TTableCell* TTableElement::BodyCell(int32_t Column) const {
  if (Body.empty()) return nullptr;
  if (Body.size() == 1) return Body[0]->Cells(Column);
  for (size_t i = Body.size(); i-- > 0;)
    if (TTableCell* c = Body[i]->Cells(Column)) return c;
  return nullptr;
}

// Measures from the top of the first header row to the bottom of the last and rounds only the
// difference, so fractions of single rows do not add up. Collapsed borders take one off.
int32_t TTableElement::HeaderHeight() const {
  if (Header.empty()) return 0;
  float top = Header.front()->GetRealTop() + Header.front()->OuterRect.Top;
  float bottom = Header.back()->GetRealTop() + Header.back()->OuterRect.Bottom;
  int32_t h = int32_t(std::lround(bottom - top));
  return CollapseBorders ? h - 1 : h;
}

// Gives 0 for an auto width. Under border-box the declared width includes borders and padding: 200
// with borders of 1 and padding of 5 on both sides leaves 188.
float TTableElement::StyleInnerWidth() {
  TMeasure w = FStyle->Width();
  if (w.GetAuto()) return 0;
  float px = w.Px();
  if (BoxSizing(*FStyle) == bsBorderbox) px -= BorderLeft + BorderRight + FPaddingLeft + FPaddingRight;
  return px;
}

// Sets HasLists, which lets CalcStyle rebuild the grid from now on. FColCount is left alone
// because BuildGrid starts it afresh.
void TTableElement::ResetLists() {
  // The rows in the lists may have left the tree since: they are not touched.
  Header.clear();
  Body.clear();
  TBodies.clear();
  THead = TFoot = nullptr;
  TableFlags = TTableFlags();
  FRowCount = 0;
  ColDesc.clear();
  ColDescCount = 0;
  HasLists = true;
}

// Anything that is not a row is ignored. FRowCount counts header and body rows together, and
// RowSpan limits itself by it, so all rows must be appended before BuildGrid runs. The FRow given
// here is provisional: if thead follows other rows, BuildGrid renumbers them with the header
// first.
void TTableElement::AppendRow(std::vector<TTableRow*>& List, TElement* E) {
  TTableRow* r = AsRow(E);
  if (!r) return;
  r->FRow = FRowCount;
  r->FTable = this;
  List.push_back(r);
  ++FRowCount;
}

// Repeats the element once for each column it describes, so ColDesc can be indexed by column:
// span="3" adds three entries. A missing, unreadable or non-positive span counts as 1.
void TTableElement::AddColDesc(TElement* Col) {
  int32_t span = 1;
  if (!ReadInt(Col->GetAttribute(u"span"), span) || span < 1) span = 1;
  // Never more entries than the grid can have columns.
  const int32_t room = TableColumnLimit - 1 - int32_t(ColDesc.size());
  span = std::min(span, std::max(0, room));
  for (int32_t i = 0; i < span; ++i) ColDesc.push_back(Col);
  ColDescCount = int32_t(ColDesc.size());
}

// Rebuilds everything derived from the children. The order matters: the lists are emptied, filled,
// given a tbody if necessary, and only then is the grid laid out. A caption directly under the
// table is preferred to one found inside a section.
void TTableElement::Prepare() {
  Caption = nullptr;
  for (int32_t i = 0; i < ChildCount() && !Caption; ++i)
    if (IsTag(GetChild(i), u"caption")) Caption = GetChild(i);
  ResetLists();
  // A row of a section takes part unless its style hides it.
  auto rowShown = [](TElement* e) {
    // A row counts as hidden only once its style has been calculated; before that it is taken in.
    // If it later turns out to be hidden, its CalcStyle sets tfNeedPrepare and the lists are built
    // again.
    TTableRow* r = AsRow(e);
    return r && !(r->Flags.Contains(efStyleCalculated) && r->Hidden());
  };
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TElement* c = GetChild(i);
    if (!c) continue;
    if (AsRow(c)) {
      AppendRow(Body, c);
    } else if (IsTag(c, u"thead")) {
      THead = c;
      for (int32_t k = 0; k < c->ChildCount(); ++k)
        if (rowShown(c->GetChild(k))) AppendRow(Header, c->GetChild(k));
    } else if (IsTag(c, u"tbody")) {
      TBodies.push_back(c);
      for (int32_t k = 0; k < c->ChildCount(); ++k)
        if (rowShown(c->GetChild(k))) AppendRow(Body, c->GetChild(k));
    } else if (IsTag(c, u"col")) {
      AddColDesc(c);
    } else if (IsTag(c, u"colgroup")) {
      // A colgroup contributes only through its col children.
      for (int32_t k = 0; k < c->ChildCount(); ++k)
        if (IsTag(c->GetChild(k), u"col")) AddColDesc(c->GetChild(k));
    } else if (IsTag(c, u"tfoot")) {
      // Foot rows join the same Body list, at the point where the section stands among the
      // children; TFoot merely remembers the section.
      TFoot = c;
      for (int32_t k = 0; k < c->ChildCount(); ++k)
        if (rowShown(c->GetChild(k))) AppendRow(Body, c->GetChild(k));
    }
  }
  // Fallback for a caption placed inside a section: thead is searched if there is one, otherwise
  // the first tbody.
  if (!Caption) {
    TElement* from = THead ? THead : (TBodies.empty() ? nullptr : TBodies.front());
    if (from)
      for (int32_t i = 0; i < from->ChildCount() && !Caption; ++i)
        if (IsTag(from->GetChild(i), u"caption")) Caption = from->GetChild(i);
  }
  if (TBodies.empty() && !Body.empty()) {
    // Rows written straight into the table get a body of their own.
    THtNodeClass cls = ElementClassRegistry().GetElementClass(u"tbody");
    auto* tb = AsElement(cls ? cls->Create() : nullptr);
    if (tb) {
      tb->SetTag(u"tbody");
      tb->TagType = htIdent;
      Add(tb);
      TBodies.push_back(tb);
      // The new tbody is already in the table at this point, so each moved row has the table as
      // its grandparent. TTableRow::Table looks no further than that, and BuildGrid needs it to
      // limit rowspans.
      MoveRowsInto(tb, Body);
      if (Document) {
        // Without a document there are no style sheets to apply, so the new section is styled and
        // linked as a container only when one exists.
        Document->MarkNeedsReindex();
        tb->CalcStyle(&Document->Styles);
        tb->Container = this;
        tb->CalcBoxSides();
        for (TTableRow* r : Body) r->Container = tb;
      }
    }
  }
  // A table with nothing but header rows is treated as all body. This must come before BuildGrid,
  // which numbers rows by the size of Header.
  if (Body.empty() && !Header.empty()) std::swap(Header, Body);
  BuildGrid();
}

// Moves the rows under Target in the order of Rows. All are detached before any is added, so
// Target may itself be one of the old parents.
void TTableElement::MoveRowsInto(TElement* Target, const std::vector<TTableRow*>& Rows) {
  // The set makes each membership test cheap while the children of the old parents are scanned.
  std::unordered_set<const TElement*> moving(Rows.begin(), Rows.end());
  std::vector<TElement*> parents;
  for (TTableRow* r : Rows)
    if (TElement* p = r->GetParent(); p && std::find(parents.begin(), parents.end(), p) == parents.end())
      parents.push_back(p);
  // Counting down keeps the indices of children not yet visited valid while others are detached.
  for (TElement* p : parents)
    for (int32_t i = p->ChildCount(); i-- > 0;)
      if (TElement* c = p->GetChild(i); c && moving.count(c)) Detach(c);
  for (TTableRow* r : Rows) Target->Add(r);
}

// Lays out the rows from top to bottom in one pass. For each column, occupied holds how many
// following rows are still covered by a rowspan. Example: row 0 has A with rowspan 2 and then B,
// giving A column 0 and B column 1, with occupied[0] at 1. In row 1 the first cell finds column 0
// taken, lowers it to 0 and lands in column 1.
void TTableElement::BuildGrid() {
  FColCount = 0;
  std::array<uint16_t, TableColumnLimit> occupied{};
  int32_t count = 0;
  const int32_t h = int32_t(Header.size());
  const int32_t descs = int32_t(ColDesc.size());
  auto place = [&](TTableRow* r, int32_t index) {
    // The final row number must be set before the cells are placed, since RowSpan subtracts it
    // from the row count.
    r->FRow = index;
    int32_t cursor = -1;
    for (int32_t i = 0; i < r->ChildCount(); ++i) {
      TTableCell* c = AsCell(r->GetChild(i));
      // Cleared even for hidden cells, so a cell that has just been hidden is no longer found by
      // Cells.
      if (c) c->InGrid = false;
      if (!CellShown(c)) continue;
      // The next free column.
      ++cursor;
      // Each column passed over uses up one row of the span that covers it.
      while (cursor < count && cursor < TableColumnLimit && occupied[size_t(cursor)] > 0) {
        --occupied[size_t(cursor)];
        ++cursor;
      }
      if (cursor >= TableColumnLimit - 1 && cursor >= count) {
        // A cell beyond the last possible column stays out of the grid.
        c->InGrid = false;
        c->FCol = uint16_t(TableColumnLimit - 1);
        continue;
      }
      // Only the column where a cell starts is sure to widen the grid. A lone cell with colspan 3
      // and no col elements gives 1 column; with three col elements it gives 3.
      if (cursor >= count) count = cursor + 1;
      c->InGrid = true;
      c->FCol = uint16_t(cursor);
      const int32_t span = c->RowSpan();
      // Clipped to the array, because a colspan near the right edge could otherwise write past its
      // end.
      const int32_t last = std::min(cursor + int32_t(c->FColSpan) - 1, TableColumnLimit - 1);
      // The current row is already served, so a rowspan of 3 leaves 2 rows to cover, and an
      // ordinary cell leaves 0.
      for (int32_t k = cursor; k <= last; ++k) occupied[size_t(k)] = uint16_t(std::clamp(span - 1, 0, 65535));
      cursor = cursor + c->FColSpan - 1;
      // A spanning cell adds columns only where col elements describe them.
      if (cursor >= count && cursor < descs) count = std::min(cursor + 1, TableColumnLimit - 1);
      if (c->FColSpan > 1) TableFlags.Include(tfHasColspans);
      if (span > 1) TableFlags.Include(tfHasRowspans);
    }
    // Described columns exist even if no cell reaches them.
    if (count < descs) count = descs;
    // Columns right of the last cell that spans from above are passed over in this row.
    for (int32_t k = std::max(0, cursor + 1); k < count && k < TableColumnLimit && occupied[size_t(k)] > 0; ++k)
      --occupied[size_t(k)];
  };
  for (int32_t i = 0; i < h; ++i) place(Header[size_t(i)], i);
  for (size_t i = 0; i < Body.size(); ++i) place(Body[i], int32_t(i) + h);
  FColCount = uint16_t(std::min(count, TableColumnLimit - 1));
}

// The new row goes into the last tbody, or into the table if it has none. FRowCount is the number
// of header and body rows so far, hence exactly the index that Row will use for it.
TTableRow* TTableElement::AddRow() {
  auto* r = static_cast<TTableRow*>(TTableRow::ClassRef.Create());
  r->SetTag(u"tr");
  r->TagType = htIdent;
  TElement* parent = TBodies.empty() ? this : TBodies.back();
  parent->Add(r);
  r->FTable = this;
  r->FRow = FRowCount;
  Body.push_back(r);
  ++FRowCount;
  StyleChanged(true);
  return r;
}

// Old presentational attributes become CSS on the table, while CellPadding and CellBorderWidth are
// kept as numbers for the cells to pick up.
void TTableElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  int32_t n = 0;
  if (Param == u"cellspacing") {
    AddPresentationalCSS(u"border-spacing", Value + u"px");
  } else if (Param == u"cellpadding") {
    if (ReadInt(Value, n)) CellPadding = std::clamp(n, 0, 1 << 20);
  } else if (Param == u"border") {
    // A border of 0 adds no CSS and leaves CellBorderWidth as it was.
    if (Value == u"0") return;
    // The parser gives an attribute written without a value its own name as the value.
    if (rtl::Trim(Value).empty() || rtl::SameText(Value, u"border"))
      n = 1;
    else if (!ReadInt(Value, n))
      return;
    // Example: border="3" gives the table a solid 3px border and its cells a width of 3, while
    // negative numbers become 0. Text that is not a number has already returned above.
    n = std::clamp(n, 0, 1 << 20);
    CellBorderWidth = n;
    AddPresentationalCSS(u"border-width", rtl::IntToStr(n) + u"px");
    AddPresentationalCSS(u"border-style", u"solid");
  } else if (Param == u"bordercolor") {
    AddPresentationalCSS(u"border-color", LegacyColorText(Value));
  }
}

// The base class must run first, since everything below reads or corrects the calculated style.
bool TTableElement::CalcStyle(TCSSStyleSheet* Styles) {
  bool r = TElement::CalcStyle(Styles);
  TBaseElementStyle& s = *FStyle;
  if (TMeasure w = s.Width(); !w.GetAuto() && w.FValue == 0 && w.FMUnit == muPX) {
    // A width of exactly 0 reads as auto.
    s.DeleteProps(TCSSproperties{cspWidth});
  }
  // Placement depends on which cells have display none, so columns are assigned again from the
  // existing lists.
  if (FRowCount > 0 && HasLists) BuildGrid();
  CollapseBorders = BorderCollapse(s) == bcCollapse;
  // The width taken from the border attribute applies only while borders are separate.
  BorderWidth = !CollapseBorders && CellBorderWidth > 0 ? CellBorderWidth : 0;
  ResetPageState();
  // Set by a row whose display changed. The lists themselves are then out of date, so rebuilding
  // the grid alone would not do.
  if (TableFlags.Contains(tfNeedPrepare)) {
    TableFlags.Exclude(tfNeedPrepare);
    Prepare();
  }
  return r;
}

// The old rows are replaced, so the lists must be rebuilt before anything reads them.
void TTableElement::SetInnerHTML(const String& Value) {
  TElement::SetInnerHTML(Value);
  Prepare();
}

void TTableElement::SetOuterHTML(const String& Value) {
  TElement::SetOuterHTML(Value);
  Prepare();
}

// After sorting, Body is in a different order from the tree. The rows are therefore moved into the
// first tbody in Body order before writing, which changes the tree itself and not just the output.
void TTableElement::FastInnerHTML(TFastString& FS) {
  if (RowsSorted && !TBodies.empty()) MoveRowsInto(TBodies.front(), Body);
  TElement::FastInnerHTML(FS);
}

// Walks backwards through rows and children to the last shown cell, skipping rows that have none.
TElement* TTableElement::GetLastCell() {
  for (int32_t i = FRowCount; i-- > 0;) {
    TTableRow* r = Row(i);
    if (!r) continue;
    for (int32_t k = r->ChildCount(); k-- > 0;)
      if (TTableCell* c = AsCell(r->GetChild(k)); CellShown(c)) return c;
  }
  return nullptr;
}

TElement* TTableElement::CellAt(int32_t RowIndex, int32_t Col) {
  if (RowIndex < 0 || RowIndex >= FRowCount) return nullptr;
  TTableRow* r = Row(RowIndex);
  return r ? r->Cells(Col) : nullptr;
}

// ---- TTableRow ----------------------------------------------------------------------------

TTableRow::TTableRow() { FStyle->FDisplay = dsTableRow; }

TTableElement* TTableRow::Table() const {
  // The pointer is compared with the ancestors before it is used: a row taken out of its
  // table never reaches a table that is gone.
  if (!FTable) return nullptr;
  const THtNode* p = FParent;
  // Two steps are enough: the parent is the table itself, or a section whose parent is the table.
  for (int32_t i = 0; i < 2 && p; ++i, p = p->FParent)
    if (p == FTable) return FTable;
  return nullptr;
}

float TTableRow::MaxSpanHeight() const {
  float m = ContentH;
  for (const auto& e : SpanHeights) m = std::max(m, e.second);
  return m;
}

// SpanHeights stays sorted by N, which the binary search requires. An N without an entry gives 0.
float TTableRow::GetSpanHeight(int32_t N) const {
  auto it = std::lower_bound(SpanHeights.begin(), SpanHeights.end(), N,
                             [](const std::pair<int32_t, float>& e, int32_t n) { return e.first < n; });
  return it != SpanHeights.end() && it->first == N ? it->second : 0;
}

// Keeps one entry per N: a repeated N overwrites its height, and a new one is inserted in sorted
// position. Setting 3 and then 2 leaves 2 before 3. Values of N below 2 are ignored.
void TTableRow::SetSpanHeight(int32_t N, float H) {
  if (N < 2) return;
  auto it = std::lower_bound(SpanHeights.begin(), SpanHeights.end(), N,
                             [](const std::pair<int32_t, float>& e, int32_t n) { return e.first < n; });
  if (it != SpanHeights.end() && it->first == N)
    it->second = H;
  else
    SpanHeights.insert(it, {N, H});
}

// A cell answers for its whole colspan: one at column 2 spanning 3 is returned for columns 2 to 4.
// Only this row's own children are searched, so a column covered by a rowspan from above gives
// null.
TTableCell* TTableRow::Cells(int32_t Column) const {
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TTableCell* c = AsCell(GetChild(i)); c && c->InGrid && Column >= c->Col() &&
                                             Column <= c->Col() + c->ColSpan() - 1)
      return c;
  return nullptr;
}

// The cell gets its column when BuildGrid next runs.
TTableCell* TTableRow::AddCell(const String& HTML) {
  auto* c = static_cast<TTableCell*>(TTableCell::ClassRef.Create());
  c->SetTag(u"td");
  c->TagType = htIdent;
  Add(c);
  c->SetInnerHTML(HTML);
  StyleChanged(true);
  return c;
}

// The display is noted before the base class recalculates it, to detect a change at the end.
bool TTableRow::CalcStyle(TCSSStyleSheet* Styles) {
  const TDisplayStyle before = FStyle ? FStyle->FDisplay : dsTableRow;
  bool r = TElement::CalcStyle(Styles);
  TTableElement* t = Table();
  if (!t) {
    // The stored table is no longer an ancestor, or was never set, so the parent and grandparent
    // are tried. If neither is a table, the row is laid out as a block.
    FTable = nullptr;
    auto* c = dynamic_cast<TTableElement*>(AsElement(FParent));
    if (!c && FParent) c = dynamic_cast<TTableElement*>(AsElement(FParent->FParent));
    t = c;
    FTable = c;
  }
  TBaseElementStyle& s = *FStyle;
  if (t) {
    s.DeleteProps(TCSSproperties{cspWidth});
    // Inside a table, display can only be none or table-row. It is forced before the comparison
    // below, so switching between other values does not trigger a new Prepare.
    if (s.FDisplay != dsNone) s.FDisplay = dsTableRow;
    TMeasure h = s.Height();
    if (!h.GetAuto() && h.Relative()) s.DeleteProps(TCSSproperties{cspHeight});
    if (s.FDisplay != before) t->TableFlags.Include(tfNeedPrepare);
  } else if (s.FDisplay != dsNone) {
    s.FDisplay = dsBlock;
  }
  return r;
}

TElement* TTableRow::RowTable() { return Table(); }

// ---- TTableCell ---------------------------------------------------------------------------

TTableCell::TTableCell() { FStyle->FDisplay = dsBlock; }

TTableRow* TTableCell::ParentRow() const { return AsRow(FParent); }

// Goes through the row when it is displayed as one. Otherwise, for example with a hidden row, it
// climbs to the nearest ancestor tagged table.
TTableElement* TTableCell::Table() const {
  if (TTableRow* r = ParentRow(); r && r->FStyle && r->FStyle->FDisplay == dsTableRow)
    if (TTableElement* t = r->Table()) return t;
  for (THtNode* p = FParent; p; p = p->FParent)
    if (rtl::SameText(p->FTag, u"table")) return dynamic_cast<TTableElement*>(p);
  return nullptr;
}

int32_t TTableCell::Row() const {
  TTableRow* r = ParentRow();
  return r ? r->FRow : 0;
}

// Read from the attribute on each call; missing, unreadable or non-positive values give 1. In a
// displayed row the span is cut at the end of the table: rowspan 5 in row 3 of a 5-row table gives
// 2.
int32_t TTableCell::RowSpan() {
  if (!HasAttribute(u"rowspan")) return 1;
  int32_t v = 1;
  if (!ReadInt(GetAttribute(u"rowspan"), v) || v < 1) v = 1;
  v = std::min(v, MaxRowSpan);
  if (TTableRow* r = ParentRow(); r && r->FStyle && r->FStyle->FDisplay == dsTableRow)
    if (TTableElement* t = r->Table()) v = std::max(1, std::min(v, t->RowCount() - r->FRow));
  return v;
}

// Follows tree order rather than grid columns, so hidden cells are returned too.
TTableCell* TTableCell::NextRowCell() const {
  for (THtNode* n = FNextSibling; n; n = n->FNextSibling)
    if (TTableCell* c = AsCell(n)) return c;
  return nullptr;
}

// Scans from the first child and remembers the latest cell until it reaches this one.
TTableCell* TTableCell::PreviousRowCell() const {
  TTableCell* found = nullptr;
  if (!FParent || !FParent->FNodes) return nullptr;
  for (int32_t i = 0; i < FParent->FNodes->Count(); ++i) {
    THtNode* n = FParent->FNodes->GetNode(i);
    if (n == this) return found;
    if (TTableCell* c = AsCell(n)) found = c;
  }
  return nullptr;
}

// At the end of a row it continues with column 0 of the next. The result is null if that column is
// filled by a rowspan from above, as well as after the last row.
TTableCell* TTableCell::NextCellOf() {
  if (TTableCell* c = NextRowCell()) return c;
  TTableElement* t = Table();
  if (!t) return nullptr;
  int32_t r = Row();
  if (r + 1 < t->RowCount())
    if (TTableRow* n = t->Row(r + 1)) return n->Cells(0);
  return nullptr;
}

TTableCell* TTableCell::PreviousCellOf() {
  if (TTableCell* c = PreviousRowCell()) return c;
  TTableElement* t = Table();
  if (!t) return nullptr;
  int32_t r = Row();
  if (r > 0)
    if (TTableRow* p = t->Row(r - 1)) return p->Cells(t->ColCount() - 1);
  return nullptr;
}

int32_t TTableCell::TableColCount() {
  TTableElement* t = Table();
  return t ? t->ColCount() : 0;
}

void TTableCell::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  if (Param == u"colspan") {
    int32_t n = 0;
    // Kept within 1 and MaxColSpan, so 0 or a negative number becomes 1. Unreadable text leaves
    // the span unchanged.
    if (ReadInt(Value, n)) FColSpan = uint16_t(std::clamp(n, 1, MaxColSpan));
  }
}

THAlign TTableCell::DefaultAlign() {
  if (rtl::SameText(FTag, u"th")) return thCenter;
  return TElement::DefaultAlign();
}

// One colour serves all four sides, so the table's top border colour stands for the whole border.
uint32_t TTableCell::DefaultBorderColor() {
  if (TTableElement* t = Table(); t && t->FStyle && t->FStyle->HasProp(cspBorderTopColor))
    return BorderTopColor(*t->FStyle);
  return TElement::DefaultBorderColor();
}

// Margins are removed whether or not the cell is in a table; float only inside one.
bool TTableCell::CalcStyle(TCSSStyleSheet* Styles) {
  bool r = TElement::CalcStyle(Styles);
  TBaseElementStyle& s = *FStyle;
  s.DeleteProps(TCSSproperties{cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft});
  s.GeneralProps.Exclude(cgMargin);
  TTableElement* t = Table();
  // Only the property group is marked here; ApplyTableBoxSides fills in the widths for padding,
  // and likewise for borders.
  if (t && t->CellPadding != 0) s.GeneralProps.Include(cgPadding);
  if (t) {
    s.DeleteProps(TCSSproperties{cspFloat});
    if (s.FDisplay != dsNone) s.FDisplay = dsTableCell;
    if (t->CellBorderWidth != 0) s.GeneralProps.Include(cgBorder);
  } else if (s.FDisplay != dsNone) {
    s.FDisplay = dsBlock;
  }
  return r;
}

// Writes the table's padding and border width into the cell's own box fields, side by side,
// wherever the cell's style does not claim that side. With cellpadding 4 and a padding-left of its
// own, the cell gets 4 on top, right and bottom, and its left padding is untouched.
void TTableCell::ApplyTableBoxSides(TTableElement* T) {
  TBaseElementStyle& s = *FStyle;
  if (!T) return;
  if (T->CellPadding != 0) {
    const float p = float(T->CellPadding);
    const bool all = s.HasProp(cspPadding);
    if (!all && !s.HasProp(cspPaddingTop)) PaddingTop = p;
    if (!all && !s.HasProp(cspPaddingBottom)) PaddingBottom = p;
    if (!all && !s.HasProp(cspPaddingLeft)) FPaddingLeft = p;
    if (!all && !s.HasProp(cspPaddingRight)) FPaddingRight = p;
  }
  if (T->CellBorderWidth != 0) {
    const float w = float(T->CellBorderWidth);
    const TCSSProperty side[4] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
    const TCSSProperty style[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
    float* width[4] = {&BorderTop, &BorderRight, &BorderBottom, &BorderLeft};
    for (int i = 0; i < 4; ++i)
      if (!s.HasProp(side[i]) && !s.HasProp(style[i]) && !s.HasProp(cspBorder) && !s.HasProp(cspBorderStyle))
        *width[i] = w;
  }
}

// A fixed width is never relative. An auto or percentage width depends on the table, so the answer
// is passed on from there; without a table it is false.
bool TTableCell::RelativeWidth() {
  TMeasure w = FStyle->Width();
  if (!w.GetAuto() && w.FMUnit != muPercent) return false;
  if (!w.GetAuto() && w.FMUnit == muPercent && !FParent) return false;
  TTableElement* t = Table();
  return t ? t->RelativeWidth() : false;
}

}  // namespace qv
