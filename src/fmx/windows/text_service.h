// TTextService: the text-input service of a control that answers ITextInput. An input method
// (composition of East Asian characters, dead keys, on-screen keyboards) edits one plain line
// of text through it: the control hands it the line and the caret (SetText, SetCaretPosition);
// the input method commits text at the caret, shows marked (composition) text there, asks for
// the text around the caret and deletes around it. Each change the input method makes ends in
// the control's IMEStateUpdated, which reads Text, CaretPosition, CombinedText and the marked
// text back.
//
// Bound to a widget (Attach) the service runs GTK's input method (a GtkIMContext from
// gtk_im_multicontext_new) on the widget's window: key presses pass the input method first,
// its "commit", "preedit-changed", "retrieve-surrounding" and "delete-surrounding" signals
// arrive at the entry points below, its cursor location follows SetTargetClausePosition and
// its focus follows the widget's. Unbound, the service is the scripted one of headless use:
// whoever drives it calls the same entry points.
//
// Positions are UTF-16 offsets into the line; the input method's character counts are code
// points and are converted. Every offset from the input method is clamped to the text, a caret
// never stands between the halves of a surrogate pair, and a change made while the control is
// being told of one is applied without telling the control again (it reads the state when it
// is done), so no update is ever re-entered.
#pragma once

#include <cstdint>

#include "fmx/control_interfaces.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

class TTextService {
 public:
  // The line never grows beyond this many UTF-16 units: a commit that would pass it is dropped
  // whole (a partial commit would be a different text).
  static constexpr int32_t MaxTextLength = 1 << 26;

  explicit TTextService(ITextInput* Owner);
  ~TTextService();
  TTextService(const TTextService&) = delete;
  TTextService& operator=(const TTextService&) = delete;

  // ---- The control's side (no notification) ----
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  // X is the caret's offset in Text (0 to its length), Y the line (always 0).
  rtl::TPoint CaretPosition() const { return rtl::TPoint(FCaret, 0); }
  void SetCaretPosition(const rtl::TPoint& Value);
  // Text with the marked text inserted at the caret.
  rtl::String CombinedText() const;
  const rtl::String& InternalGetMarkedText() const { return FMarked; }
  void InternalSetMarkedText(const rtl::String& Value);
  bool HasMarkedText() const { return !FMarked.empty(); }
  // The input method's cursor inside the marked text (0 to its length).
  int32_t MarkedTextCursorPosition() const { return FMarkedCursor; }
  // Where the input method shows its candidates: the caret point in the widget's coordinates
  // and the line's height.
  rtl::TPointF TargetClausePosition() const { return FClause; }
  void SetTargetClausePosition(const rtl::TPointF& Value, float LineHeight = 16);
  // The control took or lost the focus.
  void EnterControl();
  void ExitControl();
  bool Focused() const { return FFocused; }

  // ---- The input method's side (each ends in the owner's IMEStateUpdated) ----
  // Inserts the whole of S at the caret and puts the caret after it; the marked text ends.
  void Commit(const rtl::String& S);
  // The marked text and the input method's cursor inside it, in code points.
  void PreeditChanged(const rtl::String& Preedit, int32_t CursorChars);
  // Deletes Count code points starting Offset code points from the caret (before it when
  // negative), as far as the text reaches. False when nothing was in reach.
  bool DeleteSurrounding(int32_t Offset, int32_t Count);
  // The line and the caret as the input method asks for them: UTF-8 and the caret's byte index.
  void Surrounding(rtl::RawByteString& Utf8, int32_t& CaretByte) const;

  // ---- The platform's input method ----
  // Binds the service to a GtkWidget (the control's surface) and its window; Detach, the
  // widget's destruction or the service's end unbind it. Without a display nothing is bound.
  void Attach(void* Widget);
  void Detach();
  bool Attached() const { return FContext != nullptr; }
  // The GtkIMContext while bound (for tests that emit its signals).
  void* Context() const { return FContext; }
  // A GdkEventKey offered to the input method first: True when it took the key.
  bool FilterKeyPress(void* KeyEvent);

 private:
  void Changed();
  int32_t ClampToCharacter(int64_t Offset) const;

  ITextInput* FOwner;
  rtl::String FText, FMarked;
  int32_t FCaret = 0, FMarkedCursor = 0;
  rtl::TPointF FClause;
  float FLineHeight = 16;
  bool FFocused = false;
  bool FNotifying = false;
  void* FContext = nullptr;  // GtkIMContext, owned
  void* FWidget = nullptr;   // GtkWidget, not owned
};

}  // namespace fmx
