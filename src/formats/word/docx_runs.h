// Runs and text of a DOCX body: a run ("w:r") is written as a span (an abbr inside a comment
// range) whose shareable declarations go into a class of the document's style indexer; its
// leaf pieces are text, tabs, symbols and check boxes. Instruction text of a complex field is
// collected into the open field while the part is read.
#pragma once

#include "css/css_keyword_enums.h"
#include "formats/word/docx_node.h"

namespace qv {

class TBaseElementStyle;

class TDOCXRNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXRNode)
  TDOCXRNode() = default;
  // The run's font is the Symbol font (set while the run is written).
  bool IsSymbol = false;
  // The value at w:rPr/w:rStyle/@w:val.
  String StyleName() override;
  void AsHTML(TFastString& Output) override;
  // The run has w:rPr/w:webHidden.
  bool WebHidden();

  // ---- Editing (docx_node_edit.cpp) ----
  // The w:rPr child, created and made the first child when missing.
  THtXMLNode* Props();
  // w:rPr/w:rStyle/@w:val := Value.
  void SetStyleName(const String& Value) override;
  THtXMLNode* AddLineBreak();
  // The nearest w:p ancestor; raises "w:r element do not have w:p parent" without one.
  THtXMLNode* Para();
  // The effective properties: the run's own w:rPr child, else the same child of its style's.
  uint32_t Highlight();  // ARGB; 0 for none
  uint32_t Color();      // ARGB; 0 for none
  String FontName();     // the font-family of RunStyle
  float FontSize();      // points; the paragraph's when neither the run nor its style sets one
  static float ParaFontSize(THtXMLNode* P);
  // Bit 0 bold, 1 italic, 2 underline, 3 strike-through, each read on its own.
  uint8_t FontStyles();
  void SetHighlight(uint32_t Color);
  void SetColor(uint32_t Color);
  void SetFontName(const String& Name);
  void SetFontSize(float Size);
  // Writes each of the four flags that differs from FontStyles.
  void SetFontStyles(uint8_t Flags);
  void SetVerticalAlign(TVAlign Align);
  // Writes the run properties in which Style differs from the run's effective ones.
  void ApplyHTMLSpanStyle(TBaseElementStyle& Style);
};

// "w:t", "w:tab", "w:sym" and the check boxes.
class TDOCXTNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXTNode)
  TDOCXTNode() = default;
  void AsHTML(TFastString& Output) override;
  // The text content (nothing for a tab or a symbol).
  void AsText(TFastString& Output) override;
  // Text read after the separate character of the open field is that field's stored result.
  void Parsed() override;
};

// "w:instrText": appended to the instruction of the open field when read. Of its own text only
// the page number and page count fields write anything (the engine's "pagenum" and
// "pagecount" spans), and a DATE field without a stored result today's date.
class TDOCXInstrNode : public TDOCXTNode {
  QV_NODE_CLASS(TDOCXInstrNode)
  TDOCXInstrNode() = default;
  void Parsed() override;
  void AsHTML(TFastString& Output) override;
};

// Every character mapped through SymboltoUnicode.
String SymbolText(StringView S);
// The instruction names PAGE, NUMPAGES and the FORM fields (FORMTEXT, FORMCHECKBOX,
// FORMDROPDOWN) as whole first keyword; PAGEREF and alike are not among them.
bool IsPageOrFormField(StringView Instruction);

}  // namespace qv
