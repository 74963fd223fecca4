// TTextElement: the element of a text node and of "br". Its text is split into runs of words,
// spaces, tabs and forced breaks; before line building the runs are measured, white space is
// collapsed or kept after the CSS white-space value, and one line block per visible run is
// handed to the flow of the container.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/element.h"
#include "layout/layout_font.h"
#include "layout/line_block.h"

namespace qv {

// tfTemplate: the document keeps a template for the element (text_template.cpp).
// tfPictureText: a picture draws the text (an inline SVG's text), no flow lays it out.
enum THtTextFlag : uint8_t { tfLeftIsBlock, tfRightIsBlock, tfRelativeFont, tfInSelection, tfTemplate, tfPictureText };
using THtTextFlags = rtl::Set<THtTextFlag, 16>;

class TTextElement : public TElement {
  QV_NODE_CLASS(TTextElement)

  TTextElement();

  THtNodeText Text;  // the content after text-transform (no storage until styled)
  // One piece of the text as the canvas's splitter cut it (a word, a blank, a tab, a break),
  // its measured width and flags. A long line holds one for every word and every blank, so the
  // pieces are kept as plain 16-byte records instead of the splitter's runs: each starts where
  // the one before it ends (PieceStart).
  struct TPiece {
    int32_t Count = 0;
    float LogicalWidth = 0;
    THtTextRunFlags Flags;
    THtTextRunBidi Bidi = bdLTR;
  };
  std::vector<TPiece> Runs;
  // The 1-based first character of piece I, given Next, the character after the piece before it
  // (1 for the first piece).
  int32_t PieceStart(size_t I, int32_t Next) const { return FPieceStarts ? (*FPieceStarts)[I] : Next; }
  int32_t FirstRunIndex = 0, LastRunIndex = -1;
  THtFont* Font = nullptr;  // owned by the document's font collection
  THtTextFlags TextFlags;

  bool IsText() override { return true; }
  void SetContent(const String& Value) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void CalcBoxes(TFlow* Flow) override;
  void BeforeCalcLayout() override;
  bool CalcLayout() override { return true; }
  float MinContentWidth() override;
  float MaxContentWidth() override;

  // Splits Text into runs (words, spaces, tabs, forced breaks).
  void SplitText();
  void MeasureRuns();
  void SizeWhiteSpaceRuns();
  void BuildLineBlocks(TFlow* Flow);
  // The characters of a run as laid out (spaces collapse to one under collapsing white space).
  String RunText(const THtLineBlock& Run) const;
  // Splits the line block Run so that its first part is at most Width wide; answers the new
  // block holding the rest, or null when not even one character fits (then nothing changes).
  THtLineBlock* SplitRun(THtLineBlock* Run, float Width);
  // Splits Run behind its first N characters; the new block holds the rest.
  THtLineBlock* SplitRunAt(THtLineBlock* Run, int32_t N);
  TWhiteSpace WhiteSpaceMode();
  // The canvas class that splits and measures the text, and the spacing it measures with.
  const THtCanvasClass* Measurer() const;
  THtTextStyle MeasureStyle();

  // ---- Hit areas, character positions, words and the selected part (hit_test.cpp,
  // text_positions.cpp, selection_markup.cpp) ----
  // The selected characters of Text (1-based, inclusive), valid while tfInSelection is set.
  int32_t SelStart = 0, SelEnd = 0;
  // No text to lay out: no runs, or only collapsing white space beside a block.
  bool Empty();
  int32_t LastChar() override;
  bool ContainsPoint(bool SelfOnly, bool Outside, float X, float Y, float OriginX, float OriginY) override;
  THtLineBlock* LastRun() override;
  THtLineBlock* LastVisibleRun() override;
  rtl::TPointF CharPoint(int32_t CharIndex, bool AfterPrevious) override;
  int32_t AbsolutePositionDelta() override;
  void FastInnerHTML(TFastString& FS) override;
  int32_t CharAtPoint(int32_t X, int32_t Y);
  // The character boundary in run LB nearest to the point; never inside a surrogate pair or
  // before an Arabic combining mark.
  int32_t NearestSpace(float X, float Y, THtLineBlock* LB);
  THtLineBlock* CharBlock(int32_t ACharIndex);
  int32_t CharBlockIndex(int32_t N);
  int32_t FirstChar();
  int32_t FirstVisibleChar();
  int32_t LastVisibleChar();
  int32_t VisibleCharIndex(int32_t ACharIndex);
  int32_t CharIndex(int32_t AVisibleIndex);
  int32_t VisibleToCharIndex(int32_t VisibleIndex);
  int32_t AbsoluteCharPosition(int32_t ACharIndex);
  bool IsLineStart();
  bool IsLineEnd();
  bool IsNext(TTextElement* TE);
  TTextElement* NextTextElement();
  TTextElement* PreviousTextElement();
  void GetSelectionRange();
  void SelectWordAt(int32_t CharPos);
  String GetWordAt(int32_t CharPos);
  void ReplaceWordAt(int32_t CharPos, const String& NewWord);
  void IgnoreWordAt(int32_t CharPos) {}
  void SelectPara();
  // The content without the characters of collapsed white space, and their number.
  String VisibleText();
  int32_t VisibleLength();
  // Replaces the content as editing does (visible blanks kept as no-break spaces).
  void SetAndPrepareContent(const String& S);
  String SelectedText();
  String SelectedHTMLText();
  // The plain text of the whole element (Whole) or of SelStart..SelEnd, as copying gives it.
  String PlainSelectedText(bool Whole);

  // ---- Template parameters (text_template.cpp) ----
  // A text node inside an "xtemplate" element keeps its raw text as its template (held by the
  // document, so other text pays nothing for it): at every layout the document's OnGetParam
  // answers the text shown for it, while the markup written and the inner text keep the template.
  ~TTextElement() override;
  const String& Template() const;
  // Takes the host's answer for the template as the content (the template stays).
  void ApplyTemplate();
  void SetParent(THtNode* Value) override;
  String GetInnerText() override;

  // ---- The style object: the parent's (text has none of its own) ----
  // The style reference follows the parent: set when the element gets a parent, at every
  // style pass, cleared when it is detached or freed. Text is always inline.
  void CreateStyle() override {}
  void ShareParentStyle();

 private:
  bool FTextDirty = true;
  // The first character of every piece, made only when the splitter's pieces do not follow
  // each other without a gap.
  std::unique_ptr<std::vector<int32_t>> FPieceStarts;
  // Content set under an "xtemplate" element becomes the template.
  void TakeTemplate(const String& Value);
};

}  // namespace qv
