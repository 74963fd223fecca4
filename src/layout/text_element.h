// TTextElement: the element of a text node and of "br". Its text is split into runs of words,
// spaces, tabs and forced breaks; before line building the runs are measured, white space is
// collapsed or kept after the CSS white-space value, and one line block per visible run is
// handed to the flow of the container.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/element.h"
#include "layout/layout_font.h"
#include "layout/line_block.h"

namespace qv {

enum THtTextFlag : uint8_t { tfLeftIsBlock, tfRightIsBlock, tfRelativeFont, tfInSelection };
using THtTextFlags = rtl::Set<THtTextFlag, 16>;

class TTextElement : public TElement {
  QV_NODE_CLASS(TTextElement)

  TTextElement();

  String Text;  // the content after text-transform
  THtTextRuns Runs;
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

 private:
  bool FTextDirty = true;
};

}  // namespace qv
