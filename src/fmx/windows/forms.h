// The application and its forms. TApplication starts GTK (when a display can be opened) and
// runs the GLib main loop of the GUI thread; a TForm is a top-level GTK window with a caption
// and a client area that holds child controls at pixel positions. Controls marked with
// AlignClient fill the client area and follow its size.
#pragma once

#include <cstdint>
#include <exception>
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
  // The framework's display of an error that reached the event loop: OnException when it is set,
  // else a modal message box with a display and one line on stderr without one.
  static void ShowException(const std::exception& E);
  static std::function<void(const std::exception& E)> OnException;
};

enum TFormPosition : uint8_t { poDesigned, poScreenCenter };
// Numbered as the configuration stores them.
enum TWindowState : uint8_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The screen and the desktop: the primary monitor's size, and the rectangle round every
// monitor's work area. Headless (no display) both are 1920 x 1080.
struct TScreen {
  static rtl::TRect PrimaryMonitorBounds();
  static rtl::TRect DesktopRect();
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
  // Shows the window; controls made invisible stay hidden.
  void Show();
  void Close();

  // ---- The window's place and state ----
  // The outer window's position and the client size; headless the stored values.
  int32_t Left() const;
  int32_t Top() const;
  int32_t WindowWidth() const;
  int32_t WindowHeight() const;
  void SetWindowBounds(int32_t L, int32_t T, int32_t W, int32_t H);
  // The bounds of the normal (not maximized, not minimized) window: what was last set or seen
  // while the window was normal.
  rtl::TRect NormalBounds() const { return FNormal; }
  TFormPosition Position() const { return FPosition; }
  // ScreenCenter centres the window on the primary monitor.
  void SetPosition(TFormPosition Value);
  // The state the window manager reports, or the one asked for while none has answered.
  TWindowState WindowState() const { return FState; }
  void SetWindowState(TWindowState Value);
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

  void Configured(int32_t X, int32_t Y, int32_t W, int32_t H);
  void SetReportedState(TWindowState S);

  rtl::String FCaption;
  GtkWidget* FWindow = nullptr;
  rtl::TRect FNormal{0, 0, 0, 0};
  TFormPosition FPosition = poDesigned;
  TWindowState FState = wsNormal, FPrevState = wsNormal;
  std::vector<TControl*> FAligned;
  int32_t FClientW = 0, FClientH = 0;
};

// The form that holds C (the first TForm among C and its parents), or null.
TForm* ParentForm(TControl* C);

}  // namespace fmx
