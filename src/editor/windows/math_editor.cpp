// The equation editor: a copy of one formula edited through its box tree's caret routines.
#include "editor/windows/math_editor.h"

#include "elements/math_element.h"
#include "elements/math_model.h"
#include "fmx/input.h"
#include "layout/document.h"

namespace qv {

namespace {

THtMathElement* FormulaElement(THtDocument* D) {
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
    if (auto* m = dynamic_cast<THtMathElement*>(e)) return m;
  return nullptr;
}

}  // namespace

void THtMathEditor::LoadFormula(const String& MathML) {
  HTML().SetText(u"<body style=\"margin:4px\">" + MathML + u"</body>");
  Resize();
  if (TMathDocument* f = Formula()) {
    f->EditorMode = true;
    f->CaretStart();
  }
}

TMathDocument* THtMathEditor::Formula() const {
  THtMathElement* m = FormulaElement(Doc());
  return m ? m->MathDocument.get() : nullptr;
}

String THtMathEditor::FormulaCode() const {
  TMathDocument* f = Formula();
  return f ? f->InnerCode() : String();
}

void THtMathEditor::FormulaChanged() {
  TMathDocument* f = Formula();
  if (!f) return;
  f->Recalc();
  if (THtDocument* d = Doc()) {
    // The formula's size may have changed: the element is measured again at the next layout.
    d->MarkNeedsLayout();
    d->InvalidatePaint();
  }
  Repaint();
}

void THtMathEditor::KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) {
  TMathDocument* f = Formula();
  if (!f) return;
  bool changed = false, handled = true;
  switch (Key) {
    case fmx::vkLeft: f->CaretPrevious(); break;
    case fmx::vkRight: f->CaretNext(); break;
    case fmx::vkHome: f->CaretStart(); break;
    case fmx::vkEnd: f->CaretEnd(); break;
    case fmx::vkBack:
      f->DeletePreviousChar();
      changed = true;
      break;
    case fmx::vkDelete:
      f->DeleteCurrentChar();
      changed = true;
      break;
    case 0:
      // Printable characters only; Ctrl and Alt chords are not typing (AltGr still types).
      if (KeyChar >= 0x20 && KeyChar != 0x7F &&
          !(Shift.Contains(fmx::ssCtrl) != Shift.Contains(fmx::ssAlt))) {
        f->AddString(String(1, KeyChar));
        changed = true;
      } else {
        handled = false;
      }
      break;
    default: handled = false;
  }
  if (!handled) return;
  if (changed) FormulaChanged();
  else Repaint();
  Key = 0;
  KeyChar = 0;
}

}  // namespace qv
