// A form shown modally: ShowModal runs the main loop until the form's modal result is set (a
// button's choice) or the window is closed, and answers that result. The window may go without
// a border and takes the keyboard: OnKeyDown and OnKeyUp report each key with its character.
// Headless, ShowModal answers at once with the result set so far.
#pragma once

#include <cstdint>
#include <functional>

#include "fmx/input.h"
#include "fmx/windows/forms.h"

namespace fmx {

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9;

class TModalForm : public TForm {
 public:
  TModalForm();
  ~TModalForm() override;

  TModalResult ModalResult() const { return FModalResult; }
  // A result other than mrNone ends a running ShowModal.
  void SetModalResult(TModalResult Value);
  TModalResult ShowModal();
  bool InModal() const { return FLoop != nullptr; }
  // Without the window manager's border and title bar.
  void SetBorderless(bool Value);
  // Moves the window by (DX, DY) pixels.
  void MoveBy(int32_t DX, int32_t DY);

  std::function<void(uint16_t& Key, char16_t& KeyChar, TShiftState Shift)> OnKeyDown, OnKeyUp;

 private:
  TModalResult FModalResult = mrNone;
  struct _GMainLoop* FLoop = nullptr;
};

}  // namespace fmx
