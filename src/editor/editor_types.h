// The editor's own types that need no window: its options, its caret record, the interface of
// components told of caret moves, its exception, and the small questions the caret asks of
// elements (the background under an element, the table cell around it, names that may be
// spliced into markup).
#pragma once

#include <cstdint>

#include "rtl/exceptions.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class THtmlEditor;

// Bit = ordinal in the set.
enum THtEditorOption : uint8_t {
  eoCaretVisible, eoSelectionDisabled, eoAnimateCaret, eoEmbedDroppedImages, eoEmbedPastedImages,
  eoEmbedPastedStyles, eoClearPastedFormatting, eoProportionalImageResize, eoAddColMarks, eoAddRowMarks,
  eoUrlDetection, eoEnterSoftBreak, eoSelectionToolbar, eoHighlightCurrentBlock, eoPasteTextAsPara,
  eoPasteTextBlockAsPara, eoContextToolbar, eoDisableBlockJoinOnPaste
};
inline constexpr int32_t EditorOptionCount = 18;
using THtEditorOptions = rtl::Set<THtEditorOption, 32>;
// The set whose bit value is Bits (bits above the last option are dropped), and back.
THtEditorOptions EditorOptionsFromBits(uint32_t Bits);
uint32_t EditorOptionsToBits(const THtEditorOptions& O);
// The option of a name ("eoCaretVisible"); False when there is none.
bool EditorOptionByName(const String& Name, THtEditorOption& O);
String EditorOptionName(THtEditorOption O);
// The options of a new editor: 13061.
inline constexpr uint32_t DefaultEditorOptionBits = 13061;

// The caret: where it stands in document units relative to the visible top-left of the view,
// its character position in the current element, the column remembered for vertical moves,
// its height, and whether a position shared by two elements belongs to the right-hand one.
struct THtCaret {
  float X = 0;
  float Y = 0;
  // Text: before character CurrentChar (1-based; one past the last means after it). Another
  // element: 1 before it, 2 after it.
  int32_t CurrentChar = 0;
  float UserX = 0;
  int32_t Height = 16;
  bool SelectRight = false;
};

// A component registered with an editor that hears of every caret move.
class IHtEditNotify {
 public:
  virtual ~IHtEditNotify() = default;
  virtual void EditorCaretMoved(THtmlEditor* Editor) = 0;
};

class EHtmlEditorException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

enum THtTemplateMode : uint8_t { htmName, htmCaption, htmValue };
// How a case command changes the selected letters: sentence case, lower, upper, each word's
// first letter upper, and every letter swapped.
enum TTextCaseAction : uint8_t { tcaSentense, tcaLower, tcaUpper, tcaFirstUpper, tcaChangeCase };

// A tag name that may be spliced into markup as it stands: letters, digits and "-", starting
// with a letter, at most 64 characters.
bool IsPlainTagName(const String& Tag);
// ".jpg", ".jpeg", ".bmp", ".png", ".gif" or ".wmf", in any case.
bool IsImageFileName(const String& FileName);
// The background that shows under E: its own or its nearest ancestor's that has one, else the
// document's default background.
uint32_t BackgroundUnder(TElement* E);
// Opaque white on backgrounds darker than half brightness, else opaque black.
uint32_t CaretColorOver(uint32_t Background);
// The nearest "td" or "th" above E (E itself not included), or null.
TElement* NearestCell(TElement* E);
// E lies in the subtree of Root (Root included).
bool InSubtree(const TElement* E, const TElement* Root);

}  // namespace qv
