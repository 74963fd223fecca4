// The interfaces through which the framework talks to a text control: its on-screen keyboard
// kind, its read-only state, the standard text actions, text input from an input method and
// its caret. Controls implement the ones they answer.
#pragma once

#include <cstdint>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

class TCaret;
class TTextService;

enum TVirtualKeyboardType : uint8_t { vktDefault };
enum TReturnKeyType : uint8_t { rktDefault };

class IVirtualKeyboardControl {
 public:
  virtual ~IVirtualKeyboardControl() = default;
  virtual void SetKeyboardType(TVirtualKeyboardType Value) = 0;
  virtual TVirtualKeyboardType GetKeyboardType() const = 0;
  virtual void SetReturnKeyType(TReturnKeyType Value) = 0;
  virtual TReturnKeyType GetReturnKeyType() const = 0;
  virtual bool IsPassword() const = 0;
};

class IReadOnly {
 public:
  virtual ~IReadOnly() = default;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool Value) = 0;
};

class ITextActions {
 public:
  virtual ~ITextActions() = default;
  virtual void DeleteSelection() = 0;
  virtual void CopyToClipboard() = 0;
  virtual void CutToClipboard() = 0;
  virtual void PasteFromClipboard() = 0;
  virtual void SelectAll() = 0;
  virtual void SelectWord() = 0;
  virtual void ResetSelection() = 0;
  virtual void GoToTextEnd() = 0;
  virtual void GoToTextBegin() = 0;
  virtual void Replace(int32_t Start, int32_t Length, const rtl::String& Text) = 0;
};

// Text of an input method: the control's text-input service (fmx/windows/text_service.h), told of
// every change the input method makes through IMEStateUpdated, and the control's answers about
// its selection. A control without one answers no service, no text and no selection.
class ITextInput {
 public:
  virtual ~ITextInput() = default;
  virtual TTextService* GetTextService() = 0;
  virtual rtl::String GetSelection() { return rtl::String(); }
  virtual rtl::String GetTextInRange(int32_t Start, int32_t Length) { return rtl::String(); }
  virtual void IMEStateUpdated() {}
  // A composition begins or ends.
  virtual void StartIMEInput() {}
  virtual void EndIMEInput() {}
  // The selection within the service's line; empty without one.
  virtual rtl::TRect GetSelectionBounds() { return rtl::TRect(); }
  // The size of the selection's end points as drawn.
  virtual rtl::TSize GetSelectionPointSize() { return rtl::TSize(); }
  virtual bool HasText() { return false; }
};

class ICaret {
 public:
  virtual ~ICaret() = default;
  virtual TCaret* GetObject() = 0;
  virtual void ShowCaret() = 0;
  virtual void HideCaret() = 0;
};

}  // namespace fmx
