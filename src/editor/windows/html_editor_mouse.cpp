// Pointer input: presses place the caret, drags select with the caret at the selection's end,
// releases finish selections and open the footnote dialog; element drags re-float or move what
// was dragged and resizes let the new size win. Everything that changes the document asks
// CanEdit.
#include "css/css_style_getters.h"
#include "editor/translation.h"
#include "editor/windows/html_editor.h"
#include "fmx/windows/input_dialog.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/html_tree_builder.h"

namespace qv {

void THtmlEditor::MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  if (FContextToolbar && IsInToolbarArea(Y)) {
    Repaint();
    return;
  }
  LastShiftState = Shift;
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
    if (s && s->StartElement() && s->StartElement()->Tag() == u"math") ShowMathEditor();
    else if (d->DragElement && d->DragElement->Tag() == u"math") ShowMathEditor();
  }
}

void THtmlEditor::MouseMove(fmx::TShiftState Shift, float X, float Y) {
  if (LastShiftState.Contains(fmx::ssDouble)) Shift.Include(fmx::ssDouble);
  LastShiftState = Shift;
  if (FContextToolbar && IsInToolbarArea(Y)) {
    Repaint();
    return;
  }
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
  if (FContextToolbar && IsInToolbarArea(Y)) return;
  if (LastShiftState.Contains(fmx::ssDouble)) Shift.Include(fmx::ssDouble);
  LastShiftState = Shift;
  THtDocument* d = Doc();
  if (!d) {
    THtPanel::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (d->SizingElement && d->SizingElement->Tag() != u"table" && CanEdit()) DocChanged(d->SizingElement);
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
  CaretMoved();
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
  // Moving the element to another place lands with the structure commands.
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

}  // namespace qv
