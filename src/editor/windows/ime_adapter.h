// THtIMEAdapter: the bridge between an input method, which edits one plain line of text through
// the platform's text-input service, and the editor's tree of text elements. It hands the
// service the text of the caret's line with the caret, and turns the service's edits of that
// line back into changes of the text elements: the changed stretch is found as the part between
// the common prefix and suffix of the old and the new line, so an update costs the line's
// length. The editor's FImeProcessing brackets every write to either side, so that the echo of
// a write is never taken as a new edit.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class THtmlEditor;
class TElement;
class TTextElement;

class THtIMEAdapter {
 public:
  // Where each text element's visible text begins in the line text (1-based) and how long it is.
  struct TTextAttr {
    int32_t Start = 1;
    int32_t Length = 0;
    TTextElement* Element = nullptr;
  };

  explicit THtIMEAdapter(THtmlEditor* Editor) : FEditor(Editor) {}

  // Editor to platform: the caret's line and caret, given to the service where they differ.
  void UpdateIME();
  // Platform to editor, after the platform changed the text.
  void UpdateEditor();
  // The platform's notice that the input-method state changed.
  void OnIMEUpdated();

  // The line text from the start of the caret's wrapped line to a line break or the block's end
  // (or the selected text), with TextAttrs and the editor's caret in it.
  void BuildIMEText();
  // The last entry starting before Offset (0 when none does); -1 without entries.
  int32_t IndexOfAttr(int32_t Offset) const;
  // The element and character position of a 0-based line offset.
  void MapIMEOffset(int32_t Offset, int32_t& Pos, TTextElement*& Element) const;
  void PlaceCaretAtIMEOffset();
  // Committed text put in at the caret, the caret after it.
  void InsertIMEText(const String& Text);
  // A single no-break space is empty; no-break spaces and line feeds are spaces.
  static String NormalizeIMEText(const String& Text);
  void NotifyTextService();

  THtmlEditor* FEditor;
  std::vector<TTextAttr> TextAttrs;
  bool FIgnoreNextUpdate = false;
  rtl::TPoint IMECaret, EditorCaret;
  String IMEText, EditorText, MarkedText;

 private:
  // Visible characters of the first entry's element that lie before the line's start.
  int32_t FSkip = 0;
};

}  // namespace qv
