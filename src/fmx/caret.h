// The platform caret: a thin rectangle the scroll box paints over its content at a position
// and size in control pixels, in one colour, while it is visible. In a window it blinks with
// the desktop's cursor blink time; headless it only keeps its state. Changes made between
// BeginUpdate and EndUpdate are announced once, at the end.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/geometry.h"

namespace fmx {

class TCanvas;

class TCaret {
 public:
  TCaret() = default;
  TCaret(const TCaret&) = delete;
  TCaret& operator=(const TCaret&) = delete;

  rtl::TPointF Pos() const { return FPos; }
  void SetPos(const rtl::TPointF& Value);
  rtl::TSizeF Size() const { return FSize; }
  void SetSize(const rtl::TSizeF& Value);
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t Value);
  bool Visible() const { return FVisible; }
  void Show();
  void Hide();
  // A read-only control shows the caret too: the flag is kept for the owner.
  bool ReadOnly = false;
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  // Milliseconds of one blink phase (the desktop's cursor blink time halved); 0: no blinking.
  int32_t BlinkInterval() const { return FBlinkInterval; }
  void SetBlinkInterval(int32_t Value) { FBlinkInterval = Value < 0 ? 0 : Value; }
  // The phase of the blink: the caret shows while visible and this is True.
  bool BlinkOn() const { return FBlinkOn; }
  void ToggleBlink() { FBlinkOn = !FBlinkOn; Changed(); }
  // Paints the caret onto C (client coordinates) when it is visible and in its shown phase.
  void Paint(TCanvas& C) const;
  // Told after every change that shows on the screen (the owner repaints).
  std::function<void()> OnChange;

 private:
  void Changed();
  rtl::TPointF FPos;
  rtl::TSizeF FSize{1, 16};
  uint32_t FColor = 0xFF000000u;
  bool FVisible = false;
  bool FBlinkOn = true;
  int32_t FUpdating = 0;
  bool FPending = false;
  int32_t FBlinkInterval = 600;
};

}  // namespace fmx
