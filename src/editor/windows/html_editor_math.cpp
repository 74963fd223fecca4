// The equation editor's life in the HTML editor: opened over a "math" element by a double click,
// closed when editing is finalized, its formula then written back into the element.
#include <algorithm>
#include <utility>

#include "editor/windows/html_editor.h"
#include "editor/windows/math_editor.h"
#include "layout/document.h"

namespace qv {

void THtmlEditor::FinalizeEditing() {
  HideAllToolbars();
  if (!FMathEditor) return;
  std::unique_ptr<THtMathEditor> editor = std::move(FMathEditor);
  TElement* target = std::exchange(MathElement, nullptr);
  // A copy that did not parse holds no formula: the element keeps its own rather than an
  // empty one. An editor made read-only meanwhile keeps its document as it is.
  if (!target || !IsLive(target) || !editor->Formula() || !CanEdit()) return;
  const String code = editor->FormulaCode();
  editor.reset();
  DocChanged(target, eopOther, true);
  target->SetInnerHTML(code);
  RelayoutAfterEdit(target);
  Repaint();
}

void THtmlEditor::ShowMathEditor(TElement* Element) {
  FinalizeEditing();
  if (!Element || !IsLive(Element) || Element->Tag() != u"math" || !GetParent() || fDestroying) return;
  FMathEditor = std::make_unique<THtMathEditor>();
  THtMathEditor& m = *FMathEditor;
  MathElement = Element;
  m.SetParent(this);
  // Across the control, just below the formula, and never out of the view.
  const float height = 160;
  const rtl::TRectF b = Element->BorderRect();
  const rtl::TPoint bottom = DoctoScreen(Element->GetRealLeft() + b.Left, Element->GetRealTop() + b.Bottom);
  float y = float(bottom.Y) + 5;
  y = std::max(0.0f, std::min(y, ClientHeight() - height));
  m.SetBounds(0, y, ClientWidth(), height);
  m.LoadFormula(Element->OuterHTML());
  m.SetVisible(true);
  if (m.CanFocus) m.SetFocus();
}

}  // namespace qv
