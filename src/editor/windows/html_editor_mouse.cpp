// Pointer input: presses place the caret, drags select with the caret at the selection's end,
// releases finish selections and open the footnote dialog; element drags re-float or move what
// was dragged and resizes let the new size win. Everything that changes the document asks
// CanEdit.
#include <algorithm>
#include <cmath>
#include <utility>

#include "css/css_style_getters.h"
#include "editor/translation.h"
#include "editor/windows/html_editor.h"
#include "elements/table_model.h"
#include "fmx/input.h"
#include "fmx/windows/forms.h"
#include "fmx/windows/input_dialog.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/html_tree_builder.h"

namespace qv {

void THtmlEditor::MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (FContextToolbar && IsInToolbarArea(Y)) {
    const float s = ToolbarScale();
    FContextToolbar->MouseDown(Button, Shift, X / s, (Y - ToolbarTop()) / s);
    Repaint();
    return;
  }
  LastShiftState = Shift;
  FPressPoint = rtl::TPointF(X, Y);
  FGestureSincePress = 0;
  FFocusOnlyPress = false;
  // A format chosen while nothing could take it waits at the caret: a press into the unfocused
  // control only brings the focus back, so that the caret, and the format with it, stay.
  if (!Focused() && TextStyle.fStyleChanged) {
    if (CanFocus) SetFocus();
    FocusGained();
    FFocusOnlyPress = true;
    return;
  }
  FinalizeEditing();
  THtDocument* d = Doc();
  // A press into an editor without the focus drops the old selection and takes the focus
  // before the document sees it, so that the press starts a new selection of its own.
  if (d && !Focused()) {
    if (TDocSelection* s = Selection()) s->Clear();
    if (CanFocus) {
      SetFocus();
      FocusGained();
    }
  }
  THtPanel::MouseDown(Button, Shift, X, Y);
  d = Doc();
  if (!d) return;
  if (Button == fmx::mbLeft && !d->SizingElement && !TouchSelectionMode && !Shift.Contains(fmx::ssDouble) &&
      !(Shift.Contains(fmx::ssTouch) && TouchEnabled()))
    SetCarettoPoint(X, Y);
  if (Shift.Contains(fmx::ssDouble) && CanEdit()) {
    TDocSelection* s = Selection();
    if (s && s->StartElement() && s->StartElement()->Tag() == u"math") ShowMathEditor(s->StartElement());
    else if (d->DragElement && d->DragElement->Tag() == u"math") ShowMathEditor(d->DragElement);
  }
  // Table drawing: the press inserts the table, which the mouse then sizes until the release.
  if (TableDrawMode) {
    SetDefaultCursor(fmx::crIBeam);
    d->Cursor = fmx::crIBeam;
    TElement* table =
        CanEdit() ? AddTable(NewTableCols, NewTableRows, AddTableAttributes, u"&nbsp;") : nullptr;
    AddTableAttributes.clear();
    if (table && IsLive(table)) {
      fTableDrawElement = table;
      const rtl::TPointF p = d->ViewporttoDocument(rtl::TPointF(X, Y));
      table->BeginSizing(true, true, int32_t(p.X), int32_t(p.Y));
    } else {
      TableDrawMode = false;
    }
  }
}

void THtmlEditor::MouseMove(fmx::TShiftState Shift, float X, float Y) {
  if (LastShiftState.Contains(fmx::ssDouble)) Shift.Include(fmx::ssDouble);
  LastShiftState = Shift;
  if (FSelectionToolbar && FSelectionToolbar->Visible())
    FSelectionToolbar->PointerMoved(ControlToFormPoint(this, rtl::TPointF(X, Y)), ToolbarScale());
  if (FContextToolbar && IsInToolbarArea(Y)) {
    const float s = ToolbarScale();
    FContextToolbar->Opacity = 0.9f;
    FContextToolbar->MouseMove(Shift, X / s, (Y - ToolbarTop()) / s);
    FMouseInContext = true;
    Repaint();
    return;
  }
  // Away from the toolbar it stands back, and its hover goes once the pointer left it.
  if (FContextToolbar) {
    FContextToolbar->Opacity = 0.4f;
    if (FMouseInContext) FContextToolbar->MouseMove(fmx::TShiftState(), -1000, -1000);
  }
  FMouseInContext = false;
  THtDocument* d = Doc();
  if (d) d->DefaultCursor = TableDrawMode ? fmx::TCursor(-3) : fmx::TCursor(-4);
  THtPanel::MouseMove(Shift, X, Y);
  d = Doc();
  if (!d || !Shift.Contains(fmx::ssLeft) || Shift.Contains(fmx::ssDouble)) return;
  if (TableDrawMode) {
    d->Recalc();
    Repaint();
    return;
  }
  if (d->DragElement) {
    const rtl::TPointF p = d->ViewporttoDocument(rtl::TPointF(X, Y));
    fLastDragCursorPos = CaretRectAt(p.X, p.Y);
    return;
  }
  TDocSelection* s = Selection();
  if (!s || !s->EndElement() || TouchEnabled()) return;
  // The caret follows the selection's end; the selection itself is the document's.
  TElement* end = s->EndElement();
  const fmx::TShiftState held = LastShiftState;
  LastShiftState = fmx::TShiftState();
  const bool wasDisabled = fCaretDisabled;
  fCaretDisabled = true;
  const TElement* shiftElement = ShiftElement;
  if (end->IsText()) {
    auto* t = static_cast<TTextElement*>(end);
    if (BlockShowsOnlyPlaceholder(t)) CarettoElement(t, t->FirstVisibleChar(), true, false);
    else if (!t->Text.empty()) CarettoElement(t, s->EndPos, true, false);
  } else {
    SetCarettoPoint(X, Y);
  }
  // Placing the caret here must not end the document's selection.
  ShiftElement = const_cast<TElement*>(shiftElement);
  fCaretDisabled = wasDisabled;
  LastShiftState = held;
  UpdateCaretPosition();
}

void THtmlEditor::MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (FContextToolbar && IsInToolbarArea(Y)) {
    const float s = ToolbarScale();
    FContextToolbar->MouseUp(Button, Shift, X / s, (Y - ToolbarTop()) / s);
    return;
  }
  if (LastShiftState.Contains(fmx::ssDouble)) Shift.Include(fmx::ssDouble);
  LastShiftState = Shift;
  // The press only brought the focus back: its release is no click, and the caret and the
  // format waiting there stay.
  if (std::exchange(FFocusOnlyPress, false)) return;
  THtDocument* d = Doc();
  if (!d) {
    THtPanel::MouseUp(Button, Shift, X, Y);
    return;
  }
  const int32_t gesture = std::exchange(FGestureSincePress, 0);
  if (d->SizingElement && d->SizingElement->Tag() != u"table" && CanEdit()) DocChanged(d->SizingElement);
  // A tap of a touch screen places the caret where it ends: the press did not, since it might
  // have begun a pan. A finger that moved, a pinch, a pan or a long tap is no tap.
  const bool moved = std::abs(X - FPressPoint.X) > 1 || std::abs(Y - FPressPoint.Y) > 1;
  if (Button == fmx::mbLeft && TouchEnabled() && !d->DragElement && !d->SizingElement && !TouchSelectionMode &&
      !Shift.Contains(fmx::ssDouble) && !moved && gesture != fmx::igiZoom &&
      gesture != fmx::igiPan && gesture != fmx::igiLongTap) {
    if (!Focused() && CanFocus) {
      SetFocus();
      FocusGained();
    }
    SetCarettoPoint(X, Y);
    UpdateIMEIfActive();
  }
  THtPanel::MouseUp(Button, Shift, X, Y);
  d = Doc();
  if (!d) return;
  TDocSelection* s = Selection();
  // A marker of a footnote: its text is edited in the input dialog.
  if (s && s->StartElement() && CanEdit()) {
    TElement* e = s->StartElement();
    if (e->IsText()) e = e->GetParent();
    TElement* owner = e ? e->GetParent() : nullptr;
    if (owner && owner->After == e && owner->BaseStyle() && Float(*owner->BaseStyle()) == fFootNote) {
      String value = owner->InnerText();
      if (fmx::InputQuery(TranslateText(u"Edit footnote"), TranslateText(u"Footnote text:"), value)) {
        DocChanged(owner);
        owner->SetInnerHTML(EscapeHTMLText(value));
        SetModified(true);
        Refresh(true);
        return;
      }
    }
  }
  // A selection ending on a line break ends after the text before it.
  if (s && !s->Empty()) {
    const bool inverted = s->Inverted();
    TElement* end = inverted ? s->StartElement() : s->EndElement();
    if (end && end->IsLineBreak()) {
      TElement* before = end->PreviousElement();
      while (before && !before->IsText() && !before->IsLineElement()) before = before->PreviousElement();
      if (before && before->IsText()) {
        const int32_t after = int32_t(static_cast<TTextElement*>(before)->Text.size()) + 1;
        if (inverted) {
          s->SetStartElement(before);
          s->StartPos = after;
        } else {
          s->SetEndElement(before);
          s->EndPos = after;
        }
      }
    }
  }
  // A double tap (the platform's two-press gesture of a touch screen) puts the caret at the
  // start of what it selected.
  if (Shift.Contains(fmx::ssTouch) && Shift.Contains(fmx::ssDouble) && s && !s->Empty()) {
    TElement* start = s->RealStartElement();
    const int32_t pos = s->RealStartPos();
    const fmx::TShiftState held = LastShiftState;
    LastShiftState = fmx::TShiftState{fmx::ssShift};  // the selection stays
    const TElement* anchor = ShiftElement;
    if (IsLive(start)) CarettoElement(start, pos, true, false);
    ShiftElement = const_cast<TElement*>(anchor);
    LastShiftState = held;
  }
  TableDrawMode = false;
  fTableDrawElement = nullptr;
  // The add marks of the active table: a row or a column inserted where the mark stands. Only a
  // release that inserts something is recorded.
  if (auto* table = dynamic_cast<TTableElement*>(d->ActiveTable); table && IsLive(table) && CanEdit()) {
    const int32_t row = table->AddRowMark, col = table->AddColMark;
    if (row >= 0 || col >= 0) {
      DocChanged(table);
      try {
        if (row >= 0) table->InsertRow(row, u"\u00A0");
        else table->InsertCol(col, u"\u00A0", u"100");
      } catch (const rtl::Exception&) {
        // A table at its column limit takes no column: nothing changed, nothing to undo.
        if (History) History->DeleteLastState();
      }
      Refresh(true);
    }
  }
  // The format of the caret's place.
  if (IsLive(fCurrent)) {
    TextStyle.Assign(fCurrent);
    LastStyle.Assign(fCurrent);
  }
  CaretMoved();
  s = Selection();
  const bool toolbar = Options().Contains(eoSelectionToolbar) && !ReadOnly();
  if (!s || s->Empty()) {
    TElement* c = fCurrent;
    if (IsLive(c) && c->IsReplacedElement() && c->Tag() != u"math") {
      FreeSelectionToolbars();
      if (toolbar) {
        // Beside the element: right of it, else above it, else just below it.
        const rtl::TRectF b = c->BorderRect();
        const rtl::TPoint tl = DoctoScreen(c->GetRealLeft() + b.Left, c->GetRealTop() + b.Top);
        const rtl::TPoint br = DoctoScreen(c->GetRealLeft() + b.Right, c->GetRealTop() + b.Bottom);
        float x = float(br.X) + 5, y = float(tl.Y);
        if (ClientWidth() - x < 100) {
          x = float(tl.X) + 5;
          y = float(tl.Y) - 50;
          if (y < 0) y = float(br.Y);
        }
        ShowSelectionToolbar(x, std::max(0.0f, y), 1);
      }
    } else if (!Shift.Contains(fmx::ssDouble)) {
      ShowSpellcheckerSuggestions();
    }
    return;
  }
  // The format painter gives the new selection its CSS.
  if (!FFormatPainter.empty() && CanEdit()) {
    DocChanged(s->TopElement());
    s->SaveSelection();
    SetSelectionCSS(FFormatPainter);
    s->RestoreSelection();
    FFormatPainter.clear();
    Repaint();
  }
  FreeSelectionToolbars();
  if (toolbar) ShowSelectionToolbar(X, Y, 1);
}

void THtmlEditor::DoElementDragEnd(TElement* Element, rtl::TPoint Point) {
  THtPanel::DoElementDragEnd(Element, Point);
  THtDocument* d = Doc();
  if (!CanEdit() || !d || !Element || !IsLive(Element) || !Element->BaseStyle()) return;
  const int32_t w = d->DocumentWidth > 0 ? d->DocumentWidth : d->ViewPort.Width();
  const TFloat now = Float(*Element->BaseStyle());
  String css;
  if ((now == fLeft && Point.X > 0.7 * w) || Point.X > w - 20) css = u"float: right";
  else if ((now == fRight && Point.X < w / 3.0) || Point.X <= 19) css = u"float: left";
  if (!css.empty()) {
    // Recorded first, so that undo brings the old float back.
    DocChanged(Element);
    Element->AddCSS(css, true);
    SetModified(true);
    Refresh(true);
    return;
  }
  // A positioned element stays where it is; any other moves to the element nearest the point.
  const TElementPosition pos = Element->BaseStyle()->Position();
  if (pos == epRelative || pos == epAbsolute) return;
  TElement* target = nullptr;
  int32_t charPos = 0;
  d->GetNearestElement(Point.X, Point.Y, target, charPos);
  if (!target || target == Element || target->Tag() == u"body") return;
  for (TElement* p = target->GetParent(); p; p = p->GetParent())
    if (p == Element) return;
  bool moveCaret = false;
  if (InsertElementTo(Element, target, charPos, moveCaret)) Refresh(true);
}

void THtmlEditor::DoElementResizeEnd(TElement* Element) {
  THtPanel::DoElementResizeEnd(Element);
  if (!Element || !IsLive(Element) || !CanEdit()) return;
  if (Element->Tag() != u"img" && Element->Tag() != u"svg") return;
  if (THtAttributes* a = Element->Attributes()) {
    a->ClearAttr(u"width");
    a->ClearAttr(u"height");
  }
}

void THtmlEditor::CMGesture(const fmx::TGestureEventInfo& EventInfo) {
  THtPanel::CMGesture(EventInfo);
  if (EventInfo.Flags.Contains(fmx::gfBegin)) FGestureSincePress = EventInfo.GestureID;
}

rtl::TPointF THtmlEditor::ControlToFormPoint(fmx::TControl* C, const rtl::TPointF& P) {
  rtl::TPointF r = P;
  for (fmx::TControl* c = C; c && !dynamic_cast<fmx::TForm*>(c); c = c->GetParent()) {
    r.X += c->BoundsRect().Left;
    r.Y += c->BoundsRect().Top;
  }
  return r;
}

// ---- Selection and spelling toolbars ----

namespace {

// A toolbar shown at (X, Y) with Scale: its items as the panel's document, one strip high.
void PlaceToolbar(THtEditorToolbar& T, float X, float Y, float Scale) {
  T.SetContentScale(Scale);
  T.HTML().SetText(T.ItemsHTML());
  T.SetBounds(X, Y, float(T.Items.size()) * 40 * Scale + 8, float(T.StripHeight) * Scale);
  T.Resize();
}

}  // namespace

void THtmlEditor::FreeSelectionToolbars() {
  FSelectionToolbar.reset();
  FSpellToolbar.reset();
}

void THtmlEditor::ShowSelectionToolbar(float X, float Y, float Scale) {
  if (OnCreateSelectionToolbar) {
    OnCreateSelectionToolbar(this, X, Y, Scale);
    return;
  }
  if (!GetParent() || fDestroying) return;
  FSelectionToolbar = std::make_unique<THtEditorToolbar>(this);
  THtEditorToolbar& t = *FSelectionToolbar;
  TDocSelection* s = Selection();
  const bool picture = IsLive(fCurrent) && (fCurrent->Tag() == u"img" || fCurrent->Tag() == u"svg") &&
                       (!s || s->Empty());
  if (picture)
    t.Items = {{u"floatleft", TranslateText(u"Left")}, {u"floatnone", TranslateText(u"Inline")},
               {u"floatright", TranslateText(u"Right")}};
  else
    t.Items = {{u"bold", u"<b>B</b>"}, {u"italic", u"<i>I</i>"}, {u"underline", u"<u>U</u>"}};
  t.SetParent(this);
  PlaceToolbar(t, X, Y, Scale);
}

void THtmlEditor::ShowSpellToolbar(float X, float Y, float Scale) {
  FSpellToolbar.reset();
  if (!GetParent() || fDestroying) return;
  const String word = WordAtCursor();
  if (word.empty()) return;
  FSpellToolbar = std::make_unique<THtEditorToolbar>(this);
  THtEditorToolbar& t = *FSpellToolbar;
  // The service's suggestions (escaped), then the word itself; without a service the word
  // stands alone.
  if (SpellService)
    for (const String& s : SpellService->Suggestions(word)) t.Items.push_back({u"suggestion", EscapeHTMLText(s)});
  t.Items.push_back({u"word", EscapeHTMLText(word)});
  t.SetParent(this);
  // A child of the editor: its place is in the editor's own coordinates.
  PlaceToolbar(t, X, Y, Scale);
}

}  // namespace qv
