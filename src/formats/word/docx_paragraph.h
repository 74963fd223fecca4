// A "w:p" element: its properties as CSS, the element it becomes (a docpara div or a heading),
// groups of framed or bordered paragraphs in one block, contextual spacing, the page break at
// a section's end, Word's tab stops as the engine's "tab-stops" property, then its runs.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/word/docx_node.h"
#include "formats/word/docx_numbering.h"

namespace qv {

struct TTabStopEntry {
  String Kind;       // the stop's w:val: "left", "center", "right", "decimal" ...
  int32_t Pos = 0;   // twips
  bool Cleared = false;
};

class TDOCXPNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXPNode)
  TDOCXPNode() = default;

  TCSSStyleSet ParaStyle;
  std::vector<TTabStopEntry> TabList;  // ascending Pos; equal positions newest first

  String StyleName() override;
  void AsHTML(TFastString& Output) override;
  // The children's text, then CR LF.
  void AsText(TFastString& Output) override;
  void Parsed() override;

  // "div", "h1" ... "h6" for a heading style by id or by name, or "li" for an item of a list
  // that is open.
  String HTMLTag();
  // No w:r below the paragraph, or the first one has no children.
  bool IsEmpty();
  // The paragraph's w:pPr/w:numPr, else its style's, exists.
  bool IsNumbered();
  int32_t NumId();
  int32_t NumLevel();
  // The document's numbering of NumId; null without a document.
  TDOCXNumbering* Numbering();
  // The properties of the paragraph's level in its numbering; null without a numbering or for
  // a level outside 0 to 20.
  THtXMLNode* ListProps();
  // Numbered, with a numbering id other than 0 and a level from 0 to 20: the paragraph is an
  // item of a list (or, once its numbering is closed, a paragraph with its marker as text).
  bool IsListItem();
  // Opens and closes the lists around the paragraph, counts its item and adds its level's
  // properties to ParaStyle.
  void ListStep(TFastString& Output);
  // The x position in CSS pixels, from the start indent, that the TabIndex-th tab of a line
  // reaches (0-based); stops beyond the defined ones every 48 pixels.
  int32_t TabOffset(int32_t TabIndex);

  // ---- Paragraph routines ----
  THtXMLNode* FramePr();
  // The positioned div's CSS of a frame; a page-anchored top is measured below the header.
  String FrameStyle(THtXMLNode* F);
  bool HasBorders();
  String BorderStyle();
  // The paragraph's w:pPr/w:pBdr, else its style's; null without one.
  THtXMLNode* BordersElement();
  static bool SameBorders(TDOCXPNode* A, THtNode* B);
  bool ContextualSpacing();
  THtXMLNode* NextSection(THtXMLNode* S);
  static bool HasPicture(THtNode* Run);
  // Fills TabList from the indent, the style and the paragraph's tabs, and sets "tab-stops".
  void TabStops(TCSSStyleSet& Style);
  // Start, Before, End, After in CSS pixels.
  void Indents(float& Start, float& Before, float& End, float& After);
  // The previous sibling (kept from the parse when still valid).
  THtNode* PrevSibling();

  // True for a style id "TOC1" ... "TOC9" (any letter case): the paragraph is a contents entry.
  static bool IsTOCStyleName(const String& StyleId);

  // ---- Editing (docx_node_edit.cpp) ----
  // The w:pPr child, created and made the first child when missing.
  THtXMLNode* Props();
  // w:pPr/w:pStyle/@w:val := Value.
  void SetStyleName(const String& Value) override;
  // Appends a w:r holding an empty w:rPr and returns the run.
  THtXMLNode* AddSpan();
  // Appends a w:br (of type "column" when Column) and returns it.
  THtXMLNode* AddLineBreak(bool Column);

 private:
  THtNode* FPrev = nullptr;  // the sibling before this paragraph when it was parsed; not owned
};

}  // namespace qv
