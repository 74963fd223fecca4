// Table operations: sorting, grouping and ungrouping, moving columns, column styles, row and
// column insertion and deletion, merging and splitting cells through their spans, superfluous
// column spans, and the table as tab-separated text. Each changes the node tree and then asks
// the document for new indexes, styles and layout.
#include <algorithm>
#include <cmath>

#include "elements/table_model.h"
#include "foundation/date_parsing.h"
#include "foundation/fast_string.h"
#include "foundation/number_routines.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

TTableCell* AsCellOf(THtNode* N) { return dynamic_cast<TTableCell*>(AsElement(N)); }

bool ClassIs(TElement* E, const char16_t* C) { return E && E->HasAttribute(u"class") && E->GetAttribute(u"class") == C; }

void RemoveAttr(TElement* E, const String& Name) {
  if (E->Attributes() && E->HasAttribute(Name)) {
    E->Attributes()->ClearAttr(Name);
    E->Flags.Exclude(efSelfStyleProcessed);
    E->StyleChanged(true);
  }
}

TTableCell* NewCell(const String& Tag) {
  auto* c = static_cast<TTableCell*>(TTableCell::ClassRef.Create());
  c->SetTag(Tag);
  c->TagType = htIdent;
  return c;
}

TTableRow* NewRow() {
  auto* r = static_cast<TTableRow*>(TTableRow::ClassRef.Create());
  r->SetTag(u"tr");
  r->TagType = htIdent;
  return r;
}

// The first element descendant of E with the tag, or null.
TElement* FirstDescendant(TElement* E, const char16_t* Tag) {
  if (!E) return nullptr;
  for (THtNode* n = E->NextNode(); n && n->HasAsParent(E); n = n->NextNode())
    if (TElement* e = AsElement(n); e && rtl::SameText(e->FTag, Tag)) return e;
  return nullptr;
}

// The text of E's text descendants as it stands in the markup (no white space folded, no line
// ends added), without scripts, styles and comments.
String RawText(TElement* E) {
  String r;
  if (!E) return r;
  for (THtNode* n = E->NextNode(); n && n->HasAsParent(E); n = n->NextNode()) {
    if (n->TagType == htScript || n->TagType == htStyle || n->TagType == htComment) continue;
    if (n->FTag.empty()) r += n->FContent;
  }
  return r;
}

// Copies the declarations of From's style attribute whose property is Side or one of its
// -width, -color and -style parts into To's inline style.
void CopyDeclarations(TElement* From, TElement* To, const String& Side) {
  const String style = From->GetAttribute(u"style");
  String add;
  size_t i = 0;
  while (i < style.size()) {
    size_t end = style.find(u';', i);
    if (end == String::npos) end = style.size();
    String decl = style.substr(i, end - i);
    i = end + 1;
    size_t colon = decl.find(u':');
    if (colon == String::npos) continue;
    String name = rtl::AsciiLowerCase(rtl::Trim(decl.substr(0, colon)));
    if (name == Side || name == Side + u"-width" || name == Side + u"-color" || name == Side + u"-style")
      add += name + u":" + rtl::Trim(decl.substr(colon + 1)) + u";";
  }
  if (!add.empty()) To->AddCSS(add, true);
}

}  // namespace

void TTableElement::NotifyParent(THtChangeOperation Op, int32_t Index) {
  if (TElement* p = GetParent()) p->NotifyChange(Op, Index);
}

void TTableElement::AfterChange(bool Restyle) {
  if (!Document) {
    Prepare();
    return;
  }
  Document->RecalcIndexes();
  if (Restyle) Document->RecalcStyles();
  Prepare();
  Document->Recalc();
  Document->MarkChanged();
  Document->MarkNeedsLayout();
  Document->InvalidatePaint();
}

// ---- Sorting ------------------------------------------------------------------------------

void TTableElement::Sort(int32_t Column, bool) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  SortAscending = Column != FSortColumn ? true : !SortAscending;
  if (!Header.empty()) {
    if (FSortColumn >= 0)
      if (TElement* a = FirstDescendant(HeaderCell(FSortColumn), u"a")) {
        a->RemoveClass(u"sort-up");
        a->RemoveClass(u"sort-down");
      }
    if (TElement* a = FirstDescendant(HeaderCell(Column), u"a")) a->AddClass(SortAscending ? u"sort-up" : u"sort-down");
  }
  FSortColumn = int16_t(std::clamp(Column, -1, int32_t(INT16_MAX)));
  if (Column >= 0 && !Body.empty()) {
    // Every row's group, kind and key are taken before the list changes, and the sort is
    // stable: group rows keep their order, rows stay in their group, totals go last in it.
    struct TKey {
      TTableRow* Row;
      int32_t Pos, Group, Kind;  // kind: 0 group row, 1 plain row, 2 total row
      bool HasCell;
      int32_t Type;  // 0 text, 1 number, 2 date
      double Number;
      String Text;
    };
    std::vector<TKey> keys;
    keys.reserve(Body.size());
    int32_t group = 0;
    for (size_t i = 0; i < Body.size(); ++i) {
      TTableRow* r = Body[i];
      TKey k{r, int32_t(i), 0, 1, false, 0, 0, String()};
      if (ClassIs(r, u"group")) group = int32_t(i);
      k.Group = group;
      if (ClassIs(r, u"group")) k.Kind = 0;
      else if (ClassIs(r, u"total")) k.Kind = 2;
      if (TTableCell* c = r->Cells(Column)) {
        k.HasCell = true;
        k.Text = RawText(c);
        String cls = c->GetAttribute(u"class");
        if (cls.find(u"float") != String::npos) {
          String digits;
          for (Char ch : k.Text)
            if (ch != u' ' && ch != 0xA0) digits += ch;
          k.Type = 1;
          k.Number = FastStrToFloat(digits);
        } else if (cls.find(u"date") != String::npos) {
          k.Type = 2;
          try {
            k.Number = double(StrToDateTimeMask(rtl::Trim(k.Text), u""));
          } catch (const rtl::Exception&) {
            k.Number = 0;
          }
        }
      }
      keys.push_back(std::move(k));
    }
    const bool asc = SortAscending;
    std::stable_sort(keys.begin(), keys.end(), [asc](const TKey& a, const TKey& b) {
      if (a.Group != b.Group) return a.Group < b.Group;
      if (a.Kind != b.Kind) return a.Kind < b.Kind;
      if (a.Kind != 1) return false;
      int32_t r;
      if (!a.HasCell || !b.HasCell) {
        r = a.HasCell == b.HasCell ? 0 : (!a.HasCell ? -1 : 1);
      } else if (a.Type != 0) {
        r = a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
      } else {
        r = rtl::CompareText(a.Text, b.Text);
        if (r == 0) r = rtl::CompareStr(a.Text, b.Text);
      }
      if (!asc) r = -r;
      return r < 0;
    });
    for (size_t i = 0; i < keys.size(); ++i) Body[i] = keys[i].Row;
    // The tree follows the sorted order, so that layout and the written HTML show it.
    if (!TBodies.empty()) MoveRowsInto(TBodies.front(), Body);
    RowsSorted = true;
  }
  AfterChange(false);
}

// ---- Grouping -----------------------------------------------------------------------------

void TTableElement::Group(int32_t Column) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  if (Body.empty()) return;
  auto hide = [](TTableCell* c) {
    c->SetTag(u"desc");
    c->AddVirtualCSS2(u"display", u"none");
  };
  for (TTableRow* r : Header)
    if (TTableCell* c = r->Cells(Column)) {
      hide(c);
      c->SetAttribute(u"class", String());
    }
  if (FSortColumn != Column) Sort(Column, false);
  auto textOf = [&](TTableRow* r) {
    TTableCell* c = r->Cells(Column);
    return c ? RawText(c) : String();
  };
  const int32_t cols = ColCount();
  auto groupRow = [&](size_t i, const String& t) {
    TTableRow* before = Body[i];
    TTableRow* g = NewRow();
    TElement* parent = before->GetParent();
    parent->InsertBefore(before, g);
    g->FTable = this;
    g->SetAttribute(u"class", u"group");
    TTableCell* cell = NewCell(u"td");
    g->Add(cell);
    cell->SetAttribute(u"colspan", rtl::IntToStr(cols));
    cell->FColSpan = uint16_t(std::clamp(cols, 1, MaxColSpan));
    // The caption is the cell's raw text: written as text, never as markup.
    cell->SetInnerHTML(EscapeHTMLText(rtl::Trim(t).empty() ? String(u"-") : t));
    Body.insert(Body.begin() + std::ptrdiff_t(i), g);
  };
  String v = textOf(Body[0]);
  groupRow(0, v);
  for (size_t i = 2; i < Body.size(); ++i) {
    TTableRow* r = Body[i];
    TTableCell* c = r->Cells(Column);
    if (!ClassIs(r, u"total")) {
      String t = c ? RawText(c) : String();
      if (t != v) {
        groupRow(i, t);
        v = t;
        ++i;
      }
    }
    if (c) hide(c);
  }
  if (TTableCell* c = Body[1]->Cells(Column)) hide(c);
  FRowCount = int32_t(Header.size() + Body.size());
  AfterChange(true);
}

void TTableElement::Ungroup(const String& Field, int32_t Target) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  TTableCell* h = HeaderCell(Target);
  TElement* f = nullptr;
  for (TTableRow* r : Header)
    for (int32_t i = 0; i < r->ChildCount(); ++i) {
      TElement* c = r->GetChild(i);
      if (c && c->HasAttribute(u"field") && c->GetAttribute(u"field") == Field) {
        c->SetTag(u"th");
        c->AddVirtualCSS2(u"display", u"table-cell");
        f = c;
        break;
      }
    }
  std::vector<TTableRow*> keep;
  for (TTableRow* r : Body) {
    if (ClassIs(r, u"group")) {
      r->FTable = nullptr;
      if (TElement* p = r->GetParent()) p->DeleteChild(r);
      continue;
    }
    keep.push_back(r);
  }
  Body = keep;
  for (TTableRow* r : Body)
    for (int32_t i = 0; i < r->ChildCount(); ++i) {
      TElement* c = r->GetChild(i);
      if (c && c->HasAttribute(u"field") && c->GetAttribute(u"field") == Field) {
        c->SetTag(u"td");
        c->AddVirtualCSS2(u"display", u"table-cell");
      }
    }
  FRowCount = int32_t(Header.size() + Body.size());
  AfterChange(true);
  if (h && f)
    if (auto* fc = dynamic_cast<TTableCell*>(f)) MoveColumn(fc->Col(), h->Col());
}

// ---- Moving columns -----------------------------------------------------------------------

void TTableRow::MoveCell(int32_t From, int32_t To) {
  TTableCell* a = Cells(From);
  TTableCell* b = Cells(To);
  if (!a || !b || a == b) return;
  a->FCol = b->FCol;
  if (From < To)
    InsertAfter(b, a);
  else
    InsertBefore(b, a);
}

void TTableElement::MoveColumn(int32_t From, int32_t To) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  if (From != To) {
    TTableCell* s = FSortColumn >= 0 ? HeaderCell(FSortColumn) : nullptr;
    for (TTableRow* r : Header) r->MoveCell(From, To);
    if (s) FSortColumn = int16_t(s->Col());
    for (TTableRow* r : Body)
      if (!ClassIs(r, u"group")) r->MoveCell(From, To);
    if (From >= 0 && To >= 0 && From < ColDescCount && To < ColDescCount) {
      TElement* a = ColDesc[size_t(From)];
      TElement* b = ColDesc[size_t(To)];
      if (a != b && a->GetParent() && a->GetParent() == b->GetParent()) {
        if (From < To)
          b->GetParent()->InsertAfter(b, a);
        else
          b->GetParent()->InsertBefore(b, a);
      }
    }
    AfterChange(true);
    if (Document && Document->AfterTableColumnMoved) Document->AfterTableColumnMoved(this, From, To);
  }
  if (Document) Document->InvalidatePaint();
}

void TTableElement::SetColumnStyle(int32_t Column, const String& Style) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  for (TTableRow* r : Body) {
    if (ClassIs(r, u"total") || ClassIs(r, u"group")) continue;
    if (TTableCell* c = r->Cells(Column)) {
      c->SetAttribute(u"style", Style);
      c->FreeSelfStyleSheet();
      c->Flags.Exclude(efSelfStyleProcessed);
      c->StyleChanged(true);
    }
  }
  StyleChanged(true);
  if (Document) {
    Document->MarkChanged();
    Document->MarkNeedsLayout();
    Document->InvalidatePaint();
  }
}

// ---- Rows ---------------------------------------------------------------------------------

TTableRow* TTableElement::InsertRow(int32_t Index, const String& Text) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  TTableRow* r = NewRow();
  const int32_t h = int32_t(Header.size());
  if (Index < 1 || FRowCount == 0) {
    if (TTableRow* first = Row(0); first && first->GetParent())
      first->GetParent()->InsertBefore(first, r);
    else if (!TBodies.empty())
      TBodies.back()->Add(r);
    else
      Add(r);
    if (h > 0)
      Header.insert(Header.begin(), r);
    else
      Body.insert(Body.begin(), r);
    Index = 0;
  } else {
    Index = std::min(Index, FRowCount);
    TTableRow* prev = Row(Index - 1);
    prev->GetParent()->InsertAfter(prev, r);
    if (Index < h)
      Header.insert(Header.begin() + Index, r);
    else
      Body.insert(Body.begin() + std::min<ptrdiff_t>(Index - h, ptrdiff_t(Body.size())), r);
  }
  r->FTable = this;
  // Cells that span across the new row grow by one; the other columns get a new cell.
  std::vector<TTableCell*> grown;
  for (int32_t n = 0; n < ColCount(); ++n) {
    TTableCell* spanning = nullptr;
    if (Index > 0)
      for (int32_t d = Index - 1; d >= 0; --d) {
        TTableRow* q = Row(d < Index ? d : d + 1);
        if (!q || q == r) continue;
        if (TTableCell* c = q->Cells(n)) {
          if (c->RowSpan() > Index - d) spanning = c;
          break;
        }
      }
    if (spanning) {
      if (std::find(grown.begin(), grown.end(), spanning) == grown.end()) {
        grown.push_back(spanning);
        spanning->SetAttribute(u"rowspan", rtl::IntToStr(spanning->RowSpan() + 1));
      }
      continue;
    }
    TTableCell* c = NewCell(u"td");
    r->Add(c);
    c->SetInnerText(Text);
  }
  ++FRowCount;
  AfterChange(true);
  NotifyParent(hcoRowAdded, Index);
  return r;
}

void TTableElement::DeleteRow(int32_t Index) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  TTableRow* r = Row(Index);
  if (!r) return;
  for (int32_t i = 0; i < r->ChildCount(); ++i)
    if (TTableCell* c = AsCellOf(r->GetChild(i)); c && c->RowSpan() > 1) c->SetRowSpan(1);
  r = Row(Index);
  if (!r) return;
  // Cells above that span over the row lose one row.
  for (int32_t j = Index - 1; j >= 0; --j)
    if (TTableRow* q = Row(j))
      for (int32_t i = 0; i < q->ChildCount(); ++i)
        if (TTableCell* c = AsCellOf(q->GetChild(i)); c && c->HasAttribute(u"rowspan")) {
          int32_t v = 0;
          if (rtl::TryStrToInt(c->GetAttribute(u"rowspan"), v) && v >= Index - j + 1)
            c->SetAttribute(u"rowspan", rtl::IntToStr(v - 1));
        }
  Header.erase(std::remove(Header.begin(), Header.end(), r), Header.end());
  Body.erase(std::remove(Body.begin(), Body.end(), r), Body.end());
  r->FTable = nullptr;
  if (TElement* p = r->GetParent()) p->DeleteChild(r);
  --FRowCount;
  if (FRowCount > 0) {
    AfterChange(true);
    NotifyParent(hcoRowDeleted, Index);
    return;
  }
  // No rows left: the table goes.
  NotifyParent(hcoRowDeleted, Index);
  TElement* parent = GetParent();
  THtDocument* doc = Document;
  if (parent) {
    parent->DeleteChild(this);  // frees this table
    if (doc) {
      doc->RecalcIndexes();
      doc->RecalcStyles();
      doc->MarkChanged();
      doc->MarkNeedsLayout();
    }
  }
}

void TTableElement::SetRowCount(int32_t Count) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  Count = std::max(0, Count);
  while (FRowCount < Count) InsertRow(FRowCount, String(1, Char(0xA0)));
  while (FRowCount > Count && FRowCount > 1) DeleteRow(FRowCount - 1);
}

// ---- Columns ------------------------------------------------------------------------------

TElement* TTableElement::InsertCol(int32_t Index, const String& Text, const String& Width) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  // The limit is checked before anything changes.
  CheckColCount(ColCount() + 1);
  for (int32_t i = 0; i < FRowCount; ++i) {
    TTableRow* r = Row(i);
    if (!r) continue;
    if (Index <= 0) {
      TTableCell* at = r->Cells(0);
      TTableCell* c = NewCell(at ? at->FTag : String(u"td"));
      if (at) {
        r->InsertBefore(at, c);
        if (at->HasAttribute(u"style")) c->SetAttribute(u"style", at->GetAttribute(u"style"));
      } else {
        r->InsertAfter(nullptr, c);
      }
      c->SetInnerText(Text);
    } else if (TTableCell* at = r->Cells(Index - 1)) {
      if (at->Row() != r->FRow) continue;
      if (at->ColSpan() == 1) {
        TTableCell* c = NewCell(at->FTag);
        r->InsertAfter(at, c);
        if (at->HasAttribute(u"style")) c->SetAttribute(u"style", at->GetAttribute(u"style"));
        c->SetInnerText(Text);
      } else {
        at->FColSpan = uint16_t(std::min(at->ColSpan() + 1, MaxColSpan));
        at->SetAttribute(u"colspan", rtl::IntToStr(at->ColSpan()));
      }
    }
  }
  FColCount = uint16_t(FColCount + 1);
  TElement* result = nullptr;
  auto newCol = [&]() {
    TElement* col = AsElement(ElementClassRegistry().GetElementClass(u"col")->Create());
    col->SetTag(u"col");
    col->TagType = htIdent;
    if (!Width.empty()) col->SetAttribute(u"width", Width);
    return col;
  };
  if (Index >= 0 && Index < ColDescCount) {
    TElement* next = ColDesc[size_t(Index)];
    TElement* col = newCol();
    next->GetParent()->InsertBefore(next, col);
    result = col;
  } else if (ColDescCount > 0 || !Width.empty()) {
    TElement* last = ColDescCount > 0 ? ColDesc.back() : nullptr;
    for (int32_t k = ColDescCount; k <= Index && k < TableColumnLimit - 1; ++k) {
      TElement* col = newCol();
      if (k < Index) RemoveAttr(col, u"width");
      if (last)
        last->GetParent()->InsertAfter(last, col);
      else
        InsertAfter(nullptr, col);
      last = col;
      result = col;
    }
  }
  AfterChange(true);
  NotifyParent(hcoColumnAdded, Index);
  return result;
}

void TTableElement::DeleteCol(int32_t Index) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  if (Index < 0 || Index >= ColCount()) return;
  for (int32_t i = 0; i < FRowCount; ++i) {
    TTableRow* r = Row(i);
    if (!r) continue;
    TTableCell* start = nullptr;
    for (int32_t k = 0; k < r->ChildCount(); ++k) {
      TTableCell* c = AsCellOf(r->GetChild(k));
      if (!c || !c->InGrid) continue;
      if (c->Col() < Index && Index < c->Col() + c->ColSpan()) {
        c->FColSpan = uint16_t(c->ColSpan() - 1);
        if (c->ColSpan() == 1)
          RemoveAttr(c, u"colspan");
        else
          c->SetAttribute(u"colspan", rtl::IntToStr(c->ColSpan()));
      } else if (c->Col() == Index) {
        start = c;
      }
    }
    if (start) {
      if (start->ColSpan() > 1) {
        // The cell keeps the columns after the deleted one.
        start->FColSpan = uint16_t(start->ColSpan() - 1);
        if (start->ColSpan() == 1)
          RemoveAttr(start, u"colspan");
        else
          start->SetAttribute(u"colspan", rtl::IntToStr(start->ColSpan()));
      } else {
        r->DeleteChild(start);
      }
    }
  }
  if (FColCount > 0) FColCount = uint16_t(FColCount - 1);
  if (Index < ColDescCount) {
    TElement* col = ColDesc[size_t(Index)];
    int32_t span = 0;
    if (col->HasAttribute(u"span") && rtl::TryStrToInt(col->GetAttribute(u"span"), span) && span > 1) {
      if (span == 2)
        RemoveAttr(col, u"span");
      else
        col->SetAttribute(u"span", rtl::IntToStr(span - 1));
    } else if (TElement* p = col->GetParent()) {
      ColDesc.erase(std::remove(ColDesc.begin(), ColDesc.end(), col), ColDesc.end());
      p->DeleteChild(col);
    }
  }
  if (Columns && Columns->Count() > ColCount()) Columns->Cols.resize(size_t(ColCount()));
  AfterChange(true);
  NotifyParent(hcoColumnDeleted, Index);
}

void TTableElement::SetColCount(int32_t Count) {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  CheckColCount(Count);
  Count = std::max(0, Count);
  while (ColCount() < Count) InsertCol(ColCount(), String(1, Char(0xA0)), u"100");
  while (ColCount() > Count && ColCount() > 0) DeleteCol(ColCount() - 1);
}

// ---- Merging and splitting ----------------------------------------------------------------

void TTableCell::SetColSpan(int32_t Value) {
  TTableElement* t = Table();
  if (!t) {
    FColSpan = uint16_t(std::clamp(Value, 1, MaxColSpan));
    return;
  }
  Value = std::min(Value, t->ColCount() - Col());
  if (Value <= 0 || Value == ColSpan()) return;
  TTableRow* row = ParentRow();
  if (Value > ColSpan()) {
    int32_t g = Value - ColSpan();
    const int32_t next = Col() + ColSpan();
    // The right border of what is absorbed becomes the merged cell's.
    if (TTableCell* c = row ? row->Cells(next) : nullptr; c && c->HasAttribute(u"style"))
      CopyDeclarations(c, this, u"border-right");
    while (g > 0 && row) {
      TTableCell* c = row->Cells(Col() + ColSpan());
      if (!c || c == this) break;
      if (c->ColSpan() > g) {
        c->FColSpan = uint16_t(c->ColSpan() - g);
        c->SetAttribute(u"colspan", rtl::IntToStr(c->ColSpan()));
        FColSpan = uint16_t(FColSpan + g);
        g = 0;
        break;
      }
      g -= c->ColSpan();
      FColSpan = uint16_t(FColSpan + c->ColSpan());
      if (ChildCount() > 0)
        if (THtNode* last = GetChild(ChildCount() - 1); last && last->FTag.empty())
          last->SetContent(last->FContent + u" ");
      TElement* br = AsElement(ElementClassRegistry().GetElementClass(u"br")->Create());
      br->SetTag(u"br");
      br->TagType = htIdent;
      Add(br);
      while (c->ChildCount() > 0) Add(c->GetChild(0));
      row->DeleteChild(c);
    }
  } else {
    for (int32_t k = ColSpan() - Value; k > 0; --k) {
      TTableCell* c = NewCell(FTag);
      if (row) row->InsertAfter(this, c);
      if (HasAttribute(u"style")) c->SetAttribute(u"style", GetAttribute(u"style"));
      c->SetInnerText(String(1, Char(0xA0)));
    }
  }
  FColSpan = uint16_t(Value);
  if (Value == 1)
    RemoveAttr(this, u"colspan");
  else
    SetAttribute(u"colspan", rtl::IntToStr(Value));
  t->AfterChange(true);
}

void TTableCell::SetRowSpan(int32_t Value) {
  TTableElement* t = Table();
  if (!t) return;
  Value = std::min(Value, t->RowCount() - Row());
  const int32_t cur = RowSpan();
  if (Value <= 0 || Value == cur) return;
  if (Value < cur) {
    for (int32_t k = Row() + cur - 1; k >= Row() + Value; --k) {
      TTableRow* r = t->Row(k);
      if (!r) continue;
      TTableCell* c = NewCell(u"td");
      TTableCell* left = Col() > 0 ? r->Cells(Col() - 1) : nullptr;
      if (left && left->ParentRow() == r)
        r->InsertAfter(left, c);
      else
        r->InsertAfter(nullptr, c);
      if (HasAttribute(u"style")) c->SetAttribute(u"style", GetAttribute(u"style"));
      if (ColSpan() > 1) {
        c->FColSpan = FColSpan;
        c->SetAttribute(u"colspan", rtl::IntToStr(ColSpan()));
      }
      c->SetInnerText(String(1, Char(0xA0)));
    }
  } else if (Col() == 0 && ColSpan() >= t->ColCount()) {
    // A cell as wide as the table takes the rows below by deleting them.
    const int32_t row = Row();
    for (int32_t k = 1; k < Value; ++k) t->DeleteRow(row + 1);
    Value = 1;
  } else {
    // The cells below must all span the same columns.
    std::vector<TTableCell*> below;
    for (int32_t k = Row() + cur; k < Row() + Value; ++k) {
      TTableRow* r = t->Row(k);
      TTableCell* c = r ? r->Cells(Col()) : nullptr;
      if (!c || c->ColSpan() != ColSpan() || c->ParentRow() != r) return;
      below.push_back(c);
    }
    if (!below.empty() && below.back()->HasAttribute(u"style")) CopyDeclarations(below.back(), this, u"border-bottom");
    int32_t rest = Value - cur;
    for (TTableCell* c : below) {
      if (rest <= 0) break;
      const int32_t span = c->RowSpan();
      if (span > rest) {
        c->SetAttribute(u"rowspan", rtl::IntToStr(span - rest));
        rest = 0;
        break;
      }
      rest -= span;
      TElement* br = AsElement(ElementClassRegistry().GetElementClass(u"br")->Create());
      br->SetTag(u"br");
      br->TagType = htIdent;
      Add(br);
      while (c->ChildCount() > 0) Add(c->GetChild(0));
      if (TElement* p = c->GetParent()) p->DeleteChild(c);
    }
  }
  if (Value == 1)
    RemoveAttr(this, u"rowspan");
  else
    SetAttribute(u"rowspan", rtl::IntToStr(Value));
  t->AfterChange(true);
}

void TTableElement::RemoveUnecessaryColspans() {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  bool changed = false;
  for (int32_t i = 0; i < ColCount(); ++i) {
    int32_t lo = 9999, hi = 1;
    std::vector<TTableCell*> starting;
    for (int32_t r = 0; r < FRowCount; ++r)
      if (TTableRow* row = Row(r))
        for (int32_t k = 0; k < row->ChildCount(); ++k)
          if (TTableCell* c = AsCellOf(row->GetChild(k)); c && c->InGrid && c->Col() == i) {
            lo = std::min(lo, c->ColSpan());
            hi = std::max(hi, c->ColSpan());
            starting.push_back(c);
          }
    if (!starting.empty() && lo == hi && lo > 1) {
      for (TTableCell* c : starting) {
        RemoveAttr(c, u"colspan");
        c->FColSpan = 1;
      }
      FColCount = uint16_t(std::max(1, ColCount() + 1 - lo));
      changed = true;
    }
  }
  if (changed) BuildGrid();
}

// ---- Export -------------------------------------------------------------------------------

String TTableElement::AsCSV() {
  // The lists follow the tree as it is now (it may have changed since the last layout).
  Prepare();
  TFastString out(4096);
  for (int32_t r = 0; r < FRowCount; ++r) {
    if (r > 0) out.Add(u"\r\n");
    for (int32_t c = 0; c < ColCount(); ++c) {
      if (c > 0) out.Add(u"\t");
      TTableCell* cell = GetCells(c, r);
      if (!cell) continue;
      String t = cell->GetInnerText();
      size_t n = t.size();
      while (n > 0 && t[n - 1] < 0x21) --n;
      String q = u"\"";
      for (size_t i = 0; i < n; ++i) {
        if (t[i] == u'"') q += u'"';
        q += t[i];
      }
      q += u'"';
      out.Add(q);
    }
  }
  return out.AsString();
}

}  // namespace qv
