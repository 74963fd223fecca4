// TElementStyle: the computed style object of a layout element, the CSS engine's computed
// record with what layout reads of it in the engine's own units: the font of the element's
// text and the used line height.
#pragma once

#include "css/css_computed_style.h"

namespace qv {

class THtFont;
class THtFontCollection;

class TElementStyle : public TBaseElementStyle {
 public:
  static const TElementStyleClassRef ClassRef;
  TElementStyleClass ClassType() const override { return &ClassRef; }

  // The font of the computed family, size and style from Fonts; cached until Reset.
  THtFont* GetFont(THtFontCollection& Fonts);
  // The font size in px, clamped.
  float FontSizePx();
  // The used line height in px, or a negative value when line-height is normal.
  float LineHeightPx();
  void Reset(bool ClearLastProps) override;
  // Replaces a var() at the sequence's cursor by the custom property's tokens (nested ones
  // too) or by the fallback. An undefined property without a fallback, a chain of more than
  // MaxVarNesting references, or one that comes back to a property it passed, is an invalid
  // value: the sequence is left empty.
  void ResolveVar(TCSSTokenSequence& TS) override;
  // The first family of the computed list that the document's canvas can render, each name
  // mapped by the canvas; the last mapped name when none can.
  String FontFamily() override;

  static constexpr int32_t MaxVarNesting = 32;

 private:
  THtFont* FFont = nullptr;  // owned by the document's font collection
  float FLineHeight = 0;     // cached by LineHeightPx until Reset
  bool FLineHeightKnown = false;
};

}  // namespace qv
