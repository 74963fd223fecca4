// User sizing of tables: column widths frozen into col elements and changed one at a time, the
// table resized as a whole, cells of tables that share an id kept at equal widths, the row
// edges that may be dragged, header cells dropped on others or on a group box, and the
// editor's marks for adding a row or a column.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "elements/table_columns.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/element_pointer.h"
#include "layout/element_registry.h"
#include "layout/flow.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Drops the declarations of Name from E's style attribute and its attribute-made style.
void DropDeclaration(TElement* E, const String& Name) {
  auto without = [&](const String& Text) {
    TCSSStyleSheet tmp;
    tmp.Parse(u"*{" + Text + u"}", TCSSStyleSheet::SpecificityWeight);
    tmp.DeleteValueFromSections(Name);
    return tmp.AsInlineString();
  };
  bool changed = false;
  if (rtl::Pos(Name, E->FVirtualSelfStyle) != 0) {
    E->FVirtualSelfStyle = without(E->FVirtualSelfStyle);
    changed = true;
  }
  if (String st = E->GetAttribute(u"style"); rtl::Pos(Name, st) != 0) {
    E->THtNode::SetAttribute(u"style", without(st));
    changed = true;
  }
  if (changed) {
    // The computed values point into the own sheet: they go with it until the next restyle.
    if (E->FStyle) {
      E->FStyle->FProps.clear();
      E->FStyle->PropertySet.Clear();
    }
    E->FreeSelfStyleSheet();
    E->Flags.Exclude(efSelfStyleProcessed);
    E->StyleChanged(true);
  }
}

void RemoveAttribute(TElement* E, const String& Name) {
  if (E->Attributes() && E->HasAttribute(Name)) E->Attributes()->ClearAttr(Name);
}

}  // namespace

String FormatPercentWidth(float Percent) {
  if (!std::isfinite(Percent)) Percent = 0;
  Percent = std::clamp(Percent, -1e9f, 1e9f);
  const bool neg = Percent < 0;
  double v = std::fabs(double(Percent));
  int64_t whole = int64_t(v);
  int64_t dec = int64_t(std::lround((v - double(whole)) * 10));
  if (dec >= 10) {
    ++whole;
    dec = 0;
  }
  String s = (neg ? u"-" : u"") + rtl::IntToStr(whole);
  if (dec != 0) s += u"." + rtl::IntToStr(dec);
  return s;
}

// ---- Col elements -------------------------------------------------------------------------

void TTableColumns::WriteColTags() {
  const float total = TotalPixels();
  for (int32_t i = 0; i < Count(); ++i) {
    TTableColumn& c = Cols[size_t(i)];
    if (!c.ColDesc) continue;
    String attr;
    String css;
    if (c.Auto || !c.DefaultPercent) {
      attr = rtl::IntToStr(int64_t(std::lround(UsedWidth(i))));
      css = attr + u"px";
    } else {
      // No columns, no share: 0 rather than a division by zero.
      attr = FormatPercentWidth(total > 0 ? UsedWidth(i) * 100 / total : 0) + u"%";
      css = attr;
    }
    c.ColDesc->THtNode::SetAttribute(u"width", attr);
    c.ColDesc->AddVirtualCSS2(u"width", css);
    c.ColDesc->StyleChanged(true);
    c.Auto = false;
  }
}

void TTableColumns::PrepareColTags() {
  TTableElement& t = *Table;
  t.ColDesc.clear();
  t.ColDescCount = 0;
  for (int32_t i = t.ChildCount(); i-- > 0;)
    if (TElement* c = t.GetChild(i); IsTag(c, u"col") || IsTag(c, u"colgroup")) t.DeleteChild(c);
  for (int32_t r = 0; r < t.RowCount(); ++r)
    if (TTableRow* row = t.Row(r))
      for (int32_t k = 0; k < row->ChildCount(); ++k)
        if (auto* cell = dynamic_cast<TTableCell*>(row->GetChild(k))) {
          RemoveAttribute(cell, u"width");
          DropDeclaration(cell, u"width");
        }
  if (t.SelfFlow) t.SelfFlow->Reset();
  THtNodeClass cls = ElementClassRegistry().GetElementClass(u"col");
  for (int32_t i = 0; i < Count(); ++i) {
    TElement* col = AsElement(cls->Create());
    col->SetTag(u"col");
    col->TagType = htIdent;
    t.Add(col);
    Cols[size_t(i)].ColDesc = col;
    t.ColDesc.push_back(col);
  }
  WriteColTags();
  UpdateFlags();
  t.ColDescCount = Count();
  if (t.Document) t.Document->MarkNeedsLayout();
}

void TTableColumns::SetColumnWidth(int32_t Index, float W) {
  if (Index < 0 || Index >= Count() || !std::isfinite(W)) return;
  TTableElement& t = *Table;
  TTableColumn& c = Cols[size_t(Index)];
  // A table of auto width grows by what the column grows; one with a width of its own keeps
  // it (the neighbour takes the difference).
  const bool autoWidth = t.FStyle->Width().GetAuto();
  const float growth = std::max(0.0f, W - UsedWidth(Index));
  const float tableWidth = autoWidth ? t.InnerWidth + growth : t.InnerWidth;
  const float v = std::max(c.MinWidth, W);
  const float d = WidthPx(Index) - v;
  if (std::fabs(d) < 1) return;
  c.Width = TColumnWidth::Pixels(v);
  c.Auto = false;
  if (!autoWidth && Index + 1 < Count()) {
    TTableColumn& n = Cols[size_t(Index) + 1];
    n.Width = TColumnWidth::Pixels(std::max(n.MinWidth, WidthPx(Index + 1) + d));
    n.Auto = false;
  }
  UpdateFlags();
  t.InnerWidth = tableWidth;
  t.CalcTableColumns();
  WriteColTags();
}

// ---- The table and its cells --------------------------------------------------------------

void TTableElement::ApplyUserSize() {
  // The size the user dragged (content pixels), else the width the style gives.
  const int32_t tracked = GetUserWidth();
  TElement::ApplyUserSize();
  if (!Columns) return;
  const float user = tracked > 0 ? float(tracked) : StyleInnerWidth();
  Columns->PrepareColTags();
  if (Columns->AutoCount() == 0 && Columns->PercentCount() == 0 && Columns->Count() > 0 && user > 0) {
    const int32_t last = Columns->Count() - 1;
    const float w = Columns->UsedWidth(last) + (user - float(FColCount + 1) * float(HCellSpacing) - Columns->TotalPixels());
    Columns->SetColumnWidth(last, std::max(Columns->Cols[size_t(last)].MinWidth, w));
  }
  RemoveAttribute(this, u"width");
  DropDeclaration(this, u"width");
  DropDeclaration(this, u"resize");
  if (Document) {
    Document->MarkChanged();
    Document->MarkNeedsLayout();
    Document->InvalidatePaint();
  }
}

void TTableCell::SetUserWidth(int32_t Value) {
  // The document tracks the size being dragged as for any element.
  TElement::SetUserWidth(Value);
  TTableElement* t = Table();
  if (!t || !t->Columns || !InGrid) return;
  auto resize = [&](TTableElement* T, TTableCell* C) {
    TTableColumns& cols = *T->Columns;
    if (C->Col() >= cols.Count()) return;
    if (!cols.Cols[size_t(C->Col())].ColDesc) cols.PrepareColTags();
    const int32_t last = std::min(C->Col() + C->ColSpan(), cols.Count()) - 1;
    if (last == cols.Count() - 1) {
      // The last column: every width becomes pixels, and the table loses its own width.
      for (int32_t i = 0; i < cols.Count(); ++i) {
        TTableColumn& c = cols.Cols[size_t(i)];
        c.DefaultPercent = false;
        c.Width = TColumnWidth::Pixels(cols.UsedWidth(i));
      }
      cols.WriteColTags();
      RemoveAttribute(T, u"width");
      DropDeclaration(T, u"width");
    }
    float s = 0;
    for (int32_t i = C->Col(); i < last; ++i) s += cols.UsedWidth(i);
    cols.SetColumnWidth(last, C->InnerDeltaX() + float(Value) - s);
  };
  resize(t, this);
  // Tables that share the id keep equal columns.
  const String id = t->GetAttribute(u"id");
  if (!id.empty() && ColSpan() == 1 && Document) {
    THtNodeList same(false, false);
    Document->GetElementsbyID(id, same);
    for (int32_t i = 0; i < same.GetCount(); ++i) {
      auto* other = dynamic_cast<TTableElement*>(same.GetNode(i));
      if (!other || other == t || !other->Columns) continue;
      TTableCell* c = !other->Header.empty() ? other->HeaderCell(Col()) : other->BodyCell(Col());
      if (c) resize(other, c);
    }
  }
  if (Document) {
    Document->MarkChanged();
    Document->MarkNeedsLayout();
    Document->InvalidatePaint();
  }
}

bool TTableRow::CanDragBottomEdge(float X, float Y) {
  const float l = GetRealLeft(), t = GetRealTop();
  if (std::fabs(t + OuterRect.Bottom - Y) >= 5) return true;
  const float x = X - l;
  if (x < OuterRect.Left || x > OuterRect.Right) return true;
  const float rx = x - OuterRect.Left;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* c = dynamic_cast<TTableCell*>(GetChild(i)); c && !c->Hidden() && c->InGrid) {
      rtl::TRectF b = c->BorderRect();
      if (rx >= b.Left && rx <= b.Right) return c->RowSpan() < 2;
    }
  return true;
}

void TTableCell::ApplyUserSize() {
  // The width went to the column (and the table) on every move; the cell keeps no width of
  // its own.
  EndSizing();
  TTableElement* t = Table();
  if (t && t->Columns && InGrid && Col() + ColSpan() >= t->Columns->Count()) {
    RemoveAttribute(t, u"width");
    DropDeclaration(t, u"width");
  }
  if (Document) {
    Document->MarkChanged();
    Document->MarkNeedsLayout();
  }
  NotifyChange(hcoSize, Col());
}

bool TTableRow::MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) {
  // The cells are no runs of a flow of the row: the search asks them here, last first, each
  // finding its own origin.
  if (Document && FStyle && Flags.Contains(efVisible) && !Hidden()) {
    THtDrawInfo D = DI;
    D.OriginOwner = nullptr;
    for (int32_t i = ChildCount(); i-- > 0;)
      if (auto* c = dynamic_cast<TTableCell*>(GetChild(i)); c && c->InGrid) c->MouseMove(X, Y, Shift, Outside, D);
  }
  const bool r = TElement::MouseMove(X, Y, Shift, Outside, DI);
  THtDocument* doc = Document;
  if (!doc || !FStyle || !doc->EnableResize) return r;
  const TElementResize rs = Resize(*FStyle);
  if (rs != erBoth && rs != erVertical) return r;
  const float bottom = GetRealTop() + OuterRect.Bottom;
  if (std::fabs(bottom - float(Y)) < 5 && !CanDragBottomEdge(float(X), float(Y))) {
    doc->Cursor = doc->DefaultCursor;
    // The press would start the sizing the cursor no longer offers.
    if (doc->SizingElement == this) doc->SizingElement = nullptr;
  }
  return r;
}

void TTableRow::BeginSizing(bool Horizontal, bool Vertical, int32_t X, int32_t Y) {
  if (!CanDragBottomEdge(float(X), float(Y))) return;
  TElement::BeginSizing(Horizontal, Vertical, X, Y);
}

bool TTableElement::MouseMove(int32_t X, int32_t Y, TShiftState Shift, bool Outside, const THtDrawInfo& DI) {
  // The rows are no runs of the table's flow: the search asks the rows near the pointer here,
  // and the rows above them whose spanning cells reach down to it.
  if (Document && FStyle && Flags.Contains(efVisible) && !Hidden() && FRowCount > 0 &&
      !(Flags.Contains(efStackingContext) && FStyle->ZIndex != DI.ZIndex)) {
    THtDrawInfo D = DI;
    D.OriginOwner = nullptr;
    // Resize edges lie just outside a box; as in the engine's walk of tables and rows, every
    // row is asked even after one held the target (the row above may have its edge here).
    for (TTableRow* r : RowsNear(float(Y), 8)) r->MouseMove(X, Y, Shift, Outside, D);
  }
  const bool r = TElement::MouseMove(X, Y, Shift, Outside, DI);
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle))
    FindAddMarks(float(X), float(Y));
  return r;
}

bool TTableElement::FindAddMarks(float X, float Y) {
  THtDocument* doc = Document;
  if (!doc || !FStyle || !doc->DesignerGrid) return false;
  const int32_t oldRow = AddRowMark, oldCol = AddColMark;
  const float left = GetRealLeft() + OuterRect.Left, top = GetRealTop() + OuterRect.Top;
  const bool inside = (X >= left && X <= left + CalcWidth()) || OverflowX(*FStyle) == eoVisible;
  const bool insideY = (Y >= top && Y <= top + CalcHeight()) || OverflowY(*FStyle) == eoVisible;
  if (!inside || !insideY) return false;
  AddRowMark = AddColMark = -1;
  const rtl::TRectF in = InnerRect();
  const float x0 = GetRealLeft() + in.Left, y0 = GetRealTop() + in.Top;
  if (doc->Options.Contains(hoAddRowMarks) && X >= x0 - 20 && X <= x0 + 8) {
    if (Y >= y0 - 2 && Y <= y0 + 10) {
      AddRowMark = 0;
    } else {
      for (int32_t i = 0; i < FRowCount; ++i)
        if (TTableRow* r = Row(i)) {
          const float bottom = r->GetRealTop() + r->OuterRect.Bottom;
          if (std::fabs(bottom - Y) <= 10) {
            AddRowMark = i + 1;
            break;
          }
        }
    }
  }
  if (AddRowMark < 0 && doc->Options.Contains(hoAddColMarks) && Y >= y0 - 10 && Y <= y0)
    for (int32_t i = 0; i <= ColCount(); ++i) {
      const float edge = x0 + (i < ColCount() ? ColumnLeft(i, 1) : (ColLefts.empty() ? 0 : ColLefts.back()));
      if (std::fabs(edge - X) <= 8) {
        AddColMark = i;
        break;
      }
    }
  const bool changed = oldRow != AddRowMark || oldCol != AddColMark;
  if (changed) doc->InvalidatePaint();
  if (AddRowMark >= 0 || AddColMark >= 0) {
    doc->ActiveTable = this;
    doc->Event.Target = this;
  }
  return changed;
}

bool TTableCell::DropOn(TElement* Target) {
  if (!rtl::SameText(FTag, u"th") || !Target) return false;
  TTableElement* t = Table();
  if (!t) return false;
  if (auto* other = dynamic_cast<TTableCell*>(Target);
      other && rtl::SameText(other->FTag, u"th") && other->GetParent() == GetParent()) {
    t->MoveColumn(Col(), other->Col());
    return true;
  }
  if (IsTag(Target, u"div") && Target->GetAttribute(u"class") == u"table-group-box" && Target->ChildCount() <= 1) {
    THtNodeClass cls = ElementClassRegistry().GetElementClass(u"div");
    TElement* tag = AsElement(cls->Create());
    tag->SetTag(u"div");
    tag->TagType = htIdent;
    Target->Add(tag);
    // The tag is the header cell written as a div: its attributes, its content, its class.
    if (const THtAttributes* a = Attributes())
      for (int32_t i = 0; i < a->Count; ++i) tag->THtNode::SetAttribute(a->GetName(i), a->GetValue(i));
    tag->THtNode::SetAttribute(u"class", u"group-tag");
    tag->SetInnerHTML(GetInnerHTML());
    for (THtNode* n = tag->NextNode(); n && n->HasAsParent(tag); n = n->NextNode())
      if (rtl::SameText(n->FTag, u"a")) {
        if (n->Attributes()) n->Attributes()->ClearAttr(u"onclick");
        break;
      }
    t->Group(Col());
    if (Document) {
      Document->MarkChanged();
      Document->MarkNeedsLayout();
    }
    return true;
  }
  return false;
}

void TTableCell::EndDrag(int32_t X, int32_t Y) {
  THtDocument* doc = Document;
  const bool moved = Flags.Contains(efDragMoved);
  TElementWatch self(doc, this);
  TElement::EndDrag(X, Y);
  if (!moved || !doc || !self.Get() || !rtl::SameText(FTag, u"th")) return;
  // A header cell of the same row under the drop point, else a group box there.
  TTableRow* row = ParentRow();
  TElement* target = row ? row->CellAtPoint(float(X), float(Y)) : nullptr;
  if (!target || target == this) {
    THtLineBlock* box = nullptr;
    doc->GetLineBlockAt(float(X), float(Y), u"div", u"table-group-box", box);
    target = box ? box->E : nullptr;
  }
  if (target && target != this) DropOn(target);
}

}  // namespace qv
