// The line-numbered text view: a text control with a gutter of line numbers at its left that
// scrolls with it, a highlight bar on the caret's line, and a status bar with the caret's line,
// column and character code and a check box that switches word wrap. The host loads the text
// into mTxt. Headless the frame keeps every state, so tests drive it without a display.
#pragma once

#include <memory>
#include <vector>

#include "fmx/edit_controls.h"
#include "fmx/windows/grid_controls.h"
#include "fmx/windows/standard_controls.h"
#include "fmx/windows/timer.h"
#include "rtl/strings.h"
#include "viewer/line_numbered_text.h"

namespace qv {

class TFrameMemoLineCount : public fmx::TFrame {
 public:
  TFrameMemoLineCount();
  ~TFrameMemoLineCount() override;

  // ---- Components ----
  fmx::TLayout LayLinecountMemo;
  fmx::TMemo mTxt;
  fmx::TRectangle ColorLine;
  fmx::TMemo mLines;
  fmx::TRectangle Rectangle1;
  fmx::TCheckBox cbShowLines;
  fmx::TLabel lbRow, lbCol, lbChar;

  // ---- Handlers ----
  void mTxtChangeTracking();
  void mTxtPainting();
  void mTxtViewportPositionChange(const rtl::TPointF& OldViewportPosition, const rtl::TPointF& NewViewportPosition);
  void mTxtKeyUp(uint16_t Key);
  void cbShowLinesChange();
  void Timer1Timer();

  // The gutter's lines (" 1", " 2", ...), as mLines shows them.
  const std::vector<rtl::String>& GutterLines() const { return FGutter; }
  // The timer, made by the first change of the text (null before).
  fmx::TTimer* Timer() const { return MyTimer.get(); }
  // Places the controls for the frame's size.
  void Realign();

 private:
  std::unique_ptr<fmx::TTimer> MyTimer;
  TCaretStatus FStatus;
  std::vector<rtl::String> FGutter;
};

}  // namespace qv
