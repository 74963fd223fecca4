// The application and its forms. TApplication starts GTK (when a display can be opened) and
// runs the GLib main loop of the GUI thread; a TForm is a top-level GTK window with a caption
// and a client area that holds child controls at pixel positions. Controls marked with
// AlignClient fill the client area and follow its size.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fmx/controls.h"
#include "rtl/strings.h"

namespace fmx {

class TApplication {
 public:
  // Opens the display once; False when there is none (then nothing of GTK is used).
  static bool Initialize();
  static bool Initialized();
  // Runs the main loop until Terminate.
  static void Run();
  static void Terminate();
  // Handles the pending events and returns.
  static void ProcessMessages();
};

class TForm : public TControl {
 public:
  // The window is made at once when the application is initialized, else the form stays a
  // plain object.
  TForm();
  ~TForm() override;

  const rtl::String& Caption() const { return FCaption; }
  // The title, as plain text.
  void SetCaption(const rtl::String& Value);
  // The size of the window's client area.
  void SetClientSize(int32_t W, int32_t H);
  float ClientWidth() const;
  float ClientHeight() const;
  void Show();
  void Close();
  // C follows the client area's size (at the origin).
  void AlignClient(TControl* C);
  // A window handle exists.
  bool HandleAllocated() const { return Widget() != nullptr; }
  GtkWidget* Window() const { return FWindow; }

  GtkWidget* ChildContainer() const override { return Widget(); }

  // Fired when the user closes the window (after which the application ends unless it is cleared).
  std::function<void()> OnClose;

 private:
  void AlignChildren(int32_t W, int32_t H);

  rtl::String FCaption;
  GtkWidget* FWindow = nullptr;
  std::vector<TControl*> FAligned;
  int32_t FClientW = 0, FClientH = 0;
};

// The form that holds C (the first TForm among C and its parents), or null.
TForm* ParentForm(TControl* C);

}  // namespace fmx
