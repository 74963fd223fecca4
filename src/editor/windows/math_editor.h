// THtMathEditor: the equation editor the HTML editor opens over a "math" element. It is a small
// document panel showing a copy of the formula (the element's outer HTML) and edits that copy's
// box tree with the formula's own caret routines; the HTML editor writes the edited MathML back
// into its element when editing is finalized.
#pragma once

#include <cstdint>

#include "elements/windows/panel.h"

namespace qv {

class TMathDocument;

class THtMathEditor : public THtPanel {
 public:
  // Shows a copy of the formula MathML (a "math" element's outer HTML) with the caret at its
  // start.
  void LoadFormula(const String& MathML);
  // The formula being edited, or null when the copy did not parse.
  TMathDocument* Formula() const;
  // The edited formula's content as MathML text: the markup of the children of its "math" box.
  String FormulaCode() const;
  // Left, Right, Home and End move the formula's caret; Backspace and Delete delete; a typed
  // character (key code 0) goes in at the caret. Every other key is left to the caller.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) override;

 private:
  // The formula changed: its boxes and the panel's layout are renewed.
  void FormulaChanged();
};

}  // namespace qv
