// Walking the runs of inline layout as the caret and the selection see them: across nested
// flows in document order (into an inline block's content and back out), skipping what shows
// nothing (collapsed white space, empty text, floats and placed boxes), the kind tests of runs,
// and words: the first and last run of a word, and the selection of the word around a
// character.
#pragma once

#include <cstdint>

#include "layout/line_block.h"
#include "rtl/strings.h"

namespace qv {

class TElement;

// A word: its first and its last run; the runs between are reached through NextBlock.
struct THtWord {
  THtLineBlock* StartBlock = nullptr;
  THtLineBlock* EndBlock = nullptr;

  void Clear() { StartBlock = EndBlock = nullptr; }
  bool IsEmpty() const { return !StartBlock; }
  // The texts of the runs from StartBlock to EndBlock joined.
  String Text() const;
  // Some run of the word belongs to an element in the document selection.
  bool InSelection() const;
  int32_t AbsoluteStart() const;
  int32_t AbsoluteEnd() const;
  // Makes the word the document selection.
  void Select() const;
};

// The next and the previous run in document order across nested flows; null at the ends.
THtLineBlock* RunNext(const THtLineBlock* B);
THtLineBlock* RunPrevious(const THtLineBlock* B);
// The last run of B's element's own content (B itself when the element has no flow).
THtLineBlock* RunLast(const THtLineBlock* B);
// The next and previous runs that show something: not hidden, text or a line element, not an
// out-of-flow box (unless it is the starting run's element), not empty text.
THtLineBlock* NextVisible(const THtLineBlock* B);
THtLineBlock* PreviousVisible(const THtLineBlock* B);
// B itself would be taken by those walks (a visible line element's run that shows something).
bool RunIsVisible(const THtLineBlock* B);

// A run of text, or of an element that forms part of a line (a visible inline replaced box).
bool RunIsLineElement(const THtLineBlock* B);
// 1 for a replaced element, 0 for a hidden run, else Count.
int32_t RunVisibleLength(const THtLineBlock* B);
inline int32_t RunLastChar(const THtLineBlock* B) { return B->Start + B->Count - 1; }
// A text run whose first character is a letter (or a digit, for RunIsNumbers).
bool RunIsLetters(const THtLineBlock* B);
bool RunIsNumbers(const THtLineBlock* B);
// A run of plain text: of the text flags only trfText (no space, blank, break or hidden run).
bool RunIsPlainText(const THtLineBlock* B);
bool RunIsMarker(const THtLineBlock* B);
// The slice of the element's content that the run covers.
String RunContentText(const THtLineBlock* B);
// Both runs' elements have the same container.
bool RunSameBlock(const THtLineBlock* A, const THtLineBlock* B);
// Both runs sit on the same line (runs of nested inline flows are compared through the start
// lines of the elements that hold them).
bool RunSameLine(const THtLineBlock* A, const THtLineBlock* B);
// The word B belongs to; False when B is not plain text.
bool RunGetWord(THtLineBlock* B, THtWord& W);
// Sets the document selection to the word around CharPos (1-based index of B's element's
// text); Left and Right choose which ends are searched.
void RunSelectWordAt(THtLineBlock* B, int32_t CharPos, bool Left, bool Right);

// The characters that end a word.
bool IsWordSeparator(Char C);

}  // namespace qv
